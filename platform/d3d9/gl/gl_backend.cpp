#include "d3d9/gl/gl_backend.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "common/switches.h"
#include "d3d9/device.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_batch.h"
#include "d3d9/gl/gl_capture.h"
#include "d3d9/gl/gl_ffp.h"
#include "d3d9/gl/gl_formats.h"
#include "d3d9/gl/gl_shader.h"
#include "d3d9/gl/gl_vertex.h"
#include "win32/frame.h"
#include "win32/window.h"

namespace platform::d3d9 {

using gl::FfKey;
using gl::VertexLayout;

namespace {

// The stream buffers start small and grow as writes need.
constexpr std::size_t kVertexStreamStart = 256u << 10;
constexpr std::size_t kIndexStreamStart = 64u << 10;

struct GlResource {
  enum class Kind { Texture, Color, Depth } kind = Kind::Texture;
  GLuint name = 0;  // a texture (Texture, Color) or a renderbuffer (Depth)
  UINT width = 0;
  UINT height = 0;
  UINT levels = 1;
  const gl::GlFormat* format = nullptr;
};

struct Program {
  GLuint name = 0;
  GLint worldView = -1, normal = -1, projection = -1, viewport = -1, pointSize = -1, texMatrix = -1;
  GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, globalAmbient = -1, power = -1;
  GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1,
        lightAttenuation = -1, lightSpot = -1;
  GLint textureFactor = -1, constant = -1, fogColor = -1, fogParams = -1;
  // What went to GL last, so that unchanged blocks are not sent again.
  gl::TransformBlock transforms{};
  gl::TexMatrixBlock texMatrices{};
  gl::LightBlock lights{};
  gl::PixelBlock pixel{};
  bool haveTransforms = false, haveTexMatrices = false, haveLights = false, havePixel = false;
};

struct SamplerKey {
  DWORD addressU, addressV, addressW, border, mag, min, mip, maxMip, maxAnisotropy, lodBias;
  bool operator==(const SamplerKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct SamplerKeyHash {
  std::size_t operator()(const SamplerKey& k) const {
    const auto* p = reinterpret_cast<const DWORD*>(&k);
    std::size_t h = 0;
    for (std::size_t i = 0; i < sizeof k / sizeof(DWORD); ++i) h = h * 1000003u ^ p[i];
    return h;
  }
};

using FboKey = std::tuple<ResourceId, UINT, ResourceId>;

// Vertices and indices stream through one buffer each, written with
// glBufferSubData at rising offsets and orphaned when full, so that draws
// already sent keep their data. A buffer grows when a write needs more
// than it holds. (Buffers mapped for good cost llvmpipe more per draw than
// they save in copies, and batching leaves few writes a frame.)
struct StreamBuffer {
  GLenum target = GL_ARRAY_BUFFER;
  GLuint name = 0;
  std::size_t size = 0, used = 0;

  void Init(GLenum t, std::size_t bytes) {
    target = t;
    size = bytes;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
  }

  void Destroy() {
    if (name) glDeleteBuffers(1, &name);
    name = 0;
  }

  // Stores `bytes` of `data`; gives their offset, a multiple of `align`.
  std::size_t Write(const void* data, std::size_t bytes, std::size_t align) {
    std::size_t off = (used + align - 1) / align * align;
    glBindBuffer(target, name);
    if (off + bytes > size) {
      while (size < bytes) size *= 2;
      glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
      off = 0;
    }
    glBufferSubData(target, static_cast<GLintptr>(off), static_cast<GLsizeiptr>(bytes), data);
    used = off + bytes;
    return off;
  }
};

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

// D3DBLEND_BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source one.
void BlendPair(DWORD src, DWORD dst, GLenum* s, GLenum* d) {
  if (src == D3DBLEND_BOTHSRCALPHA) {
    *s = GL_SRC_ALPHA;
    *d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    *s = GL_ONE_MINUS_SRC_ALPHA;
    *d = GL_SRC_ALPHA;
  } else {
    *s = BlendFactor(src);
    *d = BlendFactor(dst);
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// D3DCMP_NEVER .. ALWAYS are 1 .. 8, in GL's order.
GLenum CompareFunc(DWORD f) {
  return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS ? GL_NEVER + (f - 1) : GL_ALWAYS;
}

GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

void ColorFloats(D3DCOLOR c, float* out) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}


// The state GL holds, as last set, so that draws change only what differs.
struct Shadow {
  bool valid = false;
  GLuint program = 0;
  GLuint framebuffer = 0;
  D3DVIEWPORT9 viewport{};
  bool scissor = false;
  RECT scissorRect{};
  bool blend = false;
  GLenum blendSrc = 0, blendDst = 0, blendSrcAlpha = 0, blendDstAlpha = 0, blendOp = 0, blendOpAlpha = 0;
  D3DCOLOR blendColor = 0;
  bool depthTest = false;
  GLenum depthFunc = 0;
  bool depthWrite = false;
  bool stencil = false;
  DWORD stencilState[8] = {};
  bool cull = false;
  GLenum cullFace = 0;
  GLenum polygonMode = 0;
  DWORD colorMask = 0;
  float depthBias = 0.0f, slopeBias = 0.0f;
  GLuint textures[gl::kMaxStages] = {};
  GLuint samplers[gl::kMaxStages] = {};
  SamplerKey samplerKeys[gl::kMaxStages] = {};
};

}  // namespace

struct GlBackend::Impl {
  SDL_Window* home = nullptr;  // hidden window the context is made on and falls back to
  SDL_GLContext context = nullptr;
  HWND window = nullptr;
  bool clipControl = false;
  bool anisotropy = false;
  bool mirrorOnce = false;
  SDL_Window* intervalWindow = nullptr;

  GLuint vao = 0;
  StreamBuffer vertexStream, indexStream;

  std::unordered_map<ResourceId, GlResource> resources;
  ResourceId nextId = 1;
  ResourceId backBuffer = 0, autoDepth = 0;
  // The back buffer holds one colour all over (a whole clear and nothing
  // since): presenting it is a clear of the window, no copy. A first frame
  // that only clears then starts none of llvmpipe's shader compiler, whose
  // start costs more time and memory than the rest of a start together.
  bool backBufferSolid = false;
  D3DCOLOR backBufferColor = 0;
  std::size_t presentCopies = 0;

  std::map<FboKey, GLuint> fbos;
  std::map<FboKey, bool> fboComplete;
  FboKey currentFboKey{0, 0, 0};
  GLuint currentFbo = 0;

  std::unordered_map<FfKey, std::unique_ptr<Program>, gl::FfKeyHash> programs;
  FfKey lastKey{};
  Program* lastProgram = nullptr;

  std::unordered_map<SamplerKey, GLuint, SamplerKeyHash> samplers;
  // Vertex shaders and the effect's skinning; the indexed-blending palette.
  gl::ShaderPrograms shaders;
  gl::PaletteBuffer palette;

  // The vertex layout of the last draw, and the one the VAO holds.
  DWORD layoutFvf = 0;
  UINT layoutStride = 0;
  bool layoutValid = false;
  bool layoutOk = false;
  VertexLayout layout{};
  VertexLayout appliedLayout{};
  bool layoutApplied = false;

  Shadow shadow;
  gl::DrawBatch batch;
  bool batching = true;
  std::size_t glDraws = 0;
  // The indices of `quadCapacity` quads (4-vertex strips) as triangles, for
  // batches of quads alone.
  GLuint quadIndices = 0;
  std::size_t quadCapacity = 0;

  gl::TransformBlock transforms{};
  gl::TexMatrixBlock texMatrices{};
  gl::LightBlock lights{};
  gl::PixelBlock pixel{};

  ~Impl();
  bool CreateContext();
  void InitGl();
  void Bind() {
    if (context && SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(home, context);
  }
  GlResource* Find(ResourceId id) {
    auto it = resources.find(id);
    return it == resources.end() ? nullptr : &it->second;
  }
  ResourceId Add(GlResource r) {
    const ResourceId id = nextId++;
    resources.emplace(id, r);
    return id;
  }
  void Destroy(ResourceId id);
  GLuint NewTexture(UINT width, UINT height, UINT levels, const gl::GlFormat* f);
  bool UseFramebuffer(const TargetRef& color, ResourceId depth);
  void BindFramebuffer(GLuint fbo) {
    if (!shadow.valid || shadow.framebuffer != fbo) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      shadow.framebuffer = fbo;
    }
  }
  Program* ProgramFor(const FfKey& key);
  void ApplyState(const DeviceState& s, bool hasDepth);
  // The attribute pointers into the vertex stream.
  void ApplyLayout(const VertexLayout& l);
  void BindTextures(const DeviceState& s, const FfKey& key);
  void Upload(Program& p, const DeviceState& s, const FfKey& key, bool cpuTransform);
  void ResetShadow();
  void CaptureFrame(std::uint32_t frame);
  // Sends the pending batch: before anything else touches GL.
  void FlushBatch();
};

// ---------------------------------------------------------------- context

GlBackend::Impl::~Impl() {
  if (!context) return;
  Bind();
  for (auto& [id, r] : resources) {
    if (r.kind == GlResource::Kind::Depth) {
      glDeleteRenderbuffers(1, &r.name);
    } else {
      glDeleteTextures(1, &r.name);
    }
  }
  for (auto& [key, fbo] : fbos) glDeleteFramebuffers(1, &fbo);
  for (auto& [key, p] : programs) {
    if (p->name) glDeleteProgram(p->name);
  }
  for (auto& [key, s] : samplers) glDeleteSamplers(1, &s);
  shaders.Destroy();
  palette.Destroy();
  vertexStream.Destroy();
  indexStream.Destroy();
  if (quadIndices) glDeleteBuffers(1, &quadIndices);
  glDeleteVertexArrays(1, &vao);
  SDL_GL_MakeCurrent(home, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(home);
}

bool GlBackend::Impl::CreateContext() {
  if (!EnsureSdlVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  home = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!home) {
    std::fprintf(stderr, "OpenGL device: %s\n", SDL_GetError());
    return false;
  }
  context = SDL_GL_CreateContext(home);
  if (!context) {
    std::fprintf(stderr, "OpenGL device: no OpenGL 3.3 context: %s\n", SDL_GetError());
    SDL_DestroyWindow(home);
    home = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(home, context);
  if (epoxy_gl_version() < 33) {
    std::fprintf(stderr, "OpenGL device: OpenGL 3.3 is not available\n");
    SDL_GL_DeleteContext(context);
    context = nullptr;
    SDL_DestroyWindow(home);
    home = nullptr;
    return false;
  }
  InitGl();
  return true;
}

void GlBackend::Impl::InitGl() {
  const int version = epoxy_gl_version();
  clipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  anisotropy = version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
               epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  mirrorOnce = version >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  // Flat shading takes the first vertex's colour, as in D3D.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Targets are stored top row first, which mirrors the winding: what is
  // clockwise on a D3D screen is counter-clockwise in these window
  // coordinates, so front faces are GL's CCW.
  glFrontFace(GL_CCW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  vertexStream.Init(GL_ARRAY_BUFFER, kVertexStreamStart);
  indexStream.Init(GL_ELEMENT_ARRAY_BUFFER, kIndexStreamStart);
  ResetShadow();
}

void GlBackend::Impl::ResetShadow() {
  shadow = Shadow{};
  // Put GL into the state the shadow now claims.
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  shadow.polygonMode = GL_FILL;
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  for (int i = 0; i < gl::kMaxStages; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(i, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  shadow.valid = true;
  currentFbo = 0;
  currentFboKey = FboKey{0, 0, 0};
}

// ---------------------------------------------------------------- resources

GLuint GlBackend::Impl::NewTexture(UINT width, UINT height, UINT levels, const gl::GlFormat* f) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t);
  shadow.textures[0] = t;
  const GLenum internal = f ? f->internal : GL_RGBA8;
  const GLenum format = f ? f->format : GL_RGBA;
  const GLenum type = f ? f->type : GL_UNSIGNED_BYTE;
  for (UINT level = 0; level < levels; ++level) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(internal),
                 static_cast<GLsizei>(std::max(1u, width >> level)),
                 static_cast<GLsizei>(std::max(1u, height >> level)), 0, format, type, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  if (f) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
  return t;
}

void GlBackend::Impl::Destroy(ResourceId id) {
  auto it = resources.find(id);
  if (it == resources.end()) return;
  Bind();
  for (auto f = fbos.begin(); f != fbos.end();) {
    if (std::get<0>(f->first) == id || std::get<2>(f->first) == id) {
      if (currentFbo == f->second) {
        currentFbo = 0;
        currentFboKey = FboKey{0, 0, 0};
      }
      if (shadow.framebuffer == f->second) BindFramebuffer(0);
      glDeleteFramebuffers(1, &f->second);
      fboComplete.erase(f->first);
      f = fbos.erase(f);
    } else {
      ++f;
    }
  }
  GlResource& r = it->second;
  if (r.kind == GlResource::Kind::Depth) {
    glDeleteRenderbuffers(1, &r.name);
  } else {
    for (GLuint& t : shadow.textures) {
      if (t == r.name) t = 0;
    }
    glDeleteTextures(1, &r.name);
  }
  resources.erase(it);
}

bool GlBackend::Impl::UseFramebuffer(const TargetRef& color, ResourceId depth) {
  const FboKey key{color.resource, color.level, depth};
  if (currentFbo && key == currentFboKey) {
    BindFramebuffer(currentFbo);
    return true;
  }
  GlResource* c = Find(color.resource);
  if (!c || c->kind == GlResource::Kind::Depth || color.level >= c->levels) return false;
  GlResource* d = depth ? Find(depth) : nullptr;
  if (d && d->kind != GlResource::Kind::Depth) d = nullptr;
  auto it = fbos.find(key);
  GLuint fbo = 0;
  if (it == fbos.end()) {
    glGenFramebuffers(1, &fbo);
    BindFramebuffer(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->name,
                           static_cast<GLint>(color.level));
    if (d) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->name);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) std::fprintf(stderr, "OpenGL device: a render target cannot be drawn into\n");
    fbos.emplace(key, fbo);
    fboComplete.emplace(key, complete);
  } else {
    fbo = it->second;
    BindFramebuffer(fbo);
  }
  if (!fboComplete[key]) return false;
  currentFbo = fbo;
  currentFboKey = key;
  return true;
}

// ---------------------------------------------------------------- programs

Program* GlBackend::Impl::ProgramFor(const FfKey& key) {
  if (lastProgram && key == lastKey) return lastProgram->name ? lastProgram : nullptr;
  auto it = programs.find(key);
  if (it == programs.end()) {
    auto p = std::make_unique<Program>();
    const gl::FfSource src = gl::GenerateShaders(key);
    const GLuint vs = gl::CompileShader(GL_VERTEX_SHADER, src.vertex);
    const GLuint fs = vs ? gl::CompileShader(GL_FRAGMENT_SHADER, src.fragment) : 0;
    if (vs && fs) {
      const GLuint prog = glCreateProgram();
      glAttachShader(prog, vs);
      glAttachShader(prog, fs);
      glBindFragDataLocation(prog, 0, "oColor");
      glLinkProgram(prog);
      GLint ok = GL_FALSE;
      glGetProgramiv(prog, GL_LINK_STATUS, &ok);
      if (ok) {
        p->name = prog;
      } else {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "OpenGL device: a generated program does not link:\n%s\n", log);
        glDeleteProgram(prog);
      }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (p->name) {
      const GLuint n = p->name;
      auto loc = [n](const char* name) { return glGetUniformLocation(n, name); };
      p->worldView = loc("uWorldView");
      p->normal = loc("uNormal");
      p->projection = loc("uProjection");
      p->viewport = loc("uViewport");
      p->pointSize = loc("uPointSize");
      p->texMatrix = loc("uTexMatrix");
      p->matDiffuse = loc("uMatDiffuse");
      p->matAmbient = loc("uMatAmbient");
      p->matSpecular = loc("uMatSpecular");
      p->matEmissive = loc("uMatEmissive");
      p->globalAmbient = loc("uGlobalAmbient");
      p->power = loc("uPower");
      p->lightDiffuse = loc("uLightDiffuse");
      p->lightSpecular = loc("uLightSpecular");
      p->lightAmbient = loc("uLightAmbient");
      p->lightPosition = loc("uLightPosition");
      p->lightDirection = loc("uLightDirection");
      p->lightAttenuation = loc("uLightAttenuation");
      p->lightSpot = loc("uLightSpot");
      p->textureFactor = loc("uTextureFactor");
      p->constant = loc("uConstant");
      p->fogColor = loc("uFogColor");
      p->fogParams = loc("uFogParams");
      glUseProgram(n);
      for (int st = 0; st < gl::kMaxStages; ++st) {
        const std::string name = "uSampler" + std::to_string(st);
        const GLint l = loc(name.c_str());
        if (l >= 0) glUniform1i(l, st);
      }
      glUseProgram(shadow.program);
    }
    it = programs.emplace(key, std::move(p)).first;
  }
  lastKey = key;
  lastProgram = it->second.get();
  return lastProgram->name ? lastProgram : nullptr;
}

void GlBackend::Impl::Upload(Program& p, const DeviceState& s, const FfKey& key, bool cpuTransform) {
  gl::ComputeTransforms(s, key, &transforms);
  if (cpuTransform) {
    // The vertices arrive in eye space already.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(transforms.worldView[0], kIdentity, sizeof kIdentity);
  }
  // Piece by piece: a world matrix per draw should not resend the rest.
  const gl::TransformBlock& t = transforms;
  gl::TransformBlock& last = p.transforms;
  const GLsizei n = key.blendWeights + 1;
  const bool all = !p.haveTransforms;
  if (p.worldView >= 0 && (all || std::memcmp(t.worldView, last.worldView, n * sizeof t.worldView[0]) != 0)) {
    glUniformMatrix4fv(p.worldView, n, GL_FALSE, t.worldView[0]);
    std::memcpy(last.worldView, t.worldView, n * sizeof t.worldView[0]);
  }
  if (p.normal >= 0 && (all || std::memcmp(t.normal, last.normal, n * sizeof t.normal[0]) != 0)) {
    glUniformMatrix3fv(p.normal, n, GL_FALSE, t.normal[0]);
    std::memcpy(last.normal, t.normal, n * sizeof t.normal[0]);
  }
  if (p.projection >= 0 && (all || std::memcmp(t.projection, last.projection, sizeof t.projection) != 0)) {
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, t.projection);
    std::memcpy(last.projection, t.projection, sizeof t.projection);
  }
  if (p.viewport >= 0 && (all || std::memcmp(t.viewport, last.viewport, sizeof t.viewport) != 0)) {
    glUniform4fv(p.viewport, 1, t.viewport);
    std::memcpy(last.viewport, t.viewport, sizeof t.viewport);
  }
  if (p.pointSize >= 0 && (all || std::memcmp(t.pointSize, last.pointSize, sizeof t.pointSize) != 0)) {
    glUniform4fv(p.pointSize, 1, t.pointSize);
    std::memcpy(last.pointSize, t.pointSize, sizeof t.pointSize);
  }
  p.haveTransforms = true;
  if (p.texMatrix >= 0) {
    gl::ComputeTexMatrices(s, key, &texMatrices);
    if (!p.haveTexMatrices || std::memcmp(&texMatrices, &p.texMatrices, sizeof texMatrices) != 0) {
      glUniformMatrix4fv(p.texMatrix, gl::kMaxStages, GL_FALSE, texMatrices.matrix[0]);
      p.texMatrices = texMatrices;
      p.haveTexMatrices = true;
    }
  }
  if (key.lighting) {
    gl::ComputeLights(s, key, &lights);
    if (!p.haveLights || std::memcmp(&lights, &p.lights, sizeof lights) != 0) {
      const gl::LightBlock& l = lights;
      const GLsizei n = std::max<GLsizei>(1, key.lightCount);
      if (p.matDiffuse >= 0) glUniform4fv(p.matDiffuse, 1, l.matDiffuse);
      if (p.matAmbient >= 0) glUniform4fv(p.matAmbient, 1, l.matAmbient);
      if (p.matSpecular >= 0) glUniform4fv(p.matSpecular, 1, l.matSpecular);
      if (p.matEmissive >= 0) glUniform4fv(p.matEmissive, 1, l.matEmissive);
      if (p.globalAmbient >= 0) glUniform4fv(p.globalAmbient, 1, l.globalAmbient);
      if (p.power >= 0) glUniform4fv(p.power, 1, l.power);
      if (p.lightDiffuse >= 0) glUniform4fv(p.lightDiffuse, n, l.diffuse[0]);
      if (p.lightSpecular >= 0) glUniform4fv(p.lightSpecular, n, l.specular[0]);
      if (p.lightAmbient >= 0) glUniform4fv(p.lightAmbient, n, l.ambient[0]);
      if (p.lightPosition >= 0) glUniform4fv(p.lightPosition, n, l.position[0]);
      if (p.lightDirection >= 0) glUniform4fv(p.lightDirection, n, l.direction[0]);
      if (p.lightAttenuation >= 0) glUniform4fv(p.lightAttenuation, n, l.attenuation[0]);
      if (p.lightSpot >= 0) glUniform4fv(p.lightSpot, n, l.spot[0]);
      p.lights = lights;
      p.haveLights = true;
    }
  }
  gl::ComputePixel(s, &pixel);
  if (!p.havePixel || std::memcmp(&pixel, &p.pixel, sizeof pixel) != 0) {
    if (p.textureFactor >= 0) glUniform4fv(p.textureFactor, 1, pixel.textureFactor);
    if (p.constant >= 0) glUniform4fv(p.constant, gl::kMaxStages, pixel.constants[0]);
    if (p.fogColor >= 0) glUniform4fv(p.fogColor, 1, pixel.fogColor);
    if (p.fogParams >= 0) glUniform4fv(p.fogParams, 1, pixel.fog);
    p.pixel = pixel;
    p.havePixel = true;
  }
}

// ---------------------------------------------------------------- state

void GlBackend::Impl::ApplyState(const DeviceState& s, bool hasDepth) {
  const DWORD* rs = s.renderStates;
  Shadow& sh = shadow;

  const D3DVIEWPORT9& vp = s.viewport;
  if (std::memcmp(&vp, &sh.viewport, sizeof vp) != 0) {
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    sh.viewport = vp;
  }

  const bool scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
  if (scissor != sh.scissor) {
    if (scissor)
      glEnable(GL_SCISSOR_TEST);
    else
      glDisable(GL_SCISSOR_TEST);
    sh.scissor = scissor;
  }
  if (scissor && std::memcmp(&s.scissorRect, &sh.scissorRect, sizeof(RECT)) != 0) {
    const RECT& r = s.scissorRect;
    glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    sh.scissorRect = r;
  }

  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  if (blend != sh.blend) {
    if (blend)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    sh.blend = blend;
  }
  if (blend) {
    GLenum src, dst, srcA, dstA;
    BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
    GLenum op = BlendOp(rs[D3DRS_BLENDOP]), opA = op;
    // Without a separate alpha blend the alpha channel takes the colour's
    // factors, so destination alpha after SRCALPHA / INVSRCALPHA is a² + d(1 − a).
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcA, &dstA);
      opA = BlendOp(rs[D3DRS_BLENDOPALPHA]);
    } else {
      srcA = src;
      dstA = dst;
    }
    if (src != sh.blendSrc || dst != sh.blendDst || srcA != sh.blendSrcAlpha || dstA != sh.blendDstAlpha) {
      glBlendFuncSeparate(src, dst, srcA, dstA);
      sh.blendSrc = src;
      sh.blendDst = dst;
      sh.blendSrcAlpha = srcA;
      sh.blendDstAlpha = dstA;
    }
    if (op != sh.blendOp || opA != sh.blendOpAlpha) {
      glBlendEquationSeparate(op, opA);
      sh.blendOp = op;
      sh.blendOpAlpha = opA;
    }
    const D3DCOLOR factor = rs[D3DRS_BLENDFACTOR];
    if (factor != sh.blendColor) {
      float c[4];
      ColorFloats(factor, c);
      glBlendColor(c[0], c[1], c[2], c[3]);
      sh.blendColor = factor;
    }
  }

