// Draw batching of the OpenGL device: a scene of a few hundred quads with
// mixed blend states, textures, culling and transforms comes out the same,
// PNG for PNG, with batching on and off, in far fewer GL draws; repeated
// draws all count; work between draws sees them in order.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3d9/gl/gl_capture.h"
#include "gl_test_device.h"

namespace {

using gltest::GlDeviceTest;
using gltest::NearColor;
using gltest::QuadVertex;
using gltest::RhwVertex;

struct LitVertex {
  float x, y, z, nx, ny, nz;
  float u, v;
};

class GlBatchTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    spot_ = MakeTexture(16, 16, [](UINT x, UINT y) {
      const float dx = (x - 7.5f) / 8.0f, dy = (y - 7.5f) / 8.0f;
      const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      return (static_cast<DWORD>(a * 255.0f) << 24) | 0x00FFC080u;
    });
    checker_ = MakeTexture(8, 8, [](UINT x, UINT y) { return ((x ^ y) & 1) ? 0xFF3060F0u : 0x80F0F0F0u; });
    ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target_, nullptr),
              D3D_OK);
    target_->GetSurfaceLevel(0, &targetSurface_);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : {spot_, checker_, target_}) {
      if (t) t->Release();
    }
    if (targetSurface_) targetSurface_->Release();
    GlDeviceTest::TearDown();
  }

  // World, view and projection that put world x, y on the back buffer's
  // pixels (y down).
  void SetPixelSpace() {
    const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
    D3DMATRIX p{};
    p._11 = 2.0f / 800;
    p._22 = -2.0f / 600;
    p._33 = p._44 = 1;
    p._41 = -1;
    p._42 = 1;
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &p);
  }

  // The battle's way of drawing: 3-D into the 800 x 600 corner of an
  // A8R8G8B8 target, copied to the back buffer as one pre-transformed fan,
  // then 2-D on top.
  void DrawScene() {
    std::uint32_t seed = 2024;
    auto next = [&seed](float lo, float hi) {
      seed = seed * 214013u + 2531011u;
      return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    device_->SetRenderTarget(0, targetSurface_);
    const D3DVIEWPORT9 vp{0, 0, 800, 600, 0.0f, 1.0f};
    device_->SetViewport(&vp);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DXMATRIX view, proj, world;
    const D3DXVECTOR3 eye(0, 8, -30), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 300.0f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &proj);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device_->SetFVF(gltest::kQuadFvf);
    for (int i = 0; i < 300; ++i) {
      // Runs of quads share a state, as particle groups do.
      const int blend = (i / 9) % 3;
      device_->SetRenderState(D3DRS_SRCBLEND, blend == 2 ? D3DBLEND_INVDESTCOLOR : D3DBLEND_SRCALPHA);
      device_->SetRenderState(D3DRS_DESTBLEND, blend == 0   ? D3DBLEND_INVSRCALPHA
                                               : blend == 1 ? D3DBLEND_ONE
                                                            : D3DBLEND_ZERO);
      device_->SetTexture(0, (i / 13) % 3 == 0 ? spot_ : (i / 13) % 3 == 1 ? checker_ : nullptr);
      device_->SetRenderState(D3DRS_CULLMODE, (i / 29) % 2 ? D3DCULL_CCW : D3DCULL_NONE);
      D3DXMATRIX scale, turn, move;
      const float s = next(0.5f, 3.0f);
      D3DXMatrixScaling(&scale, s, s, s);
      D3DXMatrixRotationYawPitchRoll(&turn, next(0, 6.28f), next(0, 6.28f), next(0, 6.28f));
      D3DXMatrixTranslation(&move, next(-14, 14), next(-9, 9), next(-10, 20));
      world = scale * turn * move;
      device_->SetTransform(D3DTS_WORLD, &world);
      const D3DCOLOR c = (static_cast<DWORD>(next(64, 255)) << 24) |
                         (static_cast<DWORD>(next(0, 255)) << 16) | (static_cast<DWORD>(next(0, 255)) << 8) |
                         static_cast<DWORD>(next(0, 255));
      const QuadVertex strip[4] = {
          {-1, -1, 0, c, 0, 1}, {-1, 1, 0, c, 0, 0}, {1, -1, 0, c, 1, 1}, {1, 1, 0, c, 1, 0}};
      if (i % 5 == 4) {
        const QuadVertex list[6] = {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]};
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(QuadVertex));
      } else if (i % 23 == 7) {
        const QuadVertex fan[4] = {strip[0], strip[1], strip[3], strip[2]};
        device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(QuadVertex));
      } else {
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(QuadVertex));
      }
    }
    // A long trail strip drawn three times in a row, additive, identity world.
    QuadVertex trail[82];
    for (int k = 0; k < 41; ++k) {
      const float x = -15.0f + 0.75f * k, y = 3.0f * std::sin(0.3f * k);
      trail[2 * k] = {x, y - 0.4f, 5.0f, 0x60FF4020u, 0, 0};
      trail[2 * k + 1] = {x, y + 0.4f, 5.0f, 0x60FF4020u, 0, 1};
    }
    const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (int k = 0; k < 3; ++k) device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 80, trail, sizeof(QuadVertex));
    // A lit, indexed, depth-writing grid, twice at two places.
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Ambient = {0.2f, 0.2f, 0.2f, 0};
    light.Direction = {0.3f, -1, 0.4f};
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    D3DMATERIAL9 m{};
    m.Diffuse = m.Ambient = {0.8f, 0.6f, 0.3f, 0.9f};
    device_->SetMaterial(&m);
    device_->SetTexture(0, checker_);
    LitVertex grid[25];
    WORD indices[96];
    for (int k = 0; k < 25; ++k) {
      const float x = static_cast<float>(k % 5) - 2.0f, z = static_cast<float>(k / 5) - 2.0f;
      grid[k] = {x * 2, 0.3f * std::cos(x + z), z * 2, 0.1f * x, 1, 0.1f * z, x * 0.5f, z * 0.5f};
    }
    int n = 0;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        const WORD a = static_cast<WORD>(row * 5 + col);
        for (WORD v : {a, static_cast<WORD>(a + 5), static_cast<WORD>(a + 1), static_cast<WORD>(a + 1),
                       static_cast<WORD>(a + 5), static_cast<WORD>(a + 6)})
          indices[n++] = v;
      }
    }
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    for (float x : {-6.0f, 6.0f}) {
      D3DXMatrixTranslation(&world, x, -4, 4);
      device_->SetTransform(D3DTS_WORLD, &world);
      device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 25, 32, indices, D3DFMT_INDEX16, grid,
                                      sizeof(LitVertex));
    }
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);

    // The copy to the back buffer, then 2-D quads.
    device_->SetRenderTarget(0, backBuffer_);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTexture(0, target_);
    const float e = 1.0f / 2048.0f;
    const struct {
      float x, y, z, rhw, u, v;
    } copy[4] = {{0, 0, 0.1f, 1, e, e},
                 {1024, 0, 0.1f, 1, 1 + e, e},
                 {1024, 1024, 0.1f, 1, 1 + e, 1 + e},
                 {0, 1024, 0.1f, 1, e, 1 + e}};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, copy, sizeof copy[0]);
    device_->SetTexture(0, spot_);
    for (int k = 0; k < 40; ++k)
      DrawRect(next(0, 760), next(0, 560), next(20, 800), next(20, 600), 0x80FFFFFF);
  }

  std::vector<unsigned char> Png(IDirect3DSurface9* surface, const std::string& name) {
    UINT w = 0, h = 0;
    const std::vector<D3DCOLOR> p = Read(surface, &w, &h);
    std::vector<unsigned char> rgb;
    for (D3DCOLOR c : p) {
      rgb.push_back(static_cast<unsigned char>(c >> 16));
      rgb.push_back(static_cast<unsigned char>(c >> 8));
      rgb.push_back(static_cast<unsigned char>(c));
    }
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(platform::d3d9::gl::WritePng(path, static_cast<int>(w), static_cast<int>(h), rgb));
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  IDirect3DTexture9* spot_ = nullptr;
  IDirect3DTexture9* checker_ = nullptr;
  IDirect3DTexture9* target_ = nullptr;
  IDirect3DSurface9* targetSurface_ = nullptr;
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / "wingfall_gl_batch_test";
};

