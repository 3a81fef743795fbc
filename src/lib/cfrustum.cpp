#include "lib/cfrustum.h"

#include <algorithm>
#include <cmath>

#include "lib/cdirect3d.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 c;
  D3DXVec3Cross(&c, &a, &b);
  return c;
}

}  // namespace

void CFrustum::Build(float fFov, float fAspect, float fNear, float fFar, const D3DXMATRIX* pCamera) {
  m_fNear = fNear;
  m_fFar = fFar;
  const float t = std::tan(fFov / 2.0f * kDegToRad);
  const float h = t * fFar;
  const float w = h * fAspect;

  const D3DXMATRIX& m = *pCamera;
  m_vEye = D3DXVECTOR3(m._41, m._42, m._43);
  m_vLook = D3DXVECTOR3(m._31, m._32, m._33);
  const D3DXVECTOR3 r(m._11, m._12, m._13);
  const D3DXVECTOR3 u(m._21, m._22, m._23);
  const D3DXVECTOR3 l = m_vLook;

  // Rays from the apex to the corners of the far rectangle.
  const D3DXVECTOR3 vTL = -w * r + h * u + fFar * l;
  const D3DXVECTOR3 vTR = w * r + h * u + fFar * l;
  const D3DXVECTOR3 vBL = -w * r - h * u + fFar * l;
  const D3DXVECTOR3 vBR = w * r - h * u + fFar * l;

  m_vNormal[0] = Normalized(Cross(vTL, vTR));
  m_vNormal[1] = Normalized(Cross(vBR, vBL));
  m_vNormal[2] = Normalized(Cross(vBL, vTL));
  m_vNormal[3] = Normalized(Cross(vTR, vBR));
}

int CFrustum::IsSphereVisible(float x, float y, float z, float fRadius) const {
  return SphereInFrustum(this, x, y, z, fRadius);
}

int CFrustum::GetOutcode(float x, float y, float z) const {
  const D3DXVECTOR3 v = D3DXVECTOR3(x, y, z) - m_vEye;
  const float d = D3DXVec3Dot(&v, &m_vLook);
  int nCode = 0;
  if (d < m_fNear) nCode |= FRUSTUM_OUT_NEAR;
  if (d > m_fFar) nCode |= FRUSTUM_OUT_FAR;
  if (D3DXVec3Dot(&v, &m_vNormal[0]) > 0.0f) nCode |= FRUSTUM_OUT_TOP;
  if (D3DXVec3Dot(&v, &m_vNormal[1]) > 0.0f) nCode |= FRUSTUM_OUT_BOTTOM;
  if (D3DXVec3Dot(&v, &m_vNormal[2]) > 0.0f) nCode |= FRUSTUM_OUT_LEFT;
  if (D3DXVec3Dot(&v, &m_vNormal[3]) > 0.0f) nCode |= FRUSTUM_OUT_RIGHT;
  return nCode;
}

int CFrustum::ClassifyBox(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax) const {
  const D3DXVECTOR3 bbox[8] = {
      D3DXVECTOR3(pMin->x, pMin->y, pMin->z), D3DXVECTOR3(pMax->x, pMin->y, pMin->z),
      D3DXVECTOR3(pMin->x, pMax->y, pMin->z), D3DXVECTOR3(pMax->x, pMax->y, pMin->z),
      D3DXVECTOR3(pMin->x, pMin->y, pMax->z), D3DXVECTOR3(pMax->x, pMin->y, pMax->z),
      D3DXVECTOR3(pMin->x, pMax->y, pMax->z), D3DXVECTOR3(pMax->x, pMax->y, pMax->z),
  };
  int nAnd = 0x3F;
  int nOr = 0;
  for (const D3DXVECTOR3& c : bbox) {
    const int nCode = GetOutcode(c.x, c.y, c.z);
    nAnd &= nCode;
    nOr |= nCode;
  }
  if (nOr == 0) return 1;
  if (nAnd != 0) return -1;
  return 0;
}

void BuildFrustum(CFrustum* pOut, float fFov, float fAspect, float fNear, float fFar, const D3DXMATRIX* pCamera) {
  pOut->Build(fFov, fAspect, fNear, fFar, pCamera);
}

int SphereInFrustum(const CFrustum* pFrustum, float x, float y, float z, float fRadius) {
  const D3DXVECTOR3 v = D3DXVECTOR3(x, y, z) - pFrustum->m_vEye;
  const float d = D3DXVec3Dot(&v, &pFrustum->m_vLook);
  if (d < pFrustum->m_fNear - fRadius) return 0;
  if (d > pFrustum->m_fFar + fRadius) return 0;
  for (const D3DXVECTOR3& n : pFrustum->m_vNormal) {
    if (D3DXVec3Dot(&v, &n) > fRadius) return 0;
  }
  return 1;
}

