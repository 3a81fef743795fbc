// The battle character: the player, the opponent and the setting scene's
// demo characters, elements of CFighterList. For now only its list links;
// the fighter base and the rest of its state come with the character code.
#pragma once

#include <windows.h>

class CBattleChara {
 public:
  DWORD m_uKey = 0;
  CBattleChara* m_pNext = nullptr;
  CBattleChara* m_pPrev = nullptr;
};
