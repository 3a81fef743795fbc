// RIFF "WAVE" files through the mmio functions: read by the WAV reader
// chunk by chunk as a caller may, and loaded into a slot of the sound
// manager (with and without 3-D control) as the start-up loads the sound
// effects, played and released.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"
#include "lib/cdirectsound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::OpenGame();
  const char* name = fuzz::WriteInput(data, size, "input.wav");
  {
    CWaveFile wave;
    if (SUCCEEDED(wave.Open(name, NULL, WAVEFILE_READ))) {
      wave.ResetFile();
      BYTE buffer[4096];
      DWORD got = 0;
      for (DWORD left = wave.GetSize(); left > 0; left -= got) {
        if (FAILED(wave.Read(buffer, left < sizeof buffer ? left : sizeof buffer, &got)) || got == 0) break;
      }
      wave.Close();
    }
  }
  for (int use3D = 0; use3D <= 1; ++use3D) {
    if (g_Sound.LoadWave(name, use3D, SE_DECIDE)) {
      g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 0);
      g_Sound.Play(SE_DECIDE, VOLGROUP_SE, 1);
      g_Sound.Stop(SE_DECIDE);
    }
    g_Sound.ReleaseSlot(SE_DECIDE);
  }
  return 0;
}
