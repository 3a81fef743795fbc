// The data tree's models as the layer loads them: the characters' frame
// trees, bones and animation sets (posed through the controller, index by
// index as the game plays them), the hand item, and the stage meshes with
// the sizes the battle relies on.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d3d9_test_device.h"
#include "support/fixture.h"

namespace {

char* CopyName(LPCSTR name) {
  if (!name) return nullptr;
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

// Keeps what the loader hands over, as the game's allocator does.
class KeepingAllocator : public ID3DXAllocateHierarchy {
 public:
  HRESULT CreateFrame(LPCSTR Name, LPD3DXFRAME* ppNewFrame) override {
    auto* f = new D3DXFRAME{};
    f->Name = CopyName(Name);
    D3DXMatrixIdentity(&f->TransformationMatrix);
    *ppNewFrame = f;
    return S_OK;
  }
  HRESULT CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                              const D3DXEFFECTINSTANCE*, DWORD NumMaterials, const DWORD*,
                              LPD3DXSKININFO pSkinInfo, LPD3DXMESHCONTAINER* ppNewMeshContainer) override {
    auto* c = new D3DXMESHCONTAINER{};
    c->Name = CopyName(Name);
    c->MeshData = *pMeshData;
    c->MeshData.pMesh->AddRef();
    c->pSkinInfo = pSkinInfo;
    if (pSkinInfo) pSkinInfo->AddRef();
    c->NumMaterials = NumMaterials;
    for (DWORD i = 0; pMaterials && i < NumMaterials; ++i) {
      textures.push_back(pMaterials[i].pTextureFilename ? pMaterials[i].pTextureFilename : "");
    }
    *ppNewMeshContainer = c;
    return S_OK;
  }
  HRESULT DestroyFrame(LPD3DXFRAME f) override {
    delete[] f->Name;
    delete f;
    return S_OK;
  }
  HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER c) override {
    delete[] c->Name;
    c->MeshData.pMesh->Release();
    if (c->pSkinInfo) c->pSkinInfo->Release();
    delete c;
    return S_OK;
  }

  std::vector<std::string> textures;
};

// Set indices the game plays, with what each must show.
enum Set {
  kNeutral = 0,
  kReady = 2,
  kKnockDown = 19,
  kGetUp = 20,
  kAttack1 = 22,
  kAttack2 = 23,
  kAttack3 = 24,
  kShoot = 26,
  kSpecial = 28,
  kBarrage = 30,
  kSettingPose = 32,
};

class TreeCharacter : public d3d9test::DeviceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    d3d9test::DeviceTest::SetUp();
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(fixture::TreePath(GetParam()).c_str(), D3DXMESH_MANAGED, device_,
                                          &alloc_, nullptr, &root_, &controller_),
              D3D_OK);
    ASSERT_NE(root_, nullptr);
    ASSERT_NE(controller_, nullptr);
  }
  void TearDown() override {
    if (controller_) controller_->Release();
    if (root_) D3DXFrameDestroy(root_, &alloc_);
    d3d9test::DeviceTest::TearDown();
  }

  // Plays set `index` alone at `seconds` and returns every named frame's
  // model-space matrix.
  std::map<std::string, D3DXMATRIX> Pose(UINT index, double seconds) {
    ID3DXAnimationSet* set = nullptr;
    EXPECT_EQ(controller_->GetAnimationSet(index, &set), D3D_OK);
    controller_->SetTrackAnimationSet(0, set);
    set->Release();
    D3DXTRACK_DESC d{D3DXPRIORITY_LOW, 1.0f, 1.0f, seconds, TRUE};
    controller_->SetTrackDesc(0, &d);
    for (UINT t = 1; t < controller_->GetMaxNumTracks(); ++t) controller_->SetTrackEnable(t, FALSE);
    controller_->AdvanceTime(0.0, nullptr);
    std::map<std::string, D3DXMATRIX> out;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    Combine(root_, identity, &out);
    return out;
  }

  static void Combine(const D3DXFRAME* f, const D3DXMATRIX& parent, std::map<std::string, D3DXMATRIX>* out) {
    for (; f; f = f->pFrameSibling) {
      const D3DXMATRIX m = f->TransformationMatrix * parent;
      if (f->Name) (*out)[f->Name] = m;
      Combine(f->pFrameFirstChild, m, out);
    }
  }

  static D3DXVECTOR3 At(const std::map<std::string, D3DXMATRIX>& pose, const char* frame) {
    const D3DXMATRIX& m = pose.at(frame);
    return {m._41, m._42, m._43};
  }
  // The frame's z axis: where the hand's shots leave and its item points.
  static D3DXVECTOR3 ZAxis(const std::map<std::string, D3DXMATRIX>& pose, const char* frame) {
    const D3DXMATRIX& m = pose.at(frame);
    D3DXVECTOR3 z(m._31, m._32, m._33);
    D3DXVec3Normalize(&z, &z);
    return z;
  }
  static float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
  }
  // Where the melee box rides: 2.8 along the right hand's z axis.
  static D3DXVECTOR3 BladeTip(const std::map<std::string, D3DXMATRIX>& pose) {
    return At(pose, "HandEnd_Right_Joint") + ZAxis(pose, "HandEnd_Right_Joint") * 2.8f;
  }

  KeepingAllocator alloc_;
  D3DXFRAME* root_ = nullptr;
  ID3DXAnimationController* controller_ = nullptr;
};

