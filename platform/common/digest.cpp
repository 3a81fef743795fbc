#include "common/digest.h"

#include <statedigest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/switches.h"
#include "win32/frame.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path CurrentDirectory() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? fs::path() : p;
}

// Where the program started: missing names are told relative to it, so
// that runs in different directories write the same lines.
const fs::path g_startDirectory = CurrentDirectory();

// The switch's file, opened when first looked for; closed, or another one
// opened, when the switch changes (as tests change it).
std::FILE* Output() {
  static std::FILE* out = nullptr;
  static std::string openedFor;
  const Switches* s = SwitchesIfParsed();
  const std::string want = s ? s->digestFile : std::string();
  if (want != openedFor) {
    if (out) std::fclose(out);
    out = nullptr;
    openedFor = want;
    if (!want.empty()) {
      out = std::fopen(want.c_str(), "w");
      if (!out) std::fprintf(stderr, "WINGFALL_DIGEST=%s: cannot write the file\n", want.c_str());
    }
  }
  return out;
}

bool Enabled() { return Output() != nullptr; }

void Write(const std::string& text) {
  std::FILE* out = Output();
  if (!out) return;
  std::fprintf(out, "%u %s\n", FrameNumber(), text.c_str());
  // Line by line, so that a run that dies still leaves what it did.
  std::fflush(out);
}

}  // namespace

void NoteMissingName(const char* windowsName) {
  if (!windowsName || !Enabled()) return;
  std::string plain(windowsName);
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  fs::path full = fs::path(plain).is_absolute() ? fs::path(plain) : CurrentDirectory() / plain;
  full = full.lexically_normal();
  const fs::path relative = full.lexically_relative(g_startDirectory);
  const bool inside = !relative.empty() && *relative.begin() != "..";
  Write("missing " + (inside ? relative : full).generic_string());
}

}  // namespace platform

BOOL StateDigestEnabled(void) { return platform::Enabled() ? TRUE : FALSE; }

void StateDigestLine(const char* pszLine) {
  if (pszLine && platform::Enabled()) platform::Write(pszLine);
}
