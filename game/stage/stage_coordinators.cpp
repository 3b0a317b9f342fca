/*
 * Runs a depth-bucketed display list through its frame and draws the result in an opaque and a
 * translucent pass. BeginDisplayListFrame marks the scratch stack and opens the list,
 * DepthToBucket turns depths into bucket keys, and SortAndTrimDisplayList sorts the list and gives
 * the scratch words back. The derived coordinators differ here only in the entry draw function
 * they hand to DrawSets.
 */
#include "game/stage/stage_coordinators.h"

#include <cmath>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/model_draw.h"
#include "game/render/frame/prim_draw_run.h"

namespace {

constexpr uint32_t kFrameMarkWords = 3;

}  // namespace

bool CStageCoordinatorBase::InitList(uint32_t newEntryCapacity, hxgl::IMemoryAllocator* newAllocator,
                                     uint32_t newBucketCount, uint32_t newRecordCapacity) {
  const bool made = Init(newEntryCapacity, newAllocator, newBucketCount, newRecordCapacity);
  // The scale is the last bucket's index: 64 buckets give 63, so a full depth of 1.0 keys to
  // bucket 63 and not one past the end.
  bucketScale = made && newBucketCount > 0 ? static_cast<float>(newBucketCount - 1) : 0.0f;
  frameMark = -1;
  reservationCount = 0;
  return made;
}

void CStageCoordinatorBase::DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) {
  if (entries == nullptr) return;
  const PrimEntryDrawFn draw = EntryDraw();
  const uint32_t opaque = OpaqueWindow();
  if (opaque > 0) {
    if (device != nullptr) {
      device->SetAlphaTestCached(false);
      device->SetAlphaBlendEnable(0, false);
      device->SetZEnable(true);
    }
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = 0;
    DrawRun(scene, entries + opaqueFirst, opaque, &drawState, draw);
  }
  const uint32_t translucent = TranslucentWindow();
  if (translucent > 0) {
    if (device != nullptr) {
      device->SetAlphaTestCached(true);
      device->SetAlphaBlendEnable(0, true);
      device->SetAlphaFunc(kStageTranslucentAlphaFunc, kStageTranslucentAlphaRef);
    }
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = 1;
    // Translucent entries are stored after the whole opaque block, so opaqueTotal 100 and
    // translucentFirst 5 start this run at entry 105.
    DrawRun(scene, entries + opaqueTotal + translucentFirst, translucent, &drawState, draw);
  }
}

PrimEntryDrawFn CStageObjectCoordinator::EntryDraw() const { return &DrawStagePrimEntry; }

PrimEntryDrawFn CStageClothCoordinator::EntryDraw() const { return &DrawStageClothPrimEntry; }

void SetCoordinatorDepthFactor(CStageCoordinatorBase* coordinator, float x) {
  if (coordinator == nullptr) return;
  // Stored as a reciprocal so that keying a depth only multiplies; an x near zero falls back to 1
  // instead of dividing by it.
  coordinator->depthFactor = std::fabs(x) <= kStageDepthFactorEpsilon ? 1.0f : 1.0f / x;
}

float DepthToBucket(const CStageCoordinatorBase* list, float depth) {
  if (list == nullptr) return 0.0f;
  if (!std::isfinite(depth)) return list->bucketScale;
  float t = depth * list->depthFactor;
  // A product that overflows or is not a number keys as the farthest or
  // nearest bucket, never outside them.
  if (std::isnan(t)) t = 0.0f;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  // With x 200 and 64 buckets, depth 100 gives 0.5 * 63 = 31.5.
  return t * list->bucketScale;
}

bool ReserveCoordinatorSlot(CStageCoordinatorBase* coordinator) {
  // The count stops at limit - 1, so a limit of 8 grants seven slots until the next frame begins.
  if (coordinator == nullptr || coordinator->reservationLimit == 0 ||
      coordinator->reservationCount >= coordinator->reservationLimit - 1) {
    return false;
  }
  ++coordinator->reservationCount;
  return true;
}

bool BeginDisplayListFrame(CStageCoordinatorBase* list, DrawScratchStack* stack) {
  if (list == nullptr) return false;
  list->reservationCount = 0;
  // A list left open by a frame that never closed starts empty again: its
  // buckets would still lead to that frame's nodes, in scratch words the
  // new frame hands out again, and their owners' chains to its records.
  list->Abandon();
  list->frameMark = -1;
  if (stack == nullptr || !list->HasBlock()) return false;
  // Taken before the mark words, so popping to it frees those as well as everything the frame took
  // later.
  const uint32_t mark = stack->used;
  if (stack->Take(kFrameMarkWords) == nullptr) return false;
  list->frameMark = mark;
  list->Reset(stack);
  return true;
}

void SortAndTrimDisplayList(CStageCoordinatorBase* list) {
  if (list == nullptr) return;
  DrawScratchStack* stack = list->scratch;
  DepthBucketSortDisplayList(list);
  // Popped only after the sort, which still needs the nodes held in those words; a frameMark of -1
  // means nothing was taken.
  if (stack != nullptr && list->frameMark >= 0) stack->PopTo(static_cast<uint32_t>(list->frameMark));
  list->frameMark = -1;
}

void ReleaseCoordinatorBuffers(CStageCoordinatorBase* coordinator) {
  if (coordinator == nullptr) return;
  DrawScratchStack* stack = coordinator->scratch;
  // An open list's nodes and owner records go before their words do.
  coordinator->Abandon();
  if (stack != nullptr && coordinator->frameMark >= 0) stack->PopTo(static_cast<uint32_t>(coordinator->frameMark));
  coordinator->frameMark = -1;
  coordinator->scratch = nullptr;
  coordinator->Release();
}
