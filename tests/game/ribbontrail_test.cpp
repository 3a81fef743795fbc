// Ribbon trails: the bounded point list, newest first, and the strip the
// draw makes of it: facing the eye, fading from head to tail, straight
// stretches merged, points skipped, the shared vertex array's limit, and
// the bound lowered under the points held.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9_test_device.h"
#include "shot/cribbontrail.h"

namespace {

using V = d3d9test::QuadVertex;

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// Point k of a path added oldest first; zig-zag turns at every point, so
// no point is merged away.
D3DXVECTOR3 ZigZag(int k) { return D3DXVECTOR3((float)k, (k % 2) * 0.5f, 0.25f * (float)k); }
D3DXVECTOR3 Straight(int k) { return D3DXVECTOR3(0.5f * (float)k, 1.0f, -0.25f * (float)k); }

void Fill(CRibbonTrail& t, int nCount, D3DXVECTOR3 (*pfnPath)(int)) {
  for (int k = 0; k < nCount; k++) {
    const D3DXVECTOR3 v = pfnPath(k);
    t.AddPoint(&v);
  }
}

std::vector<D3DXVECTOR3> Positions(CRibbonTrail& t) {
  std::vector<D3DXVECTOR3> out;
  for (CTrailPoint* p = t.m_Points.m_pHead->m_pNext; p != t.m_Points.m_pTail; p = p->m_pNext)
    out.push_back(p->m_vPos);
  return out;
}

class RibbonTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device_->BeginScene();
  }
  void TearDown() override {
    device_->EndScene();
    DeviceTest::TearDown();
  }
  // Draws the trail and returns the one draw it made (null for none).
  const platform::d3d9::DrawRecord* DrawOnce(CRibbonTrail& t, float fWidth = 0.5f, int nSkip = 0,
                                             D3DCOLOR color = 0xFFFFFFFF) {
    log_->Clear();
    t.Draw(device_, &eye_, fWidth, nSkip, color);
    EXPECT_LE(log_->draws.size(), 1u);
    return log_->draws.empty() ? nullptr : &log_->draws[0];
  }
  // Vertex pairs of a strip: the index i of the point each pair stands for,
  // read back from v when the first edge's v scale is the point count.
  static std::vector<int> EmittedIndices(const platform::d3d9::DrawRecord& d) {
    std::vector<int> out;
    for (UINT k = 0; k + 1 < d.vertexCount; k += 2) out.push_back((int)(d.Vertex<V>(k).v + 0.5f));
    return out;
  }
  D3DXVECTOR3 eye_{3.0f, 10.0f, -7.0f};
};

TEST_F(RibbonTest, ConstructionLeavesAnEmptyTrailWithTheCullingExtent) {
  CRibbonTrail t;
  EXPECT_EQ(t.m_nPoint, 0);
  EXPECT_EQ(t.m_nMaxPoint, 0);
  EXPECT_EQ(t.m_pTexture, nullptr);
  EXPECT_EQ(t.GetExtent(), D3DXVECTOR2(100, 100));
  EXPECT_EQ(t.m_Points.m_pHead->m_pNext, t.m_Points.m_pTail);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_TRUE(d3d9test::SameMatrix(t.m_matWorld, identity));
  EXPECT_TRUE(d3d9test::SameMatrix(t.m_matOld, identity));
}

