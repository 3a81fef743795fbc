#include "shot/clasermanager.h"

#include <dinput.h>
#include <stdlib.h>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "shot/bulletprocs.h"
#include "shot/laserprocs.h"

namespace {

const float kScreenWidth = 800.0f;
const float kScreenHeight = 600.0f;
const float kArenaSphere = 100.0f;
const int kVolley = 10;

// Slot n of the battle's 2-D table; none when the table is not there.
IDirect3DTexture9* Texture2D(int n) { return g_App.m_ppTexture ? g_App.m_ppTexture[n] : nullptr; }

// A point each of whose coordinates is rand() % nRange - nHalf, drawn x, y, z.
D3DXVECTOR3 RandomPoint(int nRange, int nHalf) {
  const float x = (float)(rand() % nRange - nHalf);
  const float y = (float)(rand() % nRange - nHalf);
  const float z = (float)(rand() % nRange - nHalf);
  return D3DXVECTOR3(x, y, z);
}

void DeleteAll(CLaserList* pList) {
  if (!pList->m_pHead) return;
  CLaser* p = pList->m_pHead->m_pNext;
  while (p && p->m_uKey != OBJLIST_TAIL_KEY) {
    CLaser* pDone = p;
    p = p->m_pNext;
    pList->Delete(pDone);
  }
}

// One homing laser leaving the player's right hand in a random direction.
void FireHomingLaser(CLaserList* pList, CBattleChara* pPlayer, CGameState* pState) {
  CLaser* p = pList->CreateBeforeEqual(1);
  if (!p) return;
  p->SetMaxPoint(30);
  p->SetTexture(Texture2D(7 + rand() % 4));
  p->m_pfnUpdate = HomingLaserMove;
  p->m_fWidth = 0.9f;
  p->m_fSpeed = 0.05f;
  p->SetAccel(0.005f);
  p->SetMaxSpeed(3.0f);
  p->SetHoming(1);
  p->m_nCount = 0;
  p->m_nBlend = 1;
  p->SetHitRadius(1.0f);
  p->SetLifeTime(900);
  p->SetTeam(0);
  p->SetHitCheck(1);
  p->m_pOwner = pState;
  p->m_dwColor = 0xFFFFFFFF;
  p->m_bChase = 0;
  p->SetU0(0.0f);
  p->SetU1(1.0f);
  p->SetV0(1.0f);
  p->SetV1(1.0f);
  p->SetU2(0.8f);
  p->SetV2(-0.8f);
  RefreshHandMatrix(pPlayer, "HandEnd_Right_Joint");
  p->m_matWorld = pPlayer->m_matHand;
  const D3DXVECTOR3 vHand(p->m_matWorld._41, p->m_matWorld._42, p->m_matWorld._43);
  p->AddPoint(&vHand);
  const D3DXVECTOR3 vAim = RandomPoint(1001, 500);
  p->TurnToward(&vAim, 360.0f, 360.0f);
  // The laser pass goes on from here.
  p->SetWorld(g_Direct3D.m_pDevice);
  p->SetTurn(rand() / 32768.0f * 0.3f + 0.2f);
}

// The flash beside each homing laser: it hits nothing.
void FireHomingSpark(CBulletList* pList, CBattleChara* pPlayer, CGameState* pState) {
  CBullet* p = pList->CreateBeforeEqual(1);
  if (!p) return;
  p->m_pfnUpdate = MoveSpark;
  p->SetTexture(Texture2D(40));
  p->SetSpeed(0.0f, 0.0f, 0.0f);
  p->SetDamage(1);
  p->m_pOwner = pState;
  p->SetBlend(1);
  p->SetTeam(0);
  p->SetCount(0);
  p->SetLife(90);
  p->SetSize(4.0f);
  p->SetHitCheck(0);
  p->SetRectXY(4.0f, 4.0f, 0xFFFFFFFF);
  p->m_matWorld = pPlayer->m_matHand;
  const D3DXVECTOR3 vAim = RandomPoint(101, 50);
  p->TurnToward(&vAim, 360.0f, 360.0f);
}

}  // namespace

int IsOutOfArena(CLaser* p) {
  const D3DXVECTOR3 vPos(p->m_matWorld._41, p->m_matWorld._42, p->m_matWorld._43);
  return D3DXVec3Length(&vPos) > kArenaSphere ? 1 : 0;
}

