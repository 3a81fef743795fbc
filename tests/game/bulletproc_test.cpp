// The bullet procedures: each one's motion over a few frames, the shrinking
// end of the shots, the one-time turn of the aimed shot, the wall burst, and
// the growth and fading of the flashes and sprites.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"

namespace {

D3DXVECTOR3 Pos(const CBullet& b) {
  return D3DXVECTOR3(b.m_matWorld._41, b.m_matWorld._42, b.m_matWorld._43);
}
D3DXVECTOR3 Forward(const CBullet& b) {
  return D3DXVECTOR3(b.m_matWorld._31, b.m_matWorld._32, b.m_matWorld._33);
}
// Side of the quad as the last set-up built it (corner 3 at half the side).
float Side(const CBullet& b) { return 2 * b.m_Vertex[3].x; }
int Alpha(const CBullet& b) { return int(b.m_Vertex[0].diffuse >> 24); }
float Deg(float f) { return f * 0.017453292f; }

int RunFramesOf(BulletProc pfn, CBullet& b, int nFrames) {
  int r = 0;
  for (int i = 0; i < nFrames; i++) r = pfn(&b);
  return r;
}
int RunFrames(CBullet& b, int nFrames) { return RunFramesOf(b.m_pfnUpdate, b, nFrames); }

TEST(BulletProc, ShotsMoveAsTheirSpeedTurnAndLevelSay) {
  struct Case {
    const char* pszName;
    BulletProc pfn;
    std::function<void(CBullet&)> setUp;
    int nFrames;
    D3DXVECTOR3 vPos;
    int nCount;
  } cases[] = {
      // A speed below the floor is the floor from the first frame on.
      {"accel floor",
       MoveAccel,
       [](CBullet& b) { b.SetSpeed(0, 0, 0.01f)->SetMinSpeed(0, 0, 0.6f)->SetAccel(0, 0, 0.5f); },
       3,
       {0, 0, 1.8f},
       3},
      // Slows by 0.3 to the floor 0.6: moves 0.7, 0.4, then 0.6.
      {"accel slowing",
       MoveAccel,
       [](CBullet& b) { b.SetSpeed(0, 0, 1.0f)->SetMinSpeed(0, 0, 0.6f)->SetAccel(0, 0, -0.3f); },
       3,
       {0, 0, 1.7f},
       3},
      // Turns by 10 then 11 degrees: the second frame moves along the first turn.
      {"accel turning",
       MoveAccel,
       [](CBullet& b) { b.SetSpeed(0, 0, 1.0f)->SetAngY(10)->SetAngZ(1)->SetAngX(0.5f); },
       2,
       {sinf(Deg(10)), 0, 1 + cosf(Deg(10))},
       2},
      // No floor: 0.03, 0.05, 0.07.
      {"straight",
       MoveStraight,
       [](CBullet& b) { b.SetSpeed(0, 0, 0.01f)->SetAccel(0, 0, 0.02f)->SetMinSpeed(0, 0, 0.05f); },
       3,
       {0, 0, 0.15f},
       3},
      {"curve",
       MoveCurve,
       [](CBullet& b) { b.SetSpeed(0, 0, 1.0f)->SetAngY(10); },
       2,
       {sinf(Deg(10)), 3, 1 + cosf(Deg(10))},
       2},
      {"curve back",
       MoveCurveBack,
       [](CBullet& b) { b.SetSpeed(0, 0, 1.0f)->SetAngY(10); },
       2,
       {-sinf(Deg(10)), 3, 1 + cosf(Deg(10))},
       2},
      // Moves first, then turns fully to the target; counts by 2.
      {"homing",
       MoveHoming,
       [](CBullet& b) { b.SetSpeed(0, 0, 0.1f)->SetTarget(100, 0, 0.1f); },
       2,
       {0.1f, 0, 0.1f},
       4},
      {"aimed",
       MoveAimed,
       [](CBullet& b) { b.SetSpeed(0, 0, 0.01f)->SetMinSpeed(0, 0, 0.2f); },
       2,
       {0, 0, 0.4f},
       2},
      {"pitch yaw",
       MovePitchYaw,
       [](CBullet& b) { b.SetSpeed(0, 0, 1.0f)->SetAngY(90)->SetLife(10); },
       2,
       {1, 0, 1},
       2},
  };
  for (const Case& c : cases) {
    CBullet b;
    b.m_matWorld._42 = 3;  // every shot but the curves holds itself at y 0
    b.SetLife(100)->SetSize(2);
    c.setUp(b);
    b.m_pfnUpdate = c.pfn;
    EXPECT_EQ(RunFrames(b, c.nFrames), 0) << c.pszName;
    const D3DXVECTOR3 v = Pos(b);
    EXPECT_NEAR(v.x, c.vPos.x, 1e-4) << c.pszName;
    EXPECT_NEAR(v.y, c.vPos.y, 1e-4) << c.pszName;
    EXPECT_NEAR(v.z, c.vPos.z, 1e-4) << c.pszName;
    EXPECT_EQ(b.GetCount(), c.nCount) << c.pszName;
  }
}

TEST(BulletProc, CurvesDecayTheirTurnDifferently) {
  CBullet curve, back;
  curve.SetAngY(0.00015f);
  back.SetAngY(0.00015f);
  for (int i = 0; i < 30; i++) {
    MoveCurve(&curve);
    MoveCurveBack(&back);
    EXPECT_GT(back.GetAngY(), 0.0f) << "frame " << i + 1;
  }
  EXPECT_EQ(curve.GetAngY(), 0.0f);
  EXPECT_LE(back.GetAngY(), 0.001f);
  // From count 400 on the turn no longer decays.
  back.SetCount(400)->SetAngY(5);
  MoveCurveBack(&back);
  EXPECT_EQ(back.GetAngY(), 5.0f);
}

TEST(BulletProc, ShotsPastTheirLifeShrinkWhileMovingAndThenGo) {
  struct Case {
    const char* pszName;
    BulletProc pfn;
    int nLife;
    int nFlyFrames;  // frames before the first shrink
  } cases[] = {
      {"accel", MoveAccel, 5, 5},
      {"aimed", MoveAimed, 5, 5},
      {"curve", MoveCurve, 5, 5},
      {"curve back", MoveCurveBack, 5, 5},
      {"straight", MoveStraight, 5, 5},
      {"homing", MoveHoming, 400, 200},
      {"homing split", MoveHomingSplit, 10, 5},
  };
  CBulletManager manager;
  g_GameState.m_pBulletManager = &manager;
  for (const Case& c : cases) {
    CBullet b;
    b.SetSize(2)->SetLife(c.nLife)->SetSpeed(0, 0, 0.1f)->SetMinSpeed(0, 0, 0.1f)->SetTarget(0, 0, 1000);
    b.m_pOwner = &g_GameState;
    b.m_pfnUpdate = c.pfn;
    EXPECT_EQ(RunFrames(b, c.nFlyFrames), 0) << c.pszName;
    EXPECT_EQ(b.GetSize(), 2.0f) << c.pszName;
    EXPECT_EQ(b.GetHitCheck(), 1) << c.pszName;
    // 1.4, 0.8, 0.2, then below 0 on the fourth.
    for (int i = 1; i <= 4; i++) {
      const float z = Pos(b).z;
      EXPECT_EQ(b.m_pfnUpdate(&b), i == 4 ? 1 : 0) << c.pszName << " shrink " << i;
      EXPECT_GT(Pos(b).z, z) << c.pszName << " shrink " << i;
      EXPECT_EQ(b.GetHitCheck(), 0) << c.pszName;
    }
    EXPECT_NEAR(Side(b), 2 - 4 * 0.6f, 1e-5) << c.pszName;
  }
  g_GameState.m_pBulletManager = nullptr;
}

TEST(BulletProc, AimedShotTurnsOnceAtCountTwentyAndFadesIn) {
  struct Case {
    int nStartCount;
    int nFrames;
    bool bTurned;
  } cases[] = {{0, 20, false}, {0, 21, true}, {21, 5, false}};
  for (const Case& c : cases) {
    CBullet b;
    b.SetSize(1)->SetLife(1000)->SetSpeed(0, 0, 0.01f)->SetMinSpeed(0, 0, 0.01f)->SetTarget(100, 0, 0);
    b.SetCount(c.nStartCount);
    b.m_pfnUpdate = MoveAimed;
    RunFrames(b, c.nFrames);
    EXPECT_NEAR(Forward(b).x, c.bTurned ? 1.0f : 0.0f, 1e-3) << c.nStartCount << " + " << c.nFrames;
  }
  // Alpha 12 per frame of the count before the step, up to 240.
  CBullet b;
  b.SetSize(1)->SetLife(1000);
  MoveAimed(&b);
  EXPECT_EQ(Alpha(b), 0);
  b.SetCount(5);
  MoveAimed(&b);
  EXPECT_EQ(Alpha(b), 60);
  b.SetCount(30);
  MoveAimed(&b);
  EXPECT_EQ(Alpha(b), 240);
}

TEST(BulletProc, CurveToWallBurstsOnceItsDrawnPositionLeavesTheArena) {
  CBulletManager manager;
  g_GameState.m_pBulletManager = &manager;
  struct Case {
    float fOldX;
    bool bBurst;
  } cases[] = {{23.0f, false}, {23.5f, true}};
  for (const Case& c : cases) {
    CBullet b;
    b.SetLife(100)->SetSize(2)->SetSpeed(0, 0, 0.1f);
    b.m_pOwner = &g_GameState;
    b.m_pfnUpdate = MoveCurveToWall;
    b.m_matOld._41 = c.fOldX;
    EXPECT_EQ(b.m_pfnUpdate(&b), 0);
    EXPECT_EQ(b.m_pfnUpdate == BulletVanish, c.bBurst) << c.fOldX;
    EXPECT_EQ(b.m_matWorld._42, 0.0f);
    // The burst frame still moves; from then on it stands and shrinks.
    EXPECT_NEAR(Pos(b).z, 0.1f, 1e-6);
    b.m_pfnUpdate(&b);
    EXPECT_NEAR(Pos(b).z, c.bBurst ? 0.1f : 0.2f, 1e-6);
  }
  g_GameState.m_pBulletManager = nullptr;
}

TEST(BulletProc, FlashesGrowByANinthAndFadeOverTheirLife) {
  struct Case {
    const char* pszName;
    BulletProc pfn;
    int nAlpha0, nGrowFrames;
    bool bUpright;
    DWORD dwRgb;
  } cases[] = {
      {"flash", EffectFlash, 255, 10, false, 0xFFFFFF},    {"red", EffectFlashRed, 255, 10, false, 0xC83232},
      {"tumble", EffectTumble, 255, 10, false, 0xC83232},  {"faint", EffectFaint, 40, 30, false, 0xFFFFFF},
      {"flash b", EffectFlashB, 255, 50, false, 0xFFFFFF}, {"ring", EffectRing, 255, 10, true, 0xFFFFFF},
  };
  const int nLife = 60;
  for (const Case& c : cases) {
    CBullet b;
    b.SetLife(nLife)->SetMaxSize(9);
    b.m_pfnUpdate = c.pfn;
    for (int n = 1; n <= nLife + 1; n++) {
      const int r = b.m_pfnUpdate(&b);
      ASSERT_EQ(r, n > nLife ? 1 : 0) << c.pszName << " frame " << n;
      if (n == 1 || n == c.nGrowFrames || n == c.nGrowFrames + 1 || n == nLife) {
        const int nAlpha = c.nAlpha0 - n * c.nAlpha0 / nLife;
        EXPECT_EQ(b.GetAlpha(), nAlpha) << c.pszName << " frame " << n;
        EXPECT_EQ(b.m_Vertex[0].diffuse, DWORD(nAlpha) << 24 | c.dwRgb) << c.pszName << " frame " << n;
        EXPECT_FLOAT_EQ(Side(b), float(std::min(n, c.nGrowFrames))) << c.pszName << " frame " << n;
        // Flat flashes lie in the XZ plane, the ring stands in XY.
        EXPECT_EQ(b.m_Vertex[3].y != 0.0f, c.bUpright) << c.pszName;
        EXPECT_EQ(b.m_Vertex[3].z != 0.0f, !c.bUpright) << c.pszName;
      }
    }
  }
}

TEST(BulletProc, TumbleAccumulatesItsRotationAboutTheWorldAxes) {
  CBullet b;
  b.SetLife(30)->SetMaxSize(9);
  D3DXMATRIX expected;
  D3DXMatrixIdentity(&expected);
  for (int n = 1; n <= 3; n++) {
    EffectTumble(&b);
    const float a = Deg(0.3f * n);
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, a);
    D3DXMatrixRotationY(&ry, a);
    D3DXMatrixRotationZ(&rz, a);
    expected = expected * rx * ry * rz;
  }
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) EXPECT_NEAR(b.m_matWorld.m[i][j], expected.m[i][j], 1e-5) << i << j;
  }
}

