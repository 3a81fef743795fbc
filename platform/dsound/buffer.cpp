#include "dsound/buffer.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::dsound {

bool IsPlayableFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

float GainOf(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// ---------------------------------------------------------------- SampleData

namespace {

// OpenAL Soft's buffer mapping (AL_SOFT_map_buffer, "SOFTX" while it was
// experimental): the AL buffer's own storage, readable and writable while
// sources play it.
using BufferStorage = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei, unsigned);
using MapBuffer = void*(AL_APIENTRY*)(ALuint, ALsizei, ALsizei, unsigned);
using UnmapBuffer = void(AL_APIENTRY*)(ALuint);
using FlushMappedBuffer = void(AL_APIENTRY*)(ALuint, ALsizei, ALsizei);

struct Mapping {
  BufferStorage storage = nullptr;
  MapBuffer map = nullptr;
  UnmapBuffer unmap = nullptr;
  FlushMappedBuffer flush = nullptr;
  unsigned access = 0;  // read | write | persistent
};

// The entry points, for the current context; all null without the extension.
Mapping MappingOf() {
  Mapping m;
  if (alIsExtensionPresent("AL_SOFT_map_buffer") != AL_TRUE &&
      alIsExtensionPresent("AL_SOFTX_map_buffer") != AL_TRUE)
    return m;
  const ALenum read = alGetEnumValue("AL_MAP_READ_BIT_SOFT"), write = alGetEnumValue("AL_MAP_WRITE_BIT_SOFT"),
               persistent = alGetEnumValue("AL_MAP_PERSISTENT_BIT_SOFT");
  m.storage = reinterpret_cast<BufferStorage>(alGetProcAddress("alBufferStorageSOFT"));
  m.map = reinterpret_cast<MapBuffer>(alGetProcAddress("alMapBufferSOFT"));
  m.unmap = reinterpret_cast<UnmapBuffer>(alGetProcAddress("alUnmapBufferSOFT"));
  m.flush = reinterpret_cast<FlushMappedBuffer>(alGetProcAddress("alFlushMappedBufferSOFT"));
  if (!m.storage || !m.map || !m.unmap || !m.flush || read == 0 || write == 0 || persistent == 0)
    return Mapping{};
  m.access = static_cast<unsigned>(read | write | persistent);
  return m;
}

}  // namespace

std::shared_ptr<SampleData> SampleData::Create(std::shared_ptr<Mixer> mixer, const WAVEFORMATEX& format,
                                               DWORD bytes) {
  std::shared_ptr<SampleData> data(new (std::nothrow) SampleData);
  if (!data) return nullptr;
  data->mixer_ = std::move(mixer);
  data->format_ = format;
  data->format_.cbSize = 0;
  data->size_ = bytes;
  data->mixer_->Use();
  alGetError();
  alGenBuffers(1, &data->alBuffer_);
  if (alGetError() != AL_NO_ERROR) {
    data->alBuffer_ = 0;
    return nullptr;
  }
  // A new buffer holds silence, which is 0x80 in unsigned 8-bit samples.
  const int silence = format.wBitsPerSample == 8 ? 0x80 : 0;
  // Stereo samples play as they lie, so the buffer's memory can be OpenAL's
  // own store and the samples are held once; mono is doubled on upload.
  if (format.nChannels == 2 && data->MapStore()) {
    std::memset(data->bytes_, silence, bytes);
    return data;
  }
  data->bytes_ = static_cast<BYTE*>(std::malloc(bytes));
  if (data->bytes_ == nullptr) return nullptr;
  std::memset(data->bytes_, silence, bytes);
  return data;
}

bool SampleData::MapStore() {
  const Mapping m = MappingOf();
  if (!m.storage) return false;
  const ALenum alFormat = format_.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  alGetError();
  m.storage(alBuffer_, alFormat, nullptr, static_cast<ALsizei>(size_),
            static_cast<ALsizei>(format_.nSamplesPerSec), m.access);
  if (alGetError() != AL_NO_ERROR) return false;
  void* p = m.map(alBuffer_, 0, static_cast<ALsizei>(size_), m.access);
  if (!p || alGetError() != AL_NO_ERROR) return false;
  bytes_ = static_cast<BYTE*>(p);
  unmap_ = m.unmap;
  flush_ = m.flush;
  uploaded_ = true;
  return true;
}

