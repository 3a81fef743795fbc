// The battle on the OpenGL device, read back: the off-screen copy puts each
// texel of the target's 800 x 600 corner on the pixel of the same place,
// under the render states the draw pass leaves.
#include <gtest/gtest.h>

#include <vector>

#include "app/cd3dbase.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "game/game_reset.h"
#include "lib/cdirect3d.h"
#include "scene/battle.h"

namespace {

// A colour of its own for each texel of the corner that reaches the screen.
D3DCOLOR Pattern(UINT x, UINT y) { return 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8); }

class BattlePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgram();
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
    g_App.AllocTextureTables();
  }
  void TearDown() override {
    g_App.ReleaseRenderTargets();
    ResetProgram();
  }
  std::vector<D3DCOLOR> ReadBackBuffer() {
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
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

  HWND m_hWnd = NULL;
};

TEST_F(BattlePixels, CopyPutsEveryTexelOfTheCornerOnItsOwnPixel) {
  IDirect3DDevice9* d = g_Direct3D.m_pDevice;
  g_App.CreateRenderTargets(d);
  ASSERT_NE(g_App.m_pRenderSurface[0], nullptr);

  // The pattern, put into the target the same way the target then reaches
  // the screen: a shift or a scale would show twice.
  IDirect3DTexture9* pPattern = NULL;
  ASSERT_EQ(d->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pPattern, NULL), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(pPattern->LockRect(0, &lr, NULL, 0), D3D_OK);
  for (UINT y = 0; y < 1024; y++) {
    D3DCOLOR* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    for (UINT x = 0; x < 1024; x++) row[x] = Pattern(x, y);
  }
  pPattern->UnlockRect(0);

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

}  // namespace
