// The player's control, frame by frame from the keyboard arrays: the speed
// curve of each direction, the dash factor, the arena wall, world-axis
// movement, the turns, and the action machines of both character types.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"

namespace {

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// Degrees between the facing (Z axis) and the way to a point.
float AngleTo(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 vTo = v - Pos(m), vZ(m._31, m._32, m._33);
  vTo.y = 0.0f;
  D3DXVec3Normalize(&vTo, &vTo);
  D3DXVec3Normalize(&vZ, &vZ);
  return std::acos(std::fmin(1.0f, D3DXVec3Dot(&vTo, &vZ))) * 57.295776f;
}

class PlayerControl : public ::testing::Test {
 protected:
  // Fresh characters: the player at the origin facing +z, the opponent 10
  // ahead.
  void SetUp() override {
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
    m_pPlayer = std::make_unique<CBattleChara>();
    m_pEnemy = std::make_unique<CBattleChara>();
    m_State.SetMyType(0);
    m_State.m_pEnemy = m_pEnemy.get();
    m_pPlayer->m_pState = &m_State;
    m_pPlayer->SetMaxSpeed(0.08f);
    Place(m_pEnemy.get(), 0, 10, 0);
    Place(m_pPlayer.get(), 0, 0, 0);
  }
  void TearDown() override {
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
  }
  static void Place(CBattleChara* p, float x, float z, float fHeading) {
    D3DXMatrixRotationY(&p->m_matWorld, fHeading * 0.017453292f);
    p->m_matWorld._41 = x;
    p->m_matWorld._43 = z;
    p->StoreOldMatrix();
  }
  // One frame with these keys down; the draw pass then keeps the pose.
  void Frame(std::initializer_list<int> keys = {}) {
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    for (int k : keys) g_Keyboard.m_byKey[k] = 0x80;
    m_pPlayer->UpdatePlayer();
    m_pPlayer->StoreOldMatrix();
  }
  // The x and z steps of each frame with these keys.
  std::vector<D3DXVECTOR3> Steps(int nFrames, std::initializer_list<int> keys) {
    std::vector<D3DXVECTOR3> v;
    for (int i = 0; i < nFrames; i++) {
      const D3DXVECTOR3 vFrom = Pos(m_pPlayer->m_matWorld);
      Frame(keys);
      v.push_back(Pos(m_pPlayer->m_matWorld) - vFrom);
    }
    return v;
  }

