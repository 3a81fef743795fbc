// The game's start-up and memory, as whole processes.
//
// Start-up: the game with an empty data tree, from its start to its first
// presented frame (frame 3: the title's load and init steps present
// nothing), against a minimal SDL2 + OpenGL program that opens an 800 x 600
// window and presents once; the two in turn, the figures the medians of the
// per-pair ratios of wall time and peak memory. The game runs on the
// simulated clock, so that the frame pacing's sleeps (which the minimal
// program has no counterpart of) are left out; the same on the real clock
// is shown beside it. Goal: within 1.3 times on both.
//
// Memory: the game with three three-minute stereo tunes in its data tree
// (the music it loads at start), its peak memory against twice the decoded
// music plus 64 MB.
//
//   startup_bench [pairs]      (at least 7; 9 by default)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "process_pair.h"
#include "tune.h"

namespace fs = std::filesystem;

namespace {

bench::Command Game(const fs::path& data, bool simulatedClock) {
  bench::Command c{{WINGFALL_EXE}, {}, data.string()};
  c.env["WINGFALL_ANSWER"] = "window";
  c.env["WINGFALL_END_FRAME"] = "3";
  if (simulatedClock) c.env["WINGFALL_SIM_CLOCK"] = "0";
  return c;
}

void Print(const char* name, const std::vector<bench::Run>& runs) {
  std::printf("  %-36s %7.1f ms wall %7.1f ms CPU %7.1f MiB peak\n", name,
              bench::MedianOf(runs, &bench::Run::wallMs), bench::MedianOf(runs, &bench::Run::cpuMs),
              bench::MedianOf(runs, &bench::Run::peakMb));
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(7, std::atoi(argv[1])) : 9;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path dir = fs::temp_directory_path() / ("wingfall_startup_bench_" + std::to_string(getpid()));
  const fs::path empty = dir / "empty", music = dir / "music";
  fs::create_directories(empty);
  fs::create_directories(music / "system" / "BGM");
  const bench::Command yardstick{{MINIMAL_GL_WINDOW_EXE}, {}, {}};

  std::printf("start-up to the first presented frame, empty data tree, %d pairs, medians:\n", pairs);
  for (bool simulated : {true, false}) {
    const bench::PairFigures f = bench::RunPairs(Game(empty, simulated), yardstick, pairs);
    if (!f.ok) {
      std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    Print(simulated ? "game (simulated clock)" : "game (real clock, paced)", f.a);
    Print("minimal SDL2 + OpenGL program", f.b);
    std::printf("  game / minimal: wall %.3f, peak memory %.3f%s\n", f.wallRatio, f.memoryRatio,
                simulated ? "   (goal: at most 1.3 and 1.3)" : "");
  }

  // The three tunes the game loads at start, three minutes each.
  for (const char* name : {"insane_banquet.ogg", "se-048.ogg", "jazzy.ogg"}) {
    if (!bench::WriteTune((music / "system" / "BGM" / name).string(), 180)) {
      std::fprintf(stderr, "could not write the tunes\n");
      return 1;
    }
  }
  const double decodedMib = 3.0 * 180 * bench::kTuneRate * 4 / (1024.0 * 1024.0);
  bench::Command withMusic = Game(music, true);
  withMusic.env["WINGFALL_AUDIO"] = "none";
  std::vector<double> peaks;
  for (int i = 0; i < pairs; ++i) {
    const bench::Run r = bench::RunOnce(withMusic);
    if (!r.ok) {
      std::fprintf(stderr, "the game with music failed\n");
      return 1;
    }
    peaks.push_back(r.peakMb);
  }
  const double peak = bench::Median(peaks);
  std::printf("peak memory with three three-minute tunes (%.1f MiB decoded), %d runs, median:\n", decodedMib,
              pairs);
  std::printf("  %.1f MiB; twice the music plus 64 MiB is %.1f MiB: %.3f of it\n", peak, 2 * decodedMib + 64,
              peak / (2 * decodedMib + 64));
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
