// The skinned mesh on the null device: loading with its allocator, the five
// conversions and their draws, the parameters and registers the shader
// methods feed, bone queries, and the bad inputs the scenes run on.
#include <gtest/gtest.h>

#include <vector>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>

#include "lib/cskinmesh.h"
#include "platform/d3d9_test_device.h"
#include "support/skinned_model.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const D3DXBONECOMBINATION* Combos(const CSkinMeshContainer* c) {
  return static_cast<const D3DXBONECOMBINATION*>(c->m_pBoneCombos->GetBufferPointer());
}

// The first container of the tree (the character has one).
CSkinMeshContainer* FirstContainer(D3DXFRAME* f) {
  for (; f; f = f->pFrameSibling) {
    if (f->pMeshContainer) return static_cast<CSkinMeshContainer*>(f->pMeshContainer);
    if (CSkinMeshContainer* c = FirstContainer(f->pFrameFirstChild)) return c;
  }
  return nullptr;
}

class SkinMeshTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = std::make_unique<ScratchDir>("skinmesh_test");
    ASSERT_TRUE(skinned::CopyShaders(dir_->Root()));
    skinned::WriteCharacter("chara.x", skinned::ModelSpec{});
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    mesh_.ReleaseAll();
    platform::d3d9::SetCapsHookForTest(nullptr);
    device_->EndScene();
    dir_.reset();
    DeviceTest::TearDown();
  }

  int Load(const char* file = "chara.x") { return mesh_.Load(device_, file, "Skinned.fx", "skin.vsh"); }
  void Write(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

  // Draws the mesh posed at the identity with a plain camera.
  void RenderNow() {
    D3DXMATRIX world, view, proj;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 eye(0, 1, -6), at(0, 1, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 0.1f, 100.0f);
    const D3DXVECTOR4 light(0.3f, 0.4f, -0.5f, 0.0f);
    log_->Clear();
    mesh_.Render(device_, &world, &view, &proj, &light);
  }

  CSkinMesh mesh_;
  std::unique_ptr<ScratchDir> dir_;
};

TEST_F(SkinMeshTest, LoadsTheTreeControllerEffectAndShadersAndReloadsWithoutLeaking) {
  ASSERT_EQ(Load(), 1);
  ASSERT_NE(mesh_.m_pFrameRoot, nullptr);
  EXPECT_NE(mesh_.m_pAnimController, nullptr);
  EXPECT_EQ(mesh_.m_pAnimController, mesh_.m_pLoadedAnimController);
  ASSERT_NE(mesh_.m_pEffect, nullptr);
  for (IDirect3DVertexShader9* vs : mesh_.m_pVertexShader) EXPECT_NE(vs, nullptr);
  CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->m_ppBoneMatrices, nullptr);
  EXPECT_EQ(c->m_ppBoneMatrices[1],
            &static_cast<CSkinFrame*>(D3DXFrameFind(mesh_.m_pFrameRoot, "Bone1"))->m_matCombined);
  EXPECT_EQ(c->NumMaterials, 1u);
  EXPECT_EQ(c->pMaterials[0].MatD3D.Diffuse.r, 0.8f);

  mesh_.SetSkinningMethod(SKIN_INDEXED_HLSL);
  mesh_.Release();
  EXPECT_EQ(mesh_.m_pFrameRoot, nullptr);
  EXPECT_EQ(mesh_.m_pAnimController, nullptr);
  // A second load makes the effect and shaders anew (the sanitizer build
  // shows the first ones are not lost) and converts for the stored method.
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(mesh_.m_nSkinningMethod, SKIN_INDEXED_HLSL);
  EXPECT_EQ(Refs(mesh_.m_pEffect), 1u);
  c = FirstContainer(mesh_.m_pFrameRoot);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_dwPaletteSize, 2u);
}

