// The fixed-function pipeline as generated GLSL: a key holds every piece of
// device state that changes the shader text, the generator writes the two
// stages from it, and the uniform blocks carry the values that do not.
// Conventions of the generated code:
//  - D3D matrices are uploaded as they lie in memory, so `M * v` in GLSL is
//    D3D's v × M;
//  - clip z runs over [0, 1] (glClipControl, or remapped when absent);
//  - every target is stored top row first, so clip y is negated and
//    pre-transformed vertices go straight to window coordinates, shifted by
//    half a pixel to put D3D's pixel centres on GL's.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "d3d9/gl/gl_vertex.h"
#include "d3d9/state.h"

namespace platform::d3d9::gl {

inline constexpr int kMaxStages = 8;
inline constexpr int kMaxLights = 8;
inline constexpr int kMaxBlendMatrices = 4;

enum class MaterialSource : std::uint8_t { Material, Color1, Color2 };
enum class FogKind : std::uint8_t { None, TableLinear, TableExp, TableExp2, Vertex, Specular };

struct StageKey {
  std::uint8_t colorOp;      // D3DTOP; 0 past the last enabled stage
  std::uint8_t colorArg[3];  // arg0, arg1, arg2 (D3DTA with modifiers)
  std::uint8_t alphaOp;
  std::uint8_t alphaArg[3];
  std::uint8_t resultTemp;      // D3DTSS_RESULTARG is D3DTA_TEMP
  std::uint8_t texture;         // a texture is bound and read
  std::uint8_t texCoordSet;     // D3DTSS_TEXCOORDINDEX low bits
  std::uint8_t texCoordGen;     // D3DTSS_TCI_* >> 16
  std::uint8_t transformCount;  // D3DTTFF_COUNTn, 0 without a transform
  std::uint8_t projected;
  std::uint8_t pad[2];
};

struct FfKey {
  // Vertex stage.
  PositionKind position;
  std::uint8_t blendWeights;  // 0: one world matrix; n: n weights, n + 1 matrices
  std::uint8_t normal, diffuse, specular, pointSize;
  std::uint8_t texCoordSize[8];
  std::uint8_t lighting;
  std::uint8_t lightCount;
  std::uint8_t lightType[kMaxLights];
  std::uint8_t normalizeNormals, localViewer, specularEnable;
  MaterialSource diffuseSource, ambientSource, specularSource, emissiveSource;
  FogKind fog;
  std::uint8_t vertexFogMode;  // D3DFOG_* for FogKind::Vertex
  std::uint8_t fogFromZ;       // the projection is not W-friendly: fog on depth z
  std::uint8_t rangeFog;
  std::uint8_t clipControl;  // z already lands in [0, 1]
  // Pixel stage.
  std::uint8_t alphaFunc;  // D3DCMP, 0 with the alpha test off
  std::uint8_t flat;
  std::uint8_t points;  // point primitives: the shader writes a point size
  // Indexed vertex blending: the matrices come from the palette by the
  // vertex's indices (given as a D3DCOLOR when indexAsColor).
  std::uint8_t indexedBlend;
  std::uint8_t indexAsColor;
  StageKey stages[kMaxStages];
  // The positions arrive in eye space (moved there on the CPU).
  std::uint8_t eyeSpace;
  std::uint8_t pad2[3];

  bool operator==(const FfKey& o) const;
};

struct FfKeyHash {
  std::size_t operator()(const FfKey& k) const;
};

// What decides the key beside the state: the vertex layout, which stages
// have a texture bound, whether points are drawn, and whether clip control
// is in use.
void BuildKey(const DeviceState& s, const VertexLayout& layout, std::uint32_t boundTextures, bool points,
              bool clipControl, FfKey* key);

struct FfSource {
  std::string vertex;
  std::string fragment;
};
FfSource GenerateShaders(const FfKey& key);

// Uniform values, grouped so that a block only goes to GL when it changed.
struct TransformBlock {
  float worldView[kMaxBlendMatrices][16];
  float normal[kMaxBlendMatrices][9];
  float projection[16];
  float viewport[4];  // x, y, width, height of the D3D viewport
  float pointSize[4];
};
struct TexMatrixBlock {
  float matrix[kMaxStages][16];
};
struct LightBlock {
  float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
  float globalAmbient[4];
  float power[4];
  float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
  float position[kMaxLights][4];     // view space
  float direction[kMaxLights][4];    // view space, towards where the light shines, normalised
  float attenuation[kMaxLights][4];  // a0, a1, a2, range
  float spot[kMaxLights][4];         // falloff, cos(theta / 2), cos(phi / 2)
};
struct PixelBlock {
  float textureFactor[4];
  float constants[kMaxStages][4];
  float fogColor[4];
  float fog[4];  // end, 1 / (end − start), density, alpha reference (0-255)
};

void ComputeTransforms(const DeviceState& s, const FfKey& key, TransformBlock* out);
// World matrices 0 .. count - 1 of indexed blending, each as world x view
// (four texels of four floats) and its normal matrix (three texels).
inline constexpr int kPaletteTexels = 7;
void ComputePalette(const DeviceState& s, int count, float* out);
void ComputeTexMatrices(const DeviceState& s, const FfKey& key, TexMatrixBlock* out);
void ComputeLights(const DeviceState& s, const FfKey& key, LightBlock* out);
void ComputePixel(const DeviceState& s, PixelBlock* out);

}  // namespace platform::d3d9::gl
