#include "lib/cstaticmesh.h"

#include <cstring>
#include <initializer_list>

namespace {

// Used when an object keeps no materials (LoadReduced with level -1).
const D3DMATERIAL9 kDefaultMaterial = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};

struct BoxVertex {
  float x, y, z;
  D3DCOLOR color;
};

}  // namespace

CStaticMesh::CStaticMesh()
    : m_pMesh(nullptr),
      m_pPMesh(nullptr),
      m_pMaterials(nullptr),
      m_ppTextures(nullptr),
      m_dwNumMaterials(0),
      m_pAdjacency(nullptr),
      m_vMin(0.0f, 0.0f, 0.0f),
      m_vMax(0.0f, 0.0f, 0.0f),
      m_vSize(0.0f, 0.0f, 0.0f),
      m_vCenter(0.0f, 0.0f, 0.0f),
      m_fRadius(0.0f),
      m_dwNumFaces(0),
      m_pHitTriangles(nullptr) {}

CStaticMesh::~CStaticMesh() { Release(); }

int CStaticMesh::Load(IDirect3DDevice9* pDevice, const char* pszFile) {
  // A loaded object is emptied first rather than leaking what it holds.
  Release();
  ID3DXBuffer* pD3DXMtrlBuffer = nullptr;
  if (FAILED(D3DXLoadMeshFromXA(pszFile, D3DXMESH_MANAGED, pDevice, &m_pAdjacency, &pD3DXMtrlBuffer, nullptr,
                                &m_dwNumMaterials, &m_pMesh))) {
    m_dwNumMaterials = 0;
    return 0;
  }
  const D3DXMATERIAL* d3dxMaterials = static_cast<const D3DXMATERIAL*>(pD3DXMtrlBuffer->GetBufferPointer());
  m_pMaterials = new D3DMATERIAL9[m_dwNumMaterials];
  m_ppTextures = new IDirect3DTexture9*[m_dwNumMaterials];
  for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
    m_pMaterials[i] = d3dxMaterials[i].MatD3D;
    m_pMaterials[i].Ambient = m_pMaterials[i].Diffuse;
    m_ppTextures[i] = nullptr;
    const char* name = d3dxMaterials[i].pTextureFilename;
    if (name && FAILED(D3DXCreateTextureFromFileA(pDevice, name, &m_ppTextures[i])))
      m_ppTextures[i] = nullptr;
  }
  pD3DXMtrlBuffer->Release();
  m_dwNumFaces = m_pMesh->GetNumFaces();
  return 1;
}

int CStaticMesh::LoadReduced(IDirect3DDevice9* pDevice, const char* pszFile, int nLevel) {
  Release();
  ID3DXBuffer* pD3DXMtrlBuffer = nullptr;
  if (FAILED(D3DXLoadMeshFromXA(pszFile, D3DXMESH_MANAGED, pDevice, &m_pAdjacency, &pD3DXMtrlBuffer, nullptr,
                                &m_dwNumMaterials, &m_pMesh))) {
    m_dwNumMaterials = 0;
    return 0;
  }
  if (nLevel != -1) {
    // Levels below -1 would give a factor below one: they keep full size.
    const UINT factor = nLevel > 0 ? (1u << (nLevel > 30 ? 30 : nLevel)) : 1u;
    const D3DXMATERIAL* d3dxMaterials = static_cast<const D3DXMATERIAL*>(pD3DXMtrlBuffer->GetBufferPointer());
    m_pMaterials = new D3DMATERIAL9[m_dwNumMaterials];
    m_ppTextures = new IDirect3DTexture9*[m_dwNumMaterials];
    for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
      m_pMaterials[i] = d3dxMaterials[i].MatD3D;
      m_pMaterials[i].Ambient = m_pMaterials[i].Diffuse;
      m_ppTextures[i] = nullptr;
      const char* name = d3dxMaterials[i].pTextureFilename;
      D3DXIMAGE_INFO ImgInfo;
      if (!name || FAILED(D3DXGetImageInfoFromFileA(name, &ImgInfo))) continue;
      // At least one texel: a zero size would mean "the file's size".
      const UINT w = ImgInfo.Width / factor ? ImgInfo.Width / factor : 1;
      const UINT h = ImgInfo.Height / factor ? ImgInfo.Height / factor : 1;
      if (FAILED(D3DXCreateTextureFromFileExA(pDevice, name, w, h, 0, 0, ImgInfo.Format, D3DPOOL_MANAGED,
                                              D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                              &m_ppTextures[i]))) {
        m_ppTextures[i] = nullptr;
      }
    }
  }
  pD3DXMtrlBuffer->Release();
  m_dwNumFaces = m_pMesh->GetNumFaces();
  return 1;
}

void CStaticMesh::ComputeBounds() {
  if (!m_pMesh) return;
  void* pVertices = nullptr;
  if (FAILED(m_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pVertices))) return;
  const DWORD count = m_pMesh->GetNumVertices();
  const DWORD stride = m_pMesh->GetNumBytesPerVertex();
  D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(pVertices), count, stride, &m_vMin, &m_vMax);
  m_vSize = m_vMax - m_vMin;
  D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(pVertices), count, stride, &m_vCenter,
                            &m_fRadius);
  m_pMesh->UnlockVertexBuffer();
}

