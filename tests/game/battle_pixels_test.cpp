// The battle on the OpenGL device, read back: the off-screen copy puts each
// texel of the target's 800 x 600 corner on the pixel of the same place,
// under the render states the draw pass leaves; and a battle frame of the
// data tree shows the ring, both characters and the HUD where the camera
// and the layout put them.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "game/game_device.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/cspritelayout.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

// A colour of its own for each texel of the corner that reaches the screen.
D3DCOLOR Pattern(UINT x, UINT y) {
  return 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8);
}

class BattlePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
  }
  void TearDown() override {
    g_App.ReleaseRenderTargets();
    gametest::CloseGameDevice(m_hWnd);
  }

  HWND m_hWnd = NULL;
};

using gametest::ReadBackBuffer;

TEST_F(BattlePixels, CopyPutsEveryTexelOfTheCornerOnItsOwnPixel) {
  IDirect3DDevice9* d = g_Direct3D.m_pDevice;
  g_App.CreateRenderTargets(d);
  ASSERT_NE(g_App.m_pRenderSurface[0], nullptr);

  // The pattern, put into the target the same way the target then reaches
  // the screen: a shift or a scale would show twice.
  IDirect3DTexture9* pPattern = gametest::MakeTexture(1024, 1024, [](int x, int y) { return Pattern(x, y); });
  ASSERT_NE(pPattern, nullptr);

  d->BeginScene();
  d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  IDirect3DSurface9* pBack = NULL;
  IDirect3DSurface9* pDepth = NULL;
  d->GetRenderTarget(0, &pBack);
  d->GetDepthStencilSurface(&pDepth);
  d->SetRenderTarget(0, g_App.m_pRenderSurface[0]);
  d->SetDepthStencilSurface(g_App.m_pDepthStencil);
  const D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
  d->SetViewport(&vp);
  d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  CopyBattleTarget(d, pPattern);
  d->SetRenderTarget(0, pBack);
  d->SetDepthStencilSurface(pDepth);
  pBack->Release();
  pDepth->Release();
  // As the draw pass leaves the device: fog, lighting and depth writes on,
  // alpha blending.
  g_Direct3D.SetFogEnable(1);
  g_Direct3D.SetLighting(1);
  g_Direct3D.SetZWriteEnable(1);
  g_Direct3D.SetAlphaBlend();
  CopyBattleTarget(d, g_App.m_pRenderTexture[0]);
  d->SetTexture(0, NULL);
  d->EndScene();

  const std::vector<D3DCOLOR> p = ReadBackBuffer();
  int nWrong = 0;
  for (UINT y = 0; y < 600; y++) {
    for (UINT x = 0; x < 800; x++) {
      if ((p[y * 800 + x] & 0xFFFFFF) != (Pattern(x, y) & 0xFFFFFF) && ++nWrong <= 3) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << p[y * 800 + x];
      }
    }
  }
  EXPECT_EQ(nWrong, 0);
  pPattern->Release();
}

// Where a world point lands on the 800 x 600 screen.
POINT Project(const D3DXVECTOR3& v) {
  D3DXMATRIX m = g_Camera.m_matView * g_GameState.m_matProj;
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, &v, &m);
  return POINT{LONG((p.x + 1.0f) * 400.0f), LONG((1.0f - p.y) * 300.0f)};
}

// The pixels that differ between two frames.
struct Change {
  int nCount = 0;
  RECT box = {800, 600, -1, -1};
  std::vector<bool> at;
  bool Near(POINT p, int r) const {
    for (int y = std::max(0, int(p.y) - r); y <= std::min(599, int(p.y) + r); y++) {
      for (int x = std::max(0, int(p.x) - r); x <= std::min(799, int(p.x) + r); x++) {
        if (at[y * 800 + x]) return true;
      }
    }
    return false;
  }
};

Change Compare(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b) {
  Change c;
  c.at.assign(800 * 600, false);
  for (int y = 0; y < 600; y++) {
    for (int x = 0; x < 800; x++) {
      if ((a[y * 800 + x] & 0xFFFFFF) == (b[y * 800 + x] & 0xFFFFFF)) continue;
      c.at[y * 800 + x] = true;
      c.nCount++;
      c.box.left = std::min<LONG>(c.box.left, x);
      c.box.top = std::min<LONG>(c.box.top, y);
      c.box.right = std::max<LONG>(c.box.right, x);
      c.box.bottom = std::max<LONG>(c.box.bottom, y);
    }
  }
  return c;
}

