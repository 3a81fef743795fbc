// A fight on the data tree, drawn by the OpenGL device and read back: the
// magic circles lie under the fighters, a shot, a hit effect and a beam
// burst show where the camera puts them, and the HP gauges follow the hit
// points. Each check compares two draws of the same moment that differ by
// one thing, so what the backdrop and the models draw cancels out.
#include <gtest/gtest.h>

#include <dinput.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "game/game_device.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "objects/particleprocs.h"
#include "scene/battle.h"
#include "scene/battledraw.h"
#include "scene/title.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

// Where two frames differ by more than a little: how many pixels, their
// centre and their horizontal and vertical extent.
struct Change {
  int n = 0;
  float cx = 0, cy = 0;
  int left = 800, right = -1, top = 600, bottom = -1;
};

Change Compare(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b, int nThreshold = 24) {
  Change c;
  double sx = 0, sy = 0;
  for (int y = 0; y < 600; y++) {
    for (int x = 0; x < 800; x++) {
      const D3DCOLOR p = a[y * 800 + x], q = b[y * 800 + x];
      int d = 0;
      for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
      if (d <= nThreshold) continue;
      c.n++;
      sx += x;
      sy += y;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
      c.top = std::min(c.top, y);
      c.bottom = std::max(c.bottom, y);
    }
  }
  if (c.n) {
    c.cx = float(sx / c.n);
    c.cy = float(sy / c.n);
  }
  return c;
}

class FightPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) GTEST_SKIP() << "no OpenGL context";
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    m_saved = saved;
    ASSERT_EQ(chdir(DATA_TREE_DIR), 0);
    // As the title's load step leaves it; the player of type 1 holds nothing,
    // so no weapon trail moves between two draws.
    g_GameState.m_Emitter.m_pOwner = &g_GameState;
    g_GameState.SetMyType(1);
    g_GameState.SetShotMode(0);
    g_GameState.SetLevel(0);
    g_App.m_pfnScene = BattleLoad;
    Frame();
    Frame();
    ASSERT_EQ(g_App.m_pfnScene, BattleMain);
    for (int i = 0; i < 400 && g_GameState.GetMode() != MODE_BATTLE; i++) {
      Frame(g_GameState.GetMode() == MODE_BATTLE_TALK && i % 2 ? DIK_SPACE : 0);
    }
    ASSERT_EQ(g_GameState.GetMode(), MODE_BATTLE);
    // The opponent stands and fires nothing; both are placed, and a frame
    // brings the camera, the circles and the gauges after them.
    g_AiEnabled = 0;
    Player()->m_nNowAct = Enemy()->m_nNowAct = 3;
    g_BulletManager.Clear(&g_BulletList);
    g_LaserManager.Clear(&g_LaserList);
    Place(Player(), -5.0f, -3.0f);
    Place(Enemy(), 6.0f, 4.0f);
    Frame();
    g_BulletManager.Clear(&g_BulletList);
    g_LaserManager.Clear(&g_LaserList);
    // The models move on with every draw; the checks need two draws alike.
    Player()->m_bActive = Enemy()->m_bActive = 0;
  }
  void TearDown() override {
    if (m_pArena) g_GameState.m_StageObj[1].m_pMesh = m_pArena;
    g_AiEnabled = 1;
    if (g_App.m_pfnScene == BattleMain) {
      g_App.m_pfnNextScene = TitleLoad;
      BattleExit();
    }
    g_GameState.m_Emitter.m_pOwner = nullptr;
    if (!m_saved.empty() && chdir(m_saved.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_saved;
    if (m_hWnd) gametest::CloseGameDevice(m_hWnd);
  }

  static CBattleChara* Player() { return g_GameState.m_pPlayer; }
  static CBattleChara* Enemy() { return g_GameState.m_pEnemy; }
  static void Place(CBattleChara* p, float x, float z) {
    p->SetIdentity();
    p->Translate(x, 0.0f, z);
    p->StoreOldMatrix();
  }
  static void Frame(int nKey = 0) {
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    if (nKey) g_Keyboard.m_byKey[nKey] = 0x80;
    g_App.m_nFrame++;
    g_App.m_pfnScene();
  }
  // The 3-D pass of the moment as it stands, drawn on its own and read back.
  static std::vector<D3DCOLOR> Draw() {
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    d->BeginScene();
    d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawBattle();
    d->EndScene();
    return gametest::ReadBackBuffer();
  }
  // Where the frame's camera puts a world point.
  static D3DXVECTOR2 Screen(const D3DXVECTOR3& v) {
    const D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &v, &vp, &g_GameState.m_matProj, &g_GameState.m_matView, &identity);
    return D3DXVECTOR2(out.x, out.y);
  }
  // The point fHeight above (below) where the character stands.
  static D3DXVECTOR3 Feet(CBattleChara* p, float fHeight) {
    return D3DXVECTOR3(p->m_matWorld._41, fHeight, p->m_matWorld._43);
  }
  // The arena ring is not drawn until the test ends.
  void DetachArena() {
    m_pArena = g_GameState.m_StageObj[1].m_pMesh;
    g_GameState.m_StageObj[1].m_pMesh = nullptr;
  }
  static void Remove(ParticleProc pfn) {
    for (CParticle* p = g_ParticleList.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
      if (p->m_pfnUpdate == pfn) {
        g_ParticleList.Delete(p);
        return;
      }
    }
    ADD_FAILURE() << "no such particle";
  }
  static void ExpectAround(const Change& c, const D3DXVECTOR2& at, float fReach) {
    EXPECT_GT(c.n, 50);
    EXPECT_NEAR(c.cx, at.x, fReach);
    EXPECT_NEAR(c.cy, at.y, fReach);
  }

  HWND m_hWnd = NULL;
  std::string m_saved;
  CStaticMesh* m_pArena = nullptr;
};

