#include "scene/testscene.h"

#include <dinput.h>
#include <stdio.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/datadir.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/battle.h"
#include "scene/title.h"

static const char* const g_TestTexNames[3] = {"Title_001.png", "Title_002.png", "Title_010.png"};

void TestLoad(void) {
  g_App.m_pfnPrevScene = TestLoad;
  g_App.m_pfnScene = TestInit;
  CDataDir dir("/system/img/Title");
  if (!dir.IsEntered()) return;
  for (int i = 0; i < 3; i++) g_Direct3D.LoadTexture(g_App.m_ppTexture, i, g_TestTexNames[i]);
}

void TestInit(void) {
  g_App.m_pfnScene = TestMain;
  g_App.m_nFadeState = FADE_IN_TILES;
  g_Fade.Set(0);
}

void TestMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;

  D3DXMATRIX matView, matProj;
  const D3DXVECTOR3 vEye(0.0f, 0.0f, -5.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
  D3DXMatrixPerspectiveFovLH(&matProj, 1.0472f, 4.0f / 3.0f, 1.0f, 2000.0f);
  pDevice->SetTransform(D3DTS_VIEW, &matView);
  pDevice->SetTransform(D3DTS_PROJECTION, &matProj);

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

  if (KeyHeld(DIK_G)) {
    g_App.m_pfnScene = TitleExit;
    g_App.m_pfnNextScene = BattleLoad;
  }

  char szText[64];
  snprintf(szText, sizeof szText, "%d fps \n%d\n%d", g_App.m_nFps, (int)g_App.m_nFrame, g_App.m_nFadeState);
  RECT rc;
  SetRect(&rc, 0, 0, 30, 0);
  if (g_Direct3D.m_pFontSmall != NULL) {
    g_Direct3D.m_pFontSmall->DrawTextA(g_Direct3D.m_pSprite, szText, -1, &rc, DT_NOCLIP, 0xFFFFFFFF);
  }

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void SceneExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  g_App.m_pfnScene = g_App.m_pfnNextScene;
}
