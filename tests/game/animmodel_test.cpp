// The animated model: its own controller cloned from the shared mesh, the
// cross-fades on the game's reset-and-advance time line, the controller
// that rendering records in the mesh, and models without one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/canimmodel.h"
#include "platform/d3d9_test_device.h"
#include "support/skinned_model.h"
#include "support/scratch_dir.h"

namespace {

class AnimModelTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = std::make_unique<ScratchDir>("animmodel_test");
    ASSERT_TRUE(skinned::CopyShaders(dir_->Root()));
    skinned::ModelSpec spec;
    skinned::WriteCharacter("chara.x", spec);
    spec.animation = false;
    skinned::WriteCharacter("still.x", spec);
    ASSERT_EQ(mesh_.Load(device_, "chara.x", "Skinned.fx", "skin.vsh"), 1);
  }
  void TearDown() override {
    // As the scenes' exit steps: the models' controllers, then the mesh.
    a_.ReleaseController();
    b_.ReleaseController();
    mesh_.ReleaseAll();
    dir_.reset();
    DeviceTest::TearDown();
  }

  // One frame of the characters' draw pass.
  static void Frame(CAnimModel& m) {
    m.m_pAnimController->ResetTime();
    m.m_pAnimController->AdvanceTime(0.02, nullptr);
  }
  static D3DXTRACK_DESC Track(CAnimModel& m, DWORD t) {
    D3DXTRACK_DESC d{};
    m.m_pAnimController->GetTrackDesc(t, &d);
    return d;
  }

  CSkinMesh mesh_;
  CAnimModel a_, b_;
  std::unique_ptr<ScratchDir> dir_;
};

TEST_F(AnimModelTest, AttachingClonesTheControllerWithEveryTrackOffAndSharedSets) {
  ASSERT_EQ(a_.SetSkinMesh(&mesh_), 1);
  ASSERT_EQ(b_.SetSkinMesh(&mesh_), 1);
  ASSERT_NE(a_.m_pAnimController, nullptr);
  EXPECT_NE(a_.m_pAnimController, b_.m_pAnimController);
  EXPECT_NE(a_.m_pAnimController, mesh_.m_pAnimController);
  for (UINT t = 0; t < a_.m_pAnimController->GetMaxNumTracks(); ++t) EXPECT_FALSE(Track(a_, t).Enable);
  EXPECT_EQ(a_.m_pAnimController->GetMaxNumEvents(), mesh_.m_pAnimController->GetMaxNumEvents());
  ID3DXAnimationSet *sa = nullptr, *sb = nullptr;
  ASSERT_EQ(a_.m_pAnimController->GetAnimationSet(0, &sa), S_OK);
  ASSERT_EQ(b_.m_pAnimController->GetAnimationSet(0, &sb), S_OK);
  EXPECT_EQ(sa, sb);
  sa->Release();
  sb->Release();
}

TEST_F(AnimModelTest, CrossFadesAlternateTracksAndReachTheirKeyedValuesOnTime) {
  ASSERT_EQ(a_.SetSkinMesh(&mesh_), 1);
  a_.SetAnimation(0, 0);
  a_.m_pAnimController->SetTrackEnable(0, TRUE);
  a_.SetAnimation(0, 0);
  EXPECT_EQ(a_.m_nOldAnimation, 0);
  a_.ChangeAnimation(0, 0.02f, 0.25f);
  EXPECT_EQ(a_.m_dwOldTrack, 0u);
  EXPECT_EQ(a_.m_dwCurTrack, 1u);
  for (int frame = 0; frame < 14; ++frame) Frame(a_);
  EXPECT_FALSE(Track(a_, 0).Enable);
  // Back to track 0, which the first fade left at weight and speed 0, keyed
  // while the logic runs at global time 0.02: 0.25 s are 12.5 frames.
  a_.ChangeAnimation(0, 0.02f, 0.25f);
  EXPECT_EQ(a_.m_dwOldTrack, 1u);
  EXPECT_EQ(a_.m_dwCurTrack, 0u);
  for (int frame = 1; frame <= 12; ++frame) {
    Frame(a_);
    const float progress = static_cast<float>(frame) * 0.02f / 0.25f;
    EXPECT_NEAR(Track(a_, 1).Weight, 1.0f - progress, 1e-4f) << frame;
    EXPECT_NEAR(Track(a_, 1).Speed, 1.0f - progress, 1e-4f) << frame;
    EXPECT_NEAR(Track(a_, 0).Weight, progress, 1e-4f) << frame;
    EXPECT_NEAR(Track(a_, 0).Speed, progress, 1e-4f) << frame;
    EXPECT_TRUE(Track(a_, 1).Enable) << frame;
  }
  Frame(a_);
  EXPECT_EQ(Track(a_, 1).Weight, 0.0f);
  EXPECT_FALSE(Track(a_, 1).Enable);
  EXPECT_EQ(Track(a_, 0).Weight, 1.0f);
  EXPECT_EQ(Track(a_, 0).Speed, 1.0f);
  EXPECT_TRUE(Track(a_, 0).Enable);

  a_.ChangeAnimationSpeed(0, 0.02f, 0.5f, 0.4f);
  EXPECT_EQ(a_.m_dwCurTrack, 1u);
  EXPECT_EQ(a_.m_nOldAnimation, 0);
  for (int frame = 0; frame < 30; ++frame) Frame(a_);
  EXPECT_NEAR(Track(a_, 1).Speed, 0.4f, 1e-6f);
  EXPECT_NEAR(Track(a_, 1).Weight, 0.4f, 1e-6f);
  EXPECT_FALSE(Track(a_, 0).Enable);
}

