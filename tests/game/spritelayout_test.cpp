// The screen layouts on the null device: which nodes each mode builds, the
// update pass with its removals, the node procedures frame by frame, and
// what the draw and clear passes hand to the shared sprite.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "game_device.h"
#include "game_reset.h"
#include "joystick/ckeyboard.h"
#include "scene/cspritelayout.h"
#include "scene/spriteprocs.h"

namespace {

class SpriteLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gametest::OpenGameDevice(platform::DeviceKind::Null, &s_hWnd));
    IDirect3DTexture9** tables[] = {g_App.m_ppTexture, g_App.m_ppSystemTexture, g_App.m_ppBattleTexture};
    for (IDirect3DTexture9** t : tables) {
      for (int nSlot : {0, 1, 2, 3, 9, 10}) {
        ASSERT_EQ(g_Direct3D.m_pDevice->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      &t[nSlot], NULL),
                  D3D_OK);
      }
    }
    // The plain panel image is one texel, scaled to the size it covers.
    g_App.m_ppSystemTexture[0]->Release();
    ASSERT_EQ(g_Direct3D.m_pDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  &g_App.m_ppSystemTexture[0], NULL),
              D3D_OK);
    // Battle slot 0 is never loaded.
    g_App.m_ppBattleTexture[0]->Release();
    g_App.m_ppBattleTexture[0] = NULL;
  }
  static void TearDownTestSuite() { gametest::CloseGameDevice(s_hWnd); }
  void SetUp() override {
    ResetGameState();
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
    player_.SetHP(1000);
    enemy_.SetHP(1000);
    g_GameState.m_pPlayer = &player_;
    g_GameState.m_pEnemy = &enemy_;
  }
  void TearDown() override {
    layout_.Clear(&list_);
    g_GameState.m_pPlayer = NULL;
    g_GameState.m_pEnemy = NULL;
  }

  void Build(int nMode) {
    g_GameState.SetMode(nMode);
    layout_.Build(&list_, &g_GameState);
  }
  std::vector<CSpriteNode*> Nodes() {
    std::vector<CSpriteNode*> v;
    for (CSpriteNode* p = list_.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext)
      v.push_back(p);
    return v;
  }
  // One frame of keys (this frame's; last frame's is the previous call's)
  // and one update pass.
  void Frame(std::initializer_list<int> keys = {}) {
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    for (int k : keys) g_Keyboard.m_byKey[k] = 0x80;
    layout_.Update(&list_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) Frame();
  }
  CSpriteNode* NodeWith(SpriteProc pfn) {
    for (CSpriteNode* p : Nodes()) {
      if (p->m_pfnUpdate == pfn) return p;
    }
    ADD_FAILURE() << "no such node";
    return list_.m_pHead;
  }
  static void ExpectRect(CSpriteNode* p, int nRow) {
    EXPECT_EQ(p->m_fLeft, g_SpriteRects[nRow][0]);
    EXPECT_EQ(p->m_fTop, g_SpriteRects[nRow][1]);
    EXPECT_EQ(p->m_fRight, g_SpriteRects[nRow][2]);
    EXPECT_EQ(p->m_fBottom, g_SpriteRects[nRow][3]);
  }

  static HWND s_hWnd;
  CSpriteNodeList list_;
  CSpriteLayout layout_;
  CBattleChara player_, enemy_;
};
HWND SpriteLayoutTest::s_hWnd = NULL;

IDirect3DTexture9** Scene(int n) { return &g_App.m_ppTexture[n]; }
IDirect3DTexture9** System(int n) { return &g_App.m_ppSystemTexture[n]; }
IDirect3DTexture9** Battle(int n) { return &g_App.m_ppBattleTexture[n]; }

