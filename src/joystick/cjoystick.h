// The joystick reader. The game never opens a joystick.
#pragma once

#include <windows.h>

class CJoyStick {
 public:
  int GetCount();
  HRESULT Update();

  int m_nCount;
};

extern CJoyStick g_JoyStick;
