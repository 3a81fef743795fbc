// The scene protocol: which step each step stores, and the scene pointers,
// modes and fades of every transition.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "game/game_reset.h"
#include "game/scene_runner.h"
#include "common/switches.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/cspritelayout.h"
#include "scene/setting.h"
#include "scene/testscene.h"
#include "scene/title.h"

namespace {

using gametest::Frame;
using gametest::Frames;
using gametest::Press;
using gametest::RunUntil;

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
  void SetUp() override {
    ResetScenes();
    ResetFrontScreens();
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

  // Still fading in: no decision, though the selection moves.
  SetUp();
  g_App.m_pfnPrevScene = SettingMain;
  Frame();
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(g_App.m_pfnNextScene, nullptr);
  Frame({DIK_DOWN});
  EXPECT_EQ(g_GameState.GetTitleMode(), 1);
  EXPECT_EQ(g_App.m_nFadeState, FADE_IN);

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

TEST_F(SceneFlow, TestSceneLeavesThroughTitleExitIntoABattle) {
  Frame();  // TitleLoad
  Frame();  // TitleInit
  Frame({DIK_T});
  Frame();  // TitleExit
  EXPECT_EQ(g_App.m_pfnScene, TestLoad);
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

  // On into the battle, with its two characters, at the title's level.
  Frame();  // TitleExit
  Frame();  // BattleLoad
  Frame();  // BattleInit
  EXPECT_EQ(g_App.m_pfnScene, BattleMain);
  EXPECT_EQ(gametest::CountOf(g_FighterList), 2);
  EXPECT_EQ(g_GameState.GetLevel(), 3);
  Frames(5);
  Frame({DIK_ESCAPE});
  RunUntil(BattleExit, 60);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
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

// ---------------------------------------------------------------- the screens

using gametest::CountOf;

// The first sprite of a list.
CSpriteNode* FirstSprite(CSpriteNodeList& list) { return list.m_pHead->m_pNext; }

TEST_F(SceneFlow, TitleBuildsTheLayoutOfEachPageAndItsExitClearsThem) {
  Frame();  // TitleLoad
  EXPECT_EQ(g_GameState.m_Emitter.m_pOwner, &g_GameState);
  Frame();  // TitleInit: the first page
  ASSERT_EQ(CountOf(g_TitleSprites), 1);
  EXPECT_EQ(FirstSprite(g_TitleSprites)->m_ppTexture, &g_App.m_ppTexture[1]);
  EXPECT_EQ(CountOf(g_ParticleList), 0);

  while (g_GameState.GetTitleMode() == -2) Frame();
  ASSERT_EQ(CountOf(g_TitleSprites), 1);  // the second page in place of the first
  EXPECT_EQ(FirstSprite(g_TitleSprites)->m_ppTexture, &g_App.m_ppTexture[0]);
  EXPECT_EQ(CountOf(g_ParticleList), 0);

  while (g_GameState.GetTitleMode() == -1) Frame();
  EXPECT_EQ(CountOf(g_TitleSprites), 10);  // the menu, with its effects
  const int nEffects = CountOf(g_ParticleList);
  EXPECT_GT(nEffects, 400);

  Frame({DIK_S});
  Frame();  // TitleExit
  EXPECT_EQ(g_App.m_pfnScene, SettingLoad);
  EXPECT_EQ(CountOf(g_TitleSprites), 0);
  EXPECT_EQ(CountOf(g_ParticleList), 0);

  // Coming back: the same menu and effects at once.
  SetUp();
  g_App.m_pfnPrevScene = SettingMain;
  Frame();
  Frame();
  EXPECT_EQ(CountOf(g_TitleSprites), 10);
  EXPECT_EQ(CountOf(g_ParticleList), nEffects);
}

TEST_F(SceneFlow, TitleFieldOfViewStopsShortOfAStraightAngle) {
  TitleMenuIdle(0);
  for (int i = 0; i < 30; i++) Frame({DIK_F5});
  EXPECT_EQ(g_TitleFov, 170.0f);
  for (int i = 0; i < 30; i++) Frame({DIK_F6});
  EXPECT_EQ(g_TitleFov, 10.0f);
}

TEST_F(SceneFlow, FreeCameraSwitchesOnRightShiftAndMovesItsEye) {
  TitleMenuIdle(0);
  SetCursorPos(400, 300);  // the mouse at rest in the middle
  g_App.m_vEye = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
  Frame({DIK_RSHIFT});
  EXPECT_EQ(g_TitleFreeCamera, 1);
  EXPECT_EQ(g_App.m_vEye, D3DXVECTOR3(0.0f, 0.0f, -50.0f));
  EXPECT_NEAR(g_TitleYaw, 0.0f, 1e-4f);  // aimed from the old eye at the origin: along +z
  Frame({DIK_RSHIFT});                   // held: no second switch
  EXPECT_EQ(g_TitleFreeCamera, 1);
  for (int i = 0; i < 10; i++) Frame({DIK_2});
  EXPECT_NEAR(g_App.m_vEye.z, -50.0f + 0.9f, 1e-4f);
  EXPECT_NEAR(g_App.m_vAt.z, g_App.m_vEye.z + 0.1f, 1e-4f);
  Frame();
  Frame({DIK_RSHIFT});
  EXPECT_EQ(g_TitleFreeCamera, 0);
}

class SettingFlow : public SceneFlow {
 protected:
  // The setting screen entered from the title's menu, faded in.
  static void SettingIdle() {
    TitleMenuIdle(0);
    Frame({DIK_RETURN});
    RunUntil(TitleExit, 60);
    Frame();  // TitleExit
    Frame();  // SettingLoad
    Frame();  // SettingInit
    ASSERT_EQ(g_App.m_pfnScene, SettingMain);
    gametest::RunUntilFadeIdle();
  }
  // Character A stands for type 1, B for type 0; B comes first in the list.
  static CBattleChara* DemoA() { return g_GameState.m_pEnemy; }
  static CBattleChara* DemoB() { return g_SettingFighterList.m_pHead->m_pNext; }
  // From the setting screen through a battle and back to the title's menu.
  static void FightAndReturn() {
    RunUntil(SettingExit, 60);
    Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleLoad);
    Frame();
    Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleMain);
    gametest::RunUntilFadeIdle();
    Frame({DIK_ESCAPE});
    RunUntil(BattleExit, 60);
    Frame();  // BattleExit
    Frame();  // TitleLoad
    Frame();  // TitleInitMenu
    ASSERT_EQ(g_App.m_pfnScene, TitleMain);
    gametest::RunUntilFadeIdle();
  }
};

TEST_F(SettingFlow, SettingInitBuildsTheScreen) {
  SettingIdle();
  EXPECT_EQ(CountOf(g_SettingFighterList), 2);
  ASSERT_NE(DemoA(), nullptr);
  EXPECT_NE(DemoA(), DemoB());
  EXPECT_EQ(DemoA()->m_pfnUpdate, SettingDemoMoveA);
  EXPECT_EQ(DemoB()->m_pfnUpdate, SettingDemoMoveB);
  EXPECT_EQ(DemoA()->GetHP(), START_HP);
  EXPECT_EQ(CountOf(g_SettingSprites), 3);
  EXPECT_GT(CountOf(g_ParticleList), 0);
  EXPECT_EQ(g_GameState.GetMyType(), 0);
  EXPECT_EQ(g_GameState.GetLevel(), 0);
  EXPECT_EQ(g_GameState.GetShotMode(), 1);  // kept from before
}

TEST_F(SettingFlow, EachStepChangesOnlyItsChoiceWrappingBothWaysAndDecidesOneStepAtATime) {
  SettingIdle();
  const struct {
    int nKey;
    int nMode, nType, nShot, nLevel, nBackMode;
  } steps[] = {
      {DIK_LEFT, MODE_SELECT_TYPE, 1, 1, 0, 0},  {DIK_LEFT, MODE_SELECT_TYPE, 0, 1, 0, 0},
      {DIK_RIGHT, MODE_SELECT_TYPE, 1, 1, 0, 0}, {DIK_RIGHT, MODE_SELECT_TYPE, 0, 1, 0, 0},
      {DIK_DOWN, MODE_SELECT_TYPE, 0, 1, 0, 0},  {DIK_RETURN, MODE_SELECT_SHOT, 0, 1, 0, 0},
      {DIK_LEFT, MODE_SELECT_SHOT, 0, 0, 0, 0},  {DIK_LEFT, MODE_SELECT_SHOT, 0, 1, 0, 0},
      {DIK_RIGHT, MODE_SELECT_SHOT, 0, 0, 0, 0}, {DIK_RIGHT, MODE_SELECT_SHOT, 0, 1, 0, 0},
      {DIK_UP, MODE_SELECT_SHOT, 0, 1, 0, 0},    {DIK_Z, MODE_SELECT_LEVEL, 0, 1, 0, 0},
      {DIK_UP, MODE_SELECT_LEVEL, 0, 1, 2, 0},   {DIK_UP, MODE_SELECT_LEVEL, 0, 1, 1, 0},
      {DIK_DOWN, MODE_SELECT_LEVEL, 0, 1, 2, 0}, {DIK_DOWN, MODE_SELECT_LEVEL, 0, 1, 0, 0},
      {DIK_DOWN, MODE_SELECT_LEVEL, 0, 1, 1, 0}, {DIK_LEFT, MODE_SELECT_LEVEL, 0, 1, 1, 0},
      {DIK_X, MODE_SELECT_SHOT, 0, 1, 1, 11},    {DIK_X, MODE_SELECT_TYPE, 0, 1, 1, 10},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << "key " << st.nKey << " to mode " << st.nMode);
    Press(st.nKey);
    EXPECT_EQ(g_GameState.GetMode(), st.nMode);
    EXPECT_EQ(g_GameState.GetMyType(), st.nType);
    EXPECT_EQ(g_GameState.GetShotMode(), st.nShot);
    EXPECT_EQ(g_GameState.GetLevel(), st.nLevel);
    EXPECT_EQ(g_GameState.GetBackMode(), st.nBackMode);
  }
  // Held keys move nothing: one step per press.
  Frame({DIK_RETURN});
  for (int i = 0; i < 5; i++) Frame({DIK_RETURN});
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_SHOT);
}

