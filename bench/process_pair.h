// Whole processes measured side by side, for the benchmarks that compare a
// program of ours with a yardstick program: each run is started, reaped, and
// measured by the kernel's accounting (wall time around it, user + system
// time and peak resident memory from wait4). The two sides run in turn,
// A B B A A B ..., and the figure of a comparison is the median of the
// per-pair ratios, so a machine whose speed drifts still compares fairly.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Command {
  std::vector<std::string> argv;
  std::map<std::string, std::string> env;  // set on top of this process's environment
  std::string directory;                   // empty: this process's
};

struct Run {
  double wallMs = 0;
  double cpuMs = 0;   // user + system
  double peakMb = 0;  // the largest resident set, MiB
  bool ok = false;    // started and exited with 0
};

inline Run RunOnce(const Command& c) {
  Run r;
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [k, v] : c.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = c.argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // What the programs print is not part of the measurement.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!c.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, c.directory.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  r.peakMb = usage.ru_maxrss / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct PairFigures {
  std::vector<Run> a, b;
  double wallRatio = 0, cpuRatio = 0, memoryRatio = 0;  // medians of A / B per pair
  bool ok = false;
};

// `pairs` pairs after one unmeasured warm-up run of each side.
inline PairFigures RunPairs(const Command& a, const Command& b, int pairs) {
  PairFigures f;
  if (!RunOnce(a).ok || !RunOnce(b).ok) return f;
  std::vector<double> wall, cpu, memory;
  for (int i = 0; i < pairs; ++i) {
    Run ra, rb;
    // The side that goes first alternates.
    if (i % 2 == 0) {
      ra = RunOnce(a);
      rb = RunOnce(b);
    } else {
      rb = RunOnce(b);
      ra = RunOnce(a);
    }
    if (!ra.ok || !rb.ok) return f;
    f.a.push_back(ra);
    f.b.push_back(rb);
    wall.push_back(ra.wallMs / rb.wallMs);
    cpu.push_back(ra.cpuMs / std::max(rb.cpuMs, 1e-3));
    memory.push_back(ra.peakMb / rb.peakMb);
  }
  f.wallRatio = Median(wall);
  f.cpuRatio = Median(cpu);
  f.memoryRatio = Median(memory);
  f.ok = true;
  return f;
}

// The median of one figure over the runs of a side.
template <class Field>
double MedianOf(const std::vector<Run>& runs, Field field) {
  std::vector<double> v;
  for (const Run& r : runs) v.push_back(r.*field);
  return Median(v);
}

}  // namespace bench
