/*
 * Serves reads from one source at a time, either a caller's memory block or a disk file opened for
 * shared reading, with each read naming its own offset. An open call is refused unless the object
 * is closed, and the kind field decides which path a read takes. Failures come back as status
 * codes, with an error value stored through an optional pointer where a file operation fails. The
 * use count is independent of opening and closing: the two free functions at the end change it and
 * call the hooks when it leaves or returns to zero.
 */
#include "sound/hxsl/hxsl_str_file.h"

#include <cstring>

#include "pf/os/error.h"
#include "pf/os/file.h"
#include "pf/os/path.h"

namespace hxsl {

namespace {

constexpr uint32_t kDriveFixed = 3;  // DRIVE_FIXED
constexpr uint32_t kDriveCdRom = 5;  // DRIVE_CDROM
constexpr uint32_t kFullPathCapacity = 260;

void ClearError(uint32_t* error) {
  if (error != nullptr) *error = 0;
}

void StoreError(uint32_t* error, uint32_t value) {
  if (error != nullptr) *error = value;
}

// The kind of a file by the drive its full path names: only a path of the
// form letter, colon, backslash has a drive to ask about.
uint32_t KindOfPath(const char* name) {
  char full[kFullPathCapacity];
  const uint32_t length = pf::os::GetFullPathName(name, kFullPathCapacity, full, nullptr);
  if (length == 0 || length >= kFullPathCapacity) return kStrFileOther;
  const bool letter = (full[0] >= 'A' && full[0] <= 'Z') || (full[0] >= 'a' && full[0] <= 'z');
  if (!letter || full[1] != ':' || full[2] != '\\') return kStrFileOther;
  // For C:\snd\a.bin the root is C:\, while a network path such as \\host\share has already failed
  // the letter test.
  const char root[4] = {full[0], ':', '\\', '\0'};
  switch (pf::os::GetDriveType(root)) {
    case kDriveFixed:
      return kStrFileFixedDrive;
    case kDriveCdRom:
      return kStrFileCdRom;
    default:
      return kStrFileOther;
  }
}

}  // namespace

CHxslStrFile::~CHxslStrFile() {
  delete handle;
  handle = nullptr;
  size = 0;
  kind = kStrFileClosed;
}

// The block is borrowed, not copied or freed here, so it must stay valid until Close or
// destruction.
int32_t CHxslStrFile::OpenMemory(const void* pointer, uint64_t bytes) {
  if (kind != kStrFileClosed) return kStrFileAlreadyOpen;
  if (pointer == nullptr) return kStrFileBadArgument;
  memory = static_cast<const uint8_t*>(pointer);
  size = bytes;
  kind = kStrFileMemory;
  return kStrFileOk;
}

int32_t CHxslStrFile::OpenByName(const char* name, uint32_t* error) { return OpenFile(name, error); }

// The members are set only once both the open and the size query succeed, so a failed call leaves
// the object closed and it can be tried again.
int32_t CHxslStrFile::OpenFile(const char* name, uint32_t* error) {
  ClearError(error);
  if (kind != kStrFileClosed) return kStrFileAlreadyOpen;
  if (name == nullptr) return kStrFileBadArgument;
  pf::os::CFile* file =
      pf::os::CFile::Open(name, pf::os::kGenericRead, pf::os::kShareRead, pf::os::Disposition::kOpenExisting);
  if (file == nullptr) {
    StoreError(error, pf::os::GetLastError());
    return kStrFileOpenFailed;
  }
  uint64_t bytes = 0;
  if (!file->Size(&bytes)) {
    // The error is fetched before the delete, because closing the file could overwrite it.
    StoreError(error, pf::os::GetLastError());
    delete file;
    return kStrFileOpenFailed;
  }
  handle = file;
  size = bytes;
  kind = KindOfPath(name);
  return kStrFileOk;
}

int32_t CHxslStrFile::Close() {
  delete handle;
  handle = nullptr;
  memory = nullptr;
  size = 0;
  kind = kStrFileClosed;
  return kStrFileOk;
}

int32_t CHxslStrFile::Read(void* buffer, uint32_t bytes, uint64_t offset, uint32_t* error) {
  ClearError(error);
  if (kind == kStrFileClosed) return kStrFileNotOpen;
  // An empty read succeeds before the buffer and offset are looked at, even with a null buffer.
  if (bytes == 0) return kStrFileOk;
  if (buffer == nullptr) return kStrFileBadArgument;
  if (kind == kStrFileMemory) {
    if (memory == nullptr) return kStrFileNotOpen;
    // offset + bytes compared without overflow.
    if (offset > size || bytes > size - offset) return kStrFileBadArgument;
    // With size 100 and offset 90, 10 bytes are copied but 11 are refused outright; memory reads
    // are never partial.
    std::memcpy(buffer, memory + offset, bytes);
    return kStrFileOk;
  }
  if (handle == nullptr) return kStrFileNotOpen;
  uint32_t done = 0;
  if (!handle->ReadAt(offset, buffer, bytes, &done)) {
    StoreError(error, pf::os::GetLastError());
    return kStrFileReadFailed;
  }
  // A read running past the end of the file can succeed with fewer bytes. That counts as a failure
  // with its own error value, though part of the buffer may already be written.
  if (done != bytes) {
    StoreError(error, kStrFileShortReadError);
    return kStrFileReadFailed;
  }
  return kStrFileOk;
}

uint64_t CHxslStrFile::GetSize() const { return size; }

const uint8_t* CHxslStrFile::GetPointer(uint64_t offset) const {
  // An offset equal to size passes and yields the end pointer, which must not be dereferenced.
  if (kind != kStrFileMemory || memory == nullptr || offset > size) return nullptr;
  return memory + offset;
}

uint32_t CHxslStrFile::GetKind() const { return kind; }
bool CHxslStrFile::IsOpen() const { return kind != kStrFileClosed; }
bool CHxslStrFile::IsInUse() const { return useCount.load(std::memory_order_acquire) > 0; }
bool CHxslStrFile::IsMemory() const { return kind == kStrFileMemory; }
int32_t CHxslStrFile::GetDeviceState() { return 2; }
bool CHxslStrFile::Query() { return false; }
int32_t CHxslStrFile::SetDeviceOption(uint32_t) { return kStrFileNotSupported; }
int32_t CHxslStrFile::Reserved() { return kStrFileNotSupported; }
void CHxslStrFile::OnFirstUse() {}
void CHxslStrFile::OnLastUse() {}

void StreamFileUse(CHxslStrFile* file) {
  if (file == nullptr) return;
  // fetch_add returns the old count, so of several simultaneous first users exactly one calls the
  // hook.
  if (file->useCount.fetch_add(1, std::memory_order_acq_rel) == 0) file->OnFirstUse();
}

void StreamFileUnuse(CHxslStrFile* file) {
  if (file == nullptr) return;
  // A release without a use would take the count below zero and call the
  // last-use hook of a file nobody holds: it changes nothing.
  int32_t count = file->useCount.load(std::memory_order_acquire);
  while (count > 0) {
    // A failed exchange reloads count, so the loop tests again for zero before retrying. On
    // success count still holds the old value, hence 1 marks the last use.
    if (file->useCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
      if (count == 1) file->OnLastUse();
      return;
    }
  }
}

}  // namespace hxsl
