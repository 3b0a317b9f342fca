#pragma once
// BattleSimBlock: the battle AI's own working data, one block per battle
// beside the battle data block, and its life (allocation, construction,
// initialisation for a new battle, destruction).
//
// Sections: counts and none values, the block's smaller records, the
// block, life, record helpers.
//
// Life: the battle scene's set-up allocates the block (AllocSimBlock) and
// initialises it (InitSimBlock) on the main thread before the AI worker is
// first kicked; the scene's release frees it (FreeSimBlock) after the
// worker's last step. Outside that the block pointer is null.
//
// Sharing: the main thread and the "ThreadUpdateAlgo" worker use the block
// without a lock. The worker runs only between the scene's kick and wait;
// the main thread's simulation phase (positions, nodes, headings) runs
// outside that window. The kick and the wait are the only synchronisation.
//
// Every list of the block holds its elements inside the block; nothing in
// it is resized during a battle.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/crossing_cell_cache.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/sim_list.h"
#include "game/battle/sim/unit_runtime_record.h"

struct BattleArmyRecord;
struct RouteBuildState;

// ------------------------------------------------------- counts and none values
inline constexpr int32_t kSimArmies = 250;
inline constexpr int32_t kSimGroups = 600;
inline constexpr int32_t kSimUnits = 150;
inline constexpr int32_t kSimMounts = 150;
inline constexpr int32_t kSimSpawnSpots = 64;
inline constexpr int32_t kSimBases = 20;
inline constexpr int32_t kSimEscortRecords = 40;
// Escort record r belongs to army 100 + r.
inline constexpr int32_t kSimEscortFirstArmy = 100;
inline constexpr int32_t kSimEscortSlots = 4;
inline constexpr int32_t kSimRouteNodes = 128;
inline constexpr int32_t kSimGridSide = 128;
inline constexpr int32_t kSimGridCells = kSimGridSide * kSimGridSide;
// The occupancy bitmap: 512 rows of 512 bits, one bit per 250-unit cell.
inline constexpr int32_t kSimOccupancySide = 512;
inline constexpr int32_t kSimOccupancyBytes = kSimOccupancySide * kSimOccupancySide / 8;
// One bit per 1,000-unit grid cell.
inline constexpr int32_t kSimCellSetBytes = kSimGridCells / 8;
inline constexpr int32_t kSimBucketHeads = 256;
inline constexpr int32_t kSimAiRequests = 20;
inline constexpr int32_t kSimSecondaryRequests = 120;
// Of each secondary table only the first 100 records are reset and aged.
inline constexpr int32_t kSimSecondaryRequestsUsed = 100;
inline constexpr int32_t kSimRouteCacheLists = 6;
inline constexpr int32_t kSimRouteCacheEntries = 16;
inline constexpr int32_t kSimGatherSlots = 8;
inline constexpr int32_t kSimGatherMembers = 22;
inline constexpr int32_t kSimBehaviourRanges = 4;
inline constexpr int32_t kSimSideRequests = 2;
inline constexpr int32_t kSimBaseArmyListCapacity = 120;

inline constexpr int32_t kSimNoRequestOrder = 40;
inline constexpr int32_t kSimNoGatherValue = 30;
// The empty request's status word.
inline constexpr int32_t kAiRequestEmpty = 3;

// ------------------------------------------------ the block's smaller records

struct SpawnSpot {
  hxgl::S_VECTOR4 position;
  int32_t firstRequestCount;   // 5 when fewer than 5 of kinds 15, 18, 21 are near
  int32_t firstRequestValue;   // -1; 50 with the count
  int32_t secondRequestCount;  // 1 when none of kinds 16, 19, 22 is near
  int32_t secondRequestValue;  // -1; 60 with the count
  float workFloat;
  // The stage object (0..63) the spot belongs to, -1 none; also the spot's
  // census phase (mod 60).
  int32_t stageObject;
  int32_t workWord;
  uint8_t area;  // 128 or more: not in use
  uint8_t workByte;
  uint8_t nearCountA;  // kinds 15, 18, 21 within 500
  uint8_t nearCountB;  // kinds 16, 19, 22 within 500
  uint8_t nearCountC;  // kind 4 within 500
  uint8_t lastByte;
};

struct BaseAiRecord {
  uint8_t base;  // 20 none
  uint8_t node;  // 1..127 valid; 0 and 128 or more: the record is not scanned
  uint8_t owner;  // side 0 or 1 as the AI sees it; 2 none
  uint8_t workByte;
  // Bit 0: a side-0 army is at the base; bit 1: a side-1 army; bit 2: the
  // army found is a player's.
  uint8_t presenceMask;
  uint8_t workByte2;
  uint32_t threatWord;
  // The army lists' counts are the two base counters the army states test.
  SimList firstArmies;
  SimList secondArmies;
  int32_t firstArmyStorage[kSimBaseArmyListCapacity];
  int32_t secondArmyStorage[kSimBaseArmyListCapacity];
};

