#include "joystick/ckeyboard.h"

#include <string.h>

HRESULT CKeyboard::Init(HINSTANCE hInstance, HWND hWnd) {
  m_nPressed = 0;
  m_nTypedLen = 0;
  m_bTextInput = 0;
  m_bEnter = 0;
  memset(m_szTyped, 0, sizeof m_szTyped);
  m_nClicks = 0;

  HRESULT hr = DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&m_pDI), NULL);
  if (FAILED(hr)) return hr;
  hr = m_pDI->CreateDevice(GUID_SysKeyboard, &m_pDevice, NULL);
  if (FAILED(hr)) return hr;
  hr = m_pDevice->SetDataFormat(&c_dfDIKeyboard);
  if (FAILED(hr)) return hr;
  // Keys are read whether or not the window is active.
  hr = m_pDevice->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  if (FAILED(hr)) return hr;
  m_pDevice->Acquire();
  return 0;
}

HRESULT CKeyboard::Update() {
  memcpy(m_byPrevKey, m_byKey, sizeof m_byPrevKey);
  // Without a device nothing is read: the arrays keep what they hold (all
  // up, unless someone wrote them).
  if (m_pDevice == NULL) return DIERR_NOTINITIALIZED;
  // A failed read leaves m_byKey as it was, equal to m_byPrevKey: held keys
  // stay held and nothing is freshly pressed. There is no re-acquire.
  HRESULT hr = m_pDevice->GetDeviceState(sizeof m_byKey, m_byKey);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 256; i++) {
    if (m_byPrevKey[i] == 0 && m_byKey[i] != 0) {
      if (m_nPressed < (int)sizeof m_byPressed) {
        m_byPressed[m_nPressed++] = (BYTE)i;
      } else {
        m_byPressed[sizeof m_byPressed - 1] = (BYTE)i;
      }
    }
  }
  return 0;
}

int CKeyboard::PopKey() {
  if (m_nPressed > 0) {
    m_nPressed--;
    return m_byPressed[m_nPressed];
  }
  return -1;
}

void CKeyboard::Release() {
  if (m_pDevice != NULL) {
    m_pDevice->Unacquire();
    m_pDevice->Release();
    m_pDevice = NULL;
  }
  if (m_pDI != NULL) {
    m_pDI->Release();
    m_pDI = NULL;
  }
}

void CKeyboard::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_ACTIVATE:
      if (m_pDevice == NULL) break;
      if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
        m_pDevice->Acquire();
      } else {
        m_pDevice->Unacquire();
      }
      break;
    case WM_CHAR:
      if (!m_bTextInput) break;
      if (wParam == 8) {
        if (m_nTypedLen > 0) m_szTyped[--m_nTypedLen] = '\0';
      } else if (wParam == 13) {
        m_bEnter = 1;
      } else if (m_nTypedLen < (int)sizeof m_szTyped - 1) {
        m_szTyped[m_nTypedLen++] = (char)wParam;
        m_szTyped[m_nTypedLen] = '\0';
      }
      break;
    case WM_MOUSEMOVE:
      m_nMouseX = LOWORD(lParam);
      m_nMouseY = HIWORD(lParam);
      break;
    case WM_LBUTTONDOWN:
      m_nClicks++;
      break;
    default:
      break;
  }
}
