// The battle scene on the null device: what its load and init steps build
// from the data (and from missing data), the frame's cameras and off-screen
// pass, the mode machine from the wait to the way out, the defeat, and what
// the exit step leaves behind.
#include <gtest/gtest.h>

#include <dinput.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cfade.h"
#include "d3d9/device_internal.h"
#include "game/battle_support.h"
#include "lib/cfrustum.h"
#include "objects/cparticle.h"
#include "scene/setting.h"
#include "scene/title.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

using namespace battletest;

int CountList(CTrailFrameList& list) {
  int n = 0;
  for (CTrailFrame* p = list.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) n++;
  return n;
}

template <class List>
int Count(List& list) {
  int n = 0;
  for (auto* p = list.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) n++;
  return n;
}

int TextureCount(IDirect3DTexture9** ppTable) {
  int n = 0;
  for (int i = 0; i < TEXTURE_TABLE_SIZE; i++) n += ppTable[i] != nullptr;
  return n;
}

// Degrees between a character's facing (its Z axis) and the way to a point.
float Dist(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 v = a - b;
  return D3DXVec3Length(&v);
}

float AngleTo(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 vTo = v - Pos(m), vZ(m._31, m._32, m._33);
  D3DXVec3Normalize(&vTo, &vTo);
  D3DXVec3Normalize(&vZ, &vZ);
  return std::acos(std::fmin(1.0f, D3DXVec3Dot(&vTo, &vZ))) * 57.295776f;
}

