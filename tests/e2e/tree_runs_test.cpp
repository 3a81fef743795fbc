// The real program run on the data tree the build makes, as a player would
// run it, driven by key scripts on the simulated clock: every scene opens
// every file it asks for, two runs of one script write the same state
// digest, the OpenGL device shows the tree's images, and a tree with a
// damaged file of each format still plays through.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "game_run.h"

namespace {

using namespace e2e;

// The scene script quits from the menu: its last frame decided to leave.
bool QuitFromTheMenu(const GameRun& r) {
  return !r.digest.empty() && r.digest.back().find(" TitleMain mode=13 ") != std::string::npos;
}

TEST(TreeRuns, EveryScenePlaysAndFindsEveryFileItAsksFor) {
  Scratch scratch;
  const GameRun r = RunGame(DATA_TREE_DIR, Keys("scenes.keys"), scratch.path());
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> steps = Steps(r);
  for (const char* step :
       {"TitleInit", "TitleMain", "SettingMain", "BattleMain", "BattleExit", "TitleInitMenu", "TestMain"}) {
    EXPECT_TRUE(Contains(steps, step)) << step;
  }
  EXPECT_TRUE(QuitFromTheMenu(r));
  for (const std::string& line : r.digest) EXPECT_EQ(line.find(" missing "), std::string::npos) << line;
}

TEST(TreeRuns, ASecondRunOfTheSameKeysWritesTheSameDigest) {
  Scratch a, b, c;
  const GameRun first = RunGame(DATA_TREE_DIR, Keys("scenes.keys"), a.path());
  const GameRun second = RunGame(DATA_TREE_DIR, Keys("scenes.keys"), b.path());
  ASSERT_GT(first.digest.size(), 1000u);
  EXPECT_EQ(first.digest, second.digest);

  // Choosing character type 0 instead of 1 is seen from that frame on.
  const std::string changedKeys = KeysWithout("scenes.keys", "380 down RIGHT\n381 up RIGHT\n", c.path());
  ASSERT_NE(changedKeys, "");
  const GameRun changed = RunGame(DATA_TREE_DIR, {{"WINGFALL_KEYS", changedKeys}}, c.path());
  ASSERT_EQ(changed.digest.size(), first.digest.size());
  const std::size_t firstDifference = FirstDifference(first, changed);
  ASSERT_LT(firstDifference, first.digest.size());
  EXPECT_EQ(first.digest[firstDifference].substr(0, 4), "380 ");
}

TEST(TreeRuns, TheOpenGlDeviceShowsTheTreesImages) {
  Scratch scratch;
  // Frames of the tile fades: the menu's, the setting screen's, the battle's.
  const std::vector<int> frames = {200, 215, 230, 325, 340, 545};
  std::string list;
  for (int f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
  std::map<std::string, std::string> sw = Keys("scenes.keys");
  sw["WINGFALL_DEVICE"] = "gl";
  sw["WINGFALL_SHOT"] = scratch.path().string() + ":" + list;
  const GameRun r = RunGame(DATA_TREE_DIR, sw, scratch.path());
  EXPECT_EQ(r.exitCode, 0);
  for (int f : frames) {
    SCOPED_TRACE(f);
    int w = 0, h = 0, n = 0;
    const std::string png = (scratch.path() / ("frame_" + std::to_string(f) + ".png")).string();
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << png;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // Not blank: the tiles show in the fade's colour over the black frame.
    int lit = 0, brightest = 0;
    for (int i = 0; i < w * h; ++i) {
      const int v = std::max({px[3 * i], px[3 * i + 1], px[3 * i + 2]});
      brightest = std::max(brightest, v);
      if (v > 12) ++lit;
    }
    stbi_image_free(px);
    EXPECT_GT(lit, w * h / 10);
    EXPECT_GT(brightest, 24);
  }
}

// One file of each format, with what the game does about it when it is
// missing, cut short or replaced by noise: it plays on.
struct Damage {
  const char* file;
  enum Kind { kMissing, kHalf, kNoise } kind;
};

const char* const kKindNames[] = {"Missing", "Half", "Noise"};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.file << " " << kKindNames[d.kind]; }

class DamagedTree : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTree, ThePlayGoesOnToTheEnd) {
  const Damage d = GetParam();
  const fs::path original = fs::path(DATA_TREE_DIR) / d.file;
  if (!fs::exists(original)) GTEST_SKIP() << d.file << " is not in the tree yet";
  Scratch scratch;
  const fs::path tree = scratch.path() / "tree";
  fs::copy(DATA_TREE_DIR, tree, fs::copy_options::recursive);
  const fs::path target = tree / d.file;
  const std::string bytes = ReadFile(target);
  if (d.kind == Damage::kMissing) {
    fs::remove(target);
  } else if (d.kind == Damage::kHalf) {
    WriteFile(target, bytes.substr(0, bytes.size() / 2));
  } else {
    std::mt19937 noise(static_cast<unsigned>(bytes.size()));
    std::string random(bytes.size(), '\0');
    for (char& c : random) c = static_cast<char>(noise() & 0xFF);
    WriteFile(target, random);
  }
  const GameRun r = RunGame(tree, Keys("scenes.keys"), scratch.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(QuitFromTheMenu(r));
}

std::vector<Damage> Damages() {
  std::vector<Damage> out;
  for (const char* f : {"system/SE/Decide.wav", "system/BGM/se-048.ogg",
                        "system/img/ollwindow/ollwindow_002.png", "system/img/Chara/Chara_01.bmp", "Chara2.x",
                        "system/x/Ring.x", "system/Text/Avg_11.txt", "Skinned.fx", "skinmesh2.vsh"}) {
    for (Damage::Kind k : {Damage::kMissing, Damage::kHalf, Damage::kNoise}) out.push_back({f, k});
  }
  return out;
}

std::string DamageName(const ::testing::TestParamInfo<Damage>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + kKindNames[info.param.kind];
}

INSTANTIATE_TEST_SUITE_P(Tree, DamagedTree, ::testing::ValuesIn(Damages()), DamageName);

}  // namespace
