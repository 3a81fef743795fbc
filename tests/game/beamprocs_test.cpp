// Attached beams and emitters: rebuilt each frame at their character's
// last placement, beams growing and shrinking on their frames, emitters
// firing on battle frames that are multiples of 6 and fading or sliding,
// the sliding emitter's lasers, beam heads, hand beams and spinners, and
// the end of every one of them once its character has gone.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "game/shot_fixture.h"
#include "shot/beamprocs.h"
#include "shot/bulletprocs.h"
#include "shot/laserprocs.h"

namespace {

using shottest::AngleDiff;
using shottest::Heading;
using shottest::Made;
using shottest::Pos;

class BeamProcTest : public shottest::ShotTest {
 protected:
  // Kept apart from the fixture's list, which gathers what they fire.
  CBullet* Make(BulletProc pfn) {
    CBullet* p = attached_.CreateBeforeEqual(1);
    p->m_pfnUpdate = pfn;
    p->m_pOwner = &g_GameState;
    return p;
  }
  CBulletList attached_;
};

// A beam's x axis points away from its character, from r out.
void ExpectOutward(CBullet* p, const D3DXVECTOR3& vChara, float r, float fAngY) {
  const float a = fAngY * 0.017453292f;
  const D3DXVECTOR3 vStart = vChara + r * D3DXVECTOR3(sinf(a), 0, cosf(a));
  const D3DXVECTOR3 d = Pos(p->m_matWorld) - vStart;
  EXPECT_LT(D3DXVec3Length(&d), 1e-4);
  EXPECT_NEAR(p->m_matWorld._11, sinf(a), 1e-5);
  EXPECT_NEAR(p->m_matWorld._13, cosf(a), 1e-5);
}

TEST_F(BeamProcTest, OrbitingBeamsCircleTheirCharacterGrowAndThePlayersShrinkAway) {
  const struct {
    BulletProc pfn;
    CBattleChara* pChara;
    float r;
    bool bApplies, bShrinks;
  } cases[] = {
      {PlayerHalfBeamA, &player_, 5, false, true}, {PlayerHalfBeamB, &player_, 5, true, true},
      {PlayerBeam, &player_, 5, true, true},       {EnemyHalfBeamA, &enemy_, 2, false, false},
      {EnemyHalfBeamB, &enemy_, 2, false, false},  {EnemyBeam, &enemy_, 2, false, false},
      {EnemyShrinkBeam, &enemy_, 5, true, true},
  };
  for (const auto& c : cases) {
    CBullet* p = Make(c.pfn);
    p->SetLife(200);
    p->SetRate(0.5f);
    p->SetMaxSize(16.0f);
    p->SetSpeed(2.0f, 1.5f, 0.1f);
    p->SetAngY(30.0f);
    int nFreed = 0;
    for (int nFrame = 1; nFrame <= 240 && !nFreed; nFrame++) {
      // The character moves; the beam follows where it was last drawn.
      shottest::ShotTest::Place(*c.pChara, 0.1f * (float)nFrame, 0, c.pChara == &player_ ? -10.0f : 10.0f, 0);
      if (p->m_pfnUpdate(p)) {
        nFreed = nFrame;
        break;
      }
      ExpectOutward(p, Pos(c.pChara->m_matOld), c.r, 30.0f + 1.5f * (float)nFrame);
      EXPECT_EQ(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld), c.bApplies) << nFrame;
      const float fSize = nFrame <= 200 || !c.bShrinks ? std::min(0.5f * (float)nFrame, 16.0f)
                                                       : 16.0f - 0.5f * (float)(nFrame - 200);
      ASSERT_FLOAT_EQ(p->m_fSize, fSize) << nFrame;
      EXPECT_FLOAT_EQ(p->m_Vertex[2].x - p->m_Vertex[0].x, fSize) << "the quad is as long";
    }
    EXPECT_EQ(nFreed, c.bShrinks ? 233 : 0);
    g_BulletManager.Clear(&attached_);
  }
}

