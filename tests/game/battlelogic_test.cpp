// The battle logic: the hit tests of bullets (points and beams) and lasers
// against the characters and the small enemies, with their teams, reaches,
// damage, hit waits, effects and sounds; a beam that has not been applied
// yet; the passes and the hit tests by battle step and mode; the debug
// cameras.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>

#include <cmath>
#include <utility>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "chara/csmallenemy.h"
#include "game/fight_support.h"
#include "joystick/ckeyboard.h"
#include "lib/cfrustum.h"
#include "scene/battle.h"
#include "scene/battlelogic.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

int KeepBullet(CBullet* p) {
  p->AddCount();
  return 0;
}

class BattleLogic : public fight::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    g_GameState.SetShotMode(0);
    // The hits' effects go to lists of their own.
    g_GameState.m_pBulletList = &m_effectBullets;
    g_GameState.m_pLaserList = &m_effectLasers;
  }

  CBattleChara* Chara(int nTeam, float x, float z) {
    CBattleChara* p = m_fighters.CreateAfterEqual(1);
    p->m_pState = &g_GameState;
    p->SetTeam(nTeam);
    p->SetHP(START_HP);
    p->SetHitEnable(1);
    // Where it was last drawn lies elsewhere: the tests take where it is.
    p->Translate(x + 40.0f, 0.0f, z);
    p->StoreOldMatrix();
    p->Translate(-40.0f, 0.0f, 0.0f);
    return p;
  }
  CBullet* Shot(int nTeam, float x, float z, float fRadius, int nDamage) {
    CBullet* b = m_bullets.CreateBeforeEqual(1);
    b->m_pfnUpdate = KeepBullet;
    b->SetTeam(nTeam)->SetHitRadius(fRadius)->SetDamage(nDamage)->SetSize(1.0f)->SetLength(1.0f);
    b->m_matWorld._41 = x;
    b->m_matWorld._43 = z;
    return b;
  }
  static void Apply(CBullet* b) { b->SetWorld(g_Direct3D.m_pDevice); }
  CLaser* Laser(int nTeam, float x, float z, float fRadius) {
    CLaser* l = m_lasers.CreateBeforeEqual(1);
    l->SetTeam(nTeam);
    l->SetHitRadius(fRadius);
    l->SetHitCheck(1);
    l->m_fSpeed = 0.5f;
    l->SetAccel(0.01f);
    l->SetMaxSpeed(3.0f);
    l->m_matWorld._41 = x;
    l->m_matWorld._43 = z;
    return l;
  }

  void HitBullets() { HitCharasWithBullets(&m_fighters, &m_bullets, &g_GameState); }

  // The hit made the effect as the spawner makes it at `at` from the rand
  // state uSeed, and nothing else; the lists are emptied for the next.
  void ExpectEffect(unsigned uSeed, int nEffect, const D3DXMATRIX& at) {
    CBulletList bullets;
    CLaserList lasers;
    srand(uSeed);
    g_BulletManager.SpawnEffect(&bullets, &lasers, &at, &g_GameState, nEffect);
    EXPECT_TRUE(fight::Shots(m_effectBullets) == fight::Shots(bullets)) << nEffect;
    EXPECT_TRUE(fight::Lasers(m_effectLasers) == fight::Lasers(lasers)) << nEffect;
    m_effectBullets.Init();
    m_effectLasers.Init();
  }

  CFighterList m_fighters;
  CBulletList m_effectBullets;
  CLaserList m_effectLasers;
};

