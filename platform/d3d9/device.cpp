#include "d3d9/device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "d3d9/buffer.h"
#include "d3d9/device_internal.h"
#include "d3d9/direct3d.h"
#include "d3d9/shader.h"
#include "d3d9/stateblock.h"
#include "d3d9/surface.h"
#include "d3d9/swapchain.h"
#include "d3d9/texture.h"

namespace platform::d3d9 {
namespace {

template <class T>
void SafeRelease(T*& p) {
  if (p) {
    T* q = p;
    p = nullptr;
    q->Release();
  }
}

// Replaces the reference in `slot` by one on `object`.
template <class T>
void Rebind(T*& slot, T* object) {
  if (slot == object) return;
  if (object) object->AddRef();
  T* old = slot;
  slot = object;
  if (old) old->Release();
}

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

bool ValidPrimitive(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

}  // namespace

void Bindings::AddRefAll() const {
  for (Texture* t : textures) {
    if (t) t->AddRef();
  }
  for (const Stream& s : streams) {
    if (s.buffer) s.buffer->AddRef();
  }
  if (indices) indices->AddRef();
  if (vertexShader) vertexShader->AddRef();
  if (pixelShader) pixelShader->AddRef();
  if (declaration) declaration->AddRef();
}

void Bindings::ReleaseAll() {
  for (Texture*& t : textures) SafeRelease(t);
  for (Stream& s : streams) {
    SafeRelease(s.buffer);
    s.offset = s.stride = 0;
  }
  SafeRelease(indices);
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  SafeRelease(declaration);
}

// ---------------------------------------------------------------- lifetime

Device::Device(Direct3D9* d3d, std::unique_ptr<Backend> backend,
               const D3DDEVICE_CREATION_PARAMETERS& creation)
    : d3d_(d3d), backend_(std::move(backend)), creation_(creation) {
  d3d_->AddRef();
  SetDefaultState(state_, false);
}

Device::~Device() {
  if (recording_) {
    StateBlock* block = recording_;
    recording_ = nullptr;
    block->Release();
  }
  if (beforeRecording_) beforeRecording_->bindings.ReleaseAll();
  bindings_.ReleaseAll();
  SafeRelease(renderTarget_);
  SafeRelease(depthStencil_);
  SafeRelease(backBuffer_);
  SafeRelease(autoDepth_);
  SafeRelease(swapChain_);
  // Whatever the application still holds outlives the device, detached.
  const std::vector<DeviceChild*> survivors(children_.begin(), children_.end());
  for (DeviceChild* child : survivors) child->Detach();
  children_.clear();
  backend_.reset();
  d3d_->Release();
}

HRESULT Device::Init(const D3DPRESENT_PARAMETERS& pp) {
  pp_ = pp;
  const HRESULT hr = CreateSwapChain();
  if (FAILED(hr)) return hr;
  swapChain_ = new SwapChain(this);
  ResetStateToDefaults();
  return D3D_OK;
}

HRESULT Device::CreateSwapChain() {
  SwapChainDesc desc;
  desc.window = pp_.hDeviceWindow ? pp_.hDeviceWindow : creation_.hFocusWindow;
  desc.width = pp_.BackBufferWidth;
  desc.height = pp_.BackBufferHeight;
  desc.format = pp_.BackBufferFormat;
  desc.windowed = pp_.Windowed != FALSE;
  desc.depthFormat = pp_.EnableAutoDepthStencil ? pp_.AutoDepthStencilFormat : D3DFMT_UNKNOWN;
  desc.presentationInterval = pp_.PresentationInterval;
  ResourceId colorId = 0, depthId = 0;
  if (!backend_->ResetSwapChain(desc, &colorId, &depthId)) return D3DERR_NOTAVAILABLE;

  if (backBuffer_) {
    backBuffer_->Resize(desc.width, desc.height, colorId);
  } else {
    const D3DSURFACE_DESC sd{desc.format,     D3DRTYPE_SURFACE,    D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                             desc.width,      desc.height};
    backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, sd, colorId,
                              (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  }
  if (depthId) {
    if (autoDepth_) {
      autoDepth_->Resize(desc.width, desc.height, depthId);
    } else {
      const D3DSURFACE_DESC sd{desc.depthFormat, D3DRTYPE_SURFACE,    D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT,  D3DMULTISAMPLE_NONE, 0,
                               desc.width,       desc.height};
      autoDepth_ = new Surface(this, Surface::Kind::AutoDepth, sd, depthId, false);
    }
  } else {
    SafeRelease(autoDepth_);
  }
  return D3D_OK;
}

void Device::ResetStateToDefaults() {
  bindings_.ReleaseAll();
  lights_.clear();
  SetDefaultState(state_, autoDepth_ != nullptr);
  Rebind(depthStencil_, autoDepth_);
  BindTarget0(backBuffer_);
  UpdateDepthState();
  backend_->SetTargets(state_.renderTargets[0], state_.depthStencil);
}

void Device::BindTarget0(Surface* surface) {
  Rebind(renderTarget_, surface);
  const D3DSURFACE_DESC& d = surface->desc();
  state_.renderTargets[0] = surface->Target();
  state_.targetWidth = d.Width;
  state_.targetHeight = d.Height;
  state_.targetFormat = d.Format;
  // A new target brings a viewport and scissor rectangle covering all of it.
  state_.viewport = D3DVIEWPORT9{0, 0, d.Width, d.Height, 0.0f, 1.0f};
  state_.scissorRect = RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
}

void Device::UpdateDepthState() {
  state_.depthStencil = depthStencil_ ? depthStencil_->Target() : TargetRef{};
  state_.depthFormat = depthStencil_ ? depthStencil_->desc().Format : D3DFMT_UNKNOWN;
}

HRESULT Device::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DDevice9*>(this), riid, ppv, {&IID_IDirect3DDevice9});
}

void Device::SetPendingBatch(PendingBatch* batch) {
  if (pending_ && pending_ != batch) FlushPending();
  pending_ = batch;
}

void Device::CancelPendingBatch(PendingBatch* batch) {
  if (pending_ == batch) pending_ = nullptr;
}

void Device::FlushPending() {
  // The state is about to change: backend draws after this one may not
  // join those before it.
  ++stateSerial_;
  FlushPendingForDraw();
}

void Device::FlushPendingForDraw() {
  if (!pending_) return;
  PendingBatch* batch = pending_;
  pending_ = nullptr;
  batch->FlushPendingBatch();
}

void Device::SetSkinningEffect(const SkinningEffectState* effect) {
  if (!effect && !effect_) return;
  if (effect && effect_ && std::memcmp(effect, &*effect_, sizeof *effect) == 0) return;
  FlushPending();
  if (effect) {
    effect_ = *effect;
  } else {
    effect_.reset();
  }
}

// ---------------------------------------------------------------- device-wide

HRESULT Device::TestCooperativeLevel() { return D3D_OK; }

UINT Device::GetAvailableTextureMem() { return 512u << 20; }

HRESULT Device::EvictManagedResources() { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9) {
  if (!ppD3D9) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *ppD3D9 = d3d_;
  return D3D_OK;
}

namespace {
CapsHook& CapsHookSlot() {
  static CapsHook hook;
  return hook;
}
}  // namespace

void SetCapsHookForTest(CapsHook hook) { CapsHookSlot() = std::move(hook); }

namespace {
DrawTap& DrawTapSlot() {
  static DrawTap tap;
  return tap;
}
}  // namespace

void SetDrawTapForTest(DrawTap tap) { DrawTapSlot() = std::move(tap); }

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  FillCaps(creation_.DeviceType, pCaps);
  if (CapsHookSlot()) CapsHookSlot()(pCaps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
  if (iSwapChain != 0 || !pMode) return D3DERR_INVALIDCALL;
  if (pp_.Windowed) {
    *pMode = DesktopMode();
  } else {
    *pMode = D3DDISPLAYMODE{pp_.BackBufferWidth, pp_.BackBufferHeight,
                            pp_.FullScreen_RefreshRateInHz ? pp_.FullScreen_RefreshRateInHz : 60,
                            pp_.BackBufferFormat};
  }
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) {
  if (!pParameters) return D3DERR_INVALIDCALL;
  *pParameters = creation_;
  return D3D_OK;
}

HRESULT Device::SetCursorProperties(UINT, UINT, IDirect3DSurface9* pCursorBitmap) {
  return pCursorBitmap ? D3D_OK : D3DERR_INVALIDCALL;
}

void Device::SetCursorPosition(int, int, DWORD) {}

BOOL Device::ShowCursor(BOOL bShow) {
  const BOOL old = cursorVisible_;
  cursorVisible_ = bShow ? TRUE : FALSE;
  return old;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9** pSwapChain) {
  if (pSwapChain) *pSwapChain = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) {
  if (!pSwapChain) return D3DERR_INVALIDCALL;
  *pSwapChain = nullptr;
  if (iSwapChain != 0) return D3DERR_INVALIDCALL;
  swapChain_->AddRef();
  *pSwapChain = swapChain_;
  return D3D_OK;
}

UINT Device::GetNumberOfSwapChains() { return 1; }

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  FlushPending();
  if (recording_) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS full = *pp;
  if (full.Windowed && (full.BackBufferWidth == 0 || full.BackBufferHeight == 0)) {
    HWND window = full.hDeviceWindow ? full.hDeviceWindow : creation_.hFocusWindow;
    RECT client{};
    if (!window || !GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
    if (full.BackBufferWidth == 0) full.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    if (full.BackBufferHeight == 0) full.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
  }
  if (full.BackBufferWidth == 0 || full.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  if (full.BackBufferFormat == D3DFMT_UNKNOWN) full.BackBufferFormat = DesktopMode().Format;
  if (full.BackBufferCount == 0) full.BackBufferCount = 1;
  if (full.EnableAutoDepthStencil && !IsDepthFormat(full.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;

  inScene_ = false;
  pp_ = full;
  SafeRelease(renderTarget_);
  SafeRelease(depthStencil_);
  const HRESULT hr = CreateSwapChain();
  if (FAILED(hr)) return hr;
  // A reset brings back the default state; resources survive.
  ResetStateToDefaults();
  *pp = full;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  FlushPending();
  return backend_->Present();
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE,
                              IDirect3DSurface9** ppBackBuffer) {
  if (!ppBackBuffer) return D3DERR_INVALIDCALL;
  *ppBackBuffer = nullptr;
  if (iSwapChain != 0 || iBackBuffer >= pp_.BackBufferCount) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_;
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) {
  if (iSwapChain != 0 || !pRasterStatus) return D3DERR_INVALIDCALL;
  *pRasterStatus = D3DRASTER_STATUS{FALSE, 0};
  return D3D_OK;
}

HRESULT Device::SetDialogBoxMode(BOOL) { return D3D_OK; }

void Device::SetGammaRamp(UINT iSwapChain, DWORD, const D3DGAMMARAMP* pRamp) {
  if (iSwapChain == 0 && pRamp) gamma_ = *pRamp;
}

void Device::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) {
  if (iSwapChain == 0 && pRamp) *pRamp = gamma_;
}

// ---------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  if (!ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  if (pSharedHandle || Width == 0 || Height == 0) return D3DERR_INVALIDCALL;
  if (Pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (FormatBytes(Format) == 0 || IsDepthFormat(Format) || Format == D3DFMT_R8G8B8) return D3DERR_INVALIDCALL;
  if ((Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && Pool != D3DPOOL_DEFAULT) {
    return D3DERR_INVALIDCALL;
  }
  if (Usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (Width > 4096 || Height > 4096) return D3DERR_INVALIDCALL;
  UINT fullChain = 1;
  for (UINT w = Width, h = Height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
    ++fullChain;
  if (Usage & D3DUSAGE_AUTOGENMIPMAP) {
    Levels = 1;  // the sub-levels are the driver's business
  } else if (Levels == 0 || Levels > fullChain) {
    if (Levels > fullChain) return D3DERR_INVALIDCALL;
    Levels = fullChain;
  }

  TextureDesc desc{Width, Height, Levels, Format, Usage, Pool};
  ResourceId id = 0;
  if (Pool == D3DPOOL_DEFAULT || Pool == D3DPOOL_MANAGED) {
    id = backend_->CreateTexture(desc);
    if (id == 0) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *ppTexture = new Texture(this, desc, id);
  return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                    IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE*) {
  if (ppVolumeTexture) *ppVolumeTexture = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE*) {
  if (ppCubeTexture) *ppCubeTexture = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
  if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
  *ppVertexBuffer = nullptr;
  if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (FVF && Length < FvfStride(FVF)) return D3DERR_INVALIDCALL;
  *ppVertexBuffer = new VertexBuffer(this, Length, Usage, FVF, Pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
  if (!ppIndexBuffer) return D3DERR_INVALIDCALL;
  *ppIndexBuffer = nullptr;
  if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  *ppIndexBuffer = new IndexBuffer(this, Length, Usage, Format, Pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                   DWORD, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                   HANDLE* pSharedHandle) {
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (pSharedHandle || Width == 0 || Height == 0 || FormatBytes(Format) == 0 || IsDepthFormat(Format)) {
    return D3DERR_INVALIDCALL;
  }
  if (MultiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  const SurfaceDesc desc{Width, Height, Format, D3DUSAGE_RENDERTARGET, MultiSample};
  const ResourceId id = backend_->CreateSurface(desc);
  if (id == 0) return D3DERR_OUTOFVIDEOMEMORY;
  const D3DSURFACE_DESC sd{
      Format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, MultiSample, 0, Width, Height};
  *ppSurface = new Surface(this, Surface::Kind::RenderTarget, sd, id, Lockable != FALSE);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                          D3DMULTISAMPLE_TYPE MultiSample, DWORD, BOOL,
                                          IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (pSharedHandle || Width == 0 || Height == 0 || !IsDepthFormat(Format)) return D3DERR_INVALIDCALL;
  if (MultiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  const SurfaceDesc desc{Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, MultiSample};
  const ResourceId id = backend_->CreateSurface(desc);
  if (id == 0) return D3DERR_OUTOFVIDEOMEMORY;
  const D3DSURFACE_DESC sd{
      Format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, MultiSample, 0, Width, Height};
  const bool lockable = Format == D3DFMT_D16_LOCKABLE || Format == D3DFMT_D32F_LOCKABLE ||
                        Format == D3DFMT_D32_LOCKABLE || Format == D3DFMT_S8_LOCKABLE;
  *ppSurface = new Surface(this, Surface::Kind::DepthStencil, sd, id, lockable);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (pSharedHandle || Width == 0 || Height == 0 || FormatBytes(Format) == 0 || Pool == D3DPOOL_MANAGED ||
      Pool > D3DPOOL_SCRATCH) {
    return D3DERR_INVALIDCALL;
  }
  const D3DSURFACE_DESC sd{Format, D3DRTYPE_SURFACE, 0, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
  *ppSurface = new Surface(this, Surface::Kind::Offscreen, sd, 0, true);
  return D3D_OK;
}

namespace {

// The bytes behind a surface that lives in system memory (an off-screen
// plain surface, or a level of a lockable texture), or null.
std::vector<BYTE>* SystemBytes(Surface* s, Texture** texture, UINT* level) {
  *texture = nullptr;
  if (s->kind() == Surface::Kind::TextureLevel) {
    Texture* t = s->container();
    if (!t->Lockable()) return nullptr;
    *texture = t;
    *level = s->level();
    return &t->LevelMemory(s->level());
  }
  if (s->kind() != Surface::Kind::Offscreen) return nullptr;
  return &s->memory();
}

}  // namespace

HRESULT Device::UpdateSurface(IDirect3DSurface9* pSource, const RECT* pSourceRect, IDirect3DSurface9* pDest,
                              const POINT* pDestPoint) {
  Surface* src = dynamic_cast<Surface*>(pSource);
  Surface* dst = dynamic_cast<Surface*>(pDest);
  if (!src || !dst || src->desc().Format != dst->desc().Format) return D3DERR_INVALIDCALL;
  Texture* srcTex = nullptr;
  Texture* dstTex = nullptr;
  UINT srcLevel = 0, dstLevel = 0;
  std::vector<BYTE>* from = SystemBytes(src, &srcTex, &srcLevel);
  std::vector<BYTE>* to = SystemBytes(dst, &dstTex, &dstLevel);
  if (!from || !to) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(src->desc().Width), static_cast<LONG>(src->desc().Height)};
  const RECT r = pSourceRect ? *pSourceRect : whole;
  const POINT at = pDestPoint ? *pDestPoint : POINT{r.left, r.top};
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
      at.x < 0 || at.y < 0 || at.x + w > static_cast<LONG>(dst->desc().Width) ||
      at.y + h > static_cast<LONG>(dst->desc().Height)) {
    return D3DERR_INVALIDCALL;
  }
  FlushPending();
  const UINT bpp = FormatBytes(src->desc().Format);
  const std::size_t srcPitch = src->desc().Width * bpp, dstPitch = dst->desc().Width * bpp;
  for (LONG y = 0; y < h; ++y) {
    std::memcpy(to->data() + (at.y + y) * dstPitch + at.x * bpp,
                from->data() + (r.top + y) * srcPitch + r.left * bpp, static_cast<std::size_t>(w) * bpp);
  }
  if (dstTex) dstTex->Upload(dstLevel, RECT{at.x, at.y, at.x + w, at.y + h});
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* pSource, IDirect3DBaseTexture9* pDest) {
  Texture* src = dynamic_cast<Texture*>(pSource);
  Texture* dst = dynamic_cast<Texture*>(pDest);
  if (!src || !dst || src->desc().pool != D3DPOOL_SYSTEMMEM || dst->desc().pool != D3DPOOL_DEFAULT) {
    return D3DERR_INVALIDCALL;
  }
  if (src->desc().format != dst->desc().format || src->desc().width != dst->desc().width ||
      src->desc().height != dst->desc().height || src->desc().levels < dst->desc().levels) {
    return D3DERR_INVALIDCALL;
  }
  FlushPending();
  for (UINT level = 0; level < dst->desc().levels; ++level) {
    const std::vector<BYTE>& bytes = src->LevelMemory(level);
    dst->LevelMemory(level) = bytes;
    dst->Upload(level, RECT{0, 0, static_cast<LONG>(dst->LevelWidth(level)),
                            static_cast<LONG>(dst->LevelHeight(level))});
  }
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
  Surface* src = dynamic_cast<Surface*>(pRenderTarget);
  Surface* dst = dynamic_cast<Surface*>(pDestSurface);
  if (!src || !dst || src->Owner() != this || dst->Owner() != this) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& from = src->desc();
  const D3DSURFACE_DESC& to = dst->desc();
  // From a render target (or a level of a render-target texture) into
  // system memory of the same size and format.
  if (!src->IsRenderTarget() || from.MultiSampleType != D3DMULTISAMPLE_NONE || to.Pool != D3DPOOL_SYSTEMMEM ||
      from.Width != to.Width || from.Height != to.Height || from.Format != to.Format) {
    return D3DERR_INVALIDCALL;
  }
  Texture* texture = nullptr;
  UINT level = 0;
  std::vector<BYTE>* bytes = SystemBytes(dst, &texture, &level);
  if (!bytes) return D3DERR_INVALIDCALL;
  FlushPending();
  const UINT pitch = to.Width * FormatBytes(to.Format);
  const RECT whole{0, 0, static_cast<LONG>(to.Width), static_cast<LONG>(to.Height)};
  if (!backend_->ReadTarget(src->Target(), whole, bytes->data(), pitch)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT, IDirect3DSurface9*) { return D3DERR_INVALIDCALL; }

HRESULT Device::StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                            D3DTEXTUREFILTERTYPE) {
  return D3DERR_INVALIDCALL;
}

HRESULT Device::ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) {
  Surface* s = dynamic_cast<Surface*>(pSurface);
  if (!s || s->Owner() != this || !s->IsRenderTarget()) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(s->desc().Width), static_cast<LONG>(s->desc().Height)};
  RECT r = whole;
  if (pRect && !Intersect(*pRect, whole, &r)) return D3D_OK;
  FlushPending();
  ClearCall call;
  call.flags = D3DCLEAR_TARGET;
  call.color = color;
  call.rects = &r;
  call.rectCount = 1;
  call.target = s->Target();
  call.viewport = D3DVIEWPORT9{0, 0, s->desc().Width, s->desc().Height, 0.0f, 1.0f};
  backend_->Clear(call);
  return D3D_OK;
}

// ---------------------------------------------------------------- targets

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
  if (RenderTargetIndex >= kRenderTargetCount) return D3DERR_INVALIDCALL;
  Surface* s = dynamic_cast<Surface*>(pRenderTarget);
  if (!s || s->Owner() != this || !s->IsRenderTarget()) return D3DERR_INVALIDCALL;
  FlushPending();
  BindTarget0(s);
  backend_->SetTargets(state_.renderTargets[0], state_.depthStencil);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
  if (!ppRenderTarget) return D3DERR_INVALIDCALL;
  *ppRenderTarget = nullptr;
  if (RenderTargetIndex >= kRenderTargetCount) return D3DERR_INVALIDCALL;
  if (!renderTarget_) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *ppRenderTarget = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
  Surface* s = nullptr;
  if (pNewZStencil) {
    s = dynamic_cast<Surface*>(pNewZStencil);
    if (!s || s->Owner() != this || !s->IsDepthStencil()) return D3DERR_INVALIDCALL;
  }
  if (s == depthStencil_) return D3D_OK;
  FlushPending();
  Rebind(depthStencil_, s);
  UpdateDepthState();
  backend_->SetTargets(state_.renderTargets[0], state_.depthStencil);
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) {
  if (!ppZStencilSurface) return D3DERR_INVALIDCALL;
  *ppZStencilSurface = nullptr;
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *ppZStencilSurface = depthStencil_;
  return D3D_OK;
}

// ---------------------------------------------------------------- frames

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  FlushPending();
  backend_->EndScene();
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                      DWORD Stencil) {
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_STENCIL) && !HasStencil(depthStencil_->desc().Format)) return D3DERR_INVALIDCALL;
  Flags &= D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  if (Flags == 0) return D3D_OK;

  // A clear touches only the viewport (and the scissor rectangle while the
  // scissor test is on).
  const D3DVIEWPORT9& vp = state_.viewport;
  RECT limit{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
             static_cast<LONG>(vp.Y + vp.Height)};
  if (state_.renderStates[D3DRS_SCISSORTESTENABLE] && !Intersect(limit, state_.scissorRect, &limit))
    return D3D_OK;
  std::vector<RECT> rects;
  if (Count == 0 || !pRects) {
    if (Count == 0 && pRects) return D3D_OK;
    rects.push_back(limit);
  } else {
    for (DWORD i = 0; i < Count; ++i) {
      RECT r;
      if (Intersect(RECT{pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2}, limit, &r))
        rects.push_back(r);
    }
    if (rects.empty()) return D3D_OK;
  }
  FlushPending();
  ClearCall call;
  call.flags = Flags;
  call.color = Color;
  call.z = Z;
  call.stencil = Stencil;
  call.rects = rects.data();
  call.rectCount = static_cast<DWORD>(rects.size());
  call.target = state_.renderTargets[0];
  call.depth = state_.depthStencil;
  call.viewport = vp;
  backend_->Clear(call);
  return D3D_OK;
}

// ---------------------------------------------------------------- drawing

HRESULT Device::SubmitDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, UINT vertexCount,
                           UINT stride, const void* indices, UINT indexCount, D3DFORMAT indexFormat) {
  DrawCall call;
  call.type = type;
  call.primitiveCount = primitiveCount;
  call.vertices = vertices;
  call.vertexCount = vertexCount;
  call.stride = stride;
  call.indices = indices;
  call.indexCount = indexCount;
  call.indexFormat = indexFormat;
  call.elements = bindings_.declaration ? bindings_.declaration->elements().data() : nullptr;
  call.state = &state_;
  if (const VertexShader* vs = bindings_.vertexShader) {
    call.vertexShader.serial = vs->serial();
    call.vertexShader.tokens = vs->tokens().data();
    call.vertexShader.tokenCount = static_cast<UINT>(vs->tokens().size());
  }
  call.effect = skinningEffect();
  call.stateSerial = stateSerial_;
  if (DrawTapSlot()) DrawTapSlot()(call);
  backend_->Draw(call);
  return D3D_OK;
}

namespace {
bool HasLayout(const DeviceState& s, const Bindings& b) {
  return s.fvf != 0 || b.declaration || b.vertexShader;
}
}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
  if (!inScene_ || !ValidPrimitive(PrimitiveType) || !HasLayout(state_, bindings_)) return D3DERR_INVALIDCALL;
  if (PrimitiveCount == 0) return D3D_OK;
  const Bindings::Stream& s = bindings_.streams[0];
  if (!s.buffer || s.stride == 0) return D3DERR_INVALIDCALL;
  const UINT count = VerticesForPrimitives(PrimitiveType, PrimitiveCount);
  const std::size_t begin = s.offset + static_cast<std::size_t>(StartVertex) * s.stride;
  if (begin + static_cast<std::size_t>(count) * s.stride > s.buffer->data().size()) return D3DERR_INVALIDCALL;
  FlushPendingForDraw();
  return SubmitDraw(PrimitiveType, PrimitiveCount, s.buffer->data().data() + begin, count, s.stride, nullptr,
                    0, D3DFMT_UNKNOWN);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount) {
  if (!inScene_ || !ValidPrimitive(PrimitiveType) || !HasLayout(state_, bindings_)) return D3DERR_INVALIDCALL;
  if (primCount == 0) return D3D_OK;
  const Bindings::Stream& s = bindings_.streams[0];
  IndexBuffer* ib = bindings_.indices;
  if (!s.buffer || s.stride == 0 || !ib) return D3DERR_INVALIDCALL;
  const UINT indexSize = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
  const UINT indexCount = VerticesForPrimitives(PrimitiveType, primCount);
  if ((static_cast<std::size_t>(startIndex) + indexCount) * indexSize > ib->data().size())
    return D3DERR_INVALIDCALL;
  const BYTE* indexBytes = ib->data().data() + static_cast<std::size_t>(startIndex) * indexSize;

  // Vertex i of the call is vertex BaseVertexIndex + i of the stream.
  const long long first = static_cast<long long>(BaseVertexIndex) + MinVertexIndex;
  const long long end = first + NumVertices;
  if (first < 0 ||
      s.offset + end * static_cast<long long>(s.stride) > static_cast<long long>(s.buffer->data().size())) {
    return D3DERR_INVALIDCALL;
  }
  FlushPendingForDraw();
  if (BaseVertexIndex >= 0) {
    const BYTE* base =
        s.buffer->data().data() + s.offset + static_cast<std::size_t>(BaseVertexIndex) * s.stride;
    return SubmitDraw(PrimitiveType, primCount, base, MinVertexIndex + NumVertices, s.stride, indexBytes,
                      indexCount, ib->format());
  }
  // A negative base: rebase the indices so that they count from the stream's start.
  std::vector<DWORD> rebased(indexCount);
  for (UINT i = 0; i < indexCount; ++i) {
    DWORD v;
    if (indexSize == 4) {
      std::memcpy(&v, indexBytes + i * 4, 4);
    } else {
      WORD w;
      std::memcpy(&w, indexBytes + i * 2, 2);
      v = w;
    }
    rebased[i] = static_cast<DWORD>(static_cast<long long>(v) + BaseVertexIndex);
  }
  return SubmitDraw(PrimitiveType, primCount, s.buffer->data().data() + s.offset, static_cast<UINT>(end),
                    s.stride, rebased.data(), indexCount, D3DFMT_INDEX32);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
  if (!inScene_ || !ValidPrimitive(PrimitiveType) || !pVertexStreamZeroData || VertexStreamZeroStride == 0 ||
      !HasLayout(state_, bindings_)) {
    return D3DERR_INVALIDCALL;
  }
  FlushPendingForDraw();
  if (PrimitiveCount > 0) {
    SubmitDraw(PrimitiveType, PrimitiveCount, static_cast<const BYTE*>(pVertexStreamZeroData),
               VerticesForPrimitives(PrimitiveType, PrimitiveCount), VertexStreamZeroStride, nullptr, 0,
               D3DFMT_UNKNOWN);
  }
  // As documented, a user-memory draw leaves stream 0 unset.
  SafeRelease(bindings_.streams[0].buffer);
  bindings_.streams[0].offset = bindings_.streams[0].stride = 0;
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
  if (!inScene_ || !ValidPrimitive(PrimitiveType) || !pIndexData || !pVertexStreamZeroData ||
      VertexStreamZeroStride == 0 || !HasLayout(state_, bindings_) ||
      (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  FlushPendingForDraw();
  if (PrimitiveCount > 0) {
    SubmitDraw(PrimitiveType, PrimitiveCount, static_cast<const BYTE*>(pVertexStreamZeroData),
               MinVertexIndex + NumVertices, VertexStreamZeroStride, pIndexData,
               VerticesForPrimitives(PrimitiveType, PrimitiveCount), IndexDataFormat);
  }
  // As documented, stream 0 and the indices are unset afterwards.
  SafeRelease(bindings_.streams[0].buffer);
  bindings_.streams[0].offset = bindings_.streams[0].stride = 0;
  SafeRelease(bindings_.indices);
  return D3D_OK;
}

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*,
                                DWORD) {
  return D3DERR_INVALIDCALL;
}

HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DeletePatch(UINT) { return D3DERR_INVALIDCALL; }

// ---------------------------------------------------------------- shaders and declarations

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                        IDirect3DVertexDeclaration9** ppDecl) {
  if (!ppDecl) return D3DERR_INVALIDCALL;
  *ppDecl = nullptr;
  if (!pVertexElements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> elements;
  for (UINT i = 0;; ++i) {
    if (i > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    elements.push_back(pVertexElements[i]);
    if (pVertexElements[i].Stream == 0xFF) break;
    if (pVertexElements[i].Type > D3DDECLTYPE_UNUSED || pVertexElements[i].Usage > MAXD3DDECLUSAGE) {
      return D3DERR_INVALIDCALL;
    }
  }
  *ppDecl = new VertexDeclaration(this, std::move(elements));
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = nullptr;
  const UINT count = ShaderTokenCount(pFunction, 0xFFFE);
  if (count == 0) return D3DERR_INVALIDCALL;
  *ppShader = new VertexShader(this, std::vector<DWORD>(pFunction, pFunction + count));
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = nullptr;
  const UINT count = ShaderTokenCount(pFunction, 0xFFFF);
  if (count == 0) return D3DERR_INVALIDCALL;
  *ppShader = new PixelShader(this, std::vector<DWORD>(pFunction, pFunction + count));
  return D3D_OK;
}

// ---------------------------------------------------------------- queries

namespace {

class Query final : public ComObject<IDirect3DQuery9>, public DeviceChild {
 public:
  Query(Device* device, D3DQUERYTYPE type) : DeviceChild(device), type_(type) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery(static_cast<IDirect3DQuery9*>(this), riid, ppv, {&IID_IDirect3DQuery9});
  }
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  D3DQUERYTYPE GetType() override { return type_; }
  DWORD GetDataSize() override { return sizeof(BOOL); }
  HRESULT Issue(DWORD) override { return D3D_OK; }
  // Nothing runs behind the device's back: every event has happened.
  HRESULT GetData(void* pData, DWORD dwSize, DWORD) override {
    if (pData && dwSize >= sizeof(BOOL)) {
      const BOOL done = TRUE;
      std::memcpy(pData, &done, sizeof done);
    }
    return S_OK;
  }

 private:
  D3DQUERYTYPE type_;
};

}  // namespace

HRESULT Device::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) {
  if (Type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
  // A null out pointer asks only whether the type is supported.
  if (!ppQuery) return D3D_OK;
  *ppQuery = new Query(this, Type);
  return D3D_OK;
}

// ---------------------------------------------------------------- layer access

Device* DeviceOf(IDirect3DDevice9* device) { return dynamic_cast<Device*>(device); }

NullBackend* NullBackendOf(IDirect3DDevice9* device) {
  Device* d = DeviceOf(device);
  return d ? dynamic_cast<NullBackend*>(&d->backend()) : nullptr;
}

NullLog* NullLogOf(IDirect3DDevice9* device) {
  NullBackend* b = NullBackendOf(device);
  return b ? &b->Log() : nullptr;
}

ResourceId BackendIdOf(IDirect3DBaseTexture9* texture) {
  Texture* t = dynamic_cast<Texture*>(texture);
  return t ? t->id() : 0;
}

std::uint64_t SerialOf(IDirect3DVertexShader9* shader) {
  VertexShader* vs = dynamic_cast<VertexShader*>(shader);
  return vs ? vs->serial() : 0;
}

TargetRef TargetOf(IDirect3DSurface9* surface) {
  Surface* s = dynamic_cast<Surface*>(surface);
  return s ? s->Target() : TargetRef{};
}

}  // namespace platform::d3d9
