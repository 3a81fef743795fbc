#include "chara/pushapart.h"

void PushPairApart(CObject3D* pSelf, CObject3D* pOther, float fDistance) {
  D3DXMATRIX& a = pSelf->m_matWorld;
  D3DXMATRIX& b = pOther->m_matWorld;
  const D3DXVECTOR3 v(b._41 - a._41, b._42 - a._42, b._43 - a._43);
  if (D3DXVec3LengthSq(&v) >= fDistance * fDistance) return;
  const float d = fDistance - D3DXVec3Length(&v);
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  const D3DXVECTOR3 vHalf = n * (d / 2.0f);
  a._41 -= vHalf.x;
  a._42 -= vHalf.y;
  a._43 -= vHalf.z;
  b._41 += vHalf.x;
  b._42 += vHalf.y;
  b._43 += vHalf.z;
}
