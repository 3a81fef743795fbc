#include "d3d9/texture.h"

#include <algorithm>

#include "d3d9/device.h"
#include "d3d9/surface.h"

namespace platform::d3d9 {

Texture::Texture(Device* device, const TextureDesc& desc, ResourceId id)
    : Resource(device), desc_(desc), id_(id), levels_(desc.levels) {
  for (UINT i = 0; i < desc_.levels; ++i) {
    const D3DSURFACE_DESC sd{desc_.format,  D3DRTYPE_SURFACE, desc_.usage, desc_.pool, D3DMULTISAMPLE_NONE, 0,
                             LevelWidth(i), LevelHeight(i)};
    levels_[i].surface = std::make_unique<Surface>(this, i, sd);
  }
}

Texture::~Texture() {
  if (device_ && id_) device_->backend().DestroyResource(id_);
}

void Texture::Detach() {
  id_ = 0;
  DeviceChild::Detach();
}

HRESULT Texture::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DTexture9*>(this), riid, ppv,
                     {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9});
}

DWORD Texture::SetLOD(DWORD LODNew) {
  // Only managed textures have a level of detail to set.
  if (desc_.pool != D3DPOOL_MANAGED) return 0;
  const DWORD old = lod_;
  lod_ = std::min(LODNew, desc_.levels - 1);
  return old;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) {
  if (FilterType == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
  autoGenFilter_ = FilterType;
  return D3D_OK;
}

UINT Texture::LevelWidth(UINT level) const { return std::max(1u, desc_.width >> level); }
UINT Texture::LevelHeight(UINT level) const { return std::max(1u, desc_.height >> level); }

bool Texture::Lockable() const {
  if (desc_.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return false;
  return desc_.pool != D3DPOOL_DEFAULT || (desc_.usage & D3DUSAGE_DYNAMIC);
}

std::vector<BYTE>& Texture::LevelMemory(UINT level) {
  std::vector<BYTE>& m = levels_[level].memory;
  if (m.empty())
    m.assign(static_cast<std::size_t>(LevelWidth(level)) * LevelHeight(level) * FormatBytes(desc_.format), 0);
  return m;
}

void Texture::Upload(UINT level, const RECT& rect) {
  if (!device_ || !id_) return;
  const UINT bpp = FormatBytes(desc_.format);
  const UINT pitch = LevelWidth(level) * bpp;
  const BYTE* bits = LevelMemory(level).data() + static_cast<std::size_t>(rect.top) * pitch +
                     static_cast<std::size_t>(rect.left) * bpp;
  device_->backend().UploadTexture(id_, level, rect, bits, pitch);
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (Level >= desc_.levels || !pDesc) return D3DERR_INVALIDCALL;
  return levels_[Level].surface->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
  if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
  *ppSurfaceLevel = nullptr;
  if (Level >= desc_.levels) return D3DERR_INVALIDCALL;
  Surface* s = levels_[Level].surface.get();
  s->AddRef();
  *ppSurfaceLevel = s;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  if (Level >= desc_.levels || !pLockedRect || !Lockable()) return D3DERR_INVALIDCALL;
  LevelData& l = levels_[Level];
  if (l.locked) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(LevelWidth(Level)), static_cast<LONG>(LevelHeight(Level))};
  RECT r = whole;
  if (pRect) {
    r = *pRect;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom) {
      return D3DERR_INVALIDCALL;
    }
  }
  // Batched drawing that samples this texture goes out before it changes.
  if (device_ && !(Flags & D3DLOCK_READONLY)) device_->FlushPending();
  const UINT bpp = FormatBytes(desc_.format);
  const UINT pitch = LevelWidth(Level) * bpp;
  BYTE* base = LevelMemory(Level).data();
  pLockedRect->Pitch = static_cast<INT>(pitch);
  pLockedRect->pBits =
      base + static_cast<std::size_t>(r.top) * pitch + static_cast<std::size_t>(r.left) * bpp;
  l.locked = true;
  l.lockRect = r;
  l.lockFlags = Flags;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level >= desc_.levels || !levels_[Level].locked) return D3DERR_INVALIDCALL;
  LevelData& l = levels_[Level];
  l.locked = false;
  if (!(l.lockFlags & D3DLOCK_READONLY)) Upload(Level, l.lockRect);
  return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT*) { return D3D_OK; }

}  // namespace platform::d3d9
