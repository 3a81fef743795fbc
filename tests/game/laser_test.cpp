// Lasers: the laser pass (order, freeing by result and outside the arena's
// sphere), the draw pass (culling, blends, the camera's eye, the matrix
// applied to every laser), clearing, the procedures' motion, turning,
// speeds, points and ends, the hand ribbons, and the player's homing-laser
// attack.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"
#include "platform/d3d9_test_device.h"
#include "shot/bulletprocs.h"
#include "shot/clasermanager.h"
#include "shot/laserprocs.h"
#include "support/scratch_dir.h"

namespace {

using V = d3d9test::QuadVertex;

// Each test laser carries its name in m_nTeam; procedures log the calls.
std::string g_Calls;
CLaserList* g_pSpawnList = nullptr;

int Stay(CLaser* p) {
  g_Calls += char(p->m_nTeam);
  return 0;
}
int Leave(CLaser* p) {
  g_Calls += char(p->m_nTeam);
  return 1;
}
int SpawnOnce(CLaser* p) {
  g_Calls += char(p->m_nTeam);
  if (p->m_nCount++ == 0) {
    CLaser* pNew = g_pSpawnList->CreateBeforeEqual(1);
    pNew->m_nTeam = 'N';
    pNew->m_pfnUpdate = Stay;
  }
  return 0;
}

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
D3DXVECTOR3 Forward(const D3DXMATRIX& m) {
  D3DXVECTOR3 v(m._31, m._32, m._33), out;
  D3DXVec3Normalize(&out, &v);
  return out;
}
// Degrees between the forward axes of two matrices.
float TurnBetween(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  const D3DXVECTOR3 fa = Forward(a), fb = Forward(b);
  return acosf(std::min(1.0f, std::max(-1.0f, D3DXVec3Dot(&fa, &fb)))) * 57.295776f;
}
// The yaw of the forward axis, degrees: 0 along +z, 90 along +x.
float Heading(const D3DXMATRIX& m) { return atan2f(m._31, m._33) * 57.295776f; }

// Two hand bones one unit either side of the root.
const char kHands[] =
    "xof 0303txt 0032\n"
    "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame HandEnd_Left_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; } }\n"
    " Frame HandEnd_Right_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; } } }\n"
    "AnimationSet Still { Animation { { Root }\n"
    "  AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 0,0,0;;; } } }\n";

class LaserTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    g_Direct3D.m_d3dpp = pp_;
    // Identity view and projection: screen x = 400 + 400 x, y = 300 - 300 y.
    D3DXMatrixIdentity(&g_GameState.m_matView);
    D3DXMatrixIdentity(&g_GameState.m_matProj);
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    g_Camera.m_matWorld._43 = -10.0f;
    g_GameState.m_pPlayer = &player_;
    g_GameState.m_pEnemy = &enemy_;
    player_.m_uKey = 1;
    enemy_.m_uKey = 2;
    enemy_.m_nTeam = 1;
    device_->BeginScene();
    g_Calls.clear();
    g_pSpawnList = &list_;
  }
  void TearDown() override {
    device_->EndScene();
    g_GameState.m_pPlayer = nullptr;
    g_GameState.m_pEnemy = nullptr;
    D3DXMatrixIdentity(&g_Camera.m_matWorld);
    g_Direct3D.m_pDevice = nullptr;
    g_pSpawnList = nullptr;
    DeviceTest::TearDown();
  }
  CLaser* Make(char cName, LaserProc pfn = Stay) {
    CLaser* p = list_.CreateBeforeEqual(1);
    p->m_nTeam = cName;
    p->m_pfnUpdate = pfn;
    p->m_pOwner = &g_GameState;
    p->SetMaxPoint(30);
    p->m_nBlend = 1;
    p->m_fWidth = 0.01f;
    return p;
  }
  // Two points a little apart about the laser's position, so it draws.
  static void GiveTrail(CLaser* p) {
    D3DXVECTOR3 a = Pos(p->m_matWorld), b = a;
    b.x -= 0.001f;
    p->AddPoint(&b);
    p->AddPoint(&a);
  }
  // As the player's homing lasers start, at the origin facing +z.
  CLaser* MakeHoming(float fTurn) {
    CLaser* p = Make('H', HomingLaserMove);
    p->m_fWidth = 0.9f;
    p->m_fSpeed = 0.05f;
    p->SetAccel(0.005f);
    p->SetMaxSpeed(3.0f);
    p->SetHoming(1);
    p->SetTurn(fTurn);
    p->SetLifeTime(900);
    return p;
  }
  // One frame of a laser without the arena: its procedure, then what the
  // draw pass does to it.
  static int Step(CLaser* p) {
    const int n = p->m_pfnUpdate(p);
    p->StoreOldMatrix();
    return n;
  }
  std::string Names() {
    std::string s;
    for (CLaser* p = list_.m_pHead->m_pNext; p != list_.m_pTail; p = p->m_pNext) s += char(p->m_nTeam);
    return s;
  }
  static int Count(CLaserList& l) {
    int n = 0;
    for (CLaser* p = l.m_pHead->m_pNext; p != l.m_pTail; p = p->m_pNext) n++;
    return n;
  }

  CLaserList list_;
  CLaserManager manager_;
  CBattleChara player_;
  CBattleChara enemy_;
};