const D3DMATERIAL9* CStaticMesh::MaterialOf(DWORD i) const {
  return m_pMaterials ? &m_pMaterials[i] : &kDefaultMaterial;
}

IDirect3DTexture9* CStaticMesh::TextureOf(DWORD i) const { return m_ppTextures ? m_ppTextures[i] : nullptr; }

void CStaticMesh::DrawSubsetWith(IDirect3DDevice9* pDevice, ID3DXBaseMesh* pMesh, DWORD i,
                                 const D3DMATERIAL9* pMaterial, IDirect3DTexture9* pTexture) {
  pDevice->SetMaterial(pMaterial);
  pDevice->SetTexture(0, pTexture);
  pMesh->DrawSubset(i);
}

void CStaticMesh::Draw(IDirect3DDevice9* pDevice) {
  if (!m_pMesh) return;  // empty, or released after GeneratePMesh
  for (DWORD i = 0; i < m_dwNumMaterials; ++i)
    DrawSubsetWith(pDevice, m_pMesh, i, MaterialOf(i), TextureOf(i));
}

void CStaticMesh::DrawPMesh(IDirect3DDevice9* pDevice) {
  if (!m_pPMesh) return;
  for (DWORD i = 0; i < m_dwNumMaterials; ++i)
    DrawSubsetWith(pDevice, m_pPMesh, i, MaterialOf(i), TextureOf(i));
}

void CStaticMesh::DrawFaded(IDirect3DDevice9* pDevice, float fFactor) {
  if (!m_pMesh) return;
  for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
    D3DMATERIAL9 mate = *MaterialOf(i);
    mate.Diffuse.a *= fFactor;
    DrawSubsetWith(pDevice, m_pMesh, i, &mate, TextureOf(i));
  }
}

void CStaticMesh::DrawOpaque(IDirect3DDevice9* pDevice) {
  if (!m_pMesh) return;
  for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
    if (MaterialOf(i)->Diffuse.a == 1.0f) DrawSubsetWith(pDevice, m_pMesh, i, MaterialOf(i), TextureOf(i));
  }
}

void CStaticMesh::DrawTranslucent(IDirect3DDevice9* pDevice) {
  if (!m_pMesh) return;
  for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
    if (MaterialOf(i)->Diffuse.a < 1.0f) DrawSubsetWith(pDevice, m_pMesh, i, MaterialOf(i), TextureOf(i));
  }
}

void CStaticMesh::DrawWithMaterials(IDirect3DDevice9* pDevice, CStaticMesh* pOther) {
  if (!m_pMesh || !pOther) return;
  for (DWORD i = 0; i < pOther->m_dwNumMaterials; ++i) {
    if (i >= m_dwNumMaterials) break;
    DrawSubsetWith(pDevice, m_pMesh, i, pOther->MaterialOf(i), pOther->TextureOf(i));
  }
}

void CStaticMesh::DrawBoundingBox(IDirect3DDevice9* pDevice, D3DCOLOR Color) {
  const float x0 = m_vMin.x, y0 = m_vMin.y, z0 = m_vMin.z, x1 = m_vMax.x, y1 = m_vMax.y, z1 = m_vMax.z;
  BoxVertex vt[24];
  int n = 0;
  auto put = [&](float x, float y, float z) { vt[n++] = BoxVertex{x, y, z, Color}; };
  for (float y : {y0, y1}) {
    // (min x, min z) - (min x, max z) - (max x, max z) - (max x, min z) - back
    put(x0, y, z0), put(x0, y, z1);
    put(x0, y, z1), put(x1, y, z1);
    put(x1, y, z1), put(x1, y, z0);
    put(x1, y, z0), put(x0, y, z0);
  }
  put(x0, y0, z0), put(x0, y1, z0);
  put(x0, y0, z1), put(x0, y1, z1);
  put(x1, y0, z0), put(x1, y1, z0);
  put(x1, y0, z1), put(x1, y1, z1);
  pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 12, vt, sizeof(BoxVertex));
}

void CStaticMesh::Release() {
  delete[] m_pMaterials;
  m_pMaterials = nullptr;
  if (m_ppTextures) {
    for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
      if (m_ppTextures[i]) {
        m_ppTextures[i]->Release();
        m_ppTextures[i] = nullptr;
      }
    }
    delete[] m_ppTextures;
    m_ppTextures = nullptr;
  }
  if (m_pMesh) {
    m_pMesh->Release();
    m_pMesh = nullptr;
  }
  if (m_pPMesh) {
    m_pPMesh->Release();
    m_pPMesh = nullptr;
  }
  delete[] m_pHitTriangles;
  m_pHitTriangles = nullptr;
  if (m_pAdjacency) {
    m_pAdjacency->Release();
    m_pAdjacency = nullptr;
  }
  m_dwNumMaterials = 0;
}

