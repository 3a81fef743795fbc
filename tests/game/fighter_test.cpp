// The fighters: what construction leaves, the opponent's decision routines
// (their random draws against a seeded rand, the arena, the wall and damage
// reactions, the facing), and the fighter pass with its knock-back,
// push-apart, hit waits, knock-down sequence and removals.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"
#include "lib/cstaticmesh.h"
#include "platform/d3d9_test_device.h"
#include "support/scratch_dir.h"

namespace {

const int kSetCount = 33;

// A controller with animation sets named "0" to "32" at those indices, so
// the characters' cross-fades can be watched track by track.
ID3DXAnimationController* MakeController() {
  ID3DXAnimationController* c = nullptr;
  EXPECT_EQ(S_OK, D3DXCreateAnimationController(1, kSetCount, 2, 64, &c));
  for (int i = 0; i < kSetCount; i++) {
    char szName[8];
    snprintf(szName, sizeof szName, "%d", i);
    ID3DXKeyframedAnimationSet* s = nullptr;
    EXPECT_EQ(S_OK, D3DXCreateKeyframedAnimationSet(szName, 1.0, D3DXPLAY_LOOP, 0, 0, nullptr, &s));
    EXPECT_EQ(S_OK, c->RegisterAnimationSet(s));
    s->Release();
  }
  return c;
}

// The set on a track, -1 for none.
int TrackSet(CFighter& f, DWORD dwTrack) {
  ID3DXAnimationSet* s = nullptr;
  if (FAILED(f.m_pAnimController->GetTrackAnimationSet(dwTrack, &s)) || !s) return -1;
  const int n = atoi(s->GetName());
  s->Release();
  return n;
}
int CurrentSet(CFighter& f) { return TrackSet(f, f.m_dwCurTrack); }
D3DXTRACK_DESC Track(CFighter& f, DWORD dwTrack) {
  D3DXTRACK_DESC d{};
  f.m_pAnimController->GetTrackDesc(dwTrack, &d);
  return d;
}

// What the draw pass does to a character between two logic frames.
void DrawFrame(CFighter& f) {
  if (f.m_pAnimController) {
    f.m_pAnimController->ResetTime();
    f.m_pAnimController->AdvanceTime(0.02, nullptr);
  }
  f.StoreOldMatrix();
}

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
float Length(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }
// Heading in degrees of a matrix's Z axis, 0 along +z, 90 along +x.
float Heading(const D3DXMATRIX& m) { return atan2f(m._31, m._33) * 57.295776f; }

void Place(CFighter& f, float x, float y, float z, float fHeading = 0) {
  D3DXMatrixRotationY(&f.m_matWorld, fHeading * 0.017453292f);
  f.m_matWorld._41 = x;
  f.m_matWorld._42 = y;
  f.m_matWorld._43 = z;
  f.StoreOldMatrix();
}

// As a battle sets a character up, with a controller on its first set.
void SetUp(CBattleChara* p, CGameState* pState) {
  p->m_pState = pState;
  p->m_nHP = START_HP;
  p->m_bHitEnable = 1;
  p->m_bActive = 1;
  p->m_pAnimController = MakeController();
  p->SetAnimation(0, 0);
  p->m_pAnimController->SetTrackEnable(0, TRUE);
}

// An opponent and a player in a state of their own.
struct Duel {
  Duel() {
    state.m_pPlayer = &player;
    state.SetMode(MODE_BATTLE);
    state.m_nBattleFrame = 1;
    SetUp(&enemy, &state);
    SetUp(&player, &state);
    enemy.m_nTeam = 1;
    enemy.m_nNowAct = ACT_RETURN;
    Place(enemy, 0, 0, 15);
    Place(player, 0, 0, -15);
  }
  CGameState state;
  CBattleChara enemy;
  CBattleChara player;
};

using Routine = void (CFighter::*)();

}  // namespace

TEST(Fighter, ConstructionLeavesEveryFieldSetWhateverTheMemoryHeld) {
  alignas(CBattleChara) unsigned char buffer[sizeof(CBattleChara)];
  memset(buffer, 0xFF, sizeof buffer);  // a float of all ones is a NaN
  CBattleChara* p = new (buffer) CBattleChara;
  EXPECT_EQ(p->GetSpeedRight(), 0.0f);
  EXPECT_EQ(p->GetSpeedUp(), 0.0f);
  EXPECT_EQ(p->GetSpeedDown(), 0.0f);
  EXPECT_EQ(p->GetSpeedLeft(), 0.0f);
  EXPECT_EQ(p->m_nTurn, 0);
  EXPECT_EQ(p->GetAnimeCnt(), 0);
  EXPECT_EQ(p->GetAnima(), ANIME_NEUTRAL);
  EXPECT_EQ(p->GetAnimeSpeed(), 1.0f);
  EXPECT_EQ(p->GetDamLimit(), 9u);
  EXPECT_EQ(p->GetHitWait(), 0);
  EXPECT_EQ(p->GetCount(), 0);
  EXPECT_EQ(p->GetPhase(), 0);
  for (int s = 0; s < WEAPON_SLOT_COUNT; s++) {
    ASSERT_EQ(p->GetWeaponActive(s), 0) << s;
    ASSERT_EQ(p->GetWeaponCount(s), 0) << s;
  }
  EXPECT_EQ(p->GetMaxSpeed(), 0.5f);
  EXPECT_EQ(p->m_fDashFactor, 1.0f);
  EXPECT_EQ(p->GetAttckFalg(), ATTACK_NONE);
  EXPECT_STREQ(p->m_pszHandBone, "HandEnd_Right_Joint");
  for (int i = 0; i < CHARA_KEY_COUNT; i++) ASSERT_EQ(p->GetKey(i), 0) << i;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(D3DXMATRIX(p->m_matHit), identity);
  EXPECT_EQ(p->m_aTrailFrame[9].m_matOld, identity);
  EXPECT_EQ(p->m_vHistory[100], D3DXVECTOR3(0, 0, 0));
  // The slot table: three columns, counted one at a time; bad slots ignored.
  p->SetWeaponCount(100, 5);
  EXPECT_EQ(p->AddWeaponCount(100), 6);
  EXPECT_EQ(p->AddWeaponCount(WEAPON_SLOT_COUNT), 0);
  EXPECT_EQ(p->GetWeaponActive(-1), 0);
  p->~CBattleChara();
}

