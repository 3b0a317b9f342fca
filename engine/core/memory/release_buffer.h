#pragma once
// The current engine allocator and the free helpers that use it.
//
// The actor subsystem points the current engine allocator at its own heap
// while it sets up; with none set, the system allocator is used.

namespace hxgl {

class IMemoryAllocator;

void SetCurrentAllocator(IMemoryAllocator* allocator);
IMemoryAllocator* GetCurrentAllocator();

// Frees *pointer through the current engine allocator (else the system
// allocator) when it is set. The pointer itself is left as it is.
void ReleaseBufferPtr(void** pointer);
// The same for a record whose first word is the pointer.
void ReleaseBufferField(void* record);

}  // namespace hxgl
