// Puts the shared game state back as the program starts with it, for tests
// that run several scenes or start-ups in one process.
#pragma once

#include "app/cgamestate.h"

inline void ResetGameState() {
  g_GameState.m_nBackMode = 0;
  g_GameState.m_nBattleFrame = 0;
  g_GameState.m_nOldTitleMode = 0;
  g_GameState.m_nTitleMode = -2;
  g_GameState.m_nChoice = 0;
  g_GameState.SetMode(MODE_NONE);
  g_GameState.SetShotMode(1);
  g_GameState.SetMyType(0);
  g_GameState.SetLevel(3);
}