TEST(BulletProc, WanderingSpritesTurnALittleShrinkAndFade) {
  struct Case {
    const char* pszName;
    BulletProc pfn;
    int nStep;           // count per frame
    int nAlphaPerCount;  // alpha per count
    int nAlphaCap;       // count at which the alpha stops rising
    bool bSized;
  } cases[] = {
      {"drift", MoveDrift, 1, 0, 0, false},
      {"spark", MoveSpark, 2, 25, 10, true},
      {"aura", MoveAura, 1, 4, 60, true},
  };
  const int nLife = 80;
  for (const Case& c : cases) {
    srand(7);
    CBullet b;
    b.SetLife(nLife)->SetSize(8)->SetSpeed(0, 0, 0.5f);
    b.SetRectXY(8, 8, 0xFFFFFFFF);
    b.m_pfnUpdate = c.pfn;
    int n = 0;
    for (int frame = 1; n <= nLife; frame++) {
      const D3DXVECTOR3 vBefore = Forward(b);
      const int r = b.m_pfnUpdate(&b);
      n += c.nStep;
      ASSERT_EQ(b.GetCount(), n) << c.pszName;
      ASSERT_EQ(r, n > nLife ? 1 : 0) << c.pszName << " frame " << frame;
      // At most 5.5 degrees toward the random point each frame.
      const D3DXVECTOR3 vAfter = Forward(b);
      EXPECT_GE(D3DXVec3Dot(&vBefore, &vAfter), cosf(Deg(5.5f)) - 1e-5) << c.pszName << " frame " << frame;
      if (c.bSized) {
        EXPECT_NEAR(Side(b), 8 - n * 8.0f / nLife, 1e-4) << c.pszName << " frame " << frame;
        EXPECT_EQ(Alpha(b), c.nAlphaPerCount * std::min(n, c.nAlphaCap)) << c.pszName << " frame " << frame;
      } else {
        EXPECT_FLOAT_EQ(Side(b), 8.0f) << c.pszName;
      }
    }
  }
  // A spark past count 40 drifts on slowly straight ahead.
  CBullet spark;
  spark.SetLife(100)->SetSize(8)->SetSpeed(0, 0, 3)->SetCount(39);
  MoveSpark(&spark);
  D3DXVECTOR3 v;
  EXPECT_EQ(*spark.GetSpeed(&v), D3DXVECTOR3(0, 0, 0.2f));
}

