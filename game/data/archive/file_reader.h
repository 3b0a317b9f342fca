#pragma once
// CFileReader: reads byte ranges of one file, by path, through the engine's
// file device. The file is opened on the first read and kept open between
// reads; the archive's data file is read through one long-lived reader.
//
// Read retries what may pass (a busy device, a failed transfer on a file
// that exists) a few times with a short pause, and refuses at once what
// cannot succeed: a missing or unresolvable file, a range that does not lie
// inside the file. It gives up while a background-reader stop or quit is
// pending.
//
// Sections: constants, the reader (virtual operations in slot order, then
// the rest).

#include <cstdint>

class CFileReader {
 public:
  // ------------------------------------------------------------ constants ---
  static constexpr uint64_t kNoHandle = ~uint64_t{0};
  static constexpr uint32_t kPathChars = 260;
  // Attempts of one Read, the first included.
  static constexpr int32_t kReadAttempts = 4;
  static constexpr uint32_t kRetryPauseMs = 2;
  // The file device's read priority for game reads.
  static constexpr int32_t kReadPriority = 2;

  // ----------------------------------------------------------- the reader ---
  // Empty path, no handle, positions and sizes 0, announce flag clear.
  CFileReader();
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // Slot 0: closes the file when open.
  virtual ~CFileReader();
  // Slot 1: opens the file unless it is open, then fixes the request size
  // against the file's size (0 = the whole file, else at most the file's
  // size). False when the file cannot be opened; the handle is none then.
  virtual bool Open();
  // Slot 2: Read (destination, 0, 0).
  virtual bool ReadAll(void* destination);
  // Slot 3: reads `size` bytes (0 = to the end of the file) at `position`.
  // The size is cut to the file's size, not to what remains after
  // `position`; a range that then reaches past the end is refused.
  virtual bool Read(void* destination, uint64_t position, uint64_t size);

  // Copies up to 259 characters of `path` (null reads as empty) and resets
  // the request. The owner closes a file still open first.
  void SetPath(const char* path, bool announce);
  // One seek and one read of the stored request, no retry. False for no
  // handle, a failed seek or read, or fewer bytes than asked; the handle
  // stays open.
  bool ReadAt();
  // Closes the handle (if any): handle none, current position 0.
  void Close();

  const char* GetPath() const { return path_; }
  uint64_t GetHandle() const { return handle_; }
  bool IsOpen() const { return handle_ != kNoHandle; }
  bool GetAnnounce() const { return announce_ != 0; }
  uint64_t GetRequestPosition() const { return requestPosition_; }
  uint64_t GetRequestSize() const { return requestSize_; }
  uint64_t GetCurrentPosition() const { return currentPosition_; }
  // The size the device reported when the file was opened.
  uint64_t GetFileSize() const { return fileSize_; }
  // How many times the device was asked to open the file since SetPath,
  // for diagnostics.
  uint32_t GetOpenCount() const { return openCount_; }

 protected:
  // Opens the file with the file device's `openFlags` (no handle may be
  // open) and fixes the request size against the file's; false, handle
  // none, when it cannot be opened or described.
  bool OpenWithFlags(int32_t openFlags);
  // The request fits inside the file as opened.
  bool RequestInsideFile() const;
  void FixRequestSize();

  uint64_t requestPosition_ = 0;
  uint64_t requestSize_ = 0;
  uint64_t currentPosition_ = 0;
  uint64_t handle_ = kNoHandle;
  void* destination_ = nullptr;
  char path_[kPathChars] = {};
  uint8_t announce_ = 0;
  uint64_t fileSize_ = 0;
  // The file device's code of the last failed open, 0 after a good one.
  int32_t lastOpenError_ = 0;
  uint32_t openCount_ = 0;

 private:
  enum class Attempt { kDone, kRetry, kRefused };
  Attempt TryOnce();
  // After a failed open: whether the file is simply not there.
  bool OpenCannotSucceed() const;
};
