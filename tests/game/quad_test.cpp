// The textured quad: corners, colours and UVs of every set-up, UV cells and
// scrolling, and what its draws hand to the device.
#include <gtest/gtest.h>

#include <functional>

#include "app/cd3dbase.h"
#include "objects/cquad.h"
#include "platform/d3d9_test_device.h"

namespace {

struct Corners {
  float pos[4][3];
  D3DCOLOR color[4];
  const float (*uv)[2];  // four (u, v)
};

void ExpectQuad(const CQuad& q, const Corners& e, const char* pszName) {
  for (int i = 0; i < 4; i++) {
    const CQuadVertex& v = q.m_Vertex[i];
    EXPECT_FLOAT_EQ(v.x, e.pos[i][0]) << pszName << " vertex " << i;
    EXPECT_FLOAT_EQ(v.y, e.pos[i][1]) << pszName << " vertex " << i;
    EXPECT_FLOAT_EQ(v.z, e.pos[i][2]) << pszName << " vertex " << i;
    EXPECT_EQ(v.diffuse, e.color[i]) << pszName << " vertex " << i;
    EXPECT_FLOAT_EQ(v.u, e.uv[i][0]) << pszName << " vertex " << i;
    EXPECT_FLOAT_EQ(v.v, e.uv[i][1]) << pszName << " vertex " << i;
  }
}

constexpr D3DCOLOR C = 0x80123456;
constexpr float kUpright[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
constexpr float kBeam[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr float kRect2[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 1}};

TEST(Quad, SetUpsWriteTheirCornersColoursAndUvs) {
  struct Case {
    const char* pszName;
    int nAlpha;
    std::function<void(CQuad&)> setUp;
    Corners expected;
  } cases[] = {
      {"SetSquareXY",
       0,
       [](CQuad& q) { q.SetSquareXY(2, C); },
       {{{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}}, {C, C, C, C}, kUpright}},
      {"SetRectXY",
       0,
       [](CQuad& q) { q.SetRectXY(2, 4, C); },
       {{{-1, -2, 0}, {-1, 2, 0}, {1, -2, 0}, {1, 2, 0}}, {C, C, C, C}, kUpright}},
      {"SetRectXYUp",
       0,
       [](CQuad& q) { q.SetRectXYUp(2, 4, C); },
       {{{-1, 0, 0}, {-1, 4, 0}, {1, 0, 0}, {1, 4, 0}}, {C, C, C, C}, kUpright}},
      {"SetSquareXZ",
       0,
       [](CQuad& q) { q.SetSquareXZ(2, C); },
       {{{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}}, {C, C, C, C}, kUpright}},
      {"SetRectXZ",
       0,
       [](CQuad& q) { q.SetRectXZ(2, 4, C); },
       {{{-1, 0, -2}, {-1, 0, 2}, {1, 0, -2}, {1, 0, 2}}, {C, C, C, C}, kUpright}},
      {"SetBarXY",
       0,
       [](CQuad& q) { q.SetBarXY(3, 2, C); },
       {{{0, -1, 0}, {0, 1, 0}, {3, -1, 0}, {3, 1, 0}}, {C, C, C, C}, kUpright}},
      {"SetRectYZ",
       0,
       [](CQuad& q) { q.SetRectYZ(2, 4, C); },
       {{{0, -1, -2}, {0, -1, 2}, {0, 1, -2}, {0, 1, 2}}, {C, C, C, C}, kUpright}},
      {"SetTriangleXZ",
       0,
       [](CQuad& q) { q.SetTriangleXZ(2, 4, C); },
       {{{-1, 0, -2}, {0, 0, 4}, {1, 0, -2}, {0, 0, 4}}, {C, C, C, C}, kUpright}},
      {"SetHalfBeamMinusZ",
       255,
       [](CQuad& q) { q.SetHalfBeamMinusZ(10, 2); },
       {{{0, 0, -1}, {0, 0, 0}, {10, 0, -1}, {10, 0, 0}}, {0, 0xFFFFFFFF, 0, 0xFFFFFFFF}, kBeam}},
      {"SetHalfBeamPlusZ",
       255,
       [](CQuad& q) { q.SetHalfBeamPlusZ(10, 2); },
       {{{0, 0, 1}, {0, 0, 0}, {10, 0, 1}, {10, 0, 0}}, {0, 0xFFFFFFFF, 0, 0xFFFFFFFF}, kBeam}},
      {"SetBeamXZ",
       0,
       [](CQuad& q) { q.SetBeamXZ(10, 2, C); },
       {{{0, 0, -1}, {0, 0, 1}, {10, 0, -1}, {10, 0, 1}}, {C, C, C, C}, kBeam}},
      // Only the low 8 bits of the alpha count; the colour argument is unused.
      {"SetFadeBeamXZ",
       0x180,
       [](CQuad& q) { q.SetFadeBeamXZ(10, 2, C); },
       {{{0, 0, -1}, {0, 0, 1}, {10, 0, -1}, {10, 0, 1}}, {0x80DEDEDE, 0x80DEDEDE, 0, 0}, kBeam}},
      {"SetFadeBeamYZ",
       128,
       [](CQuad& q) { q.SetFadeBeamYZ(2, 10, C); },
       {{{0, -1, 0}, {0, -1, 10}, {0, 1, 0}, {0, 1, 10}}, {0x80DEDEDE, 0, 0x80DEDEDE, 0}, kBeam}},
      {"SetRectXZ2",
       0,
       [](CQuad& q) { q.SetRectXZ2(2, 4, C); },
       {{{-1, 0, -2}, {-1, 0, 2}, {1, 0, -2}, {1, 0, 2}}, {C, C, C, C}, kRect2}},
  };
  for (const Case& c : cases) {
    CQuad q;
    // Leftovers that every set-up must overwrite.
    for (CQuadVertex& v : q.m_Vertex) v = {7, 7, 7, 0x77777777, 7, 7};
    q.m_nAlpha = c.nAlpha;
    c.setUp(q);
    ExpectQuad(q, c.expected, c.pszName);
  }
}

TEST(Quad, NewQuadIsInvisibleAndResizeTouchesOnlyPositions) {
  CQuad q;
  constexpr float kZero[4][2] = {};
  ExpectQuad(q, {{}, {}, kZero}, "constructed");
  EXPECT_EQ(q.m_pTexture, nullptr);
  EXPECT_EQ(q.m_nCols, 1);
  EXPECT_EQ(q.m_nRows, 1);

  q.SetBarXY(0, 2, C);
  EXPECT_EQ(q.m_Vertex[0].x, 0.0f);
  EXPECT_EQ(q.m_Vertex[2].x, 0.0f);
  q.SetCells(2, 2);
  q.SetUvCell(3);
  q.ResizeBarXY(5, 4);
  constexpr float kCell3[4][2] = {{0.5, 1}, {0.5, 0.5}, {1, 1}, {1, 0.5}};
  ExpectQuad(q, {{{0, -2, 0}, {0, 2, 0}, {5, -2, 0}, {5, 2, 0}}, {C, C, C, C}, kCell3}, "resized");
}

TEST(Quad, UvCellsCountRowByRowAndRunPastTheGrid) {
  CQuad q;
  q.SetCells(4, 8);
  q.SetUvCell(5);
  constexpr float kCell5[4][2] = {{0.25, 0.25}, {0.25, 0.125}, {0.5, 0.25}, {0.5, 0.125}};
  ExpectQuad(q, {{}, {}, kCell5}, "cell 5");
  q.SetUvCell(32);
  constexpr float kCell32[4][2] = {{0, 1.125}, {0, 1}, {0.25, 1.125}, {0.25, 1}};
  ExpectQuad(q, {{}, {}, kCell32}, "cell 32");

  // A grid without cells is outside the contract: nothing changes.
  q.SetCells(0, 8);
  q.SetUvCell(3);
  EXPECT_FLOAT_EQ(q.m_Vertex[0].v, 1.125f);
}

TEST(Quad, ScrollMovesTheRectangleAndWritesItUpright) {
  CQuad q;
  q.SetU0(0), q.SetU1(1), q.SetUSpeed(0.005f);
  q.SetV0(0.25f), q.SetV1(0.5f), q.SetVSpeed(0);
  for (int i = 0; i < 200; i++) q.ScrollUv();
  EXPECT_NEAR(q.GetU0(), 1.0f, 1e-4);
  EXPECT_NEAR(q.GetU1(), 2.0f, 1e-4);
  EXPECT_EQ(q.m_Vertex[0].u, q.GetU0());
  EXPECT_EQ(q.m_Vertex[0].v, 0.5f);
  EXPECT_EQ(q.m_Vertex[1].u, q.GetU0());
  EXPECT_EQ(q.m_Vertex[1].v, 0.25f);
  EXPECT_EQ(q.m_Vertex[2].u, q.GetU1());
  EXPECT_EQ(q.m_Vertex[2].v, 0.5f);
  EXPECT_EQ(q.m_Vertex[3].u, q.GetU1());
  EXPECT_EQ(q.m_Vertex[3].v, 0.25f);
}

class QuadDrawTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr),
              D3D_OK);
    quad_.SetRectXY(2, 4, 0xFFFFFFFF);
    quad_.SetTexture(texture_);
    device_->BeginScene();
    log_->Clear();
  }
  void TearDown() override {
    device_->EndScene();
    if (texture_) texture_->Release();
    DeviceTest::TearDown();
  }
  void ExpectQuadDraw(const platform::d3d9::DrawRecord& d) {
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.fvf, 0x142u);
    EXPECT_EQ(d.stride, 24u);
    EXPECT_EQ(d.texture0, platform::d3d9::BackendIdOf(texture_));
    for (UINT i = 0; i < 4; i++) {
      const CQuadVertex v = d.Vertex<CQuadVertex>(i);
      EXPECT_EQ(v.x, quad_.m_Vertex[i].x);
      EXPECT_EQ(v.y, quad_.m_Vertex[i].y);
      EXPECT_EQ(v.v, quad_.m_Vertex[i].v);
    }
  }
  IDirect3DTexture9* texture_ = nullptr;
  CQuad quad_;
};

