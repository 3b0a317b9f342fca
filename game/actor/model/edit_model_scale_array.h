#pragma once
// The edit-mode body scale data: one program-heap object made once, on the
// first edit screen that needs it, and kept until shutdown. The designer
// data fills the entries; the common model module reads them for figures
// built from edit data.
//
// Made and read on the stepping thread.

#include <cstdint>

#include "engine/core/math/vector4.h"

// With the table pointer and its padding the object is 440,448 bytes, the
// block the program heap must have free.
inline constexpr int32_t kEditModelScaleEntries = 27527;
inline constexpr uint32_t kEditModelScaleArrayBytes = 440448;

class CEditModelScaleArray {
 public:
  CEditModelScaleArray() = default;
  virtual ~CEditModelScaleArray() = default;
  CEditModelScaleArray(const CEditModelScaleArray&) = delete;
  CEditModelScaleArray& operator=(const CEditModelScaleArray&) = delete;

  // One (sx, sy, sz, 1) per designer node; (1, 1, 1, 1) until filled.
  alignas(16) hxgl::S_VECTOR4 scales[kEditModelScaleEntries];
};

// Makes the singleton unless it exists. Without room on the program heap
// it stays absent and a later call tries again.
void CreateEditModelScaleArray();
// The singleton, or null.
CEditModelScaleArray* GetEditModelScaleArray();
// Shutdown: the singleton back to the program heap; nothing when absent.
void DestroyEditModelScaleArray();
