// ID3DXFont internals that tests and other layer code look at: which
// installed face stands for a Windows face name, what a font object was
// asked to draw, and the glyph a character resolves to.
#pragma once

#include <d3dx9.h>

#include <string>
#include <vector>

namespace platform::d3dx9 {

// An installed face file chosen through fontconfig.
struct FaceChoice {
  std::string file;  // empty when nothing suitable is installed
  int index = 0;     // face within the file
  std::string family;
  bool bold = false;  // the face's own style (otherwise it is synthesised)
  bool italic = false;
};

// The face that stands for a GDI face name (UTF-8): the face itself when it
// is installed, else its usual Japanese substitute ("ＭＳ Ｐゴシック" -> IPA P
// Gothic), any other Japanese name -> IPA P Gothic, any other name ->
// fontconfig's match for it.
FaceChoice ChooseFace(const std::string& faceName, bool bold, bool italic);
// The Japanese face that supplies characters the chosen face lacks.
FaceChoice JapaneseFace(bool bold, bool italic);

struct TextDraw {
  std::string text;  // the bytes drawn (CP932 for the A form; UTF-8 for W)
  RECT rect{};
  DWORD format = 0;
  D3DCOLOR color = 0;
  bool throughSprite = false;
  D3DXMATRIX transform;  // the sprite's transform, or the identity
  INT height = 0;        // what DrawText returned
  UINT glyphs = 0;       // glyph quads handed to the sprite
};

// The draws of a font made by D3DXCreateFont*, oldest first; null for
// anything else. A long run keeps the newest few thousand.
const std::vector<TextDraw>* TextDrawsOf(ID3DXFont* font);
void ClearTextDraws(ID3DXFont* font);

// The family of the face a font draws with (empty: none was found).
std::string FaceFamilyOf(ID3DXFont* font);

// What one character of a font comes out as.
struct CharGlyph {
  bool fallback = false;  // from the Japanese face rather than the chosen one
  UINT index = 0;         // glyph index in its face; 0 is the missing-glyph box
  int width = 0;          // the rasterised bitmap
  int height = 0;
  int advance = 0;
  BYTE maxCoverage = 0;
  bool antiAliased = false;  // some pixels partly covered
};
// False when the font has no face or `font` is not one of ours.
bool ProbeChar(ID3DXFont* font, char32_t c, CharGlyph* out);

}  // namespace platform::d3dx9
