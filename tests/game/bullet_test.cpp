// The bullet passes: list order, removal by result and by range, bullets
// made during the pass, the draw's culling, blends, cull states and UV
// cells, clearing, and the pull-back onto a radius.
#include <gtest/gtest.h>

#include <string>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "lib/cdirect3d.h"
#include "platform/d3d9_test_device.h"
#include "shot/cbullet.h"
#include "shot/cbulletmanager.h"

namespace {

// Each test bullet carries its name in m_nDamage; procedures log the calls.
std::string g_Calls;
CBulletList* g_pSpawnList = nullptr;

int Stay(CBullet* p) {
  g_Calls += char(p->m_nDamage);
  return 0;
}
int Leave(CBullet* p) {
  g_Calls += char(p->m_nDamage);
  return 1;
}
// Makes one bullet 'N' the first time it runs.
int SpawnOnce(CBullet* p) {
  g_Calls += char(p->m_nDamage);
  if (p->m_nCount++ == 0) {
    CBullet* pNew = g_pSpawnList->CreateBeforeEqual(1);
    pNew->m_nDamage = 'N';
    pNew->m_pfnUpdate = Stay;
  }
  return 0;
}

class BulletTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    g_Direct3D.m_d3dpp = pp_;
    // Identity view and projection: screen x = 400 + 400 x, y = 300 - 300 y.
    D3DXMatrixIdentity(&g_GameState.m_matView);
    D3DXMatrixIdentity(&g_GameState.m_matProj);
    D3DXMatrixIdentity(&g_App.m_matBillboard);
    device_->BeginScene();
    g_Calls.clear();
    g_pSpawnList = &list_;
  }
  void TearDown() override {
    device_->EndScene();
    g_Direct3D.m_pDevice = nullptr;
    g_pSpawnList = nullptr;
    DeviceTest::TearDown();
  }
  // Made as the spawners do: key 1, so the newest stands first.
  CBullet* Make(char cName, BulletProc pfn = Stay) {
    CBullet* p = list_.CreateBeforeEqual(1);
    p->m_nDamage = cName;
    p->m_pfnUpdate = pfn;
    p->m_pOwner = &g_GameState;
    p->SetRectXY(0.1f, 0.1f, 0xFFFFFFFF);
    return p;
  }
  std::string Names() {
    std::string s;
    for (CBullet* p = list_.m_pHead->m_pNext; p != list_.m_pTail; p = p->m_pNext) s += char(p->m_nDamage);
    return s;
  }
  CBulletList list_;
  CBulletManager manager_;
};

TEST_F(BulletTest, ConstructorDefaultsTheSpawnersRelyOn) {
  CBullet b;
  D3DXVECTOR2 range;
  b.GetRange(&range);
  EXPECT_EQ(range, D3DXVECTOR2(100, 100));
  EXPECT_EQ(b.GetHitCheck(), 1);
  EXPECT_EQ(b.GetBillboard(), 1);
  EXPECT_EQ(b.GetFrameSpan(), 0);
  EXPECT_EQ(b.GetHitRadius(), 0.0f);
  EXPECT_EQ(b.GetDamage(), 0);
  EXPECT_EQ(b.m_nCols, 1);
}

TEST_F(BulletTest, UpdateFreesOnResultFirstThenByRange) {
  Make('A', Leave);
  Make('B');
  Make('C')->m_matWorld._41 = 100.01f;  // just beyond the range: freed, but counted
  CBullet* pEdge = Make('D');
  pEdge->m_matWorld._41 = 60.0f;
  pEdge->m_matWorld._43 = 80.0f;  // exactly 100: stays
  Make('E', Leave)->m_matWorld._41 = 500.0f;
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "EDCBA");  // newest first
  EXPECT_EQ(Names(), "DB");
  EXPECT_EQ(manager_.m_nCount, 3);  // D, C, B
}

