// The 2-D screens as lists of sprite nodes: Build appends the nodes of the
// layout of the state's GameMode (intro pages, title menu, level panel,
// battle display), and the three passes update, draw and clear a list. The
// scenes own the lists and open the shared sprite around Draw.
#pragma once

#include "objects/cobjectlist.h"
#include "scene/cspritenode.h"

class CGameState;

enum {
  SPRITE_RECT_COUNT = 19,
  SPRITE_RECT_MENU_ITEM = 0,  // rows 0 to 3
  SPRITE_RECT_CURSOR = 4,
  SPRITE_RECT_CAPTION = 5,  // rows 5 to 8
  SPRITE_RECT_DIGIT = 9,    // rows 9 to 18, digits 0 to 9
};

// Source rectangles on system texture 2, (left, top, right, bottom) in texels.
extern const float g_SpriteRects[SPRITE_RECT_COUNT][4];

class CSpriteLayout {
 public:
  // Appends the layout of pState's mode; a mode without one adds nothing.
  // The list is not emptied first.
  void Build(CSpriteNodeList* pList, CGameState* pState);
  // Runs every node's procedure once, removing those that answer nonzero.
  void Update(CSpriteNodeList* pList);
  // Draws every node in list order, between the shared sprite's Begin and End.
  void Draw(CSpriteNodeList* pList);
  // Removes every node; the sentinels stay, so the list can be built again.
  void Clear(CSpriteNodeList* pList);
};

extern CSpriteNodeList g_TitleSprites;
extern CSpriteNodeList g_SettingSprites;
extern CSpriteNodeList g_BattleSprites;
extern CSpriteLayout g_TitleLayout;
extern CSpriteLayout g_SettingLayout;
extern CSpriteLayout g_BattleLayout;
