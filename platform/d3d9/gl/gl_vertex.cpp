#include "d3d9/gl/gl_vertex.h"

#include <cstring>

namespace platform::d3d9::gl {
namespace {

void Set(VertexLayout* l, int slot, AttribType type, int components, bool normalized, UINT offset) {
  AttribFormat& a = l->attribs[slot];
  a.type = type;
  a.components = static_cast<std::uint8_t>(components);
  a.normalized = normalized ? 1 : 0;
  a.offset = offset;
}

}  // namespace

bool LayoutFromFvf(DWORD fvf, UINT stride, VertexLayout* out) {
  *out = VertexLayout{};
  out->stride = stride;
  UINT offset = 0;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  switch (position) {
    case D3DFVF_XYZ:
      Set(out, kAttribPosition, AttribType::Float, 3, false, 0);
      offset = 12;
      break;
    case D3DFVF_XYZW:
      Set(out, kAttribPosition, AttribType::Float, 4, false, 0);
      out->position = PositionKind::Xyzw;
      offset = 16;
      break;
    case D3DFVF_XYZRHW:
      Set(out, kAttribPosition, AttribType::Float, 4, false, 0);
      out->position = PositionKind::Rhw;
      offset = 16;
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
      const int betas = static_cast<int>((position - D3DFVF_XYZRHW) / 2);
      Set(out, kAttribPosition, AttribType::Float, 3, false, 0);
      offset = 12;
      int weights = betas;
      // The last beta may hold four matrix indices instead of a weight.
      if (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) --weights;
      if (weights > 0)
        Set(out, kAttribBlendWeight, AttribType::Float, weights > 4 ? 4 : weights, false, offset);
      out->weights = static_cast<std::uint8_t>(weights);
      offset += 4 * static_cast<UINT>(weights);
      if (weights < betas) {
        if (fvf & D3DFVF_LASTBETA_D3DCOLOR) {
          Set(out, kAttribBlendIndices, AttribType::Color, 4, false, offset);
        } else {
          Set(out, kAttribBlendIndices, AttribType::UByte, 4, false, offset);
        }
        offset += 4;
      }
      break;
    }
    default:
      return false;
  }
  if (fvf & D3DFVF_NORMAL) {
    Set(out, kAttribNormal, AttribType::Float, 3, false, offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    Set(out, kAttribPointSize, AttribType::Float, 1, false, offset);
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    Set(out, kAttribDiffuse, AttribType::Color, 4, true, offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    Set(out, kAttribSpecular, AttribType::Color, 4, true, offset);
    offset += 4;
  }
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (DWORD i = 0; i < sets && i < 8; ++i) {
    static constexpr int kSizes[4] = {2, 3, 4, 1};
    const int size = kSizes[(fvf >> (16 + 2 * i)) & 3];
    Set(out, kAttribTexCoord0 + static_cast<int>(i), AttribType::Float, size, false, offset);
    offset += 4 * static_cast<UINT>(size);
  }
  return true;
}

bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* e, UINT stride, VertexLayout* out) {
  *out = VertexLayout{};
  out->stride = stride;
  bool position = false;
  for (; e && e->Stream != 0xFF; ++e) {
    if (e->Stream != 0) continue;  // only stream 0 reaches the backend
    AttribType type = AttribType::Float;
    int n = 0;
    bool normalized = false;
    switch (e->Type) {
      case D3DDECLTYPE_FLOAT1:
        n = 1;
        break;
      case D3DDECLTYPE_FLOAT2:
        n = 2;
        break;
      case D3DDECLTYPE_FLOAT3:
        n = 3;
        break;
      case D3DDECLTYPE_FLOAT4:
        n = 4;
        break;
      case D3DDECLTYPE_D3DCOLOR:
        type = AttribType::Color;
        n = 4;
        normalized = true;
        break;
      case D3DDECLTYPE_UBYTE4:
        type = AttribType::UByte;
        n = 4;
        break;
      case D3DDECLTYPE_UBYTE4N:
        type = AttribType::UByte;
        n = 4;
        normalized = true;
        break;
      case D3DDECLTYPE_SHORT2:
        type = AttribType::Short;
        n = 2;
        break;
      case D3DDECLTYPE_SHORT4:
        type = AttribType::Short;
        n = 4;
        break;
      case D3DDECLTYPE_SHORT2N:
        type = AttribType::Short;
        n = 2;
        normalized = true;
        break;
      case D3DDECLTYPE_SHORT4N:
        type = AttribType::Short;
        n = 4;
        normalized = true;
        break;
      case D3DDECLTYPE_USHORT2N:
        type = AttribType::UShort;
        n = 2;
        normalized = true;
        break;
      case D3DDECLTYPE_USHORT4N:
        type = AttribType::UShort;
        n = 4;
        normalized = true;
        break;
      case D3DDECLTYPE_FLOAT16_2:
        type = AttribType::Half;
        n = 2;
        break;
      case D3DDECLTYPE_FLOAT16_4:
        type = AttribType::Half;
        n = 4;
        break;
      default:
        continue;  // packed 10-bit types: not drawn
    }
    int slot = -1;
    switch (e->Usage) {
      case D3DDECLUSAGE_POSITION:
        if (e->UsageIndex == 0) slot = kAttribPosition;
        break;
      case D3DDECLUSAGE_POSITIONT:
        if (e->UsageIndex == 0) {
          slot = kAttribPosition;
          out->position = PositionKind::Rhw;
        }
        break;
      case D3DDECLUSAGE_BLENDWEIGHT:
        if (e->UsageIndex == 0) {
          slot = kAttribBlendWeight;
          out->weights = static_cast<std::uint8_t>(n);
        }
        break;
      case D3DDECLUSAGE_BLENDINDICES:
        if (e->UsageIndex == 0) slot = kAttribBlendIndices;
        break;
      case D3DDECLUSAGE_NORMAL:
        if (e->UsageIndex == 0) slot = kAttribNormal;
        break;
      case D3DDECLUSAGE_PSIZE:
        if (e->UsageIndex == 0) slot = kAttribPointSize;
        break;
      case D3DDECLUSAGE_COLOR:
        if (e->UsageIndex == 0) slot = kAttribDiffuse;
        if (e->UsageIndex == 1) slot = kAttribSpecular;
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e->UsageIndex < 8) slot = kAttribTexCoord0 + e->UsageIndex;
        break;
      default:
        break;
    }
    if (slot < 0) continue;
    if (slot == kAttribPosition) {
      position = true;
      if (out->position != PositionKind::Rhw && n == 4) out->position = PositionKind::Xyzw;
    }
    Set(out, slot, type, n, normalized, e->Offset);
  }
  return position;
}

}  // namespace platform::d3d9::gl
