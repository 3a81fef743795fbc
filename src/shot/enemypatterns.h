// The opponent's patterns of attached bullets (spinners, beams, beam heads,
// emitters) and of lasers: branches of CBulletManager::FireEnemyPattern.
// Each creates its objects at once and keeps nothing; a full list ends the
// pattern where it stands. The attached ones need the opponent they hang on.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"

class CGameState;

// Ten spinners and two pairs of beam heads steering to the player.
void FireBeamRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState);
// Ten fading emitters around the opponent.
void FireEmitterRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState);
// The power-up burst: large spinners, a ring of spinners, and two sets of
// beams and emitters circling opposite ways.
void FireBeamStorm(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState);
void FireBeamStorm2(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState);

// One laser from the opponent's left hand, turned a little toward the player.
void FireHandLaser(CLaserList* pList, CGameState* pState);
// One laser from the source with a sound, turned well toward the player.
void FireEnemyHomingLaser(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState);
// nCount straight lasers spread evenly around the source.
void FireLaserRing(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState, int nCount);
// Twenty directions of nine lasers in a chevron.
void FireSpinLasers(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState);
void FireSpinLaser(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState);
// Two rings of ten lasers that spiral opposite ways.
void FireSpiralLasers(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState);
