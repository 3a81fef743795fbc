// Key scripts for long runs: random but valid play through every scene,
// in the script format of the WINGFALL_KEYS switch.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

// A script of `frames` frames of play from the start of the program, the
// same for the same seed. It leaves the intro pages, then goes round the
// scenes again and again by their own keys: the menu (moves, the setting
// and battle items), the immediate keys G, S and T, the setting screen's
// three steps with their back-outs, the test scene, and battles with the
// conversation read or skipped, the fight's keys, the continue prompt
// (reached by the hit-point key) and the retry, and Escape. It never
// chooses quit. Every key that goes down comes up again.
std::string MakeKeyScript(std::uint32_t frames, std::uint32_t seed);

}  // namespace soak
