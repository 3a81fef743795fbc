// D3DXLoadMeshHierarchyFromX and the D3DXFrame helpers.
//
// The loader walks the reader's scene and hands every frame and mesh to the
// caller's allocator, which owns what it makes; the loader keeps no
// reference to a mesh or skin info once the allocator has had it. A mesh is
// built in its own space (no frame transform applied), split where faces
// give a vertex different normals, its faces sorted by material; its skin
// weights follow the split vertices. A refused frame or container abandons
// the load and destroys what was built.
#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/anim.h"
#include "d3dx9/mesh.h"
#include "d3dx9/xfile_scene.h"

namespace {

namespace xf = platform::xfile;

D3DXMATRIX ToMatrix(const xf::Matrix& m) {
  D3DXMATRIX out;
  std::memcpy(&out, m.data(), sizeof(float) * 16);
  return out;
}

D3DMATERIAL9 ToD3D(const xf::Material& m) {
  D3DMATERIAL9 d{};
  d.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
  d.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};  // ".x" materials have no ambient colour
  d.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
  d.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
  d.Power = m.power;
  return d;
}

template <class T>
void PutAt(std::vector<BYTE>& bytes, std::size_t at, const T& value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

struct BuiltMesh {
  ID3DXMesh* mesh = nullptr;
  ID3DXSkinInfo* skin = nullptr;
  std::vector<DWORD> adjacency;

  BuiltMesh() = default;
  BuiltMesh(const BuiltMesh&) = delete;
  BuiltMesh& operator=(const BuiltMesh&) = delete;
  ~BuiltMesh() {
    if (mesh) mesh->Release();
    if (skin) skin->Release();
  }
};

HRESULT BuildMesh(const xf::Mesh& m, DWORD options, IDirect3DDevice9* device, BuiltMesh* out) {
  const DWORD nv = m.VertexCount();
  // A vertex keeps its index for the first normal a face gives it; every
  // other normal makes a new vertex after the mesh's own.
  std::vector<DWORD> source(nv);
  for (DWORD v = 0; v < nv; ++v) source[v] = v;
  std::vector<DWORD> vertexNormal(nv, 0xFFFFFFFFu);
  std::vector<DWORD> corner(m.faceIndices.size());
  std::vector<std::vector<std::pair<DWORD, DWORD>>> extra(nv);  // (normal, vertex) per position
  for (std::size_t c = 0; c < m.faceIndices.size(); ++c) {
    const DWORD p = m.faceIndices[c];
    corner[c] = p;
    if (!m.hasNormals) continue;
    const DWORD n = m.normalIndices[c];
    if (vertexNormal[p] == 0xFFFFFFFFu || vertexNormal[p] == n) {
      vertexNormal[p] = n;
      continue;
    }
    DWORD found = 0xFFFFFFFFu;
    for (const auto& [normal, vertex] : extra[p])
      if (normal == n) found = vertex;
    if (found == 0xFFFFFFFFu) {
      found = static_cast<DWORD>(source.size());
      source.push_back(p);
      vertexNormal.push_back(n);
      extra[p].push_back({n, found});
    }
    corner[c] = found;
  }

  std::vector<DWORD> indices, attributes;
  for (DWORD f = 0; f < m.FaceCount(); ++f) {
    const DWORD start = m.faceStarts[f];
    const DWORD attrib = m.hasMaterialList ? m.faceMaterials[f] : 0;
    for (DWORD k = 1; k + 1 < m.faceSizes[f]; ++k) {
      indices.push_back(corner[start]);
      indices.push_back(corner[start + k]);
      indices.push_back(corner[start + k + 1]);
      attributes.push_back(attrib);
    }
  }
  if (indices.empty()) return E_FAIL;

  const DWORD fvf = D3DFVF_XYZ | (m.hasNormals ? D3DFVF_NORMAL : 0) | (m.hasColors ? D3DFVF_DIFFUSE : 0) |
                    (m.hasTexCoords ? D3DFVF_TEX1 : 0);
  const DWORD count = static_cast<DWORD>(source.size());
  const DWORD faces = static_cast<DWORD>(indices.size() / 3);
  if (count > 0xFFFF) options |= D3DXMESH_32BIT;
  if (HRESULT hr = D3DXCreateMeshFVF(faces, count, options, fvf, device, &out->mesh); FAILED(hr)) return hr;
  auto& store = static_cast<platform::d3dx9::Mesh*>(out->mesh)->store();
  std::vector<BYTE> bytes(static_cast<std::size_t>(count) * store.stride);
  for (DWORD v = 0; v < count; ++v) {
    const DWORD p = source[v];
    std::size_t at = static_cast<std::size_t>(v) * store.stride;
    PutAt(bytes, at, D3DXVECTOR3(m.positions[p * 3], m.positions[p * 3 + 1], m.positions[p * 3 + 2]));
    at += 12;
    if (m.hasNormals) {
      D3DXVECTOR3 normal(0, 0, 0);
      if (const DWORD n = vertexNormal[v]; n != 0xFFFFFFFFu)
        normal = D3DXVECTOR3(m.normals[n * 3], m.normals[n * 3 + 1], m.normals[n * 3 + 2]);
      PutAt(bytes, at, normal);
      at += 12;
    }
    if (m.hasColors) {
      PutAt(bytes, at, m.colors[p]);
      at += 4;
    }
    if (m.hasTexCoords) PutAt(bytes, at, D3DXVECTOR2(m.texCoords[p * 2], m.texCoords[p * 2 + 1]));
  }
  if (!store.WriteVertices(bytes) || !store.WriteIndices(indices)) return E_FAIL;
  store.attributes = attributes;

  std::vector<D3DXVECTOR3> positions;
  store.ReadPositions(&positions);
  std::vector<DWORD> reps, adjacency(indices.size());
  platform::d3dx9::PointRepsOf(positions, 0.0f, &reps);
  platform::d3dx9::AdjacencyOf(indices, reps, adjacency.data());
  out->adjacency.resize(adjacency.size());
  // Faces in material order, so that every subset is one draw; vertices stay.
  if (HRESULT hr = out->mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, adjacency.data(),
                                              out->adjacency.data(), nullptr, nullptr);
      FAILED(hr))
    return hr;

  if (m.skin.empty()) return D3D_OK;
  const DWORD bones = static_cast<DWORD>(m.skin.size());
  if (HRESULT hr = D3DXCreateSkinInfoFVF(count, fvf, bones, &out->skin); FAILED(hr)) return hr;
  std::vector<std::vector<DWORD>> copies(nv);  // every vertex made from a position
  for (DWORD v = 0; v < count; ++v) copies[source[v]].push_back(v);
  for (DWORD b = 0; b < bones; ++b) {
    const xf::SkinWeights& w = m.skin[b];
    std::vector<DWORD> vs;
    std::vector<float> ws;
    for (std::size_t i = 0; i < w.vertices.size() && i < w.weights.size(); ++i) {
      if (w.vertices[i] >= nv) return D3DXERR_INVALIDDATA;
      for (DWORD v : copies[w.vertices[i]]) {
        vs.push_back(v);
        ws.push_back(w.weights[i]);
      }
    }
    const D3DXMATRIX offset = ToMatrix(w.offset);
    out->skin->SetBoneName(b, w.boneName.c_str());
    out->skin->SetBoneOffsetMatrix(b, &offset);
    out->skin->SetBoneInfluence(b, static_cast<DWORD>(vs.size()), vs.data(), ws.data());
  }
  return D3D_OK;
}

