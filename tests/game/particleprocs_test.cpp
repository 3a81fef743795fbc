// The particles' update procedures, run frame by frame through the update
// and draw passes as the scenes run them: circles under the fighters,
// gauges that follow hit points, the start banner's timing, streaks and
// their respawn draws, and the flip cards' turns and slides.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <iterator>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "objects/particleprocs.h"
#include "platform/d3d9_test_device.h"

namespace {

class ParticleProcTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    device_->BeginScene();
    state_.m_pPlayer = &player_;
    state_.m_pEnemy = &enemy_;
    player_.SetHP(1000);
    enemy_.SetHP(1000);
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    g_App.m_vAt = D3DXVECTOR3(0, 0, 1);
  }
  void TearDown() override {
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    device_->EndScene();
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  CParticle* Make(ParticleProc pfn, int nGroup = PGROUP_MAIN) {
    CParticle* p = list_.CreateBeforeEqual(1);
    p->SetIdentity();
    p->m_pfnUpdate = pfn;
    p->m_pOwner = &state_;
    p->SetGroup(nGroup);
    p->SetBlend(PBLEND_ALPHA);
    return p;
  }
  // One frame as a scene runs it: the group's update pass, then its draw
  // pass, which renews every particle's last drawn matrix.
  void Frame(int nGroup = PGROUP_MAIN) {
    emitter_.UpdateList(&list_, nGroup);
    emitter_.DrawList(&list_, nGroup);
  }
  static D3DXVECTOR3 Position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
  static float Distance(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
    const D3DXVECTOR3 d = Position(m) - v;
    return D3DXVec3Length(&d);
  }
  static float BarLength(const CParticle* p) { return p->m_Vertex[2].x - p->m_Vertex[0].x; }
  static float BarHeight(const CParticle* p) { return p->m_Vertex[1].y - p->m_Vertex[0].y; }
  bool Listed(const CParticle* p) {
    for (CParticle* q = list_.m_pHead->m_pNext; q != list_.m_pTail; q = q->m_pNext) {
      if (q == p) return true;
    }
    return false;
  }

  CGameState state_;
  CBattleChara player_;
  CBattleChara enemy_;
  CParticleList list_;
  CParticle emitter_;
};

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float fTol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, fTol);
  EXPECT_NEAR(a.y, b.y, fTol);
  EXPECT_NEAR(a.z, b.z, fTol);
}

// ---------------------------------------------------------------- circles

TEST_F(ParticleProcTest, PlayerCircleTurnsOnceIn400FramesUnderThePlayer) {
  D3DXMatrixRotationY(&player_.m_matWorld, 1.0f);
  player_.m_matWorld._41 = 3;
  player_.m_matWorld._43 = -4;
  CParticle* p = Make(PlayerCircleSpin);
  p->SetRectXZ(1.2f, 1.2f, 0xFFFFFFFF);
  for (int i = 0; i < 400; i++) emitter_.UpdateList(&list_, PGROUP_MAIN);
  EXPECT_NEAR(p->GetAngle(), 360.0f, 1e-2f);
  // Three times its size, 0.8 below the player before the scale.
  ExpectNear(Position(p->m_matWorld), D3DXVECTOR3(3, -2.4f, -4));
  EXPECT_NEAR(p->m_matWorld._11, 3 * player_.m_matWorld._11, 1e-3f);
  // The procedure applies its own matrix.
  EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
}

