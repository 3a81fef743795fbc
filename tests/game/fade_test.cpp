// The fade's timing and results; its drawing is checked with the device.
#include <gtest/gtest.h>

#include "app/cfade.h"

namespace {

TEST(Fade, FullFadeTakesFiftyCallsAndEndsExactly) {
  struct Case {
    int nType;
    float fStart;
    int nDone;
    float fEnd;
  } cases[] = {
      {FADE_OUT_TILES, 0.0f, FADE_DONE_OUT, 255.0f}, {FADE_IN_TILES, 255.0f, FADE_DONE_IN, 0.0f},
      {FADE_OUT, 0.0f, FADE_DONE_OUT, 255.0f},       {FADE_IN, 255.0f, FADE_DONE_IN, 0.0f},
      {FADE_OUT2, 0.0f, FADE_DONE_OUT, 255.0f},      {FADE_IN2, 255.0f, FADE_DONE_IN, 0.0f},
  };
  for (const Case& c : cases) {
    g_Fade.m_fAlpha = c.fStart;
    for (int i = 1; i <= 49; i++) ASSERT_EQ(g_Fade.Run(c.nType), c.nType) << "type " << c.nType << " call " << i;
    EXPECT_EQ(g_Fade.Run(c.nType), c.nDone) << "type " << c.nType;
    EXPECT_EQ(g_Fade.m_fAlpha, c.fEnd) << "type " << c.nType;
  }
}

TEST(Fade, HoldAndUnknownTypesKeepTheAlpha) {
  g_Fade.m_fAlpha = 123.0f;
  EXPECT_EQ(g_Fade.Run(FADE_HOLD), FADE_HOLD);
  EXPECT_EQ(g_Fade.Run(7), FADE_HOLD);
  EXPECT_EQ(g_Fade.Run(FADE_DONE_IN), FADE_HOLD);
  EXPECT_EQ(g_Fade.m_fAlpha, 123.0f);
}

TEST(Fade, SetJumpsOnlyForZeroAndOne) {
  g_Fade.m_fAlpha = 100.0f;
  g_Fade.Set(FADE_OUT_TILES);
  EXPECT_EQ(g_Fade.m_fAlpha, 100.0f);
  g_Fade.Set(0);
  EXPECT_EQ(g_Fade.m_fAlpha, 255.0f);
  g_Fade.Set(1);
  EXPECT_EQ(g_Fade.m_fAlpha, 0.0f);
}

TEST(Fade, FadeOutFromPartwayFinishesSooner) {
  g_Fade.m_fAlpha = 255.0f;
  for (int i = 0; i < 10; i++) g_Fade.Run(FADE_IN_TILES);
  int nCalls = 1;
  while (g_Fade.Run(FADE_OUT_TILES) != FADE_DONE_OUT) nCalls++;
  EXPECT_GE(nCalls, 10);
  EXPECT_LE(nCalls, 11);
}

}  // namespace