TEST(LaserArena, OutsideIsStrictlyFartherThan100FromTheOrigin) {
  struct Case {
    float x, y, z;
    int nOut;
  } cases[] = {{100, 0, 0, 0}, {100.01f, 0, 0, 1}, {0, 0, -100.01f, 1},
               {60, 0, 80, 0}, {0, 60, 80.01f, 1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    CLaser l;
    l.m_matWorld._41 = c.x;
    l.m_matWorld._42 = c.y;
    l.m_matWorld._43 = c.z;
    EXPECT_EQ(IsOutOfArena(&l), c.nOut) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_F(LaserTest, UpdateFreesOnResultOrOutsideTheArena) {
  Make('A', Leave);
  Make('B');
  Make('C')->m_matWorld._41 = 100.01f;  // the procedure keeps it; the sphere does not
  CLaser* pEdge = Make('D');
  pEdge->m_matWorld._41 = 60.0f;
  pEdge->m_matWorld._43 = 80.0f;  // exactly 100: stays
  Make('E', Leave)->m_matWorld._41 = 500.0f;
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "EDCBA");  // newest first
  EXPECT_EQ(Names(), "DB");
}

TEST_F(LaserTest, ALaserMadeDuringThePassRunsFromTheNextFrame) {
  Make('S', SpawnOnce);
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "S");
  EXPECT_EQ(Names(), "NS");
  g_Calls.clear();
  manager_.Update(&list_);
  EXPECT_EQ(g_Calls, "NS");
}

TEST_F(LaserTest, DrawCullsByTheTrailsExtentAndBlendsPerLaser) {
  struct Case {
    float px, py;
    int nBlend;
    bool bDrawn;
    DWORD dwDest;
  } cases[] = {
      {895, 300, 1, true, D3DBLEND_ONE},
      {905, 300, 1, false, 0},
      {-95, 300, 1, true, D3DBLEND_ONE},
      {-105, 300, 1, false, 0},
      {400, 695, 1, true, D3DBLEND_ONE},
      {400, 705, 1, false, 0},
      {400, -95, 0, true, D3DBLEND_INVSRCALPHA},
      {400, -105, 0, false, 0},
      {400, 300, 2, false, 0},
      {400, 300, -1, false, 0},
  };
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA);
    CLaser* p = Make('A');
    p->m_nBlend = c.nBlend;
    p->m_matWorld._41 = (c.px - 400) / 400;
    p->m_matWorld._42 = (300 - c.py) / 300;
    GiveTrail(p);
    log_->Clear();
    manager_.Draw(&list_);
    ASSERT_EQ(log_->draws.size(), c.bDrawn ? 1u : 0u) << c.px << ", " << c.py << " blend " << c.nBlend;
    EXPECT_EQ(manager_.m_nDrawCount, c.bDrawn ? 1 : 0);
    // Applied either way: the procedure goes on from it next frame.
    EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
    if (c.bDrawn) {
      EXPECT_EQ(log_->draws[0].RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(log_->draws[0].RenderState(D3DRS_DESTBLEND), c.dwDest);
    }
    manager_.Clear(&list_);
  }
}

