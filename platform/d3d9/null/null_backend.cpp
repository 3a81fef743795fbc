#include "d3d9/null/null_backend.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d9 {

UINT DrawRecord::Index(UINT i) const {
  if (indexFormat == D3DFMT_INDEX32) {
    DWORD v = 0;
    if ((i + 1) * 4u <= indices.size()) std::memcpy(&v, indices.data() + i * 4u, 4);
    return v;
  }
  WORD v = 0;
  if ((i + 1) * 2u <= indices.size()) std::memcpy(&v, indices.data() + i * 2u, 2);
  return v;
}

bool NullBackend::ResetSwapChain(const SwapChainDesc& desc, ResourceId* backBuffer, ResourceId* autoDepth) {
  if (backBuffer_) surfaces_.erase(backBuffer_);
  if (autoDepth_) surfaces_.erase(autoDepth_);
  backBuffer_ = nextId_++;
  surfaces_[backBuffer_] = NullSurface{
      SurfaceDesc{desc.width, desc.height, desc.format, D3DUSAGE_RENDERTARGET, D3DMULTISAMPLE_NONE}, true};
  autoDepth_ = 0;
  if (desc.depthFormat != D3DFMT_UNKNOWN) {
    autoDepth_ = nextId_++;
    surfaces_[autoDepth_] = NullSurface{
        SurfaceDesc{desc.width, desc.height, desc.depthFormat, D3DUSAGE_DEPTHSTENCIL, D3DMULTISAMPLE_NONE},
        false};
  }
  *backBuffer = backBuffer_;
  *autoDepth = autoDepth_;
  return true;
}

ResourceId NullBackend::CreateTexture(const TextureDesc& desc) {
  const UINT bytes = FormatBytes(desc.format);
  if (bytes == 0 || desc.width == 0 || desc.height == 0 || desc.levels == 0) return 0;
  NullTexture t;
  t.desc = desc;
  for (UINT level = 0; level < desc.levels; ++level) {
    const std::size_t w = std::max(1u, desc.width >> level);
    const std::size_t h = std::max(1u, desc.height >> level);
    t.levels.emplace_back(w * h * bytes, BYTE{0});
  }
  const ResourceId id = nextId_++;
  textures_.emplace(id, std::move(t));
  return id;
}

ResourceId NullBackend::CreateSurface(const SurfaceDesc& desc) {
  if (desc.width == 0 || desc.height == 0) return 0;
  const ResourceId id = nextId_++;
  surfaces_.emplace(id, NullSurface{desc, false});
  return id;
}

void NullBackend::DestroyResource(ResourceId id) {
  textures_.erase(id);
  surfaces_.erase(id);
}

void NullBackend::UploadTexture(ResourceId texture, UINT level, const RECT& rect, const void* bits,
                                UINT pitch) {
  auto it = textures_.find(texture);
  if (it == textures_.end() || level >= it->second.levels.size()) return;
  NullTexture& t = it->second;
  const UINT bytes = FormatBytes(t.desc.format);
  const LONG w = static_cast<LONG>(std::max(1u, t.desc.width >> level));
  const LONG h = static_cast<LONG>(std::max(1u, t.desc.height >> level));
  const LONG left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, 0, w);
  const LONG top = std::clamp(rect.top, 0, h), bottom = std::clamp(rect.bottom, 0, h);
  if (left >= right || top >= bottom) return;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * bytes;
  for (LONG y = top; y < bottom; ++y) {
    const BYTE* src = static_cast<const BYTE*>(bits) + static_cast<std::size_t>(y - rect.top) * pitch +
                      static_cast<std::size_t>(left - rect.left) * bytes;
    BYTE* dst = t.levels[level].data() + (static_cast<std::size_t>(y) * w + left) * bytes;
    std::memcpy(dst, src, rowBytes);
  }
  ++t.uploads;
}

void NullBackend::SetTargets(const TargetRef& color, const TargetRef& depth) {
  target_ = color;
  depth_ = depth;
}

