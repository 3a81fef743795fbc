#include "lib/csprite2d.h"

static const float kDegToRad = 0.017453292f;

CSprite2D::CSprite2D()
    : m_fLeft(0.0f),
      m_fRight(0.0f),
      m_fTop(0.0f),
      m_fBottom(0.0f),
      m_fRotation(0.0f),
      m_nAlpha(255),
      m_nRed(255),
      m_nGreen(255),
      m_nBlue(255),
      m_fScroll(0.0f),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_fX(0.0f),
      m_fY(0.0f),
      // The layout builder sets the draw mode of every node; a plain sprite
      // starts at mode 0 rather than at an undefined value.
      m_nDrawMode(0),
      m_nCount(0),
      m_nStep(0),
      m_nBlendMode(0),
      m_ppTexture(NULL),
      m_vCenter(0.0f, 0.0f, 0.0f) {
  SetRect(&m_rcSrc, 0, 0, 0, 0);
}

// Each component masked to eight bits, not clamped: 256 is 0, -1 is 255.
D3DCOLOR CSprite2D::DrawColor() {
  return ((DWORD)(m_nAlpha & 255) << 24) | ((DWORD)(m_nRed & 255) << 16) | ((DWORD)(m_nGreen & 255) << 8) |
         (DWORD)(m_nBlue & 255);
}

// Scale, then rotate, then move; replaces the sprite transform and is not
// put back afterwards.
void CSprite2D::SetSpriteMatrix(ID3DXSprite* pSprite) {
  D3DXMATRIX matScale, matRot, matTrans;
  D3DXMatrixScaling(&matScale, m_fScaleX, m_fScaleY, 1.0f);
  D3DXMatrixRotationZ(&matRot, m_fRotation * kDegToRad);
  D3DXMatrixTranslation(&matTrans, m_fX, m_fY, 0.0f);
  D3DXMATRIX mat = matScale * matRot * matTrans;
  pSprite->SetTransform(&mat);
}

void CSprite2D::Draw(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture) {
  if (ppTexture == NULL || *ppTexture == NULL) return;
  pSprite->Draw(*ppTexture, &m_rcSrc, NULL, NULL, DrawColor());
}

void CSprite2D::DrawTransformed(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture) {
  SetSpriteMatrix(pSprite);
  if (ppTexture == NULL || *ppTexture == NULL) return;
  pSprite->Draw(*ppTexture, NULL, NULL, NULL, DrawColor());
}

// The x, y and 1 in the centre and the position cancel: the rectangle's
// middle lands on the sprite matrix's origin, (m_fX, m_fY).
void CSprite2D::DrawCentered(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture) {
  SetSpriteMatrix(pSprite);
  if (ppTexture == NULL || *ppTexture == NULL) return;
  const D3DXVECTOR3 vCenter(m_fX - (m_fLeft - m_fRight) / 2.0f, m_fY - (m_fTop - m_fBottom) / 2.0f, 1.0f);
  const D3DXVECTOR3 vPos(m_fX, m_fY, 1.0f);
  pSprite->Draw(*ppTexture, &m_rcSrc, &vCenter, &vPos, DrawColor());
}

void CSprite2D::DrawAt(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture) {
  SetSpriteMatrix(pSprite);
  if (ppTexture == NULL || *ppTexture == NULL) return;
  const D3DXVECTOR3 vPos(m_fX, m_fY, 1.0f);
  pSprite->Draw(*ppTexture, &m_rcSrc, &vPos, &vPos, DrawColor());
}

void CSprite2D::DrawOwnTexture(ID3DXSprite* pSprite) {
  if (m_ppTexture == NULL || *m_ppTexture == NULL) return;
  pSprite->Draw(*m_ppTexture, &m_rcSrc, &m_vCenter, NULL, DrawColor());
}

void CSprite2D::DrawRectCentered(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture) {
  if (ppTexture == NULL || *ppTexture == NULL) return;
  const D3DXVECTOR3 vCenter((float)(m_rcSrc.right - m_rcSrc.left) / 2.0f,
                            (float)(m_rcSrc.bottom - m_rcSrc.top) / 2.0f, 0.0f);
  pSprite->Draw(*ppTexture, &m_rcSrc, &vCenter, NULL, 0xFFFFFFFF);
}

void CSprite2D::SetSpriteTransform(ID3DXSprite* pSprite) {
  pSprite->SetTransform(&m_matWorld);
  m_matOld = m_matWorld;
}

void CSprite2D::ResetSpriteTransform(ID3DXSprite* pSprite) {
  D3DXMATRIX mat;
  D3DXMatrixTranslation(&mat, 0.0f, 0.0f, 0.0f);
  pSprite->SetTransform(&mat);
}

// The fractions stay in the float members; the drawn rectangle truncates
// them toward zero.
void CSprite2D::SetSrcRect(float fLeft, float fTop, float fRight, float fBottom) {
  m_fLeft = fLeft;
  m_fTop = fTop;
  m_fRight = fRight;
  m_fBottom = fBottom;
  SetRect(&m_rcSrc, (int)fLeft, (int)fTop, (int)fRight, (int)fBottom);
}

void CSprite2D::SetColor(int nAlpha, int nRed, int nGreen, int nBlue) {
  m_nAlpha = nAlpha;
  m_nRed = nRed;
  m_nGreen = nGreen;
  m_nBlue = nBlue;
}

void CSprite2D::SetPosition(float x, float y) {
  SetX(x);
  SetY(y);
}

void CSprite2D::SetScale(float sx, float sy) {
  SetScaleX(sx);
  SetScaleY(sy);
}
