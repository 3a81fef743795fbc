// WinMM multimedia file I/O (mmio) over POSIX files and memory blocks.
//
// A file is either a disk file ("DOS ", through platform::ResolvePath) or a
// memory file ("MEM "), whose bytes are the I/O buffer itself. Buffered
// files keep their whole buffer state in an MMIOINFO, the same structure
// that mmioGetInfo hands out: callers that read the buffer directly walk
// pchNext up to pchEndRead and call mmioAdvance to refill it, and at the end
// of the file the refilled buffer is empty (pchNext == pchEndRead).
// Installable I/O procedures are not offered.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mmsystem.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "common/filepath.h"

namespace platform {
namespace {

constexpr std::int64_t kMaxOffset = INT32_MAX;

struct MmioFile {
  MMIOINFO info{};
  int fd = -1;
  bool memory = false;
  bool ownsBuffer = false;
  bool expandable = false;   // a memory file that grows by adwInfo[0]
  std::int64_t memSize = 0;  // bytes of a memory file that hold data
  std::int64_t pos = 0;      // position of an unbuffered disk file
  DWORD access = MMIO_READ;

  bool Buffered() const { return info.pchBuffer != nullptr; }
  bool CanRead() const { return access != MMIO_WRITE; }
  bool CanWrite() const { return access == MMIO_WRITE || access == MMIO_READWRITE; }
  char* Base() const { return info.pchBuffer; }
  std::int64_t Capacity() const { return info.cchBuffer; }
  // End of the bytes in the buffer that mirror the file.
  char* ValidEnd() const { return std::max(info.pchNext, info.pchEndRead); }

