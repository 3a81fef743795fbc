// D3DX texture files: the size rule (power of two, resampled to fill), the
// format rule, file names as Windows resolves them, and failures that leave
// the caller's slot alone.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d3d9_test_device.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using d3d9test::DeviceTest;
using platform::d3d9::BackendIdOf;
using platform::d3d9::NullBackendOf;

// An RGBA pixel as the test writes it.
struct Rgba {
  BYTE r, g, b, a;
};

class TextureFileTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = fs::temp_directory_path() / ("d3dx9_texture_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    DeviceTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A PNG of `w` x `h` with `channels` (1 grey, 3 RGB, 4 RGBA) filled by `at`.
  std::string WritePng(const std::string& name, int w, int h, int channels, Rgba (*at)(int, int)) {
    std::vector<BYTE> pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba p = at(x, y);
        const BYTE all[4] = {p.r, p.g, p.b, p.a};
        pixels.insert(pixels.end(), all, all + channels);
      }
    }
    const std::string path = Path(name);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels), 0);
    return path;
  }

  // A bottom-up BMP written by hand: 24-bit, 32-bit (BI_RGB) or 8-bit with a
  // palette of `palette` entries (B, G, R, 0).
  std::string WriteBmp(const std::string& name, int w, int h, int bits, Rgba (*at)(int, int),
                       const std::vector<Rgba>& palette = {}) {
    const int bpp = bits / 8;
    const int stride = (w * bpp + 3) & ~3;
    const int paletteBytes = static_cast<int>(palette.size()) * 4;
    const int offset = 14 + 40 + paletteBytes;
    std::vector<BYTE> f(offset + stride * h, 0);
    auto put16 = [&](int at16, int v) {
      f[at16] = static_cast<BYTE>(v);
      f[at16 + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](int at32, int v) {
      for (int i = 0; i < 4; ++i) f[at32 + i] = static_cast<BYTE>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<int>(f.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, bits);
    put32(46, static_cast<int>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
      f[54 + i * 4] = palette[i].b;
      f[54 + i * 4 + 1] = palette[i].g;
      f[54 + i * 4 + 2] = palette[i].r;
    }
    for (int y = 0; y < h; ++y) {
      BYTE* row = f.data() + offset + (h - 1 - y) * stride;
      for (int x = 0; x < w; ++x) {
        const Rgba p = at(x, y);
        if (bits == 8) {
          row[x] = p.r;  // the palette index
        } else {
          row[x * bpp] = p.b;
          row[x * bpp + 1] = p.g;
          row[x * bpp + 2] = p.r;
          if (bpp == 4) row[x * bpp + 3] = p.a;
        }
      }
    }
    return WriteBytes(name, f);
  }

  std::string WriteBytes(const std::string& name, const std::vector<BYTE>& bytes) {
    const std::string path = Path(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
  }

  // The way the game loads its texture tables.
  HRESULT LoadLikeTheTables(const std::string& path, IDirect3DTexture9** slot) {
    return D3DXCreateTextureFromFileExA(device_, path.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, slot);
  }

  // Texel (x, y) of level 0 as the backend holds it (A8R8G8B8 / X8R8G8B8).
  DWORD Texel(IDirect3DTexture9* t, UINT x, UINT y) {
    const auto* stored = NullBackendOf(device_)->FindTexture(BackendIdOf(t));
    DWORD v = 0;
    if (stored) std::memcpy(&v, stored->levels[0].data() + (y * stored->desc.width + x) * 4, 4);
    return v;
  }

  fs::path dir_;
};

Rgba Orange(int, int) { return {255, 128, 0, 255}; }
Rgba HalfClear(int, int) { return {10, 20, 30, 128}; }
Rgba Checker(int x, int y) { return ((x + y) % 2) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0}; }
Rgba GreyRamp(int x, int) {
  return {static_cast<BYTE>(x * 60), static_cast<BYTE>(x * 60), static_cast<BYTE>(x * 60), 255};
}
Rgba Index(int x, int) { return {static_cast<BYTE>(x % 2), 0, 0, 255}; }

struct SizeCase {
  int width, height;
  UINT expectWidth, expectHeight;
};

TEST_F(TextureFileTest, DefaultSizesRoundUpToAPowerOfTwo) {
  const SizeCase cases[] = {
      {100, 60, 128, 64}, {256, 256, 256, 256}, {1, 1, 1, 1}, {3, 5, 4, 8}, {513, 2, 1024, 2}};
  for (const SizeCase& c : cases) {
    const std::string path =
        WritePng("size_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png", c.width,
                 c.height, 4, Orange);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(LoadLikeTheTables(path, &t), D3D_OK) << path;
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, c.expectWidth) << path;
    EXPECT_EQ(d.Height, c.expectHeight) << path;
    EXPECT_EQ(t->GetLevelCount(), 1u);
    // Resampled to fill, not padded: the far corner is the image's colour.
    EXPECT_EQ(Texel(t, d.Width - 1, d.Height - 1), 0xFFFF8000u) << path;
    t->Release();
  }
}

