// The scene-effect presets: which particles each mode and set makes, with
// their behaviour, texture, group, blend, colour, placement and UVs; the
// title's random field; and the sets run by their procedures as the scenes
// start them.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "objects/particleprocs.h"
#include "platform/d3d9_test_device.h"

namespace {

struct NamedProc {
  ParticleProc pfn;
  const char* pszName;
};
const NamedProc kProcs[] = {
    {PlayerCircleSpin, "PlayerCircleSpin"},
    {EnemyCircleSpin, "EnemyCircleSpin"},
    {ParticleScrollUv, "ScrollUv"},
    {ParticleScrollUvLife, "ScrollUvLife"},
    {StreakFly, "StreakFly"},
    {StreakFlyFloor, "StreakFlyFloor"},
    {StreakFlyCeiling, "StreakFlyCeiling"},
    {EnemyHpGauge, "EnemyHpGauge"},
    {PlayerHpGauge, "PlayerHpGauge"},
    {HudFrameFollow, "HudFrameFollow"},
    {StartBannerOpen, "StartBannerOpen"},
    {TypeCardA, "TypeCardA"},
    {TypeCardB, "TypeCardB"},
    {ShotCardA, "ShotCardA"},
    {ShotCardB, "ShotCardB"},
};

bool IsStreak(ParticleProc pfn) {
  return pfn == StreakFly || pfn == StreakFlyFloor || pfn == StreakFlyCeiling;
}

class SceneEffectsTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    // The tables as the battle's load step fills them: scene slots 0 to 49,
    // effect slots 0 to 20. The stand-in pointers only name their slots;
    // nothing here draws them.
    saved_[0] = g_App.m_ppTexture;
    saved_[1] = g_App.m_ppEffectTexture;
    for (int i = 0; i < 50; i++)
      scene_[i] = reinterpret_cast<IDirect3DTexture9*>(uintptr_t(0x10000 + 16 * i));
    for (int i = 0; i < 21; i++)
      effect_[i] = reinterpret_cast<IDirect3DTexture9*>(uintptr_t(0x20000 + 16 * i));
    g_App.m_ppTexture = scene_.data();
    g_App.m_ppEffectTexture = effect_.data();
    emitter_.m_pOwner = &modeState_;
  }
  void TearDown() override {
    emitter_.ClearList(&list_);
    g_App.m_ppTexture = saved_[0];
    g_App.m_ppEffectTexture = saved_[1];
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }

  void Spawn(int nMode, int nSet, CGameState* pOwner = nullptr) {
    modeState_.SetMode(nMode);
    D3DXMATRIX mat;
    D3DXMatrixIdentity(&mat);
    emitter_.SpawnSceneEffects(&list_, mat, pOwner ? pOwner : &owner_, nSet);
  }
  std::vector<CParticle*> Walk() {
    std::vector<CParticle*> v;
    for (CParticle* p = list_.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) v.push_back(p);
    return v;
  }
  std::string TextureName(IDirect3DTexture9* pTexture) {
    if (!pTexture) return "-";
    for (int i = 0; i < TEXTURE_TABLE_SIZE; i++) {
      if (scene_[i] == pTexture) return "T" + std::to_string(i);
      if (effect_[i] == pTexture) return "E" + std::to_string(i);
    }
    return "?";
  }
  // One line per particle; a streak's size and place are random and left
  // out. Runs of equal lines are written once with their count.
  std::string Describe(CParticle* p) {
    std::string s = "?";
    for (const NamedProc& n : kProcs) {
      if (n.pfn == p->m_pfnUpdate) s = n.pszName;
    }
    char sz[256];
    snprintf(sz, sizeof sz, " %s g%d b%d bb%d z%d c%08X", TextureName(p->m_pTexture).c_str(), p->GetGroup(),
             p->GetBlend(), p->GetBillboard(), p->GetNoZ(), unsigned(p->m_Vertex[0].diffuse));
    s += sz;
    if (!IsStreak(p->m_pfnUpdate)) {
      snprintf(sz, sizeof sz, " s%g @%.2f,%.2f,%.2f", p->GetSize(), p->m_matWorld._41, p->m_matWorld._42,
               p->m_matWorld._43);
      s += sz;
    }
    snprintf(sz, sizeof sz, " uv%g-%g,%g-%g+%g,%g", p->GetU0(), p->GetU1(), p->GetV0(), p->GetV1(),
             p->GetUSpeed(), p->GetVSpeed());
    s += sz;
    if (p->m_vMove != D3DXVECTOR3(0, 0, 0)) {
      snprintf(sz, sizeof sz, " m%g,%g,%g", p->m_vMove.x, p->m_vMove.y, p->m_vMove.z);
      s += sz;
    }
    if (p->GetAngle() != 0) s += " a" + std::to_string(int(p->GetAngle()));
    if (p->GetLife() != 0) s += " l" + std::to_string(p->GetLife());
    return s;
  }
  std::string Describe() {
    std::string s, last;
    int n = 0;
    auto flush = [&] {
      if (n) s += last + (n > 1 ? " x" + std::to_string(n) : "") + "\n";
    };
    for (CParticle* p : Walk()) {
      const std::string d = Describe(p);
      if (d == last) {
        n++;
        continue;
      }
      flush();
      last = d;
      n = 1;
    }
    flush();
    return s;
  }

  std::vector<IDirect3DTexture9*> scene_ = std::vector<IDirect3DTexture9*>(TEXTURE_TABLE_SIZE);
  std::vector<IDirect3DTexture9*> effect_ = std::vector<IDirect3DTexture9*>(TEXTURE_TABLE_SIZE);
  IDirect3DTexture9** saved_[2] = {};
  CGameState modeState_;  // the emitter's own owner, which gives the mode
  CGameState owner_;      // handed to the particles
  CParticleList list_;
  CParticle emitter_;
};