  std::int64_t Tell() const {
    if (memory) return info.pchNext - Base();
    if (!Buffered()) return pos;
    return static_cast<std::int64_t>(info.lBufOffset) + (info.pchNext - Base());
  }
};

// Open handles, so that a stale or foreign handle is refused, not followed.
std::mutex g_openMutex;
std::unordered_set<MmioFile*>& OpenFiles() {
  static auto* files = new std::unordered_set<MmioFile*>;
  return *files;
}

MmioFile* Lookup(HMMIO h) {
  auto* f = reinterpret_cast<MmioFile*>(h);
  std::lock_guard<std::mutex> lock(g_openMutex);
  return OpenFiles().count(f) != 0 ? f : nullptr;
}

bool ReadFully(int fd, char* dst, std::int64_t count, std::int64_t offset, std::int64_t* got) {
  *got = 0;
  while (*got < count) {
    const ssize_t n = ::pread(fd, dst + *got, static_cast<size_t>(count - *got), offset + *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *got += n;
  }
  return true;
}

bool WriteFully(int fd, const char* src, std::int64_t count, std::int64_t offset) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, src + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

void SetMemorySize(MmioFile& f, std::int64_t size) {
  f.memSize = size;
  f.info.pchEndRead = f.Base() + size;
}

// Writes a dirty buffer back; a memory file only takes note of its new size.
MMRESULT Flush(MmioFile& f) {
  if ((f.info.dwFlags & MMIO_DIRTY) == 0) return MMSYSERR_NOERROR;
  f.info.dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
  if (f.memory) {
    SetMemorySize(f, std::max<std::int64_t>(f.memSize, f.ValidEnd() - f.Base()));
    return MMSYSERR_NOERROR;
  }
  const std::int64_t n = f.ValidEnd() - f.Base();
  if (!WriteFully(f.fd, f.Base(), n, f.info.lBufOffset)) return MMIOERR_CANNOTWRITE;
  f.info.lDiskOffset = static_cast<LONG>(f.info.lBufOffset + n);
  return MMSYSERR_NOERROR;
}

// Moves a buffered disk file's buffer to the current position, filled from
// the file when reading.
MMRESULT Refill(MmioFile& f, bool forRead) {
  const std::int64_t at = f.Tell();
  const MMRESULT flushed = Flush(f);
  if (flushed != MMSYSERR_NOERROR) return flushed;
  f.info.lBufOffset = static_cast<LONG>(at);
  f.info.pchNext = f.info.pchEndRead = f.Base();
  f.info.pchEndWrite = f.Base() + f.info.cchBuffer;
  if (!forRead || !f.CanRead()) return MMSYSERR_NOERROR;
  std::int64_t got = 0;
  if (!ReadFully(f.fd, f.Base(), f.info.cchBuffer, at, &got)) return MMIOERR_CANNOTREAD;
  f.info.pchEndRead = f.Base() + got;
  f.info.lDiskOffset = static_cast<LONG>(at + got);
  return MMSYSERR_NOERROR;
}

// Grows an expandable memory file to hold at least `need` bytes.
bool Expand(MmioFile& f, std::int64_t need) {
  if (!f.expandable || f.info.adwInfo[0] == 0) return false;
  const std::int64_t step = f.info.adwInfo[0];
  std::int64_t capacity = std::max<std::int64_t>(f.Capacity() + step, need);
  capacity = (capacity + step - 1) / step * step;
  if (capacity > kMaxOffset) return false;
  const std::int64_t next = f.info.pchNext - f.Base();
  char* grown = static_cast<char*>(std::realloc(f.Base(), static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  f.info.pchBuffer = grown;
  f.info.cchBuffer = static_cast<LONG>(capacity);
  f.info.pchNext = grown + next;
  f.info.pchEndRead = grown + f.memSize;
  f.info.pchEndWrite = grown + capacity;
  return true;
}

LONG ReadBytes(MmioFile& f, char* dst, LONG count) {
  if (count < 0 || (count > 0 && dst == nullptr) || !f.CanRead()) return -1;
  if (f.memory) {
    const std::int64_t avail = std::max<std::int64_t>(0, f.memSize - f.Tell());
    const LONG n = static_cast<LONG>(std::min<std::int64_t>(avail, count));
    if (n > 0) std::memcpy(dst, f.info.pchNext, static_cast<size_t>(n));
    f.info.pchNext += n;
    return n;
  }
  if (!f.Buffered()) {
    std::int64_t got = 0;
    if (!ReadFully(f.fd, dst, count, f.pos, &got) && got == 0) return -1;
    f.pos += got;
    return static_cast<LONG>(got);
  }
  LONG total = 0;
  while (total < count) {
    std::int64_t avail = f.info.pchEndRead - f.info.pchNext;
    if (avail <= 0) {
      const std::int64_t left = count - total;
      if (left >= f.info.cchBuffer) {
        // Large reads bypass the buffer; it stays empty at the new position.
        const std::int64_t at = f.Tell();
        if (Flush(f) != MMSYSERR_NOERROR) return total > 0 ? total : -1;
        std::int64_t got = 0;
        if (!ReadFully(f.fd, dst + total, left, at, &got) && got == 0) return total > 0 ? total : -1;
        total += static_cast<LONG>(got);
        f.info.lBufOffset = static_cast<LONG>(at + got);
        f.info.lDiskOffset = f.info.lBufOffset;
        f.info.pchNext = f.info.pchEndRead = f.Base();
        if (got < left) break;
        continue;
      }
      if (Refill(f, true) != MMSYSERR_NOERROR) return total > 0 ? total : -1;
      avail = f.info.pchEndRead - f.info.pchNext;
      if (avail <= 0) break;
    }
    const LONG n = static_cast<LONG>(std::min<std::int64_t>(avail, count - total));
    std::memcpy(dst + total, f.info.pchNext, static_cast<size_t>(n));
    f.info.pchNext += n;
    total += n;
  }
  return total;
}

LONG WriteBytes(MmioFile& f, const char* src, LONG count) {
  if (count < 0 || (count > 0 && src == nullptr) || !f.CanWrite()) return -1;
  if (f.memory) {
    const std::int64_t at = f.Tell();
    if (at + count > f.Capacity()) Expand(f, at + count);
    const LONG n =
        static_cast<LONG>(std::max<std::int64_t>(0, std::min<std::int64_t>(count, f.Capacity() - at)));
    if (at > f.memSize) std::memset(f.Base() + f.memSize, 0, static_cast<size_t>(at - f.memSize));
    if (n > 0) std::memcpy(f.info.pchNext, src, static_cast<size_t>(n));
    f.info.pchNext += n;
    SetMemorySize(f, std::max<std::int64_t>(f.memSize, at + n));
    return n;
  }
  if (!f.Buffered()) {
    if (!WriteFully(f.fd, src, count, f.pos)) return -1;
    f.pos += count;
    return count;
  }
  LONG total = 0;
  while (total < count) {
    std::int64_t space = f.info.pchEndWrite - f.info.pchNext;
    if (space <= 0) {
      if (Refill(f, false) != MMSYSERR_NOERROR) return total > 0 ? total : -1;
      space = f.info.pchEndWrite - f.info.pchNext;
      if (space <= 0) return total > 0 ? total : -1;
    }
    const LONG n = static_cast<LONG>(std::min<std::int64_t>(space, count - total));
    std::memcpy(f.info.pchNext, src + total, static_cast<size_t>(n));
    f.info.pchNext += n;
    f.info.dwFlags |= MMIO_DIRTY;
    if (f.info.pchNext > f.info.pchEndRead) f.info.pchEndRead = f.info.pchNext;
    total += n;
  }
  return total;
}

std::int64_t FileSize(const MmioFile& f) {
  if (f.memory) return f.memSize;
  struct stat st {};
  std::int64_t size = ::fstat(f.fd, &st) == 0 ? st.st_size : 0;
  if (f.Buffered() && (f.info.dwFlags & MMIO_DIRTY) != 0) {
    size = std::max<std::int64_t>(size, f.info.lBufOffset + (f.ValidEnd() - f.Base()));
  }
  return size;
}

// Moves to an absolute position; -1 when it cannot be reached.
LONG SeekTo(MmioFile& f, std::int64_t target) {
  if (target < 0 || target > kMaxOffset) return -1;
  if (f.memory) {
    if (target > f.Capacity()) return -1;
    f.info.pchNext = f.Base() + target;
    return static_cast<LONG>(target);
  }
  if (!f.Buffered()) {
    f.pos = target;
    return static_cast<LONG>(target);
  }
  const std::int64_t start = f.info.lBufOffset;
  if (target >= start && target <= start + (f.ValidEnd() - f.Base())) {
    f.info.pchNext = f.Base() + (target - start);
    return static_cast<LONG>(target);
  }
  if (Flush(f) != MMSYSERR_NOERROR) return -1;
  f.info.lBufOffset = static_cast<LONG>(target);
  f.info.pchNext = f.info.pchEndRead = f.Base();
  return static_cast<LONG>(target);
}

bool ReadDword(MmioFile& f, DWORD* value) {
  unsigned char b[4];
  if (ReadBytes(f, reinterpret_cast<char*>(b), 4) != 4) return false;
  *value = static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
           static_cast<DWORD>(b[3]) << 24;
  return true;
}

bool WriteDword(MmioFile& f, DWORD value) {
  const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
  return WriteBytes(f, b, 4) == 4;
}

// Takes over the buffer position and dirty flag of a caller's MMIOINFO.
MMRESULT Adopt(MmioFile& f, const MMIOINFO& in) {
  if (!f.Buffered()) return MMIOERR_UNBUFFERED;
  if (in.pchNext < f.Base() || in.pchNext > f.Base() + f.info.cchBuffer) return MMSYSERR_INVALPARAM;
  f.info.pchNext = in.pchNext;
  if ((in.dwFlags & MMIO_DIRTY) != 0) {
    f.info.dwFlags |= MMIO_DIRTY;
    if (f.info.pchNext > f.info.pchEndRead) f.info.pchEndRead = f.info.pchNext;
    if (f.memory) SetMemorySize(f, std::max<std::int64_t>(f.memSize, f.info.pchNext - f.Base()));
  }
  if (f.memory) f.info.adwInfo[0] = in.adwInfo[0];
  return MMSYSERR_NOERROR;
}

UINT OpenError(int err) {
  switch (err) {
    case ENOENT:
      return MMIOERR_FILENOTFOUND;
    case ENOTDIR:
      return MMIOERR_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return MMIOERR_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
      return MMIOERR_TOOMANYOPENFILES;
    case ENOMEM:
      return MMIOERR_OUTOFMEMORY;
    default:
      return MMIOERR_CANNOTOPEN;
  }
}

HMMIO Register(MmioFile* f) {
  f->info.hmmio = reinterpret_cast<HMMIO>(f);
  std::lock_guard<std::mutex> lock(g_openMutex);
  OpenFiles().insert(f);
  return f->info.hmmio;
}

// The answer of the open modes that only look at a name (no file is opened).
HMMIO NameOnly(LPSTR name, LPMMIOINFO info, DWORD flags) {
  auto fail = [info](UINT err) -> HMMIO {
    if (info != nullptr) info->wErrorRet = err;
    return nullptr;
  };
  if (name == nullptr) return fail(MMSYSERR_INVALPARAM);
  const std::string path = ResolvePath(name);
  if ((flags & MMIO_DELETE) != 0) {
    if (::unlink(path.c_str()) != 0) return fail(OpenError(errno));
  } else if ((flags & MMIO_EXIST) != 0) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(MMIOERR_FILENOTFOUND);
  }
  if ((flags & (MMIO_PARSE | MMIO_EXIST)) != 0) {
    // The fully qualified name replaces the caller's (a buffer of 128 bytes).
    std::string full = path;
    if (full.empty() || full[0] != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) != nullptr) full = std::string(cwd) + "/" + full;
    }
    const size_t n = std::min<size_t>(full.size(), 127);
    std::memcpy(name, full.data(), n);
    name[n] = '\0';
  }
  if (info != nullptr) info->wErrorRet = MMSYSERR_NOERROR;
  return reinterpret_cast<HMMIO>(static_cast<std::uintptr_t>(TRUE));
}

}  // namespace
}  // namespace platform