TEST_F(SpriteLayoutTest, EachModeBuildsItsOwnNodesInOrder) {
  struct Node {
    SpriteProc pfn;
    IDirect3DTexture9** (*table)(int);
    int nSlot;
    float x, y, sx, sy, left, top;
    int nDraw, nAlpha;
  };
  const struct {
    int nMode;
    std::vector<Node> nodes;
  } layouts[] = {
      {MODE_TITLE_INTRO1, {{SpriteStay, Scene, 1, 400, 300, 1, 1, 0, 0, 2, 255}}},
      {MODE_TITLE_INTRO2, {{SpriteStay, Scene, 0, 400, 300, 1, 1, 0, 0, 2, 255}}},
      {MODE_TITLE_MENU,
       {{SpriteStay, System, 2, 0, 0, 1, 1, 0, 480, 0, 255},
        {SpriteStay, System, 0, 10, 0, 200, 600, 0, 0, 1, 90},
        {SpriteStay, System, 0, 0, 530, 800, 30, 0, 0, 1, 90},
        {SpriteSpin, System, 1, 100, 45, 2, 2, 0, 0, 2, 155},
        {TitleCursorMove, System, 2, -1000, 150, 0, 0, 0, 336, 2, 200},
        {TitleMenuItemMove, System, 2, 400, 545, 1.5f, 1.5f, 0, 384, 2, 200},
        {TitleSlideIn, System, 2, 0, 150, 1, 1, 192, 384, 2, 0},
        {TitleSlideIn, System, 2, -50, 200, 1, 1, 192, 416, 2, 0},
        {TitleSlideIn, System, 2, -100, 250, 1, 1, 192, 448, 2, 0},
        {TitleSlideIn, System, 2, -150, 300, 1, 1, 192, 480, 2, 0}}},
      {MODE_SETTING_START,
       {{LevelPanelFade, System, 0, 0, 0, 800, 600, 0, 0, 1, 0},
        {LevelPanelScale, Scene, 10, 144, 44, 0, 0, 0, 0, 1, 255},
        {LevelCursorMove, System, 10, 0, 0, 1, 1, 0, 0, 1, 0}}},
      {MODE_BATTLE_LOAD,
       {{SpriteStay, Battle, 0, 530, 576, 1.5f, 1.5f, 0, 47, 3, 255},
        {SpriteStay, Battle, 3, 288, 10, 1, 1, 0, 0, 3, 255},
        {SpriteStay, Battle, 3, 10, 568, 1, 1, 0, 32, 3, 255},
        {ContinueWindowMove, System, 0, 30, 30, 0, 0, 0, 0, 1, 120},
        {ResultPlateMove, Battle, 1, 400, 80, 1, 1, 0, 0, 2, 0},
        {ContinueFadeIn, System, 9, 172, 172, 1, 1, 0, 0, 1, 0},
        {ContinueCursorMove, System, 10, 0, 0, 1, 1, 0, 0, 1, 0},
        {StartPlateMove, Battle, 2, 400, 300, 1, 1, 0, 0, 2, 0},
        {PlayerDigitMove, System, 2, 590, 576, 1, 1, 8, 96, 3, 255},
        {EnemyDigitMove, System, 2, 720, 576, 1, 1, 8, 96, 3, 255}}},
      // Modes of no layout.
      {MODE_NONE, {}},
      {MODE_TITLE, {}},
      {MODE_SETTING_LOAD, {}},
      {MODE_SELECT_LEVEL, {}},
      {MODE_BATTLE, {}},
      {MODE_CONTINUE, {}},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.nMode);
    Build(l.nMode);
    const std::vector<CSpriteNode*> nodes = Nodes();
    ASSERT_EQ(nodes.size(), l.nodes.size());
    for (size_t i = 0; i < nodes.size(); i++) {
      SCOPED_TRACE(i + 1);
      const CSpriteNode* p = nodes[i];
      const Node& e = l.nodes[i];
      EXPECT_EQ(p->m_uKey, 1u);
      EXPECT_EQ(p->m_pfnUpdate, e.pfn);
      EXPECT_EQ(p->m_pState, &g_GameState);
      EXPECT_EQ(p->m_ppTexture, e.table(e.nSlot));
      EXPECT_EQ(p->m_fX, e.x);
      EXPECT_EQ(p->m_fY, e.y);
      EXPECT_EQ(p->m_fScaleX, e.sx);
      EXPECT_EQ(p->m_fScaleY, e.sy);
      EXPECT_EQ(p->m_fLeft, e.left);
      EXPECT_EQ(p->m_fTop, e.top);
      EXPECT_EQ(p->m_nDrawMode, e.nDraw);
      EXPECT_EQ(p->m_nAlpha, e.nAlpha);
      EXPECT_EQ(p->m_nCount, 0);
      EXPECT_EQ(p->m_nBlendMode, 0);
      EXPECT_TRUE(D3DXMatrixIsIdentity(&p->m_matWorld));
    }
    layout_.Clear(&list_);
  }
}

