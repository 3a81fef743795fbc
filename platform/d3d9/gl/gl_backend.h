// The OpenGL 3.3 backend of the Direct3D 9 device: a context on the game
// window's SDL window, every render target (the 800 × 600 back buffer
// included) in a framebuffer object stored top row first, the
// fixed-function pipeline as generated shaders, and a present that scales
// the back buffer to the window.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "d3d9/backend.h"

namespace platform::d3d9 {

class GlBackend final : public Backend {
 public:
  GlBackend();
  ~GlBackend() override;
  GlBackend(const GlBackend&) = delete;
  GlBackend& operator=(const GlBackend&) = delete;

  bool ResetSwapChain(const SwapChainDesc& desc, ResourceId* backBuffer, ResourceId* autoDepth) override;
  ResourceId CreateTexture(const TextureDesc& desc) override;
  ResourceId CreateSurface(const SurfaceDesc& desc) override;
  void DestroyResource(ResourceId id) override;
  void UploadTexture(ResourceId texture, UINT level, const RECT& rect, const void* bits, UINT pitch) override;
  bool ReadTarget(const TargetRef& target, const RECT& rect, void* bits, UINT pitch) override;
  void SetTargets(const TargetRef& color, const TargetRef& depth) override;
  void Clear(const ClearCall& call) override;
  void Draw(const DrawCall& call) override;
  void EndScene() override;
  HRESULT Present() override;

  // --- Inside the layer (tests, frame capture) -----------------------------

  // The pixels of a colour target (a surface, or a level of a texture), top
  // row first, as D3DCOLOR (0xAARRGGBB; alpha 0xFF on targets without one).
  bool ReadPixels(const TargetRef& target, std::vector<D3DCOLOR>* pixels, UINT* width, UINT* height);
  TargetRef BackBuffer() const;
  // Fixed-function programs generated so far.
  std::size_t ProgramCount() const;
  // Whether consecutive draws that can join go to GL as one (on unless
  // turned off), and the draws sent to GL so far.
  void SetBatching(bool on);
  std::size_t GlDrawCount() const;
  // Presents that copied the back buffer to the window (the others cleared
  // it with the one colour the back buffer held).
  std::size_t PresentCopyCount() const;
  // What the window shows (its last presented frame), top row first.
  bool ReadWindow(std::vector<D3DCOLOR>* pixels, UINT* width, UINT* height);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The OpenGL backend of a device, or null when it runs on another backend.
GlBackend* GlBackendOf(IDirect3DDevice9* device);

// The desktop's display mode as SDL sees it, in D3DFMT_X8R8G8B8; false
// without a display.
bool GlDesktopMode(D3DDISPLAYMODE* mode);

}  // namespace platform::d3d9