using platform::MmioFile;

HMMIO WINAPI mmioOpenA(LPSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen) {
  auto fail = [pmmioinfo](UINT err) -> HMMIO {
    if (pmmioinfo != nullptr) pmmioinfo->wErrorRet = err;
    return nullptr;
  };
  if ((fdwOpen & (MMIO_PARSE | MMIO_EXIST | MMIO_DELETE)) != 0) {
    return platform::NameOnly(pszFileName, pmmioinfo, fdwOpen);
  }
  if ((fdwOpen & MMIO_GETTEMP) != 0) return fail(MMSYSERR_NOTSUPPORTED);
  const DWORD access = fdwOpen & MMIO_RWMODE;
  if (access == MMIO_RWMODE) return fail(MMSYSERR_INVALFLAG);
  const FOURCC proc = pmmioinfo != nullptr ? pmmioinfo->fccIOProc : 0;
  if (pmmioinfo != nullptr && pmmioinfo->pIOProc != nullptr) return fail(MMSYSERR_NOTSUPPORTED);
  if (proc != 0 && proc != FOURCC_DOS && proc != FOURCC_MEM) return fail(MMSYSERR_NOTSUPPORTED);

  auto* f = new (std::nothrow) MmioFile;
  if (f == nullptr) return fail(MMIOERR_OUTOFMEMORY);
  f->access = access;
  f->info.dwFlags = fdwOpen & ~static_cast<DWORD>(MMIO_DIRTY);

  if (proc == FOURCC_MEM) {
    // The memory block is the file and also its buffer.
    f->memory = true;
    f->info.fccIOProc = FOURCC_MEM;
    f->info.adwInfo[0] = pmmioinfo->adwInfo[0];
    const LONG size = std::max<LONG>(0, pmmioinfo->cchBuffer);
    if (pmmioinfo->pchBuffer != nullptr) {
      f->info.pchBuffer = pmmioinfo->pchBuffer;
      f->info.cchBuffer = size;
      f->memSize = (fdwOpen & MMIO_CREATE) != 0 ? 0 : size;
    } else {
      f->info.pchBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(std::max<LONG>(size, 1))));
      if (f->info.pchBuffer == nullptr) {
        delete f;
        return fail(MMIOERR_OUTOFMEMORY);
      }
      f->ownsBuffer = true;
      f->expandable = pmmioinfo->adwInfo[0] != 0;
      f->info.cchBuffer = size;
      f->memSize = 0;
    }
    f->info.pchNext = f->info.pchBuffer;
    f->info.pchEndRead = f->info.pchBuffer + f->memSize;
    f->info.pchEndWrite = f->info.pchBuffer + f->info.cchBuffer;
    pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    return platform::Register(f);
  }

  if (pszFileName == nullptr) {
    delete f;
    return fail(MMIOERR_FILENOTFOUND);
  }
  int oflag = access == MMIO_WRITE ? O_WRONLY : access == MMIO_READWRITE ? O_RDWR : O_RDONLY;
  if ((fdwOpen & MMIO_CREATE) != 0) oflag = (access == MMIO_WRITE ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC;
  const std::string path = platform::ResolvePath(pszFileName);
  f->fd = ::open(path.c_str(), oflag | O_CLOEXEC, 0666);
  if (f->fd < 0) {
    const UINT err = platform::OpenError(errno);
    delete f;
    return fail(err);
  }
  struct stat st {};
  if (::fstat(f->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(f->fd);
    delete f;
    return fail(MMIOERR_ACCESSDENIED);
  }
  f->info.fccIOProc = FOURCC_DOS;
  f->info.adwInfo[0] = static_cast<DWORD>(f->fd);
  if ((fdwOpen & MMIO_ALLOCBUF) != 0) {
    const LONG size =
        pmmioinfo != nullptr && pmmioinfo->cchBuffer > 0 ? pmmioinfo->cchBuffer : MMIO_DEFAULTBUFFER;
    f->info.pchBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (f->info.pchBuffer == nullptr) {
      ::close(f->fd);
      delete f;
      return fail(MMIOERR_OUTOFMEMORY);
    }
    f->ownsBuffer = true;
    f->info.cchBuffer = size;
  } else if (pmmioinfo != nullptr && pmmioinfo->pchBuffer != nullptr && pmmioinfo->cchBuffer > 0) {
    f->info.pchBuffer = pmmioinfo->pchBuffer;
    f->info.cchBuffer = pmmioinfo->cchBuffer;
  }
  f->info.pchNext = f->info.pchEndRead = f->info.pchBuffer;
  f->info.pchEndWrite = f->info.pchBuffer != nullptr ? f->info.pchBuffer + f->info.cchBuffer : nullptr;
  if (pmmioinfo != nullptr) pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
  return platform::Register(f);
}

MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT fuClose) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(platform::g_openMutex);
    platform::OpenFiles().erase(f);
  }
  MMRESULT result = platform::Flush(*f);
  if (result != MMSYSERR_NOERROR) result = MMIOERR_CANNOTWRITE;
  if (f->fd >= 0 && (fuClose & MMIO_FHOPEN) == 0 && ::close(f->fd) != 0 && result == MMSYSERR_NOERROR) {
    result = MMIOERR_CANNOTCLOSE;
  }
  if (f->ownsBuffer) std::free(f->info.pchBuffer);
  delete f;
  return result;
}

