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

class CBulletManager {
 public:
  CBulletManager() {}
  ~CBulletManager() {}

  // Runs every procedure once; frees the finished and the strayed bullets.
  void Update(CBulletList* pList);
  // Draws the bullets on screen, in list order (newest first).
  void Draw(CBulletList* pList);
  void Clear(CBulletList* pList);

  void FireEnemyPattern(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                        CGameState* pOwner, int nPattern);

  int m_nDrawCount = 0;  // drawn by the last Draw
  int m_nCount = 0;      // alive after the last Update
};

extern CBulletManager g_BulletManager;
extern CBulletList g_BulletList;
