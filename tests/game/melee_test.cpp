// The melee test of the battle's draw pass: the blade box on the player's
// posed hand against the opponent's body box, inside the attack windows and
// the reach, with the damage of each attack kind. The test characters hold
// the hand 1 above their feet, so the blade's box lies 2.6 to 3.0 ahead of
// the player, and the body box is 0.5 wide on each side.
#include <gtest/gtest.h>

#include "game/battle_support.h"
#include "scene/battledraw.h"

namespace {

using namespace battletest;

class MeleeTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    StartBattle();
  }
  // The opponent ready to be struck, the player at the origin facing +z
  // with its attack in force.
  static void Arrange(int nKind, DWORD dwWait, float fEnemyX, float fEnemyZ) {
    Place(Player(), 0, 0);
    Place(Enemy(), fEnemyX, fEnemyZ, 180.0f);
    Enemy()->SetHP(1000);
    Enemy()->SetHitWait(0);
    Enemy()->SetHitEnable(1);
    Enemy()->SetDamCnt(0);
    Enemy()->SetMeleeHit(0);
    Player()->SetAttckFalg(nKind);
    Player()->SetActionWait(dwWait);
  }
  static void Draw() {
    g_Direct3D.m_pDevice->BeginScene();
    DrawBattle();
    g_Direct3D.m_pDevice->EndScene();
  }
};

TEST_F(MeleeTest, EachKindLandsInsideItsWindowWithItsDamage) {
  struct Case {
    int nKind;
    DWORD dwWait;
    float fX, fZ;
    int nShotMode;
    int nLoss;  // 0: no hit
    DWORD dwDamCnt = 0;
    int nHitWait = 0;
  } cases[] = {
      {ATTACK_HEAVY, 20, 0, 3.0f, 0, 50, 80, 60},
      {ATTACK_HEAVY, 20, 0, 3.0f, 1, 10, 80, 60},
      {ATTACK_HEAVY, 11, 0, 3.0f, 0, 50, 80, 60},
      {ATTACK_HEAVY, 32, 0, 3.0f, 0, 50, 80, 60},
      {ATTACK_HEAVY, 33, 0, 3.0f, 0, 0},
      {ATTACK_HEAVY, 40, 0, 3.0f, 0, 0},
      {ATTACK_LIGHT2, 40, 0, 3.0f, 0, 1, 0, 0},
      {ATTACK_LIGHT2, 52, 0, 3.0f, 1, 1, 0, 0},
      {ATTACK_LIGHT2, 53, 0, 3.0f, 0, 0},
      {ATTACK_LIGHT1, 11, 0, 3.0f, 0, 1, 0, 0},
      {ATTACK_LIGHT1, 32, 0, 3.0f, 0, 1, 0, 0},
      {ATTACK_LIGHT1, 10, 0, 3.0f, 0, 0},
      {ATTACK_LIGHT1, 33, 0, 3.0f, 0, 0},
      {ATTACK_NONE, 20, 0, 3.0f, 0, 0},
      // The boxes decide, not the characters: an opponent the player stands
      // on is beyond the blade's reach, one 5 ahead short of it, one beside
      // the blade missed.
      {ATTACK_HEAVY, 20, 0, 1.0f, 0, 0},
      {ATTACK_HEAVY, 20, 0, 5.0f, 0, 0},
      {ATTACK_HEAVY, 20, 1.0f, 3.0f, 0, 0},
      {ATTACK_HEAVY, 20, 0.4f, 2.2f, 0, 50, 80, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nKind << " " << c.dwWait << " (" << c.fX << ", " << c.fZ << ")");
    g_GameState.SetShotMode(c.nShotMode);
    Arrange(c.nKind, c.dwWait, c.fX, c.fZ);
    Draw();
    EXPECT_EQ(1000 - Enemy()->GetHP(), c.nLoss);
    EXPECT_EQ(Enemy()->GetMeleeHit(), 0);
    if (c.nLoss == 0) {
      EXPECT_EQ(Player()->GetAttckFalg(), c.nKind);
      EXPECT_EQ(Enemy()->GetHitEnable(), 1);
      continue;
    }
    EXPECT_EQ(Enemy()->GetDamCnt(), c.dwDamCnt);
    EXPECT_EQ(Enemy()->GetHitWait(), c.nHitWait);
    EXPECT_EQ(Enemy()->GetHitEnable(), 0);
    EXPECT_EQ(Player()->GetAttckFalg(), ATTACK_NONE);
    // The knock-back runs along the player's facing, at height 0.
    EXPECT_EQ(Enemy()->m_matHit._33, 1.0f);
    EXPECT_EQ(Enemy()->m_matHit._42, 0.0f);
  }
}

TEST_F(MeleeTest, ReachEndsBelowSixAndAHalf) {
  // Boxes long enough to meet at any distance: the reach alone decides.
  for (COBB& box : g_HitBoxes) box.m_vHalfSize = D3DXVECTOR3(60, 60, 60);
  for (float fZ : {6.4f, 6.5f}) {
    Arrange(ATTACK_LIGHT1, 20, 0, fZ);
    Draw();
    EXPECT_EQ(1000 - Enemy()->GetHP(), fZ < 6.5f ? 1 : 0) << fZ;
  }
}

TEST_F(MeleeTest, AnOpponentStillHitCannotBeStruck) {
  Arrange(ATTACK_HEAVY, 20, 0, 3.0f);
  Enemy()->SetHitWait(5);
  Enemy()->SetMeleeHit(1);
  Draw();
  EXPECT_EQ(Enemy()->GetHP(), 1000);
  EXPECT_EQ(Enemy()->GetMeleeHit(), 0);
  EXPECT_EQ(Player()->GetAttckFalg(), ATTACK_HEAVY);
}

// The blade follows the hand as this frame posed it, not as the last frame
// left it: a step into reach lands at once, a step out of it misses at once.
TEST_F(MeleeTest, TheBladeFollowsTheHandPosedThisFrame) {
  for (const auto& [fFrom, fTo, nLoss] : {std::tuple{-2.0f, 0.0f, 50}, std::tuple{0.0f, -2.0f, 0}}) {
    SCOPED_TRACE(fFrom);
    Arrange(ATTACK_NONE, 0, 0, 3.0f);
    Place(Player(), 0, fFrom);
    Draw();  // poses the hand at fFrom
    Arrange(ATTACK_HEAVY, 20, 0, 3.0f);
    Place(Player(), 0, fTo);
    Draw();
    EXPECT_EQ(1000 - Enemy()->GetHP(), nLoss);
  }
}

}  // namespace
