// The setting scene.
//
// Not built yet: the demo characters, the cards, rings and level panel, the
// music and the camera; the three steps with their keys, fades and scene
// changes are complete.
#include "scene/setting.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "scene/battle.h"
#include "scene/title.h"

// Steps a choice by one with wrap-around inside 0 .. nMax.
static int StepChoice(int nValue, int nDelta, int nMax) {
  nValue += nDelta;
  if (nValue < 0) return nMax;
  if (nValue > nMax) return 0;
  return nValue;
}

void SettingLoad(void) {
  g_App.m_pfnPrevScene = SettingLoad;
  g_App.m_pfnScene = SettingInit;
  g_GameState.SetMode(MODE_SETTING_LOAD);
}

void SettingInit(void) {
  g_App.m_pfnScene = SettingMain;
  g_GameState.SetMode(MODE_SETTING_START);
  g_App.m_nFadeState = FADE_IN_TILES;
  g_Fade.Set(0);
  g_GameState.SetMode(MODE_SELECT_TYPE);
  g_GameState.SetMyType(0);
  g_GameState.SetLevel(0);
}

static void SettingChoiceKeys(void) {
  switch (g_GameState.GetMode()) {
    case MODE_SELECT_TYPE:
      if (g_GameState.GetBackMode() == 0) {
        if (KeyFresh(DIK_LEFT)) {
          g_GameState.SetMyType(StepChoice(g_GameState.GetMyType(), -1, 1));
          g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
        }
        if (KeyFresh(DIK_RIGHT)) {
          g_GameState.SetMyType(StepChoice(g_GameState.GetMyType(), 1, 1));
          g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
        }
      }
      if (KeyFresh(DIK_X)) {
        g_App.m_pfnPrevScene = SettingMain;
        g_App.m_pfnNextScene = TitleLoad;
        g_App.m_nFadeState = FADE_OUT_TILES;
        g_Fade.Set(FADE_OUT_TILES);
        g_Sound.Play(SE_CANCEL, VOLGROUP_SE, 0);
      }
      break;
    case MODE_SELECT_SHOT:
      if (KeyFresh(DIK_LEFT)) {
        g_GameState.SetShotMode(StepChoice(g_GameState.GetShotMode(), -1, 1));
        g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
      }
      if (KeyFresh(DIK_RIGHT)) {
        g_GameState.SetShotMode(StepChoice(g_GameState.GetShotMode(), 1, 1));
        g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
      }
      break;
    case MODE_SELECT_LEVEL:
      if (KeyFresh(DIK_UP)) {
        g_GameState.SetLevel(StepChoice(g_GameState.GetLevel(), -1, 2));
        g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
      }
      if (KeyFresh(DIK_DOWN)) {
        g_GameState.SetLevel(StepChoice(g_GameState.GetLevel(), 1, 2));
        g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
      }
      break;
  }
  if (g_GameState.GetMode() == MODE_SELECT_SHOT && KeyFresh(DIK_X)) {
    g_GameState.SetBackMode(MODE_SELECT_SHOT);
    g_GameState.SetMode(MODE_SELECT_TYPE);
    g_Sound.Play(SE_CANCEL, VOLGROUP_SE, 0);
  } else if (g_GameState.GetMode() == MODE_SELECT_LEVEL && KeyFresh(DIK_X) &&
             g_App.m_nFadeState != FADE_OUT_TILES) {
    g_GameState.SetBackMode(MODE_SELECT_LEVEL);
    g_GameState.SetMode(MODE_SELECT_SHOT);
    g_Sound.Play(SE_CANCEL, VOLGROUP_SE, 0);
  }
}

static void SettingDecide(void) {
  if (!KeyPairFresh(DIK_RETURN, DIK_Z)) return;
  g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
  switch (g_GameState.GetMode()) {
    case MODE_SELECT_TYPE:
      g_GameState.SetMode(MODE_SELECT_SHOT);
      break;
    case MODE_SELECT_SHOT:
      g_GameState.SetMode(MODE_SELECT_LEVEL);
      break;
    case MODE_SELECT_LEVEL:
      g_App.m_pfnNextScene = BattleLoad;
      g_GameState.SetMode(MODE_LEAVE);
      g_App.m_nFadeState = FADE_OUT_TILES;
      g_Fade.Set(FADE_OUT_TILES);
      break;
  }
}

void SettingMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;

  SettingChoiceKeys();

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

  SettingDecide();

  if (g_App.m_nFadeState == FADE_IN_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN_TILES);
  } else if (g_App.m_nFadeState == FADE_OUT_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_OUT_TILES);
    if (g_App.m_nFadeState == FADE_DONE_OUT) {
      g_App.m_pfnScene = SettingExit;
      g_Fade.Run(FADE_HOLD);
    }
  }

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void SettingExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  g_App.m_pfnScene = g_App.m_pfnNextScene;
  g_Sound.StopAll();
}
