#include "objects/cparticle.h"

#include "lib/cdirect3d.h"

CParticle::CParticle() {
  m_bNoZ = 0;
  m_nGroup = 0;
  // The rest is the creator's. The presets expect the UV animation off; a
  // creator that turns it on also gives the frames per cell.
  m_fAngle = 0.0f;
  m_nCount = 0;
  m_fSize = 0.0f;
  m_bUvAnime = 0;
  m_nAnimeWait = 1;
  m_nBlend = PBLEND_ALPHA;
  m_bBillboard = 0;
  m_vMove = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_nLife = 0;
  m_uKey = 0;
  m_pNext = nullptr;
  m_pPrev = nullptr;
  m_pfnUpdate = nullptr;
  m_pOwner = nullptr;
}

void CParticle::UpdateList(CParticleList* pList, int nGroup) {
  if (!pList || !pList->m_pHead) return;
  CParticle* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    // A particle without a procedure just stays.
    if (p->m_nGroup == nGroup && p->m_pfnUpdate && p->m_pfnUpdate(p)) {
      CParticle* pNext = p->m_pNext;
      pList->Delete(p);
      p = pNext;
    } else {
      p = p->m_pNext;
    }
  }
}

void CParticle::DrawList(CParticleList* pList, int nGroup) {
  if (!pList || !pList->m_pHead) return;
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  for (CParticle* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    // Every particle is applied, whatever its group: m_matOld follows.
    p->SetWorld(pDevice);
    if (p->m_nGroup != nGroup) continue;
    if (p->m_nBlend != PBLEND_ALPHA && p->m_nBlend != PBLEND_ADD && p->m_nBlend != PBLEND_INVERT) continue;
    if (p->m_bNoZ) g_Direct3D.SetZEnable(0);
    switch (p->m_nBlend) {
      case PBLEND_ALPHA:
        g_Direct3D.SetAlphaBlend();
        break;
      case PBLEND_ADD:
        g_Direct3D.SetAddBlend();
        break;
      case PBLEND_INVERT:
        g_Direct3D.SetInvertBlend();
        break;
    }
    if (nGroup == PGROUP_NOCULL) g_Direct3D.SetCullNone();
    // Frames per cell below 1 give no cell to pick.
    if (p->m_bUvAnime && p->m_nAnimeWait >= 1) p->SetUvCell(p->m_nCount / p->m_nAnimeWait);
    if (p->m_bBillboard) {
      p->DrawBillboard(pDevice);
    } else {
      p->DrawQuad(pDevice);
    }
    if (p->m_bNoZ) g_Direct3D.SetZEnable(1);
    if (nGroup == PGROUP_NOCULL) g_Direct3D.SetCullCCW();
  }
}

void CParticle::ClearList(CParticleList* pList) {
  if (!pList || !pList->m_pHead) return;
  CParticle* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    CParticle* pNext = p->m_pNext;
    pList->Delete(p);
    p = pNext;
  }
}
