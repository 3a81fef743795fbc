// The fixed-function pipeline of the OpenGL device, read back as pixels:
// matrix and clip conventions, culling, depth, blending (alpha channel
// included), alpha test and colour writes, table fog, lighting, missing
// textures and vertex blending.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gl_test_device.h"

namespace {

using gltest::GlDeviceTest;
using gltest::NearColor;
using gltest::QuadVertex;
using gltest::RhwVertex;

D3DCOLOR Rgb(float r, float g, float b, float a = 1.0f) {
  auto c = [](float v) { return static_cast<D3DCOLOR>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

float Unit(D3DCOLOR c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

// World, view and projection that put world x, y on the back buffer's
// pixels (y down), as the sprite's screen space does.
D3DMATRIX PixelProjection() {
  D3DMATRIX p{};
  p._11 = 2.0f / 800.0f;
  p._22 = -2.0f / 600.0f;
  p._33 = 1.0f;
  p._41 = -1.0f;
  p._42 = 1.0f;
  p._44 = 1.0f;
  return p;
}

class GlPipelineTest : public GlDeviceTest {
 protected:
  void SetPixelSpace() {
    const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
    const D3DMATRIX p = PixelProjection();
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &p);
  }
  // Camera at (0, 0, -10) looking at the origin, 90° vertical field of view.
  void SetCamera(float zn = 1.0f) {
    D3DXMATRIX view, proj;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 4.0f / 3.0f, zn, 1000.0f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &proj);
  }
  // The eye at the origin looking along +z (eye depth is world z), red
  // fog on.
  void SetFogScene() {
    const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 1000.0f);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &proj);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
  }
  // Where world point `p` lands on the 800 x 600 back buffer.
  POINT Project(const D3DXVECTOR3& p) {
    D3DMATRIX w, v, pr;
    device_->GetTransform(D3DTS_WORLD, &w);
    device_->GetTransform(D3DTS_VIEW, &v);
    device_->GetTransform(D3DTS_PROJECTION, &pr);
    D3DXMATRIX m = D3DXMATRIX(w) * D3DXMATRIX(v) * D3DXMATRIX(pr);
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    return POINT{static_cast<LONG>((ndc.x + 1.0f) * 400.0f), static_cast<LONG>((1.0f - ndc.y) * 300.0f)};
  }
  // A square of half-size s around (x, y, z), clockwise as seen from -z.
  void DrawSquare(float x, float y, float z, float s, D3DCOLOR color) {
    const QuadVertex v[4] = {{x - s, y + s, z, color, 0, 0},
                             {x + s, y + s, z, color, 1, 0},
                             {x - s, y - s, z, color, 0, 1},
                             {x + s, y - s, z, color, 1, 1}};
    device_->SetFVF(gltest::kQuadFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex)), D3D_OK);
  }
};

// ---------------------------------------------------------------- transforms

TEST_F(GlPipelineTest, TranslatedPointLandsWhereTheRowVectorMatricesSay) {
  SetCamera();
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 3.0f, 2.0f, 0.0f);
  device_->SetTransform(D3DTS_WORLD, &world);
  DrawSquare(0, 0, 0, 0.1f, 0xFFFFFFFF);
  const POINT at = Project(D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(at.x, 490);  // (3 / (10 · 4/3) + 1) · 400
  EXPECT_EQ(at.y, 240);  // (1 − 2 / 10) · 300
  EXPECT_TRUE(NearColor(Pixel(at.x, at.y), 0xFFFFFFFF, 0));
  // Not mirrored in either direction, and nothing at the centre.
  EXPECT_TRUE(NearColor(Pixel(at.x, 600 - at.y), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(800 - at.x, at.y), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(400, 300), 0xFF000000, 0));
}

