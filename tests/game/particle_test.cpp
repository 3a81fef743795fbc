// The particle passes: procedures and removal in the update pass, group
// filtering, blends, depth and culling in the draw pass, and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "platform/d3d9_test_device.h"

namespace {

// Each test particle carries its name in m_nLife; procedures log the calls.
std::string g_Calls;
int Stay(CParticle* p) {
  g_Calls += char(p->m_nLife);
  return 0;
}
int Leave(CParticle* p) {
  g_Calls += char(p->m_nLife);
  return 1;
}

class ParticleTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    device_->BeginScene();
    g_Calls.clear();
  }
  void TearDown() override {
    device_->EndScene();
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  // Made as the presets do: newest first.
  CParticle* Make(char cName, int nGroup, ParticleProc pfn = Stay) {
    CParticle* p = list_.CreateBeforeEqual(1);
    p->m_nLife = cName;
    p->SetGroup(nGroup);
    p->m_pfnUpdate = pfn;
    p->SetRectXY(1, 1, 0xFFFFFFFF);
    return p;
  }
  std::string Names() {
    std::string s;
    for (CParticle* p = list_.m_pHead->m_pNext; p != list_.m_pTail; p = p->m_pNext) s += char(p->m_nLife);
    return s;
  }
  DWORD DeviceState(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    device_->GetRenderState(s, &v);
    return v;
  }
  CParticleList list_;
  CParticle emitter_;
};

TEST_F(ParticleTest, UpdateRemovesOnNonzeroAndVisitsTheRestOnce) {
  // Walk order E D C B A; C and A (the last before the tail) leave.
  Make('A', PGROUP_MAIN, Leave);
  Make('B', PGROUP_MAIN);
  Make('C', PGROUP_MAIN, Leave);
  Make('D', PGROUP_SUB, Leave);
  Make('E', PGROUP_MAIN);
  emitter_.UpdateList(&list_, PGROUP_MAIN);
  EXPECT_EQ(g_Calls, "ECBA");
  EXPECT_EQ(Names(), "EDB");

  g_Calls.clear();
  emitter_.UpdateList(&list_, PGROUP_SUB);
  EXPECT_EQ(g_Calls, "D");
  EXPECT_EQ(Names(), "EB");
}

