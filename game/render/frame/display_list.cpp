/*
 * Collects the mesh parts of a frame's nodes, sorts them into one entry array by shader slot and
 * depth, and copies the result into a list that draws it. After one Init, each frame runs Reset,
 * the adds, DepthBucketSortDisplayList and FillDisplayList in that order. Adding a node only links
 * it and raises per-slot counts, which the sort turns into write positions. Nodes from TakeNode
 * and the owner records live in the caller's scratch stack, so it may be popped only after the
 * sort or Abandon has let go of them.
 */
#include "game/render/frame/display_list.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"

namespace {

constexpr AllocTag kListTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);
// A depth range this small is taken as no range at all.
constexpr float kFlatDepthRange = 1.1920929e-05f;
constexpr uint32_t kAlphaGreater = 4;
constexpr uint32_t kAlphaReference = 100;

// Only called for nodes AddNode took, whose slots all lie in range.
uint32_t SlotOf(const PrimSetNode* node, const PrimMesh& mesh) {
  return static_cast<uint32_t>(PrimShaderSlot(node->shaderBase, mesh));
}

bool SlotsInRange(const PrimSetNode* node) {
  for (uint32_t m = 0; m < node->meshCount; ++m) {
    if (PrimShaderSlot(node->shaderBase, node->meshes[m]) < 0) return false;
  }
  return true;
}

// Whether mesh m of the node is drawn in the opaque group.
bool IsOpaqueMesh(const PrimSetNode* node, uint32_t m) {
  // CountNode and the sort both decide through this function. If they disagreed, a group would
  // overrun its share of the entry array. A mode other than the two whole ones is treated as
  // split.
  if (node->drawMode == kPrimDrawOpaque) return true;
  if (node->drawMode == kPrimDrawTranslucent) return false;
  return m < node->opaqueCount;
}

void SetCutoutStates(hxgl::CDX9GraphicsDevice* device, bool blend) {
  if (device == nullptr) return;
  device->SetAlphaTestCached(true);
  device->SetAlphaBlendEnable(0, blend);
}

void SetSolidStates(hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  device->SetAlphaTestCached(false);
  device->SetAlphaBlendEnable(0, false);
}

void Run(const PrimDrawContext& context, bool direct, const PrimSetEntry* entries, uint32_t count, uint32_t pass) {
  const PrimSetRunFn run = direct ? context.directRun : context.stridedRun;
  if (run != nullptr) run(&context, entries, count, pass);
}

}  // namespace

// ------------------------------------------------------------ scratch stack

uint32_t* DrawScratchStack::Take(uint32_t words) {
  // Comparing used with capacity - words cannot wrap as used + words could: with capacity 100 and
  // used 90, a request for 12 fails because 90 > 88. A request for 0 words succeeds even on a full
  // stack, which TakeRecord relies on when no padding is due.
  if (base == nullptr || words > capacity || used > capacity - words) return nullptr;
  uint32_t* taken = base + used;
  used += words;
  return taken;
}

