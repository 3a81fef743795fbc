// The frame count of the game's loop as the layer sees it: the game runs one
// frame each time PeekMessageA finds the queue empty.
#pragma once

#include <cstdint>

namespace platform {

// The number of the frame being run: 1 during the first frame, 0 before it.
std::uint32_t FrameNumber();

// Tests start from a clean queue: no messages, no pending quit, frame 0 and
// the end-frame switch not yet fired.
void ResetMessagesForTest();

}  // namespace platform
