// CSprite2D through the shared sprite on the null device: where each draw
// mode puts the quad, the source rectangle, the masked colour, and the
// sprite transform it leaves behind.
#include <vector>

#include "lib/cdirect3d.h"
#include "lib/csprite2d.h"
#include "platform/d3d9_test_device.h"

namespace {

using d3d9test::QuadVertex;

struct Point {
  float x, y;
};

class Sprite2DTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    ASSERT_EQ(D3DXCreateSprite(device_, &g_Direct3D.m_pSprite), S_OK);
    ASSERT_EQ(device_->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    device_->EndScene();
    texture_->Release();
    g_Direct3D.m_pSprite->Release();
    g_Direct3D.m_pSprite = nullptr;
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  // Draws in `mode` inside a sprite bracket; the quad's four corners as
  // drawn (texel corners top-left, top-right, bottom-left, bottom-right).
  std::vector<QuadVertex> DrawMode(CSprite2D& s, int mode, IDirect3DTexture9** slot) {
    ID3DXSprite* sp = g_Direct3D.m_pSprite;
    log_->Clear();
    sp->Begin(D3DXSPRITE_ALPHABLEND);
    switch (mode) {
      case 0:
        s.SetSpriteTransform(sp);
        s.Draw(sp, slot);
        break;
      case 1:
        s.DrawTransformed(sp, slot);
        break;
      case 2:
        s.DrawCentered(sp, slot);
        break;
      case 3:
        s.DrawAt(sp, slot);
        break;
    }
    sp->End();
    std::vector<QuadVertex> corners;
    for (const auto& d : log_->draws) {
      for (UINT i = 0; i < d.vertexCount; ++i) corners.push_back(d.Vertex<QuadVertex>(i));
    }
    return corners;
  }
  IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(Sprite2DTest, EachDrawModePlacesTheQuadAsTheModeSays) {
  const struct {
    const char* name;
    int mode;
    float x, y, sx, sy, degrees;
    Point corners[4];
    bool whole;  // the whole texture rather than the source rectangle
  } cases[] = {
      // Mode 0: the source rectangle under the node's own world matrix.
      {"plain", 0, 300, 400, 1, 1, 0, {{300, 400}, {332, 400}, {300, 416}, {332, 416}}, false},
      // Mode 1: the whole texture, its corner at the position.
      {"transformed", 1, 100, 50, 2, 1, 0, {{100, 50}, {228, 50}, {100, 82}, {228, 82}}, true},
      {"transformed, turned", 1, 100, 50, 2, 1, 90, {{100, 50}, {100, 178}, {68, 50}, {68, 178}}, true},
      // Mode 2: the rectangle centred on the position, turned about its middle.
      {"centred", 2, 200, 150, 1, 1, 0, {{184, 142}, {216, 142}, {184, 158}, {216, 158}}, false},
      {"centred, turned", 2, 200, 150, 1, 1, 90, {{208, 134}, {208, 166}, {192, 134}, {192, 166}}, false},
      // Mode 3: the rectangle's corner at the position, turned about it.
      {"at", 3, 200, 150, 1, 2, 0, {{200, 150}, {232, 150}, {200, 182}, {232, 182}}, false},
      {"at, turned", 3, 200, 150, 1, 1, 90, {{200, 150}, {200, 182}, {184, 150}, {184, 182}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSprite2D s;
    s.SetSrcRect(10, 4, 42, 20);
    s.SetPosition(c.x, c.y);
    s.SetScale(c.sx, c.sy);
    s.SetRotation(c.degrees);
    D3DXMatrixTranslation(&s.m_matWorld, 300, 400, 0);
    const std::vector<QuadVertex> v = DrawMode(s, c.mode, &texture_);
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(v[i].x, c.corners[i].x, 1e-3) << "corner " << i;
      EXPECT_NEAR(v[i].y, c.corners[i].y, 1e-3) << "corner " << i;
      EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
    }
    // The rectangle (10, 4)-(42, 20) of the 64 x 32 texture, or all of it.
    EXPECT_FLOAT_EQ(v[0].u, c.whole ? 0.0f : 10 / 64.0f);
    EXPECT_FLOAT_EQ(v[0].v, c.whole ? 0.0f : 4 / 32.0f);
    EXPECT_FLOAT_EQ(v[3].u, c.whole ? 1.0f : 42 / 64.0f);
    EXPECT_FLOAT_EQ(v[3].v, c.whole ? 1.0f : 20 / 32.0f);
  }
}

TEST_F(Sprite2DTest, ColourIsMaskedAndTheRectangleTruncated) {
  CSprite2D s;
  EXPECT_EQ(s.GetAlpha(), 255);
  EXPECT_EQ(s.GetScaleX(), 1.0f);
  EXPECT_EQ(s.m_ppTexture, nullptr);

  s.SetSrcRect(10.9f, 4.5f, 42.99f, 20.1f);
  EXPECT_EQ(s.m_fLeft, 10.9f);
  EXPECT_EQ(s.m_fBottom, 20.1f);
  EXPECT_EQ(s.m_rcSrc.left, 10);
  EXPECT_EQ(s.m_rcSrc.right, 42);
  const struct {
    int a, r, g, b;
    D3DCOLOR color;
  } colours[] = {{255, 255, 255, 255, 0xFFFFFFFF},
                 {256, -1, 0x1FF, 128, 0x00FFFF80},
                 {-1, 256, 0x1FF, 0x134, 0xFF00FF34}};
  for (const auto& c : colours) {
    s.SetColor(c.a, c.r, c.g, c.b);
    const std::vector<QuadVertex> v = DrawMode(s, 3, &texture_);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, c.color);
    // Drawn from the truncated rectangle: 32 x 16 texels.
    EXPECT_NEAR(v[3].x - v[0].x, 32.0f, 1e-4);
    EXPECT_NEAR(v[3].y - v[0].y, 16.0f, 1e-4);
    EXPECT_FLOAT_EQ(v[0].u, 10 / 64.f);
  }

  // An empty slot draws nothing in any mode.
  IDirect3DTexture9* empty = nullptr;
  for (int mode = 0; mode < 4; ++mode) EXPECT_TRUE(DrawMode(s, mode, &empty).empty()) << "mode " << mode;
}

TEST_F(Sprite2DTest, ModesOneToThreeLeaveTheirMatrixAsTheSpriteTransform) {
  ID3DXSprite* sp = g_Direct3D.m_pSprite;
  CSprite2D s;
  s.SetSrcRect(0, 0, 16, 16);
  s.SetPosition(40, 30);
  s.SetScale(2, 3);
  DrawMode(s, 2, &texture_);
  D3DXMATRIX m;
  sp->GetTransform(&m);
  EXPECT_FLOAT_EQ(m._11, 2.0f);
  EXPECT_FLOAT_EQ(m._22, 3.0f);
  EXPECT_FLOAT_EQ(m._41, 40.0f);
  EXPECT_FLOAT_EQ(m._42, 30.0f);

  // The layout pass sets each node's world matrix and resets afterwards.
  D3DXMatrixTranslation(&s.m_matWorld, 7, 8, 0);
  D3DXMatrixIdentity(&s.m_matOld);
  s.SetSpriteTransform(sp);
  sp->GetTransform(&m);
  EXPECT_FLOAT_EQ(m._41, 7.0f);
  EXPECT_FLOAT_EQ(s.m_matOld._42, 8.0f);
  s.ResetSpriteTransform(sp);
  sp->GetTransform(&m);
  EXPECT_TRUE(d3d9test::SameMatrix(m, platform::d3d9::IdentityMatrix()));
}

}  // namespace
