// Device state beyond plain values: transforms, lights, and state blocks.
#include "d3d9/device.h"
#include "d3d9_test_device.h"

namespace {

using d3d9test::DeviceTest;
using d3d9test::Matrix;
using d3d9test::SameMatrix;

const platform::d3d9::DeviceState& StateOf(IDirect3DDevice9* device) {
  return platform::d3d9::DeviceOf(device)->state();
}

TEST_F(DeviceTest, WorldMatrixZeroIsTheWorldTransform) {
  const D3DMATRIX a = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
  const D3DMATRIX b = Matrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
  ASSERT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(0), &a), D3D_OK);
  D3DMATRIX got;
  device_->GetTransform(D3DTS_WORLD, &got);
  EXPECT_TRUE(SameMatrix(got, a));
  // After a blended draw the world is the last palette matrix put in slot 0.
  device_->SetTransform(D3DTS_WORLDMATRIX(1), &b);
  device_->SetTransform(D3DTS_WORLDMATRIX(0), &b);
  device_->GetTransform(D3DTS_WORLD, &got);
  EXPECT_TRUE(SameMatrix(got, b));
  device_->GetTransform(D3DTS_WORLDMATRIX(255), &got);
  EXPECT_TRUE(SameMatrix(got, platform::d3d9::IdentityMatrix()));
  EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &a), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(256), &a), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, MultiplyTransformPutsTheGivenMatrixFirst) {
  const D3DMATRIX translate = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1);
  const D3DMATRIX scale = Matrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
  device_->SetTransform(D3DTS_VIEW, &scale);
  ASSERT_EQ(device_->MultiplyTransform(D3DTS_VIEW, &translate), D3D_OK);
  D3DMATRIX got;
  device_->GetTransform(D3DTS_VIEW, &got);
  // translate × scale: the translation is scaled too.
  EXPECT_EQ(got._41, 6.0f);
  EXPECT_EQ(got._11, 2.0f);
}

TEST_F(DeviceTest, EnabledLightsReachTheDrawState) {
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Specular = {0.5f, 0.5f, 0.5f, 0};
  light.Ambient = {0.2f, 0.2f, 0.2f, 0};
  light.Position = {0, 40, 20};
  light.Direction = {0, -1, 0};
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  EXPECT_EQ(StateOf(device_).activeLightCount, 0u);
  ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
  ASSERT_EQ(StateOf(device_).activeLightCount, 1u);
  EXPECT_EQ(StateOf(device_).activeLights[0].Direction.y, -1.0f);
  EXPECT_EQ(StateOf(device_).activeLights[0].Ambient.r, 0.2f);
  BOOL on = FALSE;
  device_->GetLightEnable(0, &on);
  EXPECT_TRUE(on);

  // A light enabled without being set is D3D9's default light.
  ASSERT_EQ(device_->LightEnable(5, TRUE), D3D_OK);
  D3DLIGHT9 made{};
  ASSERT_EQ(device_->GetLight(5, &made), D3D_OK);
  EXPECT_EQ(made.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(made.Diffuse.r, 1.0f);
  EXPECT_EQ(made.Direction.z, 1.0f);
  EXPECT_EQ(StateOf(device_).activeLightCount, 2u);
  device_->LightEnable(0, FALSE);
  ASSERT_EQ(StateOf(device_).activeLightCount, 1u);
  EXPECT_EQ(StateOf(device_).activeLightIndices[0], 5u);

  D3DLIGHT9 none;
  EXPECT_EQ(device_->GetLight(9, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetLightEnable(9, &on), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, AMaterialIsKept) {
  D3DMATERIAL9 m = {};
  m.Diffuse = {1, 1, 1, 0.3f};
  m.Ambient = m.Diffuse;
  m.Power = 120;
  ASSERT_EQ(device_->SetMaterial(&m), D3D_OK);
  D3DMATERIAL9 back{};
  device_->GetMaterial(&back);
  EXPECT_EQ(back.Diffuse.a, 0.3f);
  EXPECT_EQ(back.Power, 120.0f);
  EXPECT_EQ(StateOf(device_).material.Ambient.a, 0.3f);
}

TEST_F(DeviceTest, FloatStatesCarryTheFloatsBits) {
  device_->SetRenderState(D3DRS_FOGEND, platform::d3d9::FloatBits(560.0f));
  DWORD v = 0;
  device_->GetRenderState(D3DRS_FOGEND, &v);
  EXPECT_EQ(platform::d3d9::BitsFloat(v), 560.0f);
  device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, platform::d3d9::FloatBits(-0.5f));
  device_->GetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, &v);
  EXPECT_EQ(platform::d3d9::BitsFloat(v), -0.5f);
  EXPECT_EQ(device_->SetSamplerState(16, D3DSAMP_ADDRESSU, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, AStateBlockOfEverythingPutsTheStateBack) {
  IDirect3DTexture9* texture = nullptr;
  device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  device_->SetTexture(0, texture);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);

  const D3DMATRIX m = Matrix(3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1);
  device_->SetTransform(D3DTS_VIEW, &m);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device_->SetTexture(0, nullptr);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  ASSERT_EQ(block->Apply(), D3D_OK);

  DWORD v = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_NONE));
  device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
  D3DMATRIX view;
  device_->GetTransform(D3DTS_VIEW, &view);
  EXPECT_TRUE(SameMatrix(view, platform::d3d9::IdentityMatrix()));
  IDirect3DBaseTexture9* bound = nullptr;
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, texture);
  if (bound) bound->Release();
  block->Release();
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DeviceTest, ARecordedStateBlockHoldsOnlyWhatWasSetAndLeavesTheDeviceAlone) {
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INVALIDCALL);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  DWORD v = 0;
  device_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ZERO));  // recording changed nothing

  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  block->Apply();
  device_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  device_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ONE));
  device_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_NONE));  // not in the block

  // Capture takes the device's current values of the block's states.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  block->Capture();
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  block->Apply();
  device_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  block->Release();
  IDirect3DStateBlock9* none = nullptr;
  EXPECT_EQ(device_->EndStateBlock(&none), D3DERR_INVALIDCALL);
}

}  // namespace
