// Code page 932 text: converted as the layer converts the game's strings,
// and drawn by the fonts' DrawTextA as the conversation window and the
// test scene draw it (the large and the small font, no clipping), and with
// the measuring and wrapping formats.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_harness.h"
#include "lib/cdirect3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = fuzz::OpenGame();
  const std::string text = fuzz::AsText(data, size);
  const std::string utf8 = platform::Cp932ToUtf8(text.c_str());
  platform::Cp932ToUtf32(text.c_str());
  platform::Utf8ToCp932(utf8);

  device->BeginScene();
  g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
  g_Direct3D.DrawText(15, 448, 800, 600, text.c_str(), 0xFFFF00FF, 3);
  g_Direct3D.DrawText(0, 0, 30, 0, text.c_str(), 0xFFFFFFFF, 0);
  RECT rc = {0, 0, 200, 0};
  g_Direct3D.m_pFontSmall->DrawTextA(g_Direct3D.m_pSprite, text.c_str(), -1, &rc, DT_CALCRECT | DT_WORDBREAK,
                                     0xFFFFFFFF);
  rc = {10, 10, 120, 60};
  g_Direct3D.m_pFontLarge->DrawTextA(NULL, reinterpret_cast<const char*>(data), static_cast<INT>(size), &rc,
                                     DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0xFF00FF00);
  g_Direct3D.m_pSprite->End();
  device->EndScene();
  fuzz::ForgetTextDraws();
  return 0;
}
