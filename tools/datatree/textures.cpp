#include "textures.h"

#include <algorithm>
#include <cmath>

namespace datatree {
namespace {

using namespace palette;

constexpr float kPi = 3.14159265f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Light whose strength is a function of the pixel centre.
void Light(Canvas& c, const Color& col, const std::function<float(float, float)>& amount) {
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      c.AddLight(x, y, col, amount(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
  }
}

Color Hot(const Color& c) { return Mix(c, kWhite, 0.6f); }

}  // namespace

Canvas Orb(int size, const Color& halo) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  c.Glow(h, h, h, halo, 1.5f);
  c.FillCircle(h, h, h * 0.42f, Mix(halo, kWhite, 0.35f));
  c.Glow(h, h, h * 0.42f, kWhite, 1.0f);
  c.Ring(h, h, h * 0.42f, std::max(1.0f, h * 0.06f), Hot(halo));
  return c;
}

Canvas Star(int size, int points, const Color& col) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  std::vector<float> xy;
  for (int i = 0; i < points * 2; ++i) {
    const float a = kPi * static_cast<float>(i) / static_cast<float>(points) - kPi / 2;
    const float r = (i % 2 == 0 ? 0.95f : 0.38f) * h;
    xy.push_back(h + r * std::cos(a));
    xy.push_back(h + r * std::sin(a));
  }
  c.Glow(h, h, h, col, 2.0f);
  c.Polygon(xy, WithAlpha(Hot(col), 0.9f));
  c.Glow(h, h, h * 0.35f, kWhite, 1.0f);
  return c;
}

Canvas RingSprite(int size, const Color& col, float width) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  const float r = h * (1 - width / 2) - 1;
  Light(c, col, [=](float x, float y) {
    const float d = std::fabs(std::hypot(x - h, y - h) - r) / (h * width / 2);
    return d < 1 ? std::pow(1 - d, 1.5f) : 0.0f;
  });
  c.Ring(h, h, r, std::max(1.0f, h * 0.04f), WithAlpha(kWhite, 0.8f));
  return c;
}

Canvas Beam(int width, int height, const Color& col) {
  Canvas c(width, height);
  const float h = static_cast<float>(width) / 2;
  // Dark in the outermost columns, so that nothing shows beside the beam.
  Light(c, col, [=](float x, float y) {
    const float across = std::fabs(x - h) / (h - 1);
    // A ripple along the beam that repeats exactly over the height.
    const float ripple = 0.8f + 0.2f * std::sin(2 * kPi * 3 * y / static_cast<float>(height));
    return across < 1 ? std::pow(1 - across, 1.6f) * ripple : 0.0f;
  });
  Light(c, kWhite, [=](float x, float) {
    const float across = std::fabs(x - h) / (h * 0.25f);
    return across < 1 ? 1 - across : 0.0f;
  });
  return c;
}

Canvas Streak(int width, int height, const Color& col) {
  Canvas c(width, height);
  c.GlowEllipse(width / 2.0f, height / 2.0f, width / 2.0f, height / 2.0f, col, 1.2f);
  c.GlowEllipse(width / 2.0f, height / 2.0f, width / 2.2f, height / 8.0f, kWhite, 1.0f);
  return c;
}

Canvas Flash(int size, const Color& col, int rays) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  c.Glow(h, h, h * 0.8f, col, 2.0f);
  Light(c, Hot(col), [=](float x, float y) {
    const float dx = x - h, dy = y - h;
    const float r = std::hypot(dx, dy) / h;
    if (r >= 1) return 0.0f;
    const float a = std::atan2(dy, dx) * static_cast<float>(rays) / 2;
    const float ray = std::pow(std::fabs(std::cos(a)), 24.0f);
    return ray * (1 - r);
  });
  c.Glow(h, h, h * 0.25f, kWhite, 1.0f);
  return c;
}

