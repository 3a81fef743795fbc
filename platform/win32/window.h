// What the device backends need of a window: the SDL window behind an HWND
// and the size of its client area.
#pragma once

#include <windows.h>

struct SDL_Window;

namespace platform {

// The SDL window that shows the client area of `hWnd`; null for a handle
// that is not a live window, or when no display could be opened (the
// window then exists without an SDL window).
SDL_Window* SdlWindowOf(HWND hWnd);
// The live window that `window` belongs to, or null.
HWND WindowOfSdl(SDL_Window* window);
// The size of the client area of `hWnd`; false for a handle that is not a
// live window.
bool ClientSize(HWND hWnd, int* width, int* height);

// SDL's subsystems, started on first need; false when they cannot start
// (for video: no display).
bool EnsureSdlEvents();
bool EnsureSdlVideo();

}  // namespace platform
