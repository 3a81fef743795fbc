// What the keyboard and the joysticks share: acquisition, the cooperative
// level, property keys and the methods neither device supports (force
// feedback, action maps, buffered data).
#pragma once

#include <dinput.h>

#include <cstddef>
#include <optional>

#include "common/com.h"

namespace platform::dinput {

// The property numbers of MAKEDIPROP the devices answer.
enum PropertyKey : int {
  kPropBufferSize = 1,
  kPropAxisMode = 2,
  kPropGranularity = 3,
  kPropRange = 4,
  kPropDeadZone = 5,
  kPropSaturation = 6,
  kPropJoystickId = 15,
  kPropVidPid = 24,
};

// Object attributes an EnumObjects filter may ask for; no object here has
// any of them.
constexpr DWORD kObjectAttributes =
    DIDFT_FFACTUATOR | DIDFT_FFEFFECTTRIGGER | DIDFT_OUTPUT | DIDFT_VENDORDEFINED | DIDFT_ALIAS;

// The number n of a property key MAKEDIPROP(n); nothing for a GUID that is
// not one of them.
std::optional<int> PropertyNumber(REFGUID rguidProp);

// Copies `caps` into the caller's structure, all but its dwSize; a DirectX 3
// caller (dwSize 24) gets the first part only. The size is not otherwise
// checked, as Windows does not.
void WriteCaps(LPDIDEVCAPS out, const DIDEVCAPS& caps);
// The same for a device instance (DirectX 3 callers: dwSize 560).
void WriteInstance(LPDIDEVICEINSTANCEA out, const DIDEVICEINSTANCEA& instance);
// Fills an object description; `name` is cut to fit.
void FillObject(LPDIDEVICEOBJECTINSTANCEA out, const GUID& type, DWORD offset, DWORD typeBits, DWORD flags,
                const char* name);
// Copies CP932 text into a fixed field, cut on a character boundary.
void CopyName(char* out, std::size_t size, const char* text);

// Checks a property header: its sizes against the property's structure and,
// for DIPH_DEVICE, dwObj 0.
HRESULT CheckPropertyHeader(LPCDIPROPHEADER pdiph, DWORD structSize);

class Device : public ComObject<IDirectInputDevice8A> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

  HRESULT Acquire() override;
  HRESULT Unacquire() override;
  HRESULT GetDeviceData(DWORD cbObjectData, LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                        DWORD dwFlags) override;
  HRESULT SetEventNotification(HANDLE hEvent) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) override;
  HRESULT RunControlPanel(HWND hwndOwner, DWORD dwFlags) override;
  HRESULT Initialize(HINSTANCE hinst, DWORD dwVersion, REFGUID rguid) override;
  HRESULT CreateEffect(REFGUID rguid, LPCDIEFFECT lpeff, LPDIRECTINPUTEFFECT* ppdeff,
                       LPUNKNOWN punkOuter) override;
  HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACKA lpCallback, LPVOID pvRef, DWORD dwEffType) override;
  HRESULT GetEffectInfo(LPDIEFFECTINFOA pdei, REFGUID rguid) override;
  HRESULT GetForceFeedbackState(LPDWORD pdwOut) override;
  HRESULT SendForceFeedbackCommand(DWORD dwFlags) override;
  HRESULT EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK lpCallback, LPVOID pvRef,
                                   DWORD fl) override;
  HRESULT Escape(LPDIEFFESCAPE pesc) override;
  HRESULT SendDeviceData(DWORD cbObjectData, LPCDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                         DWORD fl) override;
  HRESULT EnumEffectsInFile(LPCSTR lpszFileName, LPDIENUMEFFECTSINFILECALLBACK pec, LPVOID pvRef,
                            DWORD dwFlags) override;
  HRESULT WriteEffectToFile(LPCSTR lpszFileName, DWORD dwEntries, LPDIFILEEFFECT rgDiFileEft,
                            DWORD dwFlags) override;
  HRESULT BuildActionMap(LPDIACTIONFORMATA lpdiaf, LPCSTR lpszUserName, DWORD dwFlags) override;
  HRESULT SetActionMap(LPDIACTIONFORMATA lpdiActionFormat, LPCSTR lptszUserName, DWORD dwFlags) override;
  HRESULT GetImageInfo(LPDIDEVICEIMAGEINFOHEADERA lpdiDevImageInfoHeader) override;

  bool Acquired() const { return acquired_; }

 protected:
  // Whether the device can be acquired now (a data format set, still
  // attached); DI_OK or the reason not.
  virtual HRESULT CanAcquire() = 0;
  // Called when the cooperative level is accepted.
  virtual void OnCooperativeLevel(DWORD /*dwFlags*/) {}
  // The keyboard refuses an exclusive background level, as on Windows.
  virtual bool AllowsExclusiveBackground() const { return true; }

  void LoseAcquisition() { acquired_ = false; }
  DWORD CooperativeLevel() const { return cooperativeLevel_; }
  DWORD bufferSize_ = 0;

 private:
  bool acquired_ = false;
  DWORD cooperativeLevel_ = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
};

}  // namespace platform::dinput
