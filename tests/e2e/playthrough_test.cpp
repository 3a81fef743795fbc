// The whole game played by keys on the data tree, as a player plays it:
// the start question answered, the title, the setting screen, a battle
// with its conversation, a fight the player loses, the continue prompt's
// retry, a second fight the player wins with its own weapon, the way back
// to the title and the quit from its menu; and the way to the first fight
// on the OpenGL device, frame by frame as the screens show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_image.h>

#include "game_run.h"

namespace {

using namespace e2e;

// Frames of the play on the data tree (level 0, character type 0, shot
// mode 0). The fights' ends are where these keys leave them: the replay
// is exact, so a change to the game's logic that moves them shows here.
const int kLostFight = 4785;  // the player falls: the continue prompt
const int kWonFight = 8395;   // the opponent falls: the prompt again
const int kQuit = 8530;       // the menu's quit item decided
const int kGlEnd = 960;       // the OpenGL path: some frames into the first fight

std::string PlayThroughKeys() {
  // The title's two intro pages skipped, its menu's first item: the
  // setting screen; there type 0, shot mode 0, level 0, the battle.
  std::string keys = Tap(30, "RETURN") + Tap(140, "RETURN") + Tap(260, "RETURN");
  keys += Tap(400, "RETURN") + Tap(420, "RIGHT") + Tap(440, "RETURN") + Tap(480, "RETURN");
  // The conversation, open from frame 563, read through with Return until
  // its wait closes it; the fight from frame 916.
  for (int f = 580; f <= 700; f += 20) keys += Tap(f, "RETURN");
  // The player walks into the arena and stands there until it is shot down.
  keys += Hold(920, 1270, "UP") + Hold(920, 1270, "RIGHT");
  // Retry (the prompt opens on its first choice).
  keys += Tap(kLostFight + 5, "RETURN");
  // The second battle opens its conversation at once; Space skips it. The
  // player fires the beam burst of R whenever its weapon slot is free again
  // (it lasts 30 frames) until the opponent falls.
  keys += Tap(4862, "SPACE");
  for (int f = 4872; f < kWonFight + 10; f += 31) keys += Tap(f, "R");
  // The prompt's second choice, the title, in one frame: Down turns the
  // choice before Return decides it.
  keys += Tap(kWonFight + 10, "DOWN") + Tap(kWonFight + 10, "RETURN");
  // The title without its intro pages; Up from the first item is the quit.
  keys += Tap(8520, "UP") + Tap(kQuit, "RETURN");
  return keys;
}

std::map<std::string, std::string> PlayThrough(const fs::path& scratch, int endFrame) {
  WriteFile(scratch / "play.keys", PlayThroughKeys());
  return {{"WINGFALL_KEYS", (scratch / "play.keys").string()}, {"WINGFALL_END_FRAME", std::to_string(endFrame)}};
}

const FrameState* FirstInMode(const std::vector<FrameState>& frames, int mode, int fromFrame) {
  for (const FrameState& s : frames) {
    if (s.frame >= fromFrame && s.mode == mode) return &s;
  }
  return nullptr;
}

TEST(PlayThrough, FromTheStartQuestionToTheQuitThroughADefeatAndAWin) {
#ifdef WINGFALL_SANITIZED
  GTEST_SKIP() << "some 8,500 frames, too many for the sanitizer build's pace";
#endif
  Scratch a, b;
  // The end frame is a guard: the game must quit by itself before it.
  const StartedGame firstGame = StartGame(DATA_TREE_DIR, PlayThrough(a.path(), kQuit + 500), a.path());
  const StartedGame secondGame = StartGame(DATA_TREE_DIR, PlayThrough(b.path(), kQuit + 500), b.path());
  const GameRun first = WaitGame(firstGame);
  const GameRun second = WaitGame(secondGame);
  EXPECT_EQ(first.exitCode, 0);
  ASSERT_EQ(first.digest.size(), static_cast<size_t>(kQuit)) << "the game did not quit from the menu";
  EXPECT_TRUE(first.bytes == second.bytes) << "the runs part at line " << FirstDifference(first, second) + 1;

  // Every stage, in order: the title's pages and menu, the setting screen's
  // three choices, the battle's wait, conversation, banner and fight, the
  // prompt decided and the retry; the second battle without its wait, the
  // prompt decided for the title, the menu without the pages, the quit.
  const std::vector<std::string> battle = {"BattleMain 17", "BattleMain 18", "BattleMain 15", "BattleMain 20",
                                           "BattleMain 21", "BattleMain 22"};
  std::vector<std::string> want = {"TitleLoad 5",    "TitleInit 2",     "TitleMain 2",     "TitleMain 6",
                                   "TitleMain 1",    "TitleMain 7",     "TitleExit 7",     "SettingLoad 7",
                                   "SettingInit 9",  "SettingMain 9",   "SettingMain 10",  "SettingMain 11",
                                   "SettingMain 13", "SettingExit 13",  "BattleLoad 14",   "BattleInit 16",
                                   "BattleMain 16"};
  want.insert(want.end(), battle.begin(), battle.end());
  for (const char* s : {"BattleMain 13", "BattleExit 13", "BattleLoad 14", "BattleInit 16"}) want.push_back(s);
  want.insert(want.end(), battle.begin(), battle.end());
  for (const char* s : {"BattleMain 0", "BattleExit 0", "TitleLoad 5", "TitleInitMenu 2", "TitleMain 2",
                        "TitleMain 13"}) {
    want.push_back(s);
  }
  const std::vector<Stretch> stretches = Stretches(first);
  EXPECT_EQ(Whats(stretches), want);
  // The conversation ran to its end, not skipped: it closed well after
  // the last Return.
  EXPECT_GT(FirstFrame(stretches, "BattleMain 18"), 720);

  // The fighters' hit points: both full when each fight begins; the
  // player below 0 and the opponent standing at the first prompt; the
  // reverse at the second, with the opponent worn down by the player's
  // shots over the fight and the player still standing.
  const std::vector<FrameState> frames = Frames(first);
  const FrameState* fight1 = FirstInMode(frames, 15, 0);
  const FrameState* lost = FirstInMode(frames, 20, 0);
  ASSERT_TRUE(fight1 && lost);
  const FrameState* fight2 = FirstInMode(frames, 15, lost->frame);
  ASSERT_TRUE(fight2);
  const FrameState* won = FirstInMode(frames, 20, fight2->frame);
  ASSERT_TRUE(won);
  EXPECT_EQ(lost->frame, kLostFight);
  EXPECT_EQ(won->frame, kWonFight);
  EXPECT_EQ(fight1[-1].hp, std::vector<int>({1000, 1000}));
  EXPECT_EQ(fight2[-1].hp, std::vector<int>({1000, 1000}));
  ASSERT_EQ(lost->hp.size(), 2u);
  EXPECT_LT(lost->hp[0], 0);
  EXPECT_GE(lost->hp[1], 0);
  ASSERT_EQ(won->hp.size(), 2u);
  EXPECT_GE(won->hp[0], 0);
  EXPECT_LT(won->hp[1], 0);
  // No blow took more than a heavy hit does: the opponent fell to many.
  int nBlows = 0;
  for (const FrameState* f = fight2 + 1; f <= won; ++f) {
    const int lostHp = f[-1].hp[1] - f->hp[1];
    EXPECT_LE(lostHp, 60) << "frame " << f->frame;
    if (lostHp > 0) ++nBlows;
  }
  EXPECT_GT(nBlows, 50);
}

// The share of a rectangle's pixels whose brightest channel exceeds 40,
// and its mean colour.
struct Region {
  double lit = 0;
  double r = 0, g = 0, b = 0;
};

Region Measure(const unsigned char* px, int x0, int y0, int x1, int y1) {
  Region m;
  const int n = (x1 - x0) * (y1 - y0);
  int nLit = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = px + 3 * (y * 800 + x);
      if (std::max({p[0], p[1], p[2]}) > 40) ++nLit;
      m.r += p[0] / double(n);
      m.g += p[1] / double(n);
      m.b += p[2] / double(n);
    }
  }
  m.lit = nLit / double(n);
  return m;
}

