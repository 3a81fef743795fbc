#include "shot/beamprocs.h"

#include <stdlib.h>

#include <algorithm>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "shot/cbulletmanager.h"
#include "shot/spawnhelpers.h"

namespace {

const char kRightHand[] = "HandEnd_Right_Joint";
// Turns a beam's length (its x axis) to point away from its character.
const float kOutward = 4.712389f;
const DWORD kEmitterPeriod = 6;
const float kSlideStep = 0.5f;
// The opponent's actions during which its sliding emitters fire lasers.
const int kActHomingLasers = 4;
const int kActLaserRings = 5;
const float kLaserRingHeight = 50.0f;

enum Anchor { ANCHOR_PLAYER, ANCHOR_ENEMY };

CBattleChara* AnchorChara(CBullet* p, Anchor eAnchor) {
  return eAnchor == ANCHOR_PLAYER ? StatePlayer(p->m_pOwner) : StateEnemy(p->m_pOwner);
}

// At the character's last position with no rotation; false when it has gone.
bool AnchorTo(CBullet* p, Anchor eAnchor) {
  CBattleChara* pChara = AnchorChara(p, eAnchor);
  if (!pChara) return false;
  p->SetIdentity();
  p->AddTranslation(&pChara->m_matOld);
  return true;
}

D3DXMATRIX Outward() {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, kOutward);
  return m;
}

void Apply(CBullet* p) { p->SetWorld(g_Direct3D.m_pDevice); }

// Grows to m_fMaxSize; one that shrinks starts after m_nLife. False once
// it has shrunk below nothing.
bool Grow(CBullet* p, bool bShrinks) {
  if (!bShrinks || p->m_nCount <= p->m_nLife) {
    p->m_fSize = std::min(p->m_fSize + p->m_fRate, p->m_fMaxSize);
    return true;
  }
  p->m_fSize -= p->m_fRate;
  return p->m_fSize >= 0.0f;
}

struct OrbitBeam {
  Anchor eAnchor;
  float fRadius;
  BeamShape eShape;
  bool bApply;
  bool bShrinks;
  bool bStopsWarning;
};

int Orbit(CBullet* p, const OrbitBeam& b) {
  p->AddCount();
  if (AnchorTo(p, b.eAnchor)) {
    p->m_fAngY += p->m_vSpeed.y;
    p->m_matWorld = Outward() * MatTrans(0.0f, 0.0f, b.fRadius) * MatRotY(p->m_fAngY) * p->m_matWorld;
    if (b.bApply) Apply(p);
    if (Grow(p, b.bShrinks)) {
      SetBeamShape(p, b.eShape, p->m_fSize, p->m_vSpeed.x);
      p->ScrollUv();
      return 0;
    }
  }
  if (b.bStopsWarning) g_Sound.Stop(SE_WARNING);
  return 1;
}

int Held(CBullet* p, bool bFlat) {
  p->AddCount();
  CBattleChara* pPlayer = StatePlayer(p->m_pOwner);
  // Nothing to hold it without the hand.
  if (!pPlayer || !RefreshHandMatrix(pPlayer, kRightHand)) return 1;
  D3DXMATRIX matTurn;
  if (bFlat) {
    D3DXMatrixRotationY(&matTurn, p->m_fAngY * 0.017453292f);
  } else {
    D3DXMatrixRotationZ(&matTurn, p->m_fAngY * 0.017453292f);
  }
  const float fOffset = bFlat ? 0.0f : 1.5f;
  p->m_matWorld = Outward() * MatTrans(0.0f, 0.0f, fOffset) * matTurn * pPlayer->m_matHand;
  p->ScrollUv();
  return 0;
}

int Spin(CBullet* p, bool bScroll) {
  p->AddCount();
  if (!AnchorTo(p, ANCHOR_ENEMY)) return 1;
  p->m_fAngY += p->m_fAngX;
  p->m_matWorld = MatRotY(p->m_fAngY) * p->m_matWorld;
  if (bScroll) p->ScrollUv();
  return 0;
}

enum Slide { SLIDE_NONE, SLIDE_OUT, SLIDE_OUT_AND_BACK };
enum Fade { FADE_NONE, FADE_FROM_LIFE, FADE_AFTER_LIFE };

struct Emitter {
  Anchor eAnchor;
  float fDistance;  // from the character, the slide added
  Slide eSlide;
  Fade eFade;
  int nPattern;  // of the player's set
  bool bFiresLasers;
};