// One call of each routine with a wait of 0 draws an action and its wait,
// then whatever the drawn row asks for, in that order and from those ranges.
TEST(FighterThink, DrawsItsActionAndWaitInTheOrderAndRangesOfItsTable) {
  enum { HIGH, MIDDLE, LAST };
  struct Case {
    const char* pszName;
    Routine pfn;
    int nHP;
    int nBand;
    int nRange;
    int nPhaseAfter;  // from phase 0 (2 for the last band)
  } cases[] = {
      {"level 3, 1000", &CFighter::ThinkLevel3, 1000, HIGH, 16, 0},
      {"level 3, 501", &CFighter::ThinkLevel3, 501, HIGH, 16, 0},
      {"level 3, 500", &CFighter::ThinkLevel3, 500, MIDDLE, 13, 1},
      {"level 3, 101", &CFighter::ThinkLevel3, 101, MIDDLE, 13, 1},
      {"level 3, 100", &CFighter::ThinkLevel3, 100, LAST, 16, 3},
      {"think", &CFighter::Think, 1000, HIGH, 16, 0},
      {"spare", &CFighter::ThinkSpare, 300, MIDDLE, 13, 1},
      {"level 1, 1000", &CFighter::ThinkLevel1, 1000, HIGH, 9, 0},
      {"level 1, 300", &CFighter::ThinkLevel1, 300, MIDDLE, 13, 1},
      {"level 1, 1", &CFighter::ThinkLevel1, 1, LAST, 16, 3},
      {"level 0, 1000", &CFighter::ThinkLevel0, 1000, HIGH, 4, 0},
      {"level 0, 300", &CFighter::ThinkLevel0, 300, MIDDLE, 4, 0},
      {"level 0, 50", &CFighter::ThinkLevel0, 50, LAST, 4, 2},
  };
  for (const Case& c : cases) {
    std::set<int> drawn;
    for (unsigned seed = 1; seed <= 200; seed++) {
      Duel d;
      CBattleChara& f = d.enemy;
      f.m_nHP = c.nHP;
      f.m_nPhase = c.nBand == LAST ? 2 : 0;
      f.m_nNowAct = 7;  // recorded as the previous action in the first band only
      f.m_nPrevAct = 0;
      // The table, replayed from the same seed.
      srand(seed);
      const int nDrawn = rand() % c.nRange;
      int nAct = nDrawn, nWait = rand() % 241 + 60, nSet = -1;
      float fSpeed = 1.0f;
      switch (nDrawn) {
        case 0:
          nSet = ANIME_SHOOT;
          nWait = rand() % 141 + 60;
          break;
        case 1:
          nAct = c.nBand == LAST ? 5 : 0;
          nWait = 0;
          break;
        case 2:
        case 4:
        case 9:
          nSet = ANIME_READY;
          if (nDrawn == 9) nWait = rand() % 180 + 50;
          break;
        case 3:
          nSet = ANIME_NEUTRAL;
          nWait = rand() % 60;
          break;
        case 5:
          nSet = ANIME_BARRAGE;
          fSpeed = 0.4f;
          nWait = c.nBand == MIDDLE ? rand() % 180 + 5 : 180;
          break;
        default:
          nSet = ANIME_BARRAGE;
          nWait = rand() % 180 + 50;
          break;
      }
      const int nNext = rand();

      srand(seed);
      (f.*c.pfn)();
      drawn.insert(nDrawn);
      ASSERT_EQ(f.m_nNowAct, nAct) << c.pszName << " seed " << seed;
      ASSERT_EQ(f.m_nWaite, nWait) << c.pszName << " seed " << seed << " action " << nDrawn;
      ASSERT_EQ(rand(), nNext) << c.pszName << " seed " << seed << ": another number of draws";
      EXPECT_EQ(f.m_nPrevAct, c.nBand == HIGH ? 7 : 0) << c.pszName;
      EXPECT_EQ(f.m_nPhase, c.nPhaseAfter) << c.pszName;
      if (nSet >= 0) {
        ASSERT_EQ(CurrentSet(f), nSet) << c.pszName << " action " << nDrawn;
        EXPECT_EQ(Track(f, f.m_dwCurTrack).Enable, TRUE);
        // Speed and weight arrive together, 12.5 or 25 frames on.
        for (int i = 0; i < 26; i++) DrawFrame(f);
        EXPECT_NEAR(Track(f, f.m_dwCurTrack).Speed, fSpeed, 1e-5) << c.pszName << " action " << nDrawn;
      } else {
        EXPECT_EQ(CurrentSet(f), 0) << c.pszName << " action " << nDrawn;
      }
    }
    EXPECT_EQ(int(drawn.size()), c.nRange) << c.pszName;
    EXPECT_EQ(*drawn.rbegin(), c.nRange - 1) << c.pszName;
  }
}

