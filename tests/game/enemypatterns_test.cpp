// The opponent's attack patterns: the shot counts, first-shot places,
// directions and speeds of the volleys and rings; the attached beams,
// spinners and emitters; the lasers; the random draws in their order; and
// what the patterns make of missing characters, models and list room.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>

#include "game/shot_fixture.h"
#include "shot/beamprocs.h"
#include "shot/bulletprocs.h"
#include "shot/laserprocs.h"

namespace {

using shottest::AngleDiff;
using shottest::AxisZ;
using shottest::Heading;
using shottest::Made;
using shottest::Pos;

// The opponent stands at (0, 0, 10) facing the player at (0, 0, -10); its
// left hand is at (-1, 1, 10). Every pattern fires at its matrix.
class EnemyPatternTest : public shottest::ShotTest {
 protected:
  void Fire(int nPattern) { FireEnemy(nPattern, enemy_.m_matWorld); }
};

TEST_F(EnemyPatternTest, EachShotPatternMakesItsShotsWithTheFirstWhereItsStepsPutIt) {
  struct Case {
    int nPattern;
    int nShots;
    int nTexture;
    D3DXVECTOR3 vStart;
    float fHeading;  // first shot, as made
    float fLastHeading;
    float fFirstStep;  // its move in its first frame
    int nDamage;
    float fHitRadius;
    float fSize;
    D3DCOLOR Color;
    BulletProc pfn;
  } cases[] = {
      {ESHOT_AIM, 1, 20, {0, 0, 10}, 180, 180, 0.6f, 30, 0.5f, 2, 0xFFFFFFFF, MoveAccel},
      {ESHOT_FAN6, 6, 20, {0, 0, 10}, 150, 200, 0.5f, 5, 0.5f, 2, 0xF4FFFFFF, MoveAccel},
      {ESHOT_TWIN, 2, 21, {-1, 1, 10}, 180, 180, 0.6f, 5, 0.5f, 2, 0x64FFFFFF, MoveAccel},
      {ESHOT_NINE, 9, 21, {-1, 1, 10}, 180, 180, 0.1f, 5, 0.5f, 2, 0x64FFFFFF, MoveAccel},
      {ESHOT_RING, 5, 23, {0, 0, 10}, 180, 180 + 288, 0.03f, 5, 0.5f, 2, 0xFFFFFFFF, MoveStraight},
      {ESHOT_DOUBLE_RING, 56, 20, {0, 0, 10}, 180, 180 + 351, 0.21f, 5, 0.5f, 1.5f, 0xE6FFFFFF, MoveAccel},
      {ESHOT_AIMED_RING, 28, 20, {0, 0, 10}, 180, 180 + 351, 0.21f, 5, 0.5f, 1, 0xE6FFFFFF, MoveAimed},
      {ESHOT_WALL_RING, 10, 46, {0, 0, 10}, 180, 180 + 324, 0.012f, 5, 3.5f, 9, 0xE6FFFFFF, MoveCurveToWall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nPattern);
    Fire(c.nPattern);
    EXPECT_EQ(Lasers(), 0);
    const std::vector<CBullet*> shots = Made(bullets_);
    ASSERT_EQ((int)shots.size(), c.nShots);
    CBullet* p = shots[0];
    EXPECT_EQ(p->m_pTexture, Tex(c.nTexture));
    EXPECT_EQ(p->m_pfnUpdate, c.pfn);
    EXPECT_EQ(p->m_nTeam, 1);
    EXPECT_EQ(p->m_bHitCheck, 1);
    EXPECT_EQ(p->m_nDamage, c.nDamage);
    EXPECT_EQ(p->m_nLife, 400);
    EXPECT_FLOAT_EQ(p->m_fHitRadius, c.fHitRadius);
    EXPECT_FLOAT_EQ(p->m_fSize, c.fSize);
    EXPECT_FLOAT_EQ(p->m_fLength, c.fSize);
    EXPECT_EQ(p->m_Vertex[0].diffuse, c.Color);
    const D3DXVECTOR3 v = Pos(p->m_matWorld);
    EXPECT_NEAR(v.x, c.vStart.x, 1e-4);
    EXPECT_NEAR(v.y, c.vStart.y, 1e-4);
    EXPECT_NEAR(v.z, c.vStart.z, 1e-4);
    EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), c.fHeading), 0, 1e-3);
    EXPECT_NEAR(AngleDiff(Heading(shots.back()->m_matWorld), c.fLastHeading), 0, 1e-3);
    const D3DXVECTOR3 before(v.x, 0, v.z);
    p->m_pfnUpdate(p);
    const D3DXVECTOR3 step = D3DXVECTOR3(p->m_matWorld._41, 0, p->m_matWorld._43) - before;
    EXPECT_NEAR(D3DXVec3Length(&step), c.fFirstStep, 1e-4);
    ClearAll();
  }
}

