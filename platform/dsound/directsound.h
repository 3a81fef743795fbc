// The DirectSound object (IDirectSound8) and DirectSoundCreate8.
#pragma once

#include <dsound.h>

#include <memory>

#include "common/com.h"
#include "dsound/mixer.h"

namespace platform::dsound {

class DirectSound final : public ComObject<IDirectSound8> {
 public:
  explicit DirectSound(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}

  Mixer& mixer() const { return *mixer_; }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IDirectSound
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, LPDIRECTSOUNDBUFFER* ppDSBuffer,
                            LPUNKNOWN pUnkOuter) override;
  HRESULT GetCaps(LPDSCAPS pDSCaps) override;
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pDSBufferOriginal,
                               LPDIRECTSOUNDBUFFER* ppDSBufferDuplicate) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) override;
  HRESULT Compact() override;
  HRESULT GetSpeakerConfig(LPDWORD pdwSpeakerConfig) override;
  HRESULT SetSpeakerConfig(DWORD dwSpeakerConfig) override;
  HRESULT Initialize(LPCGUID pcGuidDevice) override;

  // IDirectSound8
  HRESULT VerifyCertification(LPDWORD pdwCertified) override;

 private:
  std::shared_ptr<Mixer> mixer_;
  DWORD speakerConfig_ = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE);
};

}  // namespace platform::dsound
