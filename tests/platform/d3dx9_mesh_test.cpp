// D3DX meshes on the null device: ".x" loading as D3DX merges and splits,
// drawing by subset, bounding volumes, ray tests, shapes, clones and
// optimisation, and progressive meshes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9_test_device.h"
#include "support/fixture.h"

namespace {

std::string FixturePath(const char* name) { return fixture::XFilePath(name); }

class MeshTest : public d3d9test::DeviceTest {
 protected:
  void TearDown() override {
    for (IUnknown* p : owned_) p->Release();
    owned_.clear();
    d3d9test::DeviceTest::TearDown();
  }
  template <class T>
  T* Own(T* p) {
    if (p) owned_.push_back(p);
    return p;
  }

  struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD numMaterials = 0;
  };
  Loaded LoadFile(const std::string& path) {
    Loaded l;
    l.hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device_, &l.adjacency, &l.materials, nullptr,
                              &l.numMaterials, &l.mesh);
    Own(l.mesh);
    Own(l.adjacency);
    Own(l.materials);
    return l;
  }
  Loaded LoadText(const std::string& body) {
    const std::string file = "xof 0303txt 0032" + body;
    Loaded l;
    l.hr = D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_MANAGED, device_,
                                     &l.adjacency, &l.materials, nullptr, &l.numMaterials, &l.mesh);
    Own(l.mesh);
    Own(l.adjacency);
    Own(l.materials);
    return l;
  }

  static std::vector<BYTE> Vertices(ID3DXMesh* m) {
    void* p = nullptr;
    m->LockVertexBuffer(D3DLOCK_READONLY, &p);
    std::vector<BYTE> out(static_cast<const BYTE*>(p),
                          static_cast<const BYTE*>(p) + m->GetNumVertices() * m->GetNumBytesPerVertex());
    m->UnlockVertexBuffer();
    return out;
  }
  static std::vector<DWORD> Indices(ID3DXMesh* m) {
    void* p = nullptr;
    m->LockIndexBuffer(D3DLOCK_READONLY, &p);
    std::vector<DWORD> out(m->GetNumFaces() * 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = (m->GetOptions() & D3DXMESH_32BIT) ? static_cast<DWORD*>(p)[i] : static_cast<WORD*>(p)[i];
    }
    m->UnlockIndexBuffer();
    return out;
  }
  static std::vector<DWORD> Attributes(ID3DXMesh* m) {
    DWORD* p = nullptr;
    m->LockAttributeBuffer(D3DLOCK_READONLY, &p);
    std::vector<DWORD> out(p, p + m->GetNumFaces());
    m->UnlockAttributeBuffer();
    return out;
  }
  static std::vector<DWORD> Adjacency(ID3DXBuffer* b) {
    const DWORD* p = static_cast<const DWORD*>(b->GetBufferPointer());
    return std::vector<DWORD>(p, p + b->GetBufferSize() / 4);
  }

  // A grid of n x n quads in the XY plane, as one mesh with adjacency.
  ID3DXMesh* Grid(int n, std::vector<DWORD>* adjacency) {
    ID3DXMesh* mesh = nullptr;
    const DWORD nv = (n + 1) * (n + 1), nf = n * n * 2;
    EXPECT_EQ(D3DXCreateMeshFVF(nf, nv, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device_, &mesh),
              D3D_OK);
    struct V {
      D3DXVECTOR3 p, n;
    }* v = nullptr;
    WORD* idx = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    for (int y = 0; y <= n; ++y) {
      for (int x = 0; x <= n; ++x) {
        v[y * (n + 1) + x] = {D3DXVECTOR3(float(x), float(y), 0.1f * std::sin(x * 0.7f + y)),
                              D3DXVECTOR3(0, 0, 1)};
      }
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const WORD a = WORD(y * (n + 1) + x), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
        const WORD q[6] = {a, c, b, b, c, d};
        std::memcpy(idx + (y * n + x) * 6, q, sizeof q);
      }
    }
    mesh->UnlockIndexBuffer();
    adjacency->resize(nf * 3);
    mesh->GenerateAdjacency(0.0f, adjacency->data());
    return Own(mesh);
  }

  std::vector<IUnknown*> owned_;
};

