// The layouts on the OpenGL device, read back: the intro pages centred, the
// title menu with its cursor and caption on each item, and the battle
// display at the continue prompt with the additive cursor and the damage
// digits, from images whose regions each carry a colour of their own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "game_device.h"
#include "game_reset.h"
#include "game/screen_colors.h"
#include "joystick/ckeyboard.h"
#include "scene/cspritelayout.h"

namespace {

using gametest::CaptionColor;
using gametest::DigitColor;
using gametest::HeaderColor;
using gametest::ItemColor;
using gametest::Over;
using gametest::Rgb;

class SpriteLayoutPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
    memset(g_Keyboard.m_byPrevKey, 0, sizeof g_Keyboard.m_byPrevKey);
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
    g_App.m_ppSystemTexture[0] = Image(1, 1, [](int, int) { return Rgb(255, 255, 255); });
    // ollwindow_003: the menu items, cursor bar, header strip, captions
    // and digits, each region in its colour; the rest transparent.
    g_App.m_ppSystemTexture[2] = gametest::MakeMenuSheet();
    g_App.m_ppSystemTexture[9] = Image(256, 256, [](int, int) { return Rgb(255, 255, 0); });
    g_App.m_ppSystemTexture[10] = Image(64, 16, [](int, int) { return Rgb(0, 0, 255); });
    // battle_001: the top and bottom bands; battle_002: the lose plate
    // above the win plate.
    g_App.m_ppBattleTexture[3] =
        Image(512, 64, [](int, int y) { return y < 32 ? Rgb(0, 128, 255) : Rgb(255, 128, 0); });
    g_App.m_ppBattleTexture[1] =
        Image(256, 64, [](int, int y) { return y < 32 ? Rgb(255, 0, 0) : Rgb(0, 255, 0); });
    g_App.m_ppTexture[0] = Image(512, 256, [](int, int) { return Rgb(0, 0, 255); });
    g_App.m_ppTexture[1] = Image(256, 64, [](int, int) { return Rgb(255, 0, 0); });
  }
  void TearDown() override {
    layout_.Clear(&list_);
    g_GameState.m_pPlayer = NULL;
    g_GameState.m_pEnemy = NULL;
    gametest::CloseGameDevice(m_hWnd);
  }

  static IDirect3DTexture9* Image(int w, int h, const std::function<D3DCOLOR(int, int)>& texel) {
    return gametest::MakeTexture(w, h, texel);
  }

  void Build(int nMode) {
    g_GameState.SetMode(nMode);
    layout_.Build(&list_, &g_GameState);
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) layout_.Update(&list_);
  }
  // Draws the list as a scene's main step does, and reads the frame back.
  void Draw() {
    gametest::SpriteFrame([this] { layout_.Draw(&list_); });
    m_Pixels = gametest::ReadBackBuffer();
  }
  // The drawn colour at (x, y) against what should be there.
  void ExpectAt(int x, int y, D3DCOLOR want, int tolerance = 4) {
    gametest::ExpectPixel(m_Pixels, x, y, want, tolerance);
  }

  HWND m_hWnd = NULL;
  CSpriteNodeList list_;
  CSpriteLayout layout_;
  std::vector<D3DCOLOR> m_Pixels;
};

TEST_F(SpriteLayoutPixels, IntroPagesStandInTheMiddleOfTheScreen) {
  const struct {
    int nMode, nHalfW, nHalfH;
    D3DCOLOR color;
  } pages[] = {{MODE_TITLE_INTRO1, 128, 32, Rgb(255, 0, 0)}, {MODE_TITLE_INTRO2, 256, 128, Rgb(0, 0, 255)}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.nMode);
    Build(p.nMode);
    Frames(1);
    Draw();
    ExpectAt(400, 300, p.color);
    ExpectAt(400 - p.nHalfW + 2, 300 - p.nHalfH + 2, p.color);
    ExpectAt(400 + p.nHalfW - 3, 300 + p.nHalfH - 3, p.color);
    ExpectAt(400 - p.nHalfW - 3, 300, 0);
    ExpectAt(400 + p.nHalfW + 2, 300, 0);
    ExpectAt(400, 300 - p.nHalfH - 3, 0);
    ExpectAt(400, 300 + p.nHalfH + 2, 0);
    layout_.Clear(&list_);
  }
}

