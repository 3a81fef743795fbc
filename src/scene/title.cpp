// The title scene.
//
// Not built yet: the sprite layouts, the menu's particle effects, the title
// music and the camera; the scene flow (intro timing, menu, fades and the
// scene changes) is complete.
#include "scene/title.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/datadir.h"
#include "app/cgamestate.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "scene/battle.h"
#include "scene/setting.h"
#include "scene/testscene.h"

static const char* const g_TitleTexNames[11] = {
    "title_0003.bmp", "Title_001.png", "Title_002.png", "Title_010.png", "Title_011.bmp", "Title_012.bmp",
    "sky.png",        "skyline.png",   "sea.png",       "cloud1.png",    "hikari.png",
};

void TitleLoad(void) {
  // The scene-effect presets read the mode through the emitter's owner.
  g_GameState.m_Emitter.m_pOwner = &g_GameState;
  g_App.m_pfnScene = (g_App.m_pfnPrevScene == SettingMain) ? TitleInitMenu : TitleInit;
  g_GameState.SetMode(MODE_TITLE_INTRO1);

  CDataDir dir("/system/img/Title");
  if (!dir.IsEntered()) return;
  for (int i = 0; i < 11; i++) g_Direct3D.LoadTexture(g_App.m_ppTexture, i, g_TitleTexNames[i]);
}

void TitleInit(void) {
  g_App.m_pfnScene = TitleMain;
  g_GameState.SetMode(MODE_TITLE);
  g_App.m_nFadeState = FADE_IN;
  g_Fade.Set(0);
}

void TitleInitMenu(void) {
  g_GameState.SetMode(MODE_TITLE_MENU);
  g_App.m_pfnScene = TitleMain;
  g_GameState.SetMode(MODE_TITLE);
  g_App.m_nFadeState = FADE_IN;
  g_Fade.Set(0);
  g_GameState.SetTitleMode(0);
  g_GameState.SetLevel(3);
}

// The decision on the selected menu item, accepted while the fade is idle.
static void TitleDecide(void) {
  const int nIndex = g_GameState.GetTitleMode();
  const DWORD dwFrame = g_App.m_nFrame;
  if (nIndex == -2) {
    if (dwFrame > 20) g_App.m_nFadeState = FADE_OUT;
  } else if (nIndex == -1) {
    if (dwFrame > 110) g_App.m_nFadeState = FADE_OUT;
  } else if (nIndex == 0 || nIndex == 2 || nIndex == 3) {
    if (g_App.m_nFadeState != FADE_DONE_IN) return;
    if (nIndex == 0) {
      g_App.m_pfnNextScene = SettingLoad;
      g_GameState.SetMode(MODE_SETTING_LOAD);
    } else if (nIndex == 2) {
      g_App.m_pfnNextScene = BattleLoad;
      g_GameState.SetMode(MODE_LEAVE);
    } else {
      g_App.m_pfnScene = TitleExit;
      g_App.m_pfnNextScene = QuitGame;
      g_GameState.SetMode(MODE_LEAVE);
    }
    g_App.m_nFadeState = FADE_OUT_TILES;
    g_Fade.Set(FADE_OUT_TILES);
    g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
  }
}

static void TitleRunFade(void) {
  switch (g_App.m_nFadeState) {
    case FADE_IN:
    case FADE_IN_TILES:
      g_App.m_nFadeState = g_Fade.Run(g_App.m_nFadeState);
      break;
    case FADE_OUT:
      g_App.m_nFadeState = g_Fade.Run(FADE_OUT);
      if (g_App.m_nFadeState == FADE_DONE_OUT) {
        if (g_GameState.GetTitleMode() == -2) {
          g_App.m_nFadeState = FADE_IN;
          g_Fade.Set(0);
          g_GameState.SetTitleMode(-1);
          g_GameState.SetMode(MODE_TITLE_INTRO2);
        } else if (g_GameState.GetTitleMode() == -1) {
          g_App.m_nFadeState = FADE_IN_TILES;
          g_Fade.Set(0);
          g_GameState.SetTitleMode(0);
          g_GameState.SetMode(MODE_TITLE_MENU);
        }
        g_Fade.Run(FADE_HOLD);
      }
      break;
    case FADE_OUT_TILES:
      g_App.m_nFadeState = g_Fade.Run(FADE_OUT_TILES);
      if (g_App.m_nFadeState == FADE_DONE_OUT) {
        if (g_GameState.GetTitleMode() >= 0) g_App.m_pfnScene = TitleExit;
        g_Fade.Run(FADE_HOLD);
      }
      break;
    default:
      break;
  }
}

void TitleMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;

  if (g_GameState.GetTitleMode() >= 0) {
    int nIndex = g_GameState.GetTitleMode();
    if (KeyFresh(DIK_UP)) {
      nIndex = (nIndex - 1 < 0) ? 3 : nIndex - 1;
      g_GameState.SetTitleMode(nIndex);
      g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
    }
    if (KeyFresh(DIK_DOWN)) {
      nIndex = (nIndex + 1 > 3) ? 0 : nIndex + 1;
      g_GameState.SetTitleMode(nIndex);
      g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
    }
  }

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

  if (KeyPairFresh(DIK_RETURN, DIK_Z)) TitleDecide();

  if (g_GameState.GetTitleMode() == -2 && g_App.m_nFrame == 120) g_App.m_nFadeState = FADE_OUT;
  if (g_GameState.GetTitleMode() == -1 && g_App.m_nFrame == 280) g_App.m_nFadeState = FADE_OUT;

  TitleRunFade();

  if (KeyHeld(DIK_G)) {
    g_App.m_pfnScene = TitleExit;
    g_App.m_pfnNextScene = BattleLoad;
    g_GameState.SetMode(MODE_LEAVE);
  }
  if (KeyHeld(DIK_T)) {
    g_App.m_pfnScene = TitleExit;
    g_App.m_pfnNextScene = TestLoad;
  }
  if (KeyHeld(DIK_S)) {
    g_App.m_pfnScene = TitleExit;
    g_App.m_pfnNextScene = SettingLoad;
    g_GameState.SetMode(MODE_SETTING_LOAD);
    g_App.m_nFadeState = FADE_OUT_TILES;
  }

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void TitleExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  g_App.m_pfnScene = g_App.m_pfnNextScene;
  g_App.ReleaseRenderTargets();
  g_Sound.StopAll();
}