  // ZENABLE FALSE turns writes off too; GL's disabled test does the same.
  const bool depth = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (depth != sh.depthTest) {
    if (depth)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    sh.depthTest = depth;
  }
  if (depth) {
    const GLenum func = CompareFunc(rs[D3DRS_ZFUNC]);
    if (func != sh.depthFunc) {
      glDepthFunc(func);
      sh.depthFunc = func;
    }
    const bool write = rs[D3DRS_ZWRITEENABLE] != 0;
    if (write != sh.depthWrite) {
      glDepthMask(write ? GL_TRUE : GL_FALSE);
      sh.depthWrite = write;
    }
    const float bias = BitsFloat(rs[D3DRS_DEPTHBIAS]), slope = BitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    if (bias != sh.depthBias || slope != sh.slopeBias) {
      if (bias == 0.0f && slope == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
      } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // D3D's bias is in depth units, GL's in steps of a 24-bit buffer.
        glPolygonOffset(slope, bias * 16777216.0f);
      }
      sh.depthBias = bias;
      sh.slopeBias = slope;
    }
  }

  const bool stencil = hasDepth && rs[D3DRS_STENCILENABLE] != 0;
  if (stencil != sh.stencil) {
    if (stencil)
      glEnable(GL_STENCIL_TEST);
    else
      glDisable(GL_STENCIL_TEST);
    sh.stencil = stencil;
  }
  if (stencil) {
    const DWORD st[8] = {
        rs[D3DRS_STENCILFUNC],  rs[D3DRS_STENCILREF],  rs[D3DRS_STENCILMASK],      rs[D3DRS_STENCILFAIL],
        rs[D3DRS_STENCILZFAIL], rs[D3DRS_STENCILPASS], rs[D3DRS_STENCILWRITEMASK], 0};
    if (std::memcmp(st, sh.stencilState, sizeof st) != 0) {
      glStencilFunc(CompareFunc(st[0]), static_cast<GLint>(st[1] & 0xFF), st[2]);
      glStencilOp(StencilOp(st[3]), StencilOp(st[4]), StencilOp(st[5]));
      glStencilMask(st[6]);
      std::memcpy(sh.stencilState, st, sizeof st);
    }
  }