TEST_P(TreeCharacter, HasTheHandBonesOneSkinnedBodyAndItsTexture) {
  EXPECT_NE(D3DXFrameFind(root_, "HandEnd_Right_Joint"), nullptr);
  EXPECT_NE(D3DXFrameFind(root_, "HandEnd_Left_Joint"), nullptr);
  const D3DXMESHCONTAINER* body = root_->pMeshContainer;
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->pSkinInfo, nullptr);
  // Within the palette of the shader paths, and every bone names a frame.
  EXPECT_LE(body->pSkinInfo->GetNumBones(), 26u);
  for (DWORD b = 0; b < body->pSkinInfo->GetNumBones(); ++b) {
    EXPECT_NE(D3DXFrameFind(root_, body->pSkinInfo->GetBoneName(b)), nullptr)
        << body->pSkinInfo->GetBoneName(b);
  }
  DWORD influences = 0;
  ASSERT_EQ(body->pSkinInfo->GetMaxVertexInfluences(&influences), D3D_OK);
  EXPECT_LE(influences, 2u);
  ASSERT_EQ(alloc_.textures.size(), 1u);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, fixture::TreePath(alloc_.textures[0]).c_str(), &texture),
            D3D_OK);
  if (texture) texture->Release();
  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(D3DXFrameCalculateBoundingSphere(root_, &centre, &radius), D3D_OK);
  EXPECT_GT(radius, 0.9f);
  EXPECT_LT(radius, 2.0f);
}

TEST_P(TreeCharacter, SetsComeInTheOrderTheGamePlaysThem) {
  ASSERT_GE(controller_->GetNumAnimationSets(), 33u);  // the setting pose is set 32
  const std::map<UINT, const char*> names = {
      {kNeutral, "Neutral"}, {kReady, "Ready"},     {kKnockDown, "KnockDown"},    {kGetUp, "GetUp"},
      {kAttack1, "Attack1"}, {kAttack2, "Attack2"}, {kAttack3, "Attack3"},        {kShoot, "Shoot"},
      {kSpecial, "Special"}, {kBarrage, "Barrage"}, {kSettingPose, "SettingPose"}};
  for (const auto& [index, name] : names) {
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(controller_->GetAnimationSet(index, &set), D3D_OK);
    EXPECT_STREQ(set->GetName(), name) << "set " << index;
    set->Release();
  }
}

