// The effect spawner: how many flashes, rings, pieces and sparks each
// effect makes and in which order, the random draws of each object in the
// order its fields are set, and effects asked with nothing to put them in.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <vector>

#include "game/shot_fixture.h"
#include "shot/bulletprocs.h"
#include "shot/laserprocs.h"

namespace {

using shottest::AxisZ;
using shottest::Made;
using shottest::Pos;

class EffectTest : public shottest::ShotTest {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    D3DXMatrixTranslation(&source_, 2, 1, 3);
  }
  D3DXMATRIX source_;
};

TEST_F(EffectTest, EachEffectMakesItsPartsInItsOrder) {
  struct Case {
    int nEffect;
    std::vector<BulletProc> bullets;  // in the order made
    int nSparks;
    LaserProc pfnSpark;
  };
  const BulletProc F = EffectFlash, R = EffectRing, T = EffectTumble;
  const std::vector<BulletProc> hit = {F, R, R, R, R};
  const Case cases[] = {
      {EFFECT_ENEMY_HIT, {MoveDrift}, 80, SparkMove},
      {EFFECT_HIT, hit, 80, SparkMove},
      {EFFECT_BIG_HIT, hit, 80, SparkMove},
      {EFFECT_RED_HIT, {EffectFlashRed, R, R, R, R, T, T, T}, 80, SparkMove},
      {EFFECT_LASER_HIT, hit, 80, SparkMove},
      {EFFECT_POWER_UP, {F}, 300, SparkMove},
      {EFFECT_EXPLOSION, {F, R, R, R, R, R, R, R, R, R, R}, 100, SparkMove},
      {EFFECT_DASH_UP, {}, 70, SparkMove},
      {EFFECT_DASH_DOWN, {}, 30, SparkMove},
      {EFFECT_DASH_LEFT, {}, 30, SparkMove},
      {EFFECT_DASH_RIGHT, {}, 30, SparkMove},
      {EFFECT_STEP, {EffectFaint}, 0, nullptr},
      {EFFECT_SPARK, {}, 1, SparkDrift},
      {EFFECT_FLASH, {EffectFlashB}, 0, nullptr},
      {7, {}, 0, nullptr},
      {999, {}, 0, nullptr},
      {1007, {}, 0, nullptr},
      {-1, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nEffect);
    Spawn(c.nEffect, source_);
    const std::vector<CBullet*> b = Made(bullets_);
    ASSERT_EQ(b.size(), c.bullets.size());
    for (size_t i = 0; i < b.size(); i++) {
      EXPECT_EQ(b[i]->m_pfnUpdate, c.bullets[i]) << i;
      EXPECT_EQ(b[i]->m_bHitCheck, 0);
      EXPECT_EQ(b[i]->m_nTeam, 1);
    }
    const std::vector<CLaser*> s = Made(lasers_);
    ASSERT_EQ((int)s.size(), c.nSparks);
    for (CLaser* p : s) {
      EXPECT_EQ(p->m_pfnUpdate, c.pfnSpark);
      EXPECT_EQ(p->m_nTeam, 3) << "a side no character has";
      EXPECT_EQ(p->m_bHitCheck, 0);
      ASSERT_EQ(p->m_nPoint, 1);
      EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, D3DXVECTOR3(2, 1, 3)) << "from the effect's origin";
      // The divisor of the speed is never 0.
      EXPECT_TRUE(std::isfinite(p->m_fSpeed));
      EXPECT_GT(p->m_fSpeed, 0.0f);
      EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld)) << "applied at once";
    }
    ClearAll();
  }
}

