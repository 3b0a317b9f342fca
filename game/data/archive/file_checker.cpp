/*
 * Both queries put the stored path to the global file device afresh on each call and keep no
 * result; a null path or a missing device counts as not found.
 */
#include "game/data/archive/file_checker.h"

#include "engine/core/files/file_device.h"

namespace {

bool Describe(const char* path, hxgl::FileInfo* info) {
  if (path == nullptr) return false;
  hxgl::CFileDevice* device = hxgl::GetGlobalFileDevice();
  return device != nullptr && device->GetPathInfo(path, info) == hxgl::kFileOk;
}

}  // namespace

void CFileChecker::SetPath(const char* path) { path_ = path; }

bool CFileChecker::Exists() {
  hxgl::FileInfo info;
  return Describe(path_, &info);
}

uint64_t CFileChecker::GetSize() {
  hxgl::FileInfo info;
  return Describe(path_, &info) ? info.size : 0;
}
