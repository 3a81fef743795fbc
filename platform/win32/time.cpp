// Time (kernel32 and winmm) and winmm's joystick count.
#include "win32/clock.h"

#include <mmsystem.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <optional>

#include "common/switches.h"

namespace platform {
namespace {

std::optional<std::uint32_t>& Simulated() {
  static std::optional<std::uint32_t> clock;
  static bool read = false;
  if (!read) {
    read = true;
    if (GetSwitches().simulatedClock) clock = GetSwitches().simulatedClockStart;
  }
  return clock;
}

std::uint64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Milliseconds since boot, as Windows counts them.
std::uint32_t Milliseconds() {
  if (const auto& sim = Simulated()) return *sim;
  return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000ull);
}

// Performance counter ticks: 100 ns, as on current Windows.
constexpr std::int64_t kCounterFrequency = 10000000;

}  // namespace

bool SimulatedClockOn() { return Simulated().has_value(); }
std::uint32_t SimulatedClock() { return Simulated().value_or(0); }
void SetSimulatedClock(std::uint32_t ms) { Simulated() = ms; }

void AdvanceSimulatedClock(std::uint32_t ms) {
  auto& sim = Simulated();
  if (sim) *sim += ms;  // wraps as the real counter does
}

void ResetClockForTest() {
  auto& sim = Simulated();
  sim = GetSwitches().simulatedClock ? std::optional<std::uint32_t>(GetSwitches().simulatedClockStart)
                                     : std::nullopt;
}

}  // namespace platform

DWORD WINAPI timeGetTime(void) { return platform::Milliseconds(); }

DWORD WINAPI GetTickCount(void) { return platform::Milliseconds(); }

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  // Linux timers already work to the millisecond.
  return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (platform::SimulatedClockOn()) {
    platform::AdvanceSimulatedClock(dwMilliseconds);
    return;
  }
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  timespec left;
  left.tv_sec = static_cast<time_t>(dwMilliseconds / 1000);
  left.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (lpPerformanceCount == nullptr) return FALSE;
  if (platform::SimulatedClockOn()) {
    lpPerformanceCount->QuadPart =
        static_cast<LONGLONG>(platform::SimulatedClock()) * (platform::kCounterFrequency / 1000);
  } else {
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(platform::MonotonicNanoseconds() / 100);
  }
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (lpFrequency == nullptr) return FALSE;
  lpFrequency->QuadPart = platform::kCounterFrequency;
  return TRUE;
}

// The joystick driver's slots, as Windows reports them whatever is attached.
UINT WINAPI joyGetNumDevs(void) { return 16; }
