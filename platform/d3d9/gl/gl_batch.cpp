#include "d3d9/gl/gl_batch.h"

#include <cstring>

namespace platform::d3d9::gl {
namespace {

// A batch is sent once it holds this much, so that one write of it always
// fits the vertex stream.
constexpr std::size_t kMostBatchBytes = 4u << 20;

// Index k of a draw, counted from the batch's first vertex: from the draw's
// index data, or k itself.
struct DrawIndices {
  const BYTE* data;
  bool wide;
  std::uint32_t base;
  std::uint32_t operator[](UINT k) const {
    if (!data) return base + k;
    if (wide) {
      std::uint32_t v;
      std::memcpy(&v, data + 4 * static_cast<std::size_t>(k), 4);
      return base + v;
    }
    std::uint16_t v;
    std::memcpy(&v, data + 2 * static_cast<std::size_t>(k), 2);
    return base + v;
  }
};

}  // namespace

GLenum BatchMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
      return GL_LINES;
    default:
      return GL_TRIANGLES;
  }
}

bool EyeSpaceCapable(const FfKey& key, const VertexLayout& layout, UINT stride) {
  if (key.position != PositionKind::Xyz || key.lighting || key.blendWeights != 0 || stride < 12) return false;
  const AttribFormat& p = layout.attribs[kAttribPosition];
  if (p.offset != 0 || p.type != AttribType::Float) return false;
  for (const StageKey& st : key.stages) {
    if (st.texCoordGen != 0) return false;
  }
  return true;
}

bool EyeMatrix(const D3DMATRIX& world, const D3DMATRIX& view, D3DMATRIX* out) {
  // world × view a row at a time, four lanes wide: it runs for every small
  // draw. Each element is a0·v0j + a1·v1j + a2·v2j + a3·v3j, in that order.
  using Row = float __attribute__((vector_size(16)));
  Row v[4];
  std::memcpy(v, &view, sizeof v);
  for (int i = 0; i < 4; ++i) {
    const Row r = world.m[i][0] * v[0] + world.m[i][1] * v[1] + world.m[i][2] * v[2] + world.m[i][3] * v[3];
    std::memcpy(out->m[i], &r, sizeof r);
  }
  return out->_14 == 0.0f && out->_24 == 0.0f && out->_34 == 0.0f && out->_44 == 1.0f;
}

void DrawBatch::Start(const DrawCall& call, bool eyeSpaceCapable, int worldMatrices, const D3DMATRIX* eye) {
  Clear();
  serial_ = call.stateSerial;
  mode_ = BatchMode(call.type);
  stride_ = call.stride;
  eyeSpaceCapable_ = eyeSpaceCapable;
  eyeSpace_ = eye != nullptr;
  worldMatrices_ = worldMatrices;
  std::memcpy(world_, call.state->world, sizeof(D3DMATRIX) * worldMatrices_);
  Append(call, eye);
}

bool DrawBatch::TryAdd(const DrawCall& call) {
  if (draws_ == 0 || !call.vertices || call.vertexCount == 0 || call.stateSerial != serial_ ||
      call.stride != stride_ || BatchMode(call.type) != mode_) {
    return false;
  }
  if (vertices_.size() + static_cast<std::size_t>(call.vertexCount) * call.stride > kMostBatchBytes)
    return false;
  const DeviceState& s = *call.state;
  // The same rule as for a draw of its own, so that a draw lands on the same
  // pixels batched or not.
  D3DMATRIX eye;
  const bool eyeSpace =
      eyeSpaceCapable_ && call.vertexCount <= kEyeSpaceLimit && EyeMatrix(s.world[0], s.view, &eye);
  if (eyeSpace != eyeSpace_) return false;
  if (!eyeSpace && std::memcmp(s.world, world_, sizeof(D3DMATRIX) * worldMatrices_) != 0) return false;
  Append(call, eyeSpace ? &eye : nullptr);
  return true;
}

void DrawBatch::Clear() {
  draws_ = 0;
  vertices_.clear();
  indices_.clear();
  vertexCount_ = 0;
  allArrays_ = true;
  allQuads_ = true;
}

void DrawBatch::Append(const DrawCall& call, const D3DMATRIX* eye) {
  const UINT base = vertexCount_;
  const std::size_t bytes = static_cast<std::size_t>(call.vertexCount) * call.stride;
  BYTE* out = vertices_.Grow(bytes);
  std::memcpy(out, call.vertices, bytes);
  if (eye) {
    const D3DMATRIX& m = *eye;
    for (UINT i = 0; i < call.vertexCount; ++i) {
      float p[3];
      BYTE* v = out + static_cast<std::size_t>(i) * call.stride;
      std::memcpy(p, v, sizeof p);
      const float q[3] = {p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41,
                          p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42,
                          p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43};
      std::memcpy(v, q, sizeof q);
    }
  }
  vertexCount_ += call.vertexCount;

  // Strips and fans become the triangles (or lines) they stand for, each in
  // the vertex order GL takes them in with the first vertex provoking: the
  // same primitives, facing the same way, flat-shaded from the same vertex.
  const UINT n = call.primitiveCount;
  const DrawIndices v{static_cast<const BYTE*>(call.indices), call.indexFormat == D3DFMT_INDEX32, base};
  auto room = [&](std::size_t count) { return indices_.Grow(count); };
  if (call.indices || call.type != D3DPT_TRIANGLESTRIP || call.vertexCount != 4 || n != 2) allQuads_ = false;
  if (!call.indices && call.type == D3DPT_TRIANGLESTRIP) {
    // The common case (a quad, a trail) without the index lookups.
    std::uint32_t* o = room(3 * static_cast<std::size_t>(n));
    for (UINT i = 0; i < n; ++i, o += 3) {
      const UINT odd = i & 1;
      o[0] = base + i;
      o[1] = base + i + 1 + odd;
      o[2] = base + i + 2 - odd;
    }
    allArrays_ = false;
    ++draws_;
    return;
  }
  switch (call.type) {
    case D3DPT_TRIANGLESTRIP: {
      std::uint32_t* o = room(3 * static_cast<std::size_t>(n));
      for (UINT i = 0; i < n; ++i, o += 3) {
        const UINT odd = i & 1;
        o[0] = v[i];
        o[1] = v[i + 1 + odd];
        o[2] = v[i + 2 - odd];
      }
      allArrays_ = false;
      break;
    }
    case D3DPT_TRIANGLEFAN: {
      std::uint32_t* o = room(3 * static_cast<std::size_t>(n));
      for (UINT i = 0; i < n; ++i, o += 3) {
        o[0] = v[i + 1];
        o[1] = v[i + 2];
        o[2] = v[0];
      }
      allArrays_ = false;
      break;
    }
    case D3DPT_LINESTRIP: {
      std::uint32_t* o = room(2 * static_cast<std::size_t>(n));
      for (UINT i = 0; i < n; ++i, o += 2) {
        o[0] = v[i];
        o[1] = v[i + 1];
      }
      allArrays_ = false;
      break;
    }
    default: {
      // Lists keep their vertices in order.
      const UINT count = VerticesForPrimitives(call.type, n);
      std::uint32_t* o = room(count);
      for (UINT i = 0; i < count; ++i) o[i] = v[i];
      if (call.indices || count != call.vertexCount) allArrays_ = false;
      break;
    }
  }
  ++draws_;
}

}  // namespace platform::d3d9::gl
