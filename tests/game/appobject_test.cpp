// The application object's frame-rate count and its font-description
// routine, which nothing in the game calls.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <string>

#include "app/cd3dbase.h"
#include "win32/clock.h"

namespace {

class FrameTimer : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSimulatedClock(700000); }
  void TearDown() override { platform::ResetClockForTest(); }
};

TEST_F(FrameTimer, CountsTheFramesOfEachSecondInDistinctMilliseconds) {
  CD3DBase app;
  // The timer's state is the program's: whatever earlier calls left, a call
  // more than a second later closes the window, and this frame is not
  // counted in the next one.
  app.UpdateFrameTime();
  Sleep(1001);
  app.UpdateFrameTime();
  app.m_nFps = -7;
  for (int i = 0; i < 40; i++) {
    Sleep(20);
    app.UpdateFrameTime();
    EXPECT_EQ(app.m_dwDelta, 20u);
    // A second frame in the same millisecond is not counted.
    if (i % 4 == 0) {
      app.UpdateFrameTime();
      EXPECT_EQ(app.m_dwDelta, 0u);
    }
  }
  // Exactly a second after the window opened it is still open.
  Sleep(200);
  app.UpdateFrameTime();
  EXPECT_EQ(app.m_nFps, -7);
  Sleep(1);
  app.UpdateFrameTime();
  EXPECT_EQ(app.m_nFps, 41);
  EXPECT_EQ(app.m_dwDelta, 1u);
}

TEST(MakeFontDesc, ALongFaceNameStaysInsideTheDescription) {
  // The description's face field holds 31 characters and the terminator.
  const std::string sFace(300, 'F');
  EXPECT_EQ(g_App.MakeFontDesc(12, FALSE, 400, sFace.c_str()), 0);
  EXPECT_EQ(g_App.MakeFontDesc(24, TRUE, 700, "Arial"), 0);
}

}  // namespace