TEST_F(ParticleProcTest, EnemyCircleSwitchesBelow500AndThenTurnsBackAndGrows) {
  D3DXMatrixRotationY(&enemy_.m_matWorld, 0.7f);  // the circle takes the position only
  enemy_.m_matWorld._41 = 10;
  enemy_.m_matWorld._43 = 10;
  CParticle* p = Make(EnemyCircleSpin);
  p->SetAngle(5);
  p->SetSize(5.2f);
  enemy_.SetHP(500);
  Frame();
  EXPECT_EQ(p->m_pfnUpdate, &EnemyCircleSpin);
  EXPECT_NEAR(p->GetAngle(), 4.3f, 1e-4f);
  ExpectNear(Position(p->m_matWorld), D3DXVECTOR3(10, 0, 10));
  D3DXMATRIX matTurn;
  D3DXMatrixRotationY(&matTurn, 4.3f * 0.017453292f);
  EXPECT_NEAR(p->m_matWorld._11, matTurn._11, 1e-5f);
  EXPECT_NEAR(p->m_matWorld._13, matTurn._13, 1e-5f);

  enemy_.SetHP(499);
  Frame();
  EXPECT_EQ(p->m_pfnUpdate, &EnemyCircleSpinLowHp);
  EXPECT_NEAR(p->GetAngle(), 3.6f, 1e-4f);
  // For good, even if the hit points came back.
  enemy_.SetHP(1000);
  const float fSizes[] = {6.2f, 7.2f, 8.2f, 9.2f, 20, 20, 20};
  float fAngle = 3.6f;
  for (float fSize : fSizes) {
    Frame();
    fAngle += 0.7f;
    EXPECT_NEAR(p->GetAngle(), fAngle, 1e-4f);
    EXPECT_NEAR(p->GetSize(), fSize, 1e-5f);
    EXPECT_NEAR(p->m_Vertex[2].x - p->m_Vertex[0].x, fSize, 1e-5f);
    EXPECT_NEAR(p->m_Vertex[1].z - p->m_Vertex[0].z, fSize, 1e-5f);
  }
  EXPECT_EQ(p->m_pfnUpdate, &EnemyCircleSpinLowHp);
}

// ---------------------------------------------------------------- HUD

TEST_F(ParticleProcTest, GaugesFollowTheirOwnCharactersHitPoints) {
  CParticle* pEnemyGauge = Make(EnemyHpGauge, PGROUP_SUB);
  CParticle* pPlayerGauge = Make(PlayerHpGauge, PGROUP_SUB);
  for (CParticle* p : {pEnemyGauge, pPlayerGauge}) {
    p->SetSize(0.072f);
    p->SetBarXY(0.072f, 0.004f, 0xFFFFFFFF);
  }
  struct Case {
    int nPlayerHp, nEnemyHp;
    float fPlayerLength, fEnemyLength;
  } cases[] = {
      {1000, 1000, 0.072f, 0.072f}, {1000, 250, 0.072f, 0.018f}, {500, 1000, 0.036f, 0.072f},
      {0, 999, 0.0f, 0.071928f},    {-100, 0, -0.0072f, 0.0f},
  };
  for (const Case& c : cases) {
    player_.SetHP(c.nPlayerHp);
    enemy_.SetHP(c.nEnemyHp);
    Frame(PGROUP_SUB);
    EXPECT_NEAR(BarLength(pPlayerGauge), c.fPlayerLength, 1e-6f) << c.nPlayerHp << "/" << c.nEnemyHp;
    EXPECT_NEAR(BarLength(pEnemyGauge), c.fEnemyLength, 1e-6f) << c.nPlayerHp << "/" << c.nEnemyHp;
    // A bar grows from its start toward +x, or toward -x below zero.
    EXPECT_EQ(pPlayerGauge->m_Vertex[0].x, 0.0f);
  }
  EXPECT_NEAR(BarHeight(pPlayerGauge), 0.0014f, 1e-7f);
  EXPECT_NEAR(BarHeight(pEnemyGauge), 0.0019f, 1e-7f);
  EXPECT_EQ(pPlayerGauge->GetCount(), 5);
}

TEST_F(ParticleProcTest, GaugeScrollsAndAgesAndShowsNothingWithoutItsCharacter) {
  CParticle* p = Make(EnemyHpGauge, PGROUP_SUB);
  p->SetSize(0.072f);
  p->SetBarXY(0.072f, 0.004f, 0xFFFFFFFF);
  p->SetU0(0);
  p->SetU1(0.8f);
  p->SetUSpeed(-0.03f);
  p->SetLife(10);
  Frame(PGROUP_SUB);
  EXPECT_NEAR(p->m_Vertex[0].u, -0.03f, 1e-6f);
  EXPECT_NEAR(p->m_Vertex[2].u, 0.77f, 1e-6f);
  EXPECT_EQ(p->GetLife(), 8);

  // After the opponent's removal.
  state_.m_pEnemy = nullptr;
  Frame(PGROUP_SUB);
  EXPECT_EQ(BarLength(p), 0.0f);
  CParticle* pCircle = Make(EnemyCircleSpin);
  pCircle->m_matWorld._41 = 7;
  Frame();
  EXPECT_EQ(pCircle->m_matWorld._41, 7.0f);
  EXPECT_TRUE(Listed(pCircle));
}

