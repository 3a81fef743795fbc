// The frame's state digest: the step that ran and the mode in plain words,
// the same line for the same state, and a change wherever the state or an
// object list changes.
#include <gtest/gtest.h>

#include <statedigest.h>
#include <stdlib.h>

#include <string>

#include "app/digest.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "chara/csmallenemy.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/title.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

namespace {

TEST(Digest, TheLineNamesTheStepAndFollowsTheState) {
  g_ParticleList.Init();
  const std::string before = DigestLine(TitleMain);
  EXPECT_EQ(before.rfind("TitleMain mode=", 0), 0u) << before;
  EXPECT_NE(before.find(" particles=0/"), std::string::npos) << before;
  EXPECT_EQ(DigestLine(TitleMain), before);  // reading changes nothing
  EXPECT_NE(DigestLine(TitleInit), before);

  // A particle appears, then moves: each shows in the particles' section.
  CParticle* p = g_ParticleList.CreateBeforeEqual(1);
  ASSERT_NE(p, nullptr);
  const std::string one = DigestLine(TitleMain);
  EXPECT_NE(one.find(" particles=1/"), std::string::npos) << one;
  p->m_matWorld._41 += 0.5f;
  EXPECT_NE(DigestLine(TitleMain), one);
  g_ParticleList.Delete(p);
  EXPECT_EQ(DigestLine(TitleMain), before);

  // The mode and the generator state are parts of the line.
  const int mode = g_GameState.GetMode();
  g_GameState.SetMode(MODE_BATTLE);
  EXPECT_NE(DigestLine(TitleMain).find(" mode=15 "), std::string::npos);
  g_GameState.SetMode(mode);
  const DWORD seed = StateDigestRandState();
  rand();
  EXPECT_NE(DigestLine(TitleMain), before);
  srand(seed);
  EXPECT_EQ(DigestLine(TitleMain), before);
}

TEST(Digest, TheFightShowsInPlainFigures) {
  g_FighterList.Init();
  g_BulletList.Init();
  g_LaserList.Init();
  EXPECT_NE(DigestLine(TitleMain).find(" hp=- armed=0,0/0,0"), std::string::npos);
  g_FighterList.CreateAfterEqual(1)->SetHP(1000);
  g_FighterList.CreateAfterEqual(2)->SetHP(-5);
  // Only what can hit counts: a hit check and a radius.
  CBullet* b = g_BulletList.CreateBeforeEqual(1);
  b->SetTeam(1)->SetHitRadius(0.5f);
  g_BulletList.CreateBeforeEqual(1)->SetTeam(1)->SetHitRadius(0.5f)->SetHitCheck(0);
  g_BulletList.CreateBeforeEqual(1)->SetTeam(0);
  CLaser* l = g_LaserList.CreateBeforeEqual(1);
  l->SetHitCheck(1);
  l->SetHitRadius(1.0f);
  const std::string line = DigestLine(TitleMain);
  EXPECT_NE(line.find(" hp=1000,-5 armed=0,1/1,0"), std::string::npos) << line;
  g_FighterList.Init();
  g_BulletList.Init();
  g_LaserList.Init();
}

TEST(Digest, TheSmallEnemiesAndTheTrailFramesHaveTheirSections) {
  const std::string before = DigestLine(BattleMain);
  EXPECT_NE(before.find(" enemies=0/"), std::string::npos) << before;
  CSmallEnemy* e = g_EnemyList.CreateAfterEqual(1);
  ASSERT_NE(e, nullptr);
  const std::string one = DigestLine(BattleMain);
  EXPECT_NE(one.find(" enemies=1/"), std::string::npos) << one;
  e->m_nTurn = 5;
  EXPECT_NE(DigestLine(BattleMain), one);
  g_EnemyList.Delete(e);
  EXPECT_EQ(DigestLine(BattleMain), before);

  // The newest hand matrix sits in the head sentinel, the older ones in the frames.
  g_TrailFrames.Init();
  for (int i = 0; i < 9; i++) g_TrailFrames.CreateAfterEqual(1);
  const std::string nine = DigestLine(BattleMain);
  EXPECT_NE(nine.find(" trail=9/"), std::string::npos) << nine;
  g_TrailFrames.m_pHead->m_matOld._41 = 1.0f;
  const std::string newest = DigestLine(BattleMain);
  EXPECT_NE(newest, nine);
  g_TrailFrames.m_pTail->m_pPrev->m_matOld._43 = 1.0f;
  EXPECT_NE(DigestLine(BattleMain), newest);
  g_TrailFrames.Init();
}

}  // namespace