Canvas Rune(int size, const Color& col, bool square) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  const float w = std::max(1.5f, size / 90.0f);
  const Color ink = WithAlpha(Hot(col), 0.95f);
  c.Glow(h, h, h, WithAlpha(col, 0.5f), 1.0f);
  if (square) {
    for (float k : {0.92f, 0.78f}) {
      const float e = h * k;
      c.Line(h - e, h - e, h + e, h - e, w, ink);
      c.Line(h + e, h - e, h + e, h + e, w, ink);
      c.Line(h + e, h + e, h - e, h + e, w, ink);
      c.Line(h - e, h + e, h - e, h - e, w, ink);
    }
    // A second square turned by 45 degrees, and a circle inside.
    const float e = h * 0.78f;
    c.Line(h, h - e, h + e, h, w, ink);
    c.Line(h + e, h, h, h + e, w, ink);
    c.Line(h, h + e, h - e, h, w, ink);
    c.Line(h - e, h, h, h - e, w, ink);
    c.Ring(h, h, h * 0.5f, w, ink);
  } else {
    c.Ring(h, h, h * 0.93f, w * 1.5f, ink);
    c.Ring(h, h, h * 0.8f, w, ink);
    c.Ring(h, h, h * 0.3f, w, ink);
    // A six-pointed star between the rings, and marks on the band.
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < 3; ++i) {
        const float a0 = 2 * kPi * i / 3 + k * kPi / 3 - kPi / 2, a1 = a0 + 2 * kPi / 3;
        c.Line(h + 0.8f * h * std::cos(a0), h + 0.8f * h * std::sin(a0), h + 0.8f * h * std::cos(a1),
               h + 0.8f * h * std::sin(a1), w, ink);
      }
    }
    for (int i = 0; i < 24; ++i) {
      const float a = 2 * kPi * i / 24;
      const float r0 = h * 0.82f, r1 = h * (i % 2 ? 0.86f : 0.9f);
      c.Line(h + r0 * std::cos(a), h + r0 * std::sin(a), h + r1 * std::cos(a), h + r1 * std::sin(a), w, ink);
    }
  }
  return c;
}

Canvas Butterfly(int size, const Color& col) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  c.Glow(h, h, h, col, 2.5f);
  for (int side : {-1, 1}) {
    // Upper and lower wings as ellipses tipped outward.
    for (int lower = 0; lower < 2; ++lower) {
      const float cx = h + side * h * (lower ? 0.3f : 0.42f), cy = h + h * (lower ? 0.3f : -0.18f);
      const float rx = h * (lower ? 0.28f : 0.42f), ry = h * (lower ? 0.3f : 0.46f);
      const float tilt = side * (lower ? -0.5f : 0.45f);
      c.FillShape(
          [=](float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float u = (dx * std::cos(tilt) + dy * std::sin(tilt)) / rx;
            const float v = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / ry;
            return (std::sqrt(u * u + v * v) - 1) * std::min(rx, ry);
          },
          WithAlpha(Mix(col, kWhite, lower ? 0.2f : 0.45f), 0.85f));
    }
  }
  c.Line(h, h - h * 0.35f, h, h + h * 0.45f, std::max(1.5f, h * 0.08f), kWhite);
  return c;
}

Canvas Flame(int size, const Color& col) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  Light(c, col, [=](float x, float y) {
    const float nx = (x - h) / h, ny = (y - h) / h;
    const float n = TileNoise(x / size * 6, y / size * 6, 6, 3, 7u);
    const float r = std::sqrt(nx * nx * 1.6f + (ny + 0.2f) * (ny + 0.2f) * 0.8f) + (n - 0.5f) * 0.5f;
    return r < 1 ? std::pow(1 - r, 1.3f) : 0.0f;
  });
  c.Glow(h, h * 1.1f, h * 0.4f, Rgb(255, 240, 180), 1.2f);
  return c;
}

Canvas Shard(int size, const Color& col) {
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  c.Glow(s / 2, s / 2, s / 2, WithAlpha(col, 0.6f), 2.0f);
  c.Polygon({s * 0.5f, s * 0.08f, s * 0.78f, s * 0.45f, s * 0.55f, s * 0.92f, s * 0.22f, s * 0.6f},
            WithAlpha(Hot(col), 0.9f));
  c.Line(s * 0.5f, s * 0.08f, s * 0.55f, s * 0.92f, std::max(1.0f, s / 40), kWhite);
  return c;
}

