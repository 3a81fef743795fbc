#include "lib/cobject3d.h"

#include <cmath>

#include "lib/cstaticmesh.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

}  // namespace

CCamera g_Camera;

CObject3D::CObject3D() : m_pMesh(nullptr) {
  D3DXMatrixIdentity(&m_matWorld);
  m_matOld = m_matWorld;
}

void CObject3D::SetWorld(IDirect3DDevice9* pDevice) {
  pDevice->SetTransform(D3DTS_WORLD, &m_matWorld);
  m_matOld = m_matWorld;
}

void CObject3D::SetWorldWithParent(IDirect3DDevice9* pDevice, const D3DXMATRIX* pParent) {
  D3DXMATRIX mTmp;
  D3DXMatrixMultiply(&mTmp, &m_matWorld, pParent);
  pDevice->SetTransform(D3DTS_WORLD, &mTmp);
  m_matOld = m_matWorld;  // the object's own matrix, not the product
}

void CObject3D::Draw(IDirect3DDevice9* pDevice) {
  if (m_pMesh) m_pMesh->Draw(pDevice);
}

void CObject3D::SetIdentity() { D3DXMatrixIdentity(&m_matWorld); }

void CObject3D::Translate(float x, float y, float z) {
  D3DXMATRIX mTmp;
  D3DXMatrixTranslation(&mTmp, x, y, z);
  D3DXMatrixMultiply(&m_matWorld, &mTmp, &m_matWorld);
}

void CObject3D::TranslateWorld(float x, float y, float z) {
  D3DXMATRIX mTmp;
  D3DXMatrixTranslation(&mTmp, x, y, z);
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mTmp);
}

void CObject3D::AddTranslation(const D3DXMATRIX* m) {
  m_matWorld._41 += m->_41;
  m_matWorld._42 += m->_42;
  m_matWorld._43 += m->_43;
}

void CObject3D::Scale(float x, float y, float z) {
  D3DXMATRIX mat;
  D3DXMatrixScaling(&mat, x, y, z);
  D3DXMatrixMultiply(&m_matWorld, &mat, &m_matWorld);
}

void CObject3D::PreRotateY(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationY(&mat, fDegrees * kDegToRad);
  D3DXMatrixMultiply(&m_matWorld, &mat, &m_matWorld);
}

void CObject3D::RotateX(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationX(&mat, fDegrees * kDegToRad);
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mat);
}

void CObject3D::RotateY(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationY(&mat, fDegrees * kDegToRad);
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mat);
}

void CObject3D::RotateZ(float fDegrees) {
  D3DXMATRIX mat;
  D3DXMatrixRotationZ(&mat, fDegrees * kDegToRad);
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mat);
}

D3DXVECTOR3* CObject3D::GetPosition(D3DXVECTOR3* pOut) {
  pOut->x = m_matWorld._41;
  pOut->y = m_matWorld._42;
  pOut->z = m_matWorld._43;
  return pOut;
}

CObject3D* CObject3D::CopyFrom(const CObject3D* pOther) {
  m_matWorld = pOther->m_matWorld;
  m_matOld = pOther->m_matOld;
  m_pMesh = pOther->m_pMesh;
  return this;
}

void CObject3D::StoreOldMatrix() { m_matOld = m_matWorld; }

void CObject3D::SetDirection(const D3DXVECTOR3* pDir, const D3DXVECTOR3* pUp) {
  D3DXVECTOR3 Look, v, vY;
  D3DXVec3Normalize(&Look, pDir);
  D3DXVec3Cross(&v, pUp, &Look);
  D3DXVec3Normalize(&v, &v);
  D3DXVec3Cross(&vY, &Look, &v);
  D3DXVec3Normalize(&vY, &vY);
  m_matWorld._11 = v.x;
  m_matWorld._12 = v.y;
  m_matWorld._13 = v.z;
  m_matWorld._21 = vY.x;
  m_matWorld._22 = vY.y;
  m_matWorld._23 = vY.z;
  m_matWorld._31 = Look.x;
  m_matWorld._32 = Look.y;
  m_matWorld._33 = Look.z;
}

void CObject3D::TurnToward(const D3DXVECTOR3* pTarget, float fMaxDegrees, float fCosLimit) {
  D3DXMATRIX mInv, mTmp;
  // A matrix without an inverse has no own space to aim in.
  if (!D3DXMatrixInverse(&mInv, nullptr, &m_matWorld)) return;
  D3DXVECTOR3 TmpVec, RatAxis;
  D3DXVec3TransformCoord(&TmpVec, pTarget, &mInv);
  const D3DXVECTOR3 MisVec(0.0f, 0.0f, 1.0f);
  D3DXVec3Cross(&RatAxis, &MisVec, &TmpVec);
  D3DXVec3Normalize(&TmpVec, &TmpVec);
  float c = D3DXVec3Dot(&MisVec, &TmpVec);
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  float angle = std::acos(c) * kRadToDeg;
  if (angle > fMaxDegrees) angle = fMaxDegrees;
  if (c < fCosLimit) {
    // A target straight behind gives no axis: the object turns about its own
    // Y axis instead, so that a full turn faces it. A target at the object's
    // own position has no direction at all, and there is no turn.
    D3DXVECTOR3 vAxis;
    D3DXVec3Normalize(&vAxis, &RatAxis);
    if (vAxis.x == 0.0f && vAxis.y == 0.0f && vAxis.z == 0.0f) {
      if (!(TmpVec.z < 0.0f)) return;
      RatAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    }
    D3DXMatrixRotationAxis(&mTmp, &RatAxis, angle * kDegToRad);
    D3DXMatrixMultiply(&m_matWorld, &mTmp, &m_matWorld);
  }
}

