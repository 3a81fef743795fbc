#include "dsound/directsound.h"

#include <new>

#include "common/switches.h"
#include "dsound/buffer.h"
#include "dsound/loopback.h"
#include "dsound/primary.h"

namespace platform::dsound {

HRESULT DirectSound::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectSound || riid == IID_IDirectSound8) {
    *ppv = static_cast<IDirectSound8*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, LPDIRECTSOUNDBUFFER* ppDSBuffer,
                                       LPUNKNOWN pUnkOuter) {
  if (ppDSBuffer == nullptr || pcDSBufferDesc == nullptr) return DSERR_INVALIDPARAM;
  *ppDSBuffer = nullptr;
  if (pUnkOuter != nullptr) return DSERR_NOAGGREGATION;
  // dwSize is not checked: the structure holds a pointer, so its size here
  // is not the 36 bytes that Windows programs pass.
  const DSBUFFERDESC& desc = *pcDSBufferDesc;
  if ((desc.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
    if (desc.dwBufferBytes != 0 || desc.lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    if ((desc.dwFlags &
         (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_LOCDEFER)) != 0) {
      return DSERR_INVALIDPARAM;
    }
    // There is one primary buffer; asking again gives it once more.
    if (PrimaryBuffer* primary = mixer_->primary) {
      primary->AddRef();
      *ppDSBuffer = static_cast<IDirectSoundBuffer*>(primary);
      return DS_OK;
    }
    auto* primary = new (std::nothrow) PrimaryBuffer(mixer_, desc.dwFlags);
    if (primary == nullptr) return DSERR_OUTOFMEMORY;
    *ppDSBuffer = static_cast<IDirectSoundBuffer*>(primary);
    return DS_OK;
  }
  SecondaryBuffer* buffer = nullptr;
  const HRESULT hr = SecondaryBuffer::Create(mixer_, desc, &buffer);
  if (FAILED(hr)) return hr;
  *ppDSBuffer = static_cast<IDirectSoundBuffer8*>(buffer);
  return DS_OK;
}

HRESULT DirectSound::GetCaps(LPDSCAPS pDSCaps) {
  if (pDSCaps == nullptr) return DSERR_INVALIDPARAM;
  const DWORD size = pDSCaps->dwSize;
  *pDSCaps = DSCAPS{};
  pDSCaps->dwSize = size;
  pDSCaps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                     DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                     DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
  pDSCaps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
  pDSCaps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
  pDSCaps->dwPrimaryBuffers = 1;
  return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pDSBufferOriginal,
                                          LPDIRECTSOUNDBUFFER* ppDSBufferDuplicate) {
  if (ppDSBufferDuplicate == nullptr || pDSBufferOriginal == nullptr) return DSERR_INVALIDPARAM;
  *ppDSBufferDuplicate = nullptr;
  const auto* original = dynamic_cast<SecondaryBuffer*>(pDSBufferOriginal);
  // Primary buffers and buffers with effects cannot be duplicated.
  if (original == nullptr || (original->flags() & DSBCAPS_CTRLFX) != 0) return DSERR_INVALIDCALL;
  SecondaryBuffer* copy = nullptr;
  const HRESULT hr = SecondaryBuffer::Duplicate(*original, &copy);
  if (FAILED(hr)) return hr;
  *ppDSBufferDuplicate = static_cast<IDirectSoundBuffer8*>(copy);
  return DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND /*hwnd*/, DWORD dwLevel) {
  if (dwLevel < DSSCL_NORMAL || dwLevel > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  mixer_->cooperativeLevel = dwLevel;
  return DS_OK;
}

HRESULT DirectSound::Compact() {
  return mixer_->cooperativeLevel < DSSCL_PRIORITY ? DSERR_PRIOLEVELNEEDED : DS_OK;
}

HRESULT DirectSound::GetSpeakerConfig(LPDWORD pdwSpeakerConfig) {
  if (pdwSpeakerConfig == nullptr) return DSERR_INVALIDPARAM;
  *pdwSpeakerConfig = speakerConfig_;
  return DS_OK;
}

HRESULT DirectSound::SetSpeakerConfig(DWORD dwSpeakerConfig) {
  if (DSSPEAKER_CONFIG(dwSpeakerConfig) > DSSPEAKER_7POINT1) return DSERR_INVALIDPARAM;
  speakerConfig_ = dwSpeakerConfig;
  return DS_OK;
}

HRESULT DirectSound::Initialize(LPCGUID /*pcGuidDevice*/) { return DSERR_ALREADYINITIALIZED; }

HRESULT DirectSound::VerifyCertification(LPDWORD pdwCertified) {
  if (pdwCertified == nullptr) return DSERR_INVALIDPARAM;
  *pdwCertified = DS_UNCERTIFIED;
  return DS_OK;
}

std::vector<float> RenderLoopback(IDirectSound8* ds, std::uint32_t frames) {
  auto* object = dynamic_cast<DirectSound*>(ds);
  if (object == nullptr || frames == 0) return {};
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
  if (!object->mixer().Render(frames, samples.data())) return {};
  return samples;
}

namespace {

HRESULT Create(LPCGUID pcGuidDevice, DirectSound** out, LPUNKNOWN pUnkOuter) {
  if (pUnkOuter != nullptr) return DSERR_NOAGGREGATION;
  if (pcGuidDevice != nullptr && *pcGuidDevice != DSDEVID_DefaultPlayback &&
      *pcGuidDevice != DSDEVID_DefaultVoicePlayback) {
    return DSERR_NODRIVER;
  }
  std::shared_ptr<Mixer> mixer;
  try {
    mixer = Mixer::Open(GetSwitches().audio);
  } catch (...) {
    return DSERR_OUTOFMEMORY;
  }
  if (!mixer) return DSERR_NODRIVER;
  *out = new (std::nothrow) DirectSound(std::move(mixer));
  return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

}  // namespace
}  // namespace platform::dsound

HRESULT WINAPI DirectSoundCreate8(LPCGUID pcGuidDevice, LPDIRECTSOUND8* ppDS8, LPUNKNOWN pUnkOuter) {
  if (ppDS8 == nullptr) return DSERR_INVALIDPARAM;
  *ppDS8 = nullptr;
  platform::dsound::DirectSound* ds = nullptr;
  const HRESULT hr = platform::dsound::Create(pcGuidDevice, &ds, pUnkOuter);
  if (SUCCEEDED(hr)) *ppDS8 = ds;
  return hr;
}

HRESULT WINAPI DirectSoundCreate(LPCGUID pcGuidDevice, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter) {
  if (ppDS == nullptr) return DSERR_INVALIDPARAM;
  *ppDS = nullptr;
  platform::dsound::DirectSound* ds = nullptr;
  const HRESULT hr = platform::dsound::Create(pcGuidDevice, &ds, pUnkOuter);
  if (SUCCEEDED(hr)) *ppDS = ds;
  return hr;
}