TEST_F(SceneEffectsTest, EachModeAndSetMakesItsCountOnly) {
  struct Case {
    int nMode, nSet;
    size_t nCount;
  } cases[] = {
      {MODE_BATTLE_LOAD, 0, 5},   {MODE_BATTLE_LOAD, 1, 9},    {MODE_BATTLE_LOAD, 2, 0},
      {MODE_TITLE_MENU, 0, 429},  {MODE_TITLE_MENU, 7, 429},   {MODE_SETTING_START, 0, 8},
      {MODE_SETTING_START, 1, 6}, {MODE_SETTING_START, -1, 0}, {MODE_BATTLE, 0, 0},
      {MODE_BATTLE, 1, 0},        {MODE_TITLE, 0, 0},          {MODE_SELECT_TYPE, 0, 0},
      {MODE_NONE, 0, 0},
  };
  for (const Case& c : cases) {
    Spawn(c.nMode, c.nSet);
    const std::vector<CParticle*> v = Walk();
    EXPECT_EQ(v.size(), c.nCount) << c.nMode << "/" << c.nSet;
    for (CParticle* p : v) {
      ASSERT_EQ(p->m_uKey, 1u);
      ASSERT_EQ(p->m_pOwner, &owner_);
      ASSERT_EQ(p->GetUvAnime(), 0);
      ASSERT_EQ(p->GetCount(), 0);
    }
    emitter_.ClearList(&list_);
  }
  // Without its own owner the emitter has no mode to choose by.
  emitter_.m_pOwner = nullptr;
  Spawn(MODE_BATTLE_LOAD, 0);
  EXPECT_TRUE(Walk().empty());
}

