// The state-digest switch's output: the game's lines behind the frame
// number, names that resolve to nothing told relative to the start
// directory, the C runtime's generator state read without drawing, and
// nothing at all while the switch is off.
#include <gtest/gtest.h>

#include <statedigest.h>
#include <windows.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/filepath.h"
#include "common/switches.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StateDigest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() / ("statedigest_test_" + std::to_string(getpid()) + ".txt");
    platform::Switches s;
    s.digestFile = file_.string();
    platform::SetSwitchesForTest(s);
  }
  void TearDown() override {
    platform::SetSwitchesForTest(platform::Switches());
    // A line while the switch is off is not written anywhere.
    StateDigestLine("after");
    EXPECT_EQ(Read(file_).find("after"), std::string::npos);
    fs::remove(file_);
  }
  fs::path file_;
};

TEST_F(StateDigest, LinesFollowTheFrameNumberAndMissingNamesAreTold) {
  EXPECT_TRUE(StateDigestEnabled());
  StateDigestLine("TitleMain mode=2");
  // Names that name nothing: relative ones from where the program started,
  // with either separator; one outside the start directory as it stands.
  platform::ResolvePath("no_such_dir\\No_Such.png");
  platform::ResolvePath("/no_such_root/x.wav");
  EXPECT_EQ(platform::ResolvePath("."), ".");  // found: not told
  EXPECT_EQ(Read(file_),
            "0 TitleMain mode=2\n"
            "0 missing no_such_dir/No_Such.png\n"
            "0 missing /no_such_root/x.wav\n");
}

TEST_F(StateDigest, OnlyFailedOpensAreToldNotProbesOrFilesBeingMade) {
  // A missing file in a missing directory is told once, as asked for; the
  // look at its directory that picks the error code is not.
  EXPECT_EQ(CreateFileA("no_such_dir\\f.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A file being made names nothing yet, and that is no failure.
  const fs::path made = fs::temp_directory_path() / ("statedigest_made_" + std::to_string(getpid()));
  HANDLE h =
      CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  fs::remove(made);
  EXPECT_EQ(Read(file_), "0 missing no_such_dir/f.txt\n");
}

TEST_F(StateDigest, TheGeneratorStateIsReadWithoutDrawing) {
  srand(5);
  EXPECT_EQ(StateDigestRandState(), 5u);
  EXPECT_EQ(StateDigestRandState(), 5u);
  const int first = rand();
  EXPECT_EQ(StateDigestRandState(), 5u * 214013u + 2531011u);
  EXPECT_EQ(first, static_cast<int>(((5u * 214013u + 2531011u) >> 16) & 0x7FFF));
  srand(1);
}

TEST(StateDigestOff, WritesNothingAndSaysSo) {
  platform::SetSwitchesForTest(platform::Switches());
  EXPECT_FALSE(StateDigestEnabled());
  StateDigestLine("nothing");
  platform::ResolvePath("no_such_file.x");
}

}  // namespace
