#include "app/cfade.h"

#include <d3dx9.h>

#include "app/cd3dbase.h"
#include "lib/cdirect3d.h"

static const float FADE_STEP = 5.13f;
static const float DEG_TO_RAD = 0.017453292f;
static const float TILE_SPACING = 32.0f * 1.2f;

void CFade::Set(int nValue) {
  if (nValue == 0) {
    m_fAlpha = 255.0f;
  } else if (nValue == 1) {
    m_fAlpha = 0.0f;
  }
}

int FadeOutStep(void) {
  g_Fade.m_fAlpha += FADE_STEP;
  if (!(g_Fade.m_fAlpha < 255.0f)) {
    g_Fade.m_fAlpha = 255.0f;
    return 0;
  }
  return 1;
}

int FadeInStep(void) {
  g_Fade.m_fAlpha -= FADE_STEP;
  if (!(g_Fade.m_fAlpha > 0.0f)) {
    g_Fade.m_fAlpha = 0.0f;
    return 0;
  }
  return 1;
}

int FadeOutStep2(void) { return FadeOutStep(); }
int FadeInStep2(void) { return FadeInStep(); }

static D3DCOLOR FadeColor() { return (((DWORD)(int)g_Fade.m_fAlpha & 0xFF) << 24) | 0xFFFFFF; }

static void SetSpriteTransform(const D3DXMATRIX* pMatrix) {
  if (g_Direct3D.m_pSprite != NULL) g_Direct3D.m_pSprite->SetTransform(pMatrix);
}

static void ResetSpriteTransform() {
  D3DXMATRIX mat;
  D3DXMatrixScaling(&mat, 1.0f, 1.0f, 1.0f);
  SetSpriteTransform(&mat);
}

// The tables are null before start-up has made them; every slot read goes
// through here.
static IDirect3DTexture9* SystemTexture(int nSlot) {
  return g_App.m_ppSystemTexture != NULL ? g_App.m_ppSystemTexture[nSlot] : NULL;
}

void DrawFadeScreen(void) {
  D3DXMATRIX mat;
  D3DXMatrixScaling(&mat, 800.0f, 600.0f, 1.0f);
  SetSpriteTransform(&mat);
  IDirect3DTexture9* pTexture = SystemTexture(0);
  if (g_Direct3D.m_pSprite != NULL && pTexture != NULL) {
    g_Direct3D.m_pSprite->Draw(pTexture, NULL, NULL, NULL, FadeColor());
  }
}

void DrawFadeIn(void) {
  DrawFadeScreen();
  ResetSpriteTransform();
}
void DrawFadeOut(void) { DrawFadeIn(); }
void DrawFadeIn2(void) { DrawFadeIn(); }
void DrawFadeOut2(void) { DrawFadeIn(); }

// One row of tiles: straight rows run columns 0 to 26 at frame × i degrees,
// shifted rows run columns 27 down to 1 at (frame × i) / 25 degrees.
static void DrawTileRow(int j, bool bShifted) {
  IDirect3DTexture9* pTexture = SystemTexture(1);
  const D3DXVECTOR3 vCentre(16.0f, 16.0f, 0.0f);
  const D3DCOLOR color = FadeColor();
  const DWORD dwFrame = g_App.m_nFrame;
  for (int k = 0; k < 27; k++) {
    const int i = bShifted ? 27 - k : k;
    const DWORD dwAngle = bShifted ? (dwFrame * (DWORD)i) / 25 : dwFrame * (DWORD)i;
    D3DXMATRIX matRot, matPos, mat;
    D3DXMatrixRotationZ(&matRot, (float)dwAngle * DEG_TO_RAD);
    D3DXMatrixTranslation(&matPos, TILE_SPACING * (float)i, TILE_SPACING * (float)j, 0.0f);
    D3DXMatrixMultiply(&mat, &matRot, &matPos);
    SetSpriteTransform(&mat);
    // The translation carries the tile to its grid point, so the centre,
    // rotated about itself, lands there.
    if (g_Direct3D.m_pSprite != NULL && pTexture != NULL) {
      g_Direct3D.m_pSprite->Draw(pTexture, NULL, &vCentre, NULL, color);
    }
  }
}

static void DrawTileGrid(bool bEvenRowsStraight) {
  for (int j = 0; j <= 20; j++) {
    const bool bEven = (j % 2) == 0;
    DrawTileRow(j, bEven != bEvenRowsStraight);
  }
  DrawFadeScreen();
  ResetSpriteTransform();
}

void DrawTileFadeIn(void) { DrawTileGrid(true); }
void DrawTileFadeOut(void) { DrawTileGrid(false); }

int CFade::Run(int nType) {
  switch (nType) {
    case FADE_IN:
      if (!FadeInStep()) return FADE_DONE_IN;
      DrawFadeIn();
      return nType;
    case FADE_IN2:
      if (!FadeInStep2()) return FADE_DONE_IN;
      DrawFadeIn2();
      return nType;
    case FADE_IN_TILES:
      if (!FadeInStep()) return FADE_DONE_IN;
      DrawTileFadeIn();
      return nType;
    case FADE_OUT:
      if (!FadeOutStep()) return FADE_DONE_OUT;
      DrawFadeOut();
      return nType;
    case FADE_OUT2:
      if (!FadeOutStep2()) return FADE_DONE_OUT;
      DrawFadeOut2();
      return nType;
    case FADE_OUT_TILES:
      if (!FadeOutStep()) return FADE_DONE_OUT;
      DrawTileFadeOut();
      return nType;
    case FADE_HOLD:
      DrawFadeScreen();
      return FADE_HOLD;
    default:
      return FADE_HOLD;
  }
}