TEST_F(GlPipelineTest, ClipDepthRunsFromZeroAtTheNearPlane) {
  SetCamera(2.0f);
  const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
  device_->SetTransform(D3DTS_WORLD, &identity);
  // Between the eye and the near plane (view z 1.5): clipped. A [-1, 1]
  // clip range would let it through.
  DrawSquare(-2, 0, -8.5f, 0.5f, 0xFFFFFFFF);
  // Just past the near plane (view z 2.5): drawn.
  DrawSquare(2, 0, -7.5f, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(NearColor(Pixel(Project({-2, 0, -8.5f}).x, 300), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(Project({2, 0, -7.5f}).x, 300), 0xFFFFFFFF, 0));
}

// ---------------------------------------------------------------- culling

struct CullCase {
  DWORD mode;
  bool clockwise;  // as seen on screen
  bool drawn;
};

TEST_F(GlPipelineTest, CullingFollowsTheOnScreenWinding) {
  const CullCase cases[] = {
      {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
      {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},   {D3DCULL_CW, false, true},
  };
  for (bool transformed : {false, true}) {
    for (const CullCase& c : cases) {
      SCOPED_TRACE(testing::Message() << (transformed ? "transformed" : "pre-transformed") << ", cull "
                                      << c.mode << (c.clockwise ? ", clockwise" : ", counter-clockwise"));
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      device_->SetRenderState(D3DRS_CULLMODE, c.mode);
      const float x[3] = {100, 160, 100}, y[3] = {100, 100, 160};
      const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
      const int* o = order[c.clockwise ? 0 : 1];
      if (transformed) {
        SetPixelSpace();
        QuadVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = QuadVertex{x[o[i]], y[o[i]], 0.5f, 0xFFFFFFFF, 0, 0};
        device_->SetFVF(gltest::kQuadFvf);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(QuadVertex));
      } else {
        RhwVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = RhwVertex{x[o[i]], y[o[i]], 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
        device_->SetFVF(gltest::kRhwFvf);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex));
      }
      EXPECT_TRUE(NearColor(Pixel(115, 115), c.drawn ? 0xFFFFFFFF : 0xFF000000, 0));
    }
  }
  // A strip alternates its winding, so both halves of a quad survive.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  DrawSquare(300, 300, 0.5f, 20, 0xFFFFFFFF);  // world y is pixel y here: first triangle counter-clockwise
  EXPECT_TRUE(NearColor(Pixel(285, 285), 0xFF000000, 0));
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  DrawRect(280, 280, 320, 320, 0xFFFFFFFF);
  EXPECT_TRUE(NearColor(Pixel(283, 283), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(317, 317), 0xFFFFFFFF, 0));
}

// ---------------------------------------------------------------- depth

TEST_F(GlPipelineTest, DepthKeepsDirect3DDefaultsAndSwitches) {
  const D3DCOLOR R = 0xFFFF0000, G = 0xFF00FF00;
  // Equal depth passes (LESSEQUAL): the second draw wins.
  DrawRect(0, 0, 10, 10, R, 0.5f);
  DrawRect(0, 0, 10, 10, G, 0.5f);
  // Farther loses.
  DrawRect(20, 0, 30, 10, R, 0.3f);
  DrawRect(20, 0, 30, 10, G, 0.6f);
  // ZENABLE FALSE draws and writes no depth.
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawRect(40, 0, 50, 10, R, 0.3f);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  DrawRect(40, 0, 50, 10, G, 0.6f);
  // ZWRITEENABLE FALSE tests but does not write.
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawRect(60, 0, 70, 10, R, 0.3f);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  DrawRect(60, 0, 70, 10, G, 0.6f);
  EXPECT_TRUE(NearColor(Pixel(5, 5), G, 0));
  EXPECT_TRUE(NearColor(Pixel(25, 5), R, 0));
  EXPECT_TRUE(NearColor(Pixel(45, 5), G, 0));
  EXPECT_TRUE(NearColor(Pixel(65, 5), G, 0));
}

// ---------------------------------------------------------------- blending

struct BlendCase {
  const char* name;
  DWORD src, dest;
  D3DCOLOR source, target;
  D3DCOLOR expected;
};