// Cross-fades keyed every frame (a held key), the longest the game keys:
// no key is refused, and once they end every event has retired.
TEST_F(AnimModelTest, TheEventTableHoldsCrossFadesEveryFrameAndTheyRetire) {
  ASSERT_EQ(a_.SetSkinMesh(&mesh_), 1);
  ID3DXAnimationController* c = a_.m_pAnimController;
  DWORD cur = 0;
  for (int frame = 0; frame < 200; ++frame) {
    const DWORD old = cur;
    cur ^= 1;
    // What ChangeAnimation keys, with its start and the longest duration.
    EXPECT_NE(c->KeyTrackEnable(old, FALSE, 0.02 + 0.9), 0u) << frame;
    EXPECT_NE(c->KeyTrackSpeed(old, 0.0f, 0.02, 0.9, D3DXTRANSITION_LINEAR), 0u) << frame;
    EXPECT_NE(c->KeyTrackWeight(old, 0.0f, 0.02, 0.9, D3DXTRANSITION_LINEAR), 0u) << frame;
    EXPECT_NE(c->KeyTrackSpeed(cur, 1.0f, 0.02, 0.9, D3DXTRANSITION_LINEAR), 0u) << frame;
    EXPECT_NE(c->KeyTrackWeight(cur, 1.0f, 0.02, 0.9, D3DXTRANSITION_LINEAR), 0u) << frame;
    Frame(a_);
  }
  for (int frame = 0; frame < 50; ++frame) Frame(a_);
  for (DWORD t = 0; t < 2; ++t) {
    EXPECT_EQ(c->GetCurrentTrackEvent(t, D3DXEVENT_TRACKSPEED), 0u);
    EXPECT_EQ(c->GetCurrentTrackEvent(t, D3DXEVENT_TRACKWEIGHT), 0u);
    EXPECT_EQ(c->GetUpcomingTrackEvent(t, 0), 0u);
  }
}

// A weight keyed to a negative speed (the debug key that plays backwards)
// blends by its size: the pose shows, as with the positive weight.
TEST_F(AnimModelTest, ANegativeWeightPosesLikeItsSize) {
  ASSERT_EQ(a_.SetSkinMesh(&mesh_), 1);
  D3DXFRAME* bone = D3DXFrameFind(mesh_.m_pFrameRoot, "Bone1");
  ASSERT_NE(bone, nullptr);
  auto pose = [&](float weight) {
    a_.SetAnimation(0, 0);
    a_.m_pAnimController->SetTrackEnable(0, TRUE);
    a_.m_pAnimController->SetTrackWeight(0, weight);
    a_.m_pAnimController->SetTrackPosition(0, 0.5);
    D3DXMatrixIdentity(&bone->TransformationMatrix);
    a_.m_pAnimController->AdvanceTime(0.0, nullptr);
    return bone->TransformationMatrix;
  };
  const D3DXMATRIX positive = pose(0.4f);
  EXPECT_GT(std::fabs(positive._12), 0.1f);  // bent
  const D3DXMATRIX negative = pose(-0.4f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&negative._11)[i], (&positive._11)[i], 1e-5f);
}

TEST_F(AnimModelTest, RenderRecordsTheControllerForTheNextCloneAndTheMeshReleasesOnlyItsOwn) {
  ASSERT_EQ(a_.SetSkinMesh(&mesh_), 1);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const D3DXVECTOR4 light(0, -1, 0, 0);
  a_.Render(device_, &a_.m_matWorld, &m, &m, &light);
  EXPECT_EQ(mesh_.m_pAnimController, a_.m_pAnimController);
  EXPECT_EQ(Refs(a_.m_pAnimController), 1u);  // recorded without a reference
  ASSERT_EQ(b_.SetSkinMesh(&mesh_), 1);
  // A model that goes away leaves the mesh its own controller to clone.
  a_.ReleaseController();
  EXPECT_EQ(mesh_.m_pAnimController, mesh_.m_pLoadedAnimController);
  CAnimModel c;
  EXPECT_EQ(c.SetSkinMesh(&mesh_), 1);
  c.Render(device_, &m, &m, &m, &light);
  c.ReleaseController();
  device_->EndScene();
  // The exit steps: b's controller, then the mesh (which releases its own
  // controller once; the sanitizer build shows no double release).
  b_.ReleaseController();
  mesh_.Release();
  EXPECT_EQ(mesh_.m_pAnimController, nullptr);
}

TEST_F(AnimModelTest, AModelWithoutAControllerIsInertButSafe) {
  CSkinMesh still;
  ASSERT_EQ(still.Load(device_, "still.x", "Skinned.fx", "skin.vsh"), 1);
  CSkinMesh missing;
  EXPECT_EQ(missing.Load(device_, "nothing.x", "Skinned.fx", "skin.vsh"), 0);
  for (CSkinMesh* mesh : {&still, &missing, static_cast<CSkinMesh*>(nullptr)}) {
    CAnimModel m;
    EXPECT_EQ(m.SetSkinMesh(mesh), 0);
    EXPECT_EQ(m.m_pSkinMesh, nullptr);
    EXPECT_EQ(m.m_pAnimController, nullptr);
    // What the init steps and every frame do with it.
    m.SetAnimation(2, 0);
    m.ChangeAnimation(3, 0.02f, 0.25f);
    m.ChangeAnimationSpeed(4, 0.02f, 0.25f, 0.4f);
    EXPECT_EQ(m.m_nAnimation, 4);
    m.UpdateFrames();
    m.Draw(device_);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR4 light(0, -1, 0, 0);
    m.Render(device_, &world, &world, &world, &light);
  }
  still.ReleaseAll();
  missing.ReleaseAll();
}

}  // namespace
