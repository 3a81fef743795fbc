// The conversation scripts and the window that plays them: the lines each
// command makes, CP932 text with 0x5C second bytes, bad scripts read
// safely, and the window's keys, fades, slides and draws at 60 frames per
// second.
#include <gtest/gtest.h>

#include <dinput.h>
#include <string.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "common/text.h"
#include "d3d9/device_internal.h"
#include "d3d9/null/null_backend.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/cavgtext.h"
#include "support/scratch_dir.h"

namespace {

std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// A fresh directory, current while the test runs, for the scripts it writes.
class ScriptDir : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDir = std::make_unique<ScratchDir>("avgtext_test");
    m_pText = std::make_unique<CAvgText>();
  }
  void TearDown() override { m_pDir.reset(); }

  static void Write(const char* name, const std::string& bytes) {
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Writes, loads and parses a script into m_pText.
  void Play(const std::string& bytes) {
    Write("Avg_01.txt", bytes);
    ASSERT_EQ(m_pText->Load("Avg_01.txt"), 1);
    m_pText->Parse();
    m_pText->Reset();
  }
  // The table up to its last non-empty line.
  std::vector<std::string> Table() const {
    int n = AVG_LINE_COUNT;
    while (n > 0 && m_pText->m_szLine[n - 1][0] == '\0') n--;
    return std::vector<std::string>(m_pText->m_szLine, m_pText->m_szLine + n);
  }
  std::vector<std::string> Parsed(const std::string& bytes) {
    m_pText = std::make_unique<CAvgText>();
    Play(bytes);
    return Table();
  }

  std::unique_ptr<ScratchDir> m_pDir;
  std::unique_ptr<CAvgText> m_pText;
};

using Script = ScriptDir;
using Lines = std::vector<std::string>;

TEST_F(Script, EachCommandGivesItsLines) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a whole conversation",
       "C\r\nR\r\nP(Name)\"Hello\"\r\nW\r\nQ\r\n",
       {"C", "R", "P", "Name", "Hello", "W"}},
      {"the opponent speaks", "E(Foe)\"Go\"W", {"E", "Foe", "Go", "W"}},
      {"backslash n is a line break", "P(a)\"one\\ntwo\"", {"P", "a", "one\ntwo"}},
      {"a backslash drops the byte after it", "P(a)\"x\\\"y\"W", {"P", "a", "x\ny", "W"}},
      {"S and its 4 bytes, then a separator", "S0001\nW", {"S0001", "W"}},
      {"the separator after an S code is lost", "S0001WA", {"S0001", "A"}},
      {"one-letter commands side by side", "AWCR", {"A", "W", "C", "R"}},
      {"a byte before the parenthesis", "P (n)\"Ab\"W", {"P", "A", "W"}},
      {"no quote after the name", "P(n)xWA", {"P", "n", "A"}},
      {"lower case, digits and spaces skip", "c1 w\tC", {"C"}},
      {"Q ends the script", "CQR", {"C"}},
      {"an empty name and text", "P()\"\"W", {"P", "", "", "W"}},
      {"a comment runs to the end of its line", "# P W A\nC#R\nR", {"C", "R"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.bytes), c.lines) << c.what;
}

// 表, ソ and 能 end in 0x5C; ア ends in 'A'. Only a single-byte backslash
// breaks the line, and a character's second byte starts no command.
TEST_F(Script, Cp932CharactersKeepBothBytes) {
  const std::string name = Cp932("ソ能");
  const std::string text = Cp932("表示");
  ASSERT_EQ(text[1], '\\');
  EXPECT_EQ(Parsed("P(" + name + ")\"" + text + "\\n" + text + "\"W"),
            (Lines{"P", name, text + "\n" + text, "W"}));
  EXPECT_EQ(Parsed(Cp932("アイＱ") + "C" + Cp932("　") + "W"), (Lines{"C", "W"}));
}

