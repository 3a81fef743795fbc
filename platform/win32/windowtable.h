// Between the window table (window.cpp) and the message queue (message.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

union SDL_Event;

namespace platform {

bool IsLiveWindow(HWND hWnd);
// Calls the window procedure of a live window; 0 for any other handle.
LRESULT CallWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The live window whose SDL window has this id, or null.
HWND WindowOfSdlId(std::uint32_t id);
// Live windows in the order they were created.
std::vector<HWND> LiveWindows();
// Keeps the window rectangles in step with what the user or the window
// manager did to an SDL window (moves, resizes).
void NoteSdlWindowEvent(const SDL_Event& event);

// A destroyed window's messages leave the queue with it.
void DropMessagesFor(HWND hWnd);

// Window-handle errors of user32.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindWndClass = 1407;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassDoesNotExist = 1411;

}  // namespace platform
