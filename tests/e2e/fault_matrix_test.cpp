// The data-fault matrix: every file of the data tree the build makes, one
// at a time, removed, cut to half its size and replaced by random bytes of
// its size, with the real program (the build's own, so the sanitizer
// build's in that build) run on each damaged tree through every scene, a
// fight in which both sides fire included, on the null device: it must end
// with 0 and report nothing, play the same scenes at the same frames as on
// the whole tree (no load result steers the scene flow), name a removed
// file as missing and nothing else, and keep a damaged sound or shader from
// changing anything of the game's state, and a damaged picture from
// changing more than whether objects see a texture: such a file only leaves
// its slot, texture or shader empty. A damaged model, mesh or conversation
// script may change what happens inside a battle, not the flow around it.
//
// Each file and damage is a test of its own, so that ctest runs them side by
// side; the runs on the whole tree are made once by the test ctest runs
// first (WINGFALL_MATRIX_BASELINE names where they are kept), or once per
// process without it. The sanitizer build runs one file of each kind; the
// others run every file. WINGFALL_MATRIX=all lists every file in any build
// (scripts/fault_matrix.sh).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game_run.h"

namespace {

using namespace e2e;

enum class Kind { kMissing, kHalf, kNoise };
const char* const kKindNames[] = {"removed", "halved", "noise"};
void PrintTo(Kind k, std::ostream* os) { *os << kKindNames[static_cast<int>(k)]; }

// What a file feeds, which decides what damaging it may change.
enum class Use {
  kOutput,   // sounds, music and shaders: only what is heard and how it is drawn
  kPicture,  // pictures: a texture slot, which objects may see empty
  kPlay,     // models, meshes and scripts: the characters and the conversation
};

Use UseOf(const fs::path& rel) {
  const std::string ext = rel.extension().string();
  if (ext == ".x" || ext == ".txt") return Use::kPlay;
  if (ext == ".png" || ext == ".bmp") return Use::kPicture;
  return Use::kOutput;
}

// The conversation scripts are read only by a battle of their character
// type and level; the other files by any run through the scenes.
const char* const kScripts[] = {"fight_scenes.keys", "every_battle.keys"};
const char* ScriptFor(const fs::path& rel) { return kScripts[rel.extension() == ".txt" ? 1 : 0]; }

// Past the quit at the end of both scripts: the game ends by itself.
std::map<std::string, std::string> Switches(const char* script) {
  std::map<std::string, std::string> sw = Keys(script);
  sw["WINGFALL_END_FRAME"] = "6000";
  return sw;
}

bool SampleOnly() {
  const char* all = std::getenv("WINGFALL_MATRIX");
  if (all && std::string(all) == "all") return false;
#ifdef FAULT_MATRIX_SAMPLE
  return true;
#else
  return false;
#endif
}

// The files of the tree, relative to it and sorted; with `sample`, the first
// of each extension.
std::vector<std::string> TreeFiles(bool sample) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(DATA_TREE_DIR, ec)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), DATA_TREE_DIR).generic_string());
  }
  std::sort(files.begin(), files.end());
  if (!sample) return files;
  std::vector<std::string> kept;
  std::set<std::string> kinds;
  for (const std::string& f : files) {
    if (kinds.insert(fs::path(f).extension().string()).second) kept.push_back(f);
  }
  return kept;
}

