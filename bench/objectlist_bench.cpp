// List churn of one frame: 10,000 elements made the way the spawners make
// them, then removed by the walking convention.
#include <benchmark/benchmark.h>

#include "objects/cparticle.h"

namespace {

void BM_CreateAndDelete(benchmark::State& state) {
  const int nElements = static_cast<int>(state.range(0));
  CParticleList list;
  for (auto _ : state) {
    for (int i = 0; i < nElements; i++) benchmark::DoNotOptimize(list.CreateBeforeEqual(1));
    CParticle* p = list.m_pHead->m_pNext;
    while (p->m_uKey != OBJLIST_TAIL_KEY) {
      CParticle* pNext = p->m_pNext;
      list.Delete(p);
      p = pNext;
    }
  }
  state.counters["elements"] = nElements;
}
BENCHMARK(BM_CreateAndDelete)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
