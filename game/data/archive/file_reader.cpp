/*
 * Read stores the request, then makes up to four attempts; each opens the file if needed, cuts the
 * size, checks the range and does one seek and read. A failed step either refuses, which ends the
 * loop, or asks for a retry. The handle outlives a successful Read, so later ones skip the open.
 * Request, handle and position are plain members without a lock, so a reader serves one Read at a
 * time.
 */
#include "game/data/archive/file_reader.h"

#include <cstring>

#include "engine/core/files/file_device.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/file_read_announce.h"
#include "game/data/archive/quit_request.h"
#include "pf/os/time.h"

namespace {

hxgl::CFileDevice* Device() { return hxgl::GetGlobalFileDevice(); }

}  // namespace

CFileReader::CFileReader() = default;

CFileReader::~CFileReader() { Close(); }

void CFileReader::SetPath(const char* path, bool announce) {
  // The clearing supplies the terminator when a longer path is cut at 259 characters, since
  // strncpy then writes none.
  std::memset(path_, 0, sizeof(path_));
  if (path != nullptr) std::strncpy(path_, path, kPathChars - 1);
  handle_ = kNoHandle;
  destination_ = nullptr;
  requestPosition_ = 0;
  requestSize_ = 0;
  currentPosition_ = 0;
  fileSize_ = 0;
  lastOpenError_ = 0;
  openCount_ = 0;
  announce_ = announce ? 1 : 0;
}

void CFileReader::FixRequestSize() {
  // With a 100-byte file, sizes 0 and 250 both become 100, while 40 stays 40.
  if (requestSize_ == 0 || requestSize_ > fileSize_) requestSize_ = fileSize_;
}

bool CFileReader::RequestInsideFile() const {
  // Subtracting after the first test avoids the wrap-around of position + size. In a 100-byte
  // file, 40 bytes at 60 fit; size 0 at 60 has become 100 and is refused.
  return requestPosition_ <= fileSize_ && requestSize_ <= fileSize_ - requestPosition_;
}

bool CFileReader::Open() {
  // The size is fixed on every call, not only on the opening one: a reader
  // kept open would otherwise take a whole-file request (size 0) literally.
  if (handle_ != kNoHandle) {
    FixRequestSize();
    return true;
  }
  return OpenWithFlags(hxgl::kOpenRead);
}

bool CFileReader::OpenWithFlags(int32_t openFlags) {
  hxgl::CFileDevice* device = Device();
  if (device == nullptr) {
    lastOpenError_ = hxgl::kFileDeviceNotOpen;
    return false;
  }
  uint64_t handle = 0;
  ++openCount_;
  const int32_t opened = device->Open(path_, openFlags, kReadPriority, &handle);
  if (opened != hxgl::kFileOk) {
    lastOpenError_ = opened;
    handle_ = kNoHandle;
    return false;
  }
  hxgl::FileInfo info;
  const int32_t described = device->GetFileInfo(handle, &info);
  if (described != hxgl::kFileOk) {
    // Without the file's size no request can be checked, so the new handle is given up.
    device->Close(&handle);
    lastOpenError_ = described;
    handle_ = kNoHandle;
    currentPosition_ = 0;
    return false;
  }
  lastOpenError_ = 0;
  handle_ = handle;
  fileSize_ = info.size;
  FixRequestSize();
  currentPosition_ = 0;
  return true;
}

bool CFileReader::ReadAt() {
  if (handle_ == kNoHandle) return false;
  hxgl::CFileDevice* device = Device();
  if (device == nullptr) return false;
  uint64_t position = 0;
  if (device->Seek(handle_, static_cast<int64_t>(requestPosition_), hxgl::kSeekBegin, &position) !=
      hxgl::kFileOk) {
    return false;
  }
  // A failed or short read leaves the position here, at the start of the range.
  currentPosition_ = position;
  uint64_t done = 0;
  if (device->Read(handle_, destination_, requestSize_, &done) != hxgl::kFileOk) return false;
  if (done != requestSize_) return false;
  currentPosition_ += done;
  return true;
}

void CFileReader::Close() {
  if (handle_ != kNoHandle) {
    if (hxgl::CFileDevice* device = Device()) {
      uint64_t handle = handle_;
      device->Close(&handle);
    }
  }
  handle_ = kNoHandle;
  currentPosition_ = 0;
}

bool CFileReader::ReadAll(void* destination) { return Read(destination, 0, 0); }

bool CFileReader::OpenCannotSucceed() const {
  switch (lastOpenError_) {
    case hxgl::kFileBadArgument:
    case hxgl::kFileUnresolvable:
    case hxgl::kFileNameTooLong:
    case hxgl::kFileDeviceNotOpen:
    case hxgl::kFileAccessMode:
      return true;
    default:
      break;
  }
  // Any other code may be passing; but a file that is not there will not
  // appear by asking again.
  hxgl::CFileDevice* device = Device();
  if (device == nullptr) return true;
  hxgl::FileInfo info;
  return device->GetPathInfo(path_, &info) != hxgl::kFileOk || info.entryKind != hxgl::kEntryFile;
}

CFileReader::Attempt CFileReader::TryOnce() {
  if (!Open()) return OpenCannotSucceed() ? Attempt::kRefused : Attempt::kRetry;
  // The handle stays open: a bad range says nothing against it, and the next Read can use it.
  if (!RequestInsideFile()) return Attempt::kRefused;
  if (ReadAt()) return Attempt::kDone;
  // Reopen on the next attempt: the device closes the file's handle after a
  // failed transfer, and the file may have changed size meanwhile.
  Close();
  return Attempt::kRetry;
}

bool CFileReader::Read(void* destination, uint64_t position, uint64_t size) {
  destination_ = destination;
  requestPosition_ = position;
  requestSize_ = size;
  if (destination == nullptr || path_[0] == '\0') return false;

  if (announce_ != 0) AnnounceFileRead(+1);
  bool read = false;
  for (int32_t attempt = 0; attempt < kReadAttempts; ++attempt) {
    // Tested before the first attempt too, so a pending stop fails the read without touching the
    // device.
    if (IsBackReadStopPending()) break;
    if (attempt > 0) {
      pf::os::Sleep(kRetryPauseMs);
      // The request size was cut against the file as it was; start over.
      requestSize_ = size;
    }
    const Attempt result = TryOnce();
    if (result == Attempt::kDone) {
      read = true;
      break;
    }
    if (result == Attempt::kRefused) break;
    // Reached only after a retryable failure: under a quit request one attempt is still made, but
    // no second.
    if (IsQuitRequested()) break;
  }
  // Every way out of the loop passes here, so the +1 above is always matched.
  if (announce_ != 0) AnnounceFileRead(-1);
  return read;
}
