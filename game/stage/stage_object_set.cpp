/*
 * Turns a stage's object file into live groups and parts, files the groups by area and answers
 * lookups, height and visibility questions about them. Loading reads the image into a data record,
 * counts and checks what it names, builds and places the groups, files them on the area index's
 * chains and makes the draw lists last. Parts sit in one shared array, and both groups and parts
 * point into the data record, so DetachObjects drops them together in a fixed order. The index's
 * chains share one fixed pool of nodes that hold group numbers, so a group that moves or changes
 * its list flags has to be filed again. The view collection and the height walk read those same
 * chains.
 */
#include "game/stage/stage_object_set.h"

// Sections: initial states, loading, queries, the area index, the height
// walk, placement and bounds.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <new>

#include "engine/collision/frustum.h"
#include "engine/scene/camera.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/allocator_objects.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_object_data.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_break_fragments.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_support.h"

using hxgl::S_VECTOR4;

namespace {

// The free list's number passes this test too, because PushHeightNode returns nodes through it.
// Code that must not touch the free list has to exclude it separately.
bool IsAreaList(int32_t list) { return list >= 0 && list < kStageAreaListCount; }

// The group's position in the index's array, -1 when it is not one of them.
// Compared as addresses: subtracting pointers into different objects
// divides exactly by the record size, which gives any number at all for a
// group outside the array.
int32_t GroupNumber(const StageAreaIndex* index, const StageObjectGroup* group) {
  // Without a group array there is no base address to measure from, so an emptied index knows no
  // group.
  if (index->groups == nullptr || group == nullptr) return -1;
  const auto base = reinterpret_cast<uintptr_t>(index->groups);
  const auto at = reinterpret_cast<uintptr_t>(group);
  if (at < base || (at - base) % sizeof(StageObjectGroup) != 0) return -1;
  const uintptr_t n = (at - base) / sizeof(StageObjectGroup);
  // The number has to fit a node's 16-bit group field without colliding with kStageAreaNone, which
  // marks a node that holds no group. The max keeps a negative count from turning into a huge
  // unsigned limit.
  return n < static_cast<uintptr_t>(std::max(index->groupCount, 0)) && n < kStageAreaNone ? static_cast<int32_t>(n)
                                                                                          : -1;
}

bool FileGroupOn(StageAreaIndex* index, uint16_t group, int32_t list) {
  // False means the node pool is used up. The list number must be a valid one: PushHeightNode
  // ignores a bad one, and the node taken here would then be on no chain.
  StageAreaNode* node = AllocHeightNode(index);
  if (node == nullptr) return false;
  node->group = group;
  PushHeightNode(index, node, list);
  return true;
}

void ExtendAreaBox(StageAreaIndex* index, int32_t area, uint32_t x, uint32_t z) {
  // A cell may carry an area number outside the range, and it then adds to no box.
  if (area < 0 || area >= kStageAreaIdCount) return;
  // An empty box has its minimum above its maximum, so the first cell sets both corners: cell (5,
  // 2) gives 5..5 by 2..2, and a later (3, 4) widens that to 3..5 by 2..4. Corners are stored as
  // bytes, so cell coordinates must stay below 256.
  StageAreaBox& box = index->areaBoxes[area];
  box.minX = static_cast<uint8_t>(std::min<uint32_t>(box.minX, x));
  box.minZ = static_cast<uint8_t>(std::min<uint32_t>(box.minZ, z));
  box.maxX = static_cast<uint8_t>(std::max<uint32_t>(box.maxX, x));
  box.maxZ = static_cast<uint8_t>(std::max<uint32_t>(box.maxZ, z));
}

// The 128-bit area set of the cells under a group's box.
void GroupAreas(const StageObjectGroup* group, uint32_t* areas) {
  // The answer depends on the group's present box and on the active layout. Filing and unfiling
  // agree on the areas only while neither has changed in between.
  CollectCellAreasInActiveLayout(&group->boxMin, areas, &group->boxMax);
}

// The one list a group with a list flag is filed on; -1 for a group filed
// on the areas under its box.
int32_t GroupFlagList(uint8_t flags) {
  // The order decides when several bits are set: a group with one part of class 8 and one of class
  // 9 carries both list bits and goes on the first list alone.
  if ((flags & kStageGroupList1) != 0) return kStageAreaListFlag1;
  if ((flags & kStageGroupList2) != 0) return kStageAreaListFlag2;
  if ((flags & kStageGroupGateOwned) != 0) return kStageAreaListGate;
  return -1;
}

// Area 37, for example, is bit 5 of word 1.
bool HasArea(const uint32_t* areas, int32_t area) { return (areas[area / 32] >> (area % 32) & 1u) != 0; }

// The edges count as inside, so a point on the border of two touching boxes lies in both.
bool ContainsXZ(const S_VECTOR4& lo, const S_VECTOR4& hi, float x, float z) {
  return x >= lo.x && x <= hi.x && z >= lo.z && z <= hi.z;
}

}  // namespace

// --- initial states ---

void InitStageObjectEntry(StageObjectEntry* entry) { *entry = StageObjectEntry{}; }

void InitStageObjectGroup(StageObjectGroup* group) { *group = StageObjectGroup{}; }

// --- loading ---

namespace {

// The leading entries are draw distances looked up by part class. The zero at the front is what
// makes class 0 a hidden class in IsStagePartClassHidden.
constexpr float kStageDistanceTable[kStageDistanceCount] = {
    0.0f, 5000.0f, 10000.0f, 10000.0f, 20000.0f, 20000.0f, 40000.0f, 40000.0f, 80000.0f, 256000.0f,
    8000.0f, 0.7f, 0.4f, 8000.0f};
constexpr int32_t kListSizesLarge[kStageListSizeCount] = {768, 8, 256, 64, 256};
constexpr int32_t kListSizesOther[kStageListSizeCount] = {384, 4, 128, 32, 128};

// The size is worked out in 64 bits, so a count too large for the allocator's 32-bit size is
// refused instead of wrapping to a small block. Records are constructed in place because their
// defaults need not be all zero bytes. A count of zero also gives null, so callers have to tell an
// empty array from a failed one by the count.
template <typename T>
T* AllocRecords(int32_t count, hxgl::IMemoryAllocator* allocator) {
  const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * static_cast<uint64_t>(count > 0 ? count : 0);
  if (count <= 0 || allocator == nullptr || bytes > UINT32_MAX) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  T* records = static_cast<T*>(block);
  for (int32_t i = 0; i < count; ++i) new (&records[i]) T{};
  return records;
}

// No destructors run here, so anything a record refers to has to be given back before its array is
// freed.
void FreeRecords(void* block, hxgl::IMemoryAllocator* allocator) {
  if (block != nullptr && allocator != nullptr) allocator->Free(block);
}

}  // namespace

// --- memory ---

