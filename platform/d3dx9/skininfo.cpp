// ID3DXSkinInfo: bones (name, offset matrix, vertex weights) over a vertex
// layout, software skinning, and the conversions to blended meshes for
// fixed-function (up to 4 matrices per group) and indexed (a palette per
// group) vertex blending.
#include <d3dx9.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/com.h"
#include "d3d9/resource.h"
#include "d3dx9/mesh.h"

namespace platform::d3dx9 {
namespace {

struct Bone {
  bool hasName = false;
  std::string name;
  D3DXMATRIX offset;
  std::vector<DWORD> vertices;
  std::vector<float> weights;
};

struct Influence {
  DWORD bone;
  float weight;
};

class SkinInfo final : public ComObject<ID3DXSkinInfo> {
 public:
  SkinInfo(DWORD vertices, const std::vector<D3DVERTEXELEMENT9>& decl, DWORD fvf, DWORD bones)
      : vertices_(vertices), decl_(decl), fvf_(fvf), bones_(bones) {
    for (Bone& b : bones_) D3DXMatrixIdentity(&b.offset);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXSkinInfo*>(this), riid, ppv, {&IID_ID3DXSkinInfo});
  }

  HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const FLOAT* weights) override {
    if (bone >= bones_.size() || (count && (!vertices || !weights))) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < count; ++i)
      if (vertices[i] >= vertices_) return D3DERR_INVALIDCALL;
    bones_[bone].vertices.assign(vertices, vertices + count);
    bones_[bone].weights.assign(weights, weights + count);
    return D3D_OK;
  }
  HRESULT SetBoneVertexInfluence(DWORD bone, DWORD index, float weight) override {
    if (bone >= bones_.size() || index >= bones_[bone].weights.size()) return D3DERR_INVALIDCALL;
    bones_[bone].weights[index] = weight;
    return D3D_OK;
  }
  DWORD GetNumBoneInfluences(DWORD bone) override {
    return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
  }
  HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
    if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
    const Bone& b = bones_[bone];
    std::copy(b.vertices.begin(), b.vertices.end(), vertices);
    std::copy(b.weights.begin(), b.weights.end(), weights);
    return D3D_OK;
  }
  HRESULT GetBoneVertexInfluence(DWORD bone, DWORD index, float* weight, DWORD* vertex) override {
    if (bone >= bones_.size() || index >= bones_[bone].weights.size() || !weight || !vertex)
      return D3DERR_INVALIDCALL;
    *weight = bones_[bone].weights[index];
    *vertex = bones_[bone].vertices[index];
    return D3D_OK;
  }
  HRESULT GetMaxVertexInfluences(DWORD* max) override {
    if (!max) return D3DERR_INVALIDCALL;
    std::vector<DWORD> counts(vertices_, 0);
    for (const Bone& b : bones_)
      for (std::size_t i = 0; i < b.vertices.size(); ++i)
        if (b.weights[i] > min_) ++counts[b.vertices[i]];
    *max = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    return D3D_OK;
  }
  DWORD GetNumBones() override { return static_cast<DWORD>(bones_.size()); }
  HRESULT FindBoneVertexInfluenceIndex(DWORD bone, DWORD vertex, DWORD* index) override {
    if (bone >= bones_.size() || !index) return D3DERR_INVALIDCALL;
    const auto& v = bones_[bone].vertices;
    auto it = std::find(v.begin(), v.end(), vertex);
    if (it == v.end()) return D3DERR_NOTFOUND;
    *index = static_cast<DWORD>(it - v.begin());
    return D3D_OK;
  }
  HRESULT GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 pIB, DWORD faces, DWORD* max) override;
  HRESULT SetMinBoneInfluence(FLOAT value) override {
    min_ = value;
    return D3D_OK;
  }
  FLOAT GetMinBoneInfluence() override { return min_; }
  HRESULT SetBoneName(DWORD bone, LPCSTR name) override {
    if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
    bones_[bone].hasName = true;
    bones_[bone].name = name;
    return D3D_OK;
  }
  LPCSTR GetBoneName(DWORD bone) override {
    return bone < bones_.size() && bones_[bone].hasName ? bones_[bone].name.c_str() : nullptr;
  }
  HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* m) override {
    if (bone >= bones_.size() || !m) return D3DERR_INVALIDCALL;
    bones_[bone].offset = *m;
    return D3D_OK;
  }
  LPD3DXMATRIX GetBoneOffsetMatrix(DWORD bone) override {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
  }
  HRESULT Clone(LPD3DXSKININFO* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    SkinInfo* copy = new (std::nothrow) SkinInfo(vertices_, decl_, fvf_, 0);
    if (!copy) return E_OUTOFMEMORY;
    copy->bones_ = bones_;
    copy->min_ = min_;
    *out = copy;
    return D3D_OK;
  }
  HRESULT Remap(DWORD count, DWORD* remap) override {
    if (!remap) return D3DERR_INVALIDCALL;
    // remap[new] = old; an old vertex may appear several times.
    std::vector<std::vector<DWORD>> users(vertices_);
    for (DWORD v = 0; v < count; ++v) {
      if (remap[v] == 0xFFFFFFFFu) continue;
      if (remap[v] >= vertices_) return D3DERR_INVALIDCALL;
      users[remap[v]].push_back(v);
    }
    for (Bone& b : bones_) {
      std::vector<DWORD> vs;
      std::vector<float> ws;
      for (std::size_t i = 0; i < b.vertices.size(); ++i) {
        for (DWORD nv : users[b.vertices[i]]) {
          vs.push_back(nv);
          ws.push_back(b.weights[i]);
        }
      }
      b.vertices = std::move(vs);
      b.weights = std::move(ws);
    }
    vertices_ = count;
    return D3D_OK;
  }
  HRESULT SetFVF(DWORD fvf) override {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl))) return D3DERR_INVALIDCALL;
    decl_ = DeclElements(decl);
    fvf_ = fvf;
    return D3D_OK;
  }
  HRESULT SetDeclaration(const D3DVERTEXELEMENT9* decl) override {
    if (!decl) return D3DERR_INVALIDCALL;
    decl_ = DeclElements(decl);
    DWORD fvf = 0;
    fvf_ = SUCCEEDED(D3DXFVFFromDeclarator(decl, &fvf)) ? fvf : 0;
    return D3D_OK;
  }
  DWORD GetFVF() override { return fvf_; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) override {
    if (!decl) return D3DERR_INVALIDCALL;
    std::copy(decl_.begin(), decl_.end(), decl);
    decl[decl_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
  }
  HRESULT UpdateSkinnedMesh(const D3DXMATRIX* bones, const D3DXMATRIX* invTranspose, LPCVOID src,
                            LPVOID dst) override;
  HRESULT ConvertToBlendedMesh(LPD3DXMESH mesh, DWORD options, const DWORD* adjacencyIn, LPDWORD adjacencyOut,
                               DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, DWORD* maxFaceInfl,
                               DWORD* numCombinations, LPD3DXBUFFER* combinations, LPD3DXMESH* out) override {
    return Convert(false, mesh, options, 0, adjacencyIn, adjacencyOut, faceRemap, vertexRemap, maxFaceInfl,
                   numCombinations, combinations, out);
  }
  HRESULT ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize, const DWORD* adjacencyIn,
                                      LPDWORD adjacencyOut, DWORD* faceRemap, LPD3DXBUFFER* vertexRemap,
                                      DWORD* maxVertexInfl, DWORD* numCombinations, LPD3DXBUFFER* combinations,
                                      LPD3DXMESH* out) override {
    return Convert(true, mesh, options, paletteSize, adjacencyIn, adjacencyOut, faceRemap, vertexRemap,
                   maxVertexInfl, numCombinations, combinations, out);
  }

 private:
  // Every vertex's influences above the minimum, strongest first.
  std::vector<std::vector<Influence>> Influences() const {
    std::vector<std::vector<Influence>> out(vertices_);
    for (DWORD b = 0; b < bones_.size(); ++b) {
      const Bone& bone = bones_[b];
      for (std::size_t i = 0; i < bone.vertices.size(); ++i)
        if (bone.weights[i] > min_) out[bone.vertices[i]].push_back({b, bone.weights[i]});
    }
    for (auto& list : out)
      std::stable_sort(list.begin(), list.end(),
                       [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    return out;
  }

  HRESULT Convert(bool indexed, LPD3DXMESH mesh, DWORD options, DWORD paletteSize, const DWORD* adjacencyIn,
                  LPDWORD adjacencyOut, DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, DWORD* maxInfl,
                  DWORD* numCombinations, LPD3DXBUFFER* combinations, LPD3DXMESH* out);

  DWORD vertices_;
  std::vector<D3DVERTEXELEMENT9> decl_;
  DWORD fvf_;
  std::vector<Bone> bones_;
  float min_ = 0.0f;
};

bool ReadIndices(LPDIRECT3DINDEXBUFFER9 ib, DWORD faces, std::vector<DWORD>* out) {
  D3DINDEXBUFFER_DESC desc{};
  if (!ib || FAILED(ib->GetDesc(&desc))) return false;
  const bool wide = desc.Format == D3DFMT_INDEX32;
  const std::size_t count = static_cast<std::size_t>(faces) * 3;
  if (count * (wide ? 4 : 2) > desc.Size) return false;
  void* data = nullptr;
  if (FAILED(ib->Lock(0, 0, &data, D3DLOCK_READONLY))) return false;
  out->resize(count);
  for (std::size_t i = 0; i < count; ++i)
    (*out)[i] = wide ? static_cast<const DWORD*>(data)[i] : static_cast<const WORD*>(data)[i];
  ib->Unlock();
  return true;
}

HRESULT SkinInfo::GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 pIB, DWORD faces, DWORD* max) {
  if (!pIB || !max) return D3DERR_INVALIDCALL;
  std::vector<DWORD> indices;
  if (!ReadIndices(pIB, faces, &indices)) return D3DERR_INVALIDCALL;
  const auto influences = Influences();
  DWORD best = 0;
  std::vector<DWORD> set;
  for (DWORD f = 0; f < faces; ++f) {
    set.clear();
    for (int k = 0; k < 3; ++k) {
      const DWORD v = indices[f * 3 + k];
      if (v >= vertices_) return D3DERR_INVALIDCALL;
      for (const Influence& in : influences[v])
        if (std::find(set.begin(), set.end(), in.bone) == set.end()) set.push_back(in.bone);
    }
    best = std::max(best, static_cast<DWORD>(set.size()));
  }
  *max = best;
  return D3D_OK;
}