TEST(FighterThink, MiddleBandBarrageAfterAFirstBandBarrageGetsNoWait) {
  for (unsigned seed = 1; seed <= 200; seed++) {
    srand(seed);
    if (rand() % 13 != 5) continue;
    Duel d;
    d.enemy.m_nHP = 300;
    d.enemy.m_nPrevAct = 5;
    srand(seed);
    d.enemy.ThinkLevel3();
    EXPECT_EQ(d.enemy.m_nNowAct, 5);
    EXPECT_EQ(d.enemy.m_nWaite, 0);
    return;
  }
  FAIL() << "no seed draws 5";
}

TEST(FighterThink, WaitsWithoutDrawingAndStopsAtZeroHitPoints) {
  Duel d;
  CBattleChara& f = d.enemy;
  f.m_nWaite = 5;
  f.m_nNowAct = 4;
  srand(7);
  const int nFirst = rand();
  srand(7);
  f.ThinkLevel3();
  EXPECT_EQ(f.m_nWaite, 4);
  EXPECT_EQ(f.m_nNowAct, 4);
  EXPECT_EQ(rand(), nFirst);
  // Action 4 walks 0.4 a frame along its own Z in the first band.
  EXPECT_NEAR(Pos(f.m_matWorld).z, 15.4f, 1e-5);

  for (int nHP : {0, -5}) {
    Duel dead;
    dead.enemy.m_nHP = nHP;
    dead.enemy.m_nWaite = 3;
    dead.enemy.m_matWorld._41 = 1;
    const D3DXMATRIX before = dead.enemy.m_matWorld;
    dead.enemy.ThinkLevel3();
    EXPECT_EQ(dead.enemy.m_nWaite, 3) << nHP;
    EXPECT_EQ(dead.enemy.m_matWorld, before) << nHP;
  }
}

TEST(FighterThink, ActionsOfTheCentreEndWhereThePartSays) {
  struct Case {
    int nHP;
    int nAct;
    float fZ;
    int nActAfter;
  } cases[] = {
      {1000, ACT_RETURN, 9.0f, 1}, {1000, ACT_RETURN, 9.5f, ACT_RETURN}, {300, ACT_RETURN, 8.0f, 1},
      {50, ACT_RETURN, 8.0f, 1},   {1000, 9, 4.9f, ACT_CENTRE},          {1000, 9, 5.0f, 9},
      {300, 9, 1.0f, 9},
  };
  for (const Case& c : cases) {
    Duel d;
    d.enemy.m_nHP = c.nHP;
    d.enemy.m_nNowAct = c.nAct;
    d.enemy.m_nWaite = 10;
    Place(d.enemy, 0, 0, c.fZ);
    d.enemy.ThinkLevel3();
    EXPECT_EQ(d.enemy.m_nNowAct, c.nActAfter) << c.nHP << " " << c.nAct << " at " << c.fZ;
  }
}

// Facing the player at right angles: the routine turns by its limit.
TEST(FighterThink, TurnsTowardThePlayerByTheLimitOfTheBandAndAction) {
  struct Case {
    int nHP;
    int nAct;
    int nWait;
    float fTurn;  // degrees toward the player (at +x)
  } cases[] = {
      {1000, 0, 10, 5},   {1000, 4, 10, 5}, {1000, 5, 10, 5}, {1000, 6, 10, 90}, {1000, 6, 3, 5},
      {1000, 13, 10, 90}, {1000, 3, 10, 0}, {300, 0, 10, 5},  {300, 6, 10, 0},   {300, 13, 10, 0},
      {50, 13, 10, 90},   {50, 5, 10, 5},   {50, 7, 10, 0},
  };
  for (const Case& c : cases) {
    Duel d;
    d.enemy.m_nHP = c.nHP;
    d.enemy.m_nNowAct = c.nAct;
    d.enemy.m_nWaite = c.nWait + 1;  // counted down before the facing
    Place(d.enemy, 0, 0, 0);
    Place(d.player, 1000, 0, 0);
    d.enemy.ThinkLevel3();
    // Within what the step forward leaves of a right angle.
    EXPECT_NEAR(Heading(d.enemy.m_matWorld), c.fTurn, 0.05) << c.nHP << " action " << c.nAct;
  }
  // Action 9 of the first band turns toward the centre instead, at most 90.
  Duel d;
  d.enemy.m_nNowAct = 9;
  d.enemy.m_nWaite = 10;
  Place(d.enemy, 10, 0, 0);
  d.enemy.ThinkLevel3();
  EXPECT_NEAR(Heading(d.enemy.m_matWorld), -90.0f, 0.05);
}

