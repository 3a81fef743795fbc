// The data tree's characters in the game's own classes: each loads as the
// battle and the setting scene load it (with the tree's effect and vertex
// shaders), converts for the battle's skinning method, attaches to an
// animated model, and has its hands where the shots and items look for them.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/canimmodel.h"
#include "platform/d3d9_test_device.h"

namespace {

namespace fs = std::filesystem;

class TreeModels : public d3d9test::DeviceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    old_ = fs::current_path();
    fs::current_path(DATA_TREE_DIR);  // the models and the effect are opened by bare name
  }
  void TearDown() override {
    model_.ReleaseController();
    mesh_.ReleaseAll();
    fs::current_path(old_);
    DeviceTest::TearDown();
  }
  CSkinMesh mesh_;
  CAnimModel model_;
  fs::path old_;
};

TEST_P(TreeModels, LoadForTheBattleAndFindTheirHands) {
  ASSERT_EQ(mesh_.Load(device_, GetParam(), "Skinned.fx", "skin.vsh"), 1);
  EXPECT_NE(mesh_.m_pEffect, nullptr);
  for (IDirect3DVertexShader9* shader : mesh_.m_pVertexShader) EXPECT_NE(shader, nullptr);
  EXPECT_EQ(mesh_.SetSkinningMethod(SKIN_INDEXED_HLSL), 0);
  ASSERT_EQ(model_.SetSkinMesh(&mesh_), 1);

  // Ready on track 0, posed in front of the origin: both hands are found,
  // at hand height, the right on the right.
  model_.SetAnimation(2, 0);
  model_.m_pAnimController->SetTrackEnable(0, TRUE);
  model_.m_pAnimController->ResetTime();
  model_.m_pAnimController->AdvanceTime(0.02, nullptr);
  D3DXMatrixIdentity(&model_.m_matWorld);
  model_.UpdateFrames();
  D3DXMATRIX right, left;
  right._42 = left._42 = -100.0f;
  mesh_.FindBoneMatrix("HandEnd_Right_Joint", mesh_.m_pFrameRoot, &right);
  mesh_.FindBoneMatrix("HandEnd_Left_Joint", mesh_.m_pFrameRoot, &left);
  for (const D3DXMATRIX* hand : {&right, &left}) {
    EXPECT_GT(hand->_42, 0.6f);
    EXPECT_LT(hand->_42, 1.8f);
    EXPECT_GT(hand->_43, 0.0f);  // held out in front
  }
  EXPECT_GT(right._41, left._41);
}

INSTANTIATE_TEST_SUITE_P(Tree, TreeModels, ::testing::Values("Chara2.x", "Chara3.x", "Enemy.x"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.size() - 2);
                         });

}  // namespace
