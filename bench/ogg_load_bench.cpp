// Loading a tune: CDirectSound::LoadOgg of a three-minute stereo 44.1 kHz
// Ogg Vorbis file (decode, WAV image, 20 buffer copies) against oggdec
// decoding the same file to a WAV file, in the same run. The target is
// LoadOgg within 1.1 times oggdec; the ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "common/switches.h"
#include "lib/cdirectsound.h"
#include "support/ogg_encode.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr long kRate = 44100;
constexpr long kFrames = 180 * kRate;

// A synthetic piece: a few moving tones over soft noise, so that the encoder
// spends bits as on music.
bool EncodeTune(const std::string& path) {
  std::uint32_t noise = 12345;
  std::string ogg;
  const bool ok = AppendOggVorbis(&ogg, 2, kRate, kFrames, 0.4f, 7, [&noise](long frame, int c) {
    const double t = static_cast<double>(frame) / kRate;
    const double melody = 220.0 * std::pow(2.0, std::floor(std::fmod(t * 2.0, 12.0)) / 12.0);
    noise = noise * 1664525u + 1013904223u;
    const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
    return static_cast<float>(0.3 * std::sin(2 * M_PI * melody * t + c) +
                              0.15 * std::sin(2 * M_PI * 55.0 * (c + 1) * t) + hiss);
  });
  std::ofstream out(path, std::ios::binary);
  out.write(ogg.data(), static_cast<std::streamsize>(ogg.size()));
  return ok && static_cast<bool>(out);
}

// The tune, made once per run in a directory of its own.
struct Tune {
  fs::path dir;
  std::string ogg;
  bool ok = false;
  Tune() {
    dir = fs::temp_directory_path() / ("wingfall_ogg_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ogg = (dir / "tune.ogg").string();
    ok = EncodeTune(ogg);
  }
  ~Tune() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Tune& TheTune() {
  static Tune tune;
  return tune;
}

void BM_LoadOgg(benchmark::State& state) {
  Tune& tune = TheTune();
  if (!tune.ok) {
    state.SkipWithError("could not write the tune");
    return;
  }
  // The loopback output mixes nothing unless asked: the load alone is timed.
  platform::Switches s;
  s.audio = platform::AudioOutput::Loopback;
  platform::SetSwitchesForTest(s);
  auto sound = std::make_unique<CDirectSound>();
  if (!sound->Init(NULL)) {
    state.SkipWithError("no DirectSound");
    return;
  }
  for (auto _ : state) {
    if (!sound->LoadOgg(tune.ogg.c_str(), 0, BGM_JAZZY)) {
      state.SkipWithError("LoadOgg failed");
      return;
    }
    state.PauseTiming();
    sound->ReleaseSlot(BGM_JAZZY);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

void BM_Oggdec(benchmark::State& state) {
  Tune& tune = TheTune();
  if (!tune.ok) {
    state.SkipWithError("could not write the tune");
    return;
  }
  const std::string wav = (tune.dir / "tune.wav").string();
  for (auto _ : state) {
    const char* argv[] = {"oggdec", "-Q", "-o", wav.c_str(), tune.ogg.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "oggdec", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("oggdec not found (Debian package vorbis-tools)");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("oggdec failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

BENCHMARK(BM_LoadOgg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The console report, and the ratio of the two times after it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto load = seconds_.find("BM_LoadOgg/iterations:5/real_time");
    const auto dec = seconds_.find("BM_Oggdec/iterations:5/real_time");
    if (load == seconds_.end() || dec == seconds_.end() || dec->second <= 0) return;
    std::printf("LoadOgg %.1f ms, oggdec %.1f ms: %.3f times oggdec (target: at most 1.1)\n",
                load->second * 1e3, dec->second * 1e3, load->second / dec->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
