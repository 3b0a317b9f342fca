#pragma once
// StageBoxBatch: stage objects drawn as boxes in one batch. Each appended
// box becomes the matrix that maps the unit cube [-1, 1]^3 onto it, in the
// batch's matrix slots from its first slot on, beside the object it
// stands for.

#include <cstdint>

namespace hxgl {
struct S_BOX_BOUNDS;
struct S_MATRIX44;
}  // namespace hxgl

struct StageBoxBatch {
  hxgl::S_MATRIX44* matrices = nullptr;  // slot table of `slotCount` matrices
  int32_t slotCount = 0;
  int32_t firstSlot = 0;
  const void** objects = nullptr;  // `capacity` entries
  int32_t capacity = 0;
  int32_t count = 0;
};

// Writes the box's matrix into slot firstSlot + count, stores the object
// at index count and counts it. False, with the batch unchanged, for a
// null box or batch, or when the object array or the slot table is full.
bool BoxBatchAppend(const hxgl::S_BOX_BOUNDS* box, StageBoxBatch* batch, const void* object);