  const DWORD cullMode = rs[D3DRS_CULLMODE];
  const bool cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
  if (cull != sh.cull) {
    if (cull)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    sh.cull = cull;
  }
  if (cull) {
    // D3DCULL_CCW culls what is counter-clockwise on screen: GL's back faces here.
    const GLenum face = cullMode == D3DCULL_CCW ? GL_BACK : GL_FRONT;
    if (face != sh.cullFace) {
      glCullFace(face);
      sh.cullFace = face;
    }
  }

  const DWORD fill = rs[D3DRS_FILLMODE];
  const GLenum mode = fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  if (mode != sh.polygonMode) {
    glPolygonMode(GL_FRONT_AND_BACK, mode);
    sh.polygonMode = mode;
  }

  const DWORD mask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
  if (mask != sh.colorMask) {
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    sh.colorMask = mask;
  }
}

void GlBackend::Impl::ApplyLayout(const VertexLayout& l) {
  if (layoutApplied && std::memcmp(&l, &appliedLayout, sizeof l) == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, vertexStream.name);
  for (int slot = 0; slot < gl::kAttribCount; ++slot) {
    const gl::AttribFormat& a = l.attribs[slot];
    const GLuint index = static_cast<GLuint>(slot);
    if (a.type == gl::AttribType::None) {
      glDisableVertexAttribArray(index);
      continue;
    }
    GLint size = a.components;
    GLenum type = GL_FLOAT;
    GLboolean normalized = a.normalized ? GL_TRUE : GL_FALSE;
    switch (a.type) {
      case gl::AttribType::Color:
        // D3DCOLOR lies as B, G, R, A.
        size = GL_BGRA;
        type = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        break;
      case gl::AttribType::UByte:
        type = GL_UNSIGNED_BYTE;
        break;
      case gl::AttribType::Short:
        type = GL_SHORT;
        break;
      case gl::AttribType::UShort:
        type = GL_UNSIGNED_SHORT;
        break;
      case gl::AttribType::Half:
        type = GL_HALF_FLOAT;
        break;
      default:
        break;
    }
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(l.stride),
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a.offset)));
  }
  appliedLayout = l;
  layoutApplied = true;
}

