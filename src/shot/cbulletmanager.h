// The passes over the battle's bullet list, and the spawners that fill it.
// The manager holds no bullets: every method works on the list it is given.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"
#include "shot/cbullet.h"

class CGameState;

// The opponent's attack patterns (ids 1, 8 and 23 create nothing).
enum EnemyPattern {
  ESHOT_AIM = 0,
  ESHOT_FAN6 = 2,
  ESHOT_SPRAY = 3,
  ESHOT_BEAM_RING = 4,
  ESHOT_EMITTER_RING = 5,
  ESHOT_TWIN = 6,
  ESHOT_NINE = 7,
  ESHOT_NONE = 8,
  ESHOT_LASER = 9,
  ESHOT_BEAM_STORM = 10,
  ESHOT_HOMING_LASER = 11,
  ESHOT_RING = 12,
  ESHOT_HOMING = 13,
  ESHOT_BEAM_STORM2 = 14,
  ESHOT_DOUBLE_RING = 15,
  ESHOT_AIMED_RING = 16,
  ESHOT_WALL_RING = 17,
  ESHOT_LASER_RING20 = 18,
  ESHOT_SPIN_LASERS = 19,
  ESHOT_LASER_RING10 = 20,
  ESHOT_SPIN_LASER = 21,
  ESHOT_SPIRAL_LASERS = 22,
  ESHOT_UNDEFINED = 23,
};

// The player side's attack patterns (any other id creates nothing).
enum PlayerPattern {
  SHOT_STRAIGHT = 0,
  SHOT_FAN3 = 2,
  SHOT_SIX = 3,
  SHOT_SINGLE = 4,
  SHOT_RING = 5,
  SHOT_BEAM_BURST = 6,
  SHOT_HAND_BEAMS = 7,
  SHOT_SPLIT = 8,
  SHOT_BEAM_BURST2 = 9,
  SHOT_SPLIT2 = 10,
  SHOT_RIBBON_PLAYER = 999,
  SHOT_RIBBON_ENEMY = 1000,
};

// The battle's short-lived effects (any other id creates nothing).
enum EffectId {
  EFFECT_ENEMY_HIT = 0,
  EFFECT_HIT = 1,
  EFFECT_BIG_HIT = 2,
  EFFECT_RED_HIT = 3,
  EFFECT_LASER_HIT = 4,
  EFFECT_POWER_UP = 5,
  EFFECT_EXPLOSION = 6,
  EFFECT_DASH_UP = 1000,
  EFFECT_DASH_DOWN = 1001,
  EFFECT_DASH_LEFT = 1002,
  EFFECT_DASH_RIGHT = 1003,
  EFFECT_STEP = 1004,
  EFFECT_SPARK = 1005,
  EFFECT_FLASH = 1006,
};

class CBulletManager {
 public:
  CBulletManager() {}
  ~CBulletManager() {}

  // Runs every procedure once; frees the finished and the strayed bullets.
  void Update(CBulletList* pList);
  // Draws the bullets on screen, in list order (newest first).
  void Draw(CBulletList* pList);
  void Clear(CBulletList* pList);

  // The player's weapons from the key states of its control, once per
  // battle frame; every pattern fires at the player's m_matOld.
  void UpdatePlayerWeapons(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                           CGameState* pOwner);
  // The spawners: they keep no state and create nothing for an id without
  // a branch.
  void FirePattern(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                   CGameState* pOwner, int nPattern);
  void FireEnemyPattern(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                        CGameState* pOwner, int nPattern);
  void SpawnEffect(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                   CGameState* pOwner, int nEffect);

  int m_nDrawCount = 0;  // drawn by the last Draw
  int m_nCount = 0;      // alive after the last Update
};

extern CBulletManager g_BulletManager;
extern CBulletList g_BulletList;
