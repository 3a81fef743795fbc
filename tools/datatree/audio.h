// The tree's sounds, synthesised: twenty short effects as 16-bit mono WAV
// files and three looping tunes as Ogg Vorbis.
#pragma once

#include <string>

namespace datatree {

// Effect n of the game's start-up table (slot n, "Decide.wav" being 0).
std::string EffectWave(int slot);

enum class Tune {
  kBattle,   // "insane_banquet.ogg": fast, driving, minor
  kTitle,    // "se-048.ogg": slow pads and a bell melody
  kSetting,  // "jazzy.ogg": swing, walking bass and comping
};
// The tune as an Ogg Vorbis stream whose end joins its start without a gap.
std::string TuneOgg(Tune tune);

}  // namespace datatree
