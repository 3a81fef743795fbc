// The setting scene: character type, shot mode and level.
#pragma once

void SettingLoad(void);
void SettingInit(void);
void SettingMain(void);
void SettingExit(void);
