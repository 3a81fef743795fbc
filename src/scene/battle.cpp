// The battle scene: the load and init steps that read its files and build
// its characters, the frame with its camera, off-screen pass, 2-D layer and
// mode machine, and the exit step that releases what the battle made.
#include "scene/battle.h"

#include <dinput.h>
#include <stdio.h>

#include <cmath>

#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "app/datadir.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "lib/cfrustum.h"
#include "lib/saferelease.h"
#include "objects/cparticle.h"
#include "scene/battledraw.h"
#include "scene/battlelogic.h"
#include "scene/cavgtext.h"
#include "scene/cspritelayout.h"
#include "scene/setting.h"
#include "scene/title.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

CSkinMesh g_PlayerModel;
CSkinMesh g_EnemyModel;
COBB g_HitBoxes[HIT_BOX_COUNT];
CTrailFrameList g_TrailFrames;

float g_BattleFov = 45.0f;
int g_FreeCamera = 0;
int g_CameraMode = 0;
float g_BattleYaw = 0.0f;
float g_BattlePitch = 0.0f;
D3DXMATRIX g_matFreeCameraRot;
float g_CamX = 3000.0f;
float g_CamY = 0.8f;
float g_CamZ = 3.9f;
int g_BattleStep = 0;
int g_BattleDebug = 0;

