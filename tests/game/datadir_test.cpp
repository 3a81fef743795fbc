// The data-directory change of the load steps: into the subdirectory and
// back, and no change at all where the path cannot be made whole.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/datadir.h"
#include "common/switches.h"

namespace fs = std::filesystem;

namespace {

std::string Cwd() {
  char sz[4096];
  return getcwd(sz, sizeof sz) ? std::string(sz) : std::string();
}

class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sStart = Cwd();
    char tmpl[] = "/tmp/wingfall_datadir.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_Root = tmpl;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(m_sStart.c_str()), 0);
    fs::remove_all(m_Root);
  }
  // A directory below the root whose path is exactly nLen characters long.
  fs::path DirOfLength(size_t nLen) {
    std::string s = m_Root.string();
    while (s.size() < nLen) s += "/" + std::string(std::min<size_t>(100, nLen - s.size() - 1), 'd');
    fs::create_directories(s);
    return s;
  }
  std::string m_sStart;
  fs::path m_Root;
};

TEST_F(DataDir, EntersTheSubdirectoryAndComesBack) {
  fs::create_directories(m_Root / "system" / "img" / "Title");
  ASSERT_EQ(chdir(m_Root.c_str()), 0);
  {
    CDataDir dir("/System/IMG/title");  // as on Windows, whatever the case
    EXPECT_TRUE(dir.IsEntered());
    EXPECT_EQ(fs::path(Cwd()), m_Root / "system" / "img" / "Title");
  }
  EXPECT_EQ(fs::path(Cwd()), m_Root);
  {
    platform::Switches s;
    s.verbose = true;
    platform::SetSwitchesForTest(s);
    testing::internal::CaptureStderr();
    CDataDir dir("/system/BGM");  // missing
    const std::string sErr = testing::internal::GetCapturedStderr();
    platform::SetSwitchesForTest(platform::Switches());
    EXPECT_FALSE(dir.IsEntered());
    EXPECT_EQ(fs::path(Cwd()), m_Root);
    // The trace names the directory.
    EXPECT_NE(sErr.find(m_Root.string() + "/system/BGM: the data directory cannot be entered"),
              std::string::npos)
        << sErr;
  }
  EXPECT_EQ(fs::path(Cwd()), m_Root);
}

// The joined path must fit the 256 characters whole. Cut to fit, it can name
// a real folder ("…/system/im" here), which must not be entered instead.
TEST_F(DataDir, APathThatDoesNotFitIsNotCutShort) {
  const std::string sSub = "/system/img/Title";
  struct Case {
    size_t nDirLen;
    bool bEntered;
  } cases[] = {
      {255 - sSub.size(), true},   // 255 characters: fits
      {256 - sSub.size(), false},  // one too many
      {245, false},                // cut after "/system/im"
      {255, false},                // the current directory alone fills the buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nDirLen);
    const fs::path base = DirOfLength(c.nDirLen);
    fs::create_directories(base / "system" / "img" / "Title");
    fs::create_directories(base / "system" / "im");
    ASSERT_EQ(chdir(base.c_str()), 0);
    {
      CDataDir dir(sSub.c_str());
      EXPECT_EQ(dir.IsEntered(), c.bEntered ? TRUE : FALSE);
      EXPECT_EQ(fs::path(Cwd()), c.bEntered ? base / "system" / "img" / "Title" : base);
    }
    EXPECT_EQ(fs::path(Cwd()), base);
  }
}

// A current directory that cannot be read (it was removed) gives no
// directory to join the subdirectory to, nor one to come back to.
TEST_F(DataDir, AnUnreadableCurrentDirectoryChangesNothing) {
  const fs::path gone = m_Root / "gone";
  fs::create_directories(gone);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  fs::remove(gone);
  ASSERT_EQ(Cwd(), "");
  {
    CDataDir dir("/system");
    EXPECT_FALSE(dir.IsEntered());
  }
  EXPECT_EQ(Cwd(), "");
}

}  // namespace
