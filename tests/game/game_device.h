// The game's own device for tests that draw as the scenes do: the window,
// g_Direct3D with its default states on the null or the OpenGL backend, and
// the texture tables; and the read-back of what the OpenGL device drew.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/cd3dbase.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "game/game_reset.h"
#include "lib/cdirect3d.h"

namespace gametest {

// False when the device cannot be made (no OpenGL context on this machine);
// the window is made either way and *phWnd is set.
inline bool OpenGameDevice(platform::DeviceKind kind, HWND* phWnd) {
  ResetProgram();
  platform::Switches s;
  s.device = kind;
  platform::SetSwitchesForTest(s);
  *phWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
  FitWindowToClient(*phWnd, 800, 600);
  // A failed OpenGL start says why on standard error.
  testing::internal::CaptureStderr();
  const BOOL bInit = g_Direct3D.Init(*phWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE);
  testing::internal::GetCapturedStderr();
  if (!bInit) return false;
  g_Direct3D.SetDefaultStates();
  g_App.AllocTextureTables();
  return true;
}

// Releases the texture tables and the device, closes the window and puts
// back everything else a test run leaves.
inline void CloseGameDevice(HWND hWnd) {
  (void)hWnd;  // among the live windows that ResetProgram closes
  ResetProgram();
}

// A managed A8R8G8B8 texture whose texel (x, y) is texel(x, y).
inline IDirect3DTexture9* MakeTexture(int w, int h, const std::function<D3DCOLOR(int, int)>& texel) {
  IDirect3DTexture9* t = NULL;
  EXPECT_EQ(g_Direct3D.m_pDevice->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, NULL),
            D3D_OK);
  if (t == NULL) return NULL;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, NULL, 0);
  for (int y = 0; y < h; y++) {
    DWORD* row = (DWORD*)((BYTE*)lr.pBits + y * lr.Pitch);
    for (int x = 0; x < w; x++) row[x] = texel(x, y);
  }
  t->UnlockRect(0);
  return t;
}

// One frame drawn as a scene's main step draws its 2-D work: cleared to
// black, inside one alpha-blending batch of the shared sprite.
inline void SpriteFrame(const std::function<void()>& draw) {
  IDirect3DDevice9* d = g_Direct3D.m_pDevice;
  d->BeginScene();
  d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  draw();
  g_Direct3D.m_pSprite->End();
  d->EndScene();
}

// The 800 x 600 back buffer of the OpenGL device as drawn, row by row.
inline std::vector<D3DCOLOR> ReadBackBuffer() {
  IDirect3DDevice9* d = g_Direct3D.m_pDevice;
  IDirect3DSurface9* pBack = NULL;
  d->GetRenderTarget(0, &pBack);
  std::vector<D3DCOLOR> pixels;
  UINT w = 0, h = 0;
  EXPECT_TRUE(platform::d3d9::GlBackendOf(d)->ReadPixels(platform::d3d9::TargetOf(pBack), &pixels, &w, &h));
  pBack->Release();
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 600u);
  if (pixels.size() != (size_t)800 * 600) pixels.assign((size_t)800 * 600, 0);
  return pixels;
}

// The pixel of the 800 x 600 frame where view and projection put a world point.
inline POINT ProjectToPixel(const D3DXVECTOR3& v, const D3DXMATRIX& view, const D3DXMATRIX& proj) {
  D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  D3DXVECTOR3 s;
  D3DXVec3Project(&s, &v, &vp, &proj, &view, &world);
  return POINT{(LONG)s.x, (LONG)s.y};
}

// The level at pt of a frame where white was drawn over black.
inline int Grey(const std::vector<D3DCOLOR>& p, POINT pt) {
  const D3DCOLOR c = p[(size_t)pt.y * 800 + pt.x];
  EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF) << "white, scaled by alpha";
  return (int)(c & 0xFF);
}

}  // namespace gametest