// A font that keeps what it is asked to draw.
class RecordingFont : public ID3DXFont {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDevice(LPDIRECT3DDEVICE9*) override { return E_FAIL; }
  HRESULT GetDescA(D3DXFONT_DESCA*) override { return E_FAIL; }
  HRESULT GetDescW(D3DXFONT_DESCW*) override { return E_FAIL; }
  BOOL GetTextMetricsA(TEXTMETRICA*) override { return FALSE; }
  BOOL GetTextMetricsW(TEXTMETRICW*) override { return FALSE; }
  HDC GetDC() override { return NULL; }
  HRESULT GetGlyphData(UINT, LPDIRECT3DTEXTURE9*, RECT*, POINT*) override { return E_FAIL; }
  HRESULT PreloadCharacters(UINT, UINT) override { return S_OK; }
  HRESULT PreloadGlyphs(UINT, UINT) override { return S_OK; }
  HRESULT PreloadTextA(LPCSTR, INT) override { return S_OK; }
  HRESULT PreloadTextW(LPCWSTR, INT) override { return S_OK; }
  INT DrawTextA(LPD3DXSPRITE, LPCSTR pString, INT, LPRECT, DWORD, D3DCOLOR) override {
    m_text += pString;
    m_text += '\n';
    return 12;
  }
  INT DrawTextW(LPD3DXSPRITE, LPCWSTR, INT, LPRECT, DWORD, D3DCOLOR) override { return 0; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  std::string m_text;
};

// ---------------------------------------------------------------- load and init

TEST_F(BattleTest, InitSetsUpBothCharactersByTypeAndShotMode) {
  struct Case {
    int nType, nShotMode;
    const char* pszPlayerModel;
    float fSpeed;
  } cases[] = {
      {0, 0, "Chara3", 0.08f}, {0, 1, "Chara3", 0.152f}, {1, 0, "Chara2", 0.08f}, {1, 1, "Chara2", 0.152f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nType * 10 + c.nShotMode);
    Prepare(DataSpec());
    StartBattle(c.nType, c.nShotMode);
    CBattleChara* pFirst = g_FighterList.m_pHead->m_pNext;
    CBattleChara* pSecond = pFirst->m_pNext;
    ASSERT_EQ(pFirst, Player());
    ASSERT_EQ(pSecond, Enemy());
    EXPECT_EQ(pSecond->m_pNext->m_uKey, OBJLIST_TAIL_KEY);
    EXPECT_EQ(pFirst->m_uKey, 1u);
    EXPECT_EQ(pSecond->m_uKey, 2u);

    ASSERT_NE(g_PlayerModel.m_pFrameRoot, nullptr);
    EXPECT_STREQ(g_PlayerModel.m_pFrameRoot->Name, c.pszPlayerModel);
    EXPECT_EQ(Player()->m_pSkinMesh, &g_PlayerModel);
    EXPECT_EQ(Enemy()->m_pSkinMesh, &g_EnemyModel);
    EXPECT_EQ(g_PlayerModel.m_nSkinningMethod, SKIN_INDEXED_HLSL);
    ASSERT_NE(Player()->m_pAnimController, nullptr);

    EXPECT_EQ(Player()->m_pfnUpdate, FireByAction);
    EXPECT_EQ(Enemy()->m_pfnUpdate, FireByActionEx);
    EXPECT_EQ(Player()->GetTeam(), 0);
    EXPECT_EQ(Enemy()->GetTeam(), 1);
    EXPECT_EQ(Player()->GetHP(), START_HP);
    EXPECT_EQ(Enemy()->GetHP(), START_HP);
    EXPECT_FLOAT_EQ(Player()->GetMaxSpeed(), c.fSpeed);
    EXPECT_FLOAT_EQ(Enemy()->GetMaxSpeed(), 0.5f);  // the constructor's
    // The parasol goes with "Chara3.x", in the right hand.
    EXPECT_EQ(Player()->GetHoldRight(), c.nType == 0);
    EXPECT_EQ(Enemy()->GetHoldRight(), c.nType == 1);
    EXPECT_EQ(Player()->GetHoldLeft() + Enemy()->GetHoldLeft(), 0);
    for (CBattleChara* p : {Player(), Enemy()}) {
      EXPECT_EQ(p->m_nNowAct, ACT_RETURN);
      EXPECT_EQ(p->GetHitEnable(), 1);
      EXPECT_EQ(p->GetMeleeHit(), 0);
      EXPECT_EQ(p->m_bActive, 1);
      EXPECT_EQ(p->m_pHitMesh, &g_GameState.m_HitMesh);
      EXPECT_EQ(p->m_HitObject.m_pMesh, &g_GameState.m_HitMesh);
      EXPECT_LT(AngleTo(p->m_matWorld, D3DXVECTOR3(0, 0, 0)), 0.1f);
      EXPECT_EQ(memcmp(&p->m_matWorld, &p->m_matOld, sizeof(D3DXMATRIX)), 0);
    }
    EXPECT_EQ(Pos(Player()->m_matWorld), D3DXVECTOR3(-20, 0, -20));
    EXPECT_EQ(Pos(Enemy()->m_matWorld), D3DXVECTOR3(10, 0, 10));

    EXPECT_EQ(CountList(g_TrailFrames), 9);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(g_HitBoxes[i].m_vHalfSize, D3DXVECTOR3(kHitHalf, kHitHalf, kHitHalf));
      EXPECT_NE(g_HitBoxes[i].m_pBoxMesh, nullptr);
    }
    EXPECT_EQ(g_GameState.m_pBulletList, &g_BulletList);
    EXPECT_EQ(g_GameState.m_pLaserList, &g_LaserList);
    EXPECT_EQ(g_GameState.m_pBulletManager, &g_BulletManager);
    EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK_WAIT);
    EXPECT_EQ(g_BattleFov, 45.0f);
    EXPECT_EQ(g_App.m_nFadeState, FADE_IN_TILES);
    EXPECT_NE(g_App.m_pRenderSurface[0], nullptr);
    EXPECT_NE(g_App.m_ppBattleTexture[1], nullptr);
    EXPECT_EQ(g_App.m_ppBattleTexture[0], nullptr);
    EXPECT_NE(g_App.m_ppTexture[26], nullptr);
    EXPECT_EQ(g_TrailFrames.m_pHead->m_pNext->m_pTexture, g_App.m_ppTexture[26]);
    EXPECT_NE(g_App.m_ppEffectTexture[20], nullptr);
  }
}

TEST_F(BattleTest, ScriptIsChosenByTypeAndLevel) {
  const char* const files[2][4] = {{"Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_00.txt"},
                                   {"Avg_00.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"}};
  for (int nType = 0; nType < 2; nType++) {
    for (int nLevel = 0; nLevel < 4; nLevel++) {
      g_GameState.SetMyType(nType);
      g_GameState.SetLevel(nLevel);
      g_App.m_pfnScene = BattleLoad;
      Frame();
      // The speech of line 2 is the name of the file it came from.
      EXPECT_STREQ(g_AvgText.GetLine(4), files[nType][nLevel]) << nType << " " << nLevel;
      EXPECT_EQ(g_AvgText.GetAvpMove(), AVP_IDLE);
      g_App.m_pfnNextScene = TitleLoad;
      BattleExit();
    }
  }
}

