/*
 * Fills the battle's one shared block with its starting values and gives the rest of the battle
 * checked access to its tables. ConstructBattleData writes none values into a block the caller
 * supplies; SetBattleDataBlock then makes that block the current one, and the accessors without a
 * block argument look it up on each call. The per-battle set-ups and the release functions return
 * single records to their defaults, and released groups and units go back into rings of free
 * indices. Most none values are one past the last valid index of their table, so the range checks
 * of the lookups turn them into null. Counts and ring positions are checked or cut to range before
 * they are used as indexes.
 */
#include "game/battle/mode/battle_data_block.h"

#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/mode/battle_value_helpers.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <type_traits>
#include <utility>

namespace {

// The release store in SetBattleDataBlock pairs with the acquire load in GetBattleDataBlock, so a
// thread that sees the new pointer also sees everything written to the block before it was
// published. It orders nothing that is written afterwards.
std::atomic<BattleDataBlock*> g_battleData{nullptr};

void ConstructHeader(BattleHeaderEntry* entry) {
  *entry = BattleHeaderEntry{};
  // The assignment above clears the entry to zero, so the -1 has to be written after it.
  entry->wordD = -1;
}




void ConstructSideOrderArea(BattleSideOrderArea* area) {
  // The first word of a side row is the commander army, so -1 here leaves both sides absent until
  // a battle's rows are loaded.
  for (auto& row : area->sideRows) {
    for (int32_t& word : row) word = -1;
  }
  for (BattleBaseSetupEntry& entry : area->baseSetup) {
    entry = BattleBaseSetupEntry{};
    // Owner value 2 names no side, since 0 and 1 are the sides; the guard count takes -1 because 0
    // would be a real count.
    entry.words[0] = 2;
    entry.words[2] = -1;
  }
  // Only the four named words become -1 here; the placement words stay 0. An officer word of 0 is
  // a valid officer number, so an unused entry is told by its side of -1 and not by its placement.
  for (BattleOrderEntry& entry : area->orders) {
    entry = BattleOrderEntry{};
    entry.side = -1;
    entry.level = -1;
    entry.holdFlag = -1;
    entry.leadArmy = -1;
  }
}

// An unused template: no side, level, officer or group slot.
void ConstructTemplate(BattleOrderEntry* entry) {
  *entry = BattleOrderEntry{};
  // The 30 words are spread over four named fields and the placement array, so the loop goes
  // through the accessor. Every w is within 0..29, so the pointer it returns is never null. Unlike
  // an unused order entry, a template has its placement words at -1 too.
  for (int32_t w = 0; w < kOrderEntryWords; ++w) *OrderEntryWordAt(entry, w) = -1;
}

void ConstructTemplateTables(BattleTemplateTables* tables) {
  *tables = BattleTemplateTables{};
  // These calls must follow the clearing above, which would otherwise wipe the -1 words again.
  for (BattleOrderEntry& entry : tables->reinforcements) ConstructTemplate(&entry);
  ConstructTemplate(&tables->garrison);
  // Gives an order record targets that name nothing: 250, 20 and 40 are the first values past the
  // armies, bases and records. Node 0x80 has its top bit set, which keeps the point from being
  // taken, so the points need only their fourth component set to 1.
  auto none = [](BattleArmyOrderRecord* orders) {
    for (auto& point : orders->points) point[3] = 1.0f;
    orders->targetArmies[0] = orders->targetArmies[1] = kBattleNoArmy;
    orders->targetBases[0] = orders->targetBases[1] = kBattleNoBase;
    orders->nodes[0] = orders->nodes[1] = 0x80;
    orders->targetRecords[0] = orders->targetRecords[1] = 40;
  };
  for (BattleArmyOrderRecord& orders : tables->reinforcementOrders) none(&orders);
  none(&tables->garrisonOrders);
}

// Writes all 12 bytes of the cell field by field, so no clearing comes first. A field added to the
// cell has to be given its value here as well.
void ConstructGridCell(BattleGridCell* cell) {
  cell->routeNodes[0] = cell->routeNodes[1] = kBattleNoRouteNode;
  cell->baseBytes[0] = cell->baseBytes[1] = 0;
  cell->kind = 6;
  cell->value = 24;
  cell->pair[0] = cell->pair[1] = kBattleNoBase;
  for (uint8_t& spread : cell->spread) spread = kBattleNoBase;
}


void ConstructMapSlot(BattleMapSlotRecord* slot) {
  *slot = BattleMapSlotRecord{};
  // Each none value is one past its table: 64 slots, 20 bases, 128 route nodes, 24 areas. The grid
  // cell uses -1 instead, so it has to be tested for a negative value.
  slot->first = 64;
  slot->base = kBattleNoBase;
  slot->node = kBattleNoRouteNode;
  slot->scale = 1.0f;
  slot->position[3] = 1.0f;
  slot->last = kBattleNoRouteNode;
  slot->cell = -1;
  slot->area = kBattleAreas;
}


}  // namespace

