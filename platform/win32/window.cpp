// Window classes and windows over SDL. A window keeps the Windows model of
// its outer rectangle (frame and caption around the client area, in screen
// coordinates); the SDL window is the client area alone, since the window
// manager draws its own frame.
#include "win32/window.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/switches.h"
#include "common/text.h"
#include "win32/windowtable.h"

namespace platform {
namespace {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
};

struct Window {
  HWND handle = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT outer = {0, 0, 0, 0};
  SDL_Window* sdl = nullptr;
  bool destroying = false;
};

// Frame and caption thicknesses around the client area.
struct Border {
  int left, top, right, bottom;
};

// Plain tables, no SDL calls from destructors: the game's globals outlive
// main, and SDL is shut down by then.
std::map<std::string, WindowClass>& Classes() {
  static std::map<std::string, WindowClass> classes;
  return classes;
}

std::map<HWND, std::unique_ptr<Window>>& Windows() {
  static std::map<HWND, std::unique_ptr<Window>> windows;
  return windows;
}

ATOM g_nextAtom = 0xC000;               // where Windows numbers registered classes
std::uintptr_t g_nextHandle = 0x10010;  // never reused, so a stale handle stays dead
HWND g_focus = nullptr;

std::string ClassKey(LPCSTR name) {
  if (IS_INTRESOURCE(name))
    return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

WindowClass* FindClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  auto& classes = Classes();
  if (IS_INTRESOURCE(name)) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, cls] : classes) {
      if (cls.atom == atom) return &cls;
    }
    return nullptr;
  }
  auto it = classes.find(ClassKey(name));
  return it == classes.end() ? nullptr : &it->second;
}

Window* Find(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  auto& windows = Windows();
  auto it = windows.find(hWnd);
  return it == windows.end() ? nullptr : it->second.get();
}

Border BorderOf(DWORD style) {
  int x = 0, y = 0;
  if (style & WS_THICKFRAME) {
    x = GetSystemMetrics(SM_CXFRAME);
    y = GetSystemMetrics(SM_CYFRAME);
  } else if (style & WS_DLGFRAME) {
    x = GetSystemMetrics(SM_CXDLGFRAME);
    y = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    x = GetSystemMetrics(SM_CXBORDER);
    y = GetSystemMetrics(SM_CYBORDER);
  }
  const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return {x, y + caption, x, y};
}

int ClientWidth(const Window& w) {
  const Border b = BorderOf(w.style);
  return std::max(0, (w.outer.right - w.outer.left) - b.left - b.right);
}

int ClientHeight(const Window& w) {
  const Border b = BorderOf(w.style);
  return std::max(0, (w.outer.bottom - w.outer.top) - b.top - b.bottom);
}

// Puts the SDL window where the model's client area is.
void PlaceSdlWindow(const Window& w) {
  if (w.sdl == nullptr) return;
  const Border b = BorderOf(w.style);
  SDL_SetWindowPosition(w.sdl, w.outer.left + b.left, w.outer.top + b.top);
  SDL_SetWindowSize(w.sdl, std::max(1, ClientWidth(w)), std::max(1, ClientHeight(w)));
}

}  // namespace

// ---------------------------------------------------------------- SDL start

bool EnsureSdlEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL events: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

