/*
 * Keeps a fixed table of battle objects in step with the side lists, a ring of free indices,
 * stamps on the vision map and models held by the stratagem services. Creation takes an index from
 * the ring, gives up the object the new one replaces, then activates it: model, stamp, side list,
 * timers, seeing bases. Removal undoes this and hands the index back. An object's kind decides
 * whether it counts as free, so the kind must be set before the ring is filled or drawn from. The
 * save half moves the table through one field order and accepts a read only after checking a local
 * copy.
 */
#include "game/battle/stratagem/battle_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/memory/program_heap.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/save_entry_io.h"
#include "game/battle/stratagem/stratagem_services.h"

namespace {

// Set by AllocBattleObjectTable and cleared by ReleaseBattleObjectTable; the operations work on
// the table they are passed, not on this pointer.
BattleObjectTable* g_objects = nullptr;

constexpr uint32_t kBaseActiveForAi = 0x2u;
// The model display's side of an object on side 1; side 0 shows as 0.
constexpr int32_t kDisplaySideOne = 2;
constexpr uint8_t kObjectsPresent = 1;

// The gate of the operations that change an object: a null table, an index outside the table and a
// free object all come back as null, so callers need one check.
BattleObject* UsedObject(BattleObjectTable* table, int32_t index) {
  if (table == nullptr || index < 0 || index >= kBattleObjectCount) return nullptr;
  BattleObject& object = table->objects[index];
  return object.kind == kBattleObjectFreeKind ? nullptr : &object;
}

bool IsObjectSide(int32_t side) { return side == 0 || side == 1; }

// Writes the object's own fields only. The stamp id and effect handle are overwritten, so whoever
// holds a live object must release both first; the side list and the free ring are the caller's
// work too.
void ResetObject(BattleObject* object, int32_t index) {
  *object = BattleObject{};
  object->index = index;
  object->kind = kBattleObjectFreeKind;
  object->side = kBattleNoSide;
  object->army = kBattleNoArmy;
  object->point[3] = 1.0f;
  object->visionStamp = kBattleObjectNoStamp;
  object->effect = kBattleObjectNoEffect;
  object->serial = kBattleObjectNoSerial;
}

void AppendToSide(BattleObjectTable* table, int32_t side, int32_t index) {
  if (!IsObjectSide(side)) return;
  BattleObjectSideList& list = table->sides[side];
  if (list.count < 0 || list.count >= kBattleObjectSideListCapacity) return;
  // An object started again stays listed once: a list naming an index
  // twice is one the save refuses.
  if (std::find(list.entries, list.entries + list.count, index) != list.entries + list.count) return;
  list.entries[list.count++] = static_cast<uint8_t>(index);
}

// Compacts the list in place and keeps the order, so entry 0 stays the longest listed, which
// ReplacedObject relies on. Removing 7 from 4, 7, 9 leaves 4, 9 with count 2; an index that is not
// listed changes nothing.
void RemoveFromSide(BattleObjectTable* table, int32_t side, int32_t index) {
  if (!IsObjectSide(side)) return;
  BattleObjectSideList& list = table->sides[side];
  const int32_t count = std::clamp(list.count, 0, kBattleObjectSideListCapacity);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (list.entries[i] != index) list.entries[kept++] = list.entries[i];
  }
  list.count = kept;
}

// Takes from the head and drops entries whose object is in use or whose index is out of range, so
// a stale entry costs one more turn of the loop rather than handing out a live object. The head
// wraps from 39 to 0.
int32_t TakeFree(BattleObjectTable* table) {
  BattleObjectFreeRing& ring = table->freeRing;
  while (ring.count > 0) {
    const int32_t index = ring.entries[ring.head % kBattleObjectCount];
    ring.head = (ring.head + 1) % kBattleObjectCount;
    --ring.count;
    if (index < kBattleObjectCount && table->objects[index].kind == kBattleObjectFreeKind) return index;
  }
  return kNoBattleObjectIndex;
}

// Adds at the tail, so a returned index is reused after those already waiting. With head 38 and
// count 3 the slot is 41 % 40 = 1. A full ring ignores the index.
void GiveFree(BattleObjectTable* table, int32_t index) {
  BattleObjectFreeRing& ring = table->freeRing;
  if (ring.count < 0 || ring.count >= kBattleObjectCount) return;
  ring.entries[(ring.count + ring.head) % kBattleObjectCount] = static_cast<uint8_t>(index);
  ++ring.count;
}