TEST_F(SettingFlow, DemoCharactersWalkToShowTheChosenType) {
  SettingIdle();
  CBattleChara* pA = DemoA();
  CBattleChara* pB = DemoB();
  // Type 0 chosen from the start: B forward, A aside; both at the same depth.
  EXPECT_FLOAT_EQ(pB->m_matWorld._41, -1.8f);
  EXPECT_FLOAT_EQ(pA->m_matWorld._41, -7.8f);
  EXPECT_FLOAT_EQ(pA->m_matWorld._43, -45.5f);
  EXPECT_FLOAT_EQ(pA->m_matWorld._42, 0.0f);
  const float fAngle = pA->GetSpeedLeft();
  Frame();
  EXPECT_FLOAT_EQ(pA->GetSpeedLeft(), fAngle + 0.5f);  // turning on the spot all the time

  // Type 1: they change places, a step at a time, slowing as they near
  // their places.
  Frame({DIK_RIGHT});
  EXPECT_GT(pA->m_matWorld._41, -7.8f);
  EXPECT_LT(pA->m_matWorld._41, -7.8f + 0.41f);
  Frames(150);
  EXPECT_NEAR(pA->m_matWorld._41, -1.8f, 0.01f);
  EXPECT_LE(pA->m_matWorld._41, -1.8f);
  EXPECT_NEAR(pB->m_matWorld._41, -7.8f, 0.01f);
  EXPECT_GE(pB->m_matWorld._41, -7.8f);

  // The shot step takes the chosen one further.
  Press(DIK_RETURN);
  int nForward = 1;
  while (pA->m_matWorld._41 < 1.75f && nForward < 300) {
    Frame();
    nForward++;
  }
  Frames(100);
  EXPECT_NEAR(pA->m_matWorld._41, 1.8f, 0.01f);
  EXPECT_LE(pA->m_matWorld._41, 1.8f);
  EXPECT_FLOAT_EQ(pB->m_matWorld._41, -7.8f);

  // Backed out: twice as fast back, and the type holds until it is there.
  Press(DIK_X);
  EXPECT_EQ(g_GameState.GetBackMode(), 10);
  int nBack = 1;
  while (g_GameState.GetBackMode() == 10 && nBack < 300) {
    Press(DIK_LEFT);
    EXPECT_EQ(g_GameState.GetMyType(), 1);
    nBack += 2;
  }
  EXPECT_EQ(g_GameState.GetBackMode(), 0);
  EXPECT_LE(pA->m_matWorld._41, -1.75f);
  EXPECT_GE(pA->m_matWorld._41, -1.8f);
  EXPECT_LT(nBack, nForward * 0.7f);
  Press(DIK_LEFT);
  EXPECT_EQ(g_GameState.GetMyType(), 0);
}