// A spawner that leaves the procedure or the owner unset: the bullet stays,
// is counted and freed by range as any other, and is drawn without the
// off-screen test.
TEST_F(BulletTest, ABulletWithoutProcedureOrOwnerStaysAndIsDrawn) {
  Make('A')->m_pfnUpdate = nullptr;
  CBullet* pOrphan = Make('B');
  pOrphan->m_pOwner = nullptr;
  pOrphan->m_matWorld._41 = 5.0f;  // far off screen: drawn all the same
  Make('C')->m_pfnUpdate = nullptr;
  list_.m_pHead->m_pNext->m_matWorld._41 = 101.0f;  // C: beyond its range
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "B");
  EXPECT_EQ(Names(), "BA");
  EXPECT_EQ(manager_.m_nCount, 3);
  manager_.Draw(&list_);
  EXPECT_EQ(log_->draws.size(), 2u);
  EXPECT_EQ(manager_.m_nDrawCount, 2);
  EXPECT_TRUE(d3d9test::SameMatrix(pOrphan->m_matOld, pOrphan->m_matWorld));
}

TEST_F(BulletTest, BulletMadeDuringThePassRunsFromTheNextFrame) {
  Make('S', SpawnOnce);
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "S");
  EXPECT_EQ(Names(), "NS");
  EXPECT_EQ(manager_.m_nCount, 1);
  g_Calls.clear();
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "NS");
  EXPECT_EQ(manager_.m_nCount, 2);
}

TEST_F(BulletTest, DrawSkipsBulletsBeyondTheirScreenMargins) {
  // Margins 10 (left, right, bottom) and 20 (top); positions in pixels.
  struct Case {
    float px, py;
    bool bDrawn;
  } cases[] = {
      {805, 300, true}, {815, 300, false}, {-5, 300, true},  {-15, 300, false},
      {400, 605, true}, {400, 615, false}, {400, -15, true}, {400, -25, false},
  };
  for (const Case& c : cases) {
    CBullet* p = Make('A');
    p->SetRange(10, 20);
    p->m_matWorld._41 = (c.px - 400) / 400;
    p->m_matWorld._42 = (300 - c.py) / 300;
    log_->Clear();
    manager_.Draw(&list_);
    EXPECT_EQ(log_->draws.size(), c.bDrawn ? 1u : 0u) << c.px << ", " << c.py;
    EXPECT_EQ(manager_.m_nDrawCount, c.bDrawn ? 1 : 0) << c.px << ", " << c.py;
    // Applied to the device either way.
    EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
    manager_.Clear(&list_);
  }
}