// Palette sizes and groups of the indexed conversions: no group names a bone
// outside its palette, and no vertex an entry its group leaves empty.
TEST_F(SkinMeshTest, IndexedPalettesHoldEveryBoneTheirVerticesUse) {
  struct Case {
    int bones, influences, method;
    DWORD palette;
  } cases[] = {{30, 3, SKIN_INDEXED_HLSL, 26}, {10, 2, SKIN_INDEXED_VS, 10}, {30, 4, SKIN_INDEXED, 30}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bones);
    skinned::ModelSpec spec;
    spec.bones = k.bones;
    spec.influences = k.influences;
    spec.rings = 2 * k.bones;
    skinned::WriteCharacter("many.x", spec);
    mesh_.ReleaseAll();
    mesh_.SetSkinningMethod(k.method);
    ASSERT_EQ(Load("many.x"), 1);
    CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->MeshData.pMesh, nullptr);
    // SKIN_INDEXED's palette: (255 + 1) / 2 = 128 entries, cut to the bones.
    EXPECT_EQ(c->m_dwPaletteSize, k.palette);
    if (k.method != SKIN_INDEXED) {
      EXPECT_EQ(mesh_.m_nBoneMatricesMax, static_cast<UINT>(k.bones));
    }
    EXPECT_EQ(c->m_dwMaxInfluences, static_cast<DWORD>(k.influences));
    const D3DXBONECOMBINATION* g = Combos(c);
    ID3DXMesh* m = c->MeshData.pMesh;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(m->GetDeclaration(decl), D3D_OK);
    int indexOffset = -1;
    for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e)
      if (e->Usage == D3DDECLUSAGE_BLENDINDICES) {
        indexOffset = e->Offset;
        // The shader methods read the indices as a colour.
        if (k.method != SKIN_INDEXED) {
          EXPECT_EQ(e->Type, D3DDECLTYPE_D3DCOLOR);
        }
      }
    ASSERT_GE(indexOffset, 0);
    BYTE* v = nullptr;
    ASSERT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), D3D_OK);
    for (DWORD grp = 0; grp < c->m_dwNumGroups; ++grp) {
      for (DWORD i = 0; i < c->m_dwPaletteSize; ++i)
        if (g[grp].BoneId[i] != UINT_MAX) {
          EXPECT_LT(g[grp].BoneId[i], static_cast<DWORD>(k.bones));
        }
      for (DWORD vi = g[grp].VertexStart; vi < g[grp].VertexStart + g[grp].VertexCount; ++vi) {
        const BYTE* idx = v + vi * m->GetNumBytesPerVertex() + indexOffset;
        for (int j = 0; j < k.influences; ++j) {
          ASSERT_LT(idx[j], c->m_dwPaletteSize);
          EXPECT_NE(g[grp].BoneId[idx[j]], UINT_MAX);
        }
      }
    }
    m->UnlockVertexBuffer();
  }
}

// SKIN_NONINDEXED against the device's blend-matrix count: the first group
// that needs more goes to the software pass, drawn there once.
TEST_F(SkinMeshTest, GroupsBeyondTheBlendMatricesDrawInTheSoftwarePassOnce) {
  skinned::ModelSpec spec;
  spec.bones = 6;
  spec.influences = 3;
  spec.rings = 12;
  skinned::WriteCharacter("three.x", spec);
  ASSERT_EQ(Load("three.x"), 1);
  CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_dwFirstSoftwareGroup, c->m_dwNumGroups);  // 4 matrices: every group fits

  platform::d3d9::SetCapsHookForTest([](D3DCAPS9* caps) { caps->MaxVertexBlendMatrices = 2; });
  mesh_.Release();
  ASSERT_EQ(Load("three.x"), 1);
  c = FirstContainer(mesh_.m_pFrameRoot);
  const D3DXBONECOMBINATION* g = Combos(c);
  DWORD expected = c->m_dwNumGroups;
  for (DWORD k = 0; k < c->m_dwNumGroups && expected == c->m_dwNumGroups; ++k) {
    DWORD used = 0;
    for (DWORD s = 0; s < c->m_dwMaxInfluences; ++s) used += g[k].BoneId[s] != UINT_MAX;
    if (used > 2) expected = k;
  }
  ASSERT_LT(expected, c->m_dwNumGroups);
  EXPECT_EQ(c->m_dwFirstSoftwareGroup, expected);
  EXPECT_NE(c->MeshData.pMesh->GetOptions() & D3DXMESH_SOFTWAREPROCESSING, 0u);

  RenderNow();
  EXPECT_EQ(log_->draws.size(), c->m_dwNumGroups);  // each group once, in one pass or the other
  std::size_t software = 0;
  for (const auto& d : log_->draws) {
    // Two matrices (VERTEXBLEND 1) in hardware; more only in software.
    EXPECT_EQ(d.softwareVertexProcessing, d.RenderState(D3DRS_VERTEXBLEND) > 1);
    software += d.softwareVertexProcessing;
  }
  EXPECT_GT(software, 0u);
  EXPECT_FALSE(device_->GetSoftwareVertexProcessing());
  DWORD blend = 1;
  device_->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(blend, 0u);
}

