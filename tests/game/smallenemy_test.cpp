// The small enemies: the wanderer's random walk (its draws against a seeded
// rand, its turns and steps, the square it stays in), the hit wait, the
// draw pass that counts them, and the debug update, push-apart and
// creators.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/cgamestate.h"
#include "chara/csmallenemy.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "platform/d3d9_test_device.h"
#include "support/scratch_dir.h"
#include "support/skinned_model.h"

namespace {

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
// Heading in degrees of a matrix's Z axis, 0 along +z, 90 along +x.
float Heading(const D3DXMATRIX& m) { return atan2f(m._31, m._33) * 57.295776f; }

void Place(CWanderer& w, float x, float y, float z, float fHeading) {
  D3DXMatrixRotationY(&w.m_matWorld, fHeading * 0.017453292f);
  w.m_matWorld._41 = x;
  w.m_matWorld._42 = y;
  w.m_matWorld._43 = z;
  w.StoreOldMatrix();
}

// One frame as the battle runs it: the walk, then the draw pass keeps the pose.
void Walk(CWanderer& w) {
  w.Think();
  w.StoreOldMatrix();
}

// The first seed from 1 whose first draws satisfy the condition, and those draws.
unsigned SeedWhere(const std::function<bool(const int*)>& bWanted, int* pDraws) {
  for (unsigned seed = 1;; seed++) {
    srand(seed);
    for (int i = 0; i < 5; i++) pDraws[i] = rand();
    if (bWanted(pDraws)) return seed;
  }
}

TEST(Wanderer, DrawsItsActionItsLengthAndItsTurnsInOrderFromTheirRanges) {
  // Start state, the draws wanted, what the call must leave and how many
  // draws it takes.
  struct Case {
    const char* pszName;
    int nAction, nActionCnt, nTurn;
    std::function<bool(const int*)> bWanted;
    int nWantAction, nWantCnt, nWantTurn;  // -1000: from the draws, as below
    int nDraws;
  } cases[] = {
      {"counting down, standing", 0, 5, 7, [](const int*) { return true; }, 0, 4, 7, 0},
      {"new action 0 clears the turn", 2, 0, 7, [](const int* r) { return r[0] % 3 == 0; }, 0, -1000, 0, 2},
      {"new action 1 keeps it", 2, 0, 7, [](const int* r) { return r[0] % 3 == 1; }, 1, -1000, 7, 2},
      {"new walk steps the turn", 0, 0, 7, [](const int* r) { return r[0] % 3 == 2; }, 2, -1000, 6, 2},
      {"new walk, no turn starts", 0, 0, 0, [](const int* r) { return r[0] % 3 == 2 && r[2] % 30 != 0; }, 2,
       -1000, 0, 3},
      {"new walk, a turn starts", 0, 0, 0, [](const int* r) { return r[0] % 3 == 2 && r[2] % 30 == 0; }, 2,
       -1000, -1000, 4},
      {"walking, turn counts down", 2, 9, 3, [](const int*) { return true; }, 2, 8, 2, 0},
      {"walking, turn counts up", 2, 9, -3, [](const int*) { return true; }, 2, 8, -2, 0},
      {"walking, a turn starts", 2, 9, 0, [](const int* r) { return r[0] % 30 == 0; }, 2, 8, -1000, 2},
      {"walking, none starts", 2, 9, 0, [](const int* r) { return r[0] % 30 != 0; }, 2, 8, 0, 1},
  };
  for (const Case& c : cases) {
    int r[5];
    const unsigned seed = SeedWhere(c.bWanted, r);
    CWanderer w;
    w.m_nAction = c.nAction;
    w.m_nActionCnt = c.nActionCnt;
    w.m_nTurn = c.nTurn;
    srand(seed);
    w.Think();
    EXPECT_EQ(w.m_nAction, c.nWantAction) << c.pszName;
    EXPECT_EQ(w.m_nActionCnt, c.nWantCnt == -1000 ? r[1] % 241 + 60 : c.nWantCnt) << c.pszName;
    // A turn drawn after the action and its length, or at once when walking on.
    const int nTurnDraw = c.nActionCnt == 0 ? r[3] : r[1];
    EXPECT_EQ(w.m_nTurn, c.nWantTurn == -1000 ? nTurnDraw % 241 - 120 : c.nWantTurn) << c.pszName;
    // Exactly the draws the frame needed: the next value is the one after them.
    EXPECT_EQ(rand(), r[c.nDraws]) << c.pszName;
  }
}

TEST(Wanderer, WalksForwardTurningTwoDegreesAFrameTheWayItsTurnSays) {
  struct Case {
    int nTurn;
    float fTurnPerFrame;
  } cases[] = {{10, -2.0f}, {-10, 2.0f}};
  for (const Case& c : cases) {
    CWanderer w;
    w.m_nAction = WANDER_WALK;
    w.m_nActionCnt = 100;
    w.m_nTurn = c.nTurn;
    Place(w, 1, 0, 2, 30);
    for (int nFrame = 1; nFrame <= 5; nFrame++) {
      const D3DXVECTOR3 vBefore = Pos(w.m_matWorld);
      Walk(w);
      const float fHeading = 30.0f + c.fTurnPerFrame * (float)nFrame;
      EXPECT_NEAR(Heading(w.m_matWorld), fHeading, 1e-3) << c.nTurn << " " << nFrame;
      // 0.02 along the new heading, level.
      const D3DXVECTOR3 vStep = Pos(w.m_matWorld) - vBefore;
      EXPECT_NEAR(vStep.x, 0.02f * std::sin(fHeading * 0.017453292f), 1e-6) << nFrame;
      EXPECT_NEAR(vStep.z, 0.02f * std::cos(fHeading * 0.017453292f), 1e-6) << nFrame;
      EXPECT_EQ(vStep.y, 0.0f);
    }
    EXPECT_EQ(w.m_nTurn, c.nTurn > 0 ? 5 : -5);
  }
  // The frame a turn runs out it goes straight; standing it does not move
  // even when its pose has changed since.
  CWanderer w;
  w.m_nAction = WANDER_WALK;
  w.m_nActionCnt = 100;
  w.m_nTurn = 1;
  Place(w, 0, 0, 0, 0);
  Walk(w);
  EXPECT_EQ(w.m_nTurn, 0);
  EXPECT_NEAR(Heading(w.m_matWorld), 0.0f, 1e-5);
  EXPECT_NEAR(w.m_matWorld._43, 0.02f, 1e-7);
  for (int nAction : {WANDER_STAND, WANDER_STAND2}) {
    w.m_nAction = nAction;
    w.m_nActionCnt = 100;
    Place(w, 3, 0, 3, 45);
    w.m_matWorld._41 = 4.0f;
    const D3DXMATRIX before = w.m_matWorld;
    w.Think();
    EXPECT_EQ(D3DXMATRIX(w.m_matWorld), before) << nAction;
  }
}

TEST(Wanderer, StaysOnTheBoundOfTheSquareWhileWalkingOutwardAndStillTurns) {
  struct Case {
    const char* pszName;
    float x, z, fHeading;
    float D3DXVECTOR3::*pAxis;
    float fBound;
  } cases[] = {
      {"+x", 24.99f, 0, 80, &D3DXVECTOR3::x, 25.0f},
      {"-x", -24.99f, 3, -80, &D3DXVECTOR3::x, -25.0f},
      {"+z", 5, 24.99f, 10, &D3DXVECTOR3::z, 25.0f},
      {"-z", 0, -24.99f, 170, &D3DXVECTOR3::z, -25.0f},
  };
  for (const Case& c : cases) {
    CWanderer w;
    w.m_nAction = WANDER_WALK;
    w.m_nActionCnt = 100;
    w.m_nTurn = 30;  // the heading falls 2 degrees a frame, still outward
    Place(w, c.x, 0, c.z, c.fHeading);
    for (int nFrame = 1; nFrame <= 20; nFrame++) {
      Walk(w);
      EXPECT_EQ(Pos(w.m_matWorld).*c.pAxis, c.fBound) << c.pszName << " " << nFrame;
      EXPECT_NEAR(Heading(w.m_matWorld), c.fHeading - 2.0f * (float)nFrame, 1e-3) << c.pszName;
    }
  }
  // The height is held too: an enemy placed above the square comes down to it.
  CWanderer w;
  w.m_nAction = WANDER_WALK;
  w.m_nActionCnt = 100;
  Place(w, 0, 30, 0, 0);
  w.m_nTurn = 5;
  Walk(w);
  EXPECT_EQ(w.m_matWorld._42, 25.0f);
}

TEST(SmallEnemy, TheHitWaitGivesHittableBackOnlyOnTheFrameItReachesZero) {
  struct Case {
    int nWait, nWantWait, bWantHittable;
  } cases[] = {{2, 1, 0}, {1, 0, 1}, {0, -1, 0}, {-5, -6, 0}};
  for (const Case& c : cases) {
    CSmallEnemy e;
    e.SetHitWait(c.nWait);
    e.SetHittable(0);
    e.UpdateHitWait();
    EXPECT_EQ(e.GetHitWait(), c.nWantWait) << c.nWait;
    EXPECT_EQ(e.m_bHittable, c.bWantHittable) << c.nWait;
  }
}

// A list of enemies on the null device, with a skinned model that draws.
class EnemyPassTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    dir_ = std::make_unique<ScratchDir>("smallenemy_test");
    ASSERT_TRUE(skinned::CopyShaders(dir_->Root()));
    skinned::WriteCharacter("chara.x", skinned::ModelSpec());
    ASSERT_EQ(mesh_.Load(device_, "chara.x", "Skinned.fx", "skin.vsh"), 1);
    D3DXMatrixIdentity(&view_);
    g_GameState.m_nEnemyCount = 0;
    device_->BeginScene();
  }
  void TearDown() override {
    device_->EndScene();
    list_.DeleteAll();
    mesh_.ReleaseAll();
    dir_.reset();
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    g_GameState.m_nEnemyCount = 0;
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  CSmallEnemy* Add(int bActive, bool bModel) {
    CSmallEnemy* p = list_.CreateAfterEqual(1);
    p->m_pOwner = &g_GameState;
    p->m_bActive = bActive;
    if (bModel) {
      EXPECT_EQ(p->SetSkinMesh(&mesh_), 1);
    }
    return p;
  }
  std::vector<CSmallEnemy*> Enemies() {
    std::vector<CSmallEnemy*> v;
    for (CSmallEnemy* p = list_.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext)
      v.push_back(p);
    return v;
  }
  size_t Draws(const std::function<void()>& pass) {
    const size_t n = log_->totalDraws;
    pass();
    return log_->totalDraws - n;
  }

  std::unique_ptr<ScratchDir> dir_;
  CSkinMesh mesh_;
  CEnemyList list_;
  D3DXMATRIX view_;
  const D3DXVECTOR4 light_{0, -1, 0, 0};
};

