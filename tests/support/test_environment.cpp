// Linked into every test program: SDL drivers that need no display and no
// sound card unless the caller chose others, so that a test program runs as
// it is (ctest sets the same), and the GL driver kept loaded for the leak
// check of sanitizer builds.
#include <stdlib.h>

#include "common/leakcheck.h"

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::KeepGlDriverLoaded();
  }
} g_TestEnvironment;

}  // namespace
