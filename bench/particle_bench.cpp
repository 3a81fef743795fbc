// The particle pass of one frame: the update and draw passes over 5,000
// particles on the null device.
#include <benchmark/benchmark.h>

#include <d3d9.h>

#include "common/switches.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"

namespace {

int Drift(CParticle* p) {
  p->AddCount();
  p->m_matWorld._41 += 0.001f;
  return 0;
}

void BM_ParticlePass(benchmark::State& state) {
  platform::Switches s;
  s.device = platform::DeviceKind::Null;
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
  IDirect3DDevice9* pDevice = nullptr;
  if (!pD3D || pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice) != D3D_OK) {
    state.SkipWithError("no null device");
    return;
  }
  g_Direct3D.m_pDevice = pDevice;

  const int nParticles = static_cast<int>(state.range(0));
  CParticleList list;
  CParticle emitter;
  for (int i = 0; i < nParticles; i++) {
    CParticle* p = list.CreateBeforeEqual(1);
    p->SetRectXY(1.0f, 1.0f, 0xFFFFFFFF);
    p->SetBlend(i % 3 == 0 ? PBLEND_ADD : PBLEND_ALPHA);
    p->SetBillboard(i % 2);
    p->m_pfnUpdate = Drift;
  }
  for (auto _ : state) {
    emitter.UpdateList(&list, PGROUP_MAIN);
    emitter.DrawList(&list, PGROUP_MAIN);
    pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["particles"] = nParticles;

  g_Direct3D.m_pDevice = nullptr;
  pDevice->Release();
  pD3D->Release();
  platform::SetSwitchesForTest(platform::Switches());
}
BENCHMARK(BM_ParticlePass)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
