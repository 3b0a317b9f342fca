#pragma once
// The stage's scene coordinators: the depth-sorted display lists its model
// objects (CStageObjectCoordinator) and cloth objects
// (CStageClothCoordinator) are drawn through. The list block, the node
// collection and the depth bucket sort are the render queue's
// (CSceneCoordinatorTemplate and DepthBucketSortDisplayList in
// game/render/frame/display_list.h); this adds what the stage's lists keep
// beyond them (depth factor, bucket scale, reservations, the frame mark in
// the scratch stack) and their draw: first the opaque range, then the
// translucent one.
//
// Filled and sorted on the stepping thread; DrawSets runs on the drawing
// thread over a sorted list.

#include <cstdint>

#include "engine/scene/scene.h"
#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
}

// Alpha function and reference of the translucent range.
inline constexpr uint32_t kStageTranslucentAlphaFunc = 4;
inline constexpr uint32_t kStageTranslucentAlphaRef = 100;
// A depth factor this small is taken as 1.
inline constexpr float kStageDepthFactorEpsilon = 0.0000119f;

class CStageCoordinatorBase : public CSceneCoordinatorTemplate, public hxgl::ISceneCoordinator {
 public:
  // The destructor frees the buffer through its allocator
  // (CSceneCoordinatorTemplate::Release).
  ~CStageCoordinatorBase() override = default;

  // Draws the sorted list: the opaque range (alpha test and blending off,
  // depth test on) with pass 0, then the translucent range (alpha test and
  // blending on, alpha greater than 100) with pass 1; an empty range sets
  // no state.
  void DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) override;

  // Init, then the bucket scale of the buckets made (count - 1).
  bool InitList(uint32_t newEntryCapacity, hxgl::IMemoryAllocator* newAllocator, uint32_t newBucketCount,
                uint32_t newRecordCapacity);

  float bucketScale = 0.0f;
  float depthFactor = 1.0f;
  uint32_t reservationLimit = 0;
  uint32_t reservationCount = 0;
  // Where the frame's words in the scratch stack begin (its `used` when
  // BeginDisplayListFrame took the mark); -1: no frame open.
  int64_t frameMark = -1;

 protected:
  CStageCoordinatorBase() = default;
  // The kind's per-entry draw (prim_draw_run.h).
  virtual PrimEntryDrawFn EntryDraw() const = 0;
};

class CStageObjectCoordinator final : public CStageCoordinatorBase {
 public:
  CStageObjectCoordinator() { depthFactor = 1.0f; }

 protected:
  PrimEntryDrawFn EntryDraw() const override;
};

class CStageClothCoordinator final : public CStageCoordinatorBase {
 public:
  CStageClothCoordinator() { depthFactor = 0.0f; }

 protected:
  PrimEntryDrawFn EntryDraw() const override;
};

// 1 / x, or 1 when |x| <= 0.0000119.
void SetCoordinatorDepthFactor(CStageCoordinatorBase* coordinator, float x);
// The bucket a depth keys to before truncation: the bucket scale for a
// depth that is not finite, else clamp(depth x depth factor, 0, 1) x the
// bucket scale.
float DepthToBucket(const CStageCoordinatorBase* list, float depth);
// One more reservation while the count is below the limit - 1.
bool ReserveCoordinatorSlot(CStageCoordinatorBase* coordinator);
// Clears the reservations, takes the frame mark (three words) from the
// scratch stack and opens the list on the stack. False, with the list left
// closed, when the stack has no room for the mark or the list has no block.
bool BeginDisplayListFrame(CStageCoordinatorBase* list, DrawScratchStack* stack);
// Sorts the list (DepthBucketSortDisplayList), then gives the stack back
// every word handed out since the frame mark.
void SortAndTrimDisplayList(CStageCoordinatorBase* list);
// Gives the scratch stack's words of the open frame back and frees the
// list's buffer.
void ReleaseCoordinatorBuffers(CStageCoordinatorBase* coordinator);
