// The null backend: draws nothing, keeps texture contents in memory and
// records every clear, draw and present, so that tests can read what a
// device was asked to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "d3d9/backend.h"

namespace platform::d3d9 {

struct ClearRecord {
  std::size_t sequence = 0;  // position among all records of the log
  DWORD flags = 0;
  D3DCOLOR color = 0;
  float z = 0.0f;
  DWORD stencil = 0;
  std::vector<RECT> rects;  // limited to the viewport
  TargetRef target;
  TargetRef depth;
  D3DVIEWPORT9 viewport{};
};

struct DrawRecord {
  std::size_t sequence = 0;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  DWORD fvf = 0;
  std::vector<D3DVERTEXELEMENT9> elements;  // when drawn with a declaration
  UINT stride = 0;
  UINT vertexCount = 0;
  std::vector<BYTE> vertices;  // vertexCount * stride bytes, as drawn
  std::vector<BYTE> indices;
  UINT indexCount = 0;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
  D3DMATRIX world{};
  D3DMATRIX view{};
  D3DMATRIX projection{};
  ResourceId texture0 = 0;
  DWORD renderStates[kRenderStateCount]{};
  DWORD stageStates[2][kStageStateCount]{};
  DWORD samplerStates0[kSamplerStateCount]{};
  bool vertexShader = false;
  std::uint64_t vertexShaderSerial = 0;  // which shader (VertexShader::serial)
  bool softwareVertexProcessing = false;
  std::vector<float> vsConstants;  // c0 .. c95 while a vertex shader is bound
  std::optional<SkinningEffectState> effect;  // an effect pass's skinning
  D3DMATRIX world1to3[3]{};                   // world matrices 1 to 3 (blending)
  D3DMATERIAL9 material{};
  TargetRef target;
  TargetRef depth;
  D3DVIEWPORT9 viewport{};

  DWORD RenderState(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
  // Vertex `i` read as a T (for example a test's own vertex struct).
  template <class T>
  T Vertex(UINT i) const {
    T v{};
    if (sizeof(T) <= stride && (i + 1) * static_cast<std::size_t>(stride) <= vertices.size()) {
      std::memcpy(&v, vertices.data() + static_cast<std::size_t>(i) * stride, sizeof(T));
    }
    return v;
  }
  // Index `i` (16- or 32-bit).
  UINT Index(UINT i) const;
};

struct PresentRecord {
  std::size_t sequence = 0;
  UINT frame = 0;  // 1 for the first present of the device
};

// The records of one device. Tests clear it before the part they look at.
// A long run keeps only the newest records: when more than `limit` pile up,
// the older half goes (the totals keep counting).
struct NullLog {
  std::deque<ClearRecord> clears;
  std::deque<DrawRecord> draws;
  std::deque<PresentRecord> presents;
  std::size_t totalClears = 0;
  std::size_t totalDraws = 0;
  std::size_t totalPresents = 0;
  std::size_t nextSequence = 0;
  std::size_t limit = 1 << 14;
  // False: calls are only counted in the totals, nothing is stored (what a
  // benchmark of the code that drives the device wants).
  bool record = true;

  void Clear() {
    clears.clear();
    draws.clear();
    presents.clear();
  }
};

struct NullTexture {
  TextureDesc desc;
  std::vector<std::vector<BYTE>> levels;  // tightly packed rows
  UINT uploads = 0;
};

struct NullSurface {
  SurfaceDesc desc;
  bool backBuffer = false;
};

class NullBackend final : public Backend {
 public:
  bool ResetSwapChain(const SwapChainDesc& desc, ResourceId* backBuffer, ResourceId* autoDepth) override;
  ResourceId CreateTexture(const TextureDesc& desc) override;
  ResourceId CreateSurface(const SurfaceDesc& desc) override;
  void DestroyResource(ResourceId id) override;
  void UploadTexture(ResourceId texture, UINT level, const RECT& rect, const void* bits, UINT pitch) override;
  // Nothing is drawn, so there are no pixels to read.
  bool ReadTarget(const TargetRef&, const RECT&, void*, UINT) override { return false; }
  void SetTargets(const TargetRef& color, const TargetRef& depth) override;
  void Clear(const ClearCall& call) override;
  void Draw(const DrawCall& call) override;
  HRESULT Present() override;

  NullLog& Log() { return log_; }
  const NullTexture* FindTexture(ResourceId id) const;
  const NullSurface* FindSurface(ResourceId id) const;
  TargetRef CurrentTarget() const { return target_; }
  TargetRef CurrentDepth() const { return depth_; }
  std::size_t LiveResources() const { return textures_.size() + surfaces_.size(); }

 private:
  void Trim();

  NullLog log_;
  ResourceId nextId_ = 1;
  std::unordered_map<ResourceId, NullTexture> textures_;
  std::unordered_map<ResourceId, NullSurface> surfaces_;
  ResourceId backBuffer_ = 0;
  ResourceId autoDepth_ = 0;
  TargetRef target_;
  TargetRef depth_;
};

}  // namespace platform::d3d9
