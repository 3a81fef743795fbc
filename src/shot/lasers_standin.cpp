// STAND-IN for the lasers and the laser pass, until they are built: the
// list and its manager exist, and nothing creates a laser yet, so the
// passes only keep the list empty.
#include "shot/claser.h"

CLaserList g_LaserList;
CLaserManager g_LaserManager;

void CLaserManager::Update(CLaserList*) {}

void CLaserManager::Draw(CLaserList*) { m_nDrawCount = 0; }

void CLaserManager::Clear(CLaserList* pList) {
  if (!pList->m_pHead) return;
  CLaser* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    CLaser* pDone = p;
    p = p->m_pNext;
    pList->Delete(pDone);
  }
}

void CLaserManager::FireHomingLasers(CLaserList*, CBulletList*, const D3DXMATRIX*, CGameState*) {}
