// The scene protocol: which step each step stores, and the scene pointers,
// modes and fades of every transition.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "game/game_reset.h"
#include "common/switches.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/battle.h"
#include "scene/setting.h"
#include "scene/testscene.h"
#include "scene/title.h"

namespace {

class SceneFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetProgram();
    platform::Switches s;
    s.device = platform::DeviceKind::Null;
    platform::SetSwitchesForTest(s);
    s_hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
    FitWindowToClient(s_hWnd, 800, 600);
    ASSERT_TRUE(g_Direct3D.Init(s_hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE));
    g_Direct3D.SetDefaultStates();
    g_App.AllocTextureTables();
  }
  static void TearDownTestSuite() { ResetProgram(); }
  void SetUp() override { ResetScenes(); }

  static void Frame(std::initializer_list<int> keys = {}) { SceneFrame(keys); }
  // Runs frames until the current step is pfnStep; fails after nLimit.
  static int RunUntil(SceneProc pfnStep, int nLimit) {
    for (int i = 1; i <= nLimit; i++) {
      Frame();
      if (g_App.m_pfnScene == pfnStep) return i;
    }
    ADD_FAILURE() << "step not reached in " << nLimit << " frames";
    return -1;
  }
  // Brings the title to its idle menu on item nItem.
  static void TitleMenuIdle(int nItem) {
    g_App.m_pfnPrevScene = SettingMain;
    Frame();  // TitleLoad
    Frame();  // TitleInitMenu
    ASSERT_EQ(g_App.m_pfnScene, TitleMain);
    while (g_App.m_nFadeState != FADE_DONE_IN) Frame();
    g_GameState.SetTitleMode(nItem);
  }

  static HWND s_hWnd;
};
HWND SceneFlow::s_hWnd = NULL;

TEST_F(SceneFlow, TitleShowsIntroPagesOnlyWhenNotBackFromSetting) {
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleInit);
  EXPECT_EQ(g_GameState.GetMode(), MODE_TITLE_INTRO1);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_TITLE);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN);
  EXPECT_EQ(g_Fade.m_fAlpha, 255.0f);
  EXPECT_EQ(g_GameState.GetTitleMode(), -2);

  SetUp();
  g_App.m_pfnPrevScene = SettingMain;
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleInitMenu);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_TITLE);
  EXPECT_EQ(g_GameState.GetTitleMode(), 0);
  EXPECT_EQ(g_GameState.GetLevel(), 3);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN);
}

TEST_F(SceneFlow, IntroPagesFadeOutAtFrames120And280) {
  Frame();
  Frame();
  while (g_App.m_nFrame < 119) Frame();
  EXPECT_EQ(g_App.m_nFadeState, FADE_DONE_IN);
  Frame();  // frame 120
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT);
  while (g_GameState.GetTitleMode() == -2) Frame();
  EXPECT_EQ(g_GameState.GetMode(), MODE_TITLE_INTRO2);
  while (g_App.m_nFrame < 280) Frame();
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT);
  while (g_GameState.GetTitleMode() == -1) Frame();
  EXPECT_EQ(g_GameState.GetTitleMode(), 0);
  EXPECT_EQ(g_GameState.GetMode(), MODE_TITLE_MENU);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN_TILES);
}

TEST_F(SceneFlow, ReturnOnFirstPageIsIgnoredUntilFrame21) {
  Frame();
  Frame();
  while (g_App.m_nFrame < 19) Frame();
  Frame({DIK_RETURN});  // frame 20
  EXPECT_NE(g_App.m_nFadeState, FADE_OUT);
  Frame();
  Frame({DIK_Z});  // frame 22
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT);
}

