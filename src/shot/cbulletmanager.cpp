#include "shot/cbulletmanager.h"

#include "app/cgamestate.h"
#include "lib/cdirect3d.h"

namespace {
const float kScreenWidth = 800.0f;
const float kScreenHeight = 600.0f;
}  // namespace

void CBulletManager::Update(CBulletList* pList) {
  m_nCount = 0;
  if (!pList->m_pHead) return;  // a list that could not be built
  CBullet* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    // A bullet a procedure creates is linked at the front, behind us: it
    // first runs in the next frame. One without a procedure just stays.
    if (p->m_pfnUpdate && p->m_pfnUpdate(p)) {
      CBullet* pDone = p;
      p = p->m_pNext;
      pList->Delete(pDone);
      continue;
    }
    m_nCount++;
    const D3DXVECTOR3 vPos(p->m_matWorld._41, p->m_matWorld._42, p->m_matWorld._43);
    if (D3DXVec3Length(&vPos) > p->m_vRange.x) {
      CBullet* pFar = p;
      p = p->m_pNext;
      pList->Delete(pFar);
      continue;
    }
    p = p->m_pNext;
  }
}

void CBulletManager::Draw(CBulletList* pList) {
  m_nDrawCount = 0;
  if (!pList->m_pHead) return;
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  for (CBullet* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    // Every bullet, drawn or not, keeps m_matOld as this frame's placement.
    p->SetWorld(pDevice);
    // The off-screen test needs the owner's view; a bullet without an owner
    // is drawn untested.
    if (p->m_pOwner) {
      D3DXVECTOR3 vScreen;
      g_Direct3D.WorldToScreen(&vScreen, &p->m_matWorld, &p->m_pOwner->m_matView, &p->m_pOwner->m_matProj);
      if (vScreen.x > kScreenWidth + p->m_vRange.x || vScreen.x < -p->m_vRange.x ||
          vScreen.y > kScreenHeight + p->m_vRange.x || vScreen.y < -p->m_vRange.y) {
        continue;
      }
    }
    if (p->m_nBlend == 0) {
      g_Direct3D.SetAlphaBlend();
    } else if (p->m_nBlend == 1) {
      g_Direct3D.SetAddBlend();
    } else {
      continue;
    }
    m_nDrawCount++;
    if (p->m_nFrameSpan > 0) p->SetUvCell(p->m_nCount / p->m_nFrameSpan);
    if (p->m_bBillboard) {
      p->DrawBillboard(pDevice);
    } else {
      p->DrawQuad(pDevice);
    }
  }
}

void CBulletManager::Clear(CBulletList* pList) {
  if (!pList->m_pHead) return;
  CBullet* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    CBullet* pDone = p;
    p = p->m_pNext;
    pList->Delete(pDone);
  }
}
