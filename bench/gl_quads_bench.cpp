// A frame of 2,000 textured, alpha-blended 32 x 32 quads, drawn the way the
// game sends bullets and particles: per quad a world matrix and one
// DrawPrimitiveUP of a 4-vertex strip (FVF 0x142). The same frame from a
// plain OpenGL program that draws every quad in one call is the yardstick;
// both run on the same GL implementation (llvmpipe under
// SDL_VIDEODRIVER=offscreen), each frame ending with glFinish.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kQuads = 2000;
constexpr float kSize = 32.0f;
constexpr int kWidth = 800, kHeight = 600;

struct Vertex {
  float x, y, z;
  DWORD color;
  float u, v;
};

struct Placement {
  float x, y;
  DWORD color;
};

// The same scattered quads every run.
std::vector<Placement> Placements() {
  std::vector<Placement> p;
  std::uint32_t s = 12345;
  auto next = [&s] {
    s = s * 214013u + 2531011u;
    return (s >> 16) & 0x7FFF;
  };
  for (int i = 0; i < kQuads; ++i) {
    const float x = static_cast<float>(next() % (kWidth - 32));
    const float y = static_cast<float>(next() % (kHeight - 32));
    const DWORD color = 0xC0000000u | ((next() & 0xFF) << 16) | ((next() & 0xFF) << 8) | 0xFF;
    p.push_back({x, y, color});
  }
  return p;
}

// A soft round spot: alpha falls off from the centre.
std::vector<DWORD> SpotTexels() {
  std::vector<DWORD> t(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float dx = (x - 15.5f) / 16.0f, dy = (y - 15.5f) / 16.0f;
      const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      t[y * 32 + x] = (static_cast<DWORD>(a * 255.0f) << 24) | 0xFFFFFF;
    }
  }
  return t;
}

// Screen space in pixels, y down, as the 2-D layers of the game use.
D3DMATRIX PixelProjection() {
  D3DMATRIX p{};
  p._11 = 2.0f / kWidth;
  p._22 = -2.0f / kHeight;
  p._33 = 1.0f;
  p._41 = -1.0f;
  p._42 = 1.0f;
  p._44 = 1.0f;
  return p;
}

// ---------------------------------------------------------------- through the layer

struct LayerScene {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
  std::vector<Placement> placements = Placements();
  Vertex quad[4];
  bool ok = false;

  LayerScene() {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
      return;
    }
    device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT lr{};
    texture->LockRect(0, &lr, nullptr, 0);
    const std::vector<DWORD> texels = SpotTexels();
    for (int y = 0; y < 32; ++y)
      std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &texels[y * 32], 128);
    texture->UnlockRect(0);
    // The game's state for its particle and bullet groups.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
      device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s), D3DTEXF_LINEAR);
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    const D3DMATRIX projection = PixelProjection();
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ok = true;
  }
  ~LayerScene() {
    if (texture) texture->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }

  void Frame(bool worldPerQuad) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    D3DMATRIX world = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    for (const Placement& p : placements) {
      // A quad around its own origin placed by its world matrix, or already
      // placed in its vertices.
      const float ox = worldPerQuad ? 0.0f : p.x, oy = worldPerQuad ? 0.0f : p.y;
      quad[0] = {ox, oy, 0.5f, p.color, 0, 0};
      quad[1] = {ox + kSize, oy, 0.5f, p.color, 1, 0};
      quad[2] = {ox, oy + kSize, 0.5f, p.color, 0, 1};
      quad[3] = {ox + kSize, oy + kSize, 0.5f, p.color, 1, 1};
      if (worldPerQuad) {
        world._41 = p.x;
        world._42 = p.y;
        device->SetTransform(D3DTS_WORLD, &world);
      }
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    device->EndScene();
    glFinish();
  }
};

LayerScene& Layer() {
  static LayerScene scene;
  return scene;
}

// ---------------------------------------------------------------- plain OpenGL

struct PlainScene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, color = 0, depth = 0, texture = 0;
  std::vector<Vertex> vertices;
  bool ok = false;

  PlainScene() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    context = SDL_GL_CreateContext(window);
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec3 p; layout(location = 1) in vec4 c; layout(location = 2) in vec2 t;\n"
        "uniform mat4 m; out vec4 vc; out vec2 vt;\n"
        "void main() { gl_Position = m * vec4(p, 1.0); gl_Position.y = -gl_Position.y; vc = c; vt = t; }\n";
    const char* fs =
        "#version 330 core\n"
        "in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
        "void main() { o = texture(s, vt) * vc; }\n";
    auto compile = [](GLenum type, const char* src) {
      const GLuint s = glCreateShader(type);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      return s;
    };
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    glUseProgram(program);
    const D3DMATRIX m = PixelProjection();
    glUniformMatrix4fv(glGetUniformLocation(program, "m"), 1, GL_FALSE, &m._11);

    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);

    const std::vector<DWORD> texels = SpotTexels();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    std::vector<GLuint> indices;
    for (const Placement& p : Placements()) {
      const GLuint b = static_cast<GLuint>(vertices.size());
      vertices.push_back({p.x, p.y, 0.5f, p.color, 0, 0});
      vertices.push_back({p.x + kSize, p.y, 0.5f, p.color, 1, 0});
      vertices.push_back({p.x, p.y + kSize, 0.5f, p.color, 0, 1});
      vertices.push_back({p.x + kSize, p.y + kSize, 0.5f, p.color, 1, 1});
      for (GLuint i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(b + i);
    }
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    ok = true;
  }
  ~PlainScene() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }

  void Frame() {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // Vertices stream each frame, as the layer's do.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_INT, nullptr);
    glFinish();
  }
};

PlainScene& Plain() {
  static PlainScene scene;
  return scene;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void PlainOpenGL(benchmark::State& state) {
  PlainScene& s = Plain();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  for (auto _ : state) s.Frame();
  state.counters["quads"] = kQuads;
}

// The layer's frame, each one paired with a plain frame run just before it
// (outside the timing), so that the ratio holds under a changing load.
void Layer(benchmark::State& state, bool worldPerQuad) {
  LayerScene& layer = Layer();
  PlainScene& plain = Plain();
  if (!layer.ok || !plain.ok) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  double layerTotal = 0.0, plainTotal = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    plain.Frame();
    plainTotal += Ms(std::chrono::steady_clock::now() - t0);
    state.ResumeTiming();
    t0 = std::chrono::steady_clock::now();
    layer.Frame(worldPerQuad);
    layerTotal += Ms(std::chrono::steady_clock::now() - t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["quads"] = kQuads;
  state.counters["plain_ms"] = plainTotal / n;
  // The frame time as a multiple of the plain program's (target: 1.5 at most).
  state.counters["x_plain"] = layerTotal / plainTotal;
}

void LayerWorldPerQuad(benchmark::State& state) { Layer(state, true); }
void LayerPlacedVertices(benchmark::State& state) { Layer(state, false); }

}  // namespace

BENCHMARK(PlainOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0)->MinTime(2.0);
BENCHMARK(LayerWorldPerQuad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0)->MinTime(3.0);
BENCHMARK(LayerPlacedVertices)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(1.0)
    ->MinTime(3.0);

int main(int argc, char** argv) {
  // Headless by default; the OpenGL device for the layer.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("WINGFALL_DEVICE", "gl", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
