#include "game/stage/stage_draw_lists.h"

#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/stage/stage_object_set.h"

namespace {

void CloseFrom(StageObjectDrawLists* lists, int32_t last) {
  for (int32_t i = last; i >= 0; --i) {
    CSceneCoordinatorTemplate& c = lists->coordinators[i];
    if (!c.IsOpen()) continue;
    DepthBucketSortDisplayList(&c);
    lists->scratch.PopTo(lists->openMarks[i]);
  }
}

}  // namespace

bool InitStageObjectDrawLists(StageObjectDrawLists* lists, hxgl::IMemoryAllocator* allocator,
                              uint32_t entryCapacity, uint32_t recordCapacity, uint32_t scratchWords,
                              const StageObjectSubmitOps& ops) {
  if (lists == nullptr || allocator == nullptr) return false;
  ReleaseStageObjectDrawLists(lists);
  lists->allocator = allocator;
  lists->ops = ops;
  for (CSceneCoordinatorTemplate& c : lists->coordinators) {
    if (!c.Init(entryCapacity, allocator, 1, recordCapacity)) {
      ReleaseStageObjectDrawLists(lists);
      return false;
    }
  }
  if (scratchWords != 0) {
    lists->scratch.base = static_cast<uint32_t*>(
        allocator->AllocAligned(scratchWords * 4u, 16, MakeAllocTag(ALLOC_KIND_DISPLAY_LIST)));
    if (lists->scratch.base == nullptr) {
      ReleaseStageObjectDrawLists(lists);
      return false;
    }
  }
  lists->scratch.capacity = scratchWords;
  lists->scratch.used = 0;
  return true;
}

bool CreateStageObjectSetLists(StageObjectSet* set, uint32_t entryCapacity, uint32_t recordCapacity,
                               uint32_t scratchWords, const StageObjectSubmitOps& ops) {
  if (set == nullptr || set->allocator == nullptr) return false;
  if (set->drawLists != nullptr) return true;
  void* memory = set->allocator->AllocAligned(static_cast<uint32_t>(sizeof(StageObjectDrawLists)), 16,
                                              MakeAllocTag(ALLOC_KIND_DISPLAY_LIST));
  if (memory == nullptr) return false;
  auto* lists = new (memory) StageObjectDrawLists;
  if (!InitStageObjectDrawLists(lists, set->allocator, entryCapacity, recordCapacity, scratchWords, ops)) {
    lists->~StageObjectDrawLists();
    set->allocator->Free(memory);
    return false;
  }
  lists->ownsRecord = 1;
  set->drawLists = lists;
  return true;
}

void ReleaseStageObjectDrawLists(StageObjectDrawLists* lists) {
  if (lists == nullptr) return;
  for (CSceneCoordinatorTemplate& c : lists->coordinators) {
    c.Release();
    c.state = kCoordinatorClosed;
  }
  if (lists->scratch.base != nullptr && lists->allocator != nullptr) lists->allocator->Free(lists->scratch.base);
  lists->scratch = DrawScratchStack{};
}

bool OpenStageObjectDrawLists(StageObjectDrawLists* lists) {
  if (lists == nullptr) return false;
  for (int32_t i = 0; i < kStageDrawCoordinators; ++i) {
    CSceneCoordinatorTemplate& c = lists->coordinators[i];
    if (!c.HasBlock()) {
      // Left open, the lists would keep their nodes' words for good.
      CloseFrom(lists, i - 1);
      return false;
    }
    lists->openMarks[i] = lists->scratch.used;
    c.Reset(&lists->scratch);
  }
  return true;
}

void CloseStageObjectDrawLists(StageObjectDrawLists* lists) {
  if (lists != nullptr) CloseFrom(lists, kStageDrawCoordinators - 1);
}

bool SubmitStageObjectSet(int32_t view, StageObjectSet* set, StageModelSet* models) {
  if (set == nullptr || set->drawLists == nullptr) return false;
  StageObjectDrawLists* lists = set->drawLists;
  lists->farDistance = GetStageDrawBias();
  lists->counters[0] = lists->counters[1] = 0;
  const StageObjectSubmitOps& ops = lists->ops;
  if (ops.beginModelFrame != nullptr && !ops.beginModelFrame(models)) return false;
  if (!OpenStageObjectDrawLists(lists)) {
    // The model frame begun above is ended all the same.
    if (ops.endModelFrame != nullptr) ops.endModelFrame(models);
    return false;
  }
  if (ops.submitObject != nullptr && set->groups != nullptr) {
    for (int32_t i = 0; i < set->groupCount; ++i) {
      ops.submitObject(lists, &set->groups[i], view, lists->farDistance, lists->flags);
    }
  }
  CloseStageObjectDrawLists(lists);
  if (ops.endModelFrame != nullptr) ops.endModelFrame(models);
  return true;
}

void ReleaseStageObjectSetLists(StageObjectSet* set) {
  if (set == nullptr || set->drawLists == nullptr) return;
  StageObjectDrawLists* lists = set->drawLists;
  set->drawLists = nullptr;
  ReleaseStageObjectDrawLists(lists);
  if (lists->ownsRecord != 0 && lists->allocator != nullptr) {
    hxgl::IMemoryAllocator* allocator = lists->allocator;
    lists->~StageObjectDrawLists();
    allocator->Free(lists);
  }
}
