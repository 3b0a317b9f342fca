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
// separators, "." and ".." folded, no doubled separators, absolute
// ("X:\\..."). 0 on success; ERROR_PATH_NOT_FOUND (3) for ".." above a drive
// root or an unknown drive, ERROR_INVALID_PARAMETER (87) for an empty or
// over-long path.
uint32_t CanonicalPath(std::string_view path, std::string* out);

// Native (UTF-8) path of an engine path, after CanonicalPath. With
// PF_CASEFOLD the components that do not exist as written are matched
// case-insensitively against what is on disk. 0 or a Win32 error.
uint32_t NativePath(std::string_view path, std::string* native);

// GetDriveType: DRIVE_FIXED for "G:" and "U:", DRIVE_NO_ROOT_DIR otherwise.
uint32_t GetDriveType(const char* root);

// The virtual current directory.
bool SetCurrentDirectory(const char* path);  // the folder must exist
// Copies the current directory (with terminator) and returns its length;
// when `size` is too small returns the size needed, terminator included.
uint32_t GetCurrentDirectory(uint32_t size, char* buffer);

// GetFullPathName: the canonical absolute form. Returns the length, or the
// size needed when `size` is too small, or 0 with the last error set.
// `filePart`, when given, points at the last component inside `buffer`.
uint32_t GetFullPathName(const char* path, uint32_t size, char* buffer, char** filePart);

// The documents folder ("U:\\"), created when `create` and missing. False
// when there is none (the test kit can hide it).
bool GetDocumentsFolder(char* out, uint32_t size, bool create);
void SetDocumentsFolderHidden(bool hidden);

}  // namespace pf::os
