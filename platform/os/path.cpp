// Engine paths and the virtual drives.
//
//   1. Characters and separators (ToSlashes, ToBackslashes)
//   2. Canonical engine form
//   3. Native form, with the case-insensitive fallback
//   4. Drives, the virtual current directory, GetFullPathName
//   5. The documents folder
//
// Every scan over an engine path steps by CP950 character: the trail byte
// of a double-byte character can be 0x5C, which is not a separator there.

#include "pf/os/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "pf/os/codepage.h"
#include "pf/os/error.h"
#include "pf/pf.h"
#include "platform/os/internal.h"
#include "platform/os/native.h"

namespace pf::os {

namespace {

using internal::AsciiUpper;
using internal::CharLength;
using internal::EndsWithSeparator;
using internal::EqualsAsciiFold;
using internal::FilePartOffset;
using internal::HasHighByte;
using internal::IsSeparator;

// The file device's path buffers hold 1,024 bytes with the terminator.
constexpr size_t kMaxEnginePath = 1023;

struct PathState {
  std::mutex lock;
  std::string current = "G:\\";  // canonical, guarded by `lock`
  std::atomic<bool> documentsHidden{false};
};

// Never destroyed: exit-time destructors of game objects and I/O threads
// still running during exit resolve paths after static teardown starts.
PathState& State() {
  static PathState* state = new PathState();
  return *state;
}

std::string CurrentDirectory() {
  PathState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.current;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsKnownDrive(char upper) { return upper == 'G' || upper == 'U'; }

// The entry of `folder` equal to `name` but for ASCII case; the first in
// byte order when several are, so the choice does not depend on the order
// the file system lists them in. Compared in UTF-8, where every byte of a
// multi-byte character is >= 0x80 and thus never folded.
bool FindFolded(const std::string& folder, std::string_view name, std::string* match) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualsAsciiFold(candidate, name)) continue;
    if (!found || candidate < std::string_view(*match)) {
      match->assign(candidate);
      found = true;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Characters and separators

void ToSlashes(char* path) {
  if (path == nullptr) return;
  for (char* p = path; *p != '\0'; p = CharNext(p)) {
    if (*p == '\\') *p = '/';
  }
}

void ToBackslashes(char* path) {
  if (path == nullptr) return;
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '/') *p = '\\';
  }
}

// ---------------------------------------------------------------------------
// 2. Canonical engine form

uint32_t CanonicalPath(std::string_view path, std::string* out) {
  if (path.empty() || path.size() > kMaxEnginePath) return kErrorInvalidParameter;
  if (path.find('\0') != std::string_view::npos) return kErrorInvalidParameter;

  // `base` is the canonical folder a relative `rest` starts from; empty when
  // `rest` starts at the drive root.
  char drive;
  std::string_view rest;
  std::string base;
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    drive = AsciiUpper(path[0]);
    if (!IsKnownDrive(drive)) return kErrorPathNotFound;
    rest = path.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      // "G:name": relative to the current directory when it is on that
      // drive, else to the drive's root (one current directory, not one
      // per drive).
      std::string current = CurrentDirectory();
      if (current[0] == drive) base = std::move(current);
    }
  } else {
    std::string current = CurrentDirectory();
    drive = current[0];
    rest = path;
    if (!IsSeparator(rest[0])) base = std::move(current);
  }

  std::string result;
  result.reserve(base.size() + rest.size() + 4);
  result += drive;
  result += ':';
  // Where each component starts in `result` (at its separator), for "..".
  std::vector<uint32_t> marks;
  marks.reserve(32);
  auto walk = [&](std::string_view s) {
    size_t start = 0;
    size_t i = 0;
    for (;;) {
      if (i < s.size() && !IsSeparator(s[i])) {
        i += CharLength(s, i);
        continue;
      }
      std::string_view component = s.substr(start, i - start);
      if (component == "..") {
        if (marks.empty()) return false;
        result.resize(marks.back());
        marks.pop_back();
      } else if (!component.empty() && component != ".") {
        marks.push_back(static_cast<uint32_t>(result.size()));
        result += '\\';
        result += component;
      }
      if (i >= s.size()) return true;
      start = ++i;
    }
  };
  if (!base.empty() && !walk(std::string_view(base).substr(2))) return kErrorPathNotFound;
  if (!walk(rest)) return kErrorPathNotFound;
  if (marks.empty()) result += '\\';
  if (result.size() > kMaxEnginePath) return kErrorInvalidParameter;
  *out = std::move(result);
  return kErrorSuccess;
}

// ---------------------------------------------------------------------------
// 3. Native form

