#include "props.h"

#include <cmath>

#include "shapes.h"

namespace datatree {
namespace {

const WeightFn kNoBones = [](const Vec3&) { return Rigid(0); };
const UvFn kFlat = TileUv(0, 0, 1, 1);

XMaterial Glowing(const Color& diffuse, float glow, float alpha = 1) {
  XMaterial m;
  m.diffuse = WithAlpha(diffuse, alpha);
  m.emissive = Scaled(diffuse, glow);
  m.power = 10;
  return m;
}

std::string OneMesh(const std::string& name, const MeshBuilder& b, const std::vector<XMaterial>& materials) {
  XFrame f;
  f.name = name;
  f.meshes.push_back(b.Build(name + "_Mesh", materials));
  return WriteXFile({f}, {}, 4800);
}

}  // namespace

std::string RingFile() {
  MeshBuilder b;
  const Vec3 up{0, 1, 0};
  // Bands, not a floor: the ring is drawn with depth writes before the
  // shots and the magic circles, which lie at its height. A profile that
  // runs inward along the radius faces up.
  b.SetMaterial(0);
  b.Lathe({0, 0, 0}, up, {{0, 46}, {0, 44.5f}}, 0, 360, 64, kFlat, kNoBones);
  b.SetMaterial(1);
  b.Lathe({0, 0.02f, 0}, up, {{0, 50}, {0, 48}, {0, 46}}, 0, 360, 64, kFlat, kNoBones);
  // The wall faces in toward the fighters: its profile runs down.
  b.SetMaterial(2);
  b.Lathe({0, 0, 0}, up, {{1.6f, 50}, {0.8f, 50}, {0, 50}}, 0, 360, 64, kFlat, kNoBones);
  b.SetMaterial(1);
  b.Lathe({0, 0, 0}, up, {{1.75f, 50.2f}, {1.6f, 50}, {1.45f, 49.8f}}, 0, 360, 64, kFlat, kNoBones);
  // Inner circles and marks.
  b.SetMaterial(3);
  b.Lathe({0, 0.03f, 0}, up, {{0, 30.6f}, {0, 30}}, 0, 360, 48, kFlat, kNoBones);
  b.Lathe({0, 0.03f, 0}, up, {{0, 12.5f}, {0, 12}}, 0, 360, 32, kFlat, kNoBones);
  for (int i = 0; i < 24; ++i) {
    const float a = 6.2831853f * i / 24;
    const Vec3 c{42 * std::sin(a), 0.05f, 42 * std::cos(a)};
    b.Box(c, {0.4f, 0.05f, 0.4f}, kFlat, kNoBones);
  }
  return OneMesh("Ring", b,
                 {Glowing(Rgb(28, 3, 10), 0.5f), Glowing(Rgb(255, 40, 90), 1.0f),
                  Glowing(Rgb(150, 20, 60), 0.7f), Glowing(Rgb(255, 200, 90), 1.0f)});
}

std::string HitFile() {
  MeshBuilder b;
  b.Box({0, 0, 0}, {10, 10, 10}, kFlat, kNoBones);
  return OneMesh("Hit", b, {Glowing(Rgb(255, 255, 255), 0.2f, 0.3f)});
}

std::string CityFile() {
  MeshBuilder b;
  for (int i = 0; i < 32; ++i) {
    const float a = 6.2831853f * i / 32;
    const float r = 70 + static_cast<float>((i * 37) % 30);
    const float h = 8 + static_cast<float>((i * 53) % 25);
    b.SetMaterial(static_cast<std::uint32_t>(i % 3 == 0));
    b.Box({r * std::sin(a), h / 2 - 30, r * std::cos(a)}, {3, h / 2, 3}, kFlat, kNoBones);
  }
  return OneMesh("City", b, {Glowing(Rgb(40, 40, 70), 0.5f), Glowing(Rgb(255, 200, 120), 0.8f)});
}

std::string SunFile() {
  MeshBuilder b;
  b.Ellipsoid({0, 0, 0}, {8, 8, 8}, 0, 360, -90, 90, 24, 12, kFlat, kNoBones);
  return OneMesh("Sun", b, {Glowing(Rgb(255, 160, 60), 1.0f)});
}

std::string SpaFile() {
  MeshBuilder b;
  const Vec3 up{0, 1, 0};
  b.SetMaterial(0);
  b.Lathe({0, 0, 0}, up, {{0, 10}, {0, 5}, {0, 0}}, 0, 360, 32, kFlat, kNoBones);
  b.SetMaterial(1);
  b.Tube({0, -0.2f, 0}, {0, 0.4f, 0}, 10.5f, 10.5f, 32, 1, kFlat, kNoBones);
  return OneMesh("Spa", b, {Glowing(Rgb(80, 160, 255), 0.6f, 0.8f), Glowing(Rgb(200, 190, 170), 0.4f)});
}

}  // namespace datatree
