// Puts the program's shared state back as the process starts with it, for
// tests that run several scenes or start-ups in one process.
#pragma once

#include <string.h>

#include <initializer_list>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "common/switches.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "scene/title.h"
#include "win32/clock.h"
#include "win32/frame.h"
#include "win32/windowtable.h"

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

// No key down, the title's load step next, no fade, and the game state as
// it starts.
inline void ResetScenes() {
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
  g_App.m_pfnScene = TitleLoad;
  g_App.m_pfnNextScene = NULL;
  g_App.m_pfnPrevScene = NULL;
  g_App.m_nFrame = 0;
  g_App.m_nFadeState = 0;
  ResetGameState();
}

// One frame as the main loop runs it: the keyboard arrays move on, then
// the current step runs. Keys listed are down in this frame.
inline void SceneFrame(std::initializer_list<int> keys = {}) {
  g_Keyboard.Update();
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  for (int k : keys) g_Keyboard.m_byKey[k] = 0x80;
  g_App.m_nFrame++;
  g_App.m_pfnScene();
}

// Everything a run of WinMain or of scenes on a window leaves behind, which
// the process exit would clear: the texture tables and device wrapper, the
// windows (and the quit their destruction posts), the keyboard, the sound
// manager, the scene pointers and game state, the switches and the clock.
// Tests that use them call this before and after.
inline void ResetProgram() {
  QuitGame();
  g_Direct3D.Release();
  for (HWND hWnd : platform::LiveWindows()) DestroyWindow(hWnd);
  platform::ResetMessagesForTest();
  g_Keyboard.Release();
  g_Sound.Shutdown();
  ResetScenes();
  platform::SetSwitchesForTest(platform::Switches());
  platform::ResetClockForTest();
}
