#pragma once
// hxgl::ClothServices: what the model-object channel asks of the cloth
// code, as a table of function pointers the cloth library hands the
// channel when it is created (tests hand doubles). The channel sees the
// cloth work channel only as an opaque reference.

#include <cstdint>

namespace hxgl {

class CSafeResource;
struct ModelObjectItemHeader;

struct ClothServices {
  // Queues one step of a cloth set on `clothChannel`: counts it on
  // *pendingCounter (the worker counts it off when done), steps the set
  // with the item's 16-bit index as its variation and `timeStep`, then
  // rebuilds the palette of `skinningRecord` when it is set. False, with
  // nothing counted, when the job cannot be queued.
  bool (*submit)(CSafeResource* clothChannel, int32_t* pendingCounter, void* clothSet, float timeStep,
                 const ModelObjectItemHeader* binding, void* skinningRecord);
  // Marks every cloth object of a set for a reset.
  void (*requestReset)(void* clothSet);
};

// A model-object channel without a table (or without an entry) starts no
// cloth step and no reset.

}  // namespace hxgl