class Loader {
 public:
  Loader(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc)
      : options_(options), device_(device), alloc_(alloc) {}

  // Creates the frame, stored at `*link` (the empty end of a sibling row),
  // with its containers and children.
  HRESULT AddFrame(const xf::Frame& frame, const char* name, D3DXFRAME** link,
                   std::vector<platform::anim::Output>* outputs) {
    D3DXFRAME* made = nullptr;
    HRESULT hr = alloc_->CreateFrame(name, &made);
    if (FAILED(hr)) return hr;
    if (!made) return E_FAIL;
    made->TransformationMatrix = ToMatrix(frame.transform);
    made->pMeshContainer = nullptr;
    made->pFrameSibling = nullptr;
    made->pFrameFirstChild = nullptr;
    *link = made;
    if (name) outputs->push_back({name, &made->TransformationMatrix});

    D3DXMESHCONTAINER** next = &made->pMeshContainer;
    for (const xf::Mesh& mesh : frame.meshes) {
      if (mesh.VertexCount() == 0 || mesh.FaceCount() == 0) continue;  // nothing to draw
      D3DXMESHCONTAINER* container = nullptr;
      if (hr = AddMesh(mesh, &container); FAILED(hr)) return hr;
      if (!container) continue;
      *next = container;
      while (*next) next = &(*next)->pNextMeshContainer;
    }
    // The end of the children's row moves on with each child, so a long row
    // is not walked again for every frame added to it.
    D3DXFRAME** childLink = &made->pFrameFirstChild;
    for (const xf::Frame& child : frame.children) {
      hr = AddFrame(child, child.hasName ? child.name.c_str() : nullptr, childLink, outputs);
      if (*childLink) childLink = &(*childLink)->pFrameSibling;
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }

 private:
  HRESULT AddMesh(const xf::Mesh& mesh, D3DXMESHCONTAINER** out) {
    BuiltMesh built;
    if (HRESULT hr = BuildMesh(mesh, options_, device_, &built); FAILED(hr)) return hr;
    // Material names point into the scene, valid for the call.
    std::vector<D3DXMATERIAL> materials;
    std::vector<D3DXEFFECTINSTANCE> effects;
    if (mesh.hasMaterialList) {
      for (const xf::Material& m : mesh.materials) {
        materials.push_back({ToD3D(m), m.hasTexture ? const_cast<char*>(m.textureFilename.c_str()) : nullptr});
        effects.push_back({m.hasEffect ? const_cast<char*>(m.effectFilename.c_str()) : nullptr, 0, nullptr});
      }
    }
    D3DXMESHDATA data{};
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = built.mesh;
    const char* name = mesh.name.empty() ? nullptr : mesh.name.c_str();
    return alloc_->CreateMeshContainer(name, &data, materials.empty() ? nullptr : materials.data(),
                                       effects.empty() ? nullptr : effects.data(),
                                       static_cast<DWORD>(materials.size()), built.adjacency.data(), built.skin,
                                       out);
  }

  DWORD options_;
  IDirect3DDevice9* device_;
  ID3DXAllocateHierarchy* alloc_;
};

HRESULT LoadHierarchy(const xf::Scene& scene, DWORD options, IDirect3DDevice9* device,
                      ID3DXAllocateHierarchy* alloc, D3DXFRAME** ppFrame, ID3DXAnimationController** ppController) {
  Loader loader(options, device, alloc);
  D3DXFRAME* root = nullptr;
  std::vector<platform::anim::Output> outputs;
  HRESULT hr = D3D_OK;
  bool hasMeshes = false;
  for (const xf::Mesh& m : scene.root.meshes) hasMeshes |= m.VertexCount() > 0 && m.FaceCount() > 0;
  if (scene.root.children.empty() && !hasMeshes) return E_FAIL;
  if (scene.root.children.size() == 1 && !hasMeshes) {
    const xf::Frame& only = scene.root.children[0];
    hr = loader.AddFrame(only, only.hasName ? only.name.c_str() : nullptr, &root, &outputs);
  } else {
    // Several top-level objects hang below one unnamed frame.
    hr = loader.AddFrame(scene.root, nullptr, &root, &outputs);
  }
  ID3DXAnimationController* controller = nullptr;
  if (SUCCEEDED(hr) && ppController) hr = platform::anim::CreateControllerFromScene(scene, outputs, &controller);
  if (FAILED(hr)) {
    if (root) D3DXFrameDestroy(root, alloc);
    return hr;
  }
  *ppFrame = root;
  if (ppController) *ppController = controller;
  return D3D_OK;
}

bool BadArguments(IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc, D3DXFRAME** ppFrame,
                  ID3DXAnimationController** ppController) {
  if (ppFrame) *ppFrame = nullptr;
  if (ppController) *ppController = nullptr;
  return !device || !alloc || !ppFrame;
}

void SphereOf(const D3DXFRAME* frame, const D3DXMATRIX& parent, std::vector<D3DXVECTOR3>* points) {
  for (; frame; frame = frame->pFrameSibling) {
    D3DXMATRIX combined;
    D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
    for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      ID3DXBaseMesh* mesh = c->MeshData.Type == D3DXMESHTYPE_PMESH ? static_cast<ID3DXBaseMesh*>(c->MeshData.pPMesh)
                            : c->MeshData.Type == D3DXMESHTYPE_MESH ? static_cast<ID3DXBaseMesh*>(c->MeshData.pMesh)
                                                                     : nullptr;
      if (!mesh) continue;
      D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
      if (FAILED(mesh->GetDeclaration(decl))) continue;
      int offset = -1;
      for (const D3DVERTEXELEMENT9& e : platform::d3dx9::DeclElements(decl))
        if (e.Stream == 0 && e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
          offset = e.Offset;
      void* data = nullptr;
      if (offset < 0 || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) continue;
      const DWORD stride = mesh->GetNumBytesPerVertex();
      for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p, static_cast<const BYTE*>(data) + static_cast<std::size_t>(v) * stride + offset, 12);
        D3DXVec3TransformCoord(&p, &p, &combined);
        points->push_back(p);
      }
      mesh->UnlockVertexBuffer();
    }
    SphereOf(frame->pFrameFirstChild, combined, points);
  }
}

}  // namespace

