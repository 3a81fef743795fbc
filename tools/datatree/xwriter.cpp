#include "xwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace datatree {
namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

// Short, exact enough and the same on every run: six significant digits,
// with "-0" written as "0".
std::string Num(float v) {
  if (std::fabs(v) < 5e-7f) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  return buf;
}

class Writer {
 public:
  std::string out;

  void Line(int depth, const std::string& text) {
    out.append(static_cast<std::size_t>(depth) * 1, ' ');
    out += text;
    out += '\n';
  }

  static std::string Matrix(const Mat& m) {
    std::string s;
    for (int i = 0; i < 16; ++i) {
      s += Num(m.m[i]);
      s += i == 15 ? ";;" : ",";
    }
    return s;
  }

  static std::string Rgba(const Color& c) {
    return Num(c.r) + ";" + Num(c.g) + ";" + Num(c.b) + ";" + Num(c.a) + ";;";
  }
  static std::string RgbOnly(const Color& c) { return Num(c.r) + ";" + Num(c.g) + ";" + Num(c.b) + ";;"; }

  void Mesh(int d, const XMesh& m) {
    Line(d, "Mesh " + m.name + " {");
    Line(d + 1, std::to_string(m.vertices.size()) + ";");
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
      const Vec3& p = m.vertices[i].pos;
      Line(d + 1,
           Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + ";" + (i + 1 == m.vertices.size() ? ";" : ","));
    }
    const std::size_t faces = m.triangles.size() / 3;
    Line(d + 1, std::to_string(faces) + ";");
    auto faceList = [&](int depth) {
      for (std::size_t f = 0; f < faces; ++f) {
        Line(depth, "3;" + std::to_string(m.triangles[3 * f]) + "," + std::to_string(m.triangles[3 * f + 1]) +
                        "," + std::to_string(m.triangles[3 * f + 2]) + ";" + (f + 1 == faces ? ";" : ","));
      }
    };
    faceList(d + 1);

