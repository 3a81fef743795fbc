// ID3DXFont over FreeType. The face comes from fontconfig (font_face.cpp);
// characters it lacks come from the Japanese face. Sizes follow GDI: a
// positive height is the cell height (the face's Windows ascent plus
// descent), a negative one the em height. Glyphs are rasterised anti-aliased
// into atlas textures (A8R8G8B8, white with the coverage in alpha) made on
// the device, and drawn as quads through the caller's ID3DXSprite, so text
// takes the sprite's transform and blend; with no sprite the font uses one
// of its own. Layout is DrawText's: left/top at the rectangle, a line per
// line break, wrapping only with DT_WORDBREAK, the cell height per line.
#include "d3dx9/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <unordered_map>

#include "common/com.h"
#include "common/text.h"
#include "d3d9/resource.h"
#include "d3d9/state.h"

namespace platform::d3dx9 {
namespace {

constexpr std::size_t kKeptDraws = 4096;
// GDI's default when no height is asked for.
constexpr INT kDefaultHeight = 16;
// Beyond any screen; keeps the layout arithmetic in range.
constexpr INT kLargestHeight = 4096;
// Atlas pages per font before the atlas starts over.
constexpr std::size_t kMaxPages = 32;
// Space kept clear around each glyph, so that filtering at its edge reads
// nothing of its neighbours.
constexpr int kPad = 1;
constexpr D3DCOLOR kClearTexel = 0x00FFFFFF;

// One FreeType library for all fonts, alive while any face is.
class FreeType {
 public:
  FreeType() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~FreeType() {
    if (lib_) FT_Done_FreeType(lib_);
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;
  FT_Library lib() const { return lib_; }

  static std::shared_ptr<FreeType> Get() {
    static std::weak_ptr<FreeType> shared;
    std::shared_ptr<FreeType> ft = shared.lock();
    if (!ft) {
      ft = std::make_shared<FreeType>();
      if (!ft->lib()) return nullptr;
      shared = ft;
    }
    return ft;
  }

 private:
  FT_Library lib_ = nullptr;
};

// A face opened at the font's size.
struct Face {
  std::shared_ptr<FreeType> ft;
  FT_Face face = nullptr;
  FaceChoice choice;
  bool embolden = false;  // bold asked for, the face has none
  bool oblique = false;   // the same for italic
  int ascent = 0;         // pixels, from the Windows metrics
  int descent = 0;
  int ppem = 0;

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// The cell of a face in font units: its Windows ascent and descent as GDI
// takes them, else the typographic ones.
void CellOf(FT_Face f, long* ascent, long* descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
    return;
  }
  *ascent = f->ascender;
  *descent = -f->descender;
  if (*ascent + *descent <= 0) {
    *ascent = f->units_per_EM * 4 / 5;
    *descent = f->units_per_EM - *ascent;
  }
}

// Sets the face to the size GDI would give the height and width (the
// average character width) asked for.
bool SizeFace(Face& face, INT height, UINT width) {
  FT_Face f = face.face;
  const INT request = height == 0 ? kDefaultHeight : std::clamp(height, -kLargestHeight, kLargestHeight);
  if (!FT_IS_SCALABLE(f)) {
    // A bitmap face: the strike nearest the cell asked for.
    if (f->num_fixed_sizes <= 0) return false;
    const int wanted = std::abs(request);
    int best = 0;
    for (int i = 1; i < f->num_fixed_sizes; ++i) {
      if (std::abs(f->available_sizes[i].height - wanted) <
          std::abs(f->available_sizes[best].height - wanted)) {
        best = i;
      }
    }
    if (FT_Select_Size(f, best) != 0) return false;
    face.ascent = static_cast<int>((f->size->metrics.ascender + 32) >> 6);
    face.descent = static_cast<int>((-f->size->metrics.descender + 32) >> 6);
    face.ppem = f->size->metrics.y_ppem;
    return true;
  }
  long cellAscent = 0, cellDescent = 0;
  CellOf(f, &cellAscent, &cellDescent);
  const double upem = f->units_per_EM ? f->units_per_EM : 2048;
  constexpr long kLargest = kLargestHeight;
  const long ppemY = std::min(
      kLargest, request > 0 ? std::max(1L, std::lround(request * upem / double(cellAscent + cellDescent)))
                            : static_cast<long>(-static_cast<long long>(request)));
  long ppemX = ppemY;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (width > 0) {
    const double average = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : upem / 2;
    ppemX = std::clamp(std::lround(width * upem / average), 1L, kLargest);
  }
  if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(ppemX), static_cast<FT_UInt>(ppemY)) != 0) {
    return false;
  }
  face.ppem = static_cast<int>(ppemY);
  face.ascent = static_cast<int>(std::lround(cellAscent * ppemY / upem));
  face.descent = request > 0 ? std::max(0, request - face.ascent)
                             : static_cast<int>(std::lround(cellDescent * ppemY / upem));
  return true;
}

std::unique_ptr<Face> OpenFace(const FaceChoice& choice, const D3DXFONT_DESCA& desc) {
  if (choice.file.empty()) return nullptr;
  auto face = std::make_unique<Face>();
  face->ft = FreeType::Get();
  if (!face->ft) return nullptr;
  if (FT_New_Face(face->ft->lib(), choice.file.c_str(), choice.index, &face->face) != 0) {
    face->face = nullptr;
    return nullptr;
  }
  face->choice = choice;
  face->embolden = desc.Weight >= FW_SEMIBOLD && !choice.bold;
  face->oblique = desc.Italic && !choice.italic;
  if (!SizeFace(*face, desc.Height, desc.Width)) return nullptr;
  return face;
}

bool IsSpace(char32_t c) { return c == ' ' || c == 0x3000 || c == 0xA0; }

// Control characters take no room and draw nothing.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Japanese line-breaking rules, the common core: these never begin a line...
bool NeverStartsLine(char32_t c) {
  static constexpr char32_t kSet[] =
      U"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》’”"
      U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
      U",.:;?!)]}";
  return std::char_traits<char32_t>::find(kSet, std::size(kSet) - 1, c) != nullptr;
}
// ...and these never end one.
bool NeverEndsLine(char32_t c) {
  static constexpr char32_t kSet[] = U"（［｛「『【〔〈《‘“([{";
  return std::char_traits<char32_t>::find(kSet, std::size(kSet) - 1, c) != nullptr;
}

// Whether DT_WORDBREAK may end a line between `a` and `b`.
bool CanBreakBetween(char32_t a, char32_t b) {
  if (IsSpace(b)) return false;
  if (IsSpace(a)) return true;
  if (NeverStartsLine(b) || NeverEndsLine(a)) return false;
  return IsCjk(a) || IsCjk(b);
}

// UTF-16 or UTF-32 wide text (WCHAR is 32 bits here; a surrogate pair from
// Windows-style data is joined).
std::u32string WideToUtf32(const WCHAR* text, std::size_t n) {
  std::u32string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      const char32_t low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out += c;
  }
  return out;
}

