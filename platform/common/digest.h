// The layer's side of the state-digest switch (public part: statedigest.h).
#pragma once

namespace platform {

// Notes a name that resolved to nothing (see ResolvePath): "<frame> missing
// <path>", the path relative to the directory the program started in.
void NoteMissingName(const char* windowsName);

}  // namespace platform
