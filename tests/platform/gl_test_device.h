// A device on the OpenGL backend for pixel tests: windowless, an explicit
// 800 x 600 X8R8G8B8 back buffer with a D16 depth buffer, read back through
// the backend. Tests skip only when no OpenGL context can be made at all.
#pragma once

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "d3d9_test_device.h"

namespace gltest {

// Pre-transformed, coloured, textured (FVF 0x144).
struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
inline constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The game's quad vertex (FVF 0x142).
using QuadVertex = d3d9test::QuadVertex;
inline constexpr DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline int Channel(D3DCOLOR c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

inline ::testing::AssertionResult NearColor(D3DCOLOR got, D3DCOLOR want, int tolerance = 2) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "got 0x%08X, want 0x%08X (tolerance %d)", got, want, tolerance);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Switches s;
    s.device = platform::DeviceKind::OpenGL;
    platform::SetSwitchesForTest(s);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    pp_ = d3d9test::WindowlessParameters();
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &device_))) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
    gl_ = platform::d3d9::GlBackendOf(device_);
    ASSERT_NE(gl_, nullptr);
    ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer_), D3D_OK);
    // The states the game sets at start-up.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  }

  void TearDown() override {
    if (device_) device_->EndScene();
    if (backBuffer_) backBuffer_->Release();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    platform::SetSwitchesForTest(platform::Switches());
  }

  // Every pixel of a colour surface, top row first.
  std::vector<D3DCOLOR> Read(IDirect3DSurface9* surface, UINT* width = nullptr, UINT* height = nullptr) {
    std::vector<D3DCOLOR> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(gl_->ReadPixels(platform::d3d9::TargetOf(surface), &pixels, &w, &h));
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
  }
  D3DCOLOR Pixel(IDirect3DSurface9* surface, UINT x, UINT y) {
    UINT w = 0;
    const std::vector<D3DCOLOR> p = Read(surface, &w);
    return y * w + x < p.size() ? p[y * w + x] : 0xDEADBEEF;
  }
  D3DCOLOR Pixel(UINT x, UINT y) { return Pixel(backBuffer_, x, y); }

  // A pre-transformed quad covering pixels [x0, x1) x [y0, y1): D3D's pixel
  // centres are the integers, so its edges lie half a pixel before them.
  void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
    const RhwVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color, 0.0f, 0.0f},
                            {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color, 1.0f, 0.0f},
                            {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color, 0.0f, 1.0f},
                            {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color, 1.0f, 1.0f}};
    device_->SetFVF(kRhwFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
  }

  // A managed texture filled by `texel(x, y)` (A8R8G8B8 unless told).
  template <class F>
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, F texel, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
      for (UINT x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    t->UnlockRect(0);
    return t;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* backBuffer_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  platform::d3d9::GlBackend* gl_ = nullptr;
};

}  // namespace gltest
