#include "game/data/dlc/dlc_file_readers.h"

// Sections: the operating-system open, the error byte, the checker, the
// reader.

#include <atomic>
#include <cstring>

#include "engine/core/files/file_device.h"
#include "pf/os/file.h"
#include "pf/os/path.h"

// ------------------------------------------------- the operating-system open ---

pf::os::CFile* OpenFileForRead(const char* path) {
  if (path == nullptr) return nullptr;
  char copy[pf::os::kMaxPath] = {};
  std::strncpy(copy, path, sizeof(copy) - 1);
  pf::os::ToBackslashes(copy);
  return pf::os::CFile::Open(copy, pf::os::kGenericRead, pf::os::kShareRead, pf::os::Disposition::kOpenExisting);
}

// --------------------------------------------------------- the error byte ---

namespace {

// Written by the loader threads, read by whoever asks afterwards.
std::atomic<uint8_t> g_dlcReadError{0};

void MarkReadError() { g_dlcReadError.store(1, std::memory_order_relaxed); }

// Read, operating-system path: the files are found beside the executable,
// never through a mount.
constexpr int32_t kDlcOpenFlags = hxgl::kOpenRead | hxgl::kOpenOsPath;

}  // namespace

uint8_t GetDlcReadError() { return g_dlcReadError.load(std::memory_order_relaxed); }
void ClearDlcReadError() { g_dlcReadError.store(0, std::memory_order_relaxed); }

// ------------------------------------------------------------ the checker ---

void CWINDlcChecker::SetPath(const char* path) {
  path_ = path;
  size_ = 0;
}

bool CWINDlcChecker::Exists() {
  pf::os::CFile* file = OpenFileForRead(path_);
  if (file == nullptr) return false;
  uint64_t size = 0;
  const bool known = file->Size(&size);
  delete file;
  // Only the low word of the size would be kept; a file that large would
  // be read as a small one, so it is not taken at all.
  if (!known || size > 0xFFFFFFFFu) return false;
  size_ = size;
  return true;
}

uint64_t CWINDlcChecker::GetSize() { return size_; }

// ------------------------------------------------------------- the reader ---

bool CWINDlcReader::Open() {
  Close();
  if (OpenWithFlags(kDlcOpenFlags)) return true;
  MarkReadError();
  return false;
}

bool CWINDlcReader::ReadAll(void* destination) { return Read(destination, 0, 0); }

bool CWINDlcReader::Read(void* destination, uint64_t position, uint64_t size) {
  destination_ = destination;
  requestPosition_ = position;
  requestSize_ = size;
  bool read = false;
  if (destination != nullptr && Open()) {
    read = ReadAt();
    if (!read) MarkReadError();
  } else if (destination == nullptr) {
    MarkReadError();
  }
  Close();
  return read;
}
