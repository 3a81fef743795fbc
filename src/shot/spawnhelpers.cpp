#include "shot/spawnhelpers.h"

CBullet* CreateShot(CBulletList* pList, CGameState* pState, int nTeam, const ShotSpec& s,
                    const D3DXMATRIX& matPlace) {
  CBullet* p = NewBullet(pList);
  if (!p) return nullptr;
  p->m_pfnUpdate = s.pfnUpdate;
  p->SetTexture(s.pTexture);
  p->SetSpeed(0.0f, 0.0f, s.fSpeed);
  p->SetAccel(0.0f, 0.0f, s.fAccel);
  p->SetMinSpeed(0.0f, 0.0f, s.fFloor);
  p->SetDamage(s.nDamage);
  p->SetBlend(1);
  p->SetCount(0);
  p->m_pOwner = pState;
  p->SetTeam(nTeam);
  p->SetHitCheck(s.bHitCheck);
  p->SetLife(s.nLife);
  p->SetHitRadius(s.fHitRadius);
  p->SetAngY(s.fAngY);
  p->SetAngZ(s.fAngZ);
  p->SetBillboard(1);
  p->SetSize(s.fSize);
  p->SetLength(s.fSize);
  p->SetRectXY(s.fSize, s.fSize, s.Color);
  p->m_matWorld = matPlace;
  return p;
}

CBullet* CreateEmitter(CBulletList* pList, CGameState* pState, BulletProc pfnUpdate, int nTeam,
                       const D3DXVECTOR3& vSpeed, float fAngY, int nLife, float fSize) {
  CBullet* p = NewBullet(pList);
  if (!p) return nullptr;
  p->m_pfnUpdate = pfnUpdate;
  p->SetTexture(Tex2D(1));
  p->SetDamage(10);
  p->SetSpeed(vSpeed.x, vSpeed.y, vSpeed.z);
  p->m_pOwner = pState;
  p->SetAlpha(255);
  p->SetBlend(1);
  p->SetRange(ATTACHED_RANGE, ATTACHED_RANGE);
  p->SetTeam(nTeam);
  p->SetBillboard(1);
  p->SetAngY(fAngY);
  p->SetCount(0);
  p->SetHitRadius(0.3f);
  p->SetHitCheck(0);
  p->SetLife(nLife);
  p->SetSize(fSize);
  p->SetMaxSize(7.0f + RandUnit() * 15.0f);
  p->SetRectXY(fSize, fSize, SHOT_WHITE);
  return p;
}

CLaser* CreateLaser(CLaserList* pList, CGameState* pState, const LaserSpec& s) {
  CLaser* p = NewLaser(pList);
  if (!p) return nullptr;
  p->SetMaxPoint(s.nMaxPoint);
  p->SetTexture(s.pTexture);
  p->m_pfnUpdate = s.pfnUpdate;
  p->m_fWidth = s.fWidth;
  p->m_fSpeed = s.fSpeed;
  p->SetAccel(s.fAccel);
  p->SetMaxSpeed(s.fMaxSpeed);
  p->SetHoming(0);
  p->m_nCount = 0;
  p->m_nBlend = 1;
  p->SetHitRadius(s.fHitRadius);
  p->SetLifeTime(s.nLifeTime);
  p->SetTeam(s.nTeam);
  p->SetHitCheck(s.bHitCheck);
  p->SetTurn(s.fTurn);
  p->m_pOwner = pState;
  p->m_dwColor = s.Color;
  p->m_bChase = 0;
  return p;
}

void SetLaserUv(CLaser* p) {
  p->SetU0(0.0f);
  p->SetU1(1.0f);
  p->SetV0(1.0f);
  p->SetV1(1.0f);
}
