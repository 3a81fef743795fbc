// Files and directories as Windows names them: any case, either slash.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A data tree in a fresh directory, which is also the current one.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_ = saved;
    char tmpl[] = "/tmp/win32_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(mkdir((root_ + "/System").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/System/Text").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/System/SE").c_str(), 0755), 0);
    Write("System/Text/Avg_00.txt", "CRP(name)\"text\"WQ");
    Write("System/SE/Decide.wav", "RIFF");
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  void Write(const std::string& name, const std::string& content) {
    FILE* f = std::fopen((root_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }

  // The game's script reader: open, size, one read, close.
  static std::string ReadAll(const char* name) {
    HANDLE h = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    const DWORD size = GetFileSize(h, nullptr);
    std::string data(size, '\0');
    DWORD read = 0;
    const BOOL ok = ReadFile(h, data.data(), size, &read, nullptr);
    CloseHandle(h);
    if (!ok || read != size) return "<short>";
    return data;
  }

  std::string saved_;
  std::string root_;
};

TEST_F(Win32Files, NamesResolveInAnyCaseAndWithBackslashes) {
  const std::string absolute = root_ + "\\SYSTEM\\text\\avg_00.TXT";
  for (const char* name : {"System/Text/Avg_00.txt", "system/text/avg_00.txt", "SYSTEM\\TEXT\\AVG_00.TXT",
                           ".\\System\\\\Text/Avg_00.txt", absolute.c_str()}) {
    EXPECT_EQ(ReadAll(name), "CRP(name)\"text\"WQ") << name;
  }
}

TEST_F(Win32Files, MissingFilesGiveTheInvalidHandle) {
  struct {
    const char* name;
    DWORD error;
  } cases[] = {
      {"System/Text/Avg_99.txt", ERROR_FILE_NOT_FOUND},
      {"System/Nothing/Avg_00.txt", ERROR_PATH_NOT_FOUND},
      {"System/Text", ERROR_ACCESS_DENIED},  // a directory is no file
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(Win32Files, WrittenFileLandsInTheResolvedDirectory) {
  HANDLE h = CreateFileA("SYSTEM\\text\\Save.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(written, 10u);
  CloseHandle(h);
  EXPECT_EQ(ReadAll((root_ + "/System/Text/Save.dat").c_str()), "0123456789");

  // Created again: emptied, and the last error says it was there.
  h = CreateFileA("system/text/save.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                  nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 183u);  // ERROR_ALREADY_EXISTS
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);

  EXPECT_TRUE(DeleteFileA("System\\TEXT\\SAVE.DAT"));
  EXPECT_EQ(GetFileAttributesA("System/Text/Save.dat"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32Files, PositionSizeAndEndOfFile) {
  HANDLE h = CreateFileA("system/text/avg_00.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD high = 0xFFFF;
  EXPECT_EQ(GetFileSize(h, &high), 17u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 15u);
  char buffer[8] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 2u);
  EXPECT_STREQ(buffer, "WQ");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
  ASSERT_TRUE(CloseHandle(h));

  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
}

TEST_F(Win32Files, CurrentDirectoryChangesLikeTheGameDoes) {
  char dir[256];
  const DWORD length = GetCurrentDirectoryA(sizeof dir, dir);
  ASSERT_EQ(length, std::strlen(dir));
  EXPECT_EQ(std::string(dir), root_);
  EXPECT_NE(dir[length - 1], '/');

  // The game appends a subdirectory with forward slashes, then comes back.
  const std::string sub = std::string(dir) + "/system/se";
  ASSERT_TRUE(SetCurrentDirectoryA(sub.c_str()));
  char now[256];
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), root_ + "/System/SE");
  EXPECT_EQ(ReadAll("DECIDE.WAV"), "RIFF");
  ASSERT_TRUE(SetCurrentDirectoryA(dir));

  EXPECT_FALSE(SetCurrentDirectoryA((std::string(dir) + "/system/BGM").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), root_);
}

TEST_F(Win32Files, TooSmallABufferGetsTheSizeNeededAndNoText) {
  char small[4] = {'x', 'x', 'x', '\0'};
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), root_.size() + 1);
  EXPECT_STREQ(small, "xxx");
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), root_.size() + 1);
}

TEST_F(Win32Files, AttributesTellDirectoriesFromFiles) {
  EXPECT_NE(GetFileAttributesA("SYSTEM\\se") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  const DWORD file = GetFileAttributesA("system/se/decide.wav");
  ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(file & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA("system/se/none.wav"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFileA("System/SE"));
}

TEST(Win32Resources, TheExecutableHasNone) {
  SetLastError(0);
  EXPECT_EQ(FindResourceA(nullptr, "Decide.wav", "WAVE"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  char path[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), sizeof path);  // cut, but terminated
  EXPECT_EQ(path[7], '\0');
}

}  // namespace