uint32_t NativePath(std::string_view path, std::string* native) {
  std::string canonical;
  if (uint32_t error = CanonicalPath(path, &canonical)) return error;

  std::string result = internal::DriveRoot(canonical[0]);
  const bool caseFold = GetConfig().caseFold;
  bool missing = false;  // a folder on the way is not there: stop looking
  std::string utf8;
  std::string folded;
  std::string_view s = std::string_view(canonical).substr(3);
  size_t start = 0;
  while (start < s.size()) {
    size_t end = start;
    while (end < s.size() && s[end] != '\\') end += CharLength(s, end);
    std::string_view component = s.substr(start, end - start);
    start = end + 1;

    std::string_view name = component;
    if (HasHighByte(component)) {
      if (!Cp950ToUtf8(component, &utf8)) return kErrorBadPathName;
      name = utf8;
    }
    const size_t folder = result.size();
    if (result.empty() || result.back() != '/') result += '/';
    const size_t nameAt = result.size();
    result += name;
    if (caseFold && !missing) {
      struct stat st;
      if (lstat(result.c_str(), &st) != 0) {
        if (FindFolded(result.substr(0, folder), name, &folded)) {
          result.resize(nameAt);
          result += folded;
        } else {
          missing = true;
        }
      }
    }
  }
  *native = std::move(result);
  return kErrorSuccess;
}

namespace internal {

std::string DriveRoot(char drive) {
  if (drive == 'G') return DataFolder();
  if (drive == 'U') return UserDataFolder() + "/Documents";
  return std::string();
}

bool ResolveNative(const char* path, std::string* native) {
  if (path == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (uint32_t error = NativePath(path, native)) {
    SetLastError(error);
    return false;
  }
  return true;
}

uint32_t MissingError(const std::string& native) {
  size_t slash = native.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : native.substr(0, slash);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrorFileNotFound;
  return kErrorPathNotFound;
}

uint32_t ErrorFromErrno(int err, const std::string& native) {
  if (err == ENOENT) return MissingError(native);
  return Win32FromErrno(err);
}

void ResetPaths() {
  PathState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.current = "G:\\";
  s.documentsHidden.store(false);
}

}  // namespace internal

// ---------------------------------------------------------------------------
// 4. Drives, the current directory, GetFullPathName

uint32_t GetDriveType(const char* root) {
  if (root == nullptr) return kDriveFixed;  // the current directory's drive
  size_t n = std::strlen(root);
  if (n < 2 || n > 3 || root[1] != ':' || (n == 3 && !IsSeparator(root[2]))) {
    return kDriveNoRootDir;
  }
  return IsKnownDrive(AsciiUpper(root[0])) ? kDriveFixed : kDriveNoRootDir;
}

bool SetCurrentDirectory(const char* path) {
  if (path == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::string canonical;
  if (uint32_t error = CanonicalPath(path, &canonical)) {
    SetLastError(error);
    return false;
  }
  std::string native;
  if (!internal::ResolveNative(canonical.c_str(), &native)) return false;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    SetLastError(internal::ErrorFromErrno(errno, native));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(kErrorDirectory);
    return false;
  }
  PathState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.current = std::move(canonical);
  return true;
}

uint32_t GetCurrentDirectory(uint32_t size, char* buffer) {
  std::string current = CurrentDirectory();
  const uint32_t length = static_cast<uint32_t>(current.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, current.c_str(), length + 1);
  return length;
}

uint32_t GetFullPathName(const char* path, uint32_t size, char* buffer, char** filePart) {
  if (path == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::string full;
  if (uint32_t error = CanonicalPath(path, &full)) {
    SetLastError(error);
    return 0;
  }
  // A trailing separator stays, as it did on the original platform; such a
  // path names a folder and has no file part.
  if (full.size() > 3 && EndsWithSeparator(path)) full += '\\';
  const uint32_t length = static_cast<uint32_t>(full.size());
  if (buffer == nullptr || size <= length) {
    if (filePart != nullptr) *filePart = nullptr;
    return length + 1;
  }
  std::memcpy(buffer, full.c_str(), length + 1);
  if (filePart != nullptr) {
    size_t at = FilePartOffset(full);
    *filePart = at < full.size() ? buffer + at : nullptr;
  }
  return length;
}

// ---------------------------------------------------------------------------
// 5. The documents folder

bool GetDocumentsFolder(char* out, uint32_t size, bool create) {
  if (State().documentsHidden.load()) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (out == nullptr || size < 4) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  const std::string native = internal::DriveRoot('U');
  struct stat st;
  if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!create) {
      SetLastError(kErrorPathNotFound);
      return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    if (ec) {
      SetLastError(Win32FromErrno(ec.value()));
      return false;
    }
  }
  std::memcpy(out, "U:\\", 4);
  return true;
}

void SetDocumentsFolderHidden(bool hidden) { State().documentsHidden.store(hidden); }

}  // namespace pf::os
