// A small enemy of the battle, element of CEnemyList, and the stateless
// manager of their passes. For now its model base, the hit state the
// battle's hit tests read and write, and its list links; the wanderer
// base with its random walk comes with the enemy code.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/canimmodel.h"
#include "objects/cobjectlist.h"

class CSmallEnemy : public CAnimModel {
 public:
  int GetHP() { return m_nHP; }
  void SetHP(int n) { m_nHP = n; }
  void SetHittable(int b) { m_bHittable = b; }
  void SetHitWait(int n) { m_nHitWait = n; }
  int GetHitWait() { return m_nHitWait; }

  int m_nHP = 0;
  int m_bHittable = 0;  // 1: bullets and lasers may hit it
  int m_nHitWait = 0;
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
