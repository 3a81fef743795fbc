#include "joystick/cjoystick.h"

int CJoyStick::GetCount() { return m_nCount; }

HRESULT CJoyStick::Update() { return 0; }