TEST_P(TreeCharacter, EverySetMovesAndNoTwoAreAlike) {
  const UINT n = controller_->GetNumAnimationSets();
  std::vector<std::map<std::string, D3DXMATRIX>> at;
  for (UINT i = 0; i < n; ++i) {
    // Somewhere within its first second the figure is away from where it starts.
    const auto start = Pose(i, 0.0);
    float moved = 0;
    for (double t : {0.1, 0.2, 0.3, 0.5, 0.75}) {
      const auto p = Pose(i, t);
      for (const auto& [name, m] : p)
        moved = std::max(moved, Distance(At(p, name.c_str()), At(start, name.c_str())));
    }
    EXPECT_GT(moved, 0.02f) << "set " << i << " stands still";
    at.push_back(Pose(i, 0.3));
  }
  for (UINT i = 0; i < n; ++i) {
    for (UINT j = i + 1; j < n; ++j) {
      float apart = 0;
      for (const auto& [name, m] : at[i])
        apart = std::max(apart, Distance(At(at[i], name.c_str()), At(at[j], name.c_str())));
      EXPECT_GT(apart, 0.02f) << "sets " << i << " and " << j << " look alike";
    }
  }
}

TEST_P(TreeCharacter, MotionsShowWhatTheirIndicesMean) {
  const auto neutral = Pose(kNeutral, 0.5);
  EXPECT_GT(At(neutral, "Head_Joint").y, 1.6f);                                         // standing
  EXPECT_LT(At(neutral, "HandEnd_Right_Joint").y, At(neutral, "Hips_Joint").y + 0.2f);  // arms down

  // Ready: knees bent, both hands aimed straight ahead (the opponent's
  // shots leave from its left hand in this stance).
  const auto ready = Pose(kReady, 0.2);
  EXPECT_LT(At(ready, "Hips_Joint").y, At(neutral, "Hips_Joint").y - 0.05f);
  EXPECT_GT(ZAxis(ready, "HandEnd_Left_Joint").z, 0.95f);
  EXPECT_GT(ZAxis(ready, "HandEnd_Right_Joint").z, 0.95f);

  // Knocked down: lying on the back, the head behind the feet, until the
  // get-up stands again.
  const auto down = Pose(kKnockDown, 1.0);
  EXPECT_LT(At(down, "Head_Joint").y, 0.5f);
  EXPECT_LT(At(down, "Head_Joint").z, -1.0f);
  EXPECT_LT(At(Pose(kKnockDown, 5.0), "Head_Joint").y, 0.5f);
  EXPECT_LT(At(Pose(kGetUp, 0.0), "Head_Joint").y, 0.5f);
  EXPECT_GT(At(Pose(kGetUp, 0.6), "Head_Joint").y, 1.5f);

  // The three strikes: a sweep from the right to the left, a backhand from
  // the left to the right, and a blow from over the head; each brings the
  // item's tip out in front.
  EXPECT_GT(BladeTip(Pose(kAttack1, 0.1)).x, 0.5f);
  EXPECT_LT(BladeTip(Pose(kAttack1, 0.4)).x, -0.5f);
  EXPECT_LT(BladeTip(Pose(kAttack2, 0.12)).x, -0.5f);
  EXPECT_GT(BladeTip(Pose(kAttack2, 0.45)).x, 0.5f);
  EXPECT_GT(At(Pose(kAttack3, 0.15), "HandEnd_Right_Joint").y, At(neutral, "Head_Joint").y);
  for (UINT set : {kAttack1, kAttack2, kAttack3}) {
    float reach = 0;
    for (double t = 0; t < 0.6; t += 0.02) reach = std::max(reach, BladeTip(Pose(set, t)).z);
    EXPECT_GT(reach, 2.0f) << "set " << set;
  }

  // Shooting: the right hand out in front, aimed straight ahead.
  const auto shoot = Pose(kShoot, 0.0);
  EXPECT_GT(At(shoot, "HandEnd_Right_Joint").z, 0.4f);
  EXPECT_GT(ZAxis(shoot, "HandEnd_Right_Joint").z, 0.95f);

  // The special opens both arms above the shoulders.
  const auto special = Pose(kSpecial, 1.0);
  EXPECT_GT(At(special, "HandEnd_Right_Joint").y, At(special, "Shoulder_Right_Joint").y);
  EXPECT_GT(At(special, "HandEnd_Left_Joint").y, At(special, "Shoulder_Left_Joint").y);

  // The barrage pushes one hand forward, then the other.
  EXPECT_GT(At(Pose(kBarrage, 0.0), "HandEnd_Right_Joint").z, 0.4f);
  EXPECT_GT(At(Pose(kBarrage, 0.3), "HandEnd_Left_Joint").z, 0.4f);

  // The setting pose rests the item over the shoulder.
  const auto pose = Pose(kSettingPose, 1.0);
  EXPECT_GT(ZAxis(pose, "HandEnd_Right_Joint").y, 0.3f);
  EXPECT_LT(ZAxis(pose, "HandEnd_Right_Joint").z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Tree, TreeCharacter, ::testing::Values("Chara2.x", "Chara3.x", "Enemy.x"),
                         [](const auto& info) {
                           return std::string(info.param).substr(0, std::strlen(info.param) - 2);
                         });

class TreeStage : public d3d9test::DeviceTest {
 protected:
  // Loads a static mesh of the tree and measures its bounds.
  bool Measure(const char* file, D3DXVECTOR3* lo, D3DXVECTOR3* hi, DWORD* materials = nullptr) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* mtrl = nullptr;
    DWORD n = 0;
    if (D3DXLoadMeshFromXA(fixture::TreePath(file).c_str(), D3DXMESH_MANAGED, device_, nullptr, &mtrl,
                           nullptr, &n, &mesh) != D3D_OK) {
      return false;
    }
    void* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(v), mesh->GetNumVertices(), mesh->GetNumBytesPerVertex(),
                           lo, hi);
    mesh->UnlockVertexBuffer();
    if (materials) *materials = n;
    mesh->Release();
    if (mtrl) mtrl->Release();
    return true;
  }
};