TEST(PlayThrough, TheOpenGlDeviceShowsEachScreenOnTheWayToTheFight) {
  Scratch a, b, c;
  const int kMenu = 250, kSetting = 420, kTalk = 650, kBanner = 800;
  std::map<std::string, std::string> gl = PlayThrough(a.path(), kGlEnd);
  gl["WINGFALL_DEVICE"] = "gl";
  gl["WINGFALL_SHOT"] = a.path().string() + ":" + std::to_string(kMenu) + "," + std::to_string(kSetting) + "," +
                        std::to_string(kTalk) + "," + std::to_string(kBanner) + "," + std::to_string(kGlEnd);
  std::map<std::string, std::string> gl2 = gl;
  gl2.erase("WINGFALL_SHOT");
  const StartedGame shots = StartGame(DATA_TREE_DIR, gl, a.path());
  const StartedGame again = StartGame(DATA_TREE_DIR, gl2, b.path());
  const StartedGame null = StartGame(DATA_TREE_DIR, PlayThrough(c.path(), kGlEnd), c.path());
  const GameRun first = WaitGame(shots);
  const GameRun second = WaitGame(again);
  const GameRun onNull = WaitGame(null);
  ASSERT_EQ(first.digest.size(), static_cast<size_t>(kGlEnd));
  EXPECT_TRUE(first.bytes == second.bytes) << "the runs part at line " << FirstDifference(first, second) + 1;
  // Nothing in the game's state depends on the device: the null device's
  // run is the same, frame for frame.
  EXPECT_TRUE(first.bytes == onNull.bytes) << "the devices part at line " << FirstDifference(first, onNull) + 1;
  // Each shot is of the screen and step named.
  const std::vector<FrameState> frames = Frames(first);
  const auto at = [&](int frame) { return frames[frame - 1].step + " " + std::to_string(frames[frame - 1].mode); };
  EXPECT_EQ(at(kMenu), "TitleMain 1");
  EXPECT_EQ(at(kSetting), "SettingMain 10");
  EXPECT_EQ(at(kTalk), "BattleMain 17");
  EXPECT_EQ(at(kBanner), "BattleMain 18");
  EXPECT_EQ(at(kGlEnd), "BattleMain 15");

  // Where each screen draws, and where it leaves the frame dark.
  struct Check {
    int frame;
    const char* what;
    int x0, y0, x1, y1;
    double minLit, maxLit;
    enum { kAny, kRed, kBlue, kYellow } tint;
  };
  const Check checks[] = {
      {kMenu, "the menu's buttons", 40, 135, 180, 315, 0.9, 1, Check::kRed},
      {kMenu, "the sky", 300, 0, 800, 250, 0.95, 1, Check::kAny},
      {kMenu, "the sea", 220, 340, 800, 520, 0.95, 1, Check::kBlue},
      {kSetting, "the caption strip", 0, 14, 800, 44, 0.95, 1, Check::kRed},
      {kSetting, "the fighter's portrait", 440, 125, 790, 475, 0.75, 1, Check::kAny},
      {kSetting, "the black left of the key hints", 0, 520, 220, 600, 0, 0.05, Check::kAny},
      {kSetting, "the black right of the key hints", 580, 520, 800, 600, 0, 0.05, Check::kAny},
      {kTalk, "the speakers' portraits", 100, 100, 500, 430, 0.9, 1, Check::kAny},
      {kTalk, "the speech's first line", 15, 450, 320, 480, 0.1, 1, Check::kAny},
      {kTalk, "the window's ground beyond the line", 400, 450, 780, 480, 0, 0.1, Check::kAny},
      {kBanner, "the start banner", 10, 240, 680, 360, 0.95, 1, Check::kYellow},
      {kGlEnd, "the player's hit-point bar", 100, 579, 505, 589, 0.5, 1, Check::kAny},
      {kGlEnd, "the opponent's hit-point bar", 380, 20, 780, 30, 0.5, 1, Check::kRed},
      {kGlEnd, "the arena", 0, 40, 800, 570, 0.1, 1, Check::kAny},
  };
  for (const Check& k : checks) {
    SCOPED_TRACE(std::string(k.what) + " in frame " + std::to_string(k.frame));
    int w = 0, h = 0, n = 0;
    const std::string png = (a.path() / ("frame_" + std::to_string(k.frame) + ".png")).string();
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << png;
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    const Region m = Measure(px, k.x0, k.y0, k.x1, k.y1);
    stbi_image_free(px);
    EXPECT_GE(m.lit, k.minLit) << "mean colour " << m.r << ", " << m.g << ", " << m.b;
    EXPECT_LE(m.lit, k.maxLit) << "mean colour " << m.r << ", " << m.g << ", " << m.b;
    if (k.tint == Check::kRed) {
      EXPECT_GT(m.r, std::max(m.g, m.b));
    } else if (k.tint == Check::kBlue) {
      EXPECT_GT(m.b, std::max(m.r, m.g));
    } else if (k.tint == Check::kYellow) {
      EXPECT_GT(std::min(m.r, m.g), m.b);
    }
  }
}

}  // namespace
