// The keyboard reader: this frame's and last frame's key arrays, indexed by
// DirectInput key code (nonzero = down).
//
// Until the DirectInput layer exists no device is read: the arrays change
// only where a caller writes them.
#pragma once

#include <windows.h>

class CKeyboard {
 public:
  HRESULT Init(HINSTANCE hInstance, HWND hWnd);
  HRESULT Update();
  void Release();

  BYTE m_byKey[256];
  BYTE m_byPrevKey[256];
};

extern CKeyboard g_Keyboard;

// The key tests every scene makes on the two arrays.
// Down in this frame.
inline bool KeyHeld(int nKey) { return g_Keyboard.m_byKey[nKey] != 0; }
// Down in this frame and up in the last.
inline bool KeyFresh(int nKey) { return g_Keyboard.m_byKey[nKey] != 0 && g_Keyboard.m_byPrevKey[nKey] == 0; }
// The decision test of a key pair: neither was down in the last frame and
// one of them is down now.
inline bool KeyPairFresh(int nKey1, int nKey2) {
  if (g_Keyboard.m_byPrevKey[nKey1] != 0 || g_Keyboard.m_byPrevKey[nKey2] != 0) return false;
  return g_Keyboard.m_byKey[nKey1] != 0 || g_Keyboard.m_byKey[nKey2] != 0;
}
