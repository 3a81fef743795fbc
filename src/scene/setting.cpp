// The setting scene: character type, shot mode and level in three steps,
// with two demo characters that walk to show the chosen type, the cards
// and rings of the scene effects, and the level panel for the last step.
#include "scene/setting.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/datadir.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/cspritelayout.h"
#include "scene/freecamera.h"
#include "scene/title.h"

CSkinMesh g_SettingModel1;
CSkinMesh g_SettingModel2;
int g_SettingFreeCamera = 0;
int g_SettingShiftLatch = 0;
float g_SettingYaw = 0.0f;
float g_SettingPitch = 0.0f;

namespace {

const char* const g_SettingTexNames[7] = {
    "Setting_01.png", "Setting_00.png", "Setting_02.png",  "Setting_03.png",
    "Setting_04.png", "explantion.png", "explantion2.png",
};
const int kLevelPanelSlot = 10;
// The type cards: character type 0, then type 1.
const int kTypeCardSlots[2] = {8, 9};

const float kAsideX = -7.8f;
const float kTypeStepX = -1.8f;
const float kLaterStepX = 1.8f;
const float kWalkStep = 0.4f;
// The walk back after X in the shot step is twice as fast; it ends a little
// before the place.
const float kBackOutStep = 0.8f;
const float kBackOutDone = -1.75f;
const float kStartAngle = 160.0f;

// The pose shown with P: its weapon slot counts the frames it is held.
const int kPoseSlot = 100;
const int kPoseFrames = 60;
const float kPoseStart = 0.02f;
const float kPoseFade = 0.5f;
const float kPoseSpeed = 0.6f;

const CFreeCameraVars kFreeCamera = {&g_SettingFreeCamera, &g_SettingShiftLatch, &g_SettingYaw,
                                     &g_SettingPitch};

// Steps a choice by one with wrap-around inside 0 .. nMax.
int StepChoice(int nValue, int nDelta, int nMax) {
  nValue += nDelta;
  if (nValue < 0) return nMax;
  if (nValue > nMax) return 0;
  return nValue;
}

CBattleChara* CreateDemoCharacter(CharaProc pfnUpdate, CSkinMesh* pModel, float x) {
  CBattleChara* p = g_SettingFighterList.CreateBeforeEqual(1);
  if (p == NULL) return NULL;
  p->m_pfnUpdate = pfnUpdate;
  p->m_pState = &g_GameState;
  p->SetSkinMesh(pModel);
  p->m_bActive = 1;
  p->m_nNowAct = ACT_RETURN;
  p->m_nWaite = 0;
  p->SetAttckFalg(ATTACK_NONE);
  p->SetAnimation(0, 0);
  if (p->m_pAnimController) p->m_pAnimController->SetTrackEnable(0, TRUE);
  p->SetHitEnable(1);
  p->SetMeleeHit(0);
  p->SetTeam(0);
  p->SetHP(START_HP);
  p->SetMaxSpeed(0.0f);
  p->SetHoldLeft(1);
  p->SetHoldRight(1);
  D3DXMatrixTranslation(&p->m_matWorld, x, 0.0f, -45.0f);
  p->SetSpeedLeft(kStartAngle);
  p->StoreOldMatrix();
  return p;
}

void RunChoiceKeys(void) {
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

void DrawEffects(void) {
  CParticle& emitter = g_GameState.m_Emitter;
  g_Direct3D.SetLighting(FALSE);
  emitter.UpdateList(&g_ParticleList, PGROUP_MAIN);
  emitter.UpdateList(&g_ParticleList, PGROUP_SUB);
  g_Direct3D.SetCullNone();
  emitter.DrawList(&g_ParticleList, PGROUP_SUB);
  g_Direct3D.SetCullCCW();
  emitter.DrawList(&g_ParticleList, PGROUP_MAIN);
  g_Direct3D.SetLighting(TRUE);
}

void DrawCharacters(const D3DXMATRIX* pView, const D3DXMATRIX* pProj) {
  const D3DXVECTOR4 vLight(-20.0f, 10.0f, -30.0f, 0.0f);
  g_GameState.m_nCharaCount = 0;
  g_SettingFighterManager.Update(&g_SettingFighterList);
  g_SettingFighterManager.AnimateAndDraw(&g_SettingFighterList, pView, pProj, &vLight);
}

// Return or Z takes the step forward; the level leaves for the battle.
void Decide(void) {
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
      break;
  }
}

void RunFade(void) {
  if (g_App.m_nFadeState == FADE_IN_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN_TILES);
  } else if (g_App.m_nFadeState == FADE_OUT_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_OUT_TILES);
    if (g_App.m_nFadeState == FADE_DONE_OUT) {
      g_App.m_pfnScene = SettingExit;
      g_Fade.Run(FADE_HOLD);
    }
  }
}

