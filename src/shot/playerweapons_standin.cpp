// STAND-IN for the player's weapon control, until it is built: the keys
// fire nothing.
#include "shot/cbulletmanager.h"

void CBulletManager::UpdatePlayerWeapons(CBulletList*, CLaserList*, const D3DXMATRIX*, CGameState*) {}
