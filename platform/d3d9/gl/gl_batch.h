// Draw batching of the OpenGL backend. Mesa's cost per GL draw dominates a
// frame of many small draws (a quad per bullet or particle), so consecutive
// draws whose device state is the same apart from the world matrix go to
// GL as one draw: small unlit draws have their positions moved to eye space
// here, so that a new world matrix changes nothing GL holds; other draws
// join only with the same world matrices. Every primitive is kept, in
// order: strips and fans go as the triangles they stand for (llvmpipe
// splits a draw at every primitive restart, which costs as much as the
// draws saved), and a draw gives the same triangles batched or not, so the
// picture is the same pixel for pixel.
//
// The backend applies the GL state of a batch's first draw and sends the
// batch before it touches GL for anything else (a draw that cannot join, a
// clear, an upload, a read-back, a target switch, a present).
#pragma once

#include <d3d9.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "d3d9/backend.h"
#include "d3d9/gl/gl_ffp.h"

namespace platform::d3d9::gl {

// Draws of at most this many vertices without lighting are moved to eye
// space on the CPU.
inline constexpr UINT kEyeSpaceLimit = 64;

// The GL primitive a draw goes as: points, lines or triangles.
GLenum BatchMode(D3DPRIMITIVETYPE type);

// Whether draws in this pipeline state may have their positions moved to
// eye space on the CPU (untransformed float positions first in the vertex,
// no lighting, blending or generated texture coordinates).
bool EyeSpaceCapable(const FfKey& key, const VertexLayout& layout, UINT stride);

// world × view, when it is affine (a projective matrix cannot be applied
// ahead of the divide).
bool EyeMatrix(const D3DMATRIX& world, const D3DMATRIX& view, D3DMATRIX* out);

// A growing array of plain values whose new elements are left to the
// caller to fill (a std::vector would clear them first).
template <class T>
class PodArray {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_.get(); }
  void clear() { size_ = 0; }
  // Room for `n` more elements at the end.
  T* Grow(std::size_t n) {
    if (size_ + n > capacity_) {
      std::size_t c = capacity_ ? capacity_ : 1024;
      while (c < size_ + n) c *= 2;
      std::unique_ptr<T[]> d(new T[c]);
      if (size_) std::memcpy(d.get(), data_.get(), size_ * sizeof(T));
      data_ = std::move(d);
      capacity_ = c;
    }
    T* at = data_.get() + size_;
    size_ += n;
    return at;
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

class DrawBatch {
 public:
  bool Empty() const { return draws_ == 0; }
  std::size_t Draws() const { return draws_; }

  // Starts the batch with its first draw, whose GL state the backend has
  // just applied. `eye`: the positions go to eye space through it (the
  // shader's world-view matrix is then the identity); null: as they are.
  // `eyeSpaceCapable` and `worldMatrices` come from the draw's pipeline.
  void Start(const DrawCall& call, bool eyeSpaceCapable, int worldMatrices, const D3DMATRIX* eye);
  // Adds a draw that can join (nothing is added otherwise).
  bool TryAdd(const DrawCall& call);
  void Clear();

  // What goes to GL: the vertices and Indices().size() primitive vertices,
  // either the vertices in order (DrawsAsArrays) or through the indices.
  GLenum Mode() const { return mode_; }
  UINT Stride() const { return stride_; }
  const PodArray<BYTE>& Vertices() const { return vertices_; }
  bool DrawsAsArrays() const { return allArrays_; }
  // Every draw a quad (a 4-vertex strip without indices): the indices are
  // then the same pattern for every batch, which need not be sent.
  bool AllQuads() const { return allQuads_; }
  const PodArray<std::uint32_t>& Indices() const { return indices_; }

 private:
  void Append(const DrawCall& call, const D3DMATRIX* eye);

  std::size_t draws_ = 0;
  std::uint64_t serial_ = 0;
  GLenum mode_ = GL_TRIANGLES;
  UINT stride_ = 0;
  bool eyeSpaceCapable_ = false;
  bool eyeSpace_ = false;
  int worldMatrices_ = 1;
  D3DMATRIX world_[kMaxBlendMatrices]{};
  bool allArrays_ = true;
  bool allQuads_ = true;
  PodArray<BYTE> vertices_;
  UINT vertexCount_ = 0;
  PodArray<std::uint32_t> indices_;
};

}  // namespace platform::d3d9::gl