HRESULT WINAPI D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA /*pUserDataLoader*/,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController) {
  if (BadArguments(pDevice, pAlloc, ppFrameHierarchy, ppAnimController) || !Filename) return D3DERR_INVALIDCALL;
  xf::Scene scene;
  if (HRESULT hr = xf::LoadScene(Filename, &scene); FAILED(hr)) return hr;
  return LoadHierarchy(scene, MeshOptions, pDevice, pAlloc, ppFrameHierarchy, ppAnimController);
}

HRESULT WINAPI D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                                  LPDIRECT3DDEVICE9 pDevice, LPD3DXALLOCATEHIERARCHY pAlloc,
                                                  LPD3DXLOADUSERDATA /*pUserDataLoader*/,
                                                  LPD3DXFRAME* ppFrameHierarchy,
                                                  LPD3DXANIMATIONCONTROLLER* ppAnimController) {
  if (BadArguments(pDevice, pAlloc, ppFrameHierarchy, ppAnimController) || !Memory || SizeOfMemory == 0)
    return D3DERR_INVALIDCALL;
  xf::Scene scene;
  if (HRESULT hr = xf::LoadSceneFromMemory(Memory, SizeOfMemory, &scene); FAILED(hr)) return hr;
  return LoadHierarchy(scene, MeshOptions, pDevice, pAlloc, ppFrameHierarchy, ppAnimController);
}

