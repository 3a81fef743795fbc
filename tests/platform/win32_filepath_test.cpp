// platform::ResolvePath: Windows file names on a case-sensitive file system.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/filepath.h"

namespace {

class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_ = saved;
    char tmpl[] = "/tmp/win32_filepath_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // Two directories whose names differ only in case, as a careless copy
    // onto Linux can leave them.
    for (const char* d : {"Data", "data", "Data/Img", "data/img"}) ASSERT_EQ(mkdir(d, 0755), 0);
    for (const char* f : {"Data/Img/Title.png", "data/img/Title.png", "data/only.txt"}) Touch(f);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  static void Touch(const char* name) {
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }

  std::string saved_;
  std::string root_;
};

TEST_F(ResolvePathTest, ResolvesLikeWindows) {
  struct {
    std::string name;
    std::string expected;
  } cases[] = {
      // As written wins over a case-insensitive match.
      {"data/img/Title.png", "data/img/Title.png"},
      {"Data/Img/Title.png", "Data/Img/Title.png"},
      {"data/only.txt", "data/only.txt"},
      // Several matches: the first in name order ("Data" before "data").
      {"DATA/IMG/TITLE.PNG", "Data/Img/Title.png"},
      {"dAtA\\iMg\\title.PNG", "Data/Img/Title.png"},
      // Empty components count for nothing.
      {"DATA//img\\\\title.png", "Data/Img/Title.png"},
      // Absolute names resolve below "/" the same way.
      {root_ + "/DATA/IMG/title.png", root_ + "/Data/Img/Title.png"},
      // A missing middle component: the name as Linux would take it, so the
      // open fails as it would on Windows.
      {"Data\\Missing\\Title.png", "Data/Missing/Title.png"},
      {"DATA/IMG/none.png", "DATA/IMG/none.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ResolvePath(c.name.c_str()), c.expected) << c.name;
  EXPECT_EQ(platform::ResolvePath(nullptr), "");
}

}  // namespace
