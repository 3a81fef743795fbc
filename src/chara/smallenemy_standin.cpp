// STAND-IN for the small enemies, until they are built: nothing in the game
// creates one, so the list stays empty and its draw pass has nothing to do.
#include "chara/csmallenemy.h"

CEnemyList g_EnemyList;
CEnemyManager g_EnemyManager;

void CEnemyManager::AnimateAndDraw(CEnemyList*, const D3DXMATRIX*, const D3DXMATRIX*, const D3DXVECTOR4*) {}
