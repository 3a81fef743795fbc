// Copies a game source file with every non-ASCII character written as the
// octal escapes of its code page 932 bytes. GCC stores the game's literals
// in CP932 itself (-fexec-charset); clang keeps them in UTF-8 only, so the
// fuzz build compiles these copies instead. Octal escapes never run into
// the text after them, and in comments they are only text. A character CP932
// lacks can only stand in a comment (GCC would refuse it in a literal) and
// becomes "?".
//
// Usage: cp932_escape INPUT OUTPUT
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray
// byte, which is then passed on as it is).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cp932_escape: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text(std::istreambuf_iterator<char>(in), {});
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == (iconv_t)-1) {
    std::fprintf(stderr, "cp932_escape: no CP932 conversion\n");
    return 1;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = std::min(SequenceLength(c), text.size() - i);
    std::string utf8 = text.substr(i, n);
    i += n;
    char bytes[8];
    char* src = utf8.data();
    char* dst = bytes;
    std::size_t srcLeft = utf8.size(), dstLeft = sizeof bytes;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) {
      out += '?';
      continue;
    }
    for (char* p = bytes; p < dst; ++p) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", static_cast<unsigned char>(*p));
      out += esc;
    }
  }
  iconv_close(cd);
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!o) {
    std::fprintf(stderr, "cp932_escape: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
