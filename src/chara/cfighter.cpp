#include "chara/cfighter.h"

#include <stdlib.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"

namespace {

// Controller time: the owners reset it and advance it by 0.02 s before each
// draw, so a cross-fade keyed at 0.02 starts at once.
const float kNow = 0.02f;
const float kFade = 0.25f;
const float kCentreStop = 5.0f;  // action 9 ends this near the centre
const float kKnockBackStep = 0.8f;
const D3DXVECTOR3 kCentre(0.0f, 0.0f, 0.0f);

D3DXVECTOR3 Position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

}  // namespace

CFighter::CFighter() : m_pWeaponSlot(new int[WEAPON_SLOT_COUNT][3]()) {}

CFighter::~CFighter() { delete[] m_pWeaponSlot; }

int CFighter::WeaponSlot(int nSlot, int nColumn) {
  if (nSlot < 0 || nSlot >= WEAPON_SLOT_COUNT) return 0;
  return m_pWeaponSlot[nSlot][nColumn];
}

void CFighter::SetWeaponSlot(int nSlot, int nColumn, int n) {
  if (nSlot < 0 || nSlot >= WEAPON_SLOT_COUNT) return;
  m_pWeaponSlot[nSlot][nColumn] = n;
}

int CFighter::AddWeaponCount(int nSlot) {
  if (nSlot < 0 || nSlot >= WEAPON_SLOT_COUNT) return 0;
  return ++m_pWeaponSlot[nSlot][WEAPON_COUNT];
}

void CFighter::UnkeyTracks() {
  if (!m_pAnimController) return;
  m_pAnimController->UnkeyAllTrackEvents(m_dwOldTrack);
  m_pAnimController->UnkeyAllTrackEvents(m_dwCurTrack);
}

void CFighter::ChangeAnime(int nSet, float fDuration, float fSpeed) {
  m_nAnima = nSet;
  UnkeyTracks();
  ChangeAnimationSpeed(nSet, kNow, fDuration, fSpeed);
}

void CFighter::ChangeAnimeFull(int nSet, float fStart, float fDuration) {
  m_nAnima = nSet;
  UnkeyTracks();
  ChangeAnimation(nSet, fStart, fDuration);
}

float CFighter::GetCenterDistance() {
  const D3DXVECTOR3 v = kCentre - Position(m_matOld);
  return D3DXVec3Length(&v);
}

bool CFighter::PullBack(float fRadius, bool bLevel) {
  const float d = GetCenterDistance();
  if (!(d > fRadius)) return false;
  // From where this frame's delta would take it, in by the overshoot: a
  // scratch object in that pose turns fully to the centre and steps along
  // its Z axis.
  CObject3D scratch;
  scratch.m_matWorld = m_matWorld * m_matOld;
  scratch.TurnToward(&kCentre, 360.0f, 360.0f);
  scratch.Translate(0.0f, 0.0f, d - fRadius);
  m_matOld._41 = scratch.m_matWorld._41;
  if (bLevel) m_matOld._42 = 0.0f;
  m_matOld._43 = scratch.m_matWorld._43;
  return true;
}

int CFighter::KeepInArena(float fRadius) {
  const bool bPulled = PullBack(fRadius, true);
  m_matWorld = m_matWorld * m_matOld;
  return bPulled ? 1 : 0;
}

// ---------------------------------------------------------------- decisions

void CFighter::Think() { ThinkLevel3(); }
void CFighter::ThinkSpare() { ThinkLevel3(); }

void CFighter::ThinkLevel3() {
  static const int nDraw[3] = {16, 13, 16};
  ThinkWith(nDraw, true);
}

void CFighter::ThinkLevel1() {
  static const int nDraw[3] = {9, 13, 16};
  ThinkWith(nDraw, true);
}

void CFighter::ThinkLevel0() {
  static const int nDraw[3] = {4, 4, 4};
  ThinkWith(nDraw, false);
}

CFighter::Band CFighter::GetBand() {
  if (m_nHP >= AI_HP_HIGH) return BAND_HIGH;
  if (m_nHP >= AI_HP_LOW) return BAND_MIDDLE;
  if (m_nHP >= 1) return BAND_LAST;
  return BAND_NONE;
}