TEST_F(RibbonTest, TheTrailKeepsItsBoundNewestFirst) {
  struct Case {
    int nMax, nAdded;
  } cases[] = {{3, 2}, {3, 3}, {3, 7}, {30, 100}, {1, 4}, {0, 5}};
  for (const Case& c : cases) {
    CRibbonTrail t;
    t.SetMaxPoint(c.nMax);
    Fill(t, c.nAdded, ZigZag);
    const int nKept = std::min(c.nMax, c.nAdded);
    const std::vector<D3DXVECTOR3> kept = Positions(t);
    ASSERT_EQ((int)kept.size(), nKept) << c.nMax << " " << c.nAdded;
    EXPECT_EQ(t.m_nPoint, nKept);
    for (int i = 0; i < nKept; i++) EXPECT_EQ(kept[i], ZigZag(c.nAdded - 1 - i)) << i;
  }

  // A bound lowered under the points held holds again after the next add.
  CRibbonTrail t;
  t.SetMaxPoint(30);
  Fill(t, 30, ZigZag);
  t.SetMaxPoint(10);
  const D3DXVECTOR3 v(9, 9, 9);
  t.AddPoint(&v);
  EXPECT_EQ(t.m_nPoint, 10);
  EXPECT_EQ(Positions(t).size(), 10u);
  EXPECT_EQ(Positions(t)[0], v);

  // The point with a direction obeys the same bound; dropping the oldest
  // stops at an empty trail.
  const D3DXVECTOR3 dir(0, 1, 0);
  t.AddPointDir(&v, &dir);
  EXPECT_EQ(t.m_nPoint, 10);
  EXPECT_EQ(t.m_Points.m_pHead->m_pNext->m_vDir, dir);
  for (int i = 0; i < 12; i++) t.DeleteOldest();
  EXPECT_EQ(t.m_nPoint, 0);
  EXPECT_EQ(t.m_Points.m_pHead->m_pNext, t.m_Points.m_pTail);
}

TEST_F(RibbonTest, FewerThanTwoPointsDrawNothingAndTwoDrawOneQuad) {
  CRibbonTrail t;
  t.SetMaxPoint(10);
  EXPECT_EQ(DrawOnce(t), nullptr);
  Fill(t, 1, ZigZag);
  EXPECT_EQ(DrawOnce(t), nullptr);
  const D3DXVECTOR3 second = ZigZag(1);
  t.AddPoint(&second);
  // A missing texture draws untextured.
  const platform::d3d9::DrawRecord* d = DrawOnce(t);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(d->primitiveCount, 2u);
  EXPECT_EQ(d->vertexCount, 4u);
  EXPECT_EQ(d->fvf, DWORD(QUAD_FVF));
  EXPECT_EQ(d->stride, 24u);
  EXPECT_EQ(d->texture0, 0u);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_TRUE(d3d9test::SameMatrix(d->world, identity));
}

// Each pair of vertices stands either side of its point, the band's
// flat side turned to the eye: the offset is perpendicular to the path and
// to the line of sight, the width long, on the side of way x sight.
TEST_F(RibbonTest, EveryPairStraddlesItsPointFacingTheEye) {
  CRibbonTrail t;
  t.SetMaxPoint(30);
  Fill(t, 12, ZigZag);
  const float fWidth = 0.4f;
  const platform::d3d9::DrawRecord* d = DrawOnce(t, fWidth);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->vertexCount, 24u);
  for (int i = 0; i < 12; i++) {
    const V a = d->Vertex<V>(2 * i), b = d->Vertex<V>(2 * i + 1);
    const D3DXVECTOR3 va(a.x, a.y, a.z), vb(b.x, b.y, b.z);
    const D3DXVECTOR3 p = ZigZag(11 - i);
    const D3DXVECTOR3 off = (va + vb) * 0.5f - p, half = (va - vb) * 0.5f;
    EXPECT_NEAR(D3DXVec3Length(&off), 0.0f, 1e-5) << i;
    EXPECT_NEAR(D3DXVec3Length(&half), fWidth, 1e-5) << i;
    // From the older neighbour to the newer one.
    const D3DXVECTOR3 way = i < 11 ? Unit(p - ZigZag(10 - i)) : Unit(ZigZag(11 - i + 1) - p);
    const D3DXVECTOR3 sight = Unit(eye_ - p);
    EXPECT_NEAR(D3DXVec3Dot(&half, &way), 0.0f, 1e-5) << i;
    EXPECT_NEAR(D3DXVec3Dot(&half, &sight), 0.0f, 1e-5) << i;
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &way, &sight);
    EXPECT_GT(D3DXVec3Dot(&half, &side), 0.0f) << i;
  }
}