TEST_F(BattleLogic, PointBulletsHitOtherTeamsInsideTheirRadiusOnly) {
  // The bullet off the character (2, 0, 3) by (dx, dy, dz).
  const struct {
    int nBulletTeam, nCharaTeam;
    float dx, dy, dz, fRadius;
    bool bHit;
  } cases[] = {
      {1, 0, 0.49f, 0.0f, 0.0f, 0.5f, true}, {0, 1, 0.0f, 0.0f, -0.49f, 0.5f, true},
      {1, 1, 0.0f, 0.0f, 0.0f, 0.5f, false}, {0, 0, 0.0f, 0.0f, 0.0f, 0.5f, false},
      {3, 1, 0.2f, 0.0f, 0.0f, 0.5f, true},  {3, 0, 0.2f, 0.0f, 0.0f, 0.5f, true},
      {1, 0, 0.5f, 0.0f, 0.0f, 0.5f, false},  // not closer than the radius
      {1, 0, 0.0f, 0.0f, 0.0f, 0.0f, false},  // no radius, no hit
      {1, 0, 0.3f, 0.0f, 0.3f, 0.5f, true},  {1, 0, 0.4f, 0.0f, 0.4f, 0.5f, false},  // a sphere, not a box
      {1, 0, 0.0f, 0.45f, 0.0f, 0.5f, true}, {1, 0, 0.3f, 0.3f, 0.3f, 0.5f, false},  // in three dimensions
      {1, 0, 3.4f, 0.0f, 0.0f, 3.5f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nBulletTeam << " on " << c.nCharaTeam << " off by " << c.dx << ", "
                                    << c.dy << ", " << c.dz);
    m_fighters.Init();
    m_bullets.Init();
    CBattleChara* f = Chara(c.nCharaTeam, 2.0f, 3.0f);
    CBullet* b = Shot(c.nBulletTeam, 2.0f + c.dx, 3.0f + c.dz, c.fRadius, 5);
    b->m_matWorld._42 = c.dy;
    HitBullets();
    EXPECT_EQ(f->GetHP(), c.bHit ? START_HP - 5 : START_HP);
    EXPECT_EQ(b->GetHitCheck(), c.bHit ? 0 : 1);
    EXPECT_EQ(b->m_pfnUpdate == BulletVanish, c.bHit);
  }
}

TEST_F(BattleLogic, TheTenthPointHitIsHeavyAndTheOthersLight) {
  const struct {
    int nShotMode;
    DWORD dwDamCnt;
    int nLost, nHitWait, nSound;
  } cases[] = {
      {0, 0, 5, 5, SE_HIT2},   {0, 8, 5, 5, SE_HIT2},  {0, 9, 15, 60, SE_BOMB2},
      {1, 9, 7, 60, SE_BOMB2}, {1, 10, 5, 5, SE_HIT2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shot mode " << c.nShotMode << ", damage count " << c.dwDamCnt);
    m_fighters.Init();
    m_bullets.Init();
    g_GameState.SetShotMode(c.nShotMode);
    CBattleChara* f = Chara(0, 0.0f, 0.0f);
    f->SetDamCnt(c.dwDamCnt);
    CBullet* b = Shot(1, 0.3f, 0.0f, 0.5f, 5);
    D3DXMatrixRotationY(&b->m_matWorld, 0.5f);
    b->m_matWorld._41 = 0.3f;
    b->m_matWorld._42 = 0.2f;  // the bullet's height is left out of the knock-back frame
    m_plays.Take();
    srand(c.dwDamCnt);
    HitBullets();
    EXPECT_EQ(f->GetHP(), START_HP - c.nLost);
    EXPECT_EQ(f->GetHitWait(), c.nHitWait);
    EXPECT_EQ(f->GetHitEnable(), 0);
    EXPECT_EQ(f->GetDamCnt(), c.dwDamCnt + 1);
    EXPECT_EQ(m_plays.Count(c.nSound), 1);
    // At the bullet: the big hit for the heavy one, the small for the others.
    ExpectEffect(c.dwDamCnt, c.nHitWait == 60 ? EFFECT_BIG_HIT : EFFECT_HIT, b->m_matWorld);
    if (c.nHitWait == 60) {
      D3DXMATRIX expected = b->m_matWorld;
      expected._42 = 0.0f;
      EXPECT_EQ(memcmp(&f->m_matHit, &expected, sizeof expected), 0);
    }
  }
}

TEST_F(BattleLogic, OneBulletHitsACharacterAFrameAndNoneWhileItWaits) {
  CBattleChara* f = Chara(0, 0.0f, 0.0f);
  CBullet* first = Shot(1, 0.0f, 0.0f, 0.5f, 5);
  CBullet* second = Shot(1, 0.0f, 0.0f, 0.5f, 5);  // the list's first
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP - 5);
  EXPECT_EQ(second->GetHitCheck(), 0);
  EXPECT_EQ(first->GetHitCheck(), 1);

  // Hit enable back on, but a hit wait left: still immune.
  f->SetHitEnable(1);
  f->SetHitWait(1);
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP - 5);
  // Wait over, hit check off: nothing either.
  f->SetHitWait(0);
  first->SetHitCheck(0);
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP - 5);
}

