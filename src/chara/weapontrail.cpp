// The weapon trail of a character that holds the hand item in its right
// hand: ten recorded hand matrices, copied into the frames of a trail-frame
// list; two smooth curves through points fixed in the hand's frame along
// them, one at the item's tip and one nearer the hand; and the band between
// them, drawn as strips that fade from the newest position to the oldest.
#include "app/cd3dbase.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"

namespace {

const float kTipZ = 2.8f;        // the item's tip in the hand's frame
const float kInnerStep = 0.28f;  // entry n's inner point at 0.28 x (n + 2)
const int kSamples = 101;        // s = 0, 0.01, ... while below 1, in single precision
const int kDrawnSegments = TRAIL_HISTORY - 2;
const int kCurvePoints = (kDrawnSegments + 1) * kSamples;  // the lead-in segment and the drawn ones
const int kTrailTexture = 30;
const int kDrawRepeats = 3;  // each strip is drawn three times over

void SampleSegment(D3DXVECTOR3* pOut, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                   const D3DXVECTOR3& p3) {
  float s = 0.0f;
  for (int j = 0; j < kSamples; j++, s += 0.01f) D3DXVec3CatmullRom(&pOut[j], &p0, &p1, &p2, &p3, s);
}

// Segment 0 is a lead-in on the newest point and is not drawn; segment k
// runs from the end of segment k - 1 to point k, bent by the start of
// k - 1 and by point k + 1. The drawn part (from segment 1 on) starts
// exactly at the newest point.
void BuildCurve(const D3DXVECTOR3 (&P)[TRAIL_HISTORY], D3DXVECTOR3 (&curve)[kCurvePoints]) {
  SampleSegment(curve, P[2], P[0], P[0], P[2]);
  for (int k = 1; k <= kDrawnSegments; k++) {
    const D3DXVECTOR3* pPrev = &curve[(k - 1) * kSamples];
    SampleSegment(&curve[k * kSamples], pPrev[0], pPrev[kSamples - 1], P[k], P[k + 1]);
  }
  curve[kSamples] = P[0];
}

}  // namespace

void CBattleChara::UpdateWeaponTrail(CTrailFrameList* pList, CObject3D* pHand) {
  if (!m_bActive || m_bHoldRight != 1) return;
  // Without a model (or its hand bone) the hand stays where it was last found.
  if (m_pSkinMesh) m_pSkinMesh->FindBoneMatrix("HandEnd_Right_Joint", m_pSkinMesh->m_pFrameRoot, &m_matHand);
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  if (pHand && pDevice) {
    pHand->SetIdentity();
    pHand->m_matWorld = m_matHand;
    pHand->SetWorld(pDevice);
    pHand->Draw(pDevice);
  }
  for (int i = TRAIL_HISTORY - 1; i > 0; i--) m_aTrailFrame[i].m_matOld = m_aTrailFrame[i - 1].m_matOld;
  m_aTrailFrame[0].m_matOld = m_matHand;
  // The head sentinel takes entry 0; a list longer than the history takes no more.
  if (!pList) return;
  int n = 0;
  for (CTrailFrame* p = pList->m_pHead; p && p->m_uKey != OBJLIST_TAIL_KEY && n < TRAIL_HISTORY;
       p = p->m_pNext)
    p->m_matOld = m_aTrailFrame[n++].m_matOld;
}

void CBattleChara::DrawWeaponTrail(CTrailFrameList* pList) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  if (!pList || !pDevice) return;
  D3DXVECTOR3 vTip[TRAIL_HISTORY], vInner[TRAIL_HISTORY];
  int n = 0;
  for (CTrailFrame* p = pList->m_pHead; p && p->m_uKey != OBJLIST_TAIL_KEY && n < TRAIL_HISTORY;
       p = p->m_pNext) {
    const D3DXVECTOR3 vTipLocal(0.0f, 0.0f, kTipZ);
    const D3DXVECTOR3 vInnerLocal(0.0f, 0.0f, kInnerStep * (float)(n + 2));
    D3DXVec3TransformCoord(&vTip[n], &vTipLocal, &p->m_matOld);
    D3DXVec3TransformCoord(&vInner[n], &vInnerLocal, &p->m_matOld);
    n++;
  }
  // The curves need all ten positions; a shorter list has no trail to show.
  if (n < TRAIL_HISTORY) return;

  D3DXVECTOR3 tipCurve[kCurvePoints], innerCurve[kCurvePoints];
  BuildCurve(vTip, tipCurve);
  BuildCurve(vInner, innerCurve);

  D3DXMATRIX matIdentity;
  D3DXMatrixIdentity(&matIdentity);
  IDirect3DTexture9* pTexture = g_App.m_ppTexture ? g_App.m_ppTexture[kTrailTexture] : NULL;
  CQuadVertex vertex[2 * kSamples];
  for (int d = 0; d < kDrawnSegments; d++) {
    // White at the tip edge, fainter for each older segment; clear inside.
    const D3DCOLOR tipColor = D3DCOLOR_ARGB(254 - 255 * d / 10, 255, 255, 255);
    const float u = 0.1f * (float)d;
    const D3DXVECTOR3* pTip = &tipCurve[(d + 1) * kSamples];
    const D3DXVECTOR3* pInner = &innerCurve[(d + 1) * kSamples];
    for (int j = 0; j < kSamples; j++) {
      vertex[2 * j] = CQuadVertex{pTip[j].x, pTip[j].y, pTip[j].z, tipColor, u, 0.0f};
      vertex[2 * j + 1] = CQuadVertex{pInner[j].x, pInner[j].y, pInner[j].z, 0, u, 1.0f};
    }
    pDevice->SetTransform(D3DTS_WORLD, &matIdentity);
    pDevice->SetFVF(QUAD_FVF);
    pDevice->SetTexture(0, pTexture);
    for (int r = 0; r < kDrawRepeats; r++)
      pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2 * kSamples - 2, vertex, sizeof(CQuadVertex));
    pDevice->SetTexture(0, NULL);
  }
}