TEST_F(RibbonTest, AlphaFallsFromHeadToTailAndTheEdgesCarryTheirUvs) {
  CRibbonTrail t;
  t.SetMaxPoint(30);
  t.SetU0(0.125f);
  t.SetU1(0.875f);
  t.SetV0(1.0f);
  t.SetV1(0.5f);
  Fill(t, 30, ZigZag);
  const platform::d3d9::DrawRecord* d = DrawOnce(t, 0.5f, 0, 0x12345678);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->vertexCount, 60u);
  EXPECT_EQ(d->primitiveCount, 58u);
  const std::vector<BYTE> first = d->vertices;
  for (int i = 0; i < 30; i++) {
    const DWORD dwAlpha = DWORD(254 - i * 255 / 30);
    for (int e = 0; e < 2; e++) {
      const V vx = d->Vertex<V>(2 * i + e);
      EXPECT_EQ(vx.color, dwAlpha << 24 | 0xFFFFFF) << i;
      EXPECT_FLOAT_EQ(vx.u, e == 0 ? 0.125f : 0.875f);
      EXPECT_FLOAT_EQ(vx.v, (e == 0 ? 1.0f : 0.5f) / 30.0f * (float)i);
    }
  }
  EXPECT_EQ(d->Vertex<V>(58).color >> 24, 8u);  // the tail, nearly clear
  // The colour argument changes nothing.
  d = DrawOnce(t, 0.5f, 0, 0xFFFF0000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->vertices, first);
}

TEST_F(RibbonTest, StraightStretchesMergeAndSkippedPointsAreNotTested) {
  struct Case {
    D3DXVECTOR3 (*pfnPath)(int);
    int nPoints, nSkip;
    std::vector<int> emitted;
  } cases[] = {
      {Straight, 12, 0, {0, 11}},           // head and tail only
      {Straight, 2, 0, {0, 1}},             //
      {ZigZag, 10, 2, {0, 3, 6, 9}},        // two passed after each emitted point
      {ZigZag, 10, 1, {0, 2, 4, 6, 8, 9}},  // the oldest always
      {ZigZag, 5, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    CRibbonTrail t;
    t.SetMaxPoint(30);
    t.SetV0((float)c.nPoints);  // v of the first edge = the point's index
    Fill(t, c.nPoints, c.pfnPath);
    const platform::d3d9::DrawRecord* d = DrawOnce(t, 0.5f, c.nSkip);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(EmittedIndices(*d), c.emitted) << c.nPoints << " skip " << c.nSkip;
    EXPECT_EQ(d->primitiveCount, 2 * c.emitted.size() - 2);
  }
}

TEST_F(RibbonTest, ALongTrailStopsAtTheSharedArraysEnd) {
  CRibbonTrail t;
  t.SetMaxPoint(700);
  t.SetV0(600.0f);
  Fill(t, 600, ZigZag);
  const platform::d3d9::DrawRecord* d = DrawOnce(t);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->vertexCount, 998u);
  EXPECT_EQ(d->primitiveCount, 996u);
  EXPECT_EQ(EmittedIndices(*d).back(), 498);
}

TEST_F(RibbonTest, ABoundLoweredUnderThePointsHeldLeavesTheFarPartClear) {
  CRibbonTrail t;
  t.SetMaxPoint(20);
  Fill(t, 20, ZigZag);
  for (int nMax : {10, 0, -3}) {
    t.SetMaxPoint(nMax);
    const platform::d3d9::DrawRecord* d = DrawOnce(t);
    ASSERT_NE(d, nullptr) << nMax;
    ASSERT_EQ(d->vertexCount, 40u);
    for (int i = 0; i < 20; i++) {
      const int nAlpha = nMax > 0 ? std::max(0, 254 - i * 255 / nMax) : 0;
      EXPECT_EQ(d->Vertex<V>(2 * i).color >> 24, DWORD(nAlpha)) << nMax << " point " << i;
    }
  }
}

}  // namespace
