/*
 * Answers the battle's questions about its bases by scanning the flag table, and makes and
 * attaches the gimmicks behind the entries. Making comes first: it registers a base and a flag
 * with the set and stores both in an entry; attaching then ties them to stage objects. Apart from
 * the slot value, the queries reach a base through the entry's object, so one that is made but not
 * yet attached does not show up in them. Keys may repeat: damage reaches each field entry with the
 * key, while the other key lookups settle on the first match.
 */
#include "game/stage/gimmick/stage_base_table.h"

#include <initializer_list>
#include <new>
#include <span>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_gimmick_set.h"

using hxgl::S_VECTOR4;

namespace {

// How many entries IsBaseActive searches from the first group's start.
constexpr int32_t kActiveSearchEntries = 40;

// Goes through the object rather than entry.base; MoveGimmickTo is what sets that link when a base
// is attached.
const CGimmickBasic* BaseOf(const StageFlagEntry& entry) {
  return entry.object != nullptr ? entry.object->gimmick : nullptr;
}

// The two tests differ only in state 1, which is active but not engaged.
bool IsActiveState(int32_t state) { return state == 1 || state == 2 || state == 5; }
bool IsEngagedState(int32_t state) { return state == 2 || state == 5; }

int32_t CountActive(std::span<const StageFlagEntry> entries) {
  int32_t count = 0;
  for (const StageFlagEntry& entry : entries) {
    const CGimmickBasic* base = BaseOf(entry);
    if (base != nullptr && IsActiveState(base->state)) ++count;
  }
  return count;
}

// The entry of position i of the two groups read as one run (the pole
// entries, then the field entries).
const StageFlagEntry* EntryOfRun(const StageFlagTable* table, int32_t i) {
  if (i < kStagePoleFlags) return &table->poles[i];
  // Position 25, for example, is field entry 5, as the 20 pole entries come first.
  if (i < kStagePoleFlags + kStageFieldFlags) return &table->fields[i - kStagePoleFlags];
  return nullptr;
}

// The first entry with the key decides, even when its base is missing or not engaged; a later
// entry with the same key is not looked at. For IsBaseActive this means a pole entry hides a field
// entry that shares its key.
bool FirstWithKeyEngaged(const StageFlagTable* table, int32_t first, int32_t count, int32_t key) {
  for (int32_t i = first; i < first + count; ++i) {
    const StageFlagEntry* entry = EntryOfRun(table, i);
    if (entry == nullptr || entry->key != key) continue;
    const CGimmickBasic* base = BaseOf(*entry);
    return base != nullptr && IsEngagedState(base->state);
  }
  return false;
}

bool NearActive(std::span<const StageFlagEntry> entries, const S_VECTOR4* point, float range) {
  if (point == nullptr) return false;
  for (const StageFlagEntry& entry : entries) {
    const CGimmickBasic* base = BaseOf(entry);
    if (base == nullptr || !IsActiveState(base->state)) continue;
    const S_VECTOR4& c = entry.object->centre;
    const float dx = c.x - point->x;
    const float dy = c.y - point->y;
    const float dz = c.z - point->z;
    // Squares are compared to spare the root, and height counts as much as x and z. The limit
    // itself is outside: offsets of 600, 800 and 0 give 1,000,000, which is not below 1000
    // squared.
    if (dx * dx + dy * dy + dz * dz < range * range) return true;
  }
  return false;
}

}  // namespace

int32_t CountActiveBases(const StageFlagTable* table) { return table != nullptr ? CountActive(table->poles) : 0; }

int32_t CountActiveBaseFlags(const StageFlagTable* table) {
  return table != nullptr ? CountActive(table->fields) : 0;
}

bool IsBaseActive(const StageFlagTable* table, int32_t key) {
  return table != nullptr && FirstWithKeyEngaged(table, 0, kActiveSearchEntries, key);
}

bool IsBaseFlagActive(const StageFlagTable* table, int32_t key) {
  return table != nullptr && FirstWithKeyEngaged(table, kStagePoleFlags, kStageFieldFlags, key);
}

bool DamageBaseFlags(StageFlagTable* table, int32_t key, float amount) {
  if (table == nullptr) return false;
  bool any = false;
  for (StageFlagEntry& entry : table->fields) {
    if (entry.key != key || entry.object == nullptr || entry.object->gimmick == nullptr) continue;
    ReduceDurability(entry.object->gimmick, amount);
    // Tells that a base was found, not that it lost anything; one already at zero durability still
    // counts.
    any = true;
  }
  return any;
}

