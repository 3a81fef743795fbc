// The OpenGL device's targets and buffers, read back as pixels: clears
// limited to the viewport, the viewport a new render target brings, the
// half-pixel rule of pre-transformed copies, every draw path, texture
// formats and addressing, the PNG frame switch and presenting to a window.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_test_device.h"
#include "win32/frame.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

using gltest::GlDeviceTest;
using gltest::NearColor;
using gltest::RhwVertex;

// ---------------------------------------------------------------- targets and clears

TEST_F(GlDeviceTest, ClearTouchesOnlyTheViewport) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
  const D3DVIEWPORT9 vp{100, 50, 200, 100, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  UINT w = 0;
  const std::vector<D3DCOLOR> p = Read(backBuffer_, &w);
  auto at = [&](UINT x, UINT y) { return p[y * w + x] & 0xFFFFFF; };
  // The viewport's origin is its top-left corner.
  EXPECT_EQ(at(100, 50), 0xFF0000u);
  EXPECT_EQ(at(299, 149), 0xFF0000u);
  EXPECT_EQ(at(99, 50), 0x0000FFu);
  EXPECT_EQ(at(100, 49), 0x0000FFu);
  EXPECT_EQ(at(300, 149), 0x0000FFu);
  EXPECT_EQ(at(299, 150), 0x0000FFu);
  EXPECT_EQ(at(0, 599), 0x0000FFu);
}

TEST_F(GlDeviceTest, SetRenderTargetResetsTheViewportToTheWholeTarget) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(1024, 1024, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                               nullptr),
            D3D_OK);

  // The off-screen pass: a new target, then the 800 x 600 corner.
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3D_OK);
  const D3DVIEWPORT9 vp{0, 0, 800, 600, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(NearColor(Pixel(surface, 799, 599), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(surface, 800, 599), 0xFF00FF00, 0));
  EXPECT_TRUE(NearColor(Pixel(surface, 1023, 1023), 0xFF00FF00, 0));

  // Back on the back buffer, the viewport is all of it again.
  ASSERT_EQ(device_->SetRenderTarget(0, backBuffer_), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(NearColor(Pixel(0, 0), 0xFFFF0000, 0));
  EXPECT_TRUE(NearColor(Pixel(799, 599), 0xFFFF0000, 0));

  // And setting the off-screen target again covers all 1024 x 1024.
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(NearColor(Pixel(surface, 1023, 1023), 0xFF0000FF, 0));

  device_->SetRenderTarget(0, backBuffer_);
  surface->Release();
  target->Release();
  depth->Release();
}

// ---------------------------------------------------------------- half pixel

// A 1-texel checkerboard with two markers that show orientation.
D3DCOLOR Checker(UINT x, UINT y) {
  if (x == 0 && y == 0) return 0xFFFF0000;
  if (x == 5 && y == 2) return 0xFF00FF00;
  return ((x ^ y) & 1) ? 0xFFFFFFFF : 0xFF000000;
}

void DrawCopyQuad(IDirect3DDevice9* device) {
  // The game's copy quad: 1024 pixels, UVs shifted by half a texel.
  struct CopyVertex {
    float x, y, z, rhw, u, v;
  };
  const float e = 1.0f / 2048.0f;
  const CopyVertex quad[4] = {{0, 0, 0.1f, 1.0f, 0 + e, 0 + e},
                              {1024, 0, 0.1f, 1.0f, 1 + e, 0 + e},
                              {1024, 1024, 0.1f, 1.0f, 1 + e, 1 + e},
                              {0, 1024, 0.1f, 1.0f, 0 + e, 1 + e}};
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(CopyVertex)), D3D_OK);
}