// False when a sliding-back emitter has come home.
bool SlideStep(CBullet* p, Slide eSlide) {
  D3DXVECTOR3& v = p->m_vSpeed;
  if (eSlide == SLIDE_OUT || (eSlide == SLIDE_OUT_AND_BACK && p->m_nCount <= p->m_nLife)) {
    v.z = std::min(v.z + kSlideStep, v.x);
  } else if (eSlide == SLIDE_OUT_AND_BACK) {
    v.z = std::min(v.z - kSlideStep, v.x);
    if (v.z < kSlideStep) return false;
  }
  return true;
}

// The opponent's lasers from a sliding emitter, from where it was just applied.
void FireLasers(CBullet* p, CBattleChara* pEnemy) {
  CGameState* pState = p->m_pOwner;
  CBulletManager* pManager = pState->m_pBulletManager;
  if (pState->GetMode() != MODE_BATTLE || !pManager) return;
  if (pEnemy->m_nNowAct == kActHomingLasers && p->m_nCount % (2 + rand() % 10) == 0) {
    g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
    pManager->FireEnemyPattern(pState->m_pBulletList, pState->m_pLaserList, &p->m_matOld, pState,
                               ESHOT_HOMING_LASER);
  }
  if (pEnemy->m_nNowAct == kActLaserRings && p->m_nCount % 5 == 0) {
    g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
    p->m_matOld._42 = kLaserRingHeight;
    pManager->FireEnemyPattern(pState->m_pBulletList, pState->m_pLaserList, &p->m_matOld, pState,
                               ESHOT_LASER_RING10);
    p->m_matOld._42 = 0.0f;
  }
}

// Integer fades of the emitters' alpha; false once it is below 0.
bool FadeStep(CBullet* p, Fade eFade) {
  int nAlpha;
  if (eFade == FADE_FROM_LIFE && p->m_nCount >= p->m_nLife) {
    const int nSpan = p->m_nLife + 70;
    nAlpha = nSpan > 0 ? 255 - (p->m_nCount - 255) * 255 / nSpan : -1;
  } else if (eFade == FADE_AFTER_LIFE && p->m_nCount > p->m_nLife) {
    nAlpha = p->m_nLife > 0 ? 255 - (p->m_nCount - 20) * 255 / p->m_nLife : -1;
  } else {
    return true;
  }
  p->SetRectXY(p->m_fSize, p->m_fSize, (DWORD(nAlpha) & 0xFF) << 24 | 0x00FFFFFF);
  return nAlpha >= 0;
}

int Emit(CBullet* p, const Emitter& e) {
  p->AddCount();
  if (!AnchorTo(p, e.eAnchor)) return 1;
  p->m_fAngY += p->m_vSpeed.y;
  if (!SlideStep(p, e.eSlide)) return 1;
  const float fDistance = e.fDistance + (e.eSlide == SLIDE_NONE ? 0.0f : p->m_vSpeed.z);
  p->m_matWorld = MatTrans(0.0f, 0.0f, fDistance) * MatRotY(p->m_fAngY) * p->m_matWorld;
  if (e.bFiresLasers) {
    Apply(p);
    FireLasers(p, AnchorChara(p, e.eAnchor));
  }
  CGameState* pState = p->m_pOwner;
  if (pState->GetBattleFrame() % kEmitterPeriod == 0 && pState->m_pBulletManager) {
    pState->m_pBulletManager->FirePattern(pState->m_pBulletList, pState->m_pLaserList, &p->m_matWorld, pState,
                                          e.nPattern);
  }
  return FadeStep(p, e.eFade) ? 0 : 1;
}

int Head(CBullet* p, BeamShape eShape) {
  p->AddCount();
  p->SetIdentity();
  // The head starts each frame unturned where the beam was last drawn.
  CStageObject head;
  head.m_matWorld._41 = p->m_matOld._41;
  head.m_matWorld._42 = p->m_matOld._42;
  head.m_matWorld._43 = p->m_matOld._43;
  if (p->m_nCount > 200) p->m_fAngZ = std::max(150.0f - (float)(p->m_nCount - 90) * 150.0f / 380.0f, 0.0f);
  head.TurnToward(&p->m_vTarget, p->m_fAngZ, 360.0f);
  head.Translate(0.0f, 0.0f, p->m_vSpeed.z);
  p->SetOldPosition(head.m_matWorld);
  p->m_fAngY += p->m_fAngX;
  p->m_matWorld = MatRotY(p->m_fAngY);
  p->AddTranslation(&p->m_matOld);
  Apply(p);
  if (!Grow(p, true)) return 1;
  SetBeamShape(p, eShape, p->m_fSize, p->m_vSpeed.x);
  p->ScrollUv();
  return 0;
}

