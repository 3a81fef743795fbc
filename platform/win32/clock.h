// The simulated clock (WINGFALL_SIM_CLOCK): timeGetTime and GetTickCount
// read it and only Sleep advances it, so pacing runs without sleeping.
#pragma once

#include <cstdint>

namespace platform {

// Whether timeGetTime reads the simulated clock (the switch, read when the
// clock is first used, or a test's SetSimulatedClock).
bool SimulatedClockOn();
std::uint32_t SimulatedClock();

// Test hooks: switch the simulated clock on at `ms`, or move it on.
void SetSimulatedClock(std::uint32_t ms);
void AdvanceSimulatedClock(std::uint32_t ms);
// Back to what the switches say, read anew on next use.
void ResetClockForTest();

}  // namespace platform
