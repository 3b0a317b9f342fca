// Files and folders by engine path.
//
//   1. Stat fields in Win32 form
//   2. CFile: open, transfers, pointer, size, times
//   3. Attributes, delete, move, folders
//   4. FOpen
//
// The read-only attribute is the owner's write bit. It is checked here,
// not left to the kernel, because the kernel lets a privileged process
// write anyway while the original platform refused everyone.

#include "pf/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pf/os/error.h"
#include "platform/os/native.h"

namespace pf::os {

namespace {

constexpr int64_t kFileTimePerSecond = 10'000'000;

bool IsReadOnlyFile(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

// A transfer on a descriptor opened without the needed access reports
// EBADF, where the original platform said "access denied".
uint32_t TransferError(int err) { return err == EBADF ? kErrorAccessDenied : Win32FromErrno(err); }

// FILETIME -> timespec; 0 means "leave unchanged", as SetFileTime takes it.
bool TimespecFromFileTime(FileTime ft, struct timespec* ts) {
  if (ft == 0) {
    ts->tv_sec = 0;
    ts->tv_nsec = UTIME_OMIT;
    return true;
  }
  if (ft > static_cast<FileTime>(INT64_MAX)) return false;
  int64_t since = static_cast<int64_t>(ft) - static_cast<int64_t>(kFileTimeUnixEpoch);
  int64_t seconds = since / kFileTimePerSecond;
  int64_t rest = since % kFileTimePerSecond;
  if (rest < 0) {
    rest += kFileTimePerSecond;
    --seconds;
  }
  ts->tv_sec = static_cast<time_t>(seconds);
  ts->tv_nsec = static_cast<decltype(ts->tv_nsec)>(rest * 100);
  return true;
}

FileTime FileTimeFromStatx(const struct statx_timestamp& t) {
  const int64_t sinceEpoch = t.tv_sec * kFileTimePerSecond + t.tv_nsec / 100;
  const int64_t earliest = -static_cast<int64_t>(kFileTimeUnixEpoch);
  if (sinceEpoch < earliest) return 0;  // before 1601: no FILETIME for it
  return static_cast<FileTime>(sinceEpoch + static_cast<int64_t>(kFileTimeUnixEpoch));
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Stat fields in Win32 form

namespace internal {

uint32_t AttributesFromMode(uint32_t mode) {
  uint32_t attributes = S_ISDIR(mode) ? kAttributeDirectory : kAttributeArchive;
  if ((mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  return attributes;
}

bool StatAt(int folder, const char* name, int flags, NativeStat* out) {
  struct statx sx;
  if (statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  out->mode = sx.stx_mode;
  out->attributes = AttributesFromMode(sx.stx_mode);
  out->size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out->creation = FileTimeFromStatx((sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime);
  out->lastAccess = FileTimeFromStatx(sx.stx_atime);
  out->lastWrite = FileTimeFromStatx(sx.stx_mtime);
  return true;
}

}  // namespace internal

// ---------------------------------------------------------------------------
// 2. CFile

CFile* CFile::Open(const char* path, uint32_t access, uint32_t share, Disposition disposition) {
  (void)share;  // no file locking between handles, as documented
  std::string native;
  if (!internal::ResolveNative(path, &native)) return nullptr;

  const bool wantWrite = (access & kGenericWrite) != 0;
  const bool wantRead = (access & kGenericRead) != 0;
  const int base = O_CLOEXEC | (wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY);

  bool create = false;    // may make a new file
  bool truncate = false;  // empties an existing one
  switch (disposition) {
    case Disposition::kCreateNew:
    case Disposition::kOpenAlways: create = true; break;
    case Disposition::kCreateAlways: create = truncate = true; break;
    case Disposition::kOpenExisting: break;
    case Disposition::kTruncateExisting:
      if (!wantWrite) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
      }
      truncate = true;
      break;
    default: SetLastError(kErrorInvalidParameter); return nullptr;
  }

  // Try to make the file first: that tells whether it existed, which
  // create-always and open-always report through the last error.
  int fd = -1;
  bool existed = true;
  if (create) {
    fd = open(native.c_str(), base | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      existed = false;
    } else if (errno != EEXIST) {
      SetLastError(internal::ErrorFromErrno(errno, native));
      return nullptr;
    } else if (disposition == Disposition::kCreateNew) {
      SetLastError(kErrorFileExists);
      return nullptr;
    }
  }
  if (existed) {
    struct stat st;
    if (stat(native.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
      }
      if ((wantWrite || truncate) && IsReadOnlyFile(st)) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
      }
    }
    // O_CREAT again in case the file vanished since the attempt above.
    fd = open(native.c_str(), base | (create ? O_CREAT : 0) | (truncate ? O_TRUNC : 0), 0666);
    if (fd < 0) {
      SetLastError(internal::ErrorFromErrno(errno, native));
      return nullptr;
    }
  }

  // Opening a folder as a file is refused even where POSIX allows it.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  CFile* file = new (std::nothrow) CFile(fd);
  if (file == nullptr) {
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  SetLastError(existed && create ? kErrorAlreadyExists : kErrorSuccess);
  return file;
}

CFile::~CFile() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// Moves `bytes` through `step(done so far, left)`, one system call each,
// until all are moved, the call reports the end (0) or an error. EINTR
// restarts the call. `done` receives the count moved in every case.
template <typename Step>
bool Transfer(uint32_t bytes, uint32_t* done, Step step) {
  uint32_t total = 0;
  while (total < bytes) {
    const ssize_t n = step(total, bytes - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (done != nullptr) *done = total;
      SetLastError(TransferError(err));
      return false;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return true;
}

// Arguments every transfer checks: a buffer for a non-empty transfer, and a
// position whose end still fits a signed file offset.
bool TransferArgumentsValid(const void* buffer, uint32_t bytes, uint64_t offset) {
  if ((buffer == nullptr && bytes != 0) || offset > static_cast<uint64_t>(INT64_MAX) - bytes) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

}  // namespace

bool CFile::Read(void* buffer, uint32_t bytes, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!TransferArgumentsValid(buffer, bytes, 0)) return false;
  char* p = static_cast<char*>(buffer);
  return Transfer(bytes, done, [&](uint32_t at, uint32_t left) { return read(fd_, p + at, left); });
}

bool CFile::Write(const void* buffer, uint32_t bytes, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!TransferArgumentsValid(buffer, bytes, 0)) return false;
  const char* p = static_cast<const char*>(buffer);
  return Transfer(bytes, done, [&](uint32_t at, uint32_t left) { return write(fd_, p + at, left); });
}

bool CFile::ReadAt(uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!TransferArgumentsValid(buffer, bytes, offset)) return false;
  char* p = static_cast<char*>(buffer);
  return Transfer(bytes, done, [&](uint32_t at, uint32_t left) {
    return pread(fd_, p + at, left, static_cast<off_t>(offset + at));
  });
}

bool CFile::WriteAt(uint64_t offset, const void* buffer, uint32_t bytes, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!TransferArgumentsValid(buffer, bytes, offset)) return false;
  const char* p = static_cast<const char*>(buffer);
  return Transfer(bytes, done, [&](uint32_t at, uint32_t left) {
    return pwrite(fd_, p + at, left, static_cast<off_t>(offset + at));
  });
}

bool CFile::Seek(int64_t distance, SeekOrigin origin, uint64_t* newPosition) {
  int whence;
  switch (origin) {
    case SeekOrigin::kBegin: whence = SEEK_SET; break;
    case SeekOrigin::kCurrent: whence = SEEK_CUR; break;
    case SeekOrigin::kEnd: whence = SEEK_END; break;
    default: SetLastError(kErrorInvalidParameter); return false;
  }
  off_t at = lseek(fd_, static_cast<off_t>(distance), whence);
  if (at < 0) {
    // EINVAL here means the result would lie before the start.
    SetLastError(errno == EINVAL ? kErrorNegativeSeek : Win32FromErrno(errno));
    return false;
  }
  if (newPosition != nullptr) *newPosition = static_cast<uint64_t>(at);
  return true;
}

bool CFile::SetEndOfFile() {
  off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    SetLastError(Win32FromErrno(errno));
    return false;
  }
  while (ftruncate(fd_, at) != 0) {
    if (errno == EINTR) continue;
    // EBADF / EINVAL: the handle was opened without write access.
    SetLastError(errno == EBADF || errno == EINVAL ? kErrorAccessDenied : Win32FromErrno(errno));
    return false;
  }
  return true;
}

bool CFile::Size(uint64_t* size) const {
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    SetLastError(Win32FromErrno(errno));
    return false;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CFile::Times(FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) const {
  internal::NativeStat st;
  if (!internal::StatAt(fd_, "", AT_EMPTY_PATH, &st)) {
    SetLastError(Win32FromErrno(errno));
    return false;
  }
  if (creation != nullptr) *creation = st.creation;
  if (lastAccess != nullptr) *lastAccess = st.lastAccess;
  if (lastWrite != nullptr) *lastWrite = st.lastWrite;
  return true;
}

bool CFile::SetTimes(const FileTime* lastAccess, const FileTime* lastWrite) {
  struct timespec times[2];
  if (!TimespecFromFileTime(lastAccess != nullptr ? *lastAccess : 0, &times[0]) ||
      !TimespecFromFileTime(lastWrite != nullptr ? *lastWrite : 0, &times[1])) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (futimens(fd_, times) != 0) {
    SetLastError(TransferError(errno));
    return false;
  }
  return true;
}

bool CFile::Flush() {
  if (fsync(fd_) != 0) {
    SetLastError(TransferError(errno));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// 3. Attributes, delete, move, folders

namespace {

// Resolves an engine path and reads its status (the link itself when
// `followLinks` is false); false with the last error set.
bool StatEnginePath(const char* path, std::string* native, struct stat* st, bool followLinks) {
  if (!internal::ResolveNative(path, native)) return false;
  int rc = followLinks ? stat(native->c_str(), st) : lstat(native->c_str(), st);
  if (rc != 0) {
    SetLastError(internal::ErrorFromErrno(errno, *native));
    return false;
  }
  return true;
}

}  // namespace

uint32_t GetFileAttributes(const char* path) {
  std::string native;
  struct stat st;
  if (!StatEnginePath(path, &native, &st, true)) return kInvalidFileAttributes;
  return internal::AttributesFromMode(st.st_mode);
}

bool SetFileAttributes(const char* path, uint32_t attributes) {
  if (attributes == kInvalidFileAttributes) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::string native;
  struct stat st;
  if (!StatEnginePath(path, &native, &st, true)) return false;
  // Only read-only has a counterpart. Setting it takes every write bit;
  // clearing it gives the owner's back (group and others keep what the
  // user's mask let them have before, which is usually nothing).
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & kAttributeReadOnly) != 0 ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (wanted != mode && chmod(native.c_str(), wanted) != 0) {
    SetLastError(internal::ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool DeleteFile(const char* path) {
  std::string native;
  struct stat st;
  if (!StatEnginePath(path, &native, &st, false)) return false;
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (unlink(native.c_str()) != 0) {
    SetLastError(internal::ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  std::string source, target;
  if (!internal::ResolveNative(from, &source) || !internal::ResolveNative(to, &target)) return false;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) {
    SetLastError(internal::ErrorFromErrno(errno, source));
    return false;
  }
  int result;
  if (replaceExisting) {
    if (lstat(target.c_str(), &st) == 0 && IsReadOnlyFile(st)) {
      SetLastError(kErrorAccessDenied);
      return false;
    }
    result = rename(source.c_str(), target.c_str());
  } else {
    result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
      // A file system without the no-replace flag: check, then rename.
      if (lstat(target.c_str(), &st) == 0) {
        SetLastError(kErrorAlreadyExists);
        return false;
      }
      result = rename(source.c_str(), target.c_str());
    }
  }
  if (result != 0) {
    // The source is there (checked above), so a missing name is the
    // target's folder.
    SetLastError(errno == EEXIST ? kErrorAlreadyExists : internal::ErrorFromErrno(errno, target));
    return false;
  }
  return true;
}

bool CreateDirectory(const char* path) {
  std::string native;
  if (!internal::ResolveNative(path, &native)) return false;
  if (mkdir(native.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? kErrorAlreadyExists : internal::ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool RemoveDirectory(const char* path) {
  std::string native;
  if (!internal::ResolveNative(path, &native)) return false;
  if (rmdir(native.c_str()) != 0) {
    const int err = errno;
    struct stat st;
    if (err == ENOTDIR && lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      SetLastError(kErrorDirectory);
    } else if (err == EEXIST || err == ENOTEMPTY) {
      SetLastError(kErrorDirNotEmpty);
    } else {
      SetLastError(internal::ErrorFromErrno(err, native));
    }
    return false;
  }
  return true;
}

uint32_t CreateDirectoryTree(const char* path) {
  auto fail = [](uint32_t error) {
    SetLastError(error);
    return error;
  };
  std::string native;
  if (!internal::ResolveNative(path, &native)) return GetLastError();
  std::string canonical;
  if (uint32_t error = CanonicalPath(path, &canonical)) return fail(error);

  // The drive's own folder is never made here: a missing documents root
  // means there is no U: drive at all.
  const std::string root = internal::DriveRoot(canonical[0]);
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(kErrorPathNotFound);

  bool created = false;
  size_t at = root.size();
  while (at < native.size()) {
    size_t next = native.find('/', at + 1);
    if (next == std::string::npos) next = native.size();
    const std::string folder = native.substr(0, next);
    at = next;
    if (mkdir(folder.c_str(), 0777) == 0) {
      created = true;
      continue;
    }
    const int err = errno;
    if (err == EEXIST) {
      if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      // A file where a folder should be.
      return fail(next == native.size() ? kErrorFileExists : kErrorPathNotFound);
    }
    return fail(internal::ErrorFromErrno(err, folder));
  }
  return created ? fail(kErrorSuccess) : fail(kErrorAlreadyExists);
}

// ---------------------------------------------------------------------------
// 4. FOpen

FILE* FOpen(const char* path, const char* mode) {
  if (mode == nullptr || mode[0] == '\0') {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::string native;
  if (!internal::ResolveNative(path, &native)) return nullptr;
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  struct stat st;
  if (writes && stat(native.c_str(), &st) == 0 && IsReadOnlyFile(st)) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  std::string withCloseOnExec(mode);
  withCloseOnExec += 'e';
  FILE* f = std::fopen(native.c_str(), withCloseOnExec.c_str());
  if (f == nullptr) SetLastError(internal::ErrorFromErrno(errno, native));
  return f;
}

}  // namespace pf::os
