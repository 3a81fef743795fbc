// The player's control: key states, the action machines of the two
// character types, the directional speeds with their dash, the move inside
// the arena and the turn toward the opponent or the direction held.
#include <dinput.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "shot/cbulletmanager.h"

namespace {

const float kAccel = 0.03f;  // gained and lost per frame by each direction
const float kDashFall = 0.05f;
const float kDashRise = 0.1f;
const float kDashFloor = 0.5f;  // at or below it the factor drops to kDashFast
const float kDashFast = 0.3f;
const float kFar = 10000.0f;  // the points the held directions turn toward

struct KeyBinding {
  int nIndex;
  int nCode;
  bool bLatched;
};

// In the order the states are taken.
const KeyBinding kKeys[] = {
    {PKEY_LEFT, DIK_LEFT, true}, {PKEY_RIGHT, DIK_RIGHT, true},   {PKEY_UP, DIK_UP, true},
    {PKEY_DOWN, DIK_DOWN, true}, {PKEY_Z, DIK_Z, false},          {PKEY_X, DIK_X, false},
    {PKEY_A, DIK_A, true},       {PKEY_LSHIFT, DIK_LSHIFT, true}, {PKEY_C, DIK_C, false},
    {PKEY_V, DIK_V, false},      {PKEY_B, DIK_B, false},
};

void Accelerate(float& fSpeed, float fTop) {
  fSpeed += kAccel;
  if (fSpeed > fTop) fSpeed = fTop;
}

void Decelerate(float& fSpeed) {
  fSpeed -= kAccel;
  if (fSpeed < 0.0f) fSpeed = 0.0f;
}

bool AtRestType0(CBattleChara* p) { return p->m_nAnima == ANIME_NEUTRAL || p->m_nAnima == ANIME_READY; }

}  // namespace

void CBattleChara::UpdatePlayer() {
  const float fTop = m_fMaxSpeed;
  SetIdentity();
  AddControlCnt();
  AddIdleCnt();

  for (const KeyBinding& k : kKeys) {
    if (!KeyHeld(k.nCode)) {
      m_aKey[k.nIndex] = 0;
    } else if (!k.bLatched || m_aKey[k.nIndex] == 0) {
      m_aKey[k.nIndex] = 1;
    }
  }

  if (m_pState && m_pState->GetMyType() == 0) {
    UpdatePlayerActionType0(this);
  } else {
    UpdatePlayerActionType1(this);
  }

  // Left wins over Right and Up over Down: the loser's state is cleared.
  if (m_aKey[PKEY_LEFT]) {
    Accelerate(m_fSpeedLeft, fTop);
    m_nIdleCnt = 0;
    m_aKey[PKEY_RIGHT] = 0;
  } else if (m_aKey[PKEY_RIGHT]) {
    Accelerate(m_fSpeedRight, fTop);
    m_nIdleCnt = 0;
  }
  if (m_aKey[PKEY_UP]) {
    Accelerate(m_fSpeedUp, fTop);
    m_nIdleCnt = 0;
    m_aKey[PKEY_DOWN] = 0;
  } else if (m_aKey[PKEY_DOWN]) {
    Accelerate(m_fSpeedDown, fTop);
    m_nIdleCnt = 0;
  }
  if (!m_aKey[PKEY_LEFT]) Decelerate(m_fSpeedLeft);
  if (!m_aKey[PKEY_RIGHT]) Decelerate(m_fSpeedRight);
  if (!m_aKey[PKEY_UP]) Decelerate(m_fSpeedUp);
  if (!m_aKey[PKEY_DOWN]) Decelerate(m_fSpeedDown);

  // A direction's first frame: a step burst, and a dash burst with LShift.
  static const int kDirs[4][2] = {{PKEY_UP, EFFECT_DASH_UP},
                                  {PKEY_DOWN, EFFECT_DASH_DOWN},
                                  {PKEY_LEFT, EFFECT_DASH_LEFT},
                                  {PKEY_RIGHT, EFFECT_DASH_RIGHT}};
  const bool bEffects = m_pState && m_pState->m_pBulletList && m_pState->m_pLaserList;
  for (const auto& d : kDirs) {
    if (m_aKey[d[0]] != 1) continue;
    if (bEffects && m_aKey[PKEY_LSHIFT] == 1) {
      g_BulletManager.SpawnEffect(m_pState->m_pBulletList, m_pState->m_pLaserList, &m_matOld, m_pState, d[1]);
    }
    m_aKey[d[0]] = 2;
    if (bEffects) {
      g_BulletManager.SpawnEffect(m_pState->m_pBulletList, m_pState->m_pLaserList, &m_matOld, m_pState,
                                  EFFECT_STEP);
    }
  }

  if (m_aKey[PKEY_LSHIFT] == 0) {
    m_fDashFactor += kDashRise;
    if (m_fDashFactor >= 1.0f) m_fDashFactor = 1.0f;
  } else {
    m_fDashFactor -= kDashFall;
    if (m_fDashFactor <= kDashFloor) m_fDashFactor = kDashFast;
  }
  m_nIdleCnt = 0;

  // World axes, whatever the character faces: Up is +z, Right is +x.
  m_matOld._41 -= m_fSpeedLeft / m_fDashFactor;
  m_matOld._41 += m_fSpeedRight / m_fDashFactor;
  m_matOld._43 += m_fSpeedUp / m_fDashFactor;
  m_matOld._43 -= m_fSpeedDown / m_fDashFactor;
  PullBack(ARENA_RADIUS, false);
  m_matWorld = m_matWorld * m_matOld;

  CBattleChara* pEnemy = m_pState ? m_pState->m_pEnemy : nullptr;
  D3DXVECTOR3 vEnemy(0.0f, 0.0f, 0.0f);
  if (pEnemy) pEnemy->GetPosition(&vEnemy);
  if (m_aKey[PKEY_LSHIFT] == 0) {
    if (pEnemy) TurnToward(&vEnemy, 8.5f, 360.0f);
    return;
  }
  const D3DXVECTOR3 vLeft(-kFar, 0.0f, 0.0f), vRight(kFar, 0.0f, 0.0f);
  const D3DXVECTOR3 vUp(0.0f, 0.0f, kFar), vDown(0.0f, 0.0f, -kFar);
  if (m_aKey[PKEY_LEFT]) {
    TurnToward(&vLeft, 5.0f, 360.0f);
  } else if (m_aKey[PKEY_RIGHT]) {
    TurnToward(&vRight, 5.0f, 360.0f);
  }
  if (m_aKey[PKEY_UP]) {
    TurnToward(&vUp, 5.0f, 360.0f);
  } else if (m_aKey[PKEY_DOWN]) {
    TurnToward(&vDown, 5.0f, 360.0f);
  }
  if (!m_aKey[PKEY_LEFT] && !m_aKey[PKEY_RIGHT] && !m_aKey[PKEY_UP] && !m_aKey[PKEY_DOWN] && pEnemy) {
    TurnToward(&vEnemy, 20.0f, 360.0f);
  }
}