TEST_F(SkinMeshTest, IndexedBlendingSetsTheWeightCountAndZeroWeightsForOneInfluence) {
  struct Case {
    int influences;
    DWORD vertexBlend;
  } cases[] = {{1, D3DVBF_0WEIGHTS}, {3, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.influences);
    skinned::ModelSpec spec;
    spec.bones = 4;
    spec.rings = 8;
    spec.influences = k.influences;
    skinned::WriteCharacter("ix.x", spec);
    mesh_.ReleaseAll();
    mesh_.SetSkinningMethod(SKIN_INDEXED);
    ASSERT_EQ(Load("ix.x"), 1);
    RenderNow();
    ASSERT_FALSE(log_->draws.empty());
    for (const auto& d : log_->draws) {
      EXPECT_EQ(d.RenderState(D3DRS_VERTEXBLEND), k.vertexBlend);
      EXPECT_EQ(d.RenderState(D3DRS_INDEXEDVERTEXBLENDENABLE), static_cast<DWORD>(TRUE));
    }
    DWORD on = 1;
    device_->GetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, &on);
    EXPECT_EQ(on, 0u);
  }
  // A device with 38 indices holds 19 palette entries; one with none
  // takes 256 in software.
  skinned::ModelSpec spec;
  spec.bones = 24;
  spec.rings = 30;
  skinned::WriteCharacter("ix.x", spec);
  for (DWORD index : {37u, 0u}) {
    platform::d3d9::SetCapsHookForTest([index](D3DCAPS9* caps) { caps->MaxVertexBlendMatrixIndex = index; });
    mesh_.ReleaseAll();
    ASSERT_EQ(Load("ix.x"), 1);
    CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
    EXPECT_EQ(c->m_dwPaletteSize, index ? 19u : 24u);
    EXPECT_EQ(c->m_bSoftwareVP, index == 0);
  }
}