TEST_F(SceneEffectsTest, BattleSetsMakeTheArenaAndTheHudBannerFirst) {
  Spawn(MODE_BATTLE_LOAD, 0);
  EXPECT_EQ(Describe(),
            "EnemyCircleSpin E17 g0 b1 bb0 z0 cFFFFFFFF s5.2 @0.00,0.00,0.00 uv0-1,0-1+0.005,-0.01 a5\n"
            "ScrollUv T37 g0 b1 bb0 z0 cC8646464 s1000 @0.00,-33.00,0.00 uv0-10,0-10+0,-0.0008\n"
            "ScrollUv T37 g0 b1 bb0 z0 cC8646464 s1000 @0.00,-30.00,0.00 uv0-10,0-7+0,-0.008\n"
            "ScrollUv T45 g0 b1 bb0 z0 c32500A0A s1000 @0.00,-33.00,0.00 uv0-0.6,0-1.6+0.0002,-0.0008\n"
            "PlayerCircleSpin T0 g0 b1 bb0 z0 cFFFFFFFF s1.2 @0.00,0.00,0.00 uv0-0,0-0+0,0\n");
  // The circles' shapes: a square of 1.2 and a rectangle of 5.2, flat.
  const std::vector<CParticle*> v = Walk();
  EXPECT_FLOAT_EQ(v[4]->m_Vertex[3].x, 0.6f);
  EXPECT_FLOAT_EQ(v[4]->m_Vertex[3].z, 0.6f);
  EXPECT_FLOAT_EQ(v[0]->m_Vertex[3].z, 2.6f);
  EXPECT_FLOAT_EQ(v[1]->m_Vertex[3].x, 500.0f);

  emitter_.ClearList(&list_);
  Spawn(MODE_BATTLE_LOAD, 1);
  EXPECT_EQ(
      Describe(),
      "StartBannerOpen - g18 b2 bb1 z0 c9BFFFFFF s0.02 @0.00,0.00,0.00 uv0-0.8,0-0.1+0.005,-0.01 "
      "m-0.06,0,0.11\n"
      "HudFrameFollow - g1 b0 bb1 z0 c64FF0000 s0.072 @0.00,0.00,0.00 uv0-0,0-0+0,0 m-0.05605,-0.0432,0.11\n"
      "PlayerHpGauge E16 g1 b0 bb1 z0 c9BFFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+0.0015,-0.001 "
      "m-0.05605,-0.0432,0.11\n"
      "PlayerHpGauge E16 g1 b1 bb1 z0 c78FFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+0.01,0.001 "
      "m-0.05605,-0.0432,0.11\n"
      "PlayerHpGauge E16 g1 b1 bb1 z0 c78FFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+-0.03,0.001 "
      "m-0.05605,-0.0432,0.11\n"
      "HudFrameFollow - g1 b0 bb1 z0 c640000FF s0.072 @0.00,0.00,0.00 uv0-0,0-0+0,0 m-0.013,0.0417,0.11\n"
      "EnemyHpGauge E7 g1 b0 bb1 z0 cFFFFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+0.0015,-0.001 "
      "m-0.013,0.0417,0.11\n"
      "EnemyHpGauge E7 g1 b1 bb1 z0 c78FFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+0.1,0.001 "
      "m-0.013,0.0417,0.11\n"
      "EnemyHpGauge E7 g1 b1 bb1 z0 c78FFFFFF s0.072 @0.00,0.00,0.00 uv0-0.8,0-0.1+-0.03,0.001 "
      "m-0.013,0.0417,0.11\n");
  // Frames just inside their gauges; the banner starts as nothing.
  const std::vector<CParticle*> w = Walk();
  EXPECT_FLOAT_EQ(w[1]->m_Vertex[2].x, 0.072f - 0.0004f);
  EXPECT_FLOAT_EQ(w[1]->m_Vertex[1].y, (0.004f - 0.001f) / 2);
  EXPECT_FLOAT_EQ(w[5]->m_Vertex[2].x, 0.072f - 0.0006f);
  EXPECT_FLOAT_EQ(w[5]->m_Vertex[1].y, (0.004f - 0.002f) / 2);
  EXPECT_FLOAT_EQ(w[2]->m_Vertex[2].x, 0.072f);
  EXPECT_EQ(w[0]->m_Vertex[3].x, 0.0f);
  EXPECT_EQ(w[0]->m_Vertex[3].y, 0.0f);
}