D3DCOLOR Blend(D3DCOLOR s, D3DCOLOR d, int mode) {
  float out[4];
  const int shifts[4] = {16, 8, 0, 24};
  const float sa = Unit(s, 24), da = Unit(d, 24);
  for (int i = 0; i < 4; ++i) {
    const float sc = Unit(s, shifts[i]), dc = Unit(d, shifts[i]);
    switch (mode) {
      case 0:
        out[i] = sc * sa + dc * (1 - sa);
        break;  // SRCALPHA, INVSRCALPHA
      case 1:
        out[i] = sc * sa + dc;
        break;  // SRCALPHA, ONE
      default:
        out[i] = sc * (1 - dc) + dc * 0;
        break;  // INVDESTCOLOR, ZERO
    }
    (void)da;
  }
  return Rgb(out[0], out[1], out[2], out[3]);
}

TEST_F(GlPipelineTest, BlendingUsesTheColourFactorsForAlphaToo) {
  const BlendCase cases[] = {
      {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF8040, 0xFF204060,
       Blend(0x80FF8040, 0xFF204060, 0)},
      {"alpha over translucent", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF8040, 0x80204060,
       Blend(0x80FF8040, 0x80204060, 0)},
      {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80FF8040, 0x80204060, Blend(0x80FF8040, 0x80204060, 1)},
      {"inverting", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF, 0xFF204060, 0x00DFBF9F},
      {"inverting grey", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0x80808080, 0x40204060,
       Blend(0x80808080, 0x40204060, 2)},
  };
  // Spot checks of the formulas: a² + d(1 − a) for the alpha channel.
  EXPECT_NEAR(Unit(cases[0].expected, 24), 0.502f * 0.502f + 1.0f * (1 - 0.502f), 0.01f);
  EXPECT_NEAR(Unit(cases[1].expected, 24), 0.502f * 0.502f + 0.502f * (1 - 0.502f), 0.01f);

  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  rt->GetSurfaceLevel(0, &surface);
  device_->SetRenderTarget(0, surface);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.target, 1.0f, 0);
    device_->SetRenderState(D3DRS_SRCBLEND, c.src);
    device_->SetRenderState(D3DRS_DESTBLEND, c.dest);
    DrawRect(0, 0, 64, 64, c.source);
    EXPECT_TRUE(NearColor(Pixel(surface, 32, 32), c.expected, 2));
  }
  device_->SetRenderTarget(0, backBuffer_);
  surface->Release();
  rt->Release();

  // An X8R8G8B8 target has no alpha: DESTALPHA reads 1 there.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204060, 1.0f, 0);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  DrawRect(0, 0, 8, 8, 0xFF336699);
  EXPECT_TRUE(NearColor(Pixel(4, 4), 0xFF336699, 1));
}

TEST_F(GlPipelineTest, AlphaTestAndColourWritesFilterWhatLands) {
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  DrawRect(0, 0, 4, 4, 0x80FFFFFF);  // equal to the reference: fails GREATER
  DrawRect(10, 0, 14, 4, 0x81FFFFFF);
  EXPECT_TRUE(NearColor(Pixel(2, 2), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(12, 2), 0xFFFFFFFF, 0));
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
  DrawRect(0, 0, 4, 4, 0xFFFFFF00);
  EXPECT_TRUE(NearColor(Pixel(2, 2), 0xFFFF00FF, 0));
  // Clears write every channel whatever the mask.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_TRUE(NearColor(Pixel(2, 2), 0xFF00FF00, 0));
}

// ---------------------------------------------------------------- fog

