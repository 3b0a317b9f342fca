#pragma once
// Stream files (CHxslStrFile): what every stream the library plays is read
// through. A stream file has a size, a kind and random-access reads of
// bytes, over a file of the platform or over memory the caller keeps alive.
// The stream readers reach a file only through Read, GetSize, GetPointer,
// IsOpen and IsMemory, so a derived file (the engine's, over its file
// device) serves them like this one.
//
// Results: 0; -3 not open; -4 no file device; -5 bad argument or range;
// -8 already open; -9 open failed; -10 read failed; -11 not supported.
// Functions with an out error word clear it first and store a Win32 error
// code on failure.

#include <atomic>
#include <cstdint>

namespace pf::os {
class CFile;
}

namespace hxsl {

inline constexpr int32_t kStrFileOk = 0;
inline constexpr int32_t kStrFileNotOpen = -3;
inline constexpr int32_t kStrFileNoDevice = -4;
inline constexpr int32_t kStrFileBadArgument = -5;
inline constexpr int32_t kStrFileAlreadyOpen = -8;
inline constexpr int32_t kStrFileOpenFailed = -9;
inline constexpr int32_t kStrFileReadFailed = -10;
inline constexpr int32_t kStrFileNotSupported = -11;

// What a file is kept on.
enum StrFileKind : uint32_t {
  kStrFileClosed = 0,
  kStrFileCdRom = 1,
  kStrFileMemory = 2,
  kStrFileFixedDrive = 3,
  kStrFileOther = 5,
};

// Win32 error stored for a read that returned fewer bytes than asked.
inline constexpr uint32_t kStrFileShortReadError = 38;  // ERROR_HANDLE_EOF

class CHxslStrFile {
 public:
  CHxslStrFile() = default;
  CHxslStrFile(const CHxslStrFile&) = delete;
  CHxslStrFile& operator=(const CHxslStrFile&) = delete;

  // Virtual operations, in slot order.
  virtual ~CHxslStrFile();                                                   // 0
  virtual int32_t OpenMemory(const void* pointer, uint64_t size);            // 1
  virtual int32_t OpenByName(const char* name, uint32_t* error);             // 2
  virtual int32_t Close();                                                   // 3
  virtual int32_t Read(void* buffer, uint32_t size, uint64_t offset, uint32_t* error);  // 4
  virtual uint64_t GetSize() const;                                          // 5
  // Memory files only; null otherwise and for an offset past the end.
  virtual const uint8_t* GetPointer(uint64_t offset) const;                  // 6
  virtual uint32_t GetKind() const;                                          // 7
  virtual bool IsOpen() const;                                               // 8
  virtual bool IsInUse() const;                                              // 9
  virtual bool IsMemory() const;                                             // 10
  virtual int32_t GetDeviceState();                                          // 11: 2
  virtual bool Query();                                                      // 12: false
  virtual int32_t SetDeviceOption(uint32_t option);                          // 13: -11
  virtual int32_t Reserved();                                                // 14: -11
  virtual void OnFirstUse();                                                 // 15
  virtual void OnLastUse();                                                  // 16

  // The platform file: read access, shared reading, existing files only.
  // The kind follows the drive of the full path (fixed 3, CD-ROM 1, any
  // other place 5).
  int32_t OpenFile(const char* name, uint32_t* error);

  // Fields, in the library's order.
  uint64_t size = 0;
  const uint8_t* memory = nullptr;
  uint32_t kind = kStrFileClosed;
  pf::os::CFile* handle = nullptr;
  std::atomic<int32_t> useCount{0};
};

// Interlocked use count: the first use calls the first-use hook, the last
// release the last-use hook. Stream players hold a use for as long as a play
// command or a playing stream holds the file. Null is ignored.
void StreamFileUse(CHxslStrFile* file);
void StreamFileUnuse(CHxslStrFile* file);

}  // namespace hxsl