namespace {

// Room for one T on the stack, its start raised to T's alignment; null
// (nothing taken) when the stack is exhausted.
template <typename T>
T* TakeRecord(DrawScratchStack* stack) {
  constexpr uint32_t kAlignWords = alignof(T) / 4;
  constexpr uint32_t kWords = (sizeof(T) + 3) / 4;
  static_assert(kAlignWords >= 1);
  if (stack->base == nullptr) return nullptr;
  const uint32_t mark = stack->used;
  const uintptr_t address = reinterpret_cast<uintptr_t>(stack->base + stack->used);
  // Words up to the next aligned address: for a 16-byte alignment and an address 4 past a
  // boundary, (16 - 4) % 16 / 4 = 3. The outer remainder makes an aligned address need 0 instead
  // of a full 16 bytes.
  const uint32_t pad = static_cast<uint32_t>((alignof(T) - address % alignof(T)) % alignof(T)) / 4;
  if (stack->Take(pad) == nullptr) return nullptr;
  uint32_t* words = stack->Take(kWords);
  if (words == nullptr) {
    stack->used = mark;
    return nullptr;
  }
  return new (words) T();
}

// ----------------------------------------------------------- owner counters

// The counter cell of a node (its pass is 0, its layer the mesh level);
// -1 for a layer outside the cells, whose node keeps no counters.
int32_t PrimCounterCell(const PrimSetNode* node) {
  // Nodes are collected in pass 0; the layer is the drawn mesh set.
  return node != nullptr && node->meshLevel < kPrimCounterLayers ? static_cast<int32_t>(node->meshLevel) : -1;
}

// Takes a record out of its owner's chain (nothing when it is not in it).
void UnlinkOwnerCounters(PrimCounterOwner* owner, const PrimOwnerCounters* record) {
  if (owner == nullptr || record == nullptr) return;
  // Walks the links rather than the records, so the chain's head is rewritten like an inner link.
  // Several nodes may share a record; a second call for it finds nothing and changes nothing.
  for (PrimOwnerCounters** link = &owner->chain; *link != nullptr; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      return;
    }
  }
}

}  // namespace

PrimSetNode* DrawScratchStack::TakeNode() { return TakeRecord<PrimSetNode>(this); }

// ---------------------------------------------------------------- coordinator

bool CSceneCoordinatorTemplate::Init(uint32_t newEntryCapacity, hxgl::IMemoryAllocator* newAllocator,
                                     uint32_t newBucketCount, uint32_t newRecordCapacity) {
  // Has to come first: it frees the old block through the old allocator, which the next line
  // replaces.
  Release();
  allocator = newAllocator != nullptr ? newAllocator : hxgl::GetSystemAllocator();
  bucketCount = newBucketCount;
  entryCapacity = newEntryCapacity;
  recordCapacity = newRecordCapacity;
  recordCount = 0;
  state = kCoordinatorClosed;
  // Summed in 64 bits so that large capacities cannot wrap to a small size that passes the limit
  // below.
  const uint64_t bytes = uint64_t{newBucketCount} * sizeof(PrimSetNode*) +
                         uint64_t{newEntryCapacity} * sizeof(PrimSetEntry) +
                         uint64_t{newRecordCapacity} * sizeof(PrimDrawRecord);
  if (allocator == nullptr || newBucketCount == 0 || bytes > 0xFFFFFFF0u) return false;
  block = allocator->AllocAligned(static_cast<uint32_t>(bytes), 16, kListTag);
  if (block == nullptr) return false;
  std::memset(block, 0, static_cast<size_t>(bytes));
  buckets = static_cast<PrimSetNode**>(block);
  entries = reinterpret_cast<PrimSetEntry*>(buckets + newBucketCount);
  records = reinterpret_cast<PrimDrawRecord*>(entries + newEntryCapacity);
  scratch = nullptr;
  opaqueTotal = translucentTotal = 0;
  opaqueFirst = translucentFirst = 0;
  opaqueMax = translucentMax = newEntryCapacity;
  // One bucket gives an infinite step; every node then keys to bucket 0's
  // 0 x inf, which AddNode never uses for ordering.
  bucketStep = newBucketCount > 1 ? 1.0f / static_cast<float>(newBucketCount - 1) : 0.0f;
  return true;
}

void CSceneCoordinatorTemplate::Release() {
  if (block != nullptr && allocator != nullptr) allocator->Free(block);
  block = nullptr;
  buckets = nullptr;
  entries = nullptr;
  records = nullptr;
  depthNodes = nullptr;
  depthNodeCount = 0;
  opaqueTotal = translucentTotal = 0;
  recordCount = 0;
  state = kCoordinatorClosed;
}

