// Meshes built of rounded parts: grids of vertices laid over ellipsoids and
// lathed profiles, each vertex with its normal, texture coordinates, a
// material and up to two bone weights. Faces are wound so that their front
// (clockwise, as Direct3D culls) faces along the vertex normals.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xwriter.h"

namespace datatree {

struct Weights {
  std::array<int, 2> bone{-1, -1};
  std::array<float, 2> weight{0, 0};
};
inline Weights Rigid(int bone) { return {{bone, -1}, {1, 0}}; }
// Bone a with weight 1 - t and bone b with weight t.
Weights Pair(int a, int b, float t);

struct Uv {
  float u, v;
};

// Where a point of a part's grid lies on its texture, from the grid's own
// coordinates s (around) and t (along), both 0 to 1.
using UvFn = std::function<Uv(float s, float t)>;
// Which bones move a point of a part (in model space).
using WeightFn = std::function<Weights(const Vec3& p)>;

// The whole of a texture rectangle, with a small margin so that filtering
// stays inside it.
UvFn TileUv(float u0, float v0, float u1, float v1);

class MeshBuilder {
 public:
  void SetMaterial(std::uint32_t material) { material_ = material; }

  // An ellipsoid patch: azimuth a from a0 to a1 degrees around +y (0 faces
  // +z, 90 faces +x), elevation e from e0 to e1 degrees.
  void Ellipsoid(const Vec3& centre, const Vec3& radii, float a0, float a1, float e0, float e1, int cols,
                 int rows, const UvFn& uv, const WeightFn& w);
  // A surface of revolution: profile points (distance along the axis,
  // radius), swept from azimuth a0 to a1 degrees around `axis` from
  // `origin`. The surface faces to the right of the profile's direction:
  // outward for a profile that runs along the axis.
  void Lathe(const Vec3& origin, const Vec3& axis, const std::vector<std::array<float, 2>>& profile, float a0,
             float a1, int cols, const UvFn& uv, const WeightFn& w);
  // A tapered tube from a to b, cut into `rings` along its length.
  void Tube(const Vec3& a, const Vec3& b, float ra, float rb, int cols, int rings, const UvFn& uv,
            const WeightFn& w, float a0 = 0, float a1 = 360);
  // A box with flat faces.
  void Box(const Vec3& centre, const Vec3& half, const UvFn& uv, const WeightFn& w);

  std::size_t VertexCount() const { return vertices_.size(); }

  // The mesh: materials as given; skinned when bone names are given (one
  // per bone index), each bone's offset the inverse of its bind position.
  XMesh Build(const std::string& name, const std::vector<XMaterial>& materials,
              const std::vector<std::string>& boneNames = {},
              const std::vector<Vec3>& bindPositions = {}) const;

 private:
  struct Vertex {
    XVertex x;
    Weights w;
  };
  void Grid(int cols, int rows, const std::function<Vertex(float s, float t)>& at);
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> triangles_;
  std::vector<std::uint32_t> faceMaterial_;
  std::uint32_t material_ = 0;
};

}  // namespace datatree
