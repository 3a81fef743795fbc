// Image files through the two D3DX texture calls the game makes: the
// scenes' table loads (CDirect3D::LoadTexture: the file's size and format,
// one level, the managed pool) and the meshes' material textures
// (D3DXCreateTextureFromFileA, a full mip chain); each texture is then
// drawn once through the shared sprite and released.
#include <cstddef>
#include <cstdint>

#include "app/cd3dbase.h"
#include "fuzz/fuzz_harness.h"
#include "lib/cdirect3d.h"

namespace {

void DrawAndRelease(IDirect3DDevice9* device, IDirect3DTexture9*& texture) {
  if (!texture) return;
  device->BeginScene();
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  g_Direct3D.m_pSprite->Draw(texture, NULL, NULL, NULL, 0xFFFFFFFF);
  g_Direct3D.m_pSprite->End();
  device->EndScene();
  texture->Release();
  texture = NULL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  const char* name = fuzz::WriteInput(data, size, "input.img");
  g_Direct3D.LoadTexture(g_App.m_ppTexture, 0, name);
  DrawAndRelease(device, g_App.m_ppTexture[0]);
  IDirect3DTexture9* material = NULL;
  if (FAILED(D3DXCreateTextureFromFileA(device, name, &material))) material = NULL;
  DrawAndRelease(device, material);
  return 0;
}
