// Mesh utilities: bounding volumes, the ray-triangle test, vertex normals
// and the box shape.
#include <cmath>
#include <cstring>
#include <numeric>

#include "d3dx9/mesh.h"

namespace {

const D3DXVECTOR3& At(const D3DXVECTOR3* first, DWORD stride, DWORD i) {
  return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(first) +
                                               static_cast<std::size_t>(i) * stride);
}

}  // namespace

HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax) {
  if (!pFirstPosition || !pMin || !pMax || NumVertices == 0) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 lo = At(pFirstPosition, dwStride, 0), hi = lo;
  for (DWORD i = 1; i < NumVertices; ++i) {
    const D3DXVECTOR3& p = At(pFirstPosition, dwStride, i);
    D3DXVec3Minimize(&lo, &lo, &p);
    D3DXVec3Maximize(&hi, &hi, &p);
  }
  *pMin = lo;
  *pMax = hi;
  return D3D_OK;
}

HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius) {
  if (!pFirstPosition || !pCenter || !pRadius || NumVertices == 0) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 sum(0, 0, 0);
  for (DWORD i = 0; i < NumVertices; ++i) sum += At(pFirstPosition, dwStride, i);
  const D3DXVECTOR3 center = sum / static_cast<float>(NumVertices);
  float radius = 0.0f;
  for (DWORD i = 0; i < NumVertices; ++i) {
    const D3DXVECTOR3 d = At(pFirstPosition, dwStride, i) - center;
    radius = std::fmax(radius, D3DXVec3Length(&d));
  }
  *pCenter = center;
  *pRadius = radius;
  return D3D_OK;
}

BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist) {
  if (!p0 || !p1 || !p2 || !pRayPos || !pRayDir) return FALSE;
  // Möller–Trumbore, without culling: either side of the triangle is hit.
  const D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0;
  D3DXVECTOR3 pvec;
  D3DXVec3Cross(&pvec, pRayDir, &e2);
  const float det = D3DXVec3Dot(&e1, &pvec);
  if (det == 0.0f || !std::isfinite(det)) return FALSE;
  const float inv = 1.0f / det;
  const D3DXVECTOR3 tvec = *pRayPos - *p0;
  const float u = D3DXVec3Dot(&tvec, &pvec) * inv;
  if (u < 0.0f || u > 1.0f) return FALSE;
  D3DXVECTOR3 qvec;
  D3DXVec3Cross(&qvec, &tvec, &e1);
  const float v = D3DXVec3Dot(pRayDir, &qvec) * inv;
  if (v < 0.0f || u + v > 1.0f) return FALSE;
  const float t = D3DXVec3Dot(&e2, &qvec) * inv;
  if (t < 0.0f) return FALSE;  // behind the ray's start
  if (pU) *pU = u;
  if (pV) *pV = v;
  if (pDist) *pDist = t;
  return TRUE;
}

HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency) {
  if (!pMesh) return D3DERR_INVALIDCALL;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (FAILED(pMesh->GetDeclaration(decl))) return D3DERR_INVALIDCALL;
  const D3DVERTEXELEMENT9* pos = nullptr;
  const D3DVERTEXELEMENT9* nrm = nullptr;
  for (UINT i = 0; i < MAXD3DDECLLENGTH && decl[i].Stream != 0xFF; ++i) {
    if (decl[i].Stream != 0 || decl[i].UsageIndex != 0) continue;
    if (decl[i].Usage == D3DDECLUSAGE_POSITION && !pos) pos = &decl[i];
    if (decl[i].Usage == D3DDECLUSAGE_NORMAL && decl[i].Type == D3DDECLTYPE_FLOAT3 && !nrm) nrm = &decl[i];
  }
  if (!pos || !nrm) return D3DERR_INVALIDCALL;
  const DWORD nv = pMesh->GetNumVertices(), nf = pMesh->GetNumFaces(), stride = pMesh->GetNumBytesPerVertex();
  const bool index32 = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;

  // Vertices that adjacency joins (the same point on both sides of an edge) share one normal.
  std::vector<DWORD> reps(nv);
  std::iota(reps.begin(), reps.end(), 0);
  if (pAdjacency) pMesh->ConvertAdjacencyToPointReps(pAdjacency, reps.data());

  void* vp = nullptr;
  void* ip = nullptr;
  if (FAILED(pMesh->LockVertexBuffer(0, &vp))) return D3DERR_INVALIDCALL;
  if (FAILED(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &ip))) {
    pMesh->UnlockVertexBuffer();
    return D3DERR_INVALIDCALL;
  }
  BYTE* vb = static_cast<BYTE*>(vp);
  auto index = [&](std::size_t i) -> DWORD {
    return index32 ? static_cast<const DWORD*>(ip)[i] : static_cast<const WORD*>(ip)[i];
  };
  auto position = [&](DWORD v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, vb + static_cast<std::size_t>(v) * stride + pos->Offset, 12);
    return p;
  };
  std::vector<D3DXVECTOR3> sums(nv, D3DXVECTOR3(0, 0, 0));
  HRESULT hr = D3D_OK;
  for (DWORD f = 0; f < nf && hr == D3D_OK; ++f) {
    const DWORD a = index(f * 3), b = index(f * 3 + 1), c = index(f * 3 + 2);
    if (a >= nv || b >= nv || c >= nv) {
      hr = D3DERR_INVALIDCALL;
      break;
    }
    const D3DXVECTOR3 e1 = position(b) - position(a), e2 = position(c) - position(a);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);  // its length weights the face by its area
    for (DWORD v : {a, b, c}) sums[reps[v] < nv ? reps[v] : v] += n;
  }
  if (hr == D3D_OK) {
    for (DWORD v = 0; v < nv; ++v) {
      D3DXVECTOR3 n = sums[reps[v] < nv ? reps[v] : v];
      D3DXVec3Normalize(&n, &n);
      std::memcpy(vb + static_cast<std::size_t>(v) * stride + nrm->Offset, &n, 12);
    }
  }
  pMesh->UnlockIndexBuffer();
  pMesh->UnlockVertexBuffer();
  return hr;
}

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth,
                             LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
  if (ppAdjacency) *ppAdjacency = nullptr;
  if (!pDevice || !ppMesh || Width < 0.0f || Height < 0.0f || Depth < 0.0f) return D3DERR_INVALIDCALL;
  *ppMesh = nullptr;
  // Six sides of four vertices, each side two triangles (0, 1, 2), (2, 3, 0).
  static const float kCorners[24][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},  {-1, 1, -1},  {-1, 1, -1},
                                        {-1, 1, 1},   {1, 1, 1},   {1, 1, -1},  {1, 1, -1},   {1, 1, 1},
                                        {1, -1, 1},   {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1},
                                        {1, -1, 1},   {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},    {-1, 1, 1},
                                        {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {1, -1, -1}};
  static const float kNormals[6][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  ID3DXMesh* mesh = nullptr;
  if (HRESULT hr = D3DXCreateMeshFVF(12, 24, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, pDevice, &mesh);
      FAILED(hr)) {
    return hr;
  }
  struct Vertex {
    D3DXVECTOR3 p, n;
  };
  Vertex* v = nullptr;
  WORD* idx = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (int i = 0; i < 24; ++i) {
    v[i].p = D3DXVECTOR3(kCorners[i][0] * Width / 2, kCorners[i][1] * Height / 2, kCorners[i][2] * Depth / 2);
    v[i].n = D3DXVECTOR3(kNormals[i / 4]);
  }
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  for (WORD side = 0; side < 6; ++side) {
    const WORD b = side * 4;
    const WORD tri[6] = {b,
                         static_cast<WORD>(b + 1),
                         static_cast<WORD>(b + 2),
                         static_cast<WORD>(b + 2),
                         static_cast<WORD>(b + 3),
                         b};
    std::memcpy(idx + side * 6, tri, sizeof tri);
  }
  mesh->UnlockIndexBuffer();
  static_cast<platform::d3dx9::Mesh*>(mesh)->store().BuildTable();
  if (ppAdjacency) {
    ID3DXBuffer* adjacency = nullptr;
    if (HRESULT hr = D3DXCreateBuffer(12 * 3 * sizeof(DWORD), &adjacency); FAILED(hr)) {
      mesh->Release();
      return hr;
    }
    mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacency->GetBufferPointer()));
    *ppAdjacency = adjacency;
  }
  *ppMesh = mesh;
  return D3D_OK;
}
