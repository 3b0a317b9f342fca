/*
 * Keeps one heap behind a single pointer: the holder and its arena both come from the program
 * heap, and the pointer is set only once both exist, so a failed creation leaves the getter
 * returning null.
 */
#include "game/realm/edit_work_heap.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"

namespace {

struct EditWorkHeap {
  hxgl::CMemoryAllocator allocator;
  void* arena = nullptr;
};

EditWorkHeap* g_heap = nullptr;

}  // namespace

hxgl::CMemoryAllocator* CreateEditWorkHeap() {
  if (g_heap != nullptr) return &g_heap->allocator;
  EditWorkHeap* heap = NewOnProgramHeap<EditWorkHeap>();
  if (heap == nullptr) return nullptr;
  heap->arena = TakeArenaOnProgramHeap(&heap->allocator, kEditWorkHeapBytes);
  if (heap->arena == nullptr) {
    DeleteOnProgramHeap(heap);
    return nullptr;
  }
  g_heap = heap;
  return &g_heap->allocator;
}

hxgl::CMemoryAllocator* GetEditWorkHeap() { return g_heap != nullptr ? &g_heap->allocator : nullptr; }

void ReleaseEditWorkHeap() {
  if (g_heap == nullptr) return;
  g_heap->allocator.Detach();
  // The arena goes back before the holder, since its address is read from there.
  GetProgramHeap().heap.Free(g_heap->arena);
  DeleteOnProgramHeap(g_heap);
  g_heap = nullptr;
}
