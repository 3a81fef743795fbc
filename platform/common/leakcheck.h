// Sanitizer builds only. Mesa's libraries (the EGL and GLX vendor libraries
// that libglvnd loads, and the DRI driver) are unloaded with the last OpenGL
// context, and their own allocations, whose only roots were in their data,
// then show up at exit as leaks of an unknown module, which no suppression
// can name. Loading them once more, never to be unloaded, keeps those roots
// for the leak check. Does nothing in other builds.
#pragma once

namespace platform {

void KeepGlDriverLoaded();

}  // namespace platform