bool PrepareStageObjectSet(StageObjectSet* set) {
  if (set == nullptr) return false;
  // Whatever an earlier call set up goes first, so the set can be prepared again without losing
  // its old arena.
  ReleaseStageObjectSet(set);
  const uint32_t heapBytes = IsBattleStage() ? kStageObjectHeapBytesLarge : kStageObjectHeapBytes;
  void* arena = TakeArenaOnProgramHeap(&set->heap, heapBytes);
  if (arena == nullptr) return false;
  // Recorded before anything else can fail: ReleaseStageObjectSet takes a null arena to mean there
  // is nothing to release, and the failure paths below rely on it to undo a half-built set.
  set->arena = arena;
  set->allocator = &set->heap;
  set->objectData = NewOnAllocator<StageObjectData>(&set->heap, kGameWorkTag);
  set->areaIndex = NewOnAllocator<StageAreaIndex>(&set->heap, kGameWorkTag);
  set->timedSlots = NewOnAllocator<StageTimedObjectSlots>(&set->heap, kGameWorkTag);
  set->pieceGroups = NewOnAllocator<StagePieceGroupPool>(&set->heap, kGameWorkTag);
  if (set->objectData == nullptr || set->areaIndex == nullptr || set->timedSlots == nullptr ||
      set->pieceGroups == nullptr) {
    ReleaseStageObjectSet(set);
    return false;
  }
  InitObjectDataRecord(set->objectData, set->allocator);
  // The index starts with empty chains and no groups, so it can be read before the first load
  // files anything.
  InitStageAreaIndex(set->areaIndex, nullptr, 0, nullptr);
  InitTimedObjectSlots(set->timedSlots);
  // Without an engine system object the slots take the global resource
  // lock instead, so a missing lock is not a failure.
  (void)EnsureLock(&set->timedSlots->lock);
  InitPieceGroupPool(set->pieceGroups);
  RecreatePieceGroupPoolLock(set->pieceGroups);
  // The model and cloth objects the parts draw through come with the set.
  if (!CreateStageObjectSetPools(set)) {
    ReleaseStageObjectSet(set);
    return false;
  }
  // A battle stage numbers the flag objects' parts after the loaded ones
  // (GetObjectEntry); their table lives as long as the set's block.
  if (IsBattleStage()) {
    set->extraEntries = AllocateStageObjectEntries(kStageExtraEntryCount, set->allocator);
    if (set->extraEntries == nullptr) {
      ReleaseStageObjectSet(set);
      return false;
    }
  }
  // The distances have to be in place before parts are built, because a part's hidden flag is
  // decided from them. LoadStageObjects fills them again for the stage it loads.
  InitStageObjectSetDistances(set);
  set->lodTimer = -1.0f;
  return true;
}

void ReleaseStageObjectSet(StageObjectSet* set) {
  // A null arena marks a set that was not prepared or is already released, so a second call does
  // nothing. A set filled from other storage is left alone for the same reason.
  if (set == nullptr || set->arena == nullptr) return;
  // DetachObjects gives the draw lists back first: their blocks come from
  // the set's heap, which goes below.
  set->DetachObjects();
  // The extra entries are not part of DetachObjects, since their table outlives single loads. They
  // go here, while the heap they came from still works.
  ReleaseStageObjectEntryArray(&set->extraEntries, kStageExtraEntryCount, &set->heap);
  // After the objects: their parts give their cloth objects back first.
  ReleaseStageObjectSetPools(set);
  if (set->timedSlots != nullptr) ReleaseAndClear(&set->timedSlots->lock);
  ReleaseObjectSetPieceGroups(set);
  DeleteOnAllocator(&set->heap, &set->pieceGroups);
  DeleteOnAllocator(&set->heap, &set->timedSlots);
  ReleaseAreaIndexRecord(&set->heap, &set->areaIndex);
  if (set->objectData != nullptr) ReleaseObjectDataRecord(set->objectData);
  DeleteOnAllocator(&set->heap, &set->objectData);
  set->allocator = nullptr;
  // The heap works inside the arena, so it lets go of the block before the program heap takes it
  // back.
  set->heap.Detach();
  GetProgramHeap().heap.Free(set->arena);
  set->arena = nullptr;
}

void InitStageObjectSetDistances(StageObjectSet* set) {
  if (set == nullptr) return;
  const bool halve = IsMainGameModeOnly();
  for (int32_t i = 0; i < kStageDistanceCount; ++i) {
    const bool factor = i == kStageDistanceFactorA || i == kStageDistanceFactorB;
    // Halving shortens the distances but leaves the two factors as they are, since those are
    // ratios and not lengths. A range of 5000 becomes 2500.
    set->distances[i] = halve && !factor ? kStageDistanceTable[i] * 0.5f : kStageDistanceTable[i];
  }
  const int32_t* sizes = IsCurStageIdIn0To32Or140To149() ? kListSizesLarge : kListSizesOther;
  std::copy(sizes, sizes + kStageListSizeCount, set->listSizes);
}

void CountStageObjectEntries(StageObjectSet* set) {
  if (set == nullptr) return;
  const StageObjectData* data = set->objectData;
  set->groupCount = GetObjectDataHeaderWord(data, 8);
  int64_t entries = 0;
  if (data != nullptr && data->groupSources != nullptr) {
    // A part source named by two groups is counted twice, because each use becomes an entry of its
    // own.
    for (int32_t g = 0; g < set->groupCount; ++g) entries += data->groupSources[g].partCount;
  }
  // At most 65,535 groups of 65,535 parts: far inside 64 bits; the builder
  // refuses more entries than 16-bit ids can number.
  set->entryCount = static_cast<int32_t>(std::min<int64_t>(entries, INT32_MAX));
  set->extraEntryCount = 0;
  set->extraEntryBase = 0;
  if (IsCurStageIdIn0To32Or140To149()) {
    set->extraEntryCount = set->groupCount;
    // Extra entries are numbered on from the last loaded part: with 300 loaded parts, number 300
    // is the first extra entry. GetObjectEntry undoes this.
    set->extraEntryBase = set->entryCount;
  }
}

StageObjectEntry* AllocateStageObjectEntries(int32_t count, hxgl::IMemoryAllocator* allocator) {
  return AllocRecords<StageObjectEntry>(count, allocator);
}

StageObjectGroup* AllocateStageObjectGroupArray(int32_t count, hxgl::IMemoryAllocator* allocator) {
  return AllocRecords<StageObjectGroup>(count, allocator);
}

// The index is cut to 16 bits for the part's id, so the total has to be checked first, as
// CheckStageObjectSources does. The hidden bit is set once here from the set's current distances
// and does not follow later changes to them.
void InitStageObjectPart(const StagePartDefinition* definition, StageObjectEntry* part, int32_t index,
                         StageObjectGroup* owner, const StageObjectSet* set) {
  if (part == nullptr) return;
  part->definition = definition;
  part->owner = owner;
  part->objectId = static_cast<uint16_t>(index);
  if (IsStagePartClassHidden(set, definition)) part->flags |= kStagePartHidden;
}

// A missing definition counts as class 0 and a missing set as distance 0, and both give hidden.
// The clamp lets a class above the table share its last class's distance.
bool IsStagePartClassHidden(const StageObjectSet* set, const StagePartDefinition* definition) {
  const int32_t lodClass = definition != nullptr ? definition->lodClass : 0;
  const float distance =
      set != nullptr ? set->distances[std::clamp(lodClass, 0, kStageLodClassCount - 1)] : 0.0f;
  return lodClass <= 0 || distance == 0.0f;
}

