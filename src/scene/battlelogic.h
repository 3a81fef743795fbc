// The battle logic of one frame: the player's control and weapons, the
// passes over bullets, lasers, characters and particles, the opponent
// pointer, in the fight the hit tests, and the debug cameras.
#pragma once

#include "objects/cobjectlist.h"

class CGameState;

void UpdateBattle(void);

// The fight's hit tests, in the order UpdateBattle runs them. Effects go
// into the state's lists; a bullet or laser hits only while its hit check
// is on and only what its team is not.
// Bullets against the characters: line bullets (beams) along their x axis,
// from where they were last applied; point bullets at their position.
void HitCharasWithBullets(CFighterList* pFighters, CBulletList* pBullets, CGameState* pState);
void HitCharasWithLasers(CFighterList* pFighters, CLaserList* pLasers, CGameState* pState);
// The small enemies: any shot with its hit check on hits a hittable enemy;
// a hit enemy is deleted, and no other is tested that frame.
void HitEnemiesWithBullets(CEnemyList* pEnemies, CBulletList* pBullets, CGameState* pState);
void HitEnemiesWithLasers(CEnemyList* pEnemies, CLaserList* pLasers, CGameState* pState);

// The last-seen state of the free camera's toggle key (Right Shift).
extern int g_BattleShiftLatch;
