#include "d3d9/surface.h"

#include "d3d9/device.h"
#include "d3d9/texture.h"

namespace platform::d3d9 {

Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, ResourceId id, bool lockable)
    : Resource(device), kind_(kind), desc_(desc), id_(id), lockable_(lockable) {
  if (kind_ == Kind::Offscreen) {
    memory_.assign(static_cast<std::size_t>(desc_.Width) * desc_.Height * FormatBytes(desc_.Format), 0);
  }
}

Surface::Surface(Texture* container, UINT level, const D3DSURFACE_DESC& desc)
    : Resource(nullptr), kind_(Kind::TextureLevel), desc_(desc), container_(container), level_(level) {}

Surface::~Surface() {
  // The swap chain's surfaces belong to the backend's swap chain.
  const bool ownsBackendObject = kind_ == Kind::RenderTarget || kind_ == Kind::DepthStencil;
  if (device_ && id_ && ownsBackendObject) device_->backend().DestroyResource(id_);
}

void Surface::Detach() {
  id_ = 0;
  DeviceChild::Detach();
}

Device* Surface::Owner() const { return container_ ? container_->Owner() : device_; }

HRESULT Surface::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DSurface9*>(this), riid, ppv,
                     {&IID_IDirect3DResource9, &IID_IDirect3DSurface9});
}

// A texture level shares its texture's reference count.
ULONG Surface::AddRef() { return container_ ? container_->AddRef() : Resource::AddRef(); }
ULONG Surface::Release() { return container_ ? container_->Release() : Resource::Release(); }

HRESULT Surface::GetContainer(REFIID riid, void** ppContainer) {
  if (!ppContainer) return D3DERR_INVALIDCALL;
  *ppContainer = nullptr;
  if (container_) return container_->QueryInterface(riid, ppContainer);
  Device* device = Owner();
  if (!device) return D3DERR_INVALIDCALL;
  return device->QueryInterface(riid, ppContainer);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc_;
  return D3D_OK;
}

TargetRef Surface::Target() const {
  if (container_) return TargetRef{container_->id(), level_};
  return TargetRef{id_, 0};
}

void Surface::Resize(UINT width, UINT height, ResourceId id) {
  desc_.Width = width;
  desc_.Height = height;
  id_ = id;
  if (!memory_.empty())
    memory_.assign(static_cast<std::size_t>(width) * height * FormatBytes(desc_.Format), 0);
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  if (container_) return container_->LockRect(level_, pLockedRect, pRect, Flags);
  if (!pLockedRect || !lockable_ || locked_ || FormatBytes(desc_.Format) == 0) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
  RECT r = whole;
  if (pRect) {
    r = *pRect;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom) {
      return D3DERR_INVALIDCALL;
    }
  }
  const UINT bpp = FormatBytes(desc_.Format);
  if (memory_.empty()) memory_.assign(static_cast<std::size_t>(desc_.Width) * desc_.Height * bpp, 0);
  const UINT pitch = desc_.Width * bpp;
  BYTE* first =
      memory_.data() + static_cast<std::size_t>(r.top) * pitch + static_cast<std::size_t>(r.left) * bpp;
  // A lockable render target (the back buffer included) hands out what has
  // been drawn into it, and takes back what is written.
  const bool drawable = kind_ == Kind::BackBuffer || kind_ == Kind::RenderTarget;
  if (drawable) {
    if (!device_ || !id_) return D3DERR_INVALIDCALL;
    device_->FlushPending();
    if (!(Flags & D3DLOCK_DISCARD) && !device_->backend().ReadTarget(Target(), r, first, pitch))
      return D3DERR_INVALIDCALL;
  }
  pLockedRect->Pitch = static_cast<INT>(pitch);
  pLockedRect->pBits = first;
  locked_ = true;
  lockRect_ = r;
  lockFlags_ = Flags;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (container_) return container_->UnlockRect(level_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  const bool drawable = kind_ == Kind::BackBuffer || kind_ == Kind::RenderTarget;
  if (drawable && device_ && id_ && !(lockFlags_ & D3DLOCK_READONLY)) {
    const UINT bpp = FormatBytes(desc_.Format);
    const UINT pitch = desc_.Width * bpp;
    const BYTE* first = memory_.data() + static_cast<std::size_t>(lockRect_.top) * pitch +
                        static_cast<std::size_t>(lockRect_.left) * bpp;
    device_->backend().UploadTexture(id_, 0, lockRect_, first, pitch);
  }
  return D3D_OK;
}

HRESULT Surface::GetDC(HDC* phdc) {
  if (phdc) *phdc = nullptr;
  return D3DERR_INVALIDCALL;
}

HRESULT Surface::ReleaseDC(HDC) { return D3DERR_INVALIDCALL; }

}  // namespace platform::d3d9