void RebuildFreeRing(BattleObjectTable* table) {
  table->freeRing.head = 0;
  table->freeRing.count = 0;
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    if (table->objects[i].kind == kBattleObjectFreeKind) GiveFree(table, i);
  }
}

// The fallback row is written again on failure, so nothing a failed lookup may have put in the row
// gets through. Its range of 0 still yields the smallest stamp.
BattleObjectKindRow KindRow(int32_t kind) {
  BattleObjectKindRow row{0.0f, -1, 0};
  if (!GetStratagemServices().battleObjectKind(kind, &row)) row = BattleObjectKindRow{0.0f, -1, 0};
  return row;
}

// Objects 32..39 have no bit in the layer's 32-bit stamp masks: they stamp
// nothing a base could see.
uint32_t ObjectBit(int32_t index) { return index < 32 ? 1u << index : 0u; }

// The object's square on the vision map's object layer, its id kept.
void StampObject(BattleObject* object, int32_t visionRange) {
  VisionMapSet* vision = GetVisionMapSet();
  if (vision == nullptr) {
    object->visionStamp = kBattleObjectNoStamp;
    return;
  }
  // The range is in tenths of a cell and the division drops the rest: 35 gives half 3 and a square
  // of 7 by 7 cells. Ranges below 20 give half 1, thus 3 by 3.
  const int32_t half = std::max(visionRange / 10, 1);
  const hxgl::S_VECTOR4 at{object->point[0], object->point[1], object->point[2], object->point[3]};
  object->visionStamp =
      AddMaskedGridObject(&vision->objectLayer, at, 2 * half + 1, 2 * half + 1, ObjectBit(object->index), 0);
}

// The id is forgotten even without a vision map, so it can't be used later against another layer.
void UnstampObject(BattleObject* object) {
  VisionMapSet* vision = GetVisionMapSet();
  if (vision != nullptr && object->visionStamp != kBattleObjectNoStamp) {
    vision->objectLayer.RemoveById(object->visionStamp);
  }
  object->visionStamp = kBattleObjectNoStamp;
}

// The object's stage model asked for and its square stamped afresh.
void PlaceObject(BattleObject* object, int32_t index) {
  const BattleObjectKindRow row = KindRow(object->kind);
  GetStratagemServices().requestBattleObjectModel(object->kind, row.modelId, row.radius, index, object->side);
  // The old stamp goes first: StampObject overwrites the id, and the earlier square could then no
  // longer be removed from the layer.
  UnstampObject(object);
  StampObject(object, row.visionRange);
}

// Tests the cell under each base for the object's bit, so a base sees the object when it stands
// inside the object's square. Bases 0 and 3 seeing it give 1 + 8 = 9. Without a map, battle data
// or a bit the mask is 0.
uint32_t BasesSeeing(const BattleObject& object) {
  const VisionMapSet* vision = GetVisionMapSet();
  const BattleDataBlock* block = GetBattleDataBlock();
  const uint32_t bit = ObjectBit(object.index);
  if (vision == nullptr || block == nullptr || bit == 0) return 0;
  uint32_t mask = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || (base.baseFlags & kBaseActiveForAi) == 0) continue;
    const hxgl::S_VECTOR4 at{base.position[0], base.position[1], base.position[2], 1.0f};
    if ((ReadGridCell64(&vision->objectLayer, at) & bit) != 0) mask |= 1u << b;
  }
  return mask;
}

// The object a new one of `kind` for `army` on `side` replaces: the army's
// own of that kind, else the first of the side's list when it is full; 40
// for none. `fresh` (the new object's index) is left out.
int32_t ReplacedObject(const BattleObjectTable& table, int32_t army, int32_t kind, int32_t side, int32_t fresh) {
  // The army's own object of the kind wins over the full-list rule, so a renewed object doesn't
  // also cost the side its oldest one. Free objects can't match, since the kind asked for is never
  // negative. The side must be 0 or 1, as it indexes the lists below.
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    const BattleObject& other = table.objects[i];
    if (i != fresh && other.kind == kind && other.army == army) return i;
  }
  const BattleObjectSideList& list = table.sides[side];
  return list.count >= kBattleObjectSideListCapacity ? list.entries[0] : kNoBattleObjectIndex;
}

}  // namespace

