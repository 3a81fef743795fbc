#include "lib/cdirect3d.h"

#include <string.h>

#include "lib/saferelease.h"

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
  SafeRelease(m_pDevice);
  SafeRelease(m_pD3D);
  SafeRelease(m_pSprite);
  SafeRelease(m_pFontSmall);
  SafeRelease(m_pFontMedium);
  SafeRelease(m_pFontLarge);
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

  SafeRelease(m_pSprite);
  SafeRelease(m_pFontSmall);
  SafeRelease(m_pFontMedium);
  SafeRelease(m_pFontLarge);
  const HRESULT hrReset = m_pDevice->Reset(&m_d3dpp);
  if (FAILED(hrReset)) return hrReset == D3DERR_DEVICELOST ? 1 : 0;

  D3DXCreateSprite(m_pDevice, &m_pSprite);
  CreateFonts(12, 17, 20);
  SetDefaultStates();
  return 0;
}

DWORD FloatToDword(float f) {
  DWORD dw;
  memcpy(&dw, &f, sizeof dw);
  return dw;
}

void CDirect3D::SetZEnable(BOOL bEnable) { m_pDevice->SetRenderState(D3DRS_ZENABLE, bEnable); }

void CDirect3D::SetZWriteEnable(BOOL bEnable) { m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, bEnable); }

void CDirect3D::SetLighting(BOOL bEnable) { m_pDevice->SetRenderState(D3DRS_LIGHTING, bEnable); }

void CDirect3D::SetFogEnable(BOOL bEnable) { m_pDevice->SetRenderState(D3DRS_FOGENABLE, bEnable); }

void CDirect3D::SetSpecularEnable(BOOL bEnable) { m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, bEnable); }

// The blend switches leave D3DRS_ALPHABLENDENABLE alone: the default states
// turn it on once.
void CDirect3D::SetAlphaBlend() {
  m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void CDirect3D::SetAddBlend() {
  m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

// The result is the inverse of what is already drawn; the source colour
// only decides where.
void CDirect3D::SetInvertBlend() {
  m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR);
}

void CDirect3D::SetCullCCW() { m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); }

void CDirect3D::SetCullNone() { m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); }

void CDirect3D::SetDirectionalLight(int nIndex, const D3DXVECTOR3* pDir, const D3DXCOLOR* pDiffuse,
                                    const D3DXCOLOR* pAmbient, const D3DXCOLOR* pSpecular) {
  D3DLIGHT9 light;
  memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = *pDiffuse;
  light.Ambient = *pAmbient;
  light.Specular = *pSpecular;
  D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, pDir);
  m_pDevice->SetLight(nIndex, &light);
  m_pDevice->LightEnable(nIndex, TRUE);
  SetLighting(TRUE);
  SetSpecularEnable(TRUE);
}

void CDirect3D::SetTableFogLinear(float fStart, float fEnd, D3DCOLOR Color) {
  m_pDevice->SetRenderState(D3DRS_FOGCOLOR, Color);
  m_pDevice->SetRenderState(D3DRS_FOGSTART, FloatToDword(fStart));
  m_pDevice->SetRenderState(D3DRS_FOGEND, FloatToDword(fEnd));
  m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  SetFogEnable(TRUE);
}

void CDirect3D::SetVertexFogLinear(float fStart, float fEnd, D3DCOLOR Color) {
  m_pDevice->SetRenderState(D3DRS_FOGCOLOR, Color);
  m_pDevice->SetRenderState(D3DRS_FOGSTART, FloatToDword(fStart));
  m_pDevice->SetRenderState(D3DRS_FOGEND, FloatToDword(fEnd));
  m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  m_pDevice->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  SetFogEnable(TRUE);
}

void CDirect3D::SetVertexFogExp(float fDensity, D3DCOLOR Color) {
  m_pDevice->SetRenderState(D3DRS_FOGCOLOR, Color);
  m_pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatToDword(fDensity));
  m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
  m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  m_pDevice->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  SetFogEnable(TRUE);
}

void CDirect3D::SetTableFogExp(float fDensity, D3DCOLOR Color) {
  m_pDevice->SetRenderState(D3DRS_FOGCOLOR, Color);
  m_pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatToDword(fDensity));
  m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  SetFogEnable(TRUE);
}

// The second copies of the exponential set-ups set exactly the same states.
void CDirect3D::SetVertexFogExp2(float fDensity, D3DCOLOR Color) { SetVertexFogExp(fDensity, Color); }

void CDirect3D::SetTableFogExp2(float fDensity, D3DCOLOR Color) { SetTableFogExp(fDensity, Color); }

void CDirect3D::DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, D3DCOLOR Color) {
  D3DXMATRIX matIdentity;
  D3DXMatrixIdentity(&matIdentity);
  DrawLineWorld(x1, y1, z1, x2, y2, z2, Color, &matIdentity);
}

void CDirect3D::DrawLineWorld(float x1, float y1, float z1, float x2, float y2, float z2, D3DCOLOR Color,
                              const D3DXMATRIX* pWorld) {
  const CLineVertex v[2] = {{x1, y1, z1, Color}, {x2, y2, z2, Color}};
  m_pDevice->SetTransform(D3DTS_WORLD, pWorld);
  m_pDevice->SetTexture(0, NULL);
  m_pDevice->SetFVF(FVF_LINEVERTEX);
  m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(CLineVertex));
}

void CDirect3D::DrawLineStrip(const CLineVertex* pVertices, int nCount, const D3DXMATRIX* pWorld) {
  if (nCount < 2) return;
  m_pDevice->SetTransform(D3DTS_WORLD, pWorld);
  m_pDevice->SetFVF(FVF_LINEVERTEX);
  m_pDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, nCount - 1, pVertices, sizeof(CLineVertex));
}

void CDirect3D::DrawWireBox(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax, D3DCOLOR Color) {
  const float x0 = pMin->x, y0 = pMin->y, z0 = pMin->z;
  const float x1 = pMax->x, y1 = pMax->y, z1 = pMax->z;
  // The four edges of the face y = min.y, the four of y = max.y, then the
  // four edges between them.
  const CLineVertex v[24] = {
      {x0, y0, z0, Color}, {x1, y0, z0, Color}, {x1, y0, z0, Color}, {x1, y0, z1, Color},
      {x1, y0, z1, Color}, {x0, y0, z1, Color}, {x0, y0, z1, Color}, {x0, y0, z0, Color},
      {x0, y1, z0, Color}, {x1, y1, z0, Color}, {x1, y1, z0, Color}, {x1, y1, z1, Color},
      {x1, y1, z1, Color}, {x0, y1, z1, Color}, {x0, y1, z1, Color}, {x0, y1, z0, Color},
      {x0, y0, z0, Color}, {x0, y1, z0, Color}, {x1, y0, z0, Color}, {x1, y1, z0, Color},
      {x1, y0, z1, Color}, {x1, y1, z1, Color}, {x0, y0, z1, Color}, {x0, y1, z1, Color},
  };
  D3DXMATRIX matIdentity;
  D3DXMatrixIdentity(&matIdentity);
  m_pDevice->SetTransform(D3DTS_WORLD, &matIdentity);
  m_pDevice->SetTexture(0, NULL);
  m_pDevice->SetFVF(FVF_LINEVERTEX);
  m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 12, v, sizeof(CLineVertex));
}