TEST_F(SettingFlow, PoseKeyHoldsThePoseSixtyFramesThenGoesBackOnce) {
  for (int nType : {0, 1}) {
    SCOPED_TRACE(nType);
    SetUp();
    SettingIdle();
    if (nType == 1) Press(DIK_RIGHT);
    CBattleChara* pA = DemoA();
    Frame({DIK_P});
    EXPECT_EQ(pA->m_nAnimation, ANIME_SETTING_POSE);
    EXPECT_EQ(pA->GetWeaponActive(100), 1);
    Frames(59);
    EXPECT_EQ(pA->m_nAnimation, ANIME_SETTING_POSE);
    Frame();
    EXPECT_EQ(pA->m_nAnimation, ANIME_NEUTRAL);
    EXPECT_EQ(pA->GetWeaponActive(100), 0);
    EXPECT_EQ(pA->m_nOldAnimation, ANIME_SETTING_POSE);
    Frames(5);
    EXPECT_EQ(pA->m_nOldAnimation, ANIME_SETTING_POSE);  // no second change
  }
}

TEST_F(SettingFlow, KeysDuringTheFadeOutToTheTitleStillWork) {
  SettingIdle();
  Press(DIK_X);
  EXPECT_EQ(g_App.m_pfnNextScene, TitleLoad);
  Press(DIK_RETURN);
  Press(DIK_RETURN);
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_LEVEL);
  Press(DIK_X);  // not while fading out
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_LEVEL);
  EXPECT_EQ(g_GameState.GetBackMode(), 0);
  Press(DIK_RETURN);
  EXPECT_EQ(g_GameState.GetMode(), MODE_LEAVE);
  EXPECT_EQ(g_App.m_pfnNextScene, BattleLoad);
  Press(DIK_RETURN);  // only the sound
  EXPECT_EQ(g_GameState.GetMode(), MODE_LEAVE);

  // The exit takes everything the screen made.
  RunUntil(SettingExit, 60);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, BattleLoad);
  EXPECT_EQ(CountOf(g_SettingFighterList), 0);
  EXPECT_EQ(CountOf(g_SettingSprites), 0);
  EXPECT_EQ(CountOf(g_ParticleList), 0);
  EXPECT_EQ(g_GameState.m_pEnemy, nullptr);
}