namespace {

// Whoever runs the program chose the video driver (SDL_VIDEODRIVER, or the
// hint in a test): offscreen and dummy are then wanted.
bool VideoDriverAsked() {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return hint != nullptr && *hint != '\0';
}

bool EnvironmentHas(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// The drivers that show something, where there is something to show on:
// SDL would otherwise fall back to ones that show nothing, and its Wayland
// probe writes to standard error when there is no Wayland session.
std::string DisplayDrivers() {
  std::string drivers;
  if (EnvironmentHas("DISPLAY")) drivers += "x11,";
  if (EnvironmentHas("WAYLAND_DISPLAY")) drivers += "wayland,";
  return drivers + "KMSDRM";  // a console without a window system
}

[[noreturn]] void NoDisplay() {
  std::fprintf(stderr,
               "No display found: set DISPLAY or WAYLAND_DISPLAY to the screen to play on "
               "(SDL_VIDEODRIVER=offscreen runs without one).\n");
  SDL_Quit();
  std::exit(1);
}

}  // namespace

bool EnsureSdlVideo() {
  static bool failed = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (failed) return false;
  // Without a display a player would only get an invisible window: the
  // program says so and stops instead.
  const bool asked = VideoDriverAsked();
  if (!asked) SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayDrivers().c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!asked) NoDisplay();
    // The driver asked for cannot start: windows then still exist, without
    // anything on screen.
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    failed = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- for the layer

SDL_Window* SdlWindowOf(HWND hWnd) {
  const Window* w = Find(hWnd);
  return w == nullptr ? nullptr : w->sdl;
}

HWND WindowOfSdl(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  for (auto& [handle, w] : Windows()) {
    if (w->sdl == window) return handle;
  }
  return nullptr;
}

bool ClientSize(HWND hWnd, int* width, int* height) {
  const Window* w = Find(hWnd);
  if (w == nullptr) return false;
  if (width) *width = ClientWidth(*w);
  if (height) *height = ClientHeight(*w);
  return true;
}

bool IsLiveWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

LRESULT CallWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const Window* w = Find(hWnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(hWnd, message, wParam, lParam);
}

HWND WindowOfSdlId(std::uint32_t id) {
  for (auto& [handle, w] : Windows()) {
    if (w->sdl != nullptr && SDL_GetWindowID(w->sdl) == id) return handle;
  }
  return nullptr;
}

std::vector<HWND> LiveWindows() {
  std::vector<HWND> out;
  for (auto& [handle, w] : Windows()) {
    if (!w->destroying) out.push_back(handle);
  }
  return out;  // handles grow with creation, so the map's order is creation order
}

void NoteSdlWindowEvent(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return;
  Window* w = Find(WindowOfSdlId(event.window.windowID));
  if (w == nullptr) return;
  const Border b = BorderOf(w->style);
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED: {
      const LONG width = w->outer.right - w->outer.left;
      const LONG height = w->outer.bottom - w->outer.top;
      w->outer.left = event.window.data1 - b.left;
      w->outer.top = event.window.data2 - b.top;
      w->outer.right = w->outer.left + width;
      w->outer.bottom = w->outer.top + height;
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      w->outer.right = w->outer.left + b.left + event.window.data1 + b.right;
      w->outer.bottom = w->outer.top + b.top + event.window.data2 + b.bottom;
      break;
    default:
      break;
  }
}

}  // namespace platform

using platform::Find;
using platform::Window;

// ---------------------------------------------------------------- classes

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(lpWndClass->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& classes = platform::Classes();
  const std::string key = platform::ClassKey(lpWndClass->lpszClassName);
  if (classes.count(key) != 0) {
    SetLastError(platform::kErrorClassAlreadyExists);
    return 0;
  }
  platform::WindowClass cls;
  cls.name = lpWndClass->lpszClassName;
  cls.atom = platform::g_nextAtom++;
  cls.style = lpWndClass->style;
  cls.proc = lpWndClass->lpfnWndProc;
  cls.instance = lpWndClass->hInstance;
  classes[key] = cls;
  return cls.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE /*hInstance*/) {
  platform::WindowClass* cls = platform::FindClass(lpClassName);
  if (cls == nullptr) {
    SetLastError(platform::kErrorClassDoesNotExist);
    return FALSE;
  }
  platform::Classes().erase(platform::ClassKey(cls->name.c_str()));
  return TRUE;
}

