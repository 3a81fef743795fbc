// Vertex-shader files (vs_1_1 assembly) as the skinned meshes load
// "skinmesh1.vsh" to "skinmesh4.vsh": assembled into tokens and made into a
// shader of the device.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

#include <d3dx9.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  ID3DXBuffer* code = NULL;
  ID3DXBuffer* errors = NULL;
  if (SUCCEEDED(D3DXAssembleShaderFromFileA(fuzz::WriteInput(data, size, "skinmesh1.vsh"), NULL, NULL, 0, &code,
                                            &errors))) {
    IDirect3DVertexShader9* shader = NULL;
    if (SUCCEEDED(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader)))
      shader->Release();
    code->Release();
  }
  if (errors) errors->Release();
  return 0;
}
