// Runs of the real program for the end-to-end tests: a scratch directory
// of its own, the game started in a data directory with switches and a
// key script, and the lines of the state digest it writes.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "environment.h"

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A scratch directory of its own for each test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/wingfall_e2e.XXXXXX";
    path_ = mkdtemp(tmpl) ? tmpl : "";
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A game started and not yet waited for.
struct StartedGame {
  pid_t pid = -1;
  fs::path digest, log;
};

// Starts the game in `dir` with the switches given (besides those every run
// has); the start question is answered with "window". The digest and the
// standard error go into `scratch`.
inline StartedGame StartGame(const fs::path& dir, const std::map<std::string, std::string>& switches,
                             const fs::path& scratch) {
  StartedGame g{-1, scratch / "digest.txt", scratch / "stderr.txt"};
  std::map<std::string, std::string> env = {
      {"WINGFALL_ANSWER", "window"},    {"WINGFALL_DEVICE", "null"}, {"WINGFALL_SIM_CLOCK", "100000"},
      {"WINGFALL_END_FRAME", "3000"},   {"WINGFALL_AUDIO", "none"},  {"WINGFALL_DIGEST", g.digest.string()},
      {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
  for (const auto& [k, v] : switches) env[k] = v;
  Environment environment(env);

  const std::string log = g.log.string();
  g.pid = fork();
  if (g.pid == 0) {
    // The start question's text goes to standard error; keep it out of the
    // test's output.
    if (!freopen(log.c_str(), "w", stderr) || chdir(dir.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(WINGFALL_EXE), nullptr};
    execve(WINGFALL_EXE, argv, environment.envp());
    _exit(127);
  }
  return g;
}

struct GameRun {
  int exitCode = -1;
  std::string bytes;                // the digest file
  std::vector<std::string> digest;  // its lines
};

// Waits for a started game and reads its digest.
inline GameRun WaitGame(const StartedGame& g) {
  GameRun r;
  int status = 0;
  if (g.pid > 0 && waitpid(g.pid, &status, 0) == g.pid)
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.bytes = ReadFile(g.digest);
  std::istringstream lines(r.bytes);
  for (std::string line; std::getline(lines, line);) r.digest.push_back(line);
  if (r.exitCode != 0) ADD_FAILURE() << "the game ended with " << r.exitCode << ":\n" << ReadFile(g.log);
  return r;
}

// Starts the game as StartGame does and waits for it.
inline GameRun RunGame(const fs::path& dir, const std::map<std::string, std::string>& switches,
                       const fs::path& scratch) {
  return WaitGame(StartGame(dir, switches, scratch));
}

inline std::map<std::string, std::string> Keys(const char* script) {
  return {{"WINGFALL_KEYS", std::string(E2E_DIR) + "/" + script}};
}

// The steps a run went through, each once in the order first seen.
inline std::vector<std::string> Steps(const GameRun& r) {
  std::vector<std::string> steps;
  for (const std::string& line : r.digest) {
    std::istringstream in(line);
    std::string frame, step;
    in >> frame >> step;
    if (step != "missing" && (steps.empty() || steps.back() != step)) steps.push_back(step);
  }
  return steps;
}

// The key script `script` with the text `cut` taken out, written into
// `dir`; the path of the copy, or "" when the script holds no such text.
inline std::string KeysWithout(const char* script, const char* cut, const fs::path& dir) {
  std::string keys = ReadFile(std::string(E2E_DIR) + "/" + script);
  const std::size_t at = keys.find(cut);
  if (at == std::string::npos) return "";
  keys.erase(at, std::string(cut).size());
  const fs::path out = dir / "changed.keys";
  WriteFile(out, keys);
  return out.string();
}

// The first line where two digests differ; their length when none does.
inline std::size_t FirstDifference(const GameRun& a, const GameRun& b) {
  std::size_t n = 0;
  while (n < a.digest.size() && n < b.digest.size() && a.digest[n] == b.digest[n]) ++n;
  return n;
}

inline bool Contains(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v) {
    if (x == s) return true;
  }
  return false;
}

// The step and mode of each frame ("BattleMain 17"), each once in the order
// first seen, with the frame where each began.
struct Stretch {
  std::string what;
  int nFrame;
};
inline std::vector<Stretch> Stretches(const GameRun& r) {
  std::vector<Stretch> v;
  for (const std::string& line : r.digest) {
    std::istringstream in(line);
    std::string frame, step, mode;
    in >> frame >> step >> mode;
    if (step == "missing" || mode.rfind("mode=", 0) != 0) continue;
    const std::string what = step + " " + mode.substr(5);
    if (v.empty() || v.back().what != what) v.push_back({what, std::atoi(frame.c_str())});
  }
  return v;
}

inline std::vector<std::string> Whats(const std::vector<Stretch>& v) {
  std::vector<std::string> out;
  for (const Stretch& s : v) out.push_back(s.what);
  return out;
}

inline int FirstFrame(const std::vector<Stretch>& v, const std::string& what) {
  for (const Stretch& s : v) {
    if (s.what == what) return s.nFrame;
  }
  return -1;
}

// One frame of a run's digest, read back.
struct FrameState {
  int frame = 0;
  std::string step;
  int mode = -1;
  std::vector<int> hp;   // the characters', in list order
  int armed[2][2] = {};  // [side][bullets, lasers] that can hit
};

inline std::vector<FrameState> Frames(const GameRun& r) {
  std::vector<FrameState> out;
  for (const std::string& line : r.digest) {
    FrameState s;
    std::istringstream in(line);
    in >> s.frame >> s.step;
    if (s.step == "missing") continue;
    for (std::string field; in >> field;) {
      if (field.rfind("mode=", 0) == 0) s.mode = std::stoi(field.substr(5));
      if (field.rfind("hp=", 0) == 0 && field != "hp=-") {
        std::istringstream hp(field.substr(3));
        for (std::string v; std::getline(hp, v, ',');) s.hp.push_back(std::stoi(v));
      }
      if (field.rfind("armed=", 0) == 0) {
        sscanf(field.c_str(), "armed=%d,%d/%d,%d", &s.armed[0][0], &s.armed[0][1], &s.armed[1][0],
               &s.armed[1][1]);
      }
    }
    out.push_back(s);
  }
  return out;
}

// The key lines of a tap (down for one frame) and of a hold.
inline std::string Tap(int frame, const char* key) {
  return std::to_string(frame) + " down " + key + "\n" + std::to_string(frame + 1) + " up " + key + "\n";
}
inline std::string Hold(int from, int to, const char* key) {
  return std::to_string(from) + " down " + key + "\n" + std::to_string(to) + " up " + key + "\n";
}

}  // namespace e2e
