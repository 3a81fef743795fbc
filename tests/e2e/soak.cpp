// The soak run: the real program on the null device and the simulated clock,
// played by a generated key script (soak_keys.h) through every scene for a
// given number of frames. Every `every` frames the state-digest line of that
// frame and the process's memory (resident and peak, from /proc) are
// sampled, into OUT/samples.txt. Passes when the program ran all the frames
// and ended with 0, every scene played, nothing was reported on standard
// error (a sanitizer report, a runtime error), and the resident memory after
// the warm-up stays flat: the median sample of the second half of the run
// lies no higher than that of the first half, give or take `slack` MiB.
//
//   wingfall_soak --exe PROGRAM --data TREE --frames N [--seed S]
//                 [--every 1000] [--slack 24] [--out DIR]
//   wingfall_soak --keys N [--seed S]     (the key script alone, to stdout)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "environment.h"
#include "soak_keys.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string exe, data, out = "soak";
  std::uint32_t frames = 0, seed = 1, every = 1000;
  double slackMiB = 24.0;
  bool keysOnly = false;
};

struct Sample {
  std::uint32_t frame = 0;
  long rssKiB = 0, peakKiB = 0;
  std::string line;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "wingfall_soak: %s\nusage: wingfall_soak --exe PROGRAM --data TREE --frames N [--seed S]"
               " [--every N] [--slack MIB] [--out DIR]\n       wingfall_soak --keys N [--seed S]\n",
               why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Usage(("no value for " + a).c_str());
    const char* v = argv[++i];
    if (a == "--exe") {
      o.exe = v;
    } else if (a == "--data") {
      o.data = v;
    } else if (a == "--out") {
      o.out = v;
    } else if (a == "--frames" || a == "--keys") {
      o.frames = static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
      o.keysOnly = a == "--keys";
    } else if (a == "--seed") {
      o.seed = static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
    } else if (a == "--every") {
      o.every = static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
    } else if (a == "--slack") {
      o.slackMiB = std::strtod(v, nullptr);
    } else {
      Usage(("unknown option " + a).c_str());
    }
  }
  if (o.frames == 0) Usage("no frame count");
  if (!o.keysOnly && (o.exe.empty() || o.data.empty())) Usage("no program or data tree");
  if (o.every == 0) Usage("a sample every 0 frames");
  if (!o.keysOnly) {
    // The program is started from inside the tree.
    o.exe = fs::absolute(o.exe).string();
    o.data = fs::absolute(o.data).string();
  }
  return o;
}

// VmRSS and VmHWM of the process, in KiB (0 when it is gone).
void Memory(pid_t pid, long* rss, long* peak) {
  *rss = *peak = 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) *rss = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) *peak = std::atol(line.c_str() + 6);
  }
}

