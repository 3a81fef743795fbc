#include "objects/cquad.h"

#include <string.h>

#include "app/cd3dbase.h"

CQuad::CQuad() {
  // The UV rectangle, its speeds and the colour integers are the creator's;
  // they start at zero so that a quad never reads garbage.
  m_fU0 = m_fU1 = m_fUSpeed = 0.0f;
  m_fV0 = m_fV1 = m_fVSpeed = 0.0f;
  m_nAlpha = m_nRed = m_nGreen = m_nBlue = 0;
  m_pTexture = nullptr;
  memset(m_Vertex, 0, sizeof m_Vertex);
  m_nCols = 1;
  m_nRows = 1;
}

void CQuad::DrawVertices(IDirect3DDevice9* pDevice) {
  pDevice->SetTexture(0, m_pTexture);
  pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_Vertex, sizeof(CQuadVertex));
}

void CQuad::Draw(IDirect3DDevice9* pDevice) {
  pDevice->SetFVF(QUAD_FVF);
  DrawVertices(pDevice);
}

void CQuad::DrawQuad(IDirect3DDevice9* pDevice) {
  pDevice->SetFVF(QUAD_FVF);
  DrawVertices(pDevice);
}

void CQuad::DrawBillboard(IDirect3DDevice9* pDevice) {
  pDevice->SetFVF(QUAD_FVF);
  D3DXMATRIX matCancelRotation;
  MakeBillboardMatrix(&matCancelRotation, &m_matWorld);
  pDevice->SetTransform(D3DTS_WORLD, &matCancelRotation);
  DrawVertices(pDevice);
}

void CQuad::MakeBillboardMatrix(D3DXMATRIX* pOut, const D3DXMATRIX* pWorld) {
  *pOut = g_App.m_matBillboard;
  pOut->_41 = pWorld->_41;
  pOut->_42 = pWorld->_42;
  pOut->_43 = pWorld->_43;
}

void CQuad::SetUvCell(int n) {
  // A grid without cells has nothing to pick.
  if (m_nCols < 1 || m_nRows < 1) return;
  const int nCol = n % m_nCols;
  const int nRow = n / m_nCols;
  const float du = 1.0f / m_nCols;
  const float dv = 1.0f / m_nRows;
  SetUprightUv(nCol * du, nRow * dv, (nCol + 1) * du, (nRow + 1) * dv);
}

void CQuad::ScrollUv() {
  m_fU0 += m_fUSpeed;
  m_fU1 += m_fUSpeed;
  m_fV0 += m_fVSpeed;
  m_fV1 += m_fVSpeed;
  SetUprightUv(m_fU0, m_fV0, m_fU1, m_fV1);
}

void CQuad::SetCorner(int i, Plane ePlane, float a, float b) {
  CQuadVertex& v = m_Vertex[i];
  switch (ePlane) {
    case PLANE_XY:
      v.x = a, v.y = b, v.z = 0.0f;
      break;
    case PLANE_XZ:
      v.x = a, v.y = 0.0f, v.z = b;
      break;
    case PLANE_YZ:
      v.x = 0.0f, v.y = a, v.z = b;
      break;
  }
}

void CQuad::SetCorners(Plane ePlane, float a0, float b0, float a1, float b1) {
  SetCorner(0, ePlane, a0, b0);
  SetCorner(1, ePlane, a0, b1);
  SetCorner(2, ePlane, a1, b0);
  SetCorner(3, ePlane, a1, b1);
}

void CQuad::SetColors(D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3) {
  m_Vertex[0].diffuse = c0;
  m_Vertex[1].diffuse = c1;
  m_Vertex[2].diffuse = c2;
  m_Vertex[3].diffuse = c3;
}

// Upright: the texture stands on the quad, v0 at the top edge.
void CQuad::SetUprightUv(float u0, float v0, float u1, float v1) {
  m_Vertex[0].u = u0, m_Vertex[0].v = v1;
  m_Vertex[1].u = u0, m_Vertex[1].v = v0;
  m_Vertex[2].u = u1, m_Vertex[2].v = v1;
  m_Vertex[3].u = u1, m_Vertex[3].v = v0;
}

