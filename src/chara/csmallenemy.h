// A small enemy of the battle, element of CEnemyList. For now only its list
// links; the wanderer base and its hit state come with the enemy code.
#pragma once

#include <windows.h>

class CSmallEnemy {
 public:
  DWORD m_uKey = 0;
  CSmallEnemy* m_pNext = nullptr;
  CSmallEnemy* m_pPrev = nullptr;
};
