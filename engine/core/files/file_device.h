#pragma once
// hxgl::CFileDevice: the engine's road to files.
//
// Callers address files by 64-bit handles; each operation is synchronous for
// its caller, which queues a request on the I/O thread serving the file's
// drive and sleeps on the stream's completion event. Names go through a
// mount table (G: the game folder, U: the documents on the pf drives).
//
// Sections: constants, the device (creation, handles, paths and drives,
// internals), the system object's entry points.

#include <cstdint>

#include "engine/core/files/file_backend.h"
#include "engine/core/files/file_device_error.h"
#include "engine/core/files/file_info.h"
#include "engine/core/files/file_record.h"
#include "engine/core/files/io_thread_record.h"
#include "engine/core/files/mount_entry.h"
#include "engine/core/files/stream_record.h"
#include "engine/core/memory/file_device_hooks.h"
#include "pf/os/sync.h"

namespace hxgl {

// ------------------------------------------------------------ constants ---

// Configuration flags.
inline constexpr int32_t kFileDeviceOptical = 0x1;
inline constexpr int32_t kFileDeviceLocal = 0x2;
inline constexpr int32_t kFileDeviceNetwork = 0x4;
inline constexpr int32_t kFileDeviceFallback = 0x40000;
inline constexpr int32_t kFileDeviceBlockCache = 0x80000;
inline constexpr int32_t kFileDeviceCacheFile = 0x100000;

// Open flags.
inline constexpr int32_t kOpenRead = 0x1;
inline constexpr int32_t kOpenWrite = 0x2;
inline constexpr int32_t kOpenReadWrite = 0x3;
inline constexpr int32_t kOpenAccessMask = 0x3;
inline constexpr int32_t kOpenCreate = 0x4;
inline constexpr int32_t kOpenKeepExisting = 0x8;
inline constexpr int32_t kOpenOsPath = 0x1000;
inline constexpr int32_t kOpenMountsOnly = 0x2000;

// Seek origins.
inline constexpr int32_t kSeekBegin = 0;
inline constexpr int32_t kSeekCurrent = 1;
inline constexpr int32_t kSeekEnd = 2;

// ReadAt at this position reads at the stream's position.
inline constexpr uint64_t kCurrentPosition = ~uint64_t{0};

// A handle is the stream record's index in its low 16 bits and a 48-bit
// generation above; the generation is never 0, so neither is a handle.
inline constexpr uint32_t kHandleIndexBits = 16;
inline constexpr uint32_t kMaxFileRecords = 1u << kHandleIndexBits;

// ------------------------------------------------------------ the device ---

class CFileDevice {
 public:
  // Bytes for the device object and its pools, alignment room included; 0
  // for a configuration Create refuses.
  static uint32_t GetRequiredSize(const FileDeviceConfig& config);
  // Builds the device in `memory`. -1 for a missing output or block, a
  // block under GetRequiredSize or an invalid configuration (the options
  // 0x10000, 0x40000, 0x80000 and 0x100000 are not provided); -2 when the
  // system object already has a device; -17 when an I/O thread cannot start.
  static int32_t Create(void* memory, uint32_t size, const FileDeviceConfig& config,
                        CFileDevice** device);
  // Ends every request, closes every stream and file, unmounts and stops
  // the threads. -12 when not open.
  int32_t Shutdown();
  // Destroys the locks and events held in the block; the last call before
  // the block is freed. A device still open is shut down first.
  void DeleteLock();

  // Replaces the operating-system calls (null: the pf ones). -8 while any
  // file is open, -12 when the device is not open.
  int32_t SetBackend(IFileBackend* backend);

  // --- handles
  int32_t Open(const char* path, int32_t flags, int32_t priority, uint64_t* handle);
  int32_t OpenRange(uint64_t handle, uint64_t offset, uint64_t size, int32_t flags, int32_t priority,
                    uint64_t* rangeHandle);
  int32_t Close(uint64_t* handle);
  int32_t CancelAndClose(uint64_t handle);
  int32_t Read(uint64_t handle, void* buffer, uint64_t count, uint64_t* done);
  int32_t ReadAt(uint64_t handle, uint64_t position, void* buffer, uint64_t count, uint64_t* done);
  int32_t Write(uint64_t handle, const void* buffer, uint64_t count, uint64_t* done);
  int32_t Seek(uint64_t handle, int64_t offset, int32_t origin, uint64_t* position);
  uint64_t Tell(uint64_t handle);
  // Priorities are 0..7; any other value is refused with -14.
  int32_t SetPriority(uint64_t handle, int32_t priority);
  int32_t GetPriority(uint64_t handle);
  int32_t GetState(uint64_t handle);
  int32_t ClearError(uint64_t handle);
  int32_t GetFileInfo(uint64_t handle, FileInfo* info);