TEST_F(TextureFileTest, NonPow2KeepsTheFileSizeAndDefaultMipsMakeTheFullChain) {
  const std::string path = WritePng("wide.png", 100, 60, 4, Orange);
  IDirect3DTexture9* t = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1,
                                         0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                         &info, nullptr, &t),
            D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 100u);
  EXPECT_EQ(d.Height, 60u);
  EXPECT_EQ(info.Width, 100u);
  EXPECT_EQ(info.Height, 60u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  t->Release();

  // The plain form: everything D3DX_DEFAULT, so 128 x 64 with 8 levels.
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 8u);
  t->GetLevelDesc(7, &d);
  EXPECT_EQ(d.Width, 1u);
  EXPECT_EQ(d.Height, 1u);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  t->Release();
}

struct FormatCase {
  const char* name;
  D3DFORMAT expected;
  DWORD texel00;  // level 0, texel (0, 0), as stored
};

TEST_F(TextureFileTest, TheFormatComesFromTheFile) {
  const std::vector<Rgba> palette = {{200, 100, 50, 0}, {1, 2, 3, 0}};
  const std::string files[] = {
      WritePng("rgba.png", 2, 2, 4, HalfClear),         WritePng("rgb.png", 2, 2, 3, HalfClear),
      WriteBmp("rgb24.bmp", 2, 2, 24, HalfClear),       WriteBmp("rgb32.bmp", 2, 2, 32, Checker),
      WriteBmp("palette.bmp", 2, 2, 8, Index, palette), WritePng("grey.png", 4, 1, 1, GreyRamp),
  };
  const FormatCase cases[] = {
      {"RGBA PNG", D3DFMT_A8R8G8B8, 0x800A141Eu},
      {"RGB PNG: alpha reads 1", D3DFMT_X8R8G8B8, 0xFF0A141Eu},
      {"24-bit BMP", D3DFMT_X8R8G8B8, 0xFF0A141Eu},
      {"32-bit BMP without an alpha mask", D3DFMT_X8R8G8B8, 0xFF000000u},
      {"palettised BMP: expanded", D3DFMT_X8R8G8B8, 0xFFC86432u},
      {"greyscale PNG", D3DFMT_L8, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(LoadLikeTheTables(files[i], &t), D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, cases[i].expected);
    if (cases[i].expected != D3DFMT_L8) {
      EXPECT_EQ(Texel(t, 0, 0), cases[i].texel00);
    } else {
      const auto* stored = NullBackendOf(device_)->FindTexture(BackendIdOf(t));
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(stored->levels[0][0], 0);
      EXPECT_EQ(stored->levels[0][3], 180);
    }
    t->Release();
  }
}

TEST_F(TextureFileTest, APowerOfTwoImageKeepsItsTexelsAndBlackStaysOpaque) {
  const std::string path = WritePng("checker.png", 4, 4, 3, Checker);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(LoadLikeTheTables(path, &t), D3D_OK);
  EXPECT_EQ(Texel(t, 0, 0), 0xFF000000u);  // colour key 0: no key
  EXPECT_EQ(Texel(t, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Texel(t, 3, 3), 0xFF000000u);
  t->Release();

  // A key makes exactly that colour transparent (in a format with alpha).
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFF000000, nullptr, nullptr, &t),
            D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texel(t, 0, 0), 0x00000000u);
  EXPECT_EQ(Texel(t, 1, 0), 0xFFFFFFFFu);
  t->Release();
}

TEST_F(TextureFileTest, ANameResolvesAsOnWindows) {
  WritePng("Sub/Image_01.png", 8, 8, 4, Orange);
  const std::string windowsName = Path("SUB") + "\\image_01.PNG";
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(LoadLikeTheTables(windowsName, &t), D3D_OK);
  t->Release();
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(windowsName.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.MipLevels, 1u);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
}

TEST_F(TextureFileTest, AFailedLoadLeavesTheSlotAlone) {
  IDirect3DTexture9* const sentinel = reinterpret_cast<IDirect3DTexture9*>(0x1234);
  const std::string good = WritePng("good.png", 16, 16, 4, Orange);
  std::vector<BYTE> png;
  {
    std::FILE* f = std::fopen(good.c_str(), "rb");
    BYTE buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) png.insert(png.end(), buffer, buffer + n);
    std::fclose(f);
  }
  const std::vector<BYTE> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'};
  const std::string bad[] = {
      Path("missing.png"),
      WriteBytes("text.png", text),
      WriteBytes("truncated.png", std::vector<BYTE>(png.begin(), png.begin() + png.size() / 2)),
      WriteBytes("header_only.bmp", std::vector<BYTE>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}),
      WriteBytes("empty.png", {}),
  };
  for (const std::string& path : bad) {
    IDirect3DTexture9* slot = sentinel;
    EXPECT_TRUE(FAILED(LoadLikeTheTables(path, &slot))) << path;
    EXPECT_EQ(slot, sentinel) << path;
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device_, path.c_str(), &slot))) << path;
    EXPECT_EQ(slot, sentinel) << path;
  }
  // The header alone answers for the image information.
  for (const std::string& path : {bad[0], bad[1], bad[3], bad[4]}) {
    D3DXIMAGE_INFO info{};
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA(path.c_str(), &info))) << path;
  }
  IDirect3DTexture9* slot = sentinel;
  EXPECT_EQ(LoadLikeTheTables(Path("text.png"), &slot), D3DXERR_INVALIDDATA);
  EXPECT_EQ(LoadLikeTheTables(Path("missing.png"), &slot), D3DXERR_INVALIDDATA);
  EXPECT_EQ(slot, sentinel);
}

}  // namespace