TEST_F(BattleLogic, BeamsHitAtWholeStepsAlongTheirLengthAndKnockBack) {
  // A beam from (0, 0, 10) along +x, radius 0.3: its test points are
  // x = 0, 1, 2, ... below its size; between two of them it misses.
  const struct {
    float fSize, fCharaX;
    bool bHit;
  } cases[] = {
      {0.5f, 0.0f, true},  {0.5f, 1.0f, false}, {3.0f, 2.0f, true},   {2.0f, 2.0f, false},
      {3.0f, 1.5f, false}, {3.0f, 1.8f, true},  {3.0f, -0.29f, true}, {3.0f, -0.31f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.fSize << ", character at " << c.fCharaX);
    m_fighters.Init();
    m_bullets.Init();
    CBattleChara* f = Chara(1, c.fCharaX, 10.0f);
    CBullet* b = Shot(0, 0.0f, 10.0f, 0.3f, 10);
    b->SetSize(c.fSize)->SetLength(16.0f)->SetLine(1);
    Apply(b);
    m_plays.Take();
    srand(7);
    HitBullets();
    EXPECT_EQ(f->GetHP(), c.bHit ? START_HP - 10 : START_HP);
    if (!c.bHit) {
      ExpectEffect(7, -1, b->m_matWorld);  // none
      continue;
    }
    ExpectEffect(7, EFFECT_BIG_HIT, f->m_matHit);
    EXPECT_EQ(f->GetDamCnt(), 80u);
    EXPECT_EQ(f->GetHitWait(), 60);
    EXPECT_EQ(f->GetHitEnable(), 0);
    EXPECT_EQ(m_plays.Count(SE_BOMB2), 1);
    // The beam stays as it was.
    EXPECT_EQ(b->GetHitCheck(), 1);
    EXPECT_EQ(b->m_pfnUpdate, KeepBullet);
    // The knock-back frame: the test point, turned half round.
    const float x = std::round(c.fCharaX < 0.0f ? 0.0f : c.fCharaX);
    EXPECT_NEAR(f->m_matHit._41, x, 1e-5f);
    EXPECT_NEAR(f->m_matHit._43, 10.0f, 1e-5f);
    EXPECT_NEAR(f->m_matHit._11, -1.0f, 1e-5f);
    EXPECT_NEAR(f->m_matHit._33, -1.0f, 1e-5f);
  }
}

TEST_F(BattleLogic, ALineIsDecidedByItsFlagAndTestedWhereItWasApplied) {
  CBattleChara* f = Chara(1, 0.0f, 0.0f);
  // Size equal to its length: still a beam, since its creator said so.
  CBullet* b = Shot(0, 0.0f, 0.0f, 1.0f, 10);
  b->SetSize(4.0f)->SetLength(4.0f)->SetLine(1);
  Apply(b);
  // Moved this frame, away from the character: the line is where it was.
  b->m_matWorld._41 = 30.0f;
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP - 10);
  EXPECT_EQ(b->GetHitCheck(), 1);
  EXPECT_EQ(b->m_pfnUpdate, KeepBullet);

  // And a point bullet whose sizes differ is still a point.
  m_fighters.Init();
  m_bullets.Init();
  f = Chara(1, 0.0f, 0.0f);
  b = Shot(0, 3.0f, 0.0f, 1.0f, 10);
  b->SetSize(0.5f)->SetLength(16.0f);
  Apply(b);
  b->m_matOld._41 = 0.0f;
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP);
}