// What the shader methods feed: the material's ambient (Ambient x 0.25 +
// Emissive) as "MaterialAmbient" and c7, the shader for the container's
// influences, and the palette.
TEST_F(SkinMeshTest, TheShaderMethodsFeedTheirParametersAndRegisters) {
  mesh_.SetSkinningMethod(SKIN_INDEXED_HLSL);
  ASSERT_EQ(Load(), 1);
  CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
  c->pMaterials[0].MatD3D.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  c->pMaterials[0].MatD3D.Emissive = D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 0.0f};
  RenderNow();
  ASSERT_EQ(log_->draws.size(), 1u);
  ASSERT_TRUE(log_->draws[0].effect.has_value());
  const auto& e = *log_->draws[0].effect;
  EXPECT_NEAR(e.materialAmbient[0], 0.35f, 1e-6f);
  EXPECT_NEAR(e.materialAmbient[2], 0.35f, 1e-6f);
  EXPECT_NEAR(e.materialAmbient[3], 1.0f, 1e-6f);
  EXPECT_EQ(e.materialDiffuse[0], 0.8f);
  EXPECT_EQ(e.influences, 2);
  EXPECT_EQ(e.lightDir[0], 0.3f);
  // Palette entry 1 is bone 1's offset x combined matrix.
  const D3DXBONECOMBINATION* g = Combos(c);
  const DWORD bone = g[0].BoneId[1];
  D3DXMATRIX want;
  D3DXMatrixMultiply(&want, &c->m_pBoneOffsets[bone], c->m_ppBoneMatrices[bone]);
  EXPECT_EQ(std::memcmp(e.palette[1], &want, sizeof want), 0);
  IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
  device_->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);

  mesh_.SetSkinningMethod(SKIN_INDEXED_VS);
  c = FirstContainer(mesh_.m_pFrameRoot);
  c->pMaterials[0].MatD3D.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  c->pMaterials[0].MatD3D.Emissive = D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 0.0f};
  RenderNow();
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  EXPECT_EQ(d.vertexShaderSerial, platform::d3d9::SerialOf(mesh_.m_pVertexShader[1]));
  const float* c7 = &d.vsConstants[7 * 4];
  EXPECT_NEAR(c7[0], 0.35f, 1e-6f);
  EXPECT_NEAR(c7[3], 1.0f, 1e-6f);
  EXPECT_EQ(d.vsConstants[0], 1.0f);
  EXPECT_EQ(d.vsConstants[1], 10.0f);  // the material's power
  EXPECT_NEAR(d.vsConstants[3], 765.01f, 1e-3f);
  EXPECT_EQ(d.vsConstants[8 * 4], 0.8f);
  device_->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);
}

// SKIN_SOFTWARE, vertex for vertex, against the weights applied here.
TEST_F(SkinMeshTest, SoftwareSkinningMatchesTheWeightedBoneMatrices) {
  mesh_.SetSkinningMethod(SKIN_SOFTWARE);
  ASSERT_EQ(Load(), 1);
  mesh_.m_pAnimController->AdvanceTime(0.3, nullptr);
  RenderNow();
  ASSERT_FALSE(log_->draws.empty());
  CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
  ID3DXSkinInfo* skin = c->pSkinInfo;
  const DWORD nv = c->m_pSourceMesh->GetNumVertices();
  std::vector<D3DXVECTOR3> want(nv, D3DXVECTOR3(0, 0, 0));
  BYTE* src = nullptr;
  ASSERT_EQ(c->m_pSourceMesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&src)), D3D_OK);
  const DWORD stride = c->m_pSourceMesh->GetNumBytesPerVertex();
  for (DWORD b = 0; b < skin->GetNumBones(); ++b) {
    std::vector<DWORD> vertices(skin->GetNumBoneInfluences(b));
    std::vector<float> weights(vertices.size());
    skin->GetBoneInfluence(b, vertices.data(), weights.data());
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &c->m_pBoneOffsets[b], c->m_ppBoneMatrices[b]);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      D3DXVECTOR3 p, t;
      std::memcpy(&p, src + vertices[i] * stride, 12);
      D3DXVec3TransformCoord(&t, &p, &m);
      want[vertices[i]] += t * weights[i];
    }
  }
  c->m_pSourceMesh->UnlockVertexBuffer();
  BYTE* dst = nullptr;
  ASSERT_EQ(c->MeshData.pMesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&dst)), D3D_OK);
  float moved = 0;
  for (DWORD v = 0; v < nv; ++v) {
    D3DXVECTOR3 got, p;
    std::memcpy(&got, dst + v * stride, 12);
    std::memcpy(&p, src + v * stride, 12);
    EXPECT_NEAR(got.x, want[v].x, 1e-4f);
    EXPECT_NEAR(got.y, want[v].y, 1e-4f);
    EXPECT_NEAR(got.z, want[v].z, 1e-4f);
    moved = std::max(moved, std::fabs(got.x - p.x));
  }
  c->MeshData.pMesh->UnlockVertexBuffer();
  EXPECT_GT(moved, 0.05f);  // the pose bends the tube
}