// ------------------------------------------------------------------ its life
void ConstructBattleObjectTable(BattleObjectTable* table) {
  if (table == nullptr) return;
  // The objects are reset before the ring is rebuilt, because RebuildFreeRing collects the indices
  // whose kind reads free.
  for (int32_t i = 0; i < kBattleObjectCount; ++i) ResetObject(&table->objects[i], i);
  for (BattleObjectSideList& list : table->sides) {
    std::memset(list.entries, 0, sizeof list.entries);
    list.count = 0;
  }
  std::memset(table->freeRing.entries, 0, sizeof table->freeRing.entries);
  RebuildFreeRing(table);
  table->serialCounters[0] = table->serialCounters[1] = 0;
}

BattleObjectTable* AllocBattleObjectTable() {
  if (g_objects == nullptr) {
    g_objects = NewOnProgramHeap<BattleObjectTable>();
    ConstructBattleObjectTable(g_objects);
  }
  return g_objects;
}

BattleObjectTable* GetBattleObjectTable() { return g_objects; }

// Frees the table's memory and nothing else: stamps, effects and models of objects in use are not
// taken back here. A later AllocBattleObjectTable starts from a new, empty table.
void ReleaseBattleObjectTable() {
  if (g_objects == nullptr) return;
  DeleteOnProgramHeap(g_objects);
  g_objects = nullptr;
}

// ------------------------------------------------------------- the operations
int32_t CreateBattleObject(BattleObjectTable* table, int32_t army, int32_t kind, const float point[4],
                           bool firstCounter) {
  const BattleArmyRecord* owner = GetArmyRecord(army);
  // Kinds are rows of the kind table: a negative one (the free mark or a
  // damaged effect parameter) makes no object, which a save could not keep.
  if (table == nullptr || owner == nullptr || !IsObjectSide(owner->side) || kind < 0) {
    return kNoBattleObjectIndex;
  }
  int32_t index = TakeFree(table);
  // With every object in use the replaced one is given up first, so that
  // its index serves the new object.
  bool replacedFirst = false;
  if (index == kNoBattleObjectIndex) {
    // Reached when the ring gave nothing. If the army owns none of this kind and the side's list
    // has room, nothing may be replaced and creation fails with the table's objects unchanged.
    const int32_t replaced = ReplacedObject(*table, army, kind, owner->side, kNoBattleObjectIndex);
    if (replaced == kNoBattleObjectIndex) return kNoBattleObjectIndex;
    RemoveBattleObject(table, replaced, true);
    // The ring was empty before the removal, so the index it now yields is the one just released.
    index = TakeFree(table);
    if (index == kNoBattleObjectIndex) return kNoBattleObjectIndex;
    replacedFirst = true;
  }
  BattleObject& object = table->objects[index];
  ResetObject(&object, index);
  object.kind = kind;
  object.army = army;
  object.side = owner->side;
  if (point != nullptr) std::copy(point, point + 4, object.point);
  object.active = 1;
  // Runs before activation so the side list has room: a full list of 20 drops to 19 and the append
  // brings it back to 20. The new index is left out of the search because its kind and army are
  // already filled in and would match itself. After an earlier replacement this is skipped, so one
  // creation removes at most one object.
  if (!replacedFirst) {
    const int32_t replaced = ReplacedObject(*table, army, kind, object.side, index);
    if (replaced != kNoBattleObjectIndex) RemoveBattleObject(table, replaced, true);
  }
  ActivateBattleObject(table, index);
  const int32_t counter = !IsGameModeBit23Set() || firstCounter ? 0 : 1;
  // A counter read back near the top stops there rather than overflow
  // into the negative serials a save refuses.
  int32_t& serial = table->serialCounters[counter];
  // The value is handed out before the counter moves, so the first object of a fresh counter gets
  // serial 0.
  object.serial = serial;
  if (serial < std::numeric_limits<int32_t>::max()) ++serial;
  return index;
}

