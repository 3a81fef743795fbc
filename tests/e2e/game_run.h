// Runs of the real program for the end-to-end tests: a scratch directory
// of its own, the game started in a data directory with switches and a
// key script, and the lines of the state digest it writes.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

struct GameRun {
  int exitCode = -1;
  std::vector<std::string> digest;  // the lines of the digest file
};

// Starts the game in `dir` with the switches given (besides those every run
// has) and waits for it; the start question is answered with "window".
inline GameRun RunGame(const fs::path& dir, const std::map<std::string, std::string>& switches,
                       const fs::path& scratch) {
  const fs::path digest = scratch / "digest.txt";
  std::map<std::string, std::string> env = {
      {"WINGFALL_ANSWER", "window"},    {"WINGFALL_DEVICE", "null"}, {"WINGFALL_SIM_CLOCK", "100000"},
      {"WINGFALL_END_FRAME", "3000"},   {"WINGFALL_AUDIO", "none"},  {"WINGFALL_DIGEST", digest.string()},
      {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
  for (const auto& [k, v] : switches) env[k] = v;
  Environment environment(env);

  const std::string log = (scratch / "stderr.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // The start question's text goes to standard error; keep it out of the
    // test's output.
    if (!freopen(log.c_str(), "w", stderr) || chdir(dir.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(WINGFALL_EXE), nullptr};
    execve(WINGFALL_EXE, argv, environment.envp());
    _exit(127);
  }
  GameRun r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(ReadFile(digest));
  for (std::string line; std::getline(lines, line);) r.digest.push_back(line);
  if (r.exitCode != 0) ADD_FAILURE() << "the game ended with " << r.exitCode << ":\n" << ReadFile(log);
  return r;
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

}  // namespace e2e
