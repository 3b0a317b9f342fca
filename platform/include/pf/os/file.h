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
  // the original platform); open-always on an existing one sets 183 too;
  // otherwise success sets 0. Create-new on an existing file fails with 80,
  // open-existing and truncate-existing on a missing one with 2 (3 when
  // its folder is missing). Folders, and read-only files opened for
  // writing or truncation, are refused with 5. Truncate-existing needs
  // kGenericWrite (else 87). Descriptors are close-on-exec.
  static CFile* Open(const char* path, uint32_t access, uint32_t share, Disposition disposition);
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Sequential, at the file pointer. A read at the end succeeds with 0.
  // Writing through a handle without kGenericWrite fails with 5.
  bool Read(void* buffer, uint32_t bytes, uint32_t* done);
  bool Write(const void* buffer, uint32_t bytes, uint32_t* done);
  // Positioned (OVERLAPPED offsets); the file pointer does not move. A read
  // past the end returns a short count (0 at or beyond the end).
  bool ReadAt(uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done);
  bool WriteAt(uint64_t offset, const void* buffer, uint32_t bytes, uint32_t* done);
  // ERROR_NEGATIVE_SEEK (131) for a position before the start.
  bool Seek(int64_t distance, SeekOrigin origin, uint64_t* newPosition);
  bool SetEndOfFile();
  bool Size(uint64_t* size) const;
  // Any of the outputs may be null. Creation time is the status-change time
  // where the file system keeps no birth time.
  bool Times(FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) const;
  // A null time, or the value 0, leaves that time unchanged.
  bool SetTimes(const FileTime* lastAccess, const FileTime* lastWrite);
  bool Flush();
  int Descriptor() const { return fd_; }

 private:
  explicit CFile(int fd) : fd_(fd) {}
  int fd_;
};

// Read-only (the owner's write bit is clear), directory, else archive.
// kInvalidFileAttributes on error.
uint32_t GetFileAttributes(const char* path);
// Only kAttributeReadOnly has an effect: set, it clears every write bit;
// clear, it gives the owner write access back.
bool SetFileAttributes(const char* path, uint32_t attributes);
// Refuses read-only files and folders (5).
bool DeleteFile(const char* path);
// Without `replaceExisting` an existing target fails with 183; with it, a
// read-only target fails with 5.
bool MoveFile(const char* from, const char* to, bool replaceExisting);
bool CreateDirectory(const char* path);  // 183 when the name exists
// 145 when the folder is not empty, 267 when it is a file.
bool RemoveDirectory(const char* path);
// SHCreateDirectoryEx: creates every missing folder of the tree, never the
// drive's own folder. 0, 183 (already there as a folder), 80 (a file of
// that name), 3 (a file on the way, or no such drive folder) or the Win32
// error of the first folder that failed. Also sets the last error.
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
// The pattern's last component may hold '*' and '?' (matched by character,
// without regard to ASCII case, as the original file system did; a
// trailing ".*" also matches names without extension, so "*.*" is every
// name); "." and ".." are listed like on the original platform, except in
// a drive's root. Names with no CP950 form are left out.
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

// fopen by engine path (the input maps use it), close-on-exec. Modes that
// write refuse a read-only file (5).
FILE* FOpen(const char* path, const char* mode);

}  // namespace pf::os
