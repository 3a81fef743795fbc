// The action behaviours: which opponent patterns, effects and sounds each
// action and phase fires on which frames of the character's count, for the
// player's procedure and the opponent's, the one-shot actions passing on to
// action 3, and the phase steps as the fighter pass meets them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "game/fight_support.h"
#include "shot/cbulletmanager.h"

namespace {

// A call the behaviour is expected to make: an opponent pattern from the
// character, or an effect at the character (at the state's opponent for
// the power-up).
struct Call {
  enum Kind { kPattern, kEffect } kind;
  int nId;
};
Call Pattern(int n) { return {Call::kPattern, n}; }
Call Effect(int n) { return {Call::kEffect, n}; }

class Behaviours : public fight::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    m_pChara = m_fighters.CreateAfterEqual(2);
    m_pChara->m_pState = &g_GameState;
    m_pChara->SetTeam(1);
    m_pChara->Translate(3.0f, 0.0f, 4.0f);
    m_pChara->RotateY(30.0f);
    // The state's opponent stands elsewhere: the power-up shows there.
    m_pOpponent = m_fighters.CreateAfterEqual(3);
    m_pOpponent->Translate(-6.0f, 0.0f, 1.0f);
    g_GameState.m_pEnemy = m_pOpponent;
  }
  // The lists hold what the calls make from the same rand state.
  void Expect(const std::vector<Call>& calls, unsigned uSeed) {
    ExpectFired(uSeed, [&](CBulletList* pBullets, CLaserList* pLasers) {
      for (const Call& c : calls) {
        if (c.kind == Call::kPattern) {
          g_BulletManager.FireEnemyPattern(pBullets, pLasers, &m_pChara->m_matWorld, &g_GameState, c.nId);
        } else {
          const D3DXMATRIX* pAt = c.nId == EFFECT_POWER_UP ? &m_pOpponent->m_matWorld : &m_pChara->m_matWorld;
          g_BulletManager.SpawnEffect(pBullets, pLasers, pAt, &g_GameState, c.nId);
        }
      }
    });
  }

  CFighterList m_fighters;
  CBattleChara* m_pChara = nullptr;
  CBattleChara* m_pOpponent = nullptr;
};

TEST_F(Behaviours, EachActionFiresItsPatternsAndSoundsOnItsFrames) {
  const int kNoSound = -1;
  const struct {
    bool bEx;
    int nAct, nCount, nTurn;
    std::vector<Call> calls;
    int nSound;
    int nActAfter;
  } cases[] = {
      {false, 0, 20, 0, {Pattern(ESHOT_FAN6)}, SE_SHOT7, 0},
      {true, 0, 20, 0, {Pattern(ESHOT_FAN6)}, SE_SHOT7, 0},
      {true, 0, 21, 0, {}, kNoSound, 0},
      {true, 4, 9, 0, {Pattern(ESHOT_NONE)}, kNoSound, 4},
      {true, 4, 10, 0, {}, kNoSound, 4},
      {false, 5, 12, 0, {Pattern(ESHOT_TWIN)}, SE_SHOT7, 5},
      {true, 5, 9, 0, {Pattern(ESHOT_TWIN)}, kNoSound, 5},
      {true, 5, 10, 0, {}, kNoSound, 5},
      {false, 6, 7, 0, {Pattern(ESHOT_SPRAY)}, kNoSound, 6},
      {false, 7, 7, 0, {Pattern(ESHOT_LASER)}, kNoSound, 7},
      {true, 7, 7, 0, {Pattern(ESHOT_LASER)}, SE_SHOT4, 7},
      {false, 8, 0, 0, {Pattern(ESHOT_DOUBLE_RING)}, SE_SHOT7, 8},
      {false, 8, 65, 0, {}, kNoSound, 8},
      {false, 8, 66, 0, {Pattern(ESHOT_DOUBLE_RING)}, SE_SHOT7, 8},
      {true, 8, 30, 0, {Pattern(ESHOT_DOUBLE_RING)}, SE_SHOT4, 8},
      {true, 8, 31, 0, {}, kNoSound, 8},
      {true, 10, 7, 0, {Pattern(ESHOT_WALL_RING)}, SE_SHOT4, 3},
      {true, 10, 7, 39, {Pattern(ESHOT_WALL_RING)}, SE_SHOT4, 3},
      {true, 10, 7, 40, {}, kNoSound, 10},
      {false, 10, 7, 0, {}, kNoSound, 10},
      {true, 11, 7, 0, {Pattern(ESHOT_AIMED_RING)}, SE_SHOT4, 3},
      {true, 12, 7, 0, {Pattern(ESHOT_LASER_RING10)}, SE_SHOT4, 3},
      {true, 13, 7, 0, {Pattern(ESHOT_SPIN_LASER), Effect(EFFECT_FLASH)}, SE_SHOT4, 3},
      {true, 14, 7, 0, {Pattern(ESHOT_SPIN_LASERS)}, SE_SHOT4, 3},
      {false, 14, 7, 0, {}, kNoSound, 14},
      {true, 15, 40, 0, {Pattern(ESHOT_SPIRAL_LASERS)}, SE_SHOT4, 15},
      {true, 15, 41, 0, {}, kNoSound, 15},
      {true, ACT_CENTRE, 7, 50, {Pattern(ESHOT_WALL_RING)}, SE_SHOT4, 3},
      {false, ACT_CENTRE, 7, 0, {}, kNoSound, ACT_CENTRE},
      {true, 1, 0, 0, {}, kNoSound, 1},
      {true, 2, 0, 0, {}, kNoSound, 2},
      {true, 3, 0, 0, {}, kNoSound, 3},
      {true, 9, 0, 0, {}, kNoSound, 9},
      {true, ACT_NONE, 0, 0, {}, kNoSound, ACT_NONE},
      {true, 99, 0, 0, {}, kNoSound, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.bEx ? "FireByActionEx" : "FireByAction") << " action " << c.nAct
                                    << " count " << c.nCount << " turn " << c.nTurn);
    m_bullets.Init();
    m_lasers.Init();
    m_pChara->m_nNowAct = c.nAct;
    m_pChara->m_nCount = c.nCount;
    m_pChara->m_nTurn = c.nTurn;
    m_plays.Take();
    const unsigned uSeed = 1234u + c.nCount;
    srand(uSeed);
    EXPECT_EQ((c.bEx ? FireByActionEx : FireByAction)(m_pChara), 0);
    const auto plays = m_plays.Take();
    if (c.nSound == kNoSound) {
      EXPECT_TRUE(plays.empty());
    } else {
      ASSERT_EQ(plays.size(), 1u);
      EXPECT_EQ(plays[0].first, c.nSound);
      EXPECT_EQ(plays[0].second, VOLGROUP_SE);
    }
    EXPECT_EQ(m_pChara->m_nNowAct, c.nActAfter);
    Expect(c.calls, uSeed);
  }
}

