// A skinned character made for tests and benchmarks: a tube standing on the
// y axis, rings x sides vertices, skinned to a chain of bones along its
// height (each vertex to its `influences` nearest bones), with one
// animation set that bends every bone about z, written as a text ".x" file;
// and the shader files of tools/shaders copied beside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace skinned {

struct ModelSpec {
  int bones = 2;
  int rings = 5;
  int sides = 8;
  int influences = 2;  // 1 to 4
  float height = 2.0f;
  float radius = 0.4f;
  float bend = 0.6f;  // radians per bone at the middle of the set
  bool materials = true;
  bool animation = true;
};

// The start of a text ".x" file that declares the skin templates.
inline constexpr const char kHeader[] =
    "xof 0303txt 0032\n"
    "template XSkinMeshHeader { <3cf169ce-ff7c-44ab-93c0-f78f62d172e2> WORD nMaxSkinWeightsPerVertex;"
    " WORD nMaxSkinWeightsPerFace; WORD nBones; }\n"
    "template SkinWeights { <6f0d123b-bad2-4167-a0d0-80224f25fabb> STRING transformNodeName; DWORD nWeights;"
    " array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }\n";

inline std::string MakeCharacter(const ModelSpec& m) {
  std::ostringstream x;
  x.setf(std::ios::fixed);
  x.precision(6);
  x << kHeader;
  const float seg = m.height / static_cast<float>(m.bones);
  // The bone chain: each bone one segment above its parent.
  x << "Frame Root {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  for (int b = 0; b < m.bones; ++b) {
    x << " Frame Bone" << b << " { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0," << (b == 0 ? 0.0f : seg)
      << ",0,1;; }\n";
  }
  for (int b = 0; b < m.bones; ++b) x << " }\n";

  const int nv = m.rings * m.sides;
  x << " Frame Body {\n  Mesh Skin {\n  " << nv << ";\n";
  const float pi = 3.14159265f;
  std::vector<float> ys;
  for (int r = 0; r < m.rings; ++r) {
    for (int s = 0; s < m.sides; ++s) {
      const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(m.sides);
      const float y = m.height * static_cast<float>(r) / static_cast<float>(m.rings - 1);
      ys.push_back(y);
      x << "  " << m.radius * std::cos(a) << ";" << y << ";" << m.radius * std::sin(a) << ";"
        << (r * m.sides + s + 1 == nv ? ";\n" : ",\n");
    }
  }
  const int nf = 2 * m.sides * (m.rings - 1);
  x << "  " << nf << ";\n";
  int written = 0;
  for (int r = 0; r + 1 < m.rings; ++r) {
    for (int s = 0; s < m.sides; ++s) {
      const int a = r * m.sides + s, b = r * m.sides + (s + 1) % m.sides;
      const int c = a + m.sides, d = b + m.sides;
      // Clockwise as seen from outside: front faces.
      x << "  3;" << a << "," << c << "," << b << ";,\n";
      x << "  3;" << b << "," << c << "," << d << ";" << (++written, written * 2 == nf ? ";\n" : ",\n");
    }
  }
  x << "  MeshNormals { " << nv << ";\n";
  for (int r = 0; r < m.rings; ++r)
    for (int s = 0; s < m.sides; ++s) {
      const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(m.sides);
      x << "   " << std::cos(a) << ";0;" << std::sin(a) << ";" << (r * m.sides + s + 1 == nv ? ";\n" : ",\n");
    }
  x << "   " << nf << ";\n";
  written = 0;
  for (int r = 0; r + 1 < m.rings; ++r)
    for (int s = 0; s < m.sides; ++s) {
      const int a = r * m.sides + s, b = r * m.sides + (s + 1) % m.sides;
      const int c = a + m.sides, d = b + m.sides;
      x << "   3;" << a << "," << c << "," << b << ";,\n";
      x << "   3;" << b << "," << c << "," << d << ";" << (++written, written * 2 == nf ? ";\n" : ",\n");
    }
  x << "  }\n";
  x << "  MeshTextureCoords { " << nv << ";\n";
  for (int r = 0; r < m.rings; ++r)
    for (int s = 0; s < m.sides; ++s)
      x << "   " << static_cast<float>(s) / static_cast<float>(m.sides) << ";"
        << static_cast<float>(r) / static_cast<float>(m.rings - 1) << ";" << (r * m.sides + s + 1 == nv ? ";\n" : ",\n");
  x << "  }\n";
  if (m.materials) {
    x << "  MeshMaterialList { 1; " << nf << ";";
    for (int f = 0; f < nf; ++f) x << (f ? "," : " ") << 0;
    x << ";\n   Material { 0.8;0.6;0.4;1.0;; 10; 0;0;0;; 0.1;0.1;0.1;; }\n  }\n";
  }

  // Weights: a vertex at bone coordinate t takes the bones nearest t.
  std::vector<std::vector<std::pair<int, float>>> perBone(m.bones);
  for (int v = 0; v < nv; ++v) {
    const float t = ys[v] / seg - 0.5f;
    std::vector<std::pair<float, int>> near;
    for (int b = 0; b < m.bones; ++b) near.push_back({std::fabs(t - static_cast<float>(b)), b});
    std::sort(near.begin(), near.end());
    const int n = std::min(m.influences, m.bones);
    float sum = 0;
    std::vector<float> w(n);
    for (int k = 0; k < n; ++k) sum += w[k] = 1.0f / (0.25f + near[k].first);
    for (int k = 0; k < n; ++k) perBone[near[k].second].push_back({v, w[k] / sum});
  }
  x << "  XSkinMeshHeader { " << m.influences << "; " << std::min(m.bones, 3 * m.influences) << "; " << m.bones
    << "; }\n";
  for (int b = 0; b < m.bones; ++b) {
    const auto& list = perBone[b];
    x << "  SkinWeights { \"Bone" << b << "\"; " << list.size() << ";";
    for (std::size_t i = 0; i < list.size(); ++i) x << (i ? "," : " ") << list[i].first;
    x << ";";
    for (std::size_t i = 0; i < list.size(); ++i) x << (i ? "," : " ") << list[i].second;
    // The offset takes the bind pose's bone b (at height b x seg) back to its origin.
    x << "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0," << -seg * static_cast<float>(b) << ",0,1;; }\n";
  }
  x << "  }\n }\n}\n";

  if (m.animation) {
    // One second at 4800 ticks: straight, bent, straight again.
    x << "AnimationSet Bend {\n";
    for (int b = 0; b < m.bones; ++b) {
      const float half = 0.5f * m.bend;
      x << " Animation { {Bone" << b << "}\n  AnimationKey { 0; 3; 0;4;1,0,0,0;;, 2400;4;" << std::cos(half)
        << ",0,0," << std::sin(half) << ";;, 4800;4;1,0,0,0;;; }\n";
      x << "  AnimationKey { 2; 2; 0;3;0," << (b == 0 ? 0.0f : seg) << ",0;;, 4800;3;0," << (b == 0 ? 0.0f : seg)
        << ",0;;; }\n }\n";
    }
    x << "}\n";
  }
  return x.str();
}

// Writes the character to `path`.
inline void WriteCharacter(const std::string& path, const ModelSpec& m) {
  std::ofstream(path, std::ios::binary) << MakeCharacter(m);
}

// Copies "Skinned.fx" and "skinmesh1.vsh" .. "skinmesh4.vsh" into `dir`.
inline bool CopyShaders(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const char* name : {"Skinned.fx", "skinmesh1.vsh", "skinmesh2.vsh", "skinmesh3.vsh", "skinmesh4.vsh"}) {
    std::filesystem::copy_file(std::filesystem::path(SHADER_DIR) / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace skinned
