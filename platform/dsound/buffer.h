// Secondary sound buffers: IDirectSoundBuffer8 and, with DSBCAPS_CTRL3D,
// IDirectSound3DBuffer on the same object.
//
// A buffer and its duplicates share one SampleData: the bytes that Lock hands
// out and one AL buffer that Unlock fills from them (for stereo data, the
// bytes are the AL buffer's own store, so the samples are held once). Each copy plays through
// an AL source of its own (made on its first play), with its own position,
// volume and state. Everything plays as stereo on the output's front pair
// (mono doubled into both channels), so a sound is centred and at its full
// level whatever its 3-D settings.
#pragma once

#include <AL/al.h>
#include <dsound.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/com.h"
#include "dsound/mixer.h"

namespace platform::dsound {

class SecondaryBuffer;

// PCM formats a buffer can hold: 8 or 16 bits, one or two channels.
bool IsPlayableFormat(const WAVEFORMATEX& f);

// The gain of a DirectSound volume (hundredths of a decibel).
float GainOf(LONG volume);

class SampleData {
 public:
  static std::shared_ptr<SampleData> Create(std::shared_ptr<Mixer> mixer, const WAVEFORMATEX& format,
                                            DWORD bytes);
  ~SampleData();
  SampleData(const SampleData&) = delete;
  SampleData& operator=(const SampleData&) = delete;

  Mixer& mixer() const { return *mixer_; }
  const WAVEFORMATEX& format() const { return format_; }
  BYTE* bytes() const { return bytes_; }
  DWORD size() const { return size_; }
  DWORD frames() const { return size_ / format_.nBlockAlign; }
  ALuint alBuffer() const { return alBuffer_; }
  bool uploaded() const { return uploaded_; }

  // Copies the bytes into the AL buffer. The sources playing it are taken
  // off and put back (OpenAL refuses new data for a buffer in use), keeping
  // their positions. Where the bytes are the AL buffer's own mapped store,
  // only makes the writes visible.
  HRESULT Upload();

  void Attach(SecondaryBuffer* b) { users_.push_back(b); }
  void Detach(SecondaryBuffer* b);

 private:
  SampleData() = default;
  // Gives the AL buffer storage of the whole size and maps it as bytes_.
  bool MapStore();

  std::shared_ptr<Mixer> mixer_;
  WAVEFORMATEX format_{};
  BYTE* bytes_ = nullptr;
  DWORD size_ = 0;
  ALuint alBuffer_ = 0;
  bool uploaded_ = false;
  // Set while bytes_ is the AL buffer's mapped store.
  void(AL_APIENTRY* unmap_)(ALuint) = nullptr;
  void(AL_APIENTRY* flush_)(ALuint, ALsizei, ALsizei) = nullptr;
  std::vector<SecondaryBuffer*> users_;
};

struct Params3D {
  DS3DBUFFER p{};
  Params3D();
};

class SecondaryBuffer final : public ComObject<IDirectSoundBuffer8, IDirectSound3DBuffer>,
                              private DeferredSettings {
 public:
  // Fails with the DirectSound code for a description it cannot hold.
  static HRESULT Create(std::shared_ptr<Mixer> mixer, const DSBUFFERDESC& desc, SecondaryBuffer** out);
  // A copy sharing the original's samples, with its parameters.
  static HRESULT Duplicate(const SecondaryBuffer& original, SecondaryBuffer** out);
  ~SecondaryBuffer() override;

  DWORD flags() const { return flags_; }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IDirectSoundBuffer
  HRESULT GetCaps(LPDSBCAPS pDSBufferCaps) override;
  HRESULT GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) override;
  HRESULT GetVolume(LPLONG plVolume) override;
  HRESULT GetPan(LPLONG plPan) override;
  HRESULT GetFrequency(LPDWORD pdwFrequency) override;
  HRESULT GetStatus(LPDWORD pdwStatus) override;
  HRESULT Initialize(LPDIRECTSOUND pDirectSound, LPCDSBUFFERDESC pcDSBufferDesc) override;
  HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
               LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) override;
  HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
  HRESULT SetCurrentPosition(DWORD dwNewPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX pcfxFormat) override;
  HRESULT SetVolume(LONG lVolume) override;
  HRESULT SetPan(LONG lPan) override;
  HRESULT SetFrequency(DWORD dwFrequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2) override;
  HRESULT Restore() override;

  // IDirectSoundBuffer8
  HRESULT SetFX(DWORD dwEffectsCount, LPDSEFFECTDESC pDSFXDesc, LPDWORD pdwResultCodes) override;
  HRESULT AcquireResources(DWORD dwFlags, DWORD dwEffectsCount, LPDWORD pdwResultCodes) override;
  HRESULT GetObjectInPath(REFGUID rguidObject, DWORD dwIndex, REFGUID rguidInterface,
                          LPVOID* ppObject) override;

  // IDirectSound3DBuffer
  HRESULT GetAllParameters(LPDS3DBUFFER pDs3dBuffer) override;
  HRESULT GetConeAngles(LPDWORD pdwInsideConeAngle, LPDWORD pdwOutsideConeAngle) override;
  HRESULT GetConeOrientation(D3DVECTOR* pvOrientation) override;
  HRESULT GetConeOutsideVolume(LPLONG plConeOutsideVolume) override;
  HRESULT GetMaxDistance(D3DVALUE* pflMaxDistance) override;
  HRESULT GetMinDistance(D3DVALUE* pflMinDistance) override;
  HRESULT GetMode(LPDWORD pdwMode) override;
  HRESULT GetPosition(D3DVECTOR* pvPosition) override;
  HRESULT GetVelocity(D3DVECTOR* pvVelocity) override;
  HRESULT SetAllParameters(LPCDS3DBUFFER pcDs3dBuffer, DWORD dwApply) override;
  HRESULT SetConeAngles(DWORD dwInsideConeAngle, DWORD dwOutsideConeAngle, DWORD dwApply) override;
  HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) override;
  HRESULT SetConeOutsideVolume(LONG lConeOutsideVolume, DWORD dwApply) override;
  HRESULT SetMaxDistance(D3DVALUE flMaxDistance, DWORD dwApply) override;
  HRESULT SetMinDistance(D3DVALUE flMinDistance, DWORD dwApply) override;
  HRESULT SetMode(DWORD dwMode, DWORD dwApply) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) override;

  // SampleData::Upload takes the source off its buffer and puts it back.
  ALuint source() const { return source_; }

 private:
  SecondaryBuffer(std::shared_ptr<SampleData> data, DWORD flags);
  bool EnsureSource();
  bool IsPlaying();
  DWORD PlayFrame();
  Mixer& mixer() const { return data_->mixer(); }
  // A 3-D change, made now or kept for CommitDeferredSettings.
  template <class Change>
  HRESULT Change3D(DWORD apply, Change change);
  void Commit() override;

  std::shared_ptr<SampleData> data_;
  DWORD flags_;
  ALuint source_ = 0;
  LONG volume_ = DSBVOLUME_MAX;
  LONG pan_ = DSBPAN_CENTER;
  DWORD frequency_ = DSBFREQUENCY_ORIGINAL;
  bool playing_ = false;
  bool looping_ = false;
  DWORD stoppedFrame_ = 0;  // the play position while not playing
  Params3D current3D_;
  Params3D deferred3D_;
  bool hasDeferred3D_ = false;
};

}  // namespace platform::dsound