TEST_F(ParticleProcTest, HudPiecesHoldTheirOffsetInTheCamerasAxes) {
  struct Case {
    D3DXVECTOR3 vEye, vAt, vExpected;
  } cases[] = {
      // Looking along +z the offset is in world axes; looking along +x the
      // camera's own x runs toward world -z.
      {{1, 2, 3}, {1, 2, 13}, {1.01f, 2.02f, 3.11f}},
      {{1, 2, 3}, {11, 2, 3}, {1.11f, 2.02f, 2.99f}},
  };
  for (const Case& c : cases) {
    D3DXMatrixTranslation(&g_Camera.m_matWorld, c.vEye.x, c.vEye.y, c.vEye.z);
    g_App.m_vAt = c.vAt;
    CParticle* p = Make(HudFrameFollow, PGROUP_SUB);
    p->SetMove(0.01f, 0.02f, 0.11f);
    Frame(PGROUP_SUB);
    ExpectNear(Position(p->m_matWorld), c.vExpected, 1e-5f);
    // The same place on the next frame: nothing builds up.
    Frame(PGROUP_SUB);
    ExpectNear(Position(p->m_matWorld), c.vExpected, 1e-5f);
    list_.Delete(p);
  }
}

TEST_F(ParticleProcTest, BannerOpensHoldsAndClosesOnItsFramesThenStartsTheFight) {
  CParticle* p = Make(StartBannerOpen, PGROUP_BANNER);
  p->SetMove(-0.06f, 0, 0.11f);
  p->SetSize(0.02f);
  p->SetRectXY(0, 0, 0xFFFFFFFF);
  p->SetBlend(PBLEND_INVERT);
  state_.SetMode(MODE_BATTLE_START);
  // Frame from the banner's first update, its bar's length after it.
  struct Step {
    int nFrame;
    float fLength;
  } steps[] = {{1, 0},      {30, 0},      {31, 0.004f}, {45, 0.06f},  {59, 0.116f},
               {60, 0.12f}, {160, 0.12f}, {161, 0.11f}, {166, 0.06f}, {171, 0.01f}};
  size_t nNext = 0;
  for (int nFrame = 1; nFrame <= 171; nFrame++) {
    Frame(PGROUP_BANNER);
    ASSERT_TRUE(Listed(p)) << nFrame;
    ASSERT_EQ(state_.GetMode(), MODE_BATTLE_START) << nFrame;
    if (nFrame == 159 || nFrame == 160) {
      EXPECT_EQ(p->m_pfnUpdate, nFrame == 159 ? &StartBannerOpen : &StartBannerClose);
    }
    if (nNext < std::size(steps) && steps[nNext].nFrame == nFrame) {
      EXPECT_NEAR(BarLength(p), steps[nNext].fLength, 1e-6f) << nFrame;
      EXPECT_NEAR(BarHeight(p), nFrame > 30 ? 0.02f : 0.0f, 1e-7f) << nFrame;
      nNext++;
    }
  }
  EXPECT_EQ(nNext, std::size(steps));
  // Centred on the screen's axis: from -0.06 to 0.06 of the camera's x.
  EXPECT_NEAR(p->m_matWorld._41, -0.06f, 1e-6f);

  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  emitter_.UpdateList(&list_, PGROUP_BANNER);
  EXPECT_FALSE(Listed(p));
  EXPECT_EQ(state_.GetMode(), MODE_BATTLE);
  DWORD dwDest = 0;
  device_->GetRenderState(D3DRS_DESTBLEND, &dwDest);
  EXPECT_EQ(dwDest, DWORD(D3DBLEND_INVSRCALPHA));
}

// ---------------------------------------------------------------- backdrops and streaks

