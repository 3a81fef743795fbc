// The built-in skinning technique of the D3DX effect, as the device carries
// it to a backend: while an effect pass is active, it replaces the vertex
// stage (a vertex shader included); texturing, fog and blending stay the
// device's.
//
// Per vertex: position and normal blended over `influences` palette
// matrices (indices from the BLENDINDICES colour bytes restored to their
// byte order, the last weight implied), clip position through viewProj, and
// the colour ambient + max(0, N . lightDir) x diffuse with alpha 1, clamped
// to [0, 1].
#pragma once

namespace platform::d3d9 {

inline constexpr int kEffectPaletteSize = 26;

struct SkinningEffectState {
  // D3DX matrices as they lie in memory (row vectors, v x M).
  float palette[kEffectPaletteSize][16];
  float viewProj[16];
  float world[16];
  float lightDir[4];
  float materialDiffuse[4];
  float materialAmbient[4];
  int influences;  // 1 to 4
};

}  // namespace platform::d3d9
