// Attack patterns run by the bullet and laser passes for a number of
// frames on the OpenGL device and read back: the player's beam burst lies
// as a star of beams around the player, a ring of the opponent's lasers as
// ribbons from the source, each where the camera puts it and nothing in
// the gaps between.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "game/game_device.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

// Looking straight down on the arena's centre.
const D3DXVECTOR3 kEye(0.0f, 60.0f, 0.0f);

class ShotPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
    // The texture slots stay empty: the quads and bands show their
    // vertex colours alone.
    g_GameState.m_pPlayer = &m_Player;
    g_GameState.m_pEnemy = nullptr;
    g_GameState.m_pBulletManager = &g_BulletManager;
    g_GameState.m_pBulletList = &m_Bullets;
    g_GameState.m_pLaserList = &m_Lasers;
    g_GameState.m_nBattleFrame = 1;  // no sparkles from the emitters
    m_Player.m_uKey = 1;
    const D3DXVECTOR3 at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&g_GameState.m_matView, &kEye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&g_GameState.m_matProj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 200.0f);
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    g_Camera.m_matWorld._41 = kEye.x;
    g_Camera.m_matWorld._42 = kEye.y;
    g_Camera.m_matWorld._43 = kEye.z;
  }
  void TearDown() override {
    g_BulletManager.Clear(&m_Bullets);
    g_LaserManager.Clear(&m_Lasers);
    g_GameState.m_pPlayer = nullptr;
    g_GameState.m_pBulletManager = nullptr;
    g_GameState.m_pBulletList = nullptr;
    g_GameState.m_pLaserList = nullptr;
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    gametest::CloseGameDevice(m_hWnd);
  }

  // nFrames of the passes as the battle runs them; the last one read back.
  std::vector<D3DCOLOR> Run(int nFrames) {
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    for (int i = 0; i < nFrames; i++) {
      g_BulletManager.Update(&m_Bullets);
      g_LaserManager.Update(&m_Lasers);
      d->BeginScene();
      d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      d->SetTransform(D3DTS_VIEW, &g_GameState.m_matView);
      d->SetTransform(D3DTS_PROJECTION, &g_GameState.m_matProj);
      d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      g_Direct3D.SetCullNone();
      g_BulletManager.Draw(&m_Bullets);
      g_LaserManager.Draw(&m_Lasers);
      d->EndScene();
    }
    return gametest::ReadBackBuffer();
  }
  // The grey level at the screen pixel of a point on the ground, r from the
  // origin in the direction of fDegrees.
  static int Ground(const std::vector<D3DCOLOR>& p, float r, float fDegrees) {
    const float a = fDegrees * 0.017453292f;
    const D3DXVECTOR3 v(r * sinf(a), 0.0f, r * cosf(a));
    D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 s;
    D3DXVec3Project(&s, &v, &vp, &g_GameState.m_matProj, &g_GameState.m_matView, &world);
    EXPECT_TRUE(s.x >= 0 && s.x < 800 && s.y >= 0 && s.y < 600);
    return (int)(p[(size_t)s.y * 800 + (size_t)s.x] & 0xFF);
  }

  HWND m_hWnd = NULL;
  CBattleChara m_Player;
  CBulletList m_Bullets;
  CLaserList m_Lasers;
};

TEST_F(ShotPixels, ABeamBurstIsAStarOfBeamsTurningAroundThePlayer) {
  g_BulletManager.FirePattern(&m_Bullets, &m_Lasers, &m_Player.m_matOld, &g_GameState, SHOT_BEAM_BURST);
  // After 20 frames the 20 beams have turned 30 degrees and grown to 10,
  // from 5 out to 15.
  const std::vector<D3DCOLOR> p = Run(20);
  EXPECT_EQ(g_BulletManager.m_nDrawCount, 160);
  for (int k = 0; k < 20; k++) {
    const float a = 30.0f + 18.0f * (float)k;
    SCOPED_TRACE(a);
    EXPECT_GT(Ground(p, 8.0f, a), 200) << "on a beam";
    EXPECT_GT(Ground(p, 13.0f, a), 200);
    EXPECT_EQ(Ground(p, 12.0f, a + 9.0f), 0) << "between two";
    EXPECT_EQ(Ground(p, 18.5f, a), 0) << "past its end, and its sliding emitter's";
  }
  EXPECT_EQ(Ground(p, 2.5f, 0.0f), 0) << "inside the ring the beams start from";
}

TEST_F(ShotPixels, ALaserRingIsTenRibbonsFromTheSourceFadingToTheirTails) {
  D3DXMATRIX source;
  D3DXMatrixIdentity(&source);
  g_BulletManager.FireEnemyPattern(&m_Bullets, &m_Lasers, &source, &g_GameState, ESHOT_LASER_RING10);
  // 20 frames at 0.5 slowing by 0.01: the heads 8.1 out.
  const std::vector<D3DCOLOR> p = Run(20);
  EXPECT_EQ(g_LaserManager.m_nDrawCount, 10);
  for (int k = 0; k < 10; k++) {
    const float a = 36.0f * (float)k;
    SCOPED_TRACE(a);
    const int nHead = Ground(p, 7.5f, a), nTail = Ground(p, 2.5f, a);
    EXPECT_GT(nHead, 150);
    EXPECT_GT(nTail, 0);
    EXPECT_GT(nHead, nTail) << "fading to the tail";
    EXPECT_EQ(Ground(p, 5.0f, a + 18.0f), 0) << "between two";
    EXPECT_EQ(Ground(p, 9.5f, a), 0) << "ahead of its head";
  }
}

}  // namespace