pid_t Start(const Options& o, const fs::path& keys, const fs::path& pipe, const fs::path& log) {
  std::map<std::string, std::string> env = {
      {"WINGFALL_ANSWER", "window"},
      {"WINGFALL_DEVICE", "null"},
      {"WINGFALL_SIM_CLOCK", "100000"},
      // Past the last sampled frame, so that the process is still there
      // to be measured then.
      {"WINGFALL_END_FRAME", std::to_string(o.frames + 100)},
      {"WINGFALL_AUDIO", "none"},
      {"WINGFALL_KEYS", keys.string()},
      {"WINGFALL_DIGEST", pipe.string()},
      {"SDL_VIDEODRIVER", "offscreen"},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  // A small quarantine, so that a sanitizer build's memory settles within
  // a short run; freed memory is still poisoned for a while.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=32";
  e2e::Environment environment(env);

  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout) ||
        chdir(o.data.c_str()) != 0) {
      _exit(126);
    }
    char* argv[] = {const_cast<char*>(o.exe.c_str()), nullptr};
    execve(o.exe.c_str(), argv, environment.envp());
    _exit(127);
  }
  return pid;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const std::string script = soak::MakeKeyScript(o.frames, o.seed);
  if (o.keysOnly) {
    std::fputs(script.c_str(), stdout);
    return 0;
  }

  const fs::path out = fs::absolute(o.out);
  fs::create_directories(out);
  const fs::path keys = out / "soak.keys", pipe = out / "digest.pipe", log = out / "stderr.txt";
  std::ofstream(keys, std::ios::binary | std::ios::trunc) << script;
  fs::remove(pipe);
  if (mkfifo(pipe.c_str(), 0600) != 0) {
    std::fprintf(stderr, "wingfall_soak: cannot make %s: %s\n", pipe.c_str(), std::strerror(errno));
    return 1;
  }
  // Read and write: the pipe never reports its end while the program has not
  // opened it yet; the end of the run is the program's exit.
  const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "wingfall_soak: cannot open %s\n", pipe.c_str());
    return 1;
  }
  // A small pipe keeps the program within a few frames of what is read, so
  // that memory is measured at the frame the sample names.
  fcntl(fd, F_SETPIPE_SZ, 4096);

  const pid_t pid = Start(o, keys, pipe, log);
  std::vector<Sample> samples;
  std::set<std::string> steps;
  std::uint32_t last = 0;
  std::string pending;
  int status = 0;
  bool exited = false;
  auto take = [&](const std::string& line) {
    std::istringstream in(line);
    std::uint32_t frame = 0;
    std::string step;
    in >> frame >> step;
    if (step == "missing") return;
    last = frame;
    steps.insert(step);
    if (frame % o.every == 0 && frame <= o.frames) {
      Sample s;
      s.frame = frame;
      s.line = line;
      Memory(pid, &s.rssKiB, &s.peakKiB);
      samples.push_back(s);
    }
  };
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 100);
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        take(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
    }
    if (exited) break;
    // One more pass over the pipe after the exit, for its last lines.
    exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  close(fd);
  fs::remove(pipe);

  {
    std::ofstream s(out / "samples.txt", std::ios::trunc);
    s << "# frame rss_kib peak_kib digest\n";
    for (const Sample& x : samples) s << x.frame << " " << x.rssKiB << " " << x.peakKiB << " " << x.line << "\n";
  }

  std::vector<std::string> faults;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code != 0) faults.push_back("the program ended with " + std::to_string(code));
  if (last < o.frames) faults.push_back("the program stopped at frame " + std::to_string(last));
  for (const char* step : {"TitleMain", "TitleInitMenu", "SettingMain", "BattleMain", "BattleExit", "TestMain"}) {
    if (!steps.count(step)) faults.push_back(std::string("no ") + step + " in the run");
  }
  const std::string err = ReadAll(log);
  // The answered start question is the one line a run writes.
  std::istringstream errLines(err);
  int errCount = 0;
  for (std::string line; std::getline(errLines, line);) ++errCount;
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos ||
      errCount > 3) {
    faults.push_back("standard error holds more than the start question (" + log.string() + ")");
  }

  std::printf("soak: %u frames (seed %u), program exit %d\n", last, o.seed, code);
  if (!samples.empty()) {
    const Sample& first = samples.front();
    const Sample& end = samples.back();
    // A scene holds more or less than another, and a sample falls in
    // whichever runs then; a leak lifts the typical sample, so the halves
    // are compared by their medians.
    std::vector<long> firstHalf, secondHalf;
    for (std::size_t i = 0; i < samples.size(); ++i)
      ((2 * i < samples.size()) ? firstHalf : secondHalf).push_back(samples[i].rssKiB);
    auto median = [](std::vector<long> v) {
      if (v.empty()) return 0L;
      std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    const double before = MiB(median(firstHalf)), after = MiB(median(secondHalf));
    std::printf("memory: resident %.1f MiB at frame %u, %.1f MiB at frame %u; median %.1f MiB in the first half,"
                " %.1f MiB in the second; peak %.1f MiB\n",
                MiB(first.rssKiB), first.frame, MiB(end.rssKiB), end.frame, before, after, MiB(end.peakKiB));
    if (samples.size() >= 2 && after > before + o.slackMiB) {
      char why[160];
      std::snprintf(why, sizeof why, "resident memory grew by %.1f MiB after the first half", after - before);
      faults.push_back(why);
    }
  }
  std::printf("samples: %s\n", (out / "samples.txt").c_str());
  for (const std::string& f : faults) std::printf("FAULT: %s\n", f.c_str());
  return faults.empty() ? 0 : 1;
}
