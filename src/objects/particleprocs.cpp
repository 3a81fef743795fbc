#include "objects/particleprocs.h"

#include <stdlib.h>

#include <algorithm>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cobject3d.h"

namespace {

const float kDegToRad = 0.017453292f;
const D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;

// The opponent's circle turns the other way below this.
const int kCircleLowHp = 500;
// The HUD gauges are m_fSize long at these hit points.
const float kGaugeFullHp = 1000.0f;
const float kEnemyGaugeHeight = 0.0019f;
const float kPlayerGaugeHeight = 0.0014f;
// The start banner: still, growing, held, shrinking (frames).
const int kBannerWait = 30;
const int kBannerGrow = 30;
const int kBannerHold = 160;
const int kBannerShrink = 12;
const float kCardTurnStep = 5.1f;

CBattleChara* Player(CParticle* p) { return p->m_pOwner ? p->m_pOwner->m_pPlayer : nullptr; }
CBattleChara* Enemy(CParticle* p) { return p->m_pOwner ? p->m_pOwner->m_pEnemy : nullptr; }

void Apply(CParticle* p) { p->SetWorld(g_Direct3D.m_pDevice); }

void SetPosition(D3DXMATRIX* m, const D3DXVECTOR3& v) {
  m->_41 = v.x;
  m->_42 = v.y;
  m->_43 = v.z;
}
D3DXVECTOR3 LastPosition(const CParticle* p) {
  return D3DXVECTOR3(p->m_matOld._41, p->m_matOld._42, p->m_matOld._43);
}

// Just before the eye, facing the look-at point, at m_vMove in the turned
// axes: the same place on the screen in every frame.
void PlaceBeforeCamera(CParticle* p) {
  p->SetIdentity();
  p->Translate(g_Camera.m_matWorld._41, g_Camera.m_matWorld._42, g_Camera.m_matWorld._43);
  p->TurnToward(&g_App.m_vAt, 360.0f, 360.0f);
  p->Translate(p->m_vMove.x, p->m_vMove.y, p->m_vMove.z);
}

// The last drawn position moved by fStep straight toward vTarget (it may
// pass it); at the target it stays.
D3DXVECTOR3 StepToward(const CParticle* p, const D3DXVECTOR3& vTarget, float fStep) {
  D3DXVECTOR3 v = LastPosition(p);
  const D3DXVECTOR3 d = vTarget - v;
  const float fLength = D3DXVec3Length(&d);
  if (fLength > 0.0f) v += d * (fStep / fLength);
  return v;
}

// Without its character a gauge shows nothing.
int HpGauge(CParticle* p, CBattleChara* pChara, float fHeight) {
  // Count, scroll and age; the placement touches none of them.
  ParticleScrollUvAge(p);
  PlaceBeforeCamera(p);
  const float fHp = pChara ? float(pChara->GetHP()) : 0.0f;
  p->ResizeBarXY(fHp * (p->m_fSize / kGaugeFullHp), fHeight);
  return 0;
}

// The opponent's circle: at its position only, turned by the angle.
void PlaceEnemyCircle(CParticle* p, CBattleChara* pEnemy) {
  p->SetIdentity();
  p->AddTranslation(&pEnemy->m_matWorld);
  p->PreRotateY(p->m_fAngle);
  Apply(p);
}

int StreakStep(CParticle* p, void (*pfnRespawn)(D3DXMATRIX*)) {
  ParticleScrollUvAge(p);
  if (p->m_matWorld._43 < -40.0f) pfnRespawn(&p->m_matWorld);
  return ParticleMove(p);
}

// Each value drawn in its own statement: the order of the draws is fixed.
void RespawnStreak(D3DXMATRIX* m) {
  m->_41 = float(rand() % 601 - 300);
  m->_42 = float(rand() % 21 - 10);
  m->_43 = float(rand() % 300 + 600);
}
void RespawnLowStreak(D3DXMATRIX* m, float y) {
  m->_41 = float(rand() % 201 - 100);
  m->_42 = y;
  m->_43 = float(rand() % 320 + 800);
}
void RespawnFloorStreak(D3DXMATRIX* m) { RespawnLowStreak(m, -12.0f); }
void RespawnCeilingStreak(D3DXMATRIX* m) { RespawnLowStreak(m, 30.0f); }

// The banner's bar runs from m_vMove.x to -m_vMove.x when full.
float BannerLength(const CParticle* p) { return -2.0f * p->m_vMove.x; }

// Flip cards. The angle heads for the target of the choice, the position
// for the place of the setting step; a choice other than 0 and 1 leaves
// the card as it stands.
struct CardTargets {
  float fAngle[2];
};
const CardTargets kTypeCardA = {{180.0f, 360.0f}};
const CardTargets kTypeCardB = {{0.0f, 180.0f}};
const CardTargets kShotCardA = {{0.0f, 180.0f}};
const CardTargets kShotCardB = {{180.0f, 360.0f}};

D3DXVECTOR3 Home(const CParticle* p) { return D3DXVECTOR3(p->m_vMove.x, 0.0f, p->m_vMove.z); }

// At home while the type is chosen, back and aside by (4, 0, 5) after.
D3DXVECTOR3 TypeCardPlace(CParticle* p, float fHomeStep) {
  const D3DXVECTOR3 h = Home(p);
  D3DXVECTOR3 v;
  if (p->m_pOwner->GetMode() == MODE_SELECT_TYPE) {
    v = StepToward(p, h, fHomeStep);
    if (v.x <= h.x) v.x = h.x;
    if (v.z <= h.z) v.z = h.z;
  } else {
    const D3DXVECTOR3 t = h + D3DXVECTOR3(4.0f, 0.0f, 5.0f);
    v = StepToward(p, t, 0.5f);
    if (v.x >= t.x) v.x = t.x;
    if (v.z >= t.z) v.z = t.z;
  }
  v.y = 0.0f;
  return v;
}
D3DXVECTOR3 TypeCardAPlace(CParticle* p) { return TypeCardPlace(p, 1.0f); }
D3DXVECTOR3 TypeCardBPlace(CParticle* p) { return TypeCardPlace(p, 0.5f); }

// Off to the left while the type is chosen, at -home.x after; always at
// the home's depth.
D3DXVECTOR3 ShotCardPlace(CParticle* p, float fWaitZ) {
  const D3DXVECTOR3 h = Home(p);
  D3DXVECTOR3 v;
  if (p->m_pOwner->GetMode() == MODE_SELECT_TYPE) {
    v = StepToward(p, D3DXVECTOR3(-80.0f, 0.0f, fWaitZ), 1.0f);
    if (v.x <= -80.0f) v.x = -80.0f;
  } else {
    v = StepToward(p, D3DXVECTOR3(-h.x, 0.0f, h.z), 1.0f);
    if (v.x > -h.x) v.x = -h.x;
  }
  v.y = 0.0f;
  v.z = h.z;
  return v;
}
D3DXVECTOR3 ShotCardAPlace(CParticle* p) { return ShotCardPlace(p, p->m_vMove.z); }
// Face B heads for a point at depth 0, and is put back to its depth after
// each step, so it slides in a little slower than face A.
D3DXVECTOR3 ShotCardBPlace(CParticle* p) { return ShotCardPlace(p, 0.0f); }

int FlipCard(CParticle* p, int nChoice, const CardTargets& targets, D3DXVECTOR3 (*pfnPlace)(CParticle*)) {
  if (!p->m_pOwner) return 0;
  p->AddCount();
  p->SetIdentity();
  D3DXVECTOR3 v;
  if (nChoice == 0 || nChoice == 1) {
    const float a = targets.fAngle[nChoice];
    if (nChoice == 0) {
      p->m_fAngle = p->m_fAngle > a ? p->m_fAngle - kCardTurnStep : a;
    } else {
      p->m_fAngle = p->m_fAngle < a ? p->m_fAngle + kCardTurnStep : a;
    }
    v = pfnPlace(p);
  } else {
    v = LastPosition(p);
  }
  D3DXMATRIX matTurn;
  D3DXMatrixRotationY(&matTurn, p->m_fAngle * kDegToRad);
  p->m_matWorld = matTurn * p->m_matWorld;
  SetPosition(&p->m_matWorld, v);
  return 0;
}

}  // namespace

