#pragma once
// Engine paths and the virtual drives.
//
// An engine path is CP950 bytes with '\\' or '/' separators and an optional
// drive: "G:" is the game folder, "U:" the user's documents root. Relative
// paths start from the virtual current directory (initially "G:\\"); the
// process's real working directory is never changed.

#include <cstdint>
#include <string>
#include <string_view>

namespace pf::os {

inline constexpr uint32_t kMaxPath = 260;

inline constexpr uint32_t kDriveUnknown = 0;
inline constexpr uint32_t kDriveNoRootDir = 1;
inline constexpr uint32_t kDriveFixed = 3;

// '\\' -> '/', stepping by character so a Big5 trail byte 0x5C stays.
void ToSlashes(char* path);
// '/' -> '\\' byte-wise (0x2F is never a trail byte).
void ToBackslashes(char* path);

// Canonical engine form of `path`: drive letter upper case, '\\'
// separators, "." and ".." folded, no doubled or trailing separators,
// absolute ("X:\\...", a drive root "X:\\"). A path without drive is on
// the current directory's drive; "X:name" is relative to the current
// directory when it is on X:, else to X:'s root. 0 on success;
// ERROR_PATH_NOT_FOUND (3) for ".." above a drive root or an unknown drive,
// ERROR_INVALID_PARAMETER (87) for an empty path, an embedded zero byte, or
// a path or result longer than 1,023 bytes.
uint32_t CanonicalPath(std::string_view path, std::string* out);

// Native (UTF-8) path of an engine path, after CanonicalPath. Components
// with bytes >= 0x80 are converted from CP950 (ERROR_BAD_PATHNAME, 161, when
// one is not valid CP950). With PF_CASEFOLD the components that do not
// exist as written are matched against the folder's entries without regard
// to ASCII case, the first match in byte order winning. 0 or a Win32 error.
uint32_t NativePath(std::string_view path, std::string* native);

// GetDriveType: DRIVE_FIXED for "G:" and "U:" (also "g:\\", "U:/"),
// DRIVE_NO_ROOT_DIR otherwise, also for anything longer than a root. Null
// asks about the current directory's drive.
uint32_t GetDriveType(const char* root);

// The virtual current directory. The folder must exist: 2 or 3 when it
// does not, ERROR_DIRECTORY (267) when it is a file.
bool SetCurrentDirectory(const char* path);
// Copies the current directory (with terminator) and returns its length;
// when `size` is too small returns the size needed, terminator included.
uint32_t GetCurrentDirectory(uint32_t size, char* buffer);

// GetFullPathName: the canonical absolute form, keeping a trailing
// separator the caller wrote. Returns the length, or the size needed
// (terminator included; `buffer` untouched) when `size` is too small, or 0
// with the last error set. `filePart`, when given, points at the last
// component inside `buffer`, or is null when the path ends in a separator.
uint32_t GetFullPathName(const char* path, uint32_t size, char* buffer, char** filePart);

// The documents folder ("U:\\", so `out` needs 4 bytes), its native folder
// tree created when `create` and missing. False when there is none: hidden
// by the test switch, or missing and not to be created.
bool GetDocumentsFolder(char* out, uint32_t size, bool create);
// Test switch; pf::Init clears it.
void SetDocumentsFolderHidden(bool hidden);

}  // namespace pf::os
