// DirectX ".x" files in the text encoding: a frame tree with meshes
// (materials, normals, texture coordinates, skin weights) and animation
// sets of matrix keys. Matrices are row-vector matrices as D3DX keeps them:
// a point transforms as v x M, row 4 holds the translation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace datatree {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float k);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& a);
Vec3 Normalized(const Vec3& a);

struct Mat {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
Mat operator*(const Mat& a, const Mat& b);
Mat Translation(const Vec3& t);
// Rotations about the axes in degrees, as D3DXMatrixRotationX/Y/Z build them.
Mat RotationX(float degrees);
Mat RotationY(float degrees);
Mat RotationZ(float degrees);

struct XVertex {
  Vec3 pos;
  Vec3 normal;
  float u = 0, v = 0;
};

struct XMaterial {
  Color diffuse{1, 1, 1, 1};
  float power = 16;
  Color specular{0.2f, 0.2f, 0.2f, 1};
  Color emissive{0, 0, 0, 1};
  std::string texture;  // empty: none
};

struct XSkinWeights {
  std::string bone;
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
  Mat offset;
};

struct XMesh {
  std::string name;
  std::vector<XVertex> vertices;
  std::vector<std::uint32_t> triangles;     // three indices a face
  std::vector<std::uint32_t> faceMaterial;  // one per face
  std::vector<XMaterial> materials;
  std::vector<XSkinWeights> skin;  // empty: not skinned
};

struct XFrame {
  std::string name;
  Mat local;
  std::vector<XMesh> meshes;
  std::vector<XFrame> children;
};

struct XAnimation {
  std::string frame;
  std::vector<std::uint32_t> times;  // ticks
  std::vector<Mat> matrices;         // one per time
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
};

// The file: the frames, then the sets in the order given (D3DX numbers
// them from the last one in the file).
std::string WriteXFile(const std::vector<XFrame>& frames, const std::vector<XAnimationSet>& sets,
                       std::uint32_t ticksPerSecond);

}  // namespace datatree
