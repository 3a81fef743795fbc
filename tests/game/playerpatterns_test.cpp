// The player side's attack patterns: how many shots each makes, where the
// first one starts, which way it flies and how fast; the beam bursts, hand
// beams, sparkles and ribbons; and what the patterns make of a missing
// player, model or opponent and of a list that takes nothing more.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "game/shot_fixture.h"
#include "lib/saferelease.h"
#include "shot/beamprocs.h"
#include "shot/bulletprocs.h"
#include "shot/laserprocs.h"

namespace {

using shottest::AngleDiff;
using shottest::Heading;
using shottest::Made;
using shottest::Pos;

class PlayerPatternTest : public shottest::ShotTest {};

// The player stands at (0, 0, -10) facing +z; its right hand is at
// (-1, 1, -10), its left one at (1, 1, -10).
TEST_F(PlayerPatternTest, EachShotPatternMakesItsShotsWithTheFirstWhereItsStepsPutIt) {
  struct Case {
    int nPattern;
    int nShots;
    int nTexture;  // 2-D n
    D3DXVECTOR3 vStart;
    float fHeading;    // of the first shot as made
    float fFirstStep;  // distance it moves in its first frame
    float fHitRadius;
    float fSize;
    BulletProc pfn;
  } cases[] = {
      {SHOT_STRAIGHT, 1, 20, {0, 0, -10}, 0, 0.6f, 0.5f, 2, MoveAccel},
      {SHOT_FAN3, 9, 22, {0, 0, -8.6f}, -3, 0.6f, 0.5f, 1, MoveAccel},
      {SHOT_SIX, 6, 1, {-1, 1, -7.5f}, 0, 0.2f, 0.3f, 2, MoveAccel},
      {SHOT_SINGLE, 1, 21, {-1, 1, -7.5f}, 0, 0.2f, 0.3f, 2, MoveAccel},
      {SHOT_RING, 52, 21, {0, 0, -10}, 7, 0.012f, 0.5f, 2, MoveCurve},
  };
  player_.m_nControlCnt = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nPattern);
    FirePlayer(c.nPattern, player_.m_matOld);
    const std::vector<CBullet*> shots = Made(bullets_);
    ASSERT_EQ((int)shots.size(), c.nShots);
    CBullet* p = shots[0];
    EXPECT_EQ(p->m_pTexture, Tex(c.nTexture));
    EXPECT_EQ(p->m_pfnUpdate, c.pfn);
    EXPECT_EQ(p->m_nTeam, 0);
    EXPECT_EQ(p->m_nDamage, 1);
    EXPECT_EQ(p->m_bHitCheck, 1);
    EXPECT_EQ(p->m_bBillboard, 1);
    EXPECT_EQ(p->m_nBlend, 1);
    EXPECT_FLOAT_EQ(p->m_fHitRadius, c.fHitRadius);
    EXPECT_FLOAT_EQ(p->m_fSize, c.fSize);
    EXPECT_FLOAT_EQ(p->m_fLength, c.fSize);
    EXPECT_EQ(p->m_bLine, 0);
    const D3DXVECTOR3 v = Pos(p->m_matWorld);
    EXPECT_NEAR(v.x, c.vStart.x, 1e-4);
    EXPECT_NEAR(v.y, c.vStart.y, 1e-4);
    EXPECT_NEAR(v.z, c.vStart.z, 1e-4);
    EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), c.fHeading), 0, 1e-3);
    const D3DXVECTOR3 before(v.x, 0, v.z);
    p->m_pfnUpdate(p);
    const D3DXVECTOR3 after(p->m_matWorld._41, 0, p->m_matWorld._43), step = after - before;
    EXPECT_NEAR(D3DXVec3Length(&step), c.fFirstStep, 1e-4);
    ClearAll();
  }
}