void CSceneCoordinatorTemplate::Reset(DrawScratchStack* stack) {
  // An open coordinator keeps its nodes and its stack. The bucket heads are not cleared here,
  // because Init, the sort and Abandon each leave them null.
  if (state >= 0) return;
  state = 0;
  std::memset(opaqueCounts, 0, sizeof(opaqueCounts));
  std::memset(translucentCounts, 0, sizeof(translucentCounts));
  // Bit patterns of the smallest positive normal float and the largest finite one, so an ordinary
  // view depth replaces both. depthMax therefore stays above 0, which matters when the sort
  // divides by it.
  uint32_t smallest = 0x00800000u;
  uint32_t largest = 0x7f7fffffu;
  std::memcpy(&depthMax, &smallest, sizeof(float));
  std::memcpy(&depthMin, &largest, sizeof(float));
  opaqueTotal = translucentTotal = 0;
  recordCount = 0;
  scratch = stack;
  depthNodes = nullptr;
  depthNodeCount = 0;
}

void CSceneCoordinatorTemplate::CountNode(const PrimSetNode* node) {
  for (uint32_t m = 0; m < node->meshCount; ++m) {
    const uint32_t slot = SlotOf(node, node->meshes[m]);
    if (IsOpaqueMesh(node, m)) {
      ++opaqueCounts[slot];
      ++opaqueTotal;
    } else {
      ++translucentCounts[slot];
      ++translucentTotal;
    }
  }
}

void CSceneCoordinatorTemplate::CountInOwner(PrimSetNode* node) {
  // Cleared first, so that a node leaving by one of the early returns is later drawn as standing
  // for itself alone.
  node->counters = nullptr;
  node->ownerValue = 0;
  PrimCounterOwner* owner = node->counterOwner;
  const int32_t cell = PrimCounterCell(node);
  if (owner == nullptr || cell < 0) return;
  PrimOwnerCounters* record = owner->chain;
  while (record != nullptr && record->list != this) record = record->next;
  if (record == nullptr) {
    if (scratch == nullptr) return;
    record = TakeRecord<PrimOwnerCounters>(scratch);
    if (record == nullptr) return;
    // Marks the record as not set up; the sort sees this at the record's first node and zeroes its
    // running counts.
    record->accumulated[0] = kPrimCountersUnset;
    record->list = this;
    record->next = owner->chain;
    owner->chain = record;
  }
  // The counters are 16-bit: a node past that many goes without.
  if (record->pendingTotal == INT16_MAX || record->pending[cell] == INT16_MAX) return;
  ++record->pending[cell];
  ++record->pendingTotal;
  node->counters = record;
  node->ownerValue = owner->value;
}

bool CSceneCoordinatorTemplate::AddNode(PrimSetNode* node, uint32_t bucket) {
  if (node == nullptr || state < 0 || block == nullptr || bucket >= bucketCount) return false;
  if (node->meshCount != 0 && node->meshes == nullptr) return false;
  // A slot outside the table would count and place entries in another
  // slot's group.
  if (!SlotsInRange(node)) return false;
  // Checked before anything is linked or counted, so a refused node leaves no trace. With capacity
  // 1,024 and 1,020 entries counted, a node of 5 meshes is turned away and one of 4 still fits.
  // Without the check the sort would write past the entries.
  if (uint64_t{opaqueTotal} + translucentTotal + node->meshCount > entryCapacity) return false;
  // Keys run from 0 to 1 over the buckets: five buckets give a step of 0.25, so bucket 3 has the
  // key 0.75. A single bucket has step 0 and key 0. The sort places the node by its bucket and
  // does not read this key.
  node->depth = static_cast<float>(bucket) * bucketStep;
  if (!std::isfinite(node->depth)) node->depth = 0.0f;
  CountInOwner(node);
  node->next = buckets[bucket];
  buckets[bucket] = node;
  CountNode(node);
  return true;
}

bool CSceneCoordinatorTemplate::AddDepthNode(PrimSetNode* node, float depth) {
  if (node == nullptr || state < 0 || block == nullptr) return false;
  if (node->meshCount != 0 && node->meshes == nullptr) return false;
  // A slot outside the table would count and place entries in another
  // slot's group.
  if (!SlotsInRange(node)) return false;
  if (uint64_t{opaqueTotal} + translucentTotal + node->meshCount > entryCapacity) return false;
  // A depth that is not a number keys as the nearest.
  node->depth = std::isnan(depth) ? 0.0f : depth;
  if (node->depth > depthMax) depthMax = node->depth;
  if (node->depth < depthMin) depthMin = node->depth;
  CountInOwner(node);
  node->next = depthNodes;
  depthNodes = node;
  ++depthNodeCount;
  CountNode(node);
  return true;
}