// A beam made and grown before it was ever applied has the constructor's
// identity as its last placement: a character at the centre is not hit by
// a beam that is elsewhere.
TEST_F(BattleLogic, ABeamNotYetAppliedHitsNothing) {
  CBattleChara* f = Chara(1, 0.5f, 0.0f);
  CBullet* b = m_bullets.CreateBeforeEqual(1);
  b->m_pfnUpdate = [](CBullet* p) {
    p->AddCount();
    D3DXMatrixTranslation(&p->m_matWorld, 5.0f, 0.0f, 5.0f);
    p->m_fSize += 0.5f;
    return 0;
  };
  b->SetTeam(0)->SetHitRadius(1.0f)->SetDamage(10)->SetSize(0.0f)->SetLength(2.0f)->SetLine(1);
  g_BulletManager.Update(&m_bullets);
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP);

  // Applied by the draw, it hits where it was drawn.
  Apply(b);
  g_BulletManager.Update(&m_bullets);
  f->m_matWorld._41 = 5.0f;
  f->m_matWorld._43 = 5.0f;
  HitBullets();
  EXPECT_EQ(f->GetHP(), START_HP - 10);
}

TEST_F(BattleLogic, LasersTakeOneHitPointAndStop) {
  const struct {
    DWORD dwDamCnt;
    int nHitWaitBefore, nHitWait, nSound;
  } cases[] = {{0, 0, 1, SE_HIT2}, {0, 5, 1, SE_HIT2}, {9, 0, 60, SE_BOMB3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dwDamCnt);
    m_fighters.Init();
    m_lasers.Init();
    CBattleChara* f = Chara(1, 0.0f, 0.0f);
    f->SetDamCnt(c.dwDamCnt);
    // The laser test does not look at the hit wait.
    f->SetHitWait(c.nHitWaitBefore);
    CLaser* missed = Laser(0, 0.0f, 1.2f, 1.0f);
    CLaser* own = Laser(1, 0.0f, 0.0f, 1.0f);
    CLaser* second = Laser(0, 0.0f, 0.1f, 1.0f);
    CLaser* l = Laser(0, 0.5f, 0.0f, 1.0f);
    m_plays.Take();
    srand(11);
    HitCharasWithLasers(&m_fighters, &m_lasers, &g_GameState);
    // The heavy hit's at the character, the light one's at the laser.
    if (c.nHitWait == 60) {
      ExpectEffect(11, EFFECT_BIG_HIT, f->m_matWorld);
    } else {
      ExpectEffect(11, EFFECT_LASER_HIT, l->m_matWorld);
    }
    EXPECT_EQ(f->GetHP(), START_HP - 1);
    EXPECT_EQ(f->GetHitWait(), c.nHitWait);
    EXPECT_EQ(f->GetHitEnable(), 0);
    EXPECT_EQ(f->GetDamCnt(), c.dwDamCnt + 1);
    EXPECT_EQ(m_plays.Count(c.nSound), 1);
    EXPECT_EQ(l->m_fSpeed, 0.0f);
    EXPECT_EQ(l->GetAccel(), 0.0f);
    EXPECT_EQ(l->GetMaxSpeed(), 0.0f);
    EXPECT_EQ(l->m_bHitCheck, 0);
    for (CLaser* other : {missed, own, second}) {
      EXPECT_EQ(other->m_bHitCheck, 1);
      EXPECT_EQ(other->m_fSpeed, 0.5f);
    }
  }
}

