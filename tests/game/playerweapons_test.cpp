// The player's weapon control: for each key the frames in which its slot
// fires which pattern with which sound, and when it ends; slot 5's window
// and its unsigned bounds; the aura; the clear key; the test keys, with and
// without an opponent.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "game/fight_support.h"
#include "joystick/ckeyboard.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/playerweapons.h"

namespace {

class PlayerWeapons : public fight::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    m_pPlayer = m_fighters.CreateAfterEqual(1);
    m_pPlayer->m_pState = &g_GameState;
    m_pPlayer->Translate(-3.0f, 0.0f, 2.0f);
    m_pPlayer->RotateY(40.0f);
    m_pPlayer->StoreOldMatrix();
    // Moved since it was drawn: the weapons fire from where it was drawn.
    m_pPlayer->Translate(1.0f, 0.0f, 2.0f);
    m_pPlayer->SetAnimeCnt(1000);
    m_pEnemy = m_fighters.CreateAfterEqual(2);
    m_pEnemy->Translate(5.0f, 0.0f, 5.0f);
    m_pEnemy->StoreOldMatrix();
    g_GameState.m_pPlayer = m_pPlayer;
    g_GameState.m_pEnemy = m_pEnemy;
    g_GameState.m_nBattleFrame = 1000;
    // No aura unless a test asks for one.
    g_App.m_nFrame = 1;
  }
  void TearDown() override {
    g_Slot5Start = g_Slot5End = 50;
    FightTest::TearDown();
  }

  static void Key(int nKey, bool bDown) { g_Keyboard.m_byKey[nKey] = bDown ? 0x80 : 0; }
  // One battle frame of the weapon control; the keys move on afterwards.
  void Frame() {
    g_GameState.m_nBattleFrame++;
    g_BulletManager.UpdatePlayerWeapons(&m_bullets, &m_lasers, &m_pPlayer->m_matWorld, &g_GameState);
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
  }
  // What FirePattern makes of the ids, from the player's last-drawn matrix.
  void ExpectPatterns(const std::vector<int>& ids, unsigned uSeed) {
    ExpectFired(uSeed, [&](CBulletList* pBullets, CLaserList* pLasers) {
      for (int id : ids)
        g_BulletManager.FirePattern(pBullets, pLasers, &m_pPlayer->m_matOld, &g_GameState, id);
    });
  }

  CFighterList m_fighters;
  CBattleChara* m_pPlayer = nullptr;
  CBattleChara* m_pEnemy = nullptr;
};

