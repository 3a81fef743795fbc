#include "common/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// glibc's "CP932" is Windows' table (with its NEC and IBM extensions and the
// Windows mapping of 0x5C and 0x7E); "SHIFT_JIS" is not.
std::string Convert(const char* to, const char* from, const char* data, std::size_t size,
                    const char* replacement) {
  std::string out;
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(data);
  std::size_t inLeft = size;
  char buffer[256];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated double-byte character): skip one byte.
      out.append(replacement);
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string Cp932ToUtf8(const char* text) {
  if (text == nullptr) return std::string();
  return Convert("UTF-8", "CP932", text, std::strlen(text), "\xEF\xBF\xBD");
}

std::u32string Cp932ToUtf32(const char* text) {
  const std::string utf8 = Cp932ToUtf8(text);
  const std::string raw = Convert("UTF-32LE", "UTF-8", utf8.data(), utf8.size(), "");
  std::u32string out(raw.size() / 4, U'\0');
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string utf8;
  for (const char32_t c : text) AppendUtf8(utf8, c);
  return utf8;
}

std::string Utf8ToCp932(const std::string& text) {
  return Convert("CP932", "UTF-8", text.data(), text.size(), "?");
}

}  // namespace platform