TEST_F(SceneEffectsTest, TitleSetIsAFixedFieldOfStreaksUnderSkiesAndSeas) {
  srand(1);
  Spawn(MODE_TITLE_MENU, 0);
  // The first sky's UV starts at the one value drawn after the streaks'.
  srand(1);
  for (int i = 0; i < 200 * 5 + 220 * 4; i++) rand();
  char szSky[64];
  const float r = float(rand()) / 32767.0f * 100.0f;
  snprintf(szSky, sizeof szSky, "uv%g-%g,%g-%g", r, r + 5, r, r + 5);
  EXPECT_EQ(Describe(),
            "ScrollUvLife T8 g0 b1 bb0 z0 c643232F4 s1000 @0.00,-10.10,0.00 uv0-10,0-10+0,-0.0008 l190\n"
            "ScrollUvLife T8 g0 b1 bb0 z0 c643232F4 s1000 @0.00,-10.10,0.00 uv0-10,0-10+0.0003,-0.0008 l190\n"
            "ScrollUv T8 g0 b1 bb0 z0 cFA6464C8 s1000 @0.00,-10.00,0.00 uv0-10,0-10+-0.0003,0.0001\n"
            "ScrollUv T6 g0 b0 bb0 z0 cFFF4F4F4 s1000 @0.00,29.96,1.57 uv0-2,0-2+0.0001,0.0001\n"
            "ScrollUv T6 g0 b0 bb0 z0 cA0F4F4F4 s1000 @0.00,29.96,1.57 uv0-5,0-5+-8e-05,-8e-05\n"
            "ScrollUv T6 g0 b0 bb0 z0 cC8F4F4F4 s1000 @0.00,29.96,1.57 " +
                std::string(szSky) +
                "+8e-05,8e-05\n"
                "ScrollUv T7 g0 b1 bb0 z0 cFFFFFFFF s1000 @0.00,4.28,450.42 uv0-1,0-1+0,0 x3\n"
                "StreakFlyCeiling T9 g0 b1 bb0 z1 c0C646464 uv0-1,0-1+0,0 m0,0,-2.9 l190 x20\n"
                "StreakFlyFloor T9 g0 b1 bb0 z1 c0C646464 uv0-1,0-1+0,0 m0,0,-2.9 l190 x200\n"
                "StreakFly T9 g0 b1 bb1 z1 c0B0A0A0A uv0-1,0-1+0,0 m0,0,-2.9 l190 x200\n");
  // Each kind of streak within its ranges, flat where it should be.
  for (CParticle* p : Walk()) {
    if (!IsStreak(p->m_pfnUpdate)) continue;
    const float x = p->m_matWorld._41, y = p->m_matWorld._42, z = p->m_matWorld._43;
    const float s = p->GetSize();
    if (p->m_pfnUpdate == StreakFly) {
      ASSERT_TRUE(x >= -300 && x <= 300 && y >= -10 && y <= 30 && z >= 400 && z <= 899)
          << x << "," << y << "," << z;
      ASSERT_TRUE(s >= 10 && s <= 39);
      const float w = p->m_Vertex[2].x - p->m_Vertex[0].x;
      ASSERT_TRUE(w - s >= 0 && w - s <= 28);
      ASSERT_FLOAT_EQ(p->m_Vertex[1].y - p->m_Vertex[0].y, s);
    } else {
      const bool bFloor = p->m_pfnUpdate == StreakFlyFloor;
      ASSERT_EQ(y, bFloor ? -12.0f : 31.0f);
      ASSERT_TRUE(x >= -200 && x <= 200 && (bFloor ? z >= 500 && z <= 599 : z >= 0 && z <= 499));
      ASSERT_TRUE(s >= 150 && s <= 169);
      ASSERT_FLOAT_EQ(p->m_Vertex[1].z - p->m_Vertex[0].z, s);
      ASSERT_EQ(p->m_Vertex[1].y, 0.0f);
    }
  }
}

TEST_F(SceneEffectsTest, TitleStreaksAreTheSameInEveryRunAndDrawnInTheirOrder) {
  // The first streak made draws z, y, x, its height and its width.
  srand(1);
  const int z = rand() % 500 + 400, y = rand() % 41 - 10, x = rand() % 601 - 300;
  const int s = rand() % 30 + 10, w = rand() % 29 + s;
  auto fingerprint = [&] {
    std::string f;
    for (CParticle* p : Walk()) {
      f += std::to_string(p->m_matWorld._41) + "," + std::to_string(p->m_matWorld._43) + "," +
           std::to_string(p->m_Vertex[2].x) + ";";
    }
    return f;
  };
  srand(1);
  Spawn(MODE_TITLE_MENU, 0);
  const CParticle* pFirst = list_.m_pTail->m_pPrev;
  EXPECT_EQ(pFirst->m_matWorld._41, float(x));
  EXPECT_EQ(pFirst->m_matWorld._42, float(y));
  EXPECT_EQ(pFirst->m_matWorld._43, float(z));
  EXPECT_EQ(pFirst->m_Vertex[1].y, s / 2.0f);
  EXPECT_EQ(pFirst->m_Vertex[2].x, w / 2.0f);
  const std::string first = fingerprint();
  const int nAfter = rand();
  emitter_.ClearList(&list_);

  srand(1);
  Spawn(MODE_TITLE_MENU, 0);
  EXPECT_EQ(fingerprint(), first);
  EXPECT_EQ(rand(), nAfter);

  // A list that can take nothing makes nothing, but draws the same numbers.
  emitter_.ClearList(&list_);
  list_.DeleteAll();
  srand(1);
  Spawn(MODE_TITLE_MENU, 0);
  EXPECT_EQ(rand(), nAfter);
  list_.Init();
}

