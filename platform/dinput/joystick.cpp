#include "dinput/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/text.h"

namespace platform::dinput {
namespace {

// Instance GUIDs: SDL's instance id in Data1 behind a fixed tail of our own.
constexpr GUID kInstanceBase = {0, 0x5344, 0x4C4A, {'S', 'D', 'L', 'J', 'O', 'Y', 0, 0}};

bool IsInstanceGuid(const GUID& g) {
  return g.Data2 == kInstanceBase.Data2 && g.Data3 == kInstanceBase.Data3 &&
         std::memcmp(g.Data4, kInstanceBase.Data4, sizeof g.Data4) == 0;
}

// Product GUIDs as DirectInput forms them for HID devices: vendor and
// product in Data1, then "PIDVID".
GUID ProductGuid(Uint16 vendor, Uint16 product) {
  return GUID{static_cast<DWORD>(MAKELONG(vendor, product)), 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
}

DWORD DeviceType(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
      return DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8);
    case SDL_JOYSTICK_TYPE_WHEEL:
      return DI8DEVTYPE_DRIVING | (DI8DEVTYPE_LIMITEDGAMESUBTYPE << 8);
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE:
      return DI8DEVTYPE_FLIGHT | (DI8DEVTYPE_LIMITEDGAMESUBTYPE << 8);
    default:
      return DI8DEVTYPE_JOYSTICK | (DI8DEVTYPEJOYSTICK_STANDARD << 8);
  }
}

struct AxisKind {
  const GUID* guid;
  const char* name;
};
constexpr AxisKind kAxes[] = {{&GUID_XAxis, "X Axis"},      {&GUID_YAxis, "Y Axis"},
                              {&GUID_ZAxis, "Z Axis"},      {&GUID_RxAxis, "X Rotation"},
                              {&GUID_RyAxis, "Y Rotation"}, {&GUID_RzAxis, "Z Rotation"},
                              {&GUID_Slider, "Slider"},     {&GUID_Slider, "Slider"}};
constexpr int kMaxAxes = 8;
constexpr int kMaxButtons = 128;
constexpr int kMaxPovs = 4;

// An SDL hat as a POV: clockwise from north in hundredths of a degree, or
// 0xFFFFFFFF when centred (or pressed two opposite ways).
DWORD PovOfHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFFFFFF;
  }
}

void PutDword(BYTE* base, DWORD offset, DWORD value) { std::memcpy(base + offset, &value, sizeof value); }

}  // namespace

GUID JoystickInstanceGuid(SDL_JoystickID id) {
  GUID g = kInstanceBase;
  g.Data1 = static_cast<DWORD>(id);
  return g;
}

bool JoystickInstance(int index, DIDEVICEINSTANCEA* out) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  if (id < 0) return false;
  DIDEVICEINSTANCEA d{};
  d.dwSize = sizeof d;
  d.guidInstance = JoystickInstanceGuid(id);
  d.guidProduct = ProductGuid(SDL_JoystickGetDeviceVendor(index), SDL_JoystickGetDeviceProduct(index));
  d.dwDevType = DeviceType(SDL_JoystickGetDeviceType(index));
  const char* name = SDL_JoystickNameForIndex(index);
  const std::string text = Utf8ToCp932(name != nullptr ? name : "Joystick");
  CopyName(d.tszInstanceName, sizeof d.tszInstanceName, text.c_str());
  CopyName(d.tszProductName, sizeof d.tszProductName, text.c_str());
  *out = d;
  return true;
}

int JoystickIndexOf(REFGUID guid) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return -1;
  const int count = SDL_NumJoysticks();
  if (IsInstanceGuid(guid)) {
    for (int i = 0; i < count; ++i) {
      if (JoystickInstanceGuid(SDL_JoystickGetDeviceInstanceID(i)) == guid) return i;
    }
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    if (ProductGuid(SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i)) == guid) return i;
  }
  return -1;
}

Joystick* Joystick::Open(int index) {
  // Each device keeps SDL's joystick subsystem up while it lives.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
  }
  return new Joystick(joystick, index);
}