// Checks the part ranges before AllocateStageObjectGroups indexes by them without further tests.
// It reads the data and changes nothing, so it can be called more than once.
int32_t CheckStageObjectSources(const StageObjectSet* set) {
  if (set == nullptr || set->objectData == nullptr) return OBJECT_DATA_NO_MEMORY;
  const StageObjectData* data = set->objectData;
  // A stage with no groups is valid even when the group records are absent, so this comes before
  // the test for them.
  if (set->groupCount == 0) return OBJECT_DATA_OK;
  if (data->groupSources == nullptr) return OBJECT_DATA_RECORDS_UNREAD;
  // The counts must be the ones CountStageObjectEntries took from the data.
  if (set->groupCount < 0 || set->groupCount > GetObjectDataHeaderWord(data, 8)) return OBJECT_DATA_BAD_COUNT;
  uint64_t named = 0;
  for (int32_t g = 0; g < set->groupCount; ++g) {
    const StageObjectGroupSource& source = data->groupSources[g];
    const auto parts = static_cast<uint32_t>(std::max(data->partCount, 0));
    // Subtracting instead of adding keeps the test free of overflow. With 10 parts, a group
    // starting at 8 may name 2; a count of 3 exceeds 10 - 8 and is refused.
    if (source.firstPart > parts || source.partCount > parts - source.firstPart) return OBJECT_DATA_BAD_INDEX;
    named += source.partCount;
  }
  if (named > kObjectDataMaxEntries) return OBJECT_DATA_BAD_INDEX;
  // The entry array is sized by entryCount but filled by walking the groups' part counts. Any
  // difference between the two would leave entries unused or run past the end.
  return named == static_cast<uint64_t>(std::max(set->entryCount, 0)) ? OBJECT_DATA_OK : OBJECT_DATA_BAD_COUNT;
}

// Places groups and parts in file order, with parts of one group next to each other. It expects
// CountStageObjectEntries to have run and the set's old arrays to be gone, since it overwrites
// their pointers.
bool AllocateStageObjectGroups(StageObjectSet* set) {
  if (set == nullptr || set->objectData == nullptr || set->allocator == nullptr) return false;
  if (CheckStageObjectSources(set) != OBJECT_DATA_OK) return false;
  const StageObjectData* data = set->objectData;
  // Spare groups are allocated behind the loaded ones, so the array need not move when they are
  // taken into use.
  int32_t spare = 0;
  if (IsCurStageIdIn0To32Or140To149()) {
    spare = kStageSpareGroupsLarge;
  } else if (TestGameModeFlags(kGameModeBannerGroup, 0)) {
    spare = 1;
  }
  // One collision slot per shape of every entry (groups may name the same
  // part sources, so count by entry, not by source).
  int64_t shapeTotal = 0;
  for (int32_t g = 0; g < set->groupCount; ++g) {
    const StageObjectGroupSource& source = data->groupSources[g];
    for (uint32_t i = 0; i < source.partCount; ++i) {
      // A negative shape count adds nothing here, and the same clamp is used when slots are handed
      // out below, so the total and the slices agree.
      shapeTotal += std::max(data->collisionData[source.firstPart + i].shapeCount, 0);
    }
  }
  if (shapeTotal > INT32_MAX) return false;
  const auto shapes = static_cast<int32_t>(shapeTotal);
  const int32_t capacity = set->groupCount + spare;
  StageObjectGroup* groups = AllocateStageObjectGroupArray(capacity, set->allocator);
  StageObjectEntry* entries = AllocateStageObjectEntries(set->entryCount, set->allocator);
  int32_t* ids = AllocRecords<int32_t>(shapes, set->allocator);
  hxgl::S_MATRIX44* locals = AllocRecords<hxgl::S_MATRIX44>(shapes, set->allocator);
  // Null is a failure only where something was asked for, because AllocRecords also returns null
  // for a count of zero.
  if ((capacity > 0 && groups == nullptr) || (set->entryCount > 0 && entries == nullptr) ||
      (shapes > 0 && (ids == nullptr || locals == nullptr))) {
    FreeRecords(groups, set->allocator);
    FreeRecords(entries, set->allocator);
    FreeRecords(ids, set->allocator);
    FreeRecords(locals, set->allocator);
    return false;
  }
  for (int32_t i = 0; i < shapes; ++i) {
    // An id of -1 marks a slot that holds no collision object; ReleaseEntryCollisionIds tests for
    // it. Zero could not serve, since it is a valid id.
    ids[i] = -1;
    locals[i] = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  }
  // The set takes the arrays only once all four have succeeded, so a failure above leaves no
  // pointer to a freed block behind.
  set->groups = groups;
  set->entries = entries;
  set->groupCapacity = capacity;
  set->collisionIds = ids;
  set->collisionLocal = locals;
  int32_t next = 0;
  int32_t nextShape = 0;
  for (int32_t g = 0; g < set->groupCount; ++g) {
    const StageObjectGroupSource& source = data->groupSources[g];
    StageObjectGroup& group = groups[g];
    group.id = g;
    group.position = source.position;
    group.rotation = source.rotation;
    // Definitions and placements are pointed at, not copied, so the data record has to live as
    // long as the groups do.
    group.definition = &data->objectDefinitions[g];
    group.placement = &data->placements[g];
    // The list bits come from the parts' classes below, not from the source.
    group.flags = static_cast<uint8_t>(source.flags & ~(kStageGroupList1 | kStageGroupList2));
    group.battleWord = source.battleWord;
    // The parts below are placed through this matrix, so it has to exist before the inner loop
    // starts.
    hxgl::MatrixFromQuatTrans(&group.worldMatrix, &group.rotation, &group.position);
    const int32_t count = source.partCount;
    // Groups share one entry array, each holding a consecutive run. With part counts 3, 0 and 2,
    // the runs start at entry 0, at null and at entry 3.
    group.firstEntry = count > 0 ? &entries[next] : nullptr;
    group.entryCount = count;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t n = source.firstPart + static_cast<uint32_t>(i);
      const StagePartSource& part = data->partSources[n];
      const StagePartDefinition& definition = data->partDefinitions[n];
      StageObjectEntry& entry = entries[next];
      InitStageObjectPart(&definition, &entry, next, &group, set);
      // Parts of class 9 and up draw at any distance (the first special
      // list), parts of classes 7 and 8 go on the second.
      if (definition.lodClass >= 9) {
        group.flags |= kStageGroupList1;
      } else if (definition.lodClass >= 7) {
        group.flags |= kStageGroupList2;
      }
      entry.effectDefinition = &data->effectDefinitions[n];
      entry.collisionData = &data->collisionData[n];
      // The file's flags are added to the ones set by InitStageObjectPart; a plain assignment
      // would lose the hidden bit.
      entry.flags |= part.flags;
      entry.deployMark = part.deployMark;
      entry.localMin = part.localMin;
      // The fourth component is forced to 1 because the corners are used as points, which take the
      // matrix's translation.
      entry.localMin.w = 1.0f;
      entry.localMax = part.localMax;
      entry.localMax.w = 1.0f;
      // The part's place in the world: its position and rotation in the
      // object's frame through the object's placement.
      hxgl::TransformPoint(&group.worldMatrix, &definition.position, &entry.position);
      entry.position.w = 1.0f;
      hxgl::QuatMul(&entry.rotation, &part.rotation, &group.rotation);
      // The order matters: the matrix comes from the position and rotation just set, the part's
      // bounds from the matrix, and the group's bounds after the loop from its parts' bounds.
      RebuildPartMatrix(&entry);
      UpdatePartBounds(&entry);
      const int32_t slots = std::max(entry.collisionData->shapeCount, 0);
      entry.collisionSlots = slots;
      // Slots are handed out as slices of two parallel arrays, so a part's id and its local matrix
      // share an index. A part without shapes gets null and does not move nextShape.
      entry.collisionIds = slots > 0 ? &ids[nextShape] : nullptr;
      entry.collisionLocal = slots > 0 ? &locals[nextShape] : nullptr;
      nextShape += slots;
      ++next;
    }
    UpdateObjectBounds(&group);
  }
  // Spare groups know their own number but lie beyond groupCount, so GetObjectGroup and the filing
  // loop do not reach them until the count grows.
  for (int32_t g = set->groupCount; g < capacity; ++g) groups[g].id = g;
  // The height answers walk the object chains only while the settings say
  // the stage has height objects.
  if (StageSettings* settings = GetCurStageSetSlot4(); settings != nullptr) {
    bool height = false;
    // The bit is worked out anew for this stage and either set or cleared, so the previous stage's
    // answer cannot linger in the settings.
    for (int32_t g = 0; g < set->groupCount; ++g) height = height || (groups[g].flags & kStageGroupHeightObject) != 0;
    settings->flagWord = height ? settings->flagWord | kStageSettingsHeightObjects
                                : settings->flagWord & ~kStageSettingsHeightObjects;
  }
  return true;
}