int32_t GetBaseSlotValue(const StageFlagTable* table, int32_t key) {
  if (table == nullptr) return -1;
  for (const StageFlagEntry& entry : table->poles) {
    if (entry.key != key) continue;
    // Read from the base made for the entry, so the value is there before any object is attached.
    return entry.base != nullptr ? entry.base->slotValue : -1;
  }
  return -1;
}

bool GetBaseCentre(S_VECTOR4* out, const StageFlagTable* table, int32_t key) {
  if (out == nullptr || table == nullptr) return false;
  for (const StageFlagEntry& entry : table->poles) {
    if (entry.key != key) continue;
    // A matching entry without a gimmick ends the search. When there is one, entry.object is known
    // not to be null, which the copy below relies on.
    if (BaseOf(entry) == nullptr) return false;
    *out = entry.object->centre;
    return true;
  }
  return false;
}

bool GetBaseAnchor(const StageFlagTable* table, int32_t key, S_VECTOR4* out) {
  if (out == nullptr || table == nullptr) return false;
  for (const StageFlagEntry& entry : table->poles) {
    if (entry.key != key) continue;
    const CGimmickBasic* base = BaseOf(entry);
    const StageObjectGroup* object = entry.object;
    // The object needs no null test of its own, because BaseOf returns a base only through it.
    if (base == nullptr || base->kind != kGimmickKindDynamicPlain || object->firstEntry == nullptr) return false;
    for (int32_t i = 0; i < object->entryCount; ++i) {
      int32_t anchorId = -1;
      hxgl::S_MATRIX44 frame;
      // The id and the frame are only working storage for the call; the caller gets the position
      // alone.
      if (GetPartLocator(&object->firstEntry[i], 0, &anchorId, &frame, out)) return true;
    }
    return false;
  }
  return false;
}

bool IsNearActiveBase(const StageFlagTable* table, const S_VECTOR4* point) {
  return table != nullptr && NearActive(table->poles, point, kNearActiveBaseRange);
}

bool IsNearActiveBaseFlag(const StageFlagTable* table, const S_VECTOR4* point) {
  return table != nullptr && NearActive(table->fields, point, kNearActiveBaseFlagRange);
}

void SetBasePartner(StageFlagTable* table, int32_t index, CGimmickBaseFlag* partner) {
  // A null partner is accepted and clears the link; the flag it pointed to is not freed.
  if (table != nullptr && index >= 0 && index < kStagePoleFlags) table->poles[index].partner = partner;
}

void SetBaseFlagPartner(StageFlagTable* table, int32_t index, CGimmickBaseFlag* partner) {
  if (table != nullptr && index >= 0 && index < kStageFieldFlags) table->fields[index].partner = partner;
}

bool AttachExtraBaseFlag(StageObjectGroup* group, StageGimmickSet* set) {
  if (group == nullptr || set == nullptr || set->flags.banner == nullptr) return false;
  CGimmickBaseFlag* flag = set->flags.banner;
  flag->Attach(group);
  // Set after the attach, so the attach runs with the kind the flag had before; AttachEntryBase
  // works in the opposite order.
  flag->kind = kExtraBaseFlagKind;
  return true;
}