void CFighter::ThinkWith(const int (&nDraw)[3], bool bPhaseSteps) {
  const Band eBand = GetBand();
  if (eBand == BAND_NONE) return;

  if (bPhaseSteps) {
    if (eBand == BAND_MIDDLE && m_nPhase == 0) m_nPhase = 1;
    if (eBand == BAND_LAST && m_nPhase == 2) m_nPhase = 3;
  }

  if (m_nWaite > 0) {
    m_nWaite--;
  } else {
    UnkeyTracks();
    if (eBand == BAND_HIGH) m_nPrevAct = m_nNowAct;
    m_nNowAct = rand() % nDraw[eBand - BAND_HIGH];
    m_nWaite = rand() % 241 + 60;
    ApplyDraw(eBand);
  }

  const float fSpeed = StepSpeed(eBand);

  if (m_nNowAct == ACT_RETURN && GetCenterDistance() <= AI_RETURN_RADIUS) m_nNowAct = 1;
  if (eBand == BAND_HIGH && m_nNowAct == 9 && GetCenterDistance() < kCentreStop) m_nNowAct = ACT_CENTRE;

  SetIdentity();
  Translate(0.0f, 0.0f, fSpeed);
  if (m_nTurn > 0) {
    RotateY(-2.0f);
  } else if (m_nTurn < 0) {
    RotateY(2.0f);
  }

  // The first band confines at height 0; the others keep the height.
  bool bPulled;
  if (eBand == BAND_HIGH) {
    bPulled = KeepInArena(ARENA_RADIUS) != 0;
  } else {
    bPulled = PullBack(ARENA_RADIUS, false);
  }
  if (bPulled) ReactToWall(eBand);
  if (eBand != BAND_HIGH) m_matWorld = m_matWorld * m_matOld;

  FaceAfterMove(eBand);
  ReactToDamage(eBand);
}

// The animation and wait of a freshly drawn action; the tracks are unkeyed.
void CFighter::ApplyDraw(Band eBand) {
  switch (m_nNowAct) {
    case 0:
      ChangeAnimation(ANIME_SHOOT, kNow, kFade);
      m_nWaite = rand() % 141 + 60;
      m_nTurn = 0;
      break;
    case 1:
      // Replaced at once; the next frame draws again.
      m_nNowAct = eBand == BAND_LAST ? 5 : 0;
      m_nWaite = 0;
      break;
    case 2:
    case 4:
      ChangeAnimation(ANIME_READY, kNow, kFade);
      break;
    case 3:
      ChangeAnimation(ANIME_NEUTRAL, kNow, kFade);
      m_nTurn = 0;
      m_nWaite = rand() % 60;
      break;
    case 5:
      ChangeAnimationSpeed(ANIME_BARRAGE, kNow, 0.5f, 0.4f);
      if (eBand == BAND_MIDDLE) {
        m_nWaite = rand() % 180 + 5;
        if (m_nPrevAct == 5) m_nWaite = 0;
      } else {
        m_nWaite = 180;
      }
      break;
    case 9:
      ChangeAnimation(ANIME_READY, kNow, kFade);
      m_nWaite = rand() % 180 + 50;
      break;
    default:  // 6 to 8, 10 to 15
      ChangeAnimation(ANIME_BARRAGE, kNow, kFade);
      m_nWaite = rand() % 180 + 50;
      break;
  }
}

// This frame's forward speed; the steering actions bring m_nTurn back to 0.
float CFighter::StepSpeed(Band eBand) {
  const int b = eBand - BAND_HIGH;
  float fSpeed = 0.0f;
  bool bSteer = false;
  switch (m_nNowAct) {
    case 0: {
      static const float f[3] = {0.1f, 0.1f, 0.2f};
      fSpeed = f[b];
      bSteer = eBand != BAND_HIGH;
      break;
    }
    case 1: {
      static const float f[3] = {0.2f, 0.1f, 0.2f};
      fSpeed = f[b];
      bSteer = true;
      break;
    }
    case 2: {
      static const float f[3] = {0.2f, 0.1f, 0.3f};
      fSpeed = f[b];
      bSteer = true;
      break;
    }
    case 4: {
      static const float f[3] = {0.4f, 0.2f, 0.4f};
      fSpeed = f[b];
      break;
    }
    case 9:
      fSpeed = eBand == BAND_HIGH ? 0.8f : 0.0f;
      break;
    case 13:
      fSpeed = eBand == BAND_LAST ? 0.4f : 0.0f;
      break;
  }
  if (bSteer) {
    if (m_nTurn > 0) {
      m_nTurn--;
    } else if (m_nTurn < 0) {
      m_nTurn++;
    }
  }
  return fSpeed;
}

void CFighter::ReactToWall(Band eBand) {
  if (eBand == BAND_HIGH) {
    const int r = rand() % 5;
    if (m_nNowAct == 4) {
      if (r == 2) {
        m_nNowAct = 0;
        m_nWaite = rand() % 80 + 40;
      } else if (r == 1) {
        m_nNowAct = 5;
        // Unkeyed first: a pending disable of the last draw's fade would
        // otherwise switch off the new current track as well.
        UnkeyTracks();
        ChangeAnimationSpeed(ANIME_BARRAGE, kNow, 0.5f, 0.4f);
        m_nWaite = 80;
      }
    } else if (m_nNowAct == ACT_RETURN) {
      if (r == 0 || r == 2) {
        m_nNowAct = 6;
      } else if (r == 1) {
        m_nNowAct = 5;
      } else {
        m_nNowAct = 15;
      }
      if (m_nNowAct != 15) {
        UnkeyTracks();
        ChangeAnimation(ANIME_BARRAGE, kNow, kFade);
      }
      m_nWaite = rand() % 79 + 50;
    }
    return;
  }
  if (m_nNowAct == 4) {
    const int r = rand() % 4;
    if (r == 2) {
      m_nNowAct = 0;
      m_nWaite = rand() % 80 + 40;
    } else if (r == 1) {
      m_nNowAct = 5;
      m_nWaite = rand() % 80 + 40;
    }
  } else if (eBand == BAND_LAST && m_nNowAct == ACT_RETURN) {
    m_nNowAct = 5;
    m_nWaite = rand() % 80 + 40;
  }
}

