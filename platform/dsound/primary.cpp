#include "dsound/primary.h"

#include <cstring>

#include "dsound/buffer.h"

namespace platform::dsound {
namespace {

// DirectSound's primary format until SetFormat: 22 kHz, 8-bit stereo.
WAVEFORMATEX DefaultPrimaryFormat() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 22050;
  f.wBitsPerSample = 8;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 44100;
  return f;
}

bool ValidApply(DWORD apply) { return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED; }

}  // namespace

PrimaryBuffer::PrimaryBuffer(std::shared_ptr<Mixer> mixer, DWORD flags)
    : mixer_(std::move(mixer)), flags_(flags), format_(DefaultPrimaryFormat()) {
  current_.dwSize = sizeof(DS3DLISTENER);
  current_.vPosition = {0.0f, 0.0f, 0.0f};
  current_.vVelocity = {0.0f, 0.0f, 0.0f};
  current_.vOrientFront = {0.0f, 0.0f, 1.0f};
  current_.vOrientTop = {0.0f, 1.0f, 0.0f};
  current_.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  current_.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
  current_.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
  mixer_->primary = this;
}

PrimaryBuffer::~PrimaryBuffer() {
  mixer_->Forget(this);
  if (mixer_->primary == this) mixer_->primary = nullptr;
  // The primary's volume leaves with it.
  if (mixer_->opened()) {
    mixer_->Use();
    alListenerf(AL_GAIN, 1.0f);
  }
}

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
    *ppv = static_cast<IDirectSoundBuffer*>(this);
  } else if (riid == IID_IDirectSound3DListener && (flags_ & DSBCAPS_CTRL3D) != 0) {
    *ppv = static_cast<IDirectSound3DListener*>(this);
  } else {
    // IDirectSoundBuffer8 is not offered by a primary buffer.
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS pDSBufferCaps) {
  if (pDSBufferCaps == nullptr) return DSERR_INVALIDPARAM;
  pDSBufferCaps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  pDSBufferCaps->dwBufferBytes = format_.nBlockAlign * (format_.nSamplesPerSec / 10);
  pDSBufferCaps->dwUnlockTransferRate = 0;
  pDSBufferCaps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) {
  if (pdwCurrentPlayCursor == nullptr && pdwCurrentWriteCursor == nullptr) return DSERR_INVALIDPARAM;
  if (pdwCurrentPlayCursor != nullptr) *pdwCurrentPlayCursor = 0;
  if (pdwCurrentWriteCursor != nullptr) *pdwCurrentWriteCursor = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) {
  const DWORD need = sizeof(WAVEFORMATEX);
  if (pwfxFormat == nullptr) {
    if (pdwSizeWritten == nullptr) return DSERR_INVALIDPARAM;
    *pdwSizeWritten = need;
    return DS_OK;
  }
  if (dwSizeAllocated < need) return DSERR_INVALIDPARAM;
  std::memcpy(pwfxFormat, &format_, need);
  if (pdwSizeWritten != nullptr) *pdwSizeWritten = need;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG plVolume) {
  if (plVolume == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  *plVolume = volume_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG plPan) {
  if (plPan == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  *plPan = pan_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD /*pdwFrequency*/) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::GetStatus(LPDWORD pdwStatus) {
  if (pdwStatus == nullptr) return DSERR_INVALIDPARAM;
  *pdwStatus = playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::Initialize(LPDIRECTSOUND /*pDirectSound*/, LPCDSBUFFERDESC /*pcDSBufferDesc*/) {
  return DSERR_ALREADYINITIALIZED;
}

// Writing the primary buffer directly is not offered.
HRESULT PrimaryBuffer::Lock(DWORD /*dwOffset*/, DWORD /*dwBytes*/, LPVOID* ppvAudioPtr1,
                            LPDWORD /*pdwAudioBytes1*/, LPVOID* ppvAudioPtr2, LPDWORD /*pdwAudioBytes2*/,
                            DWORD /*dwFlags*/) {
  if (ppvAudioPtr1 != nullptr) *ppvAudioPtr1 = nullptr;
  if (ppvAudioPtr2 != nullptr) *ppvAudioPtr2 = nullptr;
  return mixer_->cooperativeLevel < DSSCL_WRITEPRIMARY ? DSERR_PRIOLEVELNEEDED : DSERR_UNSUPPORTED;
}

HRESULT PrimaryBuffer::Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) {
  if (dwReserved1 != 0 || dwPriority != 0 || (dwFlags & DSBPLAY_LOOPING) == 0) return DSERR_INVALIDPARAM;
  playing_ = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD /*dwNewPosition*/) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX pcfxFormat) {
  if (pcfxFormat == nullptr) return DSERR_INVALIDPARAM;
  if (mixer_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!IsPlayableFormat(*pcfxFormat)) return DSERR_BADFORMAT;
  format_ = *pcfxFormat;
  format_.cbSize = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG lVolume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = lVolume;
  mixer_->Use();
  alListenerf(AL_GAIN, GainOf(lVolume));
  return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG lPan) {
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = lPan;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD /*dwFrequency*/) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::Stop() {
  playing_ = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::Unlock(LPVOID /*pvAudioPtr1*/, DWORD /*dwAudioBytes1*/, LPVOID /*pvAudioPtr2*/,
                              DWORD /*dwAudioBytes2*/) {
  return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::Restore() { return DS_OK; }

// ---------------------------------------------------------------- listener

template <class Change>
HRESULT PrimaryBuffer::ChangeListener(DWORD apply, Change change) {
  if (!ValidApply(apply)) return DSERR_INVALIDPARAM;
  if (apply == DS3D_DEFERRED) {
    if (!hasDeferred_) {
      deferred_ = current_;
      hasDeferred_ = true;
      mixer_->Defer(this);
    }
    change(deferred_);
    return DS_OK;
  }
  change(current_);
  if (hasDeferred_) change(deferred_);
  return DS_OK;
}

void PrimaryBuffer::Commit() {
  if (!hasDeferred_) return;
  current_ = deferred_;
  hasDeferred_ = false;
}

HRESULT PrimaryBuffer::GetAllParameters(LPDS3DLISTENER pListener) {
  if (pListener == nullptr) return DSERR_INVALIDPARAM;
  *pListener = current_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetDistanceFactor(D3DVALUE* pflDistanceFactor) {
  if (pflDistanceFactor == nullptr) return DSERR_INVALIDPARAM;
  *pflDistanceFactor = current_.flDistanceFactor;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetDopplerFactor(D3DVALUE* pflDopplerFactor) {
  if (pflDopplerFactor == nullptr) return DSERR_INVALIDPARAM;
  *pflDopplerFactor = current_.flDopplerFactor;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetOrientation(D3DVECTOR* pvOrientFront, D3DVECTOR* pvOrientTop) {
  if (pvOrientFront == nullptr || pvOrientTop == nullptr) return DSERR_INVALIDPARAM;
  *pvOrientFront = current_.vOrientFront;
  *pvOrientTop = current_.vOrientTop;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPosition(D3DVECTOR* pvPosition) {
  if (pvPosition == nullptr) return DSERR_INVALIDPARAM;
  *pvPosition = current_.vPosition;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetRolloffFactor(D3DVALUE* pflRolloffFactor) {
  if (pflRolloffFactor == nullptr) return DSERR_INVALIDPARAM;
  *pflRolloffFactor = current_.flRolloffFactor;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVelocity(D3DVECTOR* pvVelocity) {
  if (pvVelocity == nullptr) return DSERR_INVALIDPARAM;
  *pvVelocity = current_.vVelocity;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetAllParameters(LPCDS3DLISTENER pcListener, DWORD dwApply) {
  if (pcListener == nullptr) return DSERR_INVALIDPARAM;
  const DS3DLISTENER& in = *pcListener;
  if (!(in.flDistanceFactor >= DS3D_MINDISTANCEFACTOR) || !(in.flRolloffFactor >= DS3D_MINROLLOFFFACTOR) ||
      in.flRolloffFactor > DS3D_MAXROLLOFFFACTOR || !(in.flDopplerFactor >= DS3D_MINDOPPLERFACTOR) ||
      in.flDopplerFactor > DS3D_MAXDOPPLERFACTOR) {
    return DSERR_INVALIDPARAM;
  }
  return ChangeListener(dwApply, [&in](DS3DLISTENER& p) {
    p = in;
    p.dwSize = sizeof(DS3DLISTENER);
  });
}

HRESULT PrimaryBuffer::SetDistanceFactor(D3DVALUE flDistanceFactor, DWORD dwApply) {
  if (!(flDistanceFactor >= DS3D_MINDISTANCEFACTOR)) return DSERR_INVALIDPARAM;
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) { p.flDistanceFactor = flDistanceFactor; });
}

HRESULT PrimaryBuffer::SetDopplerFactor(D3DVALUE flDopplerFactor, DWORD dwApply) {
  if (!(flDopplerFactor >= DS3D_MINDOPPLERFACTOR) || flDopplerFactor > DS3D_MAXDOPPLERFACTOR) {
    return DSERR_INVALIDPARAM;
  }
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) { p.flDopplerFactor = flDopplerFactor; });
}

HRESULT PrimaryBuffer::SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                      D3DVALUE yTop, D3DVALUE zTop, DWORD dwApply) {
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) {
    p.vOrientFront = {xFront, yFront, zFront};
    p.vOrientTop = {xTop, yTop, zTop};
  });
}

HRESULT PrimaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) {
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) { p.vPosition = {x, y, z}; });
}

HRESULT PrimaryBuffer::SetRolloffFactor(D3DVALUE flRolloffFactor, DWORD dwApply) {
  if (!(flRolloffFactor >= DS3D_MINROLLOFFFACTOR) || flRolloffFactor > DS3D_MAXROLLOFFFACTOR) {
    return DSERR_INVALIDPARAM;
  }
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) { p.flRolloffFactor = flRolloffFactor; });
}

HRESULT PrimaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) {
  return ChangeListener(dwApply, [=](DS3DLISTENER& p) { p.vVelocity = {x, y, z}; });
}

HRESULT PrimaryBuffer::CommitDeferredSettings() {
  mixer_->CommitDeferred();
  return DS_OK;
}

}  // namespace platform::dsound