Canvas BurstSheet(int size, const Color& col) {
  Canvas c(size, size);
  const float cell = static_cast<float>(size) / 4;
  for (int i = 0; i < 16; ++i) {
    const float t = (i + 0.5f) / 16.0f;
    const float cx = (i % 4 + 0.5f) * cell, cy = (i / 4 + 0.5f) * cell;
    const float r = cell * 0.48f * (0.25f + 0.75f * std::sqrt(t));
    const float fade = 1 - t * t;
    c.Glow(cx, cy, r, Scaled(col, fade), 1.5f);
    c.Ring(cx, cy, r * 0.8f, std::max(1.0f, cell * 0.06f * (1 - t)), WithAlpha(Hot(col), fade));
    if (i < 6) c.Glow(cx, cy, r * 0.5f, WithAlpha(kWhite, 1 - i / 6.0f), 1.0f);
  }
  return c;
}

Canvas Spark(int size, const Color& col) {
  Canvas c(size, size);
  const float h = static_cast<float>(size) / 2;
  c.Glow(h, h, h * 0.7f, col, 2.0f);
  Light(c, Hot(col), [=](float x, float y) {
    const float dx = std::fabs(x - h) / h, dy = std::fabs(y - h) / h;
    const float a = std::max(0.0f, 1 - dx) * std::max(0.0f, 1 - dy * 12);
    const float b = std::max(0.0f, 1 - dy) * std::max(0.0f, 1 - dx * 12);
    return std::max(a, b);
  });
  return c;
}

Canvas Energy(int size, const Color& col, unsigned seed) {
  Canvas c(size, size, {0, 0, 0, 0});
  const float s = static_cast<float>(size);
  Light(c, col, [=](float x, float y) {
    const float n = TileNoise(x / s * 8, y / s * 8, 8, 4, seed);
    const float bands = 0.5f + 0.5f * std::sin(2 * kPi * (x / s * 4 + n));
    return 0.35f + 0.65f * bands * n;
  });
  return c;
}

Canvas Sky(int size, const Color& top, const Color& cloud, unsigned seed) {
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  c.Paint([=](float x, float y) {
    const float n = TileNoise(x / s * 4, y / s * 4, 4, 5, seed);
    return Mix(top, cloud, Smooth(0.35f, 0.75f, n));
  });
  // A few stars; drawn wrapped so the tile still repeats.
  for (int i = 0; i < 40; ++i) {
    const float x = std::fmod(static_cast<float>(i) * 97.31f, s),
                y = std::fmod(static_cast<float>(i) * 57.77f + 13, s);
    for (float ox : {-s, 0.0f, s}) {
      for (float oy : {-s, 0.0f, s}) c.Glow(x + ox, y + oy, 3 + i % 3, WithAlpha(kWhite, 0.8f), 2.0f);
    }
  }
  return c;
}

Canvas Sea(int size) {
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  c.Paint([=](float x, float y) {
    const float n = TileNoise(x / s * 4, y / s * 4, 4, 4, 31u);
    const float wave = 0.5f + 0.5f * std::sin(2 * kPi * (y / s * 6 + n * 1.5f));
    return Mix(Rgb(10, 30, 90), Rgb(90, 170, 255), Smooth(0.55f, 1.0f, wave * n + 0.3f * n));
  });
  return c;
}

Canvas Clouds(int size, unsigned seed) {
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float n = TileNoise(x / s * 4, y / s * 4, 4, 5, seed);
      c.At(x, y) = {1, 1, 1, Smooth(0.45f, 0.8f, n)};
    }
  }
  return c;
}

Canvas Skyline(int width, int height) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  float x = 0;
  int i = 0;
  while (x < w) {
    const float bw = 10 + static_cast<float>((i * 37) % 23);
    const float bh = h * (0.3f + 0.6f * static_cast<float>((i * 53) % 17) / 16.0f);
    c.FillRect(x, h - bh, x + bw - 1, h, Rgb(20, 10, 40));
    // Lit windows in rows and columns.
    for (float wy = h - bh + 3; wy < h - 2; wy += 5) {
      for (float wx = x + 2; wx < x + bw - 3; wx += 4) {
        if (((static_cast<int>(wx) * 7 + static_cast<int>(wy) * 13 + i) % 5) < 2)
          c.FillRect(wx, wy, wx + 2, wy + 2, Rgb(255, 200, 120));
      }
    }
    x += bw;
    ++i;
  }
  // Haze along the bottom.
  Light(c, kCrimson, [=](float, float y) { return 0.5f * Smooth(h * 0.5f, h, y); });
  return c;
}

