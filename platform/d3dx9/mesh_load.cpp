// D3DXLoadMeshFromX: every mesh of a ".x" file in one ID3DXMesh.
//
// As D3DX does it: frame transforms are applied (a frame's transforms
// accumulate in the order they appear, so a mesh sees those before it), the
// materials of all meshes are concatenated and give each face its attribute,
// faces with more corners are fans of triangles, and a vertex is duplicated
// where faces give it different normals. Meshes without materials share one
// grey default material. Material textures are named, not loaded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "d3dx9/mesh.h"
#include "d3dx9/xfile_scene.h"

namespace {

using platform::d3dx9::Mesh;
namespace xf = platform::xfile;

struct Piece {
  const xf::Mesh* mesh;
  D3DXMATRIX world;
};

D3DXMATRIX ToMatrix(const xf::Matrix& m) {
  D3DXMATRIX out;
  std::memcpy(&out, m.data(), sizeof(float) * 16);
  return out;
}

void Collect(const xf::Frame& frame, const D3DXMATRIX& parent, std::vector<Piece>* pieces) {
  D3DXMATRIX current = parent;
  for (const xf::Frame::Item& item : frame.order) {
    switch (item.kind) {
      case xf::Frame::Kind::Transform: {
        const D3DXMATRIX local = ToMatrix(frame.transforms[item.index]);
        D3DXMatrixMultiply(&current, &local, &current);
        break;
      }
      case xf::Frame::Kind::Mesh:
        pieces->push_back(Piece{&frame.meshes[item.index], current});
        break;
      case xf::Frame::Kind::Frame:
        Collect(frame.children[item.index], current, pieces);
        break;
    }
  }
}

struct Output {
  std::vector<D3DXVECTOR3> positions;
  std::vector<D3DXVECTOR3> normals;
  std::vector<D3DCOLOR> colors;
  std::vector<D3DXVECTOR2> texCoords;
  std::vector<DWORD> indices;
  std::vector<DWORD> attributes;
  std::vector<DWORD> adjacency;
  std::vector<const xf::Material*> materials;  // null: the default material
};

bool IsIdentity(const D3DXMATRIX& m) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  return std::memcmp(&m, &id, sizeof m) == 0;
}

void AddPiece(const Piece& piece, DWORD defaultMaterial, DWORD materialBase, Output* out) {
  const xf::Mesh& m = *piece.mesh;
  const DWORD base = static_cast<DWORD>(out->positions.size());
  const DWORD nv = m.VertexCount();

  // Vertex p keeps its index for the first normal a face gives it; every
  // other normal of p is a new vertex after the mesh's own.
  std::vector<DWORD> normalOf(nv, 0xFFFFFFFFu);
  std::map<std::pair<DWORD, DWORD>, DWORD> extra;
  std::vector<DWORD> source(nv);  // position index of every vertex of the piece
  for (DWORD v = 0; v < nv; ++v) source[v] = v;
  std::vector<DWORD> vertexNormal(nv, 0xFFFFFFFFu);
  std::vector<DWORD> corner(m.faceIndices.size());
  for (std::size_t c = 0; c < m.faceIndices.size(); ++c) {
    const DWORD p = m.faceIndices[c];
    if (!m.hasNormals) {
      corner[c] = p;
      continue;
    }
    const DWORD n = m.normalIndices[c];
    if (normalOf[p] == 0xFFFFFFFFu || normalOf[p] == n) {
      normalOf[p] = n;
      vertexNormal[p] = n;
      corner[c] = p;
      continue;
    }
    auto [it, inserted] = extra.emplace(std::make_pair(p, n), static_cast<DWORD>(source.size()));
    if (inserted) {
      source.push_back(p);
      vertexNormal.push_back(n);
    }
    corner[c] = it->second;
  }

  D3DXMATRIX normalMatrix;
  const bool identity = IsIdentity(piece.world);
  if (!identity) {
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &piece.world)) {
      D3DXMatrixTranspose(&normalMatrix, &inverse);
    } else {
      normalMatrix = piece.world;
    }
  }
  for (std::size_t v = 0; v < source.size(); ++v) {
    const DWORD p = source[v];
    D3DXVECTOR3 pos(m.positions[p * 3], m.positions[p * 3 + 1], m.positions[p * 3 + 2]);
    if (!identity) D3DXVec3TransformCoord(&pos, &pos, &piece.world);
    out->positions.push_back(pos);
    D3DXVECTOR3 normal(0, 0, 0);
    if (m.hasNormals && vertexNormal[v] != 0xFFFFFFFFu) {
      const DWORD n = vertexNormal[v];
      normal = D3DXVECTOR3(m.normals[n * 3], m.normals[n * 3 + 1], m.normals[n * 3 + 2]);
      if (!identity) {
        D3DXVec3TransformNormal(&normal, &normal, &normalMatrix);
        D3DXVec3Normalize(&normal, &normal);
      }
    }
    out->normals.push_back(normal);
    out->colors.push_back(m.hasColors ? m.colors[p] : 0xFFFFFFFFu);
    out->texCoords.push_back(m.hasTexCoords ? D3DXVECTOR2(m.texCoords[p * 2], m.texCoords[p * 2 + 1])
                                            : D3DXVECTOR2(0, 0));
  }

  // Triangles as fans, each with its face's material.
  std::vector<DWORD> local;
  for (DWORD f = 0; f < m.FaceCount(); ++f) {
    const DWORD start = m.faceStarts[f];
    const DWORD attrib = m.hasMaterialList ? materialBase + m.faceMaterials[f] : defaultMaterial;
    for (DWORD k = 1; k + 1 < m.faceSizes[f]; ++k) {
      local.push_back(corner[start]);
      local.push_back(corner[start + k]);
      local.push_back(corner[start + k + 1]);
      out->attributes.push_back(attrib);
    }
  }
  // Adjacency within this mesh only, as D3DX gives it for each mesh it merges.
  std::vector<D3DXVECTOR3> piecePositions(out->positions.begin() + base, out->positions.end());
  std::vector<DWORD> reps;
  platform::d3dx9::PointRepsOf(piecePositions, 0.0f, &reps);
  std::vector<DWORD> adjacency(local.size());
  platform::d3dx9::AdjacencyOf(local, reps, adjacency.data());
  const DWORD faceBase = static_cast<DWORD>(out->indices.size() / 3);
  for (DWORD a : adjacency) out->adjacency.push_back(a == 0xFFFFFFFFu ? a : a + faceBase);
  for (DWORD i : local) out->indices.push_back(i + base);
}