void CFighter::FaceAfterMove(Band eBand) {
  const int nAct = m_nNowAct;
  if (eBand == BAND_HIGH && nAct == 9) {
    TurnToward(&kCentre, 90.0f, 360.0f);
    return;
  }
  if (!m_pState || !m_pState->m_pPlayer) return;
  const D3DXVECTOR3 vPlayer = Position(m_pState->m_pPlayer->m_matWorld);
  switch (eBand) {
    case BAND_HIGH:
      if (nAct == 13 || (nAct == 6 && m_nWaite > 3)) {
        TurnToward(&vPlayer, 90.0f, 360.0f);
      } else if (nAct == 0 || nAct == 4 || nAct == 5 || nAct == 6) {
        TurnToward(&vPlayer, 5.0f, 360.0f);
      }
      break;
    case BAND_MIDDLE:
      if (nAct == 0 || nAct == 4 || nAct == 5) TurnToward(&vPlayer, 5.0f, 360.0f);
      break;
    case BAND_LAST:
      if (nAct == 13) TurnToward(&vPlayer, 90.0f, 360.0f);
      if (nAct == 0 || nAct == 4 || nAct == 5 || nAct == 13) TurnToward(&vPlayer, 5.0f, 360.0f);
      break;
    case BAND_NONE:
      break;
  }
}

void CFighter::ReactToDamage(Band eBand) {
  if (eBand == BAND_HIGH) {
    if (m_nDamCnt > 10) {
      m_nNowAct = 3;
      m_nWaite = rand() % 80 + 10;
      if (m_nDamCnt > 60 && m_nDamCnt < 80) {
        m_nNowAct = 0;
        m_nWaite = rand() % 80 + 40;
      }
    }
  } else if (m_nDamCnt > 60) {
    m_nNowAct = 0;
    m_nWaite = rand() % 80 + 40;
  }
}

// ---------------------------------------------------------------- the pass

void CFighter::UpdateHitWait() {
  m_nHitWait--;
  if (m_nHitWait <= 0) {
    m_bHitEnable = 1;
    m_nHitWait = 0;
  }
}

void CFighter::KnockBack(CBattleChara* pChara) {
  pChara->SetIdentity();
  if (pChara->m_nDamCnt > pChara->m_nDamLimit) {
    if (pChara->m_nHitWait < 1) {
      pChara->m_nDamCnt = 0;
    } else {
      // Slides along the hit's direction, keeping its own facing.
      CObject3D scratch;
      scratch.m_matWorld = pChara->m_matHit;
      scratch.m_matWorld._42 = 0.0f;
      scratch.Translate(0.0f, 0.0f, kKnockBackStep);
      scratch.m_matWorld._42 = 0.0f;
      pChara->m_matOld._41 = scratch.m_matWorld._41;
      pChara->m_matOld._42 = 0.0f;
      pChara->m_matOld._43 = scratch.m_matWorld._43;
      pChara->m_matHit = scratch.m_matWorld;
      pChara->m_nHitWait--;
    }
  }
  // With an identity delta this pulls last frame's pose back and makes it
  // the pose: movement computed earlier in the frame is dropped.
  pChara->KeepInArena(ARENA_RADIUS);
}

void CFighter::UpdateKnockDown() {
  // A defeated character stays down: a knock-back still running when it
  // fell would otherwise replace its defeat with knock-down, get-up and
  // ready, and the result plate would show it standing.
  if (m_nAnima == ANIME_DEFEAT) return;
  if (m_nDamCnt > m_nDamLimit && m_nActionWait == 0) {
    m_nAnimeCnt = m_nHitWait;
    // Wraps below a hit wait of 30; the 1000 rule below clears it.
    m_nActionWait = DWORD(m_nAnimeCnt) - 30u;
    m_fAnimeSpeed = 1.0f;
    ChangeAnime(ANIME_KNOCKDOWN, 0.5f, m_fAnimeSpeed);
  }
  if (m_nDamCnt > m_nDamLimit && m_nActionWait <= 10 && m_nAnima == ANIME_KNOCKDOWN) {
    m_nAnimeCnt = 30;
    m_nActionWait = 40;
    m_fAnimeSpeed = 0.6f;
    ChangeAnime(ANIME_GETUP, 0.5f, m_fAnimeSpeed);
  }
  if (m_nAnima != ANIME_READY) {
    m_nAnimeCnt--;
    if (m_nAnimeCnt < 0) {
      if (m_nAnima == ANIME_GETUP || m_nAnima == ANIME_ATTACK1) ChangeAnime(ANIME_READY, 0.2f, m_fAnimeSpeed);
      m_nAnimeCnt = 0;
    }
  }
  if (m_nActionWait != 0) m_nActionWait--;
  if (m_nActionWait > 1000) m_nActionWait = 0;
}