namespace {

const float kDegToRad = 0.017453292f;
const float kAspect = 4.0f / 3.0f;
const int kTrailFrameCount = 9;
const int kTrailTexture = 26;
const int kRingObject = 1;

// The character models by character type: the player's, then the
// opponent's. "Chara3.x" holds the parasol.
const char* const kModelNames[2][2] = {{"Chara3.x", "Chara2.x"}, {"Chara2.x", "Chara3.x"}};

const char* const kStageNames[STAGE_OBJECT_COUNT] = {"city.x",    "Ring.x",    "sun.x",
                                                     "Parasol.x", "Parasol.x", "spa.x"};

// clang-format off
const char* const g_BattleTexNames[50] = {
    /*  0 */ "Magic_01.png", "Shot_09.png", "Bullet/01_0665.png", "Bullet/01_0662.png",
    /*  4 */ "Bullet/01_0663.png", "Bullet/01_0664.png", "Laser_00.png", "Laser_01.png",
    /*  8 */ "Laser_02.png", "Laser_03.png", "Laser_04.png", "Ling_01.png",
    /* 12 */ "Magic_square.png", "Bullet/00_0242.png", "Bullet/00_0241.png", "Shot_07.png",
    /* 16 */ "Bullet/00_0242.png", "Bullet/06_0198.bmp", "Shot_04.png", "07_0198.bmp",
    /* 20 */ "Bullet/10_0349.png", "Bullet/10_0350.png", "Bullet/10_0344.png", "Bullet/10_0345.png",
    /* 24 */ "Bullet/10_0346.png", "Bullet/10_0347.png", "Bullet/10_0348.png", "Bullet/08_0200.png",
    /* 28 */ "beam2.bmp", "Shot_05.png", "effect_0017.bmp", "Shot_06.png",
    /* 32 */ "effect_0024.bmp", "Shot_08.png", "PrgEft01.png", "Bullet/00_0232.png",
    /* 36 */ "Magic_square.png", "cloud.png", "Bullet/03_0020.png", "Bullet/03_0021.png",
    /* 40 */ "Bullet/03_0022.png", "Bullet/03_0023.png", "Bullet/03_0024.png", "Bullet/03_0025.png",
    /* 44 */ "Bullet/03_0026.png", "sky.png", "Bullet/00_0243.png", "Bullet/Butterfly_00.png",
    /* 48 */ "Bullet/06_0312.bmp", "Bullet/06_0313.bmp",
};
// clang-format on

const char* const g_EffectTexNames[21] = {
    "Fire.png",        "effect031.png",   "effect_003.bmp",  "effect_0014.bmp", "effect_0002.bmp",
    "Bomb2.png",       "effect_0020.png", "effect_0042.png", "effect_0042.png", "effect_0043.png",
    "effect_0044.png", "effect_0011.bmp", "04_0257.bmp",     "effect_0014.bmp", "effect_0011.png",
    "effect010.png",   "effect_0045.png", "m_circle4.png",   "effect_0046.png", "effect_0015.bmp",
    "effect_0047.png",
};

// The HUD's slots 1 to 3 of m_ppBattleTexture; slot 0 is not loaded.
const char* const g_HudTexNames[3] = {"battle_002.png", "Start.png", "battle_001.png"};
const int kHudFirstSlot = 1;

// The conversation script by character type and level.
const char* const g_AvgFileNames[2][4] = {
    {"Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_00.txt"},
    {"Avg_00.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"},
};

// The pre-transformed vertex of the copy quad (FVF 0x104, 24 bytes).
struct CCopyVertex {
  float x, y, z, rhw;
  float u, v;
};

D3DXVECTOR3 PositionOf(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

void LoadStageObject(IDirect3DDevice9* pDevice, int i) {
  g_GameState.m_StageMesh[i].Load(pDevice, kStageNames[i]);
  g_GameState.m_StageObj[i].m_pMesh = &g_GameState.m_StageMesh[i];
  g_GameState.m_StageObj[i].SetIdentity();
}

// The melee boxes take half the bounds of the hit mesh; without one (or
// with bounds that are no size at all) they are points, which meet nothing.
void SizeHitBoxes(IDirect3DDevice9* pDevice, bool bLoaded) {
  CStaticMesh& mesh = g_GameState.m_HitMesh;
  D3DXVECTOR3 vHalf(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3& s = mesh.m_vSize;
  const bool bSized = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && s.x >= 0.0f &&
                      s.y >= 0.0f && s.z >= 0.0f;
  if (bLoaded && bSized) vHalf = s / 2.0f;
  for (int i = 0; i < 3; i++) {
    D3DXMatrixTranslation(&g_HitBoxes[i].m_matLocal, 0.0f, 0.0f, 0.0f);
    g_HitBoxes[i].m_vHalfSize = vHalf;
    g_HitBoxes[i].CreateBoxMesh(pDevice);
  }
}

void LoadStage(IDirect3DDevice9* pDevice) {
  CDataDir dir("/system/x/");
  bool bHitMesh = false;
  if (dir.IsEntered()) {
    for (int i = 0; i < 3; i++) LoadStageObject(pDevice, i);
    bHitMesh = g_GameState.m_HitMesh.Load(pDevice, "Hit.x") != 0;
    if (bHitMesh) g_GameState.m_HitMesh.ComputeBounds();
  }
  for (CObject3D& o : g_GameState.m_HitObj) o.m_pMesh = &g_GameState.m_HitMesh;
  SizeHitBoxes(pDevice, bHitMesh);
  if (dir.IsEntered()) {
    for (int i = 3; i < STAGE_OBJECT_COUNT; i++) LoadStageObject(pDevice, i);
  }
}

void LoadTextures(const char* pszDir, IDirect3DTexture9** ppTable, int nFirstSlot, const char* const* ppNames,
                  int nCount) {
  CDataDir dir(pszDir);
  if (!dir.IsEntered()) return;
  for (int i = 0; i < nCount; i++) g_Direct3D.LoadTexture(ppTable, nFirstSlot + i, ppNames[i]);
}

void LoadConversation(void) {
  const int nType = g_GameState.GetMyType() == 1 ? 1 : 0;
  const int nLevel = g_GameState.GetLevel();
  CDataDir dir("/system/Text/");
  if (dir.IsEntered()) g_AvgText.Load(g_AvgFileNames[nType][(nLevel >= 0 && nLevel < 4) ? nLevel : 3]);
  g_AvgText.Parse();
  g_AvgText.Reset();
}

// What both characters share as BattleInit sets them up.
void SetUpFighter(CBattleChara* p, CharaProc pfnUpdate, CSkinMesh* pModel, int nFirstAnime, int nTeam,
                  int nHitObj) {
  p->m_pfnUpdate = pfnUpdate;
  p->m_pState = &g_GameState;
  p->SetSkinMesh(pModel);
  p->m_bActive = 1;
  p->m_nWaite = 0;
  p->m_nNowAct = ACT_RETURN;
  p->SetAnimation(nFirstAnime, 0);
  if (p->m_pAnimController) p->m_pAnimController->SetTrackEnable(0, TRUE);
  p->SetTeam(nTeam);
  p->m_pHitMesh = &g_GameState.m_HitMesh;
  p->m_HitObject.CopyFrom(&g_GameState.m_HitObj[nHitObj]);
  p->SetMeleeHit(0);
  p->SetHitEnable(1);
}

void FaceCentre(CBattleChara* p) {
  const D3DXVECTOR3 vCentre(0.0f, 0.0f, 0.0f);
  p->TurnToward(&vCentre, 360.0f, 360.0f);
  p->StoreOldMatrix();
}

void CreateFighters(void) {
  const int nType = g_GameState.GetMyType();
  CBattleChara* pEnemy = g_FighterList.CreateAfterEqual(2);
  if (pEnemy) {
    SetUpFighter(pEnemy, FireByActionEx, &g_EnemyModel, ANIME_READY, 1, 1);
    pEnemy->SetIdentity();
    pEnemy->SetHP(START_HP);
    pEnemy->Translate(10.0f, 0.0f, 10.0f);
    pEnemy->SetHoldLeft(0);
    pEnemy->SetHoldRight(nType == 1 ? 1 : 0);
    FaceCentre(pEnemy);
  }
  g_GameState.m_pEnemy = pEnemy;

  CBattleChara* pPlayer = g_FighterList.CreateBeforeEqual(1);
  if (pPlayer) {
    SetUpFighter(pPlayer, FireByAction, &g_PlayerModel, ANIME_NEUTRAL, 0, 0);
    pPlayer->SetAttckFalg(ATTACK_NONE);
    pPlayer->SetHP(START_HP);
    pPlayer->SetMaxSpeed(g_GameState.GetShotMode() == 0 ? 0.08f : 0.152f);
    pPlayer->SetHoldLeft(0);
    pPlayer->SetHoldRight(nType == 0 ? 1 : 0);
    pPlayer->Translate(-20.0f, 0.0f, -20.0f);
    FaceCentre(pPlayer);
  }
  g_GameState.m_pPlayer = pPlayer;
}

// ---------------------------------------------------------------- the frame

void SetView(IDirect3DDevice9* pDevice, const D3DXVECTOR3& vEye, const D3DXVECTOR3& vAt) {
  const D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);
  D3DXMATRIX matView;
  D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
  pDevice->SetTransform(D3DTS_VIEW, &matView);
  g_Camera.m_matView = matView;
  D3DXMatrixInverse(&g_App.m_matBillboard, NULL, &matView);
}

void PlaceCamera(IDirect3DDevice9* pDevice) {
  if (g_FreeCamera) {
    D3DXMatrixRotationYawPitchRoll(&g_matFreeCameraRot, g_BattleYaw * kDegToRad, g_BattlePitch * kDegToRad,
                                   0.0f);
    const D3DXVECTOR3 vAhead(0.0f, 0.0f, 0.1f);
    D3DXVECTOR3 vLook;
    D3DXVec3TransformCoord(&vLook, &vAhead, &g_matFreeCameraRot);
    g_App.m_vAt = g_App.m_vEye + vLook;
    SetView(pDevice, g_App.m_vEye, g_App.m_vAt);
    return;
  }
  D3DXVECTOR3 vAt(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 vCam(0.0f, 59.0f, -8.0f);
  if (g_CameraMode == 0) {
    CBattleChara* pPlayer = g_GameState.m_pPlayer;
    CBattleChara* pEnemy = g_GameState.m_pEnemy;
    const D3DXVECTOR3 vZero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 vPlayerOld = pPlayer ? PositionOf(pPlayer->m_matOld) : vZero;
    const D3DXVECTOR3 vEnemyOld = pEnemy ? PositionOf(pEnemy->m_matOld) : vZero;
    vAt = (vPlayerOld + vEnemyOld) / 2.0f;
    const D3DXVECTOR3 vApart = (pPlayer ? PositionOf(pPlayer->m_matWorld) : vZero) -
                               (pEnemy ? PositionOf(pEnemy->m_matWorld) : vZero);
    const float fDist = D3DXVec3Length(&vApart);
    vCam =
        D3DXVECTOR3(vAt.x + fDist / g_CamX, vAt.y + 4.0f + fDist / g_CamY, vAt.z - (4.0f + fDist / g_CamZ));
  }
  g_App.m_vAt = vAt;
  g_App.m_vEye = vAt;
  g_Camera.SetIdentity();
  g_Camera.Translate(vCam.x, vCam.y, vCam.z);
  SetView(pDevice, vCam, vAt);
}

void TuneCamera(void) {
  if (KeyHeld(DIK_F6)) g_CamX += 0.01f;
  if (KeyHeld(DIK_F7)) g_CamX -= 0.01f;
  if (KeyHeld(DIK_F8)) g_CamY += 0.01f;
  if (KeyHeld(DIK_F9)) g_CamY -= 0.01f;
  if (KeyHeld(DIK_F10)) g_CamZ += 0.01f;
  if (KeyHeld(DIK_F11)) g_CamZ -= 0.01f;
}

void SetProjection(IDirect3DDevice9* pDevice) {
  if (KeyHeld(DIK_0)) g_BattleFov += 1.0f;
  if (KeyHeld(DIK_9)) g_BattleFov -= 1.0f;
  D3DXMATRIX matProj;
  D3DXMatrixPerspectiveFovLH(&matProj, g_BattleFov * kDegToRad, kAspect, 0.1f, 300.0f);
  pDevice->SetTransform(D3DTS_PROJECTION, &matProj);
  // The frustum takes the camera's placement: the inverse of the view.
  g_Frustum.Build(g_BattleFov, kAspect, 0.1f, 1500.0f, &g_App.m_matBillboard);
  g_GameState.SetViewProj(&g_Camera.m_matView, &matProj);
}

// The battle logic and the 3-D pass, drawn into the 800 x 600 corner of the
// off-screen target. Without a target (its creation failed) they draw
// straight into the back buffer and nothing is copied.
void RenderOffscreen(IDirect3DDevice9* pDevice) {
  IDirect3DSurface9* pTarget = g_App.m_pRenderSurface[0];
  IDirect3DSurface9* pOldBackBuffer = NULL;
  IDirect3DSurface9* pOldZBuffer = NULL;
  if (pTarget && g_App.m_pRenderTexture[0]) {
    pDevice->GetRenderTarget(0, &pOldBackBuffer);
    pDevice->GetDepthStencilSurface(&pOldZBuffer);
    pDevice->SetRenderTarget(0, pTarget);
    pDevice->SetDepthStencilSurface(g_App.m_pDepthStencil);
    const D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
    pDevice->SetViewport(&vp);
    pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  }

  UpdateBattle();
  DrawBattle();

  if (pOldBackBuffer) {
    pDevice->SetRenderTarget(0, pOldBackBuffer);
    pDevice->SetDepthStencilSurface(pOldZBuffer);
    SafeRelease(pOldBackBuffer);
    SafeRelease(pOldZBuffer);
    CopyBattleTarget(pDevice, g_App.m_pRenderTexture[0]);
  }
}

// Every way out of the battle: the title skips its intro pages afterwards.
// The tile fade-out runs from the fade's current alpha.
void LeaveBattle(SceneProc pfnNext, int nMode) {
  g_App.m_pfnPrevScene = SettingMain;
  g_App.m_pfnNextScene = pfnNext;
  g_GameState.SetMode(nMode);
  g_App.m_nFadeState = FADE_OUT_TILES;
}

// The conversation: it opens once the battle has run 30 frames (so only
// after the first battle of the program does it wait) and hands over to the
// start banner when it ends.
void RunConversationModes(void) {
  if (g_GameState.GetBattleFrame() <= 30) return;
  if (g_GameState.GetMode() == MODE_BATTLE_TALK_WAIT) {
    g_GameState.SetMode(MODE_BATTLE_TALK);
    g_AvgText.AddAvpMove();
    if (g_AvgText.GetAvpMove() == AVP_TALK) {
      g_BattleStep = 1;
    } else if (g_AvgText.GetAvpMove() == AVP_CLOSE) {
      g_BattleStep = 0;
    }
    if (g_AvgText.GetAvpMove() > 3) g_AvgText.SetAvpMove(AVP_IDLE);
  }
  if (g_GameState.GetMode() == MODE_BATTLE_TALK && g_AvgText.GetAvpMove() == AVP_END) {
    g_BattleStep = 0;
    g_AvgText.SetAvpMove(AVP_IDLE);
    CBattleChara* pEnemy = g_GameState.m_pEnemy;
    CBattleChara* pPlayer = g_GameState.m_pPlayer;
    if (pEnemy) {
      g_BulletManager.FirePattern(&g_BulletList, &g_LaserList, &pEnemy->m_matOld, &g_GameState,
                                  SHOT_RIBBON_ENEMY);
    }
    if (pPlayer) {
      g_BulletManager.FirePattern(&g_BulletList, &g_LaserList, &pPlayer->m_matOld, &g_GameState,
                                  SHOT_RIBBON_PLAYER);
    }
    g_GameState.SetMode(MODE_BATTLE_START);
  }
}

void Defeat(CBattleChara* pFallen) {
  g_Sound.Play(SE_BOMB4, VOLGROUP_SE, 0);
  g_BulletManager.SpawnEffect(&g_BulletList, &g_LaserList, &pFallen->m_matOld, &g_GameState,
                              EFFECT_EXPLOSION);
}

// The fight ends when a character falls below 0 hit points, the opponent
// first. A defeated opponent keeps its defeat animation to the end of the
// battle (the knock-down pass leaves ANIME_DEFEAT alone).
void RunFightMode(void) {
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  if (!pEnemy || !pPlayer) return;
  if (pEnemy->GetHP() < 0) {
    Defeat(pEnemy);
    pEnemy->m_nNowAct = ACT_NONE;
    pEnemy->ChangeAnime(ANIME_DEFEAT, 0.5f, 0.9f);
    g_GameState.SetMode(MODE_CONTINUE);
  } else if (pPlayer->GetHP() < 0) {
    Defeat(pPlayer);
    pEnemy->UnkeyTracks();
    pEnemy->ChangeAnimationSpeed(ANIME_NEUTRAL, 0.02f, 0.5f, 0.9f);
    pEnemy->m_nNowAct = ACT_NONE;
    g_GameState.SetMode(MODE_CONTINUE);
  }
}

// The rows after the conversation, tested one after the other in the same
// frame.
void RunResultModes(void) {
  if (g_GameState.GetMode() == MODE_BATTLE) RunFightMode();
  if (g_GameState.GetMode() == MODE_CONTINUE) {
    if (KeyFresh(DIK_UP))
      g_GameState.SetChoice(g_GameState.GetChoice() + 1 > 1 ? 0 : g_GameState.GetChoice() + 1);
    if (KeyFresh(DIK_DOWN)) {
      g_GameState.SetChoice(g_GameState.GetChoice() - 1 < 0 ? 1 : g_GameState.GetChoice() - 1);
    }
    if (KeyFresh(DIK_RETURN)) g_GameState.SetMode(MODE_CONTINUE_DECIDED);
  }
  if (g_GameState.GetMode() == MODE_CONTINUE_END) {
    if (g_GameState.GetChoice() == 0) {
      LeaveBattle(BattleLoad, MODE_LEAVE);
    } else {
      LeaveBattle(TitleLoad, MODE_NONE);
    }
  }
}

void RunHitPointKeys(void) {
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  if (pEnemy && KeyFresh(DIK_I)) pEnemy->SetHP(pEnemy->GetHP() - 100);
  if (pEnemy && KeyFresh(DIK_O)) pEnemy->SetHP(1000);
  if (pPlayer && KeyFresh(DIK_U)) pPlayer->SetHP(pPlayer->GetHP() + 100);
}

void DrawDebugBlock(int nTop, const char* pszText) {
  g_Direct3D.DrawText(10, nTop, 400, nTop + 120, pszText, 0xFFFFFFFF, 0);
}

// The debug display: the frames-per-second digits and four blocks of
// counters, objects, fight state and camera. The player's action machine
// and the opponent's decisions show side by side.
void DrawDebugDisplay(void) {
  DrawFpsDigits(2);
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  char* psz = g_App.m_szText;
  const size_t n = sizeof g_App.m_szText;
  snprintf(psz, n, "Frame %lu\nBattleFrame %lu\nFPS %d", (unsigned long)g_App.m_nFrame,
           (unsigned long)g_GameState.GetBattleFrame(), g_App.m_nFps);
  DrawDebugBlock(10, psz);
  snprintf(psz, n, "人数%d\n敵さん%d\nBullet Count %d\n%d", g_GameState.m_nCharaCount,
           g_GameState.m_nEnemyCount, g_BulletManager.m_nCount, g_BulletManager.m_nDrawCount);
  DrawDebugBlock(130, psz);
  int nLen = snprintf(psz, n, "Mode %d Choice %d MyType %d ShotMode %d", g_GameState.GetMode(),
                      g_GameState.GetChoice(), g_GameState.GetMyType(), g_GameState.GetShotMode());
  if (pPlayer && pEnemy && nLen >= 0 && (size_t)nLen < n) {
    snprintf(psz + nLen, n - nLen,
             "\nMyHP %d EnemyHP %d MyDamCnt %u EnemyDamCnt %u\nNowAct %d Waite %d HitWait %d 当たり判定 %d\n"
             "Now Anima %d AnimeCnt %d ActionWait %u\nMyAttckFalg %d AttackCnt %d",
             pPlayer->GetHP(), pEnemy->GetHP(), (unsigned)pPlayer->GetDamCnt(), (unsigned)pEnemy->GetDamCnt(),
             pEnemy->m_nNowAct, pEnemy->m_nWaite, pEnemy->GetHitWait(), pEnemy->GetMeleeHit(),
             pPlayer->GetAnima(), pPlayer->GetAnimeCnt(), (unsigned)pPlayer->GetActionWait(),
             pPlayer->GetAttckFalg(), pPlayer->GetAttackCnt());
  }
  DrawDebugBlock(250, psz);
  snprintf(psz, n, "CamX %.2f CamY %.2f CamZ %.2f\nAvpMove %d", g_CamX, g_CamY, g_CamZ,
           g_AvgText.GetAvpMove());
  DrawDebugBlock(370, psz);
}

}  // namespace

CBattleChara* BattleOpponent(void) {
  if (!g_FighterList.m_pHead) return NULL;
  CBattleChara* p = g_FighterList.m_pHead->m_pNext;
  if (p->m_uKey == OBJLIST_TAIL_KEY) return NULL;
  p = p->m_pNext;
  return p->m_uKey == OBJLIST_TAIL_KEY ? NULL : p;
}

void CopyBattleTarget(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTexture) {
  // Half a texel on the coordinates: each texel of the 1024 x 1024 target
  // lands on the pixel of the same place, the part beyond the screen clipped.
  const float e = 1.0f / 2048.0f;
  const CCopyVertex Vertex[4] = {
      {0.0f, 0.0f, 0.1f, 1.0f, 0.0f + e, 0.0f + e},
      {1024.0f, 0.0f, 0.1f, 1.0f, 1.0f + e, 0.0f + e},
      {1024.0f, 1024.0f, 0.1f, 1.0f, 1.0f + e, 1.0f + e},
      {0.0f, 1024.0f, 0.1f, 1.0f, 0.0f + e, 1.0f + e},
  };
  pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  pDevice->SetTexture(0, pTexture);
  pDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, Vertex, sizeof(CCopyVertex));
}

void BattleLoad(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  g_Direct3D.m_pSprite->Flush();

  const int nType = g_GameState.GetMyType() == 1 ? 1 : 0;
  g_PlayerModel.Load(pDevice, kModelNames[nType][0], "Skinned.fx", "skin.vsh");
  g_PlayerModel.SetSkinningMethod(SKIN_INDEXED_HLSL);
  g_EnemyModel.Load(pDevice, kModelNames[nType][1], "Skinned.fx", "skin.vsh");
  g_EnemyModel.SetSkinningMethod(SKIN_INDEXED_HLSL);

  LoadStage(pDevice);
  LoadTextures("/system/img/", g_App.m_ppTexture, 0, g_BattleTexNames, 50);
  LoadTextures("/system/img/effect/", g_App.m_ppEffectTexture, 0, g_EffectTexNames, 21);
  LoadTextures("/system/img/battle/", g_App.m_ppBattleTexture, kHudFirstSlot, g_HudTexNames, 3);
  LoadConversation();

  g_App.m_pfnScene = BattleInit;
  g_GameState.SetMode(MODE_BATTLE_LOAD);
  g_Sound.Play(BGM_INSANE_BANQUET, VOLGROUP_MUSIC, 1);
}

void BattleInit(void) {
  g_GameState.SetMode(MODE_BATTLE_LOAD);

  // Nine frames, whatever an earlier battle left in the list.
  g_TrailFrames.Init();
  for (int i = 0; i < kTrailFrameCount; i++) {
    CTrailFrame* p = g_TrailFrames.CreateAfterEqual(1);
    if (p) p->SetTexture(g_App.m_ppTexture ? g_App.m_ppTexture[kTrailTexture] : NULL);
  }
  CreateFighters();

  g_Direct3D.SetTableFogLinear(0.0f, 560.0f, 0xFF000000);
  D3DXMATRIX mat;
  D3DXMatrixIdentity(&mat);
  g_GameState.m_Emitter.SpawnSceneEffects(&g_ParticleList, mat, &g_GameState, 0);
  g_GameState.m_Emitter.SpawnSceneEffects(&g_ParticleList, mat, &g_GameState, 1);
  g_App.CreateRenderTargets(g_Direct3D.m_pDevice);
  g_BattleLayout.Build(&g_BattleSprites, &g_GameState);

  g_GameState.m_pBulletList = &g_BulletList;
  g_GameState.m_pLaserList = &g_LaserList;
  g_GameState.m_pBulletManager = &g_BulletManager;

  g_BattleFov = 45.0f;
  g_App.m_nFrame = 0;
  g_App.m_vAt = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  g_App.m_nFadeState = FADE_IN_TILES;
  g_Fade.Set(0);
  g_App.m_pfnScene = BattleMain;
  g_GameState.SetMode(MODE_BATTLE_TALK_WAIT);
}

void BattleMain(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  g_GameState.AddBattleFrame();

  pDevice->BeginScene();
  pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  TuneCamera();
  PlaceCamera(pDevice);
  SetProjection(pDevice);
  RenderOffscreen(pDevice);

  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  if (g_App.m_nFadeState == FADE_IN) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN);
  } else if (g_App.m_nFadeState == FADE_IN_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_IN_TILES);
  }
  if (KeyFresh(DIK_SPACE)) g_AvgText.SetAvpMove(AVP_END);
  RunConversationModes();
  if (KeyFresh(DIK_ESCAPE)) LeaveBattle(TitleLoad, MODE_NONE);
  if (g_GameState.GetMyType() == 0) {
    g_AvgText.Draw();
  } else {
    g_AvgText.DrawSwapped();
  }
  RunHitPointKeys();
  RunResultModes();
  g_BattleLayout.Update(&g_BattleSprites);
  g_BattleLayout.Draw(&g_BattleSprites);
  if (g_BattleDebug) DrawDebugDisplay();

  if (g_App.m_nFadeState == FADE_OUT_TILES) {
    g_App.m_nFadeState = g_Fade.Run(FADE_OUT_TILES);
    if (g_App.m_nFadeState == FADE_DONE_OUT) {
      g_App.m_pfnScene = BattleExit;
      g_Fade.Run(FADE_HOLD);
      g_Direct3D.SetFogEnable(0);
    }
  }
  g_Direct3D.m_pSprite->End();
  pDevice->EndScene();
  if (FAILED(pDevice->Present(NULL, NULL, NULL, NULL))) pDevice->Reset(&g_Direct3D.m_d3dpp);
}