void NullBackend::Clear(const ClearCall& call) {
  if (!log_.record) {
    ++log_.totalClears;
    return;
  }
  ClearRecord r;
  r.sequence = log_.nextSequence++;
  r.flags = call.flags;
  r.color = call.color;
  r.z = call.z;
  r.stencil = call.stencil;
  r.rects.assign(call.rects, call.rects + call.rectCount);
  r.target = call.target;
  r.depth = call.depth;
  r.viewport = call.viewport;
  log_.clears.push_back(std::move(r));
  ++log_.totalClears;
  Trim();
}

void NullBackend::Draw(const DrawCall& call) {
  if (!log_.record) {
    ++log_.totalDraws;
    return;
  }
  const DeviceState& s = *call.state;
  DrawRecord r;
  r.sequence = log_.nextSequence++;
  r.type = call.type;
  r.primitiveCount = call.primitiveCount;
  r.fvf = s.fvf;
  if (s.fvf == 0 && call.elements) {
    for (const D3DVERTEXELEMENT9* e = call.elements; e->Stream != 0xFF; ++e) r.elements.push_back(*e);
  }
  r.stride = call.stride;
  r.vertexCount = call.vertexCount;
  r.vertices.assign(call.vertices, call.vertices + static_cast<std::size_t>(call.vertexCount) * call.stride);
  if (call.indices) {
    const std::size_t bytes = call.indexCount * (call.indexFormat == D3DFMT_INDEX32 ? 4u : 2u);
    const BYTE* p = static_cast<const BYTE*>(call.indices);
    r.indices.assign(p, p + bytes);
    r.indexCount = call.indexCount;
    r.indexFormat = call.indexFormat;
  }
  r.world = s.world[0];
  r.view = s.view;
  r.projection = s.projection;
  r.texture0 = s.textures[0];
  std::memcpy(r.renderStates, s.renderStates, sizeof r.renderStates);
  std::memcpy(r.stageStates, s.stageStates, sizeof r.stageStates);
  std::memcpy(r.samplerStates0, s.samplerStates[0], sizeof r.samplerStates0);
  r.vertexShader = s.vertexShaderSet;
  r.vertexShaderSerial = call.vertexShader.serial;
  r.softwareVertexProcessing = s.softwareVertexProcessing != FALSE;
  if (s.vertexShaderSet) r.vsConstants.assign(&s.vsConstF[0][0], &s.vsConstF[0][0] + 96 * 4);
  if (call.effect) r.effect = *call.effect;
  for (int i = 0; i < 3; ++i) r.world1to3[i] = s.world[i + 1];
  r.material = s.material;
  r.target = s.renderTargets[0];
  r.depth = s.depthStencil;
  r.viewport = s.viewport;
  log_.draws.push_back(std::move(r));
  ++log_.totalDraws;
  Trim();
}

HRESULT NullBackend::Present() {
  ++log_.totalPresents;
  if (!log_.record) return D3D_OK;
  log_.presents.push_back(PresentRecord{log_.nextSequence++, static_cast<UINT>(log_.totalPresents)});
  Trim();
  return D3D_OK;
}

void NullBackend::Trim() {
  const std::size_t total = log_.clears.size() + log_.draws.size() + log_.presents.size();
  if (total <= log_.limit) return;
  // Drop the older half by sequence number, keeping the three lists in step.
  std::vector<std::size_t> seqs;
  seqs.reserve(total);
  for (const auto& r : log_.clears) seqs.push_back(r.sequence);
  for (const auto& r : log_.draws) seqs.push_back(r.sequence);
  for (const auto& r : log_.presents) seqs.push_back(r.sequence);
  std::nth_element(seqs.begin(), seqs.begin() + total / 2, seqs.end());
  const std::size_t keepFrom = seqs[total / 2];
  auto drop = [keepFrom](auto& list) {
    while (!list.empty() && list.front().sequence < keepFrom) list.pop_front();
  };
  drop(log_.clears);
  drop(log_.draws);
  drop(log_.presents);
}

const NullTexture* NullBackend::FindTexture(ResourceId id) const {
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : &it->second;
}

const NullSurface* NullBackend::FindSurface(ResourceId id) const {
  auto it = surfaces_.find(id);
  return it == surfaces_.end() ? nullptr : &it->second;
}

}  // namespace platform::d3d9