TEST_F(BulletTest, DrawBlendsAndCullsPerBullet) {
  struct Case {
    int nBlend, bBillboard;
    bool bDrawn;
    DWORD dwDest;
    DWORD dwCullWhileDrawn;
  } cases[] = {
      {0, 0, true, D3DBLEND_INVSRCALPHA, D3DCULL_NONE},
      {1, 0, true, D3DBLEND_ONE, D3DCULL_NONE},
      {0, 1, true, D3DBLEND_INVSRCALPHA, D3DCULL_CW},  // a billboard leaves culling alone
      {2, 0, false, 0, 0},
      {-1, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA);
    CBullet* p = Make('A');
    p->SetBlend(c.nBlend)->SetBillboard(c.bBillboard);
    p->Translate(0.25f, 0.5f, 0);
    p->PreRotateX(90);
    log_->Clear();
    manager_.Draw(&list_);
    ASSERT_EQ(log_->draws.size(), c.bDrawn ? 1u : 0u) << "blend " << c.nBlend;
    EXPECT_EQ(manager_.m_nDrawCount, c.bDrawn ? 1 : 0);
    EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
    if (c.bDrawn) {
      const auto& d = log_->draws[0];
      EXPECT_EQ(d.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(d.RenderState(D3DRS_DESTBLEND), c.dwDest);
      EXPECT_EQ(d.RenderState(D3DRS_CULLMODE), c.dwCullWhileDrawn);
      EXPECT_EQ(d.fvf, DWORD(QUAD_FVF));
      EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(d.primitiveCount, 2u);
      EXPECT_EQ(d.stride, 24u);
      // A billboard keeps only the position; a quad its whole matrix.
      D3DXMATRIX expected = p->m_matWorld;
      if (c.bBillboard) p->MakeBillboardMatrix(&expected, &p->m_matWorld);
      EXPECT_TRUE(d3d9test::SameMatrix(d.world, expected));
      DWORD dwCull = 0;
      device_->GetRenderState(D3DRS_CULLMODE, &dwCull);
      EXPECT_EQ(dwCull, DWORD(c.bBillboard ? D3DCULL_CW : D3DCULL_CCW));
    }
    manager_.Clear(&list_);
  }
}

TEST_F(BulletTest, DrawShowsTheCellOfTheCountPerBullet) {
  // 4 x 2 cells. Span 4, count 9: cell 2. Span 0: the set-up's UVs stay.
  CBullet* pStill = Make('A');
  pStill->SetCells(4, 2);
  pStill->SetCount(9);
  CBullet* pAnim = Make('B');
  pAnim->SetCells(4, 2);
  pAnim->SetFrameSpan(4)->SetCount(9);
  manager_.Draw(&list_);
  ASSERT_EQ(log_->draws.size(), 2u);
  using V = d3d9test::QuadVertex;
  // Newest first; vertex 1 is left-top, 2 right-bottom.
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<V>(1).u, 0.5f);
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<V>(1).v, 0.0f);
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<V>(2).u, 0.75f);
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<V>(2).v, 0.5f);
  EXPECT_FLOAT_EQ(log_->draws[1].Vertex<V>(2).u, 1.0f);
  EXPECT_FLOAT_EQ(log_->draws[1].Vertex<V>(2).v, 1.0f);
}

TEST_F(BulletTest, ClearEmptiesTheListAndLeavesItUsable) {
  manager_.Clear(&list_);
  EXPECT_EQ(Names(), "");
  Make('A');
  Make('B');
  manager_.Clear(&list_);
  EXPECT_EQ(Names(), "");
  Make('C');
  manager_.Update(&list_);
  EXPECT_EQ(Names(), "C");
  EXPECT_EQ(g_Calls, "C");
}

TEST_F(BulletTest, ClampToRadiusPullsTheLastDrawnPositionOntoTheCircle) {
  CBullet b;
  b.m_matOld._41 = 15.0f;
  b.m_matOld._43 = 20.0f;  // exactly 25
  EXPECT_EQ(b.ClampToRadius(25.0f), 0);
  EXPECT_EQ(b.m_matOld._41, 15.0f);

  b.m_matOld._41 = 30.0f;
  b.m_matOld._42 = 5.0f;
  b.m_matOld._43 = 0.0f;
  EXPECT_EQ(b.ClampToRadius(23.0f), 1);
  const float d = sqrtf(30.0f * 30.0f + 5.0f * 5.0f);
  EXPECT_NEAR(b.m_matOld._41, 30.0f * 23.0f / d, 1e-4);
  EXPECT_EQ(b.m_matOld._42, 0.0f);
  EXPECT_NEAR(b.m_matOld._43, 0.0f, 1e-4);
  // The placement itself is not touched.
  EXPECT_EQ(b.m_matWorld._41, 0.0f);

  // Facing straight away from the centre, the centre exactly behind: pulled
  // back onto the circle, not pushed out.
  D3DXMatrixTranslation(&b.m_matOld, 0.0f, 0.0f, 30.0f);
  EXPECT_EQ(b.ClampToRadius(23.0f), 1);
  EXPECT_NEAR(b.m_matOld._41, 0.0f, 1e-4);
  EXPECT_NEAR(b.m_matOld._43, 23.0f, 1e-4);
}

}  // namespace
