// How each Direct3D surface format is stored in OpenGL: internal format,
// upload format and type, and the swizzle that makes a sample read what
// Direct3D reads (X8R8G8B8 alpha 1, L8 as (L, L, L, 1), A8 as (0, 0, 0, A)).
#pragma once

#include <d3d9.h>
#include <epoxy/gl.h>

namespace platform::d3d9::gl {

struct GlFormat {
  D3DFORMAT d3d;
  GLenum internal;
  GLenum format;
  GLenum type;
  GLint swizzle[4];
  bool renderable;
};

// Null for a format the backend cannot hold texels of.
const GlFormat* FindGlFormat(D3DFORMAT format);

}  // namespace platform::d3d9::gl
