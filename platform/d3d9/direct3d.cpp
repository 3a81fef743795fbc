#include "d3d9/direct3d.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/switches.h"
#include "d3d9/device.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "d3d9/null/null_backend.h"
#include "d3d9/resource.h"

namespace platform::d3d9 {
namespace {

DeviceCreationHook& CreationHook() {
  static DeviceCreationHook hook;
  return hook;
}

struct ModeSize {
  UINT width;
  UINT height;
};
// The modes the one adapter offers in X8R8G8B8 (and R5G6B5), at 60 Hz.
constexpr ModeSize kModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

bool IsDisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

bool IsBackBufferFormat(D3DFORMAT f) {
  return IsDisplayFormat(f) || f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5;
}

bool IsRenderTargetFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_A16B16G16R16:
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
      return true;
    default:
      return false;
  }
}

bool IsTextureFormat(D3DFORMAT f) { return FormatBytes(f) != 0 && !IsDepthFormat(f) && f != D3DFMT_R8G8B8; }

int g_monitor;

}  // namespace

void SetDeviceCreationHookForTest(DeviceCreationHook hook) { CreationHook() = std::move(hook); }

D3DDISPLAYMODE DesktopMode() {
  D3DDISPLAYMODE mode{800, 600, 60, D3DFMT_X8R8G8B8};
  if (GetSwitches().device == DeviceKind::OpenGL) GlDesktopMode(&mode);
  return mode;
}

void FillCaps(D3DDEVTYPE type, D3DCAPS9* c) {
  std::memset(c, 0, sizeof *c);
  c->DeviceType = type;
  c->AdapterOrdinal = 0;
  c->Caps = 0;
  c->Caps2 = D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
  c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c->CursorCaps = D3DCURSORCAPS_COLOR;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
               D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
               D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
               D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
               D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                         D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS |
                         D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND |
                         D3DPMISCCAPS_FOGANDSPECULARALPHA;
  c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                  D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                  D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                  D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                  D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  const DWORD allCmp = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                       D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                       D3DPCMPCAPS_ALWAYS;
  c->ZCmpCaps = allCmp;
  c->AlphaCmpCaps = allCmp;
  const DWORD blend = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                      D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                      D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                      D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA |
                      D3DPBLENDCAPS_BOTHINVSRCALPHA | D3DPBLENDCAPS_BLENDFACTOR;
  c->SrcBlendCaps = blend;
  c->DestBlendCaps = blend;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                 D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                   D3DPTEXTURECAPS_MIPMAP;
  const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                        D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
                        D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c->TextureFilterCaps = filters;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                          D3DPTADDRESSCAPS_MIRRORONCE;
  c->LineCaps =
      D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  c->MaxTextureWidth = 4096;
  c->MaxTextureHeight = 4096;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = 4096;
  c->MaxAnisotropy = 16;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = -32768.0f;
  c->GuardBandTop = -32768.0f;
  c->GuardBandRight = 32768.0f;
  c->GuardBandBottom = 32768.0f;
  c->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                   D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                   D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
  c->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                     D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                     D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                     D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                     D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                     D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD |
                     D3DTEXOPCAPS_LERP;
  c->MaxTextureBlendStages = kStageCount;
  c->MaxSimultaneousTextures = kStageCount;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c->MaxActiveLights = kMaxActiveLights;
  c->MaxUserClipPlanes = kClipPlaneCount;
  // Four blend matrices let every skinned group of up to four influences
  // draw with fixed-function blending, without a software clone.
  c->MaxVertexBlendMatrices = 4;
  c->MaxVertexBlendMatrixIndex = 255;
  c->MaxPointSize = 64.0f;
  c->MaxPrimitiveCount = 0x00FFFFFF;
  c->MaxVertexIndex = 0x00FFFFFF;
  c->MaxStreams = kStreamCount;
  c->MaxStreamStride = 508;
  c->VertexShaderVersion = D3DVS_VERSION(2, 0);
  c->MaxVertexShaderConst = kVsConstF;
  c->PixelShaderVersion = D3DPS_VERSION(2, 0);
  c->PixelShader1xMaxValue = 8.0f;
  c->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
  c->MaxNpatchTessellationLevel = 0.0f;
  c->MasterAdapterOrdinal = 0;
  c->AdapterOrdinalInGroup = 0;
  c->NumberOfAdaptersInGroup = 1;
  c->DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                 D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
  c->NumSimultaneousRTs = kRenderTargetCount;
  c->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                             D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c->VS20Caps.Caps = 0;
  c->VS20Caps.DynamicFlowControlDepth = 0;
  c->VS20Caps.NumTemps = D3DVS20_MIN_NUMTEMPS;
  c->VS20Caps.StaticFlowControlDepth = D3DVS20_MIN_STATICFLOWCONTROLDEPTH;
  c->PS20Caps.Caps = 0;
  c->PS20Caps.DynamicFlowControlDepth = 0;
  c->PS20Caps.NumTemps = D3DPS20_MIN_NUMTEMPS;
  c->PS20Caps.StaticFlowControlDepth = D3DPS20_MIN_STATICFLOWCONTROLDEPTH;
  c->PS20Caps.NumInstructionSlots = D3DPS20_MIN_NUMINSTRUCTIONSLOTS;
  c->MaxVShaderInstructionsExecuted = 65535;
  c->MaxPShaderInstructionsExecuted = 65535;
}