TEST_F(Script, LongAndUnclosedScriptsStayInTheTable) {
  // A text over 255 bytes is cut there, never inside a character, and
  // the script goes on after its closing quote.
  std::string many;
  for (int i = 0; i < 200; i++) many += Cp932("あ");
  Lines lines = Parsed("P(n)\"" + many + "\"W");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], many.substr(0, 254));
  EXPECT_EQ(lines[3], "W");
  EXPECT_EQ(Parsed("E(" + std::string(300, 'n') + ")\"t\"")[1], std::string(255, 'n'));

  // More lines than the table holds: the first 256 are kept; a speech at
  // the very end loses what does not fit.
  lines = Parsed(std::string(255, 'A') + "P(n)\"t\"C");
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[255], "P");
  EXPECT_EQ(Parsed(std::string(300, 'W')).size(), 256u);

  // Without a Q, or with a name or text never closed, the parse ends at the
  // last byte.
  EXPECT_EQ(Parsed("CR"), (Lines{"C", "R"}));
  EXPECT_EQ(Parsed("P(na"), (Lines{"P", "na"}));
  EXPECT_EQ(Parsed("P(n)\"tex"), (Lines{"P", "n", "tex"}));
  EXPECT_EQ(Parsed("P(n)\"ab\\"), (Lines{"P", "n", "ab\n"}));
  EXPECT_EQ(Parsed("S01"), (Lines{"S01"}));
  EXPECT_EQ(Parsed("P"), (Lines{"P"}));
}

TEST_F(Script, RandomAndHugeScriptsParseWithinTheirBytes) {
  std::mt19937 rng(1);
  for (int i = 0; i < 200; i++) {
    std::string bytes(1 + rng() % 4096, '\0');
    for (char& b : bytes) b = (char)(rng() % 4 == 0 ? "PE()\"\\SQAWCR#"[rng() % 13] : rng());
    Parsed(bytes);
  }
  const std::string mb(1 << 20, 'x');
  EXPECT_EQ(Parsed("P(n)\"" + mb).size(), 3u);
  EXPECT_EQ(Parsed("\"" + mb + "W").back(), "W");
  EXPECT_EQ(m_pText->m_nSize, (1 << 20) + 2);
}

TEST_F(Script, AFailedLoadKeepsThePreviousScript) {
  // Before any script was read, parsing gives no lines.
  EXPECT_EQ(m_pText->Load("Avg_99.txt"), 0);
  m_pText->Parse();
  EXPECT_TRUE(Table().empty());

  // A new script replaces the old bytes; lines past its last keep theirs.
  Play("CRW");
  Play("A");
  EXPECT_EQ(Table(), (Lines{"A", "R", "W"}));
  EXPECT_EQ(m_pText->m_nSize, 1);

  // A missing file keeps both the bytes and the lines.
  memset(m_pText->m_szLine, 0, sizeof m_pText->m_szLine);
  EXPECT_EQ(m_pText->Load("Avg_99.txt"), 0);
  m_pText->Parse();
  EXPECT_EQ(Table(), (Lines{"A"}));

  // An empty file is read, and parses to nothing.
  Write("Avg_02.txt", "");
  EXPECT_EQ(m_pText->Load("Avg_02.txt"), 1);
  EXPECT_EQ(m_pText->m_nSize, 0);
}

// The window on the null device, one frame at a time as the battle runs it.
class Window : public ScriptDir {
 protected:
  static void SetUpTestSuite() {
    platform::Switches s;
    s.device = platform::DeviceKind::Null;
    platform::SetSwitchesForTest(s);
    s_hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
    ASSERT_TRUE(g_Direct3D.Init(s_hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE));
    g_App.AllocTextureTables();
    for (int nSlot : {0, 3, 4, 5}) {
      ASSERT_EQ(g_Direct3D.m_pDevice->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                    &g_App.m_ppSystemTexture[nSlot], NULL),
                D3D_OK);
    }
  }
  static void TearDownTestSuite() {
    g_Direct3D.Release();
    QuitGame();
    DestroyWindow(s_hWnd);
    platform::SetSwitchesForTest(platform::Switches());
  }
  void SetUp() override {
    ScriptDir::SetUp();
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
  }
  // Plays a script with the window open.
  void Open(const std::string& bytes) {
    Play(bytes);
    m_pText->AddAvpMove();
  }
  // One frame; the keys listed are down in it.
  void Frame(std::initializer_list<int> keys = {}, bool bSwapped = false) {
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    for (int k : keys) g_Keyboard.m_byKey[k] = 0x80;
    g_Direct3D.m_pDevice->BeginScene();
    g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
    if (bSwapped) {
      m_pText->DrawSwapped();
    } else {
      m_pText->Draw();
    }
    g_Direct3D.m_pSprite->End();
    g_Direct3D.m_pDevice->EndScene();
  }
  // Frames run until the current line index leaves n.
  int FramesOnLine(int n) {
    int nFrames = 0;
    while (m_pText->GetNowCnt() == n && nFrames < 1000) {
      Frame();
      nFrames++;
    }
    return nFrames;
  }

  static HWND s_hWnd;
};
HWND Window::s_hWnd = NULL;