TEST_F(Behaviours, PhaseStepsFireOnceEachAndOnlyTheOpponentsAnswersTheSecond) {
  const struct {
    bool bEx;
    int nPhase;
    std::vector<Call> calls;
    int nSound, nPhaseAfter;
  } cases[] = {
      {false, 1, {Pattern(ESHOT_BEAM_STORM), Effect(EFFECT_POWER_UP)}, SE_WING, 2},
      {true, 1, {Pattern(ESHOT_BEAM_STORM), Effect(EFFECT_POWER_UP)}, SE_WING, 2},
      {true, 3, {Pattern(ESHOT_UNDEFINED)}, -1, 4},
      {false, 3, {}, -1, 3},
      {true, 2, {}, -1, 2},
      {true, 4, {}, -1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.bEx ? "FireByActionEx" : "FireByAction") << " phase " << c.nPhase);
    m_bullets.Init();
    m_lasers.Init();
    m_pChara->m_nNowAct = 3;
    m_pChara->m_nPhase = c.nPhase;
    m_plays.Take();
    srand(99);
    (c.bEx ? FireByActionEx : FireByAction)(m_pChara);
    const auto plays = m_plays.Take();
    EXPECT_EQ(plays.size(), c.nSound < 0 ? 0u : 1u);
    if (!plays.empty()) {
      EXPECT_EQ(plays[0].first, c.nSound);
    }
    EXPECT_EQ(m_pChara->m_nPhase, c.nPhaseAfter);
    Expect(c.calls, 99);
  }
}

TEST_F(Behaviours, WithoutAnOpponentThePowerUpIsLeftOut) {
  // Gone (null), or a list sentinel left where it was.
  for (CBattleChara* pGone : {static_cast<CBattleChara*>(nullptr), m_fighters.m_pTail}) {
    m_bullets.Init();
    m_lasers.Init();
    g_GameState.m_pEnemy = pGone;
    m_pChara->m_nNowAct = 3;
    m_pChara->m_nPhase = 1;
    m_plays.Take();
    srand(3);
    FireByActionEx(m_pChara);
    EXPECT_EQ(m_plays.Count(SE_WING), 1);
    EXPECT_EQ(m_pChara->m_nPhase, 2);
    Expect({Pattern(ESHOT_BEAM_STORM)}, 3);
  }
}

TEST_F(Behaviours, TheRingActionFiresOnItsShareOfEvery120Frames) {
  // The player's procedure: 60 frames of every 120, and four of every five
  // of the other 60; the opponent's: every tenth.
  for (bool bEx : {false, true}) {
    SCOPED_TRACE(bEx);
    int nFired = 0;
    for (int n = 240; n < 360; n++) {
      m_bullets.Init();
      m_lasers.Init();
      m_pChara->m_nNowAct = 8;
      m_pChara->m_nCount = n;
      m_plays.Take();
      (bEx ? FireByActionEx : FireByAction)(m_pChara);
      nFired += m_plays.Count(bEx ? SE_SHOT4 : SE_SHOT7);
    }
    EXPECT_EQ(nFired, bEx ? 12 : 108);
  }
}

// Through the fighter pass: the behaviour runs before the decision routine,
// so the phase set by a routine is answered in the next frame, once; the
// routine of level 0 sets no phase.
TEST_F(Behaviours, AnOpponentEnteringTheMiddleBandPowersUpOnTheFrameAfter) {
  for (int nLevel : {0, 1, 3}) {
    SCOPED_TRACE(nLevel);
    m_bullets.Init();
    m_lasers.Init();
    g_GameState.SetMode(MODE_BATTLE);
    g_GameState.SetLevel(nLevel);
    m_pChara->m_pfnUpdate = FireByActionEx;
    m_pChara->m_nPhase = 0;
    m_pChara->SetHP(500);
    m_pChara->m_nNowAct = 3;
    m_pChara->m_nWaite = 1000;
    m_pOpponent->m_pState = nullptr;  // sits the passes out
    g_GameState.m_pPlayer = m_pOpponent;
    srand(7);
    std::vector<int> wings;
    for (int frame = 1; frame <= 5; frame++) {
      m_plays.Take();
      g_FighterManager.Update(&m_fighters);
      if (m_plays.Count(SE_WING)) wings.push_back(frame);
    }
    EXPECT_EQ(wings, nLevel == 0 ? std::vector<int>{} : std::vector<int>{2});
    EXPECT_EQ(m_pChara->m_nPhase, nLevel == 0 ? 0 : 2);
  }
}

}  // namespace
