// The battle played on the data tree by key scripts on the null device: the
// title's way in, the wait, the conversation skipped or played to its end,
// the banner, a fight with the player's moves, the opponent's defeat, the
// continue prompt and a retry or the way back to the title; two runs of one
// script write one digest, and a key left out changes it from its frame on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using namespace e2e;

// The count a digest line gives a list (" name=count/hash").
int ListCount(const std::string& line, const char* name) {
  const std::string key = std::string(" ") + name + "=";
  const std::size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

std::map<std::string, std::string> Battle(const char* script) {
  std::map<std::string, std::string> sw = Keys(script);
  sw["WINGFALL_END_FRAME"] = "700";
  return sw;
}

// Every list the battle fills is empty once it has left.
void ExpectExitLeftNothing(const GameRun& r) {
  int nExits = 0;
  for (const std::string& line : r.digest) {
    if (line.find(" BattleExit ") == std::string::npos) continue;
    nExits++;
    for (const char* list : {"fighters", "particles", "bullets", "lasers", "trail"}) {
      EXPECT_EQ(ListCount(line, list), 0) << list << ": " << line;
    }
  }
  EXPECT_EQ(nExits, 1);
}

TEST(BattleRuns, ASkippedConversationAFightAndARetry) {
  Scratch scratch;
  const GameRun r = RunGame(DATA_TREE_DIR, Battle("battle_retry.keys"), scratch.path());
  const std::vector<Stretch> s = Stretches(r);
  const std::vector<std::string> expected = {
      "TitleLoad 5",   "TitleInit 2",   "TitleMain 2",   "TitleMain 13",  "TitleExit 13",
      "BattleLoad 14", "BattleInit 16", "BattleMain 16", "BattleMain 17", "BattleMain 18",
      "BattleMain 15", "BattleMain 20", "BattleMain 21", "BattleMain 22", "BattleMain 13",
      "BattleExit 13", "BattleLoad 14", "BattleInit 16", "BattleMain 17"};
  EXPECT_EQ(Whats(s), expected);
  // The first battle waits 31 frames for its conversation, the retry none;
  // the banner lasts 172 frames from the skip.
  EXPECT_EQ(FirstFrame(s, "BattleMain 17") - FirstFrame(s, "BattleMain 16"), 30);
  EXPECT_EQ(FirstFrame(s, "BattleMain 15") - FirstFrame(s, "BattleMain 18"), 172);
  ExpectExitLeftNothing(r);
  for (const std::string& line : r.digest) {
    if (line.find(" BattleMain ") != std::string::npos) {
      EXPECT_EQ(ListCount(line, "fighters"), 2) << line;
      EXPECT_EQ(ListCount(line, "trail"), 9) << line;
    }
  }
}

TEST(BattleRuns, AConversationPlayedToItsEndAFightAndTheTitle) {
  Scratch scratch;
  const GameRun r = RunGame(DATA_TREE_DIR, Battle("battle_title.keys"), scratch.path());
  const std::vector<Stretch> s = Stretches(r);
  const std::vector<std::string> expected = {
      "TitleLoad 5",   "TitleInit 2",   "TitleMain 2",     "TitleMain 13",  "TitleExit 13",
      "BattleLoad 14", "BattleInit 16", "BattleMain 16",   "BattleMain 17", "BattleMain 18",
      "BattleMain 15", "BattleMain 20", "BattleMain 21",   "BattleMain 22", "BattleMain 0",
      "BattleExit 0",  "TitleLoad 5",   "TitleInitMenu 2", "TitleMain 2"};
  EXPECT_EQ(Whats(s), expected);
  // The conversation ran until its wait closed it and the window faded.
  EXPECT_GT(FirstFrame(s, "BattleMain 18"), 170);
  ExpectExitLeftNothing(r);
}

// The same keys give the same digest; without the walk to the right the
// fight differs from the frame the walk began.
TEST(BattleRuns, TheKeysAloneDecideTheRun) {
  Scratch a, b, c;
  const GameRun first = RunGame(DATA_TREE_DIR, Battle("battle_retry.keys"), a.path());
  const GameRun second = RunGame(DATA_TREE_DIR, Battle("battle_retry.keys"), b.path());
  ASSERT_EQ(first.digest.size(), 700u);
  EXPECT_EQ(first.digest, second.digest);

  std::map<std::string, std::string> sw = Battle("battle_retry.keys");
  sw["WINGFALL_KEYS"] = KeysWithout("battle_retry.keys", "250 down RIGHT\n300 up RIGHT\n", c.path());
  ASSERT_NE(sw["WINGFALL_KEYS"], "");
  const GameRun changed = RunGame(DATA_TREE_DIR, sw, c.path());
  ASSERT_EQ(changed.digest.size(), first.digest.size());
  const std::size_t n = FirstDifference(first, changed);
  ASSERT_LT(n, first.digest.size());
  EXPECT_EQ(first.digest[n].substr(0, 4), "250 ");
}

}  // namespace
