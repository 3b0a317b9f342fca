/*
 * Builds, opens, closes, hands over and frees the per-view lists a stage object set is drawn
 * through. CreateStageObjectDrawLists sizes the storage from the set's numbers and hangs it on the
 * set; a view's frame then runs open, submission of parts, close and SubmitStageDisplayLists. The
 * lists of both views share one scratch stack, so what opens last has to close first. Opening view
 * 0 also restarts the counters of the whole frame, so it has to come before view 1.
 */
#include "game/stage/stage_draw_lists.h"

#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_services.h"

namespace {

constexpr uint32_t kListBuckets = 1024;
constexpr uint32_t kEntriesPerReservation = 8;
constexpr uint32_t kFrameMarkWords = 3;
// Which of the set's list sizes each list reserves.
constexpr int32_t kNearSize = 0;
constexpr int32_t kFarSize = 1;
constexpr int32_t kInstancedSize = 2;
constexpr int32_t kClothSize = 3;

bool ValidView(int32_t view) { return view >= 0 && view < kStageDrawViews; }

// A negative size counts as 0; cast directly, it would become a huge unsigned reservation.
uint32_t SizeOf(const StageObjectSet* set, int32_t i) {
  return set->listSizes[i] > 0 ? static_cast<uint32_t>(set->listSizes[i]) : 0u;
}

// The list reserves `limit` nodes: one more than the reservation count
// reaches, as the reservation stops at limit - 1.
bool InitCoordinator(CStageCoordinatorBase* list, uint32_t limit, hxgl::IMemoryAllocator* allocator) {
  list->reservationLimit = limit;
  // A limit of 0 succeeds without making a buffer. A limit of 100 asks for 800 entries, 100
  // records and 1,024 buckets.
  return limit == 0 || list->InitList(limit * kEntriesPerReservation, allocator, kListBuckets, limit);
}

// In reverse order of opening: each gives back the words taken since it
// opened. Lists that did not open are passed by.
void CloseLists(StageObjectDrawLists* lists, int32_t view) {
  SortAndTrimDisplayList(&lists->cloth[view]);
  for (int32_t k = kStageObjectLists - 1; k >= 0; --k) SortAndTrimDisplayList(&lists->lists[view][k]);
}

// Stops at the first list that fails and leaves the earlier ones open, so after a false the caller
// has to run CloseLists.
bool OpenLists(StageObjectDrawLists* lists, int32_t view) {
  for (CStageObjectCoordinator& list : lists->lists[view]) {
    if (!BeginDisplayListFrame(&list, lists->scratch)) return false;
  }
  return BeginDisplayListFrame(&lists->cloth[view], lists->scratch);
}

}  // namespace

bool CreateStageObjectDrawLists(StageObjectSet* set) {
  if (set == nullptr) return false;
  ReleaseStageObjectSetLists(set);
  hxgl::IMemoryAllocator* allocator = set->allocator;
  if (allocator == nullptr) return false;
  void* block = allocator->AllocAligned(sizeof(StageObjectDrawLists), 16, kGameWorkTag);
  if (block == nullptr) return false;
  auto* lists = new (block) StageObjectDrawLists();
  // Attached to the set before the rest is made: the depth factors below and the release on
  // failure both reach the lists through this pointer.
  set->drawLists = lists;
  SetStageObjectDrawListDepths(set);
  uint32_t nodes = 0;
  bool made = true;
  for (int32_t v = 0; v < kStageDrawViews && made; ++v) {
    const uint32_t limits[kStageObjectLists] = {SizeOf(set, kNearSize), SizeOf(set, kFarSize),
                                                SizeOf(set, kInstancedSize)};
    for (int32_t k = 0; k < kStageObjectLists && made; ++k) {
      made = InitCoordinator(&lists->lists[v][k], limits[k], allocator);
      nodes += limits[k];
    }
    if (made) made = InitCoordinator(&lists->cloth[v], SizeOf(set, kClothSize), allocator);
    // Nodes are summed over both views, as they share the one stack: sizes 100, 50, 20 and 30 make
    // 200 a view and 400 in all.
    nodes += SizeOf(set, kClothSize);
  }
  // The larger of the two, so that an index below either bound has a link.
  const int32_t groups = set->groupCapacity > set->groupCount ? set->groupCapacity : set->groupCount;
  const uint32_t entries = set->entryCount > 0 ? static_cast<uint32_t>(set->entryCount) : 0u;
  for (int32_t v = 0; v < kStageDrawViews && made; ++v) {
    if (groups > 0) {
      // The links are left unfilled; the chain still reads as empty because its head starts at -1.
      lists->visible[v].next = static_cast<int32_t*>(
          allocator->AllocAligned(static_cast<uint32_t>(groups) * sizeof(int32_t), 16, kGameWorkTag));
      made = lists->visible[v].next != nullptr;
      lists->visible[v].capacity = made ? groups : 0;
    }
    if (made && entries > 0) {
      lists->submitted[v] = static_cast<StageObjectEntry**>(
          allocator->AllocAligned(entries * sizeof(StageObjectEntry*), 16, kGameWorkTag));
      made = lists->submitted[v] != nullptr;
    }
  }
  // One capacity serves both views, since their arrays have the same length.
  lists->submittedCapacity = made ? entries : 0;
  if (made) {
    // Room for every node the reservations allow, each aligned, and the
    // frame marks of the eight lists.
    const uint32_t nodeWords = (sizeof(PrimSetNode) + alignof(PrimSetNode) + 3) / 4;
    // The node size is rounded up to whole words with room for alignment: a node of 20 bytes
    // aligned to 4 would take (20 + 4 + 3) / 4 = 6 words. The marks add 2 x 4 x 3 = 24 words.
    const uint32_t words = nodes * nodeWords + kStageDrawViews * (kStageObjectLists + 1) * kFrameMarkWords;
    // Header and words share one block, with the words directly behind the header, so a single
    // Free returns both.
    void* stackBlock = allocator->AllocAligned(sizeof(DrawScratchStack) + words * 4, 16, kGameWorkTag);
    made = stackBlock != nullptr;
    if (made) {
      lists->scratch = new (stackBlock) DrawScratchStack();
      lists->scratch->base = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(stackBlock) + sizeof(DrawScratchStack));
      lists->scratch->capacity = words;
    }
  }
  // Works on a half-built record: pointers not reached yet are still null and are passed over.
  if (!made) ReleaseStageObjectSetLists(set);
  return made;
}

