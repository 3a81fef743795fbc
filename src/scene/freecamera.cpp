#include "scene/freecamera.h"

#include <dinput.h>

#include <algorithm>

#include "app/cd3dbase.h"
#include "joystick/ckeyboard.h"
#include "lib/cfrustum.h"

namespace {

const float kDegToRad = 0.017453292f;
const float kStep = 0.09f;
const D3DXVECTOR3 kHomeEye(0.0f, 0.0f, -50.0f);
const D3DXVECTOR3 kOrigin(0.0f, 0.0f, 0.0f);
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

}  // namespace

bool SwitchFreeCamera(const CFreeCameraVars& v) {
  if (g_Keyboard.m_byPrevKey[DIK_RSHIFT] != 0) {
    *v.pnShiftLatch = 0;
    return false;
  }
  if (g_Keyboard.m_byKey[DIK_RSHIFT] == 0) return false;
  *v.pnShiftLatch = 1;
  *v.pbOn = 1 - *v.pbOn;
  float fPitch = 0.0f, fYaw = 0.0f;
  DirectionToAngles(g_App.m_vEye, kOrigin, &fPitch, &fYaw);
  *v.pfYaw = fYaw * v.fRadToDeg;
  *v.pfPitch = fPitch * v.fRadToDeg;
  return true;
}

void TurnAndMoveFreeCamera(const CFreeCameraVars& v) {
  POINT pt = {400, 300};
  GetCursorPos(&pt);
  *v.pfYaw += (float)((pt.x - 400) / 2);
  *v.pfPitch += (float)((pt.y - 300) / 2);
  *v.pfPitch = std::clamp(*v.pfPitch, -80.0f, 80.0f);
  SetCursorPos(400, 300);

  static const struct {
    int nKey;
    D3DXVECTOR3 vMove;
  } kMoves[] = {
      {DIK_1, {0.0f, kStep, 0.0f}},  {DIK_Q, {0.0f, -kStep, 0.0f}}, {DIK_2, {0.0f, 0.0f, kStep}},
      {DIK_W, {-kStep, 0.0f, 0.0f}}, {DIK_3, {0.0f, 0.0f, -kStep}}, {DIK_E, {kStep, 0.0f, 0.0f}},
  };
  D3DXMATRIX matYaw;
  D3DXMatrixRotationY(&matYaw, *v.pfYaw * kDegToRad);
  for (const auto& m : kMoves) {
    if (!KeyHeld(m.nKey)) continue;
    D3DXVECTOR3 vStep;
    D3DXVec3TransformCoord(&vStep, &m.vMove, &matYaw);
    g_App.m_vEye += vStep;
  }
}

void FrontEndView(const CFreeCameraVars& vars, D3DXMATRIX* pView) {
  // The front screens' eye goes back home on either switch.
  if (SwitchFreeCamera(vars)) g_App.m_vEye = kHomeEye;
  if (!*vars.pbOn) {
    D3DXMatrixLookAtLH(pView, &kHomeEye, &kOrigin, &kUp);
    return;
  }
  TurnAndMoveFreeCamera(vars);
  D3DXMATRIX matTurn;
  D3DXMatrixRotationYawPitchRoll(&matTurn, *vars.pfYaw * kDegToRad, *vars.pfPitch * kDegToRad, 0.0f);
  const D3DXVECTOR3 vAhead(0.0f, 0.0f, 0.1f);
  D3DXVECTOR3 vLook;
  D3DXVec3TransformCoord(&vLook, &vAhead, &matTurn);
  g_App.m_vAt = g_App.m_vEye + vLook;
  D3DXMatrixLookAtLH(pView, &g_App.m_vEye, &g_App.m_vAt, &kUp);
}

void SetFrontEndTransforms(IDirect3DDevice9* pDevice, const D3DXMATRIX* pView, const D3DXMATRIX* pProj) {
  pDevice->SetTransform(D3DTS_VIEW, pView);
  pDevice->SetTransform(D3DTS_PROJECTION, pProj);
  D3DXMatrixInverse(&g_App.m_matBillboard, NULL, pView);
}
