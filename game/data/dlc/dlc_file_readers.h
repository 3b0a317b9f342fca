#pragma once
// The additional-content files' own open, size and read. They live beside
// the executable, not in the archive, so they are opened as operating-system
// paths (past the file device's mount table), sized with one open and read
// once per request, closed after every read: a loader thread never keeps an
// additional-content file open between requests.
//
// Any failure to open, size or read such a file sets the process-wide read
// error byte; the archive and the loaders decide what it means.
//
// Sections: the operating-system open, the error byte, the checker, the
// reader.

#include <cstdint>

#include "game/data/archive/file_checker.h"
#include "game/data/archive/file_reader.h"

namespace pf::os {
class CFile;
}

// ------------------------------------------------- the operating-system open ---

// Opens `path` (at most 259 bytes are taken, '/' turned into '\') for
// shared reading of an existing file. Null when it cannot be opened; the
// caller deletes the file.
pf::os::CFile* OpenFileForRead(const char* path);

// --------------------------------------------------------- the error byte ---

// 1 once opening, sizing or reading an additional-content file failed.
uint8_t GetDlcReadError();
void ClearDlcReadError();

// ------------------------------------------------------------ the checker ---

// Whether an additional-content file exists, and its size, from one
// operating-system open. Keeps a pointer to the caller's path.
class CWINDlcChecker : public CFileChecker {
 public:
  // Slot 1: stores the pointer and forgets the size.
  void SetPath(const char* path) override;
  // Slot 2: true when the file opens; stores its size. A file of 4 GiB or
  // more is no additional-content file and counts as absent.
  bool Exists() override;
  // Slot 3: the size Exists stored (0 before).
  uint64_t GetSize() override;

 private:
  uint64_t size_ = 0;
};

// ------------------------------------------------------------- the reader ---

// One-shot reader of an additional-content file through the file device.
class CWINDlcReader : public CFileReader {
 public:
  // Slot 1: opens the file anew (a handle still open is closed first) as
  // an operating-system path, then cuts the request size to the file's
  // (0 = the whole file). False, with the error byte set, when the file
  // cannot be opened or described.
  bool Open() override;
  // Slot 2: Read (destination, 0, 0).
  bool ReadAll(void* destination) override;
  // Slot 3: opens, seeks to `position` and reads the request once, without
  // retrying; a short read fails and sets the error byte. The file is
  // closed afterwards in every case.
  bool Read(void* destination, uint64_t position, uint64_t size) override;
};
