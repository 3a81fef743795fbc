#include "common/leakcheck.h"

#include <dlfcn.h>

#include <initializer_list>

namespace platform {

void KeepGlDriverLoaded() {
#ifdef WINGFALL_DRI_DRIVER
  static bool kept = false;
  if (kept) return;
  kept = true;
  // Mesa's DRI drivers are one file under several names, so the one path
  // keeps whichever the context loads. What cannot be loaded is not kept:
  // no harm done.
  for (const char* name : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", WINGFALL_DRI_DRIVER}) {
    dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
#endif
}

}  // namespace platform