Canvas HexField(int size, const Color& col) {
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  // Concentric bands with a broken pattern, repeating across the tile.
  Light(c, col, [=](float x, float y) {
    const float u = x / s, v = y / s;
    const float band = std::pow(0.5f + 0.5f * std::cos(2 * kPi * v * 2), 8.0f);
    const float dash = 0.5f + 0.5f * std::cos(2 * kPi * u * 8);
    const float dots = std::pow(0.5f + 0.5f * std::cos(2 * kPi * u * 16) * std::cos(2 * kPi * v * 16), 12.0f);
    return 0.9f * band * (0.4f + 0.6f * dash) + 0.5f * dots;
  });
  return c;
}

Canvas Solid(int width, int height, const Color& col) { return Canvas(width, height, col); }

Canvas FadeTile() {
  Canvas c(32, 32);
  c.FillRect(1, 1, 31, 31, Rgb(120, 10, 40), 4);
  c.FillRect(5, 5, 27, 27, Rgb(200, 30, 70), 3);
  c.Polygon({16, 7, 25, 16, 16, 25, 7, 16}, Rgb(255, 210, 220));
  return c;
}

Canvas MenuAtlas() {
  Canvas c(512, 512);
  const Color ink = kWhite;
  // Frames-per-second digits: a 32-pixel strip at rows 32 and 64.
  for (int row : {32, 64}) {
    for (int d = 0; d < 10; ++d) {
      c.TextCentered(32.0f * d + 16, row + 16.0f, 3.4f, std::string(1, static_cast<char>('0' + d)), kGold,
                     1.0f);
    }
  }
  // Damage-count digits, 24 high: 16 wide for 0 to 4, 24 for 5 to 9.
  for (int d = 0; d < 10; ++d) {
    const float left = 8.0f + 24 * d, right = left + (d < 5 ? 16 : 24);
    c.FillRect(left, 96, right, 120, Rgb(40, 0, 20, 0.7f), 3);
    c.TextCentered((left + right) / 2, 108, 2.6f, std::string(1, static_cast<char>('0' + d)), ink, 0.8f,
                   kCrimson);
  }
  // The cursor bar.
  for (int x = 0; x < 152; ++x) {
    const float t = x / 151.0f;
    for (int y = 336; y < 340; ++y) c.Blend(x, y, Mix(kCrimson, kWhite, t), 1 - 0.7f * t);
  }
  // Captions of the four items, 128 x 16 each.
  const char* captions[4] = {"SET UP A FIGHT", "NOT YET OPEN", "FIGHT AT ONCE", "LEAVE THE GAME"};
  for (int i = 0; i < 4; ++i) {
    const float top = 384.0f + 16 * i;
    c.FillRect(0, top + 1, 128, top + 15, Rgb(30, 0, 15, 0.6f), 2);
    c.TextCentered(64, top + 8, 1.5f, captions[i], kWhite);
  }
  // The items, 32 high; the one that does nothing is greyed.
  const char* items[4] = {"SETTING", "EXTRA", "BATTLE", "QUIT"};
  const float rights[4] = {336, 318, 318, 318};
  for (int i = 0; i < 4; ++i) {
    const float top = 384.0f + 32 * i;
    const Color col = i == 1 ? Rgb(140, 140, 150) : kWhite;
    c.FillRect(192, top + 2, rights[i], top + 30, Rgb(90, 0, 30, 0.5f), 6);
    c.TextCentered((192 + rights[i]) / 2, top + 16, 2.8f, items[i], col, 1.2f, kCrimson);
  }
  // The strip at the top of the menu.
  c.FillRect(0, 482, 190, 510, Rgb(90, 0, 30, 0.8f), 4);
  c.TextCentered(95, 496, 2.0f, "MAIN MENU", kGold, 1.0f);
  return c;
}