// The tree with `rel` damaged, in `dir`: hard links to the build's files
// (copies where links cannot be made), the damaged file a file of its own.
void DamagedTree(const fs::path& dir, const std::string& rel, Kind kind) {
  std::error_code ec;
  fs::copy(DATA_TREE_DIR, dir, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
  if (ec) fs::copy(DATA_TREE_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path target = dir / rel;
  const std::string bytes = ReadFile(target);
  fs::remove(target);
  if (kind == Kind::kHalf) WriteFile(target, bytes.substr(0, bytes.size() / 2));
  if (kind == Kind::kNoise) {
    std::mt19937 noise(static_cast<unsigned>(std::hash<std::string>()(rel)));
    std::string random(bytes.size(), '\0');
    for (char& c : random) c = static_cast<char>(noise() & 0xFF);
    WriteFile(target, random);
  }
}

struct TreeRun {
  GameRun game;
  std::string stderrText;
};

TreeRun RunOn(const fs::path& tree, const char* script, const fs::path& scratch) {
  TreeRun r;
  r.game = RunGame(tree, Switches(script), scratch);
  r.stderrText = ReadFile(scratch / "stderr.txt");
  return r;
}

// Where the runs on the whole tree are kept between the tests of one ctest
// run, or "" to make them in each process.
fs::path BaselineDir() {
  const char* dir = std::getenv("WINGFALL_MATRIX_BASELINE");
  return dir && *dir ? fs::path(dir) : fs::path();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The run on the whole tree with a script: read from the baseline directory
// when the first test left it there, else made once per process.
const TreeRun& Baseline(const char* script) {
  static std::map<std::string, TreeRun> runs;
  auto it = runs.find(script);
  if (it != runs.end()) return it->second;
  TreeRun r;
  const fs::path dir = BaselineDir();
  if (!dir.empty() && fs::exists(dir / (std::string(script) + ".digest"))) {
    r.game.exitCode = 0;
    r.game.digest = SplitLines(ReadFile(dir / (std::string(script) + ".digest")));
    r.stderrText = ReadFile(dir / (std::string(script) + ".stderr"));
  } else {
    Scratch scratch;
    r = RunOn(DATA_TREE_DIR, script, scratch.path());
  }
  return runs.emplace(script, std::move(r)).first->second;
}

// The digest without its "missing" lines, each line as far as damaging a
// file of that use may not change it: whole for sounds and shaders; the
// step, mode, fade, random numbers, shared state and the count of every
// object list for pictures (objects may see their texture empty); the frame
// and the scene step for the rest.
std::vector<std::string> Lines(const GameRun& r, Use use) {
  std::vector<std::string> out;
  for (const std::string& line : r.digest) {
    std::istringstream in(line);
    std::string frame, step;
    in >> frame >> step;
    if (step == "missing") continue;
    if (use == Use::kOutput) {
      out.push_back(line);
      continue;
    }
    std::string kept = frame + " " + step;
    if (use == Use::kPicture) {
      for (std::string field; in >> field;) {
        const std::size_t slash = field.find('/', field.find('='));
        const bool list = field.rfind("fade=", 0) != 0 && slash != std::string::npos;
        kept += " " + (list ? field.substr(0, slash) : field);
      }
    }
    out.push_back(kept);
  }
  return out;
}

std::vector<std::string> Missing(const GameRun& r) {
  std::vector<std::string> out;
  for (const std::string& line : r.digest) {
    const std::size_t at = line.find(" missing ");
    if (at != std::string::npos) out.push_back(line.substr(at + 9));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The first line where two digests part, for the failure message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  if (n == a.size() && n == b.size()) return "";
  return "whole tree: " + (n < b.size() ? b[n] : "(end)") + "\ndamaged:    " + (n < a.size() ? a[n] : "(end)");
}

// The step and mode of each frame ("BattleMain 15"), each once.
std::set<std::string> StepsAndModes(const GameRun& r) {
  std::set<std::string> seen;
  for (const std::string& line : r.digest) {
    std::istringstream in(line);
    std::string frame, step, mode;
    in >> frame >> step >> mode;
    if (step != "missing") seen.insert(step + " " + mode.substr(mode.find('=') + 1));
  }
  return seen;
}

// The runs on the whole tree, which every case compares with: they play
// every scene, the fight and its continue prompt, and quit; kept for the
// cases when ctest names a directory.
class DataFaultBaseline : public ::testing::TestWithParam<const char*> {};

TEST_P(DataFaultBaseline, TheWholeTreePlaysEveryScene) {
  const char* script = GetParam();
  Scratch scratch;
  const TreeRun r = RunOn(DATA_TREE_DIR, script, scratch.path());
  ASSERT_EQ(r.game.exitCode, 0);
  EXPECT_TRUE(Missing(r.game).empty()) << "the whole tree lacks " << Missing(r.game).front();
  const std::set<std::string> seen = StepsAndModes(r.game);
  // The intro pages, the menu, the setting screen's three steps, the
  // conversation, the fight, the continue prompt, the test scene, quit.
  for (const char* want : {"TitleMain 2", "TitleMain 6", "TitleMain 1", "SettingMain 9", "SettingMain 10",
                           "SettingMain 11", "BattleMain 17", "BattleMain 15", "BattleMain 20", "BattleMain 21",
                           "TestMain 2", "TitleMain 13"}) {
    EXPECT_TRUE(seen.count(want)) << want;
  }
  // The fight filled the bullet list.
  std::size_t most = 0;
  for (const std::string& line : r.game.digest) {
    const std::size_t at = line.find(" bullets=");
    if (at != std::string::npos) most = std::max<std::size_t>(most, std::strtoul(line.c_str() + at + 9, nullptr, 10));
  }
  EXPECT_GT(most, 100u);
  const fs::path dir = BaselineDir();
  if (!dir.empty()) {
    fs::create_directories(dir);
    std::string digest;
    for (const std::string& line : r.game.digest) digest += line + "\n";
    WriteFile(dir / (std::string(script) + ".digest"), digest);
    WriteFile(dir / (std::string(script) + ".stderr"), r.stderrText);
  }
}

std::string ScriptName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Whole, DataFaultBaseline, ::testing::ValuesIn(kScripts), ScriptName);

using Case = std::tuple<std::string, Kind>;

class DataFaults : public ::testing::TestWithParam<Case> {};

TEST_P(DataFaults, TheGamePlaysOnAsItsLoadersSay) {
  const auto& [rel, kind] = GetParam();
  const char* script = ScriptFor(rel);
  const TreeRun& whole = Baseline(script);
  ASSERT_EQ(whole.game.exitCode, 0);
  ASSERT_TRUE(Missing(whole.game).empty()) << "the whole tree lacks " << Missing(whole.game).front();
  Scratch scratch;
  const fs::path tree = scratch.path() / "tree";
  DamagedTree(tree, rel, kind);
  const TreeRun r = RunOn(tree, script, scratch.path());
  EXPECT_EQ(r.game.exitCode, 0);
  // The answered start question is all a run writes.
  EXPECT_EQ(r.stderrText, whole.stderrText);
  // A removed file is named when the run asks for it (not every run asks
  // for every file); nothing else is ever missing.
  const std::vector<std::string> missing = Missing(r.game);
  if (kind == Kind::kMissing && !missing.empty()) {
    EXPECT_EQ(missing, std::vector<std::string>{rel});
  } else {
    EXPECT_TRUE(missing.empty()) << missing.front();
  }
  const Use use = UseOf(rel);
  EXPECT_EQ(FirstDifference(Lines(r.game, use), Lines(whole.game, use)), "");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::get<0>(info.param) + "_" + kKindNames[static_cast<int>(std::get<1>(info.param))];
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Tree, DataFaults,
                         ::testing::Combine(::testing::ValuesIn(TreeFiles(SampleOnly())),
                                            ::testing::Values(Kind::kMissing, Kind::kHalf, Kind::kNoise)),
                         CaseName);

}  // namespace
