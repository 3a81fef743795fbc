// The data tree's images as D3DX loads them: every file opens, at sizes
// that D3DX keeps (powers of two, so the layouts' texel rectangles stay
// where they are drawn), and the rectangles the game cuts hold something;
// and the whole tree stays small.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "d3d9_test_device.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

bool PowerOfTwo(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

class TreeImages : public d3d9test::DeviceTest {
 protected:
  // The texels of a tree image, A8R8G8B8, top row first.
  std::vector<D3DCOLOR> Texels(const std::string& rel, UINT* w, UINT* h) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device_, fixture::TreePath(rel).c_str(), D3DX_DEFAULT,
                                           D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
              D3D_OK)
        << rel;
    std::vector<D3DCOLOR> out;
    if (!t) return out;
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    *w = d.Width;
    *h = d.Height;
    D3DLOCKED_RECT lr{};
    if (t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (UINT y = 0; y < d.Height; ++y) {
        const auto* row =
            reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch);
        out.insert(out.end(), row, row + d.Width);
      }
      t->UnlockRect(0);
    }
    t->Release();
    return out;
  }

  // How many texels of the rectangle are more than half opaque and lit.
  static int Inked(const std::vector<D3DCOLOR>& px, UINT w, int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y) {
      for (int x = l; x < r; ++x) {
        const D3DCOLOR c = px[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
        if ((c >> 24) > 128 && ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) > 192) ++n;
      }
    }
    return n;
  }
};

TEST_F(TreeImages, EveryImageLoadsAtAPowerOfTwoSize) {
  int count = 0;
  for (const auto& e : fs::recursive_directory_iterator(DATA_TREE_DIR)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".png" && ext != ".bmp") continue;
    ++count;
    SCOPED_TRACE(e.path().string());
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(e.path().c_str(), &info), D3D_OK);
    EXPECT_TRUE(PowerOfTwo(info.Width) && PowerOfTwo(info.Height)) << info.Width << " x " << info.Height;
    EXPECT_EQ(info.ImageFileFormat, ext == ".png" ? D3DXIFF_PNG : D3DXIFF_BMP);
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, e.path().c_str(), &t), D3D_OK);
    if (t) t->Release();
  }
  EXPECT_GE(count, 100);
}

TEST(Tree, StaysWithinTwentyMegabytes) {
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(DATA_TREE_DIR)) {
    if (e.is_regular_file()) bytes += e.file_size();
  }
  EXPECT_LE(bytes, 20u << 20);
}

TEST_F(TreeImages, ImagesHaveTheSizesTheScreensCut) {
  const struct {
    const char* file;
    UINT w, h;
  } sizes[] = {
      {"system/img/ollwindow/ollwindow_001.png", 1, 1},    // stretched over the screen
      {"system/img/ollwindow/ollwindow_002.png", 32, 32},  // the fade's tile, centred at (16, 16)
      {"system/img/ollwindow/ollwindow_003.png", 512, 512},
      {"system/img/ollwindow/ollwindow_004.png", 512, 256},
      {"system/img/Chara/Chara_01.bmp", 512, 512},
      {"system/img/Chara/Chara_11.bmp", 512, 512},
      {"system/img/Title/Title_001.png", 256, 64},
      {"system/img/Title/title_0003.bmp", 512, 256},
      {"system/img/battle/battle_001.png", 512, 64},
      {"system/img/battle/battle_002.png", 256, 64},
      {"system/img/battle/Start.png", 512, 128},
  };
  for (const auto& s : sizes) {
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(fixture::TreePath(s.file).c_str(), &info), D3D_OK) << s.file;
    EXPECT_EQ(info.Width, s.w) << s.file;
    EXPECT_EQ(info.Height, s.h) << s.file;
  }
  // The fade, the dimming layer and the dark panels darken: opaque black.
  UINT w = 0, h = 0;
  const auto fade = Texels("system/img/ollwindow/ollwindow_001.png", &w, &h);
  ASSERT_EQ(fade.size(), 1u);
  EXPECT_EQ(fade[0], 0xFF000000u);
}

TEST_F(TreeImages, TheMenuAtlasHoldsEveryRectangleTheLayoutsCut) {
  UINT w = 0, h = 0;
  const auto px = Texels("system/img/ollwindow/ollwindow_003.png", &w, &h);
  ASSERT_EQ(px.size(), 512u * 512u);
  // Menu items, cursor bar, captions and the menu strip.
  const int rects[][4] = {{192, 384, 336, 416}, {192, 416, 318, 448}, {192, 448, 318, 480},
                          {192, 480, 318, 512}, {0, 336, 152, 340},   {0, 384, 128, 400},
                          {0, 400, 128, 416},   {0, 416, 128, 432},   {0, 432, 128, 448},
                          {0, 480, 192, 512}};
  for (const auto& r : rects) EXPECT_GT(Inked(px, w, r[0], r[1], r[2], r[3]), 20) << r[0] << "," << r[1];
  // The damage digits: ten different glyphs where the digit rows cut them.
  std::set<std::vector<D3DCOLOR>> digits;
  for (int d = 0; d < 10; ++d) {
    const int l = 8 + 24 * d, r = l + 16;  // the narrowest cut, 16 wide
    EXPECT_GT(Inked(px, w, l, 96, r, 120), 10) << "digit " << d;
    std::vector<D3DCOLOR> cut;
    for (int y = 96; y < 120; ++y) cut.insert(cut.end(), px.begin() + y * 512 + l, px.begin() + y * 512 + r);
    digits.insert(cut);
  }
  EXPECT_EQ(digits.size(), 10u);
  // The frames-per-second digits, 32 wide in the rows at 32 and at 64.
  for (int top : {32, 64}) {
    for (int d = 0; d < 10; ++d)
      EXPECT_GT(Inked(px, w, 32 * d, top, 32 * d + 32, top + 32), 10) << top << " " << d;
  }
}

TEST_F(TreeImages, AdditiveImagesAreDarkOrClearOutsideTheirShape) {
  // Shots and effects are drawn additively: a BMP (no alpha) must be black
  // at its edges and a PNG clear there, so that only the shape lights up.
  const char* files[] = {"system/img/Bullet/01_0665.png",  "system/img/Bullet/06_0198.bmp",
                         "system/img/beam2.bmp",           "system/img/effect/effect_0014.bmp",
                         "system/img/effect/Bomb2.png",    "system/img/Magic_01.png",
                         "system/img/effect/m_circle4.png"};
  for (const char* f : files) {
    UINT w = 0, h = 0;
    const auto px = Texels(f, &w, &h);
    ASSERT_FALSE(px.empty()) << f;
    const bool bmp = std::string(f).ends_with(".bmp");
    for (std::size_t i : {std::size_t{0}, std::size_t{w - 1}, px.size() - w, px.size() - 1}) {
      if (bmp) {
        EXPECT_EQ(px[i] & 0xFFFFFFu, 0u) << f;
      } else {
        EXPECT_LT(px[i] >> 24, 8u) << f;
      }
    }
    EXPECT_GT(Inked(px, w, 0, 0, static_cast<int>(w), static_cast<int>(h)), 0) << f;
  }
}

}  // namespace
