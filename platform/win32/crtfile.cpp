// fopen_s of the Windows C runtime: fopen on the name as Windows resolves it.
#include <errno.h>
#include <wincrt.h>

#include <string>

#include "common/filepath.h"

errno_t fopen_s(FILE** pFile, const char* filename, const char* mode) {
  if (pFile == nullptr) return EINVAL;
  *pFile = nullptr;
  if (filename == nullptr || mode == nullptr) return EINVAL;
  const std::string path = platform::ResolvePath(filename);
  *pFile = std::fopen(path.c_str(), mode);
  return *pFile != nullptr ? 0 : errno;
}
