// The Direct3D device wrapper: the Direct3D object, the one device with its
// present parameters, the shared sprite interface and the three fonts; and
// the helpers that switch render states, light and fog by name.
#pragma once

#include <windows.h>
#include <d3dx9.h>

// The vertex of the debug line drawers.
struct CLineVertex {
  float x, y, z;
  D3DCOLOR Color;
};
#define FVF_LINEVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

class CDirect3D {
 public:
  BOOL Init(HWND hWnd, int nWidth, int nHeight, D3DFORMAT Format, BOOL bFullScreen);
  void Release();
  void SetDefaultStates();
  int LoadTexture(IDirect3DTexture9** ppTable, int nSlot, const char* pszFile);
  void DrawText(int nLeft, int nTop, int nRight, int nBottom, const char* pszText, D3DCOLOR Color, int nFont);
  D3DXVECTOR3* WorldToScreen(D3DXVECTOR3* pOut, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
                             const D3DXMATRIX* pProj);
  int RestoreDevice();

  // Render-state switches: each writes its states and nothing else; none
  // restores what was there before.
  void SetZEnable(BOOL bEnable);
  void SetZWriteEnable(BOOL bEnable);
  void SetLighting(BOOL bEnable);
  void SetFogEnable(BOOL bEnable);
  void SetSpecularEnable(BOOL bEnable);
  void SetAlphaBlend();
  void SetAddBlend();
  void SetInvertBlend();
  void SetCullCCW();
  void SetCullNone();

  // Light and fog set-ups.
  void SetDirectionalLight(int nIndex, const D3DXVECTOR3* pDir, const D3DXCOLOR* pDiffuse,
                           const D3DXCOLOR* pAmbient, const D3DXCOLOR* pSpecular);
  void SetTableFogLinear(float fStart, float fEnd, D3DCOLOR Color);
  void SetVertexFogLinear(float fStart, float fEnd, D3DCOLOR Color);
  void SetVertexFogExp(float fDensity, D3DCOLOR Color);
  void SetTableFogExp(float fDensity, D3DCOLOR Color);
  void SetVertexFogExp2(float fDensity, D3DCOLOR Color);
  void SetTableFogExp2(float fDensity, D3DCOLOR Color);

  // Debug line drawers (world space, untextured, FVF XYZ | DIFFUSE).
  void DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, D3DCOLOR Color);
  void DrawLineWorld(float x1, float y1, float z1, float x2, float y2, float z2, D3DCOLOR Color,
                     const D3DXMATRIX* pWorld);
  void DrawLineStrip(const CLineVertex* pVertices, int nCount, const D3DXMATRIX* pWorld);
  void DrawWireBox(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax, D3DCOLOR Color);

  IDirect3D9* m_pD3D;
  IDirect3DDevice9* m_pDevice;
  D3DPRESENT_PARAMETERS m_d3dpp;
  ID3DXSprite* m_pSprite;
  ID3DXFont* m_pFontSmall;
  ID3DXFont* m_pFontMedium;
  ID3DXFont* m_pFontLarge;

 private:
  void CreateFonts(int nSmall, int nMedium, int nLarge);
};

// A float's 32 bits, as the float-valued render states take it.
DWORD FloatToDword(float f);

extern CDirect3D g_Direct3D;
