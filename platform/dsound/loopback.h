// For tests: reading back what DirectSound played, when it mixes into OpenAL
// Soft's loopback device (WINGFALL_AUDIO=loopback).
#pragma once

#include <dsound.h>

#include <cstdint>
#include <vector>

namespace platform::dsound {

// Frames per second of the loopback mix.
constexpr int kLoopbackFrequency = 44100;

// Mixes the next `frames` frames of everything the DirectSound object plays
// and returns them as interleaved left, right floats (full scale 1.0).
// Playing buffers advance by those frames. Empty when the object does not
// mix into a loopback device.
std::vector<float> RenderLoopback(IDirectSound8* ds, std::uint32_t frames);

}  // namespace platform::dsound
