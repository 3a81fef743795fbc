// Progressive meshes. D3DXGeneratePMesh simplifies the mesh ahead of time
// into a ladder of levels of detail (meshoptimizer's edge collapses, each
// attribute apart with its border kept so that subsets do not crack apart);
// SetNumFaces and SetNumVertices pick the richest level within the request.
// The vertex buffer keeps every vertex; a level only changes the indices.
#include <meshoptimizer.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <set>

#include "d3dx9/mesh.h"

namespace platform::d3dx9 {
namespace {

struct Level {
  std::vector<DWORD> indices;     // attribute-sorted
  std::vector<DWORD> attributes;  // one per face
  DWORD vertices = 0;             // distinct vertices the faces use
  DWORD Faces() const { return static_cast<DWORD>(attributes.size()); }
};

DWORD CountVertices(const std::vector<DWORD>& indices) {
  std::set<DWORD> used(indices.begin(), indices.end());
  return static_cast<DWORD>(used.size());
}

class PMesh final : public BaseMesh<ID3DXPMesh> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXPMesh) {
      *ppv = static_cast<ID3DXPMesh*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT DrawSubset(DWORD AttribId) override { return store_.DrawAttribute(AttribId); }
  DWORD GetNumVertices() override { return levels_.empty() ? 0 : levels_[current_].vertices; }

