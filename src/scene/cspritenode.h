// A 2-D sprite node of a screen layout, element of CSpriteNodeList: a
// sprite with an update procedure and the game state that procedure reads
// and writes. The layout builder fills it in.
#pragma once

#include <windows.h>

#include "lib/csprite2d.h"

class CGameState;
class CSpriteNode;

// Run once per frame by the layout's update pass; nonzero removes the node.
typedef int (*SpriteProc)(CSpriteNode* pNode);

class CSpriteNode : public CSprite2D {
 public:
  DWORD m_uKey = 0;
  CSpriteNode* m_pNext = nullptr;
  CSpriteNode* m_pPrev = nullptr;
  SpriteProc m_pfnUpdate = nullptr;
  CGameState* m_pState = nullptr;
};
