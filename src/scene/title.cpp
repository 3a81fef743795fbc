// The title scene: the two intro pages at start-up, then the menu over its
// standing particle effects, with music; or, coming back from the setting
// screen or a battle, the menu at once.
#include "scene/title.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/datadir.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "lib/cobject3d.h"
#include "lib/cstaticmesh.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/cspritelayout.h"
#include "scene/freecamera.h"
#include "scene/setting.h"
#include "scene/testscene.h"

float g_TitleFov = 60.0f;
int g_TitleFreeCamera = 0;
int g_TitleShiftLatch = 0;
float g_TitleYaw = 0.0f;
float g_TitlePitch = 0.0f;

namespace {

const float kDegToRad = 0.017453292f;
// F5 and F6 stop short of a straight angle, where the projection would
// flatten the scene to nothing.
const float kMinFov = 10.0f;
const float kMaxFov = 170.0f;

const char* const g_TitleTexNames[11] = {
    "title_0003.bmp", "Title_001.png", "Title_002.png", "Title_010.png", "Title_011.bmp", "Title_012.bmp",
    "sky.png",        "skyline.png",   "sea.png",       "cloud1.png",    "hikari.png",
};

// Built with the program and never used.
struct CTitleProps {
  CStaticMesh m_Mesh[2];
  CObject3D m_Object[2];
} g_TitleProps;

const CFreeCameraVars kFreeCamera = {&g_TitleFreeCamera, &g_TitleShiftLatch, &g_TitleYaw, &g_TitlePitch};

// The page of the current mode, in place of whatever the list held.
void ShowPage(void) {
  g_TitleLayout.Clear(&g_TitleSprites);
  g_TitleLayout.Build(&g_TitleSprites, &g_GameState);
}

// The menu's sky, sea, bands and streaks.
void SpawnMenuEffects(void) {
  D3DXMATRIX mat;
  D3DXMatrixIdentity(&mat);
  g_GameState.m_Emitter.SpawnSceneEffects(&g_ParticleList, mat, &g_GameState, 0);
}

void SetCamera(IDirect3DDevice9* pDevice) {
  D3DXMATRIX matView, matProj;
  FrontEndView(kFreeCamera, &matView);
  if (KeyHeld(DIK_F5)) g_TitleFov += 10.0f;
  if (KeyHeld(DIK_F6)) g_TitleFov -= 10.0f;
  if (g_TitleFov < kMinFov) g_TitleFov = kMinFov;
  if (g_TitleFov > kMaxFov) g_TitleFov = kMaxFov;
  D3DXMatrixPerspectiveFovLH(&matProj, g_TitleFov * kDegToRad, 4.0f / 3.0f, 1.0f, 2000.0f);
  SetFrontEndTransforms(pDevice, &matView, &matProj);
}

// Up and Down move the selection round the four items, whatever the fade
// is doing.
void RunMenuKeys(void) {
  if (g_GameState.GetTitleMode() < 0) return;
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

void DrawMenuEffects(void) {
  g_Direct3D.SetLighting(FALSE);
  g_Direct3D.SetZEnable(FALSE);
  g_Direct3D.SetCullNone();
  g_Direct3D.SetAlphaBlend();
  if (g_GameState.GetTitleMode() >= 0) g_GameState.m_Emitter.DrawList(&g_ParticleList, PGROUP_MAIN);
  g_Direct3D.SetLighting(TRUE);
  g_Direct3D.SetCullCCW();
  g_Direct3D.SetZEnable(TRUE);
}

// Return or Z: an intro page fades out once it has stood a while; a menu
// item is taken only while the fade is idle.
void Decide(void) {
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
    g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
  }
}

// A finished fade-out of an intro page brings on the next page, or the
// menu with its effects and music.
void NextPage(void) {
  if (g_GameState.GetTitleMode() == -2) {
    g_App.m_nFadeState = FADE_IN;
    g_Fade.Set(0);
    g_GameState.SetTitleMode(-1);
    g_GameState.SetMode(MODE_TITLE_INTRO2);
    ShowPage();
  } else if (g_GameState.GetTitleMode() == -1) {
    g_App.m_nFadeState = FADE_IN_TILES;
    g_Fade.Set(0);
    g_GameState.SetTitleMode(0);
    g_GameState.SetMode(MODE_TITLE_MENU);
    ShowPage();
    SpawnMenuEffects();
    g_Sound.Play(BGM_SE048, VOLGROUP_TITLE_MUSIC, 1);
  }
}

void RunFade(void) {
  switch (g_App.m_nFadeState) {
    case FADE_IN:
    case FADE_IN_TILES:
      g_App.m_nFadeState = g_Fade.Run(g_App.m_nFadeState);
      break;
    case FADE_OUT:
      g_App.m_nFadeState = g_Fade.Run(FADE_OUT);
      if (g_App.m_nFadeState == FADE_DONE_OUT) {
        NextPage();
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

// G, T and S leave at once from any page; the later key wins.
void RunImmediateKeys(void) {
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
}

}  // namespace

void TitleLoad(void) {
  g_GameState.m_Emitter.m_pOwner = &g_GameState;
  g_App.m_pfnScene = (g_App.m_pfnPrevScene == SettingMain) ? TitleInitMenu : TitleInit;
  g_GameState.SetMode(MODE_TITLE_INTRO1);
  {
    CDataDir dir("/system/img/Title");
    if (dir.IsEntered()) {
      for (int i = 0; i < 11; i++) g_Direct3D.LoadTexture(g_App.m_ppTexture, i, g_TitleTexNames[i]);
    }
  }
  g_Direct3D.SetTableFogLinear(0.0f, 450.0f, 0xFFFFFFFF);
}

void TitleInit(void) {
  g_TitleLayout.Build(&g_TitleSprites, &g_GameState);
  g_App.m_pfnScene = TitleMain;
  g_GameState.SetMode(MODE_TITLE);
  g_App.m_nFadeState = FADE_IN;
  g_Fade.Set(0);
}

void TitleInitMenu(void) {
  g_GameState.SetMode(MODE_TITLE_MENU);
  g_TitleLayout.Build(&g_TitleSprites, &g_GameState);
  SpawnMenuEffects();
  g_App.m_pfnScene = TitleMain;
  g_GameState.SetMode(MODE_TITLE);
  g_App.m_nFadeState = FADE_IN;
  g_Fade.Set(0);
  g_GameState.SetTitleMode(0);
  g_GameState.SetLevel(3);
}

void TitleMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;

  g_GameState.m_Emitter.UpdateList(&g_ParticleList, PGROUP_MAIN);
  SetCamera(pDevice);
  RunMenuKeys();

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawMenuEffects();

  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  g_TitleLayout.Update(&g_TitleSprites);
  g_TitleLayout.Draw(&g_TitleSprites);

  if (KeyPairFresh(DIK_RETURN, DIK_Z)) Decide();
  if (g_GameState.GetTitleMode() == -2 && g_App.m_nFrame == 120) g_App.m_nFadeState = FADE_OUT;
  if (g_GameState.GetTitleMode() == -1 && g_App.m_nFrame == 280) g_App.m_nFadeState = FADE_OUT;
  RunFade();
  RunImmediateKeys();

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void TitleExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  g_App.m_pfnScene = g_App.m_pfnNextScene;
  g_App.ReleaseRenderTargets();
  g_TitleLayout.Clear(&g_TitleSprites);
  g_GameState.m_Emitter.ClearList(&g_ParticleList);
  g_Sound.StopAll();
}
