#pragma once
// The full-body IK library's allocator: the solver's matrices and work
// buffers come from it once an owner registers one (the actors register
// their IK work area's main allocator); null means the system allocator.
// A matrix remembers the allocator of its first buffer, so registering
// another one later never frees a buffer into the wrong heap.

namespace hxgl {

class IMemoryAllocator;

void SetFbIkAllocator(IMemoryAllocator* allocator);
// Null when none is registered.
IMemoryAllocator* GetFbIkAllocator();

}  // namespace hxgl