void CObject3D::LookAt(const D3DXVECTOR3* pTarget, const D3DXVECTOR3* pUp) {
  const D3DXVECTOR3 dir(pTarget->x - m_matWorld._41, pTarget->y - m_matWorld._42,
                        pTarget->z - m_matWorld._43);
  SetDirection(&dir, pUp);
}

void CObject3D::FacePoint(const D3DXVECTOR3* pTarget, const D3DXVECTOR3* pUp) {
  D3DXVECTOR3 vCam(m_matWorld._41 - pTarget->x, m_matWorld._42 - pTarget->y, m_matWorld._43 - pTarget->z);
  D3DXVECTOR3 vX, vZ;
  D3DXVec3Normalize(&vCam, &vCam);
  D3DXVec3Cross(&vX, pUp, &vCam);
  D3DXVec3Normalize(&vX, &vX);
  D3DXVec3Cross(&vZ, &vX, pUp);
  D3DXVec3Normalize(&vZ, &vZ);
  m_matWorld._11 = vX.x;
  m_matWorld._12 = vX.y;
  m_matWorld._13 = vX.z;
  m_matWorld._21 = pUp->x;
  m_matWorld._22 = pUp->y;
  m_matWorld._23 = pUp->z;
  m_matWorld._31 = vZ.x;
  m_matWorld._32 = vZ.y;
  m_matWorld._33 = vZ.z;
}

namespace {

// The shared part of TurnToDirection(Limited): the axis and cosine between
// the last applied forward axis and the wanted direction, both in the space
// of the last applied matrix. False when there is no turn to make.
bool TurnAxis(const D3DXMATRIX& matOld, const D3DXVECTOR3* pDir, D3DXVECTOR3* pAxis, float* pCos) {
  D3DXMATRIX Inverse;
  if (!D3DXMatrixInverse(&Inverse, nullptr, &matOld)) return false;
  D3DXVECTOR3 a(matOld._31, matOld._32, matOld._33), b;
  D3DXVec3Normalize(&b, pDir);
  // No direction asked for: nothing to turn to.
  if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f) return false;
  D3DXVec3TransformNormal(&a, &a, &Inverse);
  D3DXVec3Normalize(&a, &a);
  D3DXVec3TransformNormal(&b, &b, &Inverse);
  D3DXVec3Normalize(&b, &b);
  D3DXVec3Cross(pAxis, &a, &b);
  D3DXVec3Normalize(pAxis, pAxis);
  *pCos = D3DXVec3Dot(&a, &b);
  if (!(*pCos < 1.0f)) return false;
  if (pAxis->x == 0.0f && pAxis->y == 0.0f && pAxis->z == 0.0f) {
    // Exactly opposite directions have no axis between them: the turn goes
    // about the object's own Y axis, in the same space as a and b.
    const D3DXVECTOR3 vY(matOld._21, matOld._22, matOld._23);
    D3DXVec3TransformNormal(pAxis, &vY, &Inverse);
    D3DXVec3Normalize(pAxis, pAxis);
  }
  return pAxis->x != 0.0f || pAxis->y != 0.0f || pAxis->z != 0.0f;
}

}  // namespace

void CObject3D::TurnToDirection(const D3DXVECTOR3* pDir) {
  D3DXVECTOR3 axis;
  float d = 0.0f;
  if (!TurnAxis(m_matOld, pDir, &axis, &d)) return;
  D3DXMATRIX mat;
  D3DXMatrixRotationAxis(&mat, &axis, std::acos(d < -1.0f ? -1.0f : d));
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mat);
}

void CObject3D::TurnToDirectionLimited(const D3DXVECTOR3* pDir, float fMaxDegrees) {
  D3DXVECTOR3 axis;
  float d = 0.0f;
  if (!TurnAxis(m_matOld, pDir, &axis, &d)) return;
  float angle = std::acos(d < -1.0f ? -1.0f : d) * kRadToDeg;
  if (angle > fMaxDegrees) angle = fMaxDegrees;
  D3DXMATRIX mat;
  D3DXMatrixRotationAxis(&mat, &axis, angle * kDegToRad);
  D3DXMatrixMultiply(&m_matWorld, &m_matWorld, &mat);
}

CCamera::CCamera() {
  D3DXMatrixIdentity(&m_matOld);
  D3DXMatrixIdentity(&m_matView);
}

void CCamera::SetWorld(IDirect3DDevice9* pDevice) {
  D3DXMatrixInverse(&m_matView, nullptr, &m_matWorld);
  pDevice->SetTransform(D3DTS_VIEW, &m_matView);
  m_matOld = m_matWorld;
}

// The owner sets the angle before use; zero keeps runs repeatable.
CStageObject::CStageObject() : m_fAngle(0.0f) {}

CVectorObject::CVectorObject() : m_vVector(0.0f, 0.0f, 0.0f) {}