TEST_F(ParticleProcTest, StreaksFlyThenRespawnWithTheirDrawsInOrder) {
  struct Case {
    ParticleProc pfn;
    int nDraws;
    float (*pfnX)(int);
    float (*pfnY)(int);  // of the first draw after x
    float (*pfnZ)(int);
  } cases[] = {
      {StreakFly, 3, [](int r) { return float(r % 601 - 300); }, [](int r) { return float(r % 21 - 10); },
       [](int r) { return float(r % 300 + 600); }},
      {StreakFlyFloor, 2, [](int r) { return float(r % 201 - 100); }, [](int) { return -12.0f; },
       [](int r) { return float(r % 320 + 800); }},
      {StreakFlyCeiling, 2, [](int r) { return float(r % 201 - 100); }, [](int) { return 30.0f; },
       [](int r) { return float(r % 320 + 800); }},
  };
  for (const Case& c : cases) {
    CParticle* p = Make(c.pfn);
    p->Translate(5, 6, -39.9f);
    p->SetMove(0, 0, -2.9f);
    p->SetLife(190);
    Frame();
    ExpectNear(Position(p->m_matWorld), D3DXVECTOR3(5, 6, -42.8f));
    EXPECT_EQ(p->GetLife(), 188);

    srand(77);
    int r[4];
    for (int& n : r) n = rand();
    srand(77);
    Frame();
    const float y = c.nDraws == 3 ? c.pfnY(r[1]) : c.pfnY(0);
    ExpectNear(Position(p->m_matWorld), D3DXVECTOR3(c.pfnX(r[0]), y, c.pfnZ(r[c.nDraws - 1]) - 2.9f));
    // Exactly its draws, no more.
    EXPECT_EQ(rand(), r[c.nDraws]);
    EXPECT_EQ(p->GetCount(), 2);
    list_.Delete(p);
  }
}

TEST_F(ParticleProcTest, SeaRenewsItsLifeOnlyWhenItHasRunOut) {
  CParticle* p = Make(ParticleScrollUvLife);
  p->SetV0(0);
  p->SetV1(10);
  p->SetVSpeed(-0.0008f);
  p->SetLife(190);
  srand(5);
  const int r = rand();
  srand(5);
  Frame();
  EXPECT_EQ(p->GetLife(), 190);
  EXPECT_NEAR(p->m_Vertex[1].v, -0.0008f, 1e-7f);
  p->SetLife(-1);
  Frame();
  EXPECT_EQ(p->GetLife(), r % 240 + 100);
}