// A fight on the data tree brought to a standstill: no particles or shots, only
// the player's control running, both poses frozen; then each part of the frame
// is left out in turn, and what changes must lie where that part stands.
TEST_F(BattlePixels, ADataTreeFrameShowsRingCharactersAndHudWhereTheyStand) {
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(DATA_TREE_DIR);
  g_GameState.m_Emitter.m_pOwner = &g_GameState;
  auto frame = [](std::initializer_list<int> keys = {}) { SceneFrame(keys); };
  g_App.m_pfnScene = BattleLoad;
  frame();
  frame();
  ASSERT_EQ(g_App.m_pfnScene, BattleMain);
  for (int i = 0; i < 40 && g_GameState.GetMode() != MODE_BATTLE_TALK; i++) frame();
  frame();
  frame({DIK_SPACE});
  for (int i = 0; i < 200 && g_GameState.GetMode() != MODE_BATTLE; i++) frame();
  ASSERT_EQ(g_GameState.GetMode(), MODE_BATTLE);

  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  ASSERT_NE(pPlayer->m_pAnimController, nullptr);
  ASSERT_NE(pEnemy->m_pAnimController, nullptr);
  g_GameState.m_Emitter.ClearList(&g_ParticleList);
  g_AiEnabled = 0;
  // As while the conversation runs: only the player's control, so that
  // neither the weapons' aura nor the opponent's behaviour fires.
  g_BattleStep = 1;
  // On one diagonal, near enough for the chase camera to show both and the
  // ring beyond the opponent.
  for (auto [p, x] : {std::pair{pPlayer, -10.0f}, std::pair{pEnemy, 10.0f}}) {
    D3DXMatrixTranslation(&p->m_matWorld, x, 0.0f, x);
    p->StoreOldMatrix();
  }
  for (int i = 0; i < 60; i++) frame();
  for (CBattleChara* p : {pPlayer, pEnemy}) {
    p->UnkeyTracks();
    for (DWORD t = 0; t < 2; t++) p->m_pAnimController->SetTrackSpeed(t, 0.0f);
  }
  for (int i = 0; i < 5; i++) frame();
  // The hand ribbons and whatever was fired move on by themselves.
  g_LaserManager.Clear(&g_LaserList);
  g_BulletManager.Clear(&g_BulletList);

  frame();
  const std::vector<D3DCOLOR> whole = ReadBackBuffer();
  frame();
  ASSERT_EQ(Compare(whole, ReadBackBuffer()).nCount, 0) << "the frame does not stand still";

  auto without = [&](auto hide, auto show) {
    hide();
    frame();
    const Change c = Compare(whole, ReadBackBuffer());
    show();
    frame();
    return c;
  };
  // Where a character and the parasol it may hold can be on the screen.
  auto reach = [](CBattleChara* p) {
    RECT r = {800, 600, -1, -1};
    for (float dx : {-3.5f, 3.5f}) {
      for (float dy : {0.0f, 4.0f}) {
        for (float dz : {-3.5f, 3.5f}) {
          const POINT q = Project(D3DXVECTOR3(p->m_matWorld._41 + dx, dy, p->m_matWorld._43 + dz));
          r.left = std::min(r.left, q.x);
          r.right = std::max(r.right, q.x);
          r.top = std::min(r.top, q.y);
          r.bottom = std::max(r.bottom, q.y);
        }
      }
    }
    return r;
  };
  for (CBattleChara* p : {pPlayer, pEnemy}) {
    SCOPED_TRACE(p == pPlayer ? "player" : "opponent");
    const Change c = without([p] { p->m_bActive = 0; }, [p] { p->m_bActive = 1; });
    const POINT chest = Project(D3DXVECTOR3(p->m_matWorld._41, 1.0f, p->m_matWorld._43));
    const RECT r = reach(p);
    EXPECT_GT(c.nCount, 100);
    EXPECT_TRUE(c.Near(chest, 4)) << chest.x << ", " << chest.y;
    EXPECT_GE(c.box.left, r.left);
    EXPECT_LE(c.box.right, r.right);
    EXPECT_GE(c.box.top, r.top);
    EXPECT_LE(c.box.bottom, r.bottom);
  }
  {
    SCOPED_TRACE("ring");
    CStageObject& ring = g_GameState.m_StageObj[1];
    CStaticMesh* pMesh = ring.m_pMesh;
    const Change c = without([&ring] { ring.m_pMesh = NULL; }, [&ring, pMesh] { ring.m_pMesh = pMesh; });
    EXPECT_GT(c.nCount, 5000);
    // The ring's bands from radius 20.5 to 23, wherever they are on the
    // screen, clear of the characters and the HUD strips.
    const RECT r1 = reach(pPlayer), r2 = reach(pEnemy);
    auto inside = [](const RECT& r, POINT p) {
      return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    };
    int nOnScreen = 0, nSeen = 0;
    for (float fRadius : {20.8f, 21.5f, 22.2f, 22.8f}) {
      for (int a = 0; a < 360; a += 10) {
        const float t = 0.017453292f * (float)a;
        const POINT p = Project(D3DXVECTOR3(fRadius * std::sin(t), 0.0f, fRadius * std::cos(t)));
        if (p.x < 5 || p.x > 794 || p.y < 60 || p.y > 540 || inside(r1, p) || inside(r2, p)) continue;
        nOnScreen++;
        nSeen += c.Near(p, 1);
      }
    }
    EXPECT_GT(nOnScreen, 20);
    EXPECT_EQ(nSeen, nOnScreen);
  }
  {
    SCOPED_TRACE("hud");
    const Change c = without([] { g_BattleLayout.Clear(&g_BattleSprites); },
                             [] { g_BattleLayout.Build(&g_BattleSprites, &g_GameState); });
    EXPECT_GT(c.nCount, 1000);
    // The top strip from (288, 10) and the bottom one from (10, 568).
    EXPECT_TRUE(c.Near(POINT{540, 26}, 10));
    EXPECT_TRUE(c.Near(POINT{260, 584}, 10));
    for (int y = 60; y < 540; y++) {
      for (int x = 0; x < 800; x++) ASSERT_FALSE(c.at[y * 800 + x]) << x << ", " << y;
    }
  }

  g_AiEnabled = 1;
  g_BattleStep = 0;
  g_App.m_pfnNextScene = TitleLoad;
  BattleExit();
  std::filesystem::current_path(start);
}

}  // namespace