TEST(FighterThink, TheArenaPullsBackAtTwentyThreeKeepingTheHeightOnlyBelowTheFirstBand) {
  struct Case {
    int nHP;
    float fY;
  } cases[] = {{1000, 0.0f}, {300, 2.0f}, {50, 2.0f}};
  for (const Case& c : cases) {
    Duel d;
    CBattleChara& f = d.enemy;
    f.m_nHP = c.nHP;
    f.m_nNowAct = 7;  // stands: no reaction, no turn
    f.m_nWaite = 10;
    Place(f, 0, 2, 25);
    f.ThinkLevel3();
    // Moved in along the line to the centre until 23 from it.
    EXPECT_NEAR(Pos(f.m_matOld).z, 25 * 23 / sqrtf(25 * 25 + 2 * 2), 1e-4) << c.nHP;
    EXPECT_EQ(Pos(f.m_matOld).y, c.fY) << c.nHP;
    EXPECT_EQ(Pos(f.m_matWorld), Pos(f.m_matOld)) << c.nHP;
    // The facing is kept.
    EXPECT_NEAR(Heading(f.m_matWorld), 0.0f, 1e-3) << c.nHP;
  }
}

// Facing straight away from the centre, the centre exactly behind (the
// start diagonal's opponent walking out): the full turn of the pull-back
// goes about the own Y axis, so it comes back onto the wall in every band
// and stays there, instead of being pushed out a little more each frame.
TEST(FighterThink, FacingAwayFromTheCentreItIsPulledBackToo) {
  for (int nHP : {1000, 300, 50}) {
    Duel d;
    CBattleChara& f = d.enemy;
    f.m_nHP = nHP;
    f.m_nNowAct = 7;  // stands: no reaction, no turn
    f.m_nWaite = 100;
    Place(f, 0, 0, 30);
    for (int n = 0; n < 5; n++) {
      f.ThinkLevel3();
      EXPECT_NEAR(Pos(f.m_matOld).z, ARENA_RADIUS, 1e-4) << nHP << ", frame " << n;
      EXPECT_NEAR(Pos(f.m_matOld).x, 0.0f, 1e-4) << nHP << ", frame " << n;
      EXPECT_NEAR(Heading(f.m_matWorld), 0.0f, 1e-3) << nHP;
      DrawFrame(f);
    }
  }
}

TEST(FighterThink, NeverLeavesTheArenaInALongFight) {
  Duel d;
  CBattleChara& f = d.enemy;
  Place(d.player, -15, 0, -15);
  srand(1);
  float fFarthest = 0;
  for (int n = 0; n < 6000; n++) {
    // Through all three bands, the routine's only exits from standing still.
    f.m_nHP = n < 2000 ? 1000 : n < 4000 ? 300 : 50;
    // The player circles, so that the opponent follows it to the wall.
    Place(d.player, 22 * cosf(n * 0.01f), 0, 22 * sinf(n * 0.01f));
    f.ThinkLevel3();
    const float fDist = Length(Pos(f.m_matWorld));
    fFarthest = std::max(fFarthest, fDist);
    // Pulled back to the wall from where this frame's step would take it,
    // then stepped once more: at most two steps of action 9 outside.
    ASSERT_LE(fDist, ARENA_RADIUS + 2 * 0.8f + 1e-3) << "frame " << n;
    DrawFrame(f);
  }
  EXPECT_GT(fFarthest, ARENA_RADIUS - 1.0f);  // it did reach the wall
}

// At the wall: the reaction's numbers are drawn as the band's row says.
TEST(FighterThink, WallReactionsDrawAndSetAsTheirBandSays) {
  enum { HIGH, MIDDLE, LAST };
  struct Case {
    int nHP;
    int nBand;
    int nAct;
  } cases[] = {{1000, HIGH, 4},       {1000, HIGH, ACT_RETURN},  {1000, HIGH, 7},
               {300, MIDDLE, 4},      {300, MIDDLE, ACT_RETURN}, {50, LAST, 4},
               {50, LAST, ACT_RETURN}};
  for (const Case& c : cases) {
    std::set<int> outcomes;
    for (unsigned seed = 1; seed <= 60; seed++) {
      srand(seed);
      int nAct = c.nAct, nWait = 9, nSet = 0;
      if (c.nBand == HIGH) {
        const int r = rand() % 5;
        if (c.nAct == 4 && r == 2) {
          nAct = 0;
          nWait = rand() % 80 + 40;
        } else if (c.nAct == 4 && r == 1) {
          nAct = 5;
          nWait = 80;
          nSet = ANIME_BARRAGE;
        } else if (c.nAct == ACT_RETURN) {
          nAct = (r == 0 || r == 2) ? 6 : r == 1 ? 5 : 15;
          if (nAct != 15) nSet = ANIME_BARRAGE;
          nWait = rand() % 79 + 50;
        }
      } else if (c.nAct == 4) {
        const int r = rand() % 4;
        if (r == 2 || r == 1) {
          nAct = r == 2 ? 0 : 5;
          nWait = rand() % 80 + 40;
        }
      } else if (c.nBand == LAST && c.nAct == ACT_RETURN) {
        nAct = 5;
        nWait = rand() % 80 + 40;
      }
      const int nNext = rand();

      Duel d;
      d.enemy.m_nHP = c.nHP;
      d.enemy.m_nNowAct = c.nAct;
      d.enemy.m_nWaite = 10;
      Place(d.enemy, 0, 0, 24);
      srand(seed);
      d.enemy.ThinkLevel3();
      ASSERT_EQ(d.enemy.m_nNowAct, nAct) << c.nHP << " action " << c.nAct << " seed " << seed;
      ASSERT_EQ(d.enemy.m_nWaite, nWait) << c.nHP << " action " << c.nAct << " seed " << seed;
      ASSERT_EQ(rand(), nNext) << c.nHP << " action " << c.nAct << " seed " << seed;
      ASSERT_EQ(CurrentSet(d.enemy), nSet) << c.nHP << " action " << c.nAct << " seed " << seed;
      outcomes.insert(nAct);
    }
    const size_t nOutcomes = c.nAct == 7 || (c.nBand == MIDDLE && c.nAct == ACT_RETURN) ? 1
                             : c.nBand == LAST && c.nAct == ACT_RETURN                  ? 1
                                                                                        : 3;
    EXPECT_EQ(outcomes.size(), nOutcomes) << c.nHP << " action " << c.nAct;
  }
}

