// The message queue as the game's loop uses it: closing the window, the
// end-frame switch, and what PeekMessageA leaves in the queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/switches.h"
#include "win32/frame.h"
#include "win32/window.h"

namespace {

std::vector<UINT> g_handled;

// The game's window procedure, recording what reaches it.
LRESULT CALLBACK GameLikeProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_handled.push_back(message);
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_USER:
      return static_cast<LRESULT>(wParam + 1);
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

bool Handled(UINT message) {
  for (UINT m : g_handled) {
    if (m == message) return true;
  }
  return false;
}

class Win32Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSwitchesForTest(platform::Switches());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = GameLikeProc;
    wc.lpszClassName = "win32_message_test";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "win32_message_test", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWDEFAULT);
    platform::ResetMessagesForTest();
    g_handled.clear();
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    UnregisterClassA("win32_message_test", nullptr);
    platform::ResetMessagesForTest();
    platform::SetSwitchesForTest(platform::Switches());
  }

  // The game's main loop: one message per pass, a frame when none waits.
  // Returns the exit code; `frame` runs once per frame and may stop the loop
  // by returning false. `limit` bounds the passes so a fault cannot hang.
  int RunLikeTheGame(const std::function<bool()>& frame, int limit = 10000) {
    MSG msg = {};
    for (int pass = 0; pass < limit; ++pass) {
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (!frame()) return -1;
    }
    ADD_FAILURE() << "the loop did not end";
    return -2;
  }

  void PushClose(Uint32 type) {
    SDL_Event e = {};
    e.type = type;
    if (type == SDL_WINDOWEVENT) {
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      e.window.windowID = SDL_GetWindowID(platform::SdlWindowOf(window_));
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  HWND window_ = nullptr;
};

// The window's close box, SDL's quit (last window, or a signal), and both
// together: one WM_CLOSE each time.
class Win32Close : public Win32Messages, public ::testing::WithParamInterface<std::vector<Uint32>> {};

TEST_P(Win32Close, ClosingTheWindowEndsTheLoopThroughDestroyAndQuit) {
  ASSERT_NE(platform::SdlWindowOf(window_), nullptr);
  int frames = 0;
  const int code = RunLikeTheGame([&] {
    if (++frames == 3) {
      for (Uint32 type : GetParam()) PushClose(type);
    }
    return true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(window_));
}

INSTANTIATE_TEST_SUITE_P(Events, Win32Close,
                         ::testing::Values(std::vector<Uint32>{SDL_WINDOWEVENT},
                                           std::vector<Uint32>{SDL_QUIT},
                                           std::vector<Uint32>{SDL_WINDOWEVENT, SDL_QUIT}),
                         [](const ::testing::TestParamInfo<std::vector<Uint32>>& info) {
                           return info.param.size() == 2      ? std::string("CloseBoxAndQuit")
                                  : info.param[0] == SDL_QUIT ? std::string("Quit")
                                                              : std::string("CloseBox");
                         });

TEST_F(Win32Messages, EndFrameSwitchClosesTheWindowAfterThatFrame) {
  platform::Switches s;
  s.endFrame = 5;
  platform::SetSwitchesForTest(s);
  std::vector<std::uint32_t> numbers;
  const int code = RunLikeTheGame([&] {
    numbers.push_back(platform::FrameNumber());
    return true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(Handled(WM_CLOSE));
  EXPECT_TRUE(Handled(WM_DESTROY));
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(Win32Messages, PeekWithNoRemoveLeavesTheMessageQueued) {
  ASSERT_TRUE(PostMessageA(window_, WM_USER, 7, 8));
  MSG msg = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.hwnd, window_);
  }
  EXPECT_EQ(platform::FrameNumber(), 0u);  // a waiting message is no frame
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(msg.lParam, 8);
  EXPECT_EQ(DispatchMessageA(&msg), 8);  // the procedure's result
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(platform::FrameNumber(), 1u);
}

TEST_F(Win32Messages, FiltersSelectByWindowAndRange) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);  // a thread message
  PostMessageA(window_, WM_USER, 0, 0);
  MSG msg = {};
  ASSERT_TRUE(PeekMessageA(&msg, window_, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(Win32Messages, QuitComesAfterPostedMessagesWithItsExitCode) {
  PostQuitMessage(3);
  PostMessageA(window_, WM_USER, 1, 0);
  MSG msg = {};
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // quit is delivered once
  EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
}

TEST_F(Win32Messages, SendMessageCallsTheProcedureAtOnce) {
  EXPECT_EQ(SendMessageA(window_, WM_USER, 41, 0), 42);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER}));
  MSG msg = {};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Win32Messages, DestroyedWindowTakesItsMessagesAlong) {
  PostMessageA(window_, WM_USER, 0, 0);
  DestroyWindow(window_);
  MSG msg = {};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));  // posted by WM_DESTROY
}

}  // namespace
