// The battle's 3-D draw pass: characters, hand items, the ring, particles,
// the weapon trail, bullets and lasers, each with its render states; then
// the melee test, which needs the hand matrices posed in this frame.
#include "scene/battledraw.h"

#include <dinput.h>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "chara/cenemymanager.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

D3DXVECTOR4 g_vCharaLight(30.0f, 40.0f, -50.0f, 0.0f);
int g_DebugAnimeSet = 0;
float g_DebugAnimeSpeed = 1.0f;

namespace {

const int kRingObject = 1;
const int kTrailHandObject = 4;
const float kMeleeReach = 6.5f;

// The frames of its action in which each melee attack can land.
struct MeleeWindow {
  int nKind;
  DWORD dwFirst, dwLast;  // of the player's action wait, both included
};
const MeleeWindow kMeleeWindows[] = {
    {ATTACK_LIGHT1, 11, 32},
    {ATTACK_LIGHT2, 11, 52},
    {ATTACK_HEAVY, 11, 32},
};

bool InMeleeWindow(CBattleChara* pPlayer) {
  const DWORD dwWait = pPlayer->GetActionWait();
  for (const MeleeWindow& w : kMeleeWindows) {
    if (pPlayer->GetAttckFalg() == w.nKind && dwWait >= w.dwFirst && dwWait <= w.dwLast) return true;
  }
  return false;
}

float Distance(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  const D3DXVECTOR3 v(a._41 - b._41, a._42 - b._42, a._43 - b._43);
  return D3DXVec3Length(&v);
}

// The weapon box rides on the item in the player's right hand.
void PlaceWeaponBox(IDirect3DDevice9* pDevice, CBattleChara* pPlayer) {
  CObject3D& hit = pPlayer->m_HitObject;
  hit.SetIdentity();
  // A model without the bone keeps the hand matrix it had.
  if (pPlayer->m_pSkinMesh) {
    pPlayer->m_pSkinMesh->FindBoneMatrix(pPlayer->m_pszHandBone, pPlayer->m_pSkinMesh->m_pFrameRoot,
                                         &pPlayer->m_matHand);
  }
  hit.Scale(0.002f, 0.02f, 0.0009f);
  hit.RotateX(270.0f);
  hit.TranslateWorld(0.0f, 0.0f, 2.8f);
  hit.m_matWorld = hit.m_matWorld * pPlayer->m_matHand;
  hit.SetWorld(pDevice);
  g_HitBoxes[HIT_BOX_WEAPON].Update(&hit.m_matOld);
}

void TestMelee(IDirect3DDevice9* pDevice) {
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  if (!pPlayer) return;
  PlaceWeaponBox(pDevice, pPlayer);

  CBattleChara* pEnemy = BattleOpponent();
  if (!pEnemy || pEnemy == pPlayer) return;
  if (pEnemy->GetHitWait() > 0) {
    pEnemy->SetMeleeHit(0);
    return;
  }
  if (InMeleeWindow(pPlayer) && Distance(pPlayer->m_matWorld, pEnemy->m_matWorld) < kMeleeReach) {
    CObject3D& body = pEnemy->m_HitObject;
    body.SetIdentity();
    body.Scale(0.05f, 1.004f, 0.05f);
    body.Translate(0.0f, 0.0f, 0.0f);
    body.m_matWorld = body.m_matWorld * pEnemy->m_matWorld;
    body.SetWorld(pDevice);
    g_HitBoxes[HIT_BOX_BODY].Update(&body.m_matWorld);
    pEnemy->SetMeleeHit(g_HitBoxes[HIT_BOX_BODY].Intersects(&g_HitBoxes[HIT_BOX_WEAPON]));
  }
  if (pEnemy->GetMeleeHit() != 1) return;
  const int nKind = pPlayer->GetAttckFalg();
  if (nKind != ATTACK_LIGHT1 && nKind != ATTACK_LIGHT2 && nKind != ATTACK_HEAVY) return;

  // The knock-back pushes the opponent along the player's facing.
  pEnemy->m_matHit = pPlayer->m_matWorld;
  pEnemy->m_matHit._42 = 0.0f;
  g_BulletManager.SpawnEffect(&g_BulletList, &g_LaserList, &pEnemy->m_matWorld, &g_GameState, EFFECT_BIG_HIT);
  g_Sound.Play(SE_HIT2, VOLGROUP_SE, 0);
  g_Sound.Play(SE_DAMAGE1, VOLGROUP_SE, 0);
  pEnemy->SetHitEnable(0);
  pPlayer->SetAttckFalg(ATTACK_NONE);
  pEnemy->SetMeleeHit(0);
  if (nKind == ATTACK_HEAVY) {
    pEnemy->SetDamCnt(80);
    pEnemy->SetHP(pEnemy->GetHP() - (g_GameState.GetShotMode() == 0 ? 50 : 10));
    pEnemy->SetHitWait(60);
  } else {
    // Hit wait 0: the next light swing may land as soon as the fighter pass
    // gives the hit enable back.
    pEnemy->SetHP(pEnemy->GetHP() - 1);
    pEnemy->SetHitWait(0);
  }
}

void RetimeDebugAnime(CBattleChara* pPlayer) {
  pPlayer->ChangeAnimationSpeed(g_DebugAnimeSet, 0.01f, 0.025f, g_DebugAnimeSpeed);
}

void RunAnimeDebugKeys(CBattleChara* pPlayer) {
  if (KeyFresh(DIK_F3)) {
    g_DebugAnimeSpeed += 0.01f;
    RetimeDebugAnime(pPlayer);
  }
  if (KeyFresh(DIK_F4)) {
    g_DebugAnimeSpeed -= 0.01f;
    RetimeDebugAnime(pPlayer);
  }
  if (KeyFresh(DIK_F5)) {
    g_DebugAnimeSpeed *= -1.0f;
    RetimeDebugAnime(pPlayer);
  }
  if (KeyFresh(DIK_F2) && pPlayer->m_pAnimController) {
    g_DebugAnimeSet++;
    if (g_DebugAnimeSet > (int)pPlayer->m_pAnimController->GetMaxNumAnimationSets() - 1) g_DebugAnimeSet = 0;
    pPlayer->UnkeyTracks();
    g_DebugAnimeSpeed = 0.5f;
    pPlayer->ChangeAnimation(g_DebugAnimeSet, 0.02f, 0.5f);
  }
}

}  // namespace

