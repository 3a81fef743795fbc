// The narrow table of operations behind a Direct3D 9 device. The device owns
// every piece of state and checks every call; a backend only creates GPU-side
// objects, uploads texels, and carries out clears, draws and presents, each
// with the complete state it needs. Backends: null/ (draws nothing, records
// the calls) and, beside it, OpenGL.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <memory>

#include "d3d9/effect_state.h"
#include "d3d9/state.h"

namespace platform::d3d9 {

struct SwapChainDesc {
  HWND window = nullptr;
  UINT width = 0;
  UINT height = 0;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  bool windowed = true;
  // An automatic depth buffer of this format, or D3DFMT_UNKNOWN for none.
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  UINT presentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

struct TextureDesc {
  UINT width = 0;
  UINT height = 0;
  UINT levels = 1;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
};

// A standalone surface: a render target or a depth-stencil buffer.
struct SurfaceDesc {
  UINT width = 0;
  UINT height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD usage = 0;  // D3DUSAGE_RENDERTARGET or D3DUSAGE_DEPTHSTENCIL
  D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
};

struct ClearCall {
  DWORD flags = 0;  // D3DCLEAR_*
  D3DCOLOR color = 0;
  float z = 1.0f;
  DWORD stencil = 0;
  // Rectangles of the target to clear, already limited to the viewport and
  // never empty.
  const RECT* rects = nullptr;
  DWORD rectCount = 0;
  TargetRef target;
  TargetRef depth;
  D3DVIEWPORT9 viewport{};
};

struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  // Stream 0 in memory: index i (or, without indices, vertex i of the draw)
  // is the vertex at vertices + i * stride; `vertexCount` of them are valid.
  const BYTE* vertices = nullptr;
  UINT vertexCount = 0;
  UINT stride = 0;
  // Without indices the draw takes vertices 0 .. vertexCount - 1 in order.
  const void* indices = nullptr;
  UINT indexCount = 0;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;  // D3DFMT_INDEX16 or D3DFMT_INDEX32
  // The vertex layout: state->fvf, or when that is 0 these elements
  // (terminated by D3DDECL_END).
  const D3DVERTEXELEMENT9* elements = nullptr;
  // Everything else that decides the result: render, stage and sampler
  // states, bound textures, transforms, lights, material, viewport, targets.
  const DeviceState* state = nullptr;
  // The vertex shader bound (state->vertexShaderSet): its token stream and a
  // number that names it for the device's whole life.
  struct Shader {
    std::uint64_t serial = 0;
    const DWORD* tokens = nullptr;
    UINT tokenCount = 0;
  } vertexShader;
  // An effect pass's built-in skinning, which takes the place of the vertex
  // stage; null outside a pass.
  const SkinningEffectState* effect = nullptr;
  // Changes whenever `state` changes apart from the world matrix
  // (D3DTS_WORLD): draws with the same serial differ in that matrix at most.
  std::uint64_t stateSerial = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // (Re)creates the back buffer and, when desc.depthFormat names one, the
  // automatic depth buffer. False when the backend cannot run.
  virtual bool ResetSwapChain(const SwapChainDesc& desc, ResourceId* backBuffer, ResourceId* autoDepth) = 0;

  // 0 when the object cannot be made.
  virtual ResourceId CreateTexture(const TextureDesc& desc) = 0;
  virtual ResourceId CreateSurface(const SurfaceDesc& desc) = 0;
  virtual void DestroyResource(ResourceId id) = 0;
  // New texels for `rect` of a texture level: `bits` points at the rect's
  // top-left texel, rows `pitch` bytes apart.
  virtual void UploadTexture(ResourceId texture, UINT level, const RECT& rect, const void* bits,
                             UINT pitch) = 0;

  // The texels of `rect` of a colour target (a surface, or a level of a
  // texture) in its own format, top row first, rows `pitch` bytes apart;
  // everything drawn so far is in them. False when the backend keeps no
  // pixels of it.
  virtual bool ReadTarget(const TargetRef& target, const RECT& rect, void* bits, UINT pitch) = 0;

  // Where the following clears and draws go (also named in every call).
  virtual void SetTargets(const TargetRef& color, const TargetRef& depth) = 0;
  virtual void Clear(const ClearCall& call) = 0;
  virtual void Draw(const DrawCall& call) = 0;
  // The scene is over: draws the backend holds back go out now.
  virtual void EndScene() {}
  virtual HRESULT Present() = 0;
};

}  // namespace platform::d3d9