int PlayerCircleSpin(CParticle* p) {
  CBattleChara* pPlayer = Player(p);
  // Without its fighter the circle stays where it was.
  if (!pPlayer) return 0;
  p->SetIdentity();
  p->m_fAngle += 0.9f;
  p->RotateY(p->m_fAngle);
  p->Scale(3.0f, 3.0f, 3.0f);
  p->Translate(0.0f, -0.8f, 0.0f);
  p->m_matWorld = p->m_matWorld * pPlayer->m_matWorld;
  Apply(p);
  return 0;
}

int EnemyCircleSpin(CParticle* p) {
  CBattleChara* pEnemy = Enemy(p);
  if (!pEnemy) return 0;
  p->m_fAngle -= 0.7f;
  PlaceEnemyCircle(p, pEnemy);
  if (pEnemy->GetHP() < kCircleLowHp) p->m_pfnUpdate = EnemyCircleSpinLowHp;
  return 0;
}

int EnemyCircleSpinLowHp(CParticle* p) {
  CBattleChara* pEnemy = Enemy(p);
  if (!pEnemy) return 0;
  p->m_fAngle += 0.7f;
  PlaceEnemyCircle(p, pEnemy);
  p->m_fSize += 1.0f;
  if (p->m_fSize > 10.0f) p->m_fSize = 20.0f;
  p->SetRectXZ(p->m_fSize, p->m_fSize, kOpaqueWhite);
  return 0;
}