TEST_F(ParticleProcTest, UninstalledProceduresMoveWrapAndPlace) {
  struct Case {
    ParticleProc pfn;
    int nMode;
    float fStartZ;
    D3DXVECTOR3 vExpected;
  } cases[] = {
      {ParticleMove, MODE_NONE, -1000.5f, {1, 2, -997.5f}},
      {ParticleMoveWrap, MODE_NONE, -1000.5f, {1, 2, 1002.6f}},
      {ParticleMoveWrap2, MODE_NONE, -1000.5f, {1, 2, 1002.5f}},
      {ParticleMoveWrap, MODE_NONE, -999.0f, {1, 2, -996.0f}},
      {ParticlePlaceByMode, MODE_SELECT_SHOT, 0, {100, 100, 1}},
      {ParticlePlaceByMode, MODE_SELECT_LEVEL, 0, {100, 100, 1}},
      {ParticlePlaceByMode, MODE_SELECT_TYPE, 0, {0, 0, -46}},
      {ParticleResetMatrix, MODE_NONE, 5, {0, 0, 0}},
      {ParticleSetWorld, MODE_NONE, 5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    state_.SetMode(c.nMode);
    CParticle* p = Make(c.pfn);
    p->m_matWorld._41 = 1;
    p->m_matWorld._42 = 2;
    p->m_matWorld._43 = c.fStartZ;
    p->SetMove(0, 0, 3);
    emitter_.UpdateList(&list_, PGROUP_MAIN);
    ExpectNear(Position(p->m_matWorld), c.vExpected);
    list_.Delete(p);
  }
}

// ---------------------------------------------------------------- flip cards

TEST_F(ParticleProcTest, TypeCardTurnsByHalfTurnsOfItsChoice) {
  state_.SetMode(MODE_SELECT_TYPE);
  CParticle* p = Make(TypeCardA);
  p->SetMove(8, 0, -26);
  state_.SetMyType(0);
  Frame();
  EXPECT_EQ(p->GetAngle(), 180.0f);  // at once: already below

  p->SetAngle(0);
  state_.SetMyType(1);
  for (int i = 0; i < 70; i++) Frame();
  EXPECT_LT(p->GetAngle(), 360.0f);
  Frame();
  EXPECT_NEAR(p->GetAngle(), 362.1f, 1e-3f);
  Frame();
  EXPECT_EQ(p->GetAngle(), 360.0f);
  D3DXMATRIX matTurn;
  D3DXMatrixRotationY(&matTurn, 360.0f * 0.017453292f);
  EXPECT_NEAR(p->m_matWorld._11, matTurn._11, 1e-6f);
  EXPECT_NEAR(p->m_matWorld._13, matTurn._13, 1e-6f);

  // Another choice leaves the card as it stands.
  const D3DXVECTOR3 vAt = Position(p->m_matWorld);
  state_.SetMyType(2);
  state_.SetMode(MODE_SELECT_SHOT);
  Frame();
  EXPECT_EQ(p->GetAngle(), 360.0f);
  EXPECT_EQ(Position(p->m_matWorld), vAt);
}

TEST_F(ParticleProcTest, TypeCardsRestAtHomeAndStepAsideInTheLaterChoices) {
  for (ParticleProc pfn : {TypeCardA, TypeCardB}) {
    state_.SetMode(MODE_SELECT_TYPE);
    CParticle* p = Make(pfn);
    p->SetMove(8, 0, -26);
    p->Translate(8, 0, -26);
    p->StoreOldMatrix();
    for (int i = 0; i < 3; i++) {
      Frame();
      EXPECT_EQ(Position(p->m_matWorld), D3DXVECTOR3(8, 0, -26));
    }
    state_.SetMode(MODE_SELECT_SHOT);
    Frame();
    EXPECT_NEAR(Distance(p->m_matWorld, D3DXVECTOR3(8, 0, -26)), 0.5f, 1e-5f);
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_EQ(Position(p->m_matWorld), D3DXVECTOR3(12, 0, -21));
    // Back home: A in steps of 1, B of 0.5, exactly there at the end.
    state_.SetMode(MODE_SELECT_TYPE);
    Frame();
    EXPECT_NEAR(Distance(p->m_matWorld, D3DXVECTOR3(12, 0, -21)), pfn == TypeCardA ? 1.0f : 0.5f, 1e-5f);
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_EQ(Position(p->m_matWorld), D3DXVECTOR3(8, 0, -26));
    list_.Delete(p);
  }
}

TEST_F(ParticleProcTest, ShotCardsWaitOffToTheLeftAndSlideIn) {
  state_.SetMode(MODE_SELECT_TYPE);
  CParticle* pA = Make(ShotCardA);
  CParticle* pB = Make(ShotCardB);
  for (CParticle* p : {pA, pB}) {
    p->SetMove(8, 0, -26);
    p->Translate(-8, 0, -26);
    p->StoreOldMatrix();
  }
  Frame();
  EXPECT_NEAR(pA->m_matWorld._41, -9.0f, 1e-5f);
  // B heads for depth 0, so less of its step goes left.
  const float fBStep = -8.0f - pB->m_matWorld._41;
  EXPECT_GT(fBStep, 0.9f);
  EXPECT_LT(fBStep, 1.0f);
  EXPECT_EQ(pB->m_matWorld._43, -26.0f);
  for (int i = 0; i < 100; i++) Frame();
  EXPECT_EQ(Position(pA->m_matWorld), D3DXVECTOR3(-80, 0, -26));
  // B's steps shrink as it nears the line to its target: it closes in on
  // -80 without reaching it.
  EXPECT_GT(pB->m_matWorld._41, -80.0f);
  EXPECT_LT(pB->m_matWorld._41, -70.0f);
  EXPECT_EQ(pB->m_matWorld._43, -26.0f);

  // In the later choices both slide in to -8 and stop there.
  state_.SetMode(MODE_SELECT_LEVEL);
  Frame();
  EXPECT_NEAR(pA->m_matWorld._41, -79.0f, 1e-5f);
  for (int i = 0; i < 100; i++) Frame();
  for (CParticle* p : {pA, pB}) EXPECT_EQ(Position(p->m_matWorld), D3DXVECTOR3(-8, 0, -26));
  // The shot mode turns them: face A to 0 or 180, face B to 180 or 360.
  state_.SetShotMode(0);
  for (int i = 0; i < 60; i++) Frame();
  EXPECT_EQ(pA->GetAngle(), 0.0f);
  EXPECT_EQ(pB->GetAngle(), 180.0f);
}

}  // namespace
