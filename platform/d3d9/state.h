// The complete Direct3D 9 device state as plain values: what the device keeps,
// what a state block copies, and what a backend receives with every draw.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <cstring>

namespace platform::d3d9 {

// A backend's handle of a texture or surface; 0 is none.
using ResourceId = std::uint32_t;

// A surface to draw into: a standalone surface (level 0), or one level of a
// texture.
struct TargetRef {
  ResourceId resource = 0;
  UINT level = 0;
  bool operator==(const TargetRef&) const = default;
};

inline constexpr DWORD kRenderStateCount = D3DRS_BLENDOPALPHA + 1;
inline constexpr DWORD kStageCount = 8;
inline constexpr DWORD kStageStateCount = D3DTSS_CONSTANT + 1;
// Sixteen pixel samplers, the displacement-map sampler and four vertex
// samplers, in that order.
inline constexpr DWORD kSamplerCount = 21;
inline constexpr DWORD kSamplerStateCount = D3DSAMP_DMAPOFFSET + 1;
inline constexpr DWORD kWorldMatrixCount = 256;
inline constexpr DWORD kMaxActiveLights = 8;
inline constexpr DWORD kClipPlaneCount = 6;
inline constexpr DWORD kStreamCount = 16;
inline constexpr DWORD kRenderTargetCount = 1;
inline constexpr DWORD kVsConstF = 256;
inline constexpr DWORD kVsConstI = 16;
inline constexpr DWORD kVsConstB = 16;
inline constexpr DWORD kPsConstF = 32;
inline constexpr DWORD kPsConstI = 16;
inline constexpr DWORD kPsConstB = 16;

// The slot of a sampler number of the API (0-15, D3DDMAPSAMPLER,
// D3DVERTEXTEXTURESAMPLER0-3); -1 for anything else.
int SamplerSlot(DWORD sampler);

struct DeviceState {
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageCount][kStageStateCount];
  DWORD samplerStates[kSamplerCount][kSamplerStateCount];
  // The texture bound to each sampler slot.
  ResourceId textures[kSamplerCount];

  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureTransforms[kStageCount];
  // World matrix n is D3DTS_WORLDMATRIX(n); 0 is D3DTS_WORLD.
  D3DMATRIX world[kWorldMatrixCount];

  D3DMATERIAL9 material;
  // The enabled lights, in the order they were enabled (at most
  // kMaxActiveLights take part), with their indices.
  D3DLIGHT9 activeLights[kMaxActiveLights];
  DWORD activeLightIndices[kMaxActiveLights];
  DWORD activeLightCount;

  D3DVIEWPORT9 viewport;
  RECT scissorRect;
  float clipPlanes[kClipPlaneCount][4];

  // The vertex layout: an FVF code, or (fvf 0) a declaration the device
  // hands over with each draw.
  DWORD fvf;
  bool vertexShaderSet;
  bool pixelShaderSet;
  float vsConstF[kVsConstF][4];
  int vsConstI[kVsConstI][4];
  BOOL vsConstB[kVsConstB];
  float psConstF[kPsConstF][4];
  int psConstI[kPsConstI][4];
  BOOL psConstB[kPsConstB];
  UINT streamFrequency[kStreamCount];

  TargetRef renderTargets[kRenderTargetCount];
  TargetRef depthStencil;
  // Size and format of render target 0, and the depth buffer's format
  // (D3DFMT_UNKNOWN when none is bound).
  UINT targetWidth;
  UINT targetHeight;
  D3DFORMAT targetFormat;
  D3DFORMAT depthFormat;

  BOOL softwareVertexProcessing;
  float nPatchSegments;
};

// D3D9's documented initial values. `autoDepth`: the device was created
// with an automatic depth buffer (D3DRS_ZENABLE starts TRUE then).
void SetDefaultState(DeviceState& state, bool autoDepth);

// Floats travel through DWORD render states as their bits.
inline DWORD FloatBits(float f) {
  DWORD d;
  static_assert(sizeof d == sizeof f);
  std::memcpy(&d, &f, sizeof d);
  return d;
}
inline float BitsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, sizeof f);
  return f;
}

D3DMATRIX IdentityMatrix();
// a × b in the row-vector convention: a first, then b.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);

// Bytes of one vertex in an FVF layout; 0 for an invalid position type.
UINT FvfStride(DWORD fvf);
// Vertices (or indices) that `count` primitives of `type` use; 0 for an
// unknown type.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count);

// Bytes per pixel of an uncompressed colour or depth format; 0 for a format
// the layer cannot store.
UINT FormatBytes(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);

}  // namespace platform::d3d9