TEST_F(Window, FadesTo190In64FramesAndOutIn64) {
  Open("AW");
  int nFrames = 0;
  while (m_pText->m_nAlpha < 190) {
    Frame();
    nFrames++;
    EXPECT_EQ(m_pText->m_nAlpha, nFrames < 64 ? 3 * nFrames : 190);
  }
  EXPECT_EQ(nFrames, 64);
  EXPECT_EQ(m_pText->GetNowCnt(), 1);  // "A" went on at once

  Frame({DIK_RETURN});
  EXPECT_EQ(m_pText->GetAvpMove(), AVP_CLOSE);
  for (nFrames = 1; m_pText->GetAvpMove() == AVP_CLOSE && nFrames < 100; nFrames++) Frame();
  EXPECT_EQ(nFrames, 64);
  EXPECT_EQ(m_pText->GetAvpMove(), AVP_END);
  EXPECT_EQ(m_pText->m_nAlpha, 0);
}

TEST_F(Window, PortraitsSlideIn29And28Frames) {
  Open("CRAC W");
  EXPECT_EQ(FramesOnLine(0), 29);
  EXPECT_EQ(m_pText->m_fLeftX, 0.0f);
  EXPECT_EQ(m_pText->m_fRightX, 800.0f);
  EXPECT_EQ(FramesOnLine(1), 28);
  EXPECT_EQ(m_pText->m_fRightX, 300.0f);
  // The "A" after the slide was passed in the slide's last frame, and a
  // portrait already in place snaps at once.
  EXPECT_EQ(m_pText->GetNowCnt(), 3);
  EXPECT_EQ(FramesOnLine(3), 1);
  EXPECT_EQ(m_pText->GetNowCnt(), 4);
}

TEST_F(Window, ASpeechFollowedByWaitClosesWithOnePress) {
  Open("P(a)\"1\"E(b)\"2\"P(c)\"3\"W");
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(m_pText->GetNowCnt(), 3);
  // Held, the key does not advance again; Z serves as Return does.
  for (int i = 0; i < 10; i++) Frame({DIK_RETURN});
  EXPECT_EQ(m_pText->GetNowCnt(), 3);
  Frame({DIK_RETURN, DIK_Z});
  Frame({DIK_Z});
  EXPECT_EQ(m_pText->GetNowCnt(), 3);
  Frame();
  Frame({DIK_Z});
  EXPECT_EQ(m_pText->GetNowCnt(), 6);
  m_pText->m_fLeftX = m_pText->m_fRightX = 100.0f;
  const int nAlpha = m_pText->m_nAlpha;
  Frame();
  Frame({DIK_RETURN});
  EXPECT_EQ(m_pText->GetAvpMove(), AVP_CLOSE);
  EXPECT_EQ(m_pText->GetNowCnt(), 0);
  EXPECT_EQ(m_pText->m_fLeftX, -512.0f);
  EXPECT_EQ(m_pText->m_fRightX, 800.0f);
  EXPECT_EQ(m_pText->m_nAlpha, nAlpha + 3 - 3);  // the fade-out starts where the fade-in stood
}

TEST_F(Window, LinesThatAreNoCommandHoldTheWindow) {
  // An S code, and a name line reached out of turn.
  for (const char* script : {"S0001\nW", "P(Who)\"t\"W"}) {
    Open(script);
    if (m_pText->GetLine(0)[0] == 'P') m_pText->SetNowCnt(1);
    const int nLine = m_pText->GetNowCnt();
    for (int i = 0; i < 20; i++)
      Frame(i % 2 ? std::initializer_list<int>{DIK_RETURN} : std::initializer_list<int>{});
    EXPECT_EQ(m_pText->GetNowCnt(), nLine) << script;
    EXPECT_EQ(m_pText->GetAvpMove(), AVP_TALK) << script;
  }
}

