// What the tests of the fight share: the sound manager with an effect in
// every effect slot, whose plays they count slot by slot; and the bullets
// and lasers of a list in a form two lists can be compared in.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/cgamestate.h"
#include "common/switches.h"
#include "game/game_device.h"
#include "game/game_reset.h"
#include "lib/cdirectsound.h"
#include "shot/cbullet.h"
#include "shot/claser.h"
#include "support/fixture.h"

namespace fight {

// g_Sound started without an audio device and one of the tree's effects
// loaded into each of the slots 0 to 19; the other switches stay.
inline void OpenSounds() {
  platform::Switches s = platform::GetSwitches();
  s.audio = platform::AudioOutput::None;
  s.answer = platform::StartAnswer::Window;
  platform::SetSwitchesForTest(s);
  ASSERT_EQ(g_Sound.Init(NULL), 1);
  const std::string wave = fixture::TreePath("system/SE/Decide.wav");
  for (int slot = 0; slot < 20; slot++) ASSERT_EQ(g_Sound.LoadWave(wave.c_str(), 1, slot), 1);
}

// The plays of the effect slots since the last Take, as (slot, volume
// group) in slot order; fewer than 20 plays of a slot between two takes.
class PlayLog {
 public:
  PlayLog() { Take(); }
  std::vector<std::pair<int, int>> Take() {
    std::vector<std::pair<int, int>> plays;
    for (int slot = 0; slot < 20; slot++) {
      for (int c = m_next[slot]; c != g_Sound.m_nNextCopy[slot]; c = (c + 1) % SOUND_COPIES) {
        plays.push_back({slot, g_Sound.m_nCopyGroup[slot][c]});
      }
      m_next[slot] = g_Sound.m_nNextCopy[slot];
    }
    return plays;
  }
  // How many times the slot was played since the last Take.
  int Count(int nSlot) {
    int n = 0;
    for (const auto& play : Take()) n += play.first == nSlot;
    return n;
  }

 private:
  int m_next[20] = {};
};

// A shot as the spawners leave it, every field a pattern sets.
struct ShotView {
  D3DXMATRIX world;
  IDirect3DTexture9* texture;
  D3DXVECTOR3 speed, accel, minSpeed, target;
  int damage, team, hitCheck, life, blend, billboard, line;
  float size, length, maxSize, hitRadius, angY;
  bool operator==(const ShotView& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

inline std::vector<ShotView> Shots(CBulletList& list) {
  std::vector<ShotView> out;
  for (CBullet* p = list.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    ShotView v;
    memset(&v, 0, sizeof v);
    v.world = p->m_matWorld;
    v.texture = p->m_pTexture;
    v.speed = p->m_vSpeed;
    v.accel = p->m_vAccel;
    v.minSpeed = p->m_vMinSpeed;
    v.target = p->m_vTarget;
    v.damage = p->m_nDamage;
    v.team = p->m_nTeam;
    v.hitCheck = p->m_bHitCheck;
    v.life = p->m_nLife;
    v.blend = p->m_nBlend;
    v.billboard = p->m_bBillboard;
    v.line = p->m_bLine;
    v.size = p->m_fSize;
    v.length = p->m_fLength;
    v.maxSize = p->m_fMaxSize;
    v.hitRadius = p->m_fHitRadius;
    v.angY = p->m_fAngY;
    out.push_back(v);
  }
  return out;
}

struct LaserView {
  D3DXMATRIX world;
  IDirect3DTexture9* texture;
  float speed, accel, maxSpeed, hitRadius, turn, width;
  int team, hitCheck, lifeTime, points;
  bool operator==(const LaserView& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

inline std::vector<LaserView> Lasers(CLaserList& list) {
  std::vector<LaserView> out;
  for (CLaser* p = list.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    LaserView v;
    memset(&v, 0, sizeof v);
    v.world = p->m_matWorld;
    v.texture = p->m_pTexture;
    v.speed = p->m_fSpeed;
    v.accel = p->m_fAccel;
    v.maxSpeed = p->m_fMaxSpeed;
    v.hitRadius = p->m_fHitRadius;
    v.turn = p->m_fTurn;
    v.width = p->m_fWidth;
    v.team = p->m_nTeam;
    v.hitCheck = p->m_bHitCheck;
    v.lifeTime = p->m_nLifeTime;
    v.points = p->m_nPoint;
    out.push_back(v);
  }
  return out;
}

// The null device, the sounds, and a bullet and a laser list that the game
// state hands to the spawners.
class FightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gametest::OpenGameDevice(platform::DeviceKind::Null, &m_hWnd));
    OpenSounds();
    m_plays.Take();
    g_GameState.m_pBulletList = &m_bullets;
    g_GameState.m_pLaserList = &m_lasers;
  }
  void TearDown() override {
    g_GameState.m_pBulletList = nullptr;
    g_GameState.m_pLaserList = nullptr;
    g_GameState.m_pPlayer = nullptr;
    g_GameState.m_pEnemy = nullptr;
    gametest::CloseGameDevice(m_hWnd);
  }
  // The lists hold what `fire` makes, from the rand state uSeed, into lists
  // of its own: the spawner calls it stands for are the ones that were made.
  void ExpectFired(unsigned uSeed, const std::function<void(CBulletList*, CLaserList*)>& fire) {
    CBulletList bullets;
    CLaserList lasers;
    srand(uSeed);
    fire(&bullets, &lasers);
    EXPECT_TRUE(Shots(m_bullets) == Shots(bullets));
    EXPECT_TRUE(Lasers(m_lasers) == Lasers(lasers));
  }

  HWND m_hWnd = NULL;
  CBulletList m_bullets;
  CLaserList m_lasers;
  PlayLog m_plays;
};

}  // namespace fight