TEST_F(SpriteLayoutTest, BuildingAgainWithoutClearAddsASecondSet) {
  // The menu's first node goes in front of the list, the rest behind.
  Build(MODE_TITLE_MENU);
  const std::vector<CSpriteNode*> first = Nodes();
  Build(MODE_TITLE_MENU);
  const std::vector<CSpriteNode*> both = Nodes();
  ASSERT_EQ(both.size(), 20u);
  EXPECT_EQ(both[1], first[0]);
  for (size_t i = 1; i < first.size(); i++) EXPECT_EQ(both[i + 1], first[i]);
  EXPECT_EQ(both[0]->m_pfnUpdate, SpriteStay);
  EXPECT_EQ(both[11]->m_pfnUpdate, SpriteStay);
  EXPECT_EQ(both[19]->m_pfnUpdate, TitleSlideIn);

  // Clear leaves the sentinels: the list takes a new layout.
  layout_.Clear(&list_);
  EXPECT_EQ(list_.m_pHead->m_pNext, list_.m_pTail);
  Build(MODE_SETTING_START);
  EXPECT_EQ(Nodes().size(), 3u);
}

TEST_F(SpriteLayoutTest, MenuItemsSlideInOneAfterAnother) {
  Build(MODE_TITLE_MENU);
  std::vector<CSpriteNode*> items;
  for (CSpriteNode* p : Nodes()) {
    if (p->m_pfnUpdate == TitleSlideIn) items.push_back(p);
  }
  ASSERT_EQ(items.size(), 4u);
  for (int nFrame = 1; nFrame <= 60; nFrame++) {
    Frame();
    for (int i = 0; i < 4; i++) {
      const int nArrive = 22 + 10 * i;
      if (nFrame < nArrive) {
        EXPECT_LT(items[i]->m_fX, 110.0f) << "item " << i << " frame " << nFrame;
      } else {
        EXPECT_EQ(items[i]->m_fX, 110.0f) << "item " << i << " frame " << nFrame;
      }
      EXPECT_EQ(items[i]->m_nAlpha, 200);
    }
  }
}

TEST_F(SpriteLayoutTest, MenuCursorAndCaptionFollowTheSelectedItem) {
  Build(MODE_TITLE_MENU);
  g_GameState.SetTitleMode(0);
  CSpriteNode* cursor = NodeWith(TitleCursorMove);
  CSpriteNode* caption = NodeWith(TitleMenuItemMove);

  // It opens from nothing to 1.2 wide, and pulses in red between bounds.
  int nMinRed = 255, nMaxRed = 0;
  for (int i = 0; i < 120; i++) {
    Frame();
    nMinRed = std::min(nMinRed, cursor->m_nRed);
    nMaxRed = std::max(nMaxRed, cursor->m_nRed);
  }
  EXPECT_EQ(cursor->m_fX, 105.0f);
  EXPECT_EQ(cursor->m_fY, 150.0f);
  EXPECT_EQ(cursor->m_fScaleX, 1.2f);
  EXPECT_NEAR(cursor->m_fScaleY, 1.92f, 0.1f);
  EXPECT_GE(nMinRed, 26);
  EXPECT_LE(nMinRed, 30);
  EXPECT_GE(nMaxRed, 234);
  ExpectRect(caption, SPRITE_RECT_CAPTION);

  // Every item, the wrap from 3 to 0 included, as the title sets the index.
  for (int nIndex : {1, 2, 3, 0}) {
    g_GameState.SetTitleMode(nIndex);
    Frame({DIK_DOWN});
    EXPECT_EQ(cursor->m_fY, 150.0f + 50.0f * nIndex);
    EXPECT_EQ(cursor->m_fScaleX, 0.0f) << "a fresh move opens it again";
    ExpectRect(caption, SPRITE_RECT_CAPTION + nIndex);
    Frame();
  }
  // Down held: not fresh, the cursor goes on opening.
  Frame({DIK_DOWN});
  Frame({DIK_DOWN});
  EXPECT_GT(cursor->m_fScaleX, 0.0f);
  // Up pressed while Down was down in the last frame: the pair is not fresh.
  const float fScale = cursor->m_fScaleX;
  Frame({DIK_DOWN, DIK_UP});
  EXPECT_GT(cursor->m_fScaleX, fScale);
  // An intro page's index has no caption: the last one stays.
  g_GameState.SetTitleMode(-1);
  Frame();
  ExpectRect(caption, SPRITE_RECT_CAPTION);
}

