// The player's weapon control: the keys start weapon slots of the player
// character, and each slot's frame counter decides in which frames it fires
// a player pattern. Besides: the aura sprites, the clear key, the keys that
// move slot 5's firing window and two keys that fire opponent patterns.
#include "shot/playerweapons.h"

#include <dinput.h>
#include <stdlib.h>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirectsound.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/laserprocs.h"

int g_Slot5Start = 50;
int g_Slot5End = 50;

namespace {

enum {
  SLOT_Z = 0,
  SLOT_X = 1,
  SLOT_C = 2,
  SLOT_D = 3,
  SLOT_R = 4,
  SLOT_A = 5,
};

const int kAuraTexture = 22;  // "Bullet/10_0344.png"

// Counts and bounds are compared as unsigned 32-bit numbers: a bound
// lowered below 0 lies above every count.
bool Between(unsigned uLow, int nCount, unsigned uHigh) {
  const unsigned u = (unsigned)nCount;
  return uLow < u && u < uHigh;
}

void StartSlot(CBattleChara* p, int nSlot, bool bTrigger) {
  if (!bTrigger || p->GetWeaponActive(nSlot)) return;
  p->SetWeaponUsed(nSlot, 1);
  p->SetWeaponCount(nSlot, 0);
  p->SetWeaponActive(nSlot, 1);
}

// The sprite that rises from the player and wanders off; it never hits.
void EmitAura(CBulletList* pList, CBattleChara* pPlayer, CGameState* pOwner) {
  RefreshHandMatrix(pPlayer, "HandEnd_Right_Joint");
  CBullet* p = pList->CreateBeforeEqual(1);
  if (!p) return;
  p->m_pfnUpdate = MoveAura;
  p->m_pTexture = g_App.m_ppTexture ? g_App.m_ppTexture[kAuraTexture] : nullptr;
  p->SetSpeed(0.0f, 0.0f, 0.07f);
  p->SetDamage(1);
  p->SetBlend(1);
  p->SetTeam(0);
  p->SetCount(0);
  p->SetBillboard(1);
  p->SetHitRadius(0.5f);
  p->SetHitCheck(0);
  p->m_pOwner = pOwner;
  p->SetLife(80 + rand() % 90);
  const float fSize = rand() / 32768.0f * 2.0f;
  p->SetSize(fSize);
  p->SetRectXY(fSize, fSize, 0xFFFFFFFF);
  p->m_matWorld = pPlayer->m_matOld;
  const D3DXVECTOR3 vUp(0.0f, 1000.0f, 0.0f);
  p->TurnToward(&vUp, 360.0f, 360.0f);
}

}  // namespace

void CBulletManager::UpdatePlayerWeapons(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX*,
                                         CGameState* pOwner) {
  if (!pBulletList || !pOwner) return;
  if (KeyHeld(DIK_N)) {
    g_Sound.Stop(SE_WARNING);
    Clear(pBulletList);
  }
  CBattleChara* pPlayer = LiveChara(pOwner->m_pPlayer);
  if (!pPlayer) return;
  // Every pattern leaves from where the player was last drawn.
  const D3DXMATRIX* pSource = &pPlayer->m_matOld;
  auto Fire = [&](int nPattern) { FirePattern(pBulletList, pLaserList, pSource, pOwner, nPattern); };
  auto Sound = [](int nSlot) { g_Sound.Play(nSlot, VOLGROUP_WEAPON, 0); };

  StartSlot(pPlayer, SLOT_Z, pPlayer->GetKey(PKEY_Z) == 1);
  StartSlot(pPlayer, SLOT_X, pPlayer->GetKey(PKEY_X) == 1);
  StartSlot(pPlayer, SLOT_C, KeyFresh(DIK_C));
  StartSlot(pPlayer, SLOT_D, KeyFresh(DIK_D));
  StartSlot(pPlayer, SLOT_R, KeyFresh(DIK_R));
  StartSlot(pPlayer, SLOT_A, KeyFresh(DIK_A));

  if (pPlayer->GetWeaponActive(SLOT_Z)) {
    const int n = pPlayer->AddWeaponCount(SLOT_Z);
    if (n <= 20 && n % 3 == 0) {
      Sound(SE_SHOT7);
      Fire(SHOT_FAN3);
    }
    if (n > 30) pPlayer->SetWeaponActive(SLOT_Z, 0);
  }

  if (KeyFresh(DIK_5)) g_Slot5Start++;
  if (KeyFresh(DIK_6)) g_Slot5Start--;
  if (KeyFresh(DIK_7)) g_Slot5End++;
  if (KeyFresh(DIK_8)) g_Slot5End--;

  if (pPlayer->GetWeaponActive(SLOT_A)) {
    const int n = pPlayer->AddWeaponCount(SLOT_A);
    if (pPlayer->GetAnimeCnt() == 0) {
      pPlayer->SetWeaponActive(SLOT_A, 0);
    } else if (Between(g_Slot5Start, n, g_Slot5End)) {
      Sound(SE_SHOT4);
      Fire(SHOT_SIX);
    }
  }

  if (pPlayer->GetWeaponActive(SLOT_X)) {
    const int n = pPlayer->AddWeaponCount(SLOT_X);
    if (pPlayer->GetAnimeCnt() == 0) {
      pPlayer->SetWeaponActive(SLOT_X, 0);
    } else if (Between(20, n, 30)) {
      Sound(SE_SHOT4);
      Fire(SHOT_SIX);
    } else if (Between(68, n, 88)) {
      Fire(SHOT_SIX);
      Sound(SE_SHOT4);
    } else if (Between(149, n, 177)) {
      Sound(SE_SHOT4);
      Fire(SHOT_SINGLE);
    }
  }

  // C and D fire once, in the frame of the press.
  const struct {
    int nSlot;
    int nPattern;
  } kOnce[] = {{SLOT_C, SHOT_BEAM_BURST}, {SLOT_D, SHOT_HAND_BEAMS}};
  for (const auto& once : kOnce) {
    if (!pPlayer->GetWeaponActive(once.nSlot)) continue;
    if (pPlayer->AddWeaponCount(once.nSlot) == 2) {
      pPlayer->SetWeaponActive(once.nSlot, 0);
    } else {
      Fire(once.nPattern);
    }
  }

  if (pPlayer->GetWeaponActive(SLOT_R)) {
    const int n = pPlayer->AddWeaponCount(SLOT_R);
    if (n <= 20 && pOwner->GetBattleFrame() % 5 == 0) {
      Fire(SHOT_BEAM_BURST2);
      g_Sound.Play(SE_BOMB2, VOLGROUP_SE, 0);
    }
    if (n == 30) pPlayer->SetWeaponActive(SLOT_R, 0);
  }

  if (g_App.m_nFrame % 5 == 0) EmitAura(pBulletList, pPlayer, pOwner);

  // Test keys: opponent patterns from where the opponent was last drawn.
  CBattleChara* pEnemy = LiveChara(pOwner->m_pEnemy);
  if (pEnemy && KeyHeld(DIK_B) && pOwner->GetBattleFrame() % 10 == 0) {
    FireEnemyPattern(pBulletList, pLaserList, &pEnemy->m_matOld, pOwner, ESHOT_SPIRAL_LASERS);
  }
  if (pEnemy && KeyFresh(DIK_M)) {
    FireEnemyPattern(pBulletList, pLaserList, &pEnemy->m_matOld, pOwner, ESHOT_AIMED_RING);
  }
}
