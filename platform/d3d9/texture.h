// IDirect3DTexture9. Lockable textures keep each level in system memory; an
// unlock hands the changed rectangle to the backend.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/backend.h"
#include "d3d9/resource.h"

namespace platform::d3d9 {

class Surface;

class Texture final : public Resource<IDirect3DTexture9> {
 public:
  // `id` is the backend object (0 for a system-memory texture).
  Texture(Device* device, const TextureDesc& desc, ResourceId id);
  ~Texture() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }

  DWORD SetLOD(DWORD LODNew) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return desc_.levels; }
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
  void GenerateMipSubLevels() override {}

  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

  void Detach() override;

  const TextureDesc& desc() const { return desc_; }
  ResourceId id() const { return id_; }
  UINT LevelWidth(UINT level) const;
  UINT LevelHeight(UINT level) const;
  bool Lockable() const;
  // The system-memory copy of a level (allocated on first use).
  std::vector<BYTE>& LevelMemory(UINT level);
  // Tells the backend that `rect` of `level` changed in system memory.
  void Upload(UINT level, const RECT& rect);

 private:
  struct LevelData {
    std::vector<BYTE> memory;
    std::unique_ptr<Surface> surface;
    bool locked = false;
    RECT lockRect{};
    DWORD lockFlags = 0;
  };

  TextureDesc desc_;
  ResourceId id_;
  std::vector<LevelData> levels_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

}  // namespace platform::d3d9
