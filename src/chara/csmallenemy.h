// A small enemy of the battle, element of CEnemyList, and the stateless
// manager of their passes. For now only its list links; the wanderer base
// and its hit state come with the enemy code.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"

class CSmallEnemy {
 public:
  DWORD m_uKey = 0;
  CSmallEnemy* m_pNext = nullptr;
  CSmallEnemy* m_pPrev = nullptr;
};

class CEnemyManager {
 public:
  // Poses and draws every active enemy, counting it in its owner's
  // m_nEnemyCount.
  void AnimateAndDraw(CEnemyList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                      const D3DXVECTOR4* pLight);
};

extern CEnemyList g_EnemyList;
extern CEnemyManager g_EnemyManager;