TEST_F(EnemyPassTest, TheDrawPassCountsAndDrawsOnlyActiveEnemiesAndKeepsEveryPose) {
  // The battle's empty list: nothing counted, nothing drawn.
  EXPECT_EQ(Draws([&] { g_EnemyManager.AnimateAndDraw(&g_EnemyList, &view_, &view_, &light_); }), 0u);
  EXPECT_EQ(g_GameState.m_nEnemyCount, 0);

  Add(1, true);
  CSmallEnemy* pInactive = Add(0, true);
  CSmallEnemy* pBare = Add(1, false);  // as DebugSpawn makes them
  CSmallEnemy* pNoOwner = Add(1, false);
  pNoOwner->m_pOwner = nullptr;
  for (CSmallEnemy* p : Enemies()) p->m_matWorld._41 = 3.0f;
  const size_t nOne = Draws([&] { g_EnemyManager.AnimateAndDraw(&list_, &view_, &view_, &light_); });
  EXPECT_GT(nOne, 0u);
  EXPECT_EQ(g_GameState.m_nEnemyCount, 2);
  for (CSmallEnemy* p : Enemies()) EXPECT_EQ(p->m_matOld._41, 3.0f);
  // The model draws the same for one enemy alone: the inactive one drew nothing.
  list_.Delete(pBare);
  list_.Delete(pNoOwner);
  list_.Delete(pInactive);
  g_GameState.m_nEnemyCount = 0;
  EXPECT_EQ(Draws([&] { g_EnemyManager.AnimateAndDraw(&list_, &view_, &view_, &light_); }), nOne);
  // The debug pass draws inactive ones too and counts none.
  Add(0, true);
  g_GameState.m_nEnemyCount = 0;
  EXPECT_EQ(Draws([&] { g_EnemyManager.AnimateAndDrawAll(&list_, &view_, &view_, &light_); }), 2 * nOne);
  EXPECT_EQ(g_GameState.m_nEnemyCount, 0);
}

