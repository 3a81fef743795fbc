// user32's wsprintf and kernel32's byte-string functions.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <windows.h>

#include "common/text.h"

namespace platform {
namespace {

// wsprintf writes at most 1024 bytes, the terminator included.
constexpr std::size_t kMaxOutput = 1023;

std::string WideToCp932(const WCHAR* text, int limit) {
  std::string utf8;
  for (int i = 0; text[i] != 0 && (limit < 0 || i < limit); ++i) AppendUtf8(utf8, static_cast<char32_t>(text[i]));
  return Utf8ToCp932(utf8);
}

std::string Digits(std::uint64_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), set[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

struct Spec {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
};

void Pad(std::string* out, const Spec& spec, const std::string& sign, const std::string& body) {
  const int length = static_cast<int>(sign.size() + body.size());
  const int fill = spec.width > length ? spec.width - length : 0;
  if (spec.left) {
    *out += sign + body + std::string(static_cast<std::size_t>(fill), ' ');
  } else if (spec.zero) {
    *out += sign + std::string(static_cast<std::size_t>(fill), '0') + body;
  } else {
    *out += std::string(static_cast<std::size_t>(fill), ' ') + sign + body;
  }
}

void Number(std::string* out, Spec spec, std::uint64_t magnitude, bool negative, unsigned base, bool upper) {
  std::string body = (spec.precision == 0 && magnitude == 0) ? std::string() : Digits(magnitude, base, upper);
  if (spec.precision > static_cast<int>(body.size())) {
    body.insert(0, static_cast<std::size_t>(spec.precision) - body.size(), '0');
  }
  if (spec.precision >= 0) spec.zero = false;
  std::string sign = negative ? "-" : "";
  if (spec.alternate && base == 16 && magnitude != 0) sign += upper ? "0X" : "0x";
  Pad(out, spec, sign, body);
}

}  // namespace
}  // namespace platform

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
  if (lpOut == nullptr) return 0;
  if (lpFmt == nullptr) {
    lpOut[0] = '\0';
    return 0;
  }
  std::string out;
  const char* p = lpFmt;
  while (*p != '\0' && out.size() < platform::kMaxOutput) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    platform::Spec spec;
    for (;; ++p) {
      if (*p == '-')
        spec.left = true;
      else if (*p == '#')
        spec.alternate = true;
      else if (*p == '0')
        spec.zero = true;
      else
        break;
    }
    while (*p >= '0' && *p <= '9') spec.width = std::min(spec.width * 10 + (*p++ - '0'), 4096);
    if (*p == '.') {
      ++p;
      spec.precision = 0;
      while (*p >= '0' && *p <= '9') spec.precision = std::min(spec.precision * 10 + (*p++ - '0'), 4096);
    }
    // Size prefixes: h is 16 bits, l is 32 (a Windows long), I64 is 64.
    enum { Default, Short, Long, Wide64 } size = Default;
    if (*p == 'h') {
      size = Short;
      ++p;
    } else if (*p == 'l') {
      size = Long;
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = Wide64;
      p += 3;
    }
    const char type = *p;
    if (type == '\0') break;
    ++p;
    switch (type) {
      case 'd':
      case 'i': {
        std::int64_t v;
        if (size == Wide64)
          v = va_arg(arglist, std::int64_t);
        else if (size == Short)
          v = static_cast<short>(va_arg(arglist, int));
        else
          v = va_arg(arglist, int);
        const std::uint64_t magnitude =
            v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        platform::Number(&out, spec, magnitude, v < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint64_t v;
        if (size == Wide64)
          v = va_arg(arglist, std::uint64_t);
        else if (size == Short)
          v = static_cast<unsigned short>(va_arg(arglist, unsigned));
        else
          v = va_arg(arglist, unsigned);
        platform::Number(&out, spec, v, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'p': {
        spec.precision = static_cast<int>(sizeof(void*) * 2);
        platform::Number(&out, spec, reinterpret_cast<std::uintptr_t>(va_arg(arglist, void*)), false, 16,
                         true);
        break;
      }
      case 'c':
      case 'C': {
        // In the A form, c is narrow and C wide; h and l force either.
        const bool wide = size == Long || (type == 'C' && size != Short);
        const int v = va_arg(arglist, int);
        std::string body;
        if (wide) {
          const WCHAR w[2] = {static_cast<WCHAR>(v), 0};
          body = platform::WideToCp932(w, -1);
        } else {
          body = std::string(1, static_cast<char>(v));
        }
        spec.zero = false;
        platform::Pad(&out, spec, "", body);
        break;
      }
      case 's':
      case 'S': {
        const bool wide = size == Long || (type == 'S' && size != Short);
        const void* v = va_arg(arglist, const void*);
        std::string body;
        if (v == nullptr) {
          body = "(null)";
        } else if (wide) {
          body = platform::WideToCp932(static_cast<const WCHAR*>(v), spec.precision);
        } else {
          const char* s = static_cast<const char*>(v);
          body = spec.precision >= 0 ? std::string(s, strnlen(s, static_cast<std::size_t>(spec.precision)))
                                     : std::string(s);
        }
        if (spec.precision >= 0 && body.size() > static_cast<std::size_t>(spec.precision)) {
          body.resize(static_cast<std::size_t>(spec.precision));
        }
        spec.zero = false;
        platform::Pad(&out, spec, "", body);
        break;
      }
      default:
        // "%%" and anything wsprintf does not know (no floating point): the
        // character itself.
        out += type;
        break;
    }
  }
  if (out.size() > platform::kMaxOutput) out.resize(platform::kMaxOutput);
  std::memcpy(lpOut, out.data(), out.size());
  lpOut[out.size()] = '\0';
  return static_cast<int>(out.size());
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  const int n = wvsprintfA(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPI lstrlenA(LPCSTR lpString) {
  return lpString == nullptr ? 0 : static_cast<int>(std::strlen(lpString));
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcat(lpString1, lpString2);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  const int r = std::strcmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
  return (r > 0) - (r < 0);
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  const int r = ::strcasecmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
  return (r > 0) - (r < 0);
}