TEST_F(SpriteLayoutTest, ContinueWindowOpensThenClosesInWidthIntoContinueEnd) {
  Build(MODE_BATTLE_LOAD);
  CSpriteNode* window = NodeWith(ContinueWindowMove);
  g_GameState.SetMode(MODE_BATTLE);
  Frames(5);
  EXPECT_EQ(window->m_fScaleX, 0.0f);

  g_GameState.SetMode(MODE_CONTINUE);
  Frame();
  EXPECT_EQ(window->m_fScaleX, 10.0f);
  EXPECT_EQ(window->m_fScaleY, 9.5f);
  Frames(100);
  EXPECT_EQ(window->m_fScaleX, 730.0f);
  EXPECT_EQ(window->m_fScaleY, 470.0f);

  // 730 - 24 x 30 = 10; the 25th frame goes below 0.
  g_GameState.SetMode(MODE_CONTINUE_DECIDED);
  Frames(24);
  EXPECT_EQ(window->m_fScaleX, 10.0f);
  EXPECT_EQ(window->m_fScaleY, 470.0f);
  EXPECT_EQ(g_GameState.GetMode(), MODE_CONTINUE_DECIDED);
  Frame();
  EXPECT_EQ(g_GameState.GetMode(), MODE_CONTINUE_END);
  EXPECT_EQ(window->m_fScaleX, 0.0f);
  EXPECT_EQ(window->m_fScaleY, 470.0f);
}

TEST_F(SpriteLayoutTest, ContinuePromptFadesInAndItsCursorFollowsTheChoice) {
  Build(MODE_BATTLE_LOAD);
  CSpriteNode* plate = NodeWith(ResultPlateMove);
  CSpriteNode* choices = NodeWith(ContinueFadeIn);
  CSpriteNode* cursor = NodeWith(ContinueCursorMove);
  Frame();
  // Nothing shows during the fight; the cursor adds from the first frame.
  EXPECT_EQ(plate->m_nAlpha, 0);
  EXPECT_EQ(choices->m_nAlpha, 0);
  EXPECT_EQ(cursor->m_nAlpha, 0);
  EXPECT_EQ(cursor->m_nBlendMode, 1);
  EXPECT_EQ(plate->m_fTop, 0.0f);

  g_GameState.SetMode(MODE_CONTINUE);
  Frames(10);
  EXPECT_EQ(plate->m_nAlpha, 50);
  EXPECT_EQ(choices->m_nAlpha, 20);
  EXPECT_EQ(cursor->m_nAlpha, 20);
  Frames(200);
  EXPECT_EQ(plate->m_nAlpha, 250);
  EXPECT_EQ(choices->m_nAlpha, 250);
  EXPECT_EQ(cursor->m_nAlpha, 250);
  for (int nChoice : {1, 0, 1}) {
    g_GameState.SetChoice(nChoice);
    Frame();
    EXPECT_EQ(cursor->m_fX, 105.0f);
    EXPECT_EQ(cursor->m_fY, nChoice == 0 ? 205.0f : 335.0f);
  }

  // The result plate: its lower half when the opponent fell and the player
  // stands; both below 0 is a defeat.
  const struct {
    int nPlayer, nEnemy;
    float fTop;
  } cases[] = {{0, -1, 32}, {500, -100, 32}, {-1, 500, 0}, {-1, -1, 0}, {1000, 0, 0}};
  for (const auto& c : cases) {
    plate->SetSrcRect(0, 0, 256, 32);
    player_.SetHP(c.nPlayer);
    enemy_.SetHP(c.nEnemy);
    Frame();
    EXPECT_EQ(plate->m_fTop, c.fTop) << c.nPlayer << " " << c.nEnemy;
    EXPECT_EQ(plate->m_fBottom, c.fTop + 32);
  }
}

