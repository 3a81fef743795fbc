// The render-state, light, fog and debug-line helpers of CDirect3D on the
// null device: each writes exactly its states, with float states as bits;
// and its projection of a world position to the screen.
#include <cmath>
#include <functional>
#include <vector>

#include "lib/cdirect3d.h"
#include "platform/d3d9_test_device.h"

namespace {

class RenderStateTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    device_->EndScene();
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  // Every render state; states the device does not know read as 0.
  std::vector<DWORD> RenderStates() {
    std::vector<DWORD> v(platform::d3d9::kRenderStateCount, 0);
    for (DWORD s = 0; s < v.size(); ++s) {
      if (FAILED(device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v[s]))) v[s] = 0;
    }
    return v;
  }
};

struct State {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

TEST_F(RenderStateTest, EachHelperWritesExactlyItsStates) {
  CDirect3D& d = g_Direct3D;
  const struct {
    const char* name;
    std::function<void()> call;
    std::vector<State> states;
  } cases[] = {
      {"SetZEnable(FALSE)", [&] { d.SetZEnable(FALSE); }, {{D3DRS_ZENABLE, FALSE}}},
      {"SetZEnable(TRUE)", [&] { d.SetZEnable(TRUE); }, {{D3DRS_ZENABLE, TRUE}}},
      {"SetZWriteEnable(FALSE)", [&] { d.SetZWriteEnable(FALSE); }, {{D3DRS_ZWRITEENABLE, FALSE}}},
      {"SetLighting(TRUE)", [&] { d.SetLighting(TRUE); }, {{D3DRS_LIGHTING, TRUE}}},
      {"SetLighting(FALSE)", [&] { d.SetLighting(FALSE); }, {{D3DRS_LIGHTING, FALSE}}},
      {"SetFogEnable(TRUE)", [&] { d.SetFogEnable(TRUE); }, {{D3DRS_FOGENABLE, TRUE}}},
      {"SetSpecularEnable(TRUE)", [&] { d.SetSpecularEnable(TRUE); }, {{D3DRS_SPECULARENABLE, TRUE}}},
      {"SetAlphaBlend",
       [&] { d.SetAlphaBlend(); },
       {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}},
      {"SetAddBlend",
       [&] { d.SetAddBlend(); },
       {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE}}},
      {"SetInvertBlend",
       [&] { d.SetInvertBlend(); },
       {{D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR}}},
      {"SetCullCCW", [&] { d.SetCullCCW(); }, {{D3DRS_CULLMODE, D3DCULL_CCW}}},
      {"SetCullNone", [&] { d.SetCullNone(); }, {{D3DRS_CULLMODE, D3DCULL_NONE}}},
      {"SetTableFogLinear (battle)",
       [&] { d.SetTableFogLinear(0.0f, 560.0f, 0xFF000000); },
       {{D3DRS_FOGCOLOR, 0xFF000000},
        {D3DRS_FOGSTART, 0x00000000},
        {D3DRS_FOGEND, 0x440C0000},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
        {D3DRS_FOGENABLE, TRUE}}},
      {"SetVertexFogLinear",
       [&] { d.SetVertexFogLinear(10.0f, 650.0f, 0xFFC8C8C8); },
       {{D3DRS_FOGCOLOR, 0xFFC8C8C8},
        {D3DRS_FOGSTART, 0x41200000},
        {D3DRS_FOGEND, 0x44228000},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_RANGEFOGENABLE, TRUE},
        {D3DRS_FOGENABLE, TRUE}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start each listed state elsewhere, so that a write that is missing
    // shows.
    for (const State& s : c.states) device_->SetRenderState(s.state, s.value ^ 0x5A);
    const std::vector<DWORD> before = RenderStates();
    c.call();
    std::vector<DWORD> expected = before;
    for (const State& s : c.states) expected[s.state] = s.value;
    const std::vector<DWORD> after = RenderStates();
    for (DWORD s = 0; s < after.size(); ++s) EXPECT_EQ(after[s], expected[s]) << "render state " << s;
  }

  // The exponential set-ups and their copies.
  const struct {
    const char* name;
    void (CDirect3D::*call)(float, D3DCOLOR);
    DWORD vertexMode, tableMode;
    bool rangeFog;
  } exp[] = {
      {"SetVertexFogExp", &CDirect3D::SetVertexFogExp, D3DFOG_EXP, D3DFOG_NONE, true},
      {"SetVertexFogExp2", &CDirect3D::SetVertexFogExp2, D3DFOG_EXP, D3DFOG_NONE, true},
      {"SetTableFogExp", &CDirect3D::SetTableFogExp, D3DFOG_NONE, D3DFOG_EXP, false},
      {"SetTableFogExp2", &CDirect3D::SetTableFogExp2, D3DFOG_NONE, D3DFOG_EXP, false},
  };
  for (const auto& c : exp) {
    SCOPED_TRACE(c.name);
    device_->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    const std::vector<DWORD> before = RenderStates();
    (d.*c.call)(0.25f, 0xFF102030);
    std::vector<DWORD> expected = before;
    expected[D3DRS_FOGCOLOR] = 0xFF102030;
    expected[D3DRS_FOGDENSITY] = 0x3E800000;
    expected[D3DRS_FOGVERTEXMODE] = c.vertexMode;
    expected[D3DRS_FOGTABLEMODE] = c.tableMode;
    if (c.rangeFog) expected[D3DRS_RANGEFOGENABLE] = TRUE;
    expected[D3DRS_FOGENABLE] = TRUE;
    const std::vector<DWORD> after = RenderStates();
    for (DWORD s = 0; s < after.size(); ++s) EXPECT_EQ(after[s], expected[s]) << "render state " << s;
  }
}

TEST_F(RenderStateTest, DirectionalLightIsNormalisedEnabledAndLitWithSpecular) {
  const D3DXVECTOR3 dir(0.0f, -3.0f, 4.0f);
  const D3DXCOLOR diffuse(1.0f, 0.9f, 0.8f, 1.0f), ambient(0.2f, 0.2f, 0.2f, 1.0f), specular(0.5f, 0, 0, 1);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  std::vector<DWORD> expected = RenderStates();
  expected[D3DRS_LIGHTING] = TRUE;
  expected[D3DRS_SPECULARENABLE] = TRUE;
  g_Direct3D.SetDirectionalLight(2, &dir, &diffuse, &ambient, &specular);
  const std::vector<DWORD> after = RenderStates();
  for (DWORD s = 0; s < after.size(); ++s) EXPECT_EQ(after[s], expected[s]) << "render state " << s;

  D3DLIGHT9 light{};
  ASSERT_EQ(device_->GetLight(2, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.Direction.x, 0.0f);
  EXPECT_FLOAT_EQ(light.Direction.y, -0.6f);
  EXPECT_FLOAT_EQ(light.Direction.z, 0.8f);
  EXPECT_EQ(light.Diffuse.g, 0.9f);
  EXPECT_EQ(light.Ambient.r, 0.2f);
  EXPECT_EQ(light.Specular.r, 0.5f);
  EXPECT_EQ(light.Range, 0.0f);
  EXPECT_EQ(light.Attenuation0, 0.0f);
  BOOL enabled = FALSE;
  ASSERT_EQ(device_->GetLightEnable(2, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
}

TEST_F(RenderStateTest, DebugLinesDrawSixteenByteVerticesInWorldSpace) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const D3DMATRIX moved = d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
  device_->SetTransform(D3DTS_WORLD, &moved);
  device_->SetTexture(0, texture);

  // A line: identity world, no texture, both ends in the colour.
  log_->Clear();
  g_Direct3D.DrawLine(1, 2, 3, 4, 5, 6, 0xFF00FF00);
  ASSERT_EQ(log_->draws.size(), 1u);
  {
    const auto& d = log_->draws[0];
    EXPECT_EQ(d.type, D3DPT_LINELIST);
    EXPECT_EQ(d.primitiveCount, 1u);
    EXPECT_EQ(d.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(d.stride, 16u);
    EXPECT_TRUE(d3d9test::SameMatrix(d.world, platform::d3d9::IdentityMatrix()));
    EXPECT_EQ(d.texture0, 0u);
    const CLineVertex b = d.Vertex<CLineVertex>(1);
    EXPECT_EQ(b.x, 4.0f);
    EXPECT_EQ(b.z, 6.0f);
    EXPECT_EQ(b.Color, 0xFF00FF00u);
  }

  // A strip keeps the bound texture and takes the given world.
  device_->SetTexture(0, texture);
  const CLineVertex strip[4] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}, {0, 1, 0, 4}};
  D3DXMATRIX world(moved);
  log_->Clear();
  g_Direct3D.DrawLineStrip(strip, 4, &world);
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_EQ(log_->draws[0].type, D3DPT_LINESTRIP);
  EXPECT_EQ(log_->draws[0].primitiveCount, 3u);
  EXPECT_TRUE(d3d9test::SameMatrix(log_->draws[0].world, moved));
  EXPECT_EQ(log_->draws[0].texture0, platform::d3d9::BackendIdOf(texture));

  // A box: twelve edges, the bottom face's four, the top face's four, then
  // the four uprights.
  const D3DXVECTOR3 lo(-1, -2, -3), hi(1, 2, 3);
  log_->Clear();
  g_Direct3D.DrawWireBox(&lo, &hi, 0xFFFFFFFF);
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& box = log_->draws[0];
  EXPECT_EQ(box.type, D3DPT_LINELIST);
  ASSERT_EQ(box.primitiveCount, 12u);
  EXPECT_EQ(box.texture0, 0u);
  EXPECT_TRUE(d3d9test::SameMatrix(box.world, platform::d3d9::IdentityMatrix()));
  for (UINT e = 0; e < 12; ++e) {
    SCOPED_TRACE(e);
    const CLineVertex a = box.Vertex<CLineVertex>(2 * e), b = box.Vertex<CLineVertex>(2 * e + 1);
    for (const CLineVertex& v : {a, b}) {
      EXPECT_EQ(std::abs(v.x), 1.0f);
      EXPECT_EQ(std::abs(v.y), 2.0f);
      EXPECT_EQ(std::abs(v.z), 3.0f);
    }
    // Along exactly one axis.
    EXPECT_EQ((a.x != b.x) + (a.y != b.y) + (a.z != b.z), 1);
    if (e < 4) {
      EXPECT_TRUE(a.y == -2.0f && b.y == -2.0f);
    } else if (e < 8) {
      EXPECT_TRUE(a.y == 2.0f && b.y == 2.0f);
    } else {
      EXPECT_NE(a.y, b.y);
    }
  }
  texture->Release();
}

// The screen position of a world matrix's origin on the stored back-buffer
// size, halved as integers; z is the clip w.
TEST(WorldToScreen, MapsTheViewCentreToTheScreenCentreAndUpToSmallerY) {
  CDirect3D d{};
  D3DXMATRIX view, proj;
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 60.0f * 0.017453292f, 4.0f / 3.0f, 1.0f, 100.0f);
  struct Case {
    UINT uWidth, uHeight;
    float x, y, z;  // the world position
    float sx, sy;
  } cases[] = {
      {800, 600, 0, 0, 0, 400.0f, 300.0f},
      {801, 601, 0, 0, 0, 400.0f, 300.0f},
      // 1.299 and 1.732 are the projection's x and y scales, at w = 10.
      {800, 600, 1, 0, 0, 400.0f + 0.12990381f * 400.0f, 300.0f},
      {800, 600, 0, 1, 0, 400.0f, 300.0f - 0.17320508f * 300.0f},
      {800, 600, -1, -1, 10, 400.0f - 0.0649519f * 400.0f, 300.0f + 0.0866025f * 300.0f},
  };
  for (const Case& c : cases) {
    d.m_d3dpp.BackBufferWidth = c.uWidth;
    d.m_d3dpp.BackBufferHeight = c.uHeight;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, c.x, c.y, c.z);
    D3DXVECTOR3 out;
    EXPECT_EQ(d.WorldToScreen(&out, &world, &view, &proj), &out);
    EXPECT_NEAR(out.x, c.sx, 1e-3f) << c.x << ", " << c.y << ", " << c.z;
    EXPECT_NEAR(out.y, c.sy, 1e-3f) << c.x << ", " << c.y << ", " << c.z;
    EXPECT_NEAR(out.z, c.z + 10.0f, 1e-4f);
  }
}

}  // namespace
