// A device on the null backend for the Direct3D 9 and D3DX tests: windowed,
// no window, an explicit 800 x 600 back buffer with a D16 depth buffer.
#pragma once

#include <gtest/gtest.h>

#include <d3dx9.h>

#include "common/switches.h"
#include "d3d9/device_internal.h"

namespace d3d9test {

inline D3DPRESENT_PARAMETERS WindowlessParameters(UINT width = 800, UINT height = 600) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Switches s;
    s.device = platform::DeviceKind::Null;
    platform::SetSwitchesForTest(s);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    pp_ = WindowlessParameters();
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &device_),
              D3D_OK);
    log_ = platform::d3d9::NullLogOf(device_);
    ASSERT_NE(log_, nullptr);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    platform::SetSwitchesForTest(platform::Switches());
  }

  // The reference count of `object` (its AddRef result less the one it adds).
  static ULONG Refs(IUnknown* object) {
    object->AddRef();
    return object->Release();
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  platform::d3d9::NullLog* log_ = nullptr;
};

// The game's quad vertex (FVF 0x142).
struct QuadVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

inline D3DMATRIX Matrix(float a11, float a12, float a13, float a14, float a21, float a22, float a23,
                        float a24, float a31, float a32, float a33, float a34, float a41, float a42,
                        float a43, float a44) {
  D3DMATRIX m;
  const float v[16] = {a11, a12, a13, a14, a21, a22, a23, a24, a31, a32, a33, a34, a41, a42, a43, a44};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

inline bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (a.m[i][j] != b.m[i][j]) return false;
    }
  }
  return true;
}

}  // namespace d3d9test
