/*
 * Builds a shadow job's result as a single block, the object first and its arrays behind it, and
 * takes it down again. AllocationSize and Create both work from MakeLayout, so the size requested
 * and the pointers set always agree. Destroy ends the object and hands the block back to the
 * allocator it came from.
 */
#include "engine/core/threads/shadow_map_channel_result.h"

#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/work_channel_block.h"
#include "pf/os/sync.h"

namespace hxgl {

namespace {

// Byte offsets of the arrays inside the block. Sizes come from the element
// types, so the pointer arrays take 8 bytes a slot here.
struct Layout {
  uint64_t matrices;
  uint64_t counts;
  uint64_t offsets;
  uint64_t candidates;
  uint64_t casters;
  uint64_t params;
  uint64_t total;
};

Layout MakeLayout(uint32_t matrixCapacity, uint32_t objectCapacity) {
  Layout l{};
  // Widened to 64 bits so that large capacities cannot wrap before AllocationSize compares the
  // total with the 32-bit limit.
  const uint64_t objects = objectCapacity;
  l.matrices = RoundUp16(sizeof(CShadowMapChannelResult));
  l.counts = RoundUp16(l.matrices + (static_cast<uint64_t>(matrixCapacity) + objects) *
                                        sizeof(S_MATRIX44));
  l.offsets = RoundUp16(l.counts + kMaxShadowCascades * sizeof(int32_t));
  l.candidates = RoundUp16(l.offsets + kMaxShadowCascades * sizeof(int32_t));
  l.casters = RoundUp16(l.candidates + objects * sizeof(void*));
  // Each cascade has room for every object: 100 objects take 800 bytes of candidate slots and 4 *
  // 800 = 3200 bytes here.
  l.params = RoundUp16(l.casters + kMaxShadowCascades * objects * sizeof(void*));
  l.total = RoundUp16(l.params + sizeof(S_SHADOW_PARAM_AREA));
  return l;
}

}  // namespace

uint32_t CShadowMapChannelResult::AllocationSize(uint32_t matrixCapacity,
                                                 uint32_t objectCapacity) {
  const uint64_t total = MakeLayout(matrixCapacity, objectCapacity).total;
  // Zero cannot be a real size, since the object itself is counted, so it can stand for failure.
  return total > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(total);
}

CShadowMapChannelResult* CShadowMapChannelResult::Create(IMemoryAllocator* allocator,
                                                         uint32_t matrixCapacity,
                                                         uint32_t objectCapacity) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  const uint32_t size = AllocationSize(matrixCapacity, objectCapacity);
  if (size == 0) return nullptr;
  // The event is made before the block, so once the block exists no later step can fail and only
  // the event needs undoing.
  pf::os::CEvent* event = new (std::nothrow) pf::os::CEvent(false, false);
  if (event == nullptr) return nullptr;
  // The 16-byte base is what turns the rounded offsets into aligned addresses. The arrays get no
  // constructor calls and rely on this zeroing.
  void* block = allocator->AllocAlignedZeroed(size, 16, kWorkChannelTag);
  if (block == nullptr) {
    delete event;
    return nullptr;
  }
  const Layout l = MakeLayout(matrixCapacity, objectCapacity);
  uint8_t* base = static_cast<uint8_t*>(block);
  CShadowMapChannelResult* result = new (block) CShadowMapChannelResult();
  result->allocator_ = allocator;
  result->matrices_ = reinterpret_cast<S_MATRIX44*>(base + l.matrices);
  result->counts_ = reinterpret_cast<int32_t*>(base + l.counts);
  result->offsets_ = reinterpret_cast<int32_t*>(base + l.offsets);
  result->candidates_ = reinterpret_cast<void**>(base + l.candidates);
  result->casters_ = reinterpret_cast<void**>(base + l.casters);
  result->params_ = reinterpret_cast<S_SHADOW_PARAM_AREA*>(base + l.params);
  result->event_ = event;
  result->objectCapacity_ = objectCapacity;
  result->matrixCapacity_ = matrixCapacity;
  result->SetRefCount(1);
  return result;
}

CShadowMapChannelResult::~CShadowMapChannelResult() {
  delete event_;
  event_ = nullptr;
}

void CShadowMapChannelResult::Destroy() {
  // Copied out first, because the member must not be read once the destructor has run.
  IMemoryAllocator* allocator = allocator_;
  this->~CShadowMapChannelResult();
  allocator->Free(this);
}

}  // namespace hxgl
