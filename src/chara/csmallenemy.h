// A small enemy of the battle: a wanderer with hit points and hit timers,
// element of CEnemyList. The list g_EnemyList and the passes over it are
// in cenemymanager.h, included here for the battle.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "chara/cbattlechara.h"
#include "chara/ctrailframe.h"
#include "chara/cwanderer.h"
#include "lib/cobb.h"
#include "lib/cobject3d.h"
#include "lib/cstaticmesh.h"
#include "objects/cobjectlist.h"

class CGameState;
class CSmallEnemy;

// The behaviour run first by the debug update pass; nonzero removes the enemy.
typedef int (*EnemyProc)(CSmallEnemy* pEnemy);

class CSmallEnemy : public CWanderer {
 public:
  CSmallEnemy();
  ~CSmallEnemy() override {}

  int GetHP() { return m_nHP; }
  void SetHP(int n) { m_nHP = n; }
  void SetHittable(int b) { m_bHittable = b; }
  void SetHitWait(int n) { m_nHitWait = n; }
  int GetHitWait() { return m_nHitWait; }
  // Counts the wait down; hittable again on the frame it reaches 0 exactly,
  // so a wait already below 0 never gives it back.
  void UpdateHitWait();

  // Debug: when pEnemy is active, it and every other active enemy of the
  // list closer than 0.5 to it move apart along the line between them,
  // half the shortfall each.
  static void PushApart(CSmallEnemy* pEnemy, CEnemyList* pList);

  int m_nHP = 0;                   // the battle deletes the enemy below 0
  int m_bHittable = 0;             // 1: bullets and lasers may hit it
  int m_nHitWait = 0;              // frames until it may be hit again
  CGameState* m_pOwner = nullptr;  // where the draw pass counts the enemies
  DWORD m_uKey = 0;
  CSmallEnemy* m_pNext = nullptr;
  CSmallEnemy* m_pPrev = nullptr;
  EnemyProc m_pfnUpdate = nullptr;
  CObject3D m_HitObject;  // carrier of the hit box

  // Built and destroyed with the enemy, as in the battle character; unused.
  CTrailFrameList m_TrailFrameList;
  CTrailFrame m_aTrailFrame[TRAIL_HISTORY];
  D3DXMATRIXA16 m_matHand;
  CStaticMesh* m_pHitMesh = nullptr;  // the game state's hit mesh, not owned
  COBB m_Obb;
  D3DXVECTOR3 m_vHistory[CHARA_HISTORY] = {};
};

#include "chara/cenemymanager.h"
