// A frame drawn through the layer's device, captured draw by draw (vertices,
// transforms, textures and the states that decide the picture), and drawn
// again by a plain OpenGL 3.3 program with as few calls as keep the picture:
// the vertices placed in world space once, every run of consecutive draws
// with the same texture and states as one indexed draw. It covers what the
// game's shots use (FVF 0x142 with lighting and fog off, stage 0 modulating
// texture and diffuse, blending, depth and culling); a frame with anything
// else is refused, naming it.
#pragma once

#include <SDL.h>
#include <d3d9.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "plain_gl.h"

namespace bench {

namespace d3d = platform::d3d9;

struct CapturedDraw {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitives = 0;
  std::vector<BYTE> vertices;
  UINT vertexCount = 0, stride = 0;
  DWORD fvf = 0;
  bool programmable = false, indexed = false;
  D3DMATRIX world{}, view{}, projection{};
  d3d::ResourceId texture = 0;
  DWORD rs[d3d::kRenderStateCount]{};
  DWORD stage0[d3d::kStageStateCount]{};
  DWORD stage1[d3d::kStageStateCount]{};
  d3d::ResourceId texture1 = 0;
  DWORD sampler0[d3d::kSamplerStateCount]{};
};

// The draws `frame` hands the device's backend.
template <class Frame>
std::vector<CapturedDraw> CaptureFrame(Frame frame) {
  std::vector<CapturedDraw> draws;
  d3d::SetDrawTapForTest([&draws](const d3d::DrawCall& c) {
    CapturedDraw d;
    d.type = c.type;
    d.primitives = c.primitiveCount;
    d.vertices.assign(c.vertices, c.vertices + static_cast<std::size_t>(c.vertexCount) * c.stride);
    d.vertexCount = c.vertexCount;
    d.stride = c.stride;
    d.fvf = c.state->fvf;
    d.programmable = c.state->vertexShaderSet || c.state->pixelShaderSet || c.effect;
    d.indexed = c.indices != nullptr;
    d.world = c.state->world[0];
    d.view = c.state->view;
    d.projection = c.state->projection;
    d.texture = c.state->textures[0];
    std::memcpy(d.rs, c.state->renderStates, sizeof d.rs);
    std::memcpy(d.stage0, c.state->stageStates[0], sizeof d.stage0);
    std::memcpy(d.stage1, c.state->stageStates[1], sizeof d.stage1);
    d.texture1 = c.state->textures[1];
    std::memcpy(d.sampler0, c.state->samplerStates[0], sizeof d.sampler0);
    draws.push_back(std::move(d));
  });
  frame();
  d3d::SetDrawTapForTest(nullptr);
  return draws;
}

// What in a draw this program does not draw as the layer does; "" for none.
inline std::string Unsupported(const CapturedDraw& d) {
  const DWORD* rs = d.rs;
  if (d.programmable) return "a shader";
  if (d.indexed) return "indices";
  if (d.fvf != (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) || d.stride != 24) return "the vertex format";
  if (d.type != D3DPT_TRIANGLESTRIP && d.type != D3DPT_TRIANGLELIST) return "the primitive type";
  if (rs[D3DRS_LIGHTING] || rs[D3DRS_FOGENABLE] || rs[D3DRS_ALPHATESTENABLE] || rs[D3DRS_STENCILENABLE])
    return "lighting, fog, alpha or stencil test";
  if (rs[D3DRS_FILLMODE] != D3DFILL_SOLID || rs[D3DRS_COLORWRITEENABLE] != 0xF)
    return "fill or colour writes";
  if (rs[D3DRS_ALPHABLENDENABLE] &&
      (rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD || rs[D3DRS_SEPARATEALPHABLENDENABLE]))
    return "the blend operation";
  const DWORD* st = d.stage0;
  if (st[D3DTSS_COLOROP] != D3DTOP_MODULATE || st[D3DTSS_COLORARG1] != D3DTA_TEXTURE ||
      st[D3DTSS_COLORARG2] != D3DTA_DIFFUSE || st[D3DTSS_ALPHAOP] != D3DTOP_MODULATE ||
      st[D3DTSS_ALPHAARG1] != D3DTA_TEXTURE || st[D3DTSS_ALPHAARG2] != D3DTA_DIFFUSE ||
      st[D3DTSS_TEXCOORDINDEX] != 0 || st[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
    return "stage 0";
  // A second stage without a texture that modulates by it reads white: it
  // changes nothing.
  const DWORD* st1 = d.stage1;
  const auto byTexture = [](DWORD op, DWORD a1, DWORD a2) {
    return op == D3DTOP_MODULATE &&
           ((a1 == D3DTA_TEXTURE && a2 == D3DTA_CURRENT) || (a1 == D3DTA_CURRENT && a2 == D3DTA_TEXTURE));
  };
  if (st1[D3DTSS_COLOROP] != D3DTOP_DISABLE &&
      !(d.texture1 == 0 && byTexture(st1[D3DTSS_COLOROP], st1[D3DTSS_COLORARG1], st1[D3DTSS_COLORARG2]) &&
        (st1[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ||
         byTexture(st1[D3DTSS_ALPHAOP], st1[D3DTSS_ALPHAARG1], st1[D3DTSS_ALPHAARG2]))))
    return "stage 1";
  return "";
}

// A frame of captured draws in a plain OpenGL 3.3 context of its own.
class PlainFrame {
 public:
  // The texels come from the layer's textures, read back level by level.
  PlainFrame(const std::vector<CapturedDraw>& draws, d3d::GlBackend* layer) {
    for (const CapturedDraw& d : draws) {
      if (!(error_ = Unsupported(d)).empty()) return;
    }
    std::map<d3d::ResourceId, std::vector<std::vector<D3DCOLOR>>> texels;
    std::map<d3d::ResourceId, std::pair<UINT, UINT>> sizes;
    for (const CapturedDraw& d : draws) {
      if (!d.texture || texels.count(d.texture)) continue;
      auto& levels = texels[d.texture];
      std::vector<D3DCOLOR> level;
      UINT w = 0, h = 0;
      for (UINT l = 0; layer->ReadPixels(d3d::TargetRef{d.texture, l}, &level, &w, &h); ++l) {
        if (l == 0) sizes[d.texture] = {w, h};
        levels.push_back(level);
      }
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_ || !(context_ = SDL_GL_CreateContext(window_))) {
      error_ = "no OpenGL 3.3 context";
      return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    BuildProgram();
    BuildTarget();
    for (const auto& [id, levels] : texels) {
      GLuint t = 0;
      glGenTextures(1, &t);
      glBindTexture(GL_TEXTURE_2D, t);
      const auto [w, h] = sizes[id];
      for (std::size_t l = 0; l < levels.size(); ++l) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, std::max(1u, w >> l),
                     std::max(1u, h >> l), 0, GL_BGRA, GL_UNSIGNED_BYTE, levels[l].data());
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
      textures_[id] = t;
    }
    // A stage without a texture reads white.
    const std::uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &textures_[0]);
    glBindTexture(GL_TEXTURE_2D, textures_[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    BuildGeometry(draws);
    ok_ = true;
  }
  ~PlainFrame() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::size_t DrawCalls() const { return runs_.size(); }

  void Frame() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Vertices stream each frame, as the layer's do.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    Key last{};
    bool first = true;
    for (const Run& r : runs_) {
      Apply(r.key, first ? nullptr : &last);
      last = r.key;
      first = false;
      glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * 4));
    }
    glFinish();
  }
  // The frame, top row first, as 0xRRGGBB.
  std::vector<std::uint32_t> Pixels() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    std::vector<std::uint32_t> p(800 * 600);
    glReadPixels(0, 0, 800, 600, GL_BGRA, GL_UNSIGNED_BYTE, p.data());
    for (std::uint32_t& c : p) c &= 0xFFFFFF;
    return p;
  }

 private:
  struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
  };
  // What a run of draws shares.
  struct Key {
    d3d::ResourceId texture;
    DWORD blend, src, dest, zEnable, zWrite, zFunc, cull, minFilter, magFilter, mipFilter, addressU, addressV;
    D3DMATRIX viewProjection;
    bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  };
  struct Run {
    Key key;
    GLuint first;
    GLsizei count;
  };

