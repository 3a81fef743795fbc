// Presented frames written to PNG files (the WINGFALL_SHOT switch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d9::gl {

// <directory>/frame_<frame>.png
std::string ShotPath(const std::string& directory, std::uint32_t frame);

// Writes tightly packed RGB rows, top row first; creates the directory when
// it is missing. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);

}  // namespace platform::d3d9::gl