TEST_F(LaserTest, DrawTurnsEachBandToTheBattleCamera) {
  CLaser* p = Make('A');
  p->m_fWidth = 0.25f;
  const D3DXVECTOR3 a(0.2f, 0, 0), b(-0.2f, 0.1f, 0.3f);
  p->AddPoint(&b);
  p->AddPoint(&a);
  for (const D3DXVECTOR3& eye : {D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 10, 0.5f), D3DXVECTOR3(-7, 2, 4)}) {
    g_Camera.m_matWorld._41 = eye.x;
    g_Camera.m_matWorld._42 = eye.y;
    g_Camera.m_matWorld._43 = eye.z;
    log_->Clear();
    manager_.Draw(&list_);
    ASSERT_EQ(log_->draws.size(), 1u);
    const V v0 = log_->draws[0].Vertex<V>(0), v1 = log_->draws[0].Vertex<V>(1);
    const D3DXVECTOR3 half = (D3DXVECTOR3(v0.x, v0.y, v0.z) - D3DXVECTOR3(v1.x, v1.y, v1.z)) * 0.5f;
    D3DXVECTOR3 sight = eye - a;
    D3DXVec3Normalize(&sight, &sight);
    EXPECT_NEAR(D3DXVec3Dot(&half, &sight), 0.0f, 1e-5);
    EXPECT_NEAR(D3DXVec3Length(&half), 0.25f, 1e-5);
  }
}

TEST_F(LaserTest, ClearEmptiesTheListAndLeavesItUsable) {
  manager_.Clear(&list_);
  Make('A');
  Make('B');
  manager_.Clear(&list_);
  EXPECT_EQ(Names(), "");
  Make('C');
  manager_.Update(&list_);
  EXPECT_EQ(Names(), "C");
}

// The whole life of a homing laser with the opponent far off to its side:
// straight for 40 frames, turning by at most its rate to frame 150,
// straight again, then stopped and narrowing until it is freed.
TEST_F(LaserTest, AHomingLaserTurnsOnlyInItsWindowAndNeverBeyondItsRate) {
  enemy_.m_matWorld._41 = 30.0f;
  CLaser* p = MakeHoming(0.3f);
  float fTurnExpected = 0.3f;
  for (int nFrame = 1; nFrame <= 300; nFrame++) {
    const D3DXMATRIX before = p->m_matOld;
    const float fSpeed = p->m_fSpeed;
    ASSERT_EQ(Step(p), 0) << nFrame;
    ASSERT_EQ(p->m_nCount, nFrame);
    const float fTurned = TurnBetween(before, p->m_matWorld);
    if (nFrame <= 40) {
      fTurnExpected = std::min(fTurnExpected + 0.04f, 2.0f);
      EXPECT_NEAR(fTurned, 0.0f, 1e-3) << nFrame;
    } else if (nFrame <= 150) {
      fTurnExpected = std::min(fTurnExpected + 0.05f, 5.0f);
      EXPECT_LE(fTurned, p->m_fTurn + 1e-3f) << nFrame;
      // The target straight to its side: the whole rate at once.
      if (nFrame == 41) {
        EXPECT_NEAR(fTurned, p->m_fTurn, 1e-3);
      }
    } else {
      EXPECT_NEAR(fTurned, 0.0f, 1e-3) << nFrame;
    }
    EXPECT_NEAR(p->m_fTurn, fTurnExpected, 1e-4) << nFrame;
    // Gently before frame 50, hard after; never a step past the limit.
    const float fStep = fSpeed < 3.0f ? (nFrame < 50 ? 0.0025f : 0.015f) : 0.0f;
    EXPECT_NEAR(p->m_fSpeed, fSpeed + fStep, 1e-5) << nFrame;
    EXPECT_EQ(p->m_nPoint, std::min(nFrame, 30));
    const D3DXVECTOR3 head = p->m_Points.m_pHead->m_pNext->m_vPos;
    EXPECT_EQ(head, Pos(p->m_matWorld));
  }
  EXPECT_EQ(p->m_fTurn, 5.0f);
  EXPECT_LE(p->m_fSpeed, 3.0f + 0.015f);

  // Past frame 300: a last move, then stopped, no more points, 0.01
  // narrower a frame.
  const D3DXVECTOR3 head = p->m_Points.m_pHead->m_pNext->m_vPos;
  ASSERT_EQ(Step(p), 0);
  EXPECT_EQ(p->m_fSpeed, 0.0f);
  const D3DXVECTOR3 last = Pos(p->m_matWorld);
  int nFrame = 301;
  while (Step(p) == 0) {
    nFrame++;
    ASSERT_LT(nFrame, 400);
    EXPECT_EQ(Pos(p->m_matWorld), last);
    EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, head);
    EXPECT_NEAR(p->m_fWidth, 0.9f - 0.01f * (nFrame - 300), 1e-4);
  }
  EXPECT_LT(p->m_fWidth, 0.01f);
  EXPECT_NEAR(nFrame + 1, 390, 1);  // 0.9 in steps of 0.01
}

