#include "dinput/device.h"

#include <cstdint>
#include <cstring>

namespace platform::dinput {

std::optional<int> PropertyNumber(REFGUID rguidProp) {
  // Compared as addresses: the key is which table entry was passed.
  const auto p = reinterpret_cast<std::uintptr_t>(&rguidProp);
  const auto first = reinterpret_cast<std::uintptr_t>(&platform::kDirectInputProperties[0]);
  constexpr std::size_t count = sizeof platform::kDirectInputProperties / sizeof(GUID);
  if (p < first || p >= first + count * sizeof(GUID) || (p - first) % sizeof(GUID) != 0) return std::nullopt;
  return static_cast<int>((p - first) / sizeof(GUID));
}

void WriteCaps(LPDIDEVCAPS out, const DIDEVCAPS& caps) {
  const std::size_t size = out->dwSize == sizeof(DIDEVCAPS_DX3) ? sizeof(DIDEVCAPS_DX3) : sizeof(DIDEVCAPS);
  std::memcpy(reinterpret_cast<BYTE*>(out) + sizeof(DWORD),
              reinterpret_cast<const BYTE*>(&caps) + sizeof(DWORD), size - sizeof(DWORD));
}

void WriteInstance(LPDIDEVICEINSTANCEA out, const DIDEVICEINSTANCEA& instance) {
  constexpr std::size_t kDx3Size = offsetof(DIDEVICEINSTANCEA, guidFFDriver);
  const std::size_t size = out->dwSize == kDx3Size ? kDx3Size : sizeof(DIDEVICEINSTANCEA);
  std::memcpy(reinterpret_cast<BYTE*>(out) + sizeof(DWORD),
              reinterpret_cast<const BYTE*>(&instance) + sizeof(DWORD), size - sizeof(DWORD));
}

void CopyName(char* out, std::size_t size, const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') {
    const auto lead = static_cast<unsigned char>(text[n]);
    const std::size_t width = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
    if (n + width >= size || (width == 2 && text[n + 1] == '\0')) break;
    n += width;
  }
  std::memcpy(out, text, n);
  out[n] = '\0';
}

void FillObject(LPDIDEVICEOBJECTINSTANCEA out, const GUID& type, DWORD offset, DWORD typeBits, DWORD flags,
                const char* name) {
  std::memset(out, 0, sizeof *out);
  out->dwSize = sizeof *out;
  out->guidType = type;
  out->dwOfs = offset;
  out->dwType = typeBits;
  out->dwFlags = flags;
  CopyName(out->tszName, sizeof out->tszName, name);
}

HRESULT CheckPropertyHeader(LPCDIPROPHEADER pdiph, DWORD structSize) {
  if (pdiph == nullptr) return DIERR_INVALIDPARAM;
  if (pdiph->dwHeaderSize != sizeof(DIPROPHEADER) || pdiph->dwSize != structSize) return DIERR_INVALIDPARAM;
  if (pdiph->dwHow == DIPH_DEVICE && pdiph->dwObj != 0) return DIERR_INVALIDPARAM;
  if (pdiph->dwHow > DIPH_BYUSAGE) return DIERR_INVALIDPARAM;
  return DI_OK;
}

HRESULT Device::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectInputDevice8A) {
    *ppvObject = static_cast<IDirectInputDevice8A*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

HRESULT Device::Acquire() {
  if (acquired_) return S_FALSE;
  if (const HRESULT hr = CanAcquire(); FAILED(hr)) return hr;
  acquired_ = true;
  return DI_OK;
}

HRESULT Device::Unacquire() {
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD /*cbObjectData*/, LPDIDEVICEOBJECTDATA /*rgdod*/, LPDWORD /*pdwInOut*/,
                              DWORD /*dwFlags*/) {
  // Buffered input is not kept: state snapshots only.
  if (!acquired_) return DIERR_NOTACQUIRED;
  return DIERR_NOTBUFFERED;
}

HRESULT Device::SetEventNotification(HANDLE /*hEvent*/) { return DIERR_UNSUPPORTED; }

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD dwFlags) {
  constexpr DWORD kKnown =
      DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NOWINKEY;
  const DWORD access = dwFlags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  const DWORD focus = dwFlags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  if ((dwFlags & ~kKnown) != 0 || (access != DISCL_EXCLUSIVE && access != DISCL_NONEXCLUSIVE) ||
      (focus != DISCL_FOREGROUND && focus != DISCL_BACKGROUND)) {
    return DIERR_INVALIDPARAM;
  }
  // A window, when given, must be live. No window is accepted too: there is
  // no foreground to lose here (SDL itself holds controller input back while
  // the program's windows are all unfocused).
  if (hwnd != nullptr && !IsWindow(hwnd)) return E_HANDLE;
  if (access == DISCL_EXCLUSIVE && focus == DISCL_BACKGROUND && !AllowsExclusiveBackground()) {
    return DIERR_UNSUPPORTED;
  }
  cooperativeLevel_ = dwFlags;
  OnCooperativeLevel(dwFlags);
  return DI_OK;
}