TEST_F(PlayerPatternTest, FanSixAndRingShotsSpreadAndSpeedUpAsTheirLoopsSay) {
  // The fan: three directions, each at 0.6, 0.7 and 0.8 a frame.
  FirePlayer(SHOT_FAN3, player_.m_matOld);
  std::vector<CBullet*> shots = Made(bullets_);
  for (int k = 0; k < 9; k++) {
    EXPECT_NEAR(AngleDiff(Heading(shots[k]->m_matWorld), -3.0f + 3.0f * (float)(k / 3)), 0, 1e-3) << k;
    EXPECT_FLOAT_EQ(shots[k]->m_vMinSpeed.z, 0.6f + 0.1f * (float)(k % 3)) << k;
    EXPECT_EQ(shots[k]->m_Vertex[0].diffuse, 0x64FFFFFFu);
  }
  ClearAll();
  // Six: from one point 2.5 ahead of the hand, 0 to 50 degrees to one side
  // of it, floors 0.2 to 0.7; the left hand for character type 1.
  g_GameState.SetMyType(1);
  FirePlayer(SHOT_SIX, player_.m_matOld);
  shots = Made(bullets_);
  ASSERT_EQ(shots.size(), 6u);
  for (int j = 0; j < 6; j++) {
    EXPECT_NEAR(AngleDiff(Heading(shots[j]->m_matWorld), 10.0f * (float)j), 0, 1e-3) << j;
    EXPECT_NEAR(shots[j]->m_vMinSpeed.z, 0.1f * (float)(j + 2), 1e-6) << j;
    EXPECT_EQ(Pos(shots[j]->m_matWorld), D3DXVECTOR3(1, 1, -7.5f)) << j;
  }
  ClearAll();
  // The ring: 26 directions 14 apart, a curling and a curling-back shot in each.
  FirePlayer(SHOT_RING, player_.m_matOld);
  shots = Made(bullets_);
  ASSERT_EQ(shots.size(), 52u);
  for (int k = 0; k < 52; k++) {
    EXPECT_NEAR(AngleDiff(Heading(shots[k]->m_matWorld), 14.0f * (float)(k / 2)), 0, 1e-3) << k;
    EXPECT_EQ(shots[k]->m_pfnUpdate, k % 2 ? MoveCurveBack : MoveCurve) << k;
    EXPECT_FLOAT_EQ(shots[k]->m_fAngY, 0.6f);
  }
}

// Per direction: three -z half beams, two +z half beams, a full beam and
// two emitters, in that order.
TEST_F(PlayerPatternTest, BeamBurstsMakeSixBeamsAndTwoEmittersPerDirection) {
  const BulletProc procs[8] = {PlayerHalfBeamA, PlayerHalfBeamA, PlayerHalfBeamA, PlayerHalfBeamB,
                               PlayerHalfBeamB, PlayerBeam,      PlayerEmitter,   PlayerSlideEmitter};
  const int kAlpha[6] = {255, 200, 150, 255, 200, 255};
  const struct {
    int nPattern, nDirections;
    float W, S, R, E;
  } bursts[] = {{SHOT_BEAM_BURST, 20, 2, 2, 1.0f, 3}, {SHOT_BEAM_BURST2, 1, 10, 5, 2.5f, 9}};
  for (const auto& b : bursts) {
    SCOPED_TRACE(b.nPattern);
    FirePlayer(b.nPattern, player_.m_matOld);
    const std::vector<CBullet*> v = Made(bullets_);
    ASSERT_EQ((int)v.size(), 8 * b.nDirections);
    for (size_t i = 0; i < v.size(); i++) {
      CBullet* p = v[i];
      const int k = (int)(i % 8);
      EXPECT_EQ(p->m_pfnUpdate, procs[k]) << i;
      EXPECT_FLOAT_EQ(p->m_fAngY, 18.0f * (float)(i / 8)) << i;
      EXPECT_EQ(p->m_nTeam, 0);
      EXPECT_EQ(p->m_nDamage, 10);
      EXPECT_FLOAT_EQ(p->m_vRange.x, 10000.0f);
      if (k < 6) {
        EXPECT_EQ(p->m_pTexture, Fx(k == 5 ? 10 : 9)) << i;
        EXPECT_EQ(p->m_bLine, 1) << i;
        EXPECT_EQ(p->m_nLife, 200);
        EXPECT_FLOAT_EQ(p->m_fSize, 0.0f);
        EXPECT_FLOAT_EQ(p->m_fMaxSize, 8 * b.W);
        EXPECT_FLOAT_EQ(p->m_vSpeed.x, b.S);
        EXPECT_FLOAT_EQ(p->m_vSpeed.y, 1.5f);
        EXPECT_FLOAT_EQ(p->m_fHitRadius, k == 0 || k == 3 ? b.R : 0.0f) << i;
        EXPECT_FLOAT_EQ(p->m_fLength, k < 4 ? b.W : 0.0f) << i;
        EXPECT_EQ(p->m_nAlpha, kAlpha[k]) << i;
        EXPECT_EQ(p->m_bBillboard, 0);
      } else {
        EXPECT_EQ(p->m_pTexture, Tex(1)) << i;
        EXPECT_EQ(p->m_bHitCheck, 0);
        EXPECT_EQ(p->m_nLife, k == 6 ? 300 : 200);
        EXPECT_FLOAT_EQ(p->m_fSize, b.E);
        EXPECT_FLOAT_EQ(p->m_vSpeed.x, 8 * b.W);
        EXPECT_GE(p->m_fMaxSize, 7.0f);
        EXPECT_LE(p->m_fMaxSize, 22.0f);
      }
    }
    ClearAll();
  }
}

