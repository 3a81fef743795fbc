#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace datatree {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Each glyph: seven rows of five columns, '#' lit.
struct Glyph {
  char ch;
  const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
    {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
    {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'&', {" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"}},
    {'~', {"     ", "     ", " #   ", "# # #", "   # ", "     ", "     "}},
};

const Glyph* FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs) {
    if (g.ch == c) return &g;
  }
  return nullptr;
}

constexpr float kAdvance = 6.0f;  // font pixels per character, one of them space

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

float Lattice(int x, int y, int period, unsigned seed) {
  const int px = ((x % period) + period) % period;
  const int py = ((y % period) + period) % period;
  return static_cast<float>(Hash(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), seed) &
                            0xFFFF) /
         65535.0f;
}

float SmoothNoise(float x, float y, int period, unsigned seed) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  const float sx = fx * fx * (3 - 2 * fx);
  const float sy = fy * fy * (3 - 2 * fy);
  const float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
  const float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color WithAlpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }

float TileNoise(float x, float y, int period, int octaves, unsigned seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * SmoothNoise(x, y, period, seed + static_cast<unsigned>(o) * 101u);
    total += weight;
    weight *= 0.5f;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  return sum / total;
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Blend(int x, int y, const Color& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Color& d = At(x, y);
  const float oa = sa + d.a * (1 - sa);
  if (oa <= 0) return;
  d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Canvas::AddLight(int x, int y, const Color& c, float amount) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || amount <= 0) return;
  // Light is kept as premultiplied colour over what is there.
  Color& d = At(x, y);
  const float k = Clamp01(amount) * c.a;
  float r = d.r * d.a + c.r * k, g = d.g * d.a + c.g * k, b = d.b * d.a + c.b * k;
  const float a = Clamp01(std::max({d.a + k, r, g, b}));
  r = std::min(r, 1.0f);
  g = std::min(g, 1.0f);
  b = std::min(b, 1.0f);
  if (a <= 0) return;
  d = {std::min(r / a, 1.0f), std::min(g / a, 1.0f), std::min(b / a, 1.0f), a};
}

void Canvas::FillShape(const std::function<float(float, float)>& dist, const Color& c, float bx0, float by0,
                       float bx1, float by1) {
  const int xa = std::max(0, static_cast<int>(std::floor(std::max(bx0, -1.0f))) - 1);
  const int ya = std::max(0, static_cast<int>(std::floor(std::max(by0, -1.0f))) - 1);
  const int xb = std::min(width_, static_cast<int>(std::ceil(std::min(bx1, static_cast<float>(width_)))) + 1);
  const int yb =
      std::min(height_, static_cast<int>(std::ceil(std::min(by1, static_cast<float>(height_)))) + 1);
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      const float d = dist(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float cover = Clamp01(0.5f - d);
      if (cover > 0) Blend(x, y, c, cover);
    }
  }
}

void Canvas::Paint(const std::function<Color(float, float)>& color) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      Blend(x, y, color(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 1);
  }
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, const Color& c, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  FillShape(
      [=](float x, float y) {
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
      },
      c, x0, y0, x1, y1);
}

void Canvas::FillCircle(float cx, float cy, float r, const Color& c) {
  FillShape([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c, cx - r, cy - r, cx + r,
            cy + r);
}

void Canvas::Ring(float cx, float cy, float r, float width, const Color& c) {
  const float e = r + width;
  FillShape([=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2; }, c,
            cx - e, cy - e, cx + e, cy + e);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Color& c) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  FillShape(
      [=](float x, float y) {
        const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - width / 2;
      },
      c, std::min(x0, x1) - width, std::min(y0, y1) - width, std::max(x0, x1) + width,
      std::max(y0, y1) + width);
}

void Canvas::Polygon(const std::vector<float>& xy, const Color& c) {
  const std::size_t n = xy.size() / 2;
  std::vector<float> xs, ys;
  for (std::size_t i = 0; i < n; ++i) {
    xs.push_back(xy[2 * i]);
    ys.push_back(xy[2 * i + 1]);
  }
  FillShape(
      [&](float x, float y) {
        float best = 1e9f;
        bool inside = false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
          const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
          const float ex = xj - xi, ey = yj - yi;
          const float t =
              std::clamp(((x - xi) * ex + (y - yi) * ey) / std::max(ex * ex + ey * ey, 1e-6f), 0.0f, 1.0f);
          best = std::min(best, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
          if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside ? -best : best;
      },
      c, *std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
      *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end()));
}

void Canvas::Glow(float cx, float cy, float r, const Color& c, float sharpness) {
  GlowEllipse(cx, cy, r, r, c, sharpness);
}