TEST_F(BattleLogic, SmallEnemiesAreShotDownOneAFrame) {
  CEnemyList enemies;
  CSmallEnemy* near = enemies.CreateAfterEqual(1);
  CSmallEnemy* alsoNear = enemies.CreateAfterEqual(1);
  for (CSmallEnemy* e : {near, alsoNear}) {
    e->SetHP(10);
    e->SetHittable(1);
  }
  // Radius 0.5 and half a unit more: reached at 0.99, not at 1.0.
  CBullet* b = Shot(1, 0.99f, 0.0f, 0.5f, 1);
  b->SetLife(400);
  Shot(0, 1.0f, 0.0f, 0.5f, 1)->SetLife(400);
  m_plays.Take();
  HitEnemiesWithBullets(&enemies, &m_bullets, &g_GameState);
  EXPECT_EQ(enemies.m_pHead->m_pNext, alsoNear);  // the first went, the second waits
  EXPECT_EQ(b->GetHitCheck(), 0);
  EXPECT_EQ(b->GetCount(), 400);
  EXPECT_EQ(m_plays.Count(SE_HIT2), 1);

  CLaser* l = Laser(1, 0.0f, 1.4f, 1.0f);
  HitEnemiesWithLasers(&enemies, &m_lasers, &g_GameState);
  EXPECT_EQ(enemies.m_pHead->m_pNext->m_uKey, OBJLIST_TAIL_KEY);
  EXPECT_EQ(l->m_bHitCheck, 0);
  EXPECT_EQ(l->m_fSpeed, 0.0f);
  EXPECT_EQ(l->GetLifeTime(), 150);
}

// The whole frame on the game's own lists: what moves while the
// conversation runs, and when the hit tests take hit points.
class BattleFrame : public BattleLogic {
 protected:
  void SetUp() override {
    BattleLogic::SetUp();
    g_GameState.m_pBulletList = &g_BulletList;
    g_GameState.m_pLaserList = &g_LaserList;
    g_GameState.m_pPlayer = Add(1, 0);
    Add(2, 1);
    g_BattleStep = 0;
  }
  void TearDown() override {
    g_FighterList.Init();
    g_BulletList.Init();
    g_LaserList.Init();
    g_BattleStep = 0;
    g_FreeCamera = 0;
    g_CameraMode = 0;
    BattleLogic::TearDown();
  }
  CBattleChara* Add(DWORD uKey, int nTeam) {
    CBattleChara* p = g_FighterList.CreateAfterEqual(uKey);
    p->m_pState = &g_GameState;
    p->SetTeam(nTeam);
    p->SetHP(START_HP);
    p->SetHitEnable(1);
    p->m_nNowAct = 3;  // stands and fires nothing
    p->m_nWaite = 1000;
    p->m_pfnUpdate = FireByActionEx;
    return p;
  }
  static void Press(int nKey, bool bDown) { g_Keyboard.m_byKey[nKey] = bDown ? 0x80 : 0; }
  // One frame's logic; the keys move on as the keyboard's update moves them.
  static void Frame() {
    UpdateBattle();
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
  }
};

TEST_F(BattleFrame, TheConversationHoldsAllButThePlayerAndOnlyTheFightTakesHitPoints) {
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CBullet* b = g_BulletList.CreateBeforeEqual(1);
  b->m_pfnUpdate = KeepBullet;
  b->SetTeam(1)->SetHitRadius(0.5f)->SetDamage(5)->SetSize(1.0f)->SetLength(1.0f);
  b->SetRange(1000.0f, 1000.0f);

  g_GameState.SetMode(MODE_BATTLE_TALK);
  g_BattleStep = 1;
  const int nControl = pPlayer->GetControlCnt();
  UpdateBattle();
  EXPECT_EQ(pPlayer->GetControlCnt(), nControl + 1);
  EXPECT_EQ(b->GetCount(), 0);
  EXPECT_EQ(g_GameState.m_pEnemy, BattleOpponent());

  for (int nMode : {MODE_BATTLE_START, MODE_CONTINUE, MODE_BATTLE}) {
    g_BattleStep = 0;
    g_GameState.SetMode(nMode);
    UpdateBattle();
    EXPECT_EQ(pPlayer->GetHP(), nMode == MODE_BATTLE ? START_HP - 5 : START_HP) << nMode;
  }
  EXPECT_EQ(b->GetCount(), 3);
  EXPECT_NE(g_GameState.m_pEnemy, nullptr);
}