// P: character A strikes its pose for 60 frames, then goes back to its
// first animation.
void RunPoseKey(void) {
  CBattleChara* pA = g_GameState.m_pEnemy;
  if (pA == NULL) return;
  if (KeyFresh(DIK_P)) {
    pA->SetWeaponCount(kPoseSlot, 0);
    pA->SetWeaponActive(kPoseSlot, 1);
    pA->UnkeyTracks();
    pA->ChangeAnimationSpeed(ANIME_SETTING_POSE, kPoseStart, kPoseFade, kPoseSpeed);
  }
  if (pA->GetWeaponActive(kPoseSlot) == 1 && pA->AddWeaponCount(kPoseSlot) > kPoseFrames) {
    pA->SetWeaponActive(kPoseSlot, 0);
    pA->UnkeyTracks();
    pA->ChangeAnimationSpeed(ANIME_NEUTRAL, kPoseStart, kPoseFade, kPoseSpeed);
  }
}

// One frame of a demo character: it turns slowly on the spot and walks
// along x to the place of its role. nType is the character type it
// stands for.
int DemoMove(CBattleChara* p, int nType) {
  CGameState* pState = p->m_pState;
  const int nMode = pState->GetMode();
  const bool bChosen = pState->GetMyType() == nType;
  const bool bBackOut = pState->GetBackMode() == MODE_SELECT_SHOT;

  CObject3D walker;
  walker.SetIdentity();
  walker.Translate(p->m_matOld._41, p->m_matOld._42, p->m_matOld._43);

  p->SetSpeedLeft(p->GetSpeedLeft() + 0.5f);
  D3DXMatrixRotationY(&p->m_matWorld, p->GetSpeedLeft() * 0.017453292f);

  float fTarget = kAsideX, fStep = kWalkStep;
  if (bChosen) {
    fTarget = nMode == MODE_SELECT_TYPE ? kTypeStepX : kLaterStepX;
    if (nMode == MODE_SELECT_TYPE && bBackOut) fStep = kBackOutStep;
  }
  // It aims 5.5 ahead of where it stands, so the steps shrink on the way.
  const D3DXVECTOR3 vAim(fTarget, 0.0f, -40.0f);
  walker.TurnToward(&vAim, 360.0f, 360.0f);
  walker.Translate(0.0f, 0.0f, fStep);
  float x = walker.m_matWorld._41;

  if (!bChosen) {
    if (nMode == MODE_SELECT_TYPE) {
      if (x < kAsideX) x = kAsideX;
    } else if (x > kAsideX) {
      x = kAsideX;
    }
  } else if (nMode == MODE_SELECT_TYPE && !bBackOut) {
    if (x > kTypeStepX) x = kTypeStepX;
  } else if (nMode == MODE_SELECT_TYPE) {
    if (x <= kBackOutDone) pState->SetBackMode(0);
    if (x < kTypeStepX) x = kTypeStepX;
  } else if (x > kLaterStepX) {
    x = kLaterStepX;
  }

  p->m_matWorld._41 = x;
  p->m_matWorld._42 = 0.0f;
  p->m_matWorld._43 = -45.5f;
  return 0;
}

}  // namespace

int SettingDemoMoveA(CBattleChara* p) { return DemoMove(p, 1); }
int SettingDemoMoveB(CBattleChara* p) { return DemoMove(p, 0); }

