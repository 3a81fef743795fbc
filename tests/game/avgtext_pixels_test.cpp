// The conversation window on the OpenGL device, read back: the dimming
// layer, both portraits where their slides end, the text panel and a
// Japanese speech in the speaker's colour, from a script and images the
// test writes, and from the data tree's.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "game_device.h"
#include "joystick/ckeyboard.h"
#include "scene/cavgtext.h"
#include "support/fixture.h"
#include "support/scratch_dir.h"

namespace {

// A 24-bit bitmap of one colour (0xRRGGBB).
void WriteBmp(const char* name, int w, int h, DWORD rgb) {
  const int row = (w * 3 + 3) & ~3;
  std::vector<unsigned char> f(54 + (size_t)row * h, 0);
  auto put32 = [&](int at, DWORD v) {
    for (int i = 0; i < 4; i++) f[at + i] = (unsigned char)(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, (DWORD)f.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, (DWORD)w);
  put32(22, (DWORD)h);
  f[26] = 1, f[28] = 24;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned char* p = &f[54 + (size_t)y * row + x * 3];
      p[0] = (unsigned char)rgb, p[1] = (unsigned char)(rgb >> 8), p[2] = (unsigned char)(rgb >> 16);
    }
  }
  FILE* out = std::fopen(name, "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

class AvgTextPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDir = std::make_unique<ScratchDir>("avgtext_pixels");
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }

    // The system images the window uses, each of one colour: the layer
    // white, the player red, the opponent blue, the panel green.
    WriteBmp("ollwindow_001.bmp", 4, 4, 0xFFFFFF);
    WriteBmp("Chara_01.bmp", 512, 512, 0xFF0000);
    WriteBmp("Chara_11.bmp", 512, 512, 0x0000FF);
    WriteBmp("ollwindow_004.bmp", 512, 130, 0x00FF00);
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, 0, "ollwindow_001.bmp");
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, 3, "Chara_01.bmp");
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, 4, "Chara_11.bmp");
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, 5, "ollwindow_004.bmp");
    for (int nSlot : {0, 3, 4, 5}) ASSERT_NE(g_App.m_ppSystemTexture[nSlot], nullptr) << nSlot;

    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
    m_pText = std::make_unique<CAvgText>();
  }
  void TearDown() override {
    gametest::CloseGameDevice(m_hWnd);
    m_pDir.reset();
  }

  // One window frame inside the scene's sprite batch; with bRead, the frame
  // is read back.
  void Frame(bool bPress = false, bool bRead = false) {
    memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    g_Keyboard.m_byKey[DIK_RETURN] = bPress ? 0x80 : 0;
    gametest::SpriteFrame([this] { m_pText->Draw(); });
    if (bRead) m_pixels = gametest::ReadBackBuffer();
  }
  DWORD At(int x, int y) const { return m_pixels[(size_t)y * 800 + x] & 0xFFFFFF; }
  // Each channel within 2 of the expected one.
  ::testing::AssertionResult Near(int x, int y, DWORD rgb) const {
    const DWORD p = At(x, y);
    for (int shift : {0, 8, 16}) {
      if (abs((int)(p >> shift & 255) - (int)(rgb >> shift & 255)) > 2) {
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << std::hex << p;
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Pixels of a pure text colour (each channel 0 or 255) inside and outside
  // a box.
  void CountText(DWORD rgb, int x0, int y0, int x1, int y1, int* pInside, int* pOutside) const {
    *pInside = *pOutside = 0;
    for (int y = 0; y < 600; y++) {
      for (int x = 0; x < 800; x++) {
        const DWORD p = At(x, y);
        bool bMatch = true;
        for (int shift : {0, 8, 16}) {
          const int c = (int)(p >> shift & 255);
          bMatch = bMatch && ((rgb >> shift & 255) ? c > 200 : c < 100);
        }
        if (!bMatch) continue;
        const bool bInside = x >= x0 && x < x1 && y >= y0 && y < y1;
        (bInside ? *pInside : *pOutside) += 1;
      }
    }
  }

  std::unique_ptr<ScratchDir> m_pDir;
  HWND m_hWnd = NULL;
  std::unique_ptr<CAvgText> m_pText;
  std::vector<D3DCOLOR> m_pixels;
};

TEST_F(AvgTextPixels, PortraitsPanelAndSpeechStandWhereTheWindowPlacesThem) {
  // 表 and ソ end in 0x5C: drawn on one line, they show the script kept them.
  const std::string speech = platform::Utf8ToCp932("表示ソ");
  FILE* f = std::fopen("Avg_01.txt", "wb");
  ASSERT_NE(f, nullptr);
  const std::string script = "C\r\nR\r\nP(" + platform::Utf8ToCp932("名前") + ")\"" + speech + "\"\r\nE(" +
                             platform::Utf8ToCp932("敵") + ")\"" + speech + "\"\r\nW\r\nQ\r\n";
  std::fwrite(script.data(), 1, script.size(), f);
  std::fclose(f);
  ASSERT_EQ(m_pText->Load("Avg_01.txt"), 1);
  m_pText->Parse();
  m_pText->Reset();
  m_pText->AddAvpMove();

  // Both slides (29 and 28 frames) and the fade to 190 (64 frames).
  for (int i = 0; i < 63; i++) Frame();
  Frame(false, true);
  ASSERT_EQ(m_pText->GetNowCnt(), 2);
  ASSERT_EQ(m_pText->m_nAlpha, 190);

  // The player speaks: the left portrait lit over the right one dimmed.
  EXPECT_TRUE(Near(400, 40, 0xBEBEBE));   // the layer alone: white at alpha 190 over black
  EXPECT_TRUE(Near(400, 598, 0xBEBEBE));  // below the portraits, which end at y 597
  EXPECT_TRUE(Near(3, 88, 0xFF0000));     // the left portrait from (0, 85)
  EXPECT_TRUE(Near(3, 82, 0xBEBEBE));
  EXPECT_TRUE(Near(400, 300, 0xFF0000));  // drawn last, over the right one
  EXPECT_TRUE(Near(509, 300, 0xFF0000));
  EXPECT_TRUE(Near(515, 300, 0x000064));  // the right portrait dimmed to 100
  EXPECT_TRUE(Near(797, 590, 0x000064));
  EXPECT_TRUE(Near(400, 437, 0xFF0000));  // the panel from y 440 to 570, across the screen
  EXPECT_TRUE(Near(400, 443, 0x00FF00));
  EXPECT_TRUE(Near(797, 567, 0x00FF00));
  EXPECT_TRUE(Near(3, 567, 0x00FF00));
  EXPECT_TRUE(Near(3, 573, 0xFF0000));
  // The speech in 0xFFFF00FF from (15, 448), three 32-pixel characters on one line.
  int nInside = 0, nOutside = 0;
  CountText(0xFF00FF, 15, 448, 15 + 3 * 34, 448 + 34, &nInside, &nOutside);
  EXPECT_GT(nInside, 300);
  EXPECT_EQ(nOutside, 0);

  // The opponent speaks: the right portrait lit over the left one dimmed.
  Frame(true, true);
  ASSERT_EQ(m_pText->GetNowCnt(), 5);
  EXPECT_TRUE(Near(297, 300, 0x640000));
  EXPECT_TRUE(Near(303, 300, 0x0000FF));  // the right portrait from x 300
  EXPECT_TRUE(Near(797, 300, 0x0000FF));
  EXPECT_TRUE(Near(400, 443, 0x00FF00));
  CountText(0xFF0000, 15, 448, 15 + 3 * 34, 448 + 34, &nInside, &nOutside);
  EXPECT_GT(nInside, 300);
  EXPECT_EQ(nOutside, 0);
}

// The data tree's first script with its own portraits and panel: once the
// slides and the fade are done the player speaks, the left portrait shows
// its image texel for texel above the panel, and the speech stands in the
// player's colour on the panel's first line.
TEST_F(AvgTextPixels, TheDataTreesScriptPlaysWithItsPortraitsAndSpeech) {
  const struct {
    int nSlot;
    const char* pszFile;
  } images[] = {{0, "system/img/ollwindow/ollwindow_001.png"},
                {3, "system/img/Chara/Chara_01.bmp"},
                {4, "system/img/Chara/Chara_11.bmp"},
                {5, "system/img/ollwindow/ollwindow_004.png"}};
  for (const auto& image : images) {
    g_App.m_ppSystemTexture[image.nSlot]->Release();
    g_App.m_ppSystemTexture[image.nSlot] = NULL;
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, image.nSlot, fixture::TreePath(image.pszFile).c_str());
    ASSERT_NE(g_App.m_ppSystemTexture[image.nSlot], nullptr) << image.pszFile;
  }
  ASSERT_EQ(m_pText->Load(fixture::TreePath("system/Text/Avg_01.txt").c_str()), 1);
  m_pText->Parse();
  m_pText->Reset();
  m_pText->AddAvpMove();
  int nSpeech = 0;  // the script's first speech, the player's
  while (nSpeech < AVG_LINE_COUNT && m_pText->GetLine(nSpeech)[0] != 'P') nSpeech++;
  ASSERT_LT(nSpeech, AVG_LINE_COUNT);

  // The slides and the fade take their frames; then the speech waits.
  for (int i = 0; i < 200 && !(m_pText->GetNowCnt() == nSpeech && m_pText->m_nAlpha == 190); i++) Frame();
  Frame(false, true);
  ASSERT_EQ(m_pText->m_nAlpha, 190);
  ASSERT_EQ(m_pText->GetNowCnt(), nSpeech);

  // The portrait from (0, 85), unscaled and lit, where nothing covers it.
  D3DLOCKED_RECT lr;
  IDirect3DTexture9* pPortrait = g_App.m_ppSystemTexture[3];
  ASSERT_EQ(pPortrait->LockRect(0, &lr, NULL, D3DLOCK_READONLY), D3D_OK);
  int nSame = 0, nAll = 0;
  for (int y = 85; y < 440; y += 5) {
    for (int x = 0; x < 300; x += 5) {
      const DWORD texel = ((const DWORD*)((const BYTE*)lr.pBits + (y - 85) * lr.Pitch))[x] & 0xFFFFFF;
      nAll++;
      nSame += Near(x, y, texel) ? 1 : 0;
    }
  }
  pPortrait->UnlockRect(0);
  EXPECT_GT(nSame, nAll * 98 / 100) << nSame << " of " << nAll;

  // The speech on the panel's first line, in the player's magenta.
  int nInside = 0, nOutside = 0;
  CountText(0xFF00FF, 15, 448, 790, 448 + 34, &nInside, &nOutside);
  EXPECT_GT(nInside, 1000);
}

}  // namespace