// The player's beam bursts are made by the weapon control and grown by the
// bullet pass before the hit tests of the same frame, not yet drawn: an
// opponent near the arena's centre is not hit by beams around a player
// far from it.
TEST_F(BattleFrame, FreshBeamBurstsDoNotHitAtTheCentre) {
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CBattleChara* pEnemy = BattleOpponent();
  g_GameState.SetMode(MODE_BATTLE);
  for (const auto& [nKey, fNear] : {std::pair{DIK_C, 0.9f}, std::pair{DIK_R, 2.4f}}) {
    SCOPED_TRACE(nKey);
    g_BulletList.Init();
    pPlayer->SetIdentity();
    pPlayer->Translate(-20.0f, 0.0f, -20.0f);
    pPlayer->StoreOldMatrix();
    pEnemy->SetIdentity();
    pEnemy->Translate(fNear, 0.0f, 0.0f);
    pEnemy->StoreOldMatrix();
    pEnemy->SetHP(START_HP);
    g_GameState.m_nBattleFrame = 100;  // R fires on multiples of 5
    Press(nKey, true);
    Frame();
    Press(nKey, false);
    Frame();
    ASSERT_GT(fight::Shots(g_BulletList).size(), 8u);
    EXPECT_EQ(pEnemy->GetHP(), START_HP);
    EXPECT_EQ(pEnemy->GetHitEnable(), 1);
  }
}

TEST_F(BattleFrame, DebugCamerasToggleAndTheFreeOneFollowsTheMouseAndKeys) {
  g_GameState.SetMode(MODE_BATTLE_START);
  Press(DIK_BACK, true);
  Frame();
  EXPECT_EQ(g_CameraMode, 1);
  Frame();  // held, not fresh
  EXPECT_EQ(g_CameraMode, 1);
  Press(DIK_BACK, false);
  Frame();
  Press(DIK_BACK, true);
  Frame();
  EXPECT_EQ(g_CameraMode, 0);

  // On: aimed from the eye at the origin, 45 degrees down along +z.
  g_App.m_vEye = D3DXVECTOR3(0.0f, 10.0f, -10.0f);
  Press(DIK_RSHIFT, true);
  Frame();
  EXPECT_EQ(g_FreeCamera, 1);
  EXPECT_EQ(g_BattleShiftLatch, 1);
  EXPECT_NEAR(g_BattlePitch, 45.0f, 1e-3f);
  EXPECT_NEAR(g_BattleYaw, 0.0f, 1e-3f);
  Press(DIK_RSHIFT, false);

  // Half a degree per pixel from the centre, truncated toward zero; the
  // cursor goes back to the centre.
  g_BattleYaw = 90.0f;
  g_BattlePitch = 79.0f;
  SetCursorPos(403, 309);
  Press(DIK_2, true);
  Frame();
  EXPECT_FLOAT_EQ(g_BattleYaw, 91.0f);
  EXPECT_FLOAT_EQ(g_BattlePitch, 80.0f);
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 400);
  EXPECT_EQ(pt.y, 300);
  // Forward at a yaw of 91 degrees is nearly +x.
  EXPECT_NEAR(g_App.m_vEye.x, 0.09f * std::cos(1.0f * 0.017453292f), 1e-5f);
  EXPECT_NEAR(g_App.m_vEye.z, -10.0f - 0.09f * std::sin(1.0f * 0.017453292f), 1e-5f);
  SetCursorPos(397, 300);
  Frame();
  EXPECT_FLOAT_EQ(g_BattleYaw, 90.0f);  // -3 / 2 is -1
  Press(DIK_2, false);

  // Off again, re-aimed, in degrees by the battle's own factor, a hair
  // off the front screens' one.
  Press(DIK_RSHIFT, true);
  Frame();
  EXPECT_EQ(g_FreeCamera, 0);
  float fPitch = 0.0f, fYaw = 0.0f;
  DirectionToAngles(g_App.m_vEye, D3DXVECTOR3(0.0f, 0.0f, 0.0f), &fPitch, &fYaw);
  ASSERT_NE(fYaw * 57.29578f, fYaw * 57.295776f);
  EXPECT_EQ(g_BattleYaw, fYaw * 57.29578f);
  EXPECT_EQ(g_BattlePitch, fPitch * 57.29578f);
  Frame();
  EXPECT_EQ(g_FreeCamera, 0);
  EXPECT_EQ(g_BattleShiftLatch, 0);
}

}  // namespace