TEST_F(TreeStage, MeshesHaveTheSizesTheBattleExpects) {
  D3DXVECTOR3 lo, hi;
  // The ring reaches radius 50, which the battle scales by 0.46 to 23.
  ASSERT_TRUE(Measure("system/x/Ring.x", &lo, &hi));
  EXPECT_NEAR(hi.x, 50.0f, 0.3f);
  EXPECT_NEAR(lo.z, -50.0f, 0.3f);
  EXPECT_LT(hi.y, 2.0f);
  // The hit template: a cube of side 20 about the origin.
  ASSERT_TRUE(Measure("system/x/Hit.x", &lo, &hi));
  EXPECT_NEAR(hi.x - lo.x, 20.0f, 1e-3f);
  EXPECT_NEAR(hi.y - lo.y, 20.0f, 1e-3f);
  EXPECT_NEAR(hi.z + lo.z, 0.0f, 1e-3f);
  // The hand item lies along +z and ends at 3 beyond the fist, where the
  // melee box rides at 2.8.
  DWORD materials = 0;
  ASSERT_TRUE(Measure("system/x/Parasol.x", &lo, &hi, &materials));
  EXPECT_GT(hi.z, 2.9f);
  EXPECT_LT(hi.z, 3.2f);
  EXPECT_LT(hi.x, 0.3f);
  EXPECT_EQ(materials, 3u);
  for (const char* file : {"system/x/city.x", "system/x/sun.x", "system/x/spa.x"}) {
    EXPECT_TRUE(Measure(file, &lo, &hi)) << file;
  }
}

TEST_F(TreeStage, TheSkinnedHandItemTwirlsOnItsOwnBone) {
  KeepingAllocator alloc;
  D3DXFRAME* root = nullptr;
  ID3DXAnimationController* controller = nullptr;
  ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(fixture::TreePath("Parasol.x").c_str(), D3DXMESH_MANAGED, device_,
                                        &alloc, nullptr, &root, &controller),
            D3D_OK);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetNumAnimationSets(), 2u);
  ASSERT_NE(root->pMeshContainer, nullptr);
  EXPECT_NE(root->pMeshContainer->pSkinInfo, nullptr);
  controller->Release();
  D3DXFrameDestroy(root, &alloc);
}

}  // namespace
