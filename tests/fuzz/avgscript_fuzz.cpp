// Conversation scripts: read and parsed into the window's lines as the
// battle loads them, then played by the window through its lines for a
// conversation's worth of frames, Return pressed and released in turn.
#include <dinput.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_harness.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/cavgtext.h"

namespace {

const int kFrames = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  // A script that cannot be read leaves the last one's lines, as in the game;
  // each input starts from an empty table here.
  std::memset(g_AvgText.m_szLine, 0, sizeof g_AvgText.m_szLine);
  if (g_AvgText.Load(fuzz::WriteInput(data, size, "Avg_00.txt"))) g_AvgText.Parse();
  g_AvgText.Reset();
  g_AvgText.AddAvpMove();
  // One sprite batch for all the frames: the window draws the same inside the
  // battle's batch of each frame, and beginning a batch costs more than the
  // window's whole frame.
  device->BeginScene();
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  for (int frame = 0; frame < kFrames && g_AvgText.GetAvpMove() != AVP_END; ++frame) {
    std::memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
    g_Keyboard.m_byKey[DIK_RETURN] = (frame % 4 == 1) ? 0x80 : 0;
    if (frame % 2) {
      g_AvgText.Draw();
    } else {
      g_AvgText.DrawSwapped();
    }
  }
  g_Direct3D.m_pSprite->End();
  device->EndScene();
  fuzz::ForgetTextDraws();
  return 0;
}