TEST_F(MeshTest, TheThreeEncodingsOfTheCubeLoadToTheSameMesh) {
  const Loaded text = LoadFile(FixturePath("test_cube_text.x"));
  ASSERT_EQ(text.hr, D3D_OK);
  EXPECT_EQ(text.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(text.mesh->GetNumVertices(), 24u);
  EXPECT_EQ(text.mesh->GetNumFaces(), 12u);
  ASSERT_EQ(text.numMaterials, 1u);
  const D3DXMATERIAL& m = static_cast<const D3DXMATERIAL*>(text.materials->GetBufferPointer())[0];
  EXPECT_FLOAT_EQ(m.MatD3D.Diffuse.r, 0.639216f);
  EXPECT_EQ(m.MatD3D.Ambient.r, 0.0f);  // ".x" materials carry no ambient colour
  EXPECT_EQ(m.MatD3D.Ambient.g, 0.0f);
  EXPECT_EQ(m.pTextureFilename, nullptr);

  for (const char* other : {"test_cube_binary.x", "test_cube_compressed.x"}) {
    const Loaded l = LoadFile(FixturePath(other));
    ASSERT_EQ(l.hr, D3D_OK) << other;
    EXPECT_EQ(l.mesh->GetFVF(), text.mesh->GetFVF()) << other;
    EXPECT_EQ(Vertices(l.mesh), Vertices(text.mesh)) << other;
    EXPECT_EQ(Indices(l.mesh), Indices(text.mesh)) << other;
    EXPECT_EQ(Attributes(l.mesh), Attributes(text.mesh)) << other;
    EXPECT_EQ(Adjacency(l.adjacency), Adjacency(text.adjacency)) << other;
    EXPECT_EQ(l.numMaterials, text.numMaterials) << other;
  }
}

TEST_F(MeshTest, VertexColoursBecomeADiffuseComponentAndTexturesStayNames) {
  const Loaded l = LoadFile(FixturePath("kwxport_test_cubewithvcolors.x"));
  ASSERT_EQ(l.hr, D3D_OK);
  ASSERT_EQ(l.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  struct V {
    D3DXVECTOR3 p, n;
    D3DCOLOR c;
    float u, v;
  };
  ASSERT_EQ(l.mesh->GetNumBytesPerVertex(), sizeof(V));
  const std::vector<BYTE> bytes = Vertices(l.mesh);
  V v0;
  std::memcpy(&v0, bytes.data(), sizeof v0);
  EXPECT_EQ(v0.c, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(v0.p.y, -0.492126f);  // the frame's translation applied
  ASSERT_EQ(l.numMaterials, 3u);
  const auto* mats = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
  const char* begin = static_cast<const char*>(l.materials->GetBufferPointer());
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(mats[i].pTextureFilename, nullptr);
    EXPECT_GE(mats[i].pTextureFilename, begin);  // the names live inside the buffer
    EXPECT_LT(mats[i].pTextureFilename, begin + l.materials->GetBufferSize());
  }
  EXPECT_NE(std::string(mats[1].pTextureFilename).find("top.tga"), std::string::npos);
  EXPECT_EQ(Attributes(l.mesh), (std::vector<DWORD>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
  DWORD n = 0;
  l.mesh->GetAttributeTable(nullptr, &n);
  EXPECT_EQ(n, 3u);
}

TEST_F(MeshTest, MeshesMergeWithTheirTransformsMaterialsAndSplitNormals) {
  // A quad with one normal per face corner set, under a frame moved by 10 on
  // X; then a material-less triangle in a nested frame moved again by 5 on Y.
  const Loaded l = LoadText(
      "Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
      " Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 4; 0,1,2,3;, 3; 0,2,1;;\n"
      "  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 4; 0,0,0,0;, 3; 1,1,1;; }\n"
      "  MeshMaterialList { 2; 2; 1, 0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }\n"
      "                                Material { 0;1;0;0.5;; 2; 0;0;0;; 0;0;0;; } } }\n"
      " Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }\n"
      "  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; } } }\n");
  ASSERT_EQ(l.hr, D3D_OK);
  // The quad's fan (2 faces) and its back face (3 corners that already have
  // the front normal: 3 new vertices), then the triangle.
  EXPECT_EQ(l.mesh->GetNumVertices(), 4u + 3u + 3u);
  EXPECT_EQ(l.mesh->GetNumFaces(), 4u);
  ASSERT_EQ(l.numMaterials, 3u);
  const auto* mats = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
  EXPECT_EQ(mats[0].MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(mats[1].MatD3D.Diffuse.a, 0.5f);
  EXPECT_EQ(mats[2].MatD3D.Diffuse.r, 0.5f);  // the default for meshes without materials
  EXPECT_EQ(mats[2].MatD3D.Specular.g, 0.5f);

  struct V {
    D3DXVECTOR3 p, n;
  };
  std::vector<BYTE> bytes = Vertices(l.mesh);
  std::vector<V> v(l.mesh->GetNumVertices());
  std::memcpy(v.data(), bytes.data(), bytes.size());
  EXPECT_EQ(v[2].p, D3DXVECTOR3(11, 1, 0));
  EXPECT_EQ(v[0].n, D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(v[4].p, D3DXVECTOR3(10, 0, 0));  // corner 0 of the back face, split off
  EXPECT_EQ(v[4].n, D3DXVECTOR3(0, 0, -1));
  EXPECT_EQ(v[9].p, D3DXVECTOR3(10, 6, 0));  // both frames' transforms
  EXPECT_EQ(v[9].n, D3DXVECTOR3(0, 0, 0));   // no normals in that mesh

  // Faces sorted by attribute: the back face (material 0) first.
  EXPECT_EQ(Attributes(l.mesh), (std::vector<DWORD>{0, 1, 1, 2}));
  EXPECT_EQ(Indices(l.mesh), (std::vector<DWORD>{4, 5, 6, 0, 1, 2, 0, 2, 3, 7, 8, 9}));
  // The two front triangles share an edge; the back face shares its points
  // but meets both across that of its own mesh; the triangle stands alone.
  const std::vector<DWORD> adj = Adjacency(l.adjacency);
  ASSERT_EQ(adj.size(), 12u);
  EXPECT_EQ(adj[3 * 1 + 2], 2u);  // front fan's edge (2, 0) meets the second fan triangle
  EXPECT_EQ(adj[3 * 2 + 0], 1u);
  EXPECT_EQ(adj[9], 0xFFFFFFFFu);
  EXPECT_EQ(adj[10], 0xFFFFFFFFu);
  EXPECT_EQ(adj[11], 0xFFFFFFFFu);
}

TEST_F(MeshTest, LoadFailuresLeaveNothingBehind) {
  Loaded l = LoadFile("no/such.x");
  EXPECT_TRUE(FAILED(l.hr));
  EXPECT_EQ(l.mesh, nullptr);
  EXPECT_EQ(l.materials, nullptr);
  EXPECT_EQ(l.numMaterials, 0u);
  EXPECT_EQ(LoadText("").hr, E_FAIL);                            // nothing in the file
  EXPECT_EQ(LoadText("Frame { Mesh { 0;; 0;; } }").hr, E_FAIL);  // only an empty mesh
  EXPECT_TRUE(FAILED(LoadText("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,7;; }").hr));
  EXPECT_TRUE(FAILED(LoadText("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;").hr));

  // Every cut of the compressed cube fails cleanly.
  std::string whole;
  {
    std::FILE* f = std::fopen(FixturePath("test_cube_compressed.x").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) whole.append(buf, n);
    std::fclose(f);
  }
  for (std::size_t cut = 1; cut < whole.size(); cut += 13) {
    std::vector<char> part(whole.begin(), whole.begin() + cut);
    ID3DXMesh* mesh = nullptr;
    EXPECT_TRUE(FAILED(D3DXLoadMeshFromXInMemory(part.data(), DWORD(cut), D3DXMESH_MANAGED, device_, nullptr,
                                                 nullptr, nullptr, nullptr, &mesh)));
    EXPECT_EQ(mesh, nullptr);
  }
}

TEST_F(MeshTest, DrawSubsetDrawsThatSubsetsFacesWithTheCallersMaterialAndTexture) {
  const Loaded l = LoadFile(FixturePath("kwxport_test_cubewithvcolors.x"));
  ASSERT_EQ(l.hr, D3D_OK);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  Own(tex);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  log_->Clear();
  const std::vector<DWORD> indices = Indices(l.mesh);
  const DWORD firstFace[3] = {0, 2, 4}, faceCount[3] = {2, 2, 8};
  for (DWORD s = 0; s < 3; ++s) {
    device_->SetTexture(0, s == 1 ? tex : nullptr);
    ASSERT_EQ(l.mesh->DrawSubset(s), D3D_OK);
    ASSERT_EQ(log_->draws.size(), s + 1);
    const auto& d = log_->draws.back();
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.primitiveCount, faceCount[s]);
    EXPECT_EQ(d.fvf, l.mesh->GetFVF());
    EXPECT_EQ(d.texture0, s == 1 ? platform::d3d9::BackendIdOf(tex) : 0u);
    ASSERT_EQ(d.indexCount, faceCount[s] * 3);
    for (UINT i = 0; i < d.indexCount; ++i) EXPECT_EQ(d.Index(i), indices[firstFace[s] * 3 + i]);
  }
  EXPECT_EQ(l.mesh->DrawSubset(7), D3D_OK);  // no such subset: nothing drawn
  EXPECT_EQ(log_->draws.size(), 3u);
  device_->EndScene();
}

TEST_F(MeshTest, BoundingBoxAndSphere) {
  // Interleaved with a float of padding: the stride must be honoured.
  const float data[] = {0, 0, 0, 99, 0, 0, 0, 99, 0, 0, 0, 99, 4, 2, -2, 99};
  D3DXVECTOR3 lo, hi, centre;
  float radius = 0;
  ASSERT_EQ(D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(data), 4, 16, &lo, &hi), D3D_OK);
  EXPECT_EQ(lo, D3DXVECTOR3(0, 0, -2));
  EXPECT_EQ(hi, D3DXVECTOR3(4, 2, 0));
  ASSERT_EQ(D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(data), 4, 16, &centre, &radius),
            D3D_OK);
  EXPECT_EQ(centre, D3DXVECTOR3(1, 0.5f, -0.5f));  // the mean, not the box centre
  EXPECT_FLOAT_EQ(radius, std::sqrt(9.0f + 2.25f + 2.25f));
  EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 4, 16, &lo, &hi), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, IntersectTri) {
  const D3DXVECTOR3 p0(0, 0, 5), p1(2, 0, 5), p2(0, 2, 5);
  struct Case {
    D3DXVECTOR3 pos, dir;
    bool hit;
    float u, v, dist;
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 0}, {0, 0, 1}, true, 0.25f, 0.25f, 5},
      {{0.5f, 0.5f, 10}, {0, 0, -2}, true, 0.25f, 0.25f, 2.5f},  // from behind: no culling; distance in dir
                                                                 // units
      {{1.5f, 1.5f, 0}, {0, 0, 1}, false, 0, 0, 0},              // outside the edge u + v = 1
      {{0.5f, 0.5f, 6}, {0, 0, 1}, false, 0, 0, 0},              // triangle behind the ray
      {{0.5f, 0.5f, 0}, {1, 0, 0}, false, 0, 0, 0},              // parallel
  };
  for (const Case& c : cases) {
    float u = -1, v = -1, d = -1;
    EXPECT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &d), c.hit ? TRUE : FALSE);
    if (c.hit) {
      EXPECT_FLOAT_EQ(u, c.u);
      EXPECT_FLOAT_EQ(v, c.v);
      EXPECT_FLOAT_EQ(d, c.dist);
    }
  }
  float d = 0;
  EXPECT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &cases[0].pos, &cases[0].dir, nullptr, nullptr, &d));
  EXPECT_FLOAT_EQ(d, 5);
}