template <class T>
void SafeRelease(T*& p) {
  if (p) {
    T* q = p;
    p = nullptr;
    q->Release();
  }
}

// A glyph: its metrics (pixels, y up from the baseline) and, while it is in
// the atlas, where.
struct GlyphInfo {
  int advance = 0;
  int left = 0;  // bitmap's left edge from the pen
  int top = 0;   // bitmap's top row above the baseline
  int width = 0;
  int height = 0;
  int page = -1;
  int x = 0, y = 0;  // top-left of the bitmap in the page
  unsigned generation = 0;
};

using GlyphKey = std::uint64_t;  // face slot << 32 | glyph index
GlyphKey KeyOf(std::size_t slot, FT_UInt index) { return (GlyphKey(slot) << 32) | index; }

struct Page {
  IDirect3DTexture9* texture = nullptr;
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

// A laid-out character: where it starts on its line.
struct Item {
  GlyphKey key = 0;
  bool draws = false;
  bool space = false;
  int x = 0;
  int advance = 0;
  std::size_t index = 0;  // in the text
};

struct Line {
  std::vector<Item> items;
  int width = 0;
};

class Font final : public ComObject<ID3DXFont> {
 public:
  Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc) : device_(device), desc_(desc) {
    device_->AddRef();
    desc_.FaceName[LF_FACESIZE - 1] = '\0';
  }

