// Vertex layouts: an FVF code or a vertex declaration (stream 0) turned into
// the attributes the generated vertex shader reads, at fixed locations.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace platform::d3d9::gl {

enum AttribSlot : std::uint8_t {
  kAttribPosition = 0,
  kAttribBlendWeight = 1,
  kAttribBlendIndices = 2,
  kAttribNormal = 3,
  kAttribPointSize = 4,
  kAttribDiffuse = 5,
  kAttribSpecular = 6,
  kAttribTexCoord0 = 7,  // .. 14
  kAttribCount = 15,
};

enum class AttribType : std::uint8_t { None, Float, UByte, Short, UShort, Half, Color };

struct AttribFormat {
  AttribType type = AttribType::None;
  std::uint8_t components = 0;  // 1-4
  std::uint8_t normalized = 0;
  std::uint8_t pad = 0;
  std::uint32_t offset = 0;
};

enum class PositionKind : std::uint8_t { Xyz, Xyzw, Rhw };

struct VertexLayout {
  AttribFormat attribs[kAttribCount];
  PositionKind position = PositionKind::Xyz;
  std::uint8_t weights = 0;  // blend weights the vertex carries
  std::uint8_t pad[2] = {};
  std::uint32_t stride = 0;

  bool Has(int slot) const { return attribs[slot].type != AttribType::None; }
  // Components of texture coordinate set `set` (0 when absent).
  int TexCoordSize(int set) const { return attribs[kAttribTexCoord0 + set].components; }
};

// False for a layout without a position.
bool LayoutFromFvf(DWORD fvf, UINT stride, VertexLayout* out);
bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, UINT stride, VertexLayout* out);

}  // namespace platform::d3d9::gl
