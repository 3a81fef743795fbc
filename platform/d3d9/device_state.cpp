// The state setters and getters of the device. A setter that changes
// nothing changes nothing: no flush of batched work, no backend call. While
// a state block is being recorded, each setter also notes what it touched.
#include <algorithm>
#include <cstring>

#include "d3d9/buffer.h"
#include "d3d9/device.h"
#include "d3d9/shader.h"
#include "d3d9/stateblock.h"
#include "d3d9/texture.h"

namespace platform::d3d9 {
namespace {

template <class T>
void Rebind(T*& slot, T* object) {
  if (slot == object) return;
  if (object) object->AddRef();
  T* old = slot;
  slot = object;
  if (old) old->Release();
}

D3DMATRIX* TransformSlot(DeviceState& s, D3DTRANSFORMSTATETYPE state) {
  const DWORD t = static_cast<DWORD>(state);
  if (t == D3DTS_VIEW) return &s.view;
  if (t == D3DTS_PROJECTION) return &s.projection;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &s.textureTransforms[t - D3DTS_TEXTURE0];
  if (t >= 256 && t < 256 + kWorldMatrixCount) return &s.world[t - 256];
  return nullptr;
}

bool SameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// The light Direct3D 9 makes up for LightEnable on an index never set.
D3DLIGHT9 DefaultLight() {
  D3DLIGHT9 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
  l.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
  return l;
}

}  // namespace

// ---------------------------------------------------------------- transforms

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  D3DMATRIX* slot = TransformSlot(state_, State);
  if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().transforms.set(static_cast<DWORD>(State));
  if (SameBytes(slot, pMatrix, sizeof *slot)) return D3D_OK;
  // The world matrix alone may change between draws that a backend joins.
  if (State == D3DTS_WORLD)
    FlushPendingForDraw();
  else
    FlushPending();
  *slot = *pMatrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
  D3DMATRIX* slot = TransformSlot(state_, State);
  if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
  *pMatrix = *slot;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  D3DMATRIX* slot = TransformSlot(state_, State);
  if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
  // The given matrix comes first: new = pMatrix × current.
  const D3DMATRIX product = MultiplyMatrices(*pMatrix, *slot);
  return SetTransform(State, &product);
}

// ---------------------------------------------------------------- viewport, material, lights, clipping

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  const unsigned long long right = static_cast<unsigned long long>(pViewport->X) + pViewport->Width;
  const unsigned long long bottom = static_cast<unsigned long long>(pViewport->Y) + pViewport->Height;
  if (right > state_.targetWidth || bottom > state_.targetHeight) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().viewport = true;
  if (SameBytes(&state_.viewport, pViewport, sizeof *pViewport)) return D3D_OK;
  FlushPending();
  state_.viewport = *pViewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  *pViewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial) {
  if (!pMaterial) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().material = true;
  if (SameBytes(&state_.material, pMaterial, sizeof *pMaterial)) return D3D_OK;
  FlushPending();
  state_.material = *pMaterial;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial) {
  if (!pMaterial) return D3DERR_INVALIDCALL;
  *pMaterial = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9* pLight) {
  if (!pLight) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().lights.insert(Index);
  LightSlot& slot = lights_[Index];
  if (SameBytes(&slot.light, pLight, sizeof *pLight)) return D3D_OK;
  FlushPending();
  slot.light = *pLight;
  for (DWORD i = 0; i < state_.activeLightCount; ++i) {
    if (state_.activeLightIndices[i] == Index) state_.activeLights[i] = *pLight;
  }
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD Index, D3DLIGHT9* pLight) {
  if (!pLight) return D3DERR_INVALIDCALL;
  auto it = lights_.find(Index);
  if (it == lights_.end()) return D3DERR_INVALIDCALL;
  *pLight = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable) {
  if (recording_) recording_->mask().lights.insert(Index);
  auto it = lights_.find(Index);
  if (it == lights_.end()) {
    FlushPending();
    it = lights_.emplace(Index, LightSlot{DefaultLight(), false}).first;
  }
  const bool enable = Enable != FALSE;
  if (it->second.enabled == enable) return D3D_OK;
  FlushPending();
  it->second.enabled = enable;
  ActivateLight(Index, enable);
  return D3D_OK;
}