TEST(BulletProc, QuickFlashCountsFasterAsItsRateRises) {
  CBullet b;
  b.SetLife(60)->SetMaxSize(6);
  // Rate 1, 2, 3: count 60 / 1 ends it in its first frame; from a rate of 2
  // on the count rises by 30, then 20.
  EXPECT_EQ(EffectQuickFlash(&b), 0);  // 60 is not past 60
  EXPECT_EQ(b.GetCount(), 60);
  EXPECT_EQ(Alpha(b), 0);
  EXPECT_FLOAT_EQ(Side(b), 6.0f);
  EXPECT_EQ(EffectQuickFlash(&b), 1);
  EXPECT_EQ(b.GetCount(), 90);
}

}  // namespace

TEST(BulletProc, SeekerDriftsThenDashesAtTheOpponentAndEndsAtSixHundred) {
  CBattleChara enemy;
  enemy.m_matWorld._41 = 100;  // straight to the right
  g_GameState.m_pEnemy = &enemy;
  CBullet b;
  b.SetSpeed(0, 0, 0.2f);
  b.m_pOwner = &g_GameState;
  for (int n = 1; n <= 600; n++) {
    const int r = MoveSeekEnemy(&b);
    ASSERT_EQ(r, n == 600 ? 1 : 0) << "frame " << n;
    const float fSpeed = n < 150 ? 0.2f : n < 440 ? 0.01f : n < 490 ? 0.051f : 0.9f;
    if (n < 600) {
      EXPECT_EQ(b.m_vSpeed.z, fSpeed) << "frame " << n;
      EXPECT_EQ(b.GetAngY(), n == 490 ? 1.5f : 0.5f) << "frame " << n;
    }
    if (n == 490) {
      // The dash: fast, turning 1.5 a frame, aimed straight at the opponent.
      EXPECT_EQ(b.m_vSpeed.z, 0.9f);
      EXPECT_EQ(b.GetAngX(), 1.5f);
      D3DXVECTOR3 vTo(enemy.m_matWorld._41 - Pos(b).x, -Pos(b).y, -Pos(b).z), vFwd = Forward(b);
      D3DXVec3Normalize(&vTo, &vTo);
      EXPECT_GT(D3DXVec3Dot(&vTo, &vFwd), 0.999f);
    }
  }
  EXPECT_EQ(b.m_vSpeed.z, -0.9f);  // negated on its way out
  g_GameState.m_pEnemy = nullptr;
}

