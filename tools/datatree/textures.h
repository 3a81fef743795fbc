// The tree's images, drawn by recipe. Each returns a canvas; the table in
// tree.cpp says which file gets which recipe and whether it is kept as PNG
// (with alpha) or BMP (flattened over black, for additive drawing).
#pragma once

#include <string>

#include "canvas.h"

namespace datatree {

namespace palette {
constexpr Color kCrimson = Rgb(220, 24, 64);
constexpr Color kRed = Rgb(255, 60, 50);
constexpr Color kOrange = Rgb(255, 150, 40);
constexpr Color kGold = Rgb(255, 214, 90);
constexpr Color kGreen = Rgb(90, 255, 120);
constexpr Color kCyan = Rgb(80, 230, 255);
constexpr Color kBlue = Rgb(70, 120, 255);
constexpr Color kViolet = Rgb(190, 90, 255);
constexpr Color kPink = Rgb(255, 110, 200);
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);
}  // namespace palette

// Shots and effects: light on transparency (alpha is the light's strength).
Canvas Orb(int size, const Color& halo);
Canvas Star(int size, int points, const Color& c);
Canvas RingSprite(int size, const Color& c, float width);
Canvas Beam(int width, int height, const Color& c);  // bright down the middle, tiles top to bottom
Canvas Streak(int width, int height, const Color& c);
Canvas Flash(int size, const Color& c, int rays);
Canvas Rune(int size, const Color& c, bool square);
Canvas Butterfly(int size, const Color& c);
Canvas Flame(int size, const Color& c);
Canvas Shard(int size, const Color& c);
Canvas BurstSheet(int size, const Color& c);  // 4 x 4 cells of a burst growing and fading
Canvas Spark(int size, const Color& c);
Canvas Energy(int size, const Color& c, unsigned seed);  // tiles both ways

// Backdrops, tileable.
Canvas Sky(int size, const Color& top, const Color& cloud, unsigned seed);
Canvas Sea(int size);
Canvas Clouds(int size, unsigned seed);
Canvas Skyline(int width, int height);
Canvas HexField(int size, const Color& c);

// Screens.
Canvas Solid(int width, int height, const Color& c);
Canvas FadeTile();
Canvas MenuAtlas();
Canvas TextPanel();
Canvas WindowFrame(int width, int height, const std::string& caption);
Canvas Label(int width, int height, const std::string& text, const Color& c, float cell);
Canvas ContinueChoices();
Canvas LevelPanel();
Canvas CursorBar();
Canvas HudBars();
Canvas ResultPlates();
Canvas StartPlate();
Canvas Logo(int width, int height, bool subtitle);
Canvas Caption(int width, int height, const std::string& text, const Color& band, const Color& ink);
Canvas CardFace(int width, int height, const std::string& title, const std::string& line, const Color& c);

// The two fighters by type: 0 the crimson parasol holder, 1 the silver
// one. A portrait is a framed bust; a card is a smaller one with a name.
Canvas Portrait(int type, int size);
Canvas Card(int type, int size);

// The skinned models' texture: a 4 x 4 grid of swatches, one per part, the
// face among them. The models map their parts' UVs into these tiles.
enum SkinPart { kSkin, kClothMain, kClothTrim, kHair, kMetal, kFace, kBoots, kCanopy, kEye, kSkinPartCount };
struct Tile {
  float u0, v0, u1, v1;
};
Tile SkinTile(SkinPart part);
// kind: 0 the type-0 fighter, 1 the type-1 fighter, 2 the small enemy, 3 the parasol.
Canvas ModelSkin(int kind);

}  // namespace datatree
