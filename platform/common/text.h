// Narrow strings of the game are code page 932 (Shift-JIS as Windows has
// it); these turn them into what Linux libraries take.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Undecodable bytes become U+FFFD; a null pointer gives an empty string.
std::string Cp932ToUtf8(const char* text);
std::u32string Cp932ToUtf32(const char* text);

// Unicode code points to UTF-8.
void AppendUtf8(std::string& out, char32_t c);
std::string Utf32ToUtf8(std::u32string_view text);

// For tests and tools that write game data: UTF-8 to CP932.
std::string Utf8ToCp932(const std::string& text);

}  // namespace platform
