#include "chara/cfightermanager.h"

#include <dinput.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"

int g_AiEnabled = 1;

CFighterManager g_FighterManager;
CFighterList g_FighterList;
CFighterManager g_SettingFighterManager;
CFighterList g_SettingFighterList;

namespace {

const int kHandItemObject = 3;   // the stage object that draws "Parasol.x"
const double kAnimeStep = 0.02;  // seconds of animation per frame

// The modes in which the characters act: the setting scene's choices, the
// fight and the continue prompt.
bool IsActingMode(int nMode) {
  switch (nMode) {
    case MODE_SELECT_TYPE:
    case MODE_SELECT_SHOT:
    case MODE_SELECT_LEVEL:
    case 12:
    case MODE_BATTLE:
    case MODE_CONTINUE:
    case MODE_CONTINUE_DECIDED:
    case MODE_CONTINUE_END:
      return true;
  }
  return false;
}

void RunDecision(CBattleChara* p, int nLevel) {
  switch (nLevel) {
    case 0:
      p->ThinkLevel0();
      break;
    case 1:
    case 2:
      p->ThinkLevel1();
      break;
    case 3:
      p->ThinkLevel3();
      break;
  }
}

// Draws the hand item at one bone of the character's model.
void DrawHandItem(CBattleChara* p, CObject3D* pItem, const char* pszBone, IDirect3DDevice9* pDevice) {
  p->m_pSkinMesh->FindBoneMatrix(pszBone, p->m_pSkinMesh->m_pFrameRoot, &p->m_matHand);
  pItem->m_matWorld = p->m_matHand;
  pItem->SetWorld(pDevice);
  pItem->Draw(pDevice);
}

}  // namespace

void CFighterManager::Update(CFighterList* pList) {
  for (CBattleChara* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    CGameState* pState = p->m_pState;
    if (!pState || !IsActingMode(pState->GetMode())) continue;
    if (p->m_pfnUpdate && p->m_pfnUpdate(p)) {
      pList->Delete(p);
      break;
    }
    p->UpdateHitWait();
    p->AddCount(1);
    if (p->m_nDamCnt > p->m_nDamLimit) p->KnockBack(p);
    if (pState->GetMode() == MODE_BATTLE) {
      CBattleChara::PushApart(pList, p);
      if (pState->m_nBattleFrame % 60 == 0) {
        p->m_nHitWait--;
        if (p->m_nHitWait <= 0) p->m_nHitWait = 0;
      }
      if (p->IsEnemy() == 1 && g_AiEnabled == 1) RunDecision(p, pState->GetLevel());
    }
    if (p->IsEnemy() == 1) p->UpdateKnockDown();
  }
  if (KeyFresh(DIK_Y)) {
    g_AiEnabled++;
    if (g_AiEnabled > 1) g_AiEnabled = 0;
  }
}

void CFighterManager::AnimateAndDraw(CFighterList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                                     const D3DXVECTOR4* pLight) {
  for (CBattleChara* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    p->StoreOldMatrix();
    if (!p->m_bActive) continue;
    if (p->m_pState) p->m_pState->m_nCharaCount++;
    if (p->m_pAnimController) {
      p->m_pAnimController->ResetTime();
      p->m_pAnimController->AdvanceTime(kAnimeStep, NULL);
    }
    // A character whose model failed to load is counted but has nothing to pose.
    if (!p->m_pSkinMesh) continue;
    p->UpdateFrames();
    p->StoreOldMatrix();
    p->Render(g_Direct3D.m_pDevice, &p->m_matWorld, pView, pProj, pLight);
  }
}

void CFighterManager::DrawHandItems(CFighterList* pList, const D3DXMATRIX*, const D3DXMATRIX*,
                                    const D3DXVECTOR4*) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  for (CBattleChara* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    p->StoreOldMatrix();
    if (!p->m_bActive || !p->m_pState || !p->m_pSkinMesh) continue;
    CObject3D* pItem = &p->m_pState->m_StageObj[kHandItemObject];
    pItem->SetIdentity();
    if (p->m_bHoldLeft == 1) DrawHandItem(p, pItem, "HandEnd_Left_Joint", pDevice);
    if (p->m_bHoldRight == 1) DrawHandItem(p, pItem, "HandEnd_Right_Joint", pDevice);
  }
}

void CFighterManager::DebugRemove(CFighterList* pList, CGameState* pState) {
  if (!KeyHeld(DIK_P) || pState->m_nCharaCount <= 2) return;
  CBattleChara* pSecond = pList->m_pHead->m_pNext->m_pNext;
  // The first real element's successor; null or the tail means none.
  if (pSecond && pSecond->m_uKey != OBJLIST_TAIL_KEY) pList->Delete(pSecond);
}
