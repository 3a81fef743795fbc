// The shared game-state record: its starting values and the title index's
// memory of the previous value.
#include <gtest/gtest.h>

#include <new>

#include "app/cgamestate.h"

namespace {

TEST(GameState, StartsAsABattleFromTheTitleExpects) {
  // Filled with garbage first, so that only what the constructor sets
  // passes (a global starts zeroed; a record on the heap does not).
  alignas(CGameState) unsigned char storage[sizeof(CGameState)];
  for (unsigned char& b : storage) b = 0xA5;
  CGameState* s = new (storage) CGameState;

  EXPECT_EQ(s->GetMode(), MODE_NONE);
  EXPECT_EQ(s->GetBackMode(), 0);
  EXPECT_EQ(s->GetBattleFrame(), 0u);
  EXPECT_EQ(s->GetChoice(), 0);
  EXPECT_EQ(s->GetLevel(), 3);
  EXPECT_EQ(s->GetTitleMode(), -2);
  EXPECT_EQ(s->GetMyType(), 0);
  EXPECT_EQ(s->GetShotMode(), 1);
  EXPECT_EQ(s->m_nCharaCount, 0);
  EXPECT_EQ(s->m_nEnemyCount, 0);
  EXPECT_EQ(s->m_pPlayer, nullptr);
  EXPECT_EQ(s->m_pEnemy, nullptr);
  EXPECT_EQ(s->m_pBulletManager, nullptr);
  EXPECT_EQ(s->m_pBulletList, nullptr);
  EXPECT_EQ(s->m_pLaserList, nullptr);
  const D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(D3DXMATRIX(s->m_matView), zero);
  EXPECT_EQ(D3DXMATRIX(s->m_matProj), zero);

  // The embedded objects are built with their own constructors.
  EXPECT_EQ(s->m_Emitter.GetGroup(), PGROUP_MAIN);
  EXPECT_EQ(s->m_Emitter.m_pOwner, nullptr);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (const CObject3D& o : s->m_HitObj) {
    EXPECT_EQ(D3DXMATRIX(o.m_matWorld), identity);
    EXPECT_EQ(o.m_pMesh, nullptr);
  }
  for (const CStageObject& o : s->m_StageObj) EXPECT_EQ(D3DXMATRIX(o.m_matWorld), identity);
  s->~CGameState();
}

TEST(GameState, TitleModeKeepsOnlyTheLastPreviousValue) {
  CGameState s;
  s.SetTitleMode(0);
  s.SetTitleMode(2);
  EXPECT_EQ(s.GetTitleMode(), 2);
  EXPECT_EQ(s.m_nOldTitleMode, 0);
}

}  // namespace