// Byte offset of the first element of `usage` (index 0) in stream 0, or -1.
int OffsetOf(const std::vector<D3DVERTEXELEMENT9>& decl, BYTE usage, BYTE type) {
  for (const D3DVERTEXELEMENT9& e : decl)
    if (e.Stream == 0 && e.Usage == usage && e.UsageIndex == 0 && e.Type == type) return e.Offset;
  return -1;
}

HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* bones, const D3DXMATRIX* invTranspose, LPCVOID src,
                                    LPVOID dst) {
  if (!bones || !src || !dst) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> decl = decl_;
  decl.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
  const UINT stride = D3DXGetDeclVertexSize(decl.data(), 0);
  const int pos = OffsetOf(decl_, D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3);
  const int nrm = OffsetOf(decl_, D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3);
  if (stride == 0 || pos < 0) return D3DERR_INVALIDCALL;
  const BYTE* in = static_cast<const BYTE*>(src);
  BYTE* outBytes = static_cast<BYTE*>(dst);
  if (in != outBytes) std::memmove(outBytes, in, static_cast<std::size_t>(stride) * vertices_);

  // Sums in separate arrays so that skinning in place reads the source.
  std::vector<D3DXVECTOR3> p(vertices_, D3DXVECTOR3(0, 0, 0)), n(vertices_, D3DXVECTOR3(0, 0, 0));
  std::vector<bool> touched(vertices_, false);
  std::vector<D3DXVECTOR3> srcP(vertices_), srcN(vertices_);
  for (DWORD v = 0; v < vertices_; ++v) {
    std::memcpy(&srcP[v], in + static_cast<std::size_t>(v) * stride + pos, 12);
    if (nrm >= 0) std::memcpy(&srcN[v], in + static_cast<std::size_t>(v) * stride + nrm, 12);
  }
  for (DWORD b = 0; b < bones_.size(); ++b) {
    const Bone& bone = bones_[b];
    const D3DXMATRIX& m = bones[b];
    const D3DXMATRIX& mn = invTranspose ? invTranspose[b] : bones[b];
    for (std::size_t i = 0; i < bone.vertices.size(); ++i) {
      const DWORD v = bone.vertices[i];
      const float w = bone.weights[i];
      D3DXVECTOR3 t;
      D3DXVec3TransformCoord(&t, &srcP[v], &m);
      p[v] += t * w;
      if (nrm >= 0) {
        D3DXVec3TransformNormal(&t, &srcN[v], &mn);
        n[v] += t * w;
      }
      touched[v] = true;
    }
  }
  for (DWORD v = 0; v < vertices_; ++v) {
    if (!touched[v]) continue;
    BYTE* at = outBytes + static_cast<std::size_t>(v) * stride;
    std::memcpy(at + pos, &p[v], 12);
    if (nrm >= 0) std::memcpy(at + nrm, &n[v], 12);
  }
  return D3D_OK;
}

