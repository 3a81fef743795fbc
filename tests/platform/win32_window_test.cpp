// Windows: creation as the game does it, the Windows size model and what
// the SDL window behind an HWND shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/switches.h"
#include "common/text.h"
#include "win32/frame.h"
#include "win32/window.h"

namespace {

struct Seen {
  UINT message;
  bool visible;         // the SDL window was shown at that moment
  LPVOID createParams;  // from WM_CREATE's CREATESTRUCT
};
std::vector<Seen> g_seen;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen s = {message, false, nullptr};
  if (SDL_Window* w = platform::SdlWindowOf(hWnd))
    s.visible = (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
  if (message == WM_CREATE) s.createParams = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
  g_seen.push_back(s);
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK RefusingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSwitchesForTest(platform::Switches());
    platform::ResetMessagesForTest();
    g_seen.clear();
    Register("win32_window_test", RecordingProc);
  }
  void TearDown() override {
    for (HWND h : windows_) {
      if (IsWindow(h)) DestroyWindow(h);
    }
    for (const std::string& c : classes_) UnregisterClassA(c.c_str(), nullptr);
    platform::ResetMessagesForTest();
    platform::SetSwitchesForTest(platform::Switches());
  }

  void Register(const char* name, WNDPROC proc) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassA(&wc), 0);
    classes_.push_back(name);
  }

  // The game's window: a first size guess from the frame metrics, then the
  // client area fitted to 800 x 600 from the rectangles Windows reports.
  HWND CreateLikeTheGame(DWORD style, LPCSTR caption = "caption", LPVOID param = nullptr) {
    HWND h = CreateWindowExA(0, "WIN32_WINDOW_TEST", caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                             800 + GetSystemMetrics(SM_CXFRAME) * 2,
                             600 + GetSystemMetrics(SM_CYFRAME) * 2 + GetSystemMetrics(SM_CYCAPTION), nullptr,
                             nullptr, GetModuleHandleA(nullptr), param);
    windows_.push_back(h);
    RECT rcWnd, rcCli;
    GetWindowRect(h, &rcWnd);
    GetClientRect(h, &rcCli);
    MoveWindow(h, rcWnd.left, rcWnd.top, (rcWnd.right - rcWnd.left) + 800 - (rcCli.right - rcCli.left),
               (rcWnd.bottom - rcWnd.top) + 600 - (rcCli.bottom - rcCli.top), TRUE);
    return h;
  }

  std::vector<HWND> windows_;
  std::vector<std::string> classes_;
};

TEST_F(Win32Window, GameSequenceGivesAn800x600ClientAreaInBothStyles) {
  const int frameX = GetSystemMetrics(SM_CXFRAME);
  const int frameY = GetSystemMetrics(SM_CYFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  ASSERT_GT(frameX, 0);
  ASSERT_GT(caption, 0);
  struct {
    DWORD style;
    int outerWidth, outerHeight;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 800 + 2 * frameX, 600 + 2 * frameY + caption},
      {WS_POPUP, 800, 600},
  };
  for (const auto& c : cases) {
    HWND h = CreateLikeTheGame(c.style);
    ASSERT_NE(h, nullptr);
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(h, &client));
    ASSERT_TRUE(GetWindowRect(h, &outer));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(outer.right - outer.left, c.outerWidth);
    EXPECT_EQ(outer.bottom - outer.top, c.outerHeight);
    int w = 0, hgt = 0;
    ASSERT_TRUE(platform::ClientSize(h, &w, &hgt));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(hgt, 600);
    SDL_Window* sdl = platform::SdlWindowOf(h);
    ASSERT_NE(sdl, nullptr);
    SDL_GetWindowSize(sdl, &w, &hgt);
    EXPECT_EQ(w, 800);  // the SDL window is the client area
    EXPECT_EQ(hgt, 600);
    EXPECT_EQ(platform::WindowOfSdl(sdl), h);
  }
}

TEST_F(Win32Window, PopupWithDefaultPositionSitsAtTheScreenOrigin) {
  HWND h = CreateLikeTheGame(WS_POPUP);
  RECT outer;
  GetWindowRect(h, &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
}

TEST_F(Win32Window, WmCreateArrivesDuringCreationAndTheWindowStaysHiddenUntilShown) {
  int marker = 0;
  HWND h = CreateLikeTheGame(WS_OVERLAPPEDWINDOW, "caption", &marker);
  ASSERT_NE(h, nullptr);
  bool sawCreate = false;
  for (const Seen& s : g_seen) {
    if (s.message != WM_CREATE) continue;
    sawCreate = true;
    EXPECT_EQ(s.createParams, &marker);
    EXPECT_FALSE(s.visible);
  }
  EXPECT_TRUE(sawCreate);
  SDL_Window* sdl = platform::SdlWindowOf(h);
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN, 0u);
  EXPECT_FALSE(ShowWindow(h, SW_SHOWDEFAULT));  // it was hidden
  EXPECT_TRUE(UpdateWindow(h));
  EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN, 0u);
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(Win32Window, CreateRefusedByWmCreateGivesNoWindow) {
  Register("win32_refusing", RefusingProc);
  HWND h =
      CreateWindowExA(0, "win32_refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(
      CreateWindowExA(0, "no such class", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
      nullptr);
}

TEST_F(Win32Window, CaptionIsShownInUtf8) {
  const std::string caption = platform::Utf8ToCp932("Crimson Wingfall  -Version 1.0- ウィンドウ");
  HWND h = CreateLikeTheGame(WS_OVERLAPPEDWINDOW, caption.c_str());
  SDL_Window* sdl = platform::SdlWindowOf(h);
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Crimson Wingfall  -Version 1.0- ウィンドウ");
  const std::string other = platform::Utf8ToCp932("エラー");
  ASSERT_TRUE(SetWindowTextA(h, other.c_str()));
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "エラー");
}

TEST_F(Win32Window, SdlWindowIsMadeForOpenGlOnlyWithTheGlDevice) {
  for (platform::DeviceKind kind : {platform::DeviceKind::Null, platform::DeviceKind::OpenGL}) {
    platform::Switches s;
    s.device = kind;
    platform::SetSwitchesForTest(s);
    SDL_Window* sdl = platform::SdlWindowOf(CreateLikeTheGame(WS_POPUP));
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0, kind == platform::DeviceKind::OpenGL);
  }
}

TEST_F(Win32Window, DestroyedWindowSendsWmDestroyAndIsGone) {
  HWND h = CreateLikeTheGame(WS_OVERLAPPEDWINDOW);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(h));
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front().message, static_cast<UINT>(WM_DESTROY));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(platform::SdlWindowOf(h), nullptr);
  RECT r;
  EXPECT_FALSE(GetWindowRect(h, &r));
  EXPECT_FALSE(MoveWindow(h, 0, 0, 10, 10, TRUE));
  EXPECT_FALSE(DestroyWindow(h));
  // The game shows a dialog that never exists: that must do nothing.
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOWNORMAL));
}

TEST_F(Win32Window, CursorPositionIsInScreenCoordinates) {
  CreateLikeTheGame(WS_OVERLAPPEDWINDOW);
  ASSERT_TRUE(SetCursorPos(400, 300));
  POINT p = {0, 0};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 300);
}

TEST_F(Win32Window, PredefinedIconsCursorsAndStockObjectsExist) {
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), "APPICON"), nullptr);  // no resources
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_NE(GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(GetStockObject(9), nullptr);
}

}  // namespace
