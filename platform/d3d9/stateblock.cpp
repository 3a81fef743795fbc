#include "d3d9/stateblock.h"

#include "d3d9/buffer.h"
#include "d3d9/shader.h"
#include "d3d9/texture.h"

namespace platform::d3d9 {
namespace {

constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {D3DRS_ZENABLE,
                                                     D3DRS_FILLMODE,
                                                     D3DRS_SHADEMODE,
                                                     D3DRS_ZWRITEENABLE,
                                                     D3DRS_ALPHATESTENABLE,
                                                     D3DRS_LASTPIXEL,
                                                     D3DRS_SRCBLEND,
                                                     D3DRS_DESTBLEND,
                                                     D3DRS_ZFUNC,
                                                     D3DRS_ALPHAREF,
                                                     D3DRS_ALPHAFUNC,
                                                     D3DRS_DITHERENABLE,
                                                     D3DRS_FOGSTART,
                                                     D3DRS_FOGEND,
                                                     D3DRS_FOGDENSITY,
                                                     D3DRS_ALPHABLENDENABLE,
                                                     D3DRS_DEPTHBIAS,
                                                     D3DRS_STENCILENABLE,
                                                     D3DRS_STENCILFAIL,
                                                     D3DRS_STENCILZFAIL,
                                                     D3DRS_STENCILPASS,
                                                     D3DRS_STENCILFUNC,
                                                     D3DRS_STENCILREF,
                                                     D3DRS_STENCILMASK,
                                                     D3DRS_STENCILWRITEMASK,
                                                     D3DRS_TEXTUREFACTOR,
                                                     D3DRS_WRAP0,
                                                     D3DRS_WRAP1,
                                                     D3DRS_WRAP2,
                                                     D3DRS_WRAP3,
                                                     D3DRS_WRAP4,
                                                     D3DRS_WRAP5,
                                                     D3DRS_WRAP6,
                                                     D3DRS_WRAP7,
                                                     D3DRS_WRAP8,
                                                     D3DRS_WRAP9,
                                                     D3DRS_WRAP10,
                                                     D3DRS_WRAP11,
                                                     D3DRS_WRAP12,
                                                     D3DRS_WRAP13,
                                                     D3DRS_WRAP14,
                                                     D3DRS_WRAP15,
                                                     D3DRS_COLORWRITEENABLE,
                                                     D3DRS_BLENDOP,
                                                     D3DRS_SCISSORTESTENABLE,
                                                     D3DRS_SLOPESCALEDEPTHBIAS,
                                                     D3DRS_ANTIALIASEDLINEENABLE,
                                                     D3DRS_TWOSIDEDSTENCILMODE,
                                                     D3DRS_CCW_STENCILFAIL,
                                                     D3DRS_CCW_STENCILZFAIL,
                                                     D3DRS_CCW_STENCILPASS,
                                                     D3DRS_CCW_STENCILFUNC,
                                                     D3DRS_COLORWRITEENABLE1,
                                                     D3DRS_COLORWRITEENABLE2,
                                                     D3DRS_COLORWRITEENABLE3,
                                                     D3DRS_BLENDFACTOR,
                                                     D3DRS_SRGBWRITEENABLE,
                                                     D3DRS_SEPARATEALPHABLENDENABLE,
                                                     D3DRS_SRCBLENDALPHA,
                                                     D3DRS_DESTBLENDALPHA,
                                                     D3DRS_BLENDOPALPHA};

constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {D3DRS_CULLMODE,
                                                      D3DRS_FOGENABLE,
                                                      D3DRS_FOGCOLOR,
                                                      D3DRS_FOGTABLEMODE,
                                                      D3DRS_FOGSTART,
                                                      D3DRS_FOGEND,
                                                      D3DRS_FOGDENSITY,
                                                      D3DRS_RANGEFOGENABLE,
                                                      D3DRS_AMBIENT,
                                                      D3DRS_COLORVERTEX,
                                                      D3DRS_FOGVERTEXMODE,
                                                      D3DRS_CLIPPING,
                                                      D3DRS_LIGHTING,
                                                      D3DRS_LOCALVIEWER,
                                                      D3DRS_EMISSIVEMATERIALSOURCE,
                                                      D3DRS_AMBIENTMATERIALSOURCE,
                                                      D3DRS_DIFFUSEMATERIALSOURCE,
                                                      D3DRS_SPECULARMATERIALSOURCE,
                                                      D3DRS_VERTEXBLEND,
                                                      D3DRS_CLIPPLANEENABLE,
                                                      D3DRS_POINTSIZE,
                                                      D3DRS_POINTSIZE_MIN,
                                                      D3DRS_POINTSPRITEENABLE,
                                                      D3DRS_POINTSCALEENABLE,
                                                      D3DRS_POINTSCALE_A,
                                                      D3DRS_POINTSCALE_B,
                                                      D3DRS_POINTSCALE_C,
                                                      D3DRS_MULTISAMPLEANTIALIAS,
                                                      D3DRS_MULTISAMPLEMASK,
                                                      D3DRS_PATCHEDGESTYLE,
                                                      D3DRS_POINTSIZE_MAX,
                                                      D3DRS_INDEXEDVERTEXBLENDENABLE,
                                                      D3DRS_TWEENFACTOR,
                                                      D3DRS_POSITIONDEGREE,
                                                      D3DRS_NORMALDEGREE,
                                                      D3DRS_MINTESSELLATIONLEVEL,
                                                      D3DRS_MAXTESSELLATIONLEVEL,
                                                      D3DRS_ADAPTIVETESS_X,
                                                      D3DRS_ADAPTIVETESS_Y,
                                                      D3DRS_ADAPTIVETESS_Z,
                                                      D3DRS_ADAPTIVETESS_W,
                                                      D3DRS_ENABLEADAPTIVETESSELLATION,
                                                      D3DRS_NORMALIZENORMALS,
                                                      D3DRS_SPECULARENABLE,
                                                      D3DRS_SHADEMODE};

// The API's sampler number of a slot (the inverse of SamplerSlot).
DWORD SamplerOfSlot(DWORD slot) { return slot < 16 ? slot : D3DDMAPSAMPLER + (slot - 16); }

bool IsVertexStageState(DWORD type) {
  return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS;
}

}  // namespace

void StateMask::SetAll() {
  renderStates.set();
  stageStates.set();
  samplerStates.set();
  textures.set();
  transforms.reset();
  transforms.set(D3DTS_VIEW);
  transforms.set(D3DTS_PROJECTION);
  for (DWORD i = D3DTS_TEXTURE0; i <= D3DTS_TEXTURE7; ++i) transforms.set(i);
  for (DWORD i = 0; i < kWorldMatrixCount; ++i) transforms.set(256 + i);
  streams.set();
  streamFrequency.set();
  vsConstF.set();
  vsConstI.set();
  vsConstB.set();
  psConstF.set();
  psConstI.set();
  psConstB.set();
  clipPlanes.set();
  allLights = true;
  material = viewport = scissorRect = fvf = declaration = vertexShader = pixelShader = indices = true;
}

void StateMask::SetPixelStates() {
  for (D3DRENDERSTATETYPE s : kPixelRenderStates) renderStates.set(s);
  for (DWORD stage = 0; stage < kStageCount; ++stage) {
    for (DWORD t = 1; t < kStageStateCount; ++t) {
      if (!IsVertexStageState(t)) stageStates.set(stage * kStageStateCount + t);
    }
  }
  for (DWORD slot = 0; slot < 16; ++slot) {
    for (DWORD t = 1; t < kSamplerStateCount; ++t) samplerStates.set(slot * kSamplerStateCount + t);
  }
  psConstF.set();
  psConstI.set();
  psConstB.set();
  pixelShader = true;
}

void StateMask::SetVertexStates() {
  for (D3DRENDERSTATETYPE s : kVertexRenderStates) renderStates.set(s);
  for (DWORD stage = 0; stage < kStageCount; ++stage) {
    stageStates.set(stage * kStageStateCount + D3DTSS_TEXCOORDINDEX);
    stageStates.set(stage * kStageStateCount + D3DTSS_TEXTURETRANSFORMFLAGS);
  }
  for (DWORD slot = 16; slot < kSamplerCount; ++slot) {
    for (DWORD t = 1; t < kSamplerStateCount; ++t) samplerStates.set(slot * kSamplerStateCount + t);
  }
  vsConstF.set();
  vsConstI.set();
  vsConstB.set();
  streamFrequency.set();
  allLights = true;
  vertexShader = fvf = declaration = true;
}

StateBlock::StateBlock(Device* device, const StateMask& mask) : DeviceChild(device), mask_(mask) {}

StateBlock::~StateBlock() { snapshot_.bindings.ReleaseAll(); }

HRESULT StateBlock::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DStateBlock9*>(this), riid, ppv, {&IID_IDirect3DStateBlock9});
}

