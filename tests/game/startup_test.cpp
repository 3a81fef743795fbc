// WinMain end to end, in-process on the null device: the start question, the
// start-up order and loads, the loop's ways out and the shutdown.
#include <gtest/gtest.h>

#include <dinput.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "game/game_reset.h"
#include "common/switches.h"
#include "common/text.h"
#include "d3d9/device_internal.h"
#include "scene/title.h"
#include "win32/clock.h"
#include "win32/frame.h"
#include "win32/windowtable.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"

namespace fs = std::filesystem;

namespace {

// What the probe scene saw in its first frame.
struct Probe {
  int nFrames = 0;
  DWORD dwFirstFrame = 0;
  bool bDevice = false;
  DWORD dwZEnable = 0, dwAlphaBlend = 0, dwLighting = 1, dwCull = 0, dwSrcBlend = 0, dwDestBlend = 0;
  DWORD dwAlphaOp = 0, dwMinFilter = 0;
  D3DLIGHT9 light{};
  BOOL bLightOn = FALSE;
  LONG lGroup2 = 0;
  UINT uSlot0Width = 0, uSlot0Height = 0;
  bool bSlot3 = false, bSlot4 = false, bSlot1 = false;
  UINT uBackBufferWidth = 0, uBackBufferHeight = 0;
  std::string sDir;
} g_Probe;

bool g_bExitRan = false;

void ProbeExit(void) { g_bExitRan = true; }

void ProbeScene(void) {
  Probe& p = g_Probe;
  if (p.nFrames++ == 0) {
    p.dwFirstFrame = g_App.m_nFrame;
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    p.bDevice = d != NULL && g_App.m_pDevice == d;
    if (d != NULL) {
      d->GetRenderState(D3DRS_ZENABLE, &p.dwZEnable);
      d->GetRenderState(D3DRS_ALPHABLENDENABLE, &p.dwAlphaBlend);
      d->GetRenderState(D3DRS_LIGHTING, &p.dwLighting);
      d->GetRenderState(D3DRS_CULLMODE, &p.dwCull);
      d->GetRenderState(D3DRS_SRCBLEND, &p.dwSrcBlend);
      d->GetRenderState(D3DRS_DESTBLEND, &p.dwDestBlend);
      d->GetTextureStageState(0, D3DTSS_ALPHAOP, &p.dwAlphaOp);
      d->GetSamplerState(1, D3DSAMP_MINFILTER, &p.dwMinFilter);
      d->GetLight(0, &p.light);
      d->GetLightEnable(0, &p.bLightOn);
    }
    p.lGroup2 = g_Sound.m_lGroupVolume[VOLGROUP_TITLE_MUSIC];
    if (g_App.m_ppSystemTexture != NULL) {
      if (IDirect3DTexture9* t = g_App.m_ppSystemTexture[0]) {
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(0, &desc);
        p.uSlot0Width = desc.Width;
        p.uSlot0Height = desc.Height;
      }
      p.bSlot1 = g_App.m_ppSystemTexture[1] != NULL;
      p.bSlot3 = g_App.m_ppSystemTexture[3] != NULL;
      p.bSlot4 = g_App.m_ppSystemTexture[4] != NULL;
    }
    p.uBackBufferWidth = g_Direct3D.m_d3dpp.BackBufferWidth;
    p.uBackBufferHeight = g_Direct3D.m_d3dpp.BackBufferHeight;
    char szDir[512];
    p.sDir = getcwd(szDir, sizeof szDir);
  }
  if (p.nFrames == 3) {
    // Quitting ends the loop before the next frame; no exit step runs.
    g_App.m_pfnScene = ProbeExit;
    g_App.m_pfnNextScene = QuitGame;
  }
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    char szDir[512];
    m_sStart = getcwd(szDir, sizeof szDir);
    m_Data = fs::temp_directory_path() / ("wingfall_startup_" + std::to_string(getpid()));
    fs::remove_all(m_Data);
    fs::create_directories(m_Data);
    ASSERT_EQ(chdir(m_Data.c_str()), 0);
    // Each WinMain starts from a fresh program state, as at process start.
    ResetProgram();
    g_Probe = Probe();
    g_bExitRan = false;
  }
  void TearDown() override {
    platform::d3d9::SetDeviceCreationHookForTest(nullptr);
    ResetProgram();
    chdir(m_sStart.c_str());
    fs::remove_all(m_Data);
  }
  static void Answer(platform::StartAnswer a) {
    platform::Switches s;
    s.answer = a;
    s.device = platform::DeviceKind::Null;
    s.simulatedClock = true;
    s.simulatedClockStart = 100000;
    platform::SetSwitchesForTest(s);
  }
  // An image file of w × h pixels below the data directory.
  void WriteImage(const std::string& sPath, int w, int h) {
    const fs::path p = m_Data / sPath;
    fs::create_directories(p.parent_path());
    std::string pixels(static_cast<size_t>(w * h * 4), '\x7f');
    if (p.extension() == ".png") {
      ASSERT_TRUE(stbi_write_png(p.c_str(), w, h, 4, pixels.data(), w * 4));
    } else {
      ASSERT_TRUE(stbi_write_bmp(p.c_str(), w, h, 3, pixels.data()));
    }
  }

