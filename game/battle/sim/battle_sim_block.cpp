/*
 * Owns the simulation block through one atomic pointer and holds the reset values of its records.
 * AllocSimBlock constructs the block before publishing it, InitSimBlock then readies it for a
 * battle by way of ResetBattleSimBlock, and FreeSimBlock unpublishes it before destroying it.
 * Until that second step the side request rings are empty, so queueing a request is refused. The
 * remaining functions work on single records: side requests move from a free ring to an active
 * list, and escort slots are filled, freed and searched.
 */
#include "game/battle/sim/battle_sim_block.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"

namespace {

// Read by the AI worker and the sort worker while the scene's thread
// publishes and clears it.
std::atomic<BattleSimBlock*> g_simBlock{nullptr};

// Modulus of the countdown draw, which gives 0..59 and so lets the two sides start at different
// phases.
constexpr uint32_t kSideRequestPhases = 60;
constexpr int32_t kEscortStarting = 1;
constexpr int32_t kEscortStartWord = 10;
constexpr int32_t kEscortRunning = 2;
constexpr int32_t kEscortDone = 100;
// Bit 3 of the master row's flag byte (byte 63): the officer's escort
// starts from its first point.
constexpr uint32_t kRowEscortStarts = 0x08000000u;
// In battles of this kind the side request records' period counter is -1.
constexpr int32_t kBattleKindNoSideRequests = 11;

// The group word alone decides whether a slot is free; SetEscortSlot and GetEscortFollowedArmy
// test nothing else for that.
void EmptyEscortSlot(EscortSlot* slot) {
  slot->group = static_cast<uint16_t>(kBattleNoGroup);
  slot->unit = static_cast<uint16_t>(kBattleNoUnit);
  slot->value = static_cast<uint16_t>(kSimNoGatherValue);
}

void EmptyEscortSlots(EscortRecord* record) {
  for (EscortSlot& slot : record->slots) EmptyEscortSlot(&slot);
}

// Zero is a valid stage object and area, so both need explicit none values after the zeroing.
void ResetSpawnSpot(SpawnSpot* spot) {
  *spot = SpawnSpot{};
  spot->position = kSimOrigin;
  spot->firstRequestValue = -1;
  spot->secondRequestValue = -1;
  spot->stageObject = -1;
  spot->area = kSimNoNode;
  spot->workByte = kSimNoNode;
  spot->lastByte = 2;
}

}  // namespace

void ResetGatherSlot(GatherSlot* slot) {
  if (slot == nullptr) return;
  *slot = GatherSlot{};
  slot->meetingPoint = kSimOrigin;
  slot->kind = 2;
  slot->group = kBattleNoGroup;
  // Unit 0 is a real unit, so an empty member has to be 150 and not the zero left by the value
  // initialisation.
  for (int32_t& member : slot->members) member = kBattleNoUnit;
  slot->anchorUnit = kBattleNoUnit;
  slot->spareByte = 2;
}

namespace {

// Covers the 20 main requests but only records 0..99 of each 120-record secondary table; records
// 100..119 keep what ConstructSimBlock gave them.
void ResetRequestArea(AiRequestArea* area) {
  for (AiRequestRecord& request : area->requests) ResetAiRequest(&request);
  for (int32_t i = 0; i < kSimSecondaryRequestsUsed; ++i) {
    ResetAiRequest(&area->firstSecondary[i]);
    ResetAiRequest(&area->secondSecondary[i]);
  }
}

// The entries' values and an empty ring and list; the draws and the
// ring's fill belong to SetupPlayerSlots.
void ResetSideRequestRecord(SideRequestRecord* plan, int32_t player) {
  *plan = SideRequestRecord{};
  plan->player = player;
  // The zeroed state byte equals kSideRequestPending, so an unused entry also reads as pending.
  // Membership in the active list is what tells a queued entry from an unused one.
  for (SideRequestEntry& entry : plan->entries) {
    entry.orderKind = 255;
    entry.stratagem = -1;
    entry.itemSlot = 255;
    entry.targetArmy = static_cast<uint8_t>(kBattleNoArmy);
    entry.targetBase = static_cast<uint8_t>(kBattleNoBase);
    entry.area = kSimNoNode;
    entry.pointIndex = 40;
    entry.point = kSimOrigin;
  }
}

}  // namespace