D3DMATERIAL9 ToD3D(const xf::Material* m) {
  D3DMATERIAL9 d{};
  if (!m) {
    d.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
    d.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
    return d;
  }
  d.Diffuse = {m->diffuse[0], m->diffuse[1], m->diffuse[2], m->diffuse[3]};
  d.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};  // ".x" materials have no ambient colour
  d.Specular = {m->specular[0], m->specular[1], m->specular[2], 1.0f};
  d.Emissive = {m->emissive[0], m->emissive[1], m->emissive[2], 1.0f};
  d.Power = m->power;
  return d;
}

HRESULT MaterialBuffer(const std::vector<const xf::Material*>& materials, LPD3DXBUFFER* out) {
  std::size_t size = materials.size() * sizeof(D3DXMATERIAL);
  for (const xf::Material* m : materials) {
    if (m && m->hasTexture) size += m->textureFilename.size() + 1;
  }
  ID3DXBuffer* buffer = nullptr;
  if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), &buffer); FAILED(hr)) return hr;
  BYTE* bytes = static_cast<BYTE*>(buffer->GetBufferPointer());
  auto* entries = reinterpret_cast<D3DXMATERIAL*>(bytes);
  char* names = reinterpret_cast<char*>(bytes + materials.size() * sizeof(D3DXMATERIAL));
  for (std::size_t i = 0; i < materials.size(); ++i) {
    entries[i].MatD3D = ToD3D(materials[i]);
    entries[i].pTextureFilename = nullptr;
    if (materials[i] && materials[i]->hasTexture) {
      const std::string& name = materials[i]->textureFilename;
      std::memcpy(names, name.c_str(), name.size() + 1);
      entries[i].pTextureFilename = names;
      names += name.size() + 1;
    }
  }
  *out = buffer;
  return D3D_OK;
}

HRESULT EffectBuffer(const std::vector<const xf::Material*>& materials, LPD3DXBUFFER* out) {
  std::size_t size = materials.size() * sizeof(D3DXEFFECTINSTANCE);
  for (const xf::Material* m : materials) {
    if (m && m->hasEffect) size += m->effectFilename.size() + 1;
  }
  ID3DXBuffer* buffer = nullptr;
  if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), &buffer); FAILED(hr)) return hr;
  BYTE* bytes = static_cast<BYTE*>(buffer->GetBufferPointer());
  auto* entries = reinterpret_cast<D3DXEFFECTINSTANCE*>(bytes);
  char* names = reinterpret_cast<char*>(bytes + materials.size() * sizeof(D3DXEFFECTINSTANCE));
  for (std::size_t i = 0; i < materials.size(); ++i) {
    entries[i] = D3DXEFFECTINSTANCE{nullptr, 0, nullptr};
    if (materials[i] && materials[i]->hasEffect) {
      const std::string& name = materials[i]->effectFilename;
      std::memcpy(names, name.c_str(), name.size() + 1);
      entries[i].pEffectFilename = names;
      names += name.size() + 1;
    }
  }
  *out = buffer;
  return D3D_OK;
}