TEST_F(SkinMeshTest, MethodChangesConvertAgainAndABadMethodLeavesNothingToDraw) {
  ASSERT_EQ(Load(), 1);
  CSkinMeshContainer* c = FirstContainer(mesh_.m_pFrameRoot);
  ID3DXMesh* before = c->MeshData.pMesh;
  mesh_.SetSkinningMethod(SKIN_NONINDEXED);
  EXPECT_EQ(c->MeshData.pMesh, before);  // the same method converts nothing
  mesh_.SetSkinningMethod(5);
  EXPECT_EQ(c->MeshData.pMesh, nullptr);
  EXPECT_EQ(mesh_.GenerateSkinnedMesh(c), E_INVALIDARG);
  RenderNow();
  EXPECT_TRUE(log_->draws.empty());
  mesh_.SetSkinningMethod(SKIN_SOFTWARE);
  RenderNow();
  EXPECT_EQ(log_->draws.size(), 1u);

  // Without a tree the method is only stored.
  CSkinMesh empty;
  empty.SetSkinningMethod(SKIN_INDEXED_HLSL);
  EXPECT_EQ(empty.m_nSkinningMethod, SKIN_INDEXED_HLSL);
}

// Two skinned meshes in one frame, a bone that names no frame, a frame
// without a name, two frames of one name.
const char kTwoSkins[] =
    "Frame A {\n"
    "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1;; }\n"
    "  Frame { Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; } } }\n"
    "  Mesh M1 { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
    "    XSkinMeshHeader { 1; 2; 2; }\n"
    "    SkinWeights { \"A\"; 2; 0, 1; 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    "    SkinWeights { \"B\"; 1; 2; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    "  }\n"
    "  Mesh M2 { 3; 0;0;1;, 1;0;1;, 0;1;1;; 1; 3;0,1,2;;\n"
    "    XSkinMeshHeader { 1; 1; 1; }\n"
    "    SkinWeights { \"%s\"; 3; 0, 1, 2; 1.0, 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    "  }\n"
    "}\n"
    "Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,0,0,1;; } }\n";

std::string TwoSkins(const char* secondBone) {
  char text[sizeof kTwoSkins + 64];
  std::snprintf(text, sizeof text, kTwoSkins, secondBone);
  return skinned::kHeader + std::string(text);
}

TEST_F(SkinMeshTest, EveryContainerOfAFrameGetsItsBonePointersAndDraws) {
  Write("two.x", TwoSkins("B"));
  ASSERT_EQ(Load("two.x"), 1);  // a file without animation loads
  EXPECT_EQ(mesh_.m_pAnimController, nullptr);
  CSkinMeshContainer* first = FirstContainer(mesh_.m_pFrameRoot);
  ASSERT_NE(first, nullptr);
  auto* second = static_cast<CSkinMeshContainer*>(first->pNextMeshContainer);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->m_ppBoneMatrices, nullptr);
  EXPECT_NE(second->m_ppBoneMatrices, nullptr);
  for (int method : {SKIN_NONINDEXED, SKIN_INDEXED, SKIN_SOFTWARE, SKIN_INDEXED_VS, SKIN_INDEXED_HLSL}) {
    SCOPED_TRACE(method);
    mesh_.SetSkinningMethod(method);
    RenderNow();
    EXPECT_EQ(log_->draws.size(), 2u);
  }
}

TEST_F(SkinMeshTest, ABoneWithoutAFrameFailsTheLoadAndOnlyItsContainerStaysUndrawn) {
  Write("lost.x", TwoSkins("Nowhere"));
  EXPECT_EQ(Load("lost.x"), E_FAIL);
  ASSERT_NE(mesh_.m_pFrameRoot, nullptr);  // the scenes go on with it
  EXPECT_EQ(mesh_.m_pEffect, nullptr);     // nothing after the bone pointers
  for (int method : {SKIN_NONINDEXED, SKIN_SOFTWARE, SKIN_INDEXED, SKIN_INDEXED_HLSL}) {
    SCOPED_TRACE(method);
    mesh_.SetSkinningMethod(method);
    RenderNow();
    // The first container draws; the one without its bones does not, nor
    // does any container of the effect, which was never made.
    EXPECT_EQ(log_->draws.size(), method == SKIN_INDEXED_HLSL ? 0u : 1u);
  }
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  mesh_.Draw(device_);
}

