// Runs the game's scene steps frame by frame as the main loop does, with
// the keys of each frame given by the test.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "joystick/ckeyboard.h"
#include "game/game_reset.h"
#include "objects/cobjectlist.h"

namespace gametest {

// One frame as the main loop runs it (keys listed are down in this frame).
inline void Frame(std::initializer_list<int> keys = {}) { SceneFrame(keys); }

// Frames until the current step is pfnStep; fails after nLimit.
inline int RunUntil(SceneProc pfnStep, int nLimit) {
  for (int i = 1; i <= nLimit; i++) {
    Frame();
    if (g_App.m_pfnScene == pfnStep) return i;
  }
  ADD_FAILURE() << "step not reached in " << nLimit << " frames; mode " << g_GameState.GetMode();
  return -1;
}

// Frames until the fade has nothing left to do; fails after nLimit.
inline void RunUntilFadeIdle(int nLimit = 60) {
  for (int i = 0; i < nLimit && g_App.m_nFadeState != FADE_DONE_IN; i++) Frame();
  EXPECT_EQ(g_App.m_nFadeState, FADE_DONE_IN) << "the fade-in did not end";
}

// Frames with no key, as many as asked.
inline void Frames(int n) {
  for (int i = 0; i < n; i++) Frame();
}

// A key pressed for one frame and let go in the next.
inline void Press(int nKey) {
  Frame({nKey});
  Frame();
}

template <class List>
int CountOf(List& list) {
  int n = 0;
  if (list.m_pHead == nullptr) return 0;
  for (auto* p = list.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) n++;
  return n;
}

}  // namespace gametest