TEST_F(GlPipelineTest, LinearTableFogUsesEyeDepthBeforeBlending) {
  SetFogScene();
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  device_->SetRenderState(D3DRS_FOGSTART, platform::d3d9::FloatBits(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, platform::d3d9::FloatBits(100.0f));
  DrawSquare(0, 0, 25, 1, 0xFFFFFFFF);    // f = 0.75
  DrawSquare(20, 0, 25, 1, 0xFFFFFFFF);   // off-centre: the same depth, so the same fog
  DrawSquare(-20, 0, 75, 1, 0xFFFFFFFF);  // f = 0.25
  const D3DCOLOR near = Rgb(1.0f, 0.75f, 0.75f), far = Rgb(1.0f, 0.25f, 0.25f);
  EXPECT_TRUE(NearColor(Pixel(Project({0, 0, 25}).x, 300), near, 2));
  EXPECT_TRUE(NearColor(Pixel(Project({20, 0, 25}).x, 300), near, 2));
  EXPECT_TRUE(NearColor(Pixel(Project({-20, 0, 75}).x, 300), far, 2));

  // Additive draws are fogged too, before they add.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawSquare(0, 0, 25, 1, 0xFFFFFFFF);
  DrawSquare(0, 0, 25, 1, 0xFFFFFFFF);
  EXPECT_TRUE(NearColor(Pixel(400, 300), Rgb(1.0f, 1.0f, 1.0f), 2));
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawSquare(0, 0, 75, 1, 0xFFFFFFFF);
  EXPECT_TRUE(NearColor(Pixel(400, 300), Rgb(0.25f, 0.25f, 0.25f), 2));
}

// Fog start on its end: (end − d) / (end − start) is +∞ before the end and
// −∞ beyond it, so nothing is fogged in front and everything behind.
TEST_F(GlPipelineTest, LinearFogWithStartOnEndCutsAtTheEnd) {
  SetFogScene();
  device_->SetRenderState(D3DRS_FOGSTART, platform::d3d9::FloatBits(50.0f));
  device_->SetRenderState(D3DRS_FOGEND, platform::d3d9::FloatBits(50.0f));
  for (bool table : {true, false}) {
    SCOPED_TRACE(table ? "table fog" : "vertex fog");
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, table ? D3DFOG_LINEAR : D3DFOG_NONE);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, table ? D3DFOG_NONE : D3DFOG_LINEAR);
    DrawSquare(-10, 0, 25, 1, 0xFFFFFFFF);
    DrawSquare(20, 0, 75, 1, 0xFFFFFFFF);
    EXPECT_TRUE(NearColor(Pixel(Project({-10, 0, 25}).x, 300), 0xFFFFFFFF, 2));
    EXPECT_TRUE(NearColor(Pixel(Project({20, 0, 75}).x, 300), 0xFFFF0000, 2));
  }
}

// ---------------------------------------------------------------- lighting

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;
};

struct LightCase {
  const char* name;
  D3DVECTOR normal;
  D3DCOLORVALUE diffuse, ambient;
  bool vertexColor;
  float scale;
  bool greyTexture;
  D3DCOLOR expected;
};