const OrbitBeam kPlayerHalfBeamA = {ANCHOR_PLAYER, 5.0f, BEAM_MINUS_Z, false, true, false};
const OrbitBeam kPlayerHalfBeamB = {ANCHOR_PLAYER, 5.0f, BEAM_PLUS_Z, true, true, false};
const OrbitBeam kPlayerBeam = {ANCHOR_PLAYER, 5.0f, BEAM_FULL, true, true, true};
const OrbitBeam kEnemyHalfBeamA = {ANCHOR_ENEMY, 2.0f, BEAM_MINUS_Z, false, false, false};
const OrbitBeam kEnemyHalfBeamB = {ANCHOR_ENEMY, 2.0f, BEAM_PLUS_Z, false, false, false};
const OrbitBeam kEnemyBeam = {ANCHOR_ENEMY, 2.0f, BEAM_FULL, false, false, false};
const OrbitBeam kEnemyShrinkBeam = {ANCHOR_ENEMY, 5.0f, BEAM_FULL, true, true, false};

const Emitter kPlayerEmitter = {ANCHOR_PLAYER, 5.0f, SLIDE_NONE, FADE_FROM_LIFE, SHOT_SPLIT, false};
const Emitter kPlayerSlideEmitter = {ANCHOR_PLAYER, 5.0f, SLIDE_OUT_AND_BACK, FADE_NONE, SHOT_SPLIT, false};
const Emitter kEnemyEmitter = {ANCHOR_ENEMY, 2.0f, SLIDE_NONE, FADE_NONE, SHOT_SPLIT2, false};
const Emitter kEnemySlideEmitter = {ANCHOR_ENEMY, 2.0f, SLIDE_OUT, FADE_NONE, SHOT_SPLIT2, true};
const Emitter kEnemyFadeEmitter = {ANCHOR_ENEMY, 5.0f, SLIDE_NONE, FADE_AFTER_LIFE, SHOT_SPLIT, false};
const Emitter kEnemySlideBackEmitter = {ANCHOR_ENEMY, 5.0f, SLIDE_OUT_AND_BACK, FADE_NONE, SHOT_SPLIT, false};

}  // namespace

void SetBeamShape(CBullet* p, BeamShape eShape, float fLength, float fWidth) {
  switch (eShape) {
    case BEAM_MINUS_Z:
      p->SetHalfBeamMinusZ(fLength, fWidth);
      break;
    case BEAM_PLUS_Z:
      p->SetHalfBeamPlusZ(fLength, fWidth);
      break;
    case BEAM_FULL:
      p->SetBeamXZ(fLength, fWidth, SHOT_WHITE);
      break;
  }
}

int PlayerHalfBeamA(CBullet* p) { return Orbit(p, kPlayerHalfBeamA); }
int PlayerHalfBeamB(CBullet* p) { return Orbit(p, kPlayerHalfBeamB); }
int PlayerBeam(CBullet* p) { return Orbit(p, kPlayerBeam); }
int EnemyHalfBeamA(CBullet* p) { return Orbit(p, kEnemyHalfBeamA); }
int EnemyHalfBeamB(CBullet* p) { return Orbit(p, kEnemyHalfBeamB); }
int EnemyBeam(CBullet* p) { return Orbit(p, kEnemyBeam); }
int EnemyShrinkBeam(CBullet* p) { return Orbit(p, kEnemyShrinkBeam); }

int HandBeam(CBullet* p) { return Held(p, false); }
int HandBeamFlat(CBullet* p) { return Held(p, true); }

int EnemySpinner(CBullet* p) { return Spin(p, true); }
int EnemySpinnerB(CBullet* p) { return Spin(p, false); }
int EnemySpinnerC(CBullet* p) { return Spin(p, false); }

int PlayerEmitter(CBullet* p) { return Emit(p, kPlayerEmitter); }
int PlayerSlideEmitter(CBullet* p) { return Emit(p, kPlayerSlideEmitter); }
int PlayerSlideEmitterB(CBullet* p) { return Emit(p, kPlayerSlideEmitter); }
int EnemyEmitter(CBullet* p) { return Emit(p, kEnemyEmitter); }
int EnemySlideEmitter(CBullet* p) { return Emit(p, kEnemySlideEmitter); }
int EnemyFadeEmitter(CBullet* p) { return Emit(p, kEnemyFadeEmitter); }
int EnemyFadeEmitterB(CBullet* p) { return Emit(p, kEnemyFadeEmitter); }
int EnemySlideBackEmitter(CBullet* p) { return Emit(p, kEnemySlideBackEmitter); }

int EnemyBeamHeadA(CBullet* p) { return Head(p, BEAM_MINUS_Z); }
int EnemyBeamHeadB(CBullet* p) { return Head(p, BEAM_PLUS_Z); }