TEST_F(GlBatchTest, SceneIsThePngForPngTheSameWithBatchingOnAndOff) {
  std::filesystem::remove_all(dir_);
  std::size_t draws[2] = {};
  std::vector<D3DCOLOR> target[2];
  std::vector<unsigned char> png[2];
  for (int on = 1; on >= 0; --on) {
    gl_->SetBatching(on != 0);
    const std::size_t before = gl_->GlDrawCount();
    DrawScene();
    target[on] = Read(targetSurface_);  // alpha included
    draws[on] = gl_->GlDrawCount() - before;
    png[on] = Png(backBuffer_, on ? "on.png" : "off.png");
  }
  ASSERT_FALSE(png[1].empty());
  EXPECT_TRUE(png[0] == png[1]) << "the frames differ";
  EXPECT_TRUE(target[0] == target[1]) << "the off-screen targets differ";
  // Every draw on its own without batching; runs of one state as one.
  EXPECT_EQ(draws[0], 300u + 3 + 2 + 1 + 40);
  EXPECT_LT(draws[1] * 4, draws[0]);
  std::filesystem::remove_all(dir_);
}

TEST_F(GlBatchTest, RepeatedDrawsAllCountInOneGlDraw) {
  SetPixelSpace();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device_->SetFVF(gltest::kQuadFvf);
  const QuadVertex v[4] = {{100, 100, 0.5f, 0xFF303030, 0, 0},
                           {140, 100, 0.5f, 0xFF303030, 1, 0},
                           {100, 140, 0.5f, 0xFF303030, 0, 1},
                           {140, 140, 0.5f, 0xFF303030, 1, 1}};
  const std::size_t before = gl_->GlDrawCount();
  for (int k = 0; k < 3; ++k) device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex));
  EXPECT_EQ(gl_->GlDrawCount() - before, 0u);  // held back
  device_->EndScene();                         // and sent with the scene's end
  EXPECT_EQ(gl_->GlDrawCount() - before, 1u);
  device_->BeginScene();
  EXPECT_TRUE(NearColor(Pixel(120, 120), 0xFF909090, 0));
}