// Fixed-function blending takes at most 4 matrices per face. Where a face's
// vertices name more bones, the weakest influence among its vertices goes,
// from the vertex itself, until every face fits: every group's copy of a
// vertex then blends the same bones with the same (renormalised) weights,
// and faces meet without cracks.
void ReduceToFourPerFace(const std::vector<DWORD>& indices, std::vector<std::vector<Influence>>* influences) {
  auto& inf = *influences;
  for (auto& list : inf) {
    if (list.size() > 4) list.resize(4);  // strongest first
  }
  std::vector<DWORD> bones;
  for (std::size_t f = 0; f + 2 < indices.size(); f += 3) {
    for (;;) {
      bones.clear();
      for (int k = 0; k < 3; ++k)
        for (const Influence& in : inf[indices[f + k]])
          if (std::find(bones.begin(), bones.end(), in.bone) == bones.end()) bones.push_back(in.bone);
      if (bones.size() <= 4) break;
      // A vertex keeps its strongest influence.
      std::vector<Influence>* weakest = nullptr;
      for (int k = 0; k < 3; ++k) {
        std::vector<Influence>& list = inf[indices[f + k]];
        if (list.size() > 1 && (!weakest || list.back().weight < weakest->back().weight)) weakest = &list;
      }
      if (!weakest) break;  // three vertices of one bone each: 3 <= 4, never reached
      weakest->pop_back();
    }
  }
}