TEST_F(SpriteLayoutTest, DigitsShowTheLastDigitOfEachDamageCount) {
  Build(MODE_BATTLE_LOAD);
  CSpriteNode* mine = NodeWith(PlayerDigitMove);
  CSpriteNode* theirs = NodeWith(EnemyDigitMove);
  const struct {
    DWORD dwCount;
    int nDigit;
  } cases[] = {{0, 0}, {7, 7}, {12, 2}, {1009, 9}, {0xFFFFFFFF, 5}};
  for (const auto& c : cases) {
    player_.SetDamCnt(c.dwCount);
    enemy_.SetDamCnt(c.dwCount + 1);
    Frame();
    ExpectRect(mine, SPRITE_RECT_DIGIT + c.nDigit);
    ExpectRect(theirs, SPRITE_RECT_DIGIT + (int)((c.dwCount + 1) % 10));
  }
  // Digits 0 to 4 are 16 texels wide, 5 to 9 are 24.
  EXPECT_EQ(g_SpriteRects[SPRITE_RECT_DIGIT + 4][2] - g_SpriteRects[SPRITE_RECT_DIGIT + 4][0], 16.0f);
  EXPECT_EQ(g_SpriteRects[SPRITE_RECT_DIGIT + 5][2] - g_SpriteRects[SPRITE_RECT_DIGIT + 5][0], 24.0f);
  EXPECT_EQ(g_SpriteRects[SPRITE_RECT_DIGIT + 9][0], 224.0f);

  // No characters (before a battle has made them): the digits stay.
  g_GameState.m_pPlayer = NULL;
  g_GameState.m_pEnemy = NULL;
  Frame();
  ExpectRect(mine, SPRITE_RECT_DIGIT + 5);
}

TEST_F(SpriteLayoutTest, StartPlateFadesInAndOutAndLeavesTheList) {
  Build(MODE_BATTLE_LOAD);
  CSpriteNode* plate = NodeWith(StartPlateMove);
  CSpriteNode* digit = NodeWith(PlayerDigitMove);
  g_GameState.SetMode(MODE_BATTLE_START);
  Frames(100);
  EXPECT_EQ(plate->m_nAlpha, 100);
  Frames(50);  // count 150: held at 149
  EXPECT_EQ(plate->m_nAlpha, 149);
  // From count 151 down by 4: 149 - 38 x 4 < 0 at count 188.
  Frames(37);
  EXPECT_EQ(plate->m_nAlpha, 1);
  ASSERT_EQ(Nodes().size(), 10u);
  // Removed in the pass of that frame; the nodes behind it are still run.
  player_.SetDamCnt(3);
  Frame();
  EXPECT_EQ(Nodes().size(), 9u);
  ExpectRect(digit, SPRITE_RECT_DIGIT + 3);
  for (CSpriteNode* p : Nodes()) EXPECT_NE(p->m_pfnUpdate, StartPlateMove);
}

TEST_F(SpriteLayoutTest, StartPlateCountRunsOnlyInTheStartMode) {
  const struct {
    int nStartFrames;
    bool bRemoved;
  } cases[] = {{140, false}, {160, true}};
  for (const auto& c : cases) {
    Build(MODE_BATTLE_LOAD);
    g_GameState.SetMode(MODE_BATTLE_START);
    Frames(c.nStartFrames);
    // The fight begins: a plate past count 150 goes on fading, one short of
    // it stays as it is.
    g_GameState.SetMode(MODE_BATTLE);
    Frames(200);
    bool bFound = false;
    for (CSpriteNode* p : Nodes()) bFound |= p->m_pfnUpdate == StartPlateMove;
    EXPECT_EQ(bFound, !c.bRemoved) << c.nStartFrames;
    layout_.Clear(&list_);
  }
}