// The acquire load pairs with the release store in AllocSimBlock: a thread that sees the pointer
// also sees the constructed records.
BattleSimBlock* GetBattleSimBlock() { return g_simBlock.load(std::memory_order_acquire); }

BattleSimBlock* AllocSimBlock() {
  // Null here means that a block already exists, not that the existing one is handed out;
  // GetBattleSimBlock gives that one.
  if (GetBattleSimBlock() != nullptr) return nullptr;
  // The block is made with its values zeroed, then constructed.
  BattleSimBlock* block = NewOnProgramHeap<BattleSimBlock>();
  if (block == nullptr) return nullptr;
  ConstructSimBlock(block);
  // Published last, so that no other thread can reach a block whose records are still being
  // constructed.
  g_simBlock.store(block, std::memory_order_release);
  return block;
}

void ConstructSimBlock(BattleSimBlock* block) {
  if (block == nullptr) return;
  for (int32_t i = 0; i < kSimArmies; ++i) ResetArmyAiRecord(&block->armies[i], i);
  for (int32_t i = 0; i < kSimGroups; ++i) InitGroupAiRecord(&block->groups[i], i);
  for (int32_t i = 0; i < kSimUnits; ++i) {
    ClearSimList(&block->units[i].list);
    ResetUnitRuntimeRecord(&block->units[i], i);
  }
  for (int32_t i = 0; i < kSimMounts; ++i) InitMountRecord(i, &block->mounts[i]);
  for (SpawnSpot& spot : block->spawnSpots) ResetSpawnSpot(&spot);
  for (BaseAiRecord& base : block->bases) {
    // No base index is known yet, so every record gets 20; ResetBattleSimBlock later gives record
    // i the index i.
    InitBaseAiRecord(&base, kBattleNoBase);
    // The army lists get their room when a battle is set up.
    ClearSimList(&base.firstArmies);
    ClearSimList(&base.secondArmies);
  }
  for (int32_t r = 0; r < kSimEscortRecords; ++r) ResetEscortRecord(&block->escorts, r);
  block->escorts.stepCounter = 0;
  block->escorts.cursor = 0;
  // All 260 records (20 + 120 + 120) are reset here, unlike in ResetRequestArea.
  for (AiRequestRecord& request : block->requests.requests) ResetAiRequest(&request);
  for (AiRequestRecord& request : block->requests.firstSecondary) ResetAiRequest(&request);
  for (AiRequestRecord& request : block->requests.secondSecondary) ResetAiRequest(&request);
  ResetRouteCache(&block->routeCache);
  ResetCrossingCellCache(&block->crossingCells);
  block->armyContext = ArmyAiContext{};
  block->groupContext = GroupAiContext{};
  block->behaviour.current = nullptr;
  for (UnitRuntimeRecord*& record : block->behaviour.rangeRecords) record = nullptr;
  for (GatherSlot& slot : block->behaviour.gatherSlots) ResetGatherSlot(&slot);
  ResetUnitRuntimeList(block);
  // Leaves freeCount at 0, so EnqueueSideRequest returns -1 until SetupPlayerSlots has filled the
  // ring.
  for (int32_t side = 0; side < kSimSideRequests; ++side) ResetSideRequestRecord(&block->sideRequests[side], side);
  ClearSimList(&block->mountList);
  ClearSimList(&block->secondList);
  block->tick = 0;
}

void InitSimBlock() { ResetBattleSimBlock(GetBattleSimBlock()); }

// Leaves the escort table and the army and group contexts as they stand. Each run also advances
// the shared random generator by two draws through SetupPlayerSlots, which shifts every later draw
// from it.
void ResetBattleSimBlock(BattleSimBlock* block) {
  if (block == nullptr) return;
  block->tick = 0;
  for (int32_t i = 0; i < kSimArmies; ++i) ResetArmyAiRecord(&block->armies[i], i);
  for (int32_t i = 0; i < kSimGroups; ++i) InitGroupAiRecord(&block->groups[i], i);
  for (int32_t i = 0; i < kSimUnits; ++i) ResetUnitRuntimeRecord(&block->units[i], i);
  for (int32_t i = 0; i < kSimMounts; ++i) InitMountRecord(i, &block->mounts[i]);
  for (SpawnSpot& spot : block->spawnSpots) ResetSpawnSpot(&spot);
  for (int32_t i = 0; i < kSimBases; ++i) InitBaseAiRecord(&block->bases[i], i);
  ResetRequestArea(&block->requests);
  ResetRouteCache(&block->routeCache);
  ResetCrossingCellCache(&block->crossingCells);
  for (GatherSlot& slot : block->behaviour.gatherSlots) ResetGatherSlot(&slot);
  ResetUnitRuntimeList(block);
  // The count grid and the node side masks are refreshed a node at a time
  // by the AI tick; a new battle must not read the last battle's until then.
  std::fill(std::begin(block->groupCountGrid), std::end(block->groupCountGrid), uint8_t{0});
  std::fill(std::begin(block->nodeSideMasks), std::end(block->nodeSideMasks), uint8_t{0});
  // The two lists were only cleared at construction; here they are bound to arrays inside this
  // same block, with room for 150 entries each.
  UseSimListStorage(&block->mountList, block->mountListStorage, kSimMounts);
  UseSimListStorage(&block->secondList, block->secondListStorage, kSimUnits);
  SetupPlayerSlots(block);
}