// The block must not be null and is not published here. The function writes into storage the
// caller owns and returns the same pointer. Where a helper sets only some fields, the clearing
// assignment stands before it.
BattleDataBlock* ConstructBattleData(BattleDataBlock* block) {
  for (BattleHeaderEntry& entry : block->header) ConstructHeader(&entry);
  for (BattleSideRecord& side : block->sides) ConstructSideRecord(&side);
  for (BattleArmyRecord& army : block->armies) ConstructArmyRecord(&army);
  for (BattleGroupRecord& group : block->groups) {
    ConstructGroupRecord(&group);
  }
  for (BattleUnitRecord& unit : block->units) {
    // The set-up keeps the index it is given as none, so a new record
    // takes its none value first.
    unit.index = kBattleNoUnit;
    SetupBattleUnitRecord(&unit, kBattleNoUnit);
  }
  ConstructSideOrderArea(&block->sideOrder);
  // Every unit index free until the set-up queues the battle's limit.
  ConstructEntryBlock(&block->unitQueues, kBattleUnits);
  ResetSideSetupEntries(block);
  for (BattleRouteNodeRecord& node : block->routeNodes) ConstructRouteNode(&node);
  for (BattleGridCell& cell : block->grid) ConstructGridCell(&cell);
  // Code 0x80 sets bit 7, the mark of no area; read as a route node it is 128, which names none
  // either.
  for (BattleAreaEntry& area : block->areas) area = BattleAreaEntry{0x80, kBattleNoBase, {0, 0}};
  for (BattleBaseRecord& base : block->bases) ConstructBaseRecord(&base);
  for (BattleMapSlotRecord& slot : block->mapSlots) ConstructMapSlot(&slot);
  // Clears every field first, including count, capacity and owned, which ResetRouteZoneLists
  // leaves alone. In the other order the value 3 which that reset stores would be lost.
  for (RouteZoneList& zone : block->routeZones) zone = RouteZoneList{};
  ResetRouteZoneLists(block);
  ConstructMapRecord(block);
  ResetBattleTallies(&block->tallies);
  ResetBattleFormationArea(&block->formations);
  // Starts as the identity, so entry 5 holds 5.
  for (int32_t i = 0; i < 64; ++i) block->permutation[i] = static_cast<uint8_t>(i);
  block->permutationCount = 0;
  // The buffer pointers are overwritten without freeing anything. A block that still holds work
  // buffers must have them released before it is constructed again, or they are lost.
  block->smallWork = nullptr;
  block->engineWork = nullptr;
  block->taskPhase = 0;
  for (void*& buffer : block->workBuffers) buffer = nullptr;
  block->seed = 0;
  for (int32_t& constant : block->baseShareConstants) constant = 0;
  block->specialUnitLoss = 0;
  block->specialGroupLoss = 0;
  block->deployment = BattleDeploymentExtras{};
  block->eventBits = 0;
  // Both free rings, this one and freeArmies below, start empty, so Pop answers 600 or 250 until
  // they are filled. Their entries need no values while the count is 0.
  block->freeGroups.head = block->freeGroups.count = 0;
  block->armyEventKind = -1;
  block->armyEventSecond = 0;
  block->focusArmy = kBattleNoArmy;
  block->faceArmy = kBattleNoArmy;
  block->playerDefeatCount = 0;
  block->retreatCount = 0;
  block->officerDefeatCount = 0;
  block->keyBaseTally = 0;
  block->completedBaseCommands = 0;
  block->keyBase = kBattleNoBase;
  block->playerBaseCaptures = 0;
  block->playerStratagemCasts = 0;
  ResetBattleMessageLog(&block->messageLog);
  ClearBattlePurposeSlots(&block->purposes);
  block->stats = BattleStatsRecord{};
  for (auto& set : block->officerBits) {
    for (uint32_t& word : set) word = 0;
  }
  block->pendingMusicTrack = 850;
  block->settingWord = 0;
  block->mapImageSet = -1;
  block->tutorialPage = -1;
  block->tutorialBits = 0;
  block->freeArmies.head = block->freeArmies.count = 0;
  ConstructTemplateTables(&block->templates);
  ResetBattleSummonPool(&block->summons);
  for (auto& kind : block->armyFormations) {
    for (int32_t& offset : kind) offset = 0;
  }
  return block;
}

