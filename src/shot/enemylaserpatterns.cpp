// The opponent's laser patterns: ribbons of light from its hand or around
// it, in rings, spinning chevrons and spirals. The laser pass moves them
// with the procedures of laserprocs.h.
#include <stdlib.h>

#include <cmath>

#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "shot/enemypatterns.h"
#include "shot/laserprocs.h"
#include "shot/spawnhelpers.h"

namespace {

const char kLeftHand[] = "HandEnd_Left_Joint";
const int kTeam = 1;
const D3DCOLOR kRed = 0xFFFF6464;
const float kSpiralStartHeight = 50.0f;

LaserSpec EnemyLaser(int nMaxPoint, IDirect3DTexture9* pTexture, LaserProc pfn, float fWidth, float fSpeed,
                     float fAccel, float fMaxSpeed, float fHitRadius, float fTurn, D3DCOLOR Color) {
  return LaserSpec{nMaxPoint,  pTexture, pfn,   fWidth, fSpeed, fAccel, fMaxSpeed,
                   fHitRadius, 900,      kTeam, 1,      fTurn,  Color};
}

// One of the four laser textures, 2-D 7 to 10.
IDirect3DTexture9* RandomLaserTexture() { return Tex2D(7 + rand() % 4); }

// A turn about the laser's own y axis, -1 up to +1 degree.
void RandomYaw(CLaser* p) { p->m_matWorld = MatRotY(2.0f * (float)rand() / 32768.0f - 1.0f) * p->m_matWorld; }

// The trail starts where the laser is applied.
void StartHere(CLaser* p) {
  p->SetWorld(g_Direct3D.m_pDevice);
  const D3DXVECTOR3 vStart = PositionOf(p->m_matOld);
  p->AddPoint(&vStart);
}

void TurnToPlayer(CLaser* p, CBattleChara* pPlayer, float fMaxDegrees) {
  D3DXVECTOR3 vPlayer;
  pPlayer->GetPosition(&vPlayer);
  p->TurnToward(&vPlayer, fMaxDegrees, 360.0f);
}

// Placed at matPlace, its trail started there.
CLaser* LaserAt(CLaserList* pList, CGameState* pState, const LaserSpec& s, const D3DXMATRIX& matPlace) {
  CLaser* p = CreateLaser(pList, pState, s);
  if (!p) return nullptr;
  p->m_matWorld = matPlace;
  StartHere(p);
  SetLaserUv(p);
  return p;
}

}  // namespace

void FireHandLaser(CLaserList* pList, CGameState* pState) {
  CBattleChara* pEnemy = StateEnemy(pState);
  CBattleChara* pPlayer = StatePlayer(pState);
  // No hand without the opponent's model, no aim without the player.
  if (!pEnemy || !pEnemy->m_pSkinMesh || !pPlayer) return;
  CLaser* p = CreateLaser(pList, pState,
                          EnemyLaser(30, RandomLaserTexture(), EnemyLaserMove, 0.6f, 0.05f, 0.005f, 3.0f,
                                     1.0f, 0.0f, SHOT_WHITE));
  if (!p) return;
  RefreshHandMatrix(pEnemy, kLeftHand);
  p->m_matWorld = pEnemy->m_matHand;
  p->m_bChase = 0;
  RandomYaw(p);
  // The trail starts at the hand itself, not where the yaw put the laser.
  D3DXMATRIX matHand;
  pEnemy->GetHandMatrix(&matHand);
  const D3DXVECTOR3 vHand = PositionOf(matHand);
  p->AddPoint(&vHand);
  TurnToPlayer(p, pPlayer, 10.0f);
  SetLaserUv(p);
}

void FireEnemyHomingLaser(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState) {
  CBattleChara* pPlayer = StatePlayer(pState);
  if (!pPlayer) return;
  g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
  CLaser* p = CreateLaser(pList, pState,
                          EnemyLaser(30, RandomLaserTexture(), EnemyLaserMove, 0.8f, 0.05f, -0.005f, 3.0f,
                                     1.0f, 0.0f, SHOT_WHITE));
  if (!p) return;
  p->m_matWorld = source;
  RandomYaw(p);
  StartHere(p);
  TurnToPlayer(p, pPlayer, 100.0f);
  SetLaserUv(p);
}

void FireLaserRing(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState, int nCount) {
  const LaserSpec s = EnemyLaser(30, Tex2D(17), StraightLaserMove, 0.6f, 0.5f, 0.01f, 0.1f, 1.0f, 0.0f, kRed);
  const int nStep = 360 / nCount;
  for (int a = 0; a < 360; a += nStep) {
    if (!LaserAt(pList, pState, s, MatRotY((float)a) * source)) return;
  }
}

void FireSpinLasers(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState) {
  const LaserSpec s = EnemyLaser(10, Tex2D(44), SpinLaserMove, 0.2f, 0.01f, 0.006f, 0.2f, 0.25f, 0.0f, kRed);
  // Each direction's nine fly parallel, a chevron pointing along it: the
  // middle one 0.5 ahead, the outer ones 4 to the side and 3.5 behind.
  for (float a = 0.0f; a < 360.0f; a += 18.0f) {
    for (float b = -40.0f; b < 50.0f; b += 10.0f) {
      const D3DXMATRIX matPlace = MatTrans(b * 0.1f, 0.0f, 0.5f - std::fabs(b) * 0.1f) * MatRotY(a) * source;
      if (!LaserAt(pList, pState, s, matPlace)) return;
    }
  }
}

void FireSpinLaser(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState) {
  LaserAt(pList, pState, EnemyLaser(10, Tex2D(6), SpinLaserMove, 0.6f, 0.1f, 0.1f, 0.9f, 1.0f, 0.0f, kRed),
          source);
}

void FireSpiralLasers(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState) {
  const struct {
    int nTexture;
    float fTurn;
  } rings[] = {{48, 2.5f}, {49, -2.5f}};
  for (const auto& r : rings) {
    const LaserSpec s =
        EnemyLaser(10, Tex2D(r.nTexture), SpiralLaserMove, 0.6f, 0.5f, 0.01f, -0.4f, 1.0f, r.fTurn, kRed);
    for (int a = 0; a <= 324; a += 36) {
      CLaser* p = CreateLaser(pList, pState, s);
      if (!p) return;
      p->m_matWorld = MatRotY((float)a) * source;
      // The trail's first point hangs high above the start, so the ribbon
      // first reaches down from the sky.
      p->SetWorld(g_Direct3D.m_pDevice);
      p->m_matOld._42 = kSpiralStartHeight;
      const D3DXVECTOR3 vStart = PositionOf(p->m_matOld);
      p->AddPoint(&vStart);
      p->m_matOld._42 = 0.0f;
      SetLaserUv(p);
    }
  }
}