Joystick::Joystick(SDL_Joystick* joystick, int index)
    : joystick_(joystick), id_(SDL_JoystickInstanceID(joystick)), index_(index) {
  JoystickInstance(index, &instance_);
  const int axes = std::min(SDL_JoystickNumAxes(joystick), kMaxAxes);
  const int buttons = std::min(SDL_JoystickNumButtons(joystick), kMaxButtons);
  const int povs = std::min(SDL_JoystickNumHats(joystick), kMaxPovs);
  for (int i = 0; i < axes; ++i) {
    objects_.push_back({Kind::Axis, i, *kAxes[i].guid,
                        DIDFT_ABSAXIS | static_cast<DWORD>(DIDFT_MAKEINSTANCE(i)), static_cast<DWORD>(i * 4),
                        ""});
    std::snprintf(objects_.back().name, sizeof objects_.back().name, "%s", kAxes[i].name);
  }
  for (int i = 0; i < povs; ++i) {
    objects_.push_back({Kind::Pov, i, GUID_POV, DIDFT_POV | static_cast<DWORD>(DIDFT_MAKEINSTANCE(i)),
                        static_cast<DWORD>(DIJOFS_POV(i)), ""});
    std::snprintf(objects_.back().name, sizeof objects_.back().name, "Hat Switch");
  }
  for (int i = 0; i < buttons; ++i) {
    objects_.push_back({Kind::Button, i, GUID_Button,
                        DIDFT_PSHBUTTON | static_cast<DWORD>(DIDFT_MAKEINSTANCE(i)),
                        static_cast<DWORD>(DIJOFS_BUTTON(i)), ""});
    std::snprintf(objects_.back().name, sizeof objects_.back().name, "Button %d", i);
  }
}

Joystick::~Joystick() {
  // After SDL_Quit the joystick is gone already, and SDL may be up again
  // with other joysticks: close only what is still ours.
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
    if (SDL_JoystickFromInstanceID(id_) == joystick_) SDL_JoystickClose(joystick_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
}

bool Joystick::Attached() const { return SDL_JoystickGetAttached(joystick_) == SDL_TRUE; }

HRESULT Joystick::GetCapabilities(LPDIDEVCAPS lpDIDevCaps) {
  if (lpDIDevCaps == nullptr) return E_POINTER;
  DIDEVCAPS caps{};
  caps.dwFlags = Attached() ? DIDC_ATTACHED : 0;
  caps.dwDevType = instance_.dwDevType;
  for (const Object& o : objects_) {
    if (o.kind == Kind::Axis)
      ++caps.dwAxes;
    else if (o.kind == Kind::Button)
      ++caps.dwButtons;
    else
      ++caps.dwPOVs;
  }
  WriteCaps(lpDIDevCaps, caps);
  return DI_OK;
}

void Joystick::Describe(const Object& o, LPDIDEVICEOBJECTINSTANCEA out) const {
  FillObject(out, o.guid, o.native, o.type, o.kind == Kind::Axis ? DIDOI_ASPECTPOSITION : 0, o.name);
}

HRESULT Joystick::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA lpCallback, LPVOID pvRef, DWORD dwFlags) {
  if (lpCallback == nullptr) return DIERR_INVALIDPARAM;
  if ((dwFlags & kObjectAttributes) != 0) return DI_OK;
  const DWORD types = DIDFT_GETTYPE(dwFlags);
  // By index: the callback may set properties on the objects meanwhile.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (types != DIDFT_ALL && (types & DIDFT_GETTYPE(objects_[i].type)) == 0) continue;
    DIDEVICEOBJECTINSTANCEA o;
    Describe(objects_[i], &o);
    if (lpCallback(&o, pvRef) == DIENUM_STOP) break;
  }
  return DI_OK;
}

