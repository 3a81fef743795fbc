// Key scripts of the WINGFALL_KEYS switch: parsed, then replayed frame by
// frame over every frame they name and a little past the last.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dinput/keyscript.h"
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::OpenGame();
  platform::dinput::KeyScript script;
  std::string error;
  if (!platform::dinput::KeyScript::Load(fuzz::WriteInput(data, size, "input.keys"), &script, &error)) return 0;
  std::uint8_t keys[256];
  std::uint32_t last = 0;
  for (const auto& e : script.Events()) {
    if (e.frame < last) __builtin_trap();  // the script's events are kept in frame order
    last = e.frame;
    script.StateAt(e.frame, keys);
  }
  for (std::uint32_t f = last; f - last < 3 && f >= last; ++f) script.StateAt(f, keys);
  return 0;
}