TEST_F(QuadDrawTest, DrawUsesTheWorldAlreadySet) {
  quad_.TranslateWorld(1, 2, 3);
  quad_.SetWorld(device_);
  quad_.Draw(device_);
  quad_.DrawQuad(device_);
  ASSERT_EQ(log_->draws.size(), 2u);
  for (const auto& d : log_->draws) {
    ExpectQuadDraw(d);
    EXPECT_TRUE(d3d9test::SameMatrix(d.world, quad_.m_matWorld));
  }
}

TEST_F(QuadDrawTest, BillboardKeepsThePositionAndFacesTheCamera) {
  D3DXMATRIX view;
  const D3DXVECTOR3 eye(6, 4, -9), at(0, 1, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixInverse(&g_App.m_matBillboard, nullptr, &view);

  // Scaled by 3 and turned: only the position may survive.
  D3DXMATRIX scale, turn;
  D3DXMatrixScaling(&scale, 3, 3, 3);
  D3DXMatrixRotationYawPitchRoll(&turn, 0.7f, -0.4f, 1.1f);
  quad_.m_matWorld = scale * turn;
  quad_.m_matWorld._41 = 2, quad_.m_matWorld._42 = -1, quad_.m_matWorld._43 = 5;
  quad_.DrawBillboard(device_);

  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  ExpectQuadDraw(d);
  EXPECT_EQ(d.world._41, 2.0f);
  EXPECT_EQ(d.world._42, -1.0f);
  EXPECT_EQ(d.world._43, 5.0f);
  // In view space the quad is the camera-facing XY rectangle it was built as.
  const D3DXMATRIX inView = D3DXMATRIX(d.world) * view;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) EXPECT_NEAR(inView.m[r][c], r == c ? 1.0f : 0.0f, 1e-5) << r << "," << c;
  }
  D3DXMatrixIdentity(&g_App.m_matBillboard);
}

}  // namespace
