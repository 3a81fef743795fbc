#include "dinput/keyboard.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "common/switches.h"
#include "dinput/keycodes.h"
#include "win32/frame.h"

namespace platform::dinput {
namespace {

// The keys the keyboard offers: every code with a name.
bool IsKey(DWORD code) { return code < 256 && NameOfDik(static_cast<std::uint8_t>(code)) != nullptr; }

DWORD KeyType(DWORD code) { return DIDFT_PSHBUTTON | static_cast<DWORD>(DIDFT_MAKEINSTANCE(code)); }

}  // namespace

DIDEVICEINSTANCEA KeyboardInstance() {
  DIDEVICEINSTANCEA d{};
  d.dwSize = sizeof d;
  d.guidInstance = GUID_SysKeyboard;
  d.guidProduct = GUID_SysKeyboard;
  d.dwDevType = DI8DEVTYPE_KEYBOARD | (DI8DEVTYPEKEYBOARD_PCENH << 8);
  std::strcpy(d.tszInstanceName, "Keyboard");
  std::strcpy(d.tszProductName, "Keyboard");
  return d;
}

Keyboard::Keyboard() {
  const std::string& path = GetSwitches().keyScript;
  if (path.empty()) return;
  KeyScript script;
  std::string error;
  // The switch checked the script when it was read; a test may name one
  // that is gone since. The keyboard then has no keys down.
  if (!KeyScript::Load(path, &script, &error))
    std::fprintf(stderr, "WINGFALL_KEYS=%s: %s\n", path.c_str(), error.c_str());
  script_ = std::move(script);
}

HRESULT Keyboard::GetCapabilities(LPDIDEVCAPS lpDIDevCaps) {
  if (lpDIDevCaps == nullptr) return E_POINTER;
  DIDEVCAPS caps{};
  caps.dwFlags = DIDC_ATTACHED;
  caps.dwDevType = KeyboardInstance().dwDevType;
  for (DWORD code = 0; code < 256; ++code) caps.dwButtons += IsKey(code) ? 1 : 0;
  WriteCaps(lpDIDevCaps, caps);
  return DI_OK;
}

HRESULT Keyboard::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA lpCallback, LPVOID pvRef, DWORD dwFlags) {
  if (lpCallback == nullptr) return DIERR_INVALIDPARAM;
  const DWORD types = DIDFT_GETTYPE(dwFlags);
  // Keys are push buttons without any of the attributes a filter can ask for.
  if ((types != DIDFT_ALL && (types & DIDFT_PSHBUTTON) == 0) || (dwFlags & kObjectAttributes) != 0)
    return DI_OK;
  for (DWORD code = 0; code < 256; ++code) {
    if (!IsKey(code)) continue;
    DIDEVICEOBJECTINSTANCEA o;
    FillObject(&o, GUID_Key, code, KeyType(code), 0, NameOfDik(static_cast<std::uint8_t>(code)));
    if (lpCallback(&o, pvRef) == DIENUM_STOP) break;
  }
  return DI_OK;
}

HRESULT Keyboard::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA pdidoi, DWORD dwObj, DWORD dwHow) {
  if (pdidoi == nullptr) return E_POINTER;
  DWORD code;
  if (dwHow == DIPH_BYOFFSET)
    code = dwObj;
  else if (dwHow == DIPH_BYID && (DIDFT_GETTYPE(dwObj) & DIDFT_BUTTON) != 0)
    code = DIDFT_GETINSTANCE(dwObj);
  else
    return DIERR_INVALIDPARAM;
  if (!IsKey(code)) return DIERR_OBJECTNOTFOUND;
  DIDEVICEOBJECTINSTANCEA o;
  FillObject(&o, GUID_Key, code, KeyType(code), 0, NameOfDik(static_cast<std::uint8_t>(code)));
  // A DirectX 3 caller's structure ends after the name.
  constexpr std::size_t kDx3Size = offsetof(DIDEVICEOBJECTINSTANCEA, dwFFMaxForce);
  const DWORD size = pdidoi->dwSize;
  std::memcpy(pdidoi, &o, size == kDx3Size ? kDx3Size : sizeof o);
  pdidoi->dwSize = size;
  return DI_OK;
}

HRESULT Keyboard::GetProperty(REFGUID rguidProp, LPDIPROPHEADER pdiph) {
  if (PropertyNumber(rguidProp) == kPropBufferSize) {
    if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPDWORD)); FAILED(hr)) return hr;
    if (pdiph->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
    reinterpret_cast<LPDIPROPDWORD>(pdiph)->dwData = bufferSize_;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

HRESULT Keyboard::SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pdiph) {
  if (PropertyNumber(rguidProp) == kPropBufferSize) {
    if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPDWORD)); FAILED(hr)) return hr;
    if (pdiph->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
    if (Acquired()) return DIERR_ACQUIRED;
    bufferSize_ = reinterpret_cast<LPCDIPROPDWORD>(pdiph)->dwData;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

HRESULT Keyboard::SetDataFormat(LPCDIDATAFORMAT lpdf) {
  if (lpdf == nullptr) return DIERR_INVALIDPARAM;
  if (Acquired()) return DIERR_ACQUIRED;
  // Only the standard layout: the 256 key bytes at their codes.
  if (lpdf->dwDataSize != 256) return DIERR_INVALIDPARAM;
  formatSet_ = true;
  return DI_OK;
}

HRESULT Keyboard::CanAcquire() { return formatSet_ ? DI_OK : DIERR_INVALIDPARAM; }

HRESULT Keyboard::GetDeviceState(DWORD cbData, LPVOID lpvData) {
  if (lpvData == nullptr || cbData != 256) return DIERR_INVALIDPARAM;
  if (!Acquired()) return DIERR_NOTACQUIRED;
  auto* keys = static_cast<std::uint8_t*>(lpvData);
  if (script_) {
    script_->StateAt(FrameNumber(), keys);
    return DI_OK;
  }
  // The game's message loop pumps SDL once per pass; pumping here as well
  // makes the state that of this moment. SDL keeps keys only while one of
  // the program's windows has the keyboard focus and lets them all go when it
  // loses it, where a DISCL_BACKGROUND device on Windows would go on reading
  // keys for an unfocused window: the keys read all up instead.
  if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
  int count = 0;
  const Uint8* sdl = SDL_GetKeyboardState(&count);
  KeyStateFromSdl(sdl, count, keys);
  return DI_OK;
}

HRESULT Keyboard::GetDeviceInfo(LPDIDEVICEINSTANCEA pdidi) {
  if (pdidi == nullptr) return E_POINTER;
  WriteInstance(pdidi, KeyboardInstance());
  return DI_OK;
}

HRESULT Keyboard::Poll() { return Acquired() ? DI_NOEFFECT : DIERR_NOTACQUIRED; }

}  // namespace platform::dinput