LONG WINAPI mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
  MmioFile* f = platform::Lookup(hmmio);
  return f != nullptr ? platform::ReadBytes(*f, pch, cch) : -1;
}

LONG WINAPI mmioWrite(HMMIO hmmio, const char* pch, LONG cch) {
  MmioFile* f = platform::Lookup(hmmio);
  return f != nullptr ? platform::WriteBytes(*f, pch, cch) : -1;
}

LONG WINAPI mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return -1;
  std::int64_t base = 0;
  switch (iOrigin) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = f->Tell();
      break;
    case SEEK_END:
      base = platform::FileSize(*f);
      break;
    default:
      return -1;
  }
  return platform::SeekTo(*f, base + lOffset);
}

MMRESULT WINAPI mmioGetInfo(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT /*fuInfo*/) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (pmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  *pmmioinfo = f->info;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioSetInfo(HMMIO hmmio, LPCMMIOINFO pmmioinfo, UINT /*fuInfo*/) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (pmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  if (!f->Buffered()) return MMSYSERR_NOERROR;
  return platform::Adopt(*f, *pmmioinfo);
}

MMRESULT WINAPI mmioSetBuffer(HMMIO hmmio, LPSTR pchBuffer, LONG cchBuffer, UINT /*fuBuffer*/) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (f->memory) return MMSYSERR_NOTSUPPORTED;
  if (cchBuffer < 0) return MMSYSERR_INVALPARAM;
  if (platform::Flush(*f) != MMSYSERR_NOERROR) return MMIOERR_CANNOTWRITE;
  const std::int64_t at = f->Tell();
  char* next = nullptr;
  bool owns = false;
  if (cchBuffer > 0) {
    next = pchBuffer;
    if (next == nullptr) {
      next = static_cast<char*>(std::malloc(static_cast<size_t>(cchBuffer)));
      if (next == nullptr) return MMIOERR_OUTOFMEMORY;
      owns = true;
    }
  }
  if (f->ownsBuffer) std::free(f->info.pchBuffer);
  f->ownsBuffer = owns;
  f->info.pchBuffer = next;
  f->info.cchBuffer = cchBuffer;
  f->info.lBufOffset = static_cast<LONG>(at);
  f->pos = at;
  f->info.pchNext = f->info.pchEndRead = next;
  f->info.pchEndWrite = next != nullptr ? next + cchBuffer : nullptr;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioFlush(HMMIO hmmio, UINT fuFlush) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  const MMRESULT result = platform::Flush(*f);
  if (result == MMSYSERR_NOERROR && (fuFlush & MMIO_EMPTYBUF) != 0 && f->Buffered() && !f->memory) {
    f->info.lBufOffset = static_cast<LONG>(f->Tell());
    f->info.pchNext = f->info.pchEndRead = f->Base();
  }
  return result;
}