// Copies the soldier and horse numbers out, resets the record and writes them back, so whatever
// the reset puts in those words is replaced. ResetBattleDataUnits is the function that sets them
// to -1.
void SetupBattleSideRecord(BattleSideRecord* side, int32_t index) {
  // The unit words belong to the battle's set-up of the sides' units and
  // survive the record's reset.
  int16_t soldiers[kBattleDataUnitWords];
  int16_t horses[kBattleDataUnitWords];
  for (int32_t i = 0; i < kBattleDataUnitWords; ++i) {
    soldiers[i] = side->soldiers[i];
    horses[i] = side->horses[i];
  }
  ResetSideRecord(side, index);
  for (int32_t i = 0; i < kBattleDataUnitWords; ++i) {
    side->soldiers[i] = soldiers[i];
    side->horses[i] = horses[i];
  }
}

void SetupBattleArmyRecord(int32_t index, BattleArmyRecord* army) {
  ConstructArmyRecord(army);
  // Stored after the construction values, which would otherwise overwrite it.
  army->index = index;
}

void SetupBattleGroupRecord(BattleGroupRecord* group, int32_t index) { ResetGroupRecord(group, index); }

void InitUnitRecord(BattleUnitRecord* unit, int32_t index) {
  if (unit == nullptr) return;
  // Passing 150 means keep the index, so this function cannot be used to mark a record as none;
  // ConstructBattleData stores that value itself before calling it.
  if (index != kBattleNoUnit) unit->index = index;
  unit->side = kBattleNoSide;
  unit->group = kBattleNoGroup;
  unit->word30 = 30;
  unit->strength = unit->previousStrength = unit->maximumStrength = 0.0f;
  unit->floats[0] = unit->floats[1] = 0.0f;
  unit->ids[0] = unit->ids[1] = unit->ids[2] = -1;
  unit->flags = 0;
  unit->masterRow = -1;
  unit->colour = kUnitNoColour;
  unit->detached = 0;
  unit->itemSlots[0] = unit->itemSlots[1] = -1;
  unit->formation = 255;
}

// The ring does not look for duplicates, so a group must be released only once for each time it
// was taken; a second release would let two armies be handed the same group.
bool ReleaseGroup(BattleDataBlock* block, int32_t group) {
  if (block == nullptr || group < 0 || group >= kBattleGroups) return false;
  ResetGroupRecord(&block->groups[group], kBattleNoGroup);
  return block->freeGroups.Push(group);
}

