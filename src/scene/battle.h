// The battle scene: its four steps, the objects its load and init steps
// fill, and the variables its frame, logic and draw pass share.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/cobb.h"
#include "lib/cskinmesh.h"
#include "objects/cobjectlist.h"

enum {
  HIT_BOX_COUNT = 10,
  HIT_BOX_WEAPON = 0,  // follows the player's hit object
  HIT_BOX_BODY = 1,    // follows the opponent's
};

void BattleLoad(void);
void BattleInit(void);
void BattleMain(void);
void BattleExit(void);

class CBattleChara;

// The opponent: the fighter list's second element; null without one.
CBattleChara* BattleOpponent(void);

// The copy of the off-screen target's top-left 800 x 600 to the current
// render target, texel for pixel, as one pre-transformed quad.
void CopyBattleTarget(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTexture);

extern CSkinMesh g_PlayerModel;
extern CSkinMesh g_EnemyModel;
// Entries 0 to 2 are sized from the hit mesh; 0 and 1 take part in the
// melee test.
extern COBB g_HitBoxes[HIT_BOX_COUNT];
// Exactly nine frames during a battle: with the head sentinel they take the
// ten entries of the weapon trail's history.
extern CTrailFrameList g_TrailFrames;

extern float g_BattleFov;  // vertical, degrees
// Debug cameras: the free camera and its angles (degrees), and the chase
// (0) or top-down (1) camera. They outlast a battle.
extern int g_FreeCamera;
extern int g_CameraMode;
extern float g_BattleYaw;
extern float g_BattlePitch;
extern D3DXMATRIX g_matFreeCameraRot;
// Divisors of the chase camera's distance terms, tuned by debug keys.
extern float g_CamX;
extern float g_CamY;
extern float g_CamZ;
// 1 while the conversation runs: only the player's control moves then.
extern int g_BattleStep;
// Nonzero shows the debug display; nothing in the game sets it.
extern int g_BattleDebug;
