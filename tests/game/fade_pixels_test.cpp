// What the fade puts on the screen, read back from the OpenGL device: the
// full-screen quad's opacity, and where the tiles of each row stand.
#include <gtest/gtest.h>

#include <vector>

#include "app/cfade.h"
#include "game_device.h"

namespace {

class FadePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::OpenGameDevice(platform::DeviceKind::OpenGL, &m_hWnd)) {
      GTEST_SKIP() << "no OpenGL context can be made here";
    }
    g_App.m_ppSystemTexture[0] = Solid(0xFFFFFFFF);
    g_App.m_ppSystemTexture[1] = Solid(0xFFFF0000);
  }
  void TearDown() override { gametest::CloseGameDevice(m_hWnd); }

  // A 32 × 32 texture of one colour, the size of a fade tile.
  static IDirect3DTexture9* Solid(D3DCOLOR color) {
    return gametest::MakeTexture(32, 32, [color](int, int) { return color; });
  }

  // Draws one fade frame as a scene's main step does, and reads it back.
  std::vector<D3DCOLOR> Frame(void (*pfnDraw)(void)) {
    gametest::SpriteFrame(pfnDraw);
    return gametest::ReadBackBuffer();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& p, int x, int y) { return p[(size_t)y * 800 + x] & 0xFFFFFF; }

  HWND m_hWnd = NULL;
};

TEST_F(FadePixels, FullScreenQuadOpacityIsTheTruncatedAlpha) {
  struct Case {
    float fAlpha;
    DWORD dwGrey;
  } cases[] = {{254.9f, 254}, {255.0f, 255}, {127.6f, 127}, {0.5f, 0}};
  for (const Case& c : cases) {
    g_Fade.m_fAlpha = c.fAlpha;
    const std::vector<D3DCOLOR> p = Frame(DrawFadeIn);
    for (const auto& xy : {std::pair{0, 0}, std::pair{799, 599}, std::pair{400, 300}}) {
      const D3DCOLOR got = At(p, xy.first, xy.second);
      EXPECT_NEAR((int)(got & 0xFF), (int)c.dwGrey, 1) << "alpha " << c.fAlpha << " at " << xy.first;
      EXPECT_EQ(got >> 16, got & 0xFF);
    }
  }
}

TEST_F(FadePixels, TilesStandOnTheirGridPointsWithTheRowsShiftedByParity) {
  // Without the full-screen image only the tiles show.
  g_App.m_ppSystemTexture[0]->Release();
  g_App.m_ppSystemTexture[0] = NULL;
  g_Fade.m_fAlpha = 255.0f;
  g_App.m_nFrame = 0;  // every tile upright

  // Fade-in: even rows run columns 0 to 26, odd rows 27 down to 1.
  std::vector<D3DCOLOR> p = Frame(DrawTileFadeIn);
  EXPECT_EQ(At(p, 5, 8), 0xFF0000u);       // row 0, column 0, centred on (0, 0)
  EXPECT_EQ(At(p, 38, 8), 0xFF0000u);      // row 0, column 1, centred on (38.4, 0)
  EXPECT_EQ(At(p, 19, 8), 0x000000u);      // between them
  EXPECT_EQ(At(p, 5, 38), 0x000000u);      // row 1 has no column 0
  EXPECT_EQ(At(p, 38, 38), 0xFF0000u);     // row 1, column 1
  EXPECT_EQ(At(p, 768, 384), 0xFF0000u);   // row 10, column 20, centred on (768, 384)
  EXPECT_EQ(At(p, 785, 384), 0x000000u);   // right of it, short of column 21's tile at 806.4

  // Fade-out: the parity is exchanged.
  p = Frame(DrawTileFadeOut);
  EXPECT_EQ(At(p, 5, 8), 0x000000u);
  EXPECT_EQ(At(p, 5, 38), 0xFF0000u);

  // Frame 45: the tile of row 0, column 1 turns 45 degrees about its centre,
  // so a point 20 pixels below the centre, outside the upright tile, is
  // inside the turned one.
  g_App.m_nFrame = 45;
  p = Frame(DrawTileFadeIn);
  EXPECT_EQ(At(p, 38, 20), 0xFF0000u);
  // The shifted rows turn by a 25th: row 1, column 1 stands at 1 degree,
  // so a point 20 pixels right of its centre stays outside it.
  EXPECT_EQ(At(p, 58, 38), 0x000000u);
  g_App.m_nFrame = 0;
  p = Frame(DrawTileFadeIn);
  EXPECT_EQ(At(p, 38, 20), 0x000000u);
}

}  // namespace
