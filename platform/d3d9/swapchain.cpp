#include "d3d9/swapchain.h"

#include "d3d9/device.h"

namespace platform::d3d9 {

HRESULT SwapChain::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DSwapChain9*>(this), riid, ppv, {&IID_IDirect3DSwapChain9});
}

HRESULT SwapChain::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                           const RGNDATA* pDirtyRegion, DWORD) {
  if (!device_) return D3DERR_INVALIDCALL;
  return device_->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion);
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* pDestSurface) {
  if (!device_) return D3DERR_INVALIDCALL;
  return device_->GetFrontBufferData(0, pDestSurface);
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                 IDirect3DSurface9** ppBackBuffer) {
  if (!device_) return D3DERR_INVALIDCALL;
  return device_->GetBackBuffer(0, iBackBuffer, Type, ppBackBuffer);
}

HRESULT SwapChain::GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) {
  if (!device_) return D3DERR_INVALIDCALL;
  return device_->GetRasterStatus(0, pRasterStatus);
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* pMode) {
  if (!device_) return D3DERR_INVALIDCALL;
  return device_->GetDisplayMode(0, pMode);
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* pp) {
  if (!device_ || !pp) return D3DERR_INVALIDCALL;
  *pp = device_->presentParameters();
  return D3D_OK;
}

}  // namespace platform::d3d9