  ~Font() override {
    for (Page& p : pages_) SafeRelease(p.texture);
    SafeRelease(ownSprite_);
    device_->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXFont*>(this), riid, ppv, {&IID_ID3DXFont});
  }

  HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return S_OK;
  }

  HRESULT GetDescA(D3DXFONT_DESCA* pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return S_OK;
  }

  HRESULT GetDescW(D3DXFONT_DESCW* pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Height = desc_.Height;
    pDesc->Width = desc_.Width;
    pDesc->Weight = desc_.Weight;
    pDesc->MipLevels = desc_.MipLevels;
    pDesc->Italic = desc_.Italic;
    pDesc->CharSet = desc_.CharSet;
    pDesc->OutputPrecision = desc_.OutputPrecision;
    pDesc->Quality = desc_.Quality;
    pDesc->PitchAndFamily = desc_.PitchAndFamily;
    const std::u32string face = Cp932ToUtf32(desc_.FaceName);
    std::size_t i = 0;
    for (; i < face.size() && i + 1 < LF_FACESIZE; ++i) pDesc->FaceName[i] = static_cast<WCHAR>(face[i]);
    pDesc->FaceName[i] = 0;
    return S_OK;
  }

  template <class Metrics>
  BOOL FillMetrics(Metrics* m) {
    if (!m) return FALSE;
    Ready();
    std::memset(m, 0, sizeof *m);
    m->tmHeight = ascent_ + descent_;
    m->tmAscent = ascent_;
    m->tmDescent = descent_;
    m->tmInternalLeading = std::max(0, ascent_ + descent_ - ppem_);
    m->tmAveCharWidth = averageWidth_;
    m->tmMaxCharWidth = maxWidth_;
    m->tmWeight = desc_.Weight ? static_cast<LONG>(desc_.Weight) : FW_NORMAL;
    m->tmDigitizedAspectX = m->tmDigitizedAspectY = 96;
    m->tmFirstChar = 0x20;
    m->tmLastChar = 0xFC;
    m->tmDefaultChar = 0x1F;
    m->tmBreakChar = 0x20;
    m->tmItalic = desc_.Italic ? 1 : 0;
    // GDI's pitch bit is set for variable pitch; outline faces are vector
    // and TrueType.
    BYTE pitch = 0;
    if (!faces_.empty()) {
      pitch = (FT_IS_FIXED_WIDTH(faces_[0]->face) ? 0 : 0x01) | (FT_IS_SCALABLE(faces_[0]->face) ? 0x06 : 0);
    }
    m->tmPitchAndFamily = static_cast<BYTE>(pitch | (desc_.PitchAndFamily & 0xF0));
    m->tmCharSet = japanese_ ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    return TRUE;
  }

  BOOL GetTextMetricsA(TEXTMETRICA* pTextMetrics) override { return FillMetrics(pTextMetrics); }
  BOOL GetTextMetricsW(TEXTMETRICW* pTextMetrics) override { return FillMetrics(pTextMetrics); }

  // There is no GDI behind the font.
  HDC GetDC() override { return nullptr; }

  // Glyph indices are those of the chosen face.
  HRESULT GetGlyphData(UINT Glyph, LPDIRECT3DTEXTURE9* ppTexture, RECT* pBlackBox, POINT* pCellInc) override {
    if (ppTexture) *ppTexture = nullptr;
    Ready();
    if (faces_.empty() || Glyph >= static_cast<UINT>(faces_[0]->face->num_glyphs)) return D3DERR_INVALIDCALL;
    const GlyphKey key = KeyOf(0, Glyph);
    const GlyphInfo* g = Metrics(key);
    if (!g) return D3DXERR_INVALIDDATA;
    const bool resident = g->width > 0 && g->height > 0 && MakeResident(key, nullptr);
    if (ppTexture && resident) {
      *ppTexture = pages_[g->page].texture;
      (*ppTexture)->AddRef();
    }
    if (pBlackBox)
      *pBlackBox = resident ? RECT{g->x, g->y, g->x + g->width, g->y + g->height} : RECT{0, 0, 0, 0};
    if (pCellInc) *pCellInc = POINT{g->advance, 0};
    return S_OK;
  }

  HRESULT PreloadCharacters(UINT First, UINT Last) override {
    Ready();
    // A range wider than the atlas can hold stops when it is full;
    // characters no face has are passed over.
    for (UINT c = First; c <= Last && c <= 0x10FFFF; ++c) {
      if (HasChar(c) && !Preload(KeyForChar(c))) break;
    }
    return S_OK;
  }

  HRESULT PreloadGlyphs(UINT First, UINT Last) override {
    Ready();
    if (faces_.empty()) return S_OK;
    const UINT count = static_cast<UINT>(faces_[0]->face->num_glyphs);
    for (UINT g = First; g <= Last && g < count; ++g) {
      if (!Preload(KeyOf(0, g))) break;
    }
    return S_OK;
  }

  HRESULT PreloadTextA(LPCSTR pString, INT Count) override {
    if (!pString) return D3DERR_INVALIDCALL;
    Ready();
    for (const char32_t c : DecodeA(pString, Count)) {
      if (!IsControl(c) && !Preload(KeyForChar(c))) break;
    }
    return S_OK;
  }

  HRESULT PreloadTextW(LPCWSTR pString, INT Count) override {
    if (!pString) return D3DERR_INVALIDCALL;
    Ready();
    const std::size_t n = Count < 0 ? std::wcslen(pString) : static_cast<std::size_t>(Count);
    for (const char32_t c : WideToUtf32(pString, n)) {
      if (!IsControl(c) && !Preload(KeyForChar(c))) break;
    }
    return S_OK;
  }

  INT DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                D3DCOLOR Color) override {
    if (!pString) return 0;
    const std::size_t n =
        Count < 0 ? std::strlen(pString) : strnlen(pString, static_cast<std::size_t>(Count));
    std::string bytes(pString, n);
    const std::u32string text = Cp932ToUtf32(bytes.c_str());
    return Draw(pSprite, text, std::move(bytes), pRect, Format, Color);
  }

  INT DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect, DWORD Format,
                D3DCOLOR Color) override {
    if (!pString) return 0;
    const std::size_t n =
        Count < 0 ? std::wcslen(pString) : wcsnlen(pString, static_cast<std::size_t>(Count));
    const std::u32string text = WideToUtf32(pString, n);
    return Draw(pSprite, text, Utf32ToUtf8(text), pRect, Format, Color);
  }

  // The atlas is in the managed pool and survives a reset; only the font's
  // own sprite has anything to do.
  HRESULT OnLostDevice() override { return ownSprite_ ? ownSprite_->OnLostDevice() : S_OK; }
  HRESULT OnResetDevice() override { return ownSprite_ ? ownSprite_->OnResetDevice() : S_OK; }

  std::vector<TextDraw>& draws() { return draws_; }
  std::string family() {
    Ready();
    return faces_.empty() ? std::string() : faces_[0]->choice.family;
  }

  bool Probe(char32_t c, CharGlyph* out) {
    Ready();
    if (faces_.empty() || !out) return false;
    const GlyphKey key = KeyForChar(c);
    *out = CharGlyph{};
    out->fallback = (key >> 32) != 0;
    out->index = static_cast<UINT>(key & 0xFFFFFFFFu);
    const FT_Bitmap* bitmap = Render(key);
    if (!bitmap) return false;
    out->width = static_cast<int>(bitmap->width);
    out->height = static_cast<int>(bitmap->rows);
    out->advance = static_cast<int>((faces_[key >> 32]->face->glyph->advance.x + 32) >> 6);
    for (int y = 0; y < out->height; ++y) {
      for (int x = 0; x < out->width; ++x) {
        const BYTE a = Coverage(*bitmap, x, y);
        out->maxCoverage = std::max(out->maxCoverage, a);
        if (a > 0 && a < 255) out->antiAliased = true;
      }
    }
    return true;
  }

 private:
  std::u32string DecodeA(LPCSTR text, INT count) const {
    const std::size_t n = count < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(count));
    return Cp932ToUtf32(std::string(text, n).c_str());
  }

  // The faces are chosen and opened when the font is first measured or
  // drawn with: fontconfig's start costs start-up time and memory that a
  // program which makes fonts early and draws text late should not pay.
  void Ready() {
    if (ready_) return;
    ready_ = true;
    const bool bold = desc_.Weight >= FW_SEMIBOLD, italic = desc_.Italic != FALSE;
    const FaceChoice chosen = ChooseFace(Cp932ToUtf8(desc_.FaceName), bold, italic);
    if (auto primary = OpenFace(chosen, desc_)) {
      faces_.push_back(std::move(primary));
      const FaceChoice japanese = JapaneseFace(bold, italic);
      if (japanese.file != chosen.file || japanese.index != chosen.index) {
        if (auto fallback = OpenFace(japanese, desc_)) faces_.push_back(std::move(fallback));
      }
    }
    ComputeMetrics();
    const int cell = std::max(ascent_ + descent_, 1);
    pageSize_ = 256;
    while (pageSize_ < cell * 16 && pageSize_ < 2048) pageSize_ *= 2;
  }

  void ComputeMetrics() {
    if (faces_.empty()) {
      // No face installed at all: text is laid out with estimates and draws
      // nothing.
      const INT h = desc_.Height == 0
                        ? kDefaultHeight
                        : std::min(kLargestHeight, std::abs(std::max(desc_.Height, -kLargestHeight)));
      ascent_ = h - h / 5;
      descent_ = h / 5;
      ppem_ = h;
      averageWidth_ = desc_.Width ? static_cast<int>(desc_.Width) : std::max(1, h / 2);
      maxWidth_ = std::max(averageWidth_, h);
      return;
    }
    const Face& f = *faces_[0];
    ascent_ = f.ascent;
    descent_ = f.descent;
    ppem_ = f.ppem;
    const FT_Size_Metrics& sm = f.face->size->metrics;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 && FT_IS_SCALABLE(f.face)) {
      averageWidth_ = static_cast<int>(FT_MulFix(os2->xAvgCharWidth, sm.x_scale) + 32) >> 6;
    } else {
      averageWidth_ = static_cast<int>(sm.x_ppem) / 2;
    }
    averageWidth_ = std::max(1, averageWidth_);
    maxWidth_ = std::max(averageWidth_, static_cast<int>((sm.max_advance + 32) >> 6));
    for (const auto& face : faces_) {
      if (FT_Get_Char_Index(face->face, U'あ') != 0) japanese_ = true;
    }
  }

  bool HasChar(char32_t c) const {
    for (const auto& face : faces_) {
      if (FT_Get_Char_Index(face->face, c) != 0) return true;
    }
    return false;
  }

  GlyphKey KeyForChar(char32_t c) {
    if (auto it = charKeys_.find(c); it != charKeys_.end()) return it->second;
    GlyphKey key = KeyOf(0, 0);
    for (std::size_t slot = 0; slot < faces_.size(); ++slot) {
      if (const FT_UInt index = FT_Get_Char_Index(faces_[slot]->face, c)) {
        key = KeyOf(slot, index);
        break;
      }
    }
    charKeys_.emplace(c, key);
    return key;
  }

  // Loads and rasterises a glyph into its face's slot; null on failure.
  const FT_Bitmap* Render(GlyphKey key) {
    const std::size_t slot = key >> 32;
    if (slot >= faces_.size()) return nullptr;
    Face& f = *faces_[slot];
    const bool mono = desc_.Quality == NONANTIALIASED_QUALITY;
    FT_Int32 flags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
    if (FT_IS_SCALABLE(f.face)) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(f.face, static_cast<FT_UInt>(key & 0xFFFFFFFFu), flags) != 0) return nullptr;
    FT_GlyphSlot g = f.face->glyph;
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (f.oblique) FT_GlyphSlot_Oblique(g);
      if (f.embolden) FT_GlyphSlot_Embolden(g);
    }
    if (g->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(g, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_LIGHT) != 0) {
      return nullptr;
    }
    return &g->bitmap;
  }

  static BYTE Coverage(const FT_Bitmap& b, int x, int y) {
    const int pitch = b.pitch;
    const unsigned char* row =
        pitch >= 0 ? b.buffer + y * pitch : b.buffer + (static_cast<int>(b.rows) - 1 - y) * -pitch;
    switch (b.pixel_mode) {
      case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      case FT_PIXEL_MODE_GRAY:
        if (b.num_grays == 256 || b.num_grays < 2) return row[x];
        return static_cast<BYTE>(std::min(255, row[x] * 255 / (b.num_grays - 1)));
      case FT_PIXEL_MODE_BGRA:
        return row[x * 4 + 3];
      default:
        return 0;
    }
  }

  // The glyph's metrics, loading it on first use; null when it cannot be.
  const GlyphInfo* Metrics(GlyphKey key) {
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    const FT_Bitmap* bitmap = Render(key);
    if (!bitmap) return nullptr;
    const FT_GlyphSlot slot = faces_[key >> 32]->face->glyph;
    GlyphInfo g;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap->width);
    g.height = static_cast<int>(bitmap->rows);
    GlyphInfo& stored = glyphs_.emplace(key, g).first->second;
    // The bitmap is at hand: put it in the atlas now if there is room.
    Place(stored, *bitmap);
    return &stored;
  }

  bool Resident(const GlyphInfo& g) const { return g.page >= 0 && g.generation == generation_; }

  // Ensures the glyph is in the atlas. When the atlas is full it starts
  // over, after the sprite has drawn what it holds of the old contents.
  bool MakeResident(GlyphKey key, ID3DXSprite* sprite) {
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) return false;
    GlyphInfo& g = it->second;
    if (Resident(g)) return true;
    const FT_Bitmap* bitmap = Render(key);
    if (!bitmap) return false;
    if (Place(g, *bitmap)) return true;
    // Start over only when the atlas is full, not for a glyph too big for a
    // page or a page that could not be made.
    if (!Fits(*bitmap) || pages_.size() < kMaxPages) return false;
    if (sprite) sprite->Flush();
    ++generation_;
    current_ = 0;
    for (Page& p : pages_) p.shelfX = p.shelfY = p.shelfHeight = 0;
    return Place(g, *bitmap);
  }

  // Preloading never starts the atlas over (a sprite may still hold quads
  // that read it); false once it is full.
  bool Preload(GlyphKey key) {
    const GlyphInfo* g = Metrics(key);
    if (!g || g->width <= 0 || g->height <= 0 || Resident(*g)) return true;
    const FT_Bitmap* bitmap = Render(key);
    return bitmap && Place(glyphs_[key], *bitmap);
  }

  // Finds room for the bitmap and uploads it; false when the atlas is full.
  bool Fits(const FT_Bitmap& bitmap) const {
    return bitmap.width > 0 && bitmap.rows > 0 && static_cast<int>(bitmap.width) + 2 * kPad <= pageSize_ &&
           static_cast<int>(bitmap.rows) + 2 * kPad <= pageSize_;
  }

  bool Place(GlyphInfo& g, const FT_Bitmap& bitmap) {
    if (!Fits(bitmap)) return false;
    const int w = static_cast<int>(bitmap.width) + 2 * kPad, h = static_cast<int>(bitmap.rows) + 2 * kPad;
    while (true) {
      if (current_ >= pages_.size()) {
        if (pages_.size() >= kMaxPages || !AddPage()) return false;
        current_ = pages_.size() - 1;
      }
      Page& p = pages_[current_];
      if (p.shelfX + w > pageSize_) {
        p.shelfY += p.shelfHeight;
        p.shelfX = p.shelfHeight = 0;
      }
      if (p.shelfY + h <= pageSize_) break;
      ++current_;
    }
    Page& p = pages_[current_];
    const RECT box = {p.shelfX, p.shelfY, p.shelfX + w, p.shelfY + h};
    p.shelfX += w;
    p.shelfHeight = std::max(p.shelfHeight, h);
    g.page = static_cast<int>(current_);
    g.x = box.left + kPad;
    g.y = box.top + kPad;
    g.generation = generation_;
    D3DLOCKED_RECT locked;
    if (FAILED(p.texture->LockRect(0, &locked, &box, 0))) return true;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < w; ++x) {
        const int bx = x - kPad, by = y - kPad;
        const bool inside =
            bx >= 0 && by >= 0 && bx < static_cast<int>(bitmap.width) && by < static_cast<int>(bitmap.rows);
        row[x] = inside ? (D3DCOLOR(Coverage(bitmap, bx, by)) << 24) | 0x00FFFFFF : kClearTexel;
      }
    }
    p.texture->UnlockRect(0);
    return true;
  }

  bool AddPage() {
    Page p;
    const UINT size = static_cast<UINT>(pageSize_);
    if (FAILED(device_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &p.texture,
                                      nullptr))) {
      return false;
    }
    // Cleared to transparent white, so that filtering at glyph edges
    // blends toward the glyph's own colour.
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(p.texture->LockRect(0, &locked, nullptr, 0))) {
      for (UINT y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        std::fill(row, row + size, kClearTexel);
      }
      p.texture->UnlockRect(0);
    }
    pages_.push_back(p);
    return true;
  }

  // One character as laid out at pen position x.
  Item Measure(char32_t c, int x, DWORD format) {
    Item it;
    if (c == '\t') {
      if (format & DT_EXPANDTABS) {
        const int stop = 8 * averageWidth_;
        it.advance = stop - x % stop;
        it.space = true;
      }
      return it;
    }
    if (IsControl(c)) return it;
    it.space = IsSpace(c);
    if (faces_.empty()) {
      it.advance = averageWidth_;
      return it;
    }
    it.key = KeyForChar(c);
    if (const GlyphInfo* g = Metrics(it.key)) {
      it.advance = g->advance;
      it.draws = g->width > 0 && g->height > 0;
    }
    return it;
  }

  // Lays out text[begin, end), a run without line breaks, as one line or,
  // with DT_WORDBREAK, as many as the width needs.
  void LayRun(const std::u32string& text, std::size_t begin, std::size_t end, DWORD format, int maxWidth,
              std::vector<Line>& lines) {
    const bool wrap = (format & DT_WORDBREAK) != 0;
    std::size_t start = begin;
    do {
      Line line;
      int x = 0;
      std::size_t next = end;
      std::size_t lastBreak = end;  // where the next line would start
      bool wrapped = false;
      for (std::size_t k = start; k < end; ++k) {
        const char32_t c = text[k];
        Item it = Measure(c, x, format);
        if (wrap && !it.space && !line.items.empty() && x + it.advance > maxWidth) {
          // A word with no break before it on the line is broken where it
          // stops fitting.
          next = lastBreak != end ? lastBreak : k;
          wrapped = true;
          break;
        }
        it.x = x;
        it.index = k;
        x += it.advance;
        line.items.push_back(it);
        if (k + 1 < end && CanBreakBetween(c, text[k + 1])) lastBreak = k + 1;
      }
      if (wrapped) {
        while (!line.items.empty() && line.items.back().index >= next) line.items.pop_back();
        // The spaces where a line wraps are not part of either line.
        while (!line.items.empty() && line.items.back().space) line.items.pop_back();
        while (next < end && (IsSpace(text[next]) || text[next] == '\t')) ++next;
      }
      line.width = line.items.empty() ? 0 : line.items.back().x + line.items.back().advance;
      if (!wrapped) line.width = x;
      lines.push_back(std::move(line));
      start = next;
    } while (start < end);
  }

  std::vector<Line> Layout(const std::u32string& text, DWORD format, int maxWidth) {
    std::vector<Line> lines;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (true) {
      std::size_t j = i;
      if (format & DT_SINGLELINE) {
        j = n;
      } else {
        while (j < n && text[j] != '\n' && text[j] != '\r') ++j;
      }
      LayRun(text, i, j, format, maxWidth, lines);
      if (j >= n) break;
      if (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
      i = j + 1;
      if (i >= n) break;  // a break at the very end starts no line
    }
    return lines;
  }

  INT Draw(ID3DXSprite* sprite, const std::u32string& text, std::string bytes, LPRECT pRect, DWORD format,
           D3DCOLOR color) {
    Ready();
    if (text.empty()) return 0;
    RECT rect = pRect ? *pRect : RECT{0, 0, 0, 0};
    if (!pRect) format |= DT_NOCLIP;
    const int lineHeight = ascent_ + descent_;
    const std::vector<Line> lines = Layout(text, format, rect.right - rect.left);
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);

    if (format & DT_CALCRECT) {
      if (pRect) {
        // One line, or unwrapped lines: the rectangle hugs the text; wrapped
        // lines keep the width they were wrapped to.
        if (!(format & DT_WORDBREAK) || lines.size() == 1 || widest > rect.right - rect.left) {
          pRect->right = pRect->left + widest;
        }
        pRect->bottom = pRect->top + textHeight;
      }
      return textHeight;
    }

    int y = rect.top;
    if (format & DT_BOTTOM) {
      y = rect.bottom - textHeight;
    } else if (format & DT_VCENTER) {
      y = rect.top + (rect.bottom - rect.top - textHeight) / 2;
    }
    const INT result = (format & (DT_BOTTOM | DT_VCENTER)) ? y + textHeight - rect.top : textHeight;

    TextDraw record;
    record.text = std::move(bytes);
    record.rect = rect;
    record.format = format;
    record.color = color;
    record.throughSprite = sprite != nullptr;
    static_cast<D3DMATRIX&>(record.transform) = d3d9::IdentityMatrix();
    if (sprite) sprite->GetTransform(&record.transform);
    record.height = result;

    bool own = false;
    if (!sprite && !faces_.empty()) {
      if (!ownSprite_) D3DXCreateSprite(device_, &ownSprite_);
      sprite = ownSprite_;
      own = sprite && SUCCEEDED(sprite->Begin(D3DXSPRITE_ALPHABLEND));
      if (!own) sprite = nullptr;
    }
    if (sprite) {
      for (const Line& line : lines) {
        int x = rect.left;
        if (format & DT_RIGHT) {
          x = rect.right - line.width;
        } else if (format & DT_CENTER) {
          x = rect.left + (rect.right - rect.left - line.width) / 2;
        }
        const int baseline = y + ascent_;
        for (const Item& it : line.items) {
          if (it.draws && DrawGlyph(sprite, it.key, x + it.x, baseline, rect, format, color)) ++record.glyphs;
        }
        y += lineHeight;
      }
    }
    if (own) sprite->End();

    if (draws_.size() >= kKeptDraws) draws_.erase(draws_.begin(), draws_.begin() + kKeptDraws / 2);
    draws_.push_back(std::move(record));
    return result;
  }

  // One glyph quad with its pen at (penX, baseline); outside DT_NOCLIP it
  // is cut to the rectangle.
  bool DrawGlyph(ID3DXSprite* sprite, GlyphKey key, int penX, int baseline, const RECT& clip, DWORD format,
                 D3DCOLOR color) {
    if (!MakeResident(key, sprite)) return false;
    const GlyphInfo& g = glyphs_[key];
    int left = penX + g.left, top = baseline - g.top;
    RECT src = {g.x, g.y, g.x + g.width, g.y + g.height};
    if (!(format & DT_NOCLIP)) {
      const int cutLeft = std::max(0, static_cast<int>(clip.left) - left);
      const int cutTop = std::max(0, static_cast<int>(clip.top) - top);
      const int cutRight = std::max(0, left + g.width - static_cast<int>(clip.right));
      const int cutBottom = std::max(0, top + g.height - static_cast<int>(clip.bottom));
      if (cutLeft + cutRight >= g.width || cutTop + cutBottom >= g.height) return false;
      src.left += cutLeft;
      src.top += cutTop;
      src.right -= cutRight;
      src.bottom -= cutBottom;
      left += cutLeft;
      top += cutTop;
    }
    const D3DXVECTOR3 position(static_cast<float>(left), static_cast<float>(top), 0.0f);
    return SUCCEEDED(sprite->Draw(pages_[g.page].texture, &src, nullptr, &position, color));
  }

  IDirect3DDevice9* device_;
  D3DXFONT_DESCA desc_;
  bool ready_ = false;
  std::vector<std::unique_ptr<Face>> faces_;  // the chosen face, then the Japanese one
  int ascent_ = 0, descent_ = 0, ppem_ = 0;
  int averageWidth_ = 1, maxWidth_ = 1;
  bool japanese_ = false;
  std::unordered_map<char32_t, GlyphKey> charKeys_;
  std::unordered_map<GlyphKey, GlyphInfo> glyphs_;
  std::vector<Page> pages_;
  std::size_t current_ = 0;  // the page being filled
  unsigned generation_ = 1;  // bumped when the atlas starts over
  int pageSize_ = 256;
  ID3DXSprite* ownSprite_ = nullptr;
  std::vector<TextDraw> draws_;
};

}  // namespace