Canvas TextPanel() {
  Canvas c(512, 256);
  c.FillRect(2, 2, 510, 128, Rgb(10, 0, 20, 0.78f), 10);
  c.FillShape(
      [](float x, float y) {
        const float qx = std::fabs(x - 256) - 248, qy = std::fabs(y - 65) - 57;
        const float d =
            std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f)) +
            std::min(std::max(qx, qy), 0.0f) - 6;
        return std::fabs(d) - 1.2f;
      },
      kCrimson);
  c.Line(14, 12, 140, 12, 2, kGold);
  return c;
}

Canvas WindowFrame(int width, int height, const std::string& caption) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  c.FillRect(2, 2, w - 2, h - 2, Rgb(20, 0, 30, 0.8f), 12);
  c.FillRect(6, 6, w - 6, 30, Rgb(150, 10, 50, 0.9f), 8);
  c.TextCentered(w / 2, 18, 2.0f, caption, kWhite);
  return c;
}

Canvas Label(int width, int height, const std::string& text, const Color& col, float cell) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  c.FillRect(1, 1, w - 1, h - 1, Rgb(40, 0, 20, 0.75f), h / 4);
  c.TextCentered(w / 2, h / 2, cell, text, col, cell * 0.5f, kBlack);
  return c;
}

Canvas ContinueChoices() {
  // Drawn whole at (172, 172); the cursor rows are 205 and 335 on screen.
  Canvas c(512, 256);
  c.TextCentered(256, 14, 2.2f, "CONTINUE?", kGold, 1.0f);
  c.TextCentered(200, 65, 5.0f, "RETRY", kWhite, 2.0f, kCrimson);
  c.TextCentered(200, 195, 5.0f, "TITLE", kWhite, 2.0f, kCrimson);
  return c;
}

Canvas LevelPanel() {
  // Drawn whole at (144, 44); the cursor rows are 130, 250 and 380 on screen.
  Canvas c(512, 512);
  c.FillRect(4, 4, 508, 460, Rgb(20, 0, 30, 0.85f), 16);
  c.FillRect(12, 10, 500, 56, Rgb(150, 10, 50, 0.9f), 10);
  c.TextCentered(256, 33, 4.0f, "SELECT LEVEL", kWhite, 1.5f);
  const char* names[3] = {"EASY", "NORMAL", "HARD"};
  const Color cols[3] = {kGreen, kGold, kRed};
  for (int i = 0; i < 3; ++i) {
    const float cy = (130.0f + 120 * i + (i == 2 ? 10 : 0)) - 44 + 32;
    c.TextCentered(256, cy, 6.0f, names[i], cols[i], 2.0f);
  }
  return c;
}

Canvas CursorBar() {
  Canvas c(512, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 512; ++x) {
      const float across = std::fabs(y - 31.5f) / 32.0f;
      const float along =
          Smooth(0, 60, static_cast<float>(x)) * (1 - Smooth(300, 512, static_cast<float>(x)));
      c.AddLight(x, y, kCrimson, (1 - across * across) * along * 0.9f);
    }
  }
  c.Polygon({10, 14, 42, 32, 10, 50}, kGold);
  return c;
}

Canvas HudBars() {
  Canvas c(512, 64);
  for (int row = 0; row < 2; ++row) {
    const float top = 32.0f * row;
    const Color col = row == 0 ? kCrimson : kCyan;
    c.FillRect(2, top + 4, 510, top + 28, Rgb(10, 0, 20, 0.7f), 6);
    c.Line(90, top + 16, 500, top + 16, 2, WithAlpha(col, 0.9f));
    c.Text(10, top + 9, 2.0f, row == 0 ? "ENEMY" : "PLAYER", col);
  }
  return c;
}

Canvas ResultPlates() {
  Canvas c(256, 64);
  c.TextCentered(128, 16, 3.4f, "DEFEATED", Rgb(160, 170, 255), 1.5f, kBlack);
  c.TextCentered(128, 48, 3.4f, "VICTORY", kGold, 1.5f, kCrimson);
  return c;
}

