// The thread's message queue. SDL's events are pumped whenever the queue is
// looked at; of them only a closed window becomes a message (WM_CLOSE), since
// every message costs the game a loop pass without a frame and it reads its
// input elsewhere.
#include <SDL.h>

#include <deque>

#include "common/switches.h"
#include "win32/frame.h"
#include "win32/window.h"
#include "win32/windowtable.h"

namespace platform {
namespace {

struct Queue {
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  std::uint32_t frames = 0;
  bool endFrameFired = false;
};

Queue& Q() {
  static Queue q;
  return q;
}

MSG MakeMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hWnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = {0, 0};
  GetCursorPos(&m.pt);
  return m;
}

// The user's close, once per window until the last one is handled.
void PostClose(HWND hWnd) {
  for (const MSG& m : Q().posted) {
    if (m.hwnd == hWnd && m.message == WM_CLOSE) return;
  }
  Q().posted.push_back(MakeMessage(hWnd, WM_CLOSE, 0, 0));
}

void PumpSdl() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      // The last window was closed, or the process was asked to end.
      for (HWND hWnd : LiveWindows()) PostClose(hWnd);
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (HWND hWnd = WindowOfSdlId(e.window.windowID)) PostClose(hWnd);
      } else {
        NoteSdlWindowEvent(e);
      }
    }
  }
}

bool Matches(const MSG& m, HWND hWnd, UINT low, UINT high) {
  if (hWnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd != nullptr) return false;
  } else if (hWnd != nullptr && m.hwnd != hWnd) {
    return false;
  }
  if (low == 0 && high == 0) return true;
  return m.message >= low && m.message <= high;
}

// The next message for the filter; WM_QUIT once the posted ones are gone,
// whatever the filter.
bool Take(LPMSG out, HWND hWnd, UINT low, UINT high, bool remove) {
  PumpSdl();
  Queue& q = Q();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hWnd, low, high)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quit) {
    *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

constexpr DWORD kErrorInvalidParameter = ERROR_INVALID_PARAMETER;

}  // namespace

std::uint32_t FrameNumber() { return Q().frames; }

void ResetMessagesForTest() {
  PumpSdl();
  Q() = Queue();
}

void DropMessagesFor(HWND hWnd) {
  auto& posted = Q().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    it = it->hwnd == hWnd ? posted.erase(it) : it + 1;
  }
}

}  // namespace platform

using platform::Q;

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(platform::kErrorInvalidParameter);
    return FALSE;
  }
  platform::EnsureSdlEvents();
  // Once the frame of the end-frame switch has run, the window closes as if
  // its user had closed it, so the game ends down its usual path.
  const std::uint32_t endFrame = platform::GetSwitches().endFrame;
  if (endFrame > 0 && Q().frames >= endFrame && !Q().endFrameFired) {
    Q().endFrameFired = true;
    for (HWND w : platform::LiveWindows()) platform::PostClose(w);
  }
  if (platform::Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) return TRUE;
  // An empty queue: the game runs a frame now.
  ++Q().frames;
  return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(platform::kErrorInvalidParameter);
    return -1;
  }
  if (hWnd != nullptr && hWnd != reinterpret_cast<HWND>(-1) && !platform::IsLiveWindow(hWnd)) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return -1;
  }
  if (!platform::EnsureSdlEvents()) return -1;
  while (!platform::Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
    // Wait for SDL; the timeout only lets a message posted from elsewhere in
    // the layer be seen.
    SDL_WaitEventTimeout(nullptr, 100);
  }
  return lpMsg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI TranslateMessage(const MSG* /*lpMsg*/) {
  // No key messages are delivered, so there are no characters to make.
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  return platform::CallWindowProcedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd != nullptr && !platform::IsLiveWindow(hWnd)) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return FALSE;
  }
  Q().posted.push_back(platform::MakeMessage(hWnd, Msg, wParam, lParam));
  return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!platform::IsLiveWindow(hWnd)) {
    SetLastError(platform::kErrorInvalidWindowHandle);
    return 0;
  }
  return platform::CallWindowProcedure(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  Q().quit = true;
  Q().quitCode = nExitCode;
}