// A missing model, stage, hit mesh, texture or script: the battle runs, its
// characters stand undrawn, and the melee boxes are points that meet
// nothing.
TEST_F(BattleTest, MissingFilesLeaveABattleThatRunsToItsEnd) {
  for (bool bHitMesh : {false, true}) {
    SCOPED_TRACE(bHitMesh);
    Prepare(DataSpec{false, bHitMesh, false});
    if (!bHitMesh) std::filesystem::remove_all("system");
    StartBattle();
    EXPECT_EQ(Player()->m_pSkinMesh, nullptr);
    EXPECT_EQ(Player()->m_pAnimController, nullptr);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(g_HitBoxes[i].m_vHalfSize,
                bHitMesh ? D3DXVECTOR3(kHitHalf, kHitHalf, kHitHalf) : D3DXVECTOR3(0, 0, 0));
    }
    platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
    ReachFight();
    // A heavy swing from close by, every frame. (Without a model the hand,
    // and so the blade, stays at the world origin.)
    Place(Enemy(), 5, 8);
    const int nHP = Enemy()->GetHP();
    for (int i = 0; i < 5; i++) {
      Place(Player(), 5, 5);
      Player()->SetAttckFalg(ATTACK_HEAVY);
      Player()->SetActionWait(21);
      pLog->Clear();
      Frame();
      EXPECT_EQ(g_GameState.m_nCharaCount, 2);
    }
    EXPECT_EQ(Enemy()->GetHP(), nHP);
    for (int i = 0; i < 11; i++) {
      Frame({DIK_I});
      Frame();
    }
    EXPECT_EQ(g_GameState.GetMode(), MODE_CONTINUE);
    g_GameState.SetChoice(1);
    Frame({DIK_RETURN});
    RunUntilMode(MODE_NONE, 200);
    RunToExit();
    EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
  }
}

// Nine trail frames in every battle; what a battle made is gone after its
// exit, the targets, textures, meshes, models and list elements alike.
TEST_F(BattleTest, ExitLeavesNothingBehindAndARetryStartsAfresh) {
  platform::d3d9::NullBackend* pBackend = platform::d3d9::NullBackendOf(g_Direct3D.m_pDevice);
  // The fonts keep the glyph pages the conversation makes: made beforehand.
  g_Direct3D.DrawText(0, 0, 800, 600, "me", 0xFFFFFFFF, 0);
  g_Direct3D.DrawText(0, 0, 800, 600, "me", 0xFFFFFFFF, 3);
  const size_t nBefore = pBackend->LiveResources();
  g_GameState.SetChoice(0);
  StartBattle();
  EXPECT_GT(pBackend->LiveResources(), nBefore + 6);
  for (int nBattle = 0; nBattle < 2; nBattle++) {
    ReachFight();
    for (int i = 0; i < 11; i++) {
      Frame({DIK_I});
      Frame();
    }
    Frame({DIK_RETURN});
    ASSERT_GT(RunUntilMode(MODE_LEAVE, 200), 0);
    RunToExit();
    ASSERT_EQ(g_App.m_pfnScene, BattleLoad);

    EXPECT_EQ(pBackend->LiveResources(), nBefore);
    EXPECT_EQ(Count(g_FighterList), 0);
    EXPECT_EQ(Count(g_ParticleList), 0);
    EXPECT_EQ(Count(g_BulletList), 0);
    EXPECT_EQ(Count(g_LaserList), 0);
    EXPECT_EQ(CountList(g_TrailFrames), 0);
    EXPECT_EQ(TextureCount(g_App.m_ppTexture) + TextureCount(g_App.m_ppEffectTexture) +
                  TextureCount(g_App.m_ppBattleTexture),
              0);
    for (CStaticMesh& m : g_GameState.m_StageMesh) EXPECT_EQ(m.m_pMesh, nullptr);
    EXPECT_EQ(g_GameState.m_HitMesh.m_pMesh, nullptr);
    for (COBB& box : g_HitBoxes) EXPECT_EQ(box.m_pBoxMesh, nullptr);
    EXPECT_EQ(g_PlayerModel.m_pFrameRoot, nullptr);
    EXPECT_EQ(g_EnemyModel.m_pFrameRoot, nullptr);
    EXPECT_EQ(g_GameState.m_pPlayer, nullptr);

    // The retry.
    Frame();
    Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleMain);
    EXPECT_EQ(CountList(g_TrailFrames), 9);
  }
}

