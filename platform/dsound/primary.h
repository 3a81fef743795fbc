// The primary buffer (IDirectSoundBuffer) and, with DSBCAPS_CTRL3D, the
// listener (IDirectSound3DListener) on the same object. OpenAL chooses the
// output format, so the primary's format is recorded only; its volume is the
// listener gain. The listener's parameters are kept and reported, and its
// CommitDeferredSettings applies every deferred 3-D setting of the device.
#pragma once

#include <dsound.h>

#include <memory>

#include "common/com.h"
#include "dsound/mixer.h"

namespace platform::dsound {

class PrimaryBuffer final : public ComObject<IDirectSoundBuffer, IDirectSound3DListener>,
                            private DeferredSettings {
 public:
  PrimaryBuffer(std::shared_ptr<Mixer> mixer, DWORD flags);
  ~PrimaryBuffer() override;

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

  // IDirectSound3DListener
  HRESULT GetAllParameters(LPDS3DLISTENER pListener) override;
  HRESULT GetDistanceFactor(D3DVALUE* pflDistanceFactor) override;
  HRESULT GetDopplerFactor(D3DVALUE* pflDopplerFactor) override;
  HRESULT GetOrientation(D3DVECTOR* pvOrientFront, D3DVECTOR* pvOrientTop) override;
  HRESULT GetPosition(D3DVECTOR* pvPosition) override;
  HRESULT GetRolloffFactor(D3DVALUE* pflRolloffFactor) override;
  HRESULT GetVelocity(D3DVECTOR* pvVelocity) override;
  HRESULT SetAllParameters(LPCDS3DLISTENER pcListener, DWORD dwApply) override;
  HRESULT SetDistanceFactor(D3DVALUE flDistanceFactor, DWORD dwApply) override;
  HRESULT SetDopplerFactor(D3DVALUE flDopplerFactor, DWORD dwApply) override;
  HRESULT SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop, D3DVALUE yTop,
                         D3DVALUE zTop, DWORD dwApply) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) override;
  HRESULT SetRolloffFactor(D3DVALUE flRolloffFactor, DWORD dwApply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) override;
  HRESULT CommitDeferredSettings() override;

 private:
  template <class Change>
  HRESULT ChangeListener(DWORD apply, Change change);
  void Commit() override;

  std::shared_ptr<Mixer> mixer_;
  DWORD flags_;
  WAVEFORMATEX format_{};
  LONG volume_ = DSBVOLUME_MAX;
  LONG pan_ = DSBPAN_CENTER;
  bool playing_ = false;
  DS3DLISTENER current_{};
  DS3DLISTENER deferred_{};
  bool hasDeferred_ = false;
};

}  // namespace platform::dsound
