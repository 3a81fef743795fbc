#include "shot/laserprocs.h"

#include <algorithm>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"

namespace {

const float kDegToRad = 0.017453292f;
// The end of a laser: it narrows by a step a frame until it is this thin.
const float kGone = 0.01f;
// The homing lasers' life before they fade.
const int kHomingLife = 300;
// Closer than this the homing laser gives up its target for good.
const float kHomingNear = 1.3f;
// The player-seeking laser turns only while the player is farther.
const float kSeekFar = 20.0f;

D3DXVECTOR3 Position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// world := translation (0, 0, speed) x last frame's matrix.
void Forward(CLaser* p) {
  D3DXMATRIX matMove;
  D3DXMatrixTranslation(&matMove, 0.0f, 0.0f, p->m_fSpeed);
  p->m_matWorld = matMove * p->m_matOld;
}
D3DXMATRIX TurnY(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationY(&mat, fDegrees * kDegToRad);
  return mat;
}
void Flat(CLaser* p) { p->m_matWorld._42 = 0.0f; }
void AddHere(CLaser* p) {
  const D3DXVECTOR3 vPos = Position(p->m_matWorld);
  p->AddPoint(&vPos);
}
// Narrows the band; 1 once it is gone.
int Fade(CLaser* p, float fStep) {
  p->m_fWidth -= fStep;
  return p->m_fWidth < kGone ? 1 : 0;
}
// Gently at first, then hard, while under the limit (it may pass it by a step).
void HomingSpeedUp(CLaser* p) {
  if (p->m_fMaxSpeed > p->m_fSpeed) p->m_fSpeed += p->m_nCount < 50 ? p->m_fAccel / 2.0f : 3.0f * p->m_fAccel;
}
// Points while the laser lives, a fade after.
int LiveThenFade(CLaser* p, int nLife, float fStep) {
  if (p->m_nCount <= nLife) {
    AddHere(p);
    return 0;
  }
  return Fade(p, fStep);
}
// The homing lasers' ending: they stop where they are and fade.
int HomingEnd(CLaser* p) {
  if (p->m_nCount <= kHomingLife) {
    AddHere(p);
    return 0;
  }
  p->m_fSpeed = 0.0f;
  return Fade(p, 0.01f);
}

CBattleChara* Player(CLaser* p) { return p->m_pOwner ? LiveChara(p->m_pOwner->m_pPlayer) : nullptr; }
CBattleChara* Enemy(CLaser* p) { return p->m_pOwner ? LiveChara(p->m_pOwner->m_pEnemy) : nullptr; }

// A ribbon glued to a hand: the bone's matrix, applied at once. Without
// its character the ribbon stays where it was.
int FollowHand(CLaser* p, CBattleChara* pChara, const char* pszBone) {
  if (!pChara || !RefreshHandMatrix(pChara, pszBone)) return 0;
  p->m_matWorld = pChara->m_matHand;
  p->SetWorld(g_Direct3D.m_pDevice);
  if (p->m_nCount <= kHomingLife) AddHere(p);
  return 0;
}

}  // namespace

CBattleChara* LiveChara(CBattleChara* pChara) {
  if (!pChara || pChara->m_uKey == OBJLIST_HEAD_KEY || pChara->m_uKey == OBJLIST_TAIL_KEY) return nullptr;
  return pChara;
}

int RefreshHandMatrix(CBattleChara* pChara, const char* pszBone) {
  CSkinMesh* pMesh = pChara->m_pSkinMesh;
  if (!pMesh) return 0;
  pMesh->FindBoneMatrix(pszBone, pMesh->m_pFrameRoot, &pChara->m_matHand);
  return 1;
}

