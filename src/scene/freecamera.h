// The camera of the title and setting screens: it looks from (0, 0, -50) at
// the origin, unless the debug free camera is on. Right Shift switches that
// one, aimed from the current eye at the origin with the eye put back at
// (0, 0, -50); then the mouse turns it (half a degree a pixel from the
// window's centre) and 1 / Q, 2 / 3, W / E move its eye up and down,
// forward and back, left and right. Each screen keeps its own switch, latch
// and angles (degrees); the battle's free camera shares the switch and the
// turn and move.
#pragma once

#include <d3dx9.h>

struct CFreeCameraVars {
  int* pbOn;
  int* pnShiftLatch;
  float* pfYaw;
  float* pfPitch;
  // Radians to degrees for the angles the switch aims; the battle's
  // factor is a hair larger than the front screens'.
  float fRadToDeg = 57.295776f;
};

// A fresh Right Shift switches the free camera (on and off alike) and aims
// it from where the eye is now at the origin; true when it switched.
bool SwitchFreeCamera(const CFreeCameraVars& vars);
// The free camera's turn by the mouse, the cursor put back at the centre,
// and its eye moved by the keys along the turned axes.
void TurnAndMoveFreeCamera(const CFreeCameraVars& vars);

// One frame of the camera: the switch, the free camera's turn and move,
// and the view matrix of whichever camera is in use.
void FrontEndView(const CFreeCameraVars& vars, D3DXMATRIX* pView);

// Hands view and projection to the device; the billboards face the viewer
// through the inverse of the view.
void SetFrontEndTransforms(IDirect3DDevice9* pDevice, const D3DXMATRIX* pView, const D3DXMATRIX* pProj);