// ---------------------------------------------------------------- windows

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  const platform::WindowClass* cls = platform::FindClass(lpClassName);
  if (cls == nullptr) {
    SetLastError(platform::kErrorCannotFindWndClass);
    return nullptr;
  }
  // Top-level overlapped windows always have a caption.
  if ((dwStyle & (WS_POPUP | WS_CHILD)) == 0) dwStyle |= WS_CAPTION | WS_CLIPSIBLINGS;

  const bool overlapped = (dwStyle & (WS_POPUP | WS_CHILD)) == 0;
  // CW_USEDEFAULT means a default only for overlapped windows; elsewhere 0.
  if (nWidth == CW_USEDEFAULT) {
    nWidth = overlapped ? 640 : 0;
    nHeight = overlapped ? 480 : 0;
  }
  if (X == CW_USEDEFAULT) {
    if (overlapped) {
      X = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - nWidth) / 2);
      Y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - nHeight) / 2);
    } else {
      X = Y = 0;
    }
  }

  auto window = std::make_unique<Window>();
  Window& w = *window;
  w.handle = reinterpret_cast<HWND>(platform::g_nextHandle);
  platform::g_nextHandle += 4;
  w.proc = cls->proc;
  w.style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
  w.exStyle = dwExStyle;
  w.outer = {X, Y, X + nWidth, Y + nHeight};

  if (platform::EnsureSdlVideo()) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((dwStyle & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (dwStyle & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (platform::GetSwitches().device == platform::DeviceKind::OpenGL) flags |= SDL_WINDOW_OPENGL;
    const platform::Border b = platform::BorderOf(w.style);
    const std::string title = platform::Cp932ToUtf8(lpWindowName);
    w.sdl = SDL_CreateWindow(title.c_str(), w.outer.left + b.left, w.outer.top + b.top,
                             std::max(1, platform::ClientWidth(w)), std::max(1, platform::ClientHeight(w)),
                             flags);
    if (w.sdl == nullptr) std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
  }

  const HWND hWnd = w.handle;
  platform::Windows()[hWnd] = std::move(window);

  CREATESTRUCTA cs;
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = Y;
  cs.x = X;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  const LPARAM create = reinterpret_cast<LPARAM>(&cs);
  if (!platform::CallWindowProcedure(hWnd, WM_NCCREATE, 0, create) ||
      platform::CallWindowProcedure(hWnd, WM_CREATE, 0, create) == -1) {
    DestroyWindow(hWnd);
    return nullptr;
  }
  if (!IsWindow(hWnd)) return nullptr;  // destroyed by its own WM_CREATE
  if (dwStyle & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
  return hWnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr || w->destroying) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  w->destroying = true;
  if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
  platform::CallWindowProcedure(hWnd, WM_DESTROY, 0, 0);
  platform::CallWindowProcedure(hWnd, WM_NCDESTROY, 0, 0);
  platform::DropMessagesFor(hWnd);
  w = Find(hWnd);
  if (w != nullptr && w->sdl != nullptr && SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyWindow(w->sdl);
  platform::Windows().erase(hWnd);
  if (platform::g_focus == hWnd) platform::g_focus = nullptr;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  const Window* w = Find(hWnd);
  return w != nullptr && !w->destroying;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    default:
      return 0;
  }
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (nCmdShow == SW_HIDE) {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
    return wasVisible;
  }
  w->style |= WS_VISIBLE;
  if (w->sdl != nullptr) {
    SDL_ShowWindow(w->sdl);
    switch (nCmdShow) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE:
      case SW_FORCEMINIMIZE:
        SDL_MinimizeWindow(w->sdl);
        break;
      case SW_SHOWMAXIMIZED:
        SDL_MaximizeWindow(w->sdl);
        break;
      case SW_RESTORE:
        SDL_RestoreWindow(w->sdl);
        break;
      case SW_SHOWNOACTIVATE:
      case SW_SHOWNA:
        break;
      default:
        SDL_RaiseWindow(w->sdl);
        break;
    }
  }
  if (nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWMINNOACTIVE) {
    platform::g_focus = hWnd;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (Find(hWnd) == nullptr) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL /*bRepaint*/) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  w->outer = {X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
  platform::PlaceSdlWindow(*w);
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  const Window* w = Find(hWnd);
  if (w == nullptr || lpRect == nullptr) {
    SetLastError(w == nullptr ? platform::kErrorInvalidWindowHandle : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpRect = w->outer;
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  const Window* w = Find(hWnd);
  if (w == nullptr || lpRect == nullptr) {
    SetLastError(w == nullptr ? platform::kErrorInvalidWindowHandle : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpRect = {0, 0, platform::ClientWidth(*w), platform::ClientHeight(*w)};
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((dwStyle & (WS_POPUP | WS_CHILD)) == 0) dwStyle |= WS_CAPTION;
  const platform::Border b = platform::BorderOf(dwStyle);
  lpRect->left -= b.left;
  lpRect->top -= b.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
  lpRect->right += b.right;
  lpRect->bottom += b.bottom;
  return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  const Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  if (w->sdl != nullptr) SDL_SetWindowTitle(w->sdl, platform::Cp932ToUtf8(lpString).c_str());
  return TRUE;
}

HWND WINAPI GetFocus(void) { return IsWindow(platform::g_focus) ? platform::g_focus : nullptr; }

HWND WINAPI SetFocus(HWND hWnd) {
  const HWND previous = GetFocus();
  if (hWnd != nullptr && !IsWindow(hWnd)) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return nullptr;
  }
  platform::g_focus = hWnd;
  if (Window* w = Find(hWnd); w != nullptr && w->sdl != nullptr && (w->style & WS_VISIBLE)) {
    SDL_RaiseWindow(w->sdl);
  }
  return previous;
}