// A wall reaction shortly after a draw's cross-fade must leave the new
// animation playing: the draw's pending switch-off of its old track is
// removed before the reaction reuses that track.
TEST(FighterThink, WallReactionRightAfterADrawKeepsTheNewAnimationPlaying) {
  unsigned seed = 1;
  for (;; seed++) {
    srand(seed);
    if (rand() % 5 < 3) break;
  }
  srand(seed);
  const int r = rand() % 5;
  ASSERT_LT(r, 3);  // a reaction that changes the animation

  Duel d;
  CBattleChara& f = d.enemy;
  f.UnkeyTracks();
  f.ChangeAnimation(ANIME_READY, 0.02f, 0.25f);  // as a draw of action 2
  for (int i = 0; i < 5; i++) DrawFrame(f);
  f.m_nNowAct = ACT_RETURN;
  f.m_nWaite = 10;
  Place(f, 0, 0, 24);
  srand(seed);
  f.ThinkLevel3();
  ASSERT_EQ(CurrentSet(f), ANIME_BARRAGE);
  for (int i = 0; i < 20; i++) DrawFrame(f);
  EXPECT_EQ(Track(f, f.m_dwCurTrack).Enable, TRUE);
  EXPECT_EQ(Track(f, f.m_dwOldTrack).Enable, FALSE);
  EXPECT_NEAR(Track(f, f.m_dwCurTrack).Weight, 1.0f, 1e-5);
}

TEST(FighterThink, DamageReactionsByCountAndBand) {
  struct Case {
    int nHP;
    DWORD nDamCnt;
    int nAct;  // -1: unchanged
  } cases[] = {
      {1000, 10, -1}, {1000, 11, 3}, {1000, 60, 3}, {1000, 61, 0}, {1000, 79, 0},
      {1000, 80, 3},  {300, 60, -1}, {300, 61, 0},  {50, 80, 0},
  };
  for (const Case& c : cases) {
    // First band: a count above 10 stands (wait 10 to 89), and between 60
    // and 80 walks on after all (wait 40 to 119); the others only walk.
    srand(3);
    const bool bFirst = c.nHP >= AI_HP_HIGH;
    int nWait = 9;
    if (bFirst && c.nDamCnt > 10) nWait = rand() % 80 + 10;
    if (c.nDamCnt > 60 && (!bFirst || c.nDamCnt < 80)) nWait = rand() % 80 + 40;
    const int nNext = rand();
    Duel d;
    d.enemy.m_nHP = c.nHP;
    d.enemy.m_nNowAct = 7;
    d.enemy.m_nWaite = 10;
    d.enemy.m_nDamCnt = c.nDamCnt;
    srand(3);
    d.enemy.ThinkLevel3();
    EXPECT_EQ(d.enemy.m_nNowAct, c.nAct < 0 ? 7 : c.nAct) << c.nHP << " " << c.nDamCnt;
    EXPECT_EQ(d.enemy.m_nWaite, nWait) << c.nHP << " " << c.nDamCnt;
    EXPECT_EQ(rand(), nNext) << c.nHP << " " << c.nDamCnt;
  }
}

// ---------------------------------------------------------------- the pass

namespace {

// A list holding a player (key 1) and an opponent (key 2) in state.
struct ListDuel {
  ListDuel() {
    state.SetMode(MODE_BATTLE);
    state.m_nBattleFrame = 1;
    player = list.CreateBeforeEqual(1);
    enemy = list.CreateAfterEqual(2);
    SetUp(player, &state);
    SetUp(enemy, &state);
    enemy->m_nTeam = 1;
    state.m_pPlayer = player;
    state.m_pEnemy = enemy;
    Place(*player, -10, 0, -10);
    Place(*enemy, 10, 0, 10);
    g_AiEnabled = 0;  // the decisions are tested on their own
  }
  ~ListDuel() { g_AiEnabled = 1; }
  void Frame() {
    manager.Update(&list);
    for (CBattleChara* p = list.m_pHead->m_pNext; p != list.m_pTail; p = p->m_pNext) DrawFrame(*p);
    state.AddBattleFrame();
  }
  CGameState state;
  CFighterList list;
  CFighterManager manager;
  CBattleChara* player;
  CBattleChara* enemy;
};

int g_nCalls = 0;
int CountAndKeep(CBattleChara*) {
  g_nCalls++;
  return 0;
}
int Leave(CBattleChara*) { return 1; }

}  // namespace