TEST_F(MeshTest, CreateBoxHasItsSizeNormalsAndAdjacency) {
  ID3DXMesh* box = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ASSERT_EQ(D3DXCreateBox(device_, 1, 2, 4, &box, &adjacency), D3D_OK);
  Own(box);
  Own(adjacency);
  EXPECT_EQ(box->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  EXPECT_EQ(box->GetNumFaces(), 12u);
  void* p = nullptr;
  box->LockVertexBuffer(D3DLOCK_READONLY, &p);
  D3DXVECTOR3 lo, hi;
  D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(p), 24, 24, &lo, &hi);
  box->UnlockVertexBuffer();
  EXPECT_EQ(lo, D3DXVECTOR3(-0.5f, -1, -2));
  EXPECT_EQ(hi, D3DXVECTOR3(0.5f, 1, 2));
  // Closed: every edge meets exactly one other face, and the relation is mutual.
  const std::vector<DWORD> adj = Adjacency(adjacency);
  ASSERT_EQ(adj.size(), 36u);
  for (DWORD f = 0; f < 12; ++f) {
    for (int e = 0; e < 3; ++e) {
      const DWORD g = adj[f * 3 + e];
      ASSERT_LT(g, 12u);
      EXPECT_NE(g, f);
      EXPECT_TRUE(adj[g * 3] == f || adj[g * 3 + 1] == f || adj[g * 3 + 2] == f);
    }
  }
  EXPECT_EQ(adj[0], 6u);  // side x = -1, edge along y = z = -1: the bottom side
  EXPECT_EQ(D3DXCreateBox(device_, -1, 1, 1, &box, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, ClonesComputeNormalsAndRetypedSemantics) {
  const Loaded l = LoadText("Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4; 0,1,2,3;; }");
  ASSERT_EQ(l.hr, D3D_OK);
  EXPECT_EQ(l.mesh->GetFVF(), DWORD(D3DFVF_XYZ));
  ASSERT_EQ(l.numMaterials, 1u);  // the grey default

  ID3DXMesh* withNormals = nullptr;
  ASSERT_EQ(l.mesh->CloneMeshFVF(l.mesh->GetOptions(), D3DFVF_XYZ | D3DFVF_NORMAL, device_, &withNormals),
            D3D_OK);
  Own(withNormals);
  ASSERT_EQ(D3DXComputeNormals(withNormals, Adjacency(l.adjacency).data()), D3D_OK);
  struct V {
    D3DXVECTOR3 p, n;
  };
  std::vector<BYTE> bytes = Vertices(withNormals);
  for (int i = 0; i < 4; ++i) {
    V v;
    std::memcpy(&v, bytes.data() + i * sizeof(V), sizeof v);
    EXPECT_EQ(v.n, D3DXVECTOR3(0, 0, 1));
  }
  EXPECT_EQ(Indices(withNormals), Indices(l.mesh));
  EXPECT_EQ(D3DXComputeNormals(l.mesh, nullptr), D3DERR_INVALIDCALL);  // no normals to fill

  // GetDevice adds a reference.
  const ULONG before = Refs(device_);
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(l.mesh->GetDevice(&dev), D3D_OK);
  EXPECT_EQ(dev, device_);
  EXPECT_EQ(Refs(device_), before + 1);
  dev->Release();

  // Blend indices read as a colour: same size, new type; a change of size is refused.
  ID3DXMesh* skinned = nullptr;
  ASSERT_EQ(l.mesh->CloneMeshFVF(0, D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1,
                                 device_, &skinned),
            D3D_OK);
  Own(skinned);
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  ASSERT_EQ(skinned->GetDeclaration(decl), D3D_OK);
  bool retyped = false;
  for (int i = 0; decl[i].Stream != 0xFF; ++i) {
    if (decl[i].Usage == D3DDECLUSAGE_BLENDINDICES && decl[i].UsageIndex == 0) {
      EXPECT_EQ(decl[i].Type, D3DDECLTYPE_UBYTE4);
      decl[i].Type = D3DDECLTYPE_D3DCOLOR;
      retyped = true;
    }
  }
  ASSERT_TRUE(retyped);
  const DWORD stride = skinned->GetNumBytesPerVertex();
  ASSERT_EQ(skinned->UpdateSemantics(decl), D3D_OK);
  EXPECT_EQ(skinned->GetNumBytesPerVertex(), stride);
  EXPECT_EQ(skinned->GetFVF(), DWORD(D3DFVF_XYZB2 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL | D3DFVF_TEX1));
  int last = 0;
  while (decl[last + 1].Stream != 0xFF) ++last;
  decl[last].Type = D3DDECLTYPE_FLOAT4;  // the texture coordinates grow the vertex
  EXPECT_EQ(skinned->UpdateSemantics(decl), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, OptimizeSortsByAttributeAndRemapsFacesAndAdjacency) {
  std::vector<DWORD> adjacency;
  ID3DXMesh* grid = Grid(2, &adjacency);  // 8 faces
  DWORD* attrib = nullptr;
  grid->LockAttributeBuffer(0, &attrib);
  const DWORD pattern[8] = {1, 0, 1, 0, 2, 0, 1, 2};
  std::memcpy(attrib, pattern, sizeof pattern);
  grid->UnlockAttributeBuffer();
  const std::vector<DWORD> before = Indices(grid);
  std::vector<DWORD> adjOut(24), remap(8);
  ASSERT_EQ(
      grid->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacency.data(), adjOut.data(), remap.data(), nullptr),
      D3D_OK);
  EXPECT_EQ(Attributes(grid), (std::vector<DWORD>{0, 0, 0, 1, 1, 1, 2, 2}));
  EXPECT_EQ(remap, (std::vector<DWORD>{1, 3, 5, 0, 2, 6, 4, 7}));  // stable within each attribute
  const std::vector<DWORD> after = Indices(grid);
  for (DWORD f = 0; f < 8; ++f) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(after[f * 3 + c], before[remap[f] * 3 + c]);
    for (int c = 0; c < 3; ++c) {
      const DWORD old = adjacency[remap[f] * 3 + c];
      EXPECT_EQ(adjOut[f * 3 + c],
                old == 0xFFFFFFFFu ? old : DWORD(std::find(remap.begin(), remap.end(), old) - remap.begin()));
    }
  }
  D3DXATTRIBUTERANGE table[3];
  DWORD n = 0;
  grid->GetAttributeTable(nullptr, &n);
  ASSERT_EQ(n, 3u);
  grid->GetAttributeTable(table, &n);
  EXPECT_EQ(table[1].AttribId, 1u);
  EXPECT_EQ(table[1].FaceStart, 3u);
  EXPECT_EQ(table[1].FaceCount, 3u);
}

TEST_F(MeshTest, ProgressiveMeshesReallySimplify) {
  std::vector<DWORD> adjacency;
  ID3DXMesh* grid = Grid(16, &adjacency);  // 512 faces
  ID3DXPMesh* pm = nullptr;
  ASSERT_EQ(D3DXGeneratePMesh(grid, adjacency.data(), nullptr, nullptr, 16, D3DXMESHSIMP_FACE, &pm), D3D_OK);
  Own(pm);
  EXPECT_EQ(pm->GetMaxFaces(), 512u);
  EXPECT_LT(pm->GetMinFaces(), 128u);
  EXPECT_GE(pm->GetMinFaces(), 16u);
  EXPECT_EQ(pm->GetNumFaces(), 512u);
  ASSERT_EQ(pm->SetNumFaces(200), D3D_OK);
  const DWORD faces = pm->GetNumFaces();
  EXPECT_LE(faces, 200u);
  EXPECT_GT(faces, 100u);
  EXPECT_LT(pm->GetNumVertices(), 289u);
  pm->SetNumFaces(1);
  EXPECT_EQ(pm->GetNumFaces(), pm->GetMinFaces());
  pm->SetNumFaces(100000);
  EXPECT_EQ(pm->GetNumFaces(), 512u);

  pm->SetNumFaces(200);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  log_->Clear();
  ASSERT_EQ(pm->DrawSubset(0), D3D_OK);
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_EQ(log_->draws[0].primitiveCount, faces);
  device_->EndScene();
  EXPECT_EQ(D3DXGeneratePMesh(grid, nullptr, nullptr, nullptr, 16, D3DXMESHSIMP_FACE, &pm),
            D3DERR_INVALIDCALL);
}

TEST(MeshFormats, FvfAndDeclarationsRoundTrip) {
  const DWORD fvfs[] = {D3DFVF_XYZ,
                        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                        D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                        D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
                        D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1,
                        D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL,
                        D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
                        D3DFVF_XYZ | D3DFVF_PSIZE};
  const UINT sizes[] = {12, 32, 24, 40, 48, 28, 32, 16};
  for (std::size_t i = 0; i < std::size(fvfs); ++i) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(fvfs[i], decl), D3D_OK) << i;
    EXPECT_EQ(D3DXGetFVFVertexSize(fvfs[i]), sizes[i]) << i;
    EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), sizes[i]) << i;
    DWORD back = 0;
    ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK) << i;
    EXPECT_EQ(back, fvfs[i]) << i;
  }
  // A tangent has no FVF.
  const D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                       D3DDECL_END()};
  DWORD fvf = 1;
  EXPECT_EQ(D3DXFVFFromDeclarator(tangent, &fvf), D3DERR_INVALIDCALL);
  EXPECT_EQ(fvf, 0u);
}

TEST(MeshFormats, VertexSizeComesFromTheFvfBits) {
  // Every beta is a float (or the four bytes of the last): five of them too,
  // which no declaration spells out.
  const struct {
    DWORD fvf;
    UINT size;
  } cases[] = {
      {D3DFVF_XYZB5, 32},
      {D3DFVF_XYZB5 | D3DFVF_NORMAL | D3DFVF_TEX1, 52},
      {D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 52},
      {D3DFVF_XYZB5 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_DIFFUSE, 36},
      {D3DFVF_XYZB3 | D3DFVF_SPECULAR | D3DFVF_PSIZE, 32},
      {D3DFVF_XYZW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1), 36},
      {D3DFVF_NORMAL | D3DFVF_TEX8, 76},
      {0, 0},
      {0x4004, 0},  // no position of that code
  };
  for (const auto& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

}  // namespace
