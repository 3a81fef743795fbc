// The debugger output: silent unless WINGFALL_VERBOSE asks for it, as on
// Windows without a debugger, and the DirectX trace that writes to it.
#include <gtest/gtest.h>

#include <dxerr.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "common/switches.h"

namespace {

class DebugOutput : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetSwitchesForTest(platform::Switches()); }
  static void Verbose(bool on) {
    platform::Switches s;
    s.verbose = on;
    platform::SetSwitchesForTest(s);
  }
  // What the output and a trace of the same failure write.
  static std::string Written() {
    testing::internal::CaptureStderr();
    OutputDebugStringA("x.wav: missing\n");
    DXTraceA("src/lib/unit.cpp", 12, E_FAIL, "FindResource", FALSE);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(DebugOutput, SilentByDefault) {
  Verbose(false);
  EXPECT_EQ(Written(), "");
}

TEST_F(DebugOutput, TheVerboseSwitchSendsItToStandardError) {
  Verbose(true);
  EXPECT_EQ(Written(), "x.wav: missing\nsrc/lib/unit.cpp(12): FindResource hr=E_FAIL (0x80004005)\n");
}

TEST(DebugOutputSwitch, ReadFromTheEnvironment) {
  // Fresh processes, so that the switches are read anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("WINGFALL_VERBOSE", "1", 1);
  EXPECT_EXIT(exit(platform::GetSwitches().verbose ? 3 : 4), ::testing::ExitedWithCode(3), "");
  setenv("WINGFALL_VERBOSE", "0", 1);
  EXPECT_EXIT(exit(platform::GetSwitches().verbose ? 3 : 4), ::testing::ExitedWithCode(4), "");
  setenv("WINGFALL_VERBOSE", "yes", 1);
  EXPECT_EXIT(platform::GetSwitches(), ::testing::ExitedWithCode(2), "WINGFALL_VERBOSE=yes: expected 0 or 1");
  unsetenv("WINGFALL_VERBOSE");
}

}  // namespace
