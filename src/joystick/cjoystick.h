// The joystick reader: up to 16 game controllers through DirectInput, each
// reduced to 32 button flags and four direction flags. The game never calls
// Init, so the count stays 0 and RunFrame never polls.
#pragma once

#include <windows.h>
#include <dinput.h>

// One controller's state; each byte 0 or 1.
struct JoyState {
  BYTE m_byButton[32];
  BYTE m_byUp;     // Y axis at or below -threshold
  BYTE m_byDown;   // Y axis at or above threshold
  BYTE m_byLeft;   // X axis at or below -threshold
  BYTE m_byRight;  // X axis at or above threshold
};

class CJoyStick {
 public:
  CJoyStick();
  ~CJoyStick();

  // Opens the attached controllers (at most joyGetNumDevs, at most 16) with
  // axes in -1000..1000; thresholds are in that range. The first failure is
  // returned, keeping what was opened so far.
  HRESULT Init(HINSTANCE hInstance, HWND hWnd, int nThresholdX, int nThresholdY);
  HRESULT Release();
  // Reads every controller; a failed poll re-acquires that controller and
  // ends the frame's reading with its failure.
  HRESULT Update();
  // The state of controller nIndex; NULL (after a report) for an index at or
  // beyond the count.
  JoyState* GetState(unsigned int nIndex);
  unsigned int GetCount();

  static BOOL CALLBACK EnumDevicesCallback(const DIDEVICEINSTANCE* pdidInstance, void* pContext);
  static BOOL CALLBACK EnumObjectsCallback(const DIDEVICEOBJECTINSTANCE* pdidoi, void* pContext);

  IDirectInput8A* m_pDI;
  IDirectInputDevice8A* m_pDevice[16];
  DIDEVCAPS m_Caps;
  unsigned int m_nCount;
  unsigned int m_nLimit;
  JoyState* m_pState;
  int m_nThresholdX;
  int m_nThresholdY;
};

extern CJoyStick g_JoyStick;