void GlBackend::Impl::BindTextures(const DeviceState& s, const FfKey& key) {
  for (int st = 0; st < gl::kMaxStages && key.stages[st].colorOp; ++st) {
    if (!key.stages[st].texture) continue;
    const GlResource* r = Find(s.textures[st]);
    if (!r) continue;
    if (shadow.textures[st] != r->name) {
      glActiveTexture(GL_TEXTURE0 + st);
      glBindTexture(GL_TEXTURE_2D, r->name);
      shadow.textures[st] = r->name;
    }
    const DWORD* ss = s.samplerStates[st];
    const SamplerKey sk{ss[D3DSAMP_ADDRESSU],     ss[D3DSAMP_ADDRESSV],    ss[D3DSAMP_ADDRESSW],
                        ss[D3DSAMP_BORDERCOLOR],  ss[D3DSAMP_MAGFILTER],   ss[D3DSAMP_MINFILTER],
                        ss[D3DSAMP_MIPFILTER],    ss[D3DSAMP_MAXMIPLEVEL], ss[D3DSAMP_MAXANISOTROPY],
                        ss[D3DSAMP_MIPMAPLODBIAS]};
    if (shadow.samplers[st] && sk == shadow.samplerKeys[st]) continue;
    auto it = samplers.find(sk);
    if (it == samplers.end()) {
      GLuint smp = 0;
      glGenSamplers(1, &smp);
      auto address = [this](DWORD a) -> GLint {
        switch (a) {
          case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
          case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
          case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
          case D3DTADDRESS_MIRRORONCE:
            return mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
          default:
            return GL_REPEAT;
        }
      };
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, address(sk.addressU));
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, address(sk.addressV));
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, address(sk.addressW));
      float border[4];
      ColorFloats(sk.border, border);
      glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
      glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER,
                          sk.mag == D3DTEXF_POINT || sk.mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
      const bool linear = !(sk.min == D3DTEXF_POINT || sk.min == D3DTEXF_NONE);
      GLint min = linear ? GL_LINEAR : GL_NEAREST;
      if (sk.mip == D3DTEXF_POINT)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      else if (sk.mip != D3DTEXF_NONE)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, min);
      glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(sk.maxMip));
      glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, BitsFloat(sk.lodBias));
      if (anisotropy) {
        const bool aniso = sk.min == D3DTEXF_ANISOTROPIC || sk.mag == D3DTEXF_ANISOTROPIC;
        glSamplerParameterf(smp, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            aniso ? static_cast<float>(std::clamp<DWORD>(sk.maxAnisotropy, 1, 16)) : 1.0f);
      }
      it = samplers.emplace(sk, smp).first;
    }
    if (shadow.samplers[st] != it->second) {
      glBindSampler(static_cast<GLuint>(st), it->second);
      shadow.samplers[st] = it->second;
    }
    shadow.samplerKeys[st] = sk;
  }
}