// The bones of one group, in slot order.
struct Group {
  DWORD attribute;
  std::vector<DWORD> bones;
  std::vector<DWORD> faces;     // source faces
  std::vector<DWORD> vertices;  // source vertices, in new order
};

DWORD PositionFvf(DWORD betas) {
  static const DWORD kFvf[] = {D3DFVF_XYZ, D3DFVF_XYZB1, D3DFVF_XYZB2, D3DFVF_XYZB3, D3DFVF_XYZB4, D3DFVF_XYZB5};
  return kFvf[std::min<DWORD>(betas, 5)];
}

HRESULT SkinInfo::Convert(bool indexed, LPD3DXMESH mesh, DWORD options, DWORD paletteSize,
                          const DWORD* adjacencyIn, LPDWORD adjacencyOut, DWORD* faceRemap,
                          LPD3DXBUFFER* vertexRemap, DWORD* maxInfl, DWORD* numCombinations,
                          LPD3DXBUFFER* combinations, LPD3DXMESH* out) {
  if (out) *out = nullptr;
  if (combinations) *combinations = nullptr;
  if (vertexRemap) *vertexRemap = nullptr;
  if (!mesh || !out) return D3DERR_INVALIDCALL;
  const DWORD fvf = mesh->GetFVF();
  const DWORD nv = mesh->GetNumVertices();
  const DWORD nf = mesh->GetNumFaces();
  if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || nv != vertices_) return D3DERR_INVALIDCALL;
  const UINT stride = mesh->GetNumBytesPerVertex();

  std::vector<BYTE> vertexBytes(static_cast<std::size_t>(nv) * stride);
  std::vector<DWORD> indices(static_cast<std::size_t>(nf) * 3);
  std::vector<DWORD> attributes(nf);
  {
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return D3DERR_INVALIDCALL;
    std::memcpy(vertexBytes.data(), data, vertexBytes.size());
    mesh->UnlockVertexBuffer();
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return D3DERR_INVALIDCALL;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (std::size_t i = 0; i < indices.size(); ++i)
      indices[i] = wide ? static_cast<const DWORD*>(data)[i] : static_cast<const WORD*>(data)[i];
    mesh->UnlockIndexBuffer();
    DWORD* attr = nullptr;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr))) return D3DERR_INVALIDCALL;
    std::copy(attr, attr + nf, attributes.begin());
    mesh->UnlockAttributeBuffer();
  }
  for (DWORD i : indices)
    if (i >= nv) return D3DERR_INVALIDCALL;

  // Fixed-function blending takes at most 4 matrices per face, indexed
  // blending at most 4 per vertex; the weakest influences go first.
  auto influences = Influences();
  DWORD maxVertex = 0;
  if (indexed) {
    for (auto& list : influences) {
      if (list.size() > 4) list.resize(4);
      maxVertex = std::max(maxVertex, static_cast<DWORD>(list.size()));
    }
    maxVertex = std::max<DWORD>(maxVertex, 1);
  }
  if (!indexed) ReduceToFourPerFace(indices, &influences);
  // Palette indices are bytes, so no group uses more than 256 entries.
  const DWORD faceLimit = indexed ? std::min<DWORD>(paletteSize, 256) : 4;
  if (faceLimit == 0) return D3DERR_INVALIDCALL;

  std::vector<std::vector<DWORD>> faceBones(nf);
  DWORD maxFace = 1;
  for (DWORD f = 0; f < nf; ++f) {
    std::vector<Influence> sums;
    for (int k = 0; k < 3; ++k) {
      for (const Influence& in : influences[indices[f * 3 + k]]) {
        auto it = std::find_if(sums.begin(), sums.end(), [&](const Influence& s) { return s.bone == in.bone; });
        if (it == sums.end()) {
          sums.push_back(in);
        } else {
          it->weight += in.weight;
        }
      }
    }
    std::stable_sort(sums.begin(), sums.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    if (sums.size() > faceLimit) {
      if (indexed) return D3DERR_INVALIDCALL;  // the palette cannot hold one face
      sums.resize(faceLimit);
    }
    for (const Influence& s : sums) faceBones[f].push_back(s.bone);
    maxFace = std::max(maxFace, static_cast<DWORD>(sums.size()));
  }
  const DWORD slots = indexed ? paletteSize : maxFace;  // BoneId entries per group
  const DWORD fill = indexed ? faceLimit : maxFace;     // of which a group may use

  // Faces go to the first group of their attribute with room for their bones.
  std::vector<Group> groups;
  std::vector<DWORD> faceGroup(nf);
  std::vector<DWORD> order(nf);
  for (DWORD f = 0; f < nf; ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
  for (DWORD f : order) {
    std::size_t g = 0;
    for (; g < groups.size(); ++g) {
      if (groups[g].attribute != attributes[f]) continue;
      std::size_t extra = 0;
      for (DWORD b : faceBones[f])
        if (std::find(groups[g].bones.begin(), groups[g].bones.end(), b) == groups[g].bones.end()) ++extra;
      if (groups[g].bones.size() + extra <= fill) break;
    }
    if (g == groups.size()) groups.push_back(Group{attributes[f], {}, {}, {}});
    for (DWORD b : faceBones[f])
      if (std::find(groups[g].bones.begin(), groups[g].bones.end(), b) == groups[g].bones.end())
        groups[g].bones.push_back(b);
    groups[g].faces.push_back(f);
    faceGroup[f] = static_cast<DWORD>(g);
  }

  // Every group has its own copies of the vertices it uses.
  std::vector<DWORD> newIndices;
  std::vector<DWORD> newAttributes;
  std::vector<DWORD> newToOldFace;
  std::vector<DWORD> newToOldVertex;
  std::vector<DWORD> groupOfVertex;
  std::vector<D3DXATTRIBUTERANGE> table;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<DWORD> local(nv, 0xFFFFFFFFu);
    D3DXATTRIBUTERANGE range{static_cast<DWORD>(g), static_cast<DWORD>(newToOldFace.size()),
                             static_cast<DWORD>(groups[g].faces.size()), static_cast<DWORD>(newToOldVertex.size()),
                             0};
    for (DWORD f : groups[g].faces) {
      for (int k = 0; k < 3; ++k) {
        const DWORD v = indices[f * 3 + k];
        if (local[v] == 0xFFFFFFFFu) {
          local[v] = static_cast<DWORD>(newToOldVertex.size());
          newToOldVertex.push_back(v);
          groupOfVertex.push_back(static_cast<DWORD>(g));
        }
        newIndices.push_back(local[v]);
      }
      newToOldFace.push_back(f);
      newAttributes.push_back(static_cast<DWORD>(g));
    }
    range.VertexCount = static_cast<DWORD>(newToOldVertex.size()) - range.VertexStart;
    table.push_back(range);
  }
  if (newToOldVertex.empty()) return D3DERR_INVALIDCALL;

  const DWORD betas = indexed ? maxVertex : maxFace - 1;
  const DWORD newFvf = (fvf & ~D3DFVF_POSITION_MASK) | PositionFvf(betas) | (indexed ? D3DFVF_LASTBETA_UBYTE4 : 0);
  DWORD meshOptions = options & 0x0003FFFFu;
  if (newToOldVertex.size() > 0xFFFF) meshOptions |= D3DXMESH_32BIT;
  LPDIRECT3DDEVICE9 device = nullptr;
  if (FAILED(mesh->GetDevice(&device))) return D3DERR_INVALIDCALL;
  ID3DXMesh* result = nullptr;
  HRESULT hr = D3DXCreateMeshFVF(nf, static_cast<DWORD>(newToOldVertex.size()), meshOptions, newFvf, device, &result);
  device->Release();
  if (FAILED(hr)) return hr;

  const UINT newStride = result->GetNumBytesPerVertex();
  std::vector<BYTE> bytes(static_cast<std::size_t>(newStride) * newToOldVertex.size(), 0);
  for (std::size_t v = 0; v < newToOldVertex.size(); ++v) {
    const DWORD old = newToOldVertex[v];
    const Group& group = groups[groupOfVertex[v]];
    const BYTE* from = vertexBytes.data() + static_cast<std::size_t>(old) * stride;
    BYTE* to = bytes.data() + v * newStride;
    std::memcpy(to, from, 12);
    std::memcpy(to + 12 + betas * 4, from + 12, stride - 12);
    float* weights = reinterpret_cast<float*>(to + 12);
    if (indexed) {
      // The vertex's own bones, as palette entries of its group.
      const auto& list = influences[old];
      float sum = 0;
      for (const Influence& in : list) sum += in.weight;
      BYTE palette[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < list.size(); ++k) {
        const auto it = std::find(group.bones.begin(), group.bones.end(), list[k].bone);
        palette[k] = static_cast<BYTE>(it - group.bones.begin());
        if (k + 1 < maxVertex) weights[k] = sum > 0 ? list[k].weight / sum : 0.0f;
      }
      std::memcpy(to + 12 + (betas - 1) * 4, palette, 4);
    } else {
      // Weights by slot; the last slot's weight is what the others leave.
      std::vector<float> w(group.bones.size(), 0.0f);
      float sum = 0;
      for (const Influence& in : influences[old]) {
        const auto it = std::find(group.bones.begin(), group.bones.end(), in.bone);
        if (it == group.bones.end()) continue;  // dropped from a face with too many bones
        w[it - group.bones.begin()] = in.weight;
        sum += in.weight;
      }
      for (DWORD k = 0; k < betas && k < w.size(); ++k) weights[k] = sum > 0 ? w[k] / sum : 0.0f;
    }
  }
  auto& store = static_cast<Mesh*>(result)->store();
  if (!store.WriteVertices(bytes) || !store.WriteIndices(newIndices)) {
    result->Release();
    return E_FAIL;
  }
  store.attributes = newAttributes;
  result->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));

  ID3DXBuffer* comboBuffer = nullptr;
  ID3DXBuffer* remapBuffer = nullptr;
  if (combinations) {
    const std::size_t size = groups.size() * (sizeof(D3DXBONECOMBINATION) + slots * sizeof(DWORD));
    hr = D3DXCreateBuffer(static_cast<DWORD>(size), &comboBuffer);
    if (FAILED(hr)) {
      result->Release();
      return hr;
    }
    BYTE* base = static_cast<BYTE*>(comboBuffer->GetBufferPointer());
    auto* entries = reinterpret_cast<D3DXBONECOMBINATION*>(base);
    DWORD* ids = reinterpret_cast<DWORD*>(base + groups.size() * sizeof(D3DXBONECOMBINATION));
    for (std::size_t g = 0; g < groups.size(); ++g) {
      entries[g].AttribId = groups[g].attribute;
      entries[g].FaceStart = table[g].FaceStart;
      entries[g].FaceCount = table[g].FaceCount;
      entries[g].VertexStart = table[g].VertexStart;
      entries[g].VertexCount = table[g].VertexCount;
      entries[g].BoneId = ids + g * slots;
      for (DWORD k = 0; k < slots; ++k) entries[g].BoneId[k] = k < groups[g].bones.size() ? groups[g].bones[k] : UINT_MAX;
    }
  }
  if (vertexRemap) {
    hr = D3DXCreateBuffer(static_cast<DWORD>(newToOldVertex.size() * sizeof(DWORD)), &remapBuffer);
    if (FAILED(hr)) {
      if (comboBuffer) comboBuffer->Release();
      result->Release();
      return hr;
    }
    std::memcpy(remapBuffer->GetBufferPointer(), newToOldVertex.data(), newToOldVertex.size() * sizeof(DWORD));
  }
  if (faceRemap) std::copy(newToOldFace.begin(), newToOldFace.end(), faceRemap);
  if (adjacencyOut) {
    if (adjacencyIn) {
      std::vector<DWORD> oldToNew(nf);
      for (DWORD f = 0; f < nf; ++f) oldToNew[newToOldFace[f]] = f;
      for (DWORD f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k) {
          const DWORD a = adjacencyIn[newToOldFace[f] * 3 + k];
          adjacencyOut[f * 3 + k] = a < nf ? oldToNew[a] : 0xFFFFFFFFu;
        }
    } else {
      result->GenerateAdjacency(0.0f, adjacencyOut);
    }
  }
  if (maxInfl) *maxInfl = indexed ? maxVertex : maxFace;
  if (numCombinations) *numCombinations = static_cast<DWORD>(groups.size());
  if (combinations) *combinations = comboBuffer;
  if (vertexRemap) *vertexRemap = remapBuffer;
  *out = result;
  return D3D_OK;
}

HRESULT Create(DWORD vertices, const D3DVERTEXELEMENT9* decl, DWORD bones, LPD3DXSKININFO* out) {
  if (!out || !decl) return D3DERR_INVALIDCALL;
  *out = nullptr;
  DWORD fvf = 0;
  if (FAILED(D3DXFVFFromDeclarator(decl, &fvf))) fvf = 0;
  try {
    *out = new SkinInfo(vertices, DeclElements(decl), fvf, bones);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

}  // namespace
}  // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateSkinInfo(DWORD NumVertices, const D3DVERTEXELEMENT9* pDeclaration, DWORD NumBones,
                                  LPD3DXSKININFO* ppSkinInfo) {
  return platform::d3dx9::Create(NumVertices, pDeclaration, NumBones, ppSkinInfo);
}

HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones, LPD3DXSKININFO* ppSkinInfo) {
  if (ppSkinInfo) *ppSkinInfo = nullptr;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(FVF, decl))) return D3DERR_INVALIDCALL;
  return platform::d3dx9::Create(NumVertices, decl, NumBones, ppSkinInfo);
}