// 5,000 quads in one batch outgrow the stream buffers' first size.
TEST_F(GlBatchTest, LargeBatchesGrowTheStreams) {
  SetPixelSpace();
  const D3DMATRIX identity = platform::d3d9::IdentityMatrix();
  device_->SetFVF(gltest::kQuadFvf);
  const QuadVertex v[4] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                           {4, 0, 0.5f, 0xFFFFFFFF, 1, 0},
                           {0, 4, 0.5f, 0xFFFFFFFF, 0, 1},
                           {4, 4, 0.5f, 0xFFFFFFFF, 1, 1}};
  D3DMATRIX world = identity;
  const std::size_t before = gl_->GlDrawCount();
  for (int k = 0; k < 5000; ++k) {
    world._41 = static_cast<float>(8 * (k % 100));
    world._42 = static_cast<float>(8 * (k / 100));
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex));
  }
  EXPECT_TRUE(NearColor(Pixel(2, 2), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(8 * 99 + 2, 8 * 49 + 2), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(8 * 99 + 6, 8 * 49 + 6), 0xFF000000, 0));
  EXPECT_EQ(gl_->GlDrawCount() - before, 1u);
}

// A change between two draws that would otherwise join (new texels, a
// clear, a read) sees the first draw done and leaves the second after it.
TEST_F(GlBatchTest, WorkBetweenDrawsSeesThemInOrder) {
  IDirect3DTexture9* t = MakeTexture(1, 1, [](UINT, UINT) { return 0xFFFF0000u; });
  device_->SetTexture(0, t);
  DrawRect(10, 10, 20, 20, 0xFFFFFFFF);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  *static_cast<DWORD*>(lr.pBits) = 0xFF00FF00;
  t->UnlockRect(0);
  DrawRect(30, 10, 40, 20, 0xFFFFFFFF);
  const D3DRECT r{50, 10, 60, 20};
  device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  DrawRect(55, 10, 70, 20, 0xFFFFFFFF);
  EXPECT_TRUE(NearColor(Pixel(15, 15), 0xFFFF0000, 0));
  EXPECT_TRUE(NearColor(Pixel(35, 15), 0xFF00FF00, 0));
  EXPECT_TRUE(NearColor(Pixel(52, 15), 0xFF0000FF, 0));
  EXPECT_TRUE(NearColor(Pixel(57, 15), 0xFF00FF00, 0));
  device_->SetTexture(0, nullptr);
  t->Release();
}

}  // namespace