// ---------------------------------------------------------------- frame capture

void GlBackend::Impl::CaptureFrame(std::uint32_t frame) {
  const GlResource* r = Find(backBuffer);
  if (!r || !UseFramebuffer(TargetRef{backBuffer, 0}, 0)) return;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(r->width) * r->height * 3);
  glReadPixels(0, 0, static_cast<GLsizei>(r->width), static_cast<GLsizei>(r->height), GL_RGB,
               GL_UNSIGNED_BYTE, rgb.data());
  const std::string path = gl::ShotPath(GetSwitches().shotDirectory, frame);
  if (!gl::WritePng(path, static_cast<int>(r->width), static_cast<int>(r->height), rgb)) {
    std::fprintf(stderr, "OpenGL device: cannot write %s\n", path.c_str());
  }
}

// ---------------------------------------------------------------- the backend

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}

GlBackend::~GlBackend() {
  if (SDL_Window* w = SdlWindowOf(impl_->window)) {
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
  }
  impl_.reset();
}

bool GlBackend::ResetSwapChain(const SwapChainDesc& desc, ResourceId* backBuffer, ResourceId* autoDepth) {
  Impl& m = *impl_;
  m.FlushBatch();
  if (!m.context && !m.CreateContext()) return false;
  m.Bind();
  if (m.backBuffer) m.Destroy(m.backBuffer);
  if (m.autoDepth) m.Destroy(m.autoDepth);
  m.backBuffer = m.autoDepth = 0;
  m.backBufferSolid = false;

  const gl::GlFormat* f = gl::FindGlFormat(desc.format);
  if (!f || !f->renderable) f = gl::FindGlFormat(D3DFMT_X8R8G8B8);
  GlResource color;
  color.kind = GlResource::Kind::Color;
  color.width = desc.width;
  color.height = desc.height;
  color.format = f;
  color.name = m.NewTexture(desc.width, desc.height, 1, f);
  m.backBuffer = m.Add(color);
  *backBuffer = m.backBuffer;
  *autoDepth = 0;
  if (desc.depthFormat != D3DFMT_UNKNOWN) {
    *autoDepth = CreateSurface(
        SurfaceDesc{desc.width, desc.height, desc.depthFormat, D3DUSAGE_DEPTHSTENCIL, D3DMULTISAMPLE_NONE});
    m.autoDepth = *autoDepth;
  }

  m.window = desc.window;
  if (SDL_Window* w = SdlWindowOf(desc.window)) {
    // Fullscreen keeps the desktop's mode; the back buffer is scaled to fit.
    const bool fullscreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    if (fullscreen == desc.windowed)
      SDL_SetWindowFullscreen(w, desc.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  return true;
}

ResourceId GlBackend::CreateTexture(const TextureDesc& desc) {
  Impl& m = *impl_;
  m.FlushBatch();
  if (desc.width == 0 || desc.height == 0 || desc.levels == 0) return 0;
  m.Bind();
  GlResource r;
  r.kind = GlResource::Kind::Texture;
  r.width = desc.width;
  r.height = desc.height;
  r.levels = desc.levels;
  r.format = gl::FindGlFormat(desc.format);
  r.name = m.NewTexture(desc.width, desc.height, desc.levels, r.format);
  return m.Add(r);
}

ResourceId GlBackend::CreateSurface(const SurfaceDesc& desc) {
  Impl& m = *impl_;
  m.FlushBatch();
  if (desc.width == 0 || desc.height == 0) return 0;
  m.Bind();
  GlResource r;
  r.width = desc.width;
  r.height = desc.height;
  if (desc.usage & D3DUSAGE_DEPTHSTENCIL) {
    // Every depth format becomes 24-bit depth with 8-bit stencil.
    r.kind = GlResource::Kind::Depth;
    glGenRenderbuffers(1, &r.name);
    glBindRenderbuffer(GL_RENDERBUFFER, r.name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(desc.width),
                          static_cast<GLsizei>(desc.height));
  } else {
    r.kind = GlResource::Kind::Color;
    r.format = gl::FindGlFormat(desc.format);
    if (!r.format || !r.format->renderable) r.format = gl::FindGlFormat(D3DFMT_A8R8G8B8);
    r.name = m.NewTexture(desc.width, desc.height, 1, r.format);
  }
  return m.Add(r);
}

void GlBackend::DestroyResource(ResourceId id) {
  Impl& m = *impl_;
  m.FlushBatch();
  if (id == m.backBuffer) m.backBuffer = 0;
  if (id == m.autoDepth) m.autoDepth = 0;
  m.Destroy(id);
}

void GlBackend::UploadTexture(ResourceId texture, UINT level, const RECT& rect, const void* bits,
                              UINT pitch) {
  Impl& m = *impl_;
  m.FlushBatch();
  GlResource* r = m.Find(texture);
  if (!r || r->kind == GlResource::Kind::Depth || !r->format || level >= r->levels || !bits) return;
  if (texture == m.backBuffer) m.backBufferSolid = false;
  const UINT bytes = FormatBytes(r->format->d3d);
  if (bytes == 0 || pitch % bytes != 0) return;
  const LONG w = static_cast<LONG>(std::max(1u, r->width >> level));
  const LONG h = static_cast<LONG>(std::max(1u, r->height >> level));
  const LONG left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, 0, w);
  const LONG top = std::clamp(rect.top, 0, h), bottom = std::clamp(rect.bottom, 0, h);
  if (left >= right || top >= bottom) return;
  m.Bind();
  const BYTE* first = static_cast<const BYTE*>(bits) + static_cast<std::size_t>(top - rect.top) * pitch +
                      static_cast<std::size_t>(left - rect.left) * bytes;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r->name);
  m.shadow.textures[0] = r->name;
  // Row 0 of the level is its top row, where v = 0 samples.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bytes));
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), left, top, right - left, bottom - top,
                  r->format->format, r->format->type, first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool GlBackend::ReadTarget(const TargetRef& target, const RECT& rect, void* bits, UINT pitch) {
  Impl& m = *impl_;
  m.FlushBatch();
  const GlResource* r = m.Find(target.resource);
  if (!r || r->kind == GlResource::Kind::Depth || !r->format || target.level >= r->levels || !bits)
    return false;
  const UINT bytes = FormatBytes(r->format->d3d);
  const LONG w = static_cast<LONG>(std::max(1u, r->width >> target.level));
  const LONG h = static_cast<LONG>(std::max(1u, r->height >> target.level));
  if (bytes == 0 || pitch % bytes != 0 || rect.left < 0 || rect.top < 0 || rect.left >= rect.right ||
      rect.top >= rect.bottom || rect.right > w || rect.bottom > h) {
    return false;
  }
  m.Bind();
  if (!m.UseFramebuffer(target, 0)) return false;
  // The upload format and type of each format are its Direct3D layout, and
  // target row 0 is the top row.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / bytes));
  glReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, r->format->format,
               r->format->type, bits);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return true;
}

