// The music the benchmarks decode: a synthetic stereo 44.1 kHz piece, a few
// moving tones over soft noise, so that the encoder spends bits as on music.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "support/ogg_encode.h"

namespace bench {

constexpr long kTuneRate = 44100;

inline bool WriteTune(const std::string& path, long seconds) {
  std::uint32_t noise = 12345;
  std::string ogg;
  const bool ok =
      AppendOggVorbis(&ogg, 2, kTuneRate, seconds * kTuneRate, 0.4f, 7, [&noise](long frame, int c) {
        const double t = static_cast<double>(frame) / kTuneRate;
        const double melody = 220.0 * std::pow(2.0, std::floor(std::fmod(t * 2.0, 12.0)) / 12.0);
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
        return static_cast<float>(0.3 * std::sin(2 * M_PI * melody * t + c) +
                                  0.15 * std::sin(2 * M_PI * 55.0 * (c + 1) * t) + hiss);
      });
  std::ofstream out(path, std::ios::binary);
  out.write(ogg.data(), static_cast<std::streamsize>(ogg.size()));
  return ok && static_cast<bool>(out);
}

}  // namespace bench
