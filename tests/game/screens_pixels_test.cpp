// The title, setting and battle screens on the OpenGL device, run as the
// game runs them from a small data tree of plain colours, read back: the
// first intro page, the menu with its cursor on each item, the setting
// screen's three steps and the battle's display, each sprite where its
// layout puts it. The backdrops' images are clear, so only the sprites show.
#include <gtest/gtest.h>

#include <dinput.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "game/game_device.h"
#include "game/game_reset.h"
#include "game/scene_runner.h"
#include "game/screen_colors.h"
#include "scene/battle.h"
#include "scene/setting.h"
#include "scene/title.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using gametest::ExpectPixel;
using gametest::Frame;
using gametest::Frames;
using gametest::Over;
using gametest::Press;
using gametest::Rgb;

const D3DCOLOR kBlack = Rgb(0, 0, 0);
const D3DCOLOR kPage1 = Rgb(200, 60, 40);
const D3DCOLOR kPage2 = Rgb(40, 60, 200);
const D3DCOLOR kLevelPanel = Rgb(0, 150, 90);
const D3DCOLOR kLevelCursor = Rgb(0, 0, 255);
const D3DCOLOR kUpperBand = Rgb(0, 128, 255);
const D3DCOLOR kLowerBand = Rgb(255, 128, 0);

// RGBA bytes of an image whose texel (x, y) is texel(x, y), as D3DCOLOR.
void WriteImage(const std::string& path, int w, int h, const std::function<D3DCOLOR(int, int)>& texel) {
  fs::create_directories(fs::path(path).parent_path());
  std::vector<unsigned char> px((size_t)w * h * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const D3DCOLOR c = texel(x, y);
      unsigned char* p = &px[((size_t)y * w + x) * 4];
      p[0] = c >> 16 & 255;
      p[1] = c >> 8 & 255;
      p[2] = c & 255;
      p[3] = c >> 24 & 255;
    }
  }
  if (path.size() > 4 && path.substr(path.size() - 4) == ".bmp") {
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i < px.size(); i += 4) rgb.insert(rgb.end(), {px[i], px[i + 1], px[i + 2]});
    ASSERT_TRUE(stbi_write_bmp(path.c_str(), w, h, 3, rgb.data()));
  } else {
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4));
  }
}

void WriteSolid(const std::string& path, int w, int h, D3DCOLOR c) {
  WriteImage(path, w, h, [c](int, int) { return c; });
}

// The tree: the pages, the level panel and the battle's bands in plain
// colours; every backdrop, card and ring image clear (or black where the
// format has no alpha), so the 3-D effects leave the black frame as it is.
void WriteTree() {
  const std::string title = "system/img/Title/", setting = "system/img/Setting/";
  WriteSolid(title + "Title_001.png", 256, 64, kPage1);
  WriteSolid(title + "title_0003.bmp", 512, 256, kPage2);
  for (const char* f : {"sky.png", "skyline.png", "sea.png", "cloud1.png"}) WriteSolid(title + f, 4, 4, 0);
  for (const char* f : {"Setting_01.png", "Setting_00.png", "Setting_02.png", "Setting_03.png",
                        "Setting_04.png", "explantion.png", "explantion2.png"}) {
    WriteSolid(setting + f, 4, 4, 0);
  }
  WriteSolid(setting + "Level.png", 512, 512, kLevelPanel);
  WriteSolid("system/img/Chara/Chara_01.bmp", 4, 4, kBlack);
  WriteSolid("system/img/Chara/Chara_10.bmp", 4, 4, kBlack);
  WriteImage("system/img/battle/battle_001.png", 512, 64,
             [](int, int y) { return y < 32 ? kUpperBand : kLowerBand; });
  WriteSolid("system/img/battle/battle_002.png", 256, 64, 0);
  WriteSolid("system/img/battle/Start.png", 512, 128, 0);
}

class ScreenPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTree();
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
    // The start-up's system images: the black fade and darkening panels,
    // a clear fade tile and continue prompt, the sprite sheet, the cursor.
    g_App.m_ppSystemTexture[0] = gametest::MakeTexture(1, 1, [](int, int) { return kBlack; });
    g_App.m_ppSystemTexture[1] = gametest::MakeTexture(32, 32, [](int, int) { return 0u; });
    g_App.m_ppSystemTexture[2] = gametest::MakeMenuSheet();
    g_App.m_ppSystemTexture[9] = gametest::MakeTexture(256, 256, [](int, int) { return 0u; });
    g_App.m_ppSystemTexture[10] = gametest::MakeTexture(64, 16, [](int, int) { return kLevelCursor; });
  }
  void TearDown() override { gametest::CloseGameDevice(m_hWnd); }

  void Read() { m_Pixels = gametest::ReadBackBuffer(); }
  void At(int x, int y, D3DCOLOR want) { ExpectPixel(m_Pixels, x, y, want); }
  void Dark(int x, int y) { ExpectPixel(m_Pixels, x, y, kBlack, 12); }

  // The menu, come back to from elsewhere, faded in with its items in.
  static void MenuIdle() {
    g_App.m_pfnPrevScene = SettingMain;
    Frame();  // TitleLoad
    Frame();  // TitleInitMenu
    gametest::RunUntilFadeIdle();
    Frames(10);
  }

  ScratchDir m_Tree{"wingfall_screens"};
  HWND m_hWnd = NULL;
  std::vector<D3DCOLOR> m_Pixels;
};

