// Effect files as the skinned meshes load "Skinned.fx": made into an effect
// of the device, reset, its parameters set as the drawing sets them and
// its technique begun and ended.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

#include <d3dx9.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  ID3DXEffect* effect = NULL;
  if (FAILED(D3DXCreateEffectFromFileA(device, fuzz::WriteInput(data, size, "Skinned.fx"), NULL, NULL, 0, NULL,
                                       &effect, NULL))) {
    return 0;
  }
  effect->OnResetDevice();
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const D3DXVECTOR4 light(0.0f, 0.0f, -1.0f, 1.0f);
  effect->SetMatrix("mViewProj", &m);
  effect->SetMatrixArray("mWorldMatrixArray", &m, 1);
  effect->SetVector("lhtDir", &light);
  effect->SetVector("MaterialDiffuse", &light);
  effect->SetInt("CurNumBones", 3);
  effect->SetTexture("MeshTexture", NULL);
  UINT passes = 0;
  if (SUCCEEDED(effect->Begin(&passes, 0))) {
    for (UINT i = 0; i < passes && i < 4; ++i) {
      if (SUCCEEDED(effect->BeginPass(i))) {
        effect->CommitChanges();
        effect->EndPass();
      }
    }
    effect->End();
  }
  effect->Release();
  return 0;
}