const std::vector<TextDraw>* TextDrawsOf(ID3DXFont* font) {
  Font* f = dynamic_cast<Font*>(font);
  return f ? &f->draws() : nullptr;
}

void ClearTextDraws(ID3DXFont* font) {
  if (Font* f = dynamic_cast<Font*>(font)) f->draws().clear();
}

std::string FaceFamilyOf(ID3DXFont* font) {
  Font* f = dynamic_cast<Font*>(font);
  return f ? f->family() : std::string();
}

bool ProbeChar(ID3DXFont* font, char32_t c, CharGlyph* out) {
  Font* f = dynamic_cast<Font*>(font);
  return f && f->Probe(c, out);
}

}  // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateFontIndirectA(LPDIRECT3DDEVICE9 pDevice, const D3DXFONT_DESCA* pDesc,
                                       LPD3DXFONT* ppFont) {
  if (!pDevice || !pDesc || !ppFont) return D3DERR_INVALIDCALL;
  *ppFont = new platform::d3dx9::Font(pDevice, *pDesc);
  return S_OK;
}

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCSTR pFaceName, LPD3DXFONT* ppFont) {
  if (!pDevice || !ppFont) return D3DERR_INVALIDCALL;
  D3DXFONT_DESCA desc{};
  desc.Height = Height;
  desc.Width = Width;
  desc.Weight = Weight;
  desc.MipLevels = MipLevels;
  desc.Italic = Italic;
  desc.CharSet = static_cast<BYTE>(CharSet);
  desc.OutputPrecision = static_cast<BYTE>(OutputPrecision);
  desc.Quality = static_cast<BYTE>(Quality);
  desc.PitchAndFamily = static_cast<BYTE>(PitchAndFamily);
  if (pFaceName) std::strncpy(desc.FaceName, pFaceName, LF_FACESIZE - 1);
  return D3DXCreateFontIndirectA(pDevice, &desc, ppFont);
}

