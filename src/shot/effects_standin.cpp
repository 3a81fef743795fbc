// STAND-IN for the effect spawner, until it is built: every effect id
// creates nothing, as an id without a branch does.
#include "shot/cbulletmanager.h"

void CBulletManager::SpawnEffect(CBulletList*, CLaserList*, const D3DXMATRIX*, CGameState*, int) {}
