// STAND-IN for the player's weapon control and attack patterns, until they
// are built: the keys fire nothing and every pattern id creates nothing.
#include "shot/cbulletmanager.h"

void CBulletManager::UpdatePlayerWeapons(CBulletList*, CLaserList*, const D3DXMATRIX*, CGameState*) {}

void CBulletManager::FirePattern(CBulletList*, CLaserList*, const D3DXMATRIX*, CGameState*, int) {}
