// hxgl::CFileDevice: the mount table, name resolution, the current
// directory and the path information query.
//
// Sections: helpers, mounting, resolution, current directory, path
// information.

#include <cstdio>
#include <cstring>

#include "engine/core/files/file_device.h"
#include "pf/os/error.h"
#include "pf/os/file.h"
#include "pf/os/path.h"

namespace hxgl {

// -------------------------------------------------------------- helpers ---

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Inequality is tested before the terminator, so strings of different length part where the
// shorter one ends, and a zero is reached only when both end together.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

// Letters, digits and '_', at least two characters, ':' only as the last.
bool ValidMountName(const char* name) {
  // The closing colon is counted too: "G:" has length 2 and passes, while "G" and ":" have length
  // 1 and fail. The upper bound leaves room for the terminator in MountEntry::name.
  uint32_t length = 0;
  for (const char* p = name; *p != '\0'; ++p, ++length) {
    const char c = *p;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == ':' && p[1] == '\0') continue;
    if (!word) return false;
  }
  return length >= 2 && length < kMountNameBytes;
}

}  // namespace

// The flag and the pointer report different things: known is false for a drive type the device
// does not serve, while a null result with known true means the type is served but its thread is
// absent. Mount turns these into different error codes.
IoThreadRecord* CFileDevice::ThreadForDriveType(uint32_t driveType, bool* known) {
  *known = true;
  switch (driveType) {
    case 5: return threads_[kIoThreadOptical];   // CD-ROM
    case 2:                                      // removable
    case 3:                                      // fixed
    case 6: return threads_[kIoThreadLocal];     // RAM disk
    case 4: return threads_[kIoThreadNetwork];   // remote
    default: *known = false; return nullptr;
  }
}

// The caller must hold lock_, which guards the links of the mounted list.
MountEntry* CFileDevice::FindMountLocked(const char* name) {
  for (MountEntry* entry = mounted_; entry != nullptr; entry = entry->next) {
    if (EqualNoCase(entry->name, name)) return entry;
  }
  return nullptr;
}

MountEntry* CFileDevice::FindMount(const char* name) {
  if (name == nullptr) return nullptr;
  lock_.Enter();
  MountEntry* entry = state_ == 1 ? FindMountLocked(name) : nullptr;
  lock_.Leave();
  return entry;
}

// ------------------------------------------------------------- mounting ---

int32_t CFileDevice::Mount(const char* root, const char* name) {
  if (root == nullptr || name == nullptr) return kFileBadArgument;
  lock_.Enter();
  // Each return after this point goes through done, which releases lock_.
  auto done = [&](int32_t code) {
    lock_.Leave();
    return code;
  };
  if (state_ != 1) return done(kFileDeviceNotOpen);
  const char* colon = FindDriveColon(root);
  if (colon == nullptr || colon == root) return done(kFileUnresolvable);
  if (!ValidMountName(name)) return done(kFileBadArgument);
  if (FindMountLocked(name) != nullptr) return done(kFileMountNameInUse);
  // The colon must be the second character: "G:\data" is accepted, "GAME:\data" is not.
  if (freeMounts_ == nullptr || colon != root + 1) return done(kFileNoMountEntry);
  // The drive type is asked for the drive's root folder, so "G:\data" is looked up as "G:\".
  const char drive[4] = {root[0], ':', '\\', '\0'};
  bool known = false;
  IoThreadRecord* thread = ThreadForDriveType(backend_->GetDriveType(drive), &known);
  if (!known) return done(kFileNoMountEntry);
  if (thread == nullptr) return done(kFileNoThread);
  // Checked before the copy below, since snprintf would silently shorten a root that does not fit.
  if (std::strlen(root) >= kPathBytes) return done(kFileNameTooLong);

  MountEntry* entry = freeMounts_;
  entry->lock.Enter();
  // A non-null thread marks an entry as taken, even if it is found on the free list.
  if (entry->thread != nullptr) {
    entry->lock.Leave();
    return done(kFileInUse);
  }
  std::snprintf(entry->name, sizeof(entry->name), "%s", name);
  std::snprintf(entry->root, sizeof(entry->root), "%s", root);
  entry->currentDirectory[0] = '\0';
  entry->thread = thread;
  entry->lock.Leave();

  // The entry moves from the head of the free list to the head of the mounted list, so the newest
  // mount comes first. The first mount also becomes the current one.
  freeMounts_ = entry->next;
  if (freeMounts_ != nullptr) freeMounts_->prev = nullptr;
  entry->prev = nullptr;
  entry->next = mounted_;
  if (mounted_ != nullptr) mounted_->prev = entry;
  mounted_ = entry;
  if (currentMount_ == nullptr) currentMount_ = entry;
  return done(kFileOk);
}