bool ReleaseUnit(BattleDataBlock* block, int32_t unit) {
  if (block == nullptr || unit < 0 || unit >= kBattleUnits) return false;
  BattleUnitRecord& record = block->units[unit];
  // Hands the record its own index, so the index survives the reset whether it names a unit or is
  // 150.
  SetupBattleUnitRecord(&record, record.index);
  // PushUnitRing reports nothing, so success is read from the count of free units. With a ring of
  // size 100, unit 120 is reset but not queued: the count stays the same and the result is false.
  const int32_t before = CountFreeUnits(&block->unitQueues);
  PushUnitRing(&block->unitQueues, unit);
  return CountFreeUnits(&block->unitQueues) > before;
}

void SetupBattleMapRecord(BattleMapRecord* map) {
  map->markedArmy = kBattleNoArmy;
  // A battle set up again starts from its layout's masks: nothing edited.
  map->linkEdits = CellLinkEditRecord{};
  // Kind 0 is a real mission, so clearing an entry is not enough: -1 has to follow to make it no
  // mission.
  for (BattleMissionEntry& mission : map->missions) {
    mission = BattleMissionEntry{};
    mission.kind = -1;
  }
  for (int32_t& counter : map->missionCounters) counter = 0;
  for (int32_t t = 0; t < kObjectiveTables; ++t) {
    // Page 0 is a valid page, so the index takes 255 to show no table; the pages themselves are
    // emptied as well.
    map->objectivePage[t] = kObjectiveNoPage;
    for (ObjectiveArmyPage& page : map->objectivePages[t]) page = ObjectiveArmyPage{};
  }
  for (auto& slot : map->relocations) {
    slot[0] = kRelocateNone;
    slot[1] = slot[2] = slot[3] = kBattleNoRouteNode;
  }
  // An item of -1 lies outside 0..82, which marks the drop slot as free.
  for (BattleMapRecord::WeaponDropSlot& drop : map->weaponDrops) drop = {-1, -1, 0};
  map->rewardWord = 0;
}

void ResetBattleFormationArea(BattleFormationArea* area) {
  if (area == nullptr) return;
  for (BattleFormationRecord& record : area->records) InitFormationDefaults(&record);
  area->closingWord = 0;
}

void ResetBattleTallies(BattleTallies* tallies) {
  tallies->word = 0;
  tallies->id = -1;
  for (int32_t& counter : tallies->counters) counter = 0;
}

void ResetSideSetupEntries(BattleDataBlock* block) {
  for (SideSetupEntry& entry : block->sideSetup) ResetSetupEntry(&entry);
}

// Leaves count, capacity and owned as they are and drops the list pointer without freeing it.
// After this call the old count must not be taken as the length of a list.
void ResetRouteZoneLists(BattleDataBlock* block) {
  for (RouteZoneList& zone : block->routeZones) {
    zone.active = 0;
    zone.nodeFlag = 0;
    zone.list = nullptr;
    zone.value = 3;
  }
}

void ResetBattleDataUnits(BattleDataBlock* block) {
  for (BattleSideRecord& side : block->sides) {
    for (int32_t i = 0; i < kBattleDataUnitWords; ++i) {
      side.soldiers[i] = -1;
      side.horses[i] = -1;
    }
  }
}

void ResetBattleBasePath(BattleBasePath* path) {
  path->value = 0;
  path->count = 0;
  for (auto& point : path->points) {
    // An x and z of -1 lie outside the battle world, so IsInsideBattleWorld rejects an unused
    // point, while (0, 0) would pass as a real place.
    point[0] = -1.0f;
    point[1] = 0.0f;
    point[2] = -1.0f;
    point[3] = 1.0f;
  }
}

BattleGridCell* GetGridCellAt(const float point[4], int32_t* index) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || point == nullptr) return nullptr;
  // Written so that a coordinate that is not a number fails too.
  if (!(point[0] >= 0.0f && point[0] < kBattleRecordWorldExtent)) return nullptr;
  if (!(point[2] >= 0.0f && point[2] < kBattleRecordWorldExtent)) return nullptr;
  // Row times 128 plus column, both cut down to whole cells. A point at x 2500, z 3999 falls in
  // column 2 and row 3, so the index is 3 * 128 + 2 = 386. The height is not looked at.
  const int32_t cell = static_cast<int32_t>(point[2] / 1000.0f) * kBattleGridSide + static_cast<int32_t>(point[0] / 1000.0f);
  if (cell < 0 || cell >= kBattleGridCells) return nullptr;
  // Written only on success: when the result is null the caller's variable keeps its earlier
  // value.
  if (index != nullptr) *index = cell;
  return &block->grid[cell];
}

