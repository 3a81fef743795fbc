#include "shot/cbullet.h"

#include <math.h>

#include "lib/cdirect3d.h"

namespace {
const float kDegToRad = 0.017453292f;
}

CBullet::CBullet() {
  m_fAngX = m_fAngY = m_fAngZ = 0.0f;
  m_pTexture = nullptr;
  m_nFrameSpan = 0;
  m_vRange = D3DXVECTOR2(100.0f, 100.0f);
  // Tested and facing the camera unless the creator says otherwise.
  m_bHitCheck = 1;
  m_bBillboard = 1;
  m_fHitRadius = 0.0f;
  m_fLength = 0.0f;
  m_nDamage = 0;
}

void CBullet::SetWorld(IDirect3DDevice9* pDevice) {
  CQuad::SetWorld(pDevice);
  m_bPlaced = 1;
}

void CBullet::PreRotateX(float fDegrees) {
  D3DXMATRIX matRot;
  D3DXMatrixRotationX(&matRot, fDegrees * kDegToRad);
  m_matWorld = matRot * m_matWorld;
}

void CBullet::DrawQuad(IDirect3DDevice9* pDevice) {
  pDevice->SetFVF(QUAD_FVF);
  pDevice->SetTexture(0, m_pTexture);
  g_Direct3D.SetCullNone();
  pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_Vertex, sizeof(CQuadVertex));
  g_Direct3D.SetCullCCW();
}

int CBullet::ClampToRadius(float r) {
  const D3DXVECTOR3 vPos(m_matOld._41, m_matOld._42, m_matOld._43);
  const float d = D3DXVec3Length(&vPos);
  if (d <= r) return 0;
  CObject3D tmp;
  tmp.m_matWorld = m_matWorld * m_matOld;
  const D3DXVECTOR3 vOrigin(0.0f, 0.0f, 0.0f);
  tmp.TurnToward(&vOrigin, 360.0f, 360.0f);
  tmp.Translate(0.0f, 0.0f, d - r);
  m_matOld._41 = tmp.m_matWorld._41;
  m_matOld._42 = 0.0f;
  m_matOld._43 = tmp.m_matWorld._43;
  return 1;
}