// Gives back the id in the first slot, and only for parts of class 9 and up, as the clamp folds
// higher classes into 9. The result tells whether a slot was emptied; an empty slot or another
// class gives false.
bool ReleaseEntryCollisionIds(StageObjectEntry* entry) {
  if (entry == nullptr || entry->collisionIds == nullptr || entry->collisionSlots <= 0 ||
      entry->collisionIds[0] == -1) {
    return false;
  }
  const int32_t lodClass = entry->definition != nullptr ? std::clamp<int32_t>(entry->definition->lodClass, 0, 9) : 0;
  if (lodClass != 9) return false;
  const int32_t id = entry->collisionIds[0];
  // An id outside 0 to 1023 is not queued, but its slot is emptied all the same.
  if (id >= 0 && id < 1024) QueueCollisionRelease(id);
  entry->collisionIds[0] = -1;
  if (entry->collisionLocal != nullptr) {
    entry->collisionLocal[0] = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  }
  return true;
}

// The collision id goes first, because the reset clears the pointers through which it is found.
void ReleaseStageObjectEntry(StageObjectEntry* entry) {
  if (entry == nullptr) return;
  ReleaseEntryCollisionIds(entry);
  InitStageObjectEntry(entry);
}

// Takes the address of the caller's pointer so that it can be cleared, which makes a repeated call
// harmless. The count must not exceed the number of entries allocated.
void ReleaseStageObjectEntryArray(StageObjectEntry** entries, int32_t count, hxgl::IMemoryAllocator* allocator) {
  if (entries == nullptr || *entries == nullptr) return;
  for (int32_t i = 0; i < count; ++i) ReleaseStageObjectEntry(&(*entries)[i]);
  FreeRecords(*entries, allocator);
  *entries = nullptr;
}

// Starts from an empty index, so old chains need no unfiling. The area boxes come from the current
// layout, which has to be loaded by then. Filing goes on after a group fails, and false says that
// at least one is missing from some list.
bool RebuildHeightChains(StageObjectSet* set) {
  if (set == nullptr || set->areaIndex == nullptr) return false;
  InitStageAreaIndex(set->areaIndex, set->groups, set->groupCount, GetCurStageSetSlot0());
  bool filed = true;
  for (int32_t g = 0; g < set->groupCount; ++g) {
    if (!FileStageObjectGroup(&set->groups[g], set->areaIndex)) filed = false;
  }
  return filed;
}

void StageObjectSet::DetachObjects() {
  // The draw lists are sized by the objects and chain them: they go first,
  // and the next load makes them for its own objects.
  ReleaseStageObjectSetLists(this);
  // Entries go while collisionIds and the data record still exist: releasing one reads its class
  // from its definition and its id from the shared array. Those are freed further down for that
  // reason.
  ReleaseStageObjectEntryArray(&entries, entryCount, allocator);
  // The index points at the groups freed here.
  if (areaIndex != nullptr) InitStageAreaIndex(areaIndex, nullptr, 0, nullptr);
  // Back at rest before they go: a gimmick or the height walk still
  // holding a group finds no parts and no gimmick in it.
  for (int32_t g = 0; groups != nullptr && g < groupCapacity; ++g) InitStageObjectGroup(&groups[g]);
  FreeRecords(groups, allocator);
  FreeRecords(collisionIds, allocator);
  FreeRecords(collisionLocal, allocator);
  groups = nullptr;
  collisionIds = nullptr;
  collisionLocal = nullptr;
  // The extra entry table itself stays for the next load. With the base back at zero,
  // GetObjectEntry stops answering for it.
  entryCount = groupCount = groupCapacity = 0;
  extraEntryCount = extraEntryBase = 0;
  // Last, because the parts' definitions point into this record and were read while the entries
  // were released.
  ReleaseObjectDataRecord(objectData);
}

// Turns an already filled data record into objects. The counts are taken first because the check
// compares against them. On any failure the whole set is emptied, the data record included, so a
// caller does not meet half-built groups.
int32_t BuildStageObjects(StageObjectSet* set) {
  if (set == nullptr || set->objectData == nullptr || set->allocator == nullptr) return OBJECT_DATA_NO_MEMORY;
  CountStageObjectEntries(set);
  int32_t result = CheckStageObjectSources(set);
  if (result == OBJECT_DATA_OK && !AllocateStageObjectGroups(set)) result = OBJECT_DATA_NO_MEMORY;
  if (result != OBJECT_DATA_OK) set->DetachObjects();
  return result;
}

int32_t LoadStageObjects(StageObjectSet* set, const uint8_t* image, uint32_t size) {
  if (set == nullptr || set->objectData == nullptr || set->allocator == nullptr) return OBJECT_DATA_NO_MEMORY;
  set->DetachObjects();
  InitStageObjectSetDistances(set);
  InitObjectDataRecord(set->objectData, set->allocator);
  const OBJECT_DATA_RESULT read = ReadObjectData(image, size, set->objectData);
  // A read that does not succeed returns before any group is made, so the set stays without
  // objects.
  if (read != OBJECT_DATA_OK) return read;
  return BuildStageObjects(set);
}

namespace {

constexpr uint32_t kStageObjectFileSubFiles = 2;
constexpr uint32_t kStageObjectListSubFile = 0;
constexpr uint32_t kStageGimmickParamSubFile = 1;

}  // namespace