  static D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX m{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) m.m[r][c] += a.m[r][k] * b.m[k][c];
    return m;
  }

  void BuildProgram() {
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec3 p; layout(location = 1) in vec4 c; layout(location = 2) in vec2 t;\n"
        "uniform mat4 m; out vec4 vc; out vec2 vt;\n"
        "void main() { vec4 clip = m * vec4(p, 1.0); clip.z = clip.z * 2.0 - clip.w; clip.y = -clip.y;\n"
        "  gl_Position = clip; vc = c; vt = t; }\n";
    const char* fs =
        "#version 330 core\n"
        "in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
        "void main() { o = texture(s, vt) * vc; }\n";
    program_ = UsePlainProgram(vs, fs);
    matrix_ = glGetUniformLocation(program_, "m");
  }

  void BuildTarget() {
    GLuint color = 0, depth = 0, fbo = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 800, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 800, 600);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 800, 600);
  }

  // World-space vertices, the strips as lists, and the runs.
  void BuildGeometry(const std::vector<CapturedDraw>& draws) {
    std::vector<GLuint> indices;
    for (const CapturedDraw& d : draws) {
      const GLuint base = static_cast<GLuint>(vertices_.size());
      for (UINT i = 0; i < d.vertexCount; ++i) {
        Vertex v;
        std::memcpy(&v, d.vertices.data() + static_cast<std::size_t>(i) * d.stride, sizeof v);
        const D3DMATRIX& w = d.world;
        const float x = v.x * w._11 + v.y * w._21 + v.z * w._31 + w._41;
        const float y = v.x * w._12 + v.y * w._22 + v.z * w._32 + w._42;
        const float z = v.x * w._13 + v.y * w._23 + v.z * w._33 + w._43;
        v.x = x, v.y = y, v.z = z;
        vertices_.push_back(v);
      }
      const GLuint first = static_cast<GLuint>(indices.size());
      for (UINT t = 0; t < d.primitives; ++t) {
        if (d.type == D3DPT_TRIANGLELIST) {
          for (GLuint k = 0; k < 3; ++k) indices.push_back(base + 3 * t + k);
        } else if (t % 2 == 0) {
          for (GLuint k : {0u, 1u, 2u}) indices.push_back(base + t + k);
        } else {
          for (GLuint k : {1u, 0u, 2u}) indices.push_back(base + t + k);
        }
      }
      Key key{};
      key.texture = d.texture;
      key.blend = d.rs[D3DRS_ALPHABLENDENABLE];
      key.src = key.blend ? d.rs[D3DRS_SRCBLEND] : 0;
      key.dest = key.blend ? d.rs[D3DRS_DESTBLEND] : 0;
      key.zEnable = d.rs[D3DRS_ZENABLE];
      key.zWrite = d.rs[D3DRS_ZWRITEENABLE];
      key.zFunc = d.rs[D3DRS_ZFUNC];
      key.cull = d.rs[D3DRS_CULLMODE];
      key.minFilter = d.sampler0[D3DSAMP_MINFILTER];
      key.magFilter = d.sampler0[D3DSAMP_MAGFILTER];
      key.mipFilter = d.sampler0[D3DSAMP_MIPFILTER];
      key.addressU = d.sampler0[D3DSAMP_ADDRESSU];
      key.addressV = d.sampler0[D3DSAMP_ADDRESSV];
      key.viewProjection = Multiply(d.view, d.projection);
      const GLsizei count = static_cast<GLsizei>(indices.size() - first);
      if (!runs_.empty() && runs_.back().key == key) {
        runs_.back().count += count;
      } else {
        runs_.push_back({key, first, count});
      }
    }
    MakePlainBuffers(indices, sizeof(Vertex));
  }

  static GLenum Factor(DWORD f) {
    switch (f) {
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
      default:
        return GL_ONE;
    }
  }
  static GLenum Compare(DWORD f) {
    static const GLenum k[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? k[f] : GL_ALWAYS;
  }
  static GLenum Address(DWORD a) {
    return a == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
           : a == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                     : GL_REPEAT;
  }
  static GLenum MinFilter(DWORD min, DWORD mip) {
    const bool linear = min != D3DTEXF_POINT;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }

  // The GL state of a run, setting only what differs from the last run's.
  void Apply(const Key& k, const Key* last) {
    auto changed = [&](auto Key::*field) { return !last || !(k.*field == last->*field); };
    if (!last || std::memcmp(&k.viewProjection, &last->viewProjection, sizeof k.viewProjection))
      glUniformMatrix4fv(matrix_, 1, GL_FALSE, &k.viewProjection._11);
    if (changed(&Key::texture)) glBindTexture(GL_TEXTURE_2D, textures_[k.texture]);
    const auto sampler = std::make_tuple(k.minFilter, k.magFilter, k.mipFilter, k.addressU, k.addressV);
    GLuint& s = samplers_[sampler];
    if (!s) {
      glGenSamplers(1, &s);
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, MinFilter(k.minFilter, k.mipFilter));
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, k.magFilter == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, Address(k.addressU));
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, Address(k.addressV));
    }
    if (s != boundSampler_) glBindSampler(0, boundSampler_ = s);
    if (changed(&Key::blend)) k.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (k.blend && (changed(&Key::src) || changed(&Key::dest))) glBlendFunc(Factor(k.src), Factor(k.dest));
    if (changed(&Key::zEnable)) k.zEnable ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (changed(&Key::zWrite)) glDepthMask(k.zWrite && k.zEnable ? GL_TRUE : GL_FALSE);
    if (changed(&Key::zFunc)) glDepthFunc(Compare(k.zFunc));
    if (changed(&Key::cull)) {
      if (k.cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
      } else {
        // D3DCULL_CCW culls what is counter-clockwise on screen: with the
        // picture stored top row first, GL's clockwise (back) faces.
        glEnable(GL_CULL_FACE);
        glCullFace(k.cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
      }
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint program_ = 0;
  GLint matrix_ = -1;
  std::map<d3d::ResourceId, GLuint> textures_;
  std::map<std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD>, GLuint> samplers_;
  GLuint boundSampler_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
  std::string error_;
  bool ok_ = false;
};

}  // namespace bench