void Device::ActivateLight(DWORD index, bool enable) {
  DWORD& count = state_.activeLightCount;
  DWORD at = count;
  for (DWORD i = 0; i < count; ++i) {
    if (state_.activeLightIndices[i] == index) at = i;
  }
  if (enable) {
    // Beyond the active-light limit a light is enabled but takes no part.
    if (at == count && count < kMaxActiveLights) {
      state_.activeLightIndices[count] = index;
      state_.activeLights[count] = lights_[index].light;
      ++count;
    }
    return;
  }
  if (at == count) return;
  for (DWORD i = at + 1; i < count; ++i) {
    state_.activeLightIndices[i - 1] = state_.activeLightIndices[i];
    state_.activeLights[i - 1] = state_.activeLights[i];
  }
  --count;
  // An enabled light that had no room may take the freed place.
  for (const auto& [i, slot] : lights_) {
    if (count == kMaxActiveLights) break;
    if (!slot.enabled || i == index) continue;
    bool active = false;
    for (DWORD k = 0; k < count; ++k) active = active || state_.activeLightIndices[k] == i;
    if (!active) {
      state_.activeLightIndices[count] = i;
      state_.activeLights[count] = slot.light;
      ++count;
    }
  }
}

HRESULT Device::GetLightEnable(DWORD Index, BOOL* pEnable) {
  if (!pEnable) return D3DERR_INVALIDCALL;
  auto it = lights_.find(Index);
  if (it == lights_.end()) return D3DERR_INVALIDCALL;
  *pEnable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD Index, const float* pPlane) {
  if (Index >= kClipPlaneCount || !pPlane) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().clipPlanes.set(Index);
  if (SameBytes(state_.clipPlanes[Index], pPlane, sizeof state_.clipPlanes[Index])) return D3D_OK;
  FlushPending();
  std::memcpy(state_.clipPlanes[Index], pPlane, sizeof state_.clipPlanes[Index]);
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD Index, float* pPlane) {
  if (Index >= kClipPlaneCount || !pPlane) return D3DERR_INVALIDCALL;
  std::memcpy(pPlane, state_.clipPlanes[Index], sizeof state_.clipPlanes[Index]);
  return D3D_OK;
}

HRESULT Device::SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) {
  if (!pClipStatus) return D3DERR_INVALIDCALL;
  clipStatus_ = *pClipStatus;
  return D3D_OK;
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS9* pClipStatus) {
  if (!pClipStatus) return D3DERR_INVALIDCALL;
  *pClipStatus = clipStatus_;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* pRect) {
  if (!pRect) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().scissorRect = true;
  if (SameBytes(&state_.scissorRect, pRect, sizeof *pRect)) return D3D_OK;
  FlushPending();
  state_.scissorRect = *pRect;
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* pRect) {
  if (!pRect) return D3DERR_INVALIDCALL;
  *pRect = state_.scissorRect;
  return D3D_OK;
}

