#include "shot/bulletprocs.h"

#include <stdlib.h>

#include <algorithm>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfighter.h"
#include "lib/cdirectsound.h"
#include "shot/cbulletmanager.h"

namespace {

const float kDegToRad = 0.017453292f;

D3DCOLOR Argb(int a, int r, int g, int b) {
  return (DWORD(a) & 0xFF) << 24 | (DWORD(r) & 0xFF) << 16 | (DWORD(g) & 0xFF) << 8 | (DWORD(b) & 0xFF);
}
D3DCOLOR White(int a) { return Argb(a, 255, 255, 255); }

// Advances by m_vSpeed along the bullet's own axes, after the turn.
void Move(CBullet* p, const D3DXMATRIX& matTurn) {
  D3DXMATRIX matMove;
  D3DXMatrixTranslation(&matMove, p->m_vSpeed.x, p->m_vSpeed.y, p->m_vSpeed.z);
  p->m_matWorld = matTurn * matMove * p->m_matWorld;
}
void Move(CBullet* p) {
  D3DXMATRIX matIdentity;
  D3DXMatrixIdentity(&matIdentity);
  Move(p, matIdentity);
}
D3DXMATRIX TurnY(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationY(&mat, fDegrees * kDegToRad);
  return mat;
}
void Level(CBullet* p) { p->m_matWorld._42 = 0.0f; }
// Past its life a shot shrinks away, still moving.
int VanishEnd(CBullet* p) { return p->m_nCount > p->m_nLife ? BulletVanish(p) : 0; }

// Speeds up while above the floor; a speed at or below it is the floor.
void AccelAboveFloor(CBullet* p) {
  if (p->m_vMinSpeed.z < p->m_vSpeed.z) {
    p->m_vSpeed.z += p->m_vAccel.z;
  } else {
    p->m_vSpeed.z = p->m_vMinSpeed.z;
  }
}

void CurveBackSteps(CBullet* p) {
  const D3DXMATRIX matTurn = TurnY(-p->m_fAngY);
  if (p->m_nCount < 400) {
    p->m_fAngY -= 0.0001f;
    // Never straight: a last slight curl stays.
    if (p->m_fAngY < 0.0f) p->m_fAngY = 0.001f;
  }
  p->m_vSpeed.z += p->m_vAccel.z;
  Move(p, matTurn);
  p->AddCount();
}

void HomingSteps(CBullet* p) {
  p->AddCount();
  p->m_vSpeed.z += p->m_vAccel.z;
  Move(p);
  p->AddCount();
  Level(p);
  p->TurnToward(&p->m_vTarget, 360.0f, 360.0f);
}

// A turn of at most 5.5 degrees toward a random point within 120 on each axis.
void Wander(CBullet* p) {
  D3DXVECTOR3 vPoint(p->m_matWorld._41, p->m_matWorld._42, p->m_matWorld._43);
  vPoint.x += rand() / 32768.0f * 240.0f - 120.0f;
  vPoint.y += rand() / 32768.0f * 240.0f - 120.0f;
  vPoint.z += rand() / 32768.0f * 240.0f - 120.0f;
  p->TurnToward(&vPoint, 5.5f, 360.0f);
}

// Turns toward the opponent of the bullet's owner, when there is one.
void TurnToOpponent(CBullet* p, float fMaxDegrees) {
  if (!p->m_pOwner || !p->m_pOwner->m_pEnemy) return;
  const D3DXMATRIX& m = p->m_pOwner->m_pEnemy->m_matWorld;
  const D3DXVECTOR3 vTarget(m._41, m._42, m._43);
  p->TurnToward(&vTarget, fMaxDegrees, 360.0f);
}

void MovePitchYawSteps(CBullet* p) {
  D3DXMATRIX matPitch, matYaw;
  D3DXMatrixRotationX(&matPitch, p->m_fAngX * kDegToRad);
  D3DXMatrixRotationY(&matYaw, p->m_fAngY * kDegToRad);
  Move(p, matPitch * matYaw);
  p->AddCount();
}

// The side of a sprite that shrinks to nothing over its life.
float ShrinkingSide(CBullet* p) { return p->m_fSize - p->m_nCount * p->m_fSize / p->m_nLife; }

enum FlashPlane { FLASH_FLAT, FLASH_UPRIGHT };

int Flash(CBullet* p, int nAlpha0, int nGrowFrames, FlashPlane ePlane, int r, int g, int b) {
  p->m_nCount += 1;
  // A flash without a life is over at once (and must not divide by it).
  if (p->m_nLife <= 0) return 1;
  const int nAlpha = nAlpha0 - p->m_nCount * nAlpha0 / p->m_nLife;
  p->SetAlpha(nAlpha);
  const float s = p->m_fMaxSize / 9.0f * float(std::min(p->m_nCount, nGrowFrames));
  if (ePlane == FLASH_FLAT) {
    p->SetRectXZ(s, s, Argb(nAlpha, r, g, b));
  } else {
    p->SetRectXY(s, s, Argb(nAlpha, r, g, b));
  }
  return 0;
}
int FlashEnd(CBullet* p) { return p->m_nCount > p->m_nLife ? 1 : 0; }

}  // namespace