int Joystick::Find(DWORD dwObj, DWORD dwHow) const {
  if (dwHow == DIPH_BYID) {
    const DWORD types = DIDFT_GETTYPE(dwObj);
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const Object& o = objects_[i];
      if ((types & DIDFT_GETTYPE(o.type)) != 0 && DIDFT_GETINSTANCE(dwObj) == DIDFT_GETINSTANCE(o.type)) {
        return static_cast<int>(i);
      }
    }
  } else if (dwHow == DIPH_BYOFFSET) {
    for (const Slot& s : slots_) {
      if (s.offset == dwObj) return static_cast<int>(s.object);
    }
  }
  return -1;
}

HRESULT Joystick::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA pdidoi, DWORD dwObj, DWORD dwHow) {
  if (pdidoi == nullptr) return E_POINTER;
  if (dwHow != DIPH_BYID && dwHow != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
  const int i = Find(dwObj, dwHow);
  if (i < 0) return DIERR_OBJECTNOTFOUND;
  DIDEVICEOBJECTINSTANCEA o;
  Describe(objects_[static_cast<std::size_t>(i)], &o);
  constexpr std::size_t kDx3Size = offsetof(DIDEVICEOBJECTINSTANCEA, dwFFMaxForce);
  const DWORD size = pdidoi->dwSize;
  std::memcpy(pdidoi, &o, size == kDx3Size ? kDx3Size : sizeof o);
  pdidoi->dwSize = size;
  return DI_OK;
}

HRESULT Joystick::AxesOf(LPCDIPROPHEADER pdiph, std::vector<Object*>* out) {
  out->clear();
  if (pdiph->dwHow == DIPH_DEVICE) {
    for (Object& o : objects_) {
      if (o.kind == Kind::Axis) out->push_back(&o);
    }
    return DI_OK;
  }
  const int i = Find(pdiph->dwObj, pdiph->dwHow);
  if (i < 0) return DIERR_OBJECTNOTFOUND;
  Object& o = objects_[static_cast<std::size_t>(i)];
  if (o.kind != Kind::Axis) return DIERR_UNSUPPORTED;
  out->push_back(&o);
  return DI_OK;
}

HRESULT Joystick::SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pdiph) {
  const auto n = PropertyNumber(rguidProp);
  if (!n) return DIERR_UNSUPPORTED;
  switch (*n) {
    case kPropBufferSize:
    case kPropAxisMode: {
      if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPDWORD)); FAILED(hr)) return hr;
      if (pdiph->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
      if (Acquired()) return DIERR_ACQUIRED;
      const DWORD value = reinterpret_cast<LPCDIPROPDWORD>(pdiph)->dwData;
      if (*n == kPropBufferSize) {
        bufferSize_ = value;
      } else {
        if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
        axisMode_ = value;
      }
      return DI_OK;
    }
    case kPropRange: {
      if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPRANGE)); FAILED(hr)) return hr;
      const auto* range = reinterpret_cast<LPCDIPROPRANGE>(pdiph);
      if (range->lMin > range->lMax) return DIERR_INVALIDPARAM;
      std::vector<Object*> axes;
      if (const HRESULT hr = AxesOf(pdiph, &axes); FAILED(hr)) return hr;
      for (Object* o : axes) {
        o->min = range->lMin;
        o->max = range->lMax;
      }
      return DI_OK;
    }
    case kPropDeadZone:
    case kPropSaturation: {
      if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPDWORD)); FAILED(hr)) return hr;
      const DWORD value = reinterpret_cast<LPCDIPROPDWORD>(pdiph)->dwData;
      if (value > 10000) return DIERR_INVALIDPARAM;
      std::vector<Object*> axes;
      if (const HRESULT hr = AxesOf(pdiph, &axes); FAILED(hr)) return hr;
      for (Object* o : axes) (*n == kPropDeadZone ? o->deadZone : o->saturation) = value;
      return DI_OK;
    }
    case kPropGranularity:
    case kPropJoystickId:
    case kPropVidPid:
      return DIERR_READONLY;
    default:
      return DIERR_UNSUPPORTED;
  }
}