bool LoadStageObjectSet(int32_t stageNumber, StageObjectSet* set) {
  if (set == nullptr) return false;
  WholeLinkDataFile file(StageFileId(kStageObjectFiles, stageNumber));
  if (file.data() == nullptr) {
    // A missing file still clears the previous stage's objects, so they do not carry over into the
    // new one.
    set->DetachObjects();
    return false;
  }
  return LoadStageObjectSetImage(set, file.data(), file.size());
}

bool LoadStageObjectSetImage(StageObjectSet* set, const uint8_t* image, uint32_t size) {
  if (set == nullptr) return false;
  // Done before the image is looked at, so an image refused below leaves an empty set and not the
  // old stage.
  set->DetachObjects();
  InitStageObjectSetDistances(set);
  if (image == nullptr) return false;
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  // The container must hold exactly two sub-files, the object list first and the gimmick
  // parameters second.
  if (file.GetSubFileCount() != kStageObjectFileSubFiles) return false;
  uint32_t at = 0;
  uint32_t bytes = 0;
  // The gimmick parameter file goes to the gimmick set of the set being
  // loaded (the active one); an empty sub-file is a stage without one.
  uint32_t paramAt = 0;
  uint32_t paramBytes = 0;
  if (!file.GetSubFileRange(kStageGimmickParamSubFile, &paramAt, &paramBytes)) return false;
  // Gimmick parameters are handed over before the objects are built, and a refusal ends the load
  // with no objects made.
  StageGimmickSet* gimmicks = GetCurStageSetSlot7();
  if (paramBytes != 0 && gimmicks != nullptr &&
      !GetStageServices().loadGimmickParams(gimmicks, image + paramAt, paramBytes, set->allocator)) {
    return false;
  }
  if (!file.GetSubFileRange(kStageObjectListSubFile, &at, &bytes)) return false;
  const int32_t loaded = LoadStageObjects(set, image + at, bytes);
  // Unread records are accepted as a stage without objects: the index is not rebuilt for it, but
  // the draw lists are still made.
  if (loaded != OBJECT_DATA_OK && loaded != OBJECT_DATA_RECORDS_UNREAD) return false;
  // A set without an index (filled from other storage) has nothing to
  // file its groups on. A group the index has no node left for is still
  // an object of the stage; only the height walk misses it.
  if (loaded == OBJECT_DATA_OK && set->areaIndex != nullptr) (void)RebuildHeightChains(set);
  // The draw lists are sized by the objects just built, so they come last;
  // a set without its own heap (filled from other storage) has none.
  if (set->arena != nullptr && !CreateStageObjectDrawLists(set)) return false;
  return true;
}

float GetStageDrawBias() { return GetStageServices().isDemoEventType6() ? kStageDrawBiasEvent : 0.0f; }

// True means too far to draw. The reach is the class distance plus the bias plus half the box
// diagonal, so a large object stays visible longer. In class 3 at full distances with no bias, a
// box 600 by 0 by 800 has half-extents 300 and 400, adds 500, and drops out past 10500.
bool IsStageObjectBeyondDrawRange(const StageObjectSet* set, const StageObjectGroup* group, float distance,
                                  float bias) {
  if (set == nullptr || group == nullptr) return true;
  // Groups on the first special list have no range limit, whatever their size or class.
  if ((group->flags & kStageGroupList1) != 0) return false;
  const int32_t lodClass = std::clamp<int32_t>(group->largestEntryClass, 0, kStageLodClassCount - 1);
  const S_VECTOR4 half{(group->boxMax.x - group->boxMin.x) * 0.5f, (group->boxMax.y - group->boxMin.y) * 0.5f,
                       (group->boxMax.z - group->boxMin.z) * 0.5f, 0.0f};
  // The object's size is its box diagonal; half of it is the half-extent
  // vector's length (as in the level-of-detail pass).
  return distance > set->distances[lodClass] + bias + hxgl::Vec3Length(&half);
}

// --- queries ---

namespace {

const StagePartDefinition* EntryDefinition(int32_t n) {
  const StageObjectEntry* entry = GetStageObjectEntry(n);
  return entry != nullptr ? entry->definition : nullptr;
}

// A number without an entry, or an entry without a definition, is of no kind, so the kind
// questions below answer false for it.
bool IsEntryKind(int32_t n, uint8_t kind) {
  const StagePartDefinition* definition = EntryDefinition(n);
  return definition != nullptr && definition->kind == kind;
}

const StageObjectGroup* ActiveGroup(int32_t n) { return GetObjectGroup(GetCurStageSetSlot6(), n); }

}  // namespace

bool IsStageObjectKind0(int32_t n) { return IsEntryKind(n, 0); }
bool IsStageObjectKind1(int32_t n) { return IsEntryKind(n, 1); }
bool IsStageObjectKind2(int32_t n) { return IsEntryKind(n, 2); }
bool IsStageObjectKind3(int32_t n) { return IsEntryKind(n, 3); }
bool IsStageObjectKind4(int32_t n) { return IsEntryKind(n, 4); }

bool IsStageObjectCountPositive(int32_t n) {
  const StagePartDefinition* definition = EntryDefinition(n);
  return definition != nullptr && definition->countByte > 0;
}

int32_t GetStageObjectGroupBattleWord(int32_t n) {
  const StageObjectGroup* group = ActiveGroup(n);
  // -1 stands for a number that names no group.
  return group != nullptr ? group->battleWord : -1;
}

void GetStageObjectGroupCentre(int32_t n, hxgl::S_VECTOR4* out) {
  const StageObjectGroup* group = ActiveGroup(n);
  // For an unknown group the output is left untouched, so the caller has to give it a value
  // beforehand.
  if (group != nullptr && out != nullptr) *out = group->centre;
}

StageObjectEntry* GetObjectEntry(StageObjectSet* set, int32_t n) {
  if (set == nullptr || set->entries == nullptr) return nullptr;
  if (n >= 0 && n < set->entryCount) return &set->entries[n];
  // The unsigned difference lets one comparison refuse both sides. With a base of 300, number 302
  // gives 2, while 299 wraps to 4294967295 and fails the limit.
  const uint32_t extra = static_cast<uint32_t>(n) - static_cast<uint32_t>(set->extraEntryBase);
  // A base of zero means the stage has no extra entries, even if their table is allocated.
  if (set->extraEntryBase == 0 || set->extraEntries == nullptr || extra >= kStageExtraEntryCount) return nullptr;
  return &set->extraEntries[extra];
}

StageObjectGroup* GetObjectGroup(StageObjectSet* set, int32_t n) {
  if (set == nullptr || set->groups == nullptr || n < 0 || n >= set->groupCount) return nullptr;
  // The pointer stays good only until DetachObjects, which frees the group array.
  return &set->groups[n];
}

StageObjectEntry* GetStageObjectEntry(int32_t n) { return GetObjectEntry(GetCurStageSetSlot6(), n); }

int32_t GetGroundMaterial(int32_t objectIndex, const hxgl::S_VECTOR4* point) {
  constexpr uint8_t kMaterialCount = 16;
  if (objectIndex != -1) {
    const StageObjectEntry* entry = GetStageObjectEntry(objectIndex);
    // An object whose material is 16 or more does not decide the ground; the layout cell under the
    // point answers instead. An index of -1 goes straight there, and with no point either the
    // result is 0.
    if (entry != nullptr && entry->definition != nullptr && entry->definition->material < kMaterialCount) {
      return entry->definition->material;
    }
  }
  return point != nullptr ? GetCellMaterialAt(GetCurStageSetSlot0(), point) : 0;
}

