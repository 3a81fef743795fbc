// The keyboard reader: this frame's and last frame's key arrays, indexed by
// DirectInput key code (nonzero = down), read once per frame by Update.
// Scenes read the arrays directly (the helpers at the end). The pressed-code
// stack and the message handler are kept though nothing reads or calls them.
#pragma once

#include <windows.h>
#include <dinput.h>

class CKeyboard {
 public:
  // Opens the system keyboard for reading in the background. The first
  // failure is returned; the arrays then stay as they are.
  HRESULT Init(HINSTANCE hInstance, HWND hWnd);
  // Moves this frame's state into last frame's and reads the keys. A failed
  // read returns its failure and leaves this frame's state as last frame's.
  HRESULT Update();
  void Release();
  // The most recent code on the pressed-code stack, taken off; -1 when empty.
  int PopKey();
  // Typed text, mouse position and clicks from window messages.
  void OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  IDirectInput8A* m_pDI;
  IDirectInputDevice8A* m_pDevice;
  BYTE m_byKey[256];
  BYTE m_byPrevKey[256];
  // Codes that went down, lowest first within a frame; when full, a new
  // code replaces the top entry.
  BYTE m_byPressed[1024];
  int m_nPressed;
  char m_szTyped[1024];
  int m_nTypedLen;
  int m_bTextInput;
  int m_bEnter;
  int m_nMouseX;
  int m_nMouseY;
  int m_nClicks;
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
