// The process: its module, the last-error value, debug output and the
// (absent) resources of the executable.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "common/switches.h"
#include "common/text.h"

namespace {

// Per thread, as on Windows.
thread_local DWORD g_lastError = 0;

constexpr DWORD kErrorModNotFound = 126;

// The executable's module handle: the base address 32-bit Windows loads
// programs at, for whoever prints it.
const HMODULE kProcessModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x00400000));

}  // namespace

DWORD WINAPI GetLastError(void) { return g_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  // The debugger output: a player never sees it, so it reaches standard
  // error only when asked for.
  if (lpOutputString == nullptr || !platform::GetSwitches().verbose) return;
  const std::string text = platform::Cp932ToUtf8(lpOutputString);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return kProcessModule;
  SetLastError(kErrorModNotFound);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr && hModule != kProcessModule) {
    SetLastError(kErrorModNotFound);
    return 0;
  }
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(n);
  // Too small a buffer: cut, terminated, and the full size returned.
  if (length >= nSize) {
    std::memcpy(lpFilename, path, nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path, length);
  lpFilename[length] = '\0';
  SetLastError(ERROR_SUCCESS);
  return length;
}

HRSRC WINAPI FindResourceA(HMODULE /*hModule*/, LPCSTR /*lpName*/, LPCSTR /*lpType*/) {
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  SetLastError(hResInfo == nullptr ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI SizeofResource(HMODULE /*hModule*/, HRSRC /*hResInfo*/) {
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

LPVOID WINAPI LockResource(HGLOBAL /*hResData*/) { return nullptr; }