namespace {

// Makes a base or a flag and enters it in the set. The object is built in place in the allocator's
// memory, so when the set refuses it the destructor has to be called by hand and the memory
// returned to the same allocator. Null means nothing was kept.
template <class T>
T* MakeBaseGimmick(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) {
  void* memory = allocator->AllocAligned(sizeof(T), 16, kGameWorkTag);
  if (memory == nullptr) return nullptr;
  T* gimmick = new (memory) T();
  if (!RegisterStageGimmick(set, gimmick)) {
    gimmick->~T();
    allocator->Free(memory);
    return nullptr;
  }
  return gimmick;
}

// A base and its flag for the entry; false when either could not be had
// (nothing then kept).
bool MakeBasePair(StageGimmickSet* set, StageFlagEntry* entry, hxgl::IMemoryAllocator* allocator) {
  // Both slots must be there before either is taken, so a pair is never
  // left half made in the table.
  if (set->placedCount > kStageGimmickCapacity - 2) return false;
  CGimmickDynamicBase* base = MakeBaseGimmick<CGimmickDynamicBase>(set, allocator);
  if (base == nullptr) return false;
  CGimmickBaseFlag* flag = MakeBaseGimmick<CGimmickBaseFlag>(set, allocator);
  if (flag == nullptr) {
    // Out of the lists it entered as well, so none keeps the freed base.
    RemoveStageGimmick(set, base, allocator);
    return false;
  }
  // The entry is written only once both gimmicks exist. After a failure its base is still null, so
  // a later CreateStageBaseObjects tries the entry again.
  entry->base = base;
  entry->partner = flag;
  return true;
}

// The gimmick becomes `group`'s; the object it stood on before, while it
// still names it, lets it go, so no object steers a gimmick standing
// elsewhere.
void MoveGimmickTo(CGimmickBasic* gimmick, StageObjectGroup* group) {
  // Read before the attach, which gives the gimmick its new owner.
  StageObjectGroup* previous = gimmick->owner;
  if (previous != nullptr && previous != group && previous->gimmick == gimmick) previous->gimmick = nullptr;
  gimmick->Attach(group);
  group->gimmick = gimmick;
}

// The base and its flag take the entry's index within its group as their
// object number after the attach (which clears it): the battle is told of
// a lost base by that number, and the bases' hits are staggered over the
// frames by it.
bool AttachEntryBase(StageFlagEntry* entry, int32_t index, GimmickKind kind, StageObjectGroup* group,
                     StageObjectGroup* flagGroup) {
  // Tested before anything is written, so a refused call changes nothing.
  if (entry->base == nullptr || group == nullptr) return false;
  entry->base->kind = kind;
  MoveGimmickTo(entry->base, group);
  entry->base->objectNumber = index;
  entry->object = group;
  // The flag is optional: without a flag or a flag group the base is still attached and the call
  // succeeds.
  if (entry->partner != nullptr && flagGroup != nullptr) {
    entry->partner->kind = kBaseFlagKind;
    MoveGimmickTo(entry->partner, flagGroup);
    entry->partner->objectNumber = index;
  }
  return true;
}

}  // namespace

// Fills the pole entries before the field entries. A full run makes 60 pairs and so takes 120
// slots. Entries that have a base are skipped, so calling again fills only the gaps, and the
// result counts the pairs of this call alone.
int32_t CreateStageBaseObjects(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) {
  if (set == nullptr || allocator == nullptr) return 0;
  int32_t made = 0;
  for (std::span<StageFlagEntry> entries : {std::span<StageFlagEntry>(set->flags.poles),
                                            std::span<StageFlagEntry>(set->flags.fields)}) {
    for (StageFlagEntry& entry : entries) {
      if (entry.base != nullptr) continue;
      // The pairs already made stay in the table.
      if (!MakeBasePair(set, &entry, allocator)) return made;
      ++made;
    }
  }
  return made;
}

bool AttachBaseObject(StageFlagTable* table, int32_t n, StageObjectGroup* group, StageObjectGroup* flagGroup) {
  if (table == nullptr || n < 0 || n >= kStagePoleFlags) return false;
  // The index counts within the group, so pole 3 and field 3 both get object number 3; their
  // kinds, 55 and 56, tell them apart.
  return AttachEntryBase(&table->poles[n], n, kGimmickKindDynamicPlain, group, flagGroup);
}

bool AttachFieldBaseObject(StageFlagTable* table, int32_t n, StageObjectGroup* group,
                           StageObjectGroup* flagGroup) {
  if (table == nullptr || n < 0 || n >= kStageFieldFlags) return false;
  return AttachEntryBase(&table->fields[n], n, kFieldBaseKind, group, flagGroup);
}

CGimmickBaseFlag* CreateExtraBaseFlag(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) {
  if (set == nullptr || allocator == nullptr || set->flags.banner != nullptr) return nullptr;
  // One slot is enough here, so with a single free slot left the banner can still be made while a
  // base pair is refused.
  if (set->placedCount >= kStageGimmickCapacity) return nullptr;
  CGimmickBaseFlag* flag = MakeBaseGimmick<CGimmickBaseFlag>(set, allocator);
  if (flag != nullptr) set->flags.banner = flag;
  return flag;
}