// Damaged characters: a weight naming a vertex past the mesh, weights out
// of range, no frames at all. Each loads or fails without a crash or a leak.
TEST_F(SkinMeshTest, DamagedCharactersLoadOrFailCleanly) {
  std::string past = TwoSkins("B");
  past.replace(past.find("2; 0, 1; 1.0, 1.0;"), 18, "2; 0, 9; 1.0, 1.0;");
  std::string weights = TwoSkins("B");
  weights.replace(weights.find("2; 0, 1; 1.0, 1.0;"), 18, "2; 0, 1; -4.0, 90;");
  const std::string empty = std::string(skinned::kHeader) + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  const std::string* texts[] = {&past, &weights, &empty};
  for (const std::string* text : texts) {
    Write("bad.x", *text);
    mesh_.ReleaseAll();
    for (int method : {SKIN_NONINDEXED, SKIN_SOFTWARE, SKIN_INDEXED_HLSL}) {
      mesh_.SetSkinningMethod(method);
      Load("bad.x");
      RenderNow();
      mesh_.Draw(device_);
    }
  }
  Write("bad.x", "xof 0303txt 0032\nFrame A { Mesh M { 3; 0;0;0;, 1;0;");
  mesh_.ReleaseAll();
  EXPECT_EQ(Load("bad.x"), 0);
  EXPECT_EQ(mesh_.m_pFrameRoot, nullptr);
}

TEST_F(SkinMeshTest, MissingShaderFilesFailTheLoadAndOnlyTheirMethodsDrawNothing) {
  fs::remove("skinmesh3.vsh");
  const int hr = Load();
  EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
  EXPECT_NE(mesh_.m_pEffect, nullptr);
  EXPECT_NE(mesh_.m_pVertexShader[1], nullptr);
  EXPECT_EQ(mesh_.m_pVertexShader[2], nullptr);
  mesh_.SetSkinningMethod(SKIN_INDEXED_VS);  // 2 influences: the second shader is there
  RenderNow();
  EXPECT_EQ(log_->draws.size(), 1u);

  mesh_.ReleaseAll();
  fs::remove("Skinned.fx");
  mesh_.SetSkinningMethod(SKIN_INDEXED_HLSL);
  EXPECT_EQ(Load(), D3DXERR_INVALIDDATA);
  EXPECT_EQ(mesh_.m_pEffect, nullptr);
  RenderNow();
  EXPECT_TRUE(log_->draws.empty());  // never a call through a null effect
  mesh_.Draw(device_);                // the fixed-function draw skips shader methods
  mesh_.SetSkinningMethod(SKIN_NONINDEXED);
  RenderNow();
  EXPECT_EQ(log_->draws.size(), 1u);

  // An effect that declares what the technique cannot honour is refused.
  Write("Skinned.fx", "float4 lhtDir; float4 ExtraGlow; technique t { pass p { } }\n");
  mesh_.ReleaseAll();
  EXPECT_EQ(Load(), E_FAIL);
  EXPECT_EQ(mesh_.m_pEffect, nullptr);
}

