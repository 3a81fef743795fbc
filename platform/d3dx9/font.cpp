// ID3DXFont. The object keeps its description and lays text out as D3DX
// does (left/top at the rectangle, a line per 0x0A, no wrapping, the cell
// height per line); it records every draw. Glyph rendering is not here yet.
#include "d3dx9/font.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/com.h"
#include "common/text.h"
#include "d3d9/resource.h"
#include "d3d9/state.h"

namespace platform::d3dx9 {
namespace {

constexpr std::size_t kKeptDraws = 4096;

// Lines of `text`: breaks at "\n", "\r\n" and "\r" unless single-line.
template <class Char>
int CountLines(const Char* text, std::size_t n, DWORD format) {
  if (n == 0) return 0;
  if (format & DT_SINGLELINE) return 1;
  int lines = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == Char('\r')) {
      if (i + 1 < n && text[i + 1] == Char('\n')) ++i;
      ++lines;
    } else if (text[i] == Char('\n')) {
      ++lines;
    }
  }
  return lines;
}

// The widest line in characters, for DT_CALCRECT without glyph metrics.
template <class Char>
std::size_t LongestLine(const Char* text, std::size_t n) {
  std::size_t longest = 0, current = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == Char('\r') || text[i] == Char('\n')) {
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  return longest;
}

class Font final : public ComObject<ID3DXFont> {
 public:
  Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc) : device_(device), desc_(desc) {
    device_->AddRef();
    desc_.FaceName[LF_FACESIZE - 1] = '\0';
  }
  ~Font() override { device_->Release(); }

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
    std::memset(m, 0, sizeof *m);
    const LONG h = LineHeight(desc_);
    m->tmHeight = h;
    m->tmAscent = h - h / 5;
    m->tmDescent = h / 5;
    m->tmAveCharWidth = desc_.Width ? static_cast<LONG>(desc_.Width) : std::max<LONG>(1, h / 2);
    m->tmMaxCharWidth = std::max<LONG>(m->tmAveCharWidth, h);
    m->tmWeight = desc_.Weight ? static_cast<LONG>(desc_.Weight) : FW_NORMAL;
    m->tmDigitizedAspectX = m->tmDigitizedAspectY = 96;
    m->tmFirstChar = 0x20;
    m->tmLastChar = 0xFF;
    m->tmDefaultChar = '?';
    m->tmBreakChar = ' ';
    m->tmItalic = desc_.Italic ? 1 : 0;
    m->tmPitchAndFamily = desc_.PitchAndFamily;
    m->tmCharSet = desc_.CharSet;
    return TRUE;
  }

  BOOL GetTextMetricsA(TEXTMETRICA* pTextMetrics) override { return FillMetrics(pTextMetrics); }
  BOOL GetTextMetricsW(TEXTMETRICW* pTextMetrics) override { return FillMetrics(pTextMetrics); }

  HDC GetDC() override { return nullptr; }

  HRESULT GetGlyphData(UINT, LPDIRECT3DTEXTURE9* ppTexture, RECT*, POINT*) override {
    if (ppTexture) *ppTexture = nullptr;
    return E_NOTIMPL;
  }

  HRESULT PreloadCharacters(UINT, UINT) override { return S_OK; }
  HRESULT PreloadGlyphs(UINT, UINT) override { return S_OK; }
  HRESULT PreloadTextA(LPCSTR pString, INT) override { return pString ? S_OK : D3DERR_INVALIDCALL; }
  HRESULT PreloadTextW(LPCWSTR pString, INT) override { return pString ? S_OK : D3DERR_INVALIDCALL; }

  INT DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                D3DCOLOR Color) override {
    if (!pString) return 0;
    const std::size_t n = Count < 0 ? std::strlen(pString) : static_cast<std::size_t>(Count);
    return Lay(pSprite, std::string(pString, n), CountLines(pString, n, Format), LongestLine(pString, n),
               pRect, Format, Color);
  }

  INT DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect, DWORD Format,
                D3DCOLOR Color) override {
    if (!pString) return 0;
    const std::size_t n = Count < 0 ? std::wcslen(pString) : static_cast<std::size_t>(Count);
    std::string utf8;
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = static_cast<char32_t>(pString[i]);
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return Lay(pSprite, std::move(utf8), CountLines(pString, n, Format), LongestLine(pString, n), pRect,
               Format, Color);
  }

  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  std::vector<TextDraw>& draws() { return draws_; }

 private:
  INT Lay(LPD3DXSPRITE sprite, std::string text, int lines, std::size_t longest, LPRECT rect, DWORD format,
          D3DCOLOR color) {
    if (text.empty()) return 0;
    const INT height = lines * LineHeight(desc_);
    if (format & DT_CALCRECT) {
      // Without glyph metrics the width is an estimate from the average
      // character width.
      if (rect) {
        const LONG avg =
            desc_.Width ? static_cast<LONG>(desc_.Width) : std::max<LONG>(1, LineHeight(desc_) / 2);
        rect->right = rect->left + static_cast<LONG>(longest) * avg;
        rect->bottom = rect->top + height;
      }
      return height;
    }
    TextDraw d;
    d.text = std::move(text);
    if (rect) d.rect = *rect;
    d.format = format;
    d.color = color;
    d.throughSprite = sprite != nullptr;
    static_cast<D3DMATRIX&>(d.transform) = d3d9::IdentityMatrix();
    if (sprite) sprite->GetTransform(&d.transform);
    d.height = height;
    if (draws_.size() >= kKeptDraws) draws_.erase(draws_.begin(), draws_.begin() + kKeptDraws / 2);
    draws_.push_back(std::move(d));
    return height;
  }

  IDirect3DDevice9* device_;
  D3DXFONT_DESCA desc_;
  std::vector<TextDraw> draws_;
};

}  // namespace

INT LineHeight(const D3DXFONT_DESCA& desc) {
  // A positive height is the cell height, a negative one the character
  // height (the cell is then a little taller; taken as equal here), and 0
  // asks for the default size.
  if (desc.Height > 0) return desc.Height;
  if (desc.Height < 0) return -desc.Height;
  return 16;
}

const std::vector<TextDraw>* TextDrawsOf(ID3DXFont* font) {
  Font* f = dynamic_cast<Font*>(font);
  return f ? &f->draws() : nullptr;
}

void ClearTextDraws(ID3DXFont* font) {
  if (Font* f = dynamic_cast<Font*>(font)) f->draws().clear();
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