TEST_F(SpriteLayoutTest, LevelPanelOpensInTheLevelStepAndItsCursorFollowsTheLevel) {
  Build(MODE_SETTING_START);
  CSpriteNode* dark = NodeWith(LevelPanelFade);
  CSpriteNode* panel = NodeWith(LevelPanelScale);
  CSpriteNode* cursor = NodeWith(LevelCursorMove);
  g_GameState.SetMode(MODE_SELECT_TYPE);
  g_GameState.SetLevel(0);
  Frames(3);
  EXPECT_EQ(panel->m_fScaleX, 0.0f);
  EXPECT_EQ(dark->m_nAlpha, 0);
  EXPECT_EQ(cursor->m_nAlpha, 0);
  EXPECT_EQ(cursor->m_fY, 130.0f);

  g_GameState.SetMode(MODE_SELECT_LEVEL);
  Frames(5);
  EXPECT_NEAR(panel->m_fScaleX, 0.5f, 1e-5);
  EXPECT_EQ(dark->m_nAlpha, 40);
  EXPECT_EQ(cursor->m_nAlpha, 40);
  Frames(40);
  EXPECT_EQ(panel->m_fScaleX, 1.0f);
  EXPECT_EQ(panel->m_fScaleY, 1.0f);
  EXPECT_EQ(dark->m_nAlpha, 120);
  EXPECT_EQ(cursor->m_nAlpha, 255);

  // Levels 0 to 2, wrapping as the setting scene steps them; any other
  // level leaves the cursor where it was.
  const struct {
    int nLevel;
    float fY;
  } levels[] = {{2, 380}, {0, 130}, {1, 250}, {2, 380}, {3, 380}, {-1, 380}, {0, 130}};
  for (const auto& l : levels) {
    g_GameState.SetLevel(l.nLevel);
    Frame();
    EXPECT_EQ(cursor->m_fX, 130.0f);
    EXPECT_EQ(cursor->m_fY, l.fY) << "level " << l.nLevel;
  }

  // Backing out closes it again.
  g_GameState.SetMode(MODE_SELECT_SHOT);
  Frames(40);
  EXPECT_EQ(panel->m_fScaleX, 0.0f);
  EXPECT_EQ(dark->m_nAlpha, 0);
  EXPECT_EQ(cursor->m_nAlpha, 0);
}

TEST_F(SpriteLayoutTest, SpinAndScrollMoveTheirNodes) {
  Build(MODE_TITLE_MENU);
  CSpriteNode* emblem = NodeWith(SpriteSpin);
  Frames(10);
  EXPECT_NEAR(emblem->m_fRotation, 4.0f, 1e-4);

  CSpriteNode* p = list_.CreateAfterEqual(1);
  p->m_pfnUpdate = SpriteScrollX;
  p->m_pState = &g_GameState;
  p->SetScroll(796.0f);
  Frame();
  EXPECT_EQ(p->m_fScroll, 798.0f);
  EXPECT_EQ(p->m_matWorld._41, 798.0f);
  Frame();
  EXPECT_EQ(p->m_fScroll, -32.0f);
  EXPECT_EQ(p->m_matWorld._41, -32.0f);
}

// The draw pass on the null device: what reaches the sprite, in list order.
class SpriteLayoutDraw : public SpriteLayoutTest {
 protected:
  struct Quad {
    float left, top, right, bottom;
    D3DCOLOR color;
    DWORD dwDestBlend;
  };
  std::vector<Quad> Draw() {
    platform::d3d9::NullLog* log = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
    log->Clear();
    gametest::SpriteFrame([this] {
      layout_.Draw(&list_);
      // The sprite's End puts back the states of its Begin.
      g_Direct3D.m_pDevice->GetRenderState(D3DRS_DESTBLEND, &m_dwBlendAfter);
    });
    std::vector<Quad> quads;
    for (const auto& d : log->draws) {
      for (UINT i = 0; i + 3 < d.vertexCount; i += 4) {
        Quad q{1e9f, 1e9f, -1e9f, -1e9f, 0, d.RenderState(D3DRS_DESTBLEND)};
        for (UINT k = i; k < i + 4; k++) {
          struct V {
            float x, y, z;
            D3DCOLOR c;
          } v = d.Vertex<V>(k);
          q.left = std::min(q.left, v.x), q.right = std::max(q.right, v.x);
          q.top = std::min(q.top, v.y), q.bottom = std::max(q.bottom, v.y);
          q.color = v.c;
        }
        quads.push_back(q);
      }
    }
    return quads;
  }
  static void ExpectQuad(const Quad& q, float l, float t, float r, float b) {
    EXPECT_NEAR(q.left, l, 1e-3);
    EXPECT_NEAR(q.top, t, 1e-3);
    EXPECT_NEAR(q.right, r, 1e-3);
    EXPECT_NEAR(q.bottom, b, 1e-3);
  }
  DWORD m_dwBlendAfter = 0;
};