HRESULT Joystick::GetProperty(REFGUID rguidProp, LPDIPROPHEADER pdiph) {
  const auto n = PropertyNumber(rguidProp);
  if (!n) return DIERR_UNSUPPORTED;
  if (*n == kPropRange) {
    if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPRANGE)); FAILED(hr)) return hr;
    if (pdiph->dwHow == DIPH_DEVICE) return DIERR_UNSUPPORTED;
    std::vector<Object*> axes;
    if (const HRESULT hr = AxesOf(pdiph, &axes); FAILED(hr)) return hr;
    auto* range = reinterpret_cast<LPDIPROPRANGE>(pdiph);
    range->lMin = axes[0]->min;
    range->lMax = axes[0]->max;
    return DI_OK;
  }
  if (const HRESULT hr = CheckPropertyHeader(pdiph, sizeof(DIPROPDWORD)); FAILED(hr)) return hr;
  DWORD& out = reinterpret_cast<LPDIPROPDWORD>(pdiph)->dwData;
  switch (*n) {
    case kPropBufferSize:
    case kPropAxisMode:
    case kPropJoystickId:
    case kPropVidPid:
      if (pdiph->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
      if (*n == kPropBufferSize)
        out = bufferSize_;
      else if (*n == kPropAxisMode)
        out = axisMode_;
      else if (*n == kPropJoystickId)
        out = static_cast<DWORD>(index_);
      else
        out =
            static_cast<DWORD>(MAKELONG(SDL_JoystickGetVendor(joystick_), SDL_JoystickGetProduct(joystick_)));
      return DI_OK;
    case kPropDeadZone:
    case kPropSaturation:
    case kPropGranularity: {
      if (pdiph->dwHow == DIPH_DEVICE) return DIERR_UNSUPPORTED;
      std::vector<Object*> axes;
      if (const HRESULT hr = AxesOf(pdiph, &axes); FAILED(hr)) return hr;
      out = *n == kPropDeadZone ? axes[0]->deadZone : *n == kPropSaturation ? axes[0]->saturation : 1;
      return DI_OK;
    }
    default:
      return DIERR_UNSUPPORTED;
  }
}

HRESULT Joystick::SetDataFormat(LPCDIDATAFORMAT lpdf) {
  if (lpdf == nullptr) return DIERR_INVALIDPARAM;
  if (Acquired()) return DIERR_ACQUIRED;
  if (lpdf->dwDataSize == 0 || lpdf->dwDataSize % 4 != 0 || (lpdf->dwNumObjs > 0 && lpdf->rgodf == nullptr)) {
    return DIERR_INVALIDPARAM;
  }
  // Each entry takes the first object not yet taken that has its type, its
  // GUID (when it names one) and its instance (unless any will do). Only
  // positions are offered: velocity, acceleration and force entries stay 0.
  std::vector<bool> taken(objects_.size(), false);
  std::vector<Slot> slots;
  std::vector<DWORD> centred;
  for (DWORD k = 0; k < lpdf->dwNumObjs; ++k) {
    const DIOBJECTDATAFORMAT& f = lpdf->rgodf[k];
    const DWORD types = DIDFT_GETTYPE(f.dwType);
    const bool anyInstance = (f.dwType & DIDFT_ANYINSTANCE) == DIDFT_ANYINSTANCE;
    const DWORD aspect = f.dwFlags & DIDOI_ASPECTMASK;
    int found = -1;
    if (aspect == 0 || aspect == DIDOI_ASPECTPOSITION) {
      for (std::size_t i = 0; i < objects_.size() && found < 0; ++i) {
        const Object& o = objects_[i];
        if (taken[i]) continue;
        if (types != 0 && (types & DIDFT_GETTYPE(o.type)) == 0) continue;
        if (f.pguid != nullptr && *f.pguid != o.guid) continue;
        if (!anyInstance && DIDFT_GETINSTANCE(f.dwType) != DIDFT_GETINSTANCE(o.type)) continue;
        found = static_cast<int>(i);
      }
    }
    if (found < 0) {
      if ((f.dwType & DIDFT_OPTIONAL) == 0) return DIERR_INVALIDPARAM;
      const bool pov = (types & DIDFT_POV) != 0 || (f.pguid != nullptr && *f.pguid == GUID_POV);
      if (pov && f.dwOfs % 4 == 0 && f.dwOfs + 4 <= lpdf->dwDataSize) centred.push_back(f.dwOfs);
      continue;
    }
    const DWORD size = objects_[static_cast<std::size_t>(found)].kind == Kind::Button ? 1 : 4;
    if (f.dwOfs > lpdf->dwDataSize - size || (size == 4 && f.dwOfs % 4 != 0)) return DIERR_INVALIDPARAM;
    taken[static_cast<std::size_t>(found)] = true;
    slots.push_back({static_cast<std::size_t>(found), f.dwOfs});
  }
  slots_ = std::move(slots);
  centredPovs_ = std::move(centred);
  dataSize_ = lpdf->dwDataSize;
  axisMode_ = (lpdf->dwFlags & DIDF_RELAXIS) != 0 ? DIPROPAXISMODE_REL : DIPROPAXISMODE_ABS;
  formatSet_ = true;
  return DI_OK;
}