Canvas StartPlate() {
  Canvas c(512, 128);
  c.GlowEllipse(256, 64, 250, 50, WithAlpha(kCrimson, 0.8f), 1.0f);
  c.TextCentered(256, 64, 9.0f, "FIGHT!", kWhite, 3.0f, Rgb(90, 0, 30));
  return c;
}

Canvas Logo(int width, int height, bool subtitle) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (subtitle) {
    c.GlowEllipse(w / 2, h * 0.42f, w * 0.48f, h * 0.3f, WithAlpha(kCrimson, 0.7f), 1.2f);
    c.TextCentered(w / 2, h * 0.32f, w / 90, "CRIMSON", kWhite, w / 200, Rgb(100, 0, 30));
    c.TextCentered(w / 2, h * 0.58f, w / 90, "WINGFALL", kGold, w / 200, Rgb(100, 0, 30));
    c.TextCentered(w / 2, h * 0.85f, w / 300, "A SHOOTING DUEL IN THE RED SKY", kWhite);
  } else {
    c.TextCentered(w / 2, h / 2, h / 12, "WINGFALL WORKS", kWhite, 1.5f, kCrimson);
  }
  return c;
}

Canvas Caption(int width, int height, const std::string& text, const Color& band, const Color& ink) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  c.FillRect(0, h * 0.15f, w, h * 0.85f, band, 0);
  c.TextCentered(w / 2, h / 2, h / 14, text, ink);
  return c;
}

Canvas CardFace(int width, int height, const std::string& title, const std::string& line, const Color& col) {
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  c.FillRect(4, 4, w - 4, h - 4, Mix(col, kBlack, 0.75f), 18);
  c.FillRect(12, 12, w - 12, h - 12, Mix(col, kBlack, 0.45f), 12);
  c.Glow(w / 2, h * 0.45f, w * 0.35f, col, 1.5f);
  for (int i = 0; i < 5; ++i) {
    const float a = 2 * kPi * i / 5 - kPi / 2;
    c.Line(w / 2, h * 0.45f, w / 2 + w * 0.28f * std::cos(a), h * 0.45f + w * 0.28f * std::sin(a), w / 40,
           WithAlpha(kWhite, 0.8f));
  }
  c.TextCentered(w / 2, h * 0.15f, w / 60, title, kWhite, w / 150);
  c.TextCentered(w / 2, h * 0.82f, w / 110, line, kGold, w / 250);
  return c;
}