TEST(FighterPass, KnockBackSlidesAlongTheHitUntilTheHitWaitRunsOut) {
  ListDuel d;
  CBattleChara& f = *d.player;
  Place(f, -10, 0, 0, 0);
  // Struck from the left: the hit frame faces +x.
  D3DXMatrixRotationY(&f.m_matHit, 90 * 0.017453292f);
  f.m_matHit._41 = -10;
  f.m_matHit._42 = 3;
  f.m_nDamCnt = 10;
  f.m_nHitWait = 60;
  f.m_bHitEnable = 0;
  int nFrames = 0;
  while (f.m_nDamCnt > f.m_nDamLimit && nFrames < 100) {
    const int nWait = f.m_nHitWait;
    d.Frame();
    nFrames++;
    if (f.m_nDamCnt) {
      EXPECT_EQ(f.m_nHitWait, nWait - 2) << "frame " << nFrames;
    }
  }
  // 30 slides of 0.8 (two steps of the hit wait a frame), cleared on the 31st.
  EXPECT_EQ(nFrames, 31);
  EXPECT_NEAR(Pos(f.m_matWorld).x, -10 + 30 * 0.8f, 1e-3);
  EXPECT_NEAR(Pos(f.m_matWorld).z, 0, 1e-4);
  EXPECT_EQ(Pos(f.m_matWorld).y, 0);
  EXPECT_NEAR(Heading(f.m_matWorld), 0, 1e-3);  // facing kept
  EXPECT_EQ(f.m_bHitEnable, 1);
  EXPECT_EQ(f.m_nHitWait, 0);
}

TEST(FighterPass, KnockBackIntoTheWallStopsAtTheArena) {
  ListDuel d;
  CBattleChara& f = *d.player;
  Place(f, 20, 0, 0);
  D3DXMatrixRotationY(&f.m_matHit, 90 * 0.017453292f);
  f.m_matHit._41 = 20;
  f.m_nDamCnt = 10;
  f.m_nHitWait = 60;
  for (int i = 0; i < 31; i++) {
    d.Frame();
    ASSERT_LE(Length(Pos(f.m_matWorld)), ARENA_RADIUS + 1e-3) << "frame " << i;
  }
  EXPECT_NEAR(Length(Pos(f.m_matWorld)), ARENA_RADIUS, 1e-3);
}

TEST(FighterPass, HitWaitCountsDownAndAgainOnEverySixtiethBattleFrame) {
  ListDuel d;
  CBattleChara& f = *d.player;
  f.m_nHitWait = 10;
  f.m_bHitEnable = 0;
  d.state.m_nBattleFrame = 57;
  std::vector<int> waits;
  for (int i = 0; i < 8; i++) {
    d.Frame();
    waits.push_back(f.m_nHitWait);
  }
  // Battle frame 60 is the fourth: one more step there. Never below 0.
  EXPECT_EQ(waits, (std::vector<int>{9, 8, 7, 5, 4, 3, 2, 1}));
  EXPECT_EQ(f.m_bHitEnable, 0);
  d.Frame();
  EXPECT_EQ(f.m_nHitWait, 0);
  EXPECT_EQ(f.m_bHitEnable, 1);
  d.Frame();
  EXPECT_EQ(f.m_nHitWait, 0);
  // Outside the fight only the plain step runs.
  d.state.SetMode(MODE_CONTINUE);
  d.state.m_nBattleFrame = 120;
  f.m_nHitWait = 3;
  d.Frame();
  EXPECT_EQ(f.m_nHitWait, 2);
}

TEST(FighterPass, PushApartMovesHitEnabledCharactersApartAlongTheirLine) {
  struct Case {
    int bEnableA, bEnableB;
    float fAx, fBx;
  } cases[] = {{1, 1, -0.2f, 0.7f}, {0, 1, 0.0f, 0.5f}, {1, 0, 0.0f, 0.5f}};
  for (const Case& c : cases) {
    ListDuel d;
    Place(*d.player, 0, 0, 3);
    Place(*d.enemy, 0.5f, 0, 3);
    d.player->m_bHitEnable = c.bEnableA;
    d.enemy->m_bHitEnable = c.bEnableB;
    CBattleChara::PushApart(&d.list, d.player);
    EXPECT_NEAR(d.player->m_matWorld._41, c.fAx, 1e-5) << c.bEnableA << c.bEnableB;
    EXPECT_NEAR(d.enemy->m_matWorld._41, c.fBx, 1e-5) << c.bEnableA << c.bEnableB;
    EXPECT_EQ(d.player->m_matWorld._43, 3.0f);
  }
  // Diagonal: they end 0.9 apart on the same line.
  ListDuel d;
  Place(*d.player, 1, 0, 1);
  Place(*d.enemy, 1.3f, 0, 1.4f);
  CBattleChara::PushApart(&d.list, d.enemy);
  const D3DXVECTOR3 v = Pos(d.enemy->m_matWorld) - Pos(d.player->m_matWorld);
  EXPECT_NEAR(Length(v), 0.9f, 1e-5);
  EXPECT_NEAR(v.z / v.x, 0.4f / 0.3f, 1e-4);
  EXPECT_NEAR(d.player->m_matWorld._41 + d.enemy->m_matWorld._41, 2.3f, 1e-5);
}

