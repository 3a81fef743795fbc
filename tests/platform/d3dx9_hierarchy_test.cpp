// D3DXLoadMeshHierarchyFromX through a recording allocator, and the frame
// helpers.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9_test_device.h"
#include "support/fixture.h"

namespace {

std::string FixturePath(const char* name) { return fixture::XFilePath(name); }

char* CopyName(LPCSTR name) {
  if (!name) return nullptr;
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

// Keeps what the loader hands over, as a game's allocator does, and records
// the calls. `failAt` makes the n-th call (counting both creations) fail.
class RecordingAllocator : public ID3DXAllocateHierarchy {
 public:
  struct MaterialSeen {
    D3DMATERIAL9 material;
    std::string texture;
    bool hasTexture;
  };
  struct ContainerSeen {
    std::string name;
    DWORD faces;
    DWORD numMaterials;
    bool materialsNull;
    std::vector<MaterialSeen> materials;
    std::vector<DWORD> adjacency;
    bool skinned;
  };

  int failAt = -1;
  HRESULT failWith = E_OUTOFMEMORY;
  int calls = 0;
  int live = 0;  // frames and containers made and not yet destroyed
  std::vector<std::string> frameNames;  // "(null)" for unnamed frames
  std::vector<ContainerSeen> containers;

  HRESULT CreateFrame(LPCSTR Name, LPD3DXFRAME* ppNewFrame) override {
    *ppNewFrame = nullptr;
    if (calls++ == failAt) return failWith;
    auto* frame = new D3DXFRAME{};
    frame->Name = CopyName(Name);
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    frameNames.push_back(Name ? Name : "(null)");
    ++live;
    *ppNewFrame = frame;
    return S_OK;
  }

  HRESULT CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                              const D3DXEFFECTINSTANCE*, DWORD NumMaterials, const DWORD* pAdjacency,
                              LPD3DXSKININFO pSkinInfo, LPD3DXMESHCONTAINER* ppNewMeshContainer) override {
    *ppNewMeshContainer = nullptr;
    if (calls++ == failAt) return failWith;
    EXPECT_EQ(pMeshData->Type, D3DXMESHTYPE_MESH);
    ID3DXMesh* mesh = pMeshData->pMesh;
    ContainerSeen seen{Name ? Name : "(null)", mesh->GetNumFaces(), NumMaterials, pMaterials == nullptr, {}, {},
                       pSkinInfo != nullptr};
    for (DWORD i = 0; pMaterials && i < NumMaterials; ++i) {
      const char* t = pMaterials[i].pTextureFilename;
      seen.materials.push_back({pMaterials[i].MatD3D, t ? t : "", t != nullptr});
    }
    seen.adjacency.assign(pAdjacency, pAdjacency + 3 * mesh->GetNumFaces());
    containers.push_back(seen);

    auto* c = new D3DXMESHCONTAINER{};
    c->Name = CopyName(Name);
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    c->MeshData.pMesh = mesh;
    mesh->AddRef();
    c->pSkinInfo = pSkinInfo;
    if (pSkinInfo) pSkinInfo->AddRef();
    ++live;
    *ppNewMeshContainer = c;
    return S_OK;
  }

  HRESULT DestroyFrame(LPD3DXFRAME frame) override {
    delete[] frame->Name;
    delete frame;
    --live;
    return S_OK;
  }

  HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER c) override {
    delete[] c->Name;
    if (c->MeshData.pMesh) c->MeshData.pMesh->Release();
    if (c->pSkinInfo) c->pSkinInfo->Release();
    delete c;
    --live;
    return S_OK;
  }
};

// Two named frames with a third, unnamed, between them; two meshes in one
// frame, without materials; one top-level frame beside another.
const char kTwoFrames[] =
    "xof 0303txt 0032\n"
    "Frame Body {\n"
    "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
    "  Frame {\n"
    "    Frame Arm {\n"
    "      Mesh ArmA { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n"
    "      Mesh ArmB { 3; 0;0;0;, 0;0;1;, 0;1;0;; 1; 3;0,1,2;; }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "Frame arm { }\n";

class HierarchyTest : public d3d9test::DeviceTest {
 protected:
  void TearDown() override {
    if (root_) {
      EXPECT_EQ(D3DXFrameDestroy(root_, &alloc_), D3D_OK);
    }
    EXPECT_EQ(alloc_.live, 0);
    d3d9test::DeviceTest::TearDown();
  }