TEST_F(PlayerPatternTest, HandBeamsComeInPairsAndOnlyTheFirstOfEachIsDrawn) {
  FirePlayer(SHOT_HAND_BEAMS, player_.m_matOld);
  const std::vector<CBullet*> v = Made(bullets_);
  ASSERT_EQ(v.size(), 20u);
  for (size_t i = 0; i < v.size(); i++) {
    const float b = 36.0f * (float)(i / 2);
    EXPECT_EQ(v[i]->m_pfnUpdate, HandBeam);
    EXPECT_EQ(v[i]->m_pTexture, Fx(7));
    EXPECT_EQ(v[i]->m_nBlend, i % 2 ? 3 : 1) << i;
    EXPECT_FLOAT_EQ(v[i]->m_fAngY, i % 2 ? 2.5f * b : b) << i;
    EXPECT_FLOAT_EQ(v[i]->m_fHitRadius, 0.0f);
  }
  // Held 1.5 out from the right hand.
  v[0]->m_pfnUpdate(v[0]);
  const D3DXVECTOR3 d = Pos(v[0]->m_matWorld) - D3DXVECTOR3(-1, 1, -10);
  EXPECT_NEAR(D3DXVec3Length(&d), 1.5f, 1e-4);
}

TEST_F(PlayerPatternTest, SparklesDrawTheirLifeThenTheirSizeAndRiseHarmlessly) {
  D3DXMATRIX source;
  D3DXMatrixTranslation(&source, 3, 0, 4);
  for (int nPattern : {SHOT_SPLIT, SHOT_SPLIT2}) {
    srand(21);
    const int nLife = 10 + rand() % 90;
    const float fSize = 0.5f + (float)rand() / 32768.0f * 2.5f;
    srand(21);
    FirePlayer(nPattern, source);
    const std::vector<CBullet*> v = Made(bullets_);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->m_pTexture, Tex(nPattern == SHOT_SPLIT ? 1 : 23));
    EXPECT_EQ(v[0]->m_nLife, nLife);
    EXPECT_FLOAT_EQ(v[0]->m_fSize, fSize);
    EXPECT_EQ(v[0]->m_nTeam, 0);
    EXPECT_EQ(v[0]->m_bHitCheck, 0);
    EXPECT_EQ(v[0]->m_pfnUpdate, MoveAura);
    EXPECT_EQ(Pos(v[0]->m_matWorld), D3DXVECTOR3(3, 0, 4));
    EXPECT_GT(v[0]->m_matWorld._32, 0.9999f) << "flies straight up";
    ClearAll();
  }
}

TEST_F(PlayerPatternTest, RibbonsGoToTheLaserListAndFollowTheirOwnCharactersHands) {
  const struct {
    int nPattern;
    LaserProc pfn[2];
    int nTexture, nTeam;
    int bHoming[2];
    D3DCOLOR Color;
    D3DXVECTOR3 vHand;  // the right hand of the character followed
  } cases[] = {
      {SHOT_RIBBON_PLAYER, {HandRibbonRight, HandRibbonLeft}, 8, 0, {0, 1}, 0x64FFFF64, {-1, 1, -10}},
      {SHOT_RIBBON_ENEMY, {EnemyHandRibbonRight, EnemyHandRibbonLeft}, 7, 1, {0, 0}, 0xFFFFFFFF, {1, 1, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nPattern);
    FirePlayer(c.nPattern, player_.m_matOld);
    EXPECT_EQ(Bullets(), 0);
    const std::vector<CLaser*> v = Made(lasers_);
    ASSERT_EQ(v.size(), 2u);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(v[i]->m_pfnUpdate, c.pfn[i]);
      EXPECT_EQ(v[i]->m_pTexture, Tex(c.nTexture));
      EXPECT_EQ(v[i]->m_nTeam, c.nTeam);
      EXPECT_EQ(v[i]->m_bHoming, c.bHoming[i]);
      EXPECT_EQ(v[i]->m_dwColor, c.Color);
      EXPECT_EQ(v[i]->m_bHitCheck, 0);
      EXPECT_EQ(v[i]->m_nMaxPoint, 30);
      EXPECT_FLOAT_EQ(v[i]->m_fWidth, 0.2f);
      EXPECT_EQ(v[i]->m_nLifeTime, 900);
    }
    v[0]->m_pfnUpdate(v[0]);
    EXPECT_EQ(Pos(v[0]->m_matWorld), c.vHand);
    ClearAll();
  }
}

