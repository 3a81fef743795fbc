#include "shot/cribbontrail.h"

CQuadVertex g_RibbonVertices[RIBBON_VERTEX_COUNT];

namespace {

// Neighbouring directions at least this close are one straight stretch.
const float kStraight = 0.999998f;

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

}  // namespace

CRibbonTrail::CRibbonTrail()
    : m_pTexture(nullptr),
      m_nMaxPoint(0),
      m_fU0(0.0f),
      m_fU1(0.0f),
      m_fU2(0.0f),
      m_fV0(0.0f),
      m_fV1(0.0f),
      m_fV2(0.0f),
      m_vExtent(100.0f, 100.0f),
      m_nLifeTime(0),
      m_nPoint(0) {}

CTrailPoint* CRibbonTrail::PushPoint(const D3DXVECTOR3* pPos) {
  CTrailPoint* p = m_Points.CreateBeforeEqual(1);
  if (!p) return nullptr;
  p->m_vPos = *pPos;
  p->m_vDir = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_nPoint++;
  // One drop in the usual case; more when the bound was lowered under the
  // points already held, so that the bound holds after every add.
  while (m_nPoint > m_nMaxPoint && m_nPoint > 0) DeleteOldest();
  // The new point is the head: it goes only when no point may stay.
  return m_nPoint > 0 ? p : nullptr;
}

void CRibbonTrail::AddPoint(const D3DXVECTOR3* pPos) { PushPoint(pPos); }

void CRibbonTrail::AddPointDir(const D3DXVECTOR3* pPos, const D3DXVECTOR3* pDir) {
  CTrailPoint* p = PushPoint(pPos);
  if (p) p->m_vDir = *pDir;
}

void CRibbonTrail::DeleteOldest() {
  if (!m_Points.m_pTail || m_nPoint <= 0) return;
  // The head sentinel, when the list is empty, is refused by Delete.
  if (m_Points.Delete(m_Points.m_pTail->m_pPrev)) m_nPoint--;
}

void CRibbonTrail::Draw(IDirect3DDevice9* pDevice, const D3DXVECTOR3* pEye, float fWidth, int nSkip,
                        D3DCOLOR) {
  CTrailPoint* pHead = m_Points.m_pHead;
  CTrailPoint* pTail = m_Points.m_pTail;
  if (!pHead || m_nPoint < 2 || pHead->m_pNext == pTail || pHead->m_pNext->m_pNext == pTail) return;

  int v = 0;  // next free vertex
  int i = 0;  // index of the point visited
  int n = 0;  // points emitted
  int s = 0;  // points passed since the last emitted one
  const float fV0 = m_fV0 / (float)m_nPoint;
  const float fV1 = m_fV1 / (float)m_nPoint;
  for (CTrailPoint* p = pHead->m_pNext; v < RIBBON_VERTEX_COUNT && p != pTail; p = p->m_pNext, i++) {
    CTrailPoint* pOlder = p->m_pNext;
    // The direction runs from the older neighbour to the newer one.
    bool bEmit;
    if (pOlder == pTail) {
      p->m_vDir = Unit(p->m_pPrev->m_vPos - p->m_vPos);
      bEmit = true;  // the oldest point
    } else {
      p->m_vDir = Unit(p->m_vPos - pOlder->m_vPos);
      if (i == 0) {
        bEmit = true;  // the newest point
      } else if (s != nSkip) {
        s++;
        bEmit = false;
      } else if (D3DXVec3Dot(&p->m_vDir, &p->m_pPrev->m_vDir) >= kStraight) {
        bEmit = false;
      } else {
        s = 0;
        bEmit = true;
      }
    }
    if (!bEmit) continue;

    const D3DXVECTOR3 vCam = Unit(*pEye - p->m_vPos);
    D3DXVECTOR3 vSide;
    D3DXVec3Cross(&vSide, &p->m_vDir, &vCam);
    vSide = Unit(vSide) * fWidth;
    // 254 at the head, falling linearly toward the bound; a bound lowered
    // under the points held, or none, leaves the far part clear.
    long long nAlpha = m_nMaxPoint > 0 ? 254 - (long long)i * 255 / m_nMaxPoint : 0;
    if (nAlpha < 0) nAlpha = 0;
    const D3DCOLOR dwColor = (DWORD)nAlpha << 24 | 0xFFFFFF;
    CQuadVertex& a = g_RibbonVertices[v];
    CQuadVertex& b = g_RibbonVertices[v + 1];
    a.x = p->m_vPos.x + vSide.x;
    a.y = p->m_vPos.y + vSide.y;
    a.z = p->m_vPos.z + vSide.z;
    b.x = p->m_vPos.x - vSide.x;
    b.y = p->m_vPos.y - vSide.y;
    b.z = p->m_vPos.z - vSide.z;
    a.diffuse = b.diffuse = dwColor;
    a.u = m_fU0;
    a.v = fV0 * (float)i;
    b.u = m_fU1;
    b.v = fV1 * (float)i;
    v += 2;
    n++;
  }
  if (n < 2) return;

  D3DXMATRIX matIdentity;
  D3DXMatrixIdentity(&matIdentity);
  pDevice->SetTransform(D3DTS_WORLD, &matIdentity);
  pDevice->SetFVF(QUAD_FVF);
  pDevice->SetTexture(0, m_pTexture);
  pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2 * n - 2, g_RibbonVertices, sizeof(CQuadVertex));
}
