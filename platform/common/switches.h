// The layer's switches, read once from environment variables that share the
// prefix WINGFALL_. They let tests, benchmarks and CI run the real program
// where no person sits. The README lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class StartAnswer { Ask, Fullscreen, Window, Cancel };
enum class DeviceKind { OpenGL, Null };
enum class AudioOutput { Device, Loopback, None };

struct Switches {
  // WINGFALL_ANSWER=fullscreen|window|cancel: answer the start question
  // without showing it. While it is set no message box is shown at all:
  // their texts go to standard error and they return the default button.
  StartAnswer answer = StartAnswer::Ask;
  // WINGFALL_DEVICE=gl|null: the OpenGL device (the default) or the null
  // device, which draws nothing and records the calls.
  DeviceKind device = DeviceKind::OpenGL;
  // WINGFALL_END_FRAME=N: the window is closed, as by its user, once frame N
  // has run (0: never).
  std::uint32_t endFrame = 0;
  // WINGFALL_SIM_CLOCK=START: a simulated millisecond clock starting at
  // START; Sleep advances it instead of sleeping, so every run is the same.
  bool simulatedClock = false;
  std::uint32_t simulatedClockStart = 0;
  // WINGFALL_KEYS=FILE: the keyboard plays this script instead of reading
  // the keys (its format: dinput/keyscript.h). Held as an absolute path; a
  // file that cannot be read or a line that does not parse stops the
  // program here, naming the line.
  std::string keyScript;
  // WINGFALL_AUDIO=device|loopback|none: DirectSound plays on the default
  // audio device (silently when there is none), mixes into OpenAL Soft's
  // loopback device, which only tests render, or plays silently as without
  // a device.
  AudioOutput audio = AudioOutput::Device;
  // WINGFALL_SHOT=DIR:N[,N...]: at the Present of each frame N listed, the
  // OpenGL device writes the presented frame to DIR/frame_N.png.
  std::string shotDirectory;
  std::vector<std::uint32_t> shotFrames;
  // WINGFALL_VERBOSE=1: what the program writes to the debugger output
  // (OutputDebugStringA, the DirectX traces) goes to standard error. Without
  // it, as on Windows with no debugger attached, nobody sees it.
  bool verbose = false;
  // WINGFALL_DIGEST=FILE: the game's state, one line a frame, and every
  // name that resolved to nothing, written to FILE (statedigest.h). Held as
  // an absolute path, since the game changes its directory.
  std::string digestFile;
};

// The switches of this process (parsed on first use). A value that does not
// parse stops the program with a message naming the variable.
const Switches& GetSwitches();

// The switches once they are parsed, else null (for code that the parsing
// itself may reach).
const Switches* SwitchesIfParsed();

// Tests replace the switches before the code under test reads them.
void SetSwitchesForTest(const Switches& s);

}  // namespace platform