TEST_F(PlayerWeapons, EachKeyFiresItsPatternsOnItsFramesAndEnds) {
  // Frames count from the press (frame 1); the battle frame of frame f is
  // 1000 + f.
  using Volley = std::pair<int, int>;  // pattern, sound (-1 none)
  const struct {
    const char* pszName;
    int nSlot;
    std::function<void(bool)> press;
    std::function<std::vector<Volley>(int)> fires;
    int nSoundGroup;
    int nEndFrame;  // the first frame the slot is no longer active
    int nAnimeEnd;  // the frame the player's animation runs out (0 never)
  } slots[] = {
      {"Z", 0, [this](bool b) { m_pPlayer->SetKey(PKEY_Z, b); },
       [](int f) {
         return f <= 18 && f % 3 == 0 ? std::vector<Volley>{{SHOT_FAN3, SE_SHOT7}} : std::vector<Volley>{};
       },
       VOLGROUP_WEAPON, 31, 0},
      {"X", 1, [this](bool b) { m_pPlayer->SetKey(PKEY_X, b); },
       [](int f) {
         if ((f >= 21 && f <= 29) || (f >= 69 && f <= 87)) return std::vector<Volley>{{SHOT_SIX, SE_SHOT4}};
         if (f >= 150 && f <= 176) return std::vector<Volley>{{SHOT_SINGLE, SE_SHOT4}};
         return std::vector<Volley>{};
       },
       VOLGROUP_WEAPON, 190, 190},
      {"C", 2, [](bool b) { Key(DIK_C, b); },
       [](int f) {
         return f == 1 ? std::vector<Volley>{{SHOT_BEAM_BURST, -1}} : std::vector<Volley>{};
       },
       0, 2, 0},
      {"D", 3, [](bool b) { Key(DIK_D, b); },
       [](int f) {
         return f == 1 ? std::vector<Volley>{{SHOT_HAND_BEAMS, -1}} : std::vector<Volley>{};
       },
       0, 2, 0},
      {"R", 4, [](bool b) { Key(DIK_R, b); },
       [](int f) {
         return f <= 20 && (1000 + f) % 5 == 0 ? std::vector<Volley>{{SHOT_BEAM_BURST2, SE_BOMB2}}
                                               : std::vector<Volley>{};
       },
       VOLGROUP_SE, 30, 0},
      {"A", 5, [](bool b) { Key(DIK_A, b); }, [](int) { return std::vector<Volley>{}; }, 0, 60, 60},
  };
  for (const auto& s : slots) {
    SCOPED_TRACE(s.pszName);
    g_GameState.m_nBattleFrame = 1000;
    int nVolleys = 0;
    for (int f = 1; f <= 200; f++) {
      SCOPED_TRACE(f);
      m_bullets.Init();
      m_lasers.Init();
      s.press(f == 1);
      if (s.nAnimeEnd) m_pPlayer->SetAnimeCnt(f >= s.nAnimeEnd ? 0 : 1000);
      m_plays.Take();
      srand(f);
      Frame();
      std::vector<int> ids;
      std::vector<std::pair<int, int>> sounds;
      for (const Volley& v : s.fires(f)) {
        ids.push_back(v.first);
        if (v.second >= 0) sounds.push_back({v.second, s.nSoundGroup});
      }
      nVolleys += (int)ids.size();
      EXPECT_EQ(m_plays.Take(), sounds);
      ExpectPatterns(ids, f);
      EXPECT_EQ(m_pPlayer->GetWeaponActive(s.nSlot), f < s.nEndFrame ? 1 : 0);
    }
    EXPECT_EQ(nVolleys, std::vector<int>({6, 55, 1, 1, 4, 0})[s.nSlot]);
    m_pPlayer->SetAnimeCnt(1000);
  }
}

TEST_F(PlayerWeapons, AHeldOrRepeatedKeyDoesNotRestartAnActiveSlot) {
  m_pPlayer->SetKey(PKEY_Z, 1);
  for (int f = 1; f <= 31; f++) Frame();
  // Held throughout: the count ran on and the slot ended at frame 31.
  EXPECT_EQ(m_pPlayer->GetWeaponActive(0), 0);
  EXPECT_EQ(m_pPlayer->GetWeaponCount(0), 31);
  Frame();  // frame 32: started afresh
  EXPECT_EQ(m_pPlayer->GetWeaponActive(0), 1);
  EXPECT_EQ(m_pPlayer->GetWeaponCount(0), 1);
}

TEST_F(PlayerWeapons, SlotFiveFiresStrictlyInsideItsWindowComparedUnsigned) {
  const struct {
    int nStart, nEnd;
    std::vector<int> frames;
  } cases[] = {{50, 50, {}}, {49, 51, {50}}, {47, 51, {48, 49, 50}}, {-1, 5, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nStart << " to " << c.nEnd);
    m_pPlayer->SetWeaponActive(5, 0);
    g_Slot5Start = g_Slot5End = 50;
    // The window keys, one fresh press per step.
    auto Step = [this](int nKey, int nTimes) {
      for (int i = 0; i < nTimes; i++) {
        Key(nKey, true);
        Frame();
        Key(nKey, false);
        Frame();
      }
    };
    Step(c.nStart > 50 ? DIK_5 : DIK_6, abs(c.nStart - 50));
    Step(c.nEnd > 50 ? DIK_7 : DIK_8, abs(c.nEnd - 50));
    EXPECT_EQ(g_Slot5Start, c.nStart);
    EXPECT_EQ(g_Slot5End, c.nEnd);
    std::vector<int> fired;
    for (int f = 1; f <= 60; f++) {
      Key(DIK_A, f == 1);
      m_plays.Take();
      Frame();
      if (m_plays.Count(SE_SHOT4)) fired.push_back(f);
    }
    EXPECT_EQ(fired, c.frames);
  }
}