// Serves new objects and restarts alike: the stamp is renewed, the timers and placement frame
// begin again, and the serial is left alone.
void ActivateBattleObject(BattleObjectTable* table, int32_t index) {
  BattleObject* object = UsedObject(table, index);
  if (object == nullptr) return;
  PlaceObject(object, index);
  AppendToSide(table, object->side, index);
  object->placementFrame = GetModeFrameCounter();
  object->lifeTimer = kBattleObjectLifeTicks;
  object->secondTimer = 0;
  // The layer is refreshed between stamping and reading, so that BasesSeeing works on the layer
  // with the new stamp applied.
  if (VisionMapSet* vision = GetVisionMapSet()) vision->objectLayer.Refresh();
  object->baseInView = BasesSeeing(*object);
}

void ChangeBattleObjectSide(int32_t side, BattleObjectTable* table, int32_t index) {
  BattleObject* object = UsedObject(table, index);
  if (object == nullptr || !IsObjectSide(side) || object->side == side) return;
  // Uses the old side, so it must come before the side field is changed.
  RemoveFromSide(table, object->side, index);
  AppendToSide(table, side, index);
  object->side = side;
  // The stamp is renewed at the same point and the model is only told its new side, not requested
  // again. Timers, placement frame, serial and the mask of seeing bases keep their values.
  UnstampObject(object);
  StampObject(object, KindRow(object->kind).visionRange);
  GetStratagemServices().setBattleObjectModelSide(index, side == 1 ? kDisplaySideOne : 0);
}

void RemoveBattleObject(BattleObjectTable* table, int32_t index, bool removeModel) {
  BattleObject* object = UsedObject(table, index);
  if (object == nullptr) return;
  // Kept aside because ResetObject sets the side to none, and RemoveFromSide would then find no
  // list to clean.
  const int32_t side = object->side;
  UnstampObject(object);
  if (object->effect != kBattleObjectNoEffect) GetStratagemServices().stopBattleObjectEffect(object->effect);
  if (removeModel) GetStratagemServices().removeBattleObjectModel(index);
  // Follows the release of stamp and effect, whose handles it wipes, and precedes GiveFree, so
  // that the index enters the ring with its object already marked free.
  ResetObject(object, index);
  GiveFree(table, index);
  RemoveFromSide(table, side, index);
}

void RestampBattleObjects(BattleObjectTable* table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    BattleObject* object = UsedObject(table, i);
    if (object == nullptr) continue;
    // Gives back the stamp that ReadBattleObjectRegion cleared. The layer is refreshed once after
    // the loop rather than per object.
    PlaceObject(object, i);
  }
  if (VisionMapSet* vision = GetVisionMapSet()) vision->objectLayer.Refresh();
}

// ------------------------------------------------------------------- queries
const BattleObject* GetBattleObject(const BattleObjectTable* table, int32_t index) {
  // Free objects are returned too, so the queries below check the kind themselves before they
  // trust a point or a side.
  if (table == nullptr || index < 0 || index >= kBattleObjectCount) return nullptr;
  return &table->objects[index];
}

int32_t GetSideBattleObject(const BattleObjectTable* table, int32_t side, int32_t position) {
  if (table == nullptr || !IsObjectSide(side)) return kNoBattleObjectIndex;
  const BattleObjectSideList& list = table->sides[side];
  // The count is clamped before the comparison, so a damaged count can't lead past the entries.
  if (position < 0 || position >= std::clamp(list.count, 0, kBattleObjectSideListCapacity)) {
    return kNoBattleObjectIndex;
  }
  return list.entries[position];
}

bool GetBattleObjectPoint(const BattleObjectTable* table, int32_t index, float out[4]) {
  const BattleObject* object = GetBattleObject(table, index);
  if (object == nullptr || out == nullptr || object->kind == kBattleObjectFreeKind) return false;
  std::copy(object->point, object->point + 4, out);
  return true;
}

int32_t GetBattleObjectSide(const BattleObjectTable* table, int32_t index) {
  const BattleObject* object = GetBattleObject(table, index);
  return object == nullptr || object->kind == kBattleObjectFreeKind ? kBattleNoSide : object->side;
}

