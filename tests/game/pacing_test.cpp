// The main loop's pacing on the simulated clock, where only Sleep moves time.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include "app/winmain.h"
#include "win32/clock.h"

namespace {

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSimulatedClock(500000); }
  void TearDown() override { platform::ResetClockForTest(); }
  // Puts "now" dwMs after dwMark.
  static void AdvanceTo(DWORD dwMark, DWORD dwMs) {
    const DWORD dwNow = timeGetTime() - dwMark;
    ASSERT_LE(dwNow, dwMs);
    Sleep(dwMs - dwNow);
  }
};

TEST_F(Pacing, SleepsTheTruncatedRemainderOrRestartsWhenLate) {
  struct Case {
    DWORD dwFrames;
    DWORD dwElapsed;
    DWORD dwSlept;  // 0xFFFFFFFF: late, the schedule restarts
  } cases[] = {
      {1, 0, 16},           // 16.666 ms ahead
      {1, 16, 0},           // less than a millisecond left
      {3, 49, 0},           // 49.998 - 49 truncates to 0
      {3, 50, 0xFFFFFFFF},  // past the slot
      {3, 30, 19},
      {60, 999, 0},         // 999.96 - 999
      {60, 1000, 0xFFFFFFFF},
      {1, 17, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const DWORD dwMark = timeGetTime();
    AdvanceTo(dwMark, c.dwElapsed);
    DWORD dwMarkInOut = dwMark;
    DWORD dwFrames = c.dwFrames;
    const DWORD dwBefore = timeGetTime();
    WaitForFrameSlot(dwMarkInOut, dwFrames);
    const DWORD dwSlept = timeGetTime() - dwBefore;
    if (c.dwSlept == 0xFFFFFFFF) {
      EXPECT_EQ(dwMarkInOut, dwBefore) << c.dwFrames << " frames at " << c.dwElapsed;
      EXPECT_EQ(dwFrames, 0u);
      EXPECT_EQ(dwSlept, 0u);
    } else {
      EXPECT_EQ(dwMarkInOut, dwMark) << c.dwFrames << " frames at " << c.dwElapsed;
      EXPECT_EQ(dwFrames, c.dwFrames);
      EXPECT_EQ(dwSlept, c.dwSlept) << c.dwFrames << " frames at " << c.dwElapsed;
    }
  }
}

TEST_F(Pacing, ClockWrapStillMeasuresElapsedTime) {
  // A mark just before the 32-bit wrap of the millisecond counter.
  const DWORD dwStart = timeGetTime();
  Sleep(0xFFFFFFF0u - dwStart);
  DWORD dwMark = timeGetTime();
  ASSERT_EQ(dwMark, 0xFFFFFFF0u);
  Sleep(40);  // now wraps past zero
  DWORD dwFrames = 3;
  const DWORD dwBefore = timeGetTime();
  WaitForFrameSlot(dwMark, dwFrames);
  EXPECT_EQ(timeGetTime() - dwBefore, 9u);  // 49.998 - 40
  EXPECT_EQ(dwFrames, 3u);
}

TEST(FrameCount, RestartsWhereItWouldReachTheTop) {
  EXPECT_EQ(NextFrameCount(0), 1u);
  EXPECT_EQ(NextFrameCount(41), 42u);
  EXPECT_EQ(NextFrameCount(0xFFFFFFFDu), 0xFFFFFFFEu);
  EXPECT_EQ(NextFrameCount(0xFFFFFFFEu), 0u);
}

TEST_F(Pacing, EarlyFramesFollowTheFixedSchedule) {
  // Frames that take no time at all: each sleeps up to its slot, so frame n
  // ends at the truncation of n * 16.666 ms past the mark, give or take the
  // accumulated truncations.
  DWORD dwMark = timeGetTime();
  const DWORD dwStart = dwMark;
  DWORD dwFrames = 0;
  for (int i = 0; i < 600; i++) {
    dwFrames = NextFrameCount(dwFrames);
    WaitForFrameSlot(dwMark, dwFrames);
  }
  EXPECT_EQ(dwMark, dwStart);
  EXPECT_EQ(dwFrames, 600u);
  EXPECT_EQ(timeGetTime() - dwStart, 9999u);  // 600 * 16.666 = 9999.6
}

}  // namespace
