/*
 * Takes pointer-array storage from the program heap and gives it back to that heap.
 */
#include "engine/core/pointer_array.h"

#include "engine/core/memory/program_heap.h"

void* AllocPointerArrayStorage(uint32_t count, uint32_t slotBytes) {
  return GetProgramHeap().heap.AllocArray(count, slotBytes);
}

void FreePointerArrayStorage(void* storage) { GetProgramHeap().heap.Free(storage); }
