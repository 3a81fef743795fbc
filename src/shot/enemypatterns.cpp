// The opponent's attack patterns: the dispatch, and the volleys and rings
// of free shots. The patterns of attached bullets and of lasers are in
// enemybeampatterns.cpp and enemylaserpatterns.cpp.
#include "shot/enemypatterns.h"

#include <stdlib.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirectsound.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/spawnhelpers.h"

namespace {

const char kRightHand[] = "HandEnd_Right_Joint";
const char kLeftHand[] = "HandEnd_Left_Joint";
const int kTeam = 1;
const D3DCOLOR kFaint = 0x64FFFFFF;
const D3DCOLOR kBright = 0xE6FFFFFF;

ShotSpec EnemyShot(BulletProc pfn, int nTexture, float fSpeed, float fAccel, float fFloor, int nDamage,
                   float fHitRadius, float fAngY, float fSize, D3DCOLOR Color) {
  return ShotSpec{pfn, Tex2D(nTexture), fSpeed, fAccel, fFloor, nDamage, 1,
                  400, fHitRadius,      fAngY,  0.0f,   fSize,  Color};
}

// Refreshed once per shot and not used.
void TouchPlayerHand(CGameState* pState) {
  if (CBattleChara* pPlayer = StatePlayer(pState)) RefreshHandMatrix(pPlayer, kRightHand);
}

// A series of shots placed RotationY(a) x source.
void Ring(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, const ShotSpec& s, int nFrom,
          int nTo, int nStep, bool bTouchHand) {
  for (int a = nFrom; a < nTo; a += nStep) {
    if (bTouchHand) TouchPlayerHand(pState);
    if (!CreateShot(pList, pState, kTeam, s, MatRotY((float)a) * source)) return;
  }
}

// From the opponent's left hand: nothing without its model.
void FromLeftHand(CBulletList* pList, CGameState* pState, int nShots, bool bRising) {
  CBattleChara* pEnemy = StateEnemy(pState);
  if (!pEnemy) return;
  for (int i = 0; i < nShots; i++) {
    if (!RefreshHandMatrix(pEnemy, kLeftHand)) return;
    const ShotSpec s = bRising ? EnemyShot(MoveAccel, 21, 0.006f, (float)(i + 1) * 0.0009f,
                                           (float)(i + 1) * 0.1f, 5, 0.5f, 0.0f, 2.0f, kFaint)
                               : EnemyShot(MoveAccel, 21, 0.01f, 0.02f, 0.6f, 5, 0.5f, 0.0f, 2.0f, kFaint);
    if (!CreateShot(pList, pState, kTeam, s, pEnemy->m_matHand)) return;
  }
}

// A shot in a random direction within 90 degrees of the source's, turned a
// degree toward the player, homing on the point 100 ahead. Random draws:
// texture, acceleration, floor, direction.
void Homing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, BulletProc pfn, int nDamage,
            int bHitCheck, float fHitRadius, float fSize) {
  CBattleChara* pPlayer = StatePlayer(pState);
  if (!pPlayer) return;
  IDirect3DTexture9* pTexture = Tex2D(2 + rand() % 4);
  const float fAccel = (float)(1 + rand() % 4) * 0.0009f;
  const float fFloor = (float)(1 + rand() % 4) * 0.1f;
  const float fDirection = (float)(rand() % 181 - 90);
  const ShotSpec s = {pfn, pTexture,   0.006f, fAccel, fFloor, nDamage,   bHitCheck,
                      400, fHitRadius, 0.6f,   0.0f,   fSize,  SHOT_WHITE};
  CBullet* p = CreateShot(pList, pState, kTeam, s, MatRotY(fDirection) * source);
  if (!p) return;
  D3DXVECTOR3 vPlayer;
  pPlayer->GetPosition(&vPlayer);
  p->TurnToward(&vPlayer, 1.0f, 360.0f);
  const D3DXMATRIX matAhead = MatTrans(0.0f, 0.0f, 100.0f) * p->m_matWorld;
  p->SetTarget(matAhead._41, matAhead._42, matAhead._43);
}

// Two rings curling opposite ways, the first made whole before the second.
void DoubleRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  const struct {
    int nTexture;
    float fAngY;
  } rings[] = {{20, 0.4f}, {21, -0.4f}};
  for (const auto& r : rings) {
    ShotSpec s = EnemyShot(MoveAccel, r.nTexture, 0.01f, 0.02f, 0.21f, 5, 0.5f, r.fAngY, 1.5f, kBright);
    s.fAngZ = 0.001f;
    for (int a = 0; a < 360; a += 13) {
      if (!CreateShot(pList, pState, kTeam, s, MatRotY((float)a) * source)) return;
    }
  }
}