void CQuad::SetBeamUv() {
  m_Vertex[0].u = 0.0f, m_Vertex[0].v = 0.0f;
  m_Vertex[1].u = 1.0f, m_Vertex[1].v = 0.0f;
  m_Vertex[2].u = 1.0f, m_Vertex[2].v = 1.0f;
  m_Vertex[3].u = 0.0f, m_Vertex[3].v = 1.0f;
}

D3DCOLOR CQuad::White() const { return (DWORD(m_nAlpha) & 0xFF) << 24 | 0x00FFFFFF; }

D3DCOLOR CQuad::Grey() const { return (DWORD(m_nAlpha) & 0xFF) << 24 | 0x00DEDEDE; }

void CQuad::SetSquareXY(float fSize, D3DCOLOR Color) {
  SetCorners(PLANE_XY, -fSize / 2, -fSize / 2, fSize / 2, fSize / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetRectXY(float fWidth, float fHeight, D3DCOLOR Color) {
  SetCorners(PLANE_XY, -fWidth / 2, -fHeight / 2, fWidth / 2, fHeight / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetRectXYUp(float fWidth, float fHeight, D3DCOLOR Color) {
  SetCorners(PLANE_XY, -fWidth / 2, 0.0f, fWidth / 2, fHeight);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetSquareXZ(float fSize, D3DCOLOR Color) {
  SetCorners(PLANE_XZ, -fSize / 2, -fSize / 2, fSize / 2, fSize / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetRectXZ(float fWidth, float fDepth, D3DCOLOR Color) {
  SetCorners(PLANE_XZ, -fWidth / 2, -fDepth / 2, fWidth / 2, fDepth / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetBarXY(float fLength, float fHeight, D3DCOLOR Color) {
  ResizeBarXY(fLength, fHeight);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::ResizeBarXY(float fLength, float fHeight) {
  SetCorners(PLANE_XY, 0.0f, -fHeight / 2, fLength, fHeight / 2);
}

void CQuad::SetRectYZ(float fHeight, float fDepth, D3DCOLOR Color) {
  SetCorners(PLANE_YZ, -fHeight / 2, -fDepth / 2, fHeight / 2, fDepth / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetTriangleXZ(float fWidth, float fDepth, D3DCOLOR Color) {
  // The two top corners meet at the apex: the second triangle is empty.
  SetCorner(0, PLANE_XZ, -fWidth / 2, -fDepth / 2);
  SetCorner(1, PLANE_XZ, 0.0f, fDepth);
  SetCorner(2, PLANE_XZ, fWidth / 2, -fDepth / 2);
  SetCorner(3, PLANE_XZ, 0.0f, fDepth);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
}

void CQuad::SetHalfBeamMinusZ(float fLength, float fWidth) {
  SetCorners(PLANE_XZ, 0.0f, -fWidth / 2, fLength, 0.0f);
  SetColors(0, White(), 0, White());
  SetBeamUv();
}

void CQuad::SetHalfBeamPlusZ(float fLength, float fWidth) {
  SetCorners(PLANE_XZ, 0.0f, fWidth / 2, fLength, 0.0f);
  SetColors(0, White(), 0, White());
  SetBeamUv();
}

void CQuad::SetBeamXZ(float fLength, float fWidth, D3DCOLOR Color) {
  SetCorners(PLANE_XZ, 0.0f, -fWidth / 2, fLength, fWidth / 2);
  SetColors(Color, Color, Color, Color);
  SetBeamUv();
}

void CQuad::SetFadeBeamXZ(float fLength, float fWidth, D3DCOLOR) {
  SetCorners(PLANE_XZ, 0.0f, -fWidth / 2, fLength, fWidth / 2);
  SetColors(Grey(), Grey(), 0, 0);
  SetBeamUv();
}

void CQuad::SetFadeBeamYZ(float fSize, float fLength, D3DCOLOR) {
  SetCorners(PLANE_YZ, -fSize / 2, 0.0f, fSize / 2, fLength);
  SetColors(Grey(), 0, Grey(), 0);
  SetBeamUv();
}

void CQuad::SetRectXZ2(float fWidth, float fDepth, D3DCOLOR Color) {
  SetCorners(PLANE_XZ, -fWidth / 2, -fDepth / 2, fWidth / 2, fDepth / 2);
  SetColors(Color, Color, Color, Color);
  SetUprightUv(0.0f, 0.0f, 1.0f, 1.0f);
  m_Vertex[3].v = 1.0f;
}