MMRESULT WINAPI mmioAdvance(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT fuAdvance) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (!f->Buffered()) return MMIOERR_UNBUFFERED;
  if (fuAdvance != MMIO_READ && fuAdvance != MMIO_WRITE) return MMSYSERR_INVALFLAG;
  if (pmmioinfo != nullptr) {
    const MMRESULT adopted = platform::Adopt(*f, *pmmioinfo);
    if (adopted != MMSYSERR_NOERROR) return adopted;
  }
  MMRESULT result = MMSYSERR_NOERROR;
  if (fuAdvance == MMIO_READ && !f->CanRead()) {
    result = MMIOERR_CANNOTREAD;
  } else if (fuAdvance == MMIO_WRITE && !f->CanWrite()) {
    result = MMIOERR_CANNOTWRITE;
  } else if (f->memory) {
    // The whole memory file is in the buffer already; writing on past its
    // end grows it when it may grow.
    platform::Flush(*f);
    if (fuAdvance == MMIO_WRITE && f->info.pchNext >= f->info.pchEndWrite &&
        !platform::Expand(*f, f->Capacity() + 1)) {
      result = MMIOERR_CANNOTEXPAND;
    }
  } else {
    result = platform::Refill(*f, fuAdvance == MMIO_READ);
  }
  if (pmmioinfo != nullptr) *pmmioinfo = f->info;
  return result;
}