TEST_F(SkinMeshTest, BoneQueriesMatchNamesExactlyAndTheLastVisitedWins) {
  Write("two.x", TwoSkins("B"));
  ASSERT_EQ(Load("two.x"), 1);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0, 0, 10);
  mesh_.UpdateMatrices(&world);
  D3DXMATRIX out;
  D3DXMatrixScaling(&out, 9, 9, 9);
  const D3DXMATRIX untouched = out;
  mesh_.FindBoneMatrix("Missing", mesh_.m_pFrameRoot, &out);
  EXPECT_EQ(out, untouched);
  mesh_.FindBoneMatrix("", mesh_.m_pFrameRoot, &out);  // the unnamed frame never matches
  EXPECT_EQ(out, untouched);
  mesh_.FindBoneMatrix("b", mesh_.m_pFrameRoot, &out);  // case counts
  EXPECT_EQ(out, untouched);
  // The top-level B beside A is visited before A's children, so A's
  // grandchild B, visited last, wins.
  mesh_.FindBoneMatrix("B", mesh_.m_pFrameRoot, &out);
  EXPECT_EQ(out._41, 1.0f);
  EXPECT_EQ(out._42, 7.0f);
  EXPECT_EQ(out._43, 13.0f);
  mesh_.FindBoneMatrix("A", mesh_.m_pFrameRoot, &out);
  EXPECT_EQ(out._42, 2.0f);
  EXPECT_EQ(out._43, 13.0f);

  // Nothing loaded: the queries and draws do nothing.
  CSkinMesh empty;
  empty.UpdateMatrices(&world);
  empty.FindBoneMatrix("A", empty.m_pFrameRoot, &out);
  EXPECT_EQ(out._43, 13.0f);
  const D3DXVECTOR4 light(0, 0, 1, 0);
  empty.Render(device_, &world, &world, &world, &light);
  empty.Draw(device_);
}

// A file may hold any number of frames side by side: the walk over a long
// row of siblings must not take a stack frame for each.
TEST_F(SkinMeshTest, BoneQueriesWalkAnyNumberOfFramesSideBySide) {
  std::vector<CSkinFrame> row(1 << 20);
  std::memset(static_cast<void*>(row.data()), 0, row.size() * sizeof row[0]);
  for (std::size_t i = 0; i + 1 < row.size(); i++) row[i].pFrameSibling = &row[i + 1];
  char name[] = "Last";
  row.back().Name = name;
  D3DXMatrixTranslation(&row.back().m_matCombined, 1, 2, 3);
  D3DXMATRIX out;
  D3DXMatrixIdentity(&out);
  mesh_.FindBoneMatrix("Last", &row[0], &out);
  EXPECT_EQ(out._41, 1.0f);
  EXPECT_EQ(out._43, 3.0f);
}

// Meshes on a root frame A, on A's child C and on B beside A draw A, B, C:
// a frame's sibling comes before its child, in Render and in Draw alike.
TEST_F(SkinMeshTest, FramesBesideAFrameDrawBeforeItsChildren) {
  const char* const kMesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  Write("three.x", std::string(skinned::kHeader) +
                       "Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n" + kMesh +
                       "  Frame C { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; }\n" + kMesh +
                       "  }\n}\n"
                       "Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }\n" +
                       kMesh + "}\n");
  ASSERT_EQ(Load("three.x"), 1);
  const D3DXVECTOR3 kOrder[] = {{1, 0, 0}, {0, 2, 0}, {1, 0, 5}};  // A, B, C
  auto expectOrder = [&](const char* how) {
    SCOPED_TRACE(how);
    ASSERT_EQ(log_->draws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const D3DMATRIX& w = log_->draws[i].world;
      EXPECT_TRUE(w._41 == kOrder[i].x && w._42 == kOrder[i].y && w._43 == kOrder[i].z)
          << "draw " << i << " at " << w._41 << ", " << w._42 << ", " << w._43;
    }
  };
  RenderNow();
  expectOrder("Render");
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  mesh_.UpdateMatrices(&world);
  log_->Clear();
  mesh_.Draw(device_);
  expectOrder("Draw");
}

TEST_F(SkinMeshTest, AContainerWithoutMaterialsGetsTheGreyDefault) {
  Write("two.x", TwoSkins("B"));
  ASSERT_EQ(Load("two.x"), 1);
  const D3DMATERIAL9& m = FirstContainer(mesh_.m_pFrameRoot)->pMaterials[0].MatD3D;
  EXPECT_EQ(m.Diffuse.r, 0.5f);
  EXPECT_EQ(m.Diffuse.a, 0.0f);
  EXPECT_EQ(m.Specular.g, 0.5f);
  EXPECT_EQ(m.Ambient.r, 0.0f);
  EXPECT_EQ(m.Power, 0.0f);
}

}  // namespace
