// IDirect3DSurface9: a level of a texture, the back buffer, the automatic
// depth buffer, a standalone render target or depth-stencil surface, or an
// off-screen plain surface in system memory.
#pragma once

#include <vector>

#include "d3d9/resource.h"
#include "d3d9/state.h"

namespace platform::d3d9 {

class Texture;

class Surface final : public Resource<IDirect3DSurface9> {
 public:
  enum class Kind { TextureLevel, BackBuffer, AutoDepth, RenderTarget, DepthStencil, Offscreen };

  // A standalone surface; `id` is its backend object (0 for system memory).
  Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, ResourceId id, bool lockable);
  // Level `level` of `container`, which answers for its lifetime: references
  // to the surface are references to the texture.
  Surface(Texture* container, UINT level, const D3DSURFACE_DESC& desc);
  ~Surface() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }

  HRESULT GetContainer(REFIID riid, void** ppContainer) override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;
  HRESULT GetDC(HDC* phdc) override;
  HRESULT ReleaseDC(HDC hdc) override;

  void Detach() override;
  Device* Owner() const override;

  Kind kind() const { return kind_; }
  const D3DSURFACE_DESC& desc() const { return desc_; }
  // Where drawing into this surface goes; resource 0 for system memory.
  TargetRef Target() const;
  bool IsRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool IsDepthStencil() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
  // The system-memory copy of a lockable standalone surface (empty if none).
  std::vector<BYTE>& memory() { return memory_; }
  Texture* container() const { return container_; }
  UINT level() const { return level_; }
  // The swap chain was recreated with a new size and backend object.
  void Resize(UINT width, UINT height, ResourceId id);

 private:
  Kind kind_;
  D3DSURFACE_DESC desc_;
  Texture* container_ = nullptr;
  UINT level_ = 0;
  ResourceId id_ = 0;
  bool lockable_ = false;
  bool locked_ = false;
  RECT lockRect_{};
  DWORD lockFlags_ = 0;
  // Standalone surfaces: the system-memory copy (an off-screen plain
  // surface's texels, or a lockable render target's while it is locked).
  std::vector<BYTE> memory_;
};

}  // namespace platform::d3d9
