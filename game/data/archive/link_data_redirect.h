#pragma once
// ILinkDataRedirect: how archive ids 30,607..75,606 reach additional-content
// files instead of the archive.
//
// Which ids are redirected is the additional-content registry's pack byte
// per content number; where such a file lives, how large it is and how it
// is read are the application shell's (its path rule, its operating-system
// open and its one-shot reader). The object that owns both is the
// ArchiveServices member `redirect` (archive_services.h). Without one every
// pack byte counts as 0 and the archive serves every id.

#include <cstdint>

inline constexpr int32_t kFirstDlcFileId = 30607;
inline constexpr uint32_t kDlcFileIdCount = 45000;
inline constexpr uint32_t kDlcPathChars = 260;

// Whether `id` is one of the redirectable ids; its content number is then
// id - kFirstDlcFileId.
inline bool IsDlcFileId(int32_t id) {
  return id >= kFirstDlcFileId && static_cast<uint32_t>(id - kFirstDlcFileId) < kDlcFileIdCount;
}

class ILinkDataRedirect {
 public:
  virtual ~ILinkDataRedirect() = default;
  // The pack byte of content number `content` (0..44,999); 0: the archive
  // serves the id.
  virtual uint8_t GetPackByte(uint32_t content) = 0;
  // Writes the path of the id's file (kDlcPathChars bytes, terminated);
  // false when it has none.
  virtual bool FormatPath(int32_t id, char* path) = 0;
  // The file's size on disk; 0 when it cannot be opened.
  virtual uint32_t GetFileSize(const char* path) = 0;
  // Reads the whole file (`size` 0) or `size` bytes at `position`, once,
  // without retrying; false unless every byte was read.
  virtual bool ReadFile(const char* path, void* destination, uint64_t position, uint64_t size) = 0;
};

// The stand-in while nothing is redirected: every pack byte 0, no path, no
// file.
ILinkDataRedirect* NoLinkDataRedirect();

// The redirect in place (the stand-in unless one is installed).
ILinkDataRedirect* GetLinkDataRedirect();

// The pack byte of `id`: 0 outside the additional-content range or without
// a redirect.
uint8_t GetLinkDataPackByte(int32_t id);
