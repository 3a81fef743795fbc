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
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "objects/cparticle.h"
#include "scene/cspritelayout.h"
#include "scene/setting.h"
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
  g_GameState.m_Emitter.m_pOwner = NULL;
}

// What the title and setting screens leave when a test stops inside them:
// their sprites (which keep addresses in the texture tables), particles,
// demo characters and models, and the screens' cameras.
inline void ResetFrontScreens() {
  g_TitleLayout.Clear(&g_TitleSprites);
  g_SettingLayout.Clear(&g_SettingSprites);
  g_GameState.m_Emitter.ClearList(&g_ParticleList);
  if (g_SettingFighterList.m_pHead) {
    for (CBattleChara* p = g_SettingFighterList.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY;
         p = p->m_pNext) {
      if (g_GameState.m_pEnemy == p) g_GameState.m_pEnemy = NULL;
    }
  }
  g_SettingFighterList.Init();
  g_SettingModel1.ReleaseAll();
  g_SettingModel2.ReleaseAll();
  g_TitleFov = 60.0f;
  g_TitleFreeCamera = g_TitleShiftLatch = 0;
  g_TitleYaw = g_TitlePitch = 0.0f;
  g_SettingFreeCamera = g_SettingShiftLatch = 0;
  g_SettingYaw = g_SettingPitch = 0.0f;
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
  ResetFrontScreens();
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