TEST_F(GlPipelineTest, DirectionalLightWithMaterialsAndVertexColours) {
  const D3DCOLORVALUE md{0.5f, 0.25f, 0.75f, 1.0f}, white{1, 1, 1, 1}, none{0, 0, 0, 0};
  const D3DVECTOR up{0, 1, 0}, side{1, 0, 0};
  const LightCase cases[] = {
      {"upward normal: diffuse + 0.2 ambient", up, md, md, false, 1.0f, false, Rgb(0.6f, 0.3f, 0.9f)},
      {"sideways normal: ambient only", side, md, md, false, 1.0f, false, Rgb(0.1f, 0.05f, 0.15f)},
      {"no material ambient", up, md, none, false, 1.0f, false, Rgb(0.5f, 0.25f, 0.75f)},
      {"vertex colour replaces the diffuse", up, md, md, true, 1.0f, false,
       Rgb(0.2f + 0.1f, 0.4f + 0.05f, 0.8f + 0.15f)},
      {"scaled world, renormalised", up, md, md, false, 0.46f, false, Rgb(0.6f, 0.3f, 0.9f)},
      {"lit colour clamped before the texture", up, white, white, false, 1.0f, true, Rgb(0.5f, 0.5f, 0.5f)},
  };
  SetCamera();
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Specular = {0.5f, 0.5f, 0.5f, 0};
  light.Ambient = {0.2f, 0.2f, 0.2f, 0};
  light.Position = {0, 40, 20};
  light.Direction = {0, -1, 0};
  device_->SetLight(0, &light);
  device_->LightEnable(0, TRUE);
  IDirect3DTexture9* grey = MakeTexture(1, 1, [](UINT, UINT) { return 0xFF808080u; });
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DMATERIAL9 m{};
    m.Diffuse = c.diffuse;
    m.Ambient = c.ambient;
    device_->SetMaterial(&m);
    D3DXMATRIX world;
    D3DXMatrixScaling(&world, c.scale, c.scale, c.scale);
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetTexture(0, c.greyTexture ? grey : nullptr);
    const float s = 2.0f / c.scale;
    const D3DCOLOR vc = 0xFF3366CC;
    const LitVertex v[4] = {{-s, s, 0, c.normal.x, c.normal.y, c.normal.z, vc},
                            {s, s, 0, c.normal.x, c.normal.y, c.normal.z, vc},
                            {-s, -s, 0, c.normal.x, c.normal.y, c.normal.z, vc},
                            {s, -s, 0, c.normal.x, c.normal.y, c.normal.z, vc}};
    if (c.vertexColor) {
      device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
      device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    } else {
      struct Plain {
        float x, y, z, nx, ny, nz;
      } p[4];
      for (int i = 0; i < 4; ++i) p[i] = {v[i].x, v[i].y, v[i].z, v[i].nx, v[i].ny, v[i].nz};
      device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
      device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, p, sizeof(Plain));
    }
    EXPECT_TRUE(NearColor(Pixel(400, 300), c.expected, 2));
  }
  device_->SetTexture(0, nullptr);
  grey->Release();
}

// Specular = Cs · Ls · (N·H)^P, added after the stages; a power of 0 makes
// (N·H)^0 = 1, the full specular colour.
TEST_F(GlPipelineTest, SpecularHighlightFollowsTheMaterialPower) {
  SetCamera();
  const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  device_->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Specular = {1, 1, 1, 0};
  light.Direction = {1, 0, 1};  // 45° off the view axis: N·L = 0.71, N·H = 0.92
  device_->SetLight(0, &light);
  device_->LightEnable(0, TRUE);
  struct Plain {
    float x, y, z, nx, ny, nz;
  };
  const Plain v[4] = {{-2, 2, 0, 0, 0, -1}, {2, 2, 0, 0, 0, -1}, {-2, -2, 0, 0, 0, -1}, {2, -2, 0, 0, 0, -1}};
  const float ndh = std::cos(D3DX_PI / 8);
  for (float power : {0.0f, 1.0f, 10.0f}) {
    SCOPED_TRACE(testing::Message() << "power " << power);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DMATERIAL9 m{};
    m.Specular = {0.25f, 0.5f, 0.75f, 1.0f};
    m.Power = power;
    device_->SetMaterial(&m);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Plain));
    const float k = std::pow(ndh, power);
    EXPECT_TRUE(NearColor(Pixel(400, 300), Rgb(0.25f * k, 0.5f * k, 0.75f * k), 2));
  }
}

