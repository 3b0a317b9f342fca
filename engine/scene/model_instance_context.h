#pragma once
// hxgl::CModelInstanceContext: the per-frame instance streams of an
// instanced model (a model data after SetupInstancing). Three frames of up
// to four dynamic streams follow the render queue's three frame buffers;
// the game's instanced renderer fills the write frame with one 3 x 4
// matrix per instance between SetInstanceWriter(callback) and
// SetInstanceWriter(null).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class CModelObject;
class IMemoryAllocator;

// One item of an instanced draw: its group is kind x 8 + index, and the
// table holds 16 counts then 16 first instances.
struct S_INSTANCE_ITEM {
  uint8_t kind;
  uint8_t index;
  uint16_t* table;
  const S_MATRIX44* matrix;
};

// 16 instance group counts, their first instances and the shared counter.
struct S_INSTANCE_RANGES {
  uint16_t counts[16];
  uint16_t first[16];
  uint16_t* counter;
};

using InstanceWriterFn = bool (*)(CModelObject* owner, const S_INSTANCE_ITEM* item);

// An owner registered with a context; unlinked by RemoveUser.
struct S_INSTANCE_USER {
  const void* owner;
  S_INSTANCE_USER* next;
};

inline constexpr uint32_t kInstanceFrames = 3;
inline constexpr uint32_t kInstanceMatrixBytes = 48;

class CModelInstanceContext : public CResource {
 public:
  // Null when the model has no index buffer (or its first has no stream),
  // or on any allocation or stream failure, with nothing left behind.
  static CModelInstanceContext* Create(IMemoryAllocator* allocator, const CModelData* model);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Installing a writer resets the written count and maps the write
  // frame's streams; removing it unmaps them; a writer replaces a writer.
  void SetInstanceWriter(InstanceWriterFn writer);
  void AddUser(S_INSTANCE_USER* user);
  void RemoveUser(const void* owner);

  CDX9VertexStream* Stream(uint32_t frame, uint32_t i) const {
    return frame < kInstanceFrames && i < kModelMaxInstanceStreams ? streams[frame][i] : nullptr;
  }

  IMemoryAllocator* allocator = nullptr;
  CDX9VertexStream* streams[kInstanceFrames][kModelMaxInstanceStreams] = {};
  uint16_t zero = 0;
  uint16_t maxInstances = 0;
  uint8_t slots[kModelMaxInstanceStreams] = {};
  uint8_t streamCount = 0;
  uint8_t writeFrame = 0;
  uint8_t drawFrame = 0;
  uint8_t zero2 = 0;
  uint16_t written = 0;
  S_INSTANCE_USER* users = nullptr;
  InstanceWriterFn writer = nullptr;
  uint8_t* mapped = nullptr;  // the write frame's first stream while writing

 private:
  CModelInstanceContext() = default;
  ~CModelInstanceContext() override;
};

// The standard writer: the item's matrix, transposed, first 12 floats, at
// instance (first + count) of its group in the owner's mapped stream; the
// count then grows. True when the group's count was 0. Groups past 15 and
// slots at or past the maximum are dropped (false).
bool WriteInstanceMatrix(CModelObject* owner, const S_INSTANCE_ITEM* item);

// first[0] = *counter, first[i] = first[i - 1] + counts[i - 1]; the counter
// then grows by the sum of the counts.
void AssignInstanceRanges(S_INSTANCE_RANGES* ranges);

}  // namespace hxgl
