// The battle logic of one frame: the player's control and weapons, the
// passes over bullets, lasers, characters and particles, the opponent
// pointer, and in the fight the hit tests.
#pragma once

void UpdateBattle(void);