struct EscortSlot {
  uint16_t group;  // 600 none
  uint16_t unit;   // 150 none
  uint16_t value;  // the group's member slot 0..29; 30 none
};

struct EscortRecord {
  EscortSlot slots[kSimEscortSlots];
  int32_t army;
  int32_t kind;      // 0 free, 1 starting, 2 running
  int32_t progress;  // 0..100
  int32_t startWord;
};

struct EscortTable {
  EscortRecord records[kSimEscortRecords];
  uint32_t stepCounter;  // ticks toward the next step
  int32_t cursor;        // 0..39
};

// A task handed to an army; the status, lifetime and age words are the
// request area's own bookkeeping.
struct AiRequestRecord {
  hxgl::S_VECTOR4 position;
  int32_t army;        // the army that must take it; 250 none
  int32_t policy;      // 10 and above none
  int32_t order;       // 40 and above none
  int32_t targetArmy;  // 250 none
  int32_t status;      // 3 empty
  int32_t lifetime;
  int32_t side;        // the side whose armies may bid; 2 none
  int32_t targetBase;  // 20 none
  int32_t targetNode;  // 128 none
  float heading;
  int32_t itemSlot;
  int32_t delay;   // frames until the given order is reset; 0 never
  int32_t bidder;  // 250 none
  int32_t bid;
  int32_t age;
};

struct AiRequestArea {
  AiRequestRecord requests[kSimAiRequests];
  AiRequestRecord firstSecondary[kSimSecondaryRequests];
  AiRequestRecord secondSecondary[kSimSecondaryRequests];
};

// Route search answers kept for reuse: six lists of 16 entries, each list
// chained through `next` (-1 ends) with its free entries on a second chain.
struct RouteCacheList {
  uint8_t from[kSimRouteCacheEntries];
  uint8_t to[kSimRouteCacheEntries];
  uint16_t distance[kSimRouteCacheEntries];
  int8_t next[kSimRouteCacheEntries];
  int8_t head;
  int8_t freeHead;
  int8_t count;
};

struct RouteCache {
  RouteCacheList lists[kSimRouteCacheLists];
};

struct GatherSlot {
  hxgl::S_VECTOR4 meetingPoint;
  int32_t kind;   // 0, 1 or 2; 2 after a reset
  int32_t group;  // 600: the slot is free
  int32_t spareWord;
  int32_t members[kSimGatherMembers];  // unit indices; 150 empty
  int32_t memberCount;
  int32_t anchorUnit;  // 150 none
  uint32_t timer;
  uint8_t arrived[kSimGatherMembers];
  uint8_t started;
  uint8_t spareByte;
};

// The unit being stepped, seen by the four handler families each through
// its own pointer.
struct BehaviourContext {
  GatherSlot gatherSlots[kSimGatherSlots];
  UnitRuntimeRecord* current;
  UnitRuntimeRecord* rangeRecords[kSimBehaviourRanges];
};

struct UnitBucketNode {
  UnitRuntimeRecord* record;  // unused in a head
  UnitBucketNode* previous;
  UnitBucketNode* next;
};

// Units sorted by their 250-unit cell: 150 unit nodes, then 256 bucket
// heads.
struct UnitBucketTable {
  UnitBucketNode units[kSimUnits];
  UnitBucketNode heads[kSimBucketHeads];
};

struct ArmyAiContext {
  ArmyAiRecord* record;
  AiRequestRecord* claimedRequest;
  int32_t situation;  // 0..7
};

// The group being stepped, and the route tables its searches read (the
// tick sets them; null tables read as an unfinished build).
struct GroupAiContext {
  GroupAiRecord* record;
  RouteBuildState* routes;
};