// The drive of the process's current directory under its own name ("G:"
// with the root "G:"); the system object then sets the directory itself.
void CFileDevice::MountCurrentDrive() {
  char directory[kPathBytes];
  const uint32_t length = pf::os::GetCurrentDirectory(kPathBytes, directory);
  if (length == 0 || length >= kPathBytes) return;
  const char* colon = FindDriveColon(directory);
  if (colon == nullptr) return;
  char drive[kMountNameBytes];
  // The count includes the colon: for "G:\work" the colon is at index 1, so two characters, "G:",
  // are copied.
  const uint32_t count = static_cast<uint32_t>(colon - directory) + 1;
  if (count >= kMountNameBytes || CopyPathChars(directory, drive, count) != kFileOk) return;
  Mount(drive, drive);
}

// Unmounting a free entry succeeds without effect, and an entry with streams still attached is
// refused as busy, because those streams were opened through it.
int32_t CFileDevice::Unmount(MountEntry* entry) {
  lock_.Enter();
  auto done = [&](int32_t code) {
    lock_.Leave();
    return code;
  };
  if (state_ != 1) return done(kFileDeviceNotOpen);
  // Only slots of the device's own array qualify; the entry embedded in an I/O thread record is
  // not one of them.
  if (entry == nullptr || entry < mounts_ || entry >= mounts_ + mountCount_) return done(kFileBadArgument);
  entry->lock.Enter();
  if (entry->thread == nullptr) {
    entry->lock.Leave();
    return done(kFileOk);
  }
  if (entry->streams != nullptr) {
    entry->lock.Leave();
    return done(kFileBusy);
  }
  entry->name[0] = '\0';
  entry->root[0] = '\0';
  entry->currentDirectory[0] = '\0';
  entry->thread = nullptr;
  entry->lock.Leave();

  // Back on the free list, so the entry can serve the next mount, and no
  // longer the current mount.
  if (entry->prev != nullptr) entry->prev->next = entry->next;
  else mounted_ = entry->next;
  if (entry->next != nullptr) entry->next->prev = entry->prev;
  entry->prev = nullptr;
  entry->next = freeMounts_;
  if (freeMounts_ != nullptr) freeMounts_->prev = entry;
  freeMounts_ = entry;
  // The entry has already left the mounted list, so the head is the most recent remaining mount,
  // or null. With null, names without a mount prefix no longer resolve.
  if (currentMount_ == entry) currentMount_ = mounted_;
  return done(kFileOk);
}

// ----------------------------------------------------------- resolution ---

int32_t CFileDevice::ResolveLocked(const char* name, char separator, char* path, MountEntry** mount) {
  if (mount != nullptr) *mount = nullptr;
  if (name == nullptr || path == nullptr) return kFileBadArgument;
  path[0] = '\0';
  // Names starting with two backslashes (network shares) carry no mount name and are refused.
  if (name[0] == '\\' && name[1] == '\\') return kFileUnresolvable;
  MountEntry* entry = nullptr;
  const char* rest = name;
  if (const char* colon = FindDriveColon(name)) {
    // The colon stays part of the name, because the mount table stores "G:" with its colon.
    const uint32_t count = static_cast<uint32_t>(colon - name) + 1;
    char mountName[kMountNameBytes];
    if (count >= kMountNameBytes || CopyPathChars(name, mountName, count) != kFileOk) {
      return kFileUnresolvable;
    }
    entry = FindMountLocked(mountName);
    rest = colon + 1;
  } else {
    entry = currentMount_;
  }
  if (entry == nullptr) return kFileUnresolvable;
  int32_t result = kFileOk;
  if (rest[0] == '/' || rest[0] == '\\') {
    // The leading separator is skipped, since JoinPath would reject it as an empty component.
    // "G:\" therefore yields an empty path, the root of the mount.
    result = JoinPath("", rest + 1, path, separator);
  } else {
    entry->lock.Enter();
    result = JoinPath(entry->currentDirectory, rest, path, separator);
    entry->lock.Leave();
  }
  if (result != kFileOk) return result;
  if (mount != nullptr) *mount = entry;
  return kFileOk;
}

