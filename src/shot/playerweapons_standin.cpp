// STAND-IN for the player's attack patterns, until they are built: every
// pattern id creates nothing.
#include "shot/cbulletmanager.h"

void CBulletManager::FirePattern(CBulletList*, CLaserList*, const D3DXMATRIX*, CGameState*, int) {}
