// ID3DXFont over FreeType: which installed face stands for a Windows face,
// GDI cell heights, real Japanese glyphs, and where the glyph quads of
// DrawText land (read from the null device's log and its atlas texels).
#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "d3d9_test_device.h"
#include "d3d9/gl/gl_backend.h"
#include "d3dx9/font.h"

namespace {

using d3d9test::DeviceTest;
using d3d9test::QuadVertex;
using platform::d3dx9::CharGlyph;

std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

const char* const kPGothic = "ＭＳ Ｐゴシック";
const char* const kAqua = "あくあフォント";

// One sprite quad as drawn: its corners in pixels and its texels.
struct Quad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
  D3DCOLOR color;
  platform::d3d9::ResourceId texture;
};

class D3DXFontTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), S_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    for (ID3DXFont* f : fonts_) f->Release();
    device_->EndScene();
    sprite_->Release();
    DeviceTest::TearDown();
  }
  // A font as the game makes them, the face name given in UTF-8.
  ID3DXFont* Font(INT height, const char* face) {
    ID3DXFont* f = nullptr;
    EXPECT_EQ(D3DXCreateFontA(device_, height, 0, FW_DONTCARE, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Cp932(face).c_str(), &f),
              S_OK);
    fonts_.push_back(f);
    return f;
  }
  CharGlyph Probe(ID3DXFont* f, char32_t c) {
    CharGlyph g;
    EXPECT_TRUE(platform::d3dx9::ProbeChar(f, c, &g));
    return g;
  }
  std::vector<Quad> Quads() const {
    std::vector<Quad> quads;
    for (const auto& d : log_->draws) {
      if (d.fvf != (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)) continue;
      for (UINT q = 0; q + 4 <= d.vertexCount; q += 4) {
        Quad r{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, 0, d.texture0};
        for (UINT i = q; i < q + 4; ++i) {
          const QuadVertex v = d.Vertex<QuadVertex>(i);
          r.x0 = std::min(r.x0, v.x), r.y0 = std::min(r.y0, v.y);
          r.x1 = std::max(r.x1, v.x), r.y1 = std::max(r.y1, v.y);
          r.u0 = std::min(r.u0, v.u), r.v0 = std::min(r.v0, v.v);
          r.u1 = std::max(r.u1, v.u), r.v1 = std::max(r.v1, v.v);
          r.color = v.color;
        }
        quads.push_back(r);
      }
    }
    return quads;
  }
  // The highest alpha among the atlas texels a quad shows.
  int MaxAlphaUnder(const Quad& q) const {
    const auto* tex = platform::d3d9::NullBackendOf(device_)->FindTexture(q.texture);
    if (!tex || tex->levels.empty()) return -1;
    const int w = static_cast<int>(tex->desc.width), h = static_cast<int>(tex->desc.height);
    int best = 0;
    for (int y = static_cast<int>(q.v0 * h); y < static_cast<int>(q.v1 * h); ++y) {
      for (int x = static_cast<int>(q.u0 * w); x < static_cast<int>(q.u1 * w); ++x) {
        best = std::max<int>(best, tex->levels[0][(static_cast<std::size_t>(y) * w + x) * 4 + 3]);
      }
    }
    return best;
  }
  INT Draw(ID3DXFont* f, const char* utf8, RECT r, DWORD format, ID3DXSprite* sprite = nullptr) {
    if (sprite) sprite->Begin(D3DXSPRITE_ALPHABLEND);
    const INT h = f->DrawTextA(sprite, Cp932(utf8).c_str(), -1, &r, format, 0xFFFFFFFF);
    if (sprite) sprite->End();
    return h;
  }

  ID3DXSprite* sprite_ = nullptr;
  std::vector<ID3DXFont*> fonts_;
};