// --- releasing the drawing ---

void ReleaseStageObjectDisplayLists(StageObjectSet* set) {
  if (set == nullptr) return;
  ReleaseStageObjectSetPools(set);
  // The parts outlive the pools released above, so their references are cleared to keep a later
  // draw from following them. The draw record itself stays in place.
  const auto forget = [](StageObjectEntry* entry) {
    entry->displayIndex = -1;
    entry->clothObject = -1;
    if (StagePartDraw* draw = entry->draw) {
      draw->model = nullptr;
      draw->alternate = nullptr;
      draw->cloth = nullptr;
    }
  };
  ForEachStageObjectPart(set, forget);
  ReleaseStageObjectSetLists(set);
}

void ReleaseStageSetObjects(StageSet* set) {
  if (set == nullptr) return;
  ReleaseSettingsEnvResources(set->settings);
  ReleaseStageObjectDisplayLists(set->objectSet);
}

void StageRoot::ReleaseObjects() {
  // The preview screen works on a set of its own, so the regular stage sets are not touched while
  // it is up.
  if (IsStagePreviewScreen()) {
    ReleaseStageObjectDisplayLists(GetPreviewStageObjectSet());
    return;
  }
  const int32_t count = std::clamp(setCount, 0, kStageSetCount);
  for (int32_t b = 0; b < count; ++b) {
    // A slot whose stage number is out of range is skipped. The count is clamped above, so the
    // walk stays inside the array.
    if (stageNumber[b] >= 0 && stageNumber[b] < kStageNumberCount) ReleaseStageSetObjects(&sets[b]);
  }
}

// --- the area index ---

void InitHeightChains(StageAreaIndex* index) {
  // Each node stores its own number, so pushing one needs no arithmetic on its address.
  for (int32_t i = 0; i < kStageAreaNodeCount; ++i) {
    index->nodes[i] = StageAreaNode{};
    index->nodes[i].self = static_cast<uint16_t>(i);
  }
  std::fill(std::begin(index->heads), std::end(index->heads), kStageAreaNone);
  // Nodes do not start on the free list. AllocHeightNode hands them out in order through this
  // counter, and the free list holds just the ones given back.
  index->nextFresh = 0;
  std::fill(std::begin(index->areaBoxes), std::end(index->areaBoxes), StageAreaBox{});
  index->areaCulling = 1;
}

void BuildStageAreaBoxes(StageAreaIndex* index, const StageLayout* layout) {
  std::fill(std::begin(index->areaBoxes), std::end(index->areaBoxes), StageAreaBox{});
  if (layout == nullptr || layout->cells == nullptr) return;
  // Cells lie row by row along x, so cell (3, 2) of a layout 10 cells wide is number 23. A cell
  // can belong to two areas and widens both boxes.
  const uint32_t cellsX = GetStageLayoutCellsX(layout);
  const uint32_t cellsZ = GetStageLayoutCellsZ(layout);
  for (uint32_t z = 0; z < cellsZ; ++z) {
    for (uint32_t x = 0; x < cellsX; ++x) {
      const StageCell& cell = layout->cells[x + z * cellsX];
      ExtendAreaBox(index, cell.areaFirst, x, z);
      ExtendAreaBox(index, cell.areaSecond, x, z);
    }
  }
}

void InitStageAreaIndex(StageAreaIndex* index, StageObjectGroup* groups, int32_t groupCount,
                        const StageLayout* layout) {
  // Runs first because it also resets the boxes and the culling switch that the lines below fill
  // in. It empties the chains, so groups have to be filed again afterwards.
  InitHeightChains(index);
  index->groups = groups;
  index->groupCount = groups != nullptr ? std::max(groupCount, 0) : 0;
  BuildStageAreaBoxes(index, layout);
  const int32_t stage = layout != nullptr ? layout->stageNumber : -1;
  // Stages 140 to 179 turn area culling off. Without a layout the stage counts as -1, which leaves
  // it on.
  index->areaCulling = stage >= 140 && stage <= 179 ? 0 : 1;
}

void ReleaseAreaIndexRecord(hxgl::IMemoryAllocator* allocator, StageAreaIndex** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  // Emptied first: the groups it pointed at go with the set, and a reader
  // still holding the index must find no chain into them.
  InitStageAreaIndex(*holder, nullptr, 0, nullptr);
  // With no allocator the record is emptied and the holder cleared, but nothing is freed here.
  if (allocator == nullptr) {
    *holder = nullptr;
    return;
  }
  DeleteOnAllocator(allocator, holder);
}

// Reuses returned nodes before touching fresh ones, and gives null when both run out. The node
// comes back unlinked and without a group, so the caller fills in the group and then pushes it.
StageAreaNode* AllocHeightNode(StageAreaIndex* index) {
  const uint16_t free = index->heads[kStageAreaListFree];
  if (free < kStageAreaNodeCount) {
    StageAreaNode* node = &index->nodes[free];
    index->heads[kStageAreaListFree] = node->next;
    node->next = kStageAreaNone;
    node->group = kStageAreaNone;
    return node;
  }
  if (index->nextFresh >= kStageAreaNodeCount) return nullptr;
  StageAreaNode* node = &index->nodes[index->nextFresh++];
  node->next = kStageAreaNone;
  node->group = kStageAreaNone;
  return node;
}

// Adds at the head, so a chain runs from the newest node to the oldest. The node must not be on
// any list, or overwriting its next would cut off the rest of that chain.
void PushHeightNode(StageAreaIndex* index, StageAreaNode* node, int32_t list) {
  if (node == nullptr || !IsAreaList(list)) return;
  node->next = index->heads[list];
  index->heads[list] = node->self;
}

// Removes the first matching node only, and returns it to the free list. False means the list
// holds none for this group, which RefileStageObjectGroup uses to end its loop.
bool RemoveHeightNode(StageAreaIndex* index, uint16_t group, int32_t list) {
  if (!IsAreaList(list) || list == kStageAreaListFree) return false;
  // The link points at the field that names the current node, be it the head or a node's next, so
  // both cases are unlinked alike. Removing 9 from the chain 4, 9, 2 writes 2 into node 4's next.
  uint16_t* link = &index->heads[list];
  // At most every node once: a corrupt chain cannot loop the walk.
  for (int32_t steps = 0; *link < kStageAreaNodeCount && steps < kStageAreaNodeCount; ++steps) {
    StageAreaNode& node = index->nodes[*link];
    if (node.group == group) {
      *link = node.next;
      node.group = kStageAreaNone;
      PushHeightNode(index, &node, kStageAreaListFree);
      return true;
    }
    link = &node.next;
  }
  return false;
}