// Does not check that the point lies in this cell; the caller passes the cell found for the same
// point.
bool IsPointInCellHalf(const float point[4], const BattleGridCell& cell) {
  if (point == nullptr) return false;
  // The place inside the cell is the remainder in whole units: x 2500 and z 3400 give 500 and 400.
  // A negative coordinate would give a negative remainder, so the point should already be known to
  // lie inside the grid.
  const int32_t x = static_cast<int32_t>(point[0]) % 1000;
  const int32_t z = static_cast<int32_t>(point[2]) % 1000;
  return TestThresholdByKind(x, cell.kind, z);
}

int32_t PopIndexRing(BattleUnitIndexQueues* queues, int32_t ring, int32_t none) {
  if (queues == nullptr || ring < 0 || ring >= kUnitIndexQueues) return none;
  BattleUnitIndexQueues::Ring& r = queues->rings[ring];
  // A capacity of 0 marks a ring that was never set up. Rejecting it here also keeps the remainder
  // below from dividing by zero, and the upper bound keeps the head inside the entries.
  if (r.capacity <= 0 || r.capacity > kBattleUnits || r.count <= 0) return none;
  if (r.head < 0 || r.head >= r.capacity) r.head = 0;
  const int32_t value = r.entries[r.head];
  // The head wraps at the ring's own capacity, not at the array's length: with capacity 20, head
  // 19 is followed by 0.
  r.head = (r.head + 1) % r.capacity;
  --r.count;
  return value;
}

void PushIndexRing(BattleUnitIndexQueues* queues, int32_t ring, int32_t value) {
  // The entries are bytes, so a value above 255 is refused rather than cut to another index.
  if (queues == nullptr || ring < 0 || ring >= kUnitIndexQueues || value < 0 || value > 255) return;
  BattleUnitIndexQueues::Ring& r = queues->rings[ring];
  if (r.capacity <= 0 || r.capacity > kBattleUnits || r.count < 0 || r.count >= r.capacity) return;
  if (r.head < 0 || r.head >= r.capacity) r.head = 0;
  // The tail is worked out from head and count, so no separate tail is stored. With capacity 20,
  // head 18 and count 5 the value goes to (18 + 5) % 20 = 3.
  r.entries[(r.head + r.count) % r.capacity] = static_cast<uint8_t>(value);
  ++r.count;
}

int32_t PopUnitRing(BattleUnitIndexQueues* queues) { return PopIndexRing(queues, kUnitQueueRing, kBattleNoUnit); }

void PushUnitRing(BattleUnitIndexQueues* queues, int32_t unit) {
  // The queue holds the indices below the battle's unit limit (its size):
  // a unit past it, brought back by a save of a larger battle, is not
  // handed out again once let go.
  if (queues == nullptr || unit < 0 || unit >= kBattleUnits || unit >= queues->rings[kUnitQueueRing].capacity) return;
  PushIndexRing(queues, kUnitQueueRing, unit);
}

int32_t CountFreeUnits(const BattleUnitIndexQueues* queues) {
  if (queues == nullptr) return 0;
  const BattleUnitIndexQueues::Ring& ring = queues->rings[kUnitQueueRing];
  if (ring.capacity <= 0 || ring.capacity > kBattleUnits) return 0;
  // Cuts a damaged count to what the ring can hold: -4 reads as 0, and 200 in a ring of 150 reads
  // as 150.
  return ring.count < 0 ? 0 : (ring.count > ring.capacity ? ring.capacity : ring.count);
}