TEST_F(D3DXFontTest, WindowsFacesMapToInstalledFaces) {
  const struct {
    const char* face;
    const char* family;  // null: whatever fontconfig offers for it
  } cases[] = {
      {kPGothic, "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
      {kAqua, "IPAPGothic"},    {"どこにもない書体", "IPAPGothic"},
      {"Arial", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    ID3DXFont* f = Font(24, c.face);
    const std::string family = platform::d3dx9::FaceFamilyOf(f);
    if (c.family) {
      EXPECT_EQ(family, c.family);
    } else {
      EXPECT_FALSE(family.empty());
    }
    // Whatever the face, Japanese text has real glyphs (from the Japanese
    // face when the chosen one lacks them).
    EXPECT_NE(Probe(f, U'あ').index, 0u);
  }
}

TEST_F(D3DXFontTest, HeightIsTheGdiCellHeightAndTheLineAdvance) {
  const struct {
    INT height;
    const char* face;
  } cases[] = {{12, kPGothic}, {32, kAqua}, {24, "Arial"}, {-12, kPGothic}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    ID3DXFont* f = Font(c.height, c.face);
    TEXTMETRICA tm{};
    ASSERT_TRUE(f->GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    if (c.height > 0) {
      // The cell, internal leading included: the em is smaller.
      EXPECT_EQ(tm.tmHeight, c.height);
      EXPECT_GT(tm.tmInternalLeading, 0);
    } else {
      // A negative height is the character height: the cell is taller.
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
      EXPECT_GT(tm.tmHeight, -c.height);
    }
    RECT r = {0, 0, 0, 0};
    EXPECT_EQ(f->DrawTextA(nullptr, "1\n2\n3", -1, &r, DT_CALCRECT, 0), 3 * tm.tmHeight);
  }
}

TEST_F(D3DXFontTest, JapaneseCharactersHaveRealAntiAliasedGlyphs) {
  for (const INT height : {12, 32}) {
    ID3DXFont* f = Font(height, height == 12 ? kPGothic : kAqua);
    for (const char32_t c : {U'あ', U'漢'}) {
      SCOPED_TRACE(testing::Message() << height << " px, U+" << std::hex << static_cast<unsigned>(c));
      const CharGlyph g = Probe(f, c);
      EXPECT_NE(g.index, 0u);  // not the missing-glyph box
      EXPECT_GT(g.width, height / 2);
      EXPECT_GT(g.height, height / 2);
      EXPECT_LE(g.height, height);
      EXPECT_GT(g.maxCoverage, 192);
      EXPECT_TRUE(g.antiAliased);

      // The same glyph as the atlas holds it.
      IDirect3DTexture9* page = nullptr;
      RECT box{};
      POINT cell{};
      ASSERT_EQ(f->GetGlyphData(g.index, &page, &box, &cell), S_OK);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(box.right - box.left, g.width);
      EXPECT_EQ(box.bottom - box.top, g.height);
      EXPECT_EQ(cell.x, g.advance);
      page->Release();
    }
  }
}

TEST_F(D3DXFontTest, LinesStartAtTheRectangleOneCellApartThroughTheSpriteTransform) {
  ID3DXFont* f = Font(12, kPGothic);
  const int advance = Probe(f, U'あ').advance;
  ASSERT_GT(advance, 0);
  D3DXMATRIX lowered;
  static_cast<D3DMATRIX&>(lowered) = d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 85, 0, 1);
  const struct {
    const char* name;
    ID3DXSprite* sprite;
    float dy;  // the sprite transform's move
  } cases[] = {{"shared sprite", sprite_, 85.0f}, {"own sprite", nullptr, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_->Clear();
    if (c.sprite) {
      c.sprite->Begin(D3DXSPRITE_ALPHABLEND);
      c.sprite->SetTransform(&lowered);
    }
    // A zero-width rectangle, as the game's: no wrapping, nothing clipped.
    RECT r = {15, 448, 15, 448};
    EXPECT_EQ(f->DrawTextA(c.sprite, Cp932("ああ漢\nあ").c_str(), -1, &r, DT_NOCLIP, 0xFFFF00FF), 24);
    if (c.sprite) c.sprite->End();

    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 4u);
    const float top = 448.0f + c.dy;
    EXPECT_GE(q[0].x0, 15.0f);
    EXPECT_LT(q[0].x0, 15.0f + 3);
    EXPECT_GE(q[0].y0, top);
    EXPECT_LE(q[2].y1, top + 12 + 1);
    // One line: the same glyph one advance further on, on the same row.
    EXPECT_EQ(q[1].x0 - q[0].x0, advance);
    EXPECT_EQ(q[1].y0, q[0].y0);
    // The next line: one cell height lower, back at the left.
    EXPECT_EQ(q[3].x0, q[0].x0);
    EXPECT_EQ(q[3].y0 - q[0].y0, 12.0f);
    for (const Quad& quad : q) {
      EXPECT_EQ(quad.color, 0xFFFF00FFu);
      // Glyph pixels in whole texels, one texel per pixel.
      EXPECT_EQ(quad.x0, static_cast<float>(static_cast<int>(quad.x0)));
      EXPECT_GT(MaxAlphaUnder(quad), 128);
    }
  }
}

TEST_F(D3DXFontTest, FormatFlagsPlaceWrapAndClipTheText) {
  ID3DXFont* f = Font(12, kPGothic);
  const int a = Probe(f, U'a').advance, b = Probe(f, U'b').advance, space = Probe(f, U' ').advance;
  const int kana = Probe(f, U'あ').advance;
  const LONG abWidth = a + b;

  // What DrawText returns: the text height, or with DT_VCENTER / DT_BOTTOM
  // the offset of the text's bottom from the rectangle's top.
  const struct {
    const char* text;
    RECT rect;
    DWORD format;
    INT height;
  } heights[] = {
      {"ab ab", {0, 0, abWidth + space / 2, 100}, DT_NOCLIP, 12},
      {"ab ab", {0, 0, abWidth + space / 2, 100}, DT_WORDBREAK | DT_NOCLIP, 24},
      {"ab ab\nab", {0, 0, abWidth, 100}, DT_WORDBREAK, 36},
      {"あああ", {0, 0, 2 * kana, 100}, DT_WORDBREAK, 24},
      {"ab\nab", {0, 0, 200, 100}, DT_SINGLELINE, 12},
      {"ab\r\nab\n", {0, 0, 200, 100}, 0, 24},
      {"ab", {0, 0, 200, 100}, DT_SINGLELINE | DT_VCENTER, (100 - 12) / 2 + 12},
      {"ab", {0, 0, 200, 100}, DT_SINGLELINE | DT_BOTTOM, 100},
      {"", {0, 0, 200, 100}, 0, 0},
  };
  for (const auto& c : heights) {
    SCOPED_TRACE(testing::Message() << c.text << " format " << std::hex << c.format);
    EXPECT_EQ(Draw(f, c.text, c.rect, c.format, sprite_), c.height);
  }

  // Measuring: the width of the line, nothing drawn.
  log_->Clear();
  RECT measure = {10, 20, 10, 20};
  EXPECT_EQ(f->DrawTextA(nullptr, "ab", -1, &measure, DT_CALCRECT, 0), 12);
  EXPECT_EQ(measure.right, 10 + abWidth);
  EXPECT_EQ(measure.bottom, 32);
  EXPECT_TRUE(Quads().empty());

  // Alignment within the rectangle.
  const struct {
    DWORD format;
    float left;  // where the pen starts
  } aligned[] = {{DT_LEFT, 100.0f}, {DT_RIGHT, 300.0f - abWidth}, {DT_CENTER, 100.0f + (200 - abWidth) / 2}};
  const std::vector<Quad> reference = [&] {
    log_->Clear();
    Draw(f, "ab", {100, 0, 300, 50}, DT_LEFT, sprite_);
    return Quads();
  }();
  ASSERT_EQ(reference.size(), 2u);
  for (const auto& c : aligned) {
    SCOPED_TRACE(c.format);
    log_->Clear();
    Draw(f, "ab", {100, 0, 300, 50}, c.format, sprite_);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x0 - reference[0].x0, c.left - 100.0f);
  }

  // Wrapped lines start at the left again; the space at the break is dropped.
  log_->Clear();
  Draw(f, "ab ab", {0, 0, abWidth + space / 2, 100}, DT_WORDBREAK, sprite_);
  const std::vector<Quad> wrapped = Quads();
  ASSERT_EQ(wrapped.size(), 4u);
  EXPECT_EQ(wrapped[2].x0, wrapped[0].x0);
  EXPECT_EQ(wrapped[2].y0 - wrapped[0].y0, 12.0f);

  // Without DT_NOCLIP a glyph is cut at the rectangle, texels with it.
  log_->Clear();
  Draw(f, "b", {0, 0, 200, 6}, 0, sprite_);
  const std::vector<Quad> cut = Quads();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_LE(cut[0].y1, 6.0f);
  log_->Clear();
  Draw(f, "b", {0, 0, 200, 6}, DT_NOCLIP, sprite_);
  const std::vector<Quad> whole = Quads();
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_GT(whole[0].y1, 6.0f);
  EXPECT_FLOAT_EQ((cut[0].v1 - cut[0].v0) / (whole[0].v1 - whole[0].v0),
                  (cut[0].y1 - cut[0].y0) / (whole[0].y1 - whole[0].y0));
}

}  // namespace