void BattleExit(void) {
  for (CStaticMesh& mesh : g_GameState.m_StageMesh) mesh.Release();
  // The copy left the target on stage 0, where the device would keep it.
  if (g_Direct3D.m_pDevice) g_Direct3D.m_pDevice->SetTexture(0, NULL);
  g_App.ReleaseRenderTargets();
  g_BattleLayout.Clear(&g_BattleSprites);
  g_GameState.m_Emitter.ClearList(&g_ParticleList);
  g_BulletManager.Clear(&g_BulletList);
  g_LaserManager.Clear(&g_LaserList);
  if (g_FighterList.m_pHead) {
    CBattleChara* p = g_FighterList.m_pHead->m_pNext;
    while (p->m_uKey != OBJLIST_TAIL_KEY) {
      CBattleChara* pNext = p->m_pNext;
      p->ReleaseController();
      if (p->m_pSkinMesh) p->m_pSkinMesh->Release();
      g_FighterList.Delete(p);
      p = pNext;
    }
  }
  g_GameState.m_pPlayer = NULL;
  g_GameState.m_pEnemy = NULL;
  // A model that loaded without a controller has no character to release it.
  g_PlayerModel.Release();
  g_EnemyModel.Release();
  ReleaseTextureSlots(g_App.m_ppTexture);
  ReleaseTextureSlots(g_App.m_ppEffectTexture);
  // Loaded again by the next battle: released here, so that neither a retry
  // nor the way back to the title keeps a second copy.
  if (g_App.m_ppBattleTexture) {
    for (int i = 0; i < 3; i++) SafeRelease(g_App.m_ppBattleTexture[kHudFirstSlot + i]);
  }
  g_GameState.m_HitMesh.Release();
  for (COBB& box : g_HitBoxes) SafeRelease(box.m_pBoxMesh);
  g_TrailFrames.Init();
  g_Sound.StopAll();
  g_App.m_pfnScene = g_App.m_pfnNextScene;
}