namespace {

struct Look {
  Color skin, hair, cloth, trim, eye, background;
  bool longHair;
  const char* name;
};

Look LookOf(int type) {
  if (type == 0)
    return {Rgb(255, 226, 205),
            Rgb(45, 20, 60),
            Rgb(200, 20, 55),
            Rgb(255, 214, 90),
            Rgb(230, 40, 70),
            Rgb(90, 10, 40),
            true,
            "SORA"};
  return {Rgb(250, 228, 215),
          Rgb(225, 230, 245),
          Rgb(160, 185, 230),
          Rgb(40, 60, 130),
          Rgb(60, 160, 255),
          Rgb(20, 40, 90),
          false,
          "NOA"};
}

// A bust centred at (cx, cy) with head radius r.
void DrawBust(Canvas& c, int type, float cx, float cy, float r) {
  const Look k = LookOf(type);
  // Hair behind the head.
  if (k.longHair) {
    c.Polygon({cx - r * 1.15f, cy - r * 0.2f, cx + r * 1.15f, cy - r * 0.2f, cx + r * 1.35f, cy + r * 2.6f,
               cx - r * 1.35f, cy + r * 2.6f},
              k.hair);
  }
  // Shoulders and dress.
  c.Polygon({cx - r * 0.5f, cy + r * 1.1f, cx + r * 0.5f, cy + r * 1.1f, cx + r * 2.1f, cy + r * 2.1f,
             cx + r * 2.4f, cy + r * 4.0f, cx - r * 2.4f, cy + r * 4.0f, cx - r * 2.1f, cy + r * 2.1f},
            k.cloth);
  c.Polygon({cx - r * 0.5f, cy + r * 1.1f, cx + r * 0.5f, cy + r * 1.1f, cx, cy + r * 2.0f}, k.skin);
  c.Line(cx - r * 0.55f, cy + r * 1.15f, cx, cy + r * 2.05f, r * 0.12f, k.trim);
  c.Line(cx + r * 0.55f, cy + r * 1.15f, cx, cy + r * 2.05f, r * 0.12f, k.trim);
  c.FillRect(cx - r * 0.3f, cy + r * 0.6f, cx + r * 0.3f, cy + r * 1.3f, k.skin);  // neck
  c.FillCircle(cx, cy, r, k.skin);
  // Fringe and side hair.
  c.FillShape(
      [=](float x, float y) {
        const float d = std::hypot(x - cx, (y - cy + r * 0.15f) * 1.05f) - r * 1.08f;
        const float cut = (cy - r * 0.1f + 0.25f * r * std::sin((x - cx) / r * 9)) - y;
        return std::max(d, -cut);
      },
      k.hair);
  if (!k.longHair) {
    c.FillCircle(cx - r * 0.95f, cy + r * 0.1f, r * 0.3f, k.hair);
    c.FillCircle(cx + r * 0.95f, cy + r * 0.1f, r * 0.3f, k.hair);
  }
  // Eyes, brows and mouth.
  for (int side : {-1, 1}) {
    const float ex = cx + side * r * 0.38f, ey = cy + r * 0.12f;
    c.FillShape(
        [=](float x, float y) {
          return (std::hypot((x - ex) / (r * 0.2f), (y - ey) / (r * 0.26f)) - 1) * r * 0.2f;
        },
        kWhite);
    c.FillCircle(ex, ey + r * 0.03f, r * 0.15f, k.eye);
    c.FillCircle(ex, ey + r * 0.03f, r * 0.07f, kBlack);
    c.FillCircle(ex - r * 0.05f, ey - r * 0.05f, r * 0.04f, kWhite);
    c.Line(ex - r * 0.18f, ey - r * 0.33f, ex + r * 0.18f, ey - r * 0.36f - side * r * 0.03f, r * 0.05f,
           k.hair);
  }
  c.Line(cx - r * 0.12f, cy + r * 0.6f, cx + r * 0.12f, cy + r * 0.6f, r * 0.05f, Rgb(200, 90, 100));
  // An ornament: a gold hairpin or a blue gem.
  if (type == 0) {
    c.Polygon({cx + r * 0.7f, cy - r * 0.75f, cx + r * 0.95f, cy - r * 0.55f, cx + r * 0.7f, cy - r * 0.35f,
               cx + r * 0.45f, cy - r * 0.55f},
              k.trim);
  } else {
    c.FillCircle(cx, cy + r * 1.6f, r * 0.18f, k.eye);
  }
}

}  // namespace

Canvas Portrait(int type, int size) {
  const Look k = LookOf(type);
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  c.Paint([=](float, float y) { return Mix(k.background, kBlack, y / s); });
  c.Glow(s / 2, s * 0.35f, s * 0.5f, WithAlpha(k.cloth, 0.6f), 1.5f);
  if (type == 0) {
    // The parasol over the shoulder.
    c.Line(s * 0.78f, s * 0.15f, s * 0.62f, s * 0.95f, s * 0.015f, k.trim);
    c.FillShape(
        [=](float x, float y) {
          const float d = std::hypot(x - s * 0.8f, y - s * 0.2f) - s * 0.3f;
          return std::max(d, y - s * 0.2f);
        },
        k.cloth);
  }
  DrawBust(c, type, s * 0.5f, s * 0.38f, s * 0.14f);
  c.FillRect(0, s * 0.88f, s, s, Rgb(0, 0, 0, 0.6f));
  c.TextCentered(s * 0.5f, s * 0.94f, s / 100, k.name, kWhite, 1.5f, k.cloth);
  return c;
}

Canvas Card(int type, int size) {
  const Look k = LookOf(type);
  Canvas c(size, size);
  const float s = static_cast<float>(size);
  c.FillRect(0, 0, s, s, Mix(k.background, kBlack, 0.3f));
  c.FillRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, k.background, s * 0.05f);
  DrawBust(c, type, s * 0.5f, s * 0.34f, s * 0.13f);
  c.FillRect(s * 0.04f, s * 0.8f, s * 0.96f, s * 0.96f, Rgb(0, 0, 0, 0.5f));
  c.TextCentered(s * 0.5f, s * 0.88f, s / 64, k.name, kWhite, 1.0f, k.cloth);
  return c;
}

