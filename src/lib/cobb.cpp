#include "lib/cobb.h"

#include <cmath>
#include <initializer_list>

COBB::COBB() : m_vHalfSize(0.0f, 0.0f, 0.0f), m_pBoxMesh(nullptr), m_pMaterial(nullptr) {
  D3DXMatrixIdentity(&m_matLocal);
  D3DXMatrixIdentity(&m_matWorld);
  m_vAxis[0] = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  m_vAxis[1] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  m_vAxis[2] = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  m_pMaterial = new D3DMATERIAL9();
  m_pMaterial->Diffuse = {1.0f, 1.0f, 1.0f, 0.3f};
  m_pMaterial->Ambient = {1.0f, 1.0f, 1.0f, 0.3f};
  m_pMaterial->Specular.r = m_pMaterial->Specular.g = m_pMaterial->Specular.b = 1.0f;
  m_pMaterial->Emissive.r = m_pMaterial->Emissive.g = m_pMaterial->Emissive.b = 0.1f;
  m_pMaterial->Power = 120.0f;
}

COBB::~COBB() {
  if (m_pBoxMesh) {
    m_pBoxMesh->Release();
    m_pBoxMesh = nullptr;
  }
  if (m_pMaterial) {
    delete m_pMaterial;
    m_pMaterial = nullptr;
  }
}

void COBB::Update(const D3DXMATRIX* pOwner) { D3DXMatrixMultiply(&m_matWorld, &m_matLocal, pOwner); }

int OverlapOnAxis(const COBB* a, const COBB* b, const D3DXVECTOR3* L, const D3DXVECTOR3* d) {
  auto radius = [L](const COBB* box) {
    return std::fabs(D3DXVec3Dot(&box->m_vAxis[0], L) * box->m_vHalfSize.x) +
           std::fabs(D3DXVec3Dot(&box->m_vAxis[1], L) * box->m_vHalfSize.y) +
           std::fabs(D3DXVec3Dot(&box->m_vAxis[2], L) * box->m_vHalfSize.z);
  };
  return radius(a) + radius(b) < std::fabs(D3DXVec3Dot(d, L)) ? 0 : 1;
}

int COBB::Intersects(COBB* pOther) {
  const D3DXVECTOR3 vecDistance(pOther->m_matWorld._41 - m_matWorld._41,
                                pOther->m_matWorld._42 - m_matWorld._42,
                                pOther->m_matWorld._43 - m_matWorld._43);
  for (COBB* box : {this, pOther}) {
    box->m_vAxis[0] = D3DXVECTOR3(box->m_matWorld._11, box->m_matWorld._12, box->m_matWorld._13);
    box->m_vAxis[1] = D3DXVECTOR3(box->m_matWorld._21, box->m_matWorld._22, box->m_matWorld._23);
    box->m_vAxis[2] = D3DXVECTOR3(box->m_matWorld._31, box->m_matWorld._32, box->m_matWorld._33);
  }
  for (int i = 0; i < 3; ++i) {
    if (!OverlapOnAxis(this, pOther, &m_vAxis[i], &vecDistance)) return 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (!OverlapOnAxis(this, pOther, &pOther->m_vAxis[i], &vecDistance)) return 0;
  }
  D3DXVECTOR3 vecSeparate;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      D3DXVec3Cross(&vecSeparate, &m_vAxis[i], &pOther->m_vAxis[j]);
      if (!OverlapOnAxis(this, pOther, &vecSeparate, &vecDistance)) return 0;
    }
  }
  return 1;
}

HRESULT COBB::CreateBoxMesh(IDirect3DDevice9* pDevice) {
  if (m_pBoxMesh) {
    m_pBoxMesh->Release();
    m_pBoxMesh = nullptr;
  }
  return D3DXCreateBox(pDevice, m_vHalfSize.x * 2.0f, m_vHalfSize.y * 2.0f, m_vHalfSize.z * 2.0f, &m_pBoxMesh,
                       nullptr);
}
