#include "joystick/cjoystick.h"

#include <mmsystem.h>
#include <string.h>

CJoyStick::CJoyStick() { memset(static_cast<void*>(this), 0, sizeof *this); }

CJoyStick::~CJoyStick() { Release(); }

HRESULT CJoyStick::Init(HINSTANCE hInstance, HWND hWnd, int nThresholdX, int nThresholdY) {
  m_nLimit = joyGetNumDevs();
  m_nThresholdX = nThresholdX;
  m_nThresholdY = nThresholdY;

  HRESULT hr = DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&m_pDI), NULL);
  if (FAILED(hr)) return hr;
  hr = m_pDI->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumDevicesCallback, this, DIEDFL_ATTACHEDONLY);
  if (FAILED(hr)) return hr;

  m_pState = new JoyState[m_nCount];
  for (unsigned int i = 0; i < m_nCount; i++) {
    IDirectInputDevice8A* pDevice = m_pDevice[i];
    hr = pDevice->SetDataFormat(&c_dfDIJoystick);
    if (FAILED(hr)) return hr;
    hr = pDevice->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr)) return hr;
    hr = pDevice->EnumObjects(EnumObjectsCallback, pDevice, DIDFT_AXIS);
    if (FAILED(hr)) return hr;

    DIPROPDWORD dipdw;
    dipdw.diph.dwSize = sizeof(DIPROPDWORD);
    dipdw.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    dipdw.diph.dwObj = 0;
    dipdw.diph.dwHow = DIPH_DEVICE;
    dipdw.dwData = DIPROPAXISMODE_ABS;
    hr = pDevice->SetProperty(DIPROP_AXISMODE, &dipdw.diph);
    if (FAILED(hr)) return hr;

    pDevice->Acquire();
    memset(&m_pState[i], 0, sizeof m_pState[i]);
  }
  return 0;
}

BOOL CALLBACK CJoyStick::EnumDevicesCallback(const DIDEVICEINSTANCE* pdidInstance, void* pContext) {
  CJoyStick* pThis = static_cast<CJoyStick*>(pContext);
  IDirectInputDevice8A** ppDevice = &pThis->m_pDevice[pThis->m_nCount];
  // A controller that cannot be opened is passed over.
  if (FAILED(pThis->m_pDI->CreateDevice(pdidInstance->guidInstance, ppDevice, NULL))) return DIENUM_CONTINUE;
  pThis->m_Caps.dwSize = sizeof(DIDEVCAPS);
  (*ppDevice)->GetCapabilities(&pThis->m_Caps);
  pThis->m_nCount++;
  if (pThis->m_nCount >= pThis->m_nLimit || pThis->m_nCount >= 16) return DIENUM_STOP;
  return DIENUM_CONTINUE;
}

BOOL CALLBACK CJoyStick::EnumObjectsCallback(const DIDEVICEOBJECTINSTANCE* pdidoi, void* pContext) {
  IDirectInputDevice8A* pDevice = static_cast<IDirectInputDevice8A*>(pContext);
  DIPROPRANGE diprg;
  diprg.diph.dwSize = sizeof(DIPROPRANGE);
  diprg.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  diprg.diph.dwHow = DIPH_BYID;
  diprg.diph.dwObj = pdidoi->dwType;
  diprg.lMin = -1000;
  diprg.lMax = 1000;
  if (FAILED(pDevice->SetProperty(DIPROP_RANGE, &diprg.diph))) return DIENUM_STOP;
  return DIENUM_CONTINUE;
}

HRESULT CJoyStick::Update() {
  for (unsigned int i = 0; i < m_nCount; i++) {
    IDirectInputDevice8A* pDevice = m_pDevice[i];
    HRESULT hr = pDevice->Poll();
    if (FAILED(hr)) {
      pDevice->Acquire();
      return hr;
    }
    DIJOYSTATE dijs;
    hr = pDevice->GetDeviceState(sizeof(DIJOYSTATE), &dijs);
    JoyState& state = m_pState[i];
    memset(&state, 0, sizeof state);
    if (SUCCEEDED(hr)) {
      state.m_byUp = dijs.lY <= -m_nThresholdY;
      state.m_byDown = dijs.lY >= m_nThresholdY;
      state.m_byRight = dijs.lX >= m_nThresholdX;
      state.m_byLeft = dijs.lX <= -m_nThresholdX;
      for (int k = 0; k < 32; k++) state.m_byButton[k] = (dijs.rgbButtons[k] & 0x80) ? 1 : 0;
    } else if (hr == DIERR_INPUTLOST) {
      // Reads as all up until the controller works again.
      pDevice->Acquire();
    }
  }
  return 0;
}

JoyState* CJoyStick::GetState(unsigned int nIndex) {
  if (nIndex >= m_nCount) {
    OutputDebugStringA("DirectInput class = JoyStick 指定したデバイスは確保されていません \n");
    return NULL;
  }
  return &m_pState[nIndex];
}

unsigned int CJoyStick::GetCount() { return m_nCount; }

HRESULT CJoyStick::Release() {
  for (unsigned int i = 0; i < m_nCount; i++) {
    if (m_pDevice[i] != NULL) {
      m_pDevice[i]->Unacquire();
      m_pDevice[i]->Release();
      m_pDevice[i] = NULL;
    }
  }
  // No controllers are left, so a later Update or GetState finds none.
  m_nCount = 0;
  delete[] m_pState;
  m_pState = NULL;
  if (m_pDI != NULL) {
    m_pDI->Release();
    m_pDI = NULL;
  }
  return 0;
}