TEST_F(GlDeviceTest, PreTransformedCopyQuadCopiesTexelsOneToOne) {
  IDirect3DTexture9* source = MakeTexture(1024, 1024, Checker);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
    device_->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s), D3DTEXF_LINEAR);

  // Texture -> render target -> back buffer, both with bilinear sampling.
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  device_->SetTexture(0, source);
  DrawCopyQuad(device_);
  ASSERT_EQ(device_->SetRenderTarget(0, backBuffer_), D3D_OK);
  device_->SetTexture(0, target);
  DrawCopyQuad(device_);
  device_->SetTexture(0, nullptr);

  UINT w = 0, h = 0;
  const std::vector<D3DCOLOR> p = Read(backBuffer_, &w, &h);
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  int wrong = 0;
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) {
      if ((p[y * w + x] & 0xFFFFFF) != (Checker(x, y) & 0xFFFFFF) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << p[y * w + x];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  surface->Release();
  target->Release();
  source->Release();
}

// ---------------------------------------------------------------- draw paths

// The same 16 x 16 quad at (32, 32), sent every way the device takes vertices.
TEST_F(GlDeviceTest, EveryDrawPathDrawsTheSameQuad) {
  const D3DCOLOR c = 0xFF336699;
  auto v = [c](float x, float y) { return RhwVertex{x - 0.5f, y - 0.5f, 0.5f, 1.0f, c, 0.0f, 0.0f}; };
  const RhwVertex strip[4] = {v(32, 32), v(48, 32), v(32, 48), v(48, 48)};
  const RhwVertex fan[4] = {v(32, 32), v(48, 32), v(48, 48), v(32, 48)};
  const RhwVertex list[6] = {v(32, 32), v(48, 32), v(32, 48), v(48, 32), v(48, 48), v(32, 48)};
  const WORD listIndices[6] = {0, 1, 2, 1, 3, 2};
  const DWORD wideIndices[6] = {0, 1, 2, 1, 3, 2};

  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(
      device_->CreateVertexBuffer(sizeof(RhwVertex) * 8, 0, gltest::kRhwFvf, D3DPOOL_MANAGED, &vb, nullptr),
      D3D_OK);
  void* bytes = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
  auto* vv = static_cast<RhwVertex*>(bytes);
  for (int i = 0; i < 4; ++i) vv[i] = v(0, 0);  // never drawn: the draws start past them
  for (int i = 0; i < 4; ++i) vv[4 + i] = strip[i];
  vb->Unlock();
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(
      device_->CreateIndexBuffer(sizeof listIndices + 4, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
      D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
  auto* iv = static_cast<WORD*>(bytes);
  iv[0] = iv[1] = 7;
  for (int i = 0; i < 6; ++i) iv[2 + i] = listIndices[i];
  ib->Unlock();

  const char* paths[] = {"strip UP",        "fan UP",        "list UP",        "indexed UP",
                         "wide indexed UP", "vertex buffer", "indexed buffers"};
  for (int path = 0; path < 7; ++path) {
    SCOPED_TRACE(paths[path]);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->SetFVF(gltest::kRhwFvf);
    switch (path) {
      case 0:
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(RhwVertex));
        break;
      case 1:
        device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(RhwVertex));
        break;
      case 2:
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(RhwVertex));
        break;
      case 3:
        device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, listIndices, D3DFMT_INDEX16, strip,
                                        sizeof(RhwVertex));
        break;
      case 4:
        device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, wideIndices, D3DFMT_INDEX32, strip,
                                        sizeof(RhwVertex));
        break;
      case 5:
        device_->SetStreamSource(0, vb, 0, sizeof(RhwVertex));
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
        break;
      case 6:
        device_->SetStreamSource(0, vb, 0, sizeof(RhwVertex));
        device_->SetIndices(ib);
        EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 2, 2), D3D_OK);
        break;
    }
    UINT w = 0;
    const std::vector<D3DCOLOR> p = Read(backBuffer_, &w);
    EXPECT_TRUE(NearColor(p[32 * w + 32], c, 0));
    EXPECT_TRUE(NearColor(p[47 * w + 47], c, 0));
    EXPECT_TRUE(NearColor(p[47 * w + 32], c, 0));
    EXPECT_TRUE(NearColor(p[31 * w + 32], 0xFF000000, 0));
    EXPECT_TRUE(NearColor(p[32 * w + 48], 0xFF000000, 0));
    EXPECT_TRUE(NearColor(p[48 * w + 40], 0xFF000000, 0));
  }
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