// Flash: its turn. Each ring: its greatest size, then its heading. Each
// spark: width, speed's r, divisor, life, yaw, pitch.
TEST_F(EffectTest, AHitDrawsItsRandomNumbersInTheOrderOfItsFields) {
  srand(77);
  const float fFlashTurn = 360.0f * (float)rand() / 32767.0f;
  float fRingSize[4], fRingTurn[4];
  for (int i = 0; i < 4; i++) {
    fRingSize[i] = 1.0f + 10.0f * (float)rand() / 32767.0f;
    fRingTurn[i] = (float)(rand() % 360);
  }
  const float fWidth = 0.2f + 0.5f * (float)rand() / 32767.0f;
  const float fR = (float)rand() / 32767.0f;
  const int nDivisor = rand() % 4 + 1;
  const int nLife = rand() % 20 + 10;
  const float fYaw = 45.0f - 90.0f * (float)rand() / 32768.0f;
  const float fPitch = 90.0f - 180.0f * (float)rand() / 32768.0f;
  srand(77);
  Spawn(EFFECT_HIT, source_);
  const std::vector<CBullet*> b = Made(bullets_);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0]->m_pTexture, Fx(6));
  EXPECT_FLOAT_EQ(b[0]->m_fMaxSize, 4.0f);
  EXPECT_NEAR(atan2f(b[0]->m_matWorld._12, b[0]->m_matWorld._11) * 57.295776f, remainderf(fFlashTurn, 360.0f),
              1e-2);
  EXPECT_EQ(Pos(b[0]->m_matWorld), D3DXVECTOR3(2, 1, 3));
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(b[1 + i]->m_pTexture, Fx(4));
    EXPECT_FLOAT_EQ(b[1 + i]->m_fMaxSize, fRingSize[i]) << i;
    EXPECT_NEAR(remainderf(shottest::Heading(b[1 + i]->m_matWorld) - fRingTurn[i], 360.0f), 0, 1e-2) << i;
  }
  CLaser* p = Made(lasers_)[0];
  EXPECT_EQ(p->m_pTexture, Tex(7));
  EXPECT_FLOAT_EQ(p->m_fWidth, fWidth);
  EXPECT_FLOAT_EQ(p->m_fSpeed, 0.1f / (float)nDivisor + 0.9f * fR);
  EXPECT_EQ(p->m_nLifeTime, nLife);
  D3DXMATRIX mYaw, mPitch, mTurn;
  D3DXMatrixRotationY(&mYaw, fYaw * 0.017453292f);
  D3DXMatrixRotationX(&mPitch, fPitch * 0.017453292f);
  mTurn = mPitch * mYaw;
  EXPECT_NEAR(p->m_matWorld._31, mTurn._31, 1e-4);
  EXPECT_NEAR(p->m_matWorld._32, mTurn._32, 1e-4);
  EXPECT_NEAR(p->m_matWorld._33, mTurn._33, 1e-4);
}

// Width fixed; speed's r, divisor, life, then the point: z, y, x, in
// world axes whatever the source's heading.
TEST_F(EffectTest, DashSparksFlyTowardTheirHalfOfTheArena) {
  D3DXMATRIX source;
  D3DXMatrixRotationY(&source, 1.0f);
  source._42 = -5.0f;  // below every point they aim at
  const struct {
    int nEffect;
    int xMod, xAdd, zMod, zAdd;
  } cases[] = {
      {EFFECT_DASH_UP, 101, -50, 51, -50},
      {EFFECT_DASH_DOWN, 101, -50, 49, 50},
      {EFFECT_DASH_LEFT, 51, -50, 101, -50},
      {EFFECT_DASH_RIGHT, 51, 0, 101, -50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nEffect);
    srand(8);
    const float fR = (float)rand() / 32767.0f;
    const int nDivisor = rand() % 5 + 1;
    const int nLife = rand() % 20 + 1;
    const float z = (float)(rand() % c.zMod + c.zAdd);
    const float y = (float)(rand() % 52 - 1);
    const float x = (float)(rand() % c.xMod + c.xAdd);
    srand(8);
    Spawn(c.nEffect, source);
    CLaser* p = Made(lasers_)[0];
    EXPECT_EQ(p->m_pTexture, Tex(35));
    EXPECT_FLOAT_EQ(p->m_fWidth, 0.2f);
    EXPECT_FLOAT_EQ(p->m_fSpeed, 0.1f / (float)nDivisor + 0.5f * fR);
    EXPECT_EQ(p->m_nLifeTime, nLife);
    EXPECT_EQ(p->m_dwColor, 0x6464FF64u);
    D3DXVECTOR3 vTo = D3DXVECTOR3(x, y, z) - D3DXVECTOR3(0, -5, 0);
    D3DXVec3Normalize(&vTo, &vTo);
    const D3DXVECTOR3 vForward = AxisZ(p->m_matWorld);
    EXPECT_GT(D3DXVec3Dot(&vForward, &vTo), 0.9999f);
    // All of them toward their half.
    for (CLaser* q : Made(lasers_)) {
      const D3DXVECTOR3 f = AxisZ(q->m_matWorld);
      const float fSide = c.nEffect == EFFECT_DASH_UP     ? -f.z
                          : c.nEffect == EFFECT_DASH_DOWN ? f.z
                          : c.nEffect == EFFECT_DASH_LEFT ? -f.x
                                                          : f.x;
      EXPECT_GT(fSide, -1e-5f);
    }
    ClearAll();
  }
}

