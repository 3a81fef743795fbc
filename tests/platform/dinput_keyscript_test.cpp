// The scripted keyboard of WINGFALL_KEYS: what a script says, what it is
// refused for, and the keyboard device playing it frame by frame.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/switches.h"
#include "dinput/keyscript.h"
#include "win32/frame.h"

namespace {

using platform::dinput::KeyScript;

std::string WriteScript(const std::string& text) {
  char name[] = "/tmp/dinput_keyscript_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

TEST(DinputKeyScript, StateDuringAFrameIsThatOfAllLinesUpToIt) {
  const std::string path = WriteScript(
      "\xEF\xBB\xBF# a comment, behind a UTF-8 byte-order mark\n"
      "\n"
      "3 down RETURN\r\n"
      "  5\tup   return   # trailing comment\n"
      "2 down 0x2C\n"  // Z, out of order
      "4 down 1\n"     // the digit key 1, not code 1
      "4 up 1\n"       // later in the same frame: up again
      "6 DOWN 200\n");
  KeyScript script;
  std::string error;
  ASSERT_TRUE(KeyScript::Load(path, &script, &error)) << error;
  unlink(path.c_str());

  BYTE keys[256];
  struct Expect {
    DWORD frame;
    BYTE ret, z, one, code200;
  };
  const Expect table[] = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 0, 0},
      {2, 0, 0x80, 0, 0},
      {3, 0x80, 0x80, 0, 0},
      {4, 0x80, 0x80, 0, 0},
      {5, 0, 0x80, 0, 0},
      {6, 0, 0x80, 0, 0x80},
      {1000, 0, 0x80, 0, 0x80},
      // A frame before the last one asked for starts over.
      {3, 0x80, 0x80, 0, 0},
  };
  for (const Expect& e : table) {
    script.StateAt(e.frame, keys);
    EXPECT_EQ(keys[DIK_RETURN], e.ret) << "frame " << e.frame;
    EXPECT_EQ(keys[DIK_Z], e.z) << "frame " << e.frame;
    EXPECT_EQ(keys[DIK_1], e.one) << "frame " << e.frame;
    EXPECT_EQ(keys[200], e.code200) << "frame " << e.frame;
    EXPECT_EQ(keys[DIK_ESCAPE], 0) << "frame " << e.frame;
  }
}

TEST(DinputKeyScript, RefusesAFileOrLineThatDoesNotParseNamingTheLine) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"1 down Z\n2 press Z\n", "line 2: \"press\" is neither down nor up"},
      {"1 down Z\n\n# x\nx down Z\n", "line 4: \"x\" is not a frame number"},
      {"-1 down Z\n", "line 1: \"-1\" is not a frame number"},
      {"4294967296 down Z\n", "line 1: \"4294967296\" is not a frame number"},
      {"1 down DIK_Z\n", "line 1: \"DIK_Z\" is neither a key name nor a code 0-255"},
      {"1 down 256\n", "line 1: \"256\" is neither a key name nor a code 0-255"},
      {"1 down\n", "line 1: expected \"<frame> down|up <key>\""},
      {"1 down Z Z\n", "line 1: expected \"<frame> down|up <key>\""},
      // Bytes a console would drop or choke on, shown as they are in the file.
      {std::string("1 down \xff\x00Z\n", 11),
       "line 1: \"\\xFF\\x00Z\" is neither a key name nor a code 0-255"},
      {std::string("1 down Z\n2 d\x00wn Z\n", 19), "line 2: \"d\\x00wn\" is neither down nor up"},
      // A byte-order mark only opens the file.
      {"1 down Z\n\xEF\xBB\xBFx down Z\n", "line 2: \"\\xEF\\xBB\\xBFx\" is not a frame number"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteScript(c.text);
    KeyScript script;
    std::string error;
    EXPECT_FALSE(KeyScript::Load(path, &script, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(error.find('\0'), std::string::npos) << error;
    unlink(path.c_str());
  }
  KeyScript script;
  std::string error;
  EXPECT_FALSE(KeyScript::Load("/nonexistent/keys.txt", &script, &error));
  EXPECT_EQ(error, "cannot be read");
  EXPECT_FALSE(KeyScript::Load("/tmp", &script, &error));
}

TEST(DinputKeyScript, TheSwitchStopsTheProgramAtABadLine) {
  // A fresh process, so that the switches are read from the environment. It
  // runs this test again up to the statement, so the file has a fixed name.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "dinput_keyscript_bad.txt";
  std::ofstream(path) << "10 down RETURN\n11 down NOSUCHKEY\n";
  setenv("WINGFALL_KEYS", path.c_str(), 1);
  EXPECT_EXIT(platform::GetSwitches(), ::testing::ExitedWithCode(2), "WINGFALL_KEYS=.*: line 2: ");
  const char withNul[] = "\xEF\xBB\xBF# keys\n1 down RETURN\n2 down A\x00Z\n";
  std::ofstream(path, std::ios::binary) << std::string(withNul, sizeof withNul - 1);
  EXPECT_EXIT(platform::GetSwitches(), ::testing::ExitedWithCode(2),
              "line 3: \"A\\\\x00Z\" is neither a key name nor a code 0-255\n");
  setenv("WINGFALL_KEYS", "/nonexistent/keys.txt", 1);
  EXPECT_EXIT(platform::GetSwitches(), ::testing::ExitedWithCode(2), "keys.txt: cannot be read");
  unsetenv("WINGFALL_KEYS");
  unlink(path.c_str());
}

TEST(DinputKeyScript, TheKeyboardPlaysTheScriptByFrame) {
  const std::string path = WriteScript("2 down UP\n3 up UP\n");
  platform::Switches s;
  s.keyScript = path;
  platform::SetSwitchesForTest(s);
  platform::ResetMessagesForTest();

  IDirectInput8A* di = nullptr;
  ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&di), nullptr),
            DI_OK);
  IDirectInputDevice8A* keyboard = nullptr;
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
  unlink(path.c_str());  // read when the device was made
  ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);

  BYTE seen[4];
  for (int frame = 1; frame <= 4; ++frame) {
    MSG msg;
    ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // an empty queue: the next frame runs
    ASSERT_EQ(platform::FrameNumber(), static_cast<std::uint32_t>(frame));
    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    seen[frame - 1] = keys[DIK_UP];
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 0x80);
  EXPECT_EQ(seen[2], 0);
  EXPECT_EQ(seen[3], 0);

  keyboard->Release();
  di->Release();
  platform::SetSwitchesForTest(platform::Switches());
  platform::ResetMessagesForTest();
}

}  // namespace
