// A ribbon trail drawn by the laser pass on the OpenGL device and read
// back: the band lies where the camera projects the path, faces the eye
// from the side and from above, and fades from head to tail.
#include <gtest/gtest.h>

#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "game/game_device.h"
#include "lib/cdirect3d.h"
#include "shot/clasermanager.h"

namespace {

const float kWidth = 0.3f;
const float kHeight = 1.0f;  // the path runs along x at this height, z = 0

class RibbonPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Switches s;
    s.device = platform::DeviceKind::OpenGL;
    platform::SetSwitchesForTest(s);
    m_hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
    FitWindowToClient(m_hWnd, 800, 600);
    testing::internal::CaptureStderr();
    const BOOL bInit = g_Direct3D.Init(m_hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE);
    testing::internal::GetCapturedStderr();
    if (!bInit) GTEST_SKIP() << "no OpenGL context can be made here";
    g_Direct3D.SetDefaultStates();
    // Thirteen points from x = -3 (oldest) to x = 3 (newest), untextured.
    CLaser* p = m_List.CreateBeforeEqual(1);
    p->m_pOwner = &g_GameState;
    p->m_nBlend = 1;
    p->m_fWidth = kWidth;
    p->SetMaxPoint(13);
    for (int k = 0; k <= 12; k++) {
      const D3DXVECTOR3 v(-3.0f + 0.5f * (float)k, kHeight, 0.0f);
      p->AddPoint(&v);
    }
    p->m_matWorld._41 = 3.0f;
    p->m_matWorld._42 = kHeight;
  }
  void TearDown() override {
    m_List.DeleteAll();
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    if (g_Direct3D.m_pDevice) g_Direct3D.Release();
    DestroyWindow(m_hWnd);
    platform::SetSwitchesForTest(platform::Switches());
  }

  // The battle's way: the camera's eye for the bands, the state's view and
  // projection for the culling and the device.
  std::vector<D3DCOLOR> Frame(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    D3DXMatrixLookAtLH(&g_GameState.m_matView, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&g_GameState.m_matProj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 100.0f);
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    g_Camera.m_matWorld._41 = eye.x;
    g_Camera.m_matWorld._42 = eye.y;
    g_Camera.m_matWorld._43 = eye.z;
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    d->BeginScene();
    d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->SetTransform(D3DTS_VIEW, &g_GameState.m_matView);
    d->SetTransform(D3DTS_PROJECTION, &g_GameState.m_matProj);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    g_Direct3D.SetCullNone();
    g_LaserManager.Draw(&m_List);
    d->EndScene();
    EXPECT_EQ(g_LaserManager.m_nDrawCount, 1);
    IDirect3DSurface9* pBack = NULL;
    d->GetRenderTarget(0, &pBack);
    std::vector<D3DCOLOR> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(platform::d3d9::GlBackendOf(d)->ReadPixels(platform::d3d9::TargetOf(pBack), &pixels, &w, &h));
    pBack->Release();
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    return pixels;
  }
  // The screen pixel of a world point under the frame's view and projection.
  static POINT Project(const D3DXVECTOR3& v) {
    return gametest::ProjectToPixel(v, g_GameState.m_matView, g_GameState.m_matProj);
  }
  static int Grey(const std::vector<D3DCOLOR>& p, POINT pt) { return gametest::Grey(p, pt); }

  HWND m_hWnd = NULL;
  CLaserList m_List;
};

TEST_F(RibbonPixels, TheBandLiesOnThePathFacingTheEyeAndFadesToTheTail) {
  const std::vector<D3DCOLOR> p = Frame(D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
  // On the path: bright at the head, dim at the tail (alpha 254 to 19,
  // additive over black), about halfway between at the middle.
  const int nHead = Grey(p, Project(D3DXVECTOR3(2.9f, kHeight, 0)));
  const int nMiddle = Grey(p, Project(D3DXVECTOR3(0.0f, kHeight, 0)));
  const int nTail = Grey(p, Project(D3DXVECTOR3(-2.9f, kHeight, 0)));
  EXPECT_NEAR(nHead, 254 - (254 - 19) * 0.1 / 6, 8);
  EXPECT_NEAR(nMiddle, (254 + 19) / 2, 8);
  EXPECT_NEAR(nTail, 19 + (254 - 19) * 0.1 / 6, 8);
  EXPECT_GT(nHead, nMiddle);
  EXPECT_GT(nMiddle, nTail);
  // Its edges: the width on either side of the path, nothing beyond.
  EXPECT_GT(Grey(p, Project(D3DXVECTOR3(0, kHeight + 0.8f * kWidth, 0))), 100);
  EXPECT_GT(Grey(p, Project(D3DXVECTOR3(0, kHeight - 0.8f * kWidth, 0))), 100);
  EXPECT_EQ(Grey(p, Project(D3DXVECTOR3(0, kHeight + 1.3f * kWidth, 0))), 0);
  EXPECT_EQ(Grey(p, Project(D3DXVECTOR3(0, kHeight - 1.3f * kWidth, 0))), 0);
  // Past its ends, and the centre of the screen it does not reach.
  EXPECT_EQ(Grey(p, Project(D3DXVECTOR3(3.3f, kHeight, 0))), 0);
  EXPECT_EQ(Grey(p, Project(D3DXVECTOR3(-3.3f, kHeight, 0))), 0);
  EXPECT_EQ(Grey(p, POINT{400, 300}), 0);
}

TEST_F(RibbonPixels, SeenFromAboveTheBandStillTurnsItsFaceUp) {
  // Looking straight down on the path: a band fixed in the path's vertical
  // plane would show edge-on, as a line.
  const std::vector<D3DCOLOR> p =
      Frame(D3DXVECTOR3(0, 12, 0), D3DXVECTOR3(0, kHeight, 0), D3DXVECTOR3(0, 0, 1));
  EXPECT_GT(Grey(p, Project(D3DXVECTOR3(0, kHeight, 0.8f * kWidth))), 100);
  EXPECT_GT(Grey(p, Project(D3DXVECTOR3(0, kHeight, -0.8f * kWidth))), 100);
  EXPECT_EQ(Grey(p, Project(D3DXVECTOR3(0, kHeight, 1.3f * kWidth))), 0);
  EXPECT_GT(Grey(p, Project(D3DXVECTOR3(2.9f, kHeight, 0))),
            Grey(p, Project(D3DXVECTOR3(-2.9f, kHeight, 0))));
}

}  // namespace
