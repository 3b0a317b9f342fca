/*
 * Serves stream reads through the engine's file device, or from memory through the base class.
 * Both device opens store the handle and pass through FinishOpen, which fills in size and kind or
 * leaves the file closed. Read, GetDeviceState and SetDeviceOption then work on that handle.
 * Device results are turned into the library's codes, with a Win32 value in the optional out
 * error. Close must run before destruction, because the destructor does not close the handle.
 */
#include "sound/front_end/sound_stream_file.h"

#include <cstring>

#include "engine/core/files/file_device.h"
#include "engine/core/files/file_info.h"
#include "engine/core/files/stream_record.h"
#include "engine/core/memory/dx9_system.h"

namespace hxgl {

namespace {

constexpr int32_t kOpenFlags = 1;  // read
// The same priority that SetDeviceOption gives for option 2.
constexpr int32_t kOpenMode = 5;   // priority
// SetDeviceOption's options 0..4 as the device's priorities.
constexpr int32_t kOptionPriority[5] = {0, 4, 5, 6, 7};

void ClearError(uint32_t* error) {
  if (error != nullptr) *error = 0;
}

}  // namespace

uint32_t FileDeviceErrorToWin32(int32_t result) {
  switch (result) {
    case 0:
      return 0;
    case -34:
      return 183;  // ERROR_ALREADY_EXISTS
    case -26:
      return 2;  // ERROR_FILE_NOT_FOUND
    case -24:
      return 18;  // ERROR_NO_MORE_FILES
    case -5:
      return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case -1:
      return 160;  // ERROR_BAD_ARGUMENTS
    default:
      return 1359;  // ERROR_INTERNAL_ERROR
  }
}

CSoundStreamFile::~CSoundStreamFile() {
  // The handle is forgotten, not closed: the owner closes it through Close.
  deviceHandle_ = 0;
}

CFileDevice* CSoundStreamFile::Device() const {
  // A device given at construction wins; otherwise the global system is asked on each call, and
  // null comes back while there is no system.
  if (device_ != nullptr) return device_;
  CDX9System* system = GetGlobalSystem();
  return system != nullptr ? system->GetFileDevice() : nullptr;
}

int32_t CSoundStreamFile::OpenByName(const char* name, uint32_t* error) {
  return OpenDevice(name, kOpenFlags, kOpenMode, error);
}

// Expects deviceHandle_ to hold the new handle already, since both the info query and the close on
// failure use the member.
int32_t CSoundStreamFile::FinishOpen(CFileDevice* device, int32_t result, uint32_t* error) {
  if (result != 0) {
    deviceHandle_ = 0;
    if (error != nullptr) *error = FileDeviceErrorToWin32(result);
    return hxsl::kStrFileOpenFailed;
  }
  FileInfo info{};
  if (device->GetFileInfo(deviceHandle_, &info) != 0) {
    device->Close(&deviceHandle_);
    deviceHandle_ = 0;
    // No case maps -28, so the caller sees 1359.
    if (error != nullptr) *error = FileDeviceErrorToWin32(-28);
    return hxsl::kStrFileOpenFailed;
  }
  size = info.size;
  switch (info.driveKind) {
    case 1:
    case 2:
    case 3:
      kind = hxsl::kStrFileFixedDrive;
      break;
    case 4:
      kind = hxsl::kStrFileCdRom;
      break;
    default:
      kind = hxsl::kStrFileOther;
      break;
  }
  return hxsl::kStrFileOk;
}

int32_t CSoundStreamFile::OpenDevice(const char* name, int32_t flags, int32_t mode, uint32_t* error) {
  ClearError(error);
  // Checked before the device is touched, so a second open cannot overwrite a live handle. Memory
  // streams count as open as well.
  if (IsOpen()) return hxsl::kStrFileAlreadyOpen;
  if (name == nullptr) return hxsl::kStrFileBadArgument;
  CFileDevice* device = Device();
  if (device == nullptr) return hxsl::kStrFileNoDevice;
  uint64_t handle = 0;
  const int32_t result = device->Open(name, flags, mode, &handle);
  deviceHandle_ = handle;
  return FinishOpen(device, result, error);
}

int32_t CSoundStreamFile::OpenDeviceEx(uint64_t parent, uint64_t offset, uint64_t bytes, int32_t flags, int32_t mode,
                                       uint32_t* error) {
  ClearError(error);
  if (IsOpen()) return hxsl::kStrFileAlreadyOpen;
  CFileDevice* device = Device();
  if (device == nullptr) return hxsl::kStrFileNoDevice;
  uint64_t handle = 0;
  const int32_t result = device->OpenRange(parent, offset, bytes, flags, mode, &handle);
  deviceHandle_ = handle;
  const int32_t opened = FinishOpen(device, result, error);
  // FinishOpen stored the size the device reported; the range's own length replaces it.
  if (opened == hxsl::kStrFileOk) size = bytes;
  return opened;
}

int32_t CSoundStreamFile::Close() {
  if (deviceHandle_ != 0) {
    if (CFileDevice* device = Device()) device->Close(&deviceHandle_);
    deviceHandle_ = 0;
  }
  // Runs for memory streams too, which have no device handle; the base class then closes its own
  // part.
  flag_ = 0;
  return CHxslStrFile::Close();
}

bool CSoundStreamFile::IsOpen() const { return memory != nullptr || deviceHandle_ != 0; }

int32_t CSoundStreamFile::Read(void* buffer, uint32_t bytes, uint64_t offset, uint32_t* error) {
  ClearError(error);
  if (!IsOpen()) return hxsl::kStrFileNotOpen;
  if (buffer == nullptr) return hxsl::kStrFileBadArgument;
  // An empty read succeeds without reaching the device, but only on an open file with a buffer.
  if (bytes == 0) return hxsl::kStrFileOk;
  if (kind == hxsl::kStrFileMemory) return CHxslStrFile::Read(buffer, bytes, offset, error);
  CFileDevice* device = Device();
  if (device == nullptr) return hxsl::kStrFileNoDevice;
  // A failure left by an earlier request is cleared before the new read; if clearing fails, its
  // error is reported and nothing is read.
  if (device->GetState(deviceHandle_) == kStreamFailed) {
    const int32_t cleared = device->ClearError(deviceHandle_);
    if (cleared != 0) {
      if (error != nullptr) *error = FileDeviceErrorToWin32(cleared);
      return hxsl::kStrFileReadFailed;
    }
  }
  // The use spans only the device read and is dropped before the result is judged, so success and
  // failure both release it.
  hxsl::StreamFileUse(this);
  uint64_t done = 0;
  const int32_t result = device->ReadAt(deviceHandle_, offset, buffer, bytes, &done);
  hxsl::StreamFileUnuse(this);
  // A short read is a failure even when the device reports 0: 2,000 bytes delivered out of 2,048
  // give the read-failed result with the short-read error.
  if (result != 0 || done != bytes) {
    if (error != nullptr) *error = result != 0 ? FileDeviceErrorToWin32(result) : hxsl::kStrFileShortReadError;
    return hxsl::kStrFileReadFailed;
  }
  return hxsl::kStrFileOk;
}

// Device states 1 to 4 fold into 1, 6 becomes 3 and 7 becomes 4. State 5, unlisted values and a
// stream without a handle all give 2.
int32_t CSoundStreamFile::GetDeviceState() {
  CFileDevice* device = Device();
  if (deviceHandle_ == 0 || device == nullptr) return 2;
  const int32_t state = device->GetState(deviceHandle_);
  if (state == 0) return 0;
  if (state >= 1 && state <= 4) return 1;
  if (state == 6) return 3;
  if (state == 7) return 4;
  return 2;
}

int32_t CSoundStreamFile::SetDeviceOption(uint32_t option) {
  if (deviceHandle_ == 0) return -6;
  CFileDevice* device = Device();
  if (device == nullptr) return hxsl::kStrFileNoDevice;
  // Bounds the index into kOptionPriority; option 4, the last, selects priority 7.
  if (option > 4) return hxsl::kStrFileBadArgument;
  const int32_t result = device->SetPriority(deviceHandle_, kOptionPriority[option]);
  if (result == -1) return hxsl::kStrFileBadArgument;
  return result != 0 ? -6 : 0;
}

}  // namespace hxgl