void SetupPlayerSlots(BattleSimBlock* block) {
  if (block == nullptr) return;
  const bool kind11 = GetBattleSetupKind() == kBattleKindNoSideRequests;
  for (int32_t player = 0; player < kSimSideRequests; ++player) {
    SideRequestRecord& plan = block->sideRequests[player];
    // Drawn for both players in every battle, kind 11 included, so the number of draws taken from
    // the shared generator does not depend on the battle kind.
    const uint32_t phase = NextRandom() % kSideRequestPhases;
    ResetSideRequestRecord(&plan, player);
    // Stored after the reset, which would otherwise wipe the countdown to 0.
    plan.countdown = static_cast<int32_t>(phase);
    plan.periodCounter = kind11 ? -1 : 0;
    // The ring starts in index order with its head at 0, so the first requests take entries 0, 1,
    // 2. After those three the head is 3 and the free count 17.
    for (int32_t i = 0; i < kSideRequestEntries; ++i) plan.freeRing[i] = static_cast<uint8_t>(i);
    plan.freeHead = 0;
    plan.freeCount = kSideRequestEntries;
  }
}

int32_t EnqueueSideRequest(SideRequestRecord* record, const SideRequestEntry& request) {
  // Refuses an empty ring as well as a count or head outside the array, before anything is
  // written.
  if (record == nullptr || record->freeCount <= 0 || record->freeCount > kSideRequestEntries || record->freeHead < 0 ||
      record->freeHead >= kSideRequestEntries) {
    return -1;
  }
  const int32_t entry = record->freeRing[record->freeHead];
  // The ring holds unsigned bytes, so only the upper bound needs a test. It comes before the head
  // moves, so a refusal leaves the record unchanged.
  if (entry >= kSideRequestEntries) return -1;
  // Wraps at the end of the array: from head 19 the next head is 0.
  record->freeHead = (record->freeHead + 1) % kSideRequestEntries;
  --record->freeCount;
  record->entries[entry] = request;
  if (record->activeCount >= 0 && record->activeCount < kSideRequestEntries)
    record->active[record->activeCount++] = entry;
  return entry;
}

bool IsStratagemRequested(const SideRequestRecord* record, int32_t stratagem) {
  if (record == nullptr) return false;
  // The clamp keeps the walk inside the 20 elements of the active list whatever the count says.
  const int32_t used = std::clamp(record->activeCount, 0, kSideRequestEntries);
  for (int32_t i = 0; i < used; ++i) {
    const int32_t entry = record->active[i];
    if (entry < 0 || entry >= kSideRequestEntries) continue;
    const SideRequestEntry& request = record->entries[entry];
    // An entry that is done may still stand in the active list; it does not count as a request for
    // the stratagem.
    if (request.state == kSideRequestPending && request.stratagem == stratagem) return true;
  }
  return false;
}

// Gives back list elements only; the block's own memory is returned by FreeSimBlock.
// InitBaseAiRecord leaves owned base lists bound to their arrays so that they can be released
// here.
void DestroySimBlock(BattleSimBlock* block) {
  if (block == nullptr) return;
  for (BaseAiRecord& base : block->bases) {
    FreeSimList(&base.firstArmies);
    FreeSimList(&base.secondArmies);
  }
  for (UnitRuntimeRecord& unit : block->units) FreeSimList(&unit.list);
  FreeSimList(&block->mountList);
  FreeSimList(&block->secondList);
}

