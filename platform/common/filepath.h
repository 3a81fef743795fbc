// File names as Windows sees them: "\" and "/" both separate, and every
// component matches case-insensitively. Every call of the layer that opens a
// file resolves its name here first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The Linux path of an existing file or directory that the Windows name
// denotes, relative names against the current directory. A component that
// exists as written wins over a case-insensitive match; among several
// case-insensitive matches the first in name order wins. When nothing
// matches, the name with "\" turned into "/" is returned, so that the
// caller's open fails as it would on Windows. Such a name is also told to
// the state digest (common/digest.h) unless `noteMissing` is false: a probe,
// or the name of a file about to be made, is no failed open.
std::string ResolvePath(const char* windowsName, bool noteMissing = true);

// The whole content of the file the Windows name denotes; false when it
// cannot be read or holds more than `limit` bytes.
bool ReadWholeFile(const char* windowsName, std::size_t limit, std::vector<unsigned char>* out);

}  // namespace platform
