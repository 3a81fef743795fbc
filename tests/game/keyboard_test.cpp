// The keyboard reader: the key tests the scenes make, and whole frames read
// from a key script through the layer's keyboard.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/switches.h"
#include "joystick/ckeyboard.h"
#include "win32/frame.h"

namespace {

void ClearKeyboard() { memset(static_cast<void*>(&g_Keyboard), 0, sizeof g_Keyboard); }

TEST(KeyTests, HeldFreshAndTheReturnOrZDecision) {
  struct Case {
    BYTE prevReturn, prevZ, nowReturn, nowZ;
    bool held, fresh, decide;  // held and fresh: of Return
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, false, false},
      {0, 0, 0x80, 0, true, true, true},
      {0x80, 0, 0x80, 0, true, false, false},     // held for many frames: one press
      {0, 0, 0, 0x80, false, false, true},        // Z decides as well
      {0x80, 0, 0x80, 0x80, true, false, false},  // Return held, then Z: no decision
      {0x80, 0, 0, 0x80, false, false, false},    // Return let go as Z goes down: still none
      {0, 0x80, 0x80, 0, true, true, false},      // Z held: Return is fresh but decides nothing
      {0x80, 0, 0, 0, false, false, false},
      {0, 0, 0x01, 0, true, true, true},  // any nonzero byte is down, not only the high bit
  };
  for (const Case& c : cases) {
    ClearKeyboard();
    g_Keyboard.m_byPrevKey[DIK_RETURN] = c.prevReturn;
    g_Keyboard.m_byPrevKey[DIK_Z] = c.prevZ;
    g_Keyboard.m_byKey[DIK_RETURN] = c.nowReturn;
    g_Keyboard.m_byKey[DIK_Z] = c.nowZ;
    SCOPED_TRACE(::testing::Message() << "prev " << int(c.prevReturn) << "/" << int(c.prevZ) << " now "
                                      << int(c.nowReturn) << "/" << int(c.nowZ));
    EXPECT_EQ(KeyHeld(DIK_RETURN), c.held);
    EXPECT_EQ(KeyFresh(DIK_RETURN), c.fresh);
    EXPECT_EQ(KeyPairFresh(DIK_RETURN, DIK_Z), c.decide);
    EXPECT_EQ(KeyPairFresh(DIK_Z, DIK_RETURN), c.decide);
  }
  ClearKeyboard();
}

TEST(KeyboardWithoutDevice, UpdateFailsAndTheArraysStayAsTheyAre) {
  ClearKeyboard();
  g_Keyboard.m_byKey[DIK_Z] = 0x80;
  EXPECT_TRUE(FAILED(g_Keyboard.Update()));
  EXPECT_TRUE(KeyHeld(DIK_Z));
  EXPECT_FALSE(KeyFresh(DIK_Z));
  EXPECT_EQ(g_Keyboard.m_nPressed, 0);
  EXPECT_EQ(g_Keyboard.PopKey(), -1);
  g_Keyboard.Release();
  ClearKeyboard();
}

// g_Keyboard opened on a key script; Frame() runs the loop's part of a frame.
class ScriptedKeyboard : public ::testing::Test {
 protected:
  void TearDown() override {
    g_Keyboard.Release();
    ClearKeyboard();
    platform::SetSwitchesForTest(platform::Switches());
    platform::ResetMessagesForTest();
    if (!path_.empty()) unlink(path_.c_str());
  }
  void Open(const std::string& script) {
    char name[] = "/tmp/keyboard_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
    std::ofstream(path_) << script;
    platform::Switches s;
    s.keyScript = path_;
    platform::SetSwitchesForTest(s);
    platform::ResetMessagesForTest();
    ClearKeyboard();
    ASSERT_EQ(g_Keyboard.Init(GetModuleHandleA(NULL), NULL), 0);
  }
  // An empty queue starts the next frame, which reads the keys first.
  static HRESULT Frame() {
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    return g_Keyboard.Update();
  }
  std::string path_;
};