TEST_F(SceneFlow, TitleMenuDecisionsNeedAnIdleFade) {
  struct Case {
    int nItem;
    SceneProc pfnNext;
    int nMode;
  } cases[] = {
      {0, SettingLoad, MODE_SETTING_LOAD},
      {2, BattleLoad, MODE_LEAVE},
  };
  for (const Case& c : cases) {
    SetUp();
    TitleMenuIdle(c.nItem);
    Frame({DIK_RETURN});
    EXPECT_EQ(g_App.m_pfnNextScene, c.pfnNext) << "item " << c.nItem;
    EXPECT_EQ(g_GameState.GetMode(), c.nMode);
    EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
    EXPECT_EQ(g_App.m_pfnScene, TitleMain);
    // Leaving takes the rest of the 50-call fade-out; the 50th stores the
    // exit step.
    EXPECT_EQ(RunUntil(TitleExit, 60), 49);
    Frame();
    EXPECT_EQ(g_App.m_pfnScene, c.pfnNext);
  }

  // Still fading in: no decision.
  SetUp();
  g_App.m_pfnPrevScene = SettingMain;
  Frame();
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(g_App.m_pfnNextScene, nullptr);

  // Item 1 has no action.
  SetUp();
  TitleMenuIdle(1);
  Frame({DIK_RETURN});
  EXPECT_EQ(g_App.m_pfnNextScene, nullptr);
  EXPECT_EQ(g_App.m_nFadeState, FADE_DONE_IN);
}

TEST_F(SceneFlow, QuitItemStoresExitAndQuitAtOnce) {
  TitleMenuIdle(3);
  Frame({DIK_Z});
  EXPECT_EQ(g_App.m_pfnScene, TitleExit);
  EXPECT_EQ(g_App.m_pfnNextScene, QuitGame);
  EXPECT_EQ(g_GameState.GetMode(), MODE_LEAVE);
}

TEST_F(SceneFlow, MenuCursorWrapsBothWays) {
  TitleMenuIdle(0);
  Frame({DIK_UP});
  EXPECT_EQ(g_GameState.GetTitleMode(), 3);
  Frame({DIK_UP});  // held, not fresh
  EXPECT_EQ(g_GameState.GetTitleMode(), 3);
  Frame();
  Frame({DIK_DOWN});
  EXPECT_EQ(g_GameState.GetTitleMode(), 0);
}

TEST_F(SceneFlow, TitleImmediateKeysLaterOneWins) {
  struct Case {
    std::initializer_list<int> keys;
    SceneProc pfnNext;
  } cases[] = {
      {{DIK_G}, BattleLoad},
      {{DIK_T}, TestLoad},
      {{DIK_S}, SettingLoad},
      {{DIK_G, DIK_T}, TestLoad},
      {{DIK_T, DIK_S}, SettingLoad},
      {{DIK_G, DIK_T, DIK_S}, SettingLoad},
  };
  for (const Case& c : cases) {
    SetUp();
    Frame();
    Frame();
    Frame(c.keys);
    EXPECT_EQ(g_App.m_pfnScene, TitleExit);
    EXPECT_EQ(g_App.m_pfnNextScene, c.pfnNext);
    Frame();
    EXPECT_EQ(g_App.m_pfnScene, c.pfnNext);
  }
  // S alone also stores the tiled fade-out without running it.
  SetUp();
  Frame();
  Frame();
  Frame({DIK_S});
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
  EXPECT_EQ(g_GameState.GetMode(), MODE_SETTING_LOAD);
}

TEST_F(SceneFlow, SettingChainAndItsWaysOut) {
  g_App.m_pfnScene = SettingLoad;
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, SettingInit);
  EXPECT_EQ(g_App.m_pfnPrevScene, SettingLoad);
  EXPECT_EQ(g_GameState.GetMode(), MODE_SETTING_LOAD);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, SettingMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_TYPE);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN_TILES);
  while (g_App.m_nFadeState != FADE_DONE_IN) Frame();

  // X in the first step: back to the title, which then skips its intro.
  Frame({DIK_X});
  EXPECT_EQ(g_App.m_pfnNextScene, TitleLoad);
  EXPECT_EQ(g_App.m_pfnPrevScene, SettingMain);
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
  RunUntil(SettingExit, 60);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleInitMenu);

  // Three decisions lead to the battle.
  SetUp();
  g_App.m_pfnScene = SettingLoad;
  Frame();
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_SHOT);
  Frame();
  Frame({DIK_Z});
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_LEVEL);
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(g_GameState.GetMode(), MODE_LEAVE);
  EXPECT_EQ(g_App.m_pfnNextScene, BattleLoad);
  EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
  RunUntil(SettingExit, 60);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, BattleLoad);
}