SampleData::~SampleData() {
  if (alBuffer_ != 0) {
    mixer_->Use();
    if (unmap_) {
      unmap_(alBuffer_);
      bytes_ = nullptr;
    }
    alDeleteBuffers(1, &alBuffer_);
  }
  std::free(bytes_);
}

void SampleData::Detach(SecondaryBuffer* b) {
  users_.erase(std::remove(users_.begin(), users_.end(), b), users_.end());
}

HRESULT SampleData::Upload() {
  mixer_->Use();
  if (flush_) {
    // The samples were written into the store itself; sources playing it
    // go on and hear them.
    flush_(alBuffer_, 0, static_cast<ALsizei>(size_));
    return DS_OK;
  }
  const DWORD frameCount = frames();
  const bool eight = format_.wBitsPerSample == 8;
  const ALenum alFormat = eight ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  const void* samples = bytes_;
  void* doubled = nullptr;
  std::size_t length = static_cast<std::size_t>(frameCount) * format_.nBlockAlign;
  if (format_.nChannels == 1) {
    // Mono becomes the same signal on both channels: centred, at full level.
    length *= 2;
    doubled = std::malloc(std::max<std::size_t>(length, 1));
    if (doubled == nullptr) return DSERR_OUTOFMEMORY;
    if (eight) {
      auto* out = static_cast<BYTE*>(doubled);
      for (DWORD i = 0; i < frameCount; i++) out[2 * i] = out[2 * i + 1] = bytes_[i];
    } else {
      const auto* in = reinterpret_cast<const std::int16_t*>(bytes_);
      auto* out = static_cast<std::int16_t*>(doubled);
      for (DWORD i = 0; i < frameCount; i++) {
        std::int16_t s;
        std::memcpy(&s, in + i, sizeof s);
        out[2 * i] = out[2 * i + 1] = s;
      }
    }
    samples = doubled;
  }

  struct Held {
    ALuint source;
    ALint state;
    ALint frame;
  };
  std::vector<Held> held;
  for (SecondaryBuffer* user : users_) {
    const ALuint s = user->source();
    if (s == 0) continue;
    Held h{s, AL_STOPPED, 0};
    alGetSourcei(s, AL_SOURCE_STATE, &h.state);
    if (h.state == AL_PLAYING || h.state == AL_PAUSED) alGetSourcei(s, AL_SAMPLE_OFFSET, &h.frame);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    held.push_back(h);
  }
  alGetError();
  alBufferData(alBuffer_, alFormat, samples, static_cast<ALsizei>(length),
               static_cast<ALsizei>(format_.nSamplesPerSec));
  const ALenum error = alGetError();
  std::free(doubled);
  if (error == AL_NO_ERROR) uploaded_ = true;
  for (const Held& h : held) {
    if (!uploaded_) continue;
    alSourcei(h.source, AL_BUFFER, static_cast<ALint>(alBuffer_));
    if (h.state == AL_PLAYING) {
      alSourcei(h.source, AL_SAMPLE_OFFSET, h.frame);
      alSourcePlay(h.source);
    }
  }
  if (error == AL_OUT_OF_MEMORY) return DSERR_OUTOFMEMORY;
  return error == AL_NO_ERROR ? DS_OK : DSERR_GENERIC;
}

// ---------------------------------------------------------------- 3-D defaults

Params3D::Params3D() {
  p.dwSize = sizeof(DS3DBUFFER);
  p.vPosition = {0.0f, 0.0f, 0.0f};
  p.vVelocity = {0.0f, 0.0f, 0.0f};
  p.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
  p.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
  p.vConeOrientation = {0.0f, 0.0f, 1.0f};
  p.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
  p.flMinDistance = DS3D_DEFAULTMINDISTANCE;
  p.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
  p.dwMode = DS3DMODE_NORMAL;
}

// ---------------------------------------------------------------- SecondaryBuffer

SecondaryBuffer::SecondaryBuffer(std::shared_ptr<SampleData> data, DWORD flags)
    : data_(std::move(data)), flags_(flags) {
  data_->Attach(this);
}