void DrawBattleCharacters(void) {
  g_GameState.m_nCharaCount = 0;
  g_FighterManager.AnimateAndDraw(&g_FighterList, &g_Camera.m_matView, &g_GameState.m_matProj,
                                  &g_vCharaLight);
  g_GameState.m_nEnemyCount = 0;
  g_EnemyManager.AnimateAndDraw(&g_EnemyList, &g_Camera.m_matView, &g_GameState.m_matProj, &g_vCharaLight);
  if (g_GameState.m_pPlayer) RunAnimeDebugKeys(g_GameState.m_pPlayer);
}

void DrawBattle(void) {
  IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
  CParticle& emitter = g_GameState.m_Emitter;
  DrawBattleCharacters();
  g_FighterManager.DrawHandItems(&g_FighterList, &g_Camera.m_matView, &g_GameState.m_matProj, &g_vCharaLight);

  g_Direct3D.SetAddBlend();
  CStageObject& ring = g_GameState.m_StageObj[kRingObject];
  ring.SetIdentity();
  const float fRingScale = ARENA_RADIUS / 50.0f;
  ring.Scale(fRingScale, fRingScale, fRingScale);
  ring.SetWorld(pDevice);
  ring.Draw(pDevice);

  g_Direct3D.SetFogEnable(0);
  g_Direct3D.SetLighting(0);
  g_Direct3D.SetZWriteEnable(0);
  emitter.DrawList(&g_ParticleList, PGROUP_MAIN);
  emitter.DrawList(&g_ParticleList, PGROUP_NOCULL);

  g_Direct3D.SetCullNone();
  if (CBattleChara* pPlayer = g_GameState.m_pPlayer) {
    pPlayer->UpdateWeaponTrail(&g_TrailFrames, &g_GameState.m_StageObj[kTrailHandObject]);
    pPlayer->DrawWeaponTrail(&g_TrailFrames);
  }
  g_Direct3D.SetCullCCW();

  g_BulletManager.Draw(&g_BulletList);
  g_LaserManager.Draw(&g_LaserList);
  g_Direct3D.SetCullCCW();

  // The HUD gauges: after the scene, still depth-tested.
  g_Direct3D.SetFogEnable(1);
  emitter.DrawList(&g_ParticleList, PGROUP_SUB);

  g_Direct3D.SetZWriteEnable(1);
  g_Direct3D.SetLighting(1);
  g_Direct3D.SetAlphaBlend();
  TestMelee(pDevice);

  if (g_GameState.GetMode() == MODE_BATTLE_START) emitter.DrawList(&g_ParticleList, PGROUP_BANNER);
}

void SetDigitRects(RECT* pRect, int nDigit) {
  static const LONG kRight[10] = {64, 128, 192, 256, 320, 384, 322, 512, 414, 640};
  if (!pRect || nDigit < 0 || nDigit > 9) return;
  SetRect(pRect, 32 * nDigit, 64, kRight[nDigit], 96);
}

void DrawFpsDigits(int nSlot) {
  ID3DXSprite* pSprite = g_Direct3D.m_pSprite;
  IDirect3DTexture9* pTexture = g_App.m_ppSystemTexture ? g_App.m_ppSystemTexture[nSlot] : NULL;
  if (!pSprite) return;
  const int nFps = g_App.m_nFps % 100;
  const int nDigits[2] = {nFps / 10, nFps % 10};
  const float fLeft[2] = {763.0f, 775.0f};
  const D3DXVECTOR3 vPos(0.0f, 0.0f, 0.0f);
  D3DXMATRIX mat;
  for (int i = 0; i < 2; i++) {
    RECT rect = {0, 0, 0, 0};
    SetDigitRects(&rect, nDigits[i]);
    D3DXMatrixTranslation(&mat, fLeft[i], 570.0f, 0.0f);
    pSprite->SetTransform(&mat);
    if (pTexture) pSprite->Draw(pTexture, &rect, NULL, &vPos, 0xFFFFFFFF);
  }
  D3DXMatrixTranslation(&mat, 0.0f, 0.0f, 0.0f);
  pSprite->SetTransform(&mat);
}