int BulletVanish(CBullet* p) {
  p->m_bHitCheck = 0;
  p->m_fSize -= 0.6f;
  p->SetRectXY(p->m_fSize, p->m_fSize, 0xFFFFFFFF);
  return p->m_fSize < 0.0f ? 1 : 0;
}

int MoveAccel(CBullet* p) {
  const D3DXMATRIX matTurn = TurnY(p->m_fAngY);
  AccelAboveFloor(p);
  p->m_fAngY += p->m_fAngZ;
  p->m_fAngZ += p->m_fAngX;
  Move(p, matTurn);
  p->AddCount();
  Level(p);
  return VanishEnd(p);
}

int MoveAimed(CBullet* p) {
  AccelAboveFloor(p);
  Move(p);
  if (p->m_nCount == 20) p->TurnToward(&p->m_vTarget, 360.0f, 360.0f);
  const int nAlpha = 12 * std::min(p->m_nCount, 20);
  p->SetRectXY(p->m_fSize, p->m_fSize, White(nAlpha));
  p->AddCount();
  Level(p);
  return VanishEnd(p);
}

int MoveCurve(CBullet* p) {
  const D3DXMATRIX matTurn = TurnY(p->m_fAngY);
  p->m_vSpeed.z += p->m_vAccel.z;
  if (p->m_nCount < 400) {
    p->m_fAngY -= 0.0001f;
    if (p->m_fAngY < 0.0f) p->m_fAngY = 0.0f;
  }
  Move(p, matTurn);
  p->AddCount();
  return VanishEnd(p);
}

int MoveCurveBack(CBullet* p) {
  CurveBackSteps(p);
  return VanishEnd(p);
}

int MoveCurveToWall(CBullet* p) {
  CurveBackSteps(p);
  if (p->ClampToRadius(ARENA_RADIUS)) {
    g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
    // The laser ring bursts from above the wall point.
    p->m_matWorld._42 = 40.0f;
    CGameState* pOwner = p->m_pOwner;
    pOwner->m_pBulletManager->FireEnemyPattern(pOwner->m_pBulletList, pOwner->m_pLaserList, &p->m_matWorld,
                                               pOwner, ESHOT_LASER_RING20);
    p->m_pfnUpdate = BulletVanish;
    p->m_matWorld._42 = 0.0f;
  }
  return VanishEnd(p);
}

int MoveStraight(CBullet* p) {
  p->m_vSpeed.z += p->m_vAccel.z;
  Move(p);
  p->AddCount();
  Level(p);
  return VanishEnd(p);
}

int MoveHoming(CBullet* p) {
  HomingSteps(p);
  return VanishEnd(p);
}

int MoveHomingSplit(CBullet* p) {
  HomingSteps(p);
  if (p->m_nCount > p->m_nLife) return BulletVanish(p);
  if (p->m_nCount % (200 + rand() % 100) == 0) {
    CGameState* pOwner = p->m_pOwner;
    pOwner->m_pBulletManager->FireEnemyPattern(pOwner->m_pBulletList, pOwner->m_pLaserList, &p->m_matOld,
                                               pOwner, ESHOT_HOMING);
  }
  return 0;
}

int MoveDrift(CBullet* p) {
  p->m_nCount += 1;
  Wander(p);
  Move(p);
  return p->m_nCount > p->m_nLife ? 1 : 0;
}

int MoveSpark(CBullet* p) {
  p->m_nCount += 2;
  Wander(p);
  Move(p);
  if (p->m_nCount > 40) p->m_vSpeed = D3DXVECTOR3(0.0f, 0.0f, 0.2f);
  const float s = ShrinkingSide(p);
  p->SetRectXY(s, s, White(25 * std::min(p->m_nCount, 10)));
  return p->m_nCount > p->m_nLife ? 1 : 0;
}