HRESULT Direct3D9::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3D9*>(this), riid, ppv, {&IID_IDirect3D9});
}

HRESULT Direct3D9::RegisterSoftwareDevice(void*) { return D3DERR_NOTAVAILABLE; }

UINT Direct3D9::GetAdapterCount() { return 1; }

HRESULT Direct3D9::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (Adapter != 0 || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof *id);
  std::snprintf(id->Driver, sizeof id->Driver, "wingfall.dll");
  std::snprintf(id->Description, sizeof id->Description, "Wingfall platform layer");
  std::snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY1");
  id->WHQLLevel = 1;
  return D3D_OK;
}

UINT Direct3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
  if (Adapter != 0 || !IsDisplayFormat(Format)) return 0;
  return static_cast<UINT>(std::size(kModes));
}

HRESULT Direct3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode || !IsDisplayFormat(Format)) return D3DERR_INVALIDCALL;
  if (Mode >= std::size(kModes)) return D3DERR_INVALIDCALL;
  *pMode = D3DDISPLAYMODE{kModes[Mode].width, kModes[Mode].height, 60, Format};
  return D3D_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  *pMode = DesktopMode();
  return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT BackBufferFormat, BOOL bWindowed) {
  if (Adapter != 0 || (DevType != D3DDEVTYPE_HAL && DevType != D3DDEVTYPE_REF)) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  if (BackBufferFormat == D3DFMT_UNKNOWN) return bWindowed ? D3D_OK : D3DERR_INVALIDCALL;
  return IsBackBufferFormat(BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                     DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  if (Adapter != 0 || (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF))
    return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  switch (RType) {
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
      return D3D_OK;
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
      if (Usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (Usage & D3DUSAGE_RENDERTARGET)
        return IsRenderTargetFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (RType == D3DRTYPE_SURFACE && IsDepthFormat(CheckFormat)) return D3D_OK;
      return IsTextureFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                              D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  if (MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (pQualityLevels) *pQualityLevels = 1;
  return D3D_OK;
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT RenderTargetFormat,
                                          D3DFORMAT DepthStencilFormat) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  return IsRenderTargetFormat(RenderTargetFormat) && IsDepthFormat(DepthStencilFormat) ? D3D_OK
                                                                                       : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE, D3DFORMAT SourceFormat,
                                               D3DFORMAT TargetFormat) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  return IsRenderTargetFormat(SourceFormat) && IsRenderTargetFormat(TargetFormat) ? D3D_OK
                                                                                  : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
  if (Adapter != 0 || !pCaps) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) return D3DERR_INVALIDCALL;
  FillCaps(DeviceType, pCaps);
  return D3D_OK;
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT Adapter) {
  return Adapter == 0 ? reinterpret_cast<HMONITOR>(&g_monitor) : nullptr;
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = nullptr;
  if (Adapter != 0 || !pp) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) return D3DERR_INVALIDCALL;
  const DWORD processing =
      BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                       D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_HARDWARE_VERTEXPROCESSING && processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  if (CreationHook() && !CreationHook()(DeviceType, BehaviorFlags)) return D3DERR_NOTAVAILABLE;

  // Complete the parameters as the runtime does; they go back to the caller
  // when the device exists.
  D3DPRESENT_PARAMETERS full = *pp;
  HWND window = full.hDeviceWindow ? full.hDeviceWindow : hFocusWindow;
  if (full.Windowed) {
    if (full.BackBufferWidth == 0 || full.BackBufferHeight == 0) {
      RECT client{};
      if (!window || !GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
      if (full.BackBufferWidth == 0) full.BackBufferWidth = static_cast<UINT>(client.right - client.left);
      if (full.BackBufferHeight == 0) full.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
      if (full.BackBufferWidth == 0 || full.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    }
    if (full.BackBufferFormat == D3DFMT_UNKNOWN) full.BackBufferFormat = DesktopMode().Format;
  } else if (full.BackBufferWidth == 0 || full.BackBufferHeight == 0 ||
             full.BackBufferFormat == D3DFMT_UNKNOWN || !window) {
    return D3DERR_INVALIDCALL;
  }
  if (!IsBackBufferFormat(full.BackBufferFormat)) return D3DERR_NOTAVAILABLE;
  if (full.BackBufferCount == 0) full.BackBufferCount = 1;
  if (full.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) return D3DERR_INVALIDCALL;
  if (full.SwapEffect < D3DSWAPEFFECT_DISCARD || full.SwapEffect > D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (full.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (full.EnableAutoDepthStencil && !IsDepthFormat(full.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;

  std::unique_ptr<Backend> backend;
  switch (GetSwitches().device) {
    case DeviceKind::Null:
      backend = std::make_unique<NullBackend>();
      break;
    case DeviceKind::OpenGL:
      backend = std::make_unique<GlBackend>();
      break;
  }

  const D3DDEVICE_CREATION_PARAMETERS creation{Adapter, DeviceType, hFocusWindow, BehaviorFlags};
  Device* device = new Device(this, std::move(backend), creation);
  const HRESULT hr = device->Init(full);
  if (FAILED(hr)) {
    device->Release();
    return hr;
  }
  *pp = full;
  *ppDevice = device;
  return D3D_OK;
}

}  // namespace platform::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  return new platform::d3d9::Direct3D9();
}