  // --- paths and drives
  int32_t Mount(const char* root, const char* name);
  int32_t Unmount(MountEntry* entry);
  // The mounted entry of that name (without regard to case), or null.
  MountEntry* FindMount(const char* name);
  // `path` holds kPathBytes; `separator` true writes '\\', else '/'.
  int32_t ResolvePath(const char* name, bool backslash, char* path, MountEntry** mount);
  int32_t SetCurrentDirectory(const char* name);
  int32_t GetPathInfo(const char* name, FileInfo* info);

  bool IsOpen();

 private:
  CFileDevice() = default;
  ~CFileDevice() = default;

  // creation and lifecycle (file_device.cpp)
  void Build(uint8_t* pools, const FileDeviceConfig& config);
  int32_t StartThread(IoThreadRecord* thread, int32_t kind);
  int32_t StopThread(IoThreadRecord* thread);
  void Teardown();
  void DestroyObjects();
  void MountCurrentDrive();
  // handles (file_device.cpp)
  StreamRecord* LockStream(uint64_t handle, int32_t* error);
  // Enters the device lock, then the stream's: null (both left, `error`
  // set) when the device is not open or the handle is stale.
  StreamRecord* EnterOpenStream(uint64_t handle, int32_t* error);
  void LeaveStream(StreamRecord* stream);
  uint64_t NextHandle(uint32_t index);
  void ReleaseStream(StreamRecord* stream);
  void LinkToMount(StreamRecord* stream, MountEntry* mount);
  int32_t StartTransfer(uint64_t handle, uint64_t position, void* buffer, uint64_t count,
                        bool write, uint64_t* done);
  IoThreadRecord* Queue(StreamRecord* stream);
  // How a request run by RunRequest ended. A failed request's record is
  // entered again so the caller can read or release it.
  struct RequestEnd {
    int32_t result = 0;              // 0, or the error the request ended with
    StreamRecord* record = nullptr;  // after a failure: device and stream locks held
    int32_t entryError = 0;          // why `record` is null after a failure
  };
  bool RunRequest(StreamRecord* stream, uint64_t handle, RequestEnd* end);
  int32_t ResolveByOs(const char* name, char* path, MountEntry** mount);
  // paths and drives (file_device_mounts.cpp)
  int32_t ResolveLocked(const char* name, char separator, char* path, MountEntry** mount);
  MountEntry* FindMountLocked(const char* name);
  IoThreadRecord* ThreadForDriveType(uint32_t driveType, bool* known);
  // I/O thread (file_device_io_loop.cpp)
  static uint32_t IoThreadEntry(void* arg);
  void IoLoop(IoThreadRecord* thread);
  void ServeNext(IoThreadRecord* thread);
  // The Serve functions and Finish run with the request's lock held and
  // return true when the request ended and its caller is still to be woken.
  bool ServeOpen(IoThreadRecord* thread, StreamRecord* request);
  bool ServeClose(IoThreadRecord* thread, StreamRecord* request);
  bool ServeChunk(IoThreadRecord* thread, StreamRecord* request);
  static bool Finish(IoThreadRecord* thread, StreamRecord* request, int32_t error);
  static void Dequeue(IoThreadRecord* thread, StreamRecord* request);
  static void Enqueue(IoThreadRecord* thread, StreamRecord* request, int32_t priority);
  static bool AnyQueued(IoThreadRecord* thread);
  static void CloseOsHandle(IFileBackend* backend, FileRecord* file);

  int32_t state_ = 0;  // 0 closed, 1 open; under lock_
  FileRecord* files_ = nullptr;
  uint32_t fileCount_ = 0;
  StreamRecord* streams_ = nullptr;
  uint32_t streamCount_ = 0;
  MountEntry* mounts_ = nullptr;
  uint32_t mountCount_ = 0;
  MountEntry* freeMounts_ = nullptr;
  MountEntry* mounted_ = nullptr;
  IoThreadRecord* threads_[kIoThreadKinds] = {};
  MountEntry* currentMount_ = nullptr;
  IFileBackend* backend_ = nullptr;
  int32_t threadPriority_ = 0;
  pf::os::CCriticalSection lock_;
};

// ------------------------------------------ the system object's entry points ---

// The entry points the system object uses to build and end its device; its
// creator passes them in SystemParams::fileDevice.
const FileDeviceHooks* GetFileDeviceEntryPoints();

// The global system object's device; null while there is no system object
// or it runs without a device.
CFileDevice* GetGlobalFileDevice();

}  // namespace hxgl
