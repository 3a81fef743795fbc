// The keyboard device: SDL scancodes to positional DIK codes, and the
// acquire / read contract the keyboard reader relies on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <dinput.h>

#include <cstring>
#include <vector>

#include "common/switches.h"
#include "dinput/keycodes.h"

namespace {

using platform::dinput::DikOfScancode;
using platform::dinput::KeyStateFromSdl;

// The DIK codes set when only `sc` is down.
std::vector<int> CodesFor(SDL_Scancode sc) {
  std::vector<Uint8> sdl(SDL_NUM_SCANCODES, 0);
  sdl[sc] = 1;
  BYTE keys[256];
  KeyStateFromSdl(sdl.data(), static_cast<int>(sdl.size()), keys);
  std::vector<int> codes;
  for (int i = 0; i < 256; ++i) {
    if (keys[i] != 0) {
      EXPECT_EQ(keys[i], 0x80);
      codes.push_back(i);
    }
  }
  return codes;
}

TEST(DinputKeyMap, KeysThatShareACapStayApart) {
  struct Case {
    SDL_Scancode sc;
    int dik;
  };
  const Case cases[] = {
      {SDL_SCANCODE_UP, DIK_UP},
      {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
      {SDL_SCANCODE_DOWN, DIK_DOWN},
      {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
      {SDL_SCANCODE_LEFT, DIK_LEFT},
      {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
      {SDL_SCANCODE_RIGHT, DIK_RIGHT},
      {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
      {SDL_SCANCODE_HOME, DIK_HOME},
      {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
      {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
      {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
      {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
      {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
      {SDL_SCANCODE_LALT, DIK_LMENU},
      {SDL_SCANCODE_RALT, DIK_RMENU},
      {SDL_SCANCODE_RETURN, DIK_RETURN},
      {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
      {SDL_SCANCODE_SLASH, DIK_SLASH},
      {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
      {SDL_SCANCODE_1, DIK_1},
      {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodesFor(c.sc), std::vector<int>{c.dik}) << SDL_GetScancodeName(c.sc);
  }
  EXPECT_EQ(DIK_UP, 0xC8);
  EXPECT_EQ(DIK_NUMPADENTER, 0x9C);
}

TEST(DinputKeyMap, EveryKeyTheGameReadsHasAScancode) {
  const int game[] = {DIK_ESCAPE, DIK_1,  DIK_2,    DIK_3,   DIK_5,  DIK_6,      DIK_7,    DIK_8,
                      DIK_9,      DIK_0,  DIK_BACK, DIK_Q,   DIK_W,  DIK_E,      DIK_R,    DIK_T,
                      DIK_Y,      DIK_U,  DIK_I,    DIK_O,   DIK_P,  DIK_RETURN, DIK_A,    DIK_S,
                      DIK_D,      DIK_F,  DIK_G,    DIK_H,   DIK_J,  DIK_K,      DIK_L,    DIK_LSHIFT,
                      DIK_Z,      DIK_X,  DIK_C,    DIK_V,   DIK_B,  DIK_N,      DIK_M,    DIK_RSHIFT,
                      DIK_SPACE,  DIK_F1, DIK_F2,   DIK_F3,  DIK_F4, DIK_F5,     DIK_F6,   DIK_F7,
                      DIK_F8,     DIK_F9, DIK_F10,  DIK_F11, DIK_UP, DIK_DOWN,   DIK_LEFT, DIK_RIGHT};
  ASSERT_EQ(std::size(game), 56u);
  for (int dik : game) {
    int found = 0;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
      found += DikOfScancode(static_cast<SDL_Scancode>(sc)) == dik;
    EXPECT_EQ(found, 1) << "DIK code 0x" << std::hex << dik;
  }
}

TEST(DinputKeyMap, KeyNamesAreThoseOfTheConstants) {
  using platform::dinput::DikOfName;
  EXPECT_EQ(DikOfName("RETURN"), DIK_RETURN);
  EXPECT_EQ(DikOfName("return"), DIK_RETURN);
  EXPECT_EQ(DikOfName("NUMPADENTER"), DIK_NUMPADENTER);
  EXPECT_EQ(DikOfName("1"), DIK_1);
  EXPECT_EQ(DikOfName("BACKSPACE"), DIK_BACK);
  EXPECT_EQ(DikOfName("DIK_RETURN"), std::nullopt);
  EXPECT_EQ(DikOfName(""), std::nullopt);
  EXPECT_STREQ(platform::dinput::NameOfDik(DIK_UP), "UP");
}

class DinputKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSwitchesForTest(platform::Switches());
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&di_), nullptr),
              DI_OK);
    ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &keyboard_, nullptr), DI_OK);
  }
  void TearDown() override {
    if (keyboard_ != nullptr) {
      EXPECT_EQ(keyboard_->Release(), 0u);
    }
    if (di_ != nullptr) {
      EXPECT_EQ(di_->Release(), 0u);
    }
  }
  IDirectInput8A* di_ = nullptr;
  IDirectInputDevice8A* keyboard_ = nullptr;
};

TEST_F(DinputKeyboard, CreationChecksVersionInterfaceAndAggregation) {
  void* out = &out;
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr),
            DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A, &out, nullptr),
            DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInputDevice8A, &out, nullptr), E_NOINTERFACE);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, di_), DIERR_NOAGGREGATION);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr), DIERR_INVALIDPARAM);

  IDirectInputDevice8A* device = nullptr;
  EXPECT_EQ(di_->CreateDevice(GUID_SysMouse, &device, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(device, nullptr);
}

TEST_F(DinputKeyboard, ReadsOnlyOnceAcquiredAndLeavesTheBufferAloneOnFailure) {
  BYTE keys[256];
  std::memset(keys, 0x55, sizeof keys);
  EXPECT_EQ(keyboard_->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  EXPECT_EQ(keyboard_->SetDataFormat(&c_dfDIJoystick), DIERR_INVALIDPARAM);
  ASSERT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  EXPECT_EQ(keyboard_->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);

  ASSERT_EQ(keyboard_->Acquire(), DI_OK);
  EXPECT_EQ(keyboard_->Acquire(), S_FALSE);
  EXPECT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
  EXPECT_EQ(keyboard_->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard_->GetDeviceState(sizeof keys, nullptr), DIERR_INVALIDPARAM);
  for (BYTE b : keys) ASSERT_EQ(b, 0x55);

  // No window has the focus here, so no key is down.
  ASSERT_EQ(keyboard_->GetDeviceState(sizeof keys, keys), DI_OK);
  for (BYTE b : keys) ASSERT_EQ(b, 0);

  EXPECT_EQ(keyboard_->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard_->Unacquire(), DI_NOEFFECT);
  keys[DIK_Z] = 0x80;
  EXPECT_EQ(keyboard_->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(keys[DIK_Z], 0x80);
}

TEST_F(DinputKeyboard, CooperativeLevelsAsWindowsAllowsThem) {
  EXPECT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  EXPECT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  EXPECT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DIERR_UNSUPPORTED);
  EXPECT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard_->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(
      keyboard_->SetCooperativeLevel(reinterpret_cast<HWND>(0x1234), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
      E_HANDLE);
}

TEST_F(DinputKeyboard, DescribesItselfAndItsKeys) {
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(keyboard_->GetCapabilities(&caps), DI_OK);
  EXPECT_EQ(caps.dwSize, 44u);
  EXPECT_EQ(GET_DIDEVICE_TYPE(caps.dwDevType), DI8DEVTYPE_KEYBOARD);
  EXPECT_GT(caps.dwButtons, 100u);
  EXPECT_EQ(caps.dwAxes, 0u);

  DIDEVICEOBJECTINSTANCEA object{};
  object.dwSize = sizeof object;
  ASSERT_EQ(keyboard_->GetObjectInfo(&object, DIK_RETURN, DIPH_BYOFFSET), DI_OK);
  EXPECT_EQ(object.guidType, GUID_Key);
  EXPECT_EQ(DIDFT_GETINSTANCE(object.dwType), DIK_RETURN);
  EXPECT_STREQ(object.tszName, "RETURN");

  // The enumeration sees the device it names.
  struct Seen {
    int keyboards = 0;
    GUID instance{};
  } seen;
  auto count = [](LPCDIDEVICEINSTANCEA d, LPVOID ref) -> BOOL {
    auto* s = static_cast<Seen*>(ref);
    ++s->keyboards;
    s->instance = d->guidInstance;
    return DIENUM_CONTINUE;
  };
  ASSERT_EQ(di_->EnumDevices(DI8DEVCLASS_KEYBOARD, count, &seen, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(seen.keyboards, 1);
  EXPECT_EQ(seen.instance, GUID_SysKeyboard);
  EXPECT_EQ(di_->EnumDevices(0x42, count, &seen, 0), DIERR_INVALIDPARAM);
}

TEST_F(DinputKeyboard, PropertiesAreNamedByTheirNumbers) {
  DIPROPDWORD p{};
  p.diph.dwSize = sizeof p;
  p.diph.dwHeaderSize = sizeof p.diph;
  p.diph.dwHow = DIPH_DEVICE;
  p.dwData = 16;
  EXPECT_EQ(keyboard_->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DI_OK);
  p.dwData = 0;
  EXPECT_EQ(keyboard_->GetProperty(MAKEDIPROP(1), &p.diph), DI_OK);
  EXPECT_EQ(p.dwData, 16u);
  EXPECT_EQ(keyboard_->SetProperty(DIPROP_RANGE, &p.diph), DIERR_UNSUPPORTED);
  p.diph.dwHeaderSize = 12;
  EXPECT_EQ(keyboard_->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DIERR_INVALIDPARAM);
}

}  // namespace
