// The battle scene.
//
// Not built yet: everything that fights (characters, shots, the stage, the
// off-screen draw pass and the continue prompt). What is here is the chain
// of steps with its counters, render targets, fades, the conversation
// before the fight and the ways out: Escape to the title and the end of the
// continue prompt.
#include "scene/battle.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/datadir.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "scene/cavgtext.h"
#include "scene/setting.h"
#include "scene/title.h"

// The conversation script by character type and level.
static const char* const g_AvgFileNames[2][4] = {
    {"Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_00.txt"},
    {"Avg_00.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"},
};

static void LoadConversation(void) {
  const int nType = g_GameState.GetMyType() == 1 ? 1 : 0;
  const int nLevel = g_GameState.GetLevel();
  CDataDir dir("/system/Text/");
  if (dir.IsEntered()) g_AvgText.Load(g_AvgFileNames[nType][(nLevel >= 0 && nLevel < 4) ? nLevel : 3]);
  g_AvgText.Parse();
  g_AvgText.Reset();
}

void BattleLoad(void) {
  g_Direct3D.m_pSprite->Flush();
  g_App.m_pfnScene = BattleInit;
  g_GameState.SetMode(MODE_BATTLE_LOAD);
  LoadConversation();
  g_Sound.Play(BGM_INSANE_BANQUET, VOLGROUP_MUSIC, 1);
}

void BattleInit(void) {
  g_GameState.SetMode(MODE_BATTLE_LOAD);
  g_App.CreateRenderTargets(g_Direct3D.m_pDevice);
  g_App.m_nFrame = 0;
  g_App.m_vAt = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  g_App.m_nFadeState = FADE_IN_TILES;
  g_Fade.Set(0);
  g_App.m_pfnScene = BattleMain;
  g_GameState.SetMode(MODE_BATTLE_TALK_WAIT);
}

// Every way out of the battle: the title skips its intro pages afterwards.
static void LeaveBattle(SceneProc pfnNext, int nMode) {
  g_App.m_pfnPrevScene = SettingMain;
  g_App.m_pfnNextScene = pfnNext;
  g_GameState.SetMode(nMode);
  g_App.m_nFadeState = FADE_OUT_TILES;
  g_Fade.Set(FADE_OUT_TILES);
}

void BattleMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  g_GameState.AddBattleFrame();

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

  if (g_App.m_nFadeState == FADE_IN) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN);
  } else if (g_App.m_nFadeState == FADE_IN_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN_TILES);
  }

  // The conversation: Space skips it; it opens once the battle has run 30
  // frames and hands over to the start when it ends.
  if (KeyFresh(DIK_SPACE)) g_AvgText.SetAvpMove(AVP_END);
  if (g_GameState.GetBattleFrame() > 30) {
    if (g_GameState.GetMode() == MODE_BATTLE_TALK_WAIT) {
      g_GameState.SetMode(MODE_BATTLE_TALK);
      g_AvgText.AddAvpMove();
      if (g_AvgText.GetAvpMove() > 3) g_AvgText.SetAvpMove(AVP_IDLE);
    }
    if (g_GameState.GetMode() == MODE_BATTLE_TALK && g_AvgText.GetAvpMove() == AVP_END) {
      g_AvgText.SetAvpMove(AVP_IDLE);
      g_GameState.SetMode(MODE_BATTLE_START);
    }
  }

  if (KeyFresh(DIK_ESCAPE)) LeaveBattle(TitleLoad, MODE_NONE);

  if (g_GameState.GetMyType() == 0) {
    g_AvgText.Draw();
  } else {
    g_AvgText.DrawSwapped();
  }

  if (g_GameState.GetMode() == MODE_CONTINUE_END) {
    if (g_GameState.GetChoice() == 0) {
      LeaveBattle(BattleLoad, MODE_LEAVE);
    } else {
      LeaveBattle(TitleLoad, MODE_NONE);
    }
  }

  if (g_App.m_nFadeState == FADE_OUT_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_OUT_TILES);
    if (g_App.m_nFadeState == FADE_DONE_OUT) {
      g_App.m_pfnScene = BattleExit;
      g_Fade.Run(FADE_HOLD);
    }
  }

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void BattleExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  ReleaseTextureSlots(g_App.m_ppEffectTexture);
  g_App.ReleaseRenderTargets();
  g_Sound.StopAll();
  g_App.m_pfnScene = g_App.m_pfnNextScene;
}