// A side's request record (player slot) of the battle scene, one per
// side: the countdown (0..59 at set-up, one draw each) of the side's
// dispatch step, the side index, the period counter of the side's
// stratagem request step (-1 off, in battles of kind 11), the request
// step's cool-down, a ring of free entry indices and the list of entries in
// use, and the 20 request entries.
inline constexpr int32_t kSideRequestEntries = 20;
inline constexpr uint8_t kSideRequestPending = 0;
inline constexpr uint8_t kSideRequestDone = 2;
// One request: send up to `wanted` of the side's armies that hold
// `stratagem` in an item slot to a place, with an order of `orderKind`.
struct SideRequestEntry {
  uint8_t state;    // 0 pending, 2 done
  int32_t dueTime;  // waits while the game-mode frame counter is below it
  int32_t secondWord;
  uint8_t orderKind;  // 0 or 1; 255 after a reset
  uint8_t wanted;
  int16_t stratagem;  // 0..127; -1 or 128 and above matches no army
  uint8_t itemSlot;   // 255 none
  uint8_t targetArmy;  // 250 none
  uint8_t targetBase;  // 20 none
  uint8_t area;        // the area of the orders when the point is not used
  int8_t pointIndex;   // into the side's battle point list; 40 none
  hxgl::S_VECTOR4 point;
};
struct SideRequestRecord {
  int32_t countdown;  // ticks to the next dispatch of the pending entries
  int32_t player;
  int32_t periodCounter;  // ticks of the stratagem request step; negative: off
  int32_t coolDown;  // calls of the stratagem request step still to wait
  uint8_t freeRing[kSideRequestEntries];
  int32_t freeHead;
  int32_t freeCount;
  int32_t active[kSideRequestEntries];  // entry indices in use, in queue order
  int32_t activeCount;
  SideRequestEntry entries[kSideRequestEntries];
};

// The table indexed by a unit's table byte.
struct SimUnitTableEntry {
  uint32_t time;  // the tick counter at the simulation's set-up
  int32_t word;
};

// ------------------------------------------------------------------ the block
struct BattleSimBlock {
  ArmyAiRecord armies[kSimArmies];
  GroupAiRecord groups[kSimGroups];
  UnitRuntimeRecord units[kSimUnits];
  MountRecord mounts[kSimMounts];
  SpawnSpot spawnSpots[kSimSpawnSpots];
  BaseAiRecord bases[kSimBases];
  EscortTable escorts;
  // The occupancy bitmap: bit (c, r) is bit c mod 8 of byte r * 64 + c / 8.
  uint8_t workArea[kSimOccupancyBytes];
  // Two one-bit sets over the 128 x 128 grid cells, given by the scene.
  uint8_t cellSets[2][kSimCellSetBytes];
  UnitBucketTable buckets;
  // Groups counted at their goal points; cell (x, z) at x * 128 + z.
  uint8_t groupCountGrid[kSimGridCells];
  uint8_t nodeSideMasks[kSimRouteNodes];
  AiRequestArea requests;
  RouteCache routeCache;
  // The crossing-cell and between-cells rings of the main-thread movers
  // (the unit step and the mount step). Main thread only, without locks:
  // the "ThreadUpdateAlgo" worker's group and army AI keeps no rings and
  // must never be handed these.
  CrossingCellCache crossingCells;
  ArmyAiContext armyContext;
  GroupAiContext groupContext;
  BehaviourContext behaviour;
  // The mount record being stepped; the mount state handlers work on it.
  MountRecord* mountContext;
  SideRequestRecord sideRequests[kSimSideRequests];
  SimUnitTableEntry unitTable[kSimUnits];
  UnitCategoryTable categories;
  SimList mountList;
  int32_t mountListStorage[kSimMounts];
  SimList secondList;
  int32_t secondListStorage[kSimUnits];
  uint32_t tick;  // ticks of 1/60 s since the battle began
};
static_assert(alignof(BattleSimBlock) <= 16, "the program heap hands out 16-byte aligned blocks");
static_assert(sizeof(BattleSimBlock::workArea) == 32768);
static_assert(sizeof(BattleSimBlock::cellSets) == 2 * 2048);
static_assert(sizeof(BattleSimBlock::groupCountGrid) == 16384);
static_assert(sizeof(AiRequestArea) == 260 * sizeof(AiRequestRecord));

// ---------------------------------------------------------------------- life

// The block of the battle scene that is set up; null outside one.
BattleSimBlock* GetBattleSimBlock();
// When no block exists: one from the program heap (nothing tried when the
// heap has too little room), constructed and published. Returns the block
// published, or null when one existed already or the heap had no room.
BattleSimBlock* AllocSimBlock();
// The construction values of every record (see the source).
void ConstructSimBlock(BattleSimBlock* block);
// The current block made ready for a new battle. A continued battle's
// block is then taken back from the battle snapshot by the battle scene's
// data set-up (RestoreSimBlock, under game-mode flag 0x20000).
void InitSimBlock();
// The same on `block`, whichever block is current: what a battle's records'
// set-up runs again when the battle is prepared anew (the AI records, unit
// runtime records, mounts, spawn spots, base AI records, requests, route
// cache, the crossing-cell rings and gather slots back to their new-battle
// values, the unit list
// emptied, both player slots set up with one draw each). Nothing without
// a block.
void ResetBattleSimBlock(BattleSimBlock* block);
// The owned element arrays given back.
void DestroySimBlock(BattleSimBlock* block);
// When a block exists: destroyed, returned to the program heap, the
// pointer cleared. A second call does nothing.
void FreeSimBlock();