int32_t CFileDevice::ResolvePath(const char* name, bool backslash, char* path, MountEntry** mount) {
  lock_.Enter();
  const int32_t result =
      state_ == 1 ? ResolveLocked(name, backslash ? '\\' : '/', path, mount) : kFileDeviceNotOpen;
  lock_.Leave();
  return result;
}

// ---------------------------------------------------- current directory ---

int32_t CFileDevice::SetCurrentDirectory(const char* name) {
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  char path[kPathBytes];
  MountEntry* entry = nullptr;
  const int32_t result = ResolveLocked(name, '/', path, &entry);
  if (result == kFileOk) {
    const size_t length = std::strlen(path);
    // The stored form has no closing separator: "/maps/" becomes "/maps" and "/" becomes empty.
    // With one left in place, a later ".." would remove just that separator instead of the folder.
    if (length > 0 && path[length - 1] == '/') path[length - 1] = '\0';
    entry->lock.Enter();
    std::memcpy(entry->currentDirectory, path, sizeof(path));
    entry->lock.Leave();
    currentMount_ = entry;
  }
  lock_.Leave();
  return result;
}

// ------------------------------------------------------ path information ---

int32_t CFileDevice::GetPathInfo(const char* name, FileInfo* info) {
  if (info == nullptr) return kFileBadArgument;
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  char path[kPathBytes];
  MountEntry* entry = nullptr;
  const int32_t result = ResolveLocked(name, '\\', path, &entry);
  if (result != kFileOk) {
    lock_.Leave();
    return result;
  }
  char osName[kMountNameBytes + 2 * kPathBytes];
  char mountName[kMountNameBytes];
  entry->lock.Enter();
  // The root "G:\data" and the path "\maps\a.txt" give "G:\data\maps\a.txt". Root and path take at
  // most 1023 bytes each, so the buffer cannot overflow or cut them.
  ConcatNames(entry->root, path, osName, sizeof(osName));
  std::memcpy(mountName, entry->name, sizeof(mountName));
  const int32_t driveKind = entry->thread == nullptr       ? kDriveKindNetwork
                            : entry->thread->kind == kIoThreadOptical ? kDriveKindOptical
                            : entry->thread->kind == kIoThreadLocal   ? kDriveKindLocal
                                                                      : kDriveKindNetwork;
  entry->lock.Leave();
  lock_.Leave();

  pf::os::FindData found{};
  pf::os::CFind* find = pf::os::CFind::First(osName, &found);
  if (find == nullptr) {
    const int32_t mapped = MapOsError(pf::os::GetLastError());
    // A failure must never read as success with the record left unfilled.
    return mapped == kFileOk ? kFileOsError : mapped;
  }
  delete find;
  std::memset(info, 0, sizeof(*info));
  info->entryKind = (found.attributes & pf::os::kAttributeDirectory) != 0 ? kEntryDirectory : kEntryFile;
  info->size = found.size;
  info->creation = ToPackedTime(found.creation);
  info->lastWrite = ToPackedTime(found.lastWrite);
  info->lastAccess = ToPackedTime(found.lastAccess);
  // The reported path uses the mount name instead of the root, so the example above is returned as
  // "G:/maps/a.txt".
  ConcatNames(mountName, path, info->path, sizeof(info->path));
  ReplacePathChar(info->path, '\\', '/');
  info->driveKind = driveKind;
  return kFileOk;
}

}  // namespace hxgl
