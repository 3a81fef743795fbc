// A laser, spark or hand ribbon, element of CLaserList, and the stateless
// manager of the laser passes. For now only the list links and the virtual
// destructor the list deletes it through; the ribbon trail base and the
// motion data come with the laser code.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"

class CGameState;

class CLaser {
 public:
  virtual ~CLaser() {}

  DWORD m_uKey = 0;
  CLaser* m_pNext = nullptr;
  CLaser* m_pPrev = nullptr;
};

class CLaserManager {
 public:
  // Moves every laser and frees the finished and the strayed.
  void Update(CLaserList* pList);
  // Draws the lasers on screen.
  void Draw(CLaserList* pList);
  void Clear(CLaserList* pList);
  // The player's special attack, once per battle frame before Update.
  void FireHomingLasers(CLaserList* pLaserList, CBulletList* pBulletList, const D3DXMATRIX* pSource,
                        CGameState* pOwner);

  int m_nDrawCount = 0;  // drawn by the last Draw
};

extern CLaserList g_LaserList;
extern CLaserManager g_LaserManager;