// ---------------------------------------------------------------- the frame

TEST_F(BattleTest, ModesRunFromTheWaitThroughTheFightToTheWayOut) {
  struct Case {
    bool bSkip;   // Space skips the conversation, else it is played to its end
    int nChoice;  // at the continue prompt
    SceneProc pfnNext;
    int nLeaveMode;
  } cases[] = {{true, 0, BattleLoad, MODE_LEAVE}, {false, 1, TitleLoad, MODE_NONE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bSkip);
    Prepare(DataSpec());
    StartBattle();
    std::vector<int> modes{g_GameState.GetMode()};
    auto note = [&modes] {
      if (modes.back() != g_GameState.GetMode()) modes.push_back(g_GameState.GetMode());
    };
    // The first battle of the program waits 31 frames for its conversation.
    for (int i = 0; i < 30; i++) Frame();
    EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK_WAIT);
    Frame();
    note();
    EXPECT_EQ(g_AvgText.GetAvpMove(), AVP_TALK);
    EXPECT_EQ(g_BattleStep, 1);
    if (c.bSkip) {
      Frame({DIK_SPACE});
    } else {
      // When the portraits are in: past the speech, then the wait that
      // closes the window, and its fade.
      for (int i = 0; i < 200 && g_AvgText.GetNowCnt() < 2; i++) Frame();
      Frame({DIK_RETURN});
      Frame();
      Frame({DIK_RETURN});
      EXPECT_EQ(g_AvgText.GetAvpMove(), AVP_CLOSE);
      EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK);
      for (int i = 0; i < 200 && g_GameState.GetMode() == MODE_BATTLE_TALK; i++) Frame();
    }
    note();
    EXPECT_EQ(g_BattleStep, 0);
    EXPECT_EQ(g_AvgText.GetAvpMove(), AVP_IDLE);
    // The banner: 160 + 12 frames, then the fight.
    EXPECT_EQ(RunUntilMode(MODE_BATTLE, 400), 172);
    note();

    if (c.nChoice == 0) {
      for (int i = 0; i < 11; i++) {
        Frame({DIK_I});
        Frame();
      }
    } else {
      Player()->SetHP(-1);
      Frame();
    }
    note();
    EXPECT_EQ(g_GameState.GetMode(), MODE_CONTINUE);
    g_GameState.SetChoice(0);
    Frame({DIK_UP});
    EXPECT_EQ(g_GameState.GetChoice(), 1);
    Frame();
    Frame({DIK_DOWN});
    EXPECT_EQ(g_GameState.GetChoice(), 0);
    Frame();
    if (c.nChoice == 1) {
      Frame({DIK_DOWN});
      Frame();
    }
    Frame({DIK_RETURN});
    note();
    for (int i = 0; i < 200 && (g_GameState.GetMode() == MODE_CONTINUE_DECIDED ||
                                g_GameState.GetMode() == MODE_CONTINUE_END);
         i++) {
      Frame();
      note();
    }
    EXPECT_EQ(g_App.m_pfnNextScene, c.pfnNext);
    EXPECT_EQ(g_App.m_pfnPrevScene, SettingMain);
    EXPECT_EQ(g_App.m_nFadeState, FADE_OUT_TILES);
    RunToExit();
    EXPECT_EQ(g_App.m_pfnScene, c.pfnNext);
    const std::vector<int> expected{MODE_BATTLE_TALK_WAIT, MODE_BATTLE_TALK, MODE_BATTLE_START,
                                    MODE_BATTLE,           MODE_CONTINUE,    MODE_CONTINUE_DECIDED,
                                    MODE_CONTINUE_END,     c.nLeaveMode};
    EXPECT_EQ(modes, expected);
  }
}

TEST_F(BattleTest, LaterBattlesOpenTheConversationAtOnceAndEarlySpaceLeavesItIdle) {
  g_GameState.m_nBattleFrame = 1000;  // a battle has run before
  StartBattle();
  // Space before the opening: the state passes 3 and is set back to idle.
  Frame({DIK_SPACE});
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK);
  EXPECT_EQ(g_AvgText.GetAvpMove(), AVP_IDLE);
  for (int i = 0; i < 20; i++) Frame();
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK);
  Frame({DIK_SPACE});
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_START);
}