HRESULT StateBlock::Capture() {
  if (!device_) return D3DERR_INVALIDCALL;
  Device::Snapshot fresh;
  device_->CaptureSnapshot(fresh);
  snapshot_.bindings.ReleaseAll();
  snapshot_ = std::move(fresh);
  captured_ = true;
  return D3D_OK;
}

HRESULT StateBlock::Apply() {
  if (!device_ || !captured_) return D3DERR_INVALIDCALL;
  device_->ApplySnapshot(snapshot_, mask_);
  return D3D_OK;
}

void Device::CaptureSnapshot(Snapshot& out) const {
  out.state = state_;
  out.bindings = bindings_;
  out.bindings.AddRefAll();
  out.lights = lights_;
}

void Device::ApplySnapshot(const Snapshot& in, const StateMask& mask) {
  const DeviceState& s = in.state;
  for (DWORD i = 0; i < kRenderStateCount; ++i) {
    if (mask.renderStates[i]) SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), s.renderStates[i]);
  }
  for (DWORD stage = 0; stage < kStageCount; ++stage) {
    for (DWORD t = 1; t < kStageStateCount; ++t) {
      if (mask.stageStates[stage * kStageStateCount + t]) {
        SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(t), s.stageStates[stage][t]);
      }
    }
  }
  for (DWORD slot = 0; slot < kSamplerCount; ++slot) {
    for (DWORD t = 1; t < kSamplerStateCount; ++t) {
      if (mask.samplerStates[slot * kSamplerStateCount + t]) {
        SetSamplerState(SamplerOfSlot(slot), static_cast<D3DSAMPLERSTATETYPE>(t), s.samplerStates[slot][t]);
      }
    }
    if (mask.textures[slot]) SetTexture(SamplerOfSlot(slot), in.bindings.textures[slot]);
  }
  for (DWORD t = 0; t < mask.transforms.size(); ++t) {
    if (!mask.transforms[t]) continue;
    D3DMATRIX m;
    const D3DTRANSFORMSTATETYPE type = static_cast<D3DTRANSFORMSTATETYPE>(t);
    if (t == D3DTS_VIEW)
      m = s.view;
    else if (t == D3DTS_PROJECTION)
      m = s.projection;
    else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7)
      m = s.textureTransforms[t - D3DTS_TEXTURE0];
    else if (t >= 256)
      m = s.world[t - 256];
    else
      continue;
    SetTransform(type, &m);
  }
  for (DWORD i = 0; i < kStreamCount; ++i) {
    if (mask.streams[i]) {
      const Bindings::Stream& st = in.bindings.streams[i];
      SetStreamSource(i, st.buffer, st.offset, st.stride);
    }
    if (mask.streamFrequency[i]) SetStreamSourceFreq(i, s.streamFrequency[i]);
  }
  if (mask.indices) SetIndices(in.bindings.indices);
  if (mask.fvf || mask.declaration) {
    if (in.bindings.declaration) {
      SetVertexDeclaration(in.bindings.declaration);
    } else {
      SetFVF(s.fvf);
    }
  }
  if (mask.vertexShader) SetVertexShader(in.bindings.vertexShader);
  if (mask.pixelShader) SetPixelShader(in.bindings.pixelShader);
  for (DWORD i = 0; i < kVsConstF; ++i) {
    if (mask.vsConstF[i]) SetVertexShaderConstantF(i, s.vsConstF[i], 1);
  }
  for (DWORD i = 0; i < kVsConstI; ++i) {
    if (mask.vsConstI[i]) SetVertexShaderConstantI(i, s.vsConstI[i], 1);
    if (mask.vsConstB[i]) SetVertexShaderConstantB(i, &s.vsConstB[i], 1);
  }
  for (DWORD i = 0; i < kPsConstF; ++i) {
    if (mask.psConstF[i]) SetPixelShaderConstantF(i, s.psConstF[i], 1);
  }
  for (DWORD i = 0; i < kPsConstI; ++i) {
    if (mask.psConstI[i]) SetPixelShaderConstantI(i, s.psConstI[i], 1);
    if (mask.psConstB[i]) SetPixelShaderConstantB(i, &s.psConstB[i], 1);
  }
  for (DWORD i = 0; i < kClipPlaneCount; ++i) {
    if (mask.clipPlanes[i]) SetClipPlane(i, s.clipPlanes[i]);
  }
  if (mask.material) SetMaterial(&s.material);
  if (mask.viewport) {
    // A viewport that no longer fits the current target is left alone.
    SetViewport(&s.viewport);
  }
  if (mask.scissorRect) SetScissorRect(&s.scissorRect);
  auto applyLight = [&](DWORD index) {
    auto it = in.lights.find(index);
    if (it == in.lights.end()) return;
    SetLight(index, &it->second.light);
    LightEnable(index, it->second.enabled);
  };
  if (mask.allLights) {
    for (const auto& [index, slot] : in.lights) applyLight(index);
  }
  for (DWORD index : mask.lights) applyLight(index);
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) {
  if (!ppSB) return D3DERR_INVALIDCALL;
  *ppSB = nullptr;
  if (recording_) return D3DERR_INVALIDCALL;
  StateMask mask;
  switch (Type) {
    case D3DSBT_ALL:
      mask.SetAll();
      break;
    case D3DSBT_PIXELSTATE:
      mask.SetPixelStates();
      break;
    case D3DSBT_VERTEXSTATE:
      mask.SetVertexStates();
      break;
    default:
      return D3DERR_INVALIDCALL;
  }
  StateBlock* block = new StateBlock(this, mask);
  block->Capture();
  *ppSB = block;
  return D3D_OK;
}

HRESULT Device::BeginStateBlock() {
  if (recording_) return D3DERR_INVALIDCALL;
  // Recorded calls change the device for the moment; EndStateBlock puts
  // back what was there before, so that recording leaves the device as it was.
  beforeRecording_ = std::make_unique<Snapshot>();
  CaptureSnapshot(*beforeRecording_);
  recording_ = new StateBlock(this, StateMask{});
  return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** ppSB) {
  if (!ppSB) return D3DERR_INVALIDCALL;
  *ppSB = nullptr;
  if (!recording_) return D3DERR_INVALIDCALL;
  StateBlock* block = recording_;
  recording_ = nullptr;
  block->Capture();
  ApplySnapshot(*beforeRecording_, block->mask());
  beforeRecording_->bindings.ReleaseAll();
  beforeRecording_.reset();
  *ppSB = block;
  return D3D_OK;
}

}  // namespace platform::d3d9
