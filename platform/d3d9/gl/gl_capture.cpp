#include "d3d9/gl/gl_capture.h"

#include <filesystem>
#include <system_error>

#include "common/filepath.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::d3d9::gl {

std::string ShotPath(const std::string& directory, std::uint32_t frame) {
  std::string dir = directory.empty() ? std::string(".") : ResolvePath(directory.c_str(), false);
  if (dir.empty()) dir = directory;
  return (std::filesystem::path(dir) / ("frame_" + std::to_string(frame) + ".png")).string();
}

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) return false;
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace platform::d3d9::gl
