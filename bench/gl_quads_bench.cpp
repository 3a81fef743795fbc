// A frame of game-style quads (textured, alpha-blended 32 x 32 spots, as
// bullets and particles are) drawn through the layer's OpenGL device, set
// against a plain OpenGL program that draws the same picture in one call;
// both run on the same GL implementation (llvmpipe under
// SDL_VIDEODRIVER=offscreen), each frame ending with glFinish. Two ways
// through the layer: per quad a world matrix and one DrawPrimitiveUP of a
// 4-vertex strip around the quad's own origin (FVF 0x142), and quads already
// placed in their vertices under the identity world matrix. The sides run
// in turn, repetition by repetition, and each figure is the median of the
// per-repetition ratios to the plain program: wall time and main-thread CPU
// time, at 2,000 and 20,000 quads. The pictures are compared once.
//
//   gl_quads_bench [repetitions]     (at least 7; 9 by default)
#include <SDL.h>
#include <d3d9.h>
#include <time.h>
#include <d3dx9.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "plain_gl.h"

namespace {

constexpr float kSize = 32.0f;
constexpr int kWidth = 800, kHeight = 600;

// Both sides draw from this one 24-byte layout: position at offset 0, colour at 12, texture
// coordinates at 16. The field order is the one the FVF set in LayerScene prescribes, and the
// plain side hands its size on as the stride, so a changed field has to be followed in both
// scenes.
struct Vertex {
  float x, y, z;
  DWORD color;
  float u, v;
};

// The top-left corner in pixels and an ARGB colour; the size is the same kSize for each quad.
struct Placement {
  float x, y;
  DWORD color;
};

// The same scattered quads every run, each wholly on the screen.
std::vector<Placement> Placements(int quads) {
  std::vector<Placement> p;
  // The fixed seed gives both scenes the same list, which the picture comparison depends on. The
  // unsigned product wraps modulo 2^32 and 15 bits of it are kept: the first step gives
  // 2644521496, shifted 40352, masked 7584, so the first x is 7584 % 768 = 672.
  std::uint32_t s = 12345;
  auto next = [&s] {
    s = s * 214013u + 2531011u;
    return (s >> 16) & 0x7FFF;
  };
  for (int i = 0; i < quads; ++i) {
    // x ends at 767 and y at 567, so the far edges reach at most 799 and 599. Whole-pixel corners
    // and a 32-pixel size lay one texel on one pixel.
    const float x = static_cast<float>(next() % (kWidth - 32));
    const float y = static_cast<float>(next() % (kHeight - 32));
    // Alpha is 192 of 255 and blue is full; red and green vary from quad to quad.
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
      // 15.5 is the middle of texels 0 to 31, so the spot is symmetric. The four middle texels lie
      // 0.044 from it and get alpha 243; a corner lies 1.37 away, and the clamp to 0 keeps a
      // negative value out of the unsigned conversion.
      const float dx = (x - 15.5f) / 16.0f, dy = (y - 15.5f) / 16.0f;
      const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      t[y * 32 + x] = (static_cast<DWORD>(a * 255.0f) << 24) | 0xFFFFFF;
    }
  }
  return t;
}

// Screen space in pixels, y down, as the 2-D layers of the game use.
D3DMATRIX PixelProjection() {
  // Written for row vectors, with the offset in the fourth row: x 0 to 800 becomes -1 to 1, y 0 to
  // 600 becomes 1 to -1, and z passes through, so (400, 300) lands on (0, 0).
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
  std::vector<Placement> placements;
  Vertex quad[4];
  bool ok = false;

  // Sets all the state once; Frame changes only the world matrix and relies on the rest staying as
  // it is left here. When no device can be made, ok stays false and the destructor releases just
  // what exists.
  explicit LayerScene(int quads) : placements(Placements(quads)) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    // Frame clears depth along with colour, which needs a depth buffer to be attached.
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
    // Copied row by row because the pitch may be larger than the 128 bytes of a row of 32 texels.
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
    // Texture times vertex colour, for colour and alpha alike, is what the plain side's fragment
    // shader computes. A middle texel ends up with alpha 243/255 x 192/255, about 0.72.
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

  // Both modes give the same picture and the same number of draws; they differ in whether the
  // position travels in a matrix set before each draw or in the vertices.
  void Frame(bool worldPerQuad) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    D3DMATRIX world = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    // Placed quads need the identity, whatever the last frame left.
    if (!worldPerQuad) device->SetTransform(D3DTS_WORLD, &world);
    for (const Placement& p : placements) {
      // A quad around its own origin placed by its world matrix, or already
      // placed in its vertices.
      const float ox = worldPerQuad ? 0.0f : p.x, oy = worldPerQuad ? 0.0f : p.y;
      // Strip order: top left, top right, bottom left, bottom right. For the placement at x = 672
      // the vertices run from 0 to 32 with 672 in the matrix, or from 672 to 704 under the
      // identity.
      quad[0] = {ox, oy, 0.5f, p.color, 0, 0};
      quad[1] = {ox + kSize, oy, 0.5f, p.color, 1, 0};
      quad[2] = {ox, oy + kSize, 0.5f, p.color, 0, 1};
      quad[3] = {ox + kSize, oy + kSize, 0.5f, p.color, 1, 1};
      if (worldPerQuad) {
        // Only the translation is rewritten; the rest of the matrix remains the identity from the
        // top of the frame.
        world._41 = p.x;
        world._42 = p.y;
        device->SetTransform(D3DTS_WORLD, &world);
      }
      // The vertices are consumed during the call, so the one quad array can be refilled for the
      // next placement.
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    device->EndScene();
    // Waits for the rendering to end, so that its time falls in this side's measurement and not in
    // the next one's.
    glFinish();
  }
};

