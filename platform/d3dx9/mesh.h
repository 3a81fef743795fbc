// The layer's D3DX meshes. Vertices and indices live in the device's own
// vertex and index buffers, the attribute of every face beside them; a mesh
// draws only through the public device calls, so it draws on every backend.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

#include "common/com.h"

namespace platform::d3dx9 {

// Bytes of a D3DDECLTYPE (0 for D3DDECLTYPE_UNUSED or an unknown type).
UINT DeclTypeSize(BYTE type);
// The elements of a declaration up to its end marker (at most MAXD3DDECLLENGTH).
std::vector<D3DVERTEXELEMENT9> DeclElements(const D3DVERTEXELEMENT9* decl);

// A vertex and index layout and the mesh's contents, shared by ID3DXMesh and
// ID3DXPMesh.
class MeshStore {
 public:
  MeshStore() = default;
  MeshStore(const MeshStore&) = delete;
  MeshStore& operator=(const MeshStore&) = delete;
  ~MeshStore();

  // Creates the buffers. Fails as D3DX does for zero faces or vertices, more
  // than 65535 vertices without D3DXMESH_32BIT, or a declaration with no
  // size.
  HRESULT Init(IDirect3DDevice9* device, DWORD faces, DWORD vertices, DWORD options,
               const D3DVERTEXELEMENT9* decl);

  IDirect3DDevice9* device = nullptr;  // holds a reference
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DVertexDeclaration9* vdecl = nullptr;  // for layouts no FVF expresses
  DWORD options = 0;
  DWORD fvf = 0;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]{};
  UINT stride = 0;
  DWORD faces = 0;
  DWORD vertices = 0;
  std::vector<DWORD> attributes;  // one per face
  std::vector<D3DXATTRIBUTERANGE> table;

  bool Index32() const { return (options & D3DXMESH_32BIT) != 0; }

  // Whole copies of the buffers (for the layer's own processing).
  bool ReadVertices(std::vector<BYTE>* out) const;
  bool WriteVertices(const std::vector<BYTE>& in);
  bool ReadIndices(std::vector<DWORD>* out) const;  // 3 per face, widened
  bool WriteIndices(const std::vector<DWORD>& in);

  // Positions (the first POSITION element, FLOAT3) of every vertex.
  bool ReadPositions(std::vector<D3DXVECTOR3>* out) const;

  // Sets the layout state and draws faces [start, start + count) whose
  // vertices lie in [minVertex, minVertex + numVertices).
  HRESULT DrawFaces(DWORD start, DWORD count, DWORD minVertex, DWORD numVertices);
  // Draws one attribute: through the attribute table when there is one,
  // otherwise through the runs of the attribute buffer.
  HRESULT DrawAttribute(DWORD attrib);

  // The attribute table of faces already sorted by attribute; false (and no
  // table) when they are not sorted.
  bool BuildTable();

  // Adjacency from positions: vertices within `epsilon` on every axis are
  // one point.
  void PointReps(float epsilon, std::vector<DWORD>* reps) const;
  void AdjacencyFromReps(const std::vector<DWORD>& reps, DWORD* adjacency) const;

  HRESULT SetDeclaration(const D3DVERTEXELEMENT9* newDecl);
};

// Point representatives of positions (vertices within `epsilon` on every
// axis share the lowest index) and the face adjacency they give: three
// entries per face, one per edge (corner k to k + 1), 0xFFFFFFFF for none.
void PointRepsOf(const std::vector<D3DXVECTOR3>& positions, float epsilon, std::vector<DWORD>* reps);
void AdjacencyOf(const std::vector<DWORD>& indices, const std::vector<DWORD>& reps, DWORD* adjacency);

// Copies vertices between layouts, element by element (matching usage and
// usage index); elements the source lacks are zero.
void ConvertVertices(const std::vector<D3DVERTEXELEMENT9>& from, UINT fromStride,
                     const std::vector<D3DVERTEXELEMENT9>& to, UINT toStride, const BYTE* src, BYTE* dst,
                     DWORD count);

template <class Interface>
class BaseMesh : public ComObject<Interface> {
 public:
  MeshStore& store() { return store_; }

  DWORD GetNumFaces() override { return store_.faces; }
  DWORD GetNumVertices() override { return store_.vertices; }
  DWORD GetFVF() override { return store_.fvf; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;
  DWORD GetNumBytesPerVertex() override { return store_.stride; }
  DWORD GetOptions() override { return store_.options; }
  HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override;
  HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                       LPD3DXMESH* ppCloneMesh) override;
  HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                    LPD3DXMESH* ppCloneMesh) override;
  HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) override;
  HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) override;
  HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
  HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) override;
  HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) override;
  HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override;
  HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;

 protected:
  MeshStore store_;
};

class Mesh final : public BaseMesh<ID3DXMesh> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT DrawSubset(DWORD AttribId) override { return store_.DrawAttribute(AttribId); }
  HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) override;
  HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
  HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                   LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override;
  HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                          LPD3DXBUFFER* ppVertexRemap) override;
  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) override;
};

// A new empty mesh (the layer's own constructor behind D3DXCreateMesh).
HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                   IDirect3DDevice9* device, Mesh** out);

}  // namespace platform::d3dx9
