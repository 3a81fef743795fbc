// ID3DXSprite on the OpenGL device: a texel lands where
// (texel − rect origin − centre + position) × transform says, texels on
// pixels without a half-pixel smear, and the sprite's colour modulates.
#include <vector>

#include "gl_test_device.h"

namespace {

using gltest::GlDeviceTest;
using gltest::NearColor;

class GlSpriteTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), S_OK);
    // One red texel at (10, 20) of an opaque black texture.
    texture_ =
        MakeTexture(64, 64, [](UINT x, UINT y) { return x == 10 && y == 20 ? 0xFFFF0000u : 0xFF000000u; });
    ASSERT_NE(texture_, nullptr);
  }
  void TearDown() override {
    if (sprite_) sprite_->Release();
    if (texture_) texture_->Release();
    GlDeviceTest::TearDown();
  }
  void Draw(const D3DXMATRIX& transform, D3DCOLOR color = 0xFFFFFFFF) {
    const RECT rect{8, 16, 40, 48};
    const D3DXVECTOR3 centre(4, 2, 0), position(100, 50, 0);
    ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    sprite_->SetTransform(&transform);
    ASSERT_EQ(sprite_->Draw(texture_, &rect, &centre, &position, color), S_OK);
    ASSERT_EQ(sprite_->End(), S_OK);
  }
  ID3DXSprite* sprite_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(GlSpriteTest, TexelLandsAtItsOffsetPlusPositionUnscaled) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Draw(identity, 0xFF80FFFF);
  // (10 − 8 − 4 + 100, 20 − 16 − 2 + 50) = (98, 52), exactly one pixel,
  // its colour modulated by the sprite colour.
  EXPECT_TRUE(NearColor(Pixel(98, 52), 0xFF800000, 1));
  for (const POINT p : {POINT{97, 52}, POINT{99, 52}, POINT{98, 51}, POINT{98, 53}})
    EXPECT_TRUE(NearColor(Pixel(p.x, p.y), 0xFF000000, 0)) << p.x << ", " << p.y;
  // The rectangle's corner (8, 16) sits at position − centre = (96, 48);
  // outside the rectangle nothing is drawn (the back buffer stays cleared).
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  Draw(identity);
  EXPECT_TRUE(NearColor(Pixel(96, 48), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(95, 48), 0xFF0000FF, 0));
  EXPECT_TRUE(NearColor(Pixel(96, 47), 0xFF0000FF, 0));
  EXPECT_TRUE(NearColor(Pixel(96 + 31, 48 + 31), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(96 + 32, 48 + 31), 0xFF0000FF, 0));
}

TEST_F(GlSpriteTest, TransformAppliesAfterThePosition) {
  D3DXMATRIX scale, move, transform;
  D3DXMatrixScaling(&scale, 2, 2, 1);
  D3DXMatrixTranslation(&move, 30, 40, 0);
  transform = scale * move;
  Draw(transform);
  // (98, 52) × 2 + (30, 40): the texel covers pixels 226-227 x 144-145.
  // Bilinear magnification leaves its neighbours below half red.
  auto red = [&](UINT x, UINT y) { return gltest::Channel(Pixel(x, y), 16); };
  EXPECT_GT(red(226, 144), 128);
  EXPECT_GT(red(227, 145), 128);
  EXPECT_LT(red(225, 144), 128);
  EXPECT_LT(red(228, 144), 128);
  EXPECT_LT(red(226, 143), 128);
  EXPECT_LT(red(226, 146), 128);
  // Where an untransformed position would have put it: nothing.
  EXPECT_LT(red(98, 52), 16);
}

}  // namespace