// A defeated opponent stays in its defeat animation to the end of the
// battle, even when it fell while knocked back; the winner of a player's
// defeat turns to neutral, and the player's own animation runs on.
TEST_F(BattleTest, DefeatLeavesTheFallenOpponentDown) {
  struct Case {
    int nEnemyHP, nPlayerHP;
    bool bKnockedBack;
    int nEnemyAnime;  // on the opponent's current track afterwards
  } cases[] = {{-1, 500, true, ANIME_DEFEAT},
               {-1, 500, false, ANIME_DEFEAT},
               {-1, -1, false, ANIME_DEFEAT},
               {500, -1, false, ANIME_NEUTRAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nEnemyAnime * 100 + c.bKnockedBack);
    Prepare(DataSpec());
    StartBattle();
    ReachFight();
    Place(Enemy(), 0, 5);
    Place(Player(), 0, -5);
    if (c.bKnockedBack) {
      Enemy()->SetDamCnt(80);
      Enemy()->SetHitWait(60);
      Enemy()->m_matHit = Player()->m_matWorld;
    }
    Enemy()->SetHP(c.nEnemyHP);
    Player()->SetHP(c.nPlayerHP);
    Frame();
    ASSERT_EQ(g_GameState.GetMode(), MODE_CONTINUE);
    EXPECT_EQ(Enemy()->m_nNowAct, ACT_NONE);
    const int nPlayerAnime = Player()->m_nAnimation;
    for (int i = 0; i < 200; i++) Frame();
    EXPECT_EQ(Enemy()->m_nAnimation, c.nEnemyAnime);
    if (c.nEnemyAnime == ANIME_DEFEAT) {
      EXPECT_EQ(Enemy()->GetAnima(), ANIME_DEFEAT);
    }
    EXPECT_EQ(Player()->m_nAnimation, nPlayerAnime);
  }
}

// The debug display, which the game never switches on, labels its counters
// as the game's own texts do (code page 932 bytes).
TEST_F(BattleTest, DebugDisplayLabelsItsCountersAsTheGameNamesThem) {
  StartBattle();
  Frame();
  RecordingFont font;
  ID3DXFont* pSmall = g_Direct3D.m_pFontSmall;
  g_Direct3D.m_pFontSmall = &font;
  g_BattleDebug = 1;
  Enemy()->m_nWaite = 77;
  Frame();
  g_BattleDebug = 0;
  g_Direct3D.m_pFontSmall = pSmall;
  const std::string& t = font.m_text;
  for (const char* psz :
       {"\x90\x6c\x90\x94"
        "2\n",  // characters: 2
        "\x93\x47\x82\xb3\x82\xf1"
        "0\n",  // small enemies: 0
        "Bullet Count ", "MyHP 1000", "EnemyHP 1000", "MyDamCnt 0", "EnemyDamCnt 0", "NowAct ", "Waite 7",
        "HitWait ", "\x93\x96\x82\xbd\x82\xe8\x94\xbb\x92\xe8 0", "Now Anima ", "AnimeCnt ", "ActionWait ",
        "MyAttckFalg 0", "MyType 0", "ShotMode 0"}) {
    EXPECT_NE(t.find(psz), std::string::npos) << psz << " in:\n" << t;
  }
}

TEST_F(BattleTest, HitPointKeysWork) {
  StartBattle();
  Frame({DIK_I});
  EXPECT_EQ(Enemy()->GetHP(), 900);
  Frame({DIK_I});  // held: no fresh press
  EXPECT_EQ(Enemy()->GetHP(), 900);
  Frame({DIK_U});
  EXPECT_EQ(Player()->GetHP(), 1100);
  Frame({DIK_O});
  EXPECT_EQ(Enemy()->GetHP(), 1000);
  // Not in the fight: nobody is defeated.
  Enemy()->SetHP(-5);
  Frame();
  EXPECT_EQ(g_GameState.GetMode(), MODE_BATTLE_TALK_WAIT);
}