TEST_F(ParticleTest, DrawAppliesEveryWorldButDrawsOnlyItsGroup) {
  CParticle* pOther = Make('A', PGROUP_SUB);
  CParticle* pMine = Make('B', PGROUP_MAIN);
  pOther->TranslateWorld(1, 0, 0);
  pMine->TranslateWorld(0, 2, 0);
  emitter_.DrawList(&list_, PGROUP_MAIN);
  EXPECT_TRUE(d3d9test::SameMatrix(pOther->m_matOld, pOther->m_matWorld));
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_TRUE(d3d9test::SameMatrix(log_->draws[0].world, pMine->m_matWorld));
  EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ParticleTest, EachBlendModeDrawsWithItsFactors) {
  struct Case {
    int nBlend;
    bool bDrawn;
    DWORD dwSrc, dwDest;
  } cases[] = {
      {PBLEND_ALPHA, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {PBLEND_ADD, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
      {PBLEND_INVERT, true, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
      {3, false, 0, 0},
      {-1, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Start from a state no mode leaves behind.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA);
    CParticle* p = Make('A', PGROUP_MAIN);
    p->SetBlend(c.nBlend);
    p->SetNoZ(1);  // an undrawn particle must not leave the depth test off
    log_->Clear();
    emitter_.DrawList(&list_, PGROUP_MAIN);
    ASSERT_EQ(log_->draws.size(), c.bDrawn ? 1u : 0u) << "blend " << c.nBlend;
    if (c.bDrawn) {
      EXPECT_EQ(log_->draws[0].RenderState(D3DRS_SRCBLEND), c.dwSrc) << "blend " << c.nBlend;
      EXPECT_EQ(log_->draws[0].RenderState(D3DRS_DESTBLEND), c.dwDest) << "blend " << c.nBlend;
    }
    EXPECT_EQ(DeviceState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE)) << "blend " << c.nBlend;
    emitter_.ClearList(&list_);
  }
}

TEST_F(ParticleTest, NoZAndNoCullHoldOnlyForTheirParticle) {
  struct Case {
    int nGroup;
    int bNoZ;
    DWORD dwZ, dwCull;
  } cases[] = {
      {PGROUP_MAIN, 0, D3DZB_TRUE, D3DCULL_CCW},
      {PGROUP_MAIN, 1, D3DZB_FALSE, D3DCULL_CCW},
      {PGROUP_NOCULL, 0, D3DZB_TRUE, D3DCULL_NONE},
      {PGROUP_NOCULL, 1, D3DZB_FALSE, D3DCULL_NONE},
  };
  for (const Case& c : cases) {
    Make('A', c.nGroup)->SetNoZ(c.bNoZ);
    log_->Clear();
    emitter_.DrawList(&list_, c.nGroup);
    ASSERT_EQ(log_->draws.size(), 1u);
    EXPECT_EQ(log_->draws[0].RenderState(D3DRS_ZENABLE), c.dwZ) << c.nGroup << "/" << c.bNoZ;
    EXPECT_EQ(log_->draws[0].RenderState(D3DRS_CULLMODE), c.dwCull) << c.nGroup << "/" << c.bNoZ;
    EXPECT_EQ(DeviceState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(DeviceState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    emitter_.ClearList(&list_);
  }
}

TEST_F(ParticleTest, BillboardAndUvAnimationApplyBeforeTheDraw) {
  D3DXMatrixRotationY(&g_App.m_matBillboard, 0.5f);
  CParticle* p = Make('A', PGROUP_MAIN);
  p->SetBillboard(1);
  p->m_matWorld._41 = 4;
  p->SetCells(4, 4);
  p->SetUvAnime(1);
  p->m_nAnimeWait = 3;
  p->SetCount(7);  // cell 2
  emitter_.DrawList(&list_, PGROUP_MAIN);
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  EXPECT_FLOAT_EQ(d.world._11, g_App.m_matBillboard._11);
  EXPECT_FLOAT_EQ(d.world._13, g_App.m_matBillboard._13);
  EXPECT_EQ(d.world._41, 4.0f);
  EXPECT_FLOAT_EQ(d.Vertex<CQuadVertex>(0).u, 0.5f);
  EXPECT_FLOAT_EQ(d.Vertex<CQuadVertex>(3).u, 0.75f);
  D3DXMatrixIdentity(&g_App.m_matBillboard);
}

TEST_F(ParticleTest, ClearLeavesTheSentinelsReadyForMore) {
  for (int i = 0; i < 420; i++) Make('x', i % 4);
  emitter_.ClearList(&list_);
  EXPECT_EQ(list_.m_pHead->m_pNext, list_.m_pTail);
  EXPECT_EQ(list_.m_pTail->m_pPrev, list_.m_pHead);
  Make('A', PGROUP_MAIN);
  EXPECT_EQ(Names(), "A");

  // Passes over an empty list do nothing.
  emitter_.ClearList(&list_);
  log_->Clear();
  emitter_.UpdateList(&list_, PGROUP_MAIN);
  emitter_.DrawList(&list_, PGROUP_MAIN);
  EXPECT_TRUE(log_->draws.empty());
  EXPECT_TRUE(g_Calls.empty());
}

TEST(Particle, NewParticleIsMainGroupWithDepthAndNoAnimation) {
  CParticle p;
  EXPECT_EQ(p.GetGroup(), PGROUP_MAIN);
  EXPECT_EQ(p.GetNoZ(), 0);
  EXPECT_EQ(p.GetUvAnime(), 0);
  D3DXVECTOR3 v(1, 1, 1);
  p.SetMove(1, 2, 3);
  EXPECT_EQ(p.GetMove(&v), &v);
  EXPECT_EQ(v, D3DXVECTOR3(1, 2, 3));
}

}  // namespace
