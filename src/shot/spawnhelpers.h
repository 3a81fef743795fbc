// What the pattern and effect spawners of CBulletManager share: texture
// slots, random numbers, the characters of the game state, matrices, and
// the creation of the kinds of bullet that more than one spawner makes.
#pragma once

#include <windows.h>
#include <d3dx9.h>
#include <stdlib.h>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "objects/cobjectlist.h"
#include "shot/cbullet.h"
#include "shot/claser.h"
#include "shot/laserprocs.h"

// Every bullet and laser of the battle goes to the front of its list.
const DWORD SHOT_KEY = 1;
// Attached bullets move with their character: distance never frees them.
const float ATTACHED_RANGE = 10000.0f;
const D3DCOLOR SHOT_WHITE = 0xFFFFFFFF;

// A slot a missing file left empty gives no texture; so does a table that
// is not there.
inline IDirect3DTexture9* Tex2D(int n) { return g_App.m_ppTexture ? g_App.m_ppTexture[n] : nullptr; }
inline IDirect3DTexture9* TexEffect(int n) {
  return g_App.m_ppEffectTexture ? g_App.m_ppEffectTexture[n] : nullptr;
}

// rand() / 32767: 0 to 1.
inline float RandUnit() { return (float)rand() / 32767.0f; }
// rand() / 32768: 0 up to but not including 1.
inline float RandBelowOne() { return (float)rand() / 32768.0f; }

// Null for none, or once the character has left the fighter list.
inline CBattleChara* StatePlayer(CGameState* pState) {
  return pState ? LiveChara(pState->m_pPlayer) : nullptr;
}
inline CBattleChara* StateEnemy(CGameState* pState) { return pState ? LiveChara(pState->m_pEnemy) : nullptr; }

inline D3DXVECTOR3 PositionOf(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
inline D3DXMATRIX MatRotY(float fDegrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, fDegrees * 0.017453292f);
  return m;
}
inline D3DXMATRIX MatTrans(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// Null when the list cannot take one more.
inline CBullet* NewBullet(CBulletList* pList) { return pList ? pList->CreateBeforeEqual(SHOT_KEY) : nullptr; }
inline CLaser* NewLaser(CLaserList* pList) { return pList ? pList->CreateBeforeEqual(SHOT_KEY) : nullptr; }

// A free shot that faces the camera, blended additively.
struct ShotSpec {
  BulletProc pfnUpdate;
  IDirect3DTexture9* pTexture;
  float fSpeed;  // z of speed, acceleration and floor speed
  float fAccel;
  float fFloor;
  int nDamage;
  int bHitCheck;
  int nLife;
  float fHitRadius;
  float fAngY;
  float fAngZ;
  float fSize;  // side, and the length that makes it a point bullet
  D3DCOLOR Color;
};
// Placed at matPlace; null when the list is full.
CBullet* CreateShot(CBulletList* pList, CGameState* pState, int nTeam, const ShotSpec& s,
                    const D3DXMATRIX& matPlace);

// An emitter: a sparkle of 2-D 1 that circles its character and fires, and
// never hits. Its greatest size is one random draw. Left unplaced: its
// procedure attaches it.
CBullet* CreateEmitter(CBulletList* pList, CGameState* pState, BulletProc pfnUpdate, int nTeam,
                       const D3DXVECTOR3& vSpeed, float fAngY, int nLife, float fSize);

// A laser of the attack patterns, fields set in the order the lasers
// read them; placement and trail are the caller's.
struct LaserSpec {
  int nMaxPoint;
  IDirect3DTexture9* pTexture;
  LaserProc pfnUpdate;
  float fWidth;
  float fSpeed;
  float fAccel;
  float fMaxSpeed;
  float fHitRadius;
  int nLifeTime;
  int nTeam;
  int bHitCheck;
  float fTurn;
  D3DCOLOR Color;
};
CLaser* CreateLaser(CLaserList* pList, CGameState* pState, const LaserSpec& s);
// Trail edges u 0 and 1, v scales 1 and 1.
void SetLaserUv(CLaser* p);