TEST_F(EnemyPatternTest, DoubleRingsCurlOppositeWaysAndTheAimedRingKeepsItsPoint) {
  Fire(ESHOT_DOUBLE_RING);
  const std::vector<CBullet*> v = Made(bullets_);
  ASSERT_EQ(v.size(), 56u);
  for (int k = 0; k < 56; k++) {
    EXPECT_EQ(v[k]->m_pTexture, Tex(k < 28 ? 20 : 21)) << k;
    EXPECT_FLOAT_EQ(v[k]->m_fAngY, k < 28 ? 0.4f : -0.4f) << k;
    EXPECT_FLOAT_EQ(v[k]->m_fAngZ, 0.001f);
    EXPECT_NEAR(AngleDiff(Heading(v[k]->m_matWorld), 180.0f + 13.0f * (float)(k % 28)), 0, 1e-3) << k;
  }
  ClearAll();
  Place(player_, 5, 0, -5, 0);
  Fire(ESHOT_AIMED_RING);
  Place(player_, -8, 0, 0, 0);
  for (CBullet* p : Made(bullets_)) {
    D3DXVECTOR3 vTarget;
    p->GetTarget(&vTarget);
    EXPECT_NEAR(vTarget.x, 5 + 0.2f * (0 - 5), 1e-5);
    EXPECT_NEAR(vTarget.z, -5 + 0.2f * (10 + 5), 1e-5);
  }
}

// Texture, acceleration, floor and direction, in that order; then a turn
// of at most a degree toward the player and a target 100 ahead.
TEST_F(EnemyPatternTest, SpraysAndDecoysDrawInTheirOrderAndTurnADegreeToThePlayer) {
  for (int nPattern : {ESHOT_SPRAY, ESHOT_HOMING}) {
    SCOPED_TRACE(nPattern);
    srand(5);
    const int nTexture = 2 + rand() % 4;
    const float fAccel = (float)(1 + rand() % 4) * 0.0009f;
    const float fFloor = (float)(1 + rand() % 4) * 0.1f;
    const float fDirection = (float)(rand() % 181 - 90);
    srand(5);
    Fire(nPattern);
    const std::vector<CBullet*> v = Made(bullets_);
    ASSERT_EQ(v.size(), 1u);
    CBullet* p = v[0];
    EXPECT_EQ(p->m_pTexture, Tex(nTexture));
    EXPECT_FLOAT_EQ(p->m_vAccel.z, fAccel);
    EXPECT_FLOAT_EQ(p->m_vMinSpeed.z, fFloor);
    const float fTurn = fDirection > 0 ? -1.0f : fDirection < 0 ? 1.0f : 0.0f;
    EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), 180.0f + fDirection + fTurn), 0, 1e-2);
    D3DXVECTOR3 vTarget;
    p->GetTarget(&vTarget);
    const D3DXVECTOR3 vAhead = Pos(p->m_matWorld) + 100.0f * AxisZ(p->m_matWorld);
    const D3DXVECTOR3 d = vTarget - vAhead;
    EXPECT_LT(D3DXVec3Length(&d), 1e-3);
    EXPECT_EQ(p->m_pfnUpdate, nPattern == ESHOT_SPRAY ? MoveHomingSplit : MoveHoming);
    // The decoy never hits.
    EXPECT_EQ(p->m_bHitCheck, nPattern == ESHOT_SPRAY ? 1 : 0);
    EXPECT_FLOAT_EQ(p->m_fHitRadius, nPattern == ESHOT_SPRAY ? 0.5f : 0.0f);
    ClearAll();
  }
}

