// The passes over the small enemies of a list. The manager holds no
// enemies: every method works on the list it is given. The game runs only
// AnimateAndDraw; the others are debug tools that nothing calls.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"

class CGameState;
class CSkinMesh;
class CSmallEnemy;

// The behaviour of an enemy the debug creators make: it never asks to go.
int SmallEnemyStay(CSmallEnemy* pEnemy);

class CEnemyManager {
 public:
  CEnemyManager() {}
  ~CEnemyManager() {}

  // Poses and draws every active enemy, counting it in its owner's
  // m_nEnemyCount. An enemy without a model is counted and not drawn.
  void AnimateAndDraw(CEnemyList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                      const D3DXVECTOR4* pLight);

  // Debug. Each enemy's behaviour (nonzero removes it), then its hit wait,
  // walk and push-apart.
  void Update(CEnemyList* pList);
  // AnimateAndDraw for every enemy, active or not, counting none.
  void AnimateAndDrawAll(CEnemyList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                         const D3DXVECTOR4* pLight);
  // P held: the first enemy goes. O held: one model-less walking enemy
  // more each frame, at a random heading and place within 10 of the centre.
  void DebugSpawn(CEnemyList* pList, CSkinMesh* pUnused, CGameState* pState);
  // L held: the second enemy goes while the last draw counted more than
  // two (and at two or fewer nothing else happens). K held: Spawn.
  void DebugSpawnMesh(CEnemyList* pList, CSkinMesh* pModel, CGameState* pState);
  // One walking enemy showing pModel, with 10 hit points and the game
  // state's hit mesh, at a random heading and place within 24 of the centre.
  void Spawn(CEnemyList* pList, CSkinMesh* pModel, CGameState* pState);
};

extern CEnemyList g_EnemyList;
extern CEnemyManager g_EnemyManager;