TEST_F(EnemyPassTest, TheDebugUpdateRemovesOnRequestAndWalksAndPushesApartTheRest) {
  CSmallEnemy* pA = Add(1, false);
  CSmallEnemy* pGone = Add(1, false);
  CSmallEnemy* pB = Add(0, false);
  pGone->m_pfnUpdate = [](CSmallEnemy*) { return 1; };
  for (CSmallEnemy* p : {pA, pB}) {
    p->m_pfnUpdate = SmallEnemyStay;
    p->m_nAction = WANDER_STAND;
    p->m_nActionCnt = 50;
    p->SetHitWait(1);
  }
  Place(*pA, 1.0f, 0, 0, 0);
  Place(*pB, 1.3f, 0, 0, 0);
  g_EnemyManager.Update(&g_EnemyList);  // the battle's empty list
  g_EnemyManager.Update(&list_);
  ASSERT_EQ(Enemies(), (std::vector<CSmallEnemy*>{pA, pB}));
  for (CSmallEnemy* p : {pA, pB}) {
    EXPECT_EQ(p->m_bActive, 1);
    EXPECT_EQ(p->m_nActionCnt, 49);
    EXPECT_EQ(p->m_bHittable, 1);
  }
  // 0.3 apart: each moves 0.1 away from the other, to 0.5.
  EXPECT_NEAR(pA->m_matWorld._41, 0.9f, 1e-6);
  EXPECT_NEAR(pB->m_matWorld._41, 1.4f, 1e-6);
  // An inactive enemy is neither pushed nor pushes.
  pB->m_bActive = 0;
  Place(*pB, 1.2f, 0, 0, 0);
  CSmallEnemy::PushApart(pA, &list_);
  CSmallEnemy::PushApart(pB, &list_);
  EXPECT_NEAR(pA->m_matWorld._41, 0.9f, 1e-6);
  EXPECT_EQ(pB->m_matWorld._41, 1.2f);
}