TEST_F(EnemyPatternTest, BeamPatternsMakeTheirSpinnersBeamsAndEmittersInOrder) {
  struct Row {
    BulletProc pfn;
    int nDamage;  // 0: never hits
  };
  const Row storm[] = {
      {EnemySpinnerB, 0},
      {EnemySpinnerB, 0},
  };
  const Row set[] = {{EnemyHalfBeamA, 10}, {EnemyHalfBeamB, 10}, {EnemyHalfBeamB, 150}, {EnemyBeam, 10},
                     {EnemyBeam, 10},      {EnemyEmitter, 0},    {EnemySlideEmitter, 0}};
  Fire(ESHOT_BEAM_STORM);
  std::vector<CBullet*> v = Made(bullets_);
  ASSERT_EQ(v.size(), 36u);
  for (int i = 0; i < 2; i++) EXPECT_EQ(v[i]->m_pfnUpdate, storm[i].pfn);
  EXPECT_FLOAT_EQ(v[0]->m_fAngX, 0.9f);
  EXPECT_FLOAT_EQ(v[1]->m_fAngX, -0.5f);
  for (int i = 2; i < 22; i++) {
    EXPECT_EQ(v[i]->m_pfnUpdate, EnemySpinner) << i;
    EXPECT_FLOAT_EQ(v[i]->m_fAngY, 36.0f * (float)((i - 2) / 2)) << i;
    EXPECT_FLOAT_EQ(v[i]->m_fHitRadius, 0.0f) << "spinners never hit";
  }
  for (int k = 0; k < 2; k++) {
    for (int r = 0; r < 7; r++) {
      CBullet* p = v[22 + 7 * k + r];
      SCOPED_TRACE(testing::Message() << "set " << k << " row " << r);
      EXPECT_EQ(p->m_pfnUpdate, set[r].pfn);
      EXPECT_FLOAT_EQ(p->m_fAngY, k ? 180.0f : 0.0f);
      EXPECT_FLOAT_EQ(p->m_vSpeed.y, k ? -2.1f : 2.5f);
      EXPECT_EQ(p->m_nTeam, 1);
      EXPECT_FLOAT_EQ(p->m_vRange.x, 10000.0f);
      if (r < 5) {
        EXPECT_EQ(p->m_nDamage, set[r].nDamage);
        EXPECT_EQ(p->m_bLine, 1);
        EXPECT_EQ(p->m_bHitCheck, 1);
        EXPECT_FLOAT_EQ(p->m_fHitRadius, 1.0f);
        EXPECT_FLOAT_EQ(p->m_fMaxSize, 8.0f);
        EXPECT_FLOAT_EQ(p->m_fSize, 0.0f);
        EXPECT_EQ(p->m_pTexture, Fx(r < 3 ? 9 : 10));
      } else {
        EXPECT_EQ(p->m_bHitCheck, 0);
        EXPECT_EQ(p->m_nLife, 1000);
        EXPECT_EQ(p->m_pTexture, Tex(1));
        // Attached by their procedure, not placed now.
        EXPECT_EQ(Pos(p->m_matWorld), D3DXVECTOR3(0, 0, 0));
      }
    }
  }
  ClearAll();
  Fire(ESHOT_BEAM_STORM2);
  v = Made(bullets_);
  ASSERT_EQ(v.size(), 12u);
  const BulletProc storm2[6] = {EnemyHalfBeamB, EnemyHalfBeamB, EnemyHalfBeamB,
                                EnemyBeam,      EnemyEmitter,   EnemySlideEmitter};
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(v[i]->m_pfnUpdate, storm2[i % 6]) << i;
    EXPECT_FLOAT_EQ(v[i]->m_vSpeed.y, 2.5f) << i;
  }
  ClearAll();
  Fire(ESHOT_BEAM_RING);
  v = Made(bullets_);
  ASSERT_EQ(v.size(), 14u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(v[i]->m_pfnUpdate, EnemySpinner);
  for (int i = 10; i < 14; i++) {
    EXPECT_EQ(v[i]->m_pfnUpdate, i % 2 ? EnemyBeamHeadB : EnemyBeamHeadA);
    EXPECT_EQ(v[i]->m_vTarget, D3DXVECTOR3(0, 0, -10)) << "the player, where it stands now";
    EXPECT_FLOAT_EQ(v[i]->m_fAngZ, 150.0f);
    EXPECT_EQ(v[i]->m_bLine, 1);
  }
  ClearAll();
  Fire(ESHOT_EMITTER_RING);
  v = Made(bullets_);
  ASSERT_EQ(v.size(), 10u);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(v[i]->m_pfnUpdate, EnemyFadeEmitter);
    EXPECT_NEAR(AngleDiff(Heading(v[i]->m_matWorld), 180.0f + 36.0f * (float)i), 0, 1e-3);
  }
}