int ParticleScrollUv(CParticle* p) {
  p->ScrollUv();
  return 0;
}

int ParticleScrollUvLife(CParticle* p) {
  p->AddCount();
  p->ScrollUv();
  if (p->m_nLife < 0) p->m_nLife = rand() % 240 + 100;
  return 0;
}

int StreakFly(CParticle* p) { return StreakStep(p, RespawnStreak); }
int StreakFlyFloor(CParticle* p) { return StreakStep(p, RespawnFloorStreak); }
int StreakFlyCeiling(CParticle* p) { return StreakStep(p, RespawnCeilingStreak); }

int EnemyHpGauge(CParticle* p) { return HpGauge(p, Enemy(p), kEnemyGaugeHeight); }
int PlayerHpGauge(CParticle* p) { return HpGauge(p, Player(p), kPlayerGaugeHeight); }

int HudFrameFollow(CParticle* p) {
  p->AddCount();
  PlaceBeforeCamera(p);
  return 0;
}

int StartBannerOpen(CParticle* p) {
  p->AddCount();
  PlaceBeforeCamera(p);
  p->ScrollUv();
  if (p->m_nCount > kBannerWait) {
    const int t = std::min(p->m_nCount - kBannerWait, kBannerGrow);
    p->ResizeBarXY(BannerLength(p) / float(kBannerGrow) * float(t), p->m_fSize);
  }
  if (p->m_nCount >= kBannerHold) {
    p->m_pfnUpdate = StartBannerClose;
    p->m_nCount = 0;
  }
  return 0;
}

int StartBannerClose(CParticle* p) {
  p->AddCount();
  PlaceBeforeCamera(p);
  p->ScrollUv();
  p->m_nLife -= 1;
  const float fLength = BannerLength(p);
  p->ResizeBarXY(fLength - float(p->m_nCount) * fLength / float(kBannerShrink), p->m_fSize);
  if (p->m_nCount < kBannerShrink) return 0;
  g_Direct3D.SetAlphaBlend();
  if (p->m_pOwner) p->m_pOwner->SetMode(MODE_BATTLE);
  return 1;
}

int TypeCardA(CParticle* p) {
  return FlipCard(p, p->m_pOwner ? p->m_pOwner->GetMyType() : -1, kTypeCardA, TypeCardAPlace);
}
int TypeCardB(CParticle* p) {
  return FlipCard(p, p->m_pOwner ? p->m_pOwner->GetMyType() : -1, kTypeCardB, TypeCardBPlace);
}
int ShotCardA(CParticle* p) {
  return FlipCard(p, p->m_pOwner ? p->m_pOwner->GetShotMode() : -1, kShotCardA, ShotCardAPlace);
}
int ShotCardB(CParticle* p) {
  return FlipCard(p, p->m_pOwner ? p->m_pOwner->GetShotMode() : -1, kShotCardB, ShotCardBPlace);
}

int ParticleSetWorld(CParticle* p) {
  p->SetIdentity();
  Apply(p);
  return 0;
}

int ParticleResetMatrix(CParticle* p) {
  p->SetIdentity();
  return 0;
}

int ParticleMove(CParticle* p) {
  p->Translate(p->m_vMove.x, p->m_vMove.y, p->m_vMove.z);
  return 0;
}

int ParticleScrollUvAge(CParticle* p) {
  p->AddCount();
  p->ScrollUv();
  p->m_nLife -= 2;
  return 0;
}

int ParticleMoveWrap(CParticle* p) {
  if (p->m_matWorld._43 < -1000.0f) p->m_matWorld._43 = 999.6f;
  return ParticleMove(p);
}

int ParticleMoveWrap2(CParticle* p) {
  if (p->m_matWorld._43 < -1000.0f) p->m_matWorld._43 = 999.5f;
  return ParticleMove(p);
}

int ParticlePlaceByMode(CParticle* p) {
  p->SetIdentity();
  const int nMode = p->m_pOwner ? p->m_pOwner->GetMode() : MODE_NONE;
  if (nMode == MODE_SELECT_SHOT || nMode == MODE_SELECT_LEVEL) {
    p->Translate(100.0f, 100.0f, 1.0f);
  } else {
    p->Translate(0.0f, 0.0f, -46.0f);
  }
  return 0;
}

int ParticleScrollUv2(CParticle* p) { return ParticleScrollUv(p); }

int ParticleNoOp(CParticle*) { return 0; }
int ParticleNoOp() { return 0; }
