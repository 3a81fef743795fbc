// ID3DXBaseMesh and ID3DXMesh. See mesh.h.
#include "d3dx9/mesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace platform::d3dx9 {
namespace {

D3DPOOL PoolFor(DWORD options, DWORD systemFlag, DWORD managedFlag) {
  if (options & systemFlag) return D3DPOOL_SYSTEMMEM;
  if (options & managedFlag) return D3DPOOL_MANAGED;
  return D3DPOOL_DEFAULT;
}

DWORD UsageFor(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
  DWORD usage = 0;
  if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (options & software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
  if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
  if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
  return usage;
}

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

UINT DeclTypeSize(BYTE type) {
  static constexpr UINT kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < sizeof(kSizes) / sizeof(kSizes[0]) ? kSizes[type] : 0;
}

std::vector<D3DVERTEXELEMENT9> DeclElements(const D3DVERTEXELEMENT9* decl) {
  std::vector<D3DVERTEXELEMENT9> out;
  if (!decl) return out;
  for (UINT i = 0; i < MAXD3DDECLLENGTH && decl[i].Stream != 0xFF; ++i) out.push_back(decl[i]);
  return out;
}

// --- MeshStore ----------------------------------------------------------------------

MeshStore::~MeshStore() {
  SafeRelease(vdecl);
  SafeRelease(vb);
  SafeRelease(ib);
  SafeRelease(device);
}

HRESULT MeshStore::Init(IDirect3DDevice9* dev, DWORD numFaces, DWORD numVertices, DWORD opts,
                        const D3DVERTEXELEMENT9* declaration) {
  if (!dev || !declaration || numFaces == 0 || numVertices == 0) return D3DERR_INVALIDCALL;
  const UINT length = D3DXGetDeclLength(declaration);
  if (length > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
  const UINT size = D3DXGetDeclVertexSize(declaration, 0);
  if (size == 0) return D3DERR_INVALIDCALL;
  if (!(opts & D3DXMESH_32BIT) && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
  const std::uint64_t vbBytes = static_cast<std::uint64_t>(numVertices) * size;
  const std::uint64_t ibBytes = static_cast<std::uint64_t>(numFaces) * 3 * ((opts & D3DXMESH_32BIT) ? 4 : 2);
  if (vbBytes > UINT_MAX || ibBytes > UINT_MAX) return E_OUTOFMEMORY;

  std::memcpy(decl, declaration, sizeof(D3DVERTEXELEMENT9) * (length + 1));
  stride = size;
  options = opts;
  faces = numFaces;
  vertices = numVertices;
  if (FAILED(D3DXFVFFromDeclarator(decl, &fvf))) fvf = 0;

  device = dev;
  device->AddRef();
  HRESULT hr = device->CreateVertexBuffer(
      static_cast<UINT>(vbBytes),
      UsageFor(opts, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), fvf,
      PoolFor(opts, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vb, nullptr);
  if (FAILED(hr)) return hr;
  hr = device->CreateIndexBuffer(
      static_cast<UINT>(ibBytes),
      UsageFor(opts, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
      (opts & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
      PoolFor(opts, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &ib, nullptr);
  if (FAILED(hr)) return hr;
  if (fvf == 0) {
    hr = device->CreateVertexDeclaration(decl, &vdecl);
    if (FAILED(hr)) return hr;
  }
  attributes.assign(faces, 0);
  return D3D_OK;
}

HRESULT MeshStore::SetDeclaration(const D3DVERTEXELEMENT9* newDecl) {
  const UINT length = D3DXGetDeclLength(newDecl);
  if (length > MAXD3DDECLLENGTH || D3DXGetDeclVertexSize(newDecl, 0) != stride) return D3DERR_INVALIDCALL;
  IDirect3DVertexDeclaration9* nd = nullptr;
  DWORD nf = 0;
  if (FAILED(D3DXFVFFromDeclarator(newDecl, &nf))) nf = 0;
  if (nf == 0) {
    HRESULT hr = device->CreateVertexDeclaration(newDecl, &nd);
    if (FAILED(hr)) return hr;
  }
  SafeRelease(vdecl);
  vdecl = nd;
  fvf = nf;
  std::memset(decl, 0, sizeof(decl));
  std::memcpy(decl, newDecl, sizeof(D3DVERTEXELEMENT9) * (length + 1));
  return D3D_OK;
}

bool MeshStore::ReadVertices(std::vector<BYTE>* out) const {
  void* p = nullptr;
  if (!vb || FAILED(vb->Lock(0, 0, &p, D3DLOCK_READONLY))) return false;
  const BYTE* b = static_cast<const BYTE*>(p);
  out->assign(b, b + static_cast<std::size_t>(vertices) * stride);
  vb->Unlock();
  return true;
}

bool MeshStore::WriteVertices(const std::vector<BYTE>& in) {
  void* p = nullptr;
  if (!vb || in.size() != static_cast<std::size_t>(vertices) * stride || FAILED(vb->Lock(0, 0, &p, 0)))
    return false;
  std::memcpy(p, in.data(), in.size());
  vb->Unlock();
  return true;
}

bool MeshStore::ReadIndices(std::vector<DWORD>* out) const {
  void* p = nullptr;
  if (!ib || FAILED(ib->Lock(0, 0, &p, D3DLOCK_READONLY))) return false;
  const std::size_t n = static_cast<std::size_t>(faces) * 3;
  out->resize(n);
  if (Index32()) {
    std::memcpy(out->data(), p, n * 4);
  } else {
    const WORD* w = static_cast<const WORD*>(p);
    for (std::size_t i = 0; i < n; ++i) (*out)[i] = w[i];
  }
  ib->Unlock();
  return true;
}

bool MeshStore::WriteIndices(const std::vector<DWORD>& in) {
  void* p = nullptr;
  if (!ib || in.size() != static_cast<std::size_t>(faces) * 3 || FAILED(ib->Lock(0, 0, &p, 0))) return false;
  if (Index32()) {
    std::memcpy(p, in.data(), in.size() * 4);
  } else {
    WORD* w = static_cast<WORD*>(p);
    for (std::size_t i = 0; i < in.size(); ++i) w[i] = static_cast<WORD>(in[i]);
  }
  ib->Unlock();
  return true;
}

bool MeshStore::ReadPositions(std::vector<D3DXVECTOR3>* out) const {
  const D3DVERTEXELEMENT9* pos = nullptr;
  for (UINT i = 0; i < MAXD3DDECLLENGTH && decl[i].Stream != 0xFF; ++i) {
    if (decl[i].Stream == 0 && decl[i].Usage == D3DDECLUSAGE_POSITION && decl[i].UsageIndex == 0 &&
        DeclTypeSize(decl[i].Type) >= 12) {
      pos = &decl[i];
      break;
    }
  }
  std::vector<BYTE> bytes;
  if (!pos || !ReadVertices(&bytes)) return false;
  out->resize(vertices);
  for (DWORD v = 0; v < vertices; ++v) {
    std::memcpy(&(*out)[v], bytes.data() + static_cast<std::size_t>(v) * stride + pos->Offset, 12);
  }
  return true;
}

HRESULT MeshStore::DrawFaces(DWORD start, DWORD count, DWORD minVertex, DWORD numVertices) {
  if (count == 0) return D3D_OK;
  HRESULT hr = fvf ? device->SetFVF(fvf) : device->SetVertexDeclaration(vdecl);
  if (SUCCEEDED(hr)) hr = device->SetStreamSource(0, vb, 0, stride);
  if (SUCCEEDED(hr)) hr = device->SetIndices(ib);
  if (SUCCEEDED(hr))
    hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, minVertex, numVertices, start * 3, count);
  return hr;
}

HRESULT MeshStore::DrawAttribute(DWORD attrib) {
  if (!table.empty()) {
    for (const D3DXATTRIBUTERANGE& r : table) {
      if (r.AttribId != attrib || r.FaceCount == 0) continue;
      if (HRESULT hr = DrawFaces(r.FaceStart, r.FaceCount, r.VertexStart, r.VertexCount); FAILED(hr))
        return hr;
    }
    return D3D_OK;
  }
  // Not attribute-sorted: draw each run of faces that carry the attribute.
  std::vector<DWORD> indices;
  bool haveIndices = false;
  for (DWORD f = 0; f < faces;) {
    if (attributes[f] != attrib) {
      ++f;
      continue;
    }
    DWORD end = f;
    while (end < faces && attributes[end] == attrib) ++end;
    if (!haveIndices && !ReadIndices(&indices)) return D3DERR_INVALIDCALL;
    haveIndices = true;
    DWORD lo = vertices, hi = 0;
    for (std::size_t i = static_cast<std::size_t>(f) * 3; i < static_cast<std::size_t>(end) * 3; ++i) {
      lo = std::min(lo, indices[i]);
      hi = std::max(hi, indices[i]);
    }
    if (hi >= vertices || lo > hi) return D3DERR_INVALIDCALL;
    if (HRESULT hr = DrawFaces(f, end - f, lo, hi - lo + 1); FAILED(hr)) return hr;
    f = end;
  }
  return D3D_OK;
}

bool MeshStore::BuildTable() {
  table.clear();
  std::vector<DWORD> indices;
  if (!ReadIndices(&indices)) return false;
  for (DWORD f = 0; f < faces; ++f) {
    if (f > 0 && attributes[f] < attributes[f - 1]) {
      table.clear();
      return false;
    }
    if (table.empty() || table.back().AttribId != attributes[f]) {
      table.push_back(D3DXATTRIBUTERANGE{attributes[f], f, 0, 0, 0});
    }
    table.back().FaceCount++;
  }
  for (D3DXATTRIBUTERANGE& r : table) {
    DWORD lo = UINT_MAX, hi = 0;
    for (std::size_t i = static_cast<std::size_t>(r.FaceStart) * 3;
         i < static_cast<std::size_t>(r.FaceStart + r.FaceCount) * 3; ++i) {
      lo = std::min(lo, indices[i]);
      hi = std::max(hi, indices[i]);
    }
    r.VertexStart = lo;
    r.VertexCount = hi - lo + 1;
  }
  return true;
}

void MeshStore::PointReps(float epsilon, std::vector<DWORD>* reps) const {
  std::vector<D3DXVECTOR3> pos;
  if (!ReadPositions(&pos)) {
    reps->resize(vertices);
    std::iota(reps->begin(), reps->end(), 0);
    return;
  }
  PointRepsOf(pos, epsilon, reps);
}

void MeshStore::AdjacencyFromReps(const std::vector<DWORD>& reps, DWORD* adjacency) const {
  std::vector<DWORD> indices;
  if (!ReadIndices(&indices)) {
    std::fill(adjacency, adjacency + static_cast<std::size_t>(faces) * 3, 0xFFFFFFFFu);
    return;
  }
  AdjacencyOf(indices, reps, adjacency);
}

void PointRepsOf(const std::vector<D3DXVECTOR3>& pos, float epsilon, std::vector<DWORD>* reps) {
  const DWORD vertices = static_cast<DWORD>(pos.size());
  reps->resize(vertices);
  std::iota(reps->begin(), reps->end(), 0);
  if (epsilon <= 0.0f) {
    // Exact equality (with -0 equal to 0): the first vertex at a point represents it.
    struct Key {
      float x, y, z;
      bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
      std::size_t operator()(const Key& k) const {
        auto bits = [](float f) {
          std::uint32_t u;
          f = f == 0.0f ? 0.0f : f;
          std::memcpy(&u, &f, 4);
          return static_cast<std::size_t>(u);
        };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
      }
    };
    std::unordered_map<Key, DWORD, Hash> first;
    first.reserve(vertices);
    for (DWORD v = 0; v < vertices; ++v) {
      auto it = first.emplace(Key{pos[v].x, pos[v].y, pos[v].z}, v).first;
      (*reps)[v] = it->second;
    }
    return;
  }
  // Within epsilon: sweep along x over the vertices sorted by x.
  std::vector<DWORD> order(vertices);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](DWORD a, DWORD b) { return pos[a].x < pos[b].x || (pos[a].x == pos[b].x && a < b); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const DWORD v = order[i];
    for (std::size_t j = i; j-- > 0;) {
      const DWORD u = order[j];
      if (pos[v].x - pos[u].x > epsilon) break;
      if (std::fabs(pos[v].y - pos[u].y) <= epsilon && std::fabs(pos[v].z - pos[u].z) <= epsilon) {
        (*reps)[v] = std::min((*reps)[v], (*reps)[u]);
      }
    }
  }
}

void AdjacencyOf(const std::vector<DWORD>& indices, const std::vector<DWORD>& reps, DWORD* adjacency) {
  const std::size_t n = indices.size();
  const DWORD faces = static_cast<DWORD>(n / 3);
  std::fill(adjacency, adjacency + n, 0xFFFFFFFFu);
  auto rep = [&](DWORD v) { return v < reps.size() ? reps[v] : v; };
  // Each undirected edge of point representatives, to the faces that have it.
  std::unordered_multimap<std::uint64_t, DWORD> edges;
  edges.reserve(n);
  auto key = [](DWORD a, DWORD b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
  };
  for (DWORD f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      const DWORD a = rep(indices[f * 3 + e]), b = rep(indices[f * 3 + (e + 1) % 3]);
      if (a != b) edges.emplace(key(a, b), f);
    }
  }
  for (DWORD f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      const DWORD a = rep(indices[f * 3 + e]), b = rep(indices[f * 3 + (e + 1) % 3]);
      if (a == b) continue;
      DWORD best = 0xFFFFFFFFu;
      auto range = edges.equal_range(key(a, b));
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second != f) best = std::min(best, it->second);
      }
      adjacency[f * 3 + e] = best;
    }
  }
}

void ConvertVertices(const std::vector<D3DVERTEXELEMENT9>& from, UINT fromStride,
                     const std::vector<D3DVERTEXELEMENT9>& to, UINT toStride, const BYTE* src, BYTE* dst,
                     DWORD count) {
  std::memset(dst, 0, static_cast<std::size_t>(count) * toStride);
  for (const D3DVERTEXELEMENT9& t : to) {
    if (t.Stream != 0) continue;
    const D3DVERTEXELEMENT9* s = nullptr;
    for (const D3DVERTEXELEMENT9& f : from) {
      if (f.Stream == 0 && f.Usage == t.Usage && f.UsageIndex == t.UsageIndex) {
        s = &f;
        break;
      }
    }
    if (!s) continue;
    const UINT ts = DeclTypeSize(t.Type), ss = DeclTypeSize(s->Type);
    const bool floats = s->Type <= D3DDECLTYPE_FLOAT4 && t.Type <= D3DDECLTYPE_FLOAT4;
    if (s->Type != t.Type && !floats) {
      // Same size, other type (the retyped blend indices): the bytes as they are.
      if (ss != ts) continue;
    }
    const UINT bytes = std::min(ss, ts);
    for (DWORD v = 0; v < count; ++v) {
      std::memcpy(dst + static_cast<std::size_t>(v) * toStride + t.Offset,
                  src + static_cast<std::size_t>(v) * fromStride + s->Offset, bytes);
    }
  }
}

// --- BaseMesh ------------------------------------------------------------------------

template <class I>
HRESULT BaseMesh<I>::GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) {
  if (!Declaration) return D3DERR_INVALIDCALL;
  const UINT length = D3DXGetDeclLength(store_.decl);
  std::memcpy(Declaration, store_.decl, sizeof(D3DVERTEXELEMENT9) * (length + 1));
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::GetDevice(LPDIRECT3DDEVICE9* ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = store_.device;
  if (store_.device) store_.device->AddRef();
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXMESH* ppCloneMesh) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (HRESULT hr = D3DXDeclaratorFromFVF(FVF, decl); FAILED(hr)) return hr;
  return CloneMesh(Options, decl, pD3DDevice, ppCloneMesh);
}

template <class I>
HRESULT BaseMesh<I>::CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                               LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) {
  if (!ppCloneMesh || !pDeclaration || !pD3DDevice) return D3DERR_INVALIDCALL;
  *ppCloneMesh = nullptr;
  Mesh* clone = nullptr;
  if (HRESULT hr = CreateMesh(store_.faces, store_.vertices, Options, pDeclaration, pD3DDevice, &clone);
      FAILED(hr)) {
    return hr;
  }
  MeshStore& c = clone->store();
  std::vector<BYTE> src;
  std::vector<DWORD> indices;
  if (!store_.ReadVertices(&src) || !store_.ReadIndices(&indices)) {
    clone->Release();
    return D3DERR_INVALIDCALL;
  }
  std::vector<BYTE> dst(static_cast<std::size_t>(c.vertices) * c.stride);
  ConvertVertices(DeclElements(store_.decl), store_.stride, DeclElements(c.decl), c.stride, src.data(),
                  dst.data(), c.vertices);
  c.WriteVertices(dst);
  c.WriteIndices(indices);
  c.attributes = store_.attributes;
  c.table = store_.table;
  *ppCloneMesh = clone;
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) {
  if (!ppVB) return D3DERR_INVALIDCALL;
  *ppVB = store_.vb;
  if (store_.vb) store_.vb->AddRef();
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) {
  if (!ppIB) return D3DERR_INVALIDCALL;
  *ppIB = store_.ib;
  if (store_.ib) store_.ib->AddRef();
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::LockVertexBuffer(DWORD Flags, LPVOID* ppData) {
  if (!ppData || !store_.vb) return D3DERR_INVALIDCALL;
  return store_.vb->Lock(0, 0, ppData, Flags);
}

template <class I>
HRESULT BaseMesh<I>::UnlockVertexBuffer() {
  return store_.vb ? store_.vb->Unlock() : D3DERR_INVALIDCALL;
}

template <class I>
HRESULT BaseMesh<I>::LockIndexBuffer(DWORD Flags, LPVOID* ppData) {
  if (!ppData || !store_.ib) return D3DERR_INVALIDCALL;
  return store_.ib->Lock(0, 0, ppData, Flags);
}

template <class I>
HRESULT BaseMesh<I>::UnlockIndexBuffer() {
  return store_.ib ? store_.ib->Unlock() : D3DERR_INVALIDCALL;
}

template <class I>
HRESULT BaseMesh<I>::GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) {
  if (!pAttribTable && !pAttribTableSize) return D3DERR_INVALIDCALL;
  if (pAttribTableSize) *pAttribTableSize = static_cast<DWORD>(store_.table.size());
  if (pAttribTable && !store_.table.empty()) {
    std::memcpy(pAttribTable, store_.table.data(), store_.table.size() * sizeof(D3DXATTRIBUTERANGE));
  }
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) {
  if (!pAdjacency) return D3DERR_INVALIDCALL;
  std::vector<DWORD> reps(store_.vertices);
  if (pPRep) {
    for (DWORD v = 0; v < store_.vertices; ++v) reps[v] = pPRep[v] < store_.vertices ? pPRep[v] : v;
  } else {
    std::iota(reps.begin(), reps.end(), 0);
  }
  store_.AdjacencyFromReps(reps, pAdjacency);
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) {
  if (!pPRep) return D3DERR_INVALIDCALL;
  const DWORD nv = store_.vertices;
  std::vector<DWORD> parent(nv);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](DWORD v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  auto unite = [&](DWORD a, DWORD b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  std::vector<DWORD> idx;
  if (pAdjacency && store_.ReadIndices(&idx)) {
    // The two faces across an edge share its two points: join the corners that meet.
    for (DWORD f = 0; f < store_.faces; ++f) {
      for (int e = 0; e < 3; ++e) {
        const DWORD g = pAdjacency[f * 3 + e];
        if (g >= store_.faces) continue;
        const DWORD a = idx[f * 3 + e], b = idx[f * 3 + (e + 1) % 3];
        for (int k = 0; k < 3; ++k) {
          if (pAdjacency[g * 3 + k] != f) continue;
          const DWORD c = idx[g * 3 + k], d = idx[g * 3 + (k + 1) % 3];
          if (a < nv && b < nv && c < nv && d < nv) {
            unite(a, d);
            unite(b, c);
          }
          break;
        }
      }
    }
  }
  for (DWORD v = 0; v < nv; ++v) pPRep[v] = find(v);
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) {
  if (!pAdjacency || Epsilon < 0.0f) return D3DERR_INVALIDCALL;
  std::vector<DWORD> reps;
  store_.PointReps(Epsilon, &reps);
  store_.AdjacencyFromReps(reps, pAdjacency);
  return D3D_OK;
}

template <class I>
HRESULT BaseMesh<I>::UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) {
  if (!Declaration) return D3DERR_INVALIDCALL;
  return store_.SetDeclaration(Declaration);
}