TEST_F(GlDeviceTest, PointsAndLinesLandOnTheirPixels) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->SetFVF(gltest::kRhwFvf);
  const RhwVertex point{10.0f, 20.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
  const RhwVertex line[2] = {{100.0f, 40.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
                             {200.0f, 40.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(RhwVertex)), D3D_OK);
  EXPECT_TRUE(NearColor(Pixel(10, 20), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(11, 20), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(10, 21), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(150, 40), 0xFFFFFFFF, 0));
  EXPECT_TRUE(NearColor(Pixel(150, 41), 0xFF000000, 0));
  EXPECT_TRUE(NearColor(Pixel(150, 39), 0xFF000000, 0));
}

// ---------------------------------------------------------------- textures

struct FormatCase {
  const char* name;
  D3DFORMAT format;
  UINT bytes;
  DWORD texel;        // as it lies in memory (little-endian)
  D3DCOLOR expected;  // what sampling reads, as D3DCOLOR
};

TEST_F(GlDeviceTest, TextureFormatsReadAsDirect3DReadsThem) {
  const FormatCase cases[] = {
      {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0x80336699, 0x80336699},
      {"X8R8G8B8 alpha reads 1", D3DFMT_X8R8G8B8, 4, 0x00336699, 0xFF336699},
      {"L8", D3DFMT_L8, 1, 0x40, 0xFF404040},
      {"A8", D3DFMT_A8, 1, 0x40, 0x40000000},
      {"R5G6B5", D3DFMT_R5G6B5, 2, (31u << 11) | (0u << 5) | 16u, 0xFFFF0084},
      {"A1R5G5B5", D3DFMT_A1R5G5B5, 2, (0u << 15) | (31u << 10) | (16u << 5) | 0u, 0x00FF8400},
      {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, 0x8F30, 0x88FF3300},
  };
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  rt->GetSurfaceLevel(0, &surface);
  device_->SetRenderTarget(0, surface);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * c.bytes, &c.texel, c.bytes);
    t->UnlockRect(0);
    device_->SetTexture(0, t);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    DrawRect(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_TRUE(NearColor(Pixel(surface, 8, 8), c.expected, 2));
    device_->SetTexture(0, nullptr);
    t->Release();
  }
  device_->SetRenderTarget(0, backBuffer_);
  surface->Release();
  rt->Release();
}

TEST_F(GlDeviceTest, EachMipLevelHoldsItsOwnTexels) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  for (UINT level = 0; level < 2; ++level) {
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
    const UINT n = 8 >> level;
    for (UINT y = 0; y < n; ++y)
      for (UINT x = 0; x < n; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] =
            level ? 0xFF00FF00 : 0xFFFF0000;
    t->UnlockRect(level);
  }
  device_->SetTexture(0, t);
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  DrawRect(0, 0, 8, 8, 0xFFFFFFFF);    // 1:1 -> level 0
  DrawRect(20, 0, 24, 4, 0xFFFFFFFF);  // half size -> level 1
  EXPECT_TRUE(NearColor(Pixel(4, 4), 0xFFFF0000, 0));
  EXPECT_TRUE(NearColor(Pixel(22, 2), 0xFF00FF00, 0));
  device_->SetTexture(0, nullptr);
  t->Release();
}

struct AddressCase {
  const char* name;
  DWORD mode;  // 0: the default
  D3DCOLOR pixels[4];
};

