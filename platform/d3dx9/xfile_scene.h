// The standard ".x" templates read into plain structures: the frame tree
// with its transforms and meshes (positions, faces, normals, texture
// coordinates, vertex colours, materials, skin weights, duplication indices,
// FVF and declaration data) and the animation sets. The static-mesh loader
// and the hierarchy loader both build on it. Every index is checked here, so
// users may index the arrays freely.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/xfile.h"

namespace platform::xfile {

using Matrix = std::array<float, 16>;  // row-major, row vectors (D3DX)
Matrix IdentityMatrix();

struct Material {
  std::string name;
  float diffuse[4] = {0, 0, 0, 0};  // faceColor
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  bool hasTexture = false;
  std::string textureFilename;  // as written in the file
  bool hasEffect = false;
  std::string effectFilename;  // EffectInstance
};

struct SkinWeights {
  std::string boneName;
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
  Matrix offset{};
};

struct VertexElement {
  std::uint32_t type = 0, method = 0, usage = 0, usageIndex = 0;
};

struct Mesh {
  std::string name;
  std::vector<float> positions;            // 3 per vertex
  std::vector<std::uint32_t> faceSizes;    // corners of each face (3 or more)
  std::vector<std::uint32_t> faceStarts;   // first corner of each face in faceIndices
  std::vector<std::uint32_t> faceIndices;  // vertex index of every corner

  bool hasNormals = false;
  std::vector<float> normals;                // 3 per normal
  std::vector<std::uint32_t> normalIndices;  // one per corner, same shape as faceIndices

  bool hasTexCoords = false;
  std::vector<float> texCoords;  // 2 per vertex

  bool hasColors = false;
  std::vector<std::uint32_t> colors;  // D3DCOLOR per vertex (white where the file gives none)

  bool hasMaterialList = false;
  std::vector<Material> materials;
  std::vector<std::uint32_t> faceMaterials;  // one per face, < materials.size()

  bool hasSkinHeader = false;
  std::uint32_t maxWeightsPerVertex = 0, maxWeightsPerFace = 0, boneCount = 0;
  std::vector<SkinWeights> skin;

  bool hasDuplication = false;
  std::uint32_t originalVertices = 0;
  std::vector<std::uint32_t> duplication;  // one per vertex

  bool hasFvfData = false;
  std::uint32_t fvf = 0;
  std::vector<std::uint32_t> fvfData;

  bool hasDeclData = false;
  std::vector<VertexElement> declElements;
  std::vector<std::uint32_t> declData;

  std::uint32_t VertexCount() const { return static_cast<std::uint32_t>(positions.size() / 3); }
  std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(faceSizes.size()); }
};

struct Frame {
  std::string name;
  bool hasName = false;  // unnamed frames have no name at all
  // The frame's TransformationMatrix: its last FrameTransformMatrix (identity
  // when it has none).
  Matrix transform = IdentityMatrix();
  std::vector<Matrix> transforms;  // every FrameTransformMatrix in order
  std::vector<Mesh> meshes;
  std::vector<Frame> children;
  // The file order of the frame's contents, for loaders that apply
  // transforms as they meet them.
  enum class Kind { Transform, Mesh, Frame };
  struct Item {
    Kind kind;
    std::size_t index;
  };
  std::vector<Item> order;
};

struct AnimationKey {
  std::uint32_t keyType = 0;  // 0 rotation (w, x, y, z), 1 scale, 2 position, 3/4 matrix
  std::vector<std::uint32_t> times;
  std::vector<std::uint32_t> valueCounts;
  std::vector<float> values;  // all keys' values in order
};

struct Animation {
  std::string name;
  std::string frameName;  // the referenced frame
  std::vector<AnimationKey> keys;
  bool hasOptions = false;
  std::uint32_t openClosed = 1, positionQuality = 1;
};

struct AnimationSet {
  std::string name;
  std::vector<Animation> animations;
};

struct Scene {
  Frame root;  // the file itself: top-level frames and meshes, unnamed
  std::vector<AnimationSet> animationSets;
  bool hasTicksPerSecond = false;
  std::uint32_t ticksPerSecond = 0;
};

// Interprets a parsed document. Inconsistent data (an index out of range, a
// count that disagrees with another) gives D3DXERR_INVALIDDATA.
HRESULT BuildScene(const Document& doc, Scene* scene);

// ParseFile + BuildScene.
HRESULT LoadScene(const char* windowsName, Scene* scene);
HRESULT LoadSceneFromMemory(const void* data, std::size_t size, Scene* scene);

}  // namespace platform::xfile