TEST_F(LaserTest, AHomingLaserThatCameNearItsTargetStopsHomingForGood) {
  CLaser* p = MakeHoming(0.5f);
  for (int i = 0; i < 40; i++) Step(p);
  // Just ahead of the laser's next position.
  enemy_.m_matWorld._41 = p->m_matOld._41;
  enemy_.m_matWorld._43 = p->m_matOld._43 + 1.0f;
  Step(p);
  EXPECT_EQ(p->GetHoming(), 0);
  // Moved away to the side: no more turning.
  enemy_.m_matWorld._41 += 20.0f;
  for (int i = 0; i < 30; i++) {
    const D3DXMATRIX before = p->m_matOld;
    Step(p);
    EXPECT_NEAR(TurnBetween(before, p->m_matWorld), 0.0f, 1e-3);
  }
  EXPECT_EQ(p->GetHoming(), 0);
}

TEST_F(LaserTest, AHomingLaserWhoseTargetWasRemovedFliesOn) {
  // No opponent, or the list's tail sentinel where the opponent was.
  CBattleChara sentinel;
  sentinel.m_uKey = OBJLIST_TAIL_KEY;
  sentinel.m_matWorld._41 = 5.0f;
  for (CBattleChara* pGone : {(CBattleChara*)nullptr, &sentinel}) {
    g_GameState.m_pEnemy = pGone;
    CLaser* p = MakeHoming(0.5f);
    for (int i = 0; i < 120; i++) {
      const D3DXMATRIX before = p->m_matOld;
      ASSERT_EQ(Step(p), 0);
      EXPECT_NEAR(TurnBetween(before, p->m_matWorld), 0.0f, 1e-3);
    }
    EXPECT_EQ(p->GetHoming(), 1);
    manager_.Clear(&list_);
  }
}

