/*
 * Keeps the heap in a function-local static, whose first construction is thread-safe.
 */
#include "engine/core/memory/program_heap.h"

ProgramHeap& GetProgramHeap() {
  static ProgramHeap programHeap;
  return programHeap;
}
