// The save sections of a battle in progress read back for a resume: the
// battle data, simulation and companion sections (with the event state)
// taken as a resume record (every entry checked, the event state's
// region whole), and, when taken,
// restored into a freshly prepared battle with its simulation block,
// companion tables, event system, stratagem board and battle object table,
// and the saved units and players read as the later steps read them; the
// battle objects read back keep their lists and free ring consistent. Everything the resume made must give the
// program heap back.
//
// Input: the three sections whole (187,696 + 157,372 + 49,152 bytes;
// longer inputs are cut), or, shorter, patches over the sections of a
// filled battle written
// by the battle's own writer: each patch is a 32-bit offset (taken modulo
// the sections' size), a length byte and that many bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/scene/battle_object_hookup.h"
#include "game/battle/scene/battle_resume.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "tests/support/battle_save_fill.h"

namespace {

constexpr size_t kImageBytes = kSavedBattleImageBytes;

std::vector<uint8_t> ImageOf(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> base = BuildSavedBattleImage(true);
  if (size >= kImageBytes) return std::vector<uint8_t>(data, data + kImageBytes);
  std::vector<uint8_t> image = base;
  size_t at = 0;
  while (size - at >= 5) {
    uint32_t offset = 0;
    std::memcpy(&offset, data + at, 4);
    const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
    at += 5;
    for (size_t i = 0; i < length; ++i) image[(offset + i) % kImageBytes] = data[at + i];
    at += length;
  }
  return image;
}

// What the preparation of the resumed battle leaves: a block made afresh
// with its sides set up and the zones' node lists cut.
uint8_t g_zoneLists[kBattleRouteZones][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}, {11}, {127, 126, 125}, {64}};

void PrepareFresh(BattleDataBlock* block) {
  ConstructBattleData(block);
  for (int32_t s = 0; s < kBattleDataSides; ++s) SetupBattleSideRecord(&block->sides[s], s);
  for (int32_t z = 0; z < kBattleRouteZones; ++z) {
    block->routeZones[z].list = g_zoneLists[z];
    block->routeZones[z].capacity = z + 1;
  }
  ResetFreeGroupRing(block);
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The battle objects' writer and reader in place, so the filled image
// carries objects and the resume reads them.
void InstallObjectSave() {
  static BattleSceneServices services = [] {
    BattleSceneServices s = GetBattleSceneServices();
    FillBattleObjectSceneServices(&s);
    return s;
  }();
  InstallBattleSceneServices(&services);
}

// Every listed object is in use on its list's side and listed once; every
// index on the free ring names a free object.
void CheckObjects(const BattleObjectTable& t) {
  bool listed[kBattleObjectCount] = {};
  for (int32_t side = 0; side < 2; ++side) {
    if (t.sides[side].count < 0 || t.sides[side].count > kBattleObjectSideListCapacity) Fail("object list count");
    for (int32_t i = 0; i < t.sides[side].count; ++i) {
      const int32_t o = t.sides[side].entries[i];
      if (o >= kBattleObjectCount || listed[o]) Fail("an object listed twice or past the table");
      if (t.objects[o].kind == kBattleObjectFreeKind || t.objects[o].side != side) Fail("a listed object is free");
      listed[o] = true;
    }
  }
  if (t.freeRing.count < 0 || t.freeRing.count > kBattleObjectCount) Fail("object ring count");
  for (int32_t i = 0; i < t.freeRing.count; ++i) {
    const int32_t o = t.freeRing.entries[(t.freeRing.head + i) % kBattleObjectCount];
    if (o >= kBattleObjectCount || t.objects[o].kind != kBattleObjectFreeKind) Fail("a ringed object is in use");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  InstallObjectSave();
  const std::vector<uint8_t> image = ImageOf(data, size);
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();

  const uint8_t* simulation = image.data() + kBattleDataSectionBytes;
  if (TakeBattleResumeRecord(image.data(), kBattleDataSectionBytes, simulation, kSimulationSectionBytes,
                             simulation + kSimulationSectionBytes, kBattleCompanionSectionBytes)) {
    BattleDataBlock* block = NewOnProgramHeap<BattleDataBlock>();
    if (block == nullptr) Fail("no room for the battle data block");
    PrepareFresh(block);
    SetBattleDataBlock(block);
    if (AllocSimBlock() == nullptr) Fail("no room for the simulation block");
    if (!RestoreSimBlock()) Fail("a taken record's simulation section does not read");
    BattlePlayerBlock* players = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players, false);
    AllocReinforcementTable();
    AllocEmplacementTable();
    AllocVisionMarkerPool();
    if (BattleEventSystem* events = AllocBattleEventSystem()) ResetBattleEventSystem(events);
    ConstructStratagemInstanceSet(AllocStratagemBoard());
    ConstructBattleObjectTable(AllocBattleObjectTable());

    RestoreBattleFromResumeRecord(block);
    for (int32_t u = 0; u < kBattleUnits; ++u) {
      SavedUnitEntry entry;
      if (!GetResumeUnitEntry(u, &entry)) Fail("a taken record's unit entry does not read");
    }
    for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
      if (!GetResumePlayerRecord(p, &players->players[p])) Fail("a taken record's player entry does not read");
    }
    // The rings the restore rebuilt hand out only what they may.
    if (block->freeGroups.count < 0 || block->freeGroups.count > kBattleGroups) Fail("free-group ring count");
    for (int32_t g = block->freeGroups.Pop(); g != kBattleNoGroup; g = block->freeGroups.Pop()) {
      if (block->groups[g].army != kBattleNoArmy) Fail("a group on the free ring has an army");
    }
    if (CountFreeUnits(&block->unitQueues) > kBattleUnits) Fail("unit queue count");
    // What the event system took back saves again in a form the take
    // accepts.
    if (const BattleEventSystem* events = GetBattleEventSystem()) {
      std::vector<uint8_t> region(kEventStateRegionBytes, 0);
      if (!WriteEventState(region.data(), *events) || !CheckEventState(region.data(), kEventStateRegionBytes)) {
        Fail("a restored event state does not save again");
      }
    }
    if (const EmplacementTable* table = GetEmplacementTable()) {
      for (int32_t i = 0; i < table->freeCount; ++i) {
        if (table->entries[table->freeRing[i]].type != kEmplacementUnused) Fail("a free emplacement is in use");
      }
    }

    if (const BattleObjectTable* objects = GetBattleObjectTable()) CheckObjects(*objects);

    ReleaseBattleObjectTable();
    ReleaseStratagemBoard();
    ReleaseBattleEventSystem();
    ReleaseReinforcementTable();
    ReleaseEmplacementTable();
    ReleaseMarkerPool();
    ClearCurrentBattlePlayerBlock();
    FreeSimBlock();
    SetBattleDataBlock(nullptr);
    DeleteOnProgramHeap(block);
    FreeBattleResumeRecord();
  } else if (GetBattleResumeRecord() != nullptr) {
    Fail("a refused record was kept");
  }

  if (GetProgramHeap().heap.GetFreeBytes() != before) Fail("the resume kept program heap bytes");
  return 0;
}