template <class T>
void PutAt(std::vector<BYTE>& bytes, std::size_t at, const T& value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

HRESULT LoadFromScene(const xf::Scene& scene, DWORD options, LPDIRECT3DDEVICE9 device,
                      LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                      DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  std::vector<Piece> pieces;
  Collect(scene.root, identity, &pieces);
  bool normals = false, colors = false, texCoords = false;
  Output out;
  DWORD defaultMaterial = 0xFFFFFFFFu;
  for (const Piece& piece : pieces) {
    const xf::Mesh& m = *piece.mesh;
    if (m.VertexCount() == 0 || m.FaceCount() == 0) continue;  // empty meshes add nothing
    normals |= m.hasNormals;
    colors |= m.hasColors;
    texCoords |= m.hasTexCoords;
    const DWORD materialBase = static_cast<DWORD>(out.materials.size());
    if (m.hasMaterialList) {
      for (const xf::Material& mat : m.materials) out.materials.push_back(&mat);
    } else if (defaultMaterial == 0xFFFFFFFFu) {
      defaultMaterial = materialBase;
      out.materials.push_back(nullptr);
    }
    AddPiece(piece, defaultMaterial, materialBase, &out);
  }
  if (out.indices.empty()) return E_FAIL;

  const DWORD fvf = D3DFVF_XYZ | (normals ? D3DFVF_NORMAL : 0) | (colors ? D3DFVF_DIFFUSE : 0) |
                    (texCoords ? D3DFVF_TEX1 : 0);
  const DWORD nv = static_cast<DWORD>(out.positions.size());
  const DWORD nf = static_cast<DWORD>(out.indices.size() / 3);
  if (nv > 0xFFFF) options |= D3DXMESH_32BIT;
  ID3DXMesh* mesh = nullptr;
  if (HRESULT hr = D3DXCreateMeshFVF(nf, nv, options, fvf, device, &mesh); FAILED(hr)) return hr;
  auto& store = static_cast<Mesh*>(mesh)->store();

  std::vector<BYTE> bytes(static_cast<std::size_t>(nv) * store.stride);
  for (DWORD v = 0; v < nv; ++v) {
    std::size_t at = static_cast<std::size_t>(v) * store.stride;
    PutAt(bytes, at, out.positions[v]);
    at += 12;
    if (normals) {
      PutAt(bytes, at, out.normals[v]);
      at += 12;
    }
    if (colors) {
      PutAt(bytes, at, out.colors[v]);
      at += 4;
    }
    if (texCoords) PutAt(bytes, at, out.texCoords[v]);
  }
  store.WriteVertices(bytes);
  store.WriteIndices(out.indices);
  store.attributes = out.attributes;

  // Faces in attribute order, so that every subset is one draw.
  std::vector<DWORD> adjacency(out.adjacency.size());
  HRESULT hr = mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, out.adjacency.data(),
                                     adjacency.data(), nullptr, nullptr);
  ID3DXBuffer* adjacencyBuffer = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  ID3DXBuffer* effectBuffer = nullptr;
  if (SUCCEEDED(hr) && ppAdjacency) {
    hr = D3DXCreateBuffer(static_cast<DWORD>(adjacency.size() * sizeof(DWORD)), &adjacencyBuffer);
    if (SUCCEEDED(hr))
      std::memcpy(adjacencyBuffer->GetBufferPointer(), adjacency.data(), adjacency.size() * 4);
  }
  if (SUCCEEDED(hr) && ppMaterials) hr = MaterialBuffer(out.materials, &materialBuffer);
  if (SUCCEEDED(hr) && ppEffectInstances) hr = EffectBuffer(out.materials, &effectBuffer);
  if (FAILED(hr)) {
    if (adjacencyBuffer) adjacencyBuffer->Release();
    if (materialBuffer) materialBuffer->Release();
    if (effectBuffer) effectBuffer->Release();
    mesh->Release();
    return hr;
  }
  if (ppAdjacency) *ppAdjacency = adjacencyBuffer;
  if (ppMaterials) *ppMaterials = materialBuffer;
  if (ppEffectInstances) *ppEffectInstances = effectBuffer;
  if (pNumMaterials) *pNumMaterials = static_cast<DWORD>(out.materials.size());
  *ppMesh = mesh;
  return D3D_OK;
}

void ClearOutputs(LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                  DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
  if (ppAdjacency) *ppAdjacency = nullptr;
  if (ppMaterials) *ppMaterials = nullptr;
  if (ppEffectInstances) *ppEffectInstances = nullptr;
  if (pNumMaterials) *pNumMaterials = 0;
  if (ppMesh) *ppMesh = nullptr;
}

}  // namespace

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
  ClearOutputs(ppAdjacency, ppMaterials, ppEffectInstances, pNumMaterials, ppMesh);
  if (!pFilename || !pD3DDevice || !ppMesh) return D3DERR_INVALIDCALL;
  xf::Scene scene;
  if (HRESULT hr = xf::LoadScene(pFilename, &scene); FAILED(hr)) return hr;
  return LoadFromScene(scene, Options, pD3DDevice, ppAdjacency, ppMaterials, ppEffectInstances, pNumMaterials,
                       ppMesh);
}

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
  ClearOutputs(ppAdjacency, ppMaterials, ppEffectInstances, pNumMaterials, ppMesh);
  if (!Memory || SizeOfMemory == 0 || !pD3DDevice || !ppMesh) return D3DERR_INVALIDCALL;
  xf::Scene scene;
  if (HRESULT hr = xf::LoadSceneFromMemory(Memory, SizeOfMemory, &scene); FAILED(hr)) return hr;
  return LoadFromScene(scene, Options, pD3DDevice, ppAdjacency, ppMaterials, ppEffectInstances, pNumMaterials,
                       ppMesh);
}