// Speed after the first frame, height kept or flattened, a point per frame
// of life, and freed on the first frame after it (a band this thin goes in
// one step of the fade).
TEST_F(LaserTest, EachProcedureMovesSpeedsAddsAndEndsAsItsKindDoes) {
  struct Case {
    const char* pszName;
    LaserProc pfn;
    float fSpeed, fAccel, fMax;
    float fSpeedAfter;
    bool bFlat;
    int nLife;  // the procedure's life (its own when not the trail's)
  } cases[] = {
      {"straight", StraightLaserMove, 0.5f, 0.01f, 0.1f, 0.49f, true, 12},
      {"straight at its floor", StraightLaserMove, 0.1f, 0.01f, 0.1f, 0.1f, true, 12},
      {"spin", SpinLaserMove, 0.1f, 0.1f, 0.9f, 0.2f, true, 12},
      {"spiral", SpiralLaserMove, 0.5f, 0.01f, -0.4f, 0.49f, true, 12},
      {"spark", SparkMove, 0.1f, 0.0f, 0.0f, 0.11f, false, 12},
      {"spark drift", SparkDrift, 0.1f, 0.0f, 0.0f, 0.1f, false, 12},
      {"enemy", EnemyLaserMove, 0.05f, 0.005f, 3.0f, 0.0525f, true, 300},
      {"homing", HomingLaserMove, 0.05f, 0.005f, 3.0f, 0.0525f, false, 300},
      {"player homing", PlayerHomingLaserMove, 0.05f, 0.005f, 3.0f, 0.055f, true, 300},
  };
  g_GameState.m_pEnemy = nullptr;
  g_GameState.m_pPlayer = nullptr;
  for (const Case& c : cases) {
    CLaser* p = Make('A', c.pfn);
    p->SetMaxPoint(1000);
    p->m_fSpeed = c.fSpeed;
    p->SetAccel(c.fAccel);
    p->SetMaxSpeed(c.fMax);
    p->SetLifeTime(12);
    p->m_fWidth = 0.015f;
    p->m_matOld._42 = 5.0f;
    ASSERT_EQ(Step(p), 0) << c.pszName;
    EXPECT_NEAR(p->m_fSpeed, c.fSpeedAfter, 1e-6) << c.pszName;
    EXPECT_EQ(p->m_matWorld._42, c.bFlat ? 0.0f : 5.0f) << c.pszName;
    EXPECT_NEAR(p->m_matWorld._43, c.fSpeed, 1e-6) << c.pszName;  // moved by last frame's speed
    for (int nFrame = 2; nFrame <= c.nLife; nFrame++)
      ASSERT_EQ(Step(p), 0) << c.pszName << " frame " << nFrame;
    EXPECT_EQ(p->m_nPoint, c.nLife) << c.pszName;
    EXPECT_EQ(Step(p), 1) << c.pszName;
    EXPECT_EQ(p->m_nPoint, c.nLife) << c.pszName;
    manager_.Clear(&list_);
  }
}

TEST_F(LaserTest, SpinningAndSpiralLasersTurnByTheirRateWhenTheirKindSays) {
  CLaser* pSpin = Make('S', SpinLaserMove);
  CLaser* pSpiral = Make('P', SpiralLaserMove);
  for (CLaser* p : {pSpin, pSpiral}) {
    p->SetMaxPoint(10);
    p->SetLifeTime(500);
    p->m_fSpeed = 0.01f;
    p->m_fWidth = 1.0f;
    p->SetTurn(2.5f);
  }
  for (int nFrame = 1; nFrame <= 190; nFrame++) {
    const float fSpin = Heading(pSpin->m_matOld), fSpiral = Heading(pSpiral->m_matOld);
    Step(pSpin);
    Step(pSpiral);
    const auto Turned = [](float fBefore, float fAfter) { return remainderf(fAfter - fBefore, 360.0f); };
    EXPECT_NEAR(Turned(fSpin, Heading(pSpin->m_matWorld)), 2.5f, 1e-3) << nFrame;
    // The spiral turns while its count before the frame lies in 21 .. 179.
    const float fSpiralTurn = nFrame - 1 > 20 && nFrame - 1 < 180 ? 2.5f : 0.0f;
    EXPECT_NEAR(Turned(fSpiral, Heading(pSpiral->m_matWorld)), fSpiralTurn, 1e-3) << nFrame;
  }
}

