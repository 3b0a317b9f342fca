/*
 * Owns the single scale array behind an atomic pointer, which is null before creation and after
 * destruction.
 */
#include "game/actor/model/edit_model_scale_array.h"

#include <atomic>

#include "engine/core/memory/program_heap.h"

// 27,527 entries x 16 bytes + 16 for the table pointer and padding = 440,448.
static_assert(sizeof(CEditModelScaleArray) == kEditModelScaleArrayBytes);

namespace {

std::atomic<CEditModelScaleArray*> g_editScales{nullptr};

}  // namespace

void CreateEditModelScaleArray() {
  if (g_editScales.load(std::memory_order_acquire) != nullptr) return;
  CEditModelScaleArray* array = NewOnProgramHeap<CEditModelScaleArray>();
  if (array == nullptr) return;
  for (hxgl::S_VECTOR4& scale : array->scales) scale = {1.0f, 1.0f, 1.0f, 1.0f};
  // Published only after the fill, so a reader never gets entries that are not yet set.
  g_editScales.store(array, std::memory_order_release);
}

CEditModelScaleArray* GetEditModelScaleArray() { return g_editScales.load(std::memory_order_acquire); }

void DestroyEditModelScaleArray() {
  DeleteOnProgramHeap(g_editScales.exchange(nullptr, std::memory_order_acq_rel));
}
