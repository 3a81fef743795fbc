// The C runtime's generator as Windows has it (MSVC): a linear congruential
// generator with seed 1 and 15-bit results. These definitions replace the C
// library's rand and srand for the whole program, since the layer is a
// static library linked before the C library. The seed is per thread, as in
// the Windows runtime, which also keeps threads of other libraries from
// drawing numbers out of the game's sequence.
#include <statedigest.h>

#include <cstdlib>

namespace {

thread_local unsigned int g_seed = 1;

}  // namespace

extern "C" int rand(void) noexcept {
  g_seed = g_seed * 214013u + 2531011u;
  return static_cast<int>((g_seed >> 16) & 0x7FFFu);
}

extern "C" void srand(unsigned int seed) noexcept { g_seed = seed; }

DWORD StateDigestRandState(void) { return g_seed; }