HRESULT SecondaryBuffer::Create(std::shared_ptr<Mixer> mixer, const DSBUFFERDESC& desc,
                                SecondaryBuffer** out) {
  *out = nullptr;
  const DWORD flags = desc.dwFlags;
  if (desc.lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
  if ((flags & DSBCAPS_CTRL3D) != 0 && (flags & DSBCAPS_CTRLPAN) != 0) return DSERR_INVALIDPARAM;
  const DWORD location = flags & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_LOCDEFER);
  if ((location & (location - 1)) != 0) return DSERR_INVALIDPARAM;
  if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  if ((flags & DSBCAPS_CTRLFX) != 0 && desc.dwBufferBytes < DSBSIZE_FX_MIN) return DSERR_BUFFERTOOSMALL;
  // Stereo data with 3-D control plays, centred, where DirectSound refuses.
  if (!IsPlayableFormat(*desc.lpwfxFormat)) return DSERR_BADFORMAT;
  std::shared_ptr<SampleData> data =
      SampleData::Create(std::move(mixer), *desc.lpwfxFormat, desc.dwBufferBytes);
  if (!data) return DSERR_OUTOFMEMORY;
  *out = new (std::nothrow) SecondaryBuffer(std::move(data), flags);
  return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

HRESULT SecondaryBuffer::Duplicate(const SecondaryBuffer& original, SecondaryBuffer** out) {
  *out = new (std::nothrow) SecondaryBuffer(original.data_, original.flags_);
  if (*out == nullptr) return DSERR_OUTOFMEMORY;
  (*out)->volume_ = original.volume_;
  (*out)->pan_ = original.pan_;
  (*out)->frequency_ = original.frequency_;
  (*out)->current3D_ = original.current3D_;
  return DS_OK;
}

SecondaryBuffer::~SecondaryBuffer() {
  mixer().Forget(this);
  if (source_ != 0) {
    mixer().Use();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
  }
  data_->Detach(this);
}

HRESULT SecondaryBuffer::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8) {
    *ppv = static_cast<IDirectSoundBuffer8*>(this);
  } else if (riid == IID_IDirectSound3DBuffer && (flags_ & DSBCAPS_CTRL3D) != 0) {
    *ppv = static_cast<IDirectSound3DBuffer*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

bool SecondaryBuffer::EnsureSource() {
  if (source_ != 0) return true;
  mixer().Use();
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return false;
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
  if (mixer().HasDirectChannels()) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  alSourcef(s, AL_GAIN, GainOf(volume_));
  alSourcef(s, AL_PITCH,
            frequency_ != 0
                ? static_cast<float>(frequency_) / static_cast<float>(data_->format().nSamplesPerSec)
                : 1.0f);
  if (data_->uploaded()) alSourcei(s, AL_BUFFER, static_cast<ALint>(data_->alBuffer()));
  source_ = s;
  return true;
}

// Whether the copy still plays; a copy that ran to its end is stopped at the
// start again.
bool SecondaryBuffer::IsPlaying() {
  if (!playing_) return false;
  mixer().Use();
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) return true;
  playing_ = false;
  stoppedFrame_ = 0;
  return false;
}

DWORD SecondaryBuffer::PlayFrame() {
  if (!IsPlaying()) return stoppedFrame_;
  ALint frame = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &frame);
  return static_cast<DWORD>(std::max<ALint>(frame, 0));
}