PrimSetNode* CSceneCoordinatorTemplate::InsertDepthNode(PrimSetNode* node, float scale) {
  // Read now, because the push below reuses next for the bucket's chain.
  PrimSetNode* following = node->next;
  // With five buckets, depths from 10 to 30 and a scale of 1/20, a node at 20 becomes 0.5, its
  // place is 2 and it goes to bucket 2. The stored depth is overwritten, so a node must pass
  // through here only once. Nodes that share a bucket are not ordered by depth among themselves;
  // more buckets sort finer.
  const float depth = (node->depth - depthMin) * scale;
  node->depth = depth;
  const float place = static_cast<float>(bucketCount - 1) * depth;
  uint32_t bucket = 0;
  // Compared as floats before the cast, since converting an out-of-range float or a NaN to an
  // integer is undefined. A NaN, which an infinite depth leads to, fails both tests and lands in
  // bucket 0.
  if (place >= static_cast<float>(bucketCount - 1)) {
    bucket = bucketCount - 1;
  } else if (place > 0.0f) {
    bucket = static_cast<uint32_t>(place);
  }
  node->next = buckets[bucket];
  buckets[bucket] = node;
  return following;
}

PrimSetNode* CSceneCoordinatorTemplate::TakeNode() {
  if (state < 0 || scratch == nullptr) return nullptr;
  return scratch->TakeNode();
}

void CSceneCoordinatorTemplate::Abandon() {
  if (state < 0) return;
  // Reads the nodes and their owners' chains, so Abandon has to run before the scratch stack is
  // popped.
  const auto drop = [](PrimSetNode* node) {
    for (; node != nullptr; node = node->next) {
      if (node->counters != nullptr) UnlinkOwnerCounters(node->counterOwner, node->counters);
      node->counters = nullptr;
    }
  };
  drop(depthNodes);
  if (buckets != nullptr) {
    for (uint32_t b = 0; b < bucketCount; ++b) {
      drop(buckets[b]);
      buckets[b] = nullptr;
    }
  }
  depthNodes = nullptr;
  depthNodeCount = 0;
  opaqueTotal = translucentTotal = 0;
  recordCount = 0;
  scratch = nullptr;
  state = kCoordinatorClosed;
}

uint32_t CSceneCoordinatorTemplate::OpaqueWindow() const {
  // With a total of 10, a first of 4 and a max of 3 the window is 3 entries; with a first of 8 it
  // is 2. Init sets first to 0 and max to the entry capacity, which takes in the whole group. The
  // early return keeps the unsigned difference from wrapping.
  if (opaqueTotal <= opaqueFirst) return 0;
  const uint32_t n = opaqueTotal - opaqueFirst;
  return n < opaqueMax ? n : opaqueMax;
}

uint32_t CSceneCoordinatorTemplate::TranslucentWindow() const {
  if (translucentTotal <= translucentFirst) return 0;
  const uint32_t n = translucentTotal - translucentFirst;
  return n < translucentMax ? n : translucentMax;
}