// ---------------------------------------------------------------- plain OpenGL

struct PlainScene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, color = 0, depth = 0, texture = 0;
  std::vector<Vertex> vertices;
  int quads = 0;
  bool ok = false;

  explicit PlainScene(int n) : quads(n) {
    // SDL applies these attributes when the window and context are created, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The window only carries the context; its 16 x 16 size does not matter, since drawing goes to
    // the 800 x 600 framebuffer below.
    window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    context = SDL_GL_CreateContext(window);
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    // The vertex shader flips y, so the top of the picture lands in framebuffer row 0, the first
    // row glReadPixels returns. Without the flip, Pixels would give the picture upside down.
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec3 p; layout(location = 1) in vec4 c; layout(location = 2) in vec2 t;\n"
        "uniform mat4 m; out vec4 vc; out vec2 vt;\n"
        "void main() { gl_Position = m * vec4(p, 1.0); gl_Position.y = -gl_Position.y; vc = c; vt = t; }\n";
    const char* fs =
        "#version 330 core\n"
        "in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
        "void main() { o = texture(s, vt) * vc; }\n";
    program = UsePlainProgram(vs, fs);
    const D3DMATRIX m = PixelProjection();
    // No transpose: a row-vector matrix stored by rows has the same memory order as the
    // column-vector matrix stored by columns that GL expects. The call acts on the program in use.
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
    // A 0xAARRGGBB word lies in little-endian memory as B, G, R, A, hence GL_BGRA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // GL's default minifying filter wants mipmaps; with only level 0 loaded the texture would be
    // incomplete under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    std::vector<GLuint> indices;
    for (const Placement& p : Placements(quads)) {
      // The quad's first vertex number, taken before its four are added. The second quad has base
      // 4 and indices 4, 5, 6, 6, 5, 7, the same two triangles as the layer's strip.
      const GLuint b = static_cast<GLuint>(vertices.size());
      vertices.push_back({p.x, p.y, 0.5f, p.color, 0, 0});
      vertices.push_back({p.x + kSize, p.y, 0.5f, p.color, 1, 0});
      vertices.push_back({p.x, p.y + kSize, 0.5f, p.color, 0, 1});
      vertices.push_back({p.x + kSize, p.y + kSize, 0.5f, p.color, 1, 1});
      for (GLuint i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(b + i);
    }
    const PlainBuffers buffers = MakePlainBuffers(indices, sizeof(Vertex));
    vao = buffers.vao;
    vbo = buffers.vbo;
    ibo = buffers.ibo;
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The quads at depth 0.5 pass against the cleared 1.0, and as depth writes are off,
    // overlapping quads blend in list order.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    ok = true;
  }
  // The frame, top row first, as 0xRRGGBB.
  std::vector<std::uint32_t> Pixels() {
    // Each side has its own context. The check spares a switch when this one is already current.
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, p.data());
    for (std::uint32_t& c : p) c &= 0xFFFFFF;
    return p;
  }
  ~PlainScene() {
    // Deleting the context frees the GL objects made in it, so they are not deleted one by one.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }

  void Frame() {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    // glClear obeys the depth mask, so writes are turned on for the clear and off again for the
    // quads.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // Vertices stream each frame, as the layer's do.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    glFinish();
  }
};

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMs() {
  timespec t;
  // Counts the calling thread only: work that the GL implementation does on threads of its own
  // shows in the wall time but not here.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Times {
  double wall = 0, cpu = 0;
};

// Average wall and CPU milliseconds per frame. The frame passed in has to finish its own
// rendering, or its tail would be charged to whatever is measured next.
template <class Frame>
Times Measure(int frames, Frame frame) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = ThreadCpuMs();
  for (int i = 0; i < frames; ++i) frame();
  return Times{Ms(std::chrono::steady_clock::now() - t0) / frames, (ThreadCpuMs() - c0) / frames};
}

