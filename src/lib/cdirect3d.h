// The Direct3D device wrapper: the Direct3D object, the one device with its
// present parameters, the shared sprite interface and the three fonts.
#pragma once

#include <windows.h>
#include <d3dx9.h>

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

extern CDirect3D g_Direct3D;