// A group uses one node per list: a height object on a single flag list takes two, and one lying
// over three areas with no flags takes three. Box and flags must be final by now. If nodes run
// out, the ones already filed stay and the result is false.
bool FileStageObjectGroup(const StageObjectGroup* group, StageAreaIndex* index) {
  const int32_t n = GroupNumber(index, group);
  if (n < 0) return false;
  const auto number = static_cast<uint16_t>(n);
  if ((group->flags & kStageGroupHeightObject) != 0 && !FileGroupOn(index, number, kStageAreaListHeight)) {
    return false;
  }
  const int32_t list = GroupFlagList(group->flags);
  if (list >= 0) return FileGroupOn(index, number, list);
  uint32_t areas[4] = {};
  GroupAreas(group, areas);
  for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
    if (HasArea(areas, area) && !FileGroupOn(index, number, area)) return false;
  }
  return true;
}

// Finds the lists from the group's present flags and box, so it fits only a group that has not
// changed since it was filed; otherwise RefileStageObjectGroup is the one to use. A miss on one
// list does not stop the others from being cleared.
bool UnfileStageObjectGroup(StageAreaIndex* index, const StageObjectGroup* group) {
  const int32_t n = GroupNumber(index, group);
  if (n < 0) return false;
  const auto number = static_cast<uint16_t>(n);
  bool found = true;
  if ((group->flags & kStageGroupHeightObject) != 0) found = RemoveHeightNode(index, number, kStageAreaListHeight);
  const int32_t list = GroupFlagList(group->flags);
  // The removal stands before the test of found, so it runs even when the height node was missing.
  if (list >= 0) return RemoveHeightNode(index, number, list) && found;
  uint32_t areas[4] = {};
  GroupAreas(group, areas);
  for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
    if (HasArea(areas, area) && !RemoveHeightNode(index, number, area)) found = false;
  }
  return found;
}

// The group has to belong to the current object set; any other gives false and changes nothing.
bool RefileStageObjectGroup(const StageObjectGroup* group) {
  const StageObjectSet* set = GetCurStageSetSlot6();
  if (set == nullptr || set->areaIndex == nullptr) return false;
  const int32_t n = GroupNumber(set->areaIndex, group);
  if (n < 0) return false;
  // The group has usually moved or changed its flags since it was filed,
  // so its present box and flags do not say where its nodes are: every
  // list gives up the group's nodes, then it is filed where it now stands.
  const auto number = static_cast<uint16_t>(n);
  for (int32_t list = 0; list < kStageAreaListCount; ++list) {
    if (list == kStageAreaListFree) continue;
    // Repeated until the list has no more nodes of this group, since one call removes one node.
    while (RemoveHeightNode(set->areaIndex, number, list)) {
    }
  }
  return FileStageObjectGroup(group, set->areaIndex);
}

// True means the whole area is out of view and can be skipped. Missing arguments, a bad area
// number and switched-off culling give false, so the doubtful cases are kept.
bool IsStageAreaCulled(const StageAreaIndex* index, const hxgl::Frustum* view, int32_t area) {
  if (index == nullptr || view == nullptr || area < 0 || area >= kStageAreaIdCount || index->areaCulling == 0) {
    return false;
  }
  const StageAreaBox& cells = index->areaBoxes[area];
  // An area no cell carries has no box to test; it is left to the groups'
  // own tests.
  if (cells.minX > cells.maxX || cells.minZ > cells.maxZ) return false;
  // The box covers its last cells whole: a cell index names the cell's
  // near edge.
  hxgl::S_CE_AABB box;
  // Cells 2 to 4 along x give a box from 2 to 5 cell sizes. The height spans the full stage range,
  // because the area boxes record no heights.
  box.min = S_VECTOR4{cells.minX * kStageCellSize, 0.0f, cells.minZ * kStageCellSize, 1.0f};
  box.max = S_VECTOR4{(cells.maxX + 1) * kStageCellSize, kStageHeightMax, (cells.maxZ + 1) * kStageCellSize, 1.0f};
  return !view->TestBox(&box);
}

StageObjectGroup* GetAreaIndexGroup(int32_t n, const StageAreaIndex* index) {
  if (index == nullptr || index->groups == nullptr || n < 0 || n >= index->groupCount) return nullptr;
  return &index->groups[n];
}

// Links the chain's groups into the caller's visible chain and returns how many were new. The
// marks carry over between calls, so a group filed under several areas is linked once; a second
// link would overwrite its next and break the chain. The marks need one bit per group and must be
// cleared before a new collection.
int32_t MarkHeightChain(const StageAreaIndex* index, int32_t list, uint8_t* marks, StageVisibleChain* chain) {
  if (index == nullptr || marks == nullptr || chain == nullptr || chain->next == nullptr) return 0;
  if (!IsAreaList(list) || list == kStageAreaListFree) return 0;
  const int32_t groups = std::min(index->groupCount, chain->capacity);
  int32_t linked = 0;
  uint16_t at = index->heads[list];
  for (int32_t steps = 0; at < kStageAreaNodeCount && steps < kStageAreaNodeCount; ++steps) {
    const StageAreaNode& node = index->nodes[at];
    at = node.next;
    const int32_t group = node.group;
    // The visible chain's next array is indexed by group number, so a group beyond its capacity is
    // left out.
    if (group >= groups) continue;
    // Group 19, for example, is bit 3 of byte 2.
    const auto bit = static_cast<uint8_t>(1u << (group & 7));
    if ((marks[group >> 3] & bit) != 0) continue;
    marks[group >> 3] = static_cast<uint8_t>(marks[group >> 3] | bit);
    // New groups go in front, so the visible chain runs in the reverse of the order in which they
    // were met.
    chain->next[group] = chain->head;
    chain->head = group;
    ++linked;
  }
  return linked;
}

void ClearAreaIndexWorkBlock(int32_t n, StageAreaIndex* index) {
  if (index == nullptr || n < 0 || n >= kStageAreaViews) return;
  std::fill(std::begin(index->workBlocks[n]), std::end(index->workBlocks[n]), uint8_t{0});
}

// False stands for bad arguments and leaves the chain as it was; an empty result is still true,
// with the head at -1. Without a frustum no area is culled, so the mask alone decides.
bool CollectViewAreaGroups(StageAreaIndex* index, int32_t view, const hxgl::Frustum* frustum,
                           const uint32_t areaMask[4], StageVisibleChain* chain) {
  if (index == nullptr || areaMask == nullptr || chain == nullptr || view < 0 || view >= kStageAreaViews) {
    return false;
  }
  chain->head = -1;
  // Each view has its own block of marks, so collecting one view does not disturb another's.
  ClearAreaIndexWorkBlock(view, index);
  uint8_t* marks = index->workBlocks[view];
  for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
    if ((areaMask[area >> 5] & (1u << (area & 31))) == 0) continue;
    if (IsStageAreaCulled(index, frustum, area)) continue;
    MarkHeightChain(index, area, marks, chain);
  }
  // These groups are filed under no area, so no area's box speaks for them.
  for (int32_t list : {kStageAreaListFlag1, kStageAreaListFlag2, kStageAreaListGate}) {
    MarkHeightChain(index, list, marks, chain);
  }
  return true;
}

