// What a font object was asked to draw, for tests (glyphs come later; until
// then every DrawText call is recorded, text as given).
#pragma once

#include <d3dx9.h>

#include <string>
#include <vector>

namespace platform::d3dx9 {

struct TextDraw {
  std::string text;  // the bytes drawn (CP932 for the A form; UTF-8 for W)
  RECT rect{};
  DWORD format = 0;
  D3DCOLOR color = 0;
  bool throughSprite = false;
  D3DXMATRIX transform;  // the sprite's transform, or the identity
  INT height = 0;        // what DrawText returned
};

// The draws of a font made by D3DXCreateFont*, oldest first; null for
// anything else. A long run keeps the newest few thousand.
const std::vector<TextDraw>* TextDrawsOf(ID3DXFont* font);
void ClearTextDraws(ID3DXFont* font);

// The height of a line of text: the cell height of the description.
INT LineHeight(const D3DXFONT_DESCA& desc);

}  // namespace platform::d3dx9
