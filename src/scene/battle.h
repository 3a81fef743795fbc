// The battle scene.
#pragma once

void BattleLoad(void);
void BattleInit(void);
void BattleMain(void);
void BattleExit(void);
