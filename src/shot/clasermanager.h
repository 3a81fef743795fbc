// The passes over the battle's laser list and the player's homing-laser
// attack. The manager holds no lasers: every method works on the list it
// is given.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"
#include "shot/claser.h"

class CGameState;

class CLaserManager {
 public:
  CLaserManager() {}
  ~CLaserManager() {}

  // Runs every procedure once; frees the finished lasers and those beyond
  // the arena's sphere.
  void Update(CLaserList* pList);
  // Applies every laser's matrix, and draws those on screen, in list order.
  void Draw(CLaserList* pList);
  void Clear(CLaserList* pList);
  // Each frame: with F held, every fifth frame, ten lasers and ten sparks
  // from the player's right hand; with N held, every laser goes. The
  // source matrix is not used.
  void FireHomingLasers(CLaserList* pLaserList, CBulletList* pBulletList, const D3DXMATRIX* pSource,
                        CGameState* pState);

  int m_nDrawCount = 0;  // drawn by the last Draw
};

// 1 when the laser lies farther than 100 from the world origin.
int IsOutOfArena(CLaser* p);
// Twenty lasers, each holding one point of a Hermite curve from the player
// to the opponent; nothing calls it.
void MakeHermiteLasers(CLaserList* pList, CGameState* pState);

extern CLaserManager g_LaserManager;
extern CLaserList g_LaserList;