HRESULT SecondaryBuffer::GetCaps(LPDSBCAPS pDSBufferCaps) {
  if (pDSBufferCaps == nullptr) return DSERR_INVALIDPARAM;
  pDSBufferCaps->dwFlags = (flags_ & DSBCAPS_LOCDEFER) != 0 ? flags_ : flags_ | DSBCAPS_LOCSOFTWARE;
  pDSBufferCaps->dwBufferBytes = data_->size();
  pDSBufferCaps->dwUnlockTransferRate = 0;
  pDSBufferCaps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) {
  if (pdwCurrentPlayCursor == nullptr && pdwCurrentWriteCursor == nullptr) return DSERR_INVALIDPARAM;
  const WAVEFORMATEX& f = data_->format();
  const DWORD size = data_->size();
  const DWORD play = std::min(PlayFrame() * f.nBlockAlign, size - 1);
  // The write cursor runs a mixing period (10 ms) ahead of a playing buffer.
  const DWORD ahead = playing_ ? f.nSamplesPerSec / 100 * f.nBlockAlign : 0;
  if (pdwCurrentPlayCursor != nullptr) *pdwCurrentPlayCursor = play;
  if (pdwCurrentWriteCursor != nullptr) *pdwCurrentWriteCursor = (play + ahead) % size;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) {
  const DWORD need = sizeof(WAVEFORMATEX);
  if (pwfxFormat == nullptr) {
    if (pdwSizeWritten == nullptr) return DSERR_INVALIDPARAM;
    *pdwSizeWritten = need;
    return DS_OK;
  }
  if (dwSizeAllocated < need) return DSERR_INVALIDPARAM;
  std::memcpy(pwfxFormat, &data_->format(), need);
  if (pdwSizeWritten != nullptr) *pdwSizeWritten = need;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetVolume(LPLONG plVolume) {
  if (plVolume == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  *plVolume = volume_;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetPan(LPLONG plPan) {
  if (plPan == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  *plPan = pan_;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFrequency(LPDWORD pdwFrequency) {
  if (pdwFrequency == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  *pdwFrequency = frequency_ != 0 ? frequency_ : data_->format().nSamplesPerSec;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(LPDWORD pdwStatus) {
  if (pdwStatus == nullptr) return DSERR_INVALIDPARAM;
  *pdwStatus = 0;
  if (IsPlaying()) {
    *pdwStatus = DSBSTATUS_PLAYING;
    if (looping_) *pdwStatus |= DSBSTATUS_LOOPING;
    if ((flags_ & DSBCAPS_LOCDEFER) != 0) *pdwStatus |= DSBSTATUS_LOCSOFTWARE;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::Initialize(LPDIRECTSOUND /*pDirectSound*/, LPCDSBUFFERDESC /*pcDSBufferDesc*/) {
  return DSERR_ALREADYINITIALIZED;
}

HRESULT SecondaryBuffer::Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                              LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) {
  if (ppvAudioPtr1 == nullptr || pdwAudioBytes1 == nullptr) return DSERR_INVALIDPARAM;
  const DWORD size = data_->size();
  if ((dwFlags & DSBLOCK_FROMWRITECURSOR) != 0) GetCurrentPosition(nullptr, &dwOffset);
  if ((dwFlags & DSBLOCK_ENTIREBUFFER) != 0) dwBytes = size;
  if (dwOffset >= size || dwBytes == 0 || dwBytes > size) return DSERR_INVALIDPARAM;
  // A region running past the end continues at the start (the second
  // pointer); without a second pointer the lock stops at the end.
  const DWORD first = std::min(dwBytes, size - dwOffset);
  const DWORD rest = ppvAudioPtr2 != nullptr ? dwBytes - first : 0;
  *ppvAudioPtr1 = data_->bytes() + dwOffset;
  *pdwAudioBytes1 = first;
  if (ppvAudioPtr2 != nullptr) *ppvAudioPtr2 = rest != 0 ? data_->bytes() : nullptr;
  if (pdwAudioBytes2 != nullptr) *pdwAudioBytes2 = rest;
  return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) {
  if (dwReserved1 != 0) return DSERR_INVALIDPARAM;
  if (dwPriority != 0 && (flags_ & DSBCAPS_LOCDEFER) == 0) return DSERR_INVALIDPARAM;
  if (mixer().cooperativeLevel == 0) return DSERR_PRIOLEVELNEEDED;
  looping_ = (dwFlags & DSBPLAY_LOOPING) != 0;
  if (IsPlaying()) {
    // Playing on: only the looping changes.
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    return DS_OK;
  }
  if (!data_->uploaded()) {
    const HRESULT hr = data_->Upload();
    if (FAILED(hr)) return hr;
  }
  if (!EnsureSource()) return DSERR_OUTOFMEMORY;
  alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
  alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(stoppedFrame_));
  alSourcePlay(source_);
  playing_ = true;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD dwNewPosition) {
  if (dwNewPosition >= data_->size()) return DSERR_INVALIDPARAM;
  const DWORD frame = dwNewPosition / data_->format().nBlockAlign;
  if (IsPlaying()) {
    alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
  } else {
    stoppedFrame_ = frame;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(LPCWAVEFORMATEX /*pcfxFormat*/) { return DSERR_INVALIDCALL; }

HRESULT SecondaryBuffer::SetVolume(LONG lVolume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = lVolume;
  if (source_ != 0) {
    mixer().Use();
    alSourcef(source_, AL_GAIN, GainOf(lVolume));
  }
  return DS_OK;
}

// The pan is kept and reported; nothing the game plays is panned.
HRESULT SecondaryBuffer::SetPan(LONG lPan) {
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = lPan;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(DWORD dwFrequency) {
  if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (dwFrequency != DSBFREQUENCY_ORIGINAL &&
      (dwFrequency < DSBFREQUENCY_MIN || dwFrequency > DSBFREQUENCY_MAX)) {
    return DSERR_INVALIDPARAM;
  }
  frequency_ = dwFrequency;
  if (source_ != 0) {
    mixer().Use();
    alSourcef(source_, AL_PITCH,
              frequency_ != 0
                  ? static_cast<float>(frequency_) / static_cast<float>(data_->format().nSamplesPerSec)
                  : 1.0f);
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
  if (IsPlaying()) {
    ALint frame = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &frame);
    alSourceStop(source_);
    stoppedFrame_ = static_cast<DWORD>(std::max<ALint>(frame, 0));
  }
  playing_ = false;
  return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2,
                                DWORD dwAudioBytes2) {
  const BYTE* base = data_->bytes();
  const BYTE* end = base + data_->size();
  const auto* p1 = static_cast<const BYTE*>(pvAudioPtr1);
  const auto* p2 = static_cast<const BYTE*>(pvAudioPtr2);
  if (p1 == nullptr || p1 < base || p1 >= end || dwAudioBytes1 > static_cast<DWORD>(end - p1)) {
    return DSERR_INVALIDPARAM;
  }
  if (p2 != nullptr && (p2 != base || dwAudioBytes2 > data_->size())) return DSERR_INVALIDPARAM;
  return data_->Upload();
}

HRESULT SecondaryBuffer::Restore() { return DS_OK; }

HRESULT SecondaryBuffer::SetFX(DWORD dwEffectsCount, LPDSEFFECTDESC /*pDSFXDesc*/, LPDWORD pdwResultCodes) {
  if ((flags_ & DSBCAPS_CTRLFX) == 0) return DSERR_CONTROLUNAVAIL;
  if (IsPlaying()) return DSERR_INVALIDCALL;
  if (dwEffectsCount == 0) return DS_OK;
  // No effects are offered.
  if (pdwResultCodes != nullptr) {
    for (DWORD i = 0; i < dwEffectsCount; i++) pdwResultCodes[i] = DSFXR_UNKNOWN;
  }
  return DSERR_FXUNAVAILABLE;
}

HRESULT SecondaryBuffer::AcquireResources(DWORD /*dwFlags*/, DWORD /*dwEffectsCount*/,
                                          LPDWORD /*pdwResultCodes*/) {
  return (flags_ & DSBCAPS_LOCDEFER) != 0 ? DS_OK : DSERR_INVALIDCALL;
}

HRESULT SecondaryBuffer::GetObjectInPath(REFGUID /*rguidObject*/, DWORD /*dwIndex*/,
                                         REFGUID /*rguidInterface*/, LPVOID* ppObject) {
  if (ppObject != nullptr) *ppObject = nullptr;
  return DSERR_OBJECTNOTFOUND;
}

// ---------------------------------------------------------------- 3-D

template <class Change>
HRESULT SecondaryBuffer::Change3D(DWORD apply, Change change) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  if (apply == DS3D_DEFERRED) {
    if (!hasDeferred3D_) {
      deferred3D_ = current3D_;
      hasDeferred3D_ = true;
      mixer().Defer(this);
    }
    change(deferred3D_.p);
    return DS_OK;
  }
  change(current3D_.p);
  if (hasDeferred3D_) change(deferred3D_.p);
  return DS_OK;
}

void SecondaryBuffer::Commit() {
  if (!hasDeferred3D_) return;
  current3D_ = deferred3D_;
  hasDeferred3D_ = false;
}

HRESULT SecondaryBuffer::GetAllParameters(LPDS3DBUFFER pDs3dBuffer) {
  if (pDs3dBuffer == nullptr) return DSERR_INVALIDPARAM;
  *pDs3dBuffer = current3D_.p;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetConeAngles(LPDWORD pdwInsideConeAngle, LPDWORD pdwOutsideConeAngle) {
  if (pdwInsideConeAngle == nullptr && pdwOutsideConeAngle == nullptr) return DSERR_INVALIDPARAM;
  if (pdwInsideConeAngle != nullptr) *pdwInsideConeAngle = current3D_.p.dwInsideConeAngle;
  if (pdwOutsideConeAngle != nullptr) *pdwOutsideConeAngle = current3D_.p.dwOutsideConeAngle;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetConeOrientation(D3DVECTOR* pvOrientation) {
  if (pvOrientation == nullptr) return DSERR_INVALIDPARAM;
  *pvOrientation = current3D_.p.vConeOrientation;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetConeOutsideVolume(LPLONG plConeOutsideVolume) {
  if (plConeOutsideVolume == nullptr) return DSERR_INVALIDPARAM;
  *plConeOutsideVolume = current3D_.p.lConeOutsideVolume;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetMaxDistance(D3DVALUE* pflMaxDistance) {
  if (pflMaxDistance == nullptr) return DSERR_INVALIDPARAM;
  *pflMaxDistance = current3D_.p.flMaxDistance;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetMinDistance(D3DVALUE* pflMinDistance) {
  if (pflMinDistance == nullptr) return DSERR_INVALIDPARAM;
  *pflMinDistance = current3D_.p.flMinDistance;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetMode(LPDWORD pdwMode) {
  if (pdwMode == nullptr) return DSERR_INVALIDPARAM;
  *pdwMode = current3D_.p.dwMode;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetPosition(D3DVECTOR* pvPosition) {
  if (pvPosition == nullptr) return DSERR_INVALIDPARAM;
  *pvPosition = current3D_.p.vPosition;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetVelocity(D3DVECTOR* pvVelocity) {
  if (pvVelocity == nullptr) return DSERR_INVALIDPARAM;
  *pvVelocity = current3D_.p.vVelocity;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetAllParameters(LPCDS3DBUFFER pcDs3dBuffer, DWORD dwApply) {
  if (pcDs3dBuffer == nullptr) return DSERR_INVALIDPARAM;
  const DS3DBUFFER& in = *pcDs3dBuffer;
  if (in.dwInsideConeAngle > DS3D_MAXCONEANGLE || in.dwOutsideConeAngle > DS3D_MAXCONEANGLE ||
      in.lConeOutsideVolume < DSBVOLUME_MIN || in.lConeOutsideVolume > DSBVOLUME_MAX ||
      in.flMinDistance < 0.0f || in.flMaxDistance < 0.0f || in.dwMode > DS3DMODE_DISABLE) {
    return DSERR_INVALIDPARAM;
  }
  return Change3D(dwApply, [&in](DS3DBUFFER& p) {
    p = in;
    p.dwSize = sizeof(DS3DBUFFER);
  });
}

HRESULT SecondaryBuffer::SetConeAngles(DWORD dwInsideConeAngle, DWORD dwOutsideConeAngle, DWORD dwApply) {
  if (dwInsideConeAngle > DS3D_MAXCONEANGLE || dwOutsideConeAngle > DS3D_MAXCONEANGLE)
    return DSERR_INVALIDPARAM;
  return Change3D(dwApply, [=](DS3DBUFFER& p) {
    p.dwInsideConeAngle = dwInsideConeAngle;
    p.dwOutsideConeAngle = dwOutsideConeAngle;
  });
}

HRESULT SecondaryBuffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) {
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.vConeOrientation = {x, y, z}; });
}

HRESULT SecondaryBuffer::SetConeOutsideVolume(LONG lConeOutsideVolume, DWORD dwApply) {
  if (lConeOutsideVolume < DSBVOLUME_MIN || lConeOutsideVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.lConeOutsideVolume = lConeOutsideVolume; });
}

HRESULT SecondaryBuffer::SetMaxDistance(D3DVALUE flMaxDistance, DWORD dwApply) {
  if (!(flMaxDistance >= 0.0f)) return DSERR_INVALIDPARAM;
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.flMaxDistance = flMaxDistance; });
}

HRESULT SecondaryBuffer::SetMinDistance(D3DVALUE flMinDistance, DWORD dwApply) {
  if (!(flMinDistance >= 0.0f)) return DSERR_INVALIDPARAM;
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.flMinDistance = flMinDistance; });
}

HRESULT SecondaryBuffer::SetMode(DWORD dwMode, DWORD dwApply) {
  if (dwMode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.dwMode = dwMode; });
}

HRESULT SecondaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) {
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.vPosition = {x, y, z}; });
}

HRESULT SecondaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) {
  return Change3D(dwApply, [=](DS3DBUFFER& p) { p.vVelocity = {x, y, z}; });
}

}  // namespace platform::dsound
