#include "game/stage/stage_model_set.h"

#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

namespace {

// The current screen's flag: it shows models without a stage.
constexpr uint32_t kScreenPreview = 0x40;
// Game-mode flag word A: the banner battle, whose single banner model is
// the list's first record.
constexpr uint32_t kGameModeBanner = 0x1000;

bool IsPreviewScreen() { return GetRenderFrameServices().currentScreenFlag(kScreenPreview); }

bool WantsSwappableModels() {
  return IsBattleStage() || IsPreviewScreen() || (GetStageServices().gameModeFlags() & kGameModeBanner) != 0;
}

// The stage lock for a walk over the records; null (the global resource
// lock) without a queue.
hxgl::CDX9CriticalSection* StageLockOrNull() {
  return GetStageJobQueue() != nullptr ? GetStageJobQueue()->lock : nullptr;
}

}  // namespace

SwappableModelRecord* CreateSwappableModels(int32_t count, hxgl::IMemoryAllocator* allocator) {
  if (allocator == nullptr || count <= 0) return nullptr;
  void* memory =
      allocator->AllocAligned(static_cast<uint32_t>(sizeof(SwappableModelRecord)) * static_cast<uint32_t>(count), 16,
                              kGameWorkTag);
  if (memory == nullptr) return nullptr;
  auto* records = static_cast<SwappableModelRecord*>(memory);
  for (int32_t i = 0; i < count; ++i) new (&records[i]) SwappableModelRecord();
  return records;
}

void DestroySwappableModels(SwappableModelRecord* records, hxgl::IMemoryAllocator* allocator) {
  if (records != nullptr && allocator != nullptr) allocator->Free(records);
}

bool PrepareStageModelSet(StageModelSet* set) {
  if (set == nullptr) return false;
  ReleaseStageModelSet(set);
  void* arena = TakeArenaOnProgramHeap(&set->heap, kStageModelHeapBytes);
  if (arena == nullptr) return false;
  set->arena = arena;
  if (!WantsSwappableModels()) return true;
  void* memory = set->heap.AllocAligned(static_cast<uint32_t>(sizeof(SwappableModelList)), 16, kGameWorkTag);
  if (memory != nullptr) set->swappable = new (memory) SwappableModelList();
  SwappableModelRecord* records = CreateSwappableModels(kSwappableModelCount, &set->heap);
  if (set->swappable == nullptr || records == nullptr) {
    DestroySwappableModels(records, &set->heap);
    ReleaseStageModelSet(set);
    return false;
  }
  set->swappable->records = records;
  set->swappable->count = kSwappableModelCount;
  return true;
}

void ReleaseSwappableModels(StageModelSet* set) {
  if (set == nullptr || set->swappable == nullptr) return;
  // The records' dynamic models go here (the first record's alone on a
  // preview screen or in a banner battle) once the records have them.
  DestroySwappableModels(set->swappable->records, &set->heap);
  set->swappable->~SwappableModelList();
  set->heap.Free(set->swappable);
  set->swappable = nullptr;
}

void ReleaseStageModelSet(StageModelSet* set) {
  if (set == nullptr || set->arena == nullptr) return;
  ReleaseSwappableModels(set);
  set->heap.Detach();
  GetProgramHeap().heap.Free(set->arena);
  set->arena = nullptr;
}

bool QueueSwappableReload(SwappableModelList* list, int32_t entry) {
  if (list == nullptr || list->records == nullptr || entry < 0 || entry >= list->count) return false;
  SwappableModelRecord& record = list->records[entry];
  record.previous = record.target;
  record.target = -1;
  record.flags = kSwappableQueued;
  record.jobHandle = QueueStageJob(kStageJobSwappableReload, record.previous);
  return record.jobHandle != kStageJobNone;
}

bool RefreshStageObjectOwners(StageModelSet* set) {
  LockOrGlobalScope hold(StageLockOrNull());
  if (set == nullptr || set->swappable == nullptr || set->swappable->records == nullptr) return true;
  if (!IsBattleStage() && !IsPreviewScreen()) return true;
  const uint32_t now = GetStageServices().screenFrameCount();
  SwappableModelList* list = set->swappable;
  for (int32_t i = 0; i < list->count; ++i) {
    const SwappableModelRecord& record = list->records[i];
    if ((record.flags & kSwappableRequest) == 0) continue;
    if (IsStageJobPending(record.jobHandle)) continue;
    if (!IsFrameStampOld(record.frameStamp, now)) continue;
    (void)QueueSwappableReload(list, i);
  }
  return true;
}