HRESULT WINAPI D3DXCreateFontIndirectW(LPDIRECT3DDEVICE9 pDevice, const D3DXFONT_DESCW* pDesc,
                                       LPD3DXFONT* ppFont) {
  if (!pDevice || !pDesc || !ppFont) return D3DERR_INVALIDCALL;
  D3DXFONT_DESCA desc{};
  desc.Height = pDesc->Height;
  desc.Width = pDesc->Width;
  desc.Weight = pDesc->Weight;
  desc.MipLevels = pDesc->MipLevels;
  desc.Italic = pDesc->Italic;
  desc.CharSet = pDesc->CharSet;
  desc.OutputPrecision = pDesc->OutputPrecision;
  desc.Quality = pDesc->Quality;
  desc.PitchAndFamily = pDesc->PitchAndFamily;
  // The font keeps its face name in CP932, as the A form gives it.
  std::size_t n = 0;
  while (n < LF_FACESIZE && pDesc->FaceName[n]) ++n;
  const std::string utf8 = platform::Utf32ToUtf8(platform::d3dx9::WideToUtf32(pDesc->FaceName, n));
  const std::string cp932 = platform::Utf8ToCp932(utf8);
  std::strncpy(desc.FaceName, cp932.c_str(), LF_FACESIZE - 1);
  return D3DXCreateFontIndirectA(pDevice, &desc, ppFont);
}

HRESULT WINAPI D3DXCreateFontW(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                               BOOL Italic, DWORD CharSet, DWORD OutputPrecision, DWORD Quality,
                               DWORD PitchAndFamily, LPCWSTR pFaceName, LPD3DXFONT* ppFont) {
  if (!pDevice || !ppFont) return D3DERR_INVALIDCALL;
  D3DXFONT_DESCW desc{};
  desc.Height = Height;
  desc.Width = Width;
  desc.Weight = Weight;
  desc.MipLevels = MipLevels;
  desc.Italic = Italic;
  desc.CharSet = static_cast<BYTE>(CharSet);
  desc.OutputPrecision = static_cast<BYTE>(OutputPrecision);
  desc.Quality = static_cast<BYTE>(Quality);
  desc.PitchAndFamily = static_cast<BYTE>(PitchAndFamily);
  for (std::size_t i = 0; pFaceName && pFaceName[i] && i + 1 < LF_FACESIZE; ++i)
    desc.FaceName[i] = pFaceName[i];
  return D3DXCreateFontIndirectW(pDevice, &desc, ppFont);
}
