// The joystick reader on SDL's virtual controllers: opening, thresholds,
// buttons, and a failed poll.
#include <SDL.h>
#include <gtest/gtest.h>

#include <dinput.h>

#include <cmath>
#include <utility>
#include <vector>

#include "joystick/cjoystick.h"

namespace {

TEST(JoyStickUnopened, HasNothingToReadOrRelease) {
  EXPECT_EQ(g_JoyStick.GetCount(), 0u);
  CJoyStick joy;
  EXPECT_EQ(joy.GetCount(), 0u);
  EXPECT_EQ(joy.m_pDI, nullptr);
  EXPECT_EQ(joy.Update(), 0);
  EXPECT_EQ(joy.GetState(0), nullptr);
  EXPECT_EQ(joy.Release(), 0);
}

class JoyStick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real controller is attached";
  }
  void TearDown() override {
    joy_.Release();
    for (SDL_Joystick* j : sdl_) SDL_JoystickClose(j);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // A virtual controller with two axes and 32 buttons; its SDL handle.
  SDL_Joystick* Attach() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr);
    sdl_.push_back(j);
    return j;
  }
  // The raw SDL value that reads as `value` in -1000..1000.
  static Sint16 Raw(LONG value) {
    return static_cast<Sint16>(std::lround((value + 1000) / 2000.0 * 65535.0) - 32768);
  }
  CJoyStick joy_;
  std::vector<SDL_Joystick*> sdl_;
};

TEST_F(JoyStick, InitOpensTheControllerAndUpdateAppliesTheThresholds) {
  SDL_Joystick* pad = Attach();
  ASSERT_EQ(joy_.Init(NULL, NULL, 500, 300), 0);
  ASSERT_EQ(joy_.GetCount(), 1u);
  EXPECT_EQ(joy_.m_Caps.dwSize, 44u);
  EXPECT_EQ(joy_.m_Caps.dwAxes, 2u);
  EXPECT_EQ(joy_.m_Caps.dwButtons, 32u);
  ASSERT_NE(joy_.GetState(0), nullptr);
  EXPECT_EQ(joy_.GetState(1), nullptr);

  struct Case {
    LONG x, y;
    BYTE left, right, up, down;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},    {-500, 0, 1, 0, 0, 0}, {-499, 0, 0, 0, 0, 0},
      {500, 0, 0, 1, 0, 0},  {499, 0, 0, 0, 0, 0},  {0, -300, 0, 0, 1, 0},
      {0, -299, 0, 0, 0, 0}, {0, 300, 0, 0, 0, 1},  {-1000, 1000, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(pad, 0, Raw(c.x));
    SDL_JoystickSetVirtualAxis(pad, 1, Raw(c.y));
    ASSERT_EQ(joy_.Update(), 0);
    // The axes read exactly the values of the case, in the reader's range.
    DIJOYSTATE dijs;
    ASSERT_EQ(joy_.m_pDevice[0]->GetDeviceState(sizeof dijs, &dijs), DI_OK);
    ASSERT_EQ(dijs.lX, c.x);
    ASSERT_EQ(dijs.lY, c.y);
    const JoyState* s = joy_.GetState(0);
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " y " << c.y);
    EXPECT_EQ(s->m_byLeft, c.left);
    EXPECT_EQ(s->m_byRight, c.right);
    EXPECT_EQ(s->m_byUp, c.up);
    EXPECT_EQ(s->m_byDown, c.down);
  }

  SDL_JoystickSetVirtualButton(pad, 0, 1);
  SDL_JoystickSetVirtualButton(pad, 31, 1);
  ASSERT_EQ(joy_.Update(), 0);
  EXPECT_EQ(joy_.GetState(0)->m_byButton[0], 1);
  EXPECT_EQ(joy_.GetState(0)->m_byButton[1], 0);
  EXPECT_EQ(joy_.GetState(0)->m_byButton[31], 1);

  EXPECT_EQ(joy_.Release(), 0);
  EXPECT_EQ(joy_.GetCount(), 0u);
  EXPECT_EQ(joy_.Update(), 0);
}

TEST_F(JoyStick, InitOpensEveryAttachedController) {
  SDL_Joystick* first = Attach();
  SDL_Joystick* second = Attach();
  ASSERT_EQ(joy_.Init(NULL, NULL, 500, 500), 0);
  ASSERT_EQ(joy_.GetCount(), 2u);
  SDL_JoystickSetVirtualButton(second, 3, 1);
  ASSERT_EQ(joy_.Update(), 0);
  EXPECT_EQ(joy_.GetState(0)->m_byButton[3] + joy_.GetState(1)->m_byButton[3], 1);
  SDL_JoystickSetVirtualButton(first, 3, 1);
  ASSERT_EQ(joy_.Update(), 0);
  EXPECT_EQ(joy_.GetState(0)->m_byButton[3] + joy_.GetState(1)->m_byButton[3], 2);
}

TEST_F(JoyStick, AFailedPollLeavesTheOtherControllersUnread) {
  // Two controllers opened as Init opens them.
  SDL_Joystick* first = Attach();
  SDL_Joystick* second = Attach();
  ASSERT_EQ(DirectInput8Create(NULL, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&joy_.m_pDI), NULL),
            DI_OK);
  for (int i = 0; i < 2; ++i) {
    DIDEVICEINSTANCEA found[2];
    int n = 0;
    auto add = [](LPCDIDEVICEINSTANCEA d, LPVOID ref) -> BOOL {
      auto* f = static_cast<std::pair<DIDEVICEINSTANCEA*, int*>*>(ref);
      f->first[(*f->second)++] = *d;
      return *f->second < 2 ? DIENUM_CONTINUE : DIENUM_STOP;
    };
    std::pair<DIDEVICEINSTANCEA*, int*> ref(found, &n);
    ASSERT_EQ(joy_.m_pDI->EnumDevices(DI8DEVCLASS_GAMECTRL, add, &ref, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(joy_.m_pDI->CreateDevice(found[i].guidInstance, &joy_.m_pDevice[i], NULL), DI_OK);
    ASSERT_EQ(joy_.m_pDevice[i]->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(joy_.m_pDevice[i]->EnumObjects(CJoyStick::EnumObjectsCallback, joy_.m_pDevice[i], DIDFT_AXIS),
              DI_OK);
    joy_.m_pDevice[i]->Acquire();
  }
  joy_.m_nCount = 2;
  joy_.m_pState = new JoyState[2]();
  joy_.m_nThresholdX = joy_.m_nThresholdY = 500;

  SDL_JoystickSetVirtualButton(first, 4, 1);
  SDL_JoystickSetVirtualButton(second, 4, 1);
  ASSERT_EQ(joy_.Update(), 0);
  ASSERT_EQ(joy_.GetState(1)->m_byButton[4], 1);

  SDL_JoystickSetVirtualButton(second, 4, 0);
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);  // the first goes away
  EXPECT_EQ(joy_.Update(), DIERR_INPUTLOST);
  EXPECT_EQ(joy_.GetState(1)->m_byButton[4], 1);  // not read this frame
  EXPECT_TRUE(FAILED(joy_.Update()));             // nor in any frame while the first is lost
  EXPECT_EQ(joy_.GetState(1)->m_byButton[4], 1);
}

}  // namespace