template class BaseMesh<ID3DXMesh>;
template class BaseMesh<ID3DXPMesh>;

// --- Mesh --------------------------------------------------------------------------------

HRESULT Mesh::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh) {
    *ppv = static_cast<ID3DXMesh*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT Mesh::LockAttributeBuffer(DWORD Flags, DWORD** ppData) {
  if (!ppData) return D3DERR_INVALIDCALL;
  *ppData = store_.attributes.data();
  // New attributes make the table stale; drawing falls back to the buffer.
  if (!(Flags & D3DLOCK_READONLY)) store_.table.clear();
  return D3D_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) {
  if (!pAttribTable && cAttribTableSize) return D3DERR_INVALIDCALL;
  store_.table.assign(pAttribTable, pAttribTable + cAttribTableSize);
  return D3D_OK;
}

HRESULT Mesh::Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                       LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) {
  if (!ppOptMesh) return D3DERR_INVALIDCALL;
  *ppOptMesh = nullptr;
  // The optimisation flags are not options of the new mesh.
  constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                   D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS |
                                   D3DXMESHOPT_DONOTSPLIT | D3DXMESHOPT_DEVICEINDEPENDENT;
  ID3DXMesh* clone = nullptr;
  if (HRESULT hr = CloneMesh(Flags & ~kOptimizeFlags, store_.decl, store_.device, &clone); FAILED(hr))
    return hr;
  HRESULT hr = clone->OptimizeInplace(Flags, pAdjacencyIn, pAdjacencyOut, pFaceRemap, ppVertexRemap);
  if (FAILED(hr)) {
    clone->Release();
    return hr;
  }
  *ppOptMesh = clone;
  return D3D_OK;
}

