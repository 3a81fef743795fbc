#include "fuzz/fuzz_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/cd3dbase.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "d3dx9/font.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"

namespace fuzz {
namespace {

std::string g_scratch;

void RemoveScratch() {
  std::error_code ec;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what);
  std::abort();
}

}  // namespace

IDirect3DDevice9* OpenGame() {
  static IDirect3DDevice9* device = nullptr;
  if (device) return device;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::Switches s;
  s.answer = platform::StartAnswer::Window;
  s.device = platform::DeviceKind::Null;
  s.audio = platform::AudioOutput::None;
  platform::SetSwitchesForTest(s);

  // In memory where there is a tmpfs: rewriting a file on a disk's file
  // system costs more than most loads.
  std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/wingfall_fuzz.XXXXXX" : "/tmp/wingfall_fuzz.XXXXXX";
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) Fail("no scratch directory");
  g_scratch = tmpl;
  std::atexit(RemoveScratch);

  HWND hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
  if (!hWnd) Fail("no window");
  FitWindowToClient(hWnd, 800, 600);
  if (!g_Direct3D.Init(hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE)) Fail("no null device");
  g_Direct3D.SetDefaultStates();
  g_App.AllocTextureTables();
  g_Sound.SetGroupVolume(2, -960);
  if (!g_Sound.Init(hWnd)) Fail("no sound manager");
  device = g_Direct3D.m_pDevice;
  if (platform::d3d9::NullLog* log = platform::d3d9::NullLogOf(device)) log->record = false;
  return device;
}

void ForgetTextDraws() {
  for (ID3DXFont* font : {g_Direct3D.m_pFontSmall, g_Direct3D.m_pFontMedium, g_Direct3D.m_pFontLarge}) {
    if (font) platform::d3dx9::ClearTextDraws(font);
  }
}

const char* WriteInput(const std::uint8_t* data, std::size_t size, const char* name) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) Fail("cannot write the input");
  if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write the input");
  std::fclose(f);
  return name;
}

std::string AsText(const std::uint8_t* data, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  return s.substr(0, s.find('\0'));
}

}  // namespace fuzz
