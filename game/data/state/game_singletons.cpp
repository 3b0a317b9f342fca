/*
 * Keeps at most one zero-started memory block per singleton id and controls when each block
 * exists. Two parallel arrays indexed by id carry the state: g_rows says how to make a block,
 * g_blocks holds the live pointer or null. Creation takes memory from the row's source, stores the
 * pointer and then initialises; reset runs the same initialisation on the existing block, and
 * release hands the memory back to the same source. A record's own initialiser or size has to be
 * attached before its block is created.
 */
#include "game/data/state/game_singletons.h"

// Sections: initial states, the singleton table, entries.

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"

namespace {

// ---------------------------------------------------------- initial states
// The blocks are zeroed first; these put in the records' own "none" values.

void InitForceSlotBlock(void* block) { InitForceSlots(static_cast<ForceSlotTable*>(block)); }

// Visits each element of the records array, so the number of lands comes from LandTable itself and
// not from a constant here.
void InitLandBlock(void* block) {
  for (LandRecord& land : static_cast<LandTable*>(block)->records) InitLandRecord(&land);
}

void InitRealmCalendarSingleton(void* block) { InitRealmCalendarBlock(static_cast<RealmCalendarBlock*>(block)); }

void InitRealmOfficerSlotBlock(void* block) {
  for (RealmOfficerSlot& slot : static_cast<RealmOfficerSlots*>(block)->slots) ResetSlotOfficer(&slot);
}

// ------------------------------------------------------- the singleton table

enum class Source : uint8_t { kProgramHeap, kFreeStore };

// Size and init can be replaced at run time through SetGameSingletonInitialiser; source stays as
// the table gives it, because release relies on it to pick the matching way to free.
struct Row {
  uint32_t size;
  Source source;
  void (*init)(void*);  // after the block is zeroed; null: zero is all
};

// Rows the record code completes (size 0: supplied with the record).
Row g_rows[GAME_SINGLETON_COUNT] = {
    {sizeof(RealmPlayerRecord), Source::kProgramHeap, InitRealmPlayerRecordBlock},
    {40 * 228, Source::kProgramHeap, nullptr},
    {40 * 16, Source::kProgramHeap, nullptr},
    {sizeof(BattleSetup), Source::kProgramHeap, InitBattleSetupBlock},
    {sizeof(ForceSlotTable), Source::kProgramHeap, InitForceSlotBlock},
    {sizeof(LandTable), Source::kProgramHeap, InitLandBlock},
    {sizeof(RealmOfficerSlots), Source::kProgramHeap, InitRealmOfficerSlotBlock},
    {sizeof(RealmCalendarBlock), Source::kProgramHeap, InitRealmCalendarSingleton},
    // count word, 2,560 + 40 + 96 bytes, two officer entry areas of 850 x
    // 20 bytes, 6,520 bytes.
    {4 + 2560 + 40 + 96 + 2 * 17000 + 6520, Source::kProgramHeap, nullptr},
    {256 * 28, Source::kProgramHeap, nullptr},
    {100 * 220, Source::kProgramHeap, nullptr},
    {24 * 36, Source::kProgramHeap, nullptr},
    {64 * 80, Source::kProgramHeap, nullptr},
    {100 * 80, Source::kProgramHeap, nullptr},
    {576 * 68, Source::kProgramHeap, nullptr},
    {16 * 12, Source::kProgramHeap, nullptr},
    {112, Source::kProgramHeap, nullptr},
    {208, Source::kProgramHeap, nullptr},
    {324, Source::kProgramHeap, nullptr},
    {768, Source::kProgramHeap, nullptr},
    {480, Source::kProgramHeap, nullptr},
    {800, Source::kProgramHeap, nullptr},
    {2048, Source::kProgramHeap, nullptr},
    {2304, Source::kProgramHeap, nullptr},
    {4800, Source::kProgramHeap, nullptr},
    {20480, Source::kProgramHeap, nullptr},
    {24576, Source::kProgramHeap, nullptr},
    {120, Source::kProgramHeap, nullptr},
    {5120, Source::kFreeStore, nullptr},
    {3 * 36, Source::kProgramHeap, nullptr},
};
// Rows meet their ids by position alone. Index 8 is the row summed from parts: 4 + 2560 + 40 + 96
// + 34000 + 6520 = 43,220 bytes. An id inserted before it needs a row at the same place.
static_assert(GAME_SINGLETON_EDIT_SCENARIO == 8);

// A non-null entry was allocated with the size and source its row still holds.
void* g_blocks[GAME_SINGLETON_COUNT] = {};

bool IsSingletonId(int32_t id) { return id >= 0 && id < GAME_SINGLETON_COUNT; }

// Needs an id in range and an existing block; both callers check this first.
void Initialise(int32_t id) {
  std::memset(g_blocks[id], 0, g_rows[id].size);
  if (g_rows[id].init != nullptr) g_rows[id].init(g_blocks[id]);
}

}  // namespace

// ----------------------------------------------------------------- entries

void* GetGameSingleton(int32_t id) { return IsSingletonId(id) ? g_blocks[id] : nullptr; }

uint32_t GetGameSingletonSize(int32_t id) { return IsSingletonId(id) ? g_rows[id].size : 0; }

bool CreateGameSingleton(int32_t id) {
  if (!IsSingletonId(id)) return false;
  if (g_blocks[id] != nullptr) return true;
  const Row& row = g_rows[id];
  if (row.size == 0) return false;
  void* block = nullptr;
  if (row.source == Source::kFreeStore) {
    block = new (std::nothrow) uint8_t[row.size];
  } else {
    // Under the heap's lock: room check, first fit, user pointer raised to 16.
    block = GetProgramHeap().heap.AllocObject(row.size);
  }
  if (block == nullptr) return false;
  // Stored before Initialise, which finds the block through g_blocks and not through an argument.
  g_blocks[id] = block;
  Initialise(id);
  return true;
}

void ResetGameSingleton(int32_t id) {
  if (GetGameSingleton(id) != nullptr) Initialise(id);
}

void ReleaseGameSingleton(int32_t id) {
  void* block = GetGameSingleton(id);
  if (block == nullptr) return;
  // The entry is cleared before the memory goes back, so GetGameSingleton stops handing out the
  // pointer first.
  g_blocks[id] = nullptr;
  if (g_rows[id].source == Source::kFreeStore) {
    delete[] static_cast<uint8_t*>(block);
  } else {
    GetProgramHeap().heap.Free(block);
  }
}

// Refused while the block exists: a larger size would make the next reset's memset run past the
// allocation. The change stays in the row for later creations, and a null init leaves the block
// all zero.
void SetGameSingletonInitialiser(int32_t id, void (*init)(void* block), uint32_t size) {
  if (!IsSingletonId(id) || g_blocks[id] != nullptr) return;
  g_rows[id].init = init;
  if (size != 0) g_rows[id].size = size;
}