TEST_F(GlPipelineTest, PointAndSpotLightsAttenuateAndCut) {
  SetCamera();
  const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  D3DMATERIAL9 m{};
  m.Diffuse = {0.5f, 0.25f, 0.75f, 1.0f};
  device_->SetMaterial(&m);
  struct Plain {
    float x, y, z, nx, ny, nz;
  };
  // Lighting is per vertex: small squares facing the camera, 5 units in
  // front of the light, on its axis and 2 units off it.
  auto square = [](float x, Plain* v) {
    const float s = 0.05f;
    v[0] = {x - s, s, 0, 0, 0, -1};
    v[1] = {x + s, s, 0, 0, 0, -1};
    v[2] = {x - s, -s, 0, 0, 0, -1};
    v[3] = {x + s, -s, 0, 0, 0, -1};
  };
  Plain centre[4], side[4];
  square(0, centre);
  square(2, side);
  for (D3DLIGHTTYPE type : {D3DLIGHT_POINT, D3DLIGHT_SPOT}) {
    SCOPED_TRACE(type == D3DLIGHT_POINT ? "point" : "spot");
    D3DLIGHT9 l{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, -5};
    l.Direction = {0, 0, 1};
    l.Range = 100.0f;
    l.Attenuation1 = 0.4f;  // 1 / (0.4 · 5) = 0.5 at the centre
    l.Falloff = 1.0f;
    l.Theta = 0.1f;
    l.Phi = 0.35f;  // the cone ends 10° off the axis
    device_->SetLight(0, &l);
    device_->LightEnable(0, TRUE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, centre, sizeof(Plain));
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, side, sizeof(Plain));
    // At the centre: Md · (N·L = 1) · 0.5.
    EXPECT_TRUE(NearColor(Pixel(400, 300), Rgb(0.25f, 0.125f, 0.375f), 2));
    // 2 units off the axis (22° from the light): outside the spot's cone.
    const POINT off = Project({2, 0, 0});
    const float dist = std::sqrt(4.0f + 25.0f), ndl = 5.0f / dist, att = 1.0f / (0.4f * dist);
    EXPECT_TRUE(NearColor(
        Pixel(off.x, off.y),
        type == D3DLIGHT_POINT ? Rgb(0.5f * ndl * att, 0.25f * ndl * att, 0.75f * ndl * att) : 0xFF000000,
        2));
  }
}

// ---------------------------------------------------------------- textures in stages

TEST_F(GlPipelineTest, MissingTextureReadsWhiteInAModulateStage) {
  IDirect3DTexture9* grey = MakeTexture(1, 1, [](UINT, UINT) { return 0x80808080u; });
  // Stage 1 as the game sets it: texture × current, nothing bound.
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  DrawRect(0, 0, 4, 4, 0xFF336699);
  device_->SetTexture(0, grey);
  DrawRect(10, 0, 14, 4, 0xFF336699);
  device_->SetTexture(0, nullptr);
  EXPECT_TRUE(NearColor(Pixel(2, 2), 0xFF336699, 0));
  EXPECT_TRUE(NearColor(Pixel(12, 2), Rgb(0.2f * 0.502f, 0.4f * 0.502f, 0.6f * 0.502f), 1));
  grey->Release();
}

struct StageOpCase {
  const char* name;
  DWORD op, arg1, arg2, arg0;
  D3DCOLOR expected;
};