void CLaserManager::Update(CLaserList* pList) {
  if (!pList->m_pHead) return;  // a list that could not be built
  CLaser* p = pList->m_pHead->m_pNext;
  // A laser a procedure creates is linked at the front, behind us: it first
  // runs in the next frame.
  while (p && p->m_uKey != OBJLIST_TAIL_KEY) {
    const int bDone = p->m_pfnUpdate ? p->m_pfnUpdate(p) : 0;
    if (bDone == 1 || IsOutOfArena(p)) {
      CLaser* pDone = p;
      p = p->m_pNext;
      pList->Delete(pDone);
      continue;
    }
    p = p->m_pNext;
  }
}

void CLaserManager::Draw(CLaserList* pList) {
  m_nDrawCount = 0;
  if (!pList->m_pHead) return;
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  const D3DXVECTOR3 vEye(g_Camera.m_matWorld._41, g_Camera.m_matWorld._42, g_Camera.m_matWorld._43);
  for (CLaser* p = pList->m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    // Every laser, drawn or not, keeps m_matOld as this frame's placement:
    // its procedure goes on from there.
    p->SetWorld(pDevice);
    if (!p->m_pOwner) continue;  // no view to place it in
    D3DXVECTOR3 vScreen;
    g_Direct3D.WorldToScreen(&vScreen, &p->m_matWorld, &p->m_pOwner->m_matView, &p->m_pOwner->m_matProj);
    const D3DXVECTOR2 vExtent = p->GetExtent();
    if (vScreen.x > kScreenWidth + vExtent.x || vScreen.x < -vExtent.x ||
        vScreen.y > kScreenHeight + vExtent.y || vScreen.y < -vExtent.y) {
      continue;
    }
    if (p->m_nBlend == 0) {
      g_Direct3D.SetAlphaBlend();
    } else if (p->m_nBlend == 1) {
      g_Direct3D.SetAddBlend();
    } else {
      continue;
    }
    m_nDrawCount++;
    p->CRibbonTrail::Draw(pDevice, &vEye, p->m_fWidth, 0, p->m_dwColor);
  }
}

void CLaserManager::Clear(CLaserList* pList) { DeleteAll(pList); }

void CLaserManager::FireHomingLasers(CLaserList* pLaserList, CBulletList* pBulletList, const D3DXMATRIX*,
                                     CGameState* pState) {
  CBattleChara* pPlayer = pState ? LiveChara(pState->m_pPlayer) : nullptr;
  if (g_App.m_nFrame % 5 == 0 && KeyHeld(DIK_F) && pPlayer) {
    g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
    for (int i = 0; i < kVolley; i++) {
      FireHomingLaser(pLaserList, pPlayer, pState);
      FireHomingSpark(pBulletList, pPlayer, pState);
    }
  }
  if (KeyHeld(DIK_N)) {
    g_Sound.Stop(0);
    g_Sound.Stop(1);
    DeleteAll(pLaserList);
  }
}

void MakeHermiteLasers(CLaserList* pList, CGameState* pState) {
  CBattleChara* pPlayer = pState ? LiveChara(pState->m_pPlayer) : nullptr;
  CBattleChara* pEnemy = pState ? LiveChara(pState->m_pEnemy) : nullptr;
  if (!pPlayer || !pEnemy) return;
  const D3DXMATRIX& a = pPlayer->m_matWorld;
  const D3DXMATRIX& b = pEnemy->m_matWorld;
  // Leaving along the player's facing, arriving along the opponent's.
  const D3DXVECTOR3 vFrom(a._41, a._42, a._43), vFromDir(a._31, a._32, a._33);
  const D3DXVECTOR3 vTo(b._41, b._42, b._43), vToDir(b._31, b._32, b._33);
  for (int i = 0; i < 20; i++) {
    CLaser* p = pList->CreateBeforeEqual(1);
    if (!p) return;
    D3DXVECTOR3 vPoint;
    D3DXVec3Hermite(&vPoint, &vFrom, &vFromDir, &vTo, &vToDir, i * 0.05f);
    p->m_pOwner = pState;
    p->SetMaxPoint(1);
    p->AddPoint(&vPoint);
  }
}
