// What every fuzz target shares: the game's null device and its silent
// sound manager, opened once per process as WinMain opens them, and the
// scratch directory where a target writes each input as the file the
// loader under test reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <d3d9.h>

namespace fuzz {

// The window, g_Direct3D on the null device (counting its calls, not
// recording them) with its default states and fonts, the texture tables and g_Sound with no audio device, made on the
// first call; a scratch directory (in /dev/shm, else /tmp) is current from
// then on and removed at exit. The device.
IDirect3DDevice9* OpenGame();

// Forgets what the game's fonts were asked to draw. The fonts keep their
// latest draws for tests to read, and an input that leaves more allocated
// than it found costs a leak check of the whole heap.
void ForgetTextDraws();

// Writes the input to `name` in the scratch directory, replacing what an
// earlier input left there; the name to hand to the loader.
const char* WriteInput(const std::uint8_t* data, std::size_t size, const char* name);

// The input as a zero-terminated string (zeros inside it end it early, as
// they would for the game).
std::string AsText(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
