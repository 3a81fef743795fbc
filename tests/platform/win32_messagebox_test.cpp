// Message boxes under the answer switch, and the layout of their text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/switches.h"
#include "common/text.h"
#include "win32/messagebox.h"

namespace {

const char kStartQuestion[] =
    "「はい」\t\tフルスクリーン（どちらでもw）\n「いいえ」\t\tウィンドウ\n「キャンセル」\tびっくりも～ど";

class Win32MessageBox : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetSwitchesForTest(platform::Switches()); }
};

struct AnswerCase {
  UINT type;
  platform::StartAnswer answer;
  int expected;
};

TEST_F(Win32MessageBox, AnswerSwitchPicksTheButtonWithoutShowingABox) {
  const UINT question = MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST;
  const AnswerCase cases[] = {
      {question, platform::StartAnswer::Fullscreen, IDYES},
      {question, platform::StartAnswer::Window, IDNO},
      {question, platform::StartAnswer::Cancel, IDCANCEL},
      // Other boxes answer with their default button.
      {MB_OK, platform::StartAnswer::Cancel, IDOK},
      {MB_OK | MB_ICONERROR, platform::StartAnswer::Fullscreen, IDOK},
      {MB_OKCANCEL, platform::StartAnswer::Cancel, IDOK},
      {MB_YESNO, platform::StartAnswer::Cancel, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, platform::StartAnswer::Fullscreen, IDNO},
      {MB_RETRYCANCEL, platform::StartAnswer::Window, IDRETRY},
      {MB_OK | MB_DEFBUTTON3, platform::StartAnswer::Window, IDOK},  // past the buttons: the first
  };
  for (const AnswerCase& c : cases) {
    platform::Switches s;
    s.answer = c.answer;
    platform::SetSwitchesForTest(s);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.expected) << "type " << c.type;
  }
}

TEST_F(Win32MessageBox, AnsweredBoxWritesItsTextsToStandardErrorInUtf8) {
  platform::Switches s;
  s.answer = platform::StartAnswer::Window;
  platform::SetSwitchesForTest(s);
  const std::string text = platform::Utf8ToCp932("DirectSound初期化失敗");
  const std::string caption = platform::Utf8ToCp932("エラー");
  testing::internal::CaptureStderr();
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("エラー"), std::string::npos) << err;
  EXPECT_NE(err.find("DirectSound初期化失敗"), std::string::npos) << err;
}

TEST_F(Win32MessageBox, TabsOfTheStartQuestionLineUpItsSecondColumn) {
  const std::string cp932 = platform::Utf8ToCp932(kStartQuestion);
  const std::string laidOut = platform::LayOutBoxText(cp932.c_str());
  ASSERT_EQ(laidOut.find('\t'), std::string::npos);

  const std::vector<std::string> second = {"フルスクリーン", "ウィンドウ", "びっくりも"};
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start <= laidOut.size(); start = end + 1) {
    end = laidOut.find('\n', start);
    if (end == std::string::npos) end = laidOut.size();
    lines.push_back(laidOut.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u);
  std::vector<int> columns;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t at = lines[i].find(second[i]);
    ASSERT_NE(at, std::string::npos) << lines[i];
    columns.push_back(platform::CellWidth(lines[i].substr(0, at)));
  }
  EXPECT_EQ(columns[0], columns[1]);
  EXPECT_EQ(columns[1], columns[2]);
  EXPECT_GT(columns[0], platform::CellWidth("「キャンセル」"));
}

TEST_F(Win32MessageBox, CellWidthCountsFullWidthCharactersTwice) {
  EXPECT_EQ(platform::CellWidth("abc"), 3);
  EXPECT_EQ(platform::CellWidth("「はい」"), 8);
  EXPECT_EQ(platform::CellWidth("（w）"), 5);
  EXPECT_EQ(platform::CellWidth("\xEF\xBD\xB1"), 1);  // half-width katakana
}

}  // namespace
