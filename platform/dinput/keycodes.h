// DirectInput key codes: where they sit on SDL's (positional) scancodes, and
// their names without the DIK_ prefix.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::dinput {

// The 256-byte key state by DIK code from SDL's keyboard state (`count`
// entries indexed by SDL_Scancode): 0x80 for a key that is down, 0 else.
void KeyStateFromSdl(const std::uint8_t* sdl, int count, std::uint8_t out[256]);

// The DIK code of an SDL scancode, 0 for a key DirectInput has no code for.
std::uint8_t DikOfScancode(SDL_Scancode sc);

// The code of a DIK name without its prefix ("RETURN", "Z", "UP", "1"),
// matched case-insensitively; nothing for an unknown name.
std::optional<std::uint8_t> DikOfName(std::string_view name);
// The name of a code, null for a code without one.
const char* NameOfDik(std::uint8_t code);

}  // namespace platform::dinput