TEST_F(SettingFlow, TheBattleGetsTheLevelTypeAndShotModeChosen) {
  const struct { int nDowns, nLevel; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nDowns);
    SetUp();
    SettingIdle();
    Press(DIK_RIGHT);
    Press(DIK_RETURN);
    Press(DIK_LEFT);
    Press(DIK_RETURN);
    for (int i = 0; i < c.nDowns; i++) Press(DIK_DOWN);
    Press(DIK_RETURN);
    RunUntil(SettingExit, 60);
    Frame();
    Frame();  // BattleLoad
    Frame();  // BattleInit
    ASSERT_EQ(g_App.m_pfnScene, BattleMain);
    EXPECT_EQ(g_GameState.GetLevel(), c.nLevel);
    EXPECT_EQ(g_GameState.GetMyType(), 1);
    ASSERT_NE(g_GameState.m_pPlayer, nullptr);
    EXPECT_FLOAT_EQ(g_GameState.m_pPlayer->GetMaxSpeed(), 0.08f);  // shot mode 0
    Frames(3);
    EXPECT_EQ(g_GameState.GetLevel(), c.nLevel);
    Frame({DIK_ESCAPE});
    RunUntil(BattleExit, 60);
    Frame();
  }
  // From the title's menu, after a setting screen: the fourth level.
  SetUp();
  SettingIdle();
  Press(DIK_X);
  RunUntil(SettingExit, 60);
  Frame();
  Frame();
  Frame();  // TitleInitMenu
  gametest::RunUntilFadeIdle();
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  EXPECT_EQ(g_GameState.GetTitleMode(), 2);
  Press(DIK_RETURN);
  EXPECT_EQ(g_App.m_pfnNextScene, BattleLoad);
  RunUntil(TitleExit, 60);
  Frame();
  Frame();  // BattleLoad
  EXPECT_EQ(g_App.m_pfnScene, BattleInit);
  EXPECT_EQ(g_GameState.GetLevel(), 3);
  Frame();
  gametest::RunUntilFadeIdle();
  Frame({DIK_ESCAPE});
  RunUntil(BattleExit, 60);
  Frame();
}

TEST_F(SettingFlow, ABackedOutLevelStepDoesNotHoldTheTypeOnTheNextVisit) {
  SettingIdle();
  Press(DIK_RETURN);
  Press(DIK_RETURN);
  Press(DIK_X);  // level -> shot
  EXPECT_EQ(g_GameState.GetBackMode(), 11);
  Press(DIK_RETURN);
  Press(DIK_RETURN);
  EXPECT_EQ(g_GameState.GetMode(), MODE_LEAVE);
  FightAndReturn();

  Press(DIK_RETURN);  // the menu's first item again
  RunUntil(TitleExit, 60);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(g_App.m_pfnScene, SettingMain);
  EXPECT_EQ(g_GameState.GetMode(), MODE_SELECT_TYPE);
  EXPECT_EQ(g_GameState.GetBackMode(), 0);
  Press(DIK_RIGHT);
  EXPECT_EQ(g_GameState.GetMyType(), 1);
}

}  // namespace