  std::string m_sStart;
  fs::path m_Data;
};

TEST_F(Startup, CancelEndsAtOnceWithNothingMade) {
  Answer(platform::StartAnswer::Cancel);
  g_App.m_pfnScene = ProbeScene;
  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT), 0);
  EXPECT_EQ(g_Probe.nFrames, 0);
  EXPECT_TRUE(platform::LiveWindows().empty());
  EXPECT_EQ(g_Direct3D.m_pD3D, nullptr);
  EXPECT_EQ(g_App.m_ppSystemTexture, nullptr);
}

TEST_F(Startup, WindowedStartLoadsStatesAndQuitsWithoutExitStep) {
  // The start-up loads find their files case-insensitively; the missing
  // ones leave their slots empty.
  WriteImage("system/img/ollwindow/ollwindow_001.png", 100, 60);
  WriteImage("system/img/CHARA/chara_01.BMP", 16, 16);
  Answer(platform::StartAnswer::Window);
  g_App.m_pfnScene = ProbeScene;

  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT), 0);

  const Probe& p = g_Probe;
  EXPECT_EQ(p.nFrames, 3);
  EXPECT_FALSE(g_bExitRan);
  EXPECT_EQ(p.dwFirstFrame, 1u);
  EXPECT_TRUE(p.bDevice);
  EXPECT_EQ(p.uBackBufferWidth, 800u);
  EXPECT_EQ(p.uBackBufferHeight, 600u);
  EXPECT_EQ(p.dwZEnable, (DWORD)TRUE);
  EXPECT_EQ(p.dwAlphaBlend, (DWORD)TRUE);
  EXPECT_EQ(p.dwLighting, (DWORD)FALSE);
  EXPECT_EQ(p.dwCull, (DWORD)D3DCULL_CCW);
  EXPECT_EQ(p.dwSrcBlend, (DWORD)D3DBLEND_SRCALPHA);
  EXPECT_EQ(p.dwDestBlend, (DWORD)D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(p.dwAlphaOp, (DWORD)D3DTOP_MODULATE);
  EXPECT_EQ(p.dwMinFilter, (DWORD)D3DTEXF_LINEAR);
  EXPECT_EQ(p.light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(p.light.Direction.y, -1.0f);
  EXPECT_FLOAT_EQ(p.light.Direction.x, 0.0f);
  EXPECT_FLOAT_EQ(p.light.Ambient.r, 0.2f);
  EXPECT_FLOAT_EQ(p.light.Specular.g, 0.5f);
  EXPECT_FLOAT_EQ(p.light.Diffuse.b, 1.0f);
  EXPECT_EQ(p.light.Diffuse.a, 0.0f);
  EXPECT_TRUE(p.bLightOn);
  EXPECT_EQ(p.lGroup2, -960);
  EXPECT_EQ(p.uSlot0Width, 128u);  // rounded up to a power of two
  EXPECT_EQ(p.uSlot0Height, 64u);
  EXPECT_FALSE(p.bSlot1);
  EXPECT_TRUE(p.bSlot3);
  EXPECT_FALSE(p.bSlot4);
  EXPECT_EQ(fs::path(p.sDir), m_Data);  // every load changed back

  // Shutdown released the device wrapper and, through QuitGame, the tables.
  EXPECT_EQ(g_Direct3D.m_pDevice, nullptr);
  EXPECT_EQ(g_Direct3D.m_pD3D, nullptr);
  EXPECT_EQ(g_Direct3D.m_pSprite, nullptr);
  EXPECT_EQ(g_App.m_ppSystemTexture, nullptr);
  EXPECT_EQ(g_App.m_ppTexture, nullptr);
}

TEST_F(Startup, DeviceFailureTriesThreeTypesThenShowsBothMessages) {
  Answer(platform::StartAnswer::Window);
  std::vector<std::pair<D3DDEVTYPE, DWORD>> tries;
  platform::d3d9::SetDeviceCreationHookForTest([&](D3DDEVTYPE type, DWORD flags) {
    tries.emplace_back(type, flags);
    return false;
  });
  g_App.m_pfnScene = ProbeScene;
  testing::internal::CaptureStderr();
  const int nExit = WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT);
  const std::string sErr = testing::internal::GetCapturedStderr();
  platform::d3d9::SetDeviceCreationHookForTest(nullptr);

  EXPECT_EQ(nExit, 0);
  const std::vector<std::pair<D3DDEVTYPE, DWORD>> expected = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  EXPECT_EQ(tries, expected);
  // The device wrapper's own box first, then WinMain's.
  const size_t nFirst = sErr.find("Direct3Dの初期化に失敗。");
  const size_t nSecond = sErr.find("DirectGraphics初期化ミス");
  ASSERT_NE(nFirst, std::string::npos) << sErr;
  ASSERT_NE(nSecond, std::string::npos) << sErr;
  EXPECT_LT(nFirst, nSecond);
  EXPECT_NE(sErr.find("[Direct3D初期化]"), std::string::npos) << sErr;
  // Nothing after the device was made: no tables, no frame.
  EXPECT_EQ(g_Probe.nFrames, 0);
  EXPECT_EQ(g_App.m_ppSystemTexture, nullptr);
  EXPECT_EQ(g_Direct3D.m_pD3D, nullptr);
}

TEST_F(Startup, FullscreenStartHasTheSameBackBuffer) {
  Answer(platform::StartAnswer::Fullscreen);
  g_App.m_pfnScene = ProbeScene;
  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT), 0);
  EXPECT_TRUE(g_Probe.bDevice);
  EXPECT_EQ(g_Probe.uBackBufferWidth, 800u);
  EXPECT_EQ(g_Probe.uBackBufferHeight, 600u);
}

TEST_F(Startup, ClosingTheWindowEndsWithExitCodeZero) {
  platform::Switches s;
  s.answer = platform::StartAnswer::Window;
  s.device = platform::DeviceKind::Null;
  s.simulatedClock = true;
  s.simulatedClockStart = 100000;
  s.endFrame = 5;
  platform::SetSwitchesForTest(s);
  // The real title runs; the frame limit closes the window after frame 5.
  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT), 0);
  EXPECT_EQ(g_App.m_nFrame, 5u);
  EXPECT_EQ(g_Direct3D.m_pDevice, nullptr);
  EXPECT_EQ(g_App.m_ppSystemTexture, nullptr);
}

}  // namespace
