#pragma once
// Files and folders by engine path, over POSIX descriptors. Failures return
// false / null / 0xFFFFFFFF and set the Win32 last error.

#include <cstdint>
#include <cstdio>

#include "pf/os/path.h"
#include "pf/os/time.h"

namespace pf::os {

enum : uint32_t {
  kGenericRead = 0x80000000u,
  kGenericWrite = 0x40000000u,
};

enum : uint32_t {
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,
};

enum class Disposition : uint32_t {
  kCreateNew = 1,
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
  kTruncateExisting = 5,
};

enum : uint32_t {
  kAttributeReadOnly = 0x01,
  kAttributeHidden = 0x02,
  kAttributeDirectory = 0x10,
  kAttributeArchive = 0x20,
  kAttributeNormal = 0x80,
};
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

enum class SeekOrigin : uint32_t { kBegin = 0, kCurrent = 1, kEnd = 2 };

class CFile {
 public:
  // Null with the last error set. `share` is accepted but not enforced.
  // Create-always on an existing file truncates it (last error 183, as on
  // the original platform); open-always on an existing one sets 183 too.
  static CFile* Open(const char* path, uint32_t access, uint32_t share, Disposition disposition);
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Sequential, at the file pointer. A read at the end succeeds with 0.
  bool Read(void* buffer, uint32_t bytes, uint32_t* done);
  bool Write(const void* buffer, uint32_t bytes, uint32_t* done);
  // Positioned (OVERLAPPED offsets); the file pointer does not move. A read
  // past the end returns a short count (0 at or beyond the end).
  bool ReadAt(uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done);
  bool WriteAt(uint64_t offset, const void* buffer, uint32_t bytes, uint32_t* done);
  bool Seek(int64_t distance, SeekOrigin origin, uint64_t* newPosition);
  bool SetEndOfFile();
  bool Size(uint64_t* size) const;
  // Any of the outputs may be null. Creation time is the status-change time
  // where the file system keeps no birth time.
  bool Times(FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) const;
  bool SetTimes(const FileTime* lastAccess, const FileTime* lastWrite);
  bool Flush();
  int Descriptor() const { return fd_; }

 private:
  explicit CFile(int fd) : fd_(fd) {}
  int fd_;
};

uint32_t GetFileAttributes(const char* path);  // kInvalidFileAttributes on error
bool SetFileAttributes(const char* path, uint32_t attributes);
bool DeleteFile(const char* path);  // refuses a read-only file (5)
bool MoveFile(const char* from, const char* to, bool replaceExisting);
bool CreateDirectory(const char* path);  // 183 when it exists
bool RemoveDirectory(const char* path);
// SHCreateDirectoryEx: creates every missing folder of the tree. 0, 183
// (already there) or the Win32 error of the first folder that failed.
uint32_t CreateDirectoryTree(const char* path);

struct FindData {
  uint32_t attributes;
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
  uint64_t size;
  char name[kMaxPath];  // CP950
};

// FindFirstFile / FindNextFile over one folder, names sorted byte-wise.
// The pattern's last component may hold '*' and '?' (matched without
// regard to case, as the original file system did); "." and ".." are
// listed like on the original platform.
class CFind {
 public:
  // Null with the last error set (2 when nothing matches, 3 when the
  // folder does not exist); else the first entry is in `first`.
  static CFind* First(const char* pattern, FindData* first);
  ~CFind();
  // False with ERROR_NO_MORE_FILES (18) at the end.
  bool Next(FindData* data);

 private:
  CFind() = default;
  struct Impl;
  Impl* impl_ = nullptr;
};

// fopen by engine path (the input maps use it).
FILE* FOpen(const char* path, const char* mode);

}  // namespace pf::os