// Takes a copy because it sorts. Nine values give the fifth, eight the mean of the fourth and
// fifth. The list must not be empty; the minimum of 7 repetitions in main sees to that.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs one quad count from warm-up through picture check and timing to the printed medians. False
// means that a scene could not be set up; slow ratios or differing pixels are only printed.
bool Compare(int quads, int repetitions) {
  PlainScene plain(quads);
  LayerScene layer(quads);
  if (!plain.ok || !layer.ok) {
    std::fprintf(stderr, "no OpenGL 3.3 context\n");
    return false;
  }
  const int frames = quads >= 10000 ? 3 : 10;
  // Untimed warm-up, twice a measurement's length for each side, so that first-use costs stay out
  // of the figures.
  for (int i = 0; i < frames * 2; ++i) {
    plain.Frame();
    layer.Frame(true);
    layer.Frame(false);
  }
  // The same picture on every side.
  std::vector<D3DCOLOR> drawn;
  UINT w = 0, h = 0;
  platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(layer.device);
  const std::vector<std::uint32_t> reference = plain.Pixels();
  int differ[2] = {};
  // Index 0 is the world matrix per quad and 1 the placed quads, the same order as in ratio,
  // layerWall and names.
  for (int placed = 0; placed < 2; ++placed) {
    layer.Frame(placed == 0);
    gl->ReadPixels(gl->BackBuffer(), &drawn, &w, &h);
    for (std::size_t k = 0; k < drawn.size() && k < reference.size(); ++k) {
      const std::uint32_t a = drawn[k] & 0xFFFFFF, b = reference[k];
      for (int shift : {0, 8, 16}) {
        // A difference of 1 is let pass as rounding: 120 against 121 is equal, 120 against 122 is
        // not. The break counts a pixel once however many of its channels differ.
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) {
          ++differ[placed];
          break;
        }
      }
    }
  }

  std::vector<double> ratio[2][2];  // [world per quad, placed][wall, CPU]
  std::vector<double> plainWall, plainCpu, layerWall[2], layerCpu[2];
  for (int r = 0; r < repetitions; ++r) {
    Times t[3];
    // The order of the three sides turns each repetition.
    for (int k = 0; k < 3; ++k) {
      // Repetition 0 runs the sides 0, 1, 2, the next 1, 2, 0, then 2, 0, 1, so with 9 repetitions
      // each side goes first three times. Results are stored by side, not by turn.
      const int side = (r + k) % 3;
      if (side == 0) t[0] = Measure(frames, [&] { plain.Frame(); });
      if (side == 1) t[1] = Measure(frames, [&] { layer.Frame(true); });
      if (side == 2) t[2] = Measure(frames, [&] { layer.Frame(false); });
    }
    plainWall.push_back(t[0].wall);
    plainCpu.push_back(t[0].cpu);
    for (int c = 0; c < 2; ++c) {
      // Divided by the plain time of the same repetition, so a machine that slows down for a while
      // affects both parts. The median of these ratios need not equal the ratio of the printed
      // medians.
      ratio[c][0].push_back(t[c + 1].wall / t[0].wall);
      ratio[c][1].push_back(t[c + 1].cpu / t[0].cpu);
      layerWall[c].push_back(t[c + 1].wall);
      layerCpu[c].push_back(t[c + 1].cpu);
    }
  }
  std::printf("%d quads, %d repetitions of %d frames, medians:\n", quads, repetitions, frames);
  std::printf("  plain OpenGL, one draw        %7.2f ms wall %7.2f ms CPU\n", Median(plainWall),
              Median(plainCpu));
  const char* names[2] = {"layer, world matrix per quad ", "layer, quads placed          "};
  for (int c = 0; c < 2; ++c) {
    std::printf("  %s %7.2f ms wall %7.2f ms CPU   x plain: wall %.3f, CPU %.3f   (%d pixels differ)\n",
                names[c], Median(layerWall[c]), Median(layerCpu[c]), Median(ratio[c][0]), Median(ratio[c][1]),
                differ[c]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Headless by default; the OpenGL device for the layer.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Overwrites a value from the environment, while the video driver above gives way to one. Both
  // are set before the first scene is created.
  setenv("WINGFALL_DEVICE", "gl", 1);
  // An argument that is no number reads as 0 and, like 3, is raised to 7.
  const int repetitions = argc > 1 ? std::max(7, std::atoi(argv[1])) : 9;
  std::printf("goal: the layer within 1.1 times the plain program's wall time and 1.2 times its CPU\n");
  for (int quads : {2000, 20000}) {
    if (!Compare(quads, repetitions)) return 1;
  }
  return 0;
}
