// System metrics, icons and cursors, stock objects and rectangles.
#include <SDL.h>

#include <cstring>

#include "win32/window.h"

namespace platform {
namespace {

// Frame sizes of the classic Windows look; the window model adds them to
// the client area, so only their sum with the client size is ever seen.
constexpr int kFrame = 4;
constexpr int kCaption = 19;

// Screen coordinates need a desktop; without one a common size stands in.
bool DesktopSize(int* width, int* height) {
  SDL_DisplayMode mode;
  if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

// Drivers without a real pointer (offscreen, dummy) keep the cursor here.
POINT g_cursor = {0, 0};

bool RealPointer() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

int g_cursorCount = 0;  // ShowCursor's display counter: shown while >= 0

// Distinct handles for the predefined icons, cursors and stock objects.
char g_icons[8];
char g_cursors[8];
char g_stockObjects[DC_PEN + 1];

}  // namespace
}  // namespace platform

int WINAPI GetSystemMetrics(int nIndex) {
  int width = 1024, height = 768;
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      platform::DesktopSize(&width, &height);
      return width;
    case SM_CYSCREEN:
      platform::DesktopSize(&width, &height);
      return height;
    case SM_CYFULLSCREEN:
      platform::DesktopSize(&width, &height);
      return height - platform::kCaption;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return platform::kFrame;
    case SM_CYCAPTION:
    case SM_CYMENU:
      return platform::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    case SM_CMONITORS:
      return 1;
    default:
      return 0;
  }
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  // Only the system's icons exist: the executable has no resources.
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(lpIconName);
  if (hInstance == nullptr && IS_INTRESOURCE(lpIconName) && id >= 32512 && id <= 32517) {
    return reinterpret_cast<HICON>(&platform::g_icons[id - 32512]);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(lpCursorName);
  if (hInstance == nullptr && IS_INTRESOURCE(lpCursorName)) {
    if (id >= 32512 && id <= 32516) return reinterpret_cast<HCURSOR>(&platform::g_cursors[id - 32512]);
    if (id == 32646 || id == 32648 || id == 32649) {
      return reinterpret_cast<HCURSOR>(&platform::g_cursors[5 + (id == 32648) + 2 * (id == 32649)]);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < WHITE_BRUSH || i > DC_PEN || i == 9) return nullptr;
  return &platform::g_stockObjects[i];
}

int WINAPI ShowCursor(BOOL bShow) {
  platform::g_cursorCount += bShow ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(platform::g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return platform::g_cursorCount;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::RealPointer()) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    platform::g_cursor = {x, y};
  }
  *lpPoint = platform::g_cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  platform::g_cursor = {X, Y};
  if (!platform::RealPointer()) return TRUE;
  if (SDL_WarpMouseGlobal(X, Y) == 0) return TRUE;
  // No global warp (Wayland, for one): warp within the focused window.
  if (SDL_Window* focus = SDL_GetMouseFocus()) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(focus, &x, &y);
    SDL_WarpMouseInWindow(focus, X - x, Y - y);
  }
  return TRUE;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  lprc->left = xLeft;
  lprc->top = yTop;
  lprc->right = xRight;
  lprc->bottom = yBottom;
  return TRUE;
}