TEST_F(SceneEffectsTest, SettingSetsMakeCardsBackdropsAndRings) {
  Spawn(MODE_SETTING_START, 0);
  EXPECT_EQ(Describe(),
            "ScrollUv - g0 b0 bb0 z0 cFF000000 s0.2 @0.00,-0.50,-49.00 uv0-1,0-1+0,0\n"
            "ScrollUv T6 g0 b0 bb0 z0 cFFFFFFFF s0.15 @0.00,-0.45,-49.10 uv0-1,0-1+0,0\n"
            "ScrollUv - g0 b0 bb0 z0 c14000000 s200 @0.00,0.00,-20.00 uv0-1,0-1+0,0\n"
            "ShotCardB T4 g0 b0 bb0 z0 cC8FFFFFF s20 @-80.00,0.00,26.00 uv0-1,0-1+0,0 m8,0,-26\n"
            "ShotCardA T3 g0 b0 bb0 z0 cC8FFFFFF s20 @-80.00,0.00,-26.00 uv0-1,0-1+0,0 m8,0,-26\n"
            "TypeCardB T8 g0 b0 bb0 z0 cFFFFFFFF s20 @8.00,0.00,-26.00 uv0-1,0-1+0,0 m8,0,-26\n"
            "TypeCardA T9 g0 b0 bb0 z0 cFFFFFFFF s20 @-8.00,0.00,26.00 uv0-1,0-1+0,0 m8,0,-26\n"
            "ScrollUv T1 g0 b0 bb0 z0 cFFFFFFFF s20 @0.00,5.20,-40.00 uv0-1.5,0-1+-0.001,0\n");
  // Three faces start their steps where they were made; the second shot
  // face from the origin.
  const std::vector<CParticle*> v = Walk();
  const float fOldX[] = {0, -80, 8, 8};
  for (int i = 0; i < 4; i++) EXPECT_EQ(v[3 + i]->m_matOld._41, fOldX[i]) << i;
  EXPECT_EQ(v[3]->m_matOld._43, 0.0f);
  EXPECT_EQ(v[4]->m_matOld._43, -26.0f);
  EXPECT_EQ(v[7]->m_matOld._41, 0.0f);
  EXPECT_EQ(v[7]->m_matOld._42, 5.2f);
  // Card heights: 20, 20, 18 and 21.3; the caption four heights wide.
  EXPECT_FLOAT_EQ(v[3]->m_Vertex[1].y, 21.3f / 2);
  EXPECT_FLOAT_EQ(v[4]->m_Vertex[1].y, 9.0f);
  EXPECT_FLOAT_EQ(v[1]->m_Vertex[2].x, 0.3f);

  emitter_.ClearList(&list_);
  Spawn(MODE_SETTING_START, 1);
  EXPECT_EQ(Describe(),
            "ScrollUv T2 g1 b1 bb0 z0 cFFC8C8C8 s1000 @0.00,29.94,1.83 uv0-10,0-1.1+0,0.015\n"
            "ScrollUv T2 g1 b1 bb0 z0 cD2646464 s1000 @0.00,29.94,1.83 uv0-7,0-5+0,0.01\n"
            "ScrollUv T2 g1 b1 bb0 z0 c96646464 s1000 @0.00,29.94,1.83 uv0-3,0-1+0,0.03\n"
            "ScrollUv T2 g1 b1 bb0 z0 cFF646464 s1000 @0.00,-29.94,1.83 uv0-3,0-3+0.001,0.02\n"
            "ScrollUv T2 g1 b1 bb0 z0 cD2646464 s1000 @0.00,-29.94,1.83 uv0-7,0-7+0,0.01\n"
            "ScrollUv T2 g1 b1 bb0 z0 c9BC8C8C8 s1000 @0.00,-29.94,1.83 uv0-6,0-1+0,0.015\n");
}

TEST_F(SceneEffectsTest, EmptySlotsAndMissingTablesLeaveParticlesUntextured) {
  g_App.m_ppTexture = nullptr;
  g_App.m_ppEffectTexture = nullptr;
  for (int nMode : {MODE_BATTLE_LOAD, MODE_TITLE_MENU, MODE_SETTING_START}) {
    for (int nSet : {0, 1}) Spawn(nMode, nSet);
  }
  EXPECT_EQ(Walk().size(), 5u + 9u + 429u * 2 + 8u + 6u);
  for (CParticle* p : Walk()) ASSERT_EQ(p->m_pTexture, nullptr);
}

