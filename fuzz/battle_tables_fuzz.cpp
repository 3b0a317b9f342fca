// A battle's sub-files as the battle tables' load meets them: each reader
// of the common tables, the battle container, the map container, the base
// table and the stage object table over one sub-file, the event script's
// load and walk, (selector 17) the input as a whole battle container of
// kind 0 whose sub-files go to the readers the load gives them to, or
// (selector 18) a whole load from an archive: the single-file containers of
// the texts and messages, the text tables' attach, the edit army's index
// and row copy and every step after them, then the map container read
// again as the stage sub-data of its map; or (selector 19) the battle
// parameter file as a container of its seven tables.
//
// Input: a selector byte, then the sub-file (or container). Selector 18:
// parts (fuzz_world.h) of an options word (bit 0: an edit battle; byte 1:
// the set-up's battle land), then the files of battle 41 on map 3 in the
// order of kWholeLoadFiles; a missing part is a missing file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"

namespace {

enum Selector : uint8_t {
  kGroupTypes,
  kModifiers,
  kPalettes,
  kPointSets,
  kMusic,
  kSideRows,
  kDeployment,
  kSlotRecords,
  kPairRecords,
  kDeploymentBlock,
  kExtraDeployment,
  kGrid,
  kBaseRoutes,
  kBaseRows,
  kBasePaths,
  kStageObjects,
  kEventScript,
  kBattleContainer,
  kWholeLoad,
  kParameterTables,
  kSelectorCount,
};

constexpr int32_t kWholeLoadMap = 3;
constexpr int32_t kWholeLoadBattle = 41;
// The files of a whole load, in the order of the input's parts.
constexpr int32_t kWholeLoadFiles[] = {
    kCommonBattleTextsFile,
    kCommonBattleTablesFile,
    kBattleParametersFile,
    kBattleContainerFile + kWholeLoadBattle,
    kBattleMessageFile + kWholeLoadBattle,
    kMapContainerFile + kWholeLoadMap,
    kBaseTableFile + kWholeLoadMap,
    kStageObjectTableFile + kWholeLoadBattle,
    kEditArmyIndexFile,
    kEditArmyFile + kWholeLoadMap,
};

struct World {
  World() { ConstructBattleData(block.get()); }
  std::unique_ptr<BattleDataBlock> block = std::make_unique<BattleDataBlock>();
  std::unique_ptr<StageObjectTable> objects = std::make_unique<StageObjectTable>();
  GroupTypeRow groupTypes[kGroupTypeRows];
  int32_t modifiers[kModifierRows][kModifierValues];
  BattlePointSets points;
  int32_t music[kMusicTracks];
};

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// Every event a loaded script names lies inside it, and a refused script
// leaves no group behind.
void LoadScript(const uint8_t* data, uint32_t size) {
  BattleEventBlock block;
  block.phase = size % 6;
  block.flagWord = size % 2 != 0 ? kEventFlagSkipLowScriptEvents : 0;
  const bool loaded = LoadEventScript(&block, data, size);
  if (!loaded && (block.script != nullptr || ForEachEventToPost(block, [](uint32_t, const BattleEvent&) {}) != 0)) {
    Fail("a refused script left events");
  }
  for (int32_t g = 0; loaded && g < kEventScriptGroups; ++g) {
    for (int32_t i = 0; i < block.groupCounts[g]; ++i) {
      BattleEvent event;
      uint32_t offset = 0;
      if (!GetScriptEvent(block, g, i, &event, &offset)) Fail("an event of a loaded script cannot be read");
      if (event.listCount0 > 0 && ResolveScriptOffset(block, event.list0, 4) == nullptr) Fail("list 0 outside");
      if (event.listCount1 > 0 && ResolveScriptOffset(block, event.list1, 4) == nullptr) Fail("list 1 outside");
    }
  }
}

void ReadOne(World* w, uint8_t selector, const uint8_t* data, uint32_t size) {
  BattleDataBlock* block = w->block.get();
  switch (selector) {
    case kGroupTypes: ReadGroupTypeTable(data, size, w->groupTypes); break;
    case kModifiers: ReadModifierTable(data, size, w->modifiers); break;
    case kPalettes: ReadMapPalettes(data, size, &block->map); break;
    case kPointSets:
      if (ReadPointSets(data, size, &w->points)) AssignPointAreas(*block, &w->points);
      break;
    case kMusic: ReadMusicTracks(data, size, w->music); break;
    case kSideRows: ReadSideRows(data, size, &block->sideOrder); break;
    case kDeployment:
      if (ReadDeploymentRecords(data, size, &block->sideOrder)) {
        if (size % 2 != 0) ResetBaseGarrisonEntries(&block->sideOrder);
        for (BattleOrderEntry& entry : block->sideOrder.orders) {
          const int32_t kind = *OrderEntryWordAt(&entry, kOrderWordKind);
          const int32_t x = *OrderEntryWordAt(&entry, kOrderWordX);
          if ((kind == 0 || kind == 1) && (x < 0 || x > 127999)) Fail("a placed entry outside the world");
        }
      }
      break;
    case kSlotRecords: ReadDeploymentSlotRecords(data, size, &block->deployment); break;
    case kPairRecords: ReadDeploymentPairRecords(data, size, &block->deployment); break;
    case kDeploymentBlock: ReadDeploymentBlock(data, size, &block->deployment); break;
    case kExtraDeployment: ReadExtraDeployment(data, size, &block->deployment); break;
    case kGrid: ReadGridCells(data, size, block); break;
    case kBaseRoutes:
      if (ReadBaseRouteLists(data, size, block)) {
        for (const BattleBaseRecord& base : block->bases) {
          if (base.routeNodeCount < 0 || base.routeNodeCount > kBaseRouteNodes) Fail("a route list past its room");
        }
      }
      break;
    case kBaseRows: ReadBaseRows(data, size, block); break;
    case kBasePaths:
      if (ReadBasePaths(data, size, block, size % 2 != 0)) {
        for (const BattleBaseRecord& base : block->bases) {
          if (base.path.count < 0 || base.path.count > kBattleBasePathPoints) Fail("a path past its points");
        }
      }
      break;
    case kStageObjects:
      if (ReadStageObjectTable(data, size, w->objects.get())) {
        for (uint32_t e = size / kStageObjectTableEntryBytes; e < kStageObjectEntries; ++e) {
          if (w->objects->entries[0][e].object != kNoStageObject) Fail("a missing stage object entry is not empty");
        }
      }
      // One group alone, the group number (one past either end included)
      // from the size.
      if (const int32_t group = int32_t(size % (kStageObjectGroups + 2)) - 1;
          ReadStageObjectGroup(data, size, w->objects.get(), group)) {
        for (uint32_t e = size / kStageObjectTableEntryBytes; e < kStageObjectEntries; ++e) {
          if (w->objects->entries[group][e].object != kNoStageObject) Fail("a missing group entry is not empty");
        }
      }
      break;
    case kEventScript: LoadScript(data, size); break;
    default: break;
  }
}

// The whole load over an archive of the input's files, into work buffers of
// exactly the load's limits; what a load that passed leaves must read
// inside its buffers.
void WholeLoad(World* w, const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  static const bool setup = CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  if (!setup || GetBattleSetup() == nullptr) Fail("no battle set-up");
  const uint32_t options = fuzz::Word(parts[0], 0);
  GetBattleSetup()->params.battleType = (options & 1u) != 0 ? kEditBattleKind : 0;
  GetBattleSetup()->params.twoBytes[1] = static_cast<int8_t>(options >> 8);
  GetGameModeState()->battleId.store(kWholeLoadBattle);
  static std::vector<uint8_t> texts(kCommonBattleTextsMax);
  static std::vector<uint8_t> messages(kBattleMessagesMax);
  static std::vector<uint8_t> container(kBattleContainerMax);
  static fuzz::ArchivePair pair;
  pair = fuzz::ArchivePair::Empty();
  for (size_t f = 0; f < std::size(kWholeLoadFiles) && f + 1 < parts.size(); ++f) {
    pair.AddStored(kWholeLoadFiles[f], parts[f + 1].data, parts[f + 1].size);
  }
  fuzz::HeapCheck heap;
  if (!fuzz::MountArchive(pair)) return;
  BattleDataBlock* block = w->block.get();
  ConstructBattleData(block);
  block->workBuffers[0] = texts.data();
  block->workBuffers[1] = messages.data();
  block->workBuffers[2] = container.data();
  if (LoadBattleTables(block, kWholeLoadMap, kWholeLoadBattle)) {
    const BattleTextHolder& holder = GetBattleTextHolder();
    for (uint32_t row = 0; row < 130; ++row) {
      if (GetBattleMessageText(holder.tableA, row) == nullptr || GetBattleMessageText(holder.tableB, row) == nullptr) {
        Fail("a message row without a text");
      }
    }
    ForEachEventToPost(GetBattleEventBlock(), [](uint32_t, const BattleEvent&) {});
  }
  // The same map container read alone, as a stage's sub-data.
  LoadStageSubData(block, kWholeLoadMap);
  ReleaseBattleTables(block);
  for (void*& buffer : block->workBuffers) buffer = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  static World world;
  const uint8_t selector = data[0] % kSelectorCount;
  if (selector == kWholeLoad) {
    WholeLoad(&world, data + 1, size - 1);
    return 0;
  }
  // An exact copy, so that a read past the sub-file's end is seen.
  std::vector<uint8_t> bytes(data + 1, data + size);
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  if (selector == kParameterTables) {
    // The battle parameter file as a container of its seven tables: a
    // refused one leaves the tables as they were.
    LinkDataContainer parameters;
    if (!parameters.Attach(0, bytes.data(), length)) return 0;
    static BattleParameterTables tables;
    static BattleParameterTables before;
    before = tables;
    if (!ReadBattleParameterTables(parameters, &tables) && std::memcmp(&before, &tables, sizeof(tables)) != 0) {
      Fail("refused parameter tables changed");
    }
    parameters.Release();
    return 0;
  }
  if (selector != kBattleContainer) {
    ReadOne(&world, selector, bytes.data(), length);
    return 0;
  }
  LinkDataContainer container;
  if (!container.Attach(0, bytes.data(), length)) return 0;
  // The battle container's sub-files in the load's order.
  const uint8_t order[][2] = {{0, kSideRows},        {1, kDeployment},       {2, kSlotRecords},
                              {3, kPairRecords},     {4, kDeploymentBlock},  {7, kExtraDeployment},
                              {6, kEventScript}};
  for (const auto& [subFile, reader] : order) {
    uint32_t offset = 0;
    uint32_t bytesIn = 0;
    if (!container.GetSubFileRange(subFile, &offset, &bytesIn)) continue;
    std::vector<uint8_t> sub(bytes.begin() + offset, bytes.begin() + offset + bytesIn);
    ReadOne(&world, reader, sub.data(), bytesIn);
  }
  return 0;
}
