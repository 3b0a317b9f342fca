#pragma once
// Where a character resource lives in the archive, and the temporary
// buffer one file is read into.
//
// File ids are computed from the resource id, no table: pair files (a
// container of a model and a texture file) from the pair index, motion
// files from the motion id, and three kinds of texture files.

#include <cstdint>

// Pair index 0..42,489 (any other value is mapped as the last range).
int32_t GetPairFileId(int32_t pair);
int32_t GetMotionFileId(int32_t motion);
// Part textures of the 14-part set.
int32_t GetTextureFileId(int32_t texture);
// Part textures of the 5-part set.
int32_t GetPartTextureFileId(int32_t texture);
// Textures of the Human manager: one shared file but for 6,819..6,821.
int32_t GetHumanTextureFileId(int32_t texture);

// A file buffer: taken from the engine's work allocator when it has room,
// else 16-byte aligned from the program heap; freed where it was taken.
struct RscFileBuffer {
  enum Kind : int32_t { kNone = -1, kProgramHeap = 0, kEngine = 1 };
  int32_t kind = kNone;
  void* data = nullptr;
};

// `size` bytes into `buffer`; null (buffer untouched) for size 0 or when
// neither allocator has room.
void* AllocRscFileBuffer(RscFileBuffer* buffer, uint32_t size);
// Gives the memory back where it came from; nothing for an empty buffer.
void FreeRscFileBuffer(RscFileBuffer* buffer);
