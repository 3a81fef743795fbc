// A 2-D image drawn through the shared sprite interface: a source rectangle
// of a texture-table slot, a screen position, scale, rotation about the
// screen's Z axis in degrees and a colour of four 0-255 components, with
// the draw and blend modes the sprite-layout pass dispatches on. The world
// matrix of the base serves as the sprite transform of draw mode 0.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/cobject3d.h"

class CSprite2D : public CObject3D {
 public:
  CSprite2D();

  // Drawing, between the sprite interface's Begin and End. The texture is
  // read from the table slot at draw time; an empty slot draws nothing.
  void Draw(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture);
  void DrawTransformed(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture);
  void DrawCentered(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture);
  void DrawAt(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture);
  void DrawOwnTexture(ID3DXSprite* pSprite);
  void DrawRectCentered(ID3DXSprite* pSprite, IDirect3DTexture9** ppTexture);
  void SetSpriteTransform(ID3DXSprite* pSprite);
  void ResetSpriteTransform(ID3DXSprite* pSprite);

  void SetSrcRect(float fLeft, float fTop, float fRight, float fBottom);
  void SetColor(int nAlpha, int nRed, int nGreen, int nBlue);
  void SetPosition(float x, float y);
  void SetScale(float sx, float sy);
  void SetTexture(IDirect3DTexture9** ppTexture) { m_ppTexture = ppTexture; }

  void SetX(float x) { m_fX = x; }
  float GetX() { return m_fX; }
  void SetY(float y) { m_fY = y; }
  float GetY() { return m_fY; }
  void SetScaleX(float sx) { m_fScaleX = sx; }
  float GetScaleX() { return m_fScaleX; }
  void SetScaleY(float sy) { m_fScaleY = sy; }
  float GetScaleY() { return m_fScaleY; }
  void SetRotation(float fDegrees) { m_fRotation = fDegrees; }
  float GetRotation() { return m_fRotation; }
  void SetAlpha(int nAlpha) { m_nAlpha = nAlpha; }
  int GetAlpha() { return m_nAlpha; }
  void SetRed(int nRed) { m_nRed = nRed; }
  int GetRed() { return m_nRed; }
  void SetStep(int nStep) { m_nStep = nStep; }
  int GetStep() { return m_nStep; }
  void SetCount(int nCount) { m_nCount = nCount; }
  int GetCount() { return m_nCount; }
  void IncCount() { m_nCount++; }
  void SetBlendMode(int nMode) { m_nBlendMode = nMode; }
  int GetBlendMode() { return m_nBlendMode; }
  void SetDrawMode(int nMode) { m_nDrawMode = nMode; }
  int GetDrawMode() { return m_nDrawMode; }
  void SetScroll(float fScroll) { m_fScroll = fScroll; }
  float GetScroll() { return m_fScroll; }

  RECT m_rcSrc;
  float m_fLeft, m_fRight, m_fTop, m_fBottom;
  float m_fRotation;
  int m_nAlpha, m_nRed, m_nGreen, m_nBlue;
  float m_fScroll;
  float m_fScaleX, m_fScaleY;
  float m_fX, m_fY;
  int m_nDrawMode;  // 0 Draw, 1 DrawTransformed, 2 DrawCentered, 3 DrawAt
  int m_nCount;
  int m_nStep;
  int m_nBlendMode;                 // 1 additive, anything else ordinary alpha blending
  IDirect3DTexture9** m_ppTexture;  // a table slot; the table owns the texture
  D3DXVECTOR3 m_vCenter;

 private:
  D3DCOLOR DrawColor();
  void SetSpriteMatrix(ID3DXSprite* pSprite);
};
