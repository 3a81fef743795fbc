// Ogg Vorbis files as the start-up loads the music: decoded whole into a
// WAV image in a slot of the sound manager, played looping and released.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"
#include "lib/cdirectsound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::OpenGame();
  if (g_Sound.LoadOgg(fuzz::WriteInput(data, size, "input.ogg"), 0, BGM_SE048)) {
    g_Sound.Play(BGM_SE048, VOLGROUP_TITLE_MUSIC, 1);
    g_Sound.Stop(BGM_SE048);
  }
  g_Sound.ReleaseSlot(BGM_SE048);
  return 0;
}
