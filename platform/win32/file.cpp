// Files and directories. Every name goes through platform::ResolvePath, so
// names match as they do on Windows (any case, "\" or "/").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <windows.h>

#include "common/filepath.h"

namespace platform {
namespace {

constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorNegativeSeek = 131;
constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kErrorDiskFull = 112;

// Open files by handle. Handles are small numbers that are never reused, so
// a closed or made-up handle is refused instead of reaching another file.
struct Files {
  std::map<HANDLE, int> fds;
  std::uintptr_t next = 0x1004;
};

Files& Table() {
  static Files files;
  return files;
}

int FdOf(HANDLE h) {
  auto& fds = Table().fds;
  auto it = fds.find(h);
  return it == fds.end() ? -1 : it->second;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name for a file that may not exist yet: its directory resolves as any
// name does, and its last component is taken as written.
std::string ResolveForCreate(const char* name) {
  std::string whole = ResolvePath(name, false);
  if (Exists(whole)) return whole;
  std::string plain(name);
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  const std::size_t slash = plain.find_last_of('/');
  if (slash == std::string::npos) return plain;
  const std::string dir = slash == 0 ? "/" : ResolvePath(plain.substr(0, slash).c_str());
  return (dir == "/" ? dir : dir + "/") + plain.substr(slash + 1);
}

// errno as Windows reports it for a name: a missing file in an existing
// directory is "file not found", a missing directory "path not found".
DWORD ErrorOf(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      return Exists(ResolvePath(Parent(path).c_str(), false)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return kErrorFileExists;
    case ENOSPC:
      return kErrorDiskFull;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

HANDLE Register(int fd) {
  Files& t = Table();
  const HANDLE h = reinterpret_cast<HANDLE>(t.next);
  t.next += 4;
  t.fds[h] = fd;
  return h;
}

}  // namespace
}  // namespace platform

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(cwd));
  // Too small a buffer: the size needed, with the terminator, and no copy.
  if (lpBuffer == nullptr || nBufferLength <= length) return length + 1;
  std::memcpy(lpBuffer, cwd, length + 1);
  return length;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (lpPathName == nullptr || *lpPathName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ResolvePath(lpPathName);
  if (::chdir(path.c_str()) != 0) {
    SetLastError(platform::ErrorOf(errno, path));
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                          DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(lpFileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool read = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool write = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  const bool creates = (flags & O_CREAT) != 0;
  const std::string path =
      creates ? platform::ResolveForCreate(lpFileName) : platform::ResolvePath(lpFileName);
  const bool existed = platform::Exists(path);

  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    SetLastError(platform::ErrorOf(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  // A directory is no file to Windows (short of backup semantics).
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Opening over an existing file is reported, as Windows does, on success.
  const bool reportExisting =
      existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? platform::kErrorAlreadyExists : ERROR_SUCCESS);
  return platform::Register(fd);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED /*lpOverlapped*/) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  const int fd = platform::FdOf(hFile);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpBuffer == nullptr && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  while (total < nNumberOfBytesToRead) {
    const ssize_t n = ::read(fd, static_cast<char*>(lpBuffer) + total, nNumberOfBytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = total;
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (n == 0) break;  // the end of the file is success with fewer bytes
    total += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED /*lpOverlapped*/) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  const int fd = platform::FdOf(hFile);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  while (total < nNumberOfBytesToWrite) {
    const ssize_t n = ::write(fd, static_cast<const char*>(lpBuffer) + total, nNumberOfBytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = total;
      SetLastError(n < 0 && errno == EBADF ? ERROR_ACCESS_DENIED : platform::kErrorDiskFull);
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = total;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  const int fd = platform::FdOf(hFile);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low part of 0xFFFFFFFF is a size, not a failure, when the last error says so.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LPLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  const int fd = platform::FdOf(hFile);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without the high part the distance is a signed 32-bit value.
  const std::int64_t distance =
      lpDistanceToMoveHigh != nullptr
          ? static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                static_cast<std::uint32_t>(lDistanceToMove))
          : static_cast<std::int64_t>(lDistanceToMove);
  off_t base;
  switch (dwMoveMethod) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = ::lseek(fd, 0, SEEK_CUR);
      break;
    case FILE_END: {
      struct stat st;
      base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  const std::int64_t target = static_cast<std::int64_t>(base) + distance;
  if (target < 0) {
    SetLastError(platform::kErrorNegativeSeek);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh != nullptr) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<std::uint64_t>(target) & 0xFFFFFFFFu);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  auto& fds = platform::Table().fds;
  auto it = fds.find(hObject);
  if (it == fds.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ::close(it->second);
  fds.erase(it);
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ResolvePath(lpFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetLastError(platform::ErrorOf(errno, path));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = platform::ResolvePath(lpFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(platform::ErrorOf(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (::access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}
