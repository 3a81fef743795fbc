#include "chara/cenemymanager.h"

#include <dinput.h>
#include <stdlib.h>

#include "app/cgamestate.h"
#include "chara/csmallenemy.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"

CEnemyList g_EnemyList;
CEnemyManager g_EnemyManager;

namespace {

const double kAnimeStep = 0.02;  // seconds of animation per frame
const int kSpawnHP = 10;
const float kDebugSpread = 10.0f;  // DebugSpawn places within -10 .. 10
const float kSpawnSpread = 24.0f;  // Spawn within -24 .. 24

void AnimateAndDrawOne(CSmallEnemy* p, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                       const D3DXVECTOR4* pLight) {
  if (p->m_pAnimController) {
    p->m_pAnimController->ResetTime();
    p->m_pAnimController->AdvanceTime(kAnimeStep, NULL);
  }
  p->UpdateFrames();
  p->StoreOldMatrix();
  p->Render(g_Direct3D.m_pDevice, &p->m_matWorld, pView, pProj, pLight);
}

// A walking enemy at a random heading, then a random place in world axes
// (the z coordinate drawn first), so it starts inside the square it walks.
void PlaceAtRandom(CSmallEnemy* p, float fSpread) {
  p->SetIdentity();
  p->RotateY((float)rand() / 32767.0f * 360.0f);
  const float z = (float)rand() / 32768.0f * (2.0f * fSpread) - fSpread;
  const float x = (float)rand() / 32768.0f * (2.0f * fSpread) - fSpread;
  p->TranslateWorld(x, 0.0f, z);
  p->StoreOldMatrix();
}

void StartWalking(CSmallEnemy* p, CGameState* pState) {
  p->m_pfnUpdate = SmallEnemyStay;
  p->m_pOwner = pState;
  p->m_bActive = 1;
  p->m_nActionCnt = 0;
  p->m_nAction = WANDER_WALK;
}

}  // namespace

int SmallEnemyStay(CSmallEnemy*) { return 0; }

void CEnemyManager::AnimateAndDraw(CEnemyList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                                   const D3DXVECTOR4* pLight) {
  if (!pList->m_pHead) return;
  for (CSmallEnemy* p = pList->m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    p->StoreOldMatrix();
    if (!p->m_bActive) continue;
    if (p->m_pOwner) p->m_pOwner->m_nEnemyCount++;
    AnimateAndDrawOne(p, pView, pProj, pLight);
  }
}

void CEnemyManager::AnimateAndDrawAll(CEnemyList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                                      const D3DXVECTOR4* pLight) {
  if (!pList->m_pHead) return;
  for (CSmallEnemy* p = pList->m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    p->StoreOldMatrix();
    AnimateAndDrawOne(p, pView, pProj, pLight);
  }
}

void CEnemyManager::Update(CEnemyList* pList) {
  if (!pList->m_pHead) return;
  for (CSmallEnemy* p = pList->m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY;) {
    CSmallEnemy* pNext = p->m_pNext;
    if (p->m_pfnUpdate && p->m_pfnUpdate(p)) {
      pList->Delete(p);
    } else {
      p->m_bActive = 1;
      p->UpdateHitWait();
      p->Think();
      CSmallEnemy::PushApart(p, pList);
    }
    p = pNext;
  }
}

void CEnemyManager::DebugSpawn(CEnemyList* pList, CSkinMesh*, CGameState* pState) {
  if (!pList->m_pHead) return;
  if (KeyHeld(DIK_P)) {
    CSmallEnemy* pFirst = pList->m_pHead->m_pNext;
    if (pFirst->m_uKey != OBJLIST_TAIL_KEY) pList->Delete(pFirst);
  }
  if (KeyHeld(DIK_O)) {
    CSmallEnemy* p = pList->CreateAfterEqual(1);
    if (!p) return;
    StartWalking(p, pState);
    PlaceAtRandom(p, kDebugSpread);
  }
}

void CEnemyManager::DebugSpawnMesh(CEnemyList* pList, CSkinMesh* pModel, CGameState* pState) {
  if (!pList->m_pHead) return;
  if (KeyHeld(DIK_L)) {
    if (!pState || pState->m_nEnemyCount <= 2) return;
    CSmallEnemy* pSecond = pList->m_pHead->m_pNext->m_pNext;
    if (pSecond && pSecond->m_uKey != OBJLIST_TAIL_KEY) pList->Delete(pSecond);
  }
  if (KeyHeld(DIK_K)) Spawn(pList, pModel, pState);
}

void CEnemyManager::Spawn(CEnemyList* pList, CSkinMesh* pModel, CGameState* pState) {
  CSmallEnemy* p = pList->CreateBeforeEqual(1);
  if (!p) return;
  StartWalking(p, pState);
  p->SetSkinMesh(pModel);
  p->m_nHP = kSpawnHP;
  p->SetAnimation(0, 0);
  if (p->m_pAnimController) p->m_pAnimController->SetTrackEnable(0, TRUE);
  p->m_bHittable = 1;
  p->m_nHitWait = 0;
  if (pState) {
    p->m_pHitMesh = &pState->m_HitMesh;
    p->m_HitObject.CopyFrom(&pState->m_HitObj[1]);
  }
  PlaceAtRandom(p, kSpawnSpread);
}