void DepthBucketSortDisplayList(CSceneCoordinatorTemplate* list) {
  if (list == nullptr || list->state < 0) return;
  if (list->block == nullptr) {
    list->state = kCoordinatorClosed;
    return;
  }
  // Phase 1: the depth nodes into buckets by the frame's depth range.
  if (list->depthNodes != nullptr) {
    float range = list->depthMax - list->depthMin;
    // When the depths nearly coincide, dividing by their range would blow up the scale, so
    // depthMax stands in: two nodes at 50 get a scale of 1/50 and both key to 0.
    if (std::fabs(range) <= kFlatDepthRange) range = list->depthMax;
    const float scale = range != 0.0f && std::isfinite(range) ? 1.0f / range : 0.0f;
    // The depth list runs newest first and each push goes to a bucket's head. Within a bucket the
    // depth nodes therefore end up in the order they were added, ahead of those AddNode put there.
    PrimSetNode* node = list->depthNodes;
    while (node != nullptr) node = list->InsertDepthNode(node, scale);
    list->depthNodes = nullptr;
    list->depthNodeCount = 0;
  }
  // Phase 2: each slot's write cursor; translucent groups are filled from
  // their top down, so a group's first-visited node ends last.
  uint32_t opaqueCursor[kPrimShaderSlots];
  int64_t translucentCursor[kPrimShaderSlots];
  // Example: with opaque counts of 2 in slot 0 and 1 in slot 3, and translucent counts of 1 and 2
  // in the same slots, the opaque cursors start at 0 and 2 and the translucent ones at 3 and 5.
  uint32_t at = 0;
  for (uint32_t s = 0; s < kPrimShaderSlots; ++s) {
    opaqueCursor[s] = at;
    at += list->opaqueCounts[s];
  }
  int64_t top = int64_t{list->opaqueTotal} + list->translucentTotal - 1;
  for (int32_t s = kPrimShaderSlots - 1; s >= 0; --s) {
    translucentCursor[s] = top;
    top -= list->translucentCounts[s];
  }
  // Phase 3: near to far, each bucket from its newest node.
  for (uint32_t b = 0; b < list->bucketCount; ++b) {
    for (PrimSetNode* node = list->buckets[b]; node != nullptr; node = node->next) {
      // The owner's counters: the node's copy is counted into its cell and,
      // when the owner's check draws it, the copies since the last drawn
      // one go with this draw.
      bool drawn = true;
      int16_t passCount = 1;
      int16_t drawnBefore = 0;
      // Take three copies in one cell, the second refused. The first is drawn with passCount 1 and
      // drawnBefore 0, the second only raises thisPass to 1, and the third is drawn with passCount
      // 2 and drawnBefore 1.
      if (PrimOwnerCounters* counters = node->counters) {
        const int32_t cell = PrimCounterCell(node);
        if (counters->accumulated[0] == kPrimCountersUnset) {
          std::memset(counters->accumulated, 0, sizeof(counters->accumulated));
          std::memset(counters->thisPass, 0, sizeof(counters->thisPass));
        }
        --counters->pending[cell];
        --counters->pendingTotal;
        const PrimCounterOwner* owner = node->counterOwner;
        drawn = owner->isVisible == nullptr || owner->isVisible(owner, node);
        ++counters->thisPass[cell];
        if (drawn) {
          passCount = counters->thisPass[cell];
          drawnBefore = counters->accumulated[cell];
          counters->accumulated[cell] = static_cast<int16_t>(counters->accumulated[cell] + passCount);
          counters->thisPass[cell] = 0;
        }
        // The last pending node takes the record out of the chain, so the owner keeps no pointer
        // into scratch memory.
        if (counters->pendingTotal <= 0) UnlinkOwnerCounters(node->counterOwner, counters);
        node->counters = nullptr;
      }
      // Stays null for a refused node or once the records are used up. The entries are written all
      // the same: their places were counted when the node was added, and a skipped one would leave
      // an old entry in the array.
      PrimDrawRecord* record = nullptr;
      if (drawn && list->recordCount < list->recordCapacity) {
        record = &list->records[list->recordCount++];
        *record = PrimDrawRecord{};
        record->state = node->state;
        record->colour = node->colour;
        record->flags = node->flags;
        record->shaderBase = node->shaderBase;
        record->modelObject = node->modelObject;
        record->skin = node->skin;
        record->passCount = passCount;
        record->drawnBefore = drawnBefore;
        record->ownerValue = node->ownerValue;
      }
      for (uint32_t m = 0; m < node->meshCount; ++m) {
        if (!IsOpaqueMesh(node, m)) continue;
        const uint32_t slot = SlotOf(node, node->meshes[m]);
        list->entries[opaqueCursor[slot]++] = PrimSetEntry{&node->meshes[m], record};
      }
      // Runs last to first because the cursor moves down, so two meshes of one node in the same
      // slot still end up in their own order.
      for (uint32_t m = node->meshCount; m-- > 0;) {
        if (IsOpaqueMesh(node, m)) continue;
        const uint32_t slot = SlotOf(node, node->meshes[m]);
        list->entries[translucentCursor[slot]--] = PrimSetEntry{&node->meshes[m], record};
      }
    }
    list->buckets[b] = nullptr;
  }
  // Totals, entries and records stay in place for FillDisplayList until the next Reset zeroes the
  // counts.
  list->scratch = nullptr;
  list->state = kCoordinatorClosed;
}

