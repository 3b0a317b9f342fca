// FindFirstFile / FindNextFile over one folder.
//
// The whole folder is read, filtered and sorted at First, so the order is
// byte order of the CP950 names whatever the file system returns, and a
// folder changing during the walk cannot repeat or skip entries.

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "pf/os/codepage.h"
#include "pf/os/error.h"
#include "pf/os/file.h"
#include "platform/os/native.h"

namespace pf::os {

namespace {

using internal::AsciiUpper;
using internal::CharLength;

// '*' takes any run of characters, '?' exactly one; ASCII letters match
// either case, double-byte characters only themselves.
bool MatchPlain(std::string_view pattern, std::string_view name) {
  constexpr size_t kNone = std::string_view::npos;
  size_t p = 0, n = 0;
  size_t starP = kNone, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      const size_t pl = CharLength(pattern, p);
      const size_t nl = CharLength(name, n);
      bool same;
      if (pattern[p] == '?') {
        same = true;
      } else if (pl != nl) {
        same = false;
      } else if (pl == 2) {
        same = pattern[p] == name[n] && pattern[p + 1] == name[n + 1];
      } else {
        same = AsciiUpper(pattern[p]) == AsciiUpper(name[n]);
      }
      if (same) {
        p += pattern[p] == '?' ? 1 : pl;
        n += nl;
        continue;
      }
    }
    if (starP == kNone) return false;
    // Let the last '*' take one more character and try again from there.
    starN += CharLength(name, starN);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A trailing ".*" also matches names without an extension, so "*.*" lists
// everything, as it always has on the original platform.
bool Matches(std::string_view pattern, std::string_view name) {
  if (MatchPlain(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return MatchPlain(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace

struct CFind::Impl {
  std::vector<FindData> entries;
  size_t next = 0;
};

CFind* CFind::First(const char* pattern, FindData* first) {
  if (pattern == nullptr || first == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::string canonical;
  if (uint32_t error = CanonicalPath(pattern, &canonical)) {
    SetLastError(error);
    return nullptr;
  }
  // "dir\\" or a bare drive root names no file to look for.
  if (canonical.size() <= 3 || internal::EndsWithSeparator(pattern)) {
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  const size_t split = internal::FilePartOffset(canonical);
  const std::string folder = canonical.substr(0, split);
  const std::string_view namePattern = std::string_view(canonical).substr(split);
  // Drive roots have no "." and ".." entries on the original platform.
  const bool atRoot = folder.size() == 3;

  std::string native;
  if (!internal::ResolveNative(folder.c_str(), &native)) return nullptr;
  DIR* dir = opendir(native.c_str());
  if (dir == nullptr) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : Win32FromErrno(err));
    return nullptr;
  }

  struct Candidate {
    std::string cp950;
    std::string native;
  };
  std::vector<Candidate> matched;
  std::string converted;
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (atRoot && (name == "." || name == "..")) continue;
    std::string_view cp950 = name;
    if (internal::HasHighByte(name)) {
      // Names with no CP950 form cannot be named by the game: leave them out.
      if (!Utf8ToCp950(name, &converted)) continue;
      cp950 = converted;
    }
    if (cp950.size() >= kMaxPath || !Matches(namePattern, cp950)) continue;
    matched.push_back(Candidate{std::string(cp950), std::string(name)});
  }
  std::sort(matched.begin(), matched.end(),
            [](const Candidate& a, const Candidate& b) { return a.cp950 < b.cp950; });

  Impl* impl = new (std::nothrow) Impl;
  if (impl == nullptr) {
    closedir(dir);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  impl->entries.reserve(matched.size());
  const int folderFd = dirfd(dir);
  for (const Candidate& c : matched) {
    internal::NativeStat st;
    // An entry removed since the folder was read, or a broken link: the
    // first is gone, the second is reported as the link itself.
    if (!internal::StatAt(folderFd, c.native.c_str(), 0, &st) &&
        !internal::StatAt(folderFd, c.native.c_str(), AT_SYMLINK_NOFOLLOW, &st)) {
      continue;
    }
    FindData data{};
    data.attributes = st.attributes;
    data.creation = st.creation;
    data.lastAccess = st.lastAccess;
    data.lastWrite = st.lastWrite;
    data.size = st.size;
    std::memcpy(data.name, c.cp950.data(), c.cp950.size());
    data.name[c.cp950.size()] = '\0';
    impl->entries.push_back(data);
  }
  closedir(dir);

  if (impl->entries.empty()) {
    delete impl;
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  CFind* find = new (std::nothrow) CFind;
  if (find == nullptr) {
    delete impl;
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  find->impl_ = impl;
  *first = impl->entries[0];
  impl->next = 1;
  return find;
}

CFind::~CFind() { delete impl_; }

bool CFind::Next(FindData* data) {
  if (data == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (impl_->next >= impl_->entries.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  *data = impl_->entries[impl_->next++];
  return true;
}

}  // namespace pf::os