HRESULT Mesh::OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                              LPD3DXBUFFER* ppVertexRemap) {
  if (ppVertexRemap) *ppVertexRemap = nullptr;
  const DWORD nf = store_.faces, nv = store_.vertices;
  std::vector<DWORD> indices;
  if (!store_.ReadIndices(&indices)) return D3DERR_INVALIDCALL;
  for (DWORD i : indices) {
    if (i >= nv) return D3DERR_INVALIDCALL;
  }
  const bool sort =
      (Flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
  const bool cache = (Flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
  const bool compact = !(Flags & D3DXMESHOPT_IGNOREVERTS) && ((Flags & D3DXMESHOPT_COMPACT) != 0 || cache);

  // New face order (newFace -> oldFace): stable by attribute, then in vertex-cache order within each
  // attribute.
  std::vector<DWORD> order(nf);
  std::iota(order.begin(), order.end(), 0);
  if (sort) {
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return store_.attributes[a] < store_.attributes[b]; });
  }
  if (cache) {
    for (DWORD start = 0; start < nf;) {
      DWORD end = start;
      while (end < nf && store_.attributes[order[end]] == store_.attributes[order[start]]) ++end;
      std::vector<unsigned int> in, out((end - start) * 3);
      for (DWORD k = start; k < end; ++k) {
        for (int c = 0; c < 3; ++c) in.push_back(indices[order[k] * 3 + c]);
      }
      meshopt_optimizeVertexCache(out.data(), in.data(), in.size(), nv);
      // The optimiser keeps each triangle's corners: find the faces again by them.
      std::multimap<std::tuple<DWORD, DWORD, DWORD>, DWORD> byCorners;
      for (DWORD k = start; k < end; ++k) {
        const DWORD f = order[k];
        byCorners.emplace(std::make_tuple(indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]), f);
      }
      bool complete = true;
      std::vector<DWORD> reordered;
      for (std::size_t t = 0; t < out.size(); t += 3) {
        auto it = byCorners.find(std::make_tuple(out[t], out[t + 1], out[t + 2]));
        if (it == byCorners.end()) {
          complete = false;
          break;
        }
        reordered.push_back(it->second);
        byCorners.erase(it);
      }
      if (complete) std::copy(reordered.begin(), reordered.end(), order.begin() + start);
      start = end;
    }
  }

  std::vector<DWORD> oldToNewFace(nf);
  for (DWORD k = 0; k < nf; ++k) oldToNewFace[order[k]] = k;

  // Vertices in order of first use when compacting (unused ones dropped).
  std::vector<DWORD> vertexOrder;  // newVertex -> oldVertex
  std::vector<DWORD> oldToNewVertex(nv, 0xFFFFFFFFu);
  if (compact) {
    for (DWORD k = 0; k < nf; ++k) {
      for (int c = 0; c < 3; ++c) {
        const DWORD v = indices[order[k] * 3 + c];
        if (oldToNewVertex[v] == 0xFFFFFFFFu) {
          oldToNewVertex[v] = static_cast<DWORD>(vertexOrder.size());
          vertexOrder.push_back(v);
        }
      }
    }
  } else {
    vertexOrder.resize(nv);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    std::iota(oldToNewVertex.begin(), oldToNewVertex.end(), 0);
  }

  std::vector<DWORD> adjacency;
  if (pAdjacencyOut) {
    adjacency.resize(static_cast<std::size_t>(nf) * 3);
    if (pAdjacencyIn) {
      std::copy(pAdjacencyIn, pAdjacencyIn + adjacency.size(), adjacency.begin());
    } else {
      GenerateAdjacency(0.0f, adjacency.data());
    }
  }

  std::vector<DWORD> newIndices(indices.size());
  std::vector<DWORD> newAttributes(nf);
  for (DWORD k = 0; k < nf; ++k) {
    const DWORD f = order[k];
    for (int c = 0; c < 3; ++c) newIndices[k * 3 + c] = oldToNewVertex[indices[f * 3 + c]];
    newAttributes[k] = store_.attributes[f];
    if (pAdjacencyOut) {
      for (int c = 0; c < 3; ++c) {
        const DWORD g = adjacency[f * 3 + c];
        pAdjacencyOut[k * 3 + c] = g < nf ? oldToNewFace[g] : 0xFFFFFFFFu;
      }
    }
    if (pFaceRemap) pFaceRemap[k] = f;
  }

  if (compact && vertexOrder.size() != nv) {
    std::vector<BYTE> src;
    if (!store_.ReadVertices(&src)) return D3DERR_INVALIDCALL;
    // A smaller vertex buffer for the vertices that remain.
    IDirect3DVertexBuffer9* vb = nullptr;
    D3DVERTEXBUFFER_DESC desc{};
    store_.vb->GetDesc(&desc);
    const DWORD count = std::max<DWORD>(1, static_cast<DWORD>(vertexOrder.size()));
    if (HRESULT hr = store_.device->CreateVertexBuffer(count * store_.stride, desc.Usage, store_.fvf,
                                                       desc.Pool, &vb, nullptr);
        FAILED(hr)) {
      return hr;
    }
    store_.vb->Release();
    store_.vb = vb;
    store_.vertices = static_cast<DWORD>(vertexOrder.size());
    std::vector<BYTE> dst(static_cast<std::size_t>(store_.vertices) * store_.stride);
    for (DWORD v = 0; v < store_.vertices; ++v) {
      std::memcpy(dst.data() + static_cast<std::size_t>(v) * store_.stride,
                  src.data() + static_cast<std::size_t>(vertexOrder[v]) * store_.stride, store_.stride);
    }
    store_.WriteVertices(dst);
  } else if (compact) {
    std::vector<BYTE> src;
    if (!store_.ReadVertices(&src)) return D3DERR_INVALIDCALL;
    std::vector<BYTE> dst(src.size());
    for (DWORD v = 0; v < nv; ++v) {
      std::memcpy(dst.data() + static_cast<std::size_t>(v) * store_.stride,
                  src.data() + static_cast<std::size_t>(vertexOrder[v]) * store_.stride, store_.stride);
    }
    store_.WriteVertices(dst);
  }
  store_.WriteIndices(newIndices);
  store_.attributes = newAttributes;
  if (sort) {
    store_.BuildTable();
  } else {
    store_.table.clear();
  }

  if (ppVertexRemap) {
    ID3DXBuffer* remap = nullptr;
    if (SUCCEEDED(
            D3DXCreateBuffer(static_cast<DWORD>(std::max<std::size_t>(1, nv) * sizeof(DWORD)), &remap))) {
      DWORD* p = static_cast<DWORD*>(remap->GetBufferPointer());
      for (DWORD v = 0; v < nv; ++v) p[v] = v < vertexOrder.size() ? vertexOrder[v] : 0xFFFFFFFFu;
      *ppVertexRemap = remap;
    }
  }
  return D3D_OK;
}

HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                   IDirect3DDevice9* device, Mesh** out) {
  *out = nullptr;
  Mesh* mesh = new Mesh();
  if (HRESULT hr = mesh->store().Init(device, faces, vertices, options, decl); FAILED(hr)) {
    mesh->Release();
    return hr;
  }
  *out = mesh;
  return D3D_OK;
}

}  // namespace platform::d3dx9

using platform::d3dx9::CreateMesh;
using platform::d3dx9::Mesh;

HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options,
                              const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                              LPD3DXMESH* ppMesh) {
  if (!ppMesh) return D3DERR_INVALIDCALL;
  Mesh* mesh = nullptr;
  HRESULT hr = CreateMesh(NumFaces, NumVertices, Options, pDeclaration, pD3DDevice, &mesh);
  *ppMesh = mesh;
  return hr;
}

HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh) {
  if (!ppMesh) return D3DERR_INVALIDCALL;
  *ppMesh = nullptr;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (HRESULT hr = D3DXDeclaratorFromFVF(FVF, decl); FAILED(hr)) return hr;
  return D3DXCreateMesh(NumFaces, NumVertices, Options, decl, pD3DDevice, ppMesh);
}