  HRESULT ClonePMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                        LPD3DXPMESH* ppCloneMesh) override {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (HRESULT hr = D3DXDeclaratorFromFVF(FVF, decl); FAILED(hr)) return hr;
    return ClonePMesh(Options, decl, pD3DDevice, ppCloneMesh);
  }
  HRESULT ClonePMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                     LPD3DXPMESH* ppCloneMesh) override {
    if (!ppCloneMesh || !pDeclaration || !pD3DDevice) return D3DERR_INVALIDCALL;
    *ppCloneMesh = nullptr;
    auto* clone = new PMesh();
    std::vector<BYTE> src;
    HRESULT hr = clone->store_.Init(pD3DDevice, levels_[0].Faces(), store_.vertices, Options, pDeclaration);
    if (SUCCEEDED(hr) && !store_.ReadVertices(&src)) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
      clone->Release();
      return hr;
    }
    std::vector<BYTE> dst(static_cast<std::size_t>(clone->store_.vertices) * clone->store_.stride);
    ConvertVertices(DeclElements(store_.decl), store_.stride, DeclElements(clone->store_.decl),
                    clone->store_.stride, src.data(), dst.data(), store_.vertices);
    clone->store_.WriteVertices(dst);
    clone->levels_ = levels_;
    clone->lo_ = lo_;
    clone->hi_ = hi_;
    clone->Apply(current_);
    *ppCloneMesh = clone;
    return D3D_OK;
  }

  HRESULT SetNumFaces(DWORD Faces) override {
    Apply(Pick([&](const Level& l) { return l.Faces() <= Faces; }));
    return D3D_OK;
  }
  HRESULT SetNumVertices(DWORD Vertices) override {
    Apply(Pick([&](const Level& l) { return l.vertices <= Vertices; }));
    return D3D_OK;
  }
  DWORD GetMaxFaces() override { return levels_[lo_].Faces(); }
  DWORD GetMinFaces() override { return levels_[hi_].Faces(); }
  DWORD GetMaxVertices() override { return levels_[lo_].vertices; }
  DWORD GetMinVertices() override { return levels_[hi_].vertices; }
  HRESULT Save(IStream*, const D3DXMATERIAL*, const D3DXEFFECTINSTANCE*, DWORD) override { return E_NOTIMPL; }

  HRESULT Optimize(DWORD Flags, DWORD* pAdjacencyOut, DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap,
                   LPD3DXMESH* ppOptMesh) override {
    if (!ppOptMesh) return D3DERR_INVALIDCALL;
    *ppOptMesh = nullptr;
    ID3DXMesh* mesh = nullptr;
    if (HRESULT hr = CloneMesh(store_.options, store_.decl, store_.device, &mesh); FAILED(hr)) return hr;
    HRESULT hr = mesh->OptimizeInplace(Flags, nullptr, pAdjacencyOut, pFaceRemap, ppVertexRemap);
    if (FAILED(hr)) {
      mesh->Release();
      return hr;
    }
    *ppOptMesh = mesh;
    return D3D_OK;
  }
  HRESULT OptimizeBaseLOD(DWORD, DWORD* pFaceRemap) override {
    if (pFaceRemap) std::iota(pFaceRemap, pFaceRemap + store_.faces, 0);
    return D3D_OK;
  }
  HRESULT TrimByFaces(DWORD NewFacesMin, DWORD NewFacesMax, DWORD* rgiFaceRemap,
                      DWORD* rgiVertRemap) override {
    return Trim([&](const Level& l) { return l.Faces() >= NewFacesMin && l.Faces() <= NewFacesMax; },
                rgiFaceRemap, rgiVertRemap);
  }
  HRESULT TrimByVertices(DWORD NewVerticesMin, DWORD NewVerticesMax, DWORD* rgiFaceRemap,
                         DWORD* rgiVertRemap) override {
    return Trim([&](const Level& l) { return l.vertices >= NewVerticesMin && l.vertices <= NewVerticesMax; },
                rgiFaceRemap, rgiVertRemap);
  }
  HRESULT GetAdjacency(DWORD* pAdjacency) override { return GenerateAdjacency(0.0f, pAdjacency); }
  HRESULT GenerateVertexHistory(DWORD*) override { return E_NOTIMPL; }

  HRESULT Build(ID3DXMesh* source, DWORD minValue, DWORD options) {
    auto* src = static_cast<Mesh*>(source);
    const MeshStore& s = src->store();
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    std::vector<D3DXVECTOR3> positions;
    if (!s.ReadVertices(&vertices) || !s.ReadIndices(&indices) || !s.ReadPositions(&positions)) {
      return D3DERR_INVALIDCALL;
    }
    for (DWORD i : indices) {
      if (i >= s.vertices) return D3DERR_INVALIDCALL;
    }
    if (HRESULT hr = store_.Init(s.device, s.faces, s.vertices, s.options, s.decl); FAILED(hr)) return hr;
    store_.WriteVertices(vertices);

    // The full level, faces sorted by attribute.
    std::vector<DWORD> order(s.faces);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return s.attributes[a] < s.attributes[b]; });
    Level full;
    for (DWORD f : order) {
      full.indices.insert(full.indices.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);
      full.attributes.push_back(s.attributes[f]);
    }
    full.vertices = CountVertices(full.indices);
    levels_.push_back(full);

    const bool byVertices = (options & D3DXMESHSIMP_VERTEX) != 0;
    auto count = [&](const Level& l) { return byVertices ? l.vertices : l.Faces(); };
    // Each level keeps about four fifths of the faces of the one before.
    for (float ratio = 0.8f; ratio > 0.001f; ratio *= 0.8f) {
      Level next;
      const Level& top = levels_.front();
      for (DWORD start = 0; start < top.Faces();) {
        DWORD end = start;
        while (end < top.Faces() && top.attributes[end] == top.attributes[start]) ++end;
        const std::size_t n = static_cast<std::size_t>(end - start) * 3;
        std::vector<unsigned int> in(top.indices.begin() + start * 3, top.indices.begin() + end * 3), out(n);
        const std::size_t target = std::max<std::size_t>(3, static_cast<std::size_t>(n * ratio) / 3 * 3);
        const std::size_t got =
            meshopt_simplify(out.data(), in.data(), n, &positions[0].x, positions.size(), sizeof(D3DXVECTOR3),
                             target, FLT_MAX, meshopt_SimplifyLockBorder, nullptr);
        next.indices.insert(next.indices.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
        next.attributes.insert(next.attributes.end(), got / 3, top.attributes[start]);
        start = end;
      }
      next.vertices = CountVertices(next.indices);
      if (next.Faces() == 0 || next.Faces() >= levels_.back().Faces()) break;  // no further progress
      if (count(next) < minValue) break;
      levels_.push_back(std::move(next));
    }
    lo_ = 0;
    hi_ = levels_.size() - 1;
    Apply(0);
    return D3D_OK;
  }

 private:
  template <class Fits>
  std::size_t Pick(Fits fits) const {
    for (std::size_t i = lo_; i <= hi_; ++i) {
      if (fits(levels_[i])) return i;
    }
    return hi_;  // below the minimum: the smallest level
  }

  template <class Keep>
  HRESULT Trim(Keep keep, DWORD* faceRemap, DWORD* vertRemap) {
    std::size_t first = levels_.size(), last = 0;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      if (!keep(levels_[i])) continue;
      first = std::min(first, i);
      last = std::max(last, i);
    }
    if (first == levels_.size()) return D3DERR_INVALIDCALL;
    lo_ = first;
    hi_ = last;
    Apply(std::clamp(current_, lo_, hi_));
    if (faceRemap) std::iota(faceRemap, faceRemap + store_.faces, 0);
    if (vertRemap) std::iota(vertRemap, vertRemap + store_.vertices, 0);
    return D3D_OK;
  }

  void Apply(std::size_t level) {
    current_ = level;
    const Level& l = levels_[level];
    store_.faces = l.Faces();
    store_.WriteIndices(l.indices);
    store_.attributes = l.attributes;
    store_.BuildTable();
  }

  std::vector<Level> levels_;
  std::size_t lo_ = 0, hi_ = 0, current_ = 0;
};

}  // namespace
}  // namespace platform::d3dx9

HRESULT WINAPI D3DXGeneratePMesh(LPD3DXMESH pMesh, const DWORD* pAdjacency, const D3DXATTRIBUTEWEIGHTS*,
                                 const FLOAT*, DWORD MinValue, DWORD Options, LPD3DXPMESH* ppPMesh) {
  if (ppPMesh) *ppPMesh = nullptr;
  if (!pMesh || !pAdjacency || !ppPMesh) return D3DERR_INVALIDCALL;
  if ((Options & (D3DXMESHSIMP_VERTEX | D3DXMESHSIMP_FACE)) == 0 ||
      (Options & (D3DXMESHSIMP_VERTEX | D3DXMESHSIMP_FACE)) == (D3DXMESHSIMP_VERTEX | D3DXMESHSIMP_FACE)) {
    return D3DERR_INVALIDCALL;
  }
  auto* pm = new platform::d3dx9::PMesh();
  if (HRESULT hr = pm->Build(pMesh, MinValue, Options); FAILED(hr)) {
    pm->Release();
    return hr;
  }
  *ppPMesh = pm;
  return D3D_OK;
}
