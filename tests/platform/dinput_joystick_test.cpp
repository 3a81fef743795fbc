// Game controllers over SDL's virtual joystick: enumeration, the data
// formats, properties, and a controller that goes away.
#include <SDL.h>
#include <gtest/gtest.h>

#include <dinput.h>

#include <cstring>
#include <vector>

namespace {

class DinputJoystick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real controller is attached";
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 40, 1);
    ASSERT_GE(index_, 0) << SDL_GetError();
    sdl_ = SDL_JoystickOpen(index_);
    ASSERT_NE(sdl_, nullptr);
    ASSERT_EQ(
        DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&di_), nullptr),
        DI_OK);
  }
  void TearDown() override {
    if (device_ != nullptr) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (di_ != nullptr) {
      EXPECT_EQ(di_->Release(), 0u);
    }
    if (sdl_ != nullptr) SDL_JoystickClose(sdl_);
    if (index_ >= 0 && SDL_JoystickIsVirtual(index_)) SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  std::vector<DIDEVICEINSTANCEA> Enumerate(DWORD type) {
    std::vector<DIDEVICEINSTANCEA> found;
    auto add = [](LPCDIDEVICEINSTANCEA d, LPVOID ref) -> BOOL {
      static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*d);
      return DIENUM_CONTINUE;
    };
    EXPECT_EQ(di_->EnumDevices(type, add, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    return found;
  }

  // Opens the controller with `format`, acquired.
  void Open(const DIDATAFORMAT& format) {
    const auto found = Enumerate(DI8DEVCLASS_GAMECTRL);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(di_->CreateDevice(found[0].guidInstance, &device_, nullptr), DI_OK);
    ASSERT_EQ(device_->SetDataFormat(&format), DI_OK);
    ASSERT_EQ(device_->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(device_->Acquire(), DI_OK);
  }

  template <class State>
  State Read() {
    State s;
    std::memset(&s, 0x55, sizeof s);
    EXPECT_EQ(device_->Poll(), DI_OK);
    EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DI_OK);
    return s;
  }

  static DIPROPRANGE Range(DWORD how, DWORD obj, LONG lo, LONG hi) {
    DIPROPRANGE r{};
    r.diph.dwSize = sizeof r;
    r.diph.dwHeaderSize = sizeof r.diph;
    r.diph.dwHow = how;
    r.diph.dwObj = obj;
    r.lMin = lo;
    r.lMax = hi;
    return r;
  }

  int index_ = -1;
  SDL_Joystick* sdl_ = nullptr;
  IDirectInput8A* di_ = nullptr;
  IDirectInputDevice8A* device_ = nullptr;
};

TEST_F(DinputJoystick, IsEnumeratedAsAGameControllerWithItsCapabilities) {
  auto found = Enumerate(DI8DEVCLASS_GAMECTRL);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(GET_DIDEVICE_TYPE(found[0].dwDevType), DI8DEVTYPE_GAMEPAD);
  EXPECT_EQ(Enumerate(DI8DEVTYPE_GAMEPAD).size(), 1u);
  EXPECT_EQ(Enumerate(DI8DEVTYPE_DRIVING).size(), 0u);
  EXPECT_EQ(Enumerate(DI8DEVCLASS_ALL).size(), 2u);  // and the keyboard
  EXPECT_EQ(Enumerate(DI8DEVCLASS_POINTER).size(), 0u);
  EXPECT_EQ(di_->GetDeviceStatus(found[0].guidInstance), DI_OK);

  ASSERT_EQ(di_->CreateDevice(found[0].guidInstance, &device_, nullptr), DI_OK);
  DIDEVCAPS caps{};
  caps.dwSize = 12345;  // not checked
  ASSERT_EQ(device_->GetCapabilities(&caps), DI_OK);
  EXPECT_EQ(caps.dwSize, 12345u);
  EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, static_cast<DWORD>(DIDC_ATTACHED));
  EXPECT_EQ(caps.dwAxes, 3u);
  EXPECT_EQ(caps.dwButtons, 40u);
  EXPECT_EQ(caps.dwPOVs, 1u);

  DIDEVICEINSTANCEA info{};
  info.dwSize = sizeof info;
  ASSERT_EQ(device_->GetDeviceInfo(&info), DI_OK);
  EXPECT_EQ(info.guidInstance, found[0].guidInstance);

  // The axes, as the reader's object callback sees them.
  std::vector<DIDEVICEOBJECTINSTANCEA> axes;
  auto add = [](LPCDIDEVICEOBJECTINSTANCEA o, LPVOID ref) -> BOOL {
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(ref)->push_back(*o);
    return DIENUM_CONTINUE;
  };
  ASSERT_EQ(device_->EnumObjects(add, &axes, DIDFT_AXIS), DI_OK);
  ASSERT_EQ(axes.size(), 3u);
  EXPECT_EQ(axes[0].guidType, GUID_XAxis);
  EXPECT_EQ(axes[1].guidType, GUID_YAxis);
  EXPECT_EQ(axes[2].guidType, GUID_ZAxis);
  EXPECT_EQ(DIDFT_GETTYPE(axes[1].dwType) & DIDFT_AXIS, static_cast<DWORD>(DIDFT_ABSAXIS));

  IDirectInputDevice8A* none = nullptr;
  GUID unknown = found[0].guidInstance;
  unknown.Data1 += 1000;
  EXPECT_EQ(di_->CreateDevice(unknown, &none, nullptr), DIERR_DEVICENOTREG);
}