TEST_F(EnemyPassTest, TheDebugCreatorsPlaceWalkingEnemiesFromTheirDrawsAndRemoveByKey) {
  // O held: one model-less walker a frame, appended, heading, then z, then x drawn.
  g_Keyboard.m_byKey[DIK_O] = 0x80;
  for (int i = 0; i < 3; i++) {
    srand(100 + i);
    const float fHeading = (float)rand() / 32767.0f * 360.0f;
    const float z = (float)rand() / 32768.0f * 20.0f - 10.0f;
    const float x = (float)rand() / 32768.0f * 20.0f - 10.0f;
    srand(100 + i);
    g_EnemyManager.DebugSpawn(&list_, nullptr, &g_GameState);
    ASSERT_EQ(Enemies().size(), (size_t)i + 1);
    CSmallEnemy* p = Enemies().back();
    EXPECT_EQ(p->m_pOwner, &g_GameState);
    EXPECT_EQ(p->m_bActive, 1);
    EXPECT_EQ(p->m_nAction, WANDER_WALK);
    EXPECT_EQ(p->m_nActionCnt, 0);
    EXPECT_EQ(p->m_pSkinMesh, nullptr);
    ASSERT_NE(p->m_pfnUpdate, nullptr);
    EXPECT_EQ(p->m_pfnUpdate(p), 0);
    EXPECT_NEAR(p->m_matWorld._41, x, 1e-5);
    EXPECT_EQ(p->m_matWorld._42, 0.0f);
    EXPECT_NEAR(p->m_matWorld._43, z, 1e-5);
    EXPECT_NEAR(std::remainder(Heading(p->m_matWorld) - fHeading, 360.0f), 0.0f, 1e-3);
    EXPECT_EQ(p->m_matOld, D3DXMATRIX(p->m_matWorld));
  }
  // P held with O: the first goes, one more comes.
  CSmallEnemy* pSecond = Enemies()[1];
  g_Keyboard.m_byKey[DIK_P] = 0x80;
  g_EnemyManager.DebugSpawn(&list_, nullptr, &g_GameState);
  EXPECT_EQ(Enemies().size(), 3u);
  EXPECT_EQ(Enemies()[0], pSecond);
  g_Keyboard.m_byKey[DIK_O] = 0;
  for (int i = 0; i < 4; i++) g_EnemyManager.DebugSpawn(&list_, nullptr, &g_GameState);
  EXPECT_TRUE(Enemies().empty());

  // Spawn: the model, ten hit points, hittable, the hit mesh, in front.
  g_GameState.m_HitObj[1].m_matWorld._42 = 7.0f;
  for (int i = 0; i < 40; i++) g_EnemyManager.Spawn(&list_, &mesh_, &g_GameState);
  const std::vector<CSmallEnemy*> spawned = Enemies();
  ASSERT_EQ(spawned.size(), 40u);
  for (CSmallEnemy* p : spawned) {
    ASSERT_NE(p->m_pAnimController, nullptr);
    D3DXTRACK_DESC d{};
    p->m_pAnimController->GetTrackDesc(0, &d);
    EXPECT_TRUE(d.Enable);
    EXPECT_EQ(p->m_nAnimation, 0);
    EXPECT_EQ(p->GetHP(), 10);
    EXPECT_EQ(p->m_bHittable, 1);
    EXPECT_EQ(p->GetHitWait(), 0);
    EXPECT_EQ(p->m_bActive, 1);
    EXPECT_EQ(p->m_nAction, WANDER_WALK);
    EXPECT_EQ(p->m_pHitMesh, &g_GameState.m_HitMesh);
    EXPECT_EQ(p->m_HitObject.m_matWorld._42, 7.0f);
    for (float f : {p->m_matWorld._41, p->m_matWorld._43}) {
      EXPECT_GE(f, -24.0f);
      EXPECT_LT(f, 24.0f);
    }
  }
  g_GameState.m_HitObj[1].m_matWorld._42 = 0.0f;
  // Made in front of the others: the newest is the first.
  g_EnemyManager.Spawn(&list_, &mesh_, &g_GameState);
  EXPECT_EQ(Enemies()[1], spawned[0]);
}