TEST_F(EnemyPatternTest, LaserPatternsMakeTheirLasersWithTheFirstWhereItsStepsPutIt) {
  struct Case {
    int nPattern;
    int nLasers;
    int nTexture;
    D3DXVECTOR3 vStart;
    float fHeading;
    float fSpeed, fWidth;
    int nMaxPoint;
    LaserProc pfn;
  } cases[] = {
      {ESHOT_LASER_RING20, 20, 17, {0, 0, 10}, 180, 0.5f, 0.6f, 30, StraightLaserMove},
      {ESHOT_LASER_RING10, 10, 17, {0, 0, 10}, 180, 0.5f, 0.6f, 30, StraightLaserMove},
      {ESHOT_SPIN_LASERS, 180, 44, {4, 0, 13.5f}, 180, 0.01f, 0.2f, 10, SpinLaserMove},
      {ESHOT_SPIN_LASER, 1, 6, {0, 0, 10}, 180, 0.1f, 0.6f, 10, SpinLaserMove},
      {ESHOT_SPIRAL_LASERS, 20, 48, {0, 0, 10}, 180, 0.5f, 0.6f, 10, SpiralLaserMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nPattern);
    Fire(c.nPattern);
    EXPECT_EQ(Bullets(), 0);
    const std::vector<CLaser*> v = Made(lasers_);
    ASSERT_EQ((int)v.size(), c.nLasers);
    CLaser* p = v[0];
    EXPECT_EQ(p->m_pTexture, Tex(c.nTexture));
    EXPECT_EQ(p->m_pfnUpdate, c.pfn);
    EXPECT_EQ(p->m_nTeam, 1);
    EXPECT_EQ(p->m_bHitCheck, 1);
    EXPECT_EQ(p->m_nLifeTime, 900);
    EXPECT_EQ(p->m_nMaxPoint, c.nMaxPoint);
    EXPECT_FLOAT_EQ(p->m_fSpeed, c.fSpeed);
    EXPECT_FLOAT_EQ(p->m_fWidth, c.fWidth);
    const D3DXVECTOR3 v0 = Pos(p->m_matWorld);
    EXPECT_NEAR(v0.x, c.vStart.x, 1e-4);
    EXPECT_NEAR(v0.z, c.vStart.z, 1e-4);
    EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), c.fHeading), 0, 1e-3);
    // Applied already; the trail starts there (up in the sky for a spiral).
    EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
    ASSERT_EQ(p->m_nPoint, 1);
    const D3DXVECTOR3 vPoint = p->m_Points.m_pHead->m_pNext->m_vPos;
    EXPECT_EQ(vPoint, D3DXVECTOR3(v0.x, c.nPattern == ESHOT_SPIRAL_LASERS ? 50.0f : v0.y, v0.z));
    EXPECT_EQ(p->GetU0(), 0.0f);
    EXPECT_EQ(p->GetU1(), 1.0f);
    EXPECT_EQ(p->GetV0(), 1.0f);
    ClearAll();
  }
  // The two spiral rings turn opposite ways.
  Fire(ESHOT_SPIRAL_LASERS);
  const std::vector<CLaser*> v = Made(lasers_);
  EXPECT_FLOAT_EQ(v[0]->GetTurn(), 2.5f);
  EXPECT_FLOAT_EQ(v[10]->GetTurn(), -2.5f);
  EXPECT_EQ(v[10]->m_pTexture, Tex(49));
}

// Texture before yaw; the trail starts at the hand itself; then a turn
// of at most 10 degrees, which here reaches the player.
TEST_F(EnemyPatternTest, TheHandLaserStartsAtTheLeftHandAndTurnsToThePlayer) {
  srand(9);
  const int nTexture = 7 + rand() % 4;
  srand(9);
  Fire(ESHOT_LASER);
  const std::vector<CLaser*> v = Made(lasers_);
  ASSERT_EQ(v.size(), 1u);
  CLaser* p = v[0];
  EXPECT_EQ(p->m_pTexture, Tex(nTexture));
  EXPECT_EQ(p->m_pfnUpdate, EnemyLaserMove);
  EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, D3DXVECTOR3(-1, 1, 10));
  D3DXVECTOR3 vTo = D3DXVECTOR3(0, 0, -10) - Pos(p->m_matWorld);
  D3DXVec3Normalize(&vTo, &vTo);
  const D3DXVECTOR3 vForward = AxisZ(p->m_matWorld);
  EXPECT_GT(D3DXVec3Dot(&vForward, &vTo), 0.99999f);
  ClearAll();
  // The homing laser turns at most 100 degrees: facing +z, with the player
  // 116.6 degrees to its left, it ends 100 to the left (its yaw within 1).
  D3DXMATRIX source;
  D3DXMatrixTranslation(&source, 10, 0, -5);
  FireEnemy(ESHOT_HOMING_LASER, source);
  ASSERT_EQ(Lasers(), 1);
  p = Made(lasers_)[0];
  EXPECT_FLOAT_EQ(p->m_fAccel, -0.005f);
  EXPECT_FLOAT_EQ(p->m_fWidth, 0.8f);
  EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, D3DXVECTOR3(10, 0, -5));
  EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), -100.0f), 0.0f, 1.01f);
}