void Canvas::GlowEllipse(float cx, float cy, float rx, float ry, const Color& c, float sharpness) {
  const int xa = std::max(0, static_cast<int>(cx - rx) - 1),
            xb = std::min(width_, static_cast<int>(cx + rx) + 2);
  const int ya = std::max(0, static_cast<int>(cy - ry) - 1),
            yb = std::min(height_, static_cast<int>(cy + ry) + 2);
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - cx) / rx,
                  dy = (static_cast<float>(y) + 0.5f - cy) / ry;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < 1) AddLight(x, y, c, std::pow(1 - d, sharpness));
    }
  }
}

float Canvas::TextWidth(float cell, const std::string& text) {
  return text.empty() ? 0 : (static_cast<float>(text.size()) * kAdvance - 1) * cell;
}

float Canvas::Text(float x, float y, float cell, const std::string& text, const Color& c) {
  // Each lit font pixel is a slightly rounded square, grown a little so that
  // neighbours merge into strokes.
  float pen = x;
  for (char ch : text) {
    if (const Glyph* g = FindGlyph(ch)) {
      const float ox = pen, oy = y;
      const int x0 = std::max(0, static_cast<int>(ox) - 1),
                x1 = std::min(width_, static_cast<int>(ox + 5 * cell) + 2);
      const int y0 = std::max(0, static_cast<int>(oy) - 1),
                y1 = std::min(height_, static_cast<int>(oy + 7 * cell) + 2);
      for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
          float best = 1e9f;
          const float fx = static_cast<float>(px) + 0.5f, fy = static_cast<float>(py) + 0.5f;
          for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
              if (g->rows[row][col] != '#') continue;
              const float cx = ox + (static_cast<float>(col) + 0.5f) * cell;
              const float cy = oy + (static_cast<float>(row) + 0.5f) * cell;
              const float h = cell * 0.56f, r = cell * 0.2f;
              const float qx = std::fabs(fx - cx) - (h - r), qy = std::fabs(fy - cy) - (h - r);
              const float ex = std::max(qx, 0.0f), ey = std::max(qy, 0.0f);
              best = std::min(best, std::sqrt(ex * ex + ey * ey) + std::min(std::max(qx, qy), 0.0f) - r);
            }
          }
          const float cover = Clamp01(0.5f - best);
          if (cover > 0) Blend(px, py, c, cover);
        }
      }
    }
    pen += kAdvance * cell;
  }
  return pen - x;
}

void Canvas::TextCentered(float cx, float cy, float cell, const std::string& text, const Color& c,
                          float outline, const Color& outlineColor) {
  // Text wider than the canvas is made smaller to fit.
  const float room = static_cast<float>(width_) - 2 * outline - 6;
  if (TextWidth(cell, text) > room) cell = room / TextWidth(1, text);
  const float x = cx - TextWidth(cell, text) / 2, y = cy - 3.5f * cell;
  if (outline > 0) {
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * 0.785398f;
      Text(x + outline * std::cos(a), y + outline * std::sin(a), cell, text, outlineColor);
    }
  }
  Text(x, y, cell, text, c);
}

std::string Canvas::Png() const {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Color& c = px_[i];
    rgba[4 * i + 0] = static_cast<unsigned char>(std::lround(Clamp01(c.r) * 255));
    rgba[4 * i + 1] = static_cast<unsigned char>(std::lround(Clamp01(c.g) * 255));
    rgba[4 * i + 2] = static_cast<unsigned char>(std::lround(Clamp01(c.b) * 255));
    rgba[4 * i + 3] = static_cast<unsigned char>(std::lround(Clamp01(c.a) * 255));
  }
  std::string out;
  stbi_write_png_to_func(Append, &out, width_, height_, 4, rgba.data(), width_ * 4);
  return out;
}

std::string Canvas::Bmp() const {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width_) * height_ * 3);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    // What shows through is what an opaque file gives: the colour over black.
    const Color& c = px_[i];
    const float a = Clamp01(c.a);
    rgb[3 * i + 0] = static_cast<unsigned char>(std::lround(Clamp01(c.r) * a * 255));
    rgb[3 * i + 1] = static_cast<unsigned char>(std::lround(Clamp01(c.g) * a * 255));
    rgb[3 * i + 2] = static_cast<unsigned char>(std::lround(Clamp01(c.b) * a * 255));
  }
  std::string out;
  stbi_write_bmp_to_func(Append, &out, width_, height_, 3, rgb.data());
  return out;
}

}  // namespace datatree