// A model with two hand bones for the characters, posed where they stand.
class HandLaserTest : public LaserTest {
 protected:
  void SetUp() override {
    LaserTest::SetUp();
    FILE* f = fopen("hands.x", "wb");
    fwrite(kHands, 1, sizeof kHands - 1, f);
    fclose(f);
    CBattleChara* chara[2] = {&player_, &enemy_};
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(model_[i].LoadMeshOnly(device_, "hands.x"), 1);
      ASSERT_EQ(chara[i]->SetSkinMesh(&model_[i]), 1);
    }
    Pose(player_, 5, 0, 0);
    Pose(enemy_, -5, 0, 3);
    saved_ = g_App.m_ppTexture;
    g_App.m_ppTexture = new IDirect3DTexture9*[TEXTURE_TABLE_SIZE]();
    for (int n : {7, 8, 9, 10, 40}) {
      ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &g_App.m_ppTexture[n],
                                       nullptr),
                D3D_OK);
    }
    g_App.m_nFrame = 0;
  }
  void TearDown() override {
    ReleaseTextureSlots(g_App.m_ppTexture);
    delete[] g_App.m_ppTexture;
    g_App.m_ppTexture = saved_;
    g_Keyboard.m_byKey[DIK_F] = g_Keyboard.m_byKey[DIK_N] = 0;
    g_App.m_nFrame = 0;
    manager_.Clear(&list_);
    for (CBattleChara* p : {&player_, &enemy_}) p->ReleaseController();
    for (CSkinMesh& m : model_) m.Release();
    LaserTest::TearDown();
  }
  static void Pose(CBattleChara& c, float x, float y, float z) {
    c.m_matWorld._41 = x;
    c.m_matWorld._42 = y;
    c.m_matWorld._43 = z;
    c.UpdateFrames();
  }

  ScratchDir dir_{"laser_hands"};
  CSkinMesh model_[2];
  CBulletList bullets_;
  IDirect3DTexture9** saved_ = nullptr;
};

TEST_F(HandLaserTest, HandRibbonsFollowTheirHandBoneEveryFrameAndNeverEnd) {
  struct Case {
    LaserProc pfn;
    CBattleChara* pChara;
    float fHandX;
  } cases[] = {
      {HandRibbonRight, &player_, 4},
      {HandRibbonLeft, &player_, 6},
      {EnemyHandRibbonRight, &enemy_, -6},
      {EnemyHandRibbonLeft, &enemy_, -4},
  };
  for (const Case& c : cases) {
    CLaser* p = Make('R', c.pfn);
    for (int nFrame = 0; nFrame < 40; nFrame++) {
      Pose(*c.pChara, c.pChara->m_matWorld._41, 0, (float)nFrame * 0.1f);
      log_->Clear();
      ASSERT_EQ(p->m_pfnUpdate(p), 0);
      EXPECT_EQ(p->m_nCount, 0);
      EXPECT_NEAR(p->m_matWorld._41, c.fHandX, 1e-5);
      EXPECT_NEAR(p->m_matWorld._43, (float)nFrame * 0.1f, 1e-5);
      // Applied at once.
      EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
      EXPECT_TRUE(d3d9test::SameMatrix(c.pChara->m_matHand, p->m_matWorld));
      EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, Pos(p->m_matWorld));
    }
    EXPECT_EQ(p->m_nPoint, 30);
    manager_.Clear(&list_);
  }
  // Without its character the ribbon stays where it was.
  CLaser* p = Make('R', EnemyHandRibbonRight);
  p->m_matWorld._41 = 7.0f;
  g_GameState.m_pEnemy = nullptr;
  EXPECT_EQ(p->m_pfnUpdate(p), 0);
  EXPECT_EQ(p->m_matWorld._41, 7.0f);
  EXPECT_EQ(p->m_nPoint, 0);
}

TEST_F(HandLaserTest, HoldingFFiresTenLasersAndTenSparksEveryFifthFrame) {
  g_Keyboard.m_byKey[DIK_F] = 0x80;
  for (DWORD nFrame = 0; nFrame <= 11; nFrame++) {
    g_App.m_nFrame = nFrame;
    manager_.FireHomingLasers(&list_, &bullets_, nullptr, &g_GameState);
    const int nVolleys = (int)nFrame / 5 + 1;
    EXPECT_EQ(Count(list_), 10 * nVolleys) << nFrame;
    int nSparks = 0;
    for (CBullet* b = bullets_.m_pHead->m_pNext; b != bullets_.m_pTail; b = b->m_pNext) nSparks++;
    EXPECT_EQ(nSparks, 10 * nVolleys) << nFrame;
  }
  // N clears the lasers, not the sparks.
  g_Keyboard.m_byKey[DIK_F] = 0;
  g_Keyboard.m_byKey[DIK_N] = 0x80;
  manager_.FireHomingLasers(&list_, &bullets_, nullptr, &g_GameState);
  EXPECT_EQ(Count(list_), 0);
  EXPECT_NE(bullets_.m_pHead->m_pNext, bullets_.m_pTail);
  // No player, no lasers.
  g_Keyboard.m_byKey[DIK_N] = 0;
  g_Keyboard.m_byKey[DIK_F] = 0x80;
  g_GameState.m_pPlayer = nullptr;
  g_App.m_nFrame = 20;
  manager_.FireHomingLasers(&list_, &bullets_, nullptr, &g_GameState);
  EXPECT_EQ(Count(list_), 0);
}

