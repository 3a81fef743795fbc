#include "common/switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <algorithm>

#include "common/filepath.h"
#include "dinput/keyscript.h"

namespace platform {
namespace {

[[noreturn]] void Refuse(const char* name, const char* value, const char* expected) {
  std::fprintf(stderr, "%s=%s: expected %s\n", name, value, expected);
  std::exit(2);
}

std::optional<std::uint32_t> ParseCount(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

Switches Parse() {
  Switches s;
  if (const char* v = std::getenv("WINGFALL_ANSWER"); v && *v) {
    if (!std::strcmp(v, "fullscreen")) s.answer = StartAnswer::Fullscreen;
    else if (!std::strcmp(v, "window")) s.answer = StartAnswer::Window;
    else if (!std::strcmp(v, "cancel")) s.answer = StartAnswer::Cancel;
    else Refuse("WINGFALL_ANSWER", v, "fullscreen, window or cancel");
  }
  if (const char* v = std::getenv("WINGFALL_DEVICE"); v && *v) {
    if (!std::strcmp(v, "gl")) s.device = DeviceKind::OpenGL;
    else if (!std::strcmp(v, "null")) s.device = DeviceKind::Null;
    else Refuse("WINGFALL_DEVICE", v, "gl or null");
  }
  if (const char* v = std::getenv("WINGFALL_END_FRAME"); v && *v) {
    const auto n = ParseCount(v);
    if (!n) Refuse("WINGFALL_END_FRAME", v, "a frame number");
    s.endFrame = *n;
  }
  if (const char* v = std::getenv("WINGFALL_SIM_CLOCK"); v && *v) {
    const auto n = ParseCount(v);
    if (!n) Refuse("WINGFALL_SIM_CLOCK", v, "a start time in milliseconds");
    s.simulatedClock = true;
    s.simulatedClockStart = *n;
  }
  if (const char* v = std::getenv("WINGFALL_KEYS"); v && *v) {
    dinput::KeyScript script;
    std::string error;
    if (!dinput::KeyScript::Load(v, &script, &error)) {
      std::fprintf(stderr, "WINGFALL_KEYS=%s: %s\n", v, error.c_str());
      std::exit(2);
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(ResolvePath(v), ec);
    s.keyScript = ec ? std::string(v) : absolute.string();
  }
  if (const char* v = std::getenv("WINGFALL_AUDIO"); v && *v) {
    if (!std::strcmp(v, "device")) s.audio = AudioOutput::Device;
    else if (!std::strcmp(v, "loopback")) s.audio = AudioOutput::Loopback;
    else if (!std::strcmp(v, "none")) s.audio = AudioOutput::None;
    else Refuse("WINGFALL_AUDIO", v, "device, loopback or none");
  }
  if (const char* v = std::getenv("WINGFALL_SHOT"); v && *v) {
    // The last colon separates the directory from the frame list.
    const std::string text(v);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
      Refuse("WINGFALL_SHOT", v, "a directory, a colon and frame numbers separated by commas");
    s.shotDirectory = text.substr(0, colon);
    std::size_t at = colon + 1;
    while (at <= text.size()) {
      const std::size_t comma = std::min(text.find(',', at), text.size());
      const auto n = ParseCount(text.substr(at, comma - at).c_str());
      if (!n) Refuse("WINGFALL_SHOT", v, "a directory, a colon and frame numbers separated by commas");
      s.shotFrames.push_back(*n);
      at = comma + 1;
    }
  }
  if (const char* v = std::getenv("WINGFALL_VERBOSE"); v && *v) {
    if (!std::strcmp(v, "1")) s.verbose = true;
    else if (!std::strcmp(v, "0")) s.verbose = false;
    else Refuse("WINGFALL_VERBOSE", v, "0 or 1");
  }
  if (const char* v = std::getenv("WINGFALL_DIGEST"); v && *v) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(v, ec);
    s.digestFile = ec ? std::string(v) : absolute.string();
  }
  return s;
}

std::optional<Switches>& Current() {
  static std::optional<Switches> current;
  return current;
}

}  // namespace

const Switches& GetSwitches() {
  auto& c = Current();
  if (!c) c = Parse();
  return *c;
}

const Switches* SwitchesIfParsed() {
  const auto& c = Current();
  return c ? &*c : nullptr;
}

void SetSwitchesForTest(const Switches& s) { Current() = s; }

}  // namespace platform