HRESULT Device::RunControlPanel(HWND /*hwndOwner*/, DWORD /*dwFlags*/) { return DIERR_UNSUPPORTED; }

HRESULT Device::Initialize(HINSTANCE /*hinst*/, DWORD dwVersion, REFGUID /*rguid*/) {
  if (dwVersion < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
  if (dwVersion > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
  return S_FALSE;  // already initialised by CreateDevice
}

HRESULT Device::CreateEffect(REFGUID /*rguid*/, LPCDIEFFECT /*lpeff*/, LPDIRECTINPUTEFFECT* ppdeff,
                             LPUNKNOWN /*punkOuter*/) {
  if (ppdeff != nullptr) *ppdeff = nullptr;
  return DIERR_UNSUPPORTED;
}

HRESULT Device::EnumEffects(LPDIENUMEFFECTSCALLBACKA lpCallback, LPVOID /*pvRef*/, DWORD /*dwEffType*/) {
  // No device has force feedback: there is nothing to enumerate.
  return lpCallback == nullptr ? DIERR_INVALIDPARAM : DI_OK;
}

HRESULT Device::GetEffectInfo(LPDIEFFECTINFOA /*pdei*/, REFGUID /*rguid*/) { return DIERR_DEVICENOTREG; }
HRESULT Device::GetForceFeedbackState(LPDWORD /*pdwOut*/) { return DIERR_UNSUPPORTED; }
HRESULT Device::SendForceFeedbackCommand(DWORD /*dwFlags*/) { return DIERR_UNSUPPORTED; }

HRESULT Device::EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK lpCallback, LPVOID /*pvRef*/,
                                         DWORD /*fl*/) {
  return lpCallback == nullptr ? DIERR_INVALIDPARAM : DI_OK;
}

HRESULT Device::Escape(LPDIEFFESCAPE /*pesc*/) { return DIERR_UNSUPPORTED; }

HRESULT Device::SendDeviceData(DWORD /*cbObjectData*/, LPCDIDEVICEOBJECTDATA /*rgdod*/, LPDWORD /*pdwInOut*/,
                               DWORD /*fl*/) {
  return DIERR_UNSUPPORTED;
}

HRESULT Device::EnumEffectsInFile(LPCSTR /*lpszFileName*/, LPDIENUMEFFECTSINFILECALLBACK /*pec*/,
                                  LPVOID /*pvRef*/, DWORD /*dwFlags*/) {
  return DIERR_UNSUPPORTED;
}

HRESULT Device::WriteEffectToFile(LPCSTR /*lpszFileName*/, DWORD /*dwEntries*/,
                                  LPDIFILEEFFECT /*rgDiFileEft*/, DWORD /*dwFlags*/) {
  return DIERR_UNSUPPORTED;
}

HRESULT Device::BuildActionMap(LPDIACTIONFORMATA /*lpdiaf*/, LPCSTR /*lpszUserName*/, DWORD /*dwFlags*/) {
  return DIERR_UNSUPPORTED;
}

HRESULT Device::SetActionMap(LPDIACTIONFORMATA /*lpdiActionFormat*/, LPCSTR /*lptszUserName*/,
                             DWORD /*dwFlags*/) {
  return DIERR_UNSUPPORTED;
}

HRESULT Device::GetImageInfo(LPDIDEVICEIMAGEINFOHEADERA /*lpdiDevImageInfoHeader*/) {
  return DIERR_UNSUPPORTED;
}

}  // namespace platform::dinput
