#include "dinput/keyscript.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <filesystem>
#include <string_view>

#include "common/filepath.h"
#include "dinput/keycodes.h"

namespace platform::dinput {
namespace {

std::optional<std::uint32_t> ParseFrame(std::string_view t) {
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint8_t> ParseKey(std::string_view t) {
  if (auto named = DikOfName(t)) return named;
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty() || t.size() > 3) return std::nullopt;
  unsigned v = 0;
  for (char c : t) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    v = v * static_cast<unsigned>(base) + d;
  }
  if (v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// A word of a bad line as the message shows it: quoted, with control and
// non-ASCII bytes as \xNN, so that a NUL or a stray byte neither cuts the
// message short nor garbles the console.
std::string Quote(std::string_view word) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char ch : word) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// One line into `out`; false with the reason.
bool ParseLine(std::string_view line, std::vector<KeyScript::Event>& out, std::string* why) {
  if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const std::vector<std::string_view> w = Words(line);
  if (w.empty()) return true;
  if (w.size() != 3) {
    *why = "expected \"<frame> down|up <key>\"";
    return false;
  }
  const auto frame = ParseFrame(w[0]);
  if (!frame) {
    *why = Quote(w[0]) + " is not a frame number";
    return false;
  }
  bool down;
  if (w[1].size() == 4 && strncasecmp(w[1].data(), "down", 4) == 0)
    down = true;
  else if (w[1].size() == 2 && strncasecmp(w[1].data(), "up", 2) == 0)
    down = false;
  else {
    *why = Quote(w[1]) + " is neither down nor up";
    return false;
  }
  const auto code = ParseKey(w[2]);
  if (!code) {
    *why = Quote(w[2]) + " is neither a key name nor a code 0-255";
    return false;
  }
  out.push_back({*frame, *code, down});
  return true;
}

}  // namespace

bool KeyScript::Load(const std::string& path, KeyScript* out, std::string* error) {
  const std::string resolved = ResolvePath(path.c_str());
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(resolved, ec)) in.open(resolved, std::ios::binary);
  if (!in.is_open()) {
    *error = "cannot be read";
    return false;
  }
  std::vector<Event> events;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors may begin a UTF-8 file with a byte-order mark.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string why;
    if (!ParseLine(line, events, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (in.bad()) {
    *error = "cannot be read";
    return false;
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  *out = KeyScript();
  out->events_ = std::move(events);
  return true;
}

void KeyScript::StateAt(std::uint32_t frame, std::uint8_t out[256]) {
  if (frame < frame_) {
    std::memset(state_, 0, sizeof state_);
    next_ = 0;
  }
  frame_ = frame;
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    state_[events_[next_].code] = events_[next_].down ? 0x80 : 0;
  }
  std::memcpy(out, state_, sizeof state_);
}

}  // namespace platform::dinput
