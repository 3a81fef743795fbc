#include "joystick/ckeyboard.h"

#include <string.h>

HRESULT CKeyboard::Init(HINSTANCE /*hInstance*/, HWND /*hWnd*/) { return 0; }

HRESULT CKeyboard::Update() {
  memcpy(m_byPrevKey, m_byKey, sizeof m_byPrevKey);
  return 0;
}

void CKeyboard::Release() {}