TEST_F(BattleTest, CamerasLookWhereTheirFormulasSay) {
  StartBattle();
  Frame();
  struct Case {
    int nCameraMode;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    g_CameraMode = c.nCameraMode;
    Place(Player(), -6, -2);
    Place(Enemy(), 2, 4);
    Frame();
    // The positions the camera read were those before this frame moved.
    const D3DXVECTOR3 vMid = c.nCameraMode == 0 ? D3DXVECTOR3(-2, 0, 1) : D3DXVECTOR3(0, 0, 0);
    const float fDist = c.nCameraMode == 0 ? 10.0f : 0.0f;
    const D3DXVECTOR3 vCam = c.nCameraMode == 0 ? D3DXVECTOR3(vMid.x + fDist / 3000.0f, 4 + fDist / 0.8f,
                                                              vMid.z - (4 + fDist / 3.9f))
                                                : D3DXVECTOR3(0, 59, -8);
    const D3DXVECTOR3 vEye = Pos(g_Camera.m_matWorld);
    EXPECT_NEAR(Dist(vEye, vCam), 0.0f, 1e-4f) << c.nCameraMode;
    EXPECT_NEAR(Dist(g_App.m_vAt, vMid), 0.0f, 1e-4f);
    // The view looks from the camera at the midpoint; the billboard matrix
    // and the frustum take the camera's placement.
    D3DXVECTOR3 vView;
    D3DXVec3TransformCoord(&vView, &vMid, &g_Camera.m_matView);
    EXPECT_NEAR(vView.x, 0.0f, 1e-3f);
    EXPECT_NEAR(vView.y, 0.0f, 1e-3f);
    EXPECT_NEAR(Dist(Pos(g_App.m_matBillboard), vCam), 0.0f, 1e-3f);
    EXPECT_NEAR(Dist(g_Frustum.m_vEye, vCam), 0.0f, 1e-3f);
    EXPECT_TRUE(g_Frustum.IsSphereVisible(vMid.x, vMid.y, vMid.z, 0.1f));
    EXPECT_EQ(memcmp(&g_GameState.m_matView, &g_Camera.m_matView, sizeof(D3DXMATRIX)), 0);
  }
}

// The logic and 3-D pass draw into the target's 800 x 600 corner; the copy
// then reaches the back buffer as one quad with the Part's vertices, and
// the ring among the 3-D draws is additive.
TEST_F(BattleTest, OffscreenPassDrawsIntoTheTargetAndCopiesItOnce) {
  StartBattle();
  Frame();
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  pLog->Clear();
  Frame();
  const platform::d3d9::TargetRef target = platform::d3d9::TargetOf(g_App.m_pRenderSurface[0]);
  const platform::d3d9::ResourceId texture = platform::d3d9::BackendIdOf(g_App.m_pRenderTexture[0]);
  int nCopies = 0, nInTarget = 0, nAdditive = 0;
  bool bCopied = false;
  for (const platform::d3d9::DrawRecord& d : pLog->draws) {
    if (d.fvf == (D3DFVF_XYZRHW | D3DFVF_TEX1)) {
      nCopies++;
      bCopied = true;
      EXPECT_EQ(d.texture0, texture);
      EXPECT_FALSE(d.target == target);
      EXPECT_EQ(d.type, D3DPT_TRIANGLEFAN);
      ASSERT_EQ(d.vertexCount, 4u);
      ASSERT_EQ(d.stride, 24u);
      const float* v = reinterpret_cast<const float*>(d.vertices.data());
      const float e = 1.0f / 2048.0f;
      const float expected[4][6] = {{0, 0, 0.1f, 1, e, e},
                                    {1024, 0, 0.1f, 1, 1 + e, e},
                                    {1024, 1024, 0.1f, 1, 1 + e, 1 + e},
                                    {0, 1024, 0.1f, 1, e, 1 + e}};
      for (int i = 0; i < 24; i++) EXPECT_EQ(v[i], expected[i / 6][i % 6]) << i;
    } else if (!bCopied && d.target == target) {
      nInTarget++;
      EXPECT_EQ(d.viewport.Width, 800u);
      EXPECT_EQ(d.viewport.Height, 600u);
      nAdditive += d.RenderState(D3DRS_DESTBLEND) == D3DBLEND_ONE;
    }
  }
  EXPECT_EQ(nCopies, 1);
  EXPECT_GT(nInTarget, 2);  // the characters and the ring at least
  EXPECT_GE(nAdditive, 1);
}

}  // namespace