TEST_F(SceneFlow, TestSceneLeavesThroughTitleExitOnG) {
  g_App.m_pfnScene = TestLoad;
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TestInit);
  EXPECT_EQ(g_App.m_pfnPrevScene, TestLoad);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TestMain);
  Frame();
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN_TILES);  // never run here
  const int nMode = g_GameState.GetMode();
  Frame({DIK_G});
  EXPECT_EQ(g_App.m_pfnScene, TitleExit);
  EXPECT_EQ(g_App.m_pfnNextScene, BattleLoad);
  EXPECT_EQ(g_GameState.GetMode(), nMode);
}

TEST_F(SceneFlow, BattleChainCountsAndLeaves) {
  g_App.m_pfnScene = BattleLoad;
  g_App.m_nFrame = 500;
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, BattleInit);
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_LOAD);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, BattleMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK_WAIT);
  EXPECT_EQ(g_App.m_nFrame, 0u);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN_TILES);
  ASSERT_NE(g_App.m_pRenderTexture[0], nullptr);
  ASSERT_NE(g_App.m_pRenderSurface[1], nullptr);
  ASSERT_NE(g_App.m_pDepthStencil, nullptr);

  const DWORD dwBattleFrames = g_GameState.GetBattleFrame();
  for (int i = 0; i < 10; i++) Frame();
  EXPECT_EQ(g_GameState.GetBattleFrame(), dwBattleFrames + 10);

  // Escape during the fade-in starts the fade-out from where it is.
  Frame({DIK_ESCAPE});
  EXPECT_EQ(g_App.m_pfnNextScene, TitleLoad);
  EXPECT_EQ(g_App.m_pfnPrevScene, SettingMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_NONE);
  EXPECT_LT(RunUntil(BattleExit, 60), 49);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
  EXPECT_EQ(g_App.m_pRenderTexture[0], nullptr);
  EXPECT_EQ(g_App.m_pDepthStencil, nullptr);
}

TEST_F(SceneFlow, ContinuePromptEndDecidesRetryOrTitle) {
  struct Case {
    int nChoice;
    SceneProc pfnNext;
    int nMode;
  } cases[] = {{0, BattleLoad, MODE_LEAVE}, {1, TitleLoad, MODE_NONE}};
  for (const Case& c : cases) {
    SetUp();
    g_App.m_pfnScene = BattleLoad;
    Frame();
    Frame();
    while (g_App.m_nFadeState != FADE_DONE_IN) Frame();
    g_GameState.SetChoice(c.nChoice);
    g_GameState.SetMode(MODE_CONTINUE_END);
    Frame();
    EXPECT_EQ(g_App.m_pfnNextScene, c.pfnNext);
    EXPECT_EQ(g_App.m_pfnPrevScene, SettingMain);
    EXPECT_EQ(g_GameState.GetMode(), c.nMode);
    EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
    RunUntil(BattleExit, 60);
    Frame();
    EXPECT_EQ(g_App.m_pfnScene, c.pfnNext);
  }
}

TEST_F(SceneFlow, ExitStepsEmptyTheSceneTables) {
  IDirect3DTexture9* pTexture = NULL;
  ASSERT_EQ(g_Direct3D.m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, NULL),
            D3D_OK);
  pTexture->AddRef();
  g_App.m_ppTexture[5] = pTexture;
  g_App.m_pfnNextScene = TitleLoad;
  g_App.m_pfnScene = SettingExit;
  Frame();
  EXPECT_EQ(g_App.m_ppTexture[5], nullptr);
  EXPECT_EQ(pTexture->Release(), 0u);  // the table's reference went
}

}  // namespace