FOURCC WINAPI mmioStringToFOURCCA(LPCSTR sz, UINT uFlags) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && sz != nullptr && sz[i] != '\0'; i++) {
    c[i] = (uFlags & MMIO_TOUPPER) != 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(sz[i])))
                                        : sz[i];
  }
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

LPMMIOPROC WINAPI mmioInstallIOProcA(FOURCC /*fccIOProc*/, LPMMIOPROC /*pIOProc*/, DWORD /*dwFlags*/) {
  return nullptr;
}

LRESULT WINAPI mmioSendMessage(HMMIO /*hmmio*/, UINT /*uMsg*/, LPARAM /*lParam1*/, LPARAM /*lParam2*/) {
  return 0;
}

MMRESULT WINAPI mmioRenameA(LPCSTR pszFileName, LPCSTR pszNewFileName, LPCMMIOINFO /*pmmioinfo*/,
                            DWORD /*fdwRename*/) {
  if (pszFileName == nullptr || pszNewFileName == nullptr) return MMSYSERR_INVALPARAM;
  const std::string from = platform::ResolvePath(pszFileName);
  const std::string to = platform::ResolvePath(pszNewFileName);
  if (std::rename(from.c_str(), to.c_str()) != 0) return platform::OpenError(errno);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (pmmcki == nullptr) return MMSYSERR_INVALPARAM;
  const FOURCC wantId = pmmcki->ckid;
  const FOURCC wantType = pmmcki->fccType;
  // The search ends at the parent's end (or the file's), computed wide so
  // that sizes near 4 GiB cannot wrap.
  const std::int64_t end = pmmckiParent != nullptr
                               ? static_cast<std::int64_t>(pmmckiParent->dwDataOffset) + pmmckiParent->cksize
                               : platform::kMaxOffset;
  std::int64_t at = f->Tell();
  for (;;) {
    if (at + 8 > end || platform::SeekTo(*f, at) < 0) return MMIOERR_CHUNKNOTFOUND;
    DWORD id = 0, size = 0, type = 0;
    if (!platform::ReadDword(*f, &id) || !platform::ReadDword(*f, &size)) return MMIOERR_CHUNKNOTFOUND;
    const std::int64_t data = at + 8;
    const bool form = id == FOURCC_RIFF || id == FOURCC_LIST;
    if (form && (data + 4 > end || !platform::ReadDword(*f, &type))) return MMIOERR_CHUNKNOTFOUND;
    bool match = true;
    if ((fuDescend & MMIO_FINDCHUNK) != 0) {
      match = id == wantId;
    } else if ((fuDescend & MMIO_FINDRIFF) != 0) {
      match = id == FOURCC_RIFF && type == wantType;
    } else if ((fuDescend & MMIO_FINDLIST) != 0) {
      match = id == FOURCC_LIST && type == wantType;
    }
    if (match) {
      pmmcki->ckid = id;
      pmmcki->cksize = size;
      if (form) pmmcki->fccType = type;
      pmmcki->dwDataOffset = static_cast<DWORD>(data);
      pmmcki->dwFlags = 0;
      return MMSYSERR_NOERROR;  // positioned at the data (behind the form type)
    }
    at = data + size + (size & 1);
  }
}

MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT /*fuAscend*/) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (pmmcki == nullptr) return MMSYSERR_INVALPARAM;
  if ((pmmcki->dwFlags & MMIO_DIRTY) != 0) {
    // A chunk written here: its size is what was written, and an odd size
    // gets its pad byte.
    const std::int64_t here = f->Tell();
    const std::int64_t size = here - pmmcki->dwDataOffset;
    if (size < 0 || pmmcki->dwDataOffset < 4) return MMIOERR_CANNOTSEEK;
    if (size != pmmcki->cksize) {
      if (platform::SeekTo(*f, pmmcki->dwDataOffset - 4) < 0) return MMIOERR_CANNOTSEEK;
      if (!platform::WriteDword(*f, static_cast<DWORD>(size))) return MMIOERR_CANNOTWRITE;
      pmmcki->cksize = static_cast<DWORD>(size);
    }
    if ((size & 1) != 0) {
      if (platform::SeekTo(*f, here) < 0) return MMIOERR_CANNOTSEEK;
      const char pad = 0;
      if (platform::WriteBytes(*f, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    pmmcki->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
  }
  const std::int64_t end =
      static_cast<std::int64_t>(pmmcki->dwDataOffset) + pmmcki->cksize + (pmmcki->cksize & 1);
  if (platform::SeekTo(*f, end) < 0) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuCreate) {
  MmioFile* f = platform::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (pmmcki == nullptr) return MMSYSERR_INVALPARAM;
  if (!f->CanWrite()) return MMIOERR_CANNOTWRITE;
  const bool form = (fuCreate & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  if ((fuCreate & MMIO_CREATERIFF) != 0) {
    pmmcki->ckid = FOURCC_RIFF;
  } else if ((fuCreate & MMIO_CREATELIST) != 0) {
    pmmcki->ckid = FOURCC_LIST;
  }
  const std::int64_t at = f->Tell();
  if (!platform::WriteDword(*f, pmmcki->ckid) || !platform::WriteDword(*f, pmmcki->cksize) ||
      (form && !platform::WriteDword(*f, pmmcki->fccType))) {
    return MMIOERR_CANNOTWRITE;
  }
  pmmcki->dwDataOffset = static_cast<DWORD>(at + 8);
  pmmcki->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}