TEST_F(PlayerPatternTest, IdsWithoutABranchMakeNothing) {
  for (int nPattern : {-1, 1, 11, 998, 1001}) {
    FirePlayer(nPattern, player_.m_matOld);
    EXPECT_EQ(Bullets() + Lasers(), 0) << nPattern;
  }
}

// What cannot be fired is not: shots from a hand that is not there, beams
// around a player that is not there, ribbons on an opponent that has gone.
TEST_F(PlayerPatternTest, MissingCharactersModelsAndListRoomFireOnlyWhatStillCan) {
  const struct {
    int nPattern;
    int nWithoutModel;  // bullets and lasers made for a player without a model
    int nWithoutPlayer;
  } cases[] = {
      {SHOT_STRAIGHT, 1, 1},   {SHOT_FAN3, 9, 9},          {SHOT_SIX, 0, 0},
      {SHOT_SINGLE, 0, 0},     {SHOT_RING, 52, 0},         {SHOT_BEAM_BURST, 160, 0},
      {SHOT_HAND_BEAMS, 0, 0}, {SHOT_SPLIT, 1, 1},         {SHOT_BEAM_BURST2, 8, 0},
      {SHOT_SPLIT2, 1, 1},     {SHOT_RIBBON_PLAYER, 0, 0}, {SHOT_RIBBON_ENEMY, 2, 2},
  };
  const D3DXMATRIX source = player_.m_matOld;
  player_.SetSkinMesh(nullptr);
  for (const auto& c : cases) {
    FirePlayer(c.nPattern, source);
    EXPECT_EQ(Bullets() + Lasers(), c.nWithoutModel) << c.nPattern;
    ClearAll();
  }
  g_GameState.m_pPlayer = nullptr;
  for (const auto& c : cases) {
    FirePlayer(c.nPattern, source);
    EXPECT_EQ(Bullets() + Lasers(), c.nWithoutPlayer) << c.nPattern;
    ClearAll();
  }
  // The opponent's slot after its removal holds the list's tail.
  enemy_.m_uKey = OBJLIST_TAIL_KEY;
  FirePlayer(SHOT_RIBBON_ENEMY, source);
  EXPECT_EQ(Lasers(), 0);
  enemy_.m_uKey = 2;
  g_GameState.m_pPlayer = &player_;

  // A missing texture leaves its shots untextured; a list that cannot take
  // one more ends the pattern.
  SafeRelease(g_App.m_ppTexture[22]);
  FirePlayer(SHOT_FAN3, source);
  ASSERT_EQ(Bullets(), 9);
  EXPECT_EQ(Made(bullets_)[0]->m_pTexture, nullptr);
  CBulletList full;
  CLaserList fullLasers;
  full.DeleteAll();
  fullLasers.DeleteAll();
  for (int nPattern : {SHOT_FAN3, SHOT_RING, SHOT_BEAM_BURST, SHOT_SPLIT, SHOT_RIBBON_ENEMY}) {
    g_BulletManager.FirePattern(&full, &fullLasers, &source, &g_GameState, nPattern);
  }
  g_BulletManager.FirePattern(nullptr, nullptr, &source, &g_GameState, SHOT_FAN3);
  g_BulletManager.FirePattern(&bullets_, &lasers_, nullptr, &g_GameState, SHOT_FAN3);
  g_BulletManager.FirePattern(&bullets_, &lasers_, &source, nullptr, SHOT_FAN3);
  EXPECT_EQ(Bullets(), 9);
}

}  // namespace