TEST_F(PlayerWeapons, AnAuraRisesFromThePlayerEveryFifthApplicationFrame) {
  g_App.m_ppTexture[22] = gametest::MakeTexture(1, 1, [](int, int) { return 0xFFFFFFFFu; });
  for (DWORD dwFrame : {4u, 5u, 10u}) {
    SCOPED_TRACE(dwFrame);
    m_bullets.Init();
    g_App.m_nFrame = dwFrame;
    srand(42);
    const int nLife = 80 + rand() % 90;
    const float fSize = rand() / 32768.0f * 2.0f;
    srand(42);
    Frame();
    const std::vector<fight::ShotView> shots = fight::Shots(m_bullets);
    if (dwFrame % 5 != 0) {
      EXPECT_TRUE(shots.empty());
      continue;
    }
    ASSERT_EQ(shots.size(), 1u);
    CBullet* p = m_bullets.m_pHead->m_pNext;
    EXPECT_EQ(p->m_pfnUpdate, MoveAura);
    EXPECT_EQ(p->m_pTexture, g_App.m_ppTexture[22]);
    EXPECT_EQ(p->GetLife(), nLife);
    EXPECT_EQ(p->GetSize(), fSize);
    EXPECT_EQ(p->m_vSpeed, D3DXVECTOR3(0.0f, 0.0f, 0.07f));
    EXPECT_EQ(p->GetHitCheck(), 0);
    EXPECT_EQ(p->GetTeam(), 0);
    EXPECT_EQ(p->GetBlend(), 1);
    EXPECT_EQ(p->GetBillboard(), 1);
    // At the player, facing straight up.
    EXPECT_FLOAT_EQ(p->m_matWorld._41, m_pPlayer->m_matOld._41);
    EXPECT_FLOAT_EQ(p->m_matWorld._43, m_pPlayer->m_matOld._43);
    EXPECT_NEAR(p->m_matWorld._32, 1.0f, 1e-4f);
  }
}

TEST_F(PlayerWeapons, HoldingNClearsTheBulletsBeforeTheFrameFires) {
  for (int i = 0; i < 3; i++) m_bullets.CreateBeforeEqual(1);
  g_App.m_nFrame = 5;
  Key(DIK_N, true);
  Frame();
  // Only this call's aura is left.
  ASSERT_EQ(fight::Shots(m_bullets).size(), 1u);
  EXPECT_EQ(m_bullets.m_pHead->m_pNext->m_pfnUpdate, MoveAura);
  g_App.m_nFrame = 6;
  Frame();
  EXPECT_TRUE(fight::Shots(m_bullets).empty());
}

TEST_F(PlayerWeapons, TestKeysFireOpponentPatternsFromTheOpponentIfThereIsOne) {
  const struct {
    int nKey;
    DWORD dwBattleFrame;  // after the frame's count
    int nPattern;
  } cases[] = {{DIK_B, 1010, ESHOT_SPIRAL_LASERS}, {DIK_B, 1011, -1}, {DIK_M, 1011, ESHOT_AIMED_RING}};
  for (bool bEnemy : {true, false}) {
    g_GameState.m_pEnemy = bEnemy ? m_pEnemy : nullptr;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.nKey << " at " << c.dwBattleFrame << (bEnemy ? "" : " alone"));
      m_bullets.Init();
      m_lasers.Init();
      g_GameState.m_nBattleFrame = c.dwBattleFrame - 1;
      Key(c.nKey, true);
      srand(5);
      Frame();
      Key(c.nKey, false);
      ExpectFired(5, [&](CBulletList* pBullets, CLaserList* pLasers) {
        if (bEnemy && c.nPattern >= 0) {
          g_BulletManager.FireEnemyPattern(pBullets, pLasers, &m_pEnemy->m_matOld, &g_GameState, c.nPattern);
        }
      });
    }
  }
}

TEST_F(PlayerWeapons, WithoutAPlayerNothingFiresAndNothingBreaks) {
  g_GameState.m_pPlayer = nullptr;
  g_App.m_nFrame = 5;
  Key(DIK_C, true);
  Frame();
  EXPECT_TRUE(fight::Shots(m_bullets).empty());
  // A list sentinel where the player was, as after its removal.
  g_GameState.m_pPlayer = m_fighters.m_pHead;
  Frame();
  EXPECT_TRUE(fight::Shots(m_bullets).empty());
}

}  // namespace
