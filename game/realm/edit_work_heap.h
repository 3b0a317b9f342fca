#pragma once
// The edit work table's heap: one binned heap of 684,832 bytes on the
// program heap, which the edit mode's work objects are taken from while
// the edit mode runs. The edit frame makes it when it is set up and gives
// it back when it is torn down.
//
// Main thread.

#include <cstdint>

namespace hxgl {
class CMemoryAllocator;
}

inline constexpr uint32_t kEditWorkHeapBytes = 684832;

// Makes the heap when absent; an existing heap is kept as it is. Null,
// nothing made, when the program heap has no room for it.
hxgl::CMemoryAllocator* CreateEditWorkHeap();
// The heap; null before CreateEditWorkHeap and after the release.
hxgl::CMemoryAllocator* GetEditWorkHeap();
// The heap's block back to the program heap and the pointer cleared; what
// was taken from it goes with it. Nothing without a heap.
void ReleaseEditWorkHeap();
