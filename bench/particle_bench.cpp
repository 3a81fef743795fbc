// The particle pass of one frame: the update and draw passes over 5,000
// particles (a third additive, half of them billboards, spread over the
// view), inside BeginScene / EndScene and presented, as a scene's main step
// runs them. On the null device, which counts the calls without recording
// them (the game's own cost and the device's checks), and on the OpenGL
// device (the whole cost, GL included); each reports the draws it was
// handed per pass, and the OpenGL one the GL draws they became.
#include <benchmark/benchmark.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <stdlib.h>

#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3d9/gl/gl_backend.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"

namespace {

int Drift(CParticle* p) {
  p->AddCount();
  p->m_matWorld._41 += 0.001f;
  return 0;
}

void ParticlePass(benchmark::State& state, platform::DeviceKind kind) {
  platform::Switches s;
  s.device = kind;
  platform::SetSwitchesForTest(s);
  IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 800;
  pp.BackBufferHeight = 600;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* pDevice = nullptr;
  if (!pD3D || pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice) != D3D_OK) {
    if (pD3D) pD3D->Release();
    state.SkipWithError("no device");
    return;
  }
  g_Direct3D.m_pDevice = pDevice;
  platform::d3d9::NullLog* log = platform::d3d9::NullLogOf(pDevice);
  if (log) log->record = false;
  platform::d3d9::GlBackend* gl = platform::d3d9::GlBackendOf(pDevice);
  // The game's default states, and a camera that sees every particle.
  pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  D3DXMATRIX view, proj;
  const D3DXVECTOR3 eye(0, 0, -50), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0472f, 4.0f / 3.0f, 1.0f, 2000.0f);
  pDevice->SetTransform(D3DTS_VIEW, &view);
  pDevice->SetTransform(D3DTS_PROJECTION, &proj);

  const int nParticles = static_cast<int>(state.range(0));
  CParticleList list;
  CParticle emitter;
  for (int i = 0; i < nParticles; i++) {
    CParticle* p = list.CreateBeforeEqual(1);
    p->SetRectXY(0.5f, 0.5f, 0xC0FFFFFF);
    p->SetBlend(i % 3 == 0 ? PBLEND_ADD : PBLEND_ALPHA);
    p->SetBillboard(i % 2);
    p->m_matWorld._41 = static_cast<float>(i % 100) * 0.6f - 30.0f;
    p->m_matWorld._42 = static_cast<float>(i / 100) * 0.45f - 22.0f;
    p->m_pfnUpdate = Drift;
  }
  const std::size_t draws = log ? log->totalDraws : 0;
  const std::size_t glDraws = gl ? gl->GlDrawCount() : 0;
  for (auto _ : state) {
    pDevice->BeginScene();
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    emitter.UpdateList(&list, PGROUP_MAIN);
    emitter.DrawList(&list, PGROUP_MAIN);
    pDevice->EndScene();
    pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["particles"] = nParticles;
  if (log) state.counters["draws"] = static_cast<double>(log->totalDraws - draws) / n;
  if (gl) state.counters["gl_draws"] = static_cast<double>(gl->GlDrawCount() - glDraws) / n;

  list.DeleteAll();
  g_Direct3D.m_pDevice = nullptr;
  pDevice->Release();
  pD3D->Release();
  platform::SetSwitchesForTest(platform::Switches());
}

void BM_ParticlePassNull(benchmark::State& state) { ParticlePass(state, platform::DeviceKind::Null); }
void BM_ParticlePassOpenGL(benchmark::State& state) { ParticlePass(state, platform::DeviceKind::OpenGL); }

BENCHMARK(BM_ParticlePassNull)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlePassOpenGL)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Headless by default.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
