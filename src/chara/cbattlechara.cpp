#include "chara/cbattlechara.h"

#include "app/cgamestate.h"
#include "chara/pushapart.h"

namespace {

const float kPushDistance = 0.9f;

}  // namespace

CBattleChara::CBattleChara() {
  D3DXMatrixIdentity(&m_matHand);
  D3DXMatrixIdentity(&m_matHit);
  for (D3DXVECTOR3& v : m_vHistory) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CBattleChara::PushApart(CFighterList* pList, CBattleChara* pChara) {
  if (pChara->m_bHitEnable != 1) return;
  for (CBattleChara* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    if (!p->m_bHitEnable || p == pChara) continue;
    PushPairApart(pChara, p, kPushDistance);
  }
}