const int32_t* OrderEntryWordAt(const BattleOrderEntry* entry, int32_t word) {
  if (entry == nullptr || word < 0 || word >= kOrderEntryWords) return nullptr;
  if (word == kOrderWordSide) return &entry->side;
  if (word == kOrderWordLevel) return &entry->level;
  if (word == kOrderWordHold) return &entry->holdFlag;
  if (word == kOrderWordLeadArmy) return &entry->leadArmy;
  // The first four words are named fields, so placement starts at word 4: the officer, word 8, is
  // placement[4], and word 29 is placement[25], the last one.
  return &entry->placement[word - 4];
}

int32_t* OrderEntryWordAt(BattleOrderEntry* entry, int32_t word) {
  // Shares the lookup of the const form. Casting the const away is allowed because the entry came
  // in as non-const.
  return const_cast<int32_t*>(OrderEntryWordAt(static_cast<const BattleOrderEntry*>(entry), word));
}

// Loads the pointer anew on each call, so two calls may see different blocks if it is replaced
// between them. Work that needs several records of one block should take the pointer once and use
// the lookups that accept a block.
BattleDataBlock* GetBattleDataBlock() { return g_battleData.load(std::memory_order_acquire); }

void SetBattleDataBlock(BattleDataBlock* block) { g_battleData.store(block, std::memory_order_release); }

namespace {

// Record `index` of one of a block's tables; null without a block or
// outside the table. The index is compared unsigned, so a negative one is
// outside too.
template <auto Table>
auto* RecordOf(BattleDataBlock* block, int32_t index) {
  using Record = std::remove_extent_t<std::remove_reference_t<decltype(std::declval<BattleDataBlock&>().*Table)>>;
  // The bound comes from the member's array type, so it follows any change of a table's size.
  if (block == nullptr || static_cast<uint32_t>(index) >= std::size(block->*Table)) {
    // The cast gives both returns the same pointer type, which the deduced return type requires.
    return static_cast<Record*>(nullptr);
  }
  return &(block->*Table)[index];
}

}  // namespace

BattleArmyRecord* GetArmyRecordOf(BattleDataBlock* block, int32_t army) {
  return RecordOf<&BattleDataBlock::armies>(block, army);
}
BattleGroupRecord* GetGroupRecordOf(BattleDataBlock* block, int32_t group) {
  return RecordOf<&BattleDataBlock::groups>(block, group);
}
BattleUnitRecord* GetUnitRecordOf(BattleDataBlock* block, int32_t unit) {
  return RecordOf<&BattleDataBlock::units>(block, unit);
}
BattleBaseRecord* GetBaseRecordOf(BattleDataBlock* block, int32_t base) {
  return RecordOf<&BattleDataBlock::bases>(block, base);
}
BattleRouteNodeRecord* GetRouteNodeRecordOf(BattleDataBlock* block, int32_t node) {
  return RecordOf<&BattleDataBlock::routeNodes>(block, node);
}
BattleGridCell* GetGridCellOf(BattleDataBlock* block, int32_t row, int32_t column) {
  // Row and column are checked one by one because the combined index would hide a bad column: row
  // 0, column 130 would otherwise answer with row 1, column 2.
  if (block == nullptr || static_cast<uint32_t>(row) >= static_cast<uint32_t>(kBattleGridSide) ||
      static_cast<uint32_t>(column) >= static_cast<uint32_t>(kBattleGridSide)) {
    return nullptr;
  }
  return &block->grid[row * kBattleGridSide + column];
}

BattleSideRecord* GetSideRecord(int32_t side) { return RecordOf<&BattleDataBlock::sides>(GetBattleDataBlock(), side); }
BattleArmyRecord* GetArmyRecord(int32_t army) { return GetArmyRecordOf(GetBattleDataBlock(), army); }
BattleGroupRecord* GetGroupRecord(int32_t group) { return GetGroupRecordOf(GetBattleDataBlock(), group); }
BattleUnitRecord* GetUnitRecord(int32_t unit) { return GetUnitRecordOf(GetBattleDataBlock(), unit); }
BattleUnitRecord* GetLiveUnitRecord(int32_t unit) {
  BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr && record->index != kBattleNoUnit ? record : nullptr;
}