void CStaticMesh::BuildCollision() {
  delete[] m_pHitTriangles;
  m_pHitTriangles = nullptr;
  // The table reads 32-byte vertices and 16-bit indices: any other mesh
  // (or none) gets no table rather than a read past its buffers.
  if (!m_pMesh || m_pMesh->GetNumBytesPerVertex() != sizeof(CHitVertex) ||
      (m_pMesh->GetOptions() & D3DXMESH_32BIT) || m_pMesh->GetNumFaces() < m_dwNumFaces) {
    return;
  }
  void* pVertices = nullptr;
  void* pIndices = nullptr;
  if (FAILED(m_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pVertices))) return;
  if (FAILED(m_pMesh->LockIndexBuffer(D3DLOCK_READONLY, &pIndices))) {
    m_pMesh->UnlockVertexBuffer();
    return;
  }
  const CHitVertex* vertices = static_cast<const CHitVertex*>(pVertices);
  const WORD* indices = static_cast<const WORD*>(pIndices);
  const DWORD numVertices = m_pMesh->GetNumVertices();
  m_pHitTriangles = new CHitTriangle[m_dwNumFaces];
  for (DWORD i = 0; i < m_dwNumFaces; ++i) {
    CHitTriangle& t = m_pHitTriangles[i];
    for (int k = 0; k < 3; ++k) {
      const WORD index = indices[i * 3 + k];
      if (index < numVertices) {
        t.m_Vertex[k] = vertices[index];
      } else {
        std::memset(&t.m_Vertex[k], 0, sizeof(CHitVertex));
      }
    }
    const D3DXVECTOR3 a = t.m_Vertex[1].m_vPos - t.m_Vertex[0].m_vPos;
    const D3DXVECTOR3 b = t.m_Vertex[2].m_vPos - t.m_Vertex[0].m_vPos;
    D3DXVec3Cross(&t.m_vNormal, &a, &b);
    D3DXVec3Normalize(&t.m_vNormal, &t.m_vNormal);
  }
  m_pMesh->UnlockIndexBuffer();
  m_pMesh->UnlockVertexBuffer();
}

void CStaticMesh::TransformCollision(const D3DXMATRIX* pMatrix) {
  if (!m_pHitTriangles) return;
  for (DWORD i = 0; i < m_dwNumFaces; ++i) {
    CHitTriangle& t = m_pHitTriangles[i];
    for (CHitVertex& v : t.m_Vertex) D3DXVec3TransformNormal(&v.m_vPos, &v.m_vPos, pMatrix);
    D3DXVec3TransformNormal(&t.m_vNormal, &t.m_vNormal, pMatrix);
  }
}

int CStaticMesh::IntersectRay(const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, float* pDist,
                              DWORD* pFace) {
  if (!m_pHitTriangles) return 0;
  int hit = 0;
  float best = 0.0f;
  for (DWORD j = 0; j < m_dwNumFaces; ++j) {
    const CHitTriangle& t = m_pHitTriangles[j];
    float d = 0.0f;
    if (!D3DXIntersectTri(&t.m_Vertex[0].m_vPos, &t.m_Vertex[1].m_vPos, &t.m_Vertex[2].m_vPos, pRayPos,
                          pRayDir, nullptr, nullptr, &d)) {
      continue;
    }
    if (!hit || d < best) {
      best = d;
      *pDist = d;
      if (pFace) *pFace = j;
    }
    hit = 1;
  }
  return hit;
}

int CStaticMesh::IntersectRayWorld(D3DXVECTOR3* pRayPos, D3DXVECTOR3* pRayDir, float* pDist, DWORD* pFace,
                                   const D3DXMATRIX* pWorld) {
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, pWorld)) return 0;
  D3DXVec3TransformCoord(pRayPos, pRayPos, &inverse);
  D3DXVec3TransformNormal(pRayDir, pRayDir, &inverse);
  return IntersectRay(pRayPos, pRayDir, pDist, pFace);
}

int CStaticMesh::GeneratePMesh(IDirect3DDevice9*, const D3DXATTRIBUTEWEIGHTS* pAttributeWeights,
                               const float* pVertexWeights, DWORD dwMinValue, DWORD dwOptions, int bRelease) {
  if (!m_pMesh || !m_pAdjacency) return 0;
  if (m_pPMesh) {
    m_pPMesh->Release();
    m_pPMesh = nullptr;
  }
  if (FAILED(D3DXGeneratePMesh(m_pMesh, static_cast<const DWORD*>(m_pAdjacency->GetBufferPointer()),
                               pAttributeWeights, pVertexWeights, dwMinValue, dwOptions, &m_pPMesh))) {
    m_pPMesh = nullptr;
    return 0;
  }
  if (bRelease) {
    m_pMesh->Release();
    m_pMesh = nullptr;
  }
  return 1;
}

int CStaticMesh::LoadPMesh(IDirect3DDevice9* pDevice, const char* pszFile,
                           const D3DXATTRIBUTEWEIGHTS* pAttributeWeights, const float* pVertexWeights,
                           DWORD dwMinValue, DWORD dwOptions, int bRelease) {
  if (!Load(pDevice, pszFile)) return 0;
  return GeneratePMesh(pDevice, pAttributeWeights, pVertexWeights, dwMinValue, dwOptions, bRelease);
}
