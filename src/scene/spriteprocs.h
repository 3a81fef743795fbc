// Update procedures of the layout sprites. Each advances its node by one
// frame from the game state it points to and returns nonzero when the node
// is to be removed (only the start plate ever is).
#pragma once

#include "scene/cspritenode.h"

// Static nodes: intro pages, menu frames, HUD labels.
int SpriteStay(CSpriteNode* p);
// The menu emblem turns 0.4 degrees a frame.
int SpriteSpin(CSpriteNode* p);

// Title menu.
int TitleSlideIn(CSpriteNode* p);
int TitleCursorMove(CSpriteNode* p);
int TitleMenuItemMove(CSpriteNode* p);

// Battle display: continue prompt, result and start plates, damage digits.
int ContinueWindowMove(CSpriteNode* p);
int ResultPlateMove(CSpriteNode* p);
int ContinueFadeIn(CSpriteNode* p);
int ContinueCursorMove(CSpriteNode* p);
int StartPlateMove(CSpriteNode* p);
int PlayerDigitMove(CSpriteNode* p);
int EnemyDigitMove(CSpriteNode* p);

// Setting scene's level panel.
int LevelPanelScale(CSpriteNode* p);
int LevelPanelFade(CSpriteNode* p);
int LevelCursorMove(CSpriteNode* p);

// Scrolls the node across the screen; no layout installs it.
int SpriteScrollX(CSpriteNode* p);
