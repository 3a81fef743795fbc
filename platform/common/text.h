// Narrow strings of the game are code page 932 (Shift-JIS as Windows has
// it); these turn them into what Linux libraries take.
#pragma once

#include <string>

namespace platform {

// Undecodable bytes become U+FFFD; a null pointer gives an empty string.
std::string Cp932ToUtf8(const char* text);
std::u32string Cp932ToUtf32(const char* text);

// For tests and tools that write game data: UTF-8 to CP932.
std::string Utf8ToCp932(const std::string& text);

}  // namespace platform