TEST_F(EnemyPassTest, TheModelCreatorRemovesTheSecondOnlyWhileMoreThanTwoWereCounted) {
  struct Case {
    bool bL, bK;
    int nCount;
    size_t nWant;
  } cases[] = {
      {true, true, 2, 3},   // L at two or fewer returns before K
      {true, false, 3, 2},  // the second goes
      {true, true, 3, 3},   // and K makes one more
      {false, true, 0, 4},
  };
  for (const Case& c : cases) {
    list_.Init();
    for (int i = 0; i < 3; i++) g_EnemyManager.Spawn(&list_, &mesh_, &g_GameState);
    Enemies()[1]->SetHP(77);  // marked: a new enemy may take its memory
    g_Keyboard.m_byKey[DIK_L] = c.bL ? 0x80 : 0;
    g_Keyboard.m_byKey[DIK_K] = c.bK ? 0x80 : 0;
    g_GameState.m_nEnemyCount = c.nCount;
    g_EnemyManager.DebugSpawnMesh(&list_, &mesh_, &g_GameState);
    const std::vector<CSmallEnemy*> v = Enemies();
    EXPECT_EQ(v.size(), c.nWant) << c.bL << c.bK << c.nCount;
    const bool bRemoved = c.bL && c.nCount > 2;
    const bool bGone = std::none_of(v.begin(), v.end(), [](CSmallEnemy* p) { return p->GetHP() == 77; });
    EXPECT_EQ(bGone, bRemoved) << c.bL << c.bK << c.nCount;
  }
  // Only one enemy: nothing to remove.
  list_.Init();
  g_EnemyManager.Spawn(&list_, &mesh_, &g_GameState);
  g_Keyboard.m_byKey[DIK_L] = 0x80;
  g_Keyboard.m_byKey[DIK_K] = 0;
  g_GameState.m_nEnemyCount = 5;
  g_EnemyManager.DebugSpawnMesh(&list_, &mesh_, &g_GameState);
  EXPECT_EQ(Enemies().size(), 1u);
}

}  // namespace