namespace {

// Real pixels: Japanese text drawn with the game's two font sizes on the
// OpenGL device shows glyph pixels in the text colour where the lines are,
// and nothing elsewhere.
TEST(D3DXFontGlTest, JapaneseTextDrawsGlyphPixels) {
  platform::Switches s;
  s.device = platform::DeviceKind::OpenGL;
  platform::SetSwitchesForTest(s);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
    d3d->Release();
    platform::SetSwitchesForTest(platform::Switches());
    GTEST_SKIP() << "no OpenGL context";
  }
  platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(device);
  ASSERT_NE(gl, nullptr);

  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(device, &sprite), S_OK);
  ID3DXFont* fonts[2] = {};
  const INT heights[2] = {12, 32};
  const LONG tops[2] = {20, 100};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(D3DXCreateFontA(device, heights[i], 0, FW_DONTCARE, 1, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              Cp932(i == 0 ? kPGothic : kAqua).c_str(), &fonts[i]),
              S_OK);
  }
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  sprite->Begin(D3DXSPRITE_ALPHABLEND);
  const std::string text = Cp932("漢字とかなのテスト");
  for (int i = 0; i < 2; ++i) {
    RECT r = {10, tops[i], 10, tops[i]};
    EXPECT_EQ(fonts[i]->DrawTextA(sprite, text.c_str(), -1, &r, DT_NOCLIP, 0xFFFF0000), heights[i]);
  }
  sprite->End();
  device->EndScene();

  std::vector<D3DCOLOR> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(gl->ReadPixels(gl->BackBuffer(), &pixels, &w, &h));
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  // Lit pixels per band of rows: red only (the text colour), inside the
  // lines' cells.
  const auto lit = [&](LONG top, LONG bottom, LONG right) {
    int n = 0;
    for (LONG y = top; y < bottom; ++y) {
      for (LONG x = 0; x < right; ++x) {
        const D3DCOLOR c = pixels[static_cast<std::size_t>(y) * w + x];
        if ((c & 0x00FF0000) > 0x00400000) ++n;
        EXPECT_EQ(c & 0x0000FFFF, 0u) << "pixel " << x << ", " << y;
      }
    }
    return n;
  };
  const int small = lit(20, 32, 400), large = lit(100, 132, 800);
  EXPECT_GT(small, 9 * 12);  // nine glyphs of a dozen or more pixels each
  EXPECT_GT(large, 4 * small);
  EXPECT_EQ(lit(32, 100, 800), 0);
  EXPECT_EQ(lit(140, 600, 800), 0);

  for (ID3DXFont* f : fonts) f->Release();
  sprite->Release();
  device->Release();
  d3d->Release();
  platform::SetSwitchesForTest(platform::Switches());
}

}  // namespace
