// A laser, spark or hand ribbon of the battle: a ribbon trail with motion
// and hit data and an update procedure, element of CLaserList. The
// spawners fill it and install the procedure (laserprocs.h); CLaserManager
// runs the passes.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "shot/cribbontrail.h"

class CLaser;
class CGameState;

// Called once per frame by the laser pass; 1 frees the laser, 0 keeps it.
typedef int (*LaserProc)(CLaser* pLaser);

class CLaser : public CRibbonTrail {
 public:
  CLaser() {}

  void SetLifeTime(int n) { m_nLifeTime = n; }
  int GetLifeTime() { return m_nLifeTime; }
  void SetHitRadius(float f) { m_fHitRadius = f; }
  float GetHitRadius() { return m_fHitRadius; }
  void SetAccel(float f) { m_fAccel = f; }
  float GetAccel() { return m_fAccel; }
  void SetMaxSpeed(float f) { m_fMaxSpeed = f; }
  float GetMaxSpeed() { return m_fMaxSpeed; }
  void SetTeam(int n) { m_nTeam = n; }
  int GetTeam() { return m_nTeam; }
  void SetHitCheck(int b) { m_bHitCheck = b; }
  void SetHoming(int b) { m_bHoming = b; }
  int GetHoming() { return m_bHoming; }
  void SetTurn(float f) { m_fTurn = f; }
  float GetTurn() { return m_fTurn; }

  CGameState* m_pOwner = nullptr;  // gives the procedures the player and the opponent
  DWORD m_uKey = 0;
  CLaser* m_pNext = nullptr;
  CLaser* m_pPrev = nullptr;
  LaserProc m_pfnUpdate = nullptr;
  int m_bHoming = 0;  // 1 while a homing laser may still turn to its target
  float m_fHitRadius = 0.0f;
  int m_nTeam = 0;        // 0 the player's side
  int m_nCount = 0;       // frames lived
  float m_fWidth = 0.0f;  // half-width of the band; shrinks at the end of life
  float m_fSpeed = 0.0f;  // along the laser's own z axis, per frame
  float m_fAccel = 0.0f;
  float m_fMaxSpeed = 0.0f;  // a limit, or for some procedures the speed to slow to
  D3DCOLOR m_dwColor = 0;    // handed to the trail's draw, which ignores it
  int m_bHitCheck = 0;       // tested against the characters while nonzero
  int m_nBlend = 0;          // 0 alpha, 1 additive, other values not drawn
  int m_bChase = 0;          // always 0; nothing acts on it
  float m_fTurn = 0.0f;      // degrees per frame
};