TEST_F(EnemyPatternTest, IdsWithoutABranchMakeNothing) {
  for (int nPattern : {-1, 1, (int)ESHOT_NONE, (int)ESHOT_UNDEFINED, 24}) {
    Fire(nPattern);
    EXPECT_EQ(Bullets() + Lasers(), 0) << nPattern;
  }
}

TEST_F(EnemyPatternTest, MissingCharactersModelsAndListRoomFireOnlyWhatStillCan) {
  const struct {
    int nPattern;
    int nWithoutModel;   // the opponent without a model
    int nWithoutPlayer;  // the player gone
  } cases[] = {
      {ESHOT_AIM, 1, 1},
      {ESHOT_FAN6, 6, 6},
      {ESHOT_SPRAY, 1, 0},
      {ESHOT_BEAM_RING, 14, 0},
      {ESHOT_EMITTER_RING, 10, 10},
      {ESHOT_TWIN, 0, 2},
      {ESHOT_NINE, 0, 9},
      {ESHOT_LASER, 0, 0},
      {ESHOT_BEAM_STORM, 36, 36},
      {ESHOT_HOMING_LASER, 1, 0},
      {ESHOT_RING, 5, 5},
      {ESHOT_HOMING, 1, 0},
      {ESHOT_DOUBLE_RING, 56, 56},
      {ESHOT_AIMED_RING, 28, 0},
      {ESHOT_WALL_RING, 10, 10},
      {ESHOT_SPIN_LASERS, 180, 180},
      {ESHOT_SPIRAL_LASERS, 20, 20},
  };
  const D3DXMATRIX source = enemy_.m_matWorld;
  CSkinMesh* pModel = enemy_.m_pSkinMesh;
  enemy_.SetSkinMesh(nullptr);
  for (const auto& c : cases) {
    FireEnemy(c.nPattern, source);
    EXPECT_EQ(Bullets() + Lasers(), c.nWithoutModel) << c.nPattern;
    ClearAll();
  }
  enemy_.SetSkinMesh(pModel);
  g_GameState.m_pPlayer = nullptr;
  for (const auto& c : cases) {
    FireEnemy(c.nPattern, source);
    EXPECT_EQ(Bullets() + Lasers(), c.nWithoutPlayer) << c.nPattern;
    ClearAll();
  }
  g_GameState.m_pPlayer = &player_;
  // The opponent removed: nothing from its hands, no aimed ring, nothing
  // to hang on it.
  enemy_.m_uKey = OBJLIST_TAIL_KEY;
  for (int nPattern : {ESHOT_TWIN, ESHOT_NINE, ESHOT_LASER, ESHOT_AIMED_RING, ESHOT_BEAM_RING,
                       ESHOT_EMITTER_RING, ESHOT_BEAM_STORM, ESHOT_BEAM_STORM2}) {
    FireEnemy(nPattern, source);
  }
  EXPECT_EQ(Bullets() + Lasers(), 0);
  enemy_.m_uKey = 2;
  // Lists that cannot take one more, and no lists at all.
  CBulletList full;
  CLaserList fullLasers;
  full.DeleteAll();
  fullLasers.DeleteAll();
  for (const auto& c : cases) {
    g_BulletManager.FireEnemyPattern(&full, &fullLasers, &source, &g_GameState, c.nPattern);
    g_BulletManager.FireEnemyPattern(nullptr, nullptr, &source, &g_GameState, c.nPattern);
  }
  g_BulletManager.FireEnemyPattern(&bullets_, &lasers_, nullptr, &g_GameState, ESHOT_FAN6);
  g_BulletManager.FireEnemyPattern(&bullets_, &lasers_, &source, nullptr, ESHOT_FAN6);
  EXPECT_EQ(Bullets() + Lasers(), 0);
}

}  // namespace