  HRESULT LoadFile(const std::string& path) {
    return D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, device_, &alloc_, nullptr, &root_,
                                       &controller_);
  }
  HRESULT LoadText(const char* text) {
    return D3DXLoadMeshHierarchyFromXInMemory(text, static_cast<DWORD>(std::strlen(text)), D3DXMESH_MANAGED,
                                              device_, &alloc_, nullptr, &root_, &controller_);
  }

  RecordingAllocator alloc_;
  D3DXFRAME* root_ = nullptr;
  ID3DXAnimationController* controller_ = nullptr;
};

TEST_F(HierarchyTest, TheThreeEncodingsOfTheCubeGiveTheSameHierarchy) {
  for (const char* file : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    SCOPED_TRACE(file);
    alloc_ = RecordingAllocator();
    ASSERT_EQ(LoadFile(FixturePath(file)), D3D_OK);
    ASSERT_NE(root_, nullptr);
    EXPECT_EQ(controller_, nullptr);  // the cube has no animation set
    EXPECT_EQ(alloc_.frameNames, (std::vector<std::string>{"Root", "Cube"}));
    ASSERT_STREQ(root_->Name, "Root");
    EXPECT_EQ(root_->pFrameSibling, nullptr);
    EXPECT_EQ(root_->pMeshContainer, nullptr);
    // The file's matrix replaces the allocator's identity (it swaps y and z).
    EXPECT_EQ(root_->TransformationMatrix._22, 0.0f);
    EXPECT_EQ(root_->TransformationMatrix._23, 1.0f);
    D3DXFRAME* cube = root_->pFrameFirstChild;
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->Name, "Cube");
    ASSERT_NE(cube->pMeshContainer, nullptr);
    EXPECT_EQ(cube->pMeshContainer->pNextMeshContainer, nullptr);

    ASSERT_EQ(alloc_.containers.size(), 1u);
    const auto& seen = alloc_.containers[0];
    EXPECT_EQ(seen.name, "Cube");
    EXPECT_EQ(seen.faces, 12u);
    EXPECT_TRUE(seen.skinned);
    ASSERT_EQ(seen.numMaterials, 1u);
    EXPECT_NEAR(seen.materials[0].material.Diffuse.r, 0.639216f, 1e-5f);
    EXPECT_EQ(seen.materials[0].material.Ambient.r, 0.0f);
    EXPECT_FALSE(seen.materials[0].hasTexture);
    // Closed box: every edge has a neighbour.
    for (DWORD a : seen.adjacency) EXPECT_LT(a, 12u);

    // Only the allocator's references are left.
    ID3DXMesh* mesh = cube->pMeshContainer->MeshData.pMesh;
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(Refs(mesh), 1u);
    ID3DXSkinInfo* skin = cube->pMeshContainer->pSkinInfo;
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(Refs(skin), 1u);
    EXPECT_EQ(skin->GetNumBones(), 1u);
    EXPECT_STREQ(skin->GetBoneName(0), "Cube");
    ASSERT_EQ(skin->GetNumBoneInfluences(0), 24u);
    DWORD vertices[24];
    float weights[24];
    ASSERT_EQ(skin->GetBoneInfluence(0, vertices, weights), D3D_OK);
    for (DWORD i = 0; i < 24; ++i) {
      EXPECT_EQ(vertices[i], i);
      EXPECT_EQ(weights[i], 1.0f);
    }
    const D3DXMATRIX* offset = skin->GetBoneOffsetMatrix(0);
    EXPECT_EQ(offset->_11, 1.0f);
    EXPECT_EQ(offset->_23, 1.0f);
    EXPECT_EQ(offset->_32, 1.0f);
    EXPECT_EQ(offset->_22, 0.0f);

    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(D3DXFrameCalculateBoundingSphere(root_, &centre, &radius), D3D_OK);
    EXPECT_NEAR(D3DXVec3Length(&centre), 0.0f, 1e-5f);
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);

    EXPECT_EQ(D3DXFrameDestroy(root_, &alloc_), D3D_OK);
    root_ = nullptr;
    EXPECT_EQ(alloc_.live, 0);
  }
}