// Texture (0.4, 0.6, 0.2, 0.5), diffuse (0.5, 0.25, 1.0, 0.8), texture
// factor (0.2, 0.4, 0.6, 0.25), on an A8R8G8B8 target without blending.
TEST_F(GlPipelineTest, StageOperationsComputeWhatDirect3DComputes) {
  const D3DCOLOR tex = Rgb(0.4f, 0.6f, 0.2f, 0.5f), dif = Rgb(0.5f, 0.25f, 1.0f, 0.8f),
                 tf = Rgb(0.2f, 0.4f, 0.6f, 0.25f);
  const float t[4] = {0.4f, 0.6f, 0.2f, 0.5f}, d[4] = {0.5f, 0.25f, 1.0f, 0.8f},
              f[4] = {0.2f, 0.4f, 0.6f, 0.25f};
  auto each = [](auto fn) { return Rgb(fn(0), fn(1), fn(2), fn(3)); };
  const DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR;
  const StageOpCase cases[] = {
      {"select 1", D3DTOP_SELECTARG1, T, D, 0, tex},
      {"select 2", D3DTOP_SELECTARG2, T, D, 0, dif},
      {"modulate", D3DTOP_MODULATE, T, D, 0, each([&](int i) { return t[i] * d[i]; })},
      {"modulate 2x", D3DTOP_MODULATE2X, T, D, 0, each([&](int i) { return 2 * t[i] * d[i]; })},
      {"add, saturated", D3DTOP_ADD, T, D, 0, each([&](int i) { return t[i] + d[i]; })},
      {"subtract, saturated", D3DTOP_SUBTRACT, T, D, 0, each([&](int i) { return t[i] - d[i]; })},
      {"add signed", D3DTOP_ADDSIGNED, T, D, 0, each([&](int i) { return t[i] + d[i] - 0.5f; })},
      {"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, T, F, 0,
       each([&](int i) { return t[i] * d[3] + f[i] * (1 - d[3]); })},
      {"lerp by arg0", D3DTOP_LERP, T, D, F, each([&](int i) { return f[i] * t[i] + (1 - f[i]) * d[i]; })},
      {"multiply-add", D3DTOP_MULTIPLYADD, T, D, F, each([&](int i) { return f[i] + t[i] * d[i]; })},
      {"complement", D3DTOP_MODULATE, T | D3DTA_COMPLEMENT, D, 0,
       each([&](int i) { return (1 - t[i]) * d[i]; })},
      {"alpha replicate", D3DTOP_SELECTARG1, T | D3DTA_ALPHAREPLICATE, D, 0, Rgb(0.5f, 0.5f, 0.5f, 0.5f)},
  };
  IDirect3DTexture9* texture = MakeTexture(1, 1, [&](UINT, UINT) { return tex; });
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(
      device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
      D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  rt->GetSurfaceLevel(0, &surface);
  device_->SetRenderTarget(0, surface);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, tf);
  device_->SetTexture(0, texture);
  for (const StageOpCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (DWORD type : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
      const bool color = type == D3DTSS_COLOROP;
      device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(type), c.op);
      device_->SetTextureStageState(0, color ? D3DTSS_COLORARG1 : D3DTSS_ALPHAARG1, c.arg1);
      device_->SetTextureStageState(0, color ? D3DTSS_COLORARG2 : D3DTSS_ALPHAARG2, c.arg2);
      device_->SetTextureStageState(0, color ? D3DTSS_COLORARG0 : D3DTSS_ALPHAARG0, c.arg0);
    }
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    DrawRect(0, 0, 8, 8, dif);
    EXPECT_TRUE(NearColor(Pixel(surface, 4, 4), c.expected, 2));
  }
  device_->SetTexture(0, nullptr);
  device_->SetRenderTarget(0, backBuffer_);
  surface->Release();
  rt->Release();
  texture->Release();
}

// Every operation and argument source, for colour and alpha, makes a
// program that draws (a failed one would leave the clear colour).
TEST_F(GlPipelineTest, EveryStageOperationDraws) {
  IDirect3DTexture9* texture = MakeTexture(1, 1, [](UINT, UINT) { return 0xFF808080u; });
  device_->SetTexture(0, texture);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  const DWORD args[] = {D3DTA_DIFFUSE,  D3DTA_CURRENT, D3DTA_TEXTURE,  D3DTA_TFACTOR,
                        D3DTA_SPECULAR, D3DTA_TEMP,    D3DTA_CONSTANT, D3DTA_TEXTURE | D3DTA_COMPLEMENT};
  for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op) {
    for (DWORD arg : args) {
      SCOPED_TRACE(testing::Message() << "op " << op << ", arg " << arg);
      device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
      device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
      for (DWORD a : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1})
        device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(a), arg);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
      DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
      EXPECT_NE(Pixel(2, 2), 0xFF123456u);
    }
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// ---------------------------------------------------------------- vertex blending

