// The battle run in-process on the null device from the small data tree of
// support/battle_data.h.
#pragma once

#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "common/switches.h"
#include "game/game_device.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/battle.h"
#include "scene/cavgtext.h"
#include "support/scratch_dir.h"
#include "support/battle_data.h"

namespace battletest {

// The battle's globals as the program starts with them.
inline void ResetBattleGlobals() {
  g_FreeCamera = 0;
  g_CameraMode = 0;
  g_BattleYaw = g_BattlePitch = 0.0f;
  g_CamX = 3000.0f;
  g_CamY = 0.8f;
  g_CamZ = 3.9f;
  g_BattleStep = 0;
  g_BattleFov = 45.0f;
}

// A null device on a window, as the program runs, for the whole suite.
class BattleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gametest::OpenGameDevice(platform::DeviceKind::Null, &s_hWnd)); }
  static void TearDownTestSuite() { gametest::CloseGameDevice(s_hWnd); }

  void SetUp() override { Prepare(DataSpec()); }
  void TearDown() override { Finish(); }

  // A fresh data tree and the state of a program that has not fought yet.
  void Prepare(const DataSpec& spec) {
    Finish();
    m_pDir = std::make_unique<ScratchDir>("battle_test");
    WriteBattleData(m_pDir->Root(), spec);
    ResetScenes();
    ResetBattleGlobals();
    g_GameState.m_Emitter.m_pOwner = &g_GameState;  // as the title's load step leaves it
  }
  // Ends a battle still running, so that the next test starts clean.
  void Finish() {
    if (g_FighterList.m_pHead && g_FighterList.m_pHead->m_pNext->m_uKey != OBJLIST_TAIL_KEY) {
      g_App.m_pfnNextScene = TitleLoad;
      BattleExit();
    }
    m_pDir.reset();
  }

  static void Frame(std::initializer_list<int> keys = {}) { SceneFrame(keys); }
  // BattleLoad and BattleInit, as a scene that chose the battle leaves it.
  static void StartBattle(int nType = 0, int nShotMode = 0, int nLevel = 0) {
    g_GameState.SetMyType(nType);
    g_GameState.SetShotMode(nShotMode);
    g_GameState.SetLevel(nLevel);
    g_App.m_pfnScene = BattleLoad;
    Frame();
    Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleMain);
  }
  // Runs frames until the mode is nMode; fails after nLimit.
  static int RunUntilMode(int nMode, int nLimit) {
    for (int i = 1; i <= nLimit; i++) {
      Frame();
      if (g_GameState.GetMode() == nMode) return i;
    }
    ADD_FAILURE() << "mode " << nMode << " not reached in " << nLimit << " frames";
    return -1;
  }
  // A fight under way: the conversation opened and skipped, the banner run
  // out.
  static void ReachFight() {
    RunUntilMode(MODE_BATTLE_TALK, 40);
    Frame();
    Frame({DIK_SPACE});
    RunUntilMode(MODE_BATTLE, 200);
  }
  // The frames of the leaving fade, then the exit step.
  static void RunToExit() {
    for (int i = 0; i < 100 && g_App.m_pfnScene == BattleMain; i++) Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleExit);
    Frame();
  }

  static CBattleChara* Player() { return g_GameState.m_pPlayer; }
  static CBattleChara* Enemy() { return g_GameState.m_pEnemy; }

  static HWND s_hWnd;
  std::unique_ptr<ScratchDir> m_pDir;
};
inline HWND BattleTest::s_hWnd = NULL;

inline D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// Places a character, facing +z turned by fHeading degrees about y, as
// last frame's pose as well.
inline void Place(CBattleChara* p, float x, float z, float fHeading = 0.0f) {
  D3DXMatrixRotationY(&p->m_matWorld, fHeading * 0.017453292f);
  p->m_matWorld._41 = x;
  p->m_matWorld._43 = z;
  p->StoreOldMatrix();
}

}  // namespace battletest