HRESULT Joystick::CanAcquire() {
  if (!formatSet_) return DIERR_INVALIDPARAM;
  return Attached() ? DI_OK : DIERR_UNPLUGGED;
}

void Joystick::OnCooperativeLevel(DWORD dwFlags) {
  // SDL holds controller input back while no window of the program has the
  // focus; a background device reads it regardless.
  if ((dwFlags & DISCL_BACKGROUND) != 0) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

HRESULT Joystick::Poll() {
  if (!Acquired()) return DIERR_NOTACQUIRED;
  if (!Attached()) {
    LoseAcquisition();
    return DIERR_INPUTLOST;
  }
  SDL_JoystickUpdate();
  return DI_OK;
}

LONG Joystick::AxisValue(Object& o) {
  // SDL's -32768..32767 as -1..1, then the dead zone and saturation (in
  // ten-thousandths of the half range from the centre), then the range.
  const double t = (SDL_JoystickGetAxis(joystick_, o.sdl) + 32768.0) / 65535.0 * 2.0 - 1.0;
  const double dead = o.deadZone / 10000.0;
  const double saturation = o.saturation / 10000.0;
  double a = std::fabs(t);
  if (a <= dead)
    a = 0.0;
  else if (a >= saturation)
    a = 1.0;
  else
    a = (a - dead) / (saturation - dead);
  const double scaled = o.min + (std::copysign(a, t) + 1.0) / 2.0 * (static_cast<double>(o.max) - o.min);
  const LONG value = static_cast<LONG>(std::lround(scaled));
  if (axisMode_ == DIPROPAXISMODE_ABS) return value;
  const LONG change = value - o.last;
  o.last = value;
  return change;
}

HRESULT Joystick::GetDeviceState(DWORD cbData, LPVOID lpvData) {
  if (lpvData == nullptr || !formatSet_ || cbData != dataSize_) return DIERR_INVALIDPARAM;
  if (!Acquired()) return DIERR_NOTACQUIRED;
  if (!Attached()) {
    LoseAcquisition();
    return DIERR_INPUTLOST;
  }
  SDL_JoystickUpdate();
  auto* out = static_cast<BYTE*>(lpvData);
  std::memset(out, 0, dataSize_);
  for (DWORD offset : centredPovs_) PutDword(out, offset, 0xFFFFFFFF);
  for (const Slot& s : slots_) {
    Object& o = objects_[s.object];
    switch (o.kind) {
      case Kind::Axis:
        PutDword(out, s.offset, static_cast<DWORD>(AxisValue(o)));
        break;
      case Kind::Pov:
        PutDword(out, s.offset, PovOfHat(SDL_JoystickGetHat(joystick_, o.sdl)));
        break;
      case Kind::Button:
        out[s.offset] = SDL_JoystickGetButton(joystick_, o.sdl) ? 0x80 : 0;
        break;
    }
  }
  return DI_OK;
}

HRESULT Joystick::GetDeviceInfo(LPDIDEVICEINSTANCEA pdidi) {
  if (pdidi == nullptr) return E_POINTER;
  WriteInstance(pdidi, instance_);
  return DI_OK;
}

}  // namespace platform::dinput
