// The program's entry: start SDL's events, hand the command line to the
// game's WinMain as Windows would, and shut SDL down after it. Video starts
// later, with the first window, so that a run answering the start question
// with "cancel" needs no display.
#include <SDL.h>

#include <cstdio>
#include <string>

#include <windows.h>

#include "common/leakcheck.h"
#include "d3d9/null/null_backend.h"

namespace {

// The arguments after the program name, quoted where they hold spaces, as
// Windows passes lpCmdLine.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    const std::string arg = argv[i];
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
      line += '"';
      for (char c : arg) {
        if (c == '"') line += '\\';
        line += c;
      }
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepGlDriverLoaded();
  // Only tests inside their own process read what a null device records.
  platform::d3d9::SetNullRecording(false);
  SDL_SetMainReady();
  // Without events the game still runs; closing the window is then all
  // that is lost.
  if (SDL_Init(SDL_INIT_EVENTS) != 0) std::fprintf(stderr, "SDL: %s\n", SDL_GetError());

  std::string line = CommandLine(argc, argv);
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);

  SDL_Quit();
  return result;
}