TEST_F(Window, IdleAndEndedWindowsTakeNoKeys) {
  Open("P(n)\"t\"W");
  m_pText->SetAvpMove(AVP_IDLE);
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  pLog->Clear();
  Frame({DIK_RETURN});
  EXPECT_TRUE(pLog->draws.empty());
  EXPECT_EQ(m_pText->GetNowCnt(), 0);
  EXPECT_EQ(m_pText->m_nAlpha, 0);

  // A skipped conversation: Space has set the end before the script closed.
  m_pText->SetAvpMove(AVP_END);
  Frame();
  Frame({DIK_Z});
  EXPECT_EQ(m_pText->GetAvpMove(), AVP_END);
  EXPECT_EQ(m_pText->GetNowCnt(), 0);
  EXPECT_TRUE(pLog->draws.empty());
}

TEST_F(Window, LinesPastTheTableReadEmpty) {
  Open(std::string(254, 'A') + "P(n)\"text\"");
  ASSERT_EQ(m_pText->GetLine(254), std::string("P"));
  EXPECT_EQ(m_pText->GetLine(256), std::string(""));
  EXPECT_EQ(m_pText->GetLine(-1), std::string(""));
  m_pText->SetNowCnt(254);
  Frame();
  EXPECT_EQ(std::string(g_App.m_szText), "");  // line 256, past the table
  Frame({DIK_RETURN});
  EXPECT_EQ(m_pText->GetNowCnt(), 257);
  for (int i = 0; i < 3; i++)
    Frame(i == 1 ? std::initializer_list<int>{DIK_RETURN} : std::initializer_list<int>{});
  EXPECT_EQ(m_pText->GetNowCnt(), 257);
  EXPECT_EQ(m_pText->GetAvpMove(), AVP_TALK);
}

// What one frame drew: the textures and colours of its sprite quads in
// order, the text's glyphs as one entry of their colour.
struct Drawn {
  IDirect3DTexture9* pTexture;  // null for the text
  D3DCOLOR color;
  bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> DrawnQuads(platform::d3d9::NullLog* pLog) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
  };
  std::vector<Drawn> out;
  for (const auto& d : pLog->draws) {
    IDirect3DTexture9* pTexture = NULL;
    for (int nSlot : {0, 3, 4, 5}) {
      if (platform::d3d9::BackendIdOf(g_App.m_ppSystemTexture[nSlot]) == d.texture0) {
        pTexture = g_App.m_ppSystemTexture[nSlot];
      }
    }
    for (UINT q = 0; q + 4 <= d.vertexCount; q += 4) {
      const Drawn e{pTexture, d.Vertex<Vertex>(q).color};
      if (pTexture == NULL && !out.empty() && out.back() == e) continue;
      out.push_back(e);
    }
  }
  return out;
}

TEST_F(Window, SpeakerLitWithPanelAndTextInItsColour) {
  IDirect3DTexture9** t = g_App.m_ppSystemTexture;
  const D3DCOLOR lit = 0xFFFFFFFF, dim = 0xFF646464;
  struct Case {
    const char* script;
    bool bSwapped;
    std::vector<Drawn> drawn;
  } cases[] = {
      {"P(n)\"t\"W", false, {{t[0], 0x03FFFFFF}, {t[4], dim}, {t[3], lit}, {t[5], lit}, {NULL, 0xFFFF00FF}}},
      {"E(n)\"t\"W", false, {{t[0], 0x03FFFFFF}, {t[3], dim}, {t[4], lit}, {t[5], lit}, {NULL, 0xFFFF0000}}},
      {"E(n)\"t\"W", true, {{t[0], 0x03FFFFFF}, {t[4], dim}, {t[3], lit}, {t[5], lit}, {NULL, 0xFFFF0000}}},
      {"CW", false, {{t[0], 0x03FFFFFF}, {t[4], dim}, {t[3], lit}}},
      {"RW", true, {{t[0], 0x03FFFFFF}, {t[3], dim}, {t[4], lit}}},
      {"AW", false, {{t[0], 0x03FFFFFF}}},
  };
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  for (const Case& c : cases) {
    Open(c.script);
    pLog->Clear();
    Frame({}, c.bSwapped);
    EXPECT_EQ(DrawnQuads(pLog), c.drawn) << c.script << (c.bSwapped ? " swapped" : "");
  }
  // The speech drawn is the line two after the speaker; the name never is.
  Open("P(name)\"speech\"W");
  Frame();
  EXPECT_STREQ(g_App.m_szText, "speech");
}

}  // namespace
