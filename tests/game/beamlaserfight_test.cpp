// A fight at the highest level on the data tree, run in-process on the null
// device from the battle's load step to its exit: the player fires its beam
// bursts, hand beams and homing lasers while walking to a few units from the
// opponent; the debug keys take the opponent into its second band, whose
// power-up surrounds it with beams and emitters; its decision routine fires
// its lasers. Both sides' beams, emitters and lasers show in the lists, both
// sides' beams and lasers take hit points, and the exit leaves every shot
// list empty.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "d3d9/device_internal.h"
#include "d3d9/null/null_backend.h"
#include "game/game_device.h"
#include "game/scene_runner.h"
#include "joystick/ckeyboard.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/title.h"
#include "shot/beamprocs.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"
#include "shot/laserprocs.h"

namespace {

using gametest::CountOf;

// What a line hit leaves on the character it struck (the battle logic's
// knock-back count and its heavy hit wait).
const DWORD kLineKnockBack = 80;
const int kHeavyHitWait = 60;

// The fight's script, by frame of the fight (0: the first MODE_BATTLE frame).
const int kHandBeamsAt = 10;
const int kRound = 240;        // C at 20, R at 130, F from 40 to 70 of each round
const int kSecondBand = 700;   // from here I takes the opponent below 501
const int kFightLimit = 4000;  // by then every kind has hit, or the test fails
// Within reach of the player's beams (5 to 21 from the player) and of the
// opponent's (2 to 10 from it); once those have hit, out of theirs, where
// the player is not kept from its lasers by their hit waits.
const float kNear = 7.0f, kFar = 14.0f;

struct Seen {
  std::set<BulletProc> bullets[2];  // by team
  std::set<LaserProc> lasers[2];
  std::set<IDirect3DTexture9*> sparkles;  // the emitters' fire
  int beamHits[2] = {};                   // by the side that fired
  int laserHits[2] = {};
  bool Done() const {
    return beamHits[0] && beamHits[1] && laserHits[0] && laserHits[1] && lasers[1].size() > 2 &&
           bullets[1].count(EnemySlideEmitter);
  }
};

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// A laser stopped by a hit: the battle logic takes its hit check and its
// speeds, which nothing else does.
bool StoppedByHit(const CLaser* l) {
  return !l->m_bHitCheck && l->m_fSpeed == 0.0f && l->m_fAccel == 0.0f && l->m_fMaxSpeed == 0.0f;
}

class BeamLaserFight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gametest::OpenGameDevice(platform::DeviceKind::Null, &m_hWnd));
    // A long fight: the device counts its calls without keeping them.
    platform::d3d9::NullLogOf(g_Direct3D.m_pDevice)->record = false;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    m_saved = saved;
    ASSERT_EQ(chdir(DATA_TREE_DIR), 0);
    srand(18);
    g_GameState.m_Emitter.m_pOwner = &g_GameState;  // as the title's load step leaves it
    g_GameState.SetMyType(0);
    g_GameState.SetShotMode(1);
    g_GameState.SetLevel(3);
  }
  void TearDown() override {
    if (g_App.m_pfnScene == BattleMain) {
      g_App.m_pfnNextScene = TitleLoad;
      BattleExit();
    }
    g_GameState.m_Emitter.m_pOwner = nullptr;
    if (!m_saved.empty() && chdir(m_saved.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_saved;
    gametest::CloseGameDevice(m_hWnd);
  }

  // One frame with the keys given down; the step that ran.
  static SceneProc Frame(const std::vector<int>& keys) {
    g_Keyboard.Update();
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    for (int k : keys) g_Keyboard.m_byKey[k] = 0x80;
    const SceneProc pfn = g_App.m_pfnScene;
    g_App.m_nFrame++;
    pfn();
    return pfn;
  }

  // The arrow keys that keep the player fStandOff from the opponent.
  static void Steer(float fStandOff, std::vector<int>* pKeys) {
    const D3DXVECTOR3 v = Pos(g_GameState.m_pEnemy->m_matWorld) - Pos(g_GameState.m_pPlayer->m_matWorld);
    const float d = sqrtf(v.x * v.x + v.z * v.z);
    const float fSign = d > fStandOff + 1.5f ? 1.0f : d < fStandOff - 1.5f ? -1.0f : 0.0f;
    if (fSign * v.x > 0.5f) pKeys->push_back(DIK_RIGHT);
    if (fSign * v.x < -0.5f) pKeys->push_back(DIK_LEFT);
    if (fSign * v.z > 0.5f) pKeys->push_back(DIK_UP);
    if (fSign * v.z < -0.5f) pKeys->push_back(DIK_DOWN);
  }

  // The keys of fight frame t.
  static std::vector<int> FightKeys(int t, const Seen& seen) {
    std::vector<int> keys;
    Steer(seen.beamHits[1] ? kFar : kNear, &keys);
    const int r = t % kRound;
    if (t == kHandBeamsAt) keys.push_back(DIK_D);
    if (r == 20) keys.push_back(DIK_C);
    if (r == 130) keys.push_back(DIK_R);
    if (r >= 40 && r < 70) keys.push_back(DIK_F);
    // Every 20 frames a debug key: the opponent into its second band and
    // kept out of its last; the player kept standing.
    if (t % 20 == 0) {
      const int nEnemy = g_GameState.m_pEnemy->GetHP(), nPlayer = g_GameState.m_pPlayer->GetHP();
      if (t >= kSecondBand && nEnemy >= AI_HP_HIGH) keys.push_back(DIK_I);
      if (nEnemy < 200) keys.push_back(DIK_O);
      if (nPlayer < 400) keys.push_back(DIK_U);
    }
    return keys;
  }

  // What the lists hold now.
  static void Look(Seen* pSeen) {
    for (CBullet* b = g_BulletList.m_pHead->m_pNext; b->m_uKey != OBJLIST_TAIL_KEY; b = b->m_pNext) {
      if (b->m_nTeam == 0 || b->m_nTeam == 1) pSeen->bullets[b->m_nTeam].insert(b->m_pfnUpdate);
      if (b->m_pfnUpdate == MoveAura) pSeen->sparkles.insert(b->m_pTexture);
    }
    for (CLaser* l = g_LaserList.m_pHead->m_pNext; l->m_uKey != OBJLIST_TAIL_KEY; l = l->m_pNext) {
      if (l->m_nTeam == 0 || l->m_nTeam == 1) pSeen->lasers[l->m_nTeam].insert(l->m_pfnUpdate);
    }
  }

  // A fight frame, and the hits it saw: a character's hit points fell by a
  // line bullet's damage with the line hit's marks, or by 1 while a laser of
  // the other side was stopped by its hit.
  static void FightFrame(int t, Seen* pSeen) {
    CBattleChara* pChara[2] = {g_GameState.m_pPlayer, g_GameState.m_pEnemy};
    int nHP[2];
    for (int i = 0; i < 2; i++) nHP[i] = pChara[i]->GetHP();
    std::set<CLaser*> armed[2];
    for (CLaser* l = g_LaserList.m_pHead->m_pNext; l->m_uKey != OBJLIST_TAIL_KEY; l = l->m_pNext) {
      if (l->m_bHitCheck && (l->m_nTeam == 0 || l->m_nTeam == 1)) armed[l->m_nTeam].insert(l);
    }
    Frame(FightKeys(t, *pSeen));
    Look(pSeen);
    int nStopped[2] = {};
    for (CLaser* l = g_LaserList.m_pHead->m_pNext; l->m_uKey != OBJLIST_TAIL_KEY; l = l->m_pNext) {
      for (int side = 0; side < 2; side++) nStopped[side] += armed[side].count(l) && StoppedByHit(l);
    }
    for (int i = 0; i < 2; i++) {
      const int nLost = nHP[i] - pChara[i]->GetHP();
      const int nBy = 1 - i;  // the side that hit character i
      if (nLost <= 0) continue;
      if (pChara[i]->GetDamCnt() == kLineKnockBack && pChara[i]->GetHitWait() == kHeavyHitWait &&
          (nLost == 10 || nLost == 150)) {
        pSeen->beamHits[nBy]++;
      } else if (nLost == 1 && nStopped[nBy] > 0) {
        pSeen->laserHits[nBy]++;
      }
    }
  }

  HWND m_hWnd = NULL;
  std::string m_saved;
};

TEST_F(BeamLaserFight, BothSidesBeamsEmittersAndLasersAppearHitAndAreClearedAtTheExit) {
  g_App.m_pfnScene = BattleLoad;
  Frame({});
  Frame({});
  ASSERT_EQ(g_App.m_pfnScene, BattleMain);
  // The conversation skipped, the banner run out.
  for (int i = 0; i < 600 && g_GameState.GetMode() != MODE_BATTLE; i++) {
    Frame(g_GameState.GetMode() == MODE_BATTLE_TALK && i % 2 ? std::vector<int>{DIK_SPACE}
                                                             : std::vector<int>{});
  }
  ASSERT_EQ(g_GameState.GetMode(), MODE_BATTLE);
  ASSERT_NE(g_GameState.m_pPlayer, nullptr);
  ASSERT_NE(g_GameState.m_pEnemy, nullptr);

  Seen seen;
  Look(&seen);
  // The hand ribbons of both, from the conversation's end.
  EXPECT_TRUE(seen.lasers[0].count(HandRibbonRight) && seen.lasers[0].count(HandRibbonLeft));
  EXPECT_TRUE(seen.lasers[1].count(EnemyHandRibbonRight) && seen.lasers[1].count(EnemyHandRibbonLeft));

  int t = 0;
  for (; t < kFightLimit && !seen.Done() && g_GameState.GetMode() == MODE_BATTLE; t++) FightFrame(t, &seen);
  ASSERT_EQ(g_GameState.GetMode(), MODE_BATTLE) << "the fight ended at frame " << t;

  // The player's beam bursts, hand beams, emitters and homing lasers.
  for (BulletProc pfn :
       {PlayerHalfBeamA, PlayerHalfBeamB, PlayerBeam, PlayerEmitter, PlayerSlideEmitter, HandBeam})
    EXPECT_TRUE(seen.bullets[0].count(pfn));
  EXPECT_TRUE(seen.lasers[0].count(HomingLaserMove));
  // The opponent's power-up: spinners, beams and emitters around it; and
  // lasers besides its hand ribbons.
  for (BulletProc pfn : {EnemySpinner, EnemySpinnerB, EnemyHalfBeamA, EnemyHalfBeamB, EnemyBeam, EnemyEmitter,
                         EnemySlideEmitter})
    EXPECT_TRUE(seen.bullets[1].count(pfn));
  EXPECT_GT(seen.lasers[1].size(), 2u) << "the hand ribbons and a kind of laser";
  // Both sides' emitters fired their sparkles.
  EXPECT_TRUE(seen.sparkles.count(g_App.m_ppTexture[1])) << "the player's emitters";
  EXPECT_TRUE(seen.sparkles.count(g_App.m_ppTexture[23])) << "the opponent's emitters";
  // Hits both ways, by beams and by lasers.
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(side == 0 ? "the player's" : "the opponent's");
    EXPECT_GT(seen.beamHits[side], 0);
    EXPECT_GT(seen.laserHits[side], 0);
  }
  RecordProperty("fight_frames", t);
  RecordProperty("beam_hits", std::to_string(seen.beamHits[0]) + "/" + std::to_string(seen.beamHits[1]));
  RecordProperty("laser_hits", std::to_string(seen.laserHits[0]) + "/" + std::to_string(seen.laserHits[1]));

  // The end: the opponent taken below 0, the prompt answered for the title;
  // the fade-out, then the exit step.
  EXPECT_GT(CountOf(g_BulletList), 0);
  EXPECT_GT(CountOf(g_LaserList), 0);
  for (int i = 0; i < 600 && g_GameState.GetMode() == MODE_BATTLE; i++) {
    Frame(i % 20 == 0 ? std::vector<int>{DIK_I} : std::vector<int>{});
  }
  ASSERT_EQ(g_GameState.GetMode(), MODE_CONTINUE);
  Frame({});
  Frame({DIK_DOWN});
  Frame({});
  Frame({DIK_RETURN});
  bool bExited = false;
  for (int i = 0; i < 600 && !bExited; i++) bExited = Frame({}) == BattleExit;
  ASSERT_TRUE(bExited);
  EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
  EXPECT_EQ(CountOf(g_BulletList), 0);
  EXPECT_EQ(CountOf(g_LaserList), 0);
  EXPECT_EQ(CountOf(g_ParticleList), 0);
  EXPECT_EQ(CountOf(g_FighterList), 0);
}

}  // namespace
