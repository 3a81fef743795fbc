#include "common/filepath.h"

#include "common/digest.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The entry of directory `dir` whose name equals `name` ignoring ASCII case.
bool FindFolded(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return false;
  *found = *std::min_element(matches.begin(), matches.end());
  return true;
}

std::string Join(const std::string& dir, const std::string& part) {
  if (dir.empty()) return part;
  std::string out = dir;
  if (out.back() != '/') out.push_back('/');
  out.append(part);
  return out;
}

}  // namespace

std::string ResolvePath(const char* windowsName, bool noteMissing) {
  if (windowsName == nullptr) return std::string();
  std::string plain(windowsName);
  std::replace(plain.begin(), plain.end(), '\\', '/');
  if (plain.empty() || Exists(plain)) return plain;

  // Walk component by component, keeping what exists as written.
  std::string resolved;
  std::size_t pos = 0;
  if (plain[0] == '/') {
    resolved.push_back('/');
    pos = 1;
  }
  while (pos <= plain.size()) {
    std::size_t next = plain.find('/', pos);
    if (next == std::string::npos) next = plain.size();
    const std::string part = plain.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;  // "a//b" and a trailing separator
    const std::string dir = resolved;
    std::string candidate = Join(dir, part);
    if (!Exists(candidate)) {
      std::string found;
      if (part == "." || part == ".." || !FindFolded(dir, part, &found)) {
        if (noteMissing) NoteMissingName(windowsName);
        return plain;
      }
      candidate = Join(dir, found);
    }
    resolved = candidate;
  }
  return resolved;
}

bool ReadWholeFile(const char* windowsName, std::size_t limit, std::vector<unsigned char>* out) {
  out->clear();
  if (!windowsName) return false;
  const std::string path = ResolvePath(windowsName);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && static_cast<unsigned long>(size) <= limit && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<std::size_t>(size));
    ok = size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

}  // namespace platform