TEST_F(FightPixels, TheMagicCirclesLieUnderTheFighters) {
  // The tree's arena has a floor, which hides the player's circle 2.4
  // below the ground: without the arena both show.
  DetachArena();
  const D3DXVECTOR2 player = Screen(Feet(Player(), -2.4f)), enemy = Screen(Feet(Enemy(), 0.0f));
  ASSERT_GT(std::hypot(player.x - enemy.x, player.y - enemy.y), 150.0f);
  const std::vector<D3DCOLOR> both = Draw();
  Remove(PlayerCircleSpin);
  const std::vector<D3DCOLOR> enemyOnly = Draw();
  Remove(EnemyCircleSpin);
  const std::vector<D3DCOLOR> none = Draw();
  const Change mine = Compare(both, enemyOnly), theirs = Compare(enemyOnly, none);
  {
    SCOPED_TRACE("the player's");
    ExpectAround(mine, player, 10.0f);
  }
  {
    SCOPED_TRACE("the opponent's");
    ExpectAround(theirs, enemy, 10.0f);
    // The opponent's is the larger: 5.2 across against 3.6.
    EXPECT_GT(theirs.right - theirs.left, mine.right - mine.left);
  }
}

TEST_F(FightPixels, ShotsEffectsAndBeamsShowWhereTheyAre) {
  const std::vector<D3DCOLOR> before = Draw();
  // A shot of the opponent's at a point between the two.
  D3DXMATRIX at;
  D3DXMatrixTranslation(&at, 1.0f, 1.0f, 0.0f);
  g_BulletManager.FireEnemyPattern(&g_BulletList, &g_LaserList, &at, &g_GameState, ESHOT_AIM);
  {
    SCOPED_TRACE("a shot");
    ExpectAround(Compare(before, Draw()), Screen(D3DXVECTOR3(1.0f, 1.0f, 0.0f)), 6.0f);
  }
  g_BulletManager.Clear(&g_BulletList);

  // A big hit at the opponent, a few frames on.
  g_BulletManager.SpawnEffect(&g_BulletList, &g_LaserList, &Enemy()->m_matWorld, &g_GameState,
                              EFFECT_BIG_HIT);
  for (int i = 0; i < 3; i++) g_BulletManager.Update(&g_BulletList);
  {
    SCOPED_TRACE("a hit effect");
    const D3DXVECTOR3 v(Enemy()->m_matWorld._41, Enemy()->m_matWorld._42, Enemy()->m_matWorld._43);
    ExpectAround(Compare(before, Draw()), Screen(v), 20.0f);
  }
  g_BulletManager.Clear(&g_BulletList);

  // A beam burst all round the player, grown for 20 frames: it reaches
  // out on every side of the player, beginning 5 off.
  g_BulletManager.FirePattern(&g_BulletList, &g_LaserList, &Player()->m_matOld, &g_GameState,
                              SHOT_BEAM_BURST);
  for (int i = 0; i < 20; i++) g_BulletManager.Update(&g_BulletList);
  SCOPED_TRACE("a beam burst");
  const D3DXVECTOR2 p = Screen(Feet(Player(), 0.0f));
  const Change c = Compare(before, Draw());
  EXPECT_GT(c.n, 5000);
  EXPECT_LT(c.left, p.x - 100);
  EXPECT_GT(c.right, p.x + 100);
  EXPECT_LT(c.top, p.y - 100);
  EXPECT_GT(c.bottom, p.y + 100);
}

TEST_F(FightPixels, TheHpGaugesFollowTheHitPoints) {
  DetachArena();
  // The lit length of a gauge: its bright pixels in the band it runs along
  // that are far from grey (the clouds behind) and from blue (its frame).
  struct Bar {
    int left = 800, right = -1;
    int Length() const { return right - left + 1; }
  };
  auto Gauges = [](int nPlayer, int nEnemy, Bar* pPlayer, Bar* pEnemy) {
    Player()->SetHP(nPlayer);
    Enemy()->SetHP(nEnemy);
    g_GameState.m_Emitter.UpdateList(&g_ParticleList, PGROUP_SUB);
    const std::vector<D3DCOLOR> px = Draw();
    for (int y = 0; y < 600; y++) {
      Bar* pBar = y < 60 ? pEnemy : y >= 540 ? pPlayer : nullptr;
      if (!pBar) continue;
      for (int x = 0; x < 800; x++) {
        const D3DCOLOR c = px[y * 800 + x];
        const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        if (hi <= 120 || hi - lo <= 60 || b + 60 > hi) continue;
        pBar->left = std::min(pBar->left, x);
        pBar->right = std::max(pBar->right, x);
      }
    }
  };
  Bar playerFull, enemyFull, playerHalf, enemyQuarter, playerNone, enemyNone;
  Gauges(1000, 1000, &playerFull, &enemyFull);
  Gauges(500, 250, &playerHalf, &enemyQuarter);
  Gauges(0, 0, &playerNone, &enemyNone);
  // Full, each runs a good part of the screen's width, from a fixed left
  // end; none is left at 0 hit points.
  EXPECT_GT(enemyFull.Length(), 300);
  EXPECT_GT(playerFull.Length(), 300);
  EXPECT_NEAR(float(enemyQuarter.Length()) / float(enemyFull.Length()), 0.25f, 0.03f);
  EXPECT_NEAR(float(playerHalf.Length()) / float(playerFull.Length()), 0.5f, 0.03f);
  EXPECT_NEAR(enemyQuarter.left, enemyFull.left, 3);
  EXPECT_NEAR(playerHalf.left, playerFull.left, 3);
  EXPECT_EQ(enemyNone.right, -1);
  EXPECT_EQ(playerNone.right, -1);
}

}  // namespace
