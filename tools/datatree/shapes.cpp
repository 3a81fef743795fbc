#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace datatree {
namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

// Two unit vectors perpendicular to `axis` and to each other, the first
// taken toward +z where it can be so that azimuth 0 faces forward.
void Basis(const Vec3& axis, Vec3* e1, Vec3* e2) {
  const Vec3 d = Normalized(axis);
  Vec3 ref = std::fabs(d.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  *e1 = Normalized(ref - d * Dot(ref, d));
  *e2 = Cross(d, *e1);
}

}  // namespace

Weights Pair(int a, int b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (t <= 0.0f || a == b) return Rigid(a);
  if (t >= 1.0f) return Rigid(b);
  return {{a, b}, {1 - t, t}};
}

UvFn TileUv(float u0, float v0, float u1, float v1) {
  return [=](float s, float t) {
    return Uv{u0 + (u1 - u0) * (0.08f + 0.84f * s), v0 + (v1 - v0) * (0.08f + 0.84f * t)};
  };
}

void MeshBuilder::Grid(int cols, int rows, const std::function<Vertex(float s, float t)>& at) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      vertices_.push_back(at(static_cast<float>(c) / cols, static_cast<float>(r) / rows));
    }
  }
  const auto stride = static_cast<std::uint32_t>(cols + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const std::uint32_t i = base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
      Triangle(i, i + 1, i + stride);
      Triangle(i + 1, i + stride + 1, i + stride);
    }
  }
}

void MeshBuilder::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vec3& pa = vertices_[a].x.pos;
  const Vec3 face = Cross(vertices_[b].x.pos - pa, vertices_[c].x.pos - pa);
  if (Length(face) < 1e-9f) return;  // the poles of an ellipsoid
  const Vec3 out = vertices_[a].x.normal + vertices_[b].x.normal + vertices_[c].x.normal;
  if (Dot(face, out) < 0) std::swap(b, c);
  triangles_.insert(triangles_.end(), {a, b, c});
  faceMaterial_.push_back(material_);
}

void MeshBuilder::Ellipsoid(const Vec3& centre, const Vec3& radii, float a0, float a1, float e0, float e1,
                            int cols, int rows, const UvFn& uv, const WeightFn& w) {
  Grid(cols, rows, [&](float s, float t) {
    const float a = (a0 + (a1 - a0) * s) * kRadians;
    const float e = (e1 + (e0 - e1) * t) * kRadians;  // t runs from the top down
    const Vec3 dir{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
    Vertex v;
    v.x.pos = centre + Vec3{dir.x * radii.x, dir.y * radii.y, dir.z * radii.z};
    v.x.normal = Normalized(Vec3{dir.x / radii.x, dir.y / radii.y, dir.z / radii.z});
    const Uv q = uv(s, t);
    v.x.u = q.u;
    v.x.v = q.v;
    v.w = w(v.x.pos);
    return v;
  });
}

void MeshBuilder::Lathe(const Vec3& origin, const Vec3& axis,
                        const std::vector<std::array<float, 2>>& profile, float a0, float a1, int cols,
                        const UvFn& uv, const WeightFn& w) {
  Vec3 e1, e2;
  Basis(axis, &e1, &e2);
  const Vec3 d = Normalized(axis);
  const int rows = static_cast<int>(profile.size()) - 1;
  Grid(cols, rows, [&](float s, float t) {
    const int i = std::clamp(static_cast<int>(std::lround(t * rows)), 0, rows);
    const auto& p = profile[static_cast<std::size_t>(i)];
    // The profile's direction here, from its neighbours.
    const auto& prev = profile[static_cast<std::size_t>(std::max(i - 1, 0))];
    const auto& next = profile[static_cast<std::size_t>(std::min(i + 1, rows))];
    const float dz = next[0] - prev[0], dr = next[1] - prev[1];
    const float a = (a0 + (a1 - a0) * s) * kRadians;
    const Vec3 radial = e1 * std::cos(a) + e2 * std::sin(a);
    Vertex v;
    v.x.pos = origin + d * p[0] + radial * p[1];
    v.x.normal = Normalized(radial * dz - d * dr);
    const Uv q = uv(s, t);
    v.x.u = q.u;
    v.x.v = q.v;
    v.w = w(v.x.pos);
    return v;
  });
}

void MeshBuilder::Tube(const Vec3& a, const Vec3& b, float ra, float rb, int cols, int rings, const UvFn& uv,
                       const WeightFn& w, float a0, float a1) {
  std::vector<std::array<float, 2>> profile;
  const float len = Length(b - a);
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / rings;
    profile.push_back({len * t, ra + (rb - ra) * t});
  }
  Lathe(a, b - a, profile, a0, a1, cols, uv, w);
}

void MeshBuilder::Box(const Vec3& c, const Vec3& h, const UvFn& uv, const WeightFn& w) {
  // Six faces, each its own 1 x 1 grid so that normals stay flat.
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign : {-1, 1}) {
      const Vec3 n = axes[axis] * static_cast<float>(sign);
      const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const float hu = axis == 0 ? h.y : axis == 1 ? h.z : h.x;
      const float hv = axis == 0 ? h.z : axis == 1 ? h.x : h.y;
      const float hn = axis == 0 ? h.x : axis == 1 ? h.y : h.z;
      Grid(1, 1, [&](float s, float t) {
        Vertex vx;
        vx.x.pos = c + n * hn + u * (hu * (2 * s - 1)) + v * (hv * (2 * t - 1));
        vx.x.normal = n;
        const Uv q = uv(s, t);
        vx.x.u = q.u;
        vx.x.v = q.v;
        vx.w = w(vx.x.pos);
        return vx;
      });
    }
  }
}

XMesh MeshBuilder::Build(const std::string& name, const std::vector<XMaterial>& materials,
                         const std::vector<std::string>& boneNames,
                         const std::vector<Vec3>& bindPositions) const {
  XMesh m;
  m.name = name;
  m.materials = materials;
  m.triangles = triangles_;
  m.faceMaterial = faceMaterial_;
  for (const Vertex& v : vertices_) m.vertices.push_back(v.x);
  if (boneNames.empty()) return m;
  std::vector<XSkinWeights> bones(boneNames.size());
  for (std::size_t b = 0; b < boneNames.size(); ++b) {
    bones[b].bone = boneNames[b];
    bones[b].offset = Translation(bindPositions[b] * -1.0f);
  }
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const Weights& w = vertices_[i].w;
    for (int k = 0; k < 2; ++k) {
      if (w.bone[k] < 0 || w.weight[k] <= 0) continue;
      bones[static_cast<std::size_t>(w.bone[k])].vertices.push_back(static_cast<std::uint32_t>(i));
      bones[static_cast<std::size_t>(w.bone[k])].weights.push_back(w.weight[k]);
    }
  }
  for (XSkinWeights& b : bones) {
    if (!b.vertices.empty()) m.skin.push_back(std::move(b));
  }
  return m;
}

}  // namespace datatree
