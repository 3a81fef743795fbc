// D3DX texture files: the size rule (power of two, resampled to fill), the
// format rule for every kind of file, file names as Windows resolves them,
// and failures that leave the caller's slot alone, damaged and lying files
// among them.
#include <png.h>
#include <stdio.h>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

  // A PNG through libpng, for the colour types and depths stb cannot write:
  // `row(y, bytes)` fills row y as the file stores it.
  struct PngSpec {
    int width, height, colorType, bitDepth;
    std::function<void(int, BYTE*)> row;
    std::vector<png_color> palette = {};
    std::vector<BYTE> trns = {};  // palette alphas
    bool interlaced = false;
    png_color_16 trnsColour = {};  // the transparent colour of grey and RGB images
  };
  std::string WriteLibPng(const std::string& name, const PngSpec& spec) {
    const std::string path = Path(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
      png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.trns.empty()) {
      png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    } else if (spec.trnsColour.red || spec.trnsColour.green || spec.trnsColour.blue || spec.trnsColour.gray) {
      png_set_tRNS(png, info, nullptr, 0, &spec.trnsColour);
    }
    png_write_info(png, info);
    std::vector<BYTE> row(png_get_rowbytes(png, info));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < spec.height; ++y) {
        spec.row(y, row.data());
        png_write_row(png, row.data());
      }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return path;
  }

  // A baseline JPEG of `components` (1 grey, 3 colour) through libjpeg.
  std::string WriteJpeg(const std::string& name, int w, int h, int components, Rgba (*at)(int, int)) {
    const std::string path = Path(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<BYTE> row(static_cast<std::size_t>(w) * components);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba p = at(x, y);
        const BYTE all[3] = {p.r, p.g, p.b};
        std::memcpy(&row[static_cast<std::size_t>(x) * components], all, components);
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
    return path;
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
  // What a file gives, loaded as the tables load it but with `filter`.
  struct Expected {
    UINT width, height;
    D3DFORMAT fileFormat, format;
    D3DXIMAGE_FILEFORMAT kind;
    UINT x, y;
    DWORD texel;  // (x, y) of level 0 as stored; for L8 its byte
    int tolerance;
  };
  void ExpectTexture(const std::string& path, const Expected& e, DWORD filter) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           filter, D3DX_DEFAULT, 0, &info, nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, e.width);
    EXPECT_EQ(d.Height, e.height);
    EXPECT_EQ(d.Format, e.format);
    EXPECT_EQ(info.Format, e.fileFormat);
    EXPECT_EQ(info.ImageFileFormat, e.kind);
    if (e.format == D3DFMT_L8) {
      EXPECT_NEAR(StoredByte(t, e.y * d.Width + e.x), static_cast<int>(e.texel), e.tolerance);
    } else {
      const DWORD got = Texel(t, e.x, e.y);
      for (int shift = 0; shift < 32; shift += 8) {
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((e.texel >> shift) & 0xFF),
                    e.tolerance)
            << std::hex << got;
      }
    }
    t->Release();
    D3DXIMAGE_INFO header{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &header), D3D_OK);
    EXPECT_EQ(header.Format, e.fileFormat);
    EXPECT_EQ(header.Width, info.Width);
  }

  // Byte `i` of level 0 as the backend holds it.
  BYTE StoredByte(IDirect3DTexture9* t, std::size_t i) {
    const auto* stored = NullBackendOf(device_)->FindTexture(BackendIdOf(t));
    return stored && i < stored->levels[0].size() ? stored->levels[0][i] : 0;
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

// PNGs of every colour type and depth, and JPEGs: the texture's size and
// format, the file's format, and the texels, alpha included.
TEST_F(TextureFileTest, EveryKindOfPngAndJpegGivesItsFormatAndTexels) {
  const std::vector<png_color> palette = {{200, 100, 50}, {1, 2, 3}};
  auto indices = [](int, BYTE* row) { row[0] = 0x40; };  // 2-bit indices 1, 0, 0, 0
  auto greyAlpha = [](int, BYTE* row) {
    for (int x = 0; x < 2; ++x) {
      row[2 * x] = 90;
      row[2 * x + 1] = 33;
    }
  };
  auto rgba16 = [](int, BYTE* row) {
    const BYTE px[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0xFF};  // R, G, B, A, each high byte first
    for (int x = 0; x < 2; ++x) std::memcpy(row + 8 * x, px, 8);
  };
  auto grey4 = [](int, BYTE* row) { row[0] = 0x5F; };  // 5, 15
  auto rgb = [](int y, BYTE* row) {
    for (int x = 0; x < 3; ++x) {
      row[3 * x] = static_cast<BYTE>(10 * x);
      row[3 * x + 1] = static_cast<BYTE>(10 * y);
      row[3 * x + 2] = 7;
    }
  };
  PngSpec keyed{3, 3, PNG_COLOR_TYPE_RGB, 8, rgb};
  keyed.trnsColour.red = 10;
  keyed.trnsColour.green = 10;
  keyed.trnsColour.blue = 7;
  PngSpec interlaced{3, 3, PNG_COLOR_TYPE_RGB, 8, rgb};
  interlaced.interlaced = true;
  const struct {
    const char* name;
    std::string path;
    Expected expected;
  } cases[] = {
      {"palette",
       WriteLibPng("p.png", {4, 1, PNG_COLOR_TYPE_PALETTE, 2, indices, palette}),
       {4, 1, D3DFMT_P8, D3DFMT_X8R8G8B8, D3DXIFF_PNG, 0, 0, 0xFF010203u, 0}},
      {"palette with alpha",
       WriteLibPng("pa.png", {4, 1, PNG_COLOR_TYPE_PALETTE, 2, indices, palette, {77, 255}}),
       {4, 1, D3DFMT_P8, D3DFMT_A8R8G8B8, D3DXIFF_PNG, 1, 0, 0x4DC86432u, 0}},
      {"grey with alpha",
       WriteLibPng("ga.png", {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyAlpha}),
       {2, 2, D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DXIFF_PNG, 1, 1, 0x215A5A5Au, 0}},
      {"16-bit RGBA",
       WriteLibPng("rgba16.png", {2, 2, PNG_COLOR_TYPE_RGBA, 16, rgba16}),
       {2, 2, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_PNG, 0, 0, 0x8012569Au, 0}},
      {"4-bit grey",
       WriteLibPng("g4.png", {2, 1, PNG_COLOR_TYPE_GRAY, 4, grey4}),
       {2, 1, D3DFMT_L8, D3DFMT_L8, D3DXIFF_PNG, 1, 0, 0xFF, 0}},
      {"RGB with a transparent colour: opaque",
       WriteLibPng("key.png", keyed),
       {4, 4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_PNG, 1, 1, 0xFF0A0A07u, 0}},
      {"interlaced",
       WriteLibPng("adam7.png", interlaced),
       {4, 4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_PNG, 3, 3, 0xFF141407u, 0}},
      {"colour JPEG",
       WriteJpeg("c.jpg", 100, 60, 3, Orange),
       {128, 64, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_JPG, 127, 63, 0xFFFF8000u, 3}},
      {"grey JPEG",
       WriteJpeg("g.jpg", 5, 3, 1, GreyRamp),
       {8, 4, D3DFMT_L8, D3DFMT_L8, D3DXIFF_JPG, 0, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No filter for the small files, so that texels are the file's own.
    ExpectTexture(c.path, c.expected, c.expected.width > 8 ? D3DX_DEFAULT : D3DX_FILTER_POINT);
  }
}

// Bytes of the small files of the other formats, written by hand.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A TGA header: `type` 2 (true colour), 3 (grey), 10 (RLE true colour).
std::string TgaHeader(int type, unsigned w, unsigned h, int bits) {
  return std::string{0, 0, static_cast<char>(type)} + std::string(9, '\0') + Le16(w) + Le16(h) +
         std::string{static_cast<char>(bits), 0x20};  // rows top to bottom
}

// A Radiance picture of `w` x `h` holding (128, 64, 32, 129) everywhere:
// RGB 1, 0.5, 0.25. Scanlines run-length encoded when `rle`.
std::string Hdr(unsigned w, unsigned h, bool rle) {
  std::string s =
      "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
  const char rgbe[4] = {static_cast<char>(128), 64, 32, static_cast<char>(129)};
  for (unsigned y = 0; y < h; ++y) {
    if (!rle) {
      for (unsigned x = 0; x < w; ++x) s.append(rgbe, 4);
      continue;
    }
    s += std::string{2, 2, static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
    for (int c = 0; c < 4; ++c) {
      // One run of the whole line, or two when it is longer than 127.
      for (unsigned left = w; left > 0;) {
        const unsigned n = std::min(left, 127u);
        s += static_cast<char>(128 + n);
        s += rgbe[c];
        left -= n;
      }
    }
  }
  return s;
}

TEST_F(TextureFileTest, TgaPnmAndRadianceFilesGiveTheirFormatAndTexels) {
  std::string rle = TgaHeader(10, 3, 2, 32);
  rle += std::string{static_cast<char>(0x80 | 4), 30, 20, 10, static_cast<char>(200)};  // 5 of one BGRA
  rle += std::string{0, 1, 2, 3, 4};                                                    // 1 raw
  const struct {
    const char* name;
    std::string bytes;
    Expected expected;
  } cases[] = {
      {"24-bit TGA",
       TgaHeader(2, 2, 1, 24) + "\x01\x02\x03\x04\x05\x06",
       {2, 1, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_TGA, 1, 0, 0xFF060504u, 0}},
      {"grey TGA",
       TgaHeader(3, 2, 1, 8) + "\x10\x20",
       {2, 1, D3DFMT_L8, D3DFMT_L8, D3DXIFF_TGA, 1, 0, 0x20, 0}},
      {"RLE TGA with alpha",
       rle,
       {4, 2, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_TGA, 3, 1, 0x04030201u, 0}},
      {"PPM",
       "P6\n# a comment\n2 1\n255\n\x01\x02\x03\xFA\xFB\xFC",
       {2, 1, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_PPM, 1, 0, 0xFFFAFBFCu, 0}},
      {"PGM",
       std::string("P5 2 2 255 \x00\x40\x80\xC0", 15),
       {2, 2, D3DFMT_L8, D3DFMT_L8, D3DXIFF_PPM, 1, 1, 0xC0, 0}},
      {"PGM of 16-bit samples",
       "P5 2 1 65535\n\x12\x34\xFF\xFF",
       {2, 1, D3DFMT_L8, D3DFMT_L8, D3DXIFF_PPM, 0, 0, 0x12, 0}},
      {"flat Radiance",
       Hdr(3, 2, false),
       {4, 2, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_HDR, 2, 1, 0xFFFFBA88u, 0}},
      {"run-length Radiance",
       Hdr(200, 2, true),
       {256, 2, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_HDR, 255, 1, 0xFFFFBA88u, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTexture(WriteBytes("file.img", Bytes(c.bytes)), c.expected, D3DX_FILTER_POINT);
  }
}

std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A 24-bit BMP header (BITMAPINFOHEADER) of `w` x `h` and nothing behind it.
std::string BmpHeader(unsigned w, unsigned h) {
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(24) +
         std::string(24, '\0');
}

// A JPEG's markers up to its scan, declaring `w` x `h`, and no scan data.
std::string JpegHeader(unsigned w, unsigned h) {
  auto be16 = [](unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
  std::string s = "\xFF\xD8";
  s += "\xFF\xDB" + be16(67) + '\0' + std::string(64, '\1');  // one quantisation table
  s += "\xFF\xC0" + be16(11) + '\x08' + be16(h) + be16(w) + '\x01' + "\x01\x11" + '\0';
  s += "\xFF\xDA" + be16(8) + '\x01' + "\x01" + '\0' + '\0' + '\x3F' + '\0';
  return s;
}

// Files that are damaged or declare far more pixels than they hold: each
// load fails as for any bad file, at once and without allocating for the
// pixels declared. Sizes a file may truly hold (a compressed image) are
// refused only beyond what the device could use.
TEST_F(TextureFileTest, FilesThatLieAboutTheirSizeOrAreDamagedAreRefused) {
  std::string bmp = BmpHeader(10000, 30000);
  bmp.resize(236, '\x7F');
  std::string hdrCut = Hdr(64, 4, true);
  hdrCut.resize(hdrCut.size() - 20);
  std::string hdrEmptyRun = Hdr(64, 4, true);  // a span of no bytes: the line never ends
  hdrEmptyRun[hdrEmptyRun.find("+X 64\n") + 6 + 4] = '\0';
  std::string dht = "\xFF\xD8\xFF\xC4" + std::string{0, 19, 0} + std::string(16, '\xFF');  // 4080 codes
  dht += std::string(64, '\0');
  PngSpec huge{10000, 30000, PNG_COLOR_TYPE_GRAY, 1, [](int, BYTE* row) { std::memset(row, 0, 1250); }};
  const struct {
    const char* name;
    std::string path;
    UINT infoWidth;  // of a sound header (its pixels too many or damaged); 0 when the header fails
  } cases[] = {
      {"a TGA of 20 bytes declaring 10000 x 30000",
       WriteBytes("lie.tga", Bytes(TgaHeader(2, 10000, 30000, 24) + "\x01\x02")), 0},
      {"a run-length TGA of 40 bytes declaring 10000 x 30000",
       WriteBytes("lie_rle.tga", Bytes(TgaHeader(10, 10000, 30000, 24) + std::string(22, '\x7F'))), 0},
      {"a BMP of 236 bytes declaring 10000 x 30000", WriteBytes("lie.bmp", Bytes(bmp)), 0},
      {"a BMP of a height past the integers",
       WriteBytes("minus.bmp", Bytes(BmpHeader(2, 0x80000000u) + "abcdef")), 0},
      {"a PPM declaring 10000 x 30000",
       WriteBytes("lie.ppm", Bytes("P6 10000 30000 255\n" + std::string(200, 'x'))), 0},
      {"a PPM of a width past the integers", WriteBytes("wide.ppm", Bytes("P6 99999999999 1 255\nabc")), 0},
      {"a Radiance picture cut in a run", WriteBytes("cut.hdr", Bytes(hdrCut)), 0},
      {"a Radiance picture with an empty span", WriteBytes("empty.hdr", Bytes(hdrEmptyRun)), 64},
      {"a JPEG whose Huffman table has more codes than symbols", WriteBytes("dht.jpg", Bytes(dht)), 0},
      {"a JPEG declaring 30000 x 30000", WriteBytes("huge.jpg", Bytes(JpegHeader(30000, 30000))), 30000},
      {"a PNG of 10000 x 30000 pixels in 40 kB", WriteLibPng("huge.png", huge), 10000},
  };
  IDirect3DTexture9* const sentinel = reinterpret_cast<IDirect3DTexture9*>(0x1234);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* slot = sentinel;
    EXPECT_EQ(LoadLikeTheTables(c.path, &slot), D3DXERR_INVALIDDATA);
    EXPECT_EQ(slot, sentinel);
    D3DXIMAGE_INFO info{};
    if (c.infoWidth == 0) {
      EXPECT_EQ(D3DXGetImageInfoFromFileA(c.path.c_str(), &info), D3DXERR_INVALIDDATA);
    } else {
      ASSERT_EQ(D3DXGetImageInfoFromFileA(c.path.c_str(), &info), D3D_OK);
      EXPECT_EQ(info.Width, c.infoWidth);
    }
  }
}

}  // namespace