// The opponent's knock-down: 19, then 20 once the action wait is down to
// 10, then 2 when the get-up's count runs out, each a clean cross-fade.
TEST(FighterPass, KnockDownPlaysDownGetUpAndReady) {
  ListDuel d;
  CBattleChara& f = *d.enemy;
  f.m_nDamCnt = 80;
  f.m_nHitWait = 60;
  std::vector<std::pair<int, int>> changes;  // frame, set
  int nSet = CurrentSet(f);
  for (int n = 1; n <= 80; n++) {
    d.Frame();
    if (CurrentSet(f) != nSet) {
      nSet = CurrentSet(f);
      changes.push_back({n, nSet});
      EXPECT_EQ(f.m_nAnima, nSet);
    }
    ASSERT_EQ(Track(f, f.m_dwCurTrack).Enable, TRUE) << "frame " << n;
  }
  EXPECT_EQ(changes,
            (std::vector<std::pair<int, int>>{{1, ANIME_KNOCKDOWN}, {19, ANIME_GETUP}, {49, ANIME_READY}}));
  // The get-up's speed stays in force for the return to ready.
  EXPECT_NEAR(Track(f, f.m_dwCurTrack).Speed, 0.6f, 1e-5);
  EXPECT_EQ(f.m_nDamCnt, 0u);
  // The player has no knock-down of the pass's own.
  EXPECT_EQ(CurrentSet(*d.player), 0);
}

TEST(FighterPass, KnockDownWithAShortHitWaitRestartsEveryFrame) {
  ListDuel d;
  CBattleChara& f = *d.enemy;
  f.m_nDamCnt = 80;
  f.m_nHitWait = 20;
  for (int n = 1; n <= 5; n++) {
    const DWORD dwTrack = f.m_dwCurTrack;
    d.Frame();
    EXPECT_EQ(f.m_nActionWait, 0u) << "frame " << n;
    EXPECT_EQ(CurrentSet(f), ANIME_KNOCKDOWN) << "frame " << n;
    EXPECT_NE(f.m_dwCurTrack, dwTrack) << "frame " << n;  // a new cross-fade
  }
}

TEST(FighterPass, RunsInTheActingModesOnlyAndStopsAtARemoval) {
  struct Case {
    int nMode;
    bool bRuns;
  } cases[] = {{MODE_SELECT_TYPE, true},      {MODE_SELECT_SHOT, true},
               {MODE_SELECT_LEVEL, true},     {12, true},
               {MODE_BATTLE, true},           {MODE_CONTINUE, true},
               {MODE_CONTINUE_DECIDED, true}, {MODE_CONTINUE_END, true},
               {MODE_BATTLE_TALK, false},     {MODE_BATTLE_START, false},
               {MODE_LEAVE, false},           {MODE_NONE, false}};
  for (const Case& c : cases) {
    ListDuel d;
    d.state.SetMode(c.nMode);
    g_nCalls = 0;
    d.player->m_pfnUpdate = CountAndKeep;
    d.enemy->m_pfnUpdate = CountAndKeep;
    d.Frame();
    EXPECT_EQ(g_nCalls, c.bRuns ? 2 : 0) << c.nMode;
    EXPECT_EQ(d.enemy->GetCount(), c.bRuns ? 1 : 0) << c.nMode;
  }
  // The first one leaving ends the walk: the second gets nothing this frame.
  ListDuel d;
  d.player->m_pfnUpdate = Leave;
  d.enemy->m_pfnUpdate = CountAndKeep;
  g_nCalls = 0;
  d.manager.Update(&d.list);
  EXPECT_EQ(d.list.m_pHead->m_pNext, d.enemy);
  EXPECT_EQ(g_nCalls, 0);
  EXPECT_EQ(d.enemy->GetCount(), 0);
  d.manager.Update(&d.list);
  EXPECT_EQ(g_nCalls, 1);
}

// The level picks the routine; Y toggles whether it runs.
TEST(FighterPass, DecisionRoutineByLevelAndTheYToggle) {
  struct Case {
    int nLevel;
    Routine pfn;  // null: none runs
  } cases[] = {{0, &CFighter::ThinkLevel0},
               {1, &CFighter::ThinkLevel1},
               {2, &CFighter::ThinkLevel1},
               {3, &CFighter::ThinkLevel3},
               {4, nullptr},
               {-1, nullptr}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 20; seed++) {
      Duel twin;
      if (c.pfn) {
        srand(seed);
        (twin.enemy.*c.pfn)();
      }
      ListDuel d;
      g_AiEnabled = 1;
      d.state.SetLevel(c.nLevel);
      d.enemy->m_nNowAct = ACT_RETURN;
      srand(seed);
      d.manager.Update(&d.list);
      ASSERT_EQ(d.enemy->m_nNowAct, twin.enemy.m_nNowAct) << "level " << c.nLevel << " seed " << seed;
      ASSERT_EQ(d.enemy->m_nWaite, twin.enemy.m_nWaite) << "level " << c.nLevel << " seed " << seed;
      // The player is never decided for.
      ASSERT_EQ(d.player->m_nWaite, 0);
    }
  }
  ListDuel d;
  g_AiEnabled = 1;
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
  g_Keyboard.m_byKey[DIK_Y] = 0x80;
  d.manager.Update(&d.list);
  EXPECT_EQ(g_AiEnabled, 0);
  const int nWait = d.enemy->m_nWaite;
  g_Keyboard.m_byPrevKey[DIK_Y] = 0x80;
  d.manager.Update(&d.list);  // Y still held: no toggle, no decision
  EXPECT_EQ(g_AiEnabled, 0);
  EXPECT_EQ(d.enemy->m_nWaite, nWait);
  g_Keyboard.m_byPrevKey[DIK_Y] = 0;
  d.manager.Update(&d.list);
  EXPECT_EQ(g_AiEnabled, 1);
  g_Keyboard.m_byKey[DIK_Y] = 0;
}