TEST_F(ScriptedKeyboard, AKeyIsFreshInItsFrameOnlyAndHeldUntilItsUpLine) {
  ASSERT_NO_FATAL_FAILURE(
      Open("1 down Z\n"  // down in the first frame after Init
           "2 up Z\n"
           "3 down RETURN\n"
           "6 up RETURN\n"
           "4 down X\n"  // down and up between two reads: never seen
           "4 up X\n"));
  struct Expect {
    bool zHeld, zFresh, returnHeld, returnFresh;
  };
  const Expect frames[] = {
      {true, true, false, false},   {false, false, false, false}, {false, false, true, true},
      {false, false, true, false},  {false, false, true, false},  {false, false, false, false},
      {false, false, false, false},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    ASSERT_EQ(Frame(), 0);
    ASSERT_EQ(platform::FrameNumber(), i + 1);
    SCOPED_TRACE(::testing::Message() << "frame " << i + 1);
    EXPECT_EQ(KeyHeld(DIK_Z), frames[i].zHeld);
    EXPECT_EQ(KeyFresh(DIK_Z), frames[i].zFresh);
    EXPECT_EQ(KeyHeld(DIK_RETURN), frames[i].returnHeld);
    EXPECT_EQ(KeyFresh(DIK_RETURN), frames[i].returnFresh);
    EXPECT_FALSE(KeyHeld(DIK_X));
  }
  EXPECT_EQ(g_Keyboard.PopKey(), DIK_RETURN);
  EXPECT_EQ(g_Keyboard.PopKey(), DIK_Z);
  EXPECT_EQ(g_Keyboard.PopKey(), -1);
}

TEST_F(ScriptedKeyboard, AFailedReadFreezesTheArrays) {
  ASSERT_NO_FATAL_FAILURE(Open("1 down UP\n2 down DOWN\n3 up UP\n"));
  ASSERT_EQ(Frame(), 0);
  ASSERT_TRUE(KeyFresh(DIK_UP));
  g_Keyboard.m_pDevice->Unacquire();  // as a lost device would be
  for (int frame = 2; frame <= 3; ++frame) {
    EXPECT_EQ(Frame(), DIERR_NOTACQUIRED);
    EXPECT_TRUE(KeyHeld(DIK_UP)) << frame;
    EXPECT_FALSE(KeyFresh(DIK_UP)) << frame;
    EXPECT_FALSE(KeyHeld(DIK_DOWN)) << frame;
    EXPECT_EQ(memcmp(g_Keyboard.m_byKey, g_Keyboard.m_byPrevKey, sizeof g_Keyboard.m_byKey), 0);
  }
  EXPECT_EQ(g_Keyboard.m_nPressed, 1);
}

TEST_F(ScriptedKeyboard, ThePressedStackKeeps1024CodesAndThenReplacesItsTop) {
  // Every code goes down in odd frames and up in even ones: 256 presses each
  // time, lowest code first.
  std::string script;
  for (int round = 0; round < 5; ++round) {
    for (int code = 0; code < 256; ++code) {
      char line[64];
      snprintf(line, sizeof line, "%d down 0x%02X\n%d up 0x%02X\n", 2 * round + 1, code, 2 * round + 2, code);
      script += line;
    }
  }
  ASSERT_NO_FATAL_FAILURE(Open(script));
  for (int frame = 1; frame <= 8; ++frame) ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(g_Keyboard.m_nPressed, 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(g_Keyboard.m_byPressed[i], i % 256) << i;

  ASSERT_EQ(Frame(), 0);  // 256 more presses on a full stack
  EXPECT_EQ(g_Keyboard.m_nPressed, 1024);
  EXPECT_EQ(g_Keyboard.m_byPressed[1023], 255);
  EXPECT_EQ(g_Keyboard.m_byPressed[1022], 254);
  EXPECT_EQ(g_Keyboard.PopKey(), 255);
  EXPECT_EQ(g_Keyboard.PopKey(), 254);
  int left = 0;
  while (g_Keyboard.PopKey() >= 0) ++left;
  EXPECT_EQ(left, 1022);
}

}  // namespace
