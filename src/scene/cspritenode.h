// A 2-D sprite node of a screen layout, element of CSpriteNodeList. For now
// only its list links; the sprite base, the procedure and the state pointer
// come with the layout code.
#pragma once

#include <windows.h>

class CSpriteNode {
 public:
  DWORD m_uKey = 0;
  CSpriteNode* m_pNext = nullptr;
  CSpriteNode* m_pPrev = nullptr;
};