TEST_F(HierarchyTest, MaterialsNameTheirTexturesDuringTheCallAndMeshesKeepTheirOwnSpace) {
  ASSERT_EQ(LoadFile(FixturePath("kwxport_test_cubewithvcolors.x")), D3D_OK);
  ASSERT_EQ(alloc_.containers.size(), 1u);
  const auto& seen = alloc_.containers[0];
  ASSERT_EQ(seen.numMaterials, 3u);
  for (const auto& m : seen.materials) EXPECT_TRUE(m.hasTexture);
  EXPECT_NE(seen.materials[1].texture.find("top.tga"), std::string::npos);
  EXPECT_FALSE(seen.skinned);
  D3DXFRAME* box = D3DXFrameFind(root_, "Box01");
  ASSERT_NE(box, nullptr);
  ID3DXMesh* mesh = box->pMeshContainer->MeshData.pMesh;
  EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  // The frame's translation stays in its matrix rather than in the vertices.
  EXPECT_NE(box->TransformationMatrix._42, 0.0f);
}

TEST_F(HierarchyTest, UnnamedFramesSiblingsAndContainersWithoutMaterials) {
  ASSERT_EQ(LoadText(kTwoFrames), D3D_OK);
  // Two top-level frames hang below one unnamed root.
  EXPECT_EQ(alloc_.frameNames, (std::vector<std::string>{"(null)", "Body", "(null)", "Arm", "arm"}));
  ASSERT_NE(root_, nullptr);
  EXPECT_EQ(root_->Name, nullptr);
  D3DXFRAME* body = root_->pFrameFirstChild;
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->pFrameSibling, nullptr);
  EXPECT_STREQ(body->pFrameSibling->Name, "arm");

  D3DXFRAME* arm = D3DXFrameFind(root_, "Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm, body->pFrameFirstChild->pFrameFirstChild);
  EXPECT_EQ(D3DXFrameFind(root_, "arm"), body->pFrameSibling);  // case matters
  EXPECT_EQ(D3DXFrameFind(root_, "ARM"), nullptr);
  EXPECT_EQ(D3DXFrameFind(root_, nullptr), nullptr);  // unnamed frames never match
  EXPECT_EQ(D3DXFrameFind(root_, ""), nullptr);
  EXPECT_EQ(D3DXFrameNumNamedMatrices(root_), 3u);

  ASSERT_EQ(alloc_.containers.size(), 2u);
  for (const auto& c : alloc_.containers) {
    EXPECT_TRUE(c.materialsNull);
    EXPECT_EQ(c.numMaterials, 0u);
    EXPECT_FALSE(c.skinned);
  }
  ASSERT_NE(arm->pMeshContainer, nullptr);
  EXPECT_STREQ(arm->pMeshContainer->Name, "ArmA");
  ASSERT_NE(arm->pMeshContainer->pNextMeshContainer, nullptr);
  EXPECT_STREQ(arm->pMeshContainer->pNextMeshContainer->Name, "ArmB");

  // The meshes sit 10 units along x, moved by Body's transform.
  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(D3DXFrameCalculateBoundingSphere(root_, &centre, &radius), D3D_OK);
  EXPECT_NEAR(centre.x, 10.0f + 1.0f / 6.0f, 1e-5f);
  EXPECT_GT(radius, 0.5f);
  EXPECT_LT(radius, 1.0f);

  D3DXFRAME extra{};
  ASSERT_EQ(D3DXFrameAppendChild(arm, &extra), D3D_OK);
  EXPECT_EQ(arm->pFrameFirstChild, &extra);
  arm->pFrameFirstChild = nullptr;
}

// Skin templates, as a text file declares them.
const char kSkinned[] =
    "xof 0303txt 0032\n"
    "template XSkinMeshHeader { <3cf169ce-ff7c-44ab-93c0-f78f62d172e2> WORD nMaxSkinWeightsPerVertex;"
    " WORD nMaxSkinWeightsPerFace; WORD nBones; }\n"
    "template SkinWeights { <6f0d123b-bad2-4167-a0d0-80224f25fabb> STRING transformNodeName; DWORD nWeights;"
    " array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }\n"
    "Frame A {\n"
    "  Frame B { }\n"
    "  Mesh M { 4; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;; 2; 3;0,1,2;, 3;0,2,3;;\n"
    "    MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 3;0,0,0;, 3;1,1,1;; }\n"
    "    XSkinMeshHeader { 2; 2; 2; }\n"
    "    SkinWeights { \"A\"; 2; 0, 2; 0.25, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }\n"
    "    SkinWeights { \"B\"; 1; 0; 0.75; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    "  }\n"
    "}\n"
    "AnimationSet Walk { Animation { {B} AnimationKey { 2; 2; 0;3;0,0,0;;, 10;3;4,0,0;;; } } }\n";

