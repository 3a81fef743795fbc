// The view frustum of a camera with its sphere, point and box tests, and the
// small view helpers the cameras use: a direction turned into pitch and yaw,
// a view-cone test and a projection of the origin.
#pragma once

#include <windows.h>
#include <d3dx9.h>

// Outcode bits of CFrustum::GetOutcode: which planes a point lies outside.
#define FRUSTUM_OUT_RIGHT 0x01
#define FRUSTUM_OUT_TOP 0x02
#define FRUSTUM_OUT_LEFT 0x04
#define FRUSTUM_OUT_BOTTOM 0x08
#define FRUSTUM_OUT_NEAR 0x10
#define FRUSTUM_OUT_FAR 0x20

// A plain record (zero until built): an apex, a look direction, the outward
// unit normals of the four side planes through the apex (top, bottom, left,
// right) and the near and far distances along the look direction.
class CFrustum {
 public:
  // fFov is the vertical field of view in degrees. pCamera is the camera's
  // world matrix (rows right, up, look, position), not a view matrix.
  void Build(float fFov, float fAspect, float fNear, float fFar, const D3DXMATRIX* pCamera);
  // 1 visible, 0 culled; a sphere touching a plane counts as visible.
  int IsSphereVisible(float x, float y, float z, float fRadius) const;
  int GetOutcode(float x, float y, float z) const;
  // 1 all corners inside, -1 all outside one plane, 0 otherwise.
  int ClassifyBox(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax) const;

  D3DXVECTOR3 m_vEye;
  D3DXVECTOR3 m_vLook;
  D3DXVECTOR3 m_vNormal[4];
  float m_fNear;
  float m_fFar;
};

void BuildFrustum(CFrustum* pOut, float fFov, float fAspect, float fNear, float fFar, const D3DXMATRIX* pCamera);
int SphereInFrustum(const CFrustum* pFrustum, float x, float y, float z, float fRadius);
// 2 wholly inside, 1 intersecting, 0 outside.
int ClassifySphere(const CFrustum* pFrustum, float x, float y, float z, float fRadius);

// Pitch and yaw (radians) of the direction from vFrom to vTo: pitch in
// [-pi/2, pi/2], positive looking down; yaw in [-pi, pi], 0 along +Z,
// positive toward +X.
void DirectionToAngles(D3DXVECTOR3 vFrom, D3DXVECTOR3 vTo, float* pPitch, float* pYaw);

// Whether vPoint lies in the four-sided cone of a viewer at vOrigin looking
// with fPitch and fYaw (degrees, as DirectionToAngles measures them), out to
// fDistance along its look. nFov is the angle (degrees) from the look axis
// to the top and bottom sides; the sides are 4/3 as wide. fMargin widens
// the cone sideways by that many units.
int IsInViewCone(D3DXVECTOR3 vPoint, float fMargin, D3DXVECTOR3 vOrigin, float fPitch, float fYaw, int nFov,
                 float fDistance);

// Projects the world origin through the three matrices and the device's
// viewport; the result is not used. Returns 0.
int ProjectOrigin(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView, const D3DXMATRIX* pProj);

extern CFrustum g_Frustum;
