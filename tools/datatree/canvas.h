// A small RGBA canvas for the tree's textures: shapes drawn by their signed
// distance (so edges are smooth at any size), glows, tileable noise, a
// bitmap font of our own, and PNG and BMP output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace datatree {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

constexpr Color Rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
Color Mix(const Color& a, const Color& b, float t);
Color Scaled(const Color& c, float k);  // rgb times k, alpha kept
Color WithAlpha(const Color& c, float a);

class Canvas {
 public:
  Canvas(int width, int height, Color fill = {0, 0, 0, 0});

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Color& At(int x, int y) const { return px_[static_cast<std::size_t>(y) * width_ + x]; }
  Color& At(int x, int y) { return px_[static_cast<std::size_t>(y) * width_ + x]; }

  // Source-over with the given coverage, and additive light (clamped at 1).
  void Blend(int x, int y, const Color& c, float coverage);
  void AddLight(int x, int y, const Color& c, float amount);

  // Paints every pixel whose centre lies inside the shape: dist(x, y) is
  // the signed distance in pixels (negative inside), the edge is smoothed
  // over one pixel.
  // Only the box (x0, y0)-(x1, y1) is looked at when one is given.
  void FillShape(const std::function<float(float, float)>& dist, const Color& c, float x0 = -1e9f,
                 float y0 = -1e9f, float x1 = 1e9f, float y1 = 1e9f);
  // A colour per pixel centre, blended over what is there.
  void Paint(const std::function<Color(float, float)>& color);

  void FillRect(float x0, float y0, float x1, float y1, const Color& c, float radius = 0);
  void FillCircle(float cx, float cy, float r, const Color& c);
  void Ring(float cx, float cy, float r, float width, const Color& c);
  void Line(float x0, float y0, float x1, float y1, float width, const Color& c);
  void Polygon(const std::vector<float>& xy, const Color& c);
  // Light falling off from the centre: amount (1 - d / r)^sharpness.
  void Glow(float cx, float cy, float r, const Color& c, float sharpness = 2.0f);
  // An elliptical glow, rx across and ry down.
  void GlowEllipse(float cx, float cy, float rx, float ry, const Color& c, float sharpness = 2.0f);

  // Text in the canvas's own 5 x 7 font; `cell` is the size of one font
  // pixel. Lower case is drawn as upper case. Returns the width drawn.
  float Text(float x, float y, float cell, const std::string& text, const Color& c);
  static float TextWidth(float cell, const std::string& text);
  // Centred on (cx, cy), with a dark outline of `outline` pixels; text wider
  // than the canvas is drawn smaller.
  void TextCentered(float cx, float cy, float cell, const std::string& text, const Color& c,
                    float outline = 0, const Color& outlineColor = {0, 0, 0, 1});

  std::string Png() const;
  // 24-bit BMP: alpha is dropped (the loader then reads 1).
  std::string Bmp() const;

 private:
  int width_;
  int height_;
  std::vector<Color> px_;
};

// Value noise that tiles with the given period (in lattice cells), octaves
// summed with halving weight; results in [0, 1].
float TileNoise(float x, float y, int period, int octaves, unsigned seed);

}  // namespace datatree