// ---------------------------------------------------------- record helpers

// Four empty slots (group 600, unit 150, value 30), kind 0, progress 0;
// the army and start words are left.
void ResetEscortRecord(EscortTable* table, int32_t record);
// Four empty slots, kind 1 (starting), start word 10; the army word and
// the progress are left.
void StartEscortRecord(EscortTable* table, int32_t record);
// Placed army `army`'s escort record (record army - 100) set: army word
// `army`, start word 0; starting (kind 1, progress 0) when `startFlag` is 0
// and the army officer's master row has bit 3 of its flag byte (byte 63),
// else running (kind 2, progress 100). The slots are left. Nothing for an
// army outside 100..139 or a null table.
void CheckArmyEscort(int32_t army, EscortTable* table, int32_t startFlag);
// Whether army `army`'s officer master row has bit 3 of its flag byte (byte
// 63): that officer's escort starts from its first point, and the groups
// the officer leads may be followed by friendly groups. False for an army
// or row out of range.
bool ArmyOfficerRowHasFlag3(int32_t army);
// In escort record `record`, the first slot naming `group` with member
// value `value` freed (group 600, unit 150, value 30). Nothing when no slot
// names them or for a record outside 0..39.
void ResetGroupSlotTriple(EscortTable* table, int32_t record, int32_t value, int32_t group);
// The slot of escort record `record` naming `group` with member value
// `value` takes unit `unit`; else the last free slot (group 600) of the
// four takes all three. False, nothing changed, when neither is there.
bool SetEscortSlot(EscortRecord* record, int32_t group, int32_t value, int32_t unit);
// The army followed by escort record `record`: the army of the group of
// its first slot that names a group (below 600); 250 when none does, for
// a record outside 0..39 and without a battle data block.
int32_t GetEscortFollowedArmy(const EscortTable* table, int32_t record);
// Every member 150 and not arrived, meeting point (0, 0, 0, 1), count,
// timer and spare word 0, kind 2, group 600 (free), anchor 150, not
// started, spare byte 2. Nothing for a null slot.
void ResetGatherSlot(GatherSlot* slot);
// The empty values: position (0, 0, 0, 1), no army, policy, order, target,
// side, base or node, status empty, lifetime, heading, item slot, delay,
// bid and age 0, bidder 250.
void ResetAiRequest(AiRequestRecord* request);
// Every list emptied, its free chain over all 16 entries.
void ResetRouteCache(RouteCache* cache);
// Base index `index` (20 at construction), node 0, owner 2, presence and
// threat 0, both army lists empty over their storage (capacity 120, empty
// value 250).
void InitBaseAiRecord(BaseAiRecord* record, int32_t index);
// Both player slots (the side request records) made ready: for each
// player in turn one draw of the shared generator gives its countdown
// (0..59), then the player index, the period counter (-1 in battles of kind
// 11, else 0), the 20 entries' values, an empty active list and the entry
// indices 0..19 queued in the free ring.
void SetupPlayerSlots(BattleSimBlock* block);
// Queues `request` on side record `record`: the next index of the free
// ring is taken, the request copied into that entry and the index
// appended to the active list when the list has room. Returns the entry
// index; -1, nothing changed, with an empty ring (or a ring index that
// names no entry) or a null record.
int32_t EnqueueSideRequest(SideRequestRecord* record, const SideRequestEntry& request);
// Whether an entry of `record`'s active list still pending names
// `stratagem`. False for a null record.
bool IsStratagemRequested(const SideRequestRecord* record, int32_t stratagem);
// The unit bucket table's nodes given back their 150 unit runtime records,
// every link cleared.
void ResetUnitRuntimeList(BattleSimBlock* block);
// Army `army`'s route marked reset on its battle record `record` (first
// flag word bit 3) and `value` stored in the 16-bit route word of its AI
// record (the retreat slot, 24 none); without a simulation block or for an
// army outside 0..249 only the mark. Nothing without a record.
inline constexpr uint32_t kArmyRouteReset = 0x8u;
void ResetArmyRouteState(BattleArmyRecord* record, int32_t army, int32_t value);
// Records by index in the current block; null without a block or out of
// range.
ArmyAiRecord* GetArmyAiRecord(int32_t army);
GroupAiRecord* GetGroupAiRecord(int32_t group);
UnitRuntimeRecord* GetUnitRuntimeRecord(int32_t unit);
MountRecord* GetMountRecord(int32_t mount);