bool ArmyHasOfficer(const BattleArmyRecord& army) {
  return army.masterRow >= 0 && army.masterRow <= kArmyMostMasterRow && army.officer >= 0 &&
         army.officer <= kArmyMostOfficer;
}

int32_t GetArmyCurrentGroup(const BattleArmyRecord& army) {
  // The count is cut to the list's six places before the position is tested. With a stored count
  // of 9, position 5 still reads the last entry and position 6 gives 600. The entry itself is not
  // checked, so it can be 600 too.
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  if (army.groupPosition < 0 || army.groupPosition >= count) return kBattleNoGroup;
  return army.groupList[army.groupPosition];
}

int32_t GetArmyActiveGroupId(const BattleArmyRecord& army) {
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  if (army.groupPosition < 0 || army.groupPosition >= count) return 0;
  // An entry inside the list is returned as stored, 600 and above too.
  return army.groupList[army.groupPosition];
}

int32_t GetArmyGroupIdAt(const BattleArmyRecord& army, int32_t i) {
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(count)) return kBattleNoGroup;
  return army.groupList[i];
}

BattleBaseRecord* GetBaseRecord(int32_t base) { return GetBaseRecordOf(GetBattleDataBlock(), base); }
BattleRouteNodeRecord* GetRouteNodeRecord(int32_t node) { return GetRouteNodeRecordOf(GetBattleDataBlock(), node); }
BattleMapSlotRecord* GetMapSlotRecord(int32_t slot) {
  return RecordOf<&BattleDataBlock::mapSlots>(GetBattleDataBlock(), slot);
}
BattleAreaEntry* GetRetreatNodeEntry(int32_t entry) {
  // The retreat nodes live in the block's areas table, where the code byte serves as the route
  // node.
  return RecordOf<&BattleDataBlock::areas>(GetBattleDataBlock(), entry);
}
BattleGridCell* GetGridCell(int32_t row, int32_t column) { return GetGridCellOf(GetBattleDataBlock(), row, column); }
SideSetupEntry* GetSideSetupEntry(int32_t entry) {
  return RecordOf<&BattleDataBlock::sideSetup>(GetBattleDataBlock(), entry);
}

void ForEachArmyGroup(int32_t army, void (*step)(int32_t group, void* data), void* data) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || step == nullptr || army < 0 || army >= kBattleArmies) return;
  const BattleArmyRecord& record = block->armies[army];
  // The count is fixed before the first step, but each entry is read as the walk reaches it. A
  // step that takes groups out of this army's list can make the walk skip a group or meet a stale
  // entry.
  const int32_t count = std::clamp(record.groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t group = record.groupList[i];
    if (group >= 0 && group < kBattleGroups) step(group, data);
  }
}

// The point must not be null, and unlike GetGridCellAt the height counts.
bool IsInsideBattleWorld(const float point[3]) {
  const float x = point[0];
  const float y = point[1];
  const float z = point[2];
  return x >= 0.0f && x < kBattleRecordWorldExtent && z >= 0.0f && z < kBattleRecordWorldExtent && y >= 0.0f;
}

bool IsBaseValid(const BattleBaseRecord& base) { return IsInsideBattleWorld(base.position); }

bool BordersSideBase(int32_t base, int32_t side) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  // Side 2, the owner of neutral bases, is refused here, so the test cannot be used to look for
  // unowned neighbours.
  if (record == nullptr || side < 0 || side >= kBattleDataSides) return false;
  for (const uint8_t neighbour : record->neighbours) {
    // An empty neighbour slot holds 20, for which the lookup answers null, so it drops out without
    // a test of its own.
    const BattleBaseRecord* other = GetBaseRecord(neighbour);
    if (other != nullptr && other->owner == side && IsBaseValid(*other)) return true;
  }
  return false;
}