Tile SkinTile(SkinPart part) {
  const int i = static_cast<int>(part);
  const float u0 = (i % 4) / 4.0f, v0 = (i / 4) / 4.0f;
  return {u0, v0, u0 + 0.25f, v0 + 0.25f};
}

Canvas ModelSkin(int kind) {
  struct Colors {
    Color skin, main, trim, hair, metal, boots, canopy, eye;
  };
  const Colors k[4] = {
      {Rgb(255, 224, 200), Rgb(190, 20, 50), Rgb(40, 20, 40), Rgb(45, 20, 60), Rgb(255, 200, 80),
       Rgb(40, 20, 30), Rgb(200, 20, 55), Rgb(230, 40, 70)},
      {Rgb(250, 226, 212), Rgb(170, 190, 235), Rgb(30, 45, 110), Rgb(225, 230, 245), Rgb(80, 220, 255),
       Rgb(30, 40, 80), Rgb(170, 190, 235), Rgb(60, 160, 255)},
      {Rgb(60, 120, 80), Rgb(40, 90, 60), Rgb(90, 30, 100), Rgb(255, 140, 40), Rgb(150, 150, 160),
       Rgb(30, 30, 30), Rgb(40, 90, 60), Rgb(255, 60, 40)},
      {Rgb(255, 224, 200), Rgb(200, 20, 55), Rgb(255, 255, 255), Rgb(45, 20, 60), Rgb(255, 200, 80),
       Rgb(40, 20, 30), Rgb(200, 20, 55), Rgb(255, 255, 255)},
  };
  const Colors& col = k[std::clamp(kind, 0, 3)];
  Canvas c(256, 256, col.main);
  auto fill = [&](SkinPart p, const Color& base, bool stripes) {
    const Tile t = SkinTile(p);
    const float x0 = t.u0 * 256, y0 = t.v0 * 256;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // A light weave so that surfaces do not look flat.
        const float n = TileNoise(x / 16.0f, y / 16.0f, 4, 2, static_cast<unsigned>(p) + 3u);
        Color v = Scaled(base, 0.85f + 0.3f * n);
        if (stripes && (y / 8) % 2 == 0) v = Scaled(v, 0.8f);
        c.At(static_cast<int>(x0) + x, static_cast<int>(y0) + y) = {v.r, v.g, v.b, 1};
      }
    }
  };
  fill(kSkin, col.skin, false);
  fill(kClothMain, col.main, false);
  fill(kClothTrim, col.trim, true);
  fill(kHair, col.hair, true);
  fill(kMetal, col.metal, false);
  fill(kFace, col.skin, false);
  fill(kBoots, col.boots, false);
  fill(kCanopy, col.canopy, true);
  fill(kEye, col.eye, false);
  // The face tile: two eyes and a mouth (or one big eye for the enemy).
  const Tile f = SkinTile(kFace);
  const float fx = f.u0 * 256, fy = f.v0 * 256;
  if (kind == 2) {
    c.FillCircle(fx + 32, fy + 28, 14, col.eye);
    c.FillCircle(fx + 32, fy + 28, 6, palette::kBlack);
  } else {
    for (int side : {-1, 1}) {
      c.FillShape(
          [=](float x, float y) {
            return (std::hypot((x - fx - 32 - side * 11) / 6, (y - fy - 30) / 8) - 1) * 6;
          },
          palette::kWhite);
      c.FillCircle(fx + 32 + side * 11, fy + 31, 4.5f, col.eye);
      c.FillCircle(fx + 32 + side * 11, fy + 31, 2, palette::kBlack);
    }
    c.Line(fx + 28, fy + 46, fx + 36, fy + 46, 1.5f, Rgb(190, 80, 90));
    c.FillRect(fx, fy, fx + 64, fy + 14, col.hair);  // the fringe
  }
  return c;
}

}  // namespace datatree
