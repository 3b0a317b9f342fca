#pragma once
// Small platform operations other screens use: the platform message a
// screen shows and waits for, the path of resource files, thin file and
// memory wrappers with their result codes, and the role texts the online
// lobby shows (there is no online-room service on this platform).
//
// Threads: the thread that steps the screen (messages); the rest are
// plain calls.

#include <cstdint>

namespace pf::os {
class CFile;
}

inline constexpr int32_t kPlatformFileOk = 0;
inline constexpr int32_t kPlatformFileFailed = 52;
inline constexpr int32_t kPlatformMemoryOk = 0;
inline constexpr int32_t kPlatformMemoryFailed = -1;

// Shows `text` in the current screen's message window, waiting for a
// confirmation and closing by itself after two seconds; its close answers
// the process-wide SystemMessageAnswer as confirmed. Without a current
// screen the answer is given at once (closed and confirmed). Returns 0.
// The shell installs it as the engine's system-message opener.
int32_t OpenFrameSystemMessage(const char* text);

// Presents `count` black pictures on the main object.
bool PresentBlankFramesOnMain(int32_t count);

// "./RES/J%05d.bin" for `n` into `out`, bounded by `size` (260 at most is
// asked); false when it does not fit.
bool ResourceFilePath(int32_t n, char* out, uint32_t size);

// Memory: 0, or -1 with `*out` null when there is no room.
int32_t PlatformGlobalAlloc(uint32_t bytes, void** out);
int32_t PlatformGlobalFree(void* memory);  // 0
// Files by engine path: 0, or 52 on failure.
int32_t PlatformOpenFile(const char* path, pf::os::CFile** out);
int32_t PlatformCloseHandle(pf::os::CFile* file);  // 0 (nothing for null)
int32_t PlatformDeleteFile(const char* path);
// The low 32 bits of the size; 52 when it cannot be read or needs more.
int32_t PlatformGetFileSize(pf::os::CFile* file, uint32_t* size);

// The online lobby's role texts: 0 "owner", 1 "guest", 2 "host"; the empty
// text otherwise.
const char* GetOnlineRoomRoleText(int32_t role);
