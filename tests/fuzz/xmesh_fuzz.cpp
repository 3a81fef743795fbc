// ".x" files as static meshes, in any of the three encodings: loaded with
// their materials and textures as the battle loads its stage and hit mesh,
// measured, drawn and released.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"
#include "lib/cstaticmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  CStaticMesh mesh;
  if (mesh.Load(device, fuzz::WriteInput(data, size, "input.x"))) {
    mesh.ComputeBounds();
    device->BeginScene();
    mesh.Draw(device);
    device->EndScene();
  }
  mesh.Release();
  return 0;
}