TEST_F(EffectTest, BurstsDrawTheirPointsFirstAndTheExplosionsRingsComeLast) {
  srand(4);
  const int nPoints = rand() % 20 + 10;
  const float fWidth = 0.6f + 0.9f * (float)rand() / 32767.0f;
  srand(4);
  Spawn(EFFECT_EXPLOSION, source_);
  const std::vector<CLaser*> s = Made(lasers_);
  EXPECT_EQ(s[0]->m_nMaxPoint, nPoints);
  EXPECT_FLOAT_EQ(s[0]->m_fWidth, fWidth);
  for (CLaser* p : s) {
    EXPECT_GE(p->m_nLifeTime, 200);
    EXPECT_LT(p->m_nLifeTime, 455);
  }
  const std::vector<CBullet*> b = Made(bullets_);
  EXPECT_EQ(b[0]->m_pTexture, Fx(13));
  EXPECT_FLOAT_EQ(b[0]->m_fMaxSize, 20.0f);
  ClearAll();
  // The enemy hit's drifting sprite steps through 16 cells, 4 frames each.
  Spawn(EFFECT_ENEMY_HIT, source_);
  CBullet* pDrift = Made(bullets_)[0];
  EXPECT_EQ(pDrift->m_nFrameSpan, 4);
  EXPECT_EQ(pDrift->m_nCols * pDrift->m_nRows, 16);
  EXPECT_EQ(pDrift->m_nLife, 63);
  EXPECT_EQ(pDrift->m_bBillboard, 1);
  ClearAll();
  // The upright flash stands 1 up and 1 ahead of its origin.
  Spawn(EFFECT_FLASH, source_);
  CBullet* pFlash = Made(bullets_)[0];
  EXPECT_NEAR(pFlash->m_matWorld._22, 0.0f, 1e-6) << "turned upright";
  const D3DXVECTOR3 d = Pos(pFlash->m_matWorld) - D3DXVECTOR3(2, 1, 3);
  EXPECT_NEAR(D3DXVec3Length(&d), sqrtf(2.0f), 1e-5);
}

TEST_F(EffectTest, EffectsWithNowhereToGoOrNoTextureStillDoNoHarm) {
  CBulletList full;
  CLaserList fullLasers;
  full.DeleteAll();
  fullLasers.DeleteAll();
  for (int nEffect : {0, 1, 2, 3, 4, 5, 6, 1000, 1001, 1002, 1003, 1004, 1005, 1006}) {
    g_BulletManager.SpawnEffect(&full, &fullLasers, &source_, &g_GameState, nEffect);
    g_BulletManager.SpawnEffect(nullptr, nullptr, &source_, &g_GameState, nEffect);
    g_BulletManager.SpawnEffect(&bullets_, &lasers_, nullptr, &g_GameState, nEffect);
  }
  EXPECT_EQ(Bullets() + Lasers(), 0);
  // Sparks without a bullet list, flashes without a laser list.
  g_BulletManager.SpawnEffect(nullptr, &lasers_, &source_, &g_GameState, EFFECT_BIG_HIT);
  EXPECT_EQ(Lasers(), 0) << "the effect stops where its first part could not be made";
  g_BulletManager.SpawnEffect(&bullets_, nullptr, &source_, &g_GameState, EFFECT_BIG_HIT);
  EXPECT_EQ(Bullets(), 5);
  ClearAll();
  // Missing textures leave their parts untextured.
  ReleaseTextureSlots(g_App.m_ppEffectTexture);
  IDirect3DTexture9** pTable = g_App.m_ppTexture;
  g_App.m_ppTexture = nullptr;
  Spawn(EFFECT_BIG_HIT, source_);
  g_App.m_ppTexture = pTable;
  ASSERT_EQ(Bullets(), 5);
  EXPECT_EQ(Made(bullets_)[0]->m_pTexture, nullptr);
  EXPECT_EQ(Made(lasers_)[0]->m_pTexture, nullptr);
}

}  // namespace
