// The weapon trail on the OpenGL device, drawn with the render states the
// battle gives it and read back: the band of a swing lies where the camera
// puts the hand's path, between the tip and the inner points, fades from the
// newest position to the oldest and across its width, and each strip adds
// up three times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chara/cbattlechara.h"
#include "game/game_device.h"

namespace {

const float kStep = 15.0f * 0.017453292f;  // the hand turns 15 degrees a frame
const int kTrailSlot = 30;

class WeaponTrailPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd))
      GTEST_SKIP() << "no OpenGL context can be made here";
    g_App.m_ppTexture[kTrailSlot] = gametest::MakeTexture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    for (int i = 0; i < 9; i++) m_List.CreateAfterEqual(1);
    // A swing about the character's vertical axis, newest frame at angle 0.
    int n = 0;
    for (CTrailFrame* p = m_List.m_pHead; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext)
      D3DXMatrixRotationY(&p->m_matOld, (float)n++ * kStep);
  }
  void TearDown() override {
    m_List.DeleteAll();
    gametest::CloseGameDevice(m_hWnd);
  }

  // Looking straight down on the swing, as the battle's pass draws it.
  std::vector<D3DCOLOR> Frame() {
    const D3DXVECTOR3 eye(0, 12, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&m_matProj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 100.0f);
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    d->BeginScene();
    d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->SetTransform(D3DTS_VIEW, &m_matView);
    d->SetTransform(D3DTS_PROJECTION, &m_matProj);
    g_Direct3D.SetAddBlend();
    g_Direct3D.SetFogEnable(0);
    g_Direct3D.SetLighting(0);
    g_Direct3D.SetZWriteEnable(0);
    g_Direct3D.SetCullNone();
    m_Chara.DrawWeaponTrail(&m_List);
    g_Direct3D.SetCullCCW();
    d->EndScene();
    return gametest::ReadBackBuffer();
  }
  // The pixel of the point at fRadius along the hand's Z axis, fPosition
  // frames back along the swing (fractions lie between two positions).
  POINT Project(float fPosition, float fRadius) const {
    const float a = fPosition * kStep;
    return gametest::ProjectToPixel(D3DXVECTOR3(fRadius * std::sin(a), 0.0f, fRadius * std::cos(a)),
                                    m_matView, m_matProj);
  }
  static int Grey(const std::vector<D3DCOLOR>& p, POINT pt) { return gametest::Grey(p, pt); }

  HWND m_hWnd = NULL;
  CBattleChara m_Chara;
  CTrailFrameList m_List;
  D3DXMATRIX m_matView, m_matProj;
};

TEST_F(WeaponTrailPixels, TheBandOfASwingLiesOnItsPathAndFadesWithAgeAndAcrossItsWidth) {
  const std::vector<D3DCOLOR> p = Frame();
  // Inner radius of the band halfway between positions n and n + 1.
  const auto Inner = [](int n) { return 0.28f * ((float)n + 2.5f); };
  // Halfway across its width the additive white is (1/2)^2 of the segment's
  // alpha, three times over: 3 x 203 / 4 for the third segment, 3 x 127 / 4
  // for the sixth (drawn once they would be 51 and 32).
  const int nThird = Grey(p, Project(2.5f, (Inner(2) + 2.8f) / 2));
  const int nSixth = Grey(p, Project(5.5f, (Inner(5) + 2.8f) / 2));
  EXPECT_NEAR(nThird, 152, 20);
  EXPECT_NEAR(nSixth, 95, 20);
  // The newest segment near its tip edge saturates; near the inner edge the
  // band is clear.
  EXPECT_GE(Grey(p, Project(0.5f, 2.7f)), 250);
  EXPECT_LT(Grey(p, Project(2.5f, Inner(2) + 0.08f)), 30);
  // Nothing beyond the tip, inside the inner edge, or past the ninth
  // position (the tenth only bends the curve), nor at the pivot.
  EXPECT_EQ(Grey(p, Project(2.5f, 3.1f)), 0);
  EXPECT_EQ(Grey(p, Project(2.5f, Inner(2) - 0.3f)), 0);
  EXPECT_EQ(Grey(p, Project(8.6f, 2.7f)), 0);
  EXPECT_EQ(Grey(p, Project(-0.5f, 2.6f)), 0);
  EXPECT_EQ(Grey(p, POINT{400, 300}), 0);
}

}  // namespace