    Line(d + 1, "MeshNormals {");
    Line(d + 2, std::to_string(m.vertices.size()) + ";");
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
      const Vec3& n = m.vertices[i].normal;
      Line(d + 2,
           Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + ";" + (i + 1 == m.vertices.size() ? ";" : ","));
    }
    Line(d + 2, std::to_string(faces) + ";");
    faceList(d + 2);
    Line(d + 1, "}");

    Line(d + 1, "MeshTextureCoords {");
    Line(d + 2, std::to_string(m.vertices.size()) + ";");
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
      Line(d + 2, Num(m.vertices[i].u) + ";" + Num(m.vertices[i].v) + ";" +
                      (i + 1 == m.vertices.size() ? ";" : ","));
    }
    Line(d + 1, "}");

    Line(d + 1, "MeshMaterialList {");
    Line(d + 2, std::to_string(m.materials.size()) + ";");
    Line(d + 2, std::to_string(faces) + ";");
    std::string list;
    for (std::size_t f = 0; f < faces; ++f) {
      list += std::to_string(m.faceMaterial[f]);
      list += f + 1 == faces ? ";" : ",";
      if (f % 32 == 31 || f + 1 == faces) {
        Line(d + 2, list);
        list.clear();
      }
    }
    for (const XMaterial& mat : m.materials) {
      Line(d + 2, "Material {");
      Line(d + 3, Rgba(mat.diffuse));
      Line(d + 3, Num(mat.power) + ";");
      Line(d + 3, RgbOnly(mat.specular));
      Line(d + 3, RgbOnly(mat.emissive));
      if (!mat.texture.empty()) Line(d + 3, "TextureFilename { \"" + mat.texture + "\"; }");
      Line(d + 2, "}");
    }
    Line(d + 1, "}");

    if (!m.skin.empty()) {
      // Influences per vertex and per face, as the header records them.
      std::vector<int> perVertex(m.vertices.size(), 0);
      std::vector<std::vector<int>> bonesOf(m.vertices.size());
      for (std::size_t b = 0; b < m.skin.size(); ++b) {
        for (std::uint32_t v : m.skin[b].vertices) {
          perVertex[v]++;
          bonesOf[v].push_back(static_cast<int>(b));
        }
      }
      int maxFace = 0;
      for (std::size_t f = 0; f < faces; ++f) {
        std::vector<int> bones;
        for (int k = 0; k < 3; ++k) {
          for (int b : bonesOf[m.triangles[3 * f + k]]) bones.push_back(b);
        }
        std::sort(bones.begin(), bones.end());
        maxFace =
            std::max(maxFace, static_cast<int>(std::unique(bones.begin(), bones.end()) - bones.begin()));
      }
      const int maxVertex = *std::max_element(perVertex.begin(), perVertex.end());
      Line(d + 1, "XSkinMeshHeader {");
      Line(d + 2, std::to_string(maxVertex) + "; " + std::to_string(maxFace) + "; " +
                      std::to_string(m.skin.size()) + ";");
      Line(d + 1, "}");
      for (const XSkinWeights& w : m.skin) {
        Line(d + 1, "SkinWeights {");
        Line(d + 2, "\"" + w.bone + "\";");
        Line(d + 2, std::to_string(w.vertices.size()) + ";");
        std::string idx, wt;
        for (std::size_t i = 0; i < w.vertices.size(); ++i) {
          idx += std::to_string(w.vertices[i]) + (i + 1 == w.vertices.size() ? ";" : ",");
          wt += Num(w.weights[i]) + (i + 1 == w.vertices.size() ? ";" : ",");
        }
        Line(d + 2, idx);
        Line(d + 2, wt);
        Line(d + 2, Matrix(w.offset));
        Line(d + 1, "}");
      }
    }
    Line(d, "}");
  }

  void Frame(int d, const XFrame& f) {
    Line(d, "Frame " + f.name + " {");
    Line(d + 1, "FrameTransformMatrix { " + Matrix(f.local) + " }");
    for (const XMesh& m : f.meshes) Mesh(d + 1, m);
    for (const XFrame& c : f.children) Frame(d + 1, c);
    Line(d, "}");
  }

  void Set(const XAnimationSet& s) {
    Line(0, "AnimationSet " + s.name + " {");
    for (const XAnimation& a : s.animations) {
      Line(1, "Animation {");
      Line(2, "{ " + a.frame + " }");
      Line(2, "AnimationKey {");
      Line(3, "4;");
      Line(3, std::to_string(a.times.size()) + ";");
      for (std::size_t k = 0; k < a.times.size(); ++k) {
        Line(3, std::to_string(a.times[k]) + ";16;" + Matrix(a.matrices[k]) +
                    (k + 1 == a.times.size() ? ";" : ","));
      }
      Line(2, "}");
      Line(1, "}");
    }
    Line(0, "}");
  }
};

}  // namespace

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalized(const Vec3& a) {
  const float l = Length(a);
  return l > 0 ? a * (1 / l) : Vec3{0, 1, 0};
}

Mat operator*(const Mat& a, const Mat& b) {
  Mat r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
      r.m[i * 4 + j] = s;
    }
  }
  return r;
}

Mat Translation(const Vec3& t) {
  Mat m;
  m.m[12] = t.x;
  m.m[13] = t.y;
  m.m[14] = t.z;
  return m;
}

// A rotation in the plane of axes a and b, turning a toward b.
Mat PlaneRotation(float degrees, int a, int b) {
  const float c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
  Mat m;
  m.m[a * 4 + a] = c;
  m.m[a * 4 + b] = s;
  m.m[b * 4 + a] = -s;
  m.m[b * 4 + b] = c;
  return m;
}

Mat RotationX(float degrees) { return PlaneRotation(degrees, 1, 2); }
Mat RotationY(float degrees) { return PlaneRotation(degrees, 2, 0); }
Mat RotationZ(float degrees) { return PlaneRotation(degrees, 0, 1); }

std::string WriteXFile(const std::vector<XFrame>& frames, const std::vector<XAnimationSet>& sets,
                       std::uint32_t ticksPerSecond) {
  Writer w;
  w.Line(0, "xof 0303txt 0032");
  // The skin and timing templates are not among the file format's oldest
  // ones; declaring them lets any reader take the file.
  w.Line(0,
         "template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex; "
         "WORD nMaxSkinWeightsPerFace; WORD nBones; }");
  w.Line(0,
         "template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; "
         "DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; "
         "Matrix4x4 matrixOffset; }");
  w.Line(0,
         "template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }");
  w.Line(0, "AnimTicksPerSecond { " + std::to_string(ticksPerSecond) + "; }");
  for (const XFrame& f : frames) w.Frame(0, f);
  for (const XAnimationSet& s : sets) w.Set(s);
  return w.out;
}

}  // namespace datatree
