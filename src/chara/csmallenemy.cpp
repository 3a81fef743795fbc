#include "chara/csmallenemy.h"

#include "chara/pushapart.h"

namespace {

const float kPushDistance = 0.5f;

}  // namespace

CSmallEnemy::CSmallEnemy() { D3DXMatrixIdentity(&m_matHand); }

void CSmallEnemy::UpdateHitWait() {
  m_nHitWait--;
  if (m_nHitWait == 0) m_bHittable = 1;
}

void CSmallEnemy::PushApart(CSmallEnemy* pEnemy, CEnemyList* pList) {
  if (!pEnemy->m_bActive || !pList->m_pHead) return;
  for (CSmallEnemy* e = pList->m_pHead->m_pNext; e && e->m_uKey != OBJLIST_TAIL_KEY; e = e->m_pNext) {
    if (!e->m_bActive || e == pEnemy) continue;
    PushPairApart(pEnemy, e, kPushDistance);
  }
}
