// A skinned character on the OpenGL device: the same pose drawn by each of
// the five skinning methods gives the same picture as the processor's
// skinning (fixed-function blending, indexed blending, the assembled vertex
// shaders and the effect's built-in technique all agree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "lib/canimmodel.h"
#include "platform/gl_test_device.h"
#include "support/skinned_model.h"
#include "support/scratch_dir.h"

namespace {

class SkinnedPixels : public gltest::GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = std::make_unique<ScratchDir>("skinned_pixels");
    ASSERT_TRUE(skinned::CopyShaders(dir_->Root()));
    skinned::ModelSpec spec;
    spec.rings = 9;
    spec.sides = 16;
    spec.bend = 1.2f;
    skinned::WriteCharacter("chara.x", spec);
    ASSERT_EQ(mesh_.Load(device_, "chara.x", "Skinned.fx", "skin.vsh"), 1);
    ASSERT_EQ(model_.SetSkinMesh(&mesh_), 1);

    // One light, as the effect takes it: diffuse x max(0, N . L) + emissive.
    const D3DXVECTOR3 toLight(-0.5f, 0.4f, -0.77f);
    D3DXVec3Normalize(&light_, &toLight);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    l.Direction = D3DVECTOR{-light_.x, -light_.y, -light_.z};
    device_->SetLight(0, &l);
    device_->LightEnable(0, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);  // as the game's defaults
    const D3DXVECTOR3 eye(0, 1, -4), at(0, 1, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj_, 0.8f, 4.0f / 3.0f, 0.1f, 100.0f);
    // The scenes set the camera on the device for the fixed-function methods.
    device_->SetTransform(D3DTS_VIEW, &view_);
    device_->SetTransform(D3DTS_PROJECTION, &proj_);
    D3DXMatrixIdentity(&model_.m_matWorld);
  }
  void TearDown() override {
    if (dir_) {
      model_.ReleaseController();
      mesh_.ReleaseAll();
      dir_.reset();
    }
    GlDeviceTest::TearDown();
  }

  // The model posed at `seconds` into its set, drawn by `method`.
  std::vector<D3DCOLOR> Draw(int method, double seconds) {
    mesh_.SetSkinningMethod(method);
    model_.SetAnimation(0, 0);
    model_.m_pAnimController->SetTrackEnable(0, TRUE);
    model_.m_pAnimController->ResetTime();
    model_.m_pAnimController->AdvanceTime(seconds, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const D3DXVECTOR4 light(light_.x, light_.y, light_.z, 0.0f);
    model_.Render(device_, &model_.m_matWorld, &view_, &proj_, &light);
    return Read(backBuffer_);
  }

  static std::size_t Covered(const std::vector<D3DCOLOR>& p) {
    std::size_t n = 0;
    for (D3DCOLOR c : p) n += (c & 0xFFFFFF) != 0;
    return n;
  }
  // Pixels whose channels differ by more than a rounding step or two.
  static std::size_t Differing(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += !gltest::NearColor(a[i], b[i], 6);
    return n;
  }

  CSkinMesh mesh_;
  CAnimModel model_;
  D3DXVECTOR3 light_;
  D3DXMATRIX view_, proj_;
  std::unique_ptr<ScratchDir> dir_;
};

TEST_F(SkinnedPixels, EveryMethodDrawsTheProcessorsPicture) {
  const std::vector<D3DCOLOR> reference = Draw(SKIN_SOFTWARE, 0.5);
  const std::size_t covered = Covered(reference);
  ASSERT_GT(covered, 4000u);
  // The pose is the controller's: the straight tube at the set's start
  // looks clearly different.
  EXPECT_GT(Differing(Draw(SKIN_SOFTWARE, 0.0), reference), covered / 10);
  // Lit: the side towards the light is brighter than the other.
  std::size_t bright = 0;
  for (D3DCOLOR c : reference) bright += gltest::Channel(c, 16) > 0x80;
  EXPECT_GT(bright, covered / 10);

  for (int method : {SKIN_NONINDEXED, SKIN_INDEXED, SKIN_INDEXED_VS, SKIN_INDEXED_HLSL}) {
    SCOPED_TRACE(method);
    const std::vector<D3DCOLOR> got = Draw(method, 0.5);
    EXPECT_NEAR(static_cast<double>(Covered(got)), static_cast<double>(covered), covered * 0.01);
    EXPECT_LE(Differing(got, reference), covered / 100);
  }
}

}  // namespace