void FreeSimBlock() {
  // The exchange clears the pointer and hands the block to a single caller, so a repeated call
  // gets null and frees nothing. A pointer fetched earlier is not protected by this: the worker
  // must have finished its last step.
  BattleSimBlock* block = g_simBlock.exchange(nullptr, std::memory_order_acq_rel);
  if (block == nullptr) return;
  DestroySimBlock(block);
  DeleteOnProgramHeap(block);
}

void ResetEscortRecord(EscortTable* table, int32_t record) {
  if (table == nullptr || record < 0 || record >= kSimEscortRecords) return;
  EscortRecord& escort = table->records[record];
  EmptyEscortSlots(&escort);
  escort.kind = 0;
  escort.progress = 0;
}

// Takes the member value before the group, the reverse of SetEscortSlot; both are plain integers,
// so swapped arguments compile. The unit word plays no part in the match.
void ResetGroupSlotTriple(EscortTable* table, int32_t record, int32_t value, int32_t group) {
  if (table == nullptr || record < 0 || record >= kSimEscortRecords) return;
  for (EscortSlot& slot : table->records[record].slots) {
    if (slot.group != group || slot.value != value) continue;
    EmptyEscortSlot(&slot);
    return;
  }
}

bool SetEscortSlot(EscortRecord* record, int32_t group, int32_t value, int32_t unit) {
  if (record == nullptr) return false;
  // An existing slot is looked for before a free one, so a group's member that is set again
  // changes its unit instead of taking a second slot.
  for (EscortSlot& slot : record->slots) {
    if (slot.group != group || slot.value != value) continue;
    slot.unit = static_cast<uint16_t>(unit);
    return true;
  }
  // Free slots are taken from the end: in an empty record the first member set goes to slot 3 and
  // the next to slot 2. GetEscortFollowedArmy scans upward from slot 0, so it then answers from
  // slot 2, the one filled later.
  for (int32_t i = kSimEscortSlots - 1; i >= 0; --i) {
    EscortSlot& slot = record->slots[i];
    if (slot.group != kBattleNoGroup) continue;
    slot.group = static_cast<uint16_t>(group);
    slot.value = static_cast<uint16_t>(value);
    slot.unit = static_cast<uint16_t>(unit);
    return true;
  }
  return false;
}

void StartEscortRecord(EscortTable* table, int32_t record) {
  if (table == nullptr || record < 0 || record >= kSimEscortRecords) return;
  EscortRecord& escort = table->records[record];
  EmptyEscortSlots(&escort);
  escort.kind = kEscortStarting;
  escort.startWord = kEscortStartWord;
}

bool ArmyOfficerRowHasFlag3(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const CharacterRecord* row =
      record != nullptr ? GetCharacterRecord(GetCharacterTable(), record->masterRow) : nullptr;
  // The flag byte is the top byte of the 32-bit flag word, so its bit 3 is bit 24 + 3 = 27, which
  // is 0x08000000.
  return row != nullptr && (row->flags & kRowEscortStarts) != 0;
}

void CheckArmyEscort(int32_t army, EscortTable* table, int32_t startFlag) {
  // Army 100 gives record 0 and army 139 record 39; army 99 gives -1 and army 140 gives 40, and
  // both are refused below.
  const int32_t index = army - kSimEscortFirstArmy;
  if (table == nullptr || index < 0 || index >= kSimEscortRecords) return;
  EscortRecord& escort = table->records[index];
  escort.army = army;
  escort.startWord = 0;
  // A non-zero start flag settles the matter without looking up the officer's row.
  const bool starts = startFlag == 0 && ArmyOfficerRowHasFlag3(army);
  escort.kind = starts ? kEscortStarting : kEscortRunning;
  escort.progress = starts ? 0 : kEscortDone;
}

int32_t GetEscortFollowedArmy(const EscortTable* table, int32_t record) {
  if (table == nullptr || record < 0 || record >= kSimEscortRecords) return kBattleNoArmy;
  for (const EscortSlot& slot : table->records[record].slots) {
    if (slot.group >= kBattleNoGroup) continue;
    const BattleGroupRecord* group = GetGroupRecord(slot.group);
    // The first slot in use decides alone: when its group has no record or no valid army the
    // answer is 250, and later slots are not tried.
    return group != nullptr && group->army >= 0 && group->army < kBattleNoArmy ? group->army : kBattleNoArmy;
  }
  return kBattleNoArmy;
}

