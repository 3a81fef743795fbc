// Colours for read-back tests of the 2-D screens: a system sprite sheet
// whose regions (menu items, cursor bar, header strip, captions, digits)
// each carry a colour of their own, the blend of a colour over another,
// and the check of a drawn pixel.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/game_device.h"
#include "scene/cspritelayout.h"

namespace gametest {

inline D3DCOLOR Rgb(int r, int g, int b) { return 0xFF000000u | (DWORD)r << 16 | (DWORD)g << 8 | (DWORD)b; }

// Colour c drawn at alpha a over the opaque colour under it.
inline D3DCOLOR Over(D3DCOLOR c, int a, D3DCOLOR under) {
  int out[3];
  for (int i = 0; i < 3; i++) {
    const int s = (int)(c >> (16 - 8 * i)) & 255, d = (int)(under >> (16 - 8 * i)) & 255;
    out[i] = (s * a + d * (255 - a) + 127) / 255;
  }
  return Rgb(out[0], out[1], out[2]);
}

// The texel colours of the system sprite sheet's regions.
inline D3DCOLOR ItemColor() { return Rgb(0, 255, 0); }
inline D3DCOLOR CursorColor() { return Rgb(255, 0, 0); }
inline D3DCOLOR HeaderColor() { return Rgb(255, 0, 255); }
inline D3DCOLOR CaptionColor(int i) {
  return i == 0 ? Rgb(255, 0, 0) : i == 1 ? Rgb(0, 255, 0) : i == 2 ? Rgb(0, 0, 255) : Rgb(255, 255, 0);
}
inline D3DCOLOR DigitColor(int d) { return Rgb(20 + 20 * d, 200, 60); }

inline bool Inside(int x, int y, const float* r) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

// "ollwindow_003": each region in its colour, the rest transparent.
inline IDirect3DTexture9* MakeMenuSheet() {
  return MakeTexture(512, 512, [](int x, int y) -> D3DCOLOR {
    for (int i = 0; i < 4; i++) {
      if (Inside(x, y, g_SpriteRects[SPRITE_RECT_MENU_ITEM + i])) return ItemColor();
      if (Inside(x, y, g_SpriteRects[SPRITE_RECT_CAPTION + i])) return CaptionColor(i);
    }
    if (Inside(x, y, g_SpriteRects[SPRITE_RECT_CURSOR])) return CursorColor();
    const float header[4] = {0, 480, 192, 512};
    if (Inside(x, y, header)) return HeaderColor();
    for (int d = 0; d < 10; d++) {
      if (Inside(x, y, g_SpriteRects[SPRITE_RECT_DIGIT + d])) return DigitColor(d);
    }
    return 0;
  });
}

// The drawn colour at (x, y) of an 800 x 600 frame against what should be
// there.
inline void ExpectPixel(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR want, int tolerance = 4) {
  const D3DCOLOR got = pixels[(size_t)y * 800 + x] | 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR((int)(got >> shift & 255), (int)(want >> shift & 255), tolerance)
        << "at (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
  }
}

// How much redder than green the pixel is: the menu cursor's mark.
inline int RedOverGreen(const std::vector<D3DCOLOR>& pixels, int x, int y) {
  const D3DCOLOR c = pixels[(size_t)y * 800 + x];
  return (int)(c >> 16 & 255) - (int)(c >> 8 & 255);
}

}  // namespace gametest