// Texels red, green; pixel x samples u = (x + 0.5) / 2 at its centre.
TEST_F(GlDeviceTest, AddressModesRepeatClampMirrorAndBorder) {
  const D3DCOLOR R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
  const AddressCase cases[] = {
      {"default is wrap", 0, {R, G, R, G}},         {"wrap", D3DTADDRESS_WRAP, {R, G, R, G}},
      {"clamp", D3DTADDRESS_CLAMP, {R, G, G, G}},   {"mirror", D3DTADDRESS_MIRROR, {R, G, G, R}},
      {"border", D3DTADDRESS_BORDER, {R, G, B, B}},
  };
  IDirect3DTexture9* t = MakeTexture(2, 1, [&](UINT x, UINT) { return x ? G : R; });
  device_->SetTexture(0, t);
  device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, B);
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode) {
      device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
      device_->SetSamplerState(0, D3DSAMP_ADDRESSV, c.mode);
    }
    // u = (x + 0.5) / 2 at pixel centre x.
    const RhwVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.25f},
                            {7.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 4.0f, 0.25f},
                            {-0.5f, 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.25f},
                            {7.5f, 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 4.0f, 0.25f}};
    device_->SetFVF(gltest::kRhwFvf);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex));
    UINT w = 0;
    const std::vector<D3DCOLOR> p = Read(backBuffer_, &w);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(NearColor(p[i], c.pixels[i], 0)) << "pixel " << i;
    }
  }
  device_->SetTexture(0, nullptr);
  t->Release();
}

// ---------------------------------------------------------------- read-back