// The first laser of a volley and its spark, against the random draws in
// the order they are made: texture, aim x, y, z, turn rate, spark aim x, y, z.
TEST_F(HandLaserTest, AHomingLaserLeavesTheRightHandTowardItsRandomPoint) {
  g_Keyboard.m_byKey[DIK_F] = 0x80;
  srand(11);
  const int nTexture = rand() % 4;
  const float ax = (float)(rand() % 1001 - 500), ay = (float)(rand() % 1001 - 500),
              az = (float)(rand() % 1001 - 500);
  const float fTurn = rand() / 32768.0f * 0.3f + 0.2f;
  const float sx = (float)(rand() % 101 - 50), sy = (float)(rand() % 101 - 50),
              sz = (float)(rand() % 101 - 50);
  srand(11);
  manager_.FireHomingLasers(&list_, &bullets_, nullptr, &g_GameState);
  // Made first, so last in the list.
  CLaser* p = list_.m_pTail->m_pPrev;
  const D3DXVECTOR3 hand(4, 0, 0);
  EXPECT_EQ(p->m_pTexture, g_App.m_ppTexture[7 + nTexture]);
  EXPECT_FLOAT_EQ(p->GetTurn(), fTurn);
  D3DXVECTOR3 aim = D3DXVECTOR3(ax, ay, az) - hand;
  D3DXVec3Normalize(&aim, &aim);
  const D3DXVECTOR3 fwd = Forward(p->m_matWorld);
  EXPECT_GT(D3DXVec3Dot(&fwd, &aim), 0.9999f);
  EXPECT_EQ(Pos(p->m_matWorld), hand);
  EXPECT_TRUE(d3d9test::SameMatrix(p->m_matOld, p->m_matWorld));
  ASSERT_EQ(p->m_nPoint, 1);
  EXPECT_EQ(p->m_Points.m_pHead->m_pNext->m_vPos, hand);
  EXPECT_EQ(p->m_pfnUpdate, HomingLaserMove);
  EXPECT_EQ(p->m_nMaxPoint, 30);
  EXPECT_EQ(p->m_fWidth, 0.9f);
  EXPECT_EQ(p->GetTeam(), 0);
  EXPECT_EQ(p->m_bHitCheck, 1);
  EXPECT_EQ(p->GetHitRadius(), 1.0f);
  EXPECT_EQ(p->GetHoming(), 1);
  EXPECT_EQ(p->m_nBlend, 1);
  EXPECT_EQ(p->GetLifeTime(), 900);
  EXPECT_EQ(p->m_fU2, 0.8f);
  EXPECT_EQ(p->m_fV2, -0.8f);

  CBullet* b = bullets_.m_pTail->m_pPrev;
  EXPECT_EQ(b->m_pfnUpdate, MoveSpark);
  EXPECT_EQ(b->m_pTexture, g_App.m_ppTexture[40]);
  EXPECT_EQ(b->GetHitCheck(), 0);
  EXPECT_EQ(b->GetLife(), 90);
  EXPECT_EQ(b->GetSize(), 4.0f);
  D3DXVECTOR3 sparkAim = D3DXVECTOR3(sx, sy, sz) - hand;
  D3DXVec3Normalize(&sparkAim, &sparkAim);
  const D3DXVECTOR3 sparkFwd = Forward(b->m_matWorld);
  EXPECT_GT(D3DXVec3Dot(&sparkFwd, &sparkAim), 0.9999f);
}

}  // namespace