// ---------------------------------------------------------------- render, stage and sampler states

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  // Unknown states are ignored, as the runtime does.
  if (static_cast<DWORD>(State) >= kRenderStateCount) return D3D_OK;
  if (recording_) recording_->mask().renderStates.set(State);
  if (state_.renderStates[State] == Value) return D3D_OK;
  FlushPending();
  state_.renderStates[State] = Value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  if (!pValue || static_cast<DWORD>(State) >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *pValue = state_.renderStates[State];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
  if (!ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  const int slot = SamplerSlot(Stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  Texture* t = bindings_.textures[slot];
  if (t) t->AddRef();
  *ppTexture = t;
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  const int slot = SamplerSlot(Stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  if (pTexture) {
    t = dynamic_cast<Texture*>(pTexture);
    if (!t || t->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().textures.set(slot);
  if (bindings_.textures[slot] == t) return D3D_OK;
  FlushPending();
  // The device holds its own reference to a bound texture.
  Rebind(bindings_.textures[slot], t);
  state_.textures[slot] = t ? t->id() : 0;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (!pValue || Stage >= kStageCount || static_cast<DWORD>(Type) >= kStageStateCount)
    return D3DERR_INVALIDCALL;
  *pValue = state_.stageStates[Stage][Type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= kStageCount || static_cast<DWORD>(Type) >= kStageStateCount) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().stageStates.set(Stage * kStageStateCount + Type);
  if (state_.stageStates[Stage][Type] == Value) return D3D_OK;
  FlushPending();
  state_.stageStates[Stage][Type] = Value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  const int slot = SamplerSlot(Sampler);
  if (!pValue || slot < 0 || static_cast<DWORD>(Type) >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  *pValue = state_.samplerStates[slot][Type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  const int slot = SamplerSlot(Sampler);
  if (slot < 0 || static_cast<DWORD>(Type) >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().samplerStates.set(slot * kSamplerStateCount + Type);
  if (state_.samplerStates[slot][Type] == Value) return D3D_OK;
  FlushPending();
  state_.samplerStates[slot][Type] = Value;
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* pNumPasses) {
  if (!pNumPasses) return D3DERR_INVALIDCALL;
  *pNumPasses = 1;
  return D3D_OK;
}

HRESULT Device::SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) {
  if (!pEntries || PaletteNumber > 0xFFFF) return D3DERR_INVALIDCALL;
  std::copy(pEntries, pEntries + 256, palettes_[PaletteNumber].begin());
  return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) {
  auto it = palettes_.find(PaletteNumber);
  if (!pEntries || it == palettes_.end()) return D3DERR_INVALIDCALL;
  std::copy(it->second.begin(), it->second.end(), pEntries);
  return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT PaletteNumber) {
  if (!palettes_.count(PaletteNumber)) return D3DERR_INVALIDCALL;
  currentPalette_ = PaletteNumber;
  return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT* PaletteNumber) {
  if (!PaletteNumber) return D3DERR_INVALIDCALL;
  *PaletteNumber = currentPalette_;
  return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL bSoftware) {
  state_.softwareVertexProcessing = bSoftware ? TRUE : FALSE;
  return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() { return state_.softwareVertexProcessing; }

HRESULT Device::SetNPatchMode(float nSegments) {
  if (nSegments < 0.0f) return D3DERR_INVALIDCALL;
  state_.nPatchSegments = nSegments;
  return D3D_OK;
}

float Device::GetNPatchMode() { return state_.nPatchSegments; }

// ---------------------------------------------------------------- vertex input

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
  VertexDeclaration* d = nullptr;
  if (pDecl) {
    d = dynamic_cast<VertexDeclaration*>(pDecl);
    if (!d || d->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().declaration = true;
  if (bindings_.declaration == d && (d || state_.fvf == 0)) return D3D_OK;
  FlushPending();
  // A declaration and an FVF code replace each other.
  Rebind(bindings_.declaration, d);
  state_.fvf = 0;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
  if (!ppDecl) return D3DERR_INVALIDCALL;
  VertexDeclaration* d = bindings_.declaration;
  if (d) d->AddRef();
  *ppDecl = d;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  if (recording_) recording_->mask().fvf = true;
  if (state_.fvf == FVF && !bindings_.declaration) return D3D_OK;
  FlushPending();
  VertexDeclaration* none = nullptr;
  Rebind(bindings_.declaration, none);
  state_.fvf = FVF;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = state_.fvf;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride) {
  if (StreamNumber >= kStreamCount) return D3DERR_INVALIDCALL;
  VertexBuffer* vb = nullptr;
  if (pStreamData) {
    vb = dynamic_cast<VertexBuffer*>(pStreamData);
    if (!vb || vb->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().streams.set(StreamNumber);
  Bindings::Stream& s = bindings_.streams[StreamNumber];
  if (s.buffer == vb && s.offset == OffsetInBytes && s.stride == Stride) return D3D_OK;
  FlushPending();
  Rebind(s.buffer, vb);
  s.offset = OffsetInBytes;
  s.stride = Stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                UINT* pOffsetInBytes, UINT* pStride) {
  if (StreamNumber >= kStreamCount || !ppStreamData || !pOffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
  const Bindings::Stream& s = bindings_.streams[StreamNumber];
  if (s.buffer) s.buffer->AddRef();
  *ppStreamData = s.buffer;
  *pOffsetInBytes = s.offset;
  *pStride = s.stride;
  return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT StreamNumber, UINT Setting) {
  if (StreamNumber >= kStreamCount) return D3DERR_INVALIDCALL;
  if (recording_) recording_->mask().streamFrequency.set(StreamNumber);
  if (state_.streamFrequency[StreamNumber] == Setting) return D3D_OK;
  FlushPending();
  state_.streamFrequency[StreamNumber] = Setting;
  return D3D_OK;
}

HRESULT Device::GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) {
  if (StreamNumber >= kStreamCount || !pSetting) return D3DERR_INVALIDCALL;
  *pSetting = state_.streamFrequency[StreamNumber];
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
  IndexBuffer* ib = nullptr;
  if (pIndexData) {
    ib = dynamic_cast<IndexBuffer*>(pIndexData);
    if (!ib || ib->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().indices = true;
  if (bindings_.indices == ib) return D3D_OK;
  FlushPending();
  Rebind(bindings_.indices, ib);
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
  if (!ppIndexData) return D3DERR_INVALIDCALL;
  IndexBuffer* ib = bindings_.indices;
  if (ib) ib->AddRef();
  *ppIndexData = ib;
  return D3D_OK;
}

// ---------------------------------------------------------------- shaders and their constants

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
  VertexShader* vs = nullptr;
  if (pShader) {
    vs = dynamic_cast<VertexShader*>(pShader);
    if (!vs || vs->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().vertexShader = true;
  if (bindings_.vertexShader == vs) return D3D_OK;
  FlushPending();
  Rebind(bindings_.vertexShader, vs);
  state_.vertexShaderSet = vs != nullptr;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  VertexShader* vs = bindings_.vertexShader;
  if (vs) vs->AddRef();
  *ppShader = vs;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader) {
  PixelShader* ps = nullptr;
  if (pShader) {
    ps = dynamic_cast<PixelShader*>(pShader);
    if (!ps || ps->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_) recording_->mask().pixelShader = true;
  if (bindings_.pixelShader == ps) return D3D_OK;
  FlushPending();
  Rebind(bindings_.pixelShader, ps);
  state_.pixelShaderSet = ps != nullptr;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  PixelShader* ps = bindings_.pixelShader;
  if (ps) ps->AddRef();
  *ppShader = ps;
  return D3D_OK;
}

namespace {

// Copies `count` registers of `width` values into `dest` from `start`,
// marking them in `mask`; false when the range does not fit.
template <class T, std::size_t N, std::size_t W, class Mask>
bool StoreConstants(T (&dest)[N][W], UINT start, const T* data, UINT count, Mask* mask, bool* changed) {
  if (!data || start > N || count > N - start) return false;
  if (mask) {
    for (UINT i = 0; i < count; ++i) mask->set(start + i);
  }
  *changed = !SameBytes(dest[start], data, sizeof(T) * W * count);
  return true;
}

}  // namespace

#define WINGFALL_CONSTANT_SETTER(Name, Array, Type, Width, MaskField)                        \
  HRESULT Device::Name(UINT StartRegister, const Type* pConstantData, UINT Count) {          \
    bool changed = false;                                                                    \
    if (!StoreConstants(state_.Array, StartRegister, pConstantData, Count,                   \
                        recording_ ? &recording_->mask().MaskField : nullptr, &changed)) {   \
      return D3DERR_INVALIDCALL;                                                             \
    }                                                                                        \
    if (changed) {                                                                           \
      FlushPending();                                                                        \
      std::memcpy(state_.Array[StartRegister], pConstantData, sizeof(Type) * (Width)*Count); \
    }                                                                                        \
    return D3D_OK;                                                                           \
  }

#define WINGFALL_CONSTANT_GETTER(Name, Array, Type, Width)                                           \
  HRESULT Device::Name(UINT StartRegister, Type* pConstantData, UINT Count) {                        \
    constexpr UINT n = sizeof(state_.Array) / sizeof(state_.Array[0]);                               \
    if (!pConstantData || StartRegister > n || Count > n - StartRegister) return D3DERR_INVALIDCALL; \
    std::memcpy(pConstantData, state_.Array[StartRegister], sizeof(Type) * (Width)*Count);           \
    return D3D_OK;                                                                                   \
  }

WINGFALL_CONSTANT_SETTER(SetVertexShaderConstantF, vsConstF, float, 4, vsConstF)
WINGFALL_CONSTANT_GETTER(GetVertexShaderConstantF, vsConstF, float, 4)
WINGFALL_CONSTANT_SETTER(SetVertexShaderConstantI, vsConstI, int, 4, vsConstI)
WINGFALL_CONSTANT_GETTER(GetVertexShaderConstantI, vsConstI, int, 4)
WINGFALL_CONSTANT_SETTER(SetPixelShaderConstantF, psConstF, float, 4, psConstF)
WINGFALL_CONSTANT_GETTER(GetPixelShaderConstantF, psConstF, float, 4)
WINGFALL_CONSTANT_SETTER(SetPixelShaderConstantI, psConstI, int, 4, psConstI)
WINGFALL_CONSTANT_GETTER(GetPixelShaderConstantI, psConstI, int, 4)

#undef WINGFALL_CONSTANT_SETTER
#undef WINGFALL_CONSTANT_GETTER

namespace {

template <std::size_t N, class Mask>
HRESULT StoreBools(BOOL (&dest)[N], UINT start, const BOOL* data, UINT count, Mask* mask, Device* device) {
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  if (mask) {
    for (UINT i = 0; i < count; ++i) mask->set(start + i);
  }
  if (!SameBytes(dest + start, data, sizeof(BOOL) * count)) {
    device->FlushPending();
    std::memcpy(dest + start, data, sizeof(BOOL) * count);
  }
  return D3D_OK;
}

template <std::size_t N>
HRESULT LoadBools(const BOOL (&src)[N], UINT start, BOOL* data, UINT count) {
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, src + start, sizeof(BOOL) * count);
  return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
  return StoreBools(state_.vsConstB, StartRegister, pConstantData, BoolCount,
                    recording_ ? &recording_->mask().vsConstB : nullptr, this);
}

HRESULT Device::GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
  return LoadBools(state_.vsConstB, StartRegister, pConstantData, BoolCount);
}

HRESULT Device::SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
  return StoreBools(state_.psConstB, StartRegister, pConstantData, BoolCount,
                    recording_ ? &recording_->mask().psConstB : nullptr, this);
}

HRESULT Device::GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
  return LoadBools(state_.psConstB, StartRegister, pConstantData, BoolCount);
}

}  // namespace platform::d3d9
