// The DirectInput object: the keyboard and SDL's joysticks as devices.
#include <SDL.h>
#include <dinput.h>

#include <vector>

#include "common/com.h"
#include "dinput/joystick.h"
#include "dinput/keyboard.h"

namespace platform::dinput {
namespace {

bool IsGameControllerType(DWORD type) {
  return type == DI8DEVTYPE_JOYSTICK || type == DI8DEVTYPE_GAMEPAD || type == DI8DEVTYPE_DRIVING ||
         type == DI8DEVTYPE_FLIGHT || type == DI8DEVTYPE_1STPERSON;
}

class DirectInput final : public ComObject<IDirectInput8A> {
 public:
  ~DirectInput() override {
    if (joysticks_ && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectInput8A) {
      *ppvObject = static_cast<IDirectInput8A*>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8A* lplpDirectInputDevice,
                       LPUNKNOWN pUnkOuter) override {
    if (lplpDirectInputDevice == nullptr) return E_POINTER;
    *lplpDirectInputDevice = nullptr;
    if (pUnkOuter != nullptr) return DIERR_NOAGGREGATION;
    if (rguid == GUID_SysKeyboard || rguid == GUID_SysKeyboardEm || rguid == GUID_SysKeyboardEm2) {
      *lplpDirectInputDevice = new Keyboard();
      return DI_OK;
    }
    // There is no mouse device: the game takes the mouse from window
    // messages.
    if (!StartJoysticks()) return DIERR_DEVICENOTREG;
    const int index = JoystickIndexOf(rguid);
    if (index < 0) return DIERR_DEVICENOTREG;
    Joystick* joystick = Joystick::Open(index);
    if (joystick == nullptr) return DIERR_DEVICENOTREG;
    *lplpDirectInputDevice = joystick;
    return DI_OK;
  }

  HRESULT EnumDevices(DWORD dwDevType, LPDIENUMDEVICESCALLBACKA lpCallback, LPVOID pvRef,
                      DWORD dwFlags) override {
    constexpr DWORD kFlags = DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK | DIEDFL_INCLUDEALIASES |
                             DIEDFL_INCLUDEPHANTOMS | DIEDFL_INCLUDEHIDDEN;
    const bool isClass = dwDevType <= DI8DEVCLASS_GAMECTRL;
    const bool isType = dwDevType >= DI8DEVTYPE_DEVICE && dwDevType <= DI8DEVTYPE_SUPPLEMENTAL;
    if (lpCallback == nullptr || (dwFlags & ~kFlags) != 0 || (!isClass && !isType)) return DIERR_INVALIDPARAM;
    // Every device here is attached, and none has force feedback.
    if ((dwFlags & DIEDFL_FORCEFEEDBACK) != 0) return DI_OK;

    std::vector<DIDEVICEINSTANCEA> found;
    if (dwDevType == DI8DEVCLASS_ALL || dwDevType == DI8DEVCLASS_KEYBOARD ||
        dwDevType == DI8DEVTYPE_KEYBOARD) {
      found.push_back(KeyboardInstance());
    }
    const bool controllers =
        dwDevType == DI8DEVCLASS_ALL || dwDevType == DI8DEVCLASS_GAMECTRL || IsGameControllerType(dwDevType);
    if (controllers && StartJoysticks()) {
      // Taken before the first callback, which may open devices.
      const int count = SDL_NumJoysticks();
      for (int i = 0; i < count; ++i) {
        DIDEVICEINSTANCEA d;
        if (!JoystickInstance(i, &d)) continue;
        if (isType && GET_DIDEVICE_TYPE(d.dwDevType) != dwDevType) continue;
        found.push_back(d);
      }
    }
    for (const DIDEVICEINSTANCEA& d : found) {
      if (lpCallback(&d, pvRef) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  HRESULT GetDeviceStatus(REFGUID rguidInstance) override {
    if (rguidInstance == GUID_SysKeyboard) return DI_OK;
    if (!StartJoysticks() || JoystickIndexOf(rguidInstance) < 0) return DIERR_DEVICENOTREG;
    return DI_OK;
  }

  HRESULT RunControlPanel(HWND /*hwndOwner*/, DWORD /*dwFlags*/) override { return DIERR_UNSUPPORTED; }

  HRESULT Initialize(HINSTANCE /*hinst*/, DWORD dwVersion) override {
    if (dwVersion < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
    if (dwVersion > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
    return DI_OK;
  }

  HRESULT FindDevice(REFGUID /*rguidClass*/, LPCSTR /*ptszName*/, LPGUID /*pguidInstance*/) override {
    return DIERR_DEVICENOTREG;
  }

  HRESULT EnumDevicesBySemantics(LPCSTR /*ptszUserName*/, LPDIACTIONFORMATA /*lpdiActionFormat*/,
                                 LPDIENUMDEVICESBYSEMANTICSCBA /*lpCallback*/, LPVOID /*pvRef*/,
                                 DWORD /*dwFlags*/) override {
    return DIERR_UNSUPPORTED;
  }

  HRESULT ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK /*lpdiCallback*/,
                           LPDICONFIGUREDEVICESPARAMSA /*lpdiCDParams*/, DWORD /*dwFlags*/,
                           LPVOID /*pvRefData*/) override {
    return DIERR_UNSUPPORTED;
  }

 private:
  // SDL's joysticks, started on first need and kept up while the object
  // lives; a program that reads only the keyboard never starts them.
  bool StartJoysticks() {
    if (!joysticks_) joysticks_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return joysticks_ && SDL_WasInit(SDL_INIT_JOYSTICK);
  }

  bool joysticks_ = false;
};

}  // namespace
}  // namespace platform::dinput

HRESULT WINAPI DirectInput8Create(HINSTANCE /*hinst*/, DWORD dwVersion, REFIID riidltf, LPVOID* ppvOut,
                                  LPUNKNOWN punkOuter) {
  if (ppvOut == nullptr) return DIERR_INVALIDPARAM;
  *ppvOut = nullptr;
  if (punkOuter != nullptr) return DIERR_NOAGGREGATION;
  if (dwVersion < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
  if (dwVersion > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
  auto* di = new platform::dinput::DirectInput();
  const HRESULT hr = di->QueryInterface(riidltf, ppvOut);
  di->Release();
  return hr;
}