// ------------------------------------------------------------- display list

void SDisplayList::ClearBlock(uint32_t i) {
  // The remainder lets a caller pass a running number: 7 picks block 1.
  i %= kDisplayListBlocks;
  opaqueEntries[i] = nullptr;
  translucentEntries[i] = nullptr;
  records[i] = nullptr;
  opaqueCount[i] = 0;
  translucentCount[i] = 0;
  extraEntries[i] = nullptr;
  extraCount[i] = 0;
}

void SDisplayList::ClearAll() {
  for (uint32_t i = 0; i < kDisplayListBlocks; ++i) ClearBlock(i);
}

void SDisplayList::DrawOpaque(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  if (opaqueCount[i] == 0) return;
  SetSolidStates(context.device);
  Run(context, false, opaqueEntries[i], opaqueCount[i], 0);
}

void SDisplayList::DrawOpaqueCutout(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  if (opaqueCount[i] == 0) return;
  if (context.device != nullptr) {
    context.device->SetAlphaTestCached(true);
    // Sets the alpha function itself; the translucent draws switch the alpha test on but leave the
    // function as the device holds it.
    context.device->SetAlphaFunc(kAlphaGreater, kAlphaReference);
    context.device->SetAlphaBlendEnable(0, false);
  }
  Run(context, false, opaqueEntries[i], opaqueCount[i], 0);
}

void SDisplayList::DrawTranslucentBlended(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  if (translucentCount[i] == 0) return;
  SetCutoutStates(context.device, true);
  Run(context, false, translucentEntries[i], translucentCount[i], 1);
}

void SDisplayList::DrawTranslucentCutout(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  if (translucentCount[i] == 0) return;
  SetCutoutStates(context.device, false);
  Run(context, false, translucentEntries[i], translucentCount[i], 1);
}

void SDisplayList::DrawOpaqueDirect(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  if (opaqueCount[i] == 0) return;
  SetSolidStates(context.device);
  Run(context, true, opaqueEntries[i], opaqueCount[i], 0);
}

void SDisplayList::DrawExtraDirect(uint32_t i, const PrimDrawContext& context) const {
  i %= kDisplayListBlocks;
  // FillDisplayList does not touch the extra window, so its contents stay until ClearBlock or
  // their owner changes them.
  if (extraCount[i] == 0) return;
  SetSolidStates(context.device);
  Run(context, true, extraEntries[i], extraCount[i], 0);
}

void SDisplayList::DrawOpaqueAndTranslucent(uint32_t i, const PrimDrawContext& context) const {
  // Opaque parts go first so that the blended ones mix with what is already drawn behind them.
  DrawOpaque(i, context);
  DrawTranslucentBlended(i, context);
}

bool SDisplayList::HasEntries(uint32_t i) const {
  i %= kDisplayListBlocks;
  // A block that holds only extra entries answers false.
  return opaqueCount[i] != 0 || translucentCount[i] != 0;
}

// ------------------------------------------------------------------- the fill

