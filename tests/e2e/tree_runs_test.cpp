// The real program run on the data tree the build makes, as a player would
// run it, driven by key scripts on the simulated clock: every scene opens
// every file it asks for, two runs of one script write the same state
// digest, the OpenGL device shows the tree's images, and a tree with a
// damaged file of each format still plays through, and whole fights at
// every level end at the continue prompt.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
// The decoder is compiled here, once for the test program.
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

// The script with the given lines taken out, run in scratch.
GameRun RunWithout(const char* script, const std::string& lines, const fs::path& scratch) {
  const std::string keys = KeysWithout(script, lines.c_str(), scratch);
  if (keys.empty()) {
    ADD_FAILURE() << script << " lacks " << lines;
    return {};
  }
  return RunGame(DATA_TREE_DIR, {{"WINGFALL_KEYS", keys}}, scratch);
}

// The first line in which two runs' digests differ, or "" when they agree.
std::string FirstDifferingLine(const GameRun& a, const GameRun& b) {
  const std::size_t n = FirstDifference(a, b);
  return n < a.digest.size() ? a.digest[n] : "";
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

// Two runs of a script write the same digest, and a run without the key
// lines given parts from them at the frame of those keys, where they
// changed the game.
void ExpectSameRunsAndAnEffectOfTheKeys(const char* script, const std::string& lines) {
  Scratch a, b, c;
  const GameRun first = RunGame(DATA_TREE_DIR, Keys(script), a.path());
  const GameRun second = RunGame(DATA_TREE_DIR, Keys(script), b.path());
  ASSERT_GT(first.digest.size(), 1000u);
  EXPECT_EQ(first.digest, second.digest);
  const GameRun changed = RunWithout(script, lines, c.path());
  ASSERT_EQ(changed.digest.size(), first.digest.size());
  const std::string frame = lines.substr(0, lines.find(' ') + 1);
  EXPECT_EQ(FirstDifferingLine(first, changed).substr(0, frame.size()), frame);
}

TEST(TreeRuns, ASecondRunOfTheSameKeysWritesTheSameDigest) {
  // Choosing character type 0 instead of 1 is seen from that frame on.
  ExpectSameRunsAndAnEffectOfTheKeys("scenes.keys", "380 down RIGHT\n381 up RIGHT\n");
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

// The steps a run went through with the modes of its setting screens, as
// "<step>" and, within SettingMain, "SettingMain <mode>" at each change.
std::vector<std::string> SettingModes(const GameRun& r) {
  std::vector<std::string> modes;
  for (const std::string& line : r.digest) {
    std::istringstream in(line);
    std::string frame, step, mode;
    in >> frame >> step >> mode;
    if (step != "SettingMain") continue;
    const std::string m = mode.substr(mode.find('=') + 1);
    if (modes.empty() || modes.back() != m) modes.push_back(m);
  }
  return modes;
}

TEST(TreeRuns, TheMenuAndTheSettingScreenPlayEveryWayThroughAndBack) {
  Scratch scratch;
  const GameRun r = RunGame(DATA_TREE_DIR, Keys("menu.keys"), scratch.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(QuitFromTheMenu(r));
  const std::vector<std::string> title = {"TitleLoad", "TitleInitMenu", "TitleMain", "TitleExit"};
  const std::vector<std::string> setting = {"SettingLoad", "SettingInit", "SettingMain", "SettingExit"};
  const std::vector<std::string> battle = {"BattleLoad", "BattleInit", "BattleMain", "BattleExit"};
  // The intro pages at start, item 2's battle, item 0's setting screen
  // left with X, again to a battle, and once more, then quit.
  std::vector<std::string> want = {"TitleLoad", "TitleInit", "TitleMain", "TitleExit"};
  for (const auto* part : {&battle, &title, &setting, &title, &setting, &battle, &title, &setting}) {
    want.insert(want.end(), part->begin(), part->end());
  }
  want.insert(want.end(), title.begin(), title.end() - 1);
  EXPECT_EQ(Steps(r), want);
  // Modes 9, 10, 11: type, shot, level; 13 leaves for the battle.
  const std::vector<std::string> modes = {"9", "10", "11", "10", "9", "10", "11", "10", "11", "13", "9"};
  EXPECT_EQ(SettingModes(r), modes);
  for (const std::string& line : r.digest) EXPECT_EQ(line.find(" missing "), std::string::npos) << line;
}

TEST(TreeRuns, AfterABattleFromABackedOutLevelStepTheTypeCanBeChosenAgain) {
  // The Left of the third visit to the setting screen changes the type.
  ExpectSameRunsAndAnEffectOfTheKeys("menu.keys", "1540 down LEFT\n1541 up LEFT\n");
}

TEST(TreeRuns, TheFirstIntroPageShowsTheTreesImageInTheMiddle) {
  Scratch scratch;
  std::map<std::string, std::string> sw = Keys("menu.keys");
  sw["WINGFALL_DEVICE"] = "gl";
  sw["WINGFALL_SHOT"] = scratch.path().string() + ":100";
  sw["WINGFALL_END_FRAME"] = "101";
  const GameRun r = RunGame(DATA_TREE_DIR, sw, scratch.path());
  EXPECT_EQ(r.exitCode, 0);
  int w = 0, h = 0, n = 0, iw = 0, ih = 0;
  unsigned char* px = stbi_load((scratch.path() / "frame_100.png").c_str(), &w, &h, &n, 3);
  const std::string image = std::string(DATA_TREE_DIR) + "/system/img/Title/Title_001.png";
  unsigned char* page = stbi_load(image.c_str(), &iw, &ih, &n, 4);
  ASSERT_NE(px, nullptr);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(w, 800);
  // Centred on (400, 300), texel for pixel, over black; black around it.
  const int left = 400 - iw / 2, top = 300 - ih / 2;
  int wrong = 0, lit = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= left && x < left + iw && y >= top && y < top + ih;
      const unsigned char* t = inside ? page + 4 * ((y - top) * iw + (x - left)) : nullptr;
      for (int k = 0; k < 3; ++k) {
        const int want = t ? (t[k] * t[3] + 127) / 255 : 0;
        if (std::abs(px[3 * (y * w + x) + k] - want) > 6) ++wrong;
        if (want > 40) ++lit;
      }
    }
  }
  stbi_image_free(px);
  stbi_image_free(page);
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(wrong, 0);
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
  for (const char* f :
       {"system/SE/Decide.wav", "system/BGM/se-048.ogg", "system/img/ollwindow/ollwindow_002.png",
        "system/img/Chara/Chara_01.bmp", "Chara2.x", "system/img/Title/Title_001.png",
        "system/img/Setting/Level.png", "system/BGM/jazzy.ogg", "system/x/Ring.x", "system/Text/Avg_11.txt",
        "Skinned.fx", "skinmesh2.vsh"}) {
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

// A whole fight, at each level and in both shot modes, from the start of the
// program: the way to the battle, the conversation skipped, the player
// firing its weapons, the fight to a defeat, the continue prompt answered.
struct Fight {
  int level;
  int shotMode;
};

void PrintTo(const Fight& f, std::ostream* os) { *os << "level " << f.level << ", shot mode " << f.shotMode; }

// The fight's frames, counted from the Space that skips the conversation:
// the banner opens it about 170 frames later; the player walks to the
// arena's centre and fires from frame 100 on; from frame 1000 the debug key
// I takes 100 hit points from the opponent every 20 frames (a dozen times,
// to frame 1240), to end the fight in a frame count a test can run; Return
// keeps answering the continue prompt that follows.
const int kFightFire = 100;
const int kFightShorten = 1000;
const int kFightShortened = 1240;
const int kFightFrames = 1500;

int FightFrom(const Fight& f) { return f.level == 3 ? 900 : 600; }
int FightEndFrame(const Fight& f) { return FightFrom(f) + kFightFrames; }

std::string FightKeys(const Fight& f) {
  // The title's pages, then its menu's first item: the setting screen.
  std::string keys = Tap(30, "RETURN") + Tap(140, "RETURN") + Tap(260, "RETURN");
  // Character type 0, the shot mode (1 unless changed), the level (0 unless
  // stepped down), the battle.
  keys += Tap(400, "RETURN");
  if (f.shotMode == 0) keys += Tap(420, "RIGHT");
  keys += Tap(440, "RETURN");
  for (int i = 0; i < f.level % 3; i++) keys += Tap(455 + 5 * i, "DOWN");
  keys += Tap(480, "RETURN");
  // Level 3 is the battle started from the title's menu: out of the first
  // battle, and G there.
  if (f.level == 3) keys += Tap(620, "ESCAPE") + Hold(800, 810, "G");
  const int from = FightFrom(f);
  keys += Tap(from, "SPACE");
  // From (-20, -20) to about the centre, at the top speed of the shot mode.
  const int walk = f.shotMode == 0 ? 250 : 132;
  keys += Hold(from + kFightFire, from + kFightFire + walk, "UP");
  keys += Hold(from + kFightFire, from + kFightFire + walk, "RIGHT");
  // The fan of Z and the homing lasers of F in turns. Neither swings the
  // player's weapon, so every hit point the opponent loses before the
  // debug key is a shot's; and neither knocks the opponent back often
  // enough to keep it from firing.
  for (int t = from + kFightFire; t < from + kFightFrames; t += 120) {
    keys += Tap(t, "Z") + Hold(t + 20, t + 40, "F");
    for (int i = t; i < t + 120; i += 20) {
      if (i >= from + kFightShorten && i < from + kFightShortened) keys += Tap(i, "I");
    }
    keys += Tap(t + 110, "RETURN");
  }
  return keys;
}

class WholeFight : public ::testing::TestWithParam<Fight> {};

TEST_P(WholeFight, BothSidesHitOneFallsAndTheContinuePromptFollows) {
  Scratch a, b;
  WriteFile(a.path() / "fight.keys", FightKeys(GetParam()));
  const int endFrame = FightEndFrame(GetParam());
  const std::map<std::string, std::string> sw = {{"WINGFALL_KEYS", (a.path() / "fight.keys").string()},
                                                 {"WINGFALL_END_FRAME", std::to_string(endFrame)}};
  const GameRun first = RunGame(DATA_TREE_DIR, sw, a.path());
  const GameRun second = RunGame(DATA_TREE_DIR, sw, b.path());
  ASSERT_EQ(first.digest.size(), (size_t)endFrame);
  EXPECT_EQ(first.digest, second.digest);

  // The fight: from the first frame of MODE_BATTLE (15) to the continue
  // prompt (MODE_CONTINUE, 20).
  const std::vector<FrameState> frames = Frames(first);
  size_t start = 0;
  while (start < frames.size() && frames[start].mode != 15) ++start;
  ASSERT_LT(start, frames.size()) << "the fight never began";
  size_t end = start;
  while (end < frames.size() && frames[end].mode == 15) ++end;
  ASSERT_LT(end, frames.size()) << "nobody fell";
  // MODE_CONTINUE, or already MODE_CONTINUE_DECIDED when Return came in
  // the same frame.
  EXPECT_TRUE(frames[end].mode == 20 || frames[end].mode == 21) << frames[end].mode;
  // Nothing took hit points before the fight (its first frame may).
  ASSERT_GT(start, 0u);
  ASSERT_EQ(frames[start - 1].hp, std::vector<int>({1000, 1000}));
  // Before the debug key both sides fired and both were hit.
  const size_t shortened = FightFrom(GetParam()) + kFightShorten - 1;  // the frame before, as an index
  ASSERT_LT(start, shortened);
  ASSERT_LT(shortened, end);
  bool playerFired = false, opponentFired = false;
  for (size_t i = start; i < shortened; ++i) {
    playerFired |= frames[i].armed[0][0] + frames[i].armed[0][1] > 0;
    opponentFired |= frames[i].armed[1][0] + frames[i].armed[1][1] > 0;
  }
  EXPECT_TRUE(playerFired);
  EXPECT_TRUE(opponentFired);
  ASSERT_EQ(frames[shortened - 1].hp.size(), 2u);
  EXPECT_LT(frames[shortened - 1].hp[0], 1000);
  EXPECT_LT(frames[shortened - 1].hp[1], 1000);
  // One fell below 0: the frame that saw it opened the prompt.
  const std::vector<int>& last = frames[end].hp;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_TRUE(last[0] < 0 || last[1] < 0);
  // The prompt answered: retry, a fresh battle.
  size_t decided = end;
  while (decided < frames.size() && frames[decided].mode != 22) ++decided;
  ASSERT_LT(decided, frames.size()) << "the continue prompt was not answered";
  bool retried = false;
  for (size_t i = decided; i < frames.size(); ++i) retried |= frames[i].step == "BattleLoad";
  EXPECT_TRUE(retried);
}

std::vector<Fight> Fights() {
  std::vector<Fight> out;
  for (int level = 0; level <= 3; ++level) {
    for (int shotMode : {0, 1}) out.push_back({level, shotMode});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Tree, WholeFight, ::testing::ValuesIn(Fights()), [](const auto& info) {
  return "Level" + std::to_string(info.param.level) + "ShotMode" + std::to_string(info.param.shotMode);
});

}  // namespace