int MoveAura(CBullet* p) {
  p->AddCount();
  Wander(p);
  Move(p);
  const float s = ShrinkingSide(p);
  p->SetRectXY(s, s, White(4 * std::min(p->m_nCount, 60)));
  return p->m_nCount > p->m_nLife ? 1 : 0;
}

int EffectFlash(CBullet* p) {
  if (Flash(p, 255, 10, FLASH_FLAT, 255, 255, 255)) return 1;
  return FlashEnd(p);
}

int EffectFlashRed(CBullet* p) {
  if (Flash(p, 255, 10, FLASH_FLAT, 0xC8, 0x32, 0x32)) return 1;
  return FlashEnd(p);
}

int EffectTumble(CBullet* p) {
  if (Flash(p, 255, 10, FLASH_FLAT, 0xC8, 0x32, 0x32)) return 1;
  p->m_fAngX += 0.3f;
  p->m_fAngY += 0.3f;
  p->m_fAngZ += 0.3f;
  p->RotateX(p->m_fAngX);
  p->RotateY(p->m_fAngY);
  p->RotateZ(p->m_fAngZ);
  return FlashEnd(p);
}

int EffectFaint(CBullet* p) {
  if (Flash(p, 40, 30, FLASH_FLAT, 255, 255, 255)) return 1;
  return FlashEnd(p);
}

int EffectFlashB(CBullet* p) {
  if (Flash(p, 255, 50, FLASH_FLAT, 255, 255, 255)) return 1;
  return FlashEnd(p);
}

int EffectRing(CBullet* p) {
  if (Flash(p, 255, 10, FLASH_UPRIGHT, 255, 255, 255)) return 1;
  return FlashEnd(p);
}

int MovePitchYaw(CBullet* p) {
  MovePitchYawSteps(p);
  Level(p);
  return p->m_nCount > p->m_nLife ? 1 : 0;
}

int MoveSeekEnemy(CBullet* p) {
  MovePitchYawSteps(p);
  p->m_fAngX = 0.02f;
  p->m_fAngY = 0.5f;
  if (p->m_nCount == 150) p->m_vSpeed.z = 0.01f;
  if (p->m_nCount == 440) p->m_vSpeed.z = 0.051f;
  if (p->m_nCount % 490 == 0) {
    p->m_fAngX = 1.5f;
    p->m_fAngY = 1.5f;
    p->m_vSpeed.z = 0.9f;
    TurnToOpponent(p, 350.0f);
  }
  if (p->m_nCount > 490) TurnToOpponent(p, 1.5f);
  if (p->m_nCount % 600 == 0) {
    p->m_vSpeed.z = -p->m_vSpeed.z;
    return 1;
  }
  return 0;
}

int MoveAccelAim(CBullet* p) {
  Move(p);
  p->AddCount();
  if (p->m_vSpeed.z < 3.0f && p->m_nCount > 50) p->m_vSpeed = D3DXVECTOR3(0.0f, 0.0f, p->m_vSpeed.z + 0.1f);
  if (p->m_nCount == 20) TurnToOpponent(p, 300.0f);
  p->SetRectXY(p->m_fSize, p->m_fSize, White(8 * std::min(p->m_nCount, 30)));
  return p->m_nCount > p->m_nLife ? 1 : 0;
}

int FollowPlayerTrail(CBullet* p) {
  // Past the recorded positions (or without a player) there is nothing to follow.
  if (!p->m_pOwner || !p->m_pOwner->m_pPlayer || p->m_nStep < 0 || p->m_nStep >= CHARA_HISTORY) return 1;
  const D3DXVECTOR3& v = p->m_pOwner->m_pPlayer->m_vHistory[p->m_nStep];
  D3DXMatrixTranslation(&p->m_matWorld, v.x, v.y, v.z);
  p->TurnToward(&v, 360.0f, 360.0f);
  p->AddStep();
  return p->m_nStep > CHARA_HISTORY - 1 ? 1 : 0;
}

int EffectQuickFlash(CBullet* p) {
  p->m_fRate = std::min(p->m_fRate + 1.0f, 30.0f);
  if (p->m_nLife <= 0) return 1;
  p->m_nCount += p->m_nLife / std::max(int(p->m_fRate), 1);
  Move(p);
  const int nAlpha = 255 - p->m_nCount * 255 / p->m_nLife;
  const float s = p->m_nCount * p->m_fMaxSize / p->m_nLife;
  p->SetRectXY(s, s, White(nAlpha));
  return p->m_nCount > p->m_nLife ? 1 : 0;
}
