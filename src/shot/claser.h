// A laser, spark or hand ribbon, element of CLaserList. For now only its list
// links and the virtual destructor the list deletes it through; the ribbon
// trail base and the motion data come with the laser code.
#pragma once

#include <windows.h>

class CLaser {
 public:
  virtual ~CLaser() {}

  DWORD m_uKey = 0;
  CLaser* m_pNext = nullptr;
  CLaser* m_pPrev = nullptr;
};