bool CollectViewAreaGroups(StageAreaIndex* index, int32_t view, const hxgl::S_CAMERA* camera,
                           StageVisibleChain* chain) {
  // Starts with all 128 areas let through. Outside the mode that keeps them, the view's
  // environment narrows the mask; with no environment it stays full.
  uint32_t mask[4] = {~0u, ~0u, ~0u, ~0u};
  if (!TestGameModeFlags(kGameModeAllAreas, 0)) {
    const StageViewEnvironment* environment = GetStageViewEnvironment(view);
    if (environment != nullptr) GetAreaMask(mask, environment->specialAreaId, GetCurStageSetSlot0());
  }
  if (camera == nullptr) return CollectViewAreaGroups(index, view, nullptr, mask, chain);
  hxgl::Frustum frustum;
  hxgl::ExtractFrustumPlanes(&camera->viewProjection, &frustum);
  frustum.PrepareSignBits();
  return CollectViewAreaGroups(index, view, &frustum, mask, chain);
}

// --- the height walk ---

bool GetGridObjectHeight(const S_VECTOR4* point, const StageAreaIndex* index, float* outHeight) {
  // Gives the top of the highest part box over the point's x and z; the point's own height plays
  // no role. Parts topping out at 3 and 7.5 give 7.5.
  float best = -FLT_MAX;
  if (index != nullptr) {
    uint16_t at = index->heads[kStageAreaListHeight];
    for (int32_t steps = 0; at < kStageAreaNodeCount && steps < kStageAreaNodeCount; ++steps) {
      const StageAreaNode& node = index->nodes[at];
      at = node.next;
      const StageObjectGroup* group = node.group == kStageAreaNone ? nullptr : GetAreaIndexGroup(node.group, index);
      // A group whose top is not above the best so far cannot raise it, so its parts are not
      // looked at. The group's box is tested before the parts' for the same saving.
      if (group == nullptr || !(best < group->boxMax.y) ||
          !ContainsXZ(group->boxMin, group->boxMax, point->x, point->z) || group->firstEntry == nullptr) {
        continue;
      }
      for (int32_t i = 0; i < group->entryCount; ++i) {
        const StageObjectEntry& part = group->firstEntry[i];
        if (ContainsXZ(part.worldMin, part.worldMax, point->x, point->z)) best = std::max(best, part.worldMax.y);
      }
    }
  }
  *outHeight = best;
  // The output is written even when the answer is false: it is -FLT_MAX when no part was hit, or
  // the height found when that lies below zero.
  return best >= 0.0f;
}

// --- placement and bounds ---

void RebuildPartMatrix(StageObjectEntry* entry) {
  // Has to follow any change of a part's position or rotation and come before UpdatePartBounds,
  // which reads the matrix.
  if (entry == nullptr) return;
  hxgl::MatrixFromQuatTrans(&entry->worldMatrix, &entry->rotation, &entry->position);
}

// Carries the eight corners of the local box into the world and takes their extremes, so the world
// box encloses the part at any rotation. It may be larger than the part itself when that stands at
// an angle.
void UpdatePartBounds(StageObjectEntry* entry) {
  if (entry == nullptr) return;
  S_VECTOR4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  S_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  for (int32_t corner = 0; corner < 8; ++corner) {
    // The corner's bits choose between minimum and maximum per axis: corner 5 has bits 1 and 4
    // set, so it takes the maximum x, the minimum y and the maximum z.
    const S_VECTOR4 local{(corner & 1) != 0 ? entry->localMax.x : entry->localMin.x,
                          (corner & 2) != 0 ? entry->localMax.y : entry->localMin.y,
                          (corner & 4) != 0 ? entry->localMax.z : entry->localMin.z, 1.0f};
    S_VECTOR4 world;
    hxgl::TransformPoint(&entry->worldMatrix, &local, &world);
    lo = S_VECTOR4{std::min(lo.x, world.x), std::min(lo.y, world.y), std::min(lo.z, world.z), 1.0f};
    hi = S_VECTOR4{std::max(hi.x, world.x), std::max(hi.y, world.y), std::max(hi.z, world.z), 1.0f};
  }
  entry->worldMin = lo;
  entry->worldMax = hi;
  entry->centre = S_VECTOR4{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f};
  // The radius is the full length of the local box's diagonal, not half of it: sides 3, 0 and 4
  // give 5. Coming from the local box, it does not change as the part turns.
  const S_VECTOR4 size{entry->localMax.x - entry->localMin.x, entry->localMax.y - entry->localMin.y,
                       entry->localMax.z - entry->localMin.z, 0.0f};
  entry->radius = hxgl::Vec3Length(&size);
  // The extent is the shorter horizontal side of the world box, so unlike the radius it does
  // change with rotation.
  entry->extent = std::min(hi.x - lo.x, hi.z - lo.z);
}

void ReleaseObjectEffects(StageObjectGroup* group) {
  if (group == nullptr || group->firstEntry == nullptr) return;
  const bool detach = GetRenderFrameServices().currentScreenFlag(kStageScreenDetachEffects);
  const StageServices& services = GetStageServices();
  for (int32_t i = 0; i < group->entryCount; ++i) {
    for (uint8_t& slot : group->firstEntry[i].effectSlots) {
      // The effect is detached only when the screen flag asks for it, but the slot is emptied
      // either way, so the part forgets its effects in both cases.
      if (slot != kStagePartNoEffect && detach) services.detachStageEffect(slot);
      slot = kStagePartNoEffect;
    }
  }
}

void ClearGroupEffectIds(StageObjectGroup* groups, int32_t count) {
  if (groups == nullptr) return;
  for (int32_t i = 0; i < count; ++i) ReleaseObjectEffects(&groups[i]);
}

// Joins the parts' world boxes, so UpdatePartBounds has to have run for them. A group without
// parts keeps its old bounds. The area chains are not updated here, so a filed group whose box
// changes also needs RefileStageObjectGroup.
void UpdateObjectBounds(StageObjectGroup* group) {
  if (group == nullptr || group->firstEntry == nullptr || group->entryCount <= 0) return;
  S_VECTOR4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  S_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  int32_t largest = 0;
  for (int32_t i = 0; i < group->entryCount; ++i) {
    const StageObjectEntry& entry = group->firstEntry[i];
    lo = S_VECTOR4{std::min(lo.x, entry.worldMin.x), std::min(lo.y, entry.worldMin.y),
                   std::min(lo.z, entry.worldMin.z), 1.0f};
    hi = S_VECTOR4{std::max(hi.x, entry.worldMax.x), std::max(hi.y, entry.worldMax.y),
                   std::max(hi.z, entry.worldMax.z), 1.0f};
    // A part without a definition counts as class 5 here. The largest class decides the group's
    // draw range: classes 2, 7 and 4 give 7.
    const int32_t lodClass = entry.definition != nullptr ? entry.definition->lodClass : 5;
    largest = std::max(largest, lodClass);
  }
  group->boxMin = lo;
  group->boxMax = hi;
  group->centre = S_VECTOR4{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f};
  const S_VECTOR4 size{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0f};
  // This is the full diagonal, while IsStageObjectBeyondDrawRange works out half of it from the
  // box for itself.
  group->diagonal = hxgl::Vec3Length(&size);
  group->horizontalDiagonal = std::sqrt(size.x * size.x + size.z * size.z);
  // Clamped so that it fits the byte and stays a valid index into the class distances.
  group->largestEntryClass = static_cast<uint8_t>(std::clamp(largest, 0, kStageLodClassCount - 1));
}
