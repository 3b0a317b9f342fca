#pragma once
// hxgl::CShadowMapChannelResult: what one shadow job fills. The renderer
// writes the candidate objects and their world matrices before it submits
// the job and reads the caster lists only after the result's event has been
// signalled; between the two only the channel's worker touches it.
//
// One allocation holds the object and its arrays, each on a 16-byte
// boundary: the matrices (cascade matrices first, then one world matrix per
// candidate slot), four caster counts, four start offsets, the candidate
// slots, the caster list (four lists of up to C objects, one after another
// from each cascade's start offset) and the parameter area.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/core/threads/shadow_map_records.h"

namespace pf::os {
class CEvent;
}

namespace hxgl {

class IMemoryAllocator;

class CShadowMapChannelResult : public CSafeResource {
 public:
  // A result for `objectCapacity` candidate slots and `matrixCapacity`
  // cascade matrices, every array zeroed, with its event; one reference.
  // Null when memory or the event cannot be had or the sizes do not fit
  // 32 bits. A null allocator means the system allocator.
  static CShadowMapChannelResult* Create(IMemoryAllocator* allocator, uint32_t matrixCapacity,
                                         uint32_t objectCapacity);
  // Bytes Create takes for these capacities; 0 when they do not fit.
  static uint32_t AllocationSize(uint32_t matrixCapacity, uint32_t objectCapacity);

  // Closes the event and frees the block through its allocator.
  void Destroy() override;

  // All matrices: cascade matrices, then the candidates' world matrices.
  S_MATRIX44* GetMatrices() { return matrices_; }
  uint32_t GetMatrixCount() const { return matrixCapacity_ + objectCapacity_; }
  uint32_t GetMatrixCapacity() const { return matrixCapacity_; }
  uint32_t GetObjectCapacity() const { return objectCapacity_; }

  // Candidate slot j (null: empty); its world matrix is matrix
  // firstObjectMatrix + j of the job.
  void** GetCandidates() { return candidates_; }
  int32_t* GetCasterCounts() { return counts_; }
  int32_t* GetCasterOffsets() { return offsets_; }
  // 4 x C entries; cascade i's casters from offset i on.
  void** GetCasters() { return casters_; }
  S_SHADOW_PARAM_AREA* GetParamArea() { return params_; }
  // Auto reset; signalled once per job, whether it produced lists or not.
  pf::os::CEvent* GetEvent() const { return event_; }

 private:
  CShadowMapChannelResult() = default;
  ~CShadowMapChannelResult() override;

  IMemoryAllocator* allocator_ = nullptr;
  S_MATRIX44* matrices_ = nullptr;
  int32_t* counts_ = nullptr;
  int32_t* offsets_ = nullptr;
  void** candidates_ = nullptr;
  void** casters_ = nullptr;
  S_SHADOW_PARAM_AREA* params_ = nullptr;
  pf::os::CEvent* event_ = nullptr;
  uint32_t objectCapacity_ = 0;
  uint32_t matrixCapacity_ = 0;
};

}  // namespace hxgl