TEST_F(BeamProcTest, EmittersFireOnEverySixthBattleFrameFromWhereTheyStand) {
  const struct {
    BulletProc pfn;
    CBattleChara* pChara;
    float fDistance;
    IDirect3DTexture9* (*pTexture)();
  } cases[] = {
      {PlayerEmitter, &player_, 5, [] { return Tex(1); }},
      {EnemyEmitter, &enemy_, 2, [] { return Tex(23); }},
      {EnemyFadeEmitter, &enemy_, 5, [] { return Tex(1); }},
  };
  for (const auto& c : cases) {
    CBullet* p = Make(c.pfn);
    p->SetLife(1000);
    p->SetSpeed(8.0f, 2.0f, 0.1f);
    for (DWORD nBattleFrame = 1; nBattleFrame <= 30; nBattleFrame++) {
      g_GameState.m_nBattleFrame = nBattleFrame;
      ASSERT_EQ(p->m_pfnUpdate(p), 0);
      const D3DXVECTOR3 d = Pos(p->m_matWorld) - Pos(c.pChara->m_matOld);
      EXPECT_NEAR(D3DXVec3Length(&d), c.fDistance, 1e-4);
      EXPECT_NEAR(AngleDiff(Heading(p->m_matWorld), 2.0f * (float)nBattleFrame), 0, 1e-3);
      const std::vector<CBullet*> sparkles = Made(bullets_);
      ASSERT_EQ((int)sparkles.size(), (int)nBattleFrame / 6) << nBattleFrame;
      if (nBattleFrame % 6 == 0) {
        EXPECT_EQ(sparkles.back()->m_pTexture, c.pTexture());
        EXPECT_EQ(Pos(sparkles.back()->m_matWorld), Pos(p->m_matWorld));
      }
    }
    ClearAll();
    g_BulletManager.Clear(&attached_);
  }
}

TEST_F(BeamProcTest, EmittersFadeOrSlideBackOnTheirFrames) {
  // Fade from life 300: 224 at frame 300, freed at 627.
  CBullet* p = Make(PlayerEmitter);
  p->SetLife(300);
  p->SetSize(3.0f);
  p->SetRectXY(3, 3, 0xFFFFFFFF);
  int nFrame = 0;
  while (!p->m_pfnUpdate(p)) {
    nFrame++;
    const DWORD a = p->m_Vertex[0].diffuse >> 24;
    if (nFrame < 300) {
      ASSERT_EQ(a, 255u) << nFrame;
    }
    if (nFrame == 300) {
      EXPECT_EQ(a, 224u);
    }
  }
  EXPECT_EQ(nFrame + 1, 627);
  // The opponent's: from past life 1000, 255 - (count - 20) x 255 / 1000.
  p = Make(EnemyFadeEmitter);
  p->SetLife(1000);
  for (nFrame = 1; !p->m_pfnUpdate(p); nFrame++) {
    if (nFrame == 1001) {
      EXPECT_EQ(p->m_Vertex[0].diffuse >> 24, DWORD(255 - 981 * 255 / 1000));
    }
  }
  EXPECT_EQ(nFrame, 1024);

  // Sliding out 0.5 a frame to 5 + 16, back after its life; freed without
  // firing once the slide is below 0.5.
  p = Make(PlayerSlideEmitter);
  p->SetLife(200);
  p->SetSpeed(16.0f, 0.0f, 0.1f);
  g_GameState.m_nBattleFrame = 6;
  for (nFrame = 1;; nFrame++) {
    const int nSparkles = Bullets();
    if (p->m_pfnUpdate(p)) {
      EXPECT_EQ(Bullets(), nSparkles) << "no sparkle as it goes";
      break;
    }
    const D3DXVECTOR3 d = Pos(p->m_matWorld) - Pos(player_.m_matOld);
    if (nFrame < 32) {
      EXPECT_LT(D3DXVec3Length(&d), 21.0f - 1e-3f) << nFrame;
    }
    if (nFrame >= 32 && nFrame <= 200) {
      EXPECT_NEAR(D3DXVec3Length(&d), 21.0f, 1e-4) << nFrame;
    }
  }
  EXPECT_EQ(nFrame, 232);
}

TEST_F(BeamProcTest, TheSlidingEmitterFiresLasersOnlyInTheFightDuringActionsFourAndFive) {
  CBullet* p = Make(EnemySlideEmitter);
  p->SetSpeed(8.0f, 0.0f, 0.1f);
  g_GameState.m_nBattleFrame = 1;
  srand(3);
  const struct {
    int nMode, nAct;
    int nMinLasers, nMaxLasers;  // over 40 frames
  } cases[] = {
      {MODE_BATTLE, 5, 8 * 10, 8 * 10},  // a ring of 10 every fifth frame
      {MODE_BATTLE, 4, 4, 20},           // a laser every 2 to 11 frames
      {MODE_BATTLE, 0, 0, 0},           {MODE_BATTLE_START, 5, 0, 0}, {MODE_CONTINUE, 4, 0, 0},
  };
  for (const auto& c : cases) {
    g_GameState.SetMode(c.nMode);
    enemy_.m_nNowAct = c.nAct;
    p->SetCount(0);
    for (int i = 0; i < 40; i++) ASSERT_EQ(p->m_pfnUpdate(p), 0);
    EXPECT_GE(Lasers(), c.nMinLasers) << c.nMode << " " << c.nAct;
    EXPECT_LE(Lasers(), c.nMaxLasers) << c.nMode << " " << c.nAct;
    if (c.nAct == 5 && Lasers()) {
      // The ring bursts from high above the emitter, which stays low.
      EXPECT_EQ(Made(lasers_)[0]->m_Points.m_pHead->m_pNext->m_vPos.y, 50.0f);
      EXPECT_EQ(p->m_matOld._42, 0.0f);
    }
    ClearAll();
  }
  // It slid out to 2 + 8 and stays.
  const D3DXVECTOR3 d = Pos(p->m_matWorld) - Pos(enemy_.m_matOld);
  EXPECT_NEAR(D3DXVec3Length(&d), 10.0f, 1e-4);
}