// 28 shots that turn, at frame 20, to the point a fifth of the way from
// the player to the opponent, fixed now.
void AimedRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  CBattleChara* pPlayer = StatePlayer(pState);
  CBattleChara* pEnemy = StateEnemy(pState);
  if (!pPlayer || !pEnemy) return;
  const ShotSpec s = EnemyShot(MoveAimed, 20, 0.01f, 0.001f, 0.21f, 5, 0.5f, 0.0f, 1.0f, kBright);
  for (int a = 0; a < 360; a += 13) {
    CBullet* p = CreateShot(pList, pState, kTeam, s, MatRotY((float)a) * source);
    if (!p) return;
    D3DXVECTOR3 vPlayer, vEnemy, vTarget;
    pPlayer->GetPosition(&vPlayer);
    pEnemy->GetPosition(&vEnemy);
    D3DXVec3Lerp(&vTarget, &vPlayer, &vEnemy, 0.2f);
    p->SetTarget(vTarget.x, vTarget.y, vTarget.z);
  }
}

}  // namespace

void CBulletManager::FireEnemyPattern(CBulletList* pBulletList, CLaserList* pLaserList,
                                      const D3DXMATRIX* pSource, CGameState* pOwner, int nPattern) {
  if (!pSource || !pOwner) return;
  const D3DXMATRIX& source = *pSource;
  switch (nPattern) {
    case ESHOT_AIM:
      TouchPlayerHand(pOwner);
      CreateShot(pBulletList, pOwner, kTeam,
                 EnemyShot(MoveAccel, 20, 0.01f, 0.02f, 0.6f, 30, 0.5f, 0.0f, 2.0f, SHOT_WHITE), source);
      break;
    case ESHOT_FAN6:
      Ring(pBulletList, source, pOwner,
           EnemyShot(MoveAccel, 20, 0.01f, 0.02f, 0.5f, 5, 0.5f, 0.0f, 2.0f, 0xF4FFFFFF), -30, 30, 10, true);
      break;
    case ESHOT_SPRAY:
      Homing(pBulletList, source, pOwner, MoveHomingSplit, 5, 1, 0.5f, 1.0f);
      break;
    case ESHOT_BEAM_RING:
      FireBeamRing(pBulletList, source, pOwner);
      break;
    case ESHOT_EMITTER_RING:
      FireEmitterRing(pBulletList, source, pOwner);
      break;
    case ESHOT_TWIN:
      FromLeftHand(pBulletList, pOwner, 2, false);
      break;
    case ESHOT_NINE:
      FromLeftHand(pBulletList, pOwner, 9, true);
      break;
    case ESHOT_LASER:
      FireHandLaser(pLaserList, pOwner);
      break;
    case ESHOT_BEAM_STORM:
      FireBeamStorm(pBulletList, source, pOwner);
      break;
    case ESHOT_HOMING_LASER:
      FireEnemyHomingLaser(pLaserList, source, pOwner);
      break;
    case ESHOT_RING:
      g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
      Ring(pBulletList, source, pOwner,
           EnemyShot(MoveStraight, 23, 0.01f, 0.02f, 0.05f, 5, 0.5f, 0.6f, 2.0f, SHOT_WHITE), 0, 360, 72,
           true);
      break;
    case ESHOT_HOMING:
      // A decoy: it never hits.
      Homing(pBulletList, source, pOwner, MoveHoming, 1, 0, 0.0f, 0.3f);
      break;
    case ESHOT_BEAM_STORM2:
      FireBeamStorm2(pBulletList, source, pOwner);
      break;
    case ESHOT_DOUBLE_RING:
      DoubleRing(pBulletList, source, pOwner);
      break;
    case ESHOT_AIMED_RING:
      AimedRing(pBulletList, source, pOwner);
      break;
    case ESHOT_WALL_RING:
      Ring(pBulletList, source, pOwner,
           EnemyShot(MoveCurveToWall, 46, 0.01f, 0.002f, 0.1f, 5, 3.5f, 0.0f, 9.0f, kBright), 0, 360, 36,
           false);
      break;
    case ESHOT_LASER_RING20:
      FireLaserRing(pLaserList, source, pOwner, 20);
      break;
    case ESHOT_SPIN_LASERS:
      FireSpinLasers(pLaserList, source, pOwner);
      break;
    case ESHOT_LASER_RING10:
      FireLaserRing(pLaserList, source, pOwner, 10);
      break;
    case ESHOT_SPIN_LASER:
      FireSpinLaser(pLaserList, source, pOwner);
      break;
    case ESHOT_SPIRAL_LASERS:
      FireSpiralLasers(pLaserList, source, pOwner);
      break;
    default:
      // 1, ESHOT_NONE, ESHOT_UNDEFINED and every other id: nothing.
      break;
  }
}
