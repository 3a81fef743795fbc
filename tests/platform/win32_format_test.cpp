// wsprintfA as user32 formats: no floating point, 32-bit l, 16-bit h, at
// most 1024 bytes of output.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

struct FormatCase {
  const char* expected;
  std::function<int(char*)> format;
};

TEST(Win32Wsprintf, FormatsAsWindows) {
  const LONG negative = -42;
  const WCHAR wide[] = {L'a', L'b', 0};
  const FormatCase cases[] = {
      {"d3dbasewc_1A2B3C", [](char* b) { return wsprintfA(b, "d3dbasewc_%X", 0x1A2B3Cu); }},
      {"12 fps \n-3\n0", [](char* b) { return wsprintfA(b, "%d fps \n%d\n%d", 12, -3, 0); }},
      {"0x0000BEEF", [](char* b) { return wsprintfA(b, "0x%08X", 0xBEEFu); }},
      {"ff 4294967295", [](char* b) { return wsprintfA(b, "%x %u", 255, -1); }},
      {"[   42][42   ][00042][-0042]",
       [](char* b) { return wsprintfA(b, "[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42); }},
      {"[-42][4294967254]", [&](char* b) { return wsprintfA(b, "[%ld][%lu]", negative, negative); }},
      {"[4464][1][-1]", [](char* b) { return wsprintfA(b, "[%hd][%hu][%hd]", 70000, 65537, 0xFFFF); }},
      {"[0x1f][0X1F][0]", [](char* b) { return wsprintfA(b, "[%#x][%#X][%#x]", 31, 31, 0); }},
      {"[007][  7]", [](char* b) { return wsprintfA(b, "[%.3d][%3d]", 7, 7); }},
      {"[abc][ab][   ab][ab   ]",
       [](char* b) { return wsprintfA(b, "[%s][%.2s][%5s][%-5s]", "abc", "abc", "ab", "ab"); }},
      {"[(null)]", [](char* b) { return wsprintfA(b, "[%s]", static_cast<const char*>(nullptr)); }},
      {"[x][  y][%]", [](char* b) { return wsprintfA(b, "[%c][%3c][%%]", 'x', 'y'); }},
      {"[ab][ab]", [&](char* b) { return wsprintfA(b, "[%S][%ls]", wide, wide); }},
      {"[-5000000000]",
       [](char* b) { return wsprintfA(b, "[%I64d]", static_cast<LONGLONG>(-5000000000LL)); }},
      // No floating point: the type letter itself, its argument unread.
      {"[f][7]", [](char* b) { return wsprintfA(b, "[%f][%d]", 7); }},
  };
  for (const FormatCase& c : cases) {
    char buffer[256];
    std::memset(buffer, 'Z', sizeof buffer);
    const int n = c.format(buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.expected;
  }
}

TEST(Win32Wsprintf, OutputStopsAt1024BytesWithTheTerminator) {
  const std::string longText(3000, 'a');
  char buffer[2048];
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(wsprintfA(buffer, "<%s>", longText.c_str()), 1023);
  EXPECT_EQ(buffer[0], '<');
  EXPECT_EQ(buffer[1022], 'a');
  EXPECT_EQ(buffer[1023], '\0');
  EXPECT_EQ(buffer[1024], 'Z');  // nothing written past the limit
}

TEST(Win32Lstr, ByteStringFunctions) {
  char buffer[32];
  EXPECT_EQ(lstrcpyA(buffer, "Shot"), buffer);
  lstrcatA(buffer, "1.wav");
  EXPECT_STREQ(buffer, "Shot1.wav");
  EXPECT_EQ(lstrlenA(buffer), 9);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrcmpA("abc", "abc"), 0);
  EXPECT_LT(lstrcmpA("abc", "abd"), 0);
  EXPECT_GT(lstrcmpA("b", "a"), 0);
  EXPECT_EQ(lstrcmpiA("SHOT1.WAV", "shot1.wav"), 0);
  EXPECT_NE(lstrcmpA("SHOT1.WAV", "shot1.wav"), 0);
}

}  // namespace
