// The setting scene: character type, shot mode and level.
#pragma once

#include "lib/cskinmesh.h"

class CBattleChara;

void SettingLoad(void);
void SettingInit(void);
void SettingMain(void);
void SettingExit(void);

// The demo characters' behaviours: A stands for character type 1, B for
// type 0; the chosen one steps forward, the other stands aside.
int SettingDemoMoveA(CBattleChara* p);
int SettingDemoMoveB(CBattleChara* p);

// The demo characters' models: "Chara2.x" (A) and "Chara3.x" (B).
extern CSkinMesh g_SettingModel1;
extern CSkinMesh g_SettingModel2;
// The debug free camera, as the title's.
extern int g_SettingFreeCamera;
extern int g_SettingShiftLatch;
extern float g_SettingYaw;
extern float g_SettingPitch;