TEST_F(SpriteLayoutDraw, IntroPagesAreCentredOnTheScreen) {
  Build(MODE_TITLE_INTRO1);
  std::vector<Quad> q = Draw();
  ASSERT_EQ(q.size(), 1u);
  ExpectQuad(q[0], 272, 268, 528, 332);
  EXPECT_EQ(q[0].color, 0xFFFFFFFFu);
  layout_.Clear(&list_);
  Build(MODE_TITLE_INTRO2);
  q = Draw();
  ASSERT_EQ(q.size(), 1u);
  ExpectQuad(q[0], 144, 172, 656, 428);
}

TEST_F(SpriteLayoutDraw, MenuDrawsEveryNodeInListOrder) {
  Build(MODE_TITLE_MENU);
  g_GameState.SetTitleMode(2);
  Frames(60);
  const std::vector<Quad> q = Draw();
  ASSERT_EQ(q.size(), 10u);
  ExpectQuad(q[0], 0, 0, 192, 32);    // the header strip, at the corner
  ExpectQuad(q[1], 10, 0, 210, 600);  // left band: a 512 texture scaled 200 x 600
  EXPECT_EQ(q[1].color >> 24, 90u);
  EXPECT_NEAR(q[4].left + q[4].right, 210.0f, 1e-3);  // cursor on item 2
  EXPECT_NEAR(q[4].top + q[4].bottom, 500.0f, 1e-3);
  ExpectQuad(q[5], 304, 533, 496, 557);  // caption of item 2, 1.5 times
  ExpectQuad(q[6], 38, 134, 182, 166);   // item 0 at x 110
  ExpectQuad(q[9], 47, 284, 173, 316);   // item 3
  for (const Quad& x : q) EXPECT_EQ(x.dwDestBlend, (DWORD)D3DBLEND_INVSRCALPHA);
}

TEST_F(SpriteLayoutDraw, BlendAndDrawModesAreTakenPerNode) {
  Build(MODE_BATTLE_LOAD);
  g_GameState.SetMode(MODE_CONTINUE);
  Frames(30);
  std::vector<Quad> q = Draw();
  // The label of battle slot 0 has no texture and draws nothing.
  ASSERT_EQ(q.size(), 9u);
  ExpectQuad(q[0], 288, 10, 800, 42);
  ExpectQuad(q[1], 10, 568, 522, 600);
  // The continue cursor alone adds; the pass ends in alpha blending.
  for (size_t i = 0; i < q.size(); i++) {
    EXPECT_EQ(q[i].dwDestBlend, i == 5 ? (DWORD)D3DBLEND_ONE : (DWORD)D3DBLEND_INVSRCALPHA) << i;
  }
  ExpectQuad(q[5], 105, 205, 617, 717);
  EXPECT_EQ(m_dwBlendAfter, (DWORD)D3DBLEND_INVSRCALPHA);

  // A draw mode outside 0 to 3 draws nothing; the rest still draw.
  for (CSpriteNode* p : Nodes()) {
    if (p->m_pfnUpdate == ContinueWindowMove) p->SetDrawMode(4);
  }
  q = Draw();
  EXPECT_EQ(q.size(), 8u);

  // Alpha blending is back after the pass even when the last node adds.
  Nodes().back()->SetBlendMode(1);
  q = Draw();
  EXPECT_EQ(q.back().dwDestBlend, (DWORD)D3DBLEND_ONE);
  EXPECT_EQ(m_dwBlendAfter, (DWORD)D3DBLEND_INVSRCALPHA);
}

TEST_F(SpriteLayoutDraw, ClearEmptiesTheListWithOrWithoutTheSprite) {
  Build(MODE_BATTLE_LOAD);
  layout_.Clear(&list_);
  EXPECT_EQ(list_.m_pHead->m_pNext, list_.m_pTail);
  Build(MODE_TITLE_MENU);
  ID3DXSprite* pSprite = g_Direct3D.m_pSprite;
  g_Direct3D.m_pSprite = NULL;
  layout_.Clear(&list_);
  layout_.Draw(&list_);
  g_Direct3D.m_pSprite = pSprite;
  EXPECT_EQ(list_.m_pHead->m_pNext, list_.m_pTail);
  EXPECT_TRUE(Draw().empty());
}

}  // namespace