void SettingLoad(void) {
  g_App.m_pfnPrevScene = SettingLoad;
  g_App.m_pfnScene = SettingInit;
  g_GameState.SetMode(MODE_SETTING_LOAD);

  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  g_SettingModel1.Load(pDevice, "Chara2.x", "Skinned.fx", "skin.vsh");
  g_SettingModel2.Load(pDevice, "Chara3.x", "Skinned.fx", "skin.vsh");

  {
    CDataDir dir("/system/img/Setting");
    if (dir.IsEntered()) {
      for (int i = 0; i < 7; i++) g_Direct3D.LoadTexture(g_App.m_ppTexture, i, g_SettingTexNames[i]);
      g_Direct3D.LoadTexture(g_App.m_ppTexture, kLevelPanelSlot, "Level.png");
    }
  }
  {
    CDataDir dir("/system/img/Chara");
    if (dir.IsEntered()) {
      g_Direct3D.LoadTexture(g_App.m_ppTexture, kTypeCardSlots[0], "Chara_01.bmp");
      g_Direct3D.LoadTexture(g_App.m_ppTexture, kTypeCardSlots[1], "Chara_10.bmp");
    }
  }

  g_Sound.Play(BGM_JAZZY, VOLGROUP_MUSIC, 1);
}

void SettingInit(void) {
  g_GameState.m_pEnemy = CreateDemoCharacter(SettingDemoMoveA, &g_SettingModel1, kAsideX);
  CreateDemoCharacter(SettingDemoMoveB, &g_SettingModel2, 0.0f);

  g_App.m_pfnScene = SettingMain;
  g_GameState.SetMode(MODE_SETTING_START);
  g_SettingLayout.Build(&g_SettingSprites, &g_GameState);
  D3DXMATRIX mat;
  D3DXMatrixIdentity(&mat);
  g_GameState.m_Emitter.SpawnSceneEffects(&g_ParticleList, mat, &g_GameState, 0);
  g_GameState.m_Emitter.SpawnSceneEffects(&g_ParticleList, mat, &g_GameState, 1);

  g_App.m_nFadeState = FADE_IN_TILES;
  g_Fade.Set(0);
  g_GameState.SetMode(MODE_SELECT_TYPE);
  g_GameState.SetMyType(0);
  g_GameState.SetLevel(0);
  // A back-out of an earlier visit must not hold the type fixed.
  g_GameState.SetBackMode(0);

  g_Direct3D.SetTableFogLinear(0.0f, 650.0f, 0xFFC8C8C8);
}

void SettingMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;

  D3DXMATRIX matView, matProj;
  FrontEndView(kFreeCamera, &matView);
  D3DXMatrixPerspectiveFovLH(&matProj, 1.0472f, 4.0f / 3.0f, 0.5f, 2000.0f);
  SetFrontEndTransforms(pDevice, &matView, &matProj);

  RunChoiceKeys();

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  DrawEffects();
  DrawCharacters(&matView, &matProj);

  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  g_SettingLayout.Update(&g_SettingSprites);
  g_SettingLayout.Draw(&g_SettingSprites);
  Decide();
  RunFade();
  RunPoseKey();

  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void SettingExit(void) {
  ReleaseTextureSlots(g_App.m_ppTexture);
  g_App.m_pfnScene = g_App.m_pfnNextScene;
  g_SettingLayout.Clear(&g_SettingSprites);
  g_GameState.m_Emitter.ClearList(&g_ParticleList);
  if (g_SettingFighterList.m_pHead) {
    CBattleChara* p = g_SettingFighterList.m_pHead->m_pNext;
    while (p->m_uKey != OBJLIST_TAIL_KEY) {
      CBattleChara* pNext = p->m_pNext;
      p->ReleaseController();
      if (p->m_pSkinMesh) p->m_pSkinMesh->Release();
      g_SettingFighterList.Delete(p);
      p = pNext;
    }
  }
  // Character A is gone: the battle makes its own opponent.
  g_GameState.m_pEnemy = NULL;
  // A model that loaded without a controller has no character to release it.
  g_SettingModel1.Release();
  g_SettingModel2.Release();
  g_Sound.StopAll();
}