void SetStageObjectDrawListDepths(StageObjectSet* set) {
  StageObjectDrawLists* lists = set != nullptr ? set->drawLists : nullptr;
  if (lists == nullptr) return;
  for (int32_t v = 0; v < kStageDrawViews; ++v) {
    for (CStageObjectCoordinator& list : lists->lists[v]) {
      // The factor is 1 / distance, so the distance itself maps to the last bucket. With a
      // distance of 2,000, a depth of 500 gives 0.25 x 1,023 = 255.75, which is bucket 255;
      // anything farther than 2,000 is clamped to bucket 1,023.
      SetCoordinatorDepthFactor(&list, set->distances[kStageLodClassCount - 1]);
    }
    SetCoordinatorDepthFactor(&lists->cloth[v], set->distances[kStageDistanceNear]);
  }
}

bool OpenStageObjectDrawLists(StageObjectSet* set, int32_t view) {
  StageObjectDrawLists* lists = set != nullptr ? set->drawLists : nullptr;
  if (lists == nullptr || !ValidView(view)) return false;
  if (view == 0) {
    // The frame's items start again with view 0: block W's and the count
    // the passes keep to 1,024.
    lists->frameItems = 0;
    if (RenderQueue* queue = GetRenderQueue()) queue->ClearDrawItemCount(queue->GetWriteIndex());
  }
  // Cleared before the model set's frame is asked for, so a refused view is left with no items or
  // parts from the frame before.
  lists->viewItems[view] = 0;
  lists->submittedCount[view] = 0;
  const StageServices& services = GetStageServices();
  const RenderQueue* queue = GetRenderQueue();
  // On a refusal nothing has been opened, so neither CloseLists nor endModelSetFrame is due.
  if (!services.beginModelSetFrame(view, queue != nullptr ? queue->GetWriteIndex() : 0)) return false;
  if (OpenLists(lists, view)) return true;
  // Left open, the lists would keep their words for good.
  CloseLists(lists, view);
  services.endModelSetFrame();
  return false;
}

// Belongs to an open that returned true. A failed open has already closed its lists and ended the
// model set's frame, and calling this after it would end that frame twice.
void CloseStageObjectDrawLists(StageObjectSet* set, int32_t view) {
  StageObjectDrawLists* lists = set != nullptr ? set->drawLists : nullptr;
  if (lists == nullptr || !ValidView(view)) return;
  CloseLists(lists, view);
  GetStageServices().endModelSetFrame();
}

void SubmitStageDisplayLists(StageObjectSet* set, int32_t view) {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || !ValidView(view)) return;
  const StageObjectDrawLists* lists = set != nullptr ? set->drawLists : nullptr;
  const auto v = static_cast<uint32_t>(view);
  // A null list still goes through: it empties the block's element, which
  // would otherwise keep what the block held three frames ago.
  for (int32_t k = 0; k < kStageObjectLists; ++k) {
    queue->RegisterDisplayList(v, kStageListQueueSlots[k], lists != nullptr ? &lists->lists[view][k] : nullptr);
  }
  queue->RegisterDisplayList(v, kStageClothQueueSlot, lists != nullptr ? &lists->cloth[view] : nullptr);
}

void ReleaseStageObjectSetLists(StageObjectSet* set) {
  if (set == nullptr || set->drawLists == nullptr) return;
  StageObjectDrawLists* lists = set->drawLists;
  hxgl::IMemoryAllocator* allocator = set->allocator;
  for (int32_t v = 0; v < kStageDrawViews; ++v) {
    // The coordinators go before the scratch stack, because releasing one gives the words of an
    // open frame back to that stack.
    for (CStageObjectCoordinator& list : lists->lists[v]) ReleaseCoordinatorBuffers(&list);
    ReleaseCoordinatorBuffers(&lists->cloth[v]);
    if (allocator != nullptr && lists->visible[v].next != nullptr) allocator->Free(lists->visible[v].next);
    if (allocator != nullptr && lists->submitted[v] != nullptr) allocator->Free(lists->submitted[v]);
  }
  if (lists->scratch != nullptr) {
    lists->scratch->~DrawScratchStack();
    if (allocator != nullptr) allocator->Free(lists->scratch);
  }
  // The record was built by placement new, so its destructor is run by hand before the memory goes
  // back.
  lists->~StageObjectDrawLists();
  if (allocator != nullptr) allocator->Free(lists);
  // The cleared pointer makes a second release do nothing and lets CreateStageObjectDrawLists
  // start afresh.
  set->drawLists = nullptr;
}
