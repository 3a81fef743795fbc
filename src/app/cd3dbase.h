// The application object: scene-procedure protocol, frame counter, texture
// tables and the battle's off-screen render targets.
#pragma once

#include <windows.h>
#include <d3dx9.h>

// A scene step: Load, Init, Main or Exit of a scene. Steps are compared by
// address.
typedef void (*SceneProc)(void);

enum {
  TEXTURE_TABLE_SIZE = 1024,
  RENDER_TARGET_SIZE = 1024,
};

class CD3DBase {
 public:
  CD3DBase();
  ~CD3DBase();

  int AllocTextureTables();
  void ReleaseTextureTables();
  int LoadTexture(IDirect3DTexture9** ppTable, int nSlot, const char* pszFile);
  void CreateRenderTargets(IDirect3DDevice9* pDevice);
  // Surface 0, texture 0, surface 1, texture 1, then the depth surface; the
  // title and battle exit steps both release in this order.
  void ReleaseRenderTargets();

  HWND CreateAppWindow(int nWidth, int nHeight, int bWindowed, HINSTANCE hInstance, WNDPROC pfnWndProc,
                       const char* pszCaption);
  void UpdateFrameTime();
  DWORD ReportError(HWND hWnd, DWORD dwCode, DWORD dwExtCode, int nDetail, const char* pszFile);
  int MakeFontDesc(int nHeight, BOOL bItalic, int nWeight, const char* pszFace);

  SceneProc m_pfnScene;
  SceneProc m_pfnPrevScene;
  SceneProc m_pfnNextScene;
  IDirect3DSurface9* m_pDepthStencil;
  IDirect3DTexture9* m_pRenderTexture[2];
  IDirect3DSurface9* m_pRenderSurface[2];
  IDirect3DDevice9* m_pDevice;
  IDirect3DTexture9** m_ppEffectTexture;
  IDirect3DTexture9** m_ppTexture;
  IDirect3DTexture9** m_ppSystemTexture;
  IDirect3DTexture9** m_ppBattleTexture;
  DWORD m_nFrame;
  D3DXVECTOR3 m_vEye;
  D3DXVECTOR3 m_vAt;
  int m_nFps;
  DWORD m_dwDelta;
  D3DXMATRIXA16 m_matBillboard;
  int m_nFadeState;
  char m_szText[1024];
};

extern CD3DBase g_App;

// Releases every occupied slot of a texture table and clears it; the
// scenes' exit steps empty the tables they own with it.
void ReleaseTextureSlots(IDirect3DTexture9** ppTable);

// The quit marker: stored as the next scene by the title's quit item; called
// once by WinMain after the loop to release the texture tables.
void QuitGame(void);