TEST_F(HierarchyTest, SkinWeightsFollowVerticesSplitByNormalsAndAnimationDrivesFrames) {
  ASSERT_EQ(LoadText(kSkinned), D3D_OK);
  D3DXFRAME* a = D3DXFrameFind(root_, "A");
  ASSERT_EQ(a, root_);
  ID3DXMesh* mesh = a->pMeshContainer->MeshData.pMesh;
  ID3DXSkinInfo* skin = a->pMeshContainer->pSkinInfo;
  ASSERT_NE(skin, nullptr);
  // Vertices 0 and 2 take a second normal, so each has a copy.
  ASSERT_EQ(mesh->GetNumVertices(), 6u);
  ASSERT_EQ(skin->GetNumBones(), 2u);
  EXPECT_STREQ(skin->GetBoneName(0), "A");
  EXPECT_STREQ(skin->GetBoneName(1), "B");
  EXPECT_EQ(skin->GetBoneOffsetMatrix(0)->_41, 5.0f);
  EXPECT_EQ(skin->GetNumBoneInfluences(0), 4u);
  EXPECT_EQ(skin->GetNumBoneInfluences(1), 2u);
  DWORD vertices[2];
  float weights[2];
  ASSERT_EQ(skin->GetBoneInfluence(1, vertices, weights), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  for (DWORD i = 0; i < 2; ++i) {
    D3DXVECTOR3 p;
    std::memcpy(&p, static_cast<BYTE*>(data) + vertices[i] * mesh->GetNumBytesPerVertex(), 12);
    EXPECT_EQ(D3DXVec3Length(&p), 0.0f);  // both copies of vertex 0
    EXPECT_EQ(weights[i], 0.75f);
  }
  mesh->UnlockVertexBuffer();

  ASSERT_NE(controller_, nullptr);
  EXPECT_EQ(controller_->GetNumAnimationSets(), 1u);
  D3DXFRAME* b = D3DXFrameFind(root_, "B");
  ASSERT_NE(b, nullptr);
  controller_->AdvanceTime(5.0 / 4800.0, nullptr);  // half way between the keys
  EXPECT_NEAR(b->TransformationMatrix._41, 2.0f, 1e-3f);
  controller_->Release();
  controller_ = nullptr;
}

TEST_F(HierarchyTest, AFailingAllocatorAbandonsTheLoadAndFreesWhatWasMade) {
  // Calls: frame (null), frame Body, frame (null), frame Arm, ArmA, ArmB, frame arm.
  for (int failAt = 0; failAt < 7; ++failAt) {
    SCOPED_TRACE(failAt);
    alloc_ = RecordingAllocator();
    alloc_.failAt = failAt;
    alloc_.failWith = failAt == 4 ? E_FAIL : E_OUTOFMEMORY;
    EXPECT_EQ(LoadText(kTwoFrames), alloc_.failWith);
    EXPECT_EQ(root_, nullptr);
    EXPECT_EQ(controller_, nullptr);
    EXPECT_EQ(alloc_.calls, failAt + 1);
    EXPECT_EQ(alloc_.live, 0);
  }
}

TEST_F(HierarchyTest, BadInputFailsCleanly) {
  EXPECT_NE(LoadFile(std::string(FIXTURE_DIR) + "/xfile/missing.x"), D3D_OK);
  EXPECT_EQ(root_, nullptr);
  const char truncated[] = "xof 0303txt 0032\nFrame Body {\n  Mesh { 3; 0;0;0;, 1;0;0;";
  EXPECT_NE(LoadText(truncated), D3D_OK);
  // A face that names a vertex the mesh lacks.
  const char badIndex[] = "xof 0303txt 0032\nFrame B { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; } }\n";
  EXPECT_NE(LoadText(badIndex), D3D_OK);
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(alloc_.live, 0);
  EXPECT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath("test_cube_text.x").c_str(), 0, device_, nullptr, nullptr,
                                        &root_, nullptr),
            D3DERR_INVALIDCALL);
  D3DXVECTOR3 c;
  float r;
  EXPECT_EQ(D3DXFrameCalculateBoundingSphere(nullptr, &c, &r), D3DERR_INVALIDCALL);
}

}  // namespace