int UpdatePlayerActionType0(CBattleChara* p) {
  char* aKey = p->m_aKey;
  if (aKey[PKEY_Z] == 1 && AtRestType0(p)) {
    p->m_nAnimeCnt = 50;
    p->m_fAnimeSpeed = 1.0f;
    p->ChangeAnime(ANIME_SHOOT, 0.2f, 1.0f);
  }

  // The three strikes of the combo, each from the one before.
  if (aKey[PKEY_A] == 1 && p->m_nActionWait == 0 && AtRestType0(p)) {
    p->m_nAnimeCnt = 40;
    p->m_nActionWait = 60;
    p->m_fAnimeSpeed = 1.0f;
    p->m_nAttckFalg = ATTACK_LIGHT1;
    p->ChangeAnime(ANIME_ATTACK1, 0.5f, 1.0f);
  } else if (aKey[PKEY_A] == 2 && p->m_nAnimeCnt < 11 && p->m_nAnima == ANIME_ATTACK1) {
    aKey[PKEY_A] = 3;
    p->m_nAnimeCnt = 40;
    p->m_nActionWait = 60;
    p->m_fAnimeSpeed = 1.0f;
    p->m_nAttckFalg = ATTACK_LIGHT2;
    p->ChangeAnime(ANIME_ATTACK2, 0.5f, 1.0f);
  } else if (aKey[PKEY_A] == 3 && p->m_nAnimeCnt < 21 && p->m_nAnima == ANIME_ATTACK2) {
    aKey[PKEY_A] = 4;
    p->m_nAnimeCnt = 40;
    p->m_nActionWait = 50;
    p->m_fAnimeSpeed = 0.8f;
    p->m_nAttckFalg = ATTACK_HEAVY;
    p->ChangeAnime(ANIME_ATTACK3, 0.5f, 0.8f);
  }
  if (aKey[PKEY_A] == 1) {
    aKey[PKEY_A] = 2;
  } else if (aKey[PKEY_A] == 2) {
    aKey[PKEY_A] = 3;
  }

  if (aKey[PKEY_X] == 1 && p->m_nActionWait == 0 && AtRestType0(p)) {
    p->m_nAnimeCnt = 200;
    p->m_fAnimeSpeed = 0.3f;
    p->m_nActionWait = 220;
    p->ChangeAnime(ANIME_SPECIAL, 0.5f, 0.3f);
  }
  if (aKey[PKEY_V] == 1 && p->m_nActionWait == 0 && AtRestType0(p)) {
    p->m_nAnimeCnt = 100;
    p->m_nActionWait = 120;
    p->m_fAnimeSpeed = 0.3f;
    p->m_nAttckFalg = ATTACK_LIGHT1;
    p->ChangeAnime(ANIME_SHOOT, 0.5f, 0.3f);
  }

  const bool bKnockedBack = p->m_nDamCnt > p->m_nDamLimit;
  if (bKnockedBack && p->m_nAnima != ANIME_KNOCKDOWN && p->m_nAnima != ANIME_GETUP) {
    p->m_nAnimeCnt = p->m_nHitWait;
    p->m_nActionWait = p->m_nAnimeCnt >= 30 ? DWORD(p->m_nAnimeCnt - 30) : 0;
    p->m_fAnimeSpeed = 1.0f;
    p->ChangeAnime(ANIME_KNOCKDOWN, 0.5f, 1.0f);
  }
  if (bKnockedBack && p->m_nActionWait <= 10 && p->m_nAnima == ANIME_KNOCKDOWN) {
    p->m_nAnimeCnt = 30;
    p->m_nActionWait = 40;
    p->m_fAnimeSpeed = 0.6f;
    p->ChangeAnime(ANIME_GETUP, 0.5f, 0.6f);
  }

  // The animation's end: back to ready, unless Z holds a shot or another
  // action on.
  if (p->m_nAnima != ANIME_READY) {
    p->m_nAnimeCnt--;
    if (p->m_nAnimeCnt < 0) {
      if (aKey[PKEY_Z] == 1) {
        if (p->m_nAnima == ANIME_GETUP || p->m_nAnima == ANIME_ATTACK1) {
          p->ChangeAnime(ANIME_READY, 0.2f, p->m_fAnimeSpeed);
        }
      } else {
        p->m_fAnimeSpeed = 1.0f;
        p->ChangeAnime(ANIME_READY, 0.2f, 1.0f);
      }
      p->m_nAnimeCnt = 0;
    }
  }
  if (p->m_nActionWait != 0) p->m_nActionWait--;
  return 0;
}

