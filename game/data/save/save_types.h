#pragma once
// The twelve save types: where each is filed, how many payload bytes it
// carries and which stamp a payload of it must start with. The save manager,
// the payload serialisers and the shell's save-file layer all read this one
// table.

#include <cstdint>

inline constexpr int32_t kSaveTypeCount = 12;

// Stamps: the game-state root's version word ORed with 0xF0 for data of this
// program; the free-play, edit-trial and the later edit-officer types carry
// the stamp of the release that introduced them.
inline constexpr uint32_t kSaveStampCurrent = 0x140828F1u;
inline constexpr uint32_t kSaveStampExtended = 0x140904F0u;

// The legacy conversions report these byte counts on success.
inline constexpr uint32_t kLegacySystemSaveSize = 104830;
inline constexpr uint32_t kLegacyEditSaveSize = 20658;

struct SaveTypeInfo {
  const char* directory;  // below the save folder; empty for the legacy types
  uint32_t payloadSize;
  uint32_t requiredStamp;  // 0: no payload of its own (read by conversion)
};

// The row of a type 0..11, or null.
const SaveTypeInfo* GetSaveTypeInfo(int32_t type);

// The payload size of a type; a type outside 0..11 gives 196, the size of
// the edit-officer payloads.
uint32_t GetSaveSize(int32_t type);

// The largest payload of all types (the save manager sizes its arena by it).
uint32_t GetLargestSaveSize();
