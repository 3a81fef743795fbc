#include "chara/cbattlechara.h"

#include "app/cgamestate.h"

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
    D3DXVECTOR3 v(p->m_matWorld._41 - pChara->m_matWorld._41, p->m_matWorld._42 - pChara->m_matWorld._42,
                  p->m_matWorld._43 - pChara->m_matWorld._43);
    if (D3DXVec3LengthSq(&v) >= kPushDistance * kPushDistance) continue;
    const float d = kPushDistance - D3DXVec3Length(&v);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    const D3DXVECTOR3 vHalf = n * (d / 2.0f);
    pChara->m_matWorld._41 -= vHalf.x;
    pChara->m_matWorld._42 -= vHalf.y;
    pChara->m_matWorld._43 -= vHalf.z;
    p->m_matWorld._41 += vHalf.x;
    p->m_matWorld._42 += vHalf.y;
    p->m_matWorld._43 += vHalf.z;
  }
}
