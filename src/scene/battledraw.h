// The battle's 3-D draw pass of one frame, with the melee test that needs
// the hand matrices the pass has just made current, and the digits of the
// debug display.
#pragma once

#include <windows.h>
#include <d3dx9.h>

void DrawBattle(void);
void DrawBattleCharacters(void);
// Two frames-per-second digits from that system texture slot, inside an
// open sprite batch.
void DrawFpsDigits(int nSlot);
// The glyph of digit 0 to 9; another digit leaves the rectangle alone.
void SetDigitRects(RECT* pRect, int nDigit);

extern D3DXVECTOR4 g_vCharaLight;
extern int g_DebugAnimeSet;
extern float g_DebugAnimeSpeed;
