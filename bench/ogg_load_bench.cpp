// Loading a tune, as whole processes: a process that loads a three-minute
// stereo 44.1 kHz Ogg Vorbis file with CDirectSound::LoadOgg (decode, WAV
// image, 20 buffer copies) against `oggdec -Q -o /dev/null` decoding the
// same file, run in turn, the figure the median of the per-pair ratios.
// The target is LoadOgg within 1.1 times oggdec.
//
//   ogg_load_bench [pairs]          (at least 7; 9 by default)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/switches.h"
#include "lib/cdirectsound.h"
#include "process_pair.h"
#include "tune.h"

namespace fs = std::filesystem;

namespace {

// The measured side: one load into a music slot, as the game makes it.
int LoadOnce(const char* file) {
  // The loopback output opens no audio device: the load alone is measured.
  platform::Switches s;
  s.audio = platform::AudioOutput::Loopback;
  platform::SetSwitchesForTest(s);
  auto sound = std::make_unique<CDirectSound>();
  if (!sound->Init(NULL)) return 2;
  return sound->LoadOgg(file, 0, BGM_JAZZY) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load") return LoadOnce(argv[2]);
  const int pairs = argc > 1 ? std::max(7, std::atoi(argv[1])) : 9;
  const fs::path dir = fs::temp_directory_path() / ("wingfall_ogg_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string ogg = (dir / "tune.ogg").string();
  if (!bench::WriteTune(ogg, 180)) {
    std::fprintf(stderr, "could not write the tune\n");
    return 1;
  }
  const bench::Command load{{fs::canonical("/proc/self/exe").string(), "--load", ogg}, {}, {}};
  const bench::Command oggdec{{"oggdec", "-Q", "-o", "/dev/null", ogg}, {}, {}};
  const bench::PairFigures f = bench::RunPairs(load, oggdec, pairs);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!f.ok) {
    std::fprintf(stderr, "a run failed (oggdec comes with the Debian package vorbis-tools)\n");
    return 1;
  }
  std::printf("three-minute stereo tune, %d pairs, medians:\n", pairs);
  std::printf("  LoadOgg process  %.1f ms wall, %.1f ms CPU, %.1f MiB peak\n",
              bench::MedianOf(f.a, &bench::Run::wallMs), bench::MedianOf(f.a, &bench::Run::cpuMs),
              bench::MedianOf(f.a, &bench::Run::peakMb));
  std::printf("  oggdec process   %.1f ms wall, %.1f ms CPU, %.1f MiB peak\n",
              bench::MedianOf(f.b, &bench::Run::wallMs), bench::MedianOf(f.b, &bench::Run::cpuMs),
              bench::MedianOf(f.b, &bench::Run::peakMb));
  std::printf("  LoadOgg / oggdec: wall %.3f, CPU %.3f (target: wall at most 1.1)\n", f.wallRatio,
              f.cpuRatio);
  return 0;
}
