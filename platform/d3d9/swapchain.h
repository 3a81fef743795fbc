// IDirect3DSwapChain9: the device's one implicit swap chain, a view of the
// device's back buffer and presentation.
#pragma once

#include "common/com.h"
#include "d3d9/resource.h"

namespace platform::d3d9 {

class SwapChain final : public ComObject<IDirect3DSwapChain9>, public DeviceChild {
 public:
  explicit SwapChain(Device* device) : DeviceChild(device) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion, DWORD dwFlags) override;
  HRESULT GetFrontBufferData(IDirect3DSurface9* pDestSurface) override;
  HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
};

}  // namespace platform::d3d9