// Index 0 is a real army, side, base and order, so a zeroed record would name them all; the none
// values are written over the zeroes for that reason.
void ResetAiRequest(AiRequestRecord* request) {
  if (request == nullptr) return;
  *request = AiRequestRecord{};
  request->position = kSimOrigin;
  request->army = kBattleNoArmy;
  request->policy = kArmyAiNoPolicy;
  request->order = kSimNoRequestOrder;
  request->targetArmy = kBattleNoArmy;
  request->status = kAiRequestEmpty;
  request->side = kBattleNoSide;
  request->targetBase = kBattleNoBase;
  request->targetNode = kSimNoNode;
  request->bidder = kBattleNoArmy;
}

void ResetRouteCache(RouteCache* cache) {
  if (cache == nullptr) return;
  for (RouteCacheList& list : cache->lists) {
    list = RouteCacheList{};
    // One `next` array serves both chains. After the reset it links the free entries 0, 1, 2 and
    // on to 15, whose link is -1, while the used chain has head -1.
    for (int32_t i = 0; i < kSimRouteCacheEntries; ++i) {
      list.next[i] = static_cast<int8_t>(i + 1 < kSimRouteCacheEntries ? i + 1 : -1);
    }
    list.head = -1;
    list.freeHead = 0;
    list.count = 0;
  }
}

void InitBaseAiRecord(BaseAiRecord* record, int32_t index) {
  if (record == nullptr) return;
  record->base = static_cast<uint8_t>(index);
  record->node = 0;
  record->owner = static_cast<uint8_t>(kBattleNoSide);
  record->workByte = 0;
  record->presenceMask = 0;
  record->workByte2 = 0;
  record->threatWord = 0;
  // A list that took its own elements keeps them for the destruction.
  SimList* lists[2] = {&record->firstArmies, &record->secondArmies};
  int32_t* storage[2] = {record->firstArmyStorage, record->secondArmyStorage};
  for (int32_t i = 0; i < 2; ++i) {
    // A list with elements of its own is not rebound, since that would lose the array
    // DestroySimBlock has to release. Its count and empty value are still reset like the other's.
    if (lists[i]->owned == 0) UseSimListStorage(lists[i], storage[i], kSimBaseArmyListCapacity);
    lists[i]->count = 0;
    lists[i]->emptyValue[0] = static_cast<uint16_t>(kBattleNoArmy);
    lists[i]->emptyValue[1] = 0;
  }
  // The zeroes are not army 0: with the count at 0 no element is in use.
  for (int32_t& army : record->firstArmyStorage) army = 0;
  for (int32_t& army : record->secondArmyStorage) army = 0;
}

void ResetUnitRuntimeList(BattleSimBlock* block) {
  if (block == nullptr) return;
  // Node i stands for unit i and points at its record in this same block. All links are dropped at
  // once, so no bucket chain has to be walked.
  for (int32_t i = 0; i < kSimUnits; ++i) block->buckets.units[i] = UnitBucketNode{&block->units[i], nullptr, nullptr};
  for (UnitBucketNode& head : block->buckets.heads) head = UnitBucketNode{};
}

void ResetArmyRouteState(BattleArmyRecord* record, int32_t army, int32_t value) {
  if (record == nullptr) return;
  // The mark is set before the AI record is looked up, so it stands even when there is no block.
  // The caller must pass the record and the index of the same army; they are not compared.
  record->flags |= kArmyRouteReset;
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) ai->retreatSlot = static_cast<int16_t>(value);
}

// The pointer leads into the block itself and is valid only until FreeSimBlock, so it must not be
// kept from one battle to the next. The same holds for the three getters below.
ArmyAiRecord* GetArmyAiRecord(int32_t army) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block == nullptr || army < 0 || army >= kSimArmies ? nullptr : &block->armies[army];
}

GroupAiRecord* GetGroupAiRecord(int32_t group) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block == nullptr || group < 0 || group >= kSimGroups ? nullptr : &block->groups[group];
}

UnitRuntimeRecord* GetUnitRuntimeRecord(int32_t unit) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block == nullptr || unit < 0 || unit >= kSimUnits ? nullptr : &block->units[unit];
}

MountRecord* GetMountRecord(int32_t mount) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block == nullptr || mount < 0 || mount >= kSimMounts ? nullptr : &block->mounts[mount];
}