  CGameState m_State;
  std::unique_ptr<CBattleChara> m_pPlayer, m_pEnemy;
};

TEST_F(PlayerControl, EachDirectionGainsAndLosesThreeHundredthsUpToTheTop) {
  struct Case {
    float fTop;
    std::vector<float> held, released;
  } cases[] = {
      {0.08f, {0.03f, 0.06f, 0.08f, 0.08f}, {0.05f, 0.02f, 0.0f}},
      {0.152f, {0.03f, 0.06f, 0.09f, 0.12f, 0.15f, 0.152f, 0.152f}, {0.122f, 0.092f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fTop);
    SetUp();
    m_pPlayer->SetMaxSpeed(c.fTop);
    // Right toward +x, Left toward -x, Up toward +z, Down toward -z.
    for (const auto& [nKey, vAxis] :
         {std::pair{DIK_RIGHT, D3DXVECTOR3(1, 0, 0)}, std::pair{DIK_LEFT, D3DXVECTOR3(-1, 0, 0)},
          std::pair{DIK_UP, D3DXVECTOR3(0, 0, 1)}, std::pair{DIK_DOWN, D3DXVECTOR3(0, 0, -1)}}) {
      Place(m_pPlayer.get(), 0, 0, 0);
      const std::vector<D3DXVECTOR3> held = Steps((int)c.held.size(), {nKey});
      const std::vector<D3DXVECTOR3> released = Steps((int)c.released.size(), {});
      for (size_t i = 0; i < held.size(); i++) {
        EXPECT_NEAR(D3DXVec3Dot(&held[i], &vAxis), c.held[i], 1e-5f) << nKey << " held " << i;
      }
      for (size_t i = 0; i < released.size(); i++) {
        EXPECT_NEAR(D3DXVec3Dot(&released[i], &vAxis), c.released[i], 1e-5f) << nKey << " released " << i;
      }
      Steps(10, {});
    }
  }
}

TEST_F(PlayerControl, DashFactorFallsByAVingtiethToThreeTenthsAndRisesByTenths) {
  std::vector<float> factors;
  for (int i = 0; i < 14; i++) {
    Frame({DIK_LSHIFT});
    factors.push_back(m_pPlayer->m_fDashFactor);
  }
  // 1.0 less 0.05 a frame down to 0.5 (or just below), then 0.3, held there.
  size_t nFall = 0;
  while (nFall < factors.size() && factors[nFall] > 0.45f) nFall++;
  ASSERT_GE(nFall, 9u);
  ASSERT_LE(nFall, 10u);
  for (size_t i = 0; i < nFall; i++) EXPECT_NEAR(factors[i], 0.95f - 0.05f * (float)i, 1e-5f) << i;
  for (size_t i = nFall; i < factors.size(); i++) EXPECT_FLOAT_EQ(factors[i], 0.3f) << i;
  // Let go: 0.4, 0.5, ... 1.0, held there.
  for (int i = 0; i < 9; i++) {
    Frame();
    EXPECT_NEAR(m_pPlayer->m_fDashFactor, std::fmin(1.0f, 0.4f + 0.1f * (float)i), 1e-5f) << i;
  }
  // A dash with a direction: each step is the speed over the factor.
  SetUp();
  const std::vector<D3DXVECTOR3> v = Steps(3, {DIK_LSHIFT, DIK_RIGHT});
  EXPECT_NEAR(v[0].x, 0.03f / 0.95f, 1e-5f);
  EXPECT_NEAR(v[1].x, 0.06f / 0.90f, 1e-5f);
  EXPECT_NEAR(v[2].x, 0.08f / 0.85f, 1e-5f);
}

TEST_F(PlayerControl, LeftBeatsRightAndUpBeatsDownInWorldAxes) {
  // Facing -x: Up still moves toward +z, Left toward -x.
  Place(m_pPlayer.get(), 0, 0, -90);
  const std::vector<D3DXVECTOR3> v = Steps(4, {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN});
  for (const D3DXVECTOR3& s : v) {
    EXPECT_LT(s.x, 0.0f);
    EXPECT_GT(s.z, 0.0f);
  }
  EXPECT_EQ(m_pPlayer->GetKey(PKEY_RIGHT), 0);
  EXPECT_EQ(m_pPlayer->GetKey(PKEY_DOWN), 0);
  EXPECT_FLOAT_EQ(m_pPlayer->GetSpeedRight(), 0.0f);
  EXPECT_FLOAT_EQ(m_pPlayer->GetSpeedDown(), 0.0f);
}

TEST_F(PlayerControl, TheArenaWallHoldsADashingPlayer) {
  Place(m_pPlayer.get(), -20, -20, 0);
  Place(m_pEnemy.get(), 0, 0, 0);
  float fFarthest = 0.0f;
  for (int i = 0; i < 600; i++) {
    Frame({DIK_LSHIFT, DIK_RIGHT, DIK_UP});
    const D3DXVECTOR3 v = Pos(m_pPlayer->m_matWorld);
    fFarthest = std::fmax(fFarthest, D3DXVec3Length(&v));
    EXPECT_EQ(v.y, 0.0f);
  }
  EXPECT_LE(fFarthest, ARENA_RADIUS + 1e-3f);
  const D3DXVECTOR3 vEnd = Pos(m_pPlayer->m_matWorld);
  EXPECT_GT(D3DXVec3Length(&vEnd), ARENA_RADIUS - 0.5f);
  EXPECT_GT(vEnd.x, 0.0f);
  EXPECT_GT(vEnd.z, 0.0f);
}

TEST_F(PlayerControl, TurnsTowardTheOpponentOrTheDirectionHeld) {
  struct Case {
    std::vector<int> keys;
    D3DXVECTOR3 vToward;
    float fDegrees;  // turned in the first frame
  } cases[] = {
      {{}, D3DXVECTOR3(0, 0, 10), 8.5f},                          // the opponent
      {{DIK_LSHIFT}, D3DXVECTOR3(0, 0, 10), 20.0f},               // still the opponent, faster
      {{DIK_LSHIFT, DIK_LEFT}, D3DXVECTOR3(-10000, 0, 0), 5.0f},  // the way held
      {{DIK_LSHIFT, DIK_DOWN}, D3DXVECTOR3(0, 0, -10000), 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fDegrees);
    SetUp();
    // Facing +x at the origin, 90 degrees off the opponent at (0, 0, 10).
    Place(m_pPlayer.get(), 0, 0, 90);
    const float fBefore = AngleTo(m_pPlayer->m_matWorld, c.vToward);
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    for (int k : c.keys) g_Keyboard.m_byKey[k] = 0x80;
    m_pPlayer->UpdatePlayer();
    EXPECT_NEAR(fBefore - AngleTo(m_pPlayer->m_matWorld, c.vToward), c.fDegrees, 0.05f);
  }
}

// MyType 0: a fresh A, then A again in the first attack's last ten frames
// and held, then held on into the second's last twenty: three strikes.
TEST_F(PlayerControl, TheComboNeedsEachPressInTheLastFramesOfTheStrikeBefore) {
  Frame();  // back to ready on the first frame
  ASSERT_EQ(m_pPlayer->GetAnima(), ANIME_READY);
  Frame({DIK_A});
  EXPECT_EQ(m_pPlayer->GetAttckFalg(), ATTACK_LIGHT1);
  EXPECT_EQ(m_pPlayer->GetAnima(), ANIME_ATTACK1);
  EXPECT_EQ(m_pPlayer->GetActionWait(), 59u);
  // Pressed too early the second press is lost: A is 2 for one frame only.
  for (int i = 0; i < 5; i++) Frame();
  Frame({DIK_A});
  Frame({DIK_A});
  Frame();
  EXPECT_EQ(m_pPlayer->GetAttckFalg(), ATTACK_LIGHT1);
  for (int i = 0; i < 40 && m_pPlayer->GetAnimeCnt() >= 12; i++) Frame();
  Frame({DIK_A});  // count 10 after this frame
  Frame({DIK_A});
  EXPECT_EQ(m_pPlayer->GetAttckFalg(), ATTACK_LIGHT2);
  EXPECT_EQ(m_pPlayer->GetAnima(), ANIME_ATTACK2);
  EXPECT_EQ(m_pPlayer->GetKey(PKEY_A), 3);
  int nFrames = 0;
  while (m_pPlayer->GetAttckFalg() == ATTACK_LIGHT2 && nFrames < 60) {
    Frame({DIK_A});
    nFrames++;
  }
  EXPECT_EQ(m_pPlayer->GetAttckFalg(), ATTACK_HEAVY);
  EXPECT_EQ(m_pPlayer->GetAnima(), ANIME_ATTACK3);
  EXPECT_EQ(m_pPlayer->GetAnimeCnt(), 39);
  EXPECT_EQ(m_pPlayer->GetActionWait(), 49u);
  EXPECT_FLOAT_EQ(m_pPlayer->GetAnimeSpeed(), 0.8f);
  EXPECT_EQ(nFrames, 20);  // from count 39 of the second strike to below 21
}

// A knock-down lasts its hit wait less 30; below 30 the get-up follows in
// the same frame.
TEST_F(PlayerControl, TypeZeroKnockDownLastsItsHitWaitLessThirty) {
  struct Case {
    int nHitWait;
    int nAnima;
    DWORD dwWait;  // after the frame's own step
  } cases[] = {{20, ANIME_GETUP, 39}, {60, ANIME_KNOCKDOWN, 29}};
  for (const Case& c : cases) {
    SetUp();
    Frame();
    m_pPlayer->SetDamCnt(80);
    m_pPlayer->SetHitWait(c.nHitWait);
    Frame();
    EXPECT_EQ(m_pPlayer->GetAnima(), c.nAnima) << c.nHitWait;
    EXPECT_EQ(m_pPlayer->GetActionWait(), c.dwWait) << c.nHitWait;
  }
}

// MyType 1: A stays 1 while held, so the attack repeats each time the
// character is back at rest with its wait run out.
TEST_F(PlayerControl, TypeOneRepeatsAHeldAttackEveryFiftyFiveFrames) {
  m_State.SetMyType(1);
  std::vector<int> starts;
  for (int i = 1; i <= 130; i++) {
    const DWORD dwBefore = m_pPlayer->GetActionWait();
    Frame({DIK_A});
    if (m_pPlayer->GetActionWait() > dwBefore) starts.push_back(i);
    EXPECT_EQ(m_pPlayer->GetKey(PKEY_A), 1);
  }
  EXPECT_EQ(starts, (std::vector<int>{1, 56, 111}));
}

}  // namespace