// ----------------------------------------------------------- the save region
namespace {

// One mover for both directions, so a field is written and read in the
// same place and width.
template <typename Io, typename O>
void MoveObject(Io& io, O& o) {
  // This order is the saved layout; moving, adding or resizing a field changes how existing saves
  // read. The index, stamp id and effect handle are left out and set again on reading.
  io.I32(o.kind);
  io.I32(o.side);
  io.I32(o.army);
  io.I32(o.state);
  for (auto& v : o.point) io.F32(v);
  io.U32(o.placementFrame);
  io.I32(o.lifeTimer);
  io.I32(o.secondTimer);
  io.U32(o.baseInView);
  io.I32(o.serial);
  io.U8(o.active);
  // Thirteen 32-bit values and the active byte make 53 bytes, so 11 are skipped to fill the
  // 64-byte entry.
  io.Skip(kBattleObjectEntryBytes - 53);
}

template <typename Io, typename T>
void MoveTable(Io& io, T& table) {
  // The free ring is not moved, since it follows from the kinds. Objects take 2560 bytes, lists 48
  // and counters 8; with the 4 leading bytes the region is 2620.
  for (auto& object : table.objects) MoveObject(io, object);
  for (auto& list : table.sides) {
    io.I32(list.count);
    for (auto& entry : list.entries) io.U8(entry);
  }
  io.I32(table.serialCounters[0]);
  io.I32(table.serialCounters[1]);
}

bool ValidObject(const BattleObject& o) {
  // A free entry passes whatever its other fields hold, because the reader resets it afterwards.
  if (o.kind == kBattleObjectFreeKind) return true;
  return o.kind >= 0 && IsObjectSide(o.side) && InRange(o.army, 0, kBattleNoArmy - 1) &&
         o.serial >= kBattleObjectNoSerial && std::isfinite(o.point[0]) && std::isfinite(o.point[1]) &&
         std::isfinite(o.point[2]) && std::isfinite(o.point[3]);
}

// One set of marks covers both sides, so an index named on side 0 and again on side 1 fails as
// well. An object in use that no list names is accepted.
bool ValidLists(const BattleObjectTable& table) {
  bool listed[kBattleObjectCount] = {};
  for (int32_t side = 0; side < 2; ++side) {
    const BattleObjectSideList& list = table.sides[side];
    if (!InRange(list.count, 0, kBattleObjectSideListCapacity)) return false;
    for (int32_t i = 0; i < list.count; ++i) {
      const int32_t index = list.entries[i];
      // The range is tested first, as the index then reads both the marks and the objects.
      if (index >= kBattleObjectCount || listed[index]) return false;
      const BattleObject& object = table.objects[index];
      if (object.kind == kBattleObjectFreeKind || object.side != side) return false;
      listed[index] = true;
    }
  }
  return true;
}

}  // namespace

bool WriteBattleObjectRegion(uint8_t* region, uint32_t bytes, const BattleObjectTable& table) {
  if (region == nullptr || bytes < kBattleObjectRegionBytes) return false;
  SaveEntryWriter io(region, kBattleObjectRegionBytes);
  io.U8(kObjectsPresent);
  io.Skip(3);
  MoveTable(io, table);
  // Comparing the bytes used with the region size catches a field list that no longer matches the
  // layout constant.
  return io.Clean() && io.Used() == kBattleObjectRegionBytes;
}

bool ReadBattleObjectRegion(const uint8_t* region, uint32_t bytes, BattleObjectTable* table) {
  if (region == nullptr || table == nullptr || bytes < kBattleObjectRegionBytes) return false;
  SaveEntryReader io(region, kBattleObjectRegionBytes);
  uint8_t present = 0;
  io.U8(present);
  io.Skip(3);
  // A battle saved without the objects' writer leaves the region cleared:
  // the table stays as it is (cleared objects would read as kind 0).
  if (present == 0) return true;
  if (present != kObjectsPresent) return false;
  // Everything is read and checked in this copy, so any failure returns with the caller's table
  // untouched.
  BattleObjectTable copy;
  ConstructBattleObjectTable(&copy);
  MoveTable(io, copy);
  if (io.Overrun() || copy.serialCounters[0] < 0 || copy.serialCounters[1] < 0 || !ValidLists(copy)) return false;
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    BattleObject& object = copy.objects[i];
    if (!ValidObject(object)) return false;
    // The index comes from the position, and the handles are emptied because they belonged to the
    // layer and effects of the battle that was saved.
    object.index = i;
    object.visionStamp = kBattleObjectNoStamp;
    object.effect = kBattleObjectNoEffect;
    if (object.kind == kBattleObjectFreeKind) ResetObject(&object, i);
  }
  // Waits until every kind is settled: with objects 0 and 1 in use the ring holds 2 to 39, count
  // 38.
  RebuildFreeRing(&copy);
  *table = copy;
  return true;
}