int ClassifySphere(const CFrustum* pFrustum, float x, float y, float z, float fRadius) {
  const D3DXVECTOR3 v = D3DXVECTOR3(x, y, z) - pFrustum->m_vEye;
  const float d = D3DXVec3Dot(&v, &pFrustum->m_vLook);
  float s[4];
  bool bInsideSides = true;
  bool bOutsideSide = false;
  for (int k = 0; k < 4; ++k) {
    s[k] = D3DXVec3Dot(&v, &pFrustum->m_vNormal[k]);
    if (!(s[k] < -fRadius)) bInsideSides = false;
    if (s[k] > fRadius) bOutsideSide = true;
  }
  if (pFrustum->m_fNear + fRadius < d && d < pFrustum->m_fFar - fRadius && bInsideSides) return 2;
  if (d < pFrustum->m_fNear - fRadius || d > pFrustum->m_fFar + fRadius || bOutsideSide) return 0;
  return 1;
}

void DirectionToAngles(D3DXVECTOR3 vFrom, D3DXVECTOR3 vTo, float* pPitch, float* pYaw) {
  const D3DXVECTOR3 v = Normalized(vTo - vFrom);
  // The direction's part in the XZ plane; zero when it points straight up
  // or down, which leaves the pitch at a quarter turn.
  const D3DXVECTOR3 TmpVec = Normalized(D3DXVECTOR3(v.x, 0.0f, v.z));
  const D3DXVECTOR3 AxisZ(0.0f, 0.0f, 1.0f);

  float c = std::clamp(D3DXVec3Dot(&v, &TmpVec), -1.0f, 1.0f);
  float fPitch = std::acos(c);
  if (v.y > 0.0f) fPitch = -fPitch;

  c = std::clamp(D3DXVec3Dot(&AxisZ, &TmpVec), -1.0f, 1.0f);
  float fYaw = std::acos(c);
  if (v.x < 0.0f) fYaw = -fYaw;

  *pPitch = fPitch;
  *pYaw = fYaw;
}

int IsInViewCone(D3DXVECTOR3 vPoint, float fMargin, D3DXVECTOR3 vOrigin, float fPitch, float fYaw, int nFov,
                 float fDistance) {
  D3DXVECTOR3 p = vPoint - vOrigin;
  const float h = std::tan((float)nFov * kDegToRad) * fDistance;
  const float w = h * 4.0f / 3.0f;
  const D3DXVECTOR3 RightUp(w, h, fDistance);

  // Into the viewer's frame, where the look is +Z.
  D3DXMATRIX mRotY, mRotX;
  D3DXMatrixRotationY(&mRotY, -fYaw * kDegToRad);
  D3DXMatrixRotationX(&mRotX, -fPitch * kDegToRad);
  const D3DXMATRIX mRotXY = mRotY * mRotX;
  D3DXVec3TransformCoord(&p, &p, &mRotXY);

  // The cone is symmetric: test in its first quadrant only.
  p.x = std::fabs(p.x);
  p.y = std::fabs(p.y);
  const D3DXVECTOR3 ReyPos(std::max(p.x - fMargin, 0.0f), std::max(p.y - fMargin, 0.0f), p.z);

  const D3DXVECTOR3 vZero(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 vRightSide(w, 0.0f, fDistance);
  const D3DXVECTOR3 vTopSide(0.0f, h, fDistance);
  const D3DXVECTOR3 vAlongX(1.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 vAlongY(0.0f, 1.0f, 0.0f);
  float u, v, dist;
  const BOOL bRight = D3DXIntersectTri(&vZero, &RightUp, &vRightSide, &ReyPos, &vAlongX, &u, &v, &dist);
  const BOOL bTop = D3DXIntersectTri(&vZero, &RightUp, &vTopSide, &ReyPos, &vAlongY, &u, &v, &dist);
  return (bRight && bTop) ? 1 : 0;
}

int ProjectOrigin(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView, const D3DXMATRIX* pProj) {
  D3DVIEWPORT9 ViewP = {};
  if (g_Direct3D.m_pDevice) g_Direct3D.m_pDevice->GetViewport(&ViewP);
  const D3DXVECTOR3 vOrigin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 vScreen;
  D3DXVec3Project(&vScreen, &vOrigin, &ViewP, pProj, pView, pWorld);
  return 0;
}
