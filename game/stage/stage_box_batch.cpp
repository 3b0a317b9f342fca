/*
 * Adds a box to a batch only after both the object array and the matrix table are known to have
 * room.
 */
#include "game/stage/stage_box_batch.h"

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"

bool BoxBatchAppend(const hxgl::S_BOX_BOUNDS* box, StageBoxBatch* batch, const void* object) {
  if (box == nullptr || batch == nullptr || batch->matrices == nullptr || batch->objects == nullptr) return false;
  const int32_t n = batch->count;
  if (n < 0 || n >= batch->capacity || batch->firstSlot < 0) return false;
  // Summed in 64 bits, since firstSlot + n could overflow int32_t.
  const int64_t slot = static_cast<int64_t>(batch->firstSlot) + n;
  if (slot >= batch->slotCount) return false;
  hxgl::BoxToMatrix(&batch->matrices[slot], box);
  batch->objects[n] = object;
  batch->count = n + 1;
  return true;
}