TEST_F(SpriteLayoutPixels, MenuShowsItsItemsWithTheCursorAndCaptionOnEachItem) {
  Build(MODE_TITLE_MENU);
  g_GameState.SetTitleMode(0);
  Frames(60);  // every item in, the cursor open
  const D3DCOLOR band = Over(Rgb(255, 255, 255), 90, 0);
  for (int nIndex : {0, 1, 2, 3}) {
    SCOPED_TRACE(nIndex);
    g_GameState.SetTitleMode(nIndex);
    Frames(1);
    Draw();
    ExpectAt(5, 16, HeaderColor());                                 // header strip at the corner,
    ExpectAt(96, 16, Over(Rgb(255, 255, 255), 90, HeaderColor()));  // under the band
    ExpectAt(5, 300, 0);                                            // left of the band
    ExpectAt(300, 300, 0);                                          // right of it, above the lower band
    ExpectAt(300, 540, band);                                       // lower band
    for (int i = 0; i < 4; i++) {
      // Each item centred on (110, 150 + 50 i), over the band (and, along
      // its middle, over the cursor bar).
      ExpectAt(110, 160 + 50 * i, Over(ItemColor(), 200, band));
      ExpectAt(50, 140 + 50 * i, Over(ItemColor(), 200, band));
      ExpectAt(110, 130 + 50 * i, band);
      // The cursor bar shows beside the selected item only: red over the band.
      const int red = gametest::RedOverGreen(m_Pixels, 20, 150 + 50 * i);
      if (i == nIndex) {
        EXPECT_GT(red, 10) << "cursor at item " << i;
      } else {
        EXPECT_LE(red, 2) << "no cursor at item " << i;
      }
    }
    // The caption of the selected item, 1.5 times, centred on (400, 545).
    ExpectAt(400, 545, Over(CaptionColor(nIndex), 200, band));
    ExpectAt(310, 536, Over(CaptionColor(nIndex), 200, band));
    ExpectAt(400, 562, 0);
  }
}

TEST_F(SpriteLayoutPixels, BattleDisplayShowsTheContinuePromptAndTheDamageDigits) {
  CBattleChara player, enemy;
  player.SetHP(500);
  enemy.SetHP(-10);
  player.SetDamCnt(12);
  enemy.SetDamCnt(7);
  g_GameState.m_pPlayer = &player;
  g_GameState.m_pEnemy = &enemy;
  Build(MODE_BATTLE_LOAD);
  g_GameState.SetMode(MODE_CONTINUE);
  Frames(130);
  Draw();

  const D3DCOLOR window = Over(Rgb(255, 255, 255), 120, 0);
  ExpectAt(500, 20, Rgb(0, 128, 255));   // top band, battle_001's upper half at (288, 10)
  ExpectAt(300, 590, Rgb(255, 128, 0));  // lower band, its lower half at (10, 568)
  ExpectAt(50, 300, window);             // the window, open to 730 x 470 at (30, 30)
  ExpectAt(755, 495, window);
  ExpectAt(20, 300, 0);
  ExpectAt(765, 300, 0);
  ExpectAt(300, 505, 0);
  ExpectAt(400, 80, Over(Rgb(0, 255, 0), 250, window));     // the win plate
  ExpectAt(300, 300, Over(Rgb(255, 255, 0), 250, window));  // the choices at (172, 172)
  // The cursor adds its blue to the window at the first choice.
  ExpectAt(130, 213, Rgb(120, 120, 255));
  ExpectAt(130, 343, window);
  // Damage 12 and 7: digits 2 and 7 at (590, 576) and (720, 576).
  ExpectAt(598, 588, DigitColor(2));
  ExpectAt(732, 588, DigitColor(7));
  ExpectAt(610, 588, 0);  // digit 2 is 16 pixels wide

  g_GameState.SetChoice(1);
  Frames(1);
  Draw();
  ExpectAt(130, 343, Rgb(120, 120, 255));
  ExpectAt(130, 213, window);
}

}  // namespace
