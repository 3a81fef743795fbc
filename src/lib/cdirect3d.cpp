#include "lib/cdirect3d.h"

#include <string.h>

template <class T>
static void ReleaseAndClear(T*& p) {
  if (p != NULL) {
    p->Release();
    p = NULL;
  }
}

static const char* const g_FontFaces[3] = {"ＭＳ Ｐゴシック", "Arial", "あくあフォント"};

void CDirect3D::CreateFonts(int nSmall, int nMedium, int nLarge) {
  const int nHeights[3] = {nSmall, nMedium, nLarge};
  ID3DXFont** ppFonts[3] = {&m_pFontSmall, &m_pFontMedium, &m_pFontLarge};
  for (int i = 0; i < 3; i++) {
    D3DXCreateFontA(m_pDevice, nHeights[i], 0, 0, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, g_FontFaces[i], ppFonts[i]);
  }
}

BOOL CDirect3D::Init(HWND hWnd, int nWidth, int nHeight, D3DFORMAT Format, BOOL bFullScreen) {
  m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (m_pD3D == NULL) return 0;

  D3DDISPLAYMODE d3ddm;
  if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm))) return 0;

  memset(&m_d3dpp, 0, sizeof m_d3dpp);
  m_d3dpp.BackBufferCount = 1;
  if (bFullScreen) {
    m_d3dpp.Windowed = FALSE;
    m_d3dpp.BackBufferWidth = nWidth;
    m_d3dpp.BackBufferHeight = nHeight;
    m_d3dpp.BackBufferFormat = d3ddm.Format;
  } else {
    // Width and height 0: the device takes the client area's size.
    m_d3dpp.Windowed = TRUE;
    m_d3dpp.BackBufferWidth = 0;
    m_d3dpp.BackBufferHeight = 0;
    m_d3dpp.BackBufferFormat = Format;
  }
  m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
  m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_d3dpp.hDeviceWindow = hWnd;
  m_d3dpp.EnableAutoDepthStencil = TRUE;
  m_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
  // The main loop paces the frames; presenting does not wait.
  m_d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

  static const struct {
    D3DDEVTYPE Type;
    DWORD dwFlags;
  } tries[3] = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  HRESULT hr = E_FAIL;
  for (int i = 0; i < 3 && FAILED(hr); i++) {
    hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, tries[i].Type, hWnd, tries[i].dwFlags, &m_d3dpp, &m_pDevice);
  }
  if (FAILED(hr)) {
    MessageBoxA(hWnd, "Direct3Dの初期化に失敗。", "Direct3D初期化", MB_ICONERROR);
    return 0;
  }

  D3DXCreateSprite(m_pDevice, &m_pSprite);
  CreateFonts(12, 24, 32);
  return 1;
}

void CDirect3D::Release() {
  ReleaseAndClear(m_pDevice);
  ReleaseAndClear(m_pD3D);
  ReleaseAndClear(m_pSprite);
  ReleaseAndClear(m_pFontSmall);
  ReleaseAndClear(m_pFontMedium);
  ReleaseAndClear(m_pFontLarge);
}

void CDirect3D::SetDefaultStates() {
  IDirect3DDevice9* d = m_pDevice;
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);

  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);

  for (DWORD s = 0; s < 2; s++) {
    d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  }
  const float fBias = 0.0f;
  DWORD dwBias;
  memcpy(&dwBias, &fBias, sizeof dwBias);
  d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, dwBias);
}

int CDirect3D::LoadTexture(IDirect3DTexture9** ppTable, int nSlot, const char* pszFile) {
  // On failure the slot keeps what it held; an occupant is not released.
  D3DXCreateTextureFromFileExA(m_pDevice, pszFile, 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                               D3DX_DEFAULT, 0, NULL, NULL, ppTable + nSlot);
  return 0;
}

void CDirect3D::DrawText(int nLeft, int nTop, int nRight, int nBottom, const char* pszText, D3DCOLOR Color,
                         int nFont) {
  // The conversation window calls this inside the battle's open sprite
  // batch; the sprite's Begin and End nest, so the batch stays open.
  // A sprite or font whose creation failed is skipped rather than used.
  if (m_pSprite != NULL) m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  RECT r1;
  SetRect(&r1, nLeft, nTop, nRight, nBottom);
  ID3DXFont* pFont = (nFont == 3) ? m_pFontLarge : m_pFontSmall;
  if (pFont != NULL) pFont->DrawTextA(m_pSprite, pszText, -1, &r1, DT_NOCLIP, Color);
  if (m_pSprite != NULL) m_pSprite->End();
}

D3DXVECTOR3* CDirect3D::WorldToScreen(D3DXVECTOR3* pOut, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
                                      const D3DXMATRIX* pProj) {
  D3DXMATRIX matTmp = (*pWorld) * (*pView) * (*pProj);
  const float w = matTmp._44;
  pOut->z = w;
  const int nHalfW = (int)(m_d3dpp.BackBufferWidth >> 1);
  const int nHalfH = (int)(m_d3dpp.BackBufferHeight >> 1);
  pOut->x = matTmp._41 / w * (float)nHalfW + (float)nHalfW;
  pOut->y = matTmp._42 / w * (float)(-nHalfH) + (float)nHalfH;
  return pOut;
}

int CDirect3D::RestoreDevice() {
  const HRESULT hr = m_pDevice->TestCooperativeLevel();
  if (SUCCEEDED(hr)) return 0;
  if (hr == D3DERR_DEVICELOST) return 1;
  if (hr != D3DERR_DEVICENOTRESET) return 0;

  ReleaseAndClear(m_pSprite);
  ReleaseAndClear(m_pFontSmall);
  ReleaseAndClear(m_pFontMedium);
  ReleaseAndClear(m_pFontLarge);
  const HRESULT hrReset = m_pDevice->Reset(&m_d3dpp);
  if (FAILED(hrReset)) return hrReset == D3DERR_DEVICELOST ? 1 : 0;

  D3DXCreateSprite(m_pDevice, &m_pSprite);
  CreateFonts(12, 17, 20);
  SetDefaultStates();
  return 0;
}