void GlBackend::SetTargets(const TargetRef&, const TargetRef&) {
  // Every clear and draw names its targets; what was drawn into the old
  // ones goes out now.
  impl_->FlushBatch();
}

void GlBackend::Clear(const ClearCall& call) {
  Impl& m = *impl_;
  m.FlushBatch();
  m.Bind();
  if (!m.UseFramebuffer(call.target, call.depth.resource)) return;
  const bool hasDepth = call.depth.resource && m.Find(call.depth.resource);
  GLbitfield bits = 0;
  Shadow& sh = m.shadow;
  if (call.flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorFloats(call.color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // A clear writes every channel, whatever COLORWRITEENABLE says.
    if (sh.colorMask != 0xF) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      sh.colorMask = 0xF;
    }
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (hasDepth && (call.flags & D3DCLEAR_ZBUFFER)) {
    glClearDepth(std::clamp(call.z, 0.0f, 1.0f));
    if (!sh.depthWrite) {
      glDepthMask(GL_TRUE);
      sh.depthWrite = true;
    }
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (hasDepth && (call.flags & D3DCLEAR_STENCIL)) {
    glClearStencil(static_cast<GLint>(call.stencil & 0xFF));
    glStencilMask(0xFF);
    sh.stencilState[6] = 0xFF;
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (!bits) return;
  // Only the rectangles (already limited to the viewport) are cleared; one
  // that covers the whole target clears without a scissor, which GL does
  // faster.
  const GlResource* c = m.Find(call.target.resource);
  const LONG tw = c ? static_cast<LONG>(std::max(1u, c->width >> call.target.level)) : 0;
  const LONG th = c ? static_cast<LONG>(std::max(1u, c->height >> call.target.level)) : 0;
  if (call.target == TargetRef{m.backBuffer, 0} && (call.flags & D3DCLEAR_TARGET)) {
    const bool eightBit =
        c && c->format && (c->format->d3d == D3DFMT_X8R8G8B8 || c->format->d3d == D3DFMT_A8R8G8B8);
    const RECT* r0 = call.rectCount == 1 ? &call.rects[0] : nullptr;
    m.backBufferSolid =
        eightBit && r0 && r0->left <= 0 && r0->top <= 0 && r0->right >= tw && r0->bottom >= th;
    m.backBufferColor = call.color;
  }
  for (DWORD i = 0; i < call.rectCount; ++i) {
    const RECT& r = call.rects[i];
    const bool whole = r.left <= 0 && r.top <= 0 && r.right >= tw && r.bottom >= th;
    if (whole != !sh.scissor) {
      if (whole)
        glDisable(GL_SCISSOR_TEST);
      else
        glEnable(GL_SCISSOR_TEST);
      sh.scissor = !whole;
    }
    if (!whole) {
      glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
      sh.scissorRect = RECT{-1, -1, -1, -1};
    }
    glClear(bits);
  }
}

void GlBackend::Draw(const DrawCall& call) {
  Impl& m = *impl_;
  const DeviceState& s = *call.state;
  // A vertex shader or an effect pass takes the vertex stage's place; such
  // draws never join a batch.
  const bool programmable = call.effect || s.vertexShaderSet;
  // A draw that joins the pending batch changes nothing GL holds.
  if (m.batching && !programmable && m.batch.TryAdd(call)) return;
  m.FlushBatch();
  if (!call.vertices || call.vertexCount == 0 || call.stride == 0) return;
  m.Bind();
  if (!m.UseFramebuffer(s.renderTargets[0], s.depthStencil.resource)) return;

  // An FVF layout is kept while the code and stride stay; a declaration is
  // read again each draw (a new one may reuse a freed one's address).
  if (!m.layoutValid || s.fvf == 0 || s.fvf != m.layoutFvf || call.stride != m.layoutStride) {
    m.layoutOk = s.fvf ? gl::LayoutFromFvf(s.fvf, call.stride, &m.layout)
                       : gl::LayoutFromDeclaration(call.elements, call.stride, &m.layout);
    m.layoutFvf = s.fvf;
    m.layoutStride = call.stride;
    m.layoutValid = true;
  }
  if (!m.layoutOk) return;

  std::uint32_t bound = 0;
  for (int st = 0; st < gl::kMaxStages; ++st) {
    const DWORD op = s.stageStates[st][D3DTSS_COLOROP];
    if (op == D3DTOP_DISABLE || op == 0) break;
    if (s.textures[st]) {
      const GlResource* r = m.Find(s.textures[st]);
      if (r && r->kind != GlResource::Kind::Depth) bound |= 1u << st;
    }
  }
  FfKey key;
  gl::BuildKey(s, m.layout, bound, call.type == D3DPT_POINTLIST, m.clipControl, &key);
  gl::ShaderProgram* sp = nullptr;
  Program* p = nullptr;
  // Small unlit draws (quads, particles, bullets: a world matrix each) get
  // their positions moved to eye space, so that nothing GL holds changes
  // from one draw to the next and the draws can join. Draws blended from
  // the palette are drawn at once: the palette is uploaded for each.
  bool capable = false, eyeSpace = false;
  D3DMATRIX eye;
  if (programmable) {
    sp = call.effect ? m.shaders.ForEffect(*call.effect, m.layout, key)
                     : m.shaders.ForVertexShader(call.vertexShader, key);
    if (!sp) return;
  } else {
    capable = !key.indexedBlend && gl::EyeSpaceCapable(key, m.layout, call.stride);
    eyeSpace = capable && call.vertexCount <= gl::kEyeSpaceLimit && gl::EyeMatrix(s.world[0], s.view, &eye);
    key.eyeSpace = eyeSpace;
    p = m.ProgramFor(key);
    if (!p) return;
  }
  const GLuint program = sp ? sp->name : p->name;
  if (m.shadow.program != program) {
    glUseProgram(program);
    m.shadow.program = program;
  }
  const bool hasDepth = s.depthStencil.resource && m.Find(s.depthStencil.resource);
  m.ApplyState(s, hasDepth);
  m.BindTextures(s, key);

  if (sp) {
    m.shaders.Upload(*sp, s, call);
  } else {
    m.Upload(*p, s, key, eyeSpace);
    if (key.indexedBlend) m.palette.Upload(s, m.layout, call, p->name);
  }
  if (s.renderTargets[0] == TargetRef{m.backBuffer, 0}) m.backBufferSolid = false;
  m.batch.Start(call, capable, key.blendWeights + 1, eyeSpace ? &eye : nullptr);
  if (!m.batching || programmable || key.indexedBlend) m.FlushBatch();
}

void GlBackend::EndScene() { impl_->FlushBatch(); }

void GlBackend::Impl::FlushBatch() {
  if (batch.Empty()) return;
  Bind();
  const gl::PodArray<BYTE>& vertices = batch.Vertices();
  const std::size_t offset = vertexStream.Write(vertices.data(), vertices.size(), batch.Stride());
  ApplyLayout(layout);
  const GLint base = static_cast<GLint>(offset / batch.Stride());
  const gl::PodArray<std::uint32_t>& indices = batch.Indices();
  if (batch.DrawsAsArrays()) {
    glDrawArrays(batch.Mode(), base, static_cast<GLsizei>(indices.size()));
  } else if (batch.AllQuads()) {
    // The same indices the batch holds, from a buffer made once.
    const std::size_t quads = indices.size() / 6;
    if (!quadIndices) glGenBuffers(1, &quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    if (quads > quadCapacity) {
      quadCapacity = std::max<std::size_t>(quads, 2 * quadCapacity);
      std::vector<std::uint32_t> pattern(quadCapacity * 6);
      for (std::size_t q = 0; q < quadCapacity; ++q) {
        const auto b = static_cast<std::uint32_t>(4 * q);
        const std::uint32_t tri[6] = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
        std::copy(tri, tri + 6, pattern.begin() + static_cast<std::ptrdiff_t>(6 * q));
      }
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pattern.size() * 4), pattern.data(),
                   GL_STATIC_DRAW);
    }
    glDrawElementsBaseVertex(batch.Mode(), static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr,
                             base);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexStream.name);
  } else {
    const std::size_t ioffset = indexStream.Write(indices.data(), indices.size() * 4, 4);
    glDrawElementsBaseVertex(batch.Mode(), static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(ioffset)), base);
  }
  ++glDraws;
  batch.Clear();
}

