// ".x" files as skinned, animated characters, in any of the three
// encodings: loaded through the game's hierarchy allocator as the battle
// and the setting scene load their models, converted for both skinning
// methods the game uses, posed and drawn for some frames while the
// animation sets cross-fade, and destroyed frame by frame.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_harness.h"
#include "lib/canimmodel.h"
#include "lib/cskinmesh.h"
#include "support/skinned_model.h"

namespace {

const float kAnimeStep = 0.02f;

// One battle frame of the character: the controller advanced, the frames
// posed, the hand bones looked up and the mesh drawn.
void DrawFrame(IDirect3DDevice9* device, CAnimModel& model) {
  static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  static const D3DXVECTOR4 light(-20.0f, 10.0f, -30.0f, 0.0f);
  if (model.m_pAnimController) {
    model.m_pAnimController->ResetTime();
    model.m_pAnimController->AdvanceTime(kAnimeStep, NULL);
  }
  model.UpdateFrames();
  device->BeginScene();
  model.Render(device, &model.m_matWorld, &identity, &identity, &light);
  device->EndScene();
  D3DXMATRIX hand;
  model.m_pSkinMesh->FindBoneMatrix("HandEnd_Right_Joint", model.m_pSkinMesh->m_pFrameRoot, &hand);
}

void Play(IDirect3DDevice9* device, CSkinMesh& mesh) {
  CAnimModel model;
  if (!model.SetSkinMesh(&mesh)) return;
  model.SetAnimation(0, 0);
  if (model.m_pAnimController) model.m_pAnimController->SetTrackEnable(0, TRUE);
  for (int frame = 0; frame < 12; ++frame) {
    if (frame % 4 == 3) model.ChangeAnimationSpeed(frame / 4 + 1, kAnimeStep, 0.04f, 0.9f);
    DrawFrame(device, model);
  }
  model.ReleaseController();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  static bool shadersCopied = skinned::CopyShaders(std::filesystem::current_path());
  (void)shadersCopied;
  CSkinMesh mesh;
  mesh.Load(device, fuzz::WriteInput(data, size, "input.x"), "Skinned.fx", "skin.vsh");
  // The setting scene draws its models as loaded; the battle switches them
  // to the effect's method first.
  Play(device, mesh);
  mesh.SetSkinningMethod(SKIN_INDEXED_HLSL);
  Play(device, mesh);
  mesh.Release();
  mesh.ReleaseAll();
  return 0;
}
