// The data tree's conversation scripts: one for every character type and
// level, in CP932, with every command of the format and the double-byte
// characters whose second byte is the escape byte 0x5C; and the lines the
// conversation window parses them into.
#include <gtest/gtest.h>

#include <iconv.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene/cavgtext.h"
#include "support/fixture.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool DecodesAsCp932(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size(), outLeft = out.size();
  char* to = out.data();
  const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  return ok;
}

std::string ToUtf8(const std::string& cp932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(cp932.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(cp932.data());
  std::size_t inLeft = cp932.size(), outLeft = out.size();
  char* to = out.data();
  iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The first lines of the window's table after loading and parsing a script.
std::vector<std::string> Parsed(const char* name, std::size_t lines) {
  auto text = std::make_unique<CAvgText>();
  EXPECT_EQ(text->Load(fixture::TreePath(std::string("system/Text/") + name).c_str()), 1);
  text->Parse();
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines; ++i) out.push_back(ToUtf8(text->GetLine(static_cast<int>(i))));
  return out;
}

TEST(TreeScripts, ScriptsParseIntoTheirCommandsNamesAndTexts) {
  // The slides, an immediate step, four speeches (with line breaks and
  // characters whose second byte is 0x5C), the close and the code.
  EXPECT_EQ(Parsed("Avg_01.txt", 17),
            (std::vector<std::string>{"C", "R", "A", "P", "ソラ", "ふう……今日の空は、ずいぶん静か。", "E",
                                      "ノア", "静かなのは今だけよ。\n表の門から来たのね、ソラ。", "P", "ソラ",
                                      "Noa? Not you again...", "E", "ノア",
                                      "能書きはいいわ。\n少しだけ遊んであげる。", "W", "S0001"}));
  // Slides on lines of their own, and an immediate step between two
  // speeches of one side.
  EXPECT_EQ(Parsed("Avg_03.txt", 16),
            (std::vector<std::string>{"C", "R", "P", "ソラ", "ノア、本気で来なさい。", "E", "ノア",
                                      "Fine. No more holding back.", "A", "E", "ノア",
                                      "紅い空に、あなたの翼を\n落としてあげる。", "P", "ソラ",
                                      "表に出る覚悟なら、\nとっくにできてる！", "W"}));
  // Every script: each speech has its name and text, and the window's last
  // command before the code is W.
  for (const char* name : {"Avg_00.txt", "Avg_02.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = Parsed(name, AVG_LINE_COUNT);
    std::size_t end = 0;
    while (end < lines.size() && lines[end].rfind("S00", 0) != 0) ++end;
    ASSERT_LT(end, lines.size());
    EXPECT_EQ(lines[end - 1], "W");
    int speeches = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (lines[i] == "P" || lines[i] == "E") {
        ++speeches;
        EXPECT_FALSE(lines[i + 1].empty());
        EXPECT_GT(lines[i + 2].size(), 4u);
        i += 2;
      } else {
        EXPECT_TRUE(lines[i] == "C" || lines[i] == "R" || lines[i] == "A") << lines[i];
      }
    }
    EXPECT_GE(speeches, 2);
  }
}

TEST(TreeScripts, EachScriptUsesTheWholeFormatInCp932) {
  for (const char* name :
       {"Avg_00.txt", "Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"}) {
    SCOPED_TRACE(name);
    const std::string s = Read(fixture::TreePath(std::string("system/Text/") + name));
    ASSERT_FALSE(s.empty());
    EXPECT_TRUE(DecodesAsCp932(s));
    // The window's commands, a speech of each side, a code and the end.
    for (const char* part : {"C", "R", "P(", ")\"", "E(", "W", "S00", "\\n"}) {
      EXPECT_NE(s.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(s.substr(s.size() - 3), "Q\r\n");
    // W closes the window right after the last speech; the S code after it
    // is never reached.
    EXPECT_LT(s.rfind("\"\r\nW\r\nS"), s.size());
    // A Japanese speech and an ASCII one.
    bool doubleByte = false, asciiSpeech = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
        doubleByte = true;
        ++i;
      }
    }
    for (std::size_t at = s.find(")\""); at != std::string::npos; at = s.find(")\"", at + 1)) {
      if (s[at + 2] >= 'A' && s[at + 2] <= 'Z') asciiSpeech = true;
    }
    EXPECT_TRUE(doubleByte);
    EXPECT_TRUE(asciiSpeech);
  }
  // Across the scripts: characters whose second byte is 0x5C, in a name
  // (ソ) and in the texts (表, 能, 十, 予).
  std::string all;
  for (const char* name : {"Avg_00.txt", "Avg_01.txt", "Avg_02.txt", "Avg_03.txt"}) {
    all += Read(fixture::TreePath(std::string("system/Text/") + name));
  }
  for (const char* ch : {"\x83\x5C", "\x95\x5C", "\x94\x5C", "\x8F\x5C", "\x97\x5C"}) {
    EXPECT_NE(all.find(ch), std::string::npos);
  }
}

}  // namespace