// The battle's two sets, run by the battle logic's passes from the start
// banner's mode, with the characters where the battle puts them.
TEST_F(SceneEffectsTest, BattleSetsRunUntilTheBannerStartsTheFight) {
  CBattleChara player, enemy;
  player.SetHP(1000);
  enemy.SetHP(1000);
  D3DXMatrixTranslation(&player.m_matWorld, -20, 0, -20);
  D3DXMatrixTranslation(&enemy.m_matWorld, 10, 0, 10);
  modeState_.m_pPlayer = &player;
  modeState_.m_pEnemy = &enemy;
  Spawn(MODE_BATTLE_LOAD, 0, &modeState_);
  Spawn(MODE_BATTLE_LOAD, 1, &modeState_);
  EXPECT_EQ(list_.m_pHead->m_pNext->m_pfnUpdate, &StartBannerOpen);

  modeState_.SetMode(MODE_BATTLE_START);
  int nFrame = 0;
  while (modeState_.GetMode() == MODE_BATTLE_START && nFrame < 1000) {
    nFrame++;
    emitter_.UpdateList(&list_, PGROUP_BANNER);
    emitter_.UpdateList(&list_, PGROUP_MAIN);
    emitter_.UpdateList(&list_, PGROUP_SUB);
  }
  EXPECT_EQ(nFrame, 172);
  EXPECT_EQ(modeState_.GetMode(), MODE_BATTLE);
  EXPECT_EQ(Walk().size(), 13u);
  for (CParticle* p : Walk()) {
    if (p->m_pfnUpdate == PlayerHpGauge || p->m_pfnUpdate == EnemyHpGauge) {
      EXPECT_NEAR(p->m_Vertex[2].x, 0.072f, 1e-6f);
    }
    if (p->m_pfnUpdate == PlayerCircleSpin) {
      EXPECT_NEAR(p->m_matWorld._41, -20.0f, 1e-4f);
      EXPECT_NEAR(p->m_matWorld._43, -20.0f, 1e-4f);
    }
    if (p->m_pfnUpdate == EnemyCircleSpin) {
      EXPECT_EQ(p->m_matWorld._41, 10.0f);
    }
  }
}

// The setting set run through the setting steps' choices.
TEST_F(SceneEffectsTest, SettingCardsFollowTheChoicesFromWhereTheyAreMade) {
  // Drawn here: no stand-in textures.
  g_App.m_ppTexture = nullptr;
  Spawn(MODE_SETTING_START, 0, &modeState_);
  const std::vector<CParticle*> v = Walk();
  CParticle *pShotB = v[3], *pShotA = v[4], *pTypeB = v[5], *pTypeA = v[6];
  auto run = [&](int nMode, int nFrames) {
    modeState_.SetMode(nMode);
    for (int i = 0; i < nFrames; i++) {
      emitter_.UpdateList(&list_, PGROUP_MAIN);
      emitter_.DrawList(&list_, PGROUP_MAIN);
    }
  };
  auto at = [](const CParticle* p) {
    return D3DXVECTOR3(p->m_matWorld._41, p->m_matWorld._42, p->m_matWorld._43);
  };
  modeState_.SetMyType(0);
  modeState_.SetShotMode(1);
  run(MODE_SELECT_TYPE, 1);
  // The first step starts from the made places: home for the type card,
  // the left for the first shot face, the origin for the second.
  EXPECT_EQ(at(pTypeA), D3DXVECTOR3(8, 0, -26));
  EXPECT_EQ(at(pTypeB), D3DXVECTOR3(8, 0, -26));
  EXPECT_EQ(at(pShotA), D3DXVECTOR3(-80, 0, -26));
  EXPECT_EQ(at(pShotB), D3DXVECTOR3(-1, 0, -26));
  EXPECT_EQ(pTypeA->GetAngle(), 180.0f);
  EXPECT_EQ(pTypeB->GetAngle(), 0.0f);

  run(MODE_SELECT_SHOT, 200);
  EXPECT_EQ(at(pTypeA), D3DXVECTOR3(12, 0, -21));
  EXPECT_EQ(at(pTypeB), D3DXVECTOR3(12, 0, -21));
  EXPECT_EQ(at(pShotA), D3DXVECTOR3(-8, 0, -26));
  EXPECT_EQ(at(pShotB), D3DXVECTOR3(-8, 0, -26));
  // Back to back: the faces of each card half a turn apart.
  EXPECT_EQ(pShotA->GetAngle(), 180.0f);
  EXPECT_EQ(pShotB->GetAngle(), 360.0f);
}

}  // namespace
