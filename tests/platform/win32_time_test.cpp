// Time: the boot-based millisecond counter and the simulated clock that
// only Sleep moves.
#include <gtest/gtest.h>

#include <time.h>

#include <windows.h>
#include <mmsystem.h>

#include "common/switches.h"
#include "win32/clock.h"

namespace {

class Win32Clock : public ::testing::Test {
 protected:
  void Use(const platform::Switches& s) {
    platform::SetSwitchesForTest(s);
    platform::ResetClockForTest();
  }
  void TearDown() override { Use(platform::Switches()); }
};

TEST_F(Win32Clock, SimulatedClockStartsAtTheSwitchAndMovesOnlyWithSleep) {
  platform::Switches s;
  s.simulatedClock = true;
  s.simulatedClockStart = 100000;
  Use(s);
  EXPECT_EQ(timeGetTime(), 100000u);
  EXPECT_EQ(GetTickCount(), 100000u);

  // Real time passing leaves it alone.
  const timespec pause = {0, 20000000L};
  nanosleep(&pause, nullptr);
  EXPECT_EQ(timeGetTime(), 100000u);

  Sleep(16);
  EXPECT_EQ(timeGetTime(), 100016u);
  Sleep(0);
  EXPECT_EQ(timeGetTime(), 100016u);
  LARGE_INTEGER counter, frequency;
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(counter.QuadPart, 100016LL * frequency.QuadPart / 1000);
}

TEST_F(Win32Clock, TestHooksPlaceTheClockAndItWrapsAt32Bits) {
  platform::SetSimulatedClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  Sleep(0x20);
  EXPECT_EQ(timeGetTime(), 0x10u);
  platform::AdvanceSimulatedClock(5);
  EXPECT_EQ(timeGetTime(), 0x15u);
  EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x25u);  // unsigned differences span the wrap
}

TEST_F(Win32Clock, RealClockCountsMillisecondsSinceBoot) {
  Use(platform::Switches());
  ASSERT_FALSE(platform::SimulatedClockOn());
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const DWORD expected = static_cast<DWORD>(static_cast<unsigned long long>(now.tv_sec) * 1000ull +
                                            static_cast<unsigned long long>(now.tv_nsec) / 1000000ull);
  const DWORD t0 = timeGetTime();
  EXPECT_LT(t0 - expected, 1000u);
  Sleep(20);
  EXPECT_GE(timeGetTime() - t0, 20u);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(joyGetNumDevs(), 16u);
}

}  // namespace