TEST_F(ScreenPixels, FirstIntroPageStandsInTheMiddle) {
  Frame();  // TitleLoad
  Frame();  // TitleInit
  gametest::RunUntilFadeIdle();
  Frame();
  Read();
  At(400, 300, kPage1);
  At(400 - 128 + 2, 300 - 32 + 2, kPage1);
  At(400 + 128 - 3, 300 + 32 - 3, kPage1);
  for (const auto& xy : {std::pair{400 - 128 - 3, 300},
                         {400 + 128 + 2, 300},
                         {400, 300 - 32 - 3},
                         {400, 300 + 32 + 2},
                         {10, 10},
                         {790, 590}}) {
    At(xy.first, xy.second, kBlack);
  }
}

TEST_F(ScreenPixels, MenuShowsTheCursorOnEachItemAndWrapsBackToTheFirst) {
  MenuIdle();
  const D3DCOLOR item = Over(gametest::ItemColor(), 200, kBlack);
  for (int nStep = 0; nStep <= 4; nStep++) {
    const int nIndex = nStep % 4;
    SCOPED_TRACE(nIndex);
    if (nStep > 0) Press(DIK_DOWN);
    Frames(25);  // the cursor opens again after the move
    Read();
    At(5, 16, gametest::HeaderColor());
    for (int i = 0; i < 4; i++) {
      At(110, 160 + 50 * i, item);
      At(50, 140 + 50 * i, item);
      At(110, 130 + 50 * i, kBlack);
      const int red = gametest::RedOverGreen(m_Pixels, 20, 150 + 50 * i);
      if (i == nIndex) {
        EXPECT_GT(red, 10) << "cursor at item " << i;
      } else {
        EXPECT_LE(red, 2) << "no cursor at item " << i;
      }
    }
    At(400, 545, Over(gametest::CaptionColor(nIndex), 200, kBlack));
    At(400, 300, kBlack);
  }
}

TEST_F(ScreenPixels, LevelPanelShowsOnlyInTheLevelStepWithItsCursorOnTheLevel) {
  MenuIdle();
  Press(DIK_RETURN);
  gametest::RunUntil(TitleExit, 60);
  Frame();  // TitleExit
  Frame();  // SettingLoad
  Frame();  // SettingInit
  ASSERT_EQ(g_App.m_pfnScene, SettingMain);
  gametest::RunUntilFadeIdle();

  // The type and shot steps: no panel, no cursor; the black cards behind
  // take a little of the fog.
  for (int nKey : {0, DIK_RETURN}) {
    if (nKey) Press(nKey);
    Frames(5);
    Read();
    Dark(400, 300);
    Dark(150, 50);
    Dark(135, 135);
  }

  // The level step: the panel at (144, 44) and the cursor on each level,
  // round from the last to the first.
  Press(DIK_RETURN);
  Frames(40);
  const int kRows[3] = {130, 250, 380};
  for (int nStep = 0; nStep <= 3; nStep++) {
    const int nLevel = nStep % 3;
    SCOPED_TRACE(nLevel);
    if (nStep > 0) Press(DIK_DOWN);
    Read();
    At(400, 300, kLevelPanel);
    At(146, 46, kLevelPanel);
    At(653, 553, kLevelPanel);
    Dark(140, 300);
    Dark(400, 40);
    for (int i = 0; i < 3; i++) At(135, kRows[i] + 5, i == nLevel ? kLevelCursor : kBlack);
    At(190, kRows[nLevel] + 12, kLevelCursor);  // over the panel
  }

  // Backed out to the shot step, the panel closes again.
  Press(DIK_X);
  Frames(40);
  Read();
  Dark(400, 300);
  Dark(135, 135);
}

TEST_F(ScreenPixels, BattleDisplayStandsOverTheFight) {
  MenuIdle();
  Frame({DIK_G});
  Frame();  // TitleExit
  Frame();  // BattleLoad
  Frame();  // BattleInit
  ASSERT_EQ(g_App.m_pfnScene, BattleMain);
  gametest::RunUntilFadeIdle();
  Frames(2);
  Read();
  At(500, 20, kUpperBand);  // battle_001's upper half at (288, 10)
  At(290, 12, kUpperBand);
  At(300, 590, kLowerBand);  // its lower half at (10, 568)
  At(12, 570, kLowerBand);
  At(598, 588, gametest::DigitColor(0));  // no damage yet
  At(728, 588, gametest::DigitColor(0));

  ASSERT_NE(g_GameState.m_pPlayer, nullptr);
  ASSERT_NE(g_GameState.m_pEnemy, nullptr);
  g_GameState.m_pPlayer->SetDamCnt(12);
  g_GameState.m_pEnemy->SetDamCnt(7);
  Frame();
  Read();
  At(598, 588, gametest::DigitColor(2));
  At(732, 588, gametest::DigitColor(7));

  Frame({DIK_ESCAPE});
  gametest::RunUntil(BattleExit, 60);
  Frame();
  EXPECT_EQ(g_App.m_pfnScene, TitleLoad);
}

}  // namespace