TEST(BulletProc, AccelAimTurnsToTheOpponentAtTwentyAndSpeedsUpAfterFifty) {
  CBattleChara enemy;
  enemy.m_matWorld._41 = -100;
  g_GameState.m_pEnemy = &enemy;
  CBullet b;
  b.SetSize(1)->SetLife(100)->SetSpeed(0, 0, 0.01f);
  b.m_pOwner = &g_GameState;
  EXPECT_EQ(RunFramesOf(MoveAccelAim, b, 19), 0);
  EXPECT_NEAR(Forward(b).z, 1.0f, 1e-6);
  EXPECT_EQ(Alpha(b), 8 * 19);
  MoveAccelAim(&b);
  EXPECT_NEAR(Forward(b).x, -1.0f, 1e-3);
  RunFramesOf(MoveAccelAim, b, 30);
  EXPECT_EQ(b.m_vSpeed.z, 0.01f);
  EXPECT_EQ(Alpha(b), 240);
  MoveAccelAim(&b);
  EXPECT_NEAR(b.m_vSpeed.z, 0.11f, 1e-6);
  // Up by 0.1 a frame until it reaches 3, then no more; gone after its life.
  EXPECT_EQ(RunFramesOf(MoveAccelAim, b, 49), 0);
  EXPECT_GE(b.m_vSpeed.z, 3.0f);
  EXPECT_LT(b.m_vSpeed.z, 3.1f);
  EXPECT_EQ(MoveAccelAim(&b), 1);
  g_GameState.m_pEnemy = nullptr;
}

TEST(BulletProc, TrailFollowerStepsThroughThePlayersHistoryAndStops) {
  CBattleChara player;
  for (int i = 0; i < CHARA_HISTORY; i++) player.m_vHistory[i] = D3DXVECTOR3(float(i), 0, 1);
  g_GameState.m_pPlayer = &player;
  CBullet b;
  b.m_pOwner = &g_GameState;
  for (int n = 0; n < CHARA_HISTORY; n++) {
    ASSERT_EQ(FollowPlayerTrail(&b), n == CHARA_HISTORY - 1 ? 1 : 0) << "step " << n;
    EXPECT_EQ(Pos(b), player.m_vHistory[n]);
  }
  // A step outside the history reads nothing.
  CBullet stray;
  stray.m_pOwner = &g_GameState;
  stray.m_nStep = 5000;
  EXPECT_EQ(FollowPlayerTrail(&stray), 1);
  EXPECT_EQ(Pos(stray), D3DXVECTOR3(0, 0, 0));
  g_GameState.m_pPlayer = nullptr;
}