HRESULT WINAPI D3DXFrameDestroy(LPD3DXFRAME pFrameRoot, LPD3DXALLOCATEHIERARCHY pAlloc) {
  if (!pFrameRoot || !pAlloc) return D3DERR_INVALIDCALL;
  while (pFrameRoot) {
    LPD3DXFRAME sibling = pFrameRoot->pFrameSibling;
    for (LPD3DXMESHCONTAINER c = pFrameRoot->pMeshContainer; c;) {
      LPD3DXMESHCONTAINER next = c->pNextMeshContainer;
      pAlloc->DestroyMeshContainer(c);
      c = next;
    }
    if (pFrameRoot->pFrameFirstChild) D3DXFrameDestroy(pFrameRoot->pFrameFirstChild, pAlloc);
    pAlloc->DestroyFrame(pFrameRoot);
    pFrameRoot = sibling;
  }
  return D3D_OK;
}

HRESULT WINAPI D3DXFrameAppendChild(LPD3DXFRAME pFrameParent, const D3DXFRAME* pFrameChild) {
  if (!pFrameParent || !pFrameChild) return D3DERR_INVALIDCALL;
  LPD3DXFRAME* link = &pFrameParent->pFrameFirstChild;
  while (*link) link = &(*link)->pFrameSibling;
  *link = const_cast<LPD3DXFRAME>(pFrameChild);
  return D3D_OK;
}

LPD3DXFRAME WINAPI D3DXFrameFind(const D3DXFRAME* pFrameRoot, LPCSTR Name) {
  if (!Name) return nullptr;
  for (const D3DXFRAME* f = pFrameRoot; f; f = f->pFrameSibling) {
    if (f->Name && std::strcmp(f->Name, Name) == 0) return const_cast<LPD3DXFRAME>(f);
    if (LPD3DXFRAME found = D3DXFrameFind(f->pFrameFirstChild, Name)) return found;
  }
  return nullptr;
}

HRESULT WINAPI D3DXFrameRegisterNamedMatrices(LPD3DXFRAME pFrameRoot, LPD3DXANIMATIONCONTROLLER pAnimController) {
  if (!pAnimController) return D3DERR_INVALIDCALL;
  for (LPD3DXFRAME f = pFrameRoot; f; f = f->pFrameSibling) {
    if (f->Name) {
      HRESULT hr = pAnimController->RegisterAnimationOutput(f->Name, &f->TransformationMatrix, nullptr, nullptr,
                                                            nullptr);
      if (FAILED(hr)) return hr;
    }
    if (HRESULT hr = D3DXFrameRegisterNamedMatrices(f->pFrameFirstChild, pAnimController); FAILED(hr)) return hr;
  }
  return D3D_OK;
}

UINT WINAPI D3DXFrameNumNamedMatrices(const D3DXFRAME* pFrameRoot) {
  UINT count = 0;
  for (const D3DXFRAME* f = pFrameRoot; f; f = f->pFrameSibling)
    count += (f->Name ? 1 : 0) + D3DXFrameNumNamedMatrices(f->pFrameFirstChild);
  return count;
}

HRESULT WINAPI D3DXFrameCalculateBoundingSphere(const D3DXFRAME* pFrameRoot, LPD3DXVECTOR3 pObjectCenter,
                                                FLOAT* pObjectRadius) {
  if (!pFrameRoot || !pObjectCenter || !pObjectRadius) return D3DERR_INVALIDCALL;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  std::vector<D3DXVECTOR3> points;
  SphereOf(pFrameRoot, identity, &points);
  if (points.empty()) {
    *pObjectCenter = D3DXVECTOR3(0, 0, 0);
    *pObjectRadius = 0.0f;
    return D3D_OK;
  }
  return D3DXComputeBoundingSphere(points.data(), static_cast<DWORD>(points.size()), sizeof(D3DXVECTOR3),
                                   pObjectCenter, pObjectRadius);
}