TEST_F(BeamProcTest, HandBeamsSpinnersAndHeadsMoveAsTheirKindSays) {
  // A hand beam stays 1.5 out from the right hand as the player moves.
  CBullet* pHand = Make(HandBeam);
  pHand->SetAngY(90.0f);
  for (int nFrame = 0; nFrame < 5; nFrame++) {
    shottest::ShotTest::Place(player_, (float)nFrame, 0, -10, 0);
    ASSERT_EQ(pHand->m_pfnUpdate(pHand), 0);
    const D3DXVECTOR3 d = Pos(pHand->m_matWorld) - Pos(player_.m_matHand);
    EXPECT_NEAR(D3DXVec3Length(&d), 1.5f, 1e-4);
    EXPECT_FLOAT_EQ(pHand->m_fAngY, 90.0f);
  }
  // A spinner turns by its rate at the opponent.
  CBullet* pSpin = Make(EnemySpinner);
  pSpin->SetAngY(10.0f);
  pSpin->SetAngX(0.9f);
  for (int nFrame = 1; nFrame <= 3; nFrame++) {
    ASSERT_EQ(pSpin->m_pfnUpdate(pSpin), 0);
    EXPECT_EQ(Pos(pSpin->m_matWorld), Pos(enemy_.m_matOld));
    EXPECT_NEAR(Heading(pSpin->m_matWorld), 10.0f + 0.9f * (float)nFrame, 1e-3);
  }
  // A head steers straight to its target at its speed (here a right turn
  // from the +z it starts each frame with), turning itself.
  CBullet* pHead = Make(EnemyBeamHeadA);
  pHead->m_matOld._41 = 0.0f;
  pHead->m_matOld._43 = 10.0f;
  pHead->SetTarget(10, 0, 10);
  pHead->SetSpeed(2.0f, 2.5f, 0.21f);
  pHead->SetAngX(2.5f);
  pHead->SetAngZ(150.0f);
  pHead->SetLife(900);
  pHead->SetRate(0.5f);
  pHead->SetMaxSize(8.0f);
  for (int nFrame = 1; nFrame <= 10; nFrame++) {
    ASSERT_EQ(pHead->m_pfnUpdate(pHead), 0);
    EXPECT_NEAR(pHead->m_matWorld._41, 0.21f * (float)nFrame, 1e-4);
    EXPECT_NEAR(pHead->m_matWorld._43, 10.0f, 1e-4);
    EXPECT_NEAR(Heading(pHead->m_matWorld), 2.5f * (float)nFrame, 1e-3);
    EXPECT_TRUE(d3d9test::SameMatrix(pHead->m_matOld, pHead->m_matWorld));
  }
}

TEST_F(BeamProcTest, AttachedBulletsGoWithTheirCharacter) {
  const BulletProc toPlayer[] = {PlayerHalfBeamA, PlayerBeam,    HandBeam,
                                 HandBeamFlat,    PlayerEmitter, PlayerSlideEmitter};
  const BulletProc toEnemy[] = {EnemyHalfBeamB, EnemyBeam,         EnemySpinner,     EnemySpinnerB,
                                EnemyEmitter,   EnemySlideEmitter, EnemyFadeEmitter, EnemySlideBackEmitter};
  for (BulletProc pfn : toPlayer) Make(pfn)->SetLife(100);
  for (BulletProc pfn : toEnemy) Make(pfn)->SetLife(100);
  // Each is kept while its character is there.
  g_BulletManager.Update(&attached_);
  EXPECT_EQ(g_BulletManager.m_nCount, 14);
  // The opponent's slot after its removal holds the list's tail.
  enemy_.m_uKey = OBJLIST_TAIL_KEY;
  g_BulletManager.Update(&attached_);
  EXPECT_EQ(g_BulletManager.m_nCount, 6);
  enemy_.m_uKey = 2;
  // A player without a model keeps its beams and emitters, not its hand beams.
  player_.SetSkinMesh(nullptr);
  g_BulletManager.Update(&attached_);
  EXPECT_EQ(g_BulletManager.m_nCount, 4);
  g_GameState.m_pPlayer = nullptr;
  g_BulletManager.Update(&attached_);
  EXPECT_EQ(g_BulletManager.m_nCount, 0);
}

}  // namespace