// The bytes of pixel (x, y) of a locked 32-bit surface: B, G, R, A/X.
DWORD LockedPixel(const D3DLOCKED_RECT& lr, UINT x, UINT y) {
  DWORD v = 0;
  std::memcpy(&v, static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
  return v;
}

TEST_F(GlDeviceTest, GetRenderTargetDataCopiesWhatWasDrawn) {
  DrawRect(10, 20, 30, 40, 0xFFFF8000);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(
      device_->CreateOffscreenPlainSurface(800, 600, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
      D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(backBuffer_, copy), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_GE(lr.Pitch, 800 * 4);
  EXPECT_EQ(LockedPixel(lr, 10, 20) & 0xFFFFFF, 0xFF8000u);  // top row first
  EXPECT_EQ(LockedPixel(lr, 29, 39) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(LockedPixel(lr, 30, 20) & 0xFFFFFF, 0u);
  EXPECT_EQ(LockedPixel(lr, 10, 40) & 0xFFFFFF, 0u);
  copy->UnlockRect();

  // A level of a render-target texture into a system-memory texture, alpha
  // included.
  IDirect3DTexture9* target = nullptr;
  IDirect3DTexture9* sys = nullptr;
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* sysLevel = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  target->GetSurfaceLevel(0, &level);
  sys->GetSurfaceLevel(0, &sysLevel);
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80112233, 1.0f, 0);
  device_->SetRenderTarget(0, backBuffer_);
  ASSERT_EQ(device_->GetRenderTargetData(level, sysLevel), D3D_OK);
  ASSERT_EQ(sys->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(LockedPixel(lr, 63, 31), 0x80112233u);
  sys->UnlockRect(0);

  // Only into system memory of the same size and format, only from a
  // render target.
  IDirect3DSurface9* small = nullptr;
  IDirect3DSurface9* otherFormat = nullptr;
  IDirect3DSurface9* defaultPool = nullptr;
  device_->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr);
  device_->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &otherFormat, nullptr);
  device_->CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &defaultPool, nullptr);
  EXPECT_EQ(device_->GetRenderTargetData(level, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderTargetData(level, otherFormat), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderTargetData(level, defaultPool), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderTargetData(sysLevel, level), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderTargetData(level, nullptr), D3DERR_INVALIDCALL);
  for (IDirect3DSurface9* s : {small, otherFormat, defaultPool, sysLevel, level, copy}) s->Release();
  sys->Release();
  target->Release();
}

TEST_F(GlDeviceTest, LockableBackBufferLocksWhatWasDrawn) {
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters(64, 32);
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  const D3DRECT green{8, 4, 16, 12};
  device->Clear(1, &green, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);

  D3DLOCKED_RECT lr{};
  const RECT part{8, 4, 20, 10};
  ASSERT_EQ(back->LockRect(&lr, &part, D3DLOCK_READONLY), D3D_OK);
  EXPECT_GE(lr.Pitch, 64 * 4);
  EXPECT_EQ(LockedPixel(lr, 0, 0) & 0xFFFFFF, 0x00FF00u);  // pBits is the rectangle's corner
  EXPECT_EQ(LockedPixel(lr, 7, 5) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(LockedPixel(lr, 8, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(back->UnlockRect(), D3D_OK);

  // What is written while locked is in the back buffer after the unlock.
  ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
  const DWORD red = 0xFFFF0000;
  std::memcpy(static_cast<BYTE*>(lr.pBits) + 2 * lr.Pitch + 3 * 4, &red, 4);
  EXPECT_EQ(back->UnlockRect(), D3D_OK);
  std::vector<D3DCOLOR> pixels;
  UINT w = 0, h = 0;
  platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(device);
  ASSERT_TRUE(gl && gl->ReadPixels(platform::d3d9::TargetOf(back), &pixels, &w, &h));
  EXPECT_EQ(pixels[2 * w + 3] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[5 * w + 9] & 0xFFFFFF, 0x00FF00u);
  back->Release();
  device->Release();
}

// ---------------------------------------------------------------- present and frames

TEST_F(GlDeviceTest, ShotSwitchWritesTheListedFrameAsPng) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "wingfall_gl_shot_test";
  std::filesystem::remove_all(dir);
  platform::ResetMessagesForTest();
  const std::uint32_t frame = platform::FrameNumber();
  platform::Switches s = platform::GetSwitches();
  s.shotDirectory = dir.string();
  s.shotFrames = {frame + 1, frame};
  platform::SetSwitchesForTest(s);

  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0);
  DrawRect(10, 20, 11, 21, 0xFFFFFFFF);
  device_->EndScene();
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  device_->BeginScene();

  const std::string path = (dir / ("frame_" + std::to_string(frame) + ".png")).string();
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(png, nullptr) << path;
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  auto rgb = [&](int x, int y) {
    const unsigned char* p = png + (y * w + x) * 3;
    return (static_cast<unsigned>(p[0]) << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(rgb(0, 0), 0x204080u);
  EXPECT_EQ(rgb(10, 20), 0xFFFFFFu);  // top row first
  EXPECT_EQ(rgb(10, 579), 0x204080u);
  stbi_image_free(png);
  // Frames not listed write nothing.
  EXPECT_FALSE(std::filesystem::exists(dir / ("frame_" + std::to_string(frame + 2) + ".png")));
  std::filesystem::remove_all(dir);
}

TEST(GlDevice, ReportsTheDesktopModeInX8R8G8B8) {
  platform::Switches s;
  s.device = platform::DeviceKind::OpenGL;
  platform::SetSwitchesForTest(s);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    EXPECT_EQ(mode.Width, static_cast<UINT>(desktop.w));
    EXPECT_EQ(mode.Height, static_cast<UINT>(desktop.h));
  }
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  d3d->Release();
  platform::SetSwitchesForTest(platform::Switches());
}

// The game's order: the window goes (WM_DESTROY) before the device is released.
// An OpenGL device on a shown window whose client area is 800 x 600, its
// back buffer sized from it; false (nothing left made) without a context.
bool WindowDevice(HWND* hwnd, IDirect3D9** d3d, IDirect3DDevice9** device, D3DPRESENT_PARAMETERS* pp) {
  platform::Switches s;
  s.device = platform::DeviceKind::OpenGL;
  platform::SetSwitchesForTest(s);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "GlDeviceTestWindow";
  RegisterClassA(&wc);
  RECT r{0, 0, 800, 600};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  *hwnd = CreateWindowExA(0, "GlDeviceTestWindow", "gl", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(*hwnd, nullptr);
  ShowWindow(*hwnd, SW_SHOW);
  *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  *pp = d3d9test::WindowlessParameters(0, 0);
  pp->hDeviceWindow = *hwnd;
  if (FAILED((*d3d)->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, *hwnd,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, pp, device))) {
    DestroyWindow(*hwnd);
    (*d3d)->Release();
    platform::SetSwitchesForTest(platform::Switches());
    return false;
  }
  return true;
}

// A frame that is one clear goes to the window as a clear of it; one with
// anything drawn, as a copy. Both show what the back buffer holds.
TEST(GlDevice, PresentShowsTheBackBufferInItsWindow) {
  HWND hwnd = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
  if (!WindowDevice(&hwnd, &d3d, &device, &pp)) GTEST_SKIP() << "no OpenGL context can be made here";
  platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(device);
  std::vector<D3DCOLOR> shown;
  UINT w = 0, h = 0;
  auto at = [&](UINT x, UINT y) { return y * w + x < shown.size() ? shown[y * w + x] : 0xDEADBEEF; };

  const std::size_t copies = gl->PresentCopyCount();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(gl->ReadWindow(&shown, &w, &h));
  EXPECT_EQ(w, 800u);
  EXPECT_TRUE(NearColor(at(0, 0), 0xFF102030, 0));
  EXPECT_TRUE(NearColor(at(799, 599), 0xFF102030, 0));
  EXPECT_EQ(gl->PresentCopyCount(), copies);

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(gltest::kRhwFvf);
  const RhwVertex v[4] = {{9.5f, 19.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                          {29.5f, 19.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                          {9.5f, 39.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                          {29.5f, 39.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex));
  device->EndScene();
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(gl->ReadWindow(&shown, &w, &h));
  EXPECT_TRUE(NearColor(at(10, 20), 0xFFFFFFFF, 0));  // top row first
  EXPECT_TRUE(NearColor(at(10, 45), 0xFF102030, 0));
  EXPECT_EQ(gl->PresentCopyCount(), copies + 1);

  // A partial clear leaves the drawing: copied again.
  const D3DRECT part{0, 0, 5, 5};
  device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(gl->ReadWindow(&shown, &w, &h));
  EXPECT_TRUE(NearColor(at(2, 2), 0xFF0000FF, 0));
  EXPECT_TRUE(NearColor(at(10, 20), 0xFFFFFFFF, 0));
  EXPECT_EQ(gl->PresentCopyCount(), copies + 2);
  device->Release();
  DestroyWindow(hwnd);
  d3d->Release();
  platform::SetSwitchesForTest(platform::Switches());
}

TEST(GlDevice, PresentsToItsWindowAndOutlivesIt) {
  HWND hwnd = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
  if (!WindowDevice(&hwnd, &d3d, &device, &pp)) GTEST_SKIP() << "no OpenGL context can be made here";
  // The back buffer took the client area's size.
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferHeight, 600u);
  for (int i = 0; i < 3; ++i) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  // Resized, the window still gets every frame (stretched).
  MoveWindow(hwnd, 0, 0, 500, 400, TRUE);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  DestroyWindow(hwnd);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(gltest::NearColor(
      [&] {
        std::vector<D3DCOLOR> p;
        UINT w = 0, h = 0;
        platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(device);
        gl->ReadPixels(gl->BackBuffer(), &p, &w, &h);
        return p.empty() ? 0u : p[0];
      }(),
      0xFF102030, 0));
  device->Release();
  d3d->Release();
  platform::SetSwitchesForTest(platform::Switches());
}

}  // namespace
