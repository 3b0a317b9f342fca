/*
 * Thin wrappers with numeric result codes over the engine's message window, the C heap and the
 * file calls, plus two text helpers. A message ends in OnSystemMessageClosed(1) on either path:
 * through the window's close callback, or at once when no window could be opened. Memory and files
 * come back through out pointers; the caller owns them and hands them to the matching free or
 * close call.
 */
#include "game/app/platform_utilities.h"

// Sections: the platform message, resource paths, wrappers, the lobby.

#include <cstdio>
#include <cstdlib>

#include "engine/core/frame_timer.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "pf/os/file.h"

namespace {

// The message window's close: every close counts as confirmed.
void ConfirmSystemMessage(void*) { OnSystemMessageClosed(1); }

}  // namespace

// ---------------------------------------------------------- the platform message

int32_t OpenFrameSystemMessage(const char* text) {
  // The limit is a frame count, two seconds at the base rate: at 60 frames per second it is 120.
  if (OpenFrameMessageAndWait(text, GetBaseFramesPerSecond() * 2, 0, nullptr) != 0) {
    // No screen to show it in: closed and confirmed at once.
    OnSystemMessageClosed(1);
    return 0;
  }
  SetCurFrameMessageCallback(nullptr, &ConfirmSystemMessage);
  return 0;
}

bool PresentBlankFramesOnMain(int32_t count) { return PresentBlankFrames(GetGameSystem(), count); }

// ---------------------------------------------------------------- resource paths

bool ResourceFilePath(int32_t n, char* out, uint32_t size) {
  if (out == nullptr || size == 0) return false;
  const int written = std::snprintf(out, size, "%s/RES/J%05d.bin", ".", n);
  // snprintf returns the length the whole text needs, without its terminator. For n = 7 that is
  // 16, so a size of 16 is refused and 17 is the least that works.
  if (written <= 0 || static_cast<uint32_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------- wrappers

int32_t PlatformGlobalAlloc(uint32_t bytes, void** out) {
  if (out == nullptr) return kPlatformMemoryFailed;
  *out = std::malloc(bytes == 0 ? 1 : bytes);
  // A request for 0 bytes was raised to 1, because malloc(0) may return null and would read as a
  // failure here.
  return *out != nullptr ? kPlatformMemoryOk : kPlatformMemoryFailed;
}

int32_t PlatformGlobalFree(void* memory) {
  std::free(memory);
  return kPlatformMemoryOk;
}

int32_t PlatformOpenFile(const char* path, pf::os::CFile** out) {
  if (out == nullptr) return kPlatformFileFailed;
  *out = path != nullptr ? pf::os::CFile::Open(path, pf::os::kGenericRead, pf::os::kShareRead,
                                               pf::os::Disposition::kOpenExisting)
                         : nullptr;
  return *out != nullptr ? kPlatformFileOk : kPlatformFileFailed;
}

int32_t PlatformCloseHandle(pf::os::CFile* file) {
  // Deleting null does nothing, so a handle that never opened may be passed.
  delete file;
  return kPlatformFileOk;
}

int32_t PlatformDeleteFile(const char* path) {
  return path != nullptr && pf::os::DeleteFile(path) ? kPlatformFileOk : kPlatformFileFailed;
}

int32_t PlatformGetFileSize(pf::os::CFile* file, uint32_t* size) {
  uint64_t bytes = 0;
  // 0xFFFFFFFF itself is refused too, so 4294967294 is the largest size reported; on failure *size
  // keeps its old value.
  if (file == nullptr || size == nullptr || !file->Size(&bytes) || bytes >= 0xFFFFFFFFull) {
    return kPlatformFileFailed;
  }
  *size = static_cast<uint32_t>(bytes);
  return kPlatformFileOk;
}

// --------------------------------------------------------------------- the lobby

const char* GetOnlineRoomRoleText(int32_t role) {
  static constexpr const char* kRoles[] = {"owner", "guest", "host"};
  return role >= 0 && role < 3 ? kRoles[role] : "";
}