uint32_t GetSideHostileMask(int32_t side) {
  const BattleSideRecord* record = GetSideRecord(side);
  return record != nullptr ? record->relationMask & 0x3u : 0u;
}

namespace {

// The free rings of indices (groups, armies): values are stored at the
// tail and taken from the head; a head or count out of range (a damaged
// saved ring) hands out nothing outside the entries.
template <int32_t Capacity, typename Entry>
bool PushIndexRing(Entry* entries, int32_t head, int32_t* count, int32_t value) {
  if (value < 0 || value >= Capacity || *count < 0 || *count >= Capacity) return false;
  // The head comes in by value, so a damaged one is treated as 0 for this store but not repaired;
  // PopIndexRing makes the same choice, which keeps both ends in step.
  const int32_t start = head >= 0 && head < Capacity ? head : 0;
  entries[(start + *count) % Capacity] = static_cast<Entry>(value);
  ++*count;
  return true;
}

template <int32_t Capacity, typename Entry>
int32_t PopIndexRing(const Entry* entries, int32_t* head, int32_t* count) {
  // Capacity doubles as the none value: 600 for groups and 250 for armies, both one past the last
  // index. A count above Capacity hands out nothing until the ring is reset.
  if (*count <= 0 || *count > Capacity) return Capacity;
  const int32_t start = *head >= 0 && *head < Capacity ? *head : 0;
  const int32_t value = entries[start];
  *head = (start + 1) % Capacity;
  // The entry is used up even when its value is damaged, so the next call moves on to the
  // following one.
  --*count;
  // A damaged entry names nothing: the none value is handed out for it.
  return value < Capacity ? value : Capacity;
}

}  // namespace

// The explicit capacity selects the template above rather than the unit queue function of the same
// name.
bool BattleGroupRing::Push(int32_t group) { return PushIndexRing<kBattleGroups>(entries, head, &count, group); }

int32_t BattleGroupRing::Pop() { return PopIndexRing<kBattleGroups>(entries, &head, &count); }

// Fills the ring completely, so the first Pop gives group 0 and a Push fails until a group has
// been taken.
void ResetFreeGroupRing(BattleDataBlock* block) {
  BattleGroupRing& ring = block->freeGroups;
  for (int32_t g = 0; g < kBattleGroups; ++g) ring.entries[g] = static_cast<uint16_t>(g);
  ring.head = 0;
  ring.count = kBattleGroups;
}

bool BattleArmyRing::Push(int32_t army) { return PushIndexRing<kBattleArmies>(entries, head, &count, army); }

int32_t BattleArmyRing::Pop() { return PopIndexRing<kBattleArmies>(entries, &head, &count); }

float GroupStrengthScale(const BattleGroupRecord& group) {
  // Both divisors are checked here: the reserve count, and size - 1, which is 0 for a group with
  // only its leader's slot.
  if (group.reserveCount <= 0 || group.size <= 1) return 0.0f;
  // Whole-number division: a maximum of 1000 over size 11 gives a share of 100. A strength of 600
  // with 8 in reserve is then 75 per soldier and a scale of 0.75; with 4 in reserve it is 1.5,
  // since the result is not capped at 1.
  const int32_t share = group.strengthMax / (group.size - 1);
  // A maximum smaller than size - 1 rounds down to a share of 0, which must not reach the division
  // below.
  if (share == 0) return 0.0f;
  const float perSoldier = static_cast<float>(group.strength) / static_cast<float>(group.reserveCount);
  return perSoldier / static_cast<float>(share);
}

void ResetBattleMessageLog(BattleMessageLog* log) {
  // Row -1 marks an entry as empty, since 0 is a valid text row.
  for (BattleMessageLogEntry& entry : log->entries) entry = BattleMessageLogEntry{-1, 0, 0, {}, 0};
  log->next = 0;
  log->count = 0;
  log->lastPosition[0] = log->lastPosition[1] = log->lastPosition[2] = 0.0f;
  log->lastPosition[3] = 1.0f;
}
