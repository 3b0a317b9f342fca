#pragma once
// Helpers shared by the path, file and listing parts of pf_os: engine path
// to native path with the last error set, errno to Win32 numbers that need
// the path, and stat fields in Win32 form. Not part of the interface.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pf/os/codepage.h"
#include "pf/os/time.h"
#include "platform/os/ascii.h"

namespace pf::os::internal {

// Bytes of the character at s[i]: CharNext's rule over a string_view, so a
// trail byte 0x5C is never taken for a separator.
inline size_t CharLength(std::string_view s, size_t i) {
  if (IsLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size() && s[i + 1] != '\0') return 2;
  return 1;
}

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline bool EndsWithSeparator(std::string_view s) {
  bool last = false;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) last = IsSeparator(s[i]);
  return last;
}

// Offset just past the last separator of a canonical path.
inline size_t FilePartOffset(std::string_view canonical) {
  size_t after = 0;
  for (size_t i = 0; i < canonical.size(); i += CharLength(canonical, i)) {
    if (canonical[i] == '\\') after = i + 1;
  }
  return after;
}

// --- path.cpp ---

// Native folder of a drive letter ('G' or 'U', upper case); empty for others.
std::string DriveRoot(char drive);

// NativePath of a caller's path; false with the last error set when it is
// null, malformed or on an unknown drive.
bool ResolveNative(const char* path, std::string* native);

// The Win32 number for a native path that does not exist: 2 when its
// folder is there, 3 when the folder is missing too.
uint32_t MissingError(const std::string& native);

// Win32FromErrno, except that ENOENT becomes MissingError(native).
uint32_t ErrorFromErrno(int err, const std::string& native);

// --- file.cpp ---

// Read-only when the owner may not write, directory, else archive.
uint32_t AttributesFromMode(uint32_t mode);

// What a listing entry and CFile::Times report about a file.
struct NativeStat {
  uint32_t mode;
  uint32_t attributes;
  uint64_t size;
  FileTime creation;  // birth time, or the status-change time without one
  FileTime lastAccess;
  FileTime lastWrite;
};

// statx of `name` relative to `folder` (a descriptor), following links;
// with an empty name and AT_EMPTY_PATH in `flags`, of `folder` itself.
// False with errno set.
bool StatAt(int folder, const char* name, int flags, NativeStat* out);

}  // namespace pf::os::internal