int UpdatePlayerActionType1(CBattleChara* p) {
  const char* aKey = p->m_aKey;
  if (aKey[PKEY_Z] == 1 && p->m_nAnima == ANIME_NEUTRAL) {
    p->m_nAnimeCnt = 50;
    p->ChangeAnimeFull(ANIME_SHOOT, 0.02f, 0.5f);
  }
  if (aKey[PKEY_A] == 1 && p->m_nAnima == ANIME_NEUTRAL && p->m_nActionWait == 0) {
    p->m_nAnimeCnt = 25;
    p->m_nActionWait = 55;
    p->m_nAttckFalg = ATTACK_LIGHT1;
    p->ChangeAnime(ANIME_ATTACK1, 0.025f, 1.0f);
  }
  if (aKey[PKEY_X] == 1 && p->m_nAnima == ANIME_NEUTRAL && p->m_nActionWait == 0) {
    p->m_nAnimeCnt = 80;
    p->m_nActionWait = 90;
    p->ChangeAnime(ANIME_SPECIAL, 0.025f, 0.5f);
  }
  if (aKey[PKEY_V] == 1 && p->m_nAnima == ANIME_NEUTRAL && p->m_nActionWait == 0) {
    p->m_nAnimeCnt = 350;
    p->m_nActionWait = 370;
    p->ChangeAnime(ANIME_SPECIAL, 0.025f, 0.1f);
  }
  // The count is not reset: it runs out again as soon as Z is let go.
  if (p->m_nAnima != ANIME_NEUTRAL) {
    p->m_nAnimeCnt--;
    if (p->m_nAnimeCnt < 1 && aKey[PKEY_Z] != 1) p->ChangeAnimeFull(ANIME_NEUTRAL, 0.0f, 0.9f);
  }
  if (p->m_nActionWait > 0) p->m_nActionWait--;
  return 0;
}