void FillDisplayList(FrameArena* arena, const CSceneCoordinatorTemplate* coordinator, uint32_t i,
                     SDisplayList* list) {
  // Needs a coordinator that has been sorted and not reset since: the totals and entries are read
  // without a look at its state.
  if (list == nullptr) return;
  i %= kDisplayListBlocks;
  // Emptied before the early returns, so a fill that fails leaves nothing to draw instead of an
  // earlier frame's pointers.
  list->opaqueEntries[i] = nullptr;
  list->translucentEntries[i] = nullptr;
  list->records[i] = nullptr;
  list->opaqueCount[i] = 0;
  list->translucentCount[i] = 0;
  if (arena == nullptr || coordinator == nullptr || coordinator->entries == nullptr) return;
  const uint32_t n = coordinator->OpaqueWindow();
  const uint32_t m = coordinator->TranslucentWindow();
  if (n == 0 && m == 0) return;
  // Only the records the sort wrote are read through the entries; the
  // rest of the capacity would only eat the block's frame memory.
  const uint32_t records =
      coordinator->recordCount < coordinator->recordCapacity ? coordinator->recordCount : coordinator->recordCapacity;
  auto* recordCopy = static_cast<PrimDrawRecord*>(arena->Alloc(records * sizeof(PrimDrawRecord)));
  // A null copy is accepted when the sort wrote no records, since each entry's record is then null
  // too.
  if (recordCopy == nullptr && records != 0) return;
  if (recordCopy != nullptr) {
    // A shallow copy: the colour, model object and skin pointers, like the entries' mesh pointers,
    // still lead to the originals, which must outlive the drawing of this block.
    std::memcpy(static_cast<void*>(recordCopy), coordinator->records, records * sizeof(PrimDrawRecord));
  }
  // Entries point into the coordinator's records; the copies into the copy.
  auto copyWindow = [&](const PrimSetEntry* from, uint32_t count) -> PrimSetEntry* {
    auto* to = static_cast<PrimSetEntry*>(arena->Alloc(count * sizeof(PrimSetEntry)));
    if (to == nullptr) return nullptr;
    for (uint32_t e = 0; e < count; ++e) {
      to[e].mesh = from[e].mesh;
      // The index carries over: an entry on record 7 of the coordinator gets record 7 of the copy.
      to[e].record = from[e].record != nullptr ? recordCopy + (from[e].record - coordinator->records) : nullptr;
    }
    return to;
  };
  if (n > 0) {
    list->opaqueEntries[i] = copyWindow(coordinator->entries + coordinator->opaqueFirst, n);
    list->opaqueCount[i] = list->opaqueEntries[i] != nullptr ? n : 0;
  }
  if (m > 0) {
    // Translucent entries begin after all the opaque ones, however few of those the opaque window
    // took: with 3 opaque entries and a translucentFirst of 1 the copy starts at entry 4.
    list->translucentEntries[i] =
        copyWindow(coordinator->entries + coordinator->opaqueTotal + coordinator->translucentFirst, m);
    list->translucentCount[i] = list->translucentEntries[i] != nullptr ? m : 0;
  }
  list->records[i] = recordCopy;
}

// ------------------------------------------------------------ primitive counts

void CDisplayListMgr::AddModelPrimCounts(SPrimCounts* list, const PrimSetNode* part) {
  if (list == nullptr || part == nullptr) return;
  ++list->drawCount;
  if (part->meshes == nullptr) return;
  if (part->drawMode != kPrimDrawSplit && part->drawMode != kPrimDrawTranslucent &&
      part->drawMode != kPrimDrawOpaque) {
    return;
  }
  for (uint32_t i = 0; i < part->meshCount; ++i) {
    const bool translucent = part->drawMode == kPrimDrawTranslucent ||
                             (part->drawMode == kPrimDrawSplit && i >= part->opaqueCount);
    const int32_t slot = PrimShaderSlot(part->shaderBase, part->meshes[i]);
    // Slot 5 raises counter 5 when opaque and 256 + 5 = 261 when translucent; the totals sit
    // behind both banks, at 512 and 513.
    if (slot >= 0) ++list->counters[(translucent ? kPrimCountSecondBank : 0u) + static_cast<uint32_t>(slot)];
    ++list->counters[translucent ? kPrimCountTranslucentTotal : kPrimCountOpaqueTotal];
  }
}