TEST_F(GlPipelineTest, VertexBlendingMixesTheWorldMatricesByWeight) {
  struct BlendVertex {
    float x, y, z, weight;
    D3DCOLOR color;
  };
  SetPixelSpace();
  D3DXMATRIX left, right;
  D3DXMatrixTranslation(&left, -100, 0, 0);
  D3DXMatrixTranslation(&right, 100, 0, 0);
  device_->SetTransform(D3DTS_WORLDMATRIX(0), &left);
  device_->SetTransform(D3DTS_WORLDMATRIX(1), &right);
  device_->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  device_->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
  const float weights[3] = {1.0f, 0.0f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    const float w = weights[i], y = 100.0f + 40.0f * i;
    const BlendVertex v[4] = {{390, y, 0.5f, w, 0xFFFFFFFF},
                              {410, y, 0.5f, w, 0xFFFFFFFF},
                              {390, y + 20, 0.5f, w, 0xFFFFFFFF},
                              {410, y + 20, 0.5f, w, 0xFFFFFFFF}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(BlendVertex));
  }
  EXPECT_TRUE(NearColor(Pixel(300, 110), 0xFFFFFFFF, 0));  // weight 1: matrix 0
  EXPECT_TRUE(NearColor(Pixel(500, 150), 0xFFFFFFFF, 0));  // weight 0: matrix 1
  EXPECT_TRUE(NearColor(Pixel(400, 190), 0xFFFFFFFF, 0));  // halfway
  EXPECT_TRUE(NearColor(Pixel(400, 110), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(300, 190), 0xFF000000, 0));
}

// Indexed blending draws with any of the 256 matrices the caps promise,
// one matrix per vertex under D3DVBF_0WEIGHTS and weighted pairs above it.
TEST_F(GlPipelineTest, IndexedVertexBlendingPicksTheMatricesByTheVertexIndices) {
  struct IndexedVertex {
    float x, y, z;
    BYTE index[4];
    D3DCOLOR color;
  };
  struct WeightedVertex {
    float x, y, z, weight;
    BYTE index[4];
    D3DCOLOR color;
  };
  SetPixelSpace();
  D3DCAPS9 caps{};
  device_->GetDeviceCaps(&caps);
  ASSERT_EQ(caps.MaxVertexBlendMatrixIndex, 255u);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, -200, 0, 0);
  device_->SetTransform(D3DTS_WORLDMATRIX(7), &m);
  D3DXMatrixTranslation(&m, 200, 0, 0);
  device_->SetTransform(D3DTS_WORLDMATRIX(255), &m);
  D3DXMatrixTranslation(&m, 0, 300, 0);
  device_->SetTransform(D3DTS_WORLDMATRIX(0), &m);  // what a plain draw would use
  device_->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS);
  device_->SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
  for (BYTE index : {BYTE{7}, BYTE{255}}) {
    const IndexedVertex v[4] = {{390, 100, 0.5f, {index, 0, 0, 0}, 0xFFFFFFFF},
                                {410, 100, 0.5f, {index, 0, 0, 0}, 0xFFFFFFFF},
                                {390, 120, 0.5f, {index, 0, 0, 0}, 0xFFFFFFFF},
                                {410, 120, 0.5f, {index, 0, 0, 0}, 0xFFFFFFFF}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IndexedVertex)), D3D_OK);
  }
  EXPECT_TRUE(NearColor(Pixel(200, 110), 0xFFFFFFFF, 0));  // matrix 7
  EXPECT_TRUE(NearColor(Pixel(600, 110), 0xFFFFFFFF, 0));  // matrix 255
  EXPECT_TRUE(NearColor(Pixel(400, 410), 0xFF000000, 0));  // never matrix 0

  // One weight: half of matrix 7 and half of matrix 255 is the middle.
  device_->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  device_->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
  const WeightedVertex w[4] = {{390, 200, 0.5f, 0.5f, {7, 255, 0, 0}, 0xFFFFFFFF},
                               {410, 200, 0.5f, 0.5f, {7, 255, 0, 0}, 0xFFFFFFFF},
                               {390, 220, 0.5f, 0.5f, {7, 255, 0, 0}, 0xFFFFFFFF},
                               {410, 220, 0.5f, 0.5f, {7, 255, 0, 0}, 0xFFFFFFFF}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, w, sizeof(WeightedVertex)), D3D_OK);
  EXPECT_TRUE(NearColor(Pixel(400, 210), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(200, 210), 0xFF000000, 0));
}

}  // namespace