HRESULT GlBackend::Present() {
  Impl& m = *impl_;
  m.FlushBatch();
  m.Bind();
  const Switches& sw = GetSwitches();
  if (!sw.shotFrames.empty()) {
    const std::uint32_t frame = FrameNumber();
    if (std::find(sw.shotFrames.begin(), sw.shotFrames.end(), frame) != sw.shotFrames.end())
      m.CaptureFrame(frame);
  }
  const GlResource* bb = m.Find(m.backBuffer);
  SDL_Window* w = SdlWindowOf(m.window);
  if (!bb || !w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) {
    glFlush();
    return D3D_OK;
  }
  if (SDL_GL_GetCurrentWindow() != w && SDL_GL_MakeCurrent(w, m.context) != 0) {
    glFlush();
    return D3D_OK;
  }
  if (m.intervalWindow != w) {
    // No vsync: the game paces its own frames.
    SDL_GL_SetSwapInterval(0);
    m.intervalWindow = w;
  }
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  if (dw > 0 && dh > 0) {
    int x0 = 0, y0 = 0, x1 = dw, y1 = dh;
    const bool fullscreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    if (fullscreen) {
      // Scaled to fit with the aspect kept; the rest is black.
      const double sx = static_cast<double>(dw) / bb->width, sy = static_cast<double>(dh) / bb->height;
      const double scale = std::min(sx, sy);
      const int w2 = static_cast<int>(bb->width * scale + 0.5),
                h2 = static_cast<int>(bb->height * scale + 0.5);
      x0 = (dw - w2) / 2;
      y0 = (dh - h2) / 2;
      x1 = x0 + w2;
      y1 = y0 + h2;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (m.shadow.scissor) {
      glDisable(GL_SCISSOR_TEST);
      m.shadow.scissor = false;
    }
    if (m.shadow.colorMask != 0xF) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      m.shadow.colorMask = 0xF;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m.backBufferSolid) {
      float c[4];
      ColorFloats(m.backBufferColor, c);
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, dh - y1, x1 - x0, y1 - y0);
      glClearColor(c[0], c[1], c[2], 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    } else {
      m.UseFramebuffer(TargetRef{m.backBuffer, 0}, 0);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, m.currentFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      const bool same = x1 - x0 == static_cast<int>(bb->width) && y1 - y0 == static_cast<int>(bb->height);
      // The back buffer's top row goes to the top of the window.
      glBlitFramebuffer(0, 0, static_cast<GLint>(bb->width), static_cast<GLint>(bb->height), x0, dh - y0, x1,
                        dh - y1, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
      ++m.presentCopies;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.shadow.framebuffer = 0;
    m.currentFbo = 0;
    m.currentFboKey = FboKey{0, 0, 0};
  }
  SDL_GL_SwapWindow(w);
  return D3D_OK;
}

bool GlBackend::ReadPixels(const TargetRef& target, std::vector<D3DCOLOR>* pixels, UINT* width,
                           UINT* height) {
  Impl& m = *impl_;
  m.FlushBatch();
  const GlResource* r = m.Find(target.resource);
  if (!r || r->kind == GlResource::Kind::Depth || target.level >= r->levels) return false;
  m.Bind();
  if (!m.UseFramebuffer(target, 0)) return false;
  const UINT w = std::max(1u, r->width >> target.level), h = std::max(1u, r->height >> target.level);
  pixels->assign(static_cast<std::size_t>(w) * h, 0);
  // BGRA bytes are a little-endian 0xAARRGGBB.
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE,
               pixels->data());
  *width = w;
  *height = h;
  return true;
}

TargetRef GlBackend::BackBuffer() const { return TargetRef{impl_->backBuffer, 0}; }

std::size_t GlBackend::ProgramCount() const { return impl_->programs.size() + impl_->shaders.Count(); }

void GlBackend::SetBatching(bool on) {
  impl_->FlushBatch();
  impl_->batching = on;
}

std::size_t GlBackend::GlDrawCount() const { return impl_->glDraws; }

std::size_t GlBackend::PresentCopyCount() const { return impl_->presentCopies; }

bool GlBackend::ReadWindow(std::vector<D3DCOLOR>* pixels, UINT* width, UINT* height) {
  Impl& m = *impl_;
  m.FlushBatch();
  SDL_Window* w = SdlWindowOf(m.window);
  if (!m.context || !w || SDL_GL_MakeCurrent(w, m.context) != 0) return false;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  if (dw <= 0 || dh <= 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  m.shadow.framebuffer = 0;
  m.currentFbo = 0;
  m.currentFboKey = FboKey{0, 0, 0};
  std::vector<D3DCOLOR> rows(static_cast<std::size_t>(dw) * dh);
  glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  // The window's rows run bottom up.
  pixels->resize(rows.size());
  for (int y = 0; y < dh; ++y) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(dh - 1 - y) * dw, dw,
                pixels->begin() + static_cast<std::ptrdiff_t>(y) * dw);
  }
  *width = static_cast<UINT>(dw);
  *height = static_cast<UINT>(dh);
  return true;
}

GlBackend* GlBackendOf(IDirect3DDevice9* device) {
  Device* d = DeviceOf(device);
  return d ? dynamic_cast<GlBackend*>(&d->backend()) : nullptr;
}

bool GlDesktopMode(D3DDISPLAYMODE* mode) {
  SDL_DisplayMode m{};
  if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0 || m.w <= 0 || m.h <= 0) return false;
  *mode = D3DDISPLAYMODE{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                         static_cast<UINT>(m.refresh_rate > 0 ? m.refresh_rate : 60), D3DFMT_X8R8G8B8};
  return true;
}

}  // namespace platform::d3d9
