// Two skinned characters of 3,000 faces and 40 bones, posed and drawn once
// per frame on the OpenGL device (llvmpipe under SDL_VIDEODRIVER=offscreen),
// as the battle does: each frame resets and advances the character's own
// controller by 0.02 s, updates its frames and renders it. Three sides,
// interleaved in every iteration so that they share the machine's load:
//  - the animation update alone (controllers and frames, nothing drawn);
//  - the frame with SKIN_INDEXED_HLSL (the effect's palette skinning);
//  - the frame with SKIN_SOFTWARE (skinned on the processor at each draw).
// Each frame ends with glFinish. Reported: the median of each side, and the
// HLSL frame against the other two (targets: at most 0.25 of the software
// frame, at most 2 x the update alone).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "lib/canimmodel.h"
#include "support/skinned_model.h"

namespace {

namespace fs = std::filesystem;

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Scene {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  CSkinMesh hlsl, software;
  CAnimModel models[2][2];  // per mesh, the two characters
  D3DXMATRIX view, proj;
  D3DXVECTOR4 light{0.3f, 0.4f, -0.5f, 0.0f};
  fs::path dir = fs::temp_directory_path() / ("skinned_bench_" + std::to_string(getpid()));
  bool ok = false;

  Scene() {
    // The game opens its files by bare name.
    fs::create_directories(dir);
    fs::current_path(dir);
    if (!skinned::CopyShaders(dir)) return;
    skinned::ModelSpec spec;
    spec.bones = 40;
    spec.rings = 51;
    spec.sides = 30;  // 2 x 30 x 50 = 3,000 faces
    spec.influences = 3;
    spec.height = 4.0f;
    skinned::WriteCharacter("chara.x", spec);

    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
      return;
    hlsl.SetSkinningMethod(SKIN_INDEXED_HLSL);
    software.SetSkinningMethod(SKIN_SOFTWARE);
    if (hlsl.Load(device, "chara.x", "Skinned.fx", "skin.vsh") != 1) return;
    if (software.Load(device, "chara.x", "Skinned.fx", "skin.vsh") != 1) return;
    CSkinMesh* meshes[2] = {&hlsl, &software};
    for (int m = 0; m < 2; ++m) {
      for (int c = 0; c < 2; ++c) {
        CAnimModel& model = models[m][c];
        if (!model.SetSkinMesh(meshes[m])) return;
        model.SetAnimation(0, 0);
        model.m_pAnimController->SetTrackEnable(0, TRUE);
        D3DXMatrixTranslation(&model.m_matWorld, c ? 1.5f : -1.5f, -2.0f, 0.0f);
      }
    }
    const D3DXVECTOR3 eye(0, 0, -9.0f), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 0.1f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &proj);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    l.Direction = D3DVECTOR{0, -1, 0};
    device->SetLight(0, &l);
    device->LightEnable(0, TRUE);
    ok = true;
  }
  ~Scene() {
    for (auto& pair : models)
      for (CAnimModel& m : pair) m.ReleaseController();
    hlsl.ReleaseAll();
    software.ReleaseAll();
    if (device) device->Release();
    if (d3d) d3d->Release();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir, ec);
  }

  // One frame of the draw pass for the characters of mesh m.
  void Frame(int m, bool draw) {
    if (draw) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      device->BeginScene();
    }
    for (CAnimModel& model : models[m]) {
      model.m_pAnimController->ResetTime();
      model.m_pAnimController->AdvanceTime(0.02, nullptr);
      model.UpdateFrames();
      model.StoreOldMatrix();
      if (draw) model.Render(device, &model.m_matWorld, &view, &proj, &light);
    }
    if (draw) {
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
      glFinish();
    }
  }
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void SkinnedCharacters(benchmark::State& state) {
  static Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no OpenGL device, or the character did not load");
    return;
  }
  std::vector<double> update, hlsl, software;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    scene.Frame(0, false);
    update.push_back(Ms(std::chrono::steady_clock::now() - t));
    t = std::chrono::steady_clock::now();
    scene.Frame(0, true);
    hlsl.push_back(Ms(std::chrono::steady_clock::now() - t));
    t = std::chrono::steady_clock::now();
    scene.Frame(1, true);
    software.push_back(Ms(std::chrono::steady_clock::now() - t));
  }
  const double u = Median(update), h = Median(hlsl), s = Median(software);
  state.counters["update_ms"] = u;
  state.counters["hlsl_ms"] = h;
  state.counters["software_ms"] = s;
  state.counters["hlsl_per_software"] = s > 0 ? h / s : 0;  // target: 0.25 at most
  state.counters["hlsl_per_update"] = u > 0 ? h / u : 0;    // target: 2 at most
}

}  // namespace

BENCHMARK(SkinnedCharacters)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0)->MinTime(5.0);

int main(int argc, char** argv) {
  // Headless by default; the OpenGL device for the layer.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("WINGFALL_DEVICE", "gl", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