TEST(FighterPass, DebugRemovalTakesTheSecondOfMoreThanTwoWhileP) {
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  ListDuel d;
  CBattleChara* pThird = d.list.CreateAfterEqual(2);
  g_Keyboard.m_byKey[DIK_P] = 0x80;
  d.state.m_nCharaCount = 2;
  d.manager.DebugRemove(&d.list, &d.state);
  EXPECT_EQ(d.list.m_pHead->m_pNext->m_pNext, d.enemy);
  d.state.m_nCharaCount = 3;
  d.manager.DebugRemove(&d.list, &d.state);
  EXPECT_EQ(d.list.m_pHead->m_pNext->m_pNext, pThird);
  g_Keyboard.m_byKey[DIK_P] = 0;
  d.manager.DebugRemove(&d.list, &d.state);
  EXPECT_EQ(d.list.m_pHead->m_pNext->m_pNext, pThird);
  // An empty list has no second element.
  CFighterList empty;
  g_Keyboard.m_byKey[DIK_P] = 0x80;
  d.manager.DebugRemove(&empty, &d.state);
  g_Keyboard.m_byKey[DIK_P] = 0;
}

TEST(FighterPass, AnimateAndDrawCountsTheActiveAndAdvancesTheirControllers) {
  ListDuel d;
  d.enemy->m_bActive = 0;
  d.player->ChangeAnimation(ANIME_READY, 0.02f, 0.25f);
  d.player->m_matWorld._41 = 4;
  d.enemy->m_matWorld._41 = 5;
  D3DXMATRIX view, proj;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&proj);
  const D3DXVECTOR4 light(0, -1, 0, 0);
  d.state.m_nCharaCount = 0;
  d.manager.AnimateAndDraw(&d.list, &view, &proj, &light);
  EXPECT_EQ(d.state.m_nCharaCount, 1);
  EXPECT_EQ(d.player->m_matOld._41, 4.0f);
  EXPECT_EQ(d.enemy->m_matOld._41, 5.0f);  // stored though not drawn
  EXPECT_DOUBLE_EQ(d.player->m_pAnimController->GetTime(), 0.02);
  EXPECT_DOUBLE_EQ(d.enemy->m_pAnimController->GetTime(), 0.0);
}

namespace {

// Two hand bones one unit either side of the root, and one still animation.
const char kHands[] =
    "xof 0303txt 0032\n"
    "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame HandEnd_Left_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; } }\n"
    " Frame HandEnd_Right_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; } } }\n"
    "AnimationSet Still { Animation { { Root }\n"
    "  AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 0,0,0;;; } } }\n";
const char kCube[] =
    "xof 0303txt 0032\n"
    "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }\n";

class FighterDrawTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    FILE* f = fopen("hands.x", "wb");
    fwrite(kHands, 1, sizeof kHands - 1, f);
    fclose(f);
    f = fopen("item.x", "wb");
    fwrite(kCube, 1, sizeof kCube - 1, f);
    fclose(f);
    ASSERT_EQ(item_.Load(device_, "item.x"), 1);
    d_.state.m_StageObj[3].m_pMesh = &item_;
    // A model each, as in the battle: a shared tree holds the last pose only.
    CBattleChara* chara[2] = {d_.player, d_.enemy};
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(model_[i].LoadMeshOnly(device_, "hands.x"), 1);
      chara[i]->ReleaseController();
      ASSERT_EQ(chara[i]->SetSkinMesh(&model_[i]), 1);
    }
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    device_->EndScene();
    for (CBattleChara* p : {d_.player, d_.enemy}) p->ReleaseController();
    for (CSkinMesh& m : model_) m.Release();
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  ScratchDir dir_{"fighter_draw"};
  ListDuel d_;
  CSkinMesh model_[2];
  CStaticMesh item_;
};

}  // namespace

// Posed by the draw pass, each holding hand gets the item; the right one last.
TEST_F(FighterDrawTest, HandItemsFollowTheHoldingHandsOfThePosedCharacters) {
  Place(*d_.player, 5, 0, 0);
  d_.player->m_bHoldLeft = 1;
  d_.player->m_bHoldRight = 1;
  Place(*d_.enemy, -5, 0, 0);
  d_.enemy->m_bHoldRight = 1;
  D3DXMATRIX view, proj;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&proj);
  const D3DXVECTOR4 light(0, -1, 0, 0);
  d_.manager.AnimateAndDraw(&d_.list, &view, &proj, &light);
  EXPECT_EQ(d_.state.m_nCharaCount, 2);
  log_->Clear();
  d_.manager.DrawHandItems(&d_.list, &view, &proj, &light);
  ASSERT_EQ(log_->draws.size(), 3u);
  const float fX[3] = {6, 4, -6};  // player left, player right, opponent right
  for (int i = 0; i < 3; i++) EXPECT_NEAR(log_->draws[i].world._41, fX[i], 1e-5) << "draw " << i;
  EXPECT_NEAR(d_.player->m_matHand._41, 4, 1e-5);
  // One not active is neither posed nor given an item.
  d_.enemy->m_bActive = 0;
  log_->Clear();
  d_.manager.DrawHandItems(&d_.list, &view, &proj, &light);
  EXPECT_EQ(log_->draws.size(), 2u);
}