int HomingLaserMove(CLaser* p) {
  Forward(p);
  p->m_nCount++;
  HomingSpeedUp(p);
  if (HomingEnd(p)) return 1;

  if (p->m_nCount >= 0 && p->m_nCount <= 40) {
    p->m_fTurn = std::min(p->m_fTurn + 0.04f, 2.0f);
  } else if (p->m_nCount > 40 && p->m_nCount <= 150) {
    p->m_fTurn = std::min(p->m_fTurn + 0.05f, 5.0f);
    CBattleChara* pEnemy = Enemy(p);
    if (pEnemy) {
      const D3DXVECTOR3 vTarget = Position(pEnemy->m_matWorld);
      const D3DXVECTOR3 vTo = vTarget - Position(p->m_matWorld);
      if (D3DXVec3Length(&vTo) > kHomingNear) {
        if (p->m_bHoming) p->TurnToward(&vTarget, p->m_fTurn, 360.0f);
      } else {
        p->m_bHoming = 0;
      }
    }
  }
  return 0;
}

int EnemyLaserMove(CLaser* p) {
  Forward(p);
  Flat(p);
  p->m_nCount++;
  HomingSpeedUp(p);
  return HomingEnd(p);
}

int StraightLaserMove(CLaser* p) {
  Forward(p);
  Flat(p);
  p->m_nCount++;
  if (p->m_fSpeed > p->m_fMaxSpeed) p->m_fSpeed -= p->m_fAccel;
  return LiveThenFade(p, p->m_nLifeTime, 0.01f);
}

int SpinLaserMove(CLaser* p) {
  D3DXMATRIX matMove;
  D3DXMatrixTranslation(&matMove, 0.0f, 0.0f, p->m_fSpeed);
  p->m_matWorld = matMove * TurnY(p->m_fTurn) * p->m_matOld;
  Flat(p);
  p->m_nCount++;
  if (p->m_fMaxSpeed > p->m_fSpeed) p->m_fSpeed += p->m_fAccel;
  return LiveThenFade(p, p->m_nLifeTime, 0.01f);
}

int SpiralLaserMove(CLaser* p) {
  if (p->m_nCount > 20 && p->m_nCount < 180) {
    D3DXMATRIX matMove;
    D3DXMatrixTranslation(&matMove, 0.0f, 0.0f, p->m_fSpeed);
    p->m_matWorld = TurnY(p->m_fTurn) * matMove * p->m_matOld;
  } else {
    Forward(p);
  }
  Flat(p);
  p->m_nCount++;
  if (p->m_fSpeed > p->m_fMaxSpeed) p->m_fSpeed -= p->m_fAccel;
  return LiveThenFade(p, p->m_nLifeTime, 0.01f);
}

int HandRibbonRight(CLaser* p) { return FollowHand(p, Player(p), "HandEnd_Right_Joint"); }
int HandRibbonLeft(CLaser* p) { return FollowHand(p, Player(p), "HandEnd_Left_Joint"); }
int EnemyHandRibbonRight(CLaser* p) { return FollowHand(p, Enemy(p), "HandEnd_Right_Joint"); }
int EnemyHandRibbonLeft(CLaser* p) { return FollowHand(p, Enemy(p), "HandEnd_Left_Joint"); }

int SparkMove(CLaser* p) {
  Forward(p);
  p->m_nCount++;
  if (p->m_nCount <= p->m_nLifeTime) p->m_fSpeed += 0.01f;
  return LiveThenFade(p, p->m_nLifeTime, 0.1f);
}

int SparkDrift(CLaser* p) {
  Forward(p);
  p->m_nCount++;
  return LiveThenFade(p, p->m_nLifeTime, 0.1f);
}

int PlayerHomingLaserMove(CLaser* p) {
  Forward(p);
  Flat(p);
  p->m_nCount++;
  if (p->m_fMaxSpeed > p->m_fSpeed) p->m_fSpeed += p->m_fAccel;
  if (HomingEnd(p)) return 1;

  if (p->m_nCount >= 0 && p->m_nCount <= 100) p->m_fTurn = std::min(p->m_fTurn + 0.05f, 4.0f);
  CBattleChara* pPlayer = Player(p);
  if (pPlayer) {
    const D3DXVECTOR3 vTarget = Position(pPlayer->m_matWorld);
    const D3DXVECTOR3 vTo = vTarget - Position(p->m_matWorld);
    if (D3DXVec3Length(&vTo) > kSeekFar) p->TurnToward(&vTarget, p->m_fTurn, 360.0f);
  }
  return 0;
}