TEST_F(DinputJoystick, ReadsAxesButtonsAndHatsInTheDefaultRange) {
  ASSERT_NO_FATAL_FAILURE(Open(c_dfDIJoystick));
  DIJOYSTATE s = Read<DIJOYSTATE>();
  EXPECT_EQ(s.lX, 32768);  // the centre of 0..65535
  EXPECT_EQ(s.lRx, 0);     // no such axis
  EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);  // no such hat: centred
  EXPECT_EQ(s.rgbButtons[3], 0);

  SDL_JoystickSetVirtualAxis(sdl_, 0, -32768);
  SDL_JoystickSetVirtualAxis(sdl_, 1, 32767);
  SDL_JoystickSetVirtualButton(sdl_, 3, 1);
  SDL_JoystickSetVirtualButton(sdl_, 35, 1);  // beyond DIJOYSTATE's 32
  SDL_JoystickSetVirtualHat(sdl_, 0, SDL_HAT_LEFTDOWN);
  s = Read<DIJOYSTATE>();
  EXPECT_EQ(s.lX, 0);
  EXPECT_EQ(s.lY, 65535);
  EXPECT_EQ(s.rgbButtons[3], 0x80);
  EXPECT_EQ(s.rgbButtons[2], 0);
  EXPECT_EQ(s.rgdwPOV[0], 22500u);
}

TEST_F(DinputJoystick, TheLargerFormatHasAllButtonsAndNoVelocities) {
  ASSERT_NO_FATAL_FAILURE(Open(c_dfDIJoystick2));
  SDL_JoystickSetVirtualAxis(sdl_, 0, 32767);
  SDL_JoystickSetVirtualButton(sdl_, 35, 1);
  SDL_JoystickSetVirtualHat(sdl_, 0, SDL_HAT_UP);
  const DIJOYSTATE2 s = Read<DIJOYSTATE2>();
  EXPECT_EQ(s.lX, 65535);
  EXPECT_EQ(s.rgbButtons[35], 0x80);
  EXPECT_EQ(s.rgbButtons[40], 0);
  EXPECT_EQ(s.rgdwPOV[0], 0u);
  EXPECT_EQ(s.lVX, 0);
  EXPECT_EQ(s.lFX, 0);
  DIJOYSTATE small;
  EXPECT_EQ(device_->GetDeviceState(sizeof small, &small), DIERR_INVALIDPARAM);
}

TEST_F(DinputJoystick, RangeDeadZoneAndAxisModeApplyAsSet) {
  const auto found = Enumerate(DI8DEVCLASS_GAMECTRL);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(di_->CreateDevice(found[0].guidInstance, &device_, nullptr), DI_OK);
  ASSERT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DI_OK);

  DIPROPRANGE all = Range(DIPH_DEVICE, 0, -1000, 1000);
  ASSERT_EQ(device_->SetProperty(DIPROP_RANGE, &all.diph), DI_OK);
  // The Y axis by its type identifier, as an object callback names it.
  DIPROPRANGE y = Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), -10, 10);
  ASSERT_EQ(device_->SetProperty(DIPROP_RANGE, &y.diph), DI_OK);
  DIPROPRANGE z = Range(DIPH_BYOFFSET, DIJOFS_Z, 0, 0);
  ASSERT_EQ(device_->GetProperty(DIPROP_RANGE, &z.diph), DI_OK);
  EXPECT_EQ(z.lMin, -1000);
  EXPECT_EQ(z.lMax, 1000);
  DIPROPRANGE bad = Range(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(7), 0, 1);
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &bad.diph), DIERR_OBJECTNOTFOUND);
  bad = Range(DIPH_BYOFFSET, DIJOFS_BUTTON(0), 0, 1);
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &bad.diph), DIERR_UNSUPPORTED);

  DIPROPDWORD dead{};
  dead.diph.dwSize = sizeof dead;
  dead.diph.dwHeaderSize = sizeof dead.diph;
  dead.diph.dwHow = DIPH_BYOFFSET;
  dead.diph.dwObj = DIJOFS_Z;
  dead.dwData = 5000;
  ASSERT_EQ(device_->SetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
  dead.dwData = 10001;
  EXPECT_EQ(device_->SetProperty(DIPROP_DEADZONE, &dead.diph), DIERR_INVALIDPARAM);

  DIPROPDWORD mode{};
  mode.diph.dwSize = sizeof mode;
  mode.diph.dwHeaderSize = sizeof mode.diph;
  mode.diph.dwHow = DIPH_DEVICE;
  mode.dwData = DIPROPAXISMODE_ABS;
  ASSERT_EQ(device_->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);

  ASSERT_EQ(device_->Acquire(), DI_OK);
  EXPECT_EQ(device_->SetProperty(DIPROP_AXISMODE, &mode.diph), DIERR_ACQUIRED);
  SDL_JoystickSetVirtualAxis(sdl_, 0, -32768);
  SDL_JoystickSetVirtualAxis(sdl_, 1, 32767);
  SDL_JoystickSetVirtualAxis(sdl_, 2, 16000);  // inside the dead zone of half the travel
  DIJOYSTATE s = Read<DIJOYSTATE>();
  EXPECT_EQ(s.lX, -1000);
  EXPECT_EQ(s.lY, 10);
  EXPECT_EQ(s.lZ, 0);
  SDL_JoystickSetVirtualAxis(sdl_, 2, 32767);
  s = Read<DIJOYSTATE>();
  EXPECT_EQ(s.lZ, 1000);
}

TEST_F(DinputJoystick, AControllerThatGoesAwayIsLost) {
  ASSERT_NO_FATAL_FAILURE(Open(c_dfDIJoystick));
  EXPECT_EQ(device_->Poll(), DI_OK);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
  index_ = -1;
  EXPECT_EQ(device_->Poll(), DIERR_INPUTLOST);
  DIJOYSTATE s;
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->Acquire(), DIERR_UNPLUGGED);
  EXPECT_EQ(Enumerate(DI8DEVCLASS_GAMECTRL).size(), 0u);
}

}  // namespace
