// The battle records set up again over a battle whose files loaded: the
// none values after construction and after each reset, a set-up run twice
// (the second starts as clean as the first), a view-mode change between
// battles (the reset runs the event steps and the simulation's start step
// once each, and the start that follows runs no opening event again), and
// the stage-switch reset keeping the bases, flag 512 and the players'
// kept bit.

#include "game/battle/scene/battle_records_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_slot_table.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/ai_parameter_file_writer.h"
#include "tools/data_writers/battle_files_writer.h"

namespace {

// ---------------------------------------------------------------- none values

// One field: how a running battle leaves it, how it reads, its value after
// construction and after ResetBattleRecords (kRecordKept: what the battle
// left stays).
constexpr int64_t kRecordKept = INT64_MIN;
struct RecordFieldCase {
  const char* name;
  std::function<void(BattleDataBlock&)> dirty;
  std::function<int64_t(const BattleDataBlock&)> read;
  int64_t constructed;
  int64_t afterReset;
};

const std::vector<RecordFieldCase>& RecordFieldCases() {
  static const std::vector<RecordFieldCase> cases = {
      {"army index", [](BattleDataBlock& b) { b.armies[7].index = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].index}; }, 250, 7},
      {"army side", [](BattleDataBlock& b) { b.armies[7].side = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].side}; }, 2, 2},
      {"army officer", [](BattleDataBlock& b) { b.armies[7].officer = 40; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].officer}; }, -1, -1},
      {"army group", [](BattleDataBlock& b) { b.armies[7].group = 9; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].group}; }, 600, 600},
      {"army target base", [](BattleDataBlock& b) { b.armies[7].targetBase = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].targetBase}; }, 20, 20},
      {"army position w", [](BattleDataBlock& b) { b.armies[7].position[3] = 0.0f; },
       [](const BattleDataBlock& b) { return int64_t(b.armies[7].position[3]); }, 1, 1},
      {"army timer deadline", [](BattleDataBlock& b) { b.armies[7].timers[2].deadline = 55; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].timers[2].deadline}; }, -1, -1},
      {"group index", [](BattleDataBlock& b) { b.groups[599].index = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].index}; }, 600, 599},
      {"group army", [](BattleDataBlock& b) { b.groups[599].army = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].army}; }, 250, 250},
      {"group leader unit", [](BattleDataBlock& b) { b.groups[599].unit = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].unit}; }, 150, 150},
      {"group node", [](BattleDataBlock& b) { b.groups[599].node = 5; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].node}; }, 128, 128},
      {"group flags", [](BattleDataBlock& b) { b.groups[599].flags = 5; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].flags}; }, 0, 0},
      {"unit index", [](BattleDataBlock& b) { b.units[149].index = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.units[149].index}; }, 150, 149},
      {"unit group", [](BattleDataBlock& b) { b.units[149].group = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.units[149].group}; }, 600, 600},
      {"unit side", [](BattleDataBlock& b) { b.units[149].side = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.units[149].side}; }, 2, 2},
      {"unit slot", [](BattleDataBlock& b) { b.units[149].word30 = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.units[149].word30}; }, 30, 30},
      {"side index", [](BattleDataBlock& b) { b.sides[1].sideIndex = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].sideIndex}; }, kBattleNoSide, 1},
      {"side commander", [](BattleDataBlock& b) { b.sides[1].commanderArmy = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].commanderArmy}; }, -1, -1},
      {"side home base", [](BattleDataBlock& b) { b.sides[1].homeBase = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].homeBase}; }, 20, 20},
      {"side regular list", [](BattleDataBlock& b) { b.sides[1].regularArmies.Add(4); },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].regularArmies.count}; }, 0, 0},
      {"side soldier words", [](BattleDataBlock& b) { b.sides[1].soldiers[0] = 12; },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].soldiers[0]}; }, -1, kRecordKept},
      // Built with every unit free; the reset frees the default request's
      // unit limit.
      {"free units", [](BattleDataBlock& b) { PopUnitRing(&b.unitQueues); },
       [](const BattleDataBlock& b) { return int64_t{CountFreeUnits(&b.unitQueues)}; }, 150,
       kBattleUnitLimitMedium},
      {"free groups", [](BattleDataBlock& b) { b.freeGroups.Pop(); },
       [](const BattleDataBlock& b) { return int64_t{b.freeGroups.count}; }, 0, 600},
      {"tallies id", [](BattleDataBlock& b) { b.tallies.id = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.tallies.id}; }, -1, -1},
      {"defeat statistics", [](BattleDataBlock& b) { b.stats.sideCounts[1] = 12; },
       [](const BattleDataBlock& b) { return int64_t{b.stats.sideCounts[1]}; }, 0, 0},
      {"formation spacing", [](BattleDataBlock& b) { b.formations.records[3].spacing[2] = 9; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.records[3].spacing[2]}; }, 10, 10},
      {"task phase", [](BattleDataBlock& b) { b.taskPhase = 33; },
       [](const BattleDataBlock& b) { return int64_t{b.taskPhase}; }, 0, 0},
      {"last army event", [](BattleDataBlock& b) { b.armyEventKind = 6; },
       [](const BattleDataBlock& b) { return int64_t{b.armyEventKind}; }, -1, -1},
      {"map marked army", [](BattleDataBlock& b) { b.map.markedArmy = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.map.markedArmy}; }, 250, 250},
      {"map mission kind", [](BattleDataBlock& b) { b.map.missions[1].kind = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.map.missions[1].kind}; }, -1, -1},
      {"map mission counter", [](BattleDataBlock& b) { b.map.missionCounters[6] = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.map.missionCounters[6]}; }, 0, 0},
      {"map relocation", [](BattleDataBlock& b) { b.map.relocations[2][0] = kRelocateCell; },
       [](const BattleDataBlock& b) { return int64_t{b.map.relocations[2][0]}; }, kRelocateNone, kRelocateNone},
      {"map palette", [](BattleDataBlock& b) { b.map.palettes[1][7] = 0x44; },
       [](const BattleDataBlock& b) { return int64_t{b.map.palettes[1][7]}; }, 0, kRecordKept},
      {"map army flags", [](BattleDataBlock& b) { b.map.armyFlags[9] = 0x100; },
       [](const BattleDataBlock& b) { return int64_t{b.map.armyFlags[9]}; }, 0, kRecordKept},
      {"map picture", [](BattleDataBlock& b) { b.requestSetup.picture = 615; },
       [](const BattleDataBlock& b) { return int64_t{b.requestSetup.picture}; }, 850, 850},
      {"map purpose", [](BattleDataBlock& b) { b.requestSetup.purposes[0].number = 19; },
       [](const BattleDataBlock& b) { return int64_t{b.requestSetup.purposes[0].number}; }, -1, -1},
      {"map officer bits", [](BattleDataBlock& b) { b.officerBits[2][5] = 7; },
       [](const BattleDataBlock& b) { return int64_t{b.officerBits[2][5]}; }, 0, 0},
      {"layout map slot", [](BattleDataBlock& b) { b.requestSetup.layoutSlots[3].areaCode = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.requestSetup.layoutSlots[3].areaCode}; }, 0xFF,
       kRecordKept},
      {"base owner", [](BattleDataBlock& b) { b.bases[3].owner = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].owner}; }, 2, kRecordKept},
      {"base position x", [](BattleDataBlock& b) { b.bases[3].position[0] = 500.0f; },
       [](const BattleDataBlock& b) { return int64_t(b.bases[3].position[0]); }, 128000, kRecordKept},
      {"base state", [](BattleDataBlock& b) { b.bases[3].state = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].state}; }, 5, kRecordKept},
      {"base kind", [](BattleDataBlock& b) { b.bases[3].kind = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].kind}; }, -1, kRecordKept},
      {"base area", [](BattleDataBlock& b) { b.bases[3].area = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].area}; }, 24, kRecordKept},
      {"base route node list", [](BattleDataBlock& b) { b.bases[3].routeNodes[5] = 6; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].routeNodes[5]}; }, 128, kRecordKept},
      {"route node map byte", [](BattleDataBlock& b) { b.routeNodes[5].mapByte = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.routeNodes[5].mapByte}; }, 255, kRecordKept},
      {"base guard army", [](BattleDataBlock& b) { b.bases[3].guardArmy = 121; },
       [](const BattleDataBlock& b) { return int64_t{b.bases[3].guardArmy}; }, 250, kRecordKept},
      {"route node control", [](BattleDataBlock& b) { b.routeNodes[5].control = 40; },
       [](const BattleDataBlock& b) { return int64_t{b.routeNodes[5].control}; }, 0, kRecordKept},
      {"route zone active", [](BattleDataBlock& b) { b.routeZones[2].active = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.routeZones[2].active}; }, 0, kRecordKept},
      {"side set-up entry army", [](BattleDataBlock& b) { b.sideSetup[4].army = 8; },
       [](const BattleDataBlock& b) { return int64_t{b.sideSetup[4].army}; }, 250, kRecordKept},
      {"order entry side", [](BattleDataBlock& b) { b.sideOrder.orders[4].side = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.sideOrder.orders[4].side}; }, -1, kRecordKept},
      // The sides' lead armies come from their first order entries again.
      {"side's first order entry", [](BattleDataBlock& b) { b.requestSetup.firstEntries[1] = 30; },
       [](const BattleDataBlock& b) { return int64_t{b.requestSetup.firstEntries[1]}; }, 250, kRecordKept},
  };
  return cases;
}

TEST(BattleRecordResetTest, ConstructionAndTheRecordsResetGiveTheNoneValuesAndKeepTheLoadedRecords) {
  ScopedBattleData block;
  for (const RecordFieldCase& c : RecordFieldCases()) {
    EXPECT_EQ(c.read(*block.get()), c.constructed) << c.name;
  }
  ScheduleBattleTask(block.get(), [](uint32_t) {}, 3);
  ASSERT_GT(GetBattleTaskSchedule()->count, 0);
  std::vector<int64_t> dirty;
  for (const RecordFieldCase& c : RecordFieldCases()) {
    c.dirty(*block.get());
    dirty.push_back(c.read(*block.get()));
  }
  ResetBattleRecords(block.get());
  for (size_t i = 0; i < RecordFieldCases().size(); ++i) {
    const RecordFieldCase& c = RecordFieldCases()[i];
    EXPECT_EQ(c.read(*block.get()), c.afterReset == kRecordKept ? dirty[i] : c.afterReset) << c.name;
  }
  // The task schedule is made new with the armies: none of the battle's
  // tasks is left to run twice beside the deployment's.
  EXPECT_EQ(GetBattleTaskSchedule()->count, 0);
  ResetBattleRecords(nullptr);
}

std::vector<std::array<int32_t, 3>> g_mapSettings;
void RecordMapSetting(int32_t value, int32_t a, int32_t b) { g_mapSettings.push_back({value, a, b}); }

// The map's setting is asked for only for a map record with its special
// byte set, with the record's next byte and 2 for special byte 1, else 1.
TEST(BattleRecordResetTest, AMapWithItsSpecialByteSetAsksForItsSetting) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->applyMapSetting = &RecordMapSetting;
  const struct {
    uint8_t special, next;
    std::vector<std::array<int32_t, 3>> expected;
  } cases[] = {
      {0, 7, {}},
      {1, 7, {{7, 0, 2}}},
      {5, 9, {{9, 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.special);
    ScopedBattleData block;
    block->map.specialByte = c.special;
    block->map.nextByte = c.next;
    g_mapSettings.clear();
    ResetBattleRecords(block.get());
    EXPECT_EQ(g_mapSettings, c.expected);
  }
}

TEST(BattleRecordResetTest, TheSingleResetsKeepWhatTheirArgumentsSay) {
  ScopedBattleData block;
  BattleArmyRecord& army = block->armies[12];
  army.officer = 77;
  army.side = 0;
  army.group = 4;
  ResetArmyRecord(&army, kKeepArmyOfficer);
  EXPECT_EQ(army.officer, 77);
  EXPECT_EQ(army.side, kBattleNoSide);
  EXPECT_EQ(army.group, kBattleNoGroup);
  EXPECT_EQ(army.index, kBattleNoArmy);
  ResetArmyRecord(&army, 5);
  EXPECT_EQ(army.officer, 5);

  // A released group keeps its index; on a full ring it is reset but not
  // given back twice.
  ResetFreeGroupRing(block.get());
  BattleGroupRecord& group = block->groups[42];
  group.index = 42;
  group.army = 3;
  EXPECT_FALSE(ReleaseGroup(block.get(), 42));
  EXPECT_EQ(group.army, kBattleNoArmy);
  EXPECT_EQ(group.index, 42);
  EXPECT_EQ(block->freeGroups.count, kBattleGroups);
  EXPECT_EQ(block->freeGroups.Pop(), 0);
  EXPECT_TRUE(ReleaseGroup(block.get(), 42));
  EXPECT_EQ(block->freeGroups.count, kBattleGroups);
  EXPECT_FALSE(ReleaseGroup(block.get(), 600));
  EXPECT_FALSE(ReleaseGroup(block.get(), -1));

  // A released unit is reset and queued unless the queue is full.
  QueueUnitIndices(&block->unitQueues, kBattleUnits);
  EXPECT_EQ(PopUnitRing(&block->unitQueues), 0);
  BattleUnitRecord& unit = block->units[0];
  unit.index = 0;
  unit.group = 5;
  unit.strength = 30.0f;
  unit.flags = kUnitFlagDefeated;
  EXPECT_TRUE(ReleaseUnit(block.get(), 0));
  EXPECT_EQ(unit.group, kBattleNoGroup);
  EXPECT_EQ(unit.strength, 0.0f);
  EXPECT_EQ(unit.flags, 0);
  EXPECT_EQ(unit.index, 0);
  EXPECT_EQ(CountFreeUnits(&block->unitQueues), kBattleUnits);
  EXPECT_FALSE(ReleaseUnit(block.get(), 0));
  EXPECT_FALSE(ReleaseUnit(block.get(), 150));
}

// --------------------------------------------------------- over loaded files

// The character table and the battle set-up singleton of one test: made
// for it and given back after it. One left by an earlier test would sit in
// that test's heap arena, which is gone, so none may be there to take over.
class OwnedCharacterTable {
 public:
  OwnedCharacterTable() : ok_(GetCharacterTable() == nullptr && AllocateCharacterTable()) {}
  ~OwnedCharacterTable() {
    if (ok_) ReleaseCharacterTable();
  }
  OwnedCharacterTable(const OwnedCharacterTable&) = delete;
  OwnedCharacterTable& operator=(const OwnedCharacterTable&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

class OwnedBattleSetup {
 public:
  OwnedBattleSetup()
      : ok_(GetBattleSetup() == nullptr && CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP)) {}
  ~OwnedBattleSetup() {
    if (ok_) ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  }
  OwnedBattleSetup(const OwnedBattleSetup&) = delete;
  OwnedBattleSetup& operator=(const OwnedBattleSetup&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

constexpr int32_t kRecordsMap = 14;
constexpr int32_t kRecordsBattle = 23;
constexpr int32_t kRecordsCategory = 12;
constexpr uint16_t kRecordsHoldRange = 700;

// Opening event 10000 adds 1 to variable 0 each time it runs, opening
// event 10001 (ready only in the begin run of the opening queue) adds 1 to
// variable 4; begin event 9000 and main event 100 wait in their queues.
std::vector<uint8_t> CountingScript() {
  EventGroups groups;
  groups[0] = {ScriptEventSpec(10000, 0, {40, 0}, {{230, 0, 1}}), ScriptEventSpec(10001, 3, {70, 0}, {{230, 4, 1}}),
               ScriptEventSpec(9000, 1, {40, 0}, {{230, 1, 1}}), ScriptEventSpec(100, 2, {40, 0}, {{230, 2, 1}})};
  return datawriters::BuildEventScript(groups);
}

class BattleRecordsSetupTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    BattleEventFixture::SetModeFlags(0, 0);
    GameModeState* mode = GetGameModeState();
    mode->setRequestA.store(0);
    mode->clearRequestA.store(0);
    mode->modeLevel.store(0);
    mode->stageId.store(kRecordsMap);
    mode->battleId.store(kRecordsBattle);
    SetBattleDataBlock(nullptr);
    GetBattleRequest()->seed = 4321;

    datawriters::BattleFilesWriter files;
    files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
    files.sideRows[1] = {1, 1, 0, 5, 6, 7, 400};
    for (int32_t army : {0, 1, 2, 3}) {
      auto& words = files.deployment[army].words;
      words[kOrderWordSide] = army % 2;
      words[kOrderWordLevel] = 4;
      words[kOrderWordHold] = 0;
      words[kOrderWordKind] = 0;
      words[kOrderWordX] = 10 * (army + 1);
      words[kOrderWordZ] = 20;
      words[kOrderWordDirection] = 0;
    }
    files.eventScript = CountingScript();
    datawriters::AiParameterFileWriter parameters;
    parameters.categories[kRecordsCategory] = {0, 1500, kRecordsHoldRange, 300};
    datawriters::LinkDataArchiveWriter archive;
    files.AddTo(&archive, kRecordsMap, kRecordsBattle);
    archive.AddStored(kAiParameterFileId, parameters.Build());
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }
  void TearDown() override {
    CancelBackRead(0, &PreparationJob);
    CancelBackRead(0, &StageSwitchJob);
    SetModeChangedByte(0);
    ReleaseBattleSystems();
    BattleEventFixture::SetModeFlags(0, 0);
    GameModeState* mode = GetGameModeState();
    mode->setRequestA.store(0);
    mode->clearRequestA.store(0);
    mode->stageId.store(0);
    mode->battleId.store(0);
    *GetBattleRequest() = savedRequest_;
  }

  // The first battle's loading as the scene's jobs run it: the
  // preparation and the players' binding (slot 42), the simulation's set-up
  // (slot 43) and the battle's start (slot 44).
  BattleDataBlock* PrepareFirstBattle(CBattleMain* scene) {
    AllocBattleSystems();
    BattleDataBlock* block = GetBattleDataBlock();
    if (block == nullptr) return nullptr;
    scene->StepBattleData();
    scene->Hook43();
    scene->Hook44();
    return block;
  }

  static int32_t Variable(int32_t n) { return GetBattleEventSystem()->clock.variables[n]; }
  static uint16_t HoldRange() {
    return GetBattleSimBlock()->categories.categories[kRecordsCategory].words[UNIT_CATEGORY_HOLD_RANGE];
  }

  // The records a set-up makes, as bytes.
  struct RecordImage {
    std::vector<uint8_t> bytes;
    explicit RecordImage(const BattleDataBlock& block) {
      Append(block.sides);
      Append(block.armies);
      Append(block.groups);
      Append(block.units);
      Append(block.unitQueues);
      Append(block.freeGroups);
      Append(block.freeArmies);
      Append(block.map.missions);
    }
    template <typename T>
    void Append(const T& part) {
      const auto* at = reinterpret_cast<const uint8_t*>(&part);
      bytes.insert(bytes.end(), at, at + sizeof part);
    }
  };

  BattleRequest savedRequest_ = *GetBattleRequest();
};

TEST_F(BattleRecordsSetupTest, ASecondSetUpStartsAsCleanAsTheFirst) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GetSideHostileMask(0), 0x2u);
  SetupBattleRecords(block);
  const RecordImage first(*block);
  const int32_t tasks = GetBattleTaskSchedule()->count;
  EXPECT_GT(tasks, 0);
  // The deployment ran again on the reset records: the sides fight each
  // other, their armies are listed and placed.
  EXPECT_EQ(GetSideHostileMask(0), 0x2u);
  EXPECT_EQ(GetSideHostileMask(1), 0x1u);
  EXPECT_EQ(block->sides[1].controlFlag, 1);
  EXPECT_EQ(block->sides[0].regularArmies.Size(), 2);
  EXPECT_EQ(block->sides[1].regularArmies.Size(), 2);
  EXPECT_EQ(block->armies[3].side, 1);
  EXPECT_EQ(block->armies[2].position[0], 3000.0f);
  EXPECT_EQ(block->armies[4].side, kBattleNoSide);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kModeRecordsReady, kModeRecordsReady);

  // What a running battle changes: armies moved and taken, groups and units
  // handed out, a mission set, a run-time event posted, the simulation
  // stepped, the ready flag gone.
  block->armies[2].position[0] = 9000.0f;
  block->armies[9].side = 1;
  block->freeGroups.Pop();
  PopUnitRing(&block->unitQueues);
  block->map.missions[0].kind = 3;
  const std::vector<uint8_t> posted = RuntimeEventBytes(3100, {{230, 3, 1}});
  BattleEventSystem* events = GetBattleEventSystem();
  ASSERT_TRUE(PostBattleEvent(events, posted.data(), static_cast<uint32_t>(posted.size())));
  EXPECT_EQ(events->queues[kEventQueueMain].lists.count, 2);
  GetBattleSimBlock()->tick = 900;
  GetGameModeState()->flagsA.fetch_and(~kModeRecordsReady);
  const int32_t openingRuns = Variable(0);
  const int32_t beginRuns = Variable(4);

  SetupBattleRecords(block);
  const RecordImage second(*block);
  ASSERT_EQ(first.bytes.size(), second.bytes.size());
  EXPECT_EQ(std::memcmp(first.bytes.data(), second.bytes.data(), first.bytes.size()), 0);
  // Each army, side and the route task scheduled once, as the first time.
  EXPECT_EQ(GetBattleTaskSchedule()->count, tasks);
  // The queues hold the script's events once, the posted one is gone, and
  // the opening event ran once more.
  EXPECT_EQ(events->queues[kEventQueueMain].lists.count, 1);
  EXPECT_EQ(events->queues[kEventQueueD].lists.count, 1);
  EXPECT_EQ(events->queues[kEventQueueE].lists.count, 0);
  EXPECT_EQ(Variable(0), openingRuns + 1);
  EXPECT_EQ(Variable(4), beginRuns + 1);
  EXPECT_EQ(Variable(3), 0);
  EXPECT_EQ(GetBattleSimBlock()->tick, 0u);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kModeRecordsReady, kModeRecordsReady);
}

// The set-up empties the task schedule: every base inside the world takes
// its periodic task again (once, however often the set-up runs), a base
// outside it none.
TEST_F(BattleRecordsSetupTest, EachBaseInsideTheWorldIsSteppedAgainAfterASetUp) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  BattleBaseRecord& inside = block->bases[2];
  inside.position[0] = 5500.0f;
  inside.position[1] = 0.0f;
  inside.position[2] = 7500.0f;
  BattleBaseRecord& outside = block->bases[3];
  outside.position[0] = 5500.0f;
  outside.position[1] = 0.0f;
  outside.position[2] = 128000.0f;
  const auto baseTasks = [](uint32_t base) {
    const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
    int32_t count = 0;
    for (int32_t i = 0; i < schedule->count; ++i) {
      const BattleTaskEntry& entry = schedule->entries[i];
      if (entry.function == &BaseTask && entry.value == base) ++count;
    }
    return count;
  };
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    SetupBattleRecords(block);
    EXPECT_EQ(baseTasks(2), 1);
    EXPECT_EQ(baseTasks(3), 0);
  }
}

// The armies on a side name their officer in their master row's person
// word; armies off the sides, without a person or naming no row change
// nothing.
TEST_F(BattleRecordsSetupTest, ArmiesOnASideNameTheirPersonInTheirCharacterRow) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  const OwnedCharacterTable table;
  ASSERT_TRUE(table.ok());
  CharacterTable* characters = GetCharacterTable();
  struct ArmyCase {
    int32_t army, side, officer, row;
    int16_t person;  // the row's person afterwards
  };
  const ArmyCase cases[] = {
      {200, 0, 120, 500, 120},   // side 0
      {201, 1, 2269, 501, 2269},  // side 1, the last person
      {202, 2, 130, 502, 7},      // no side
      {203, 0, 2270, 503, 7},     // past the persons
      {204, 1, -1, 504, 7},       // no officer
      {205, 1, 140, 2360, 7},     // no row (row 2360 does not exist; 505 is untouched)
  };
  for (const ArmyCase& c : cases) {
    GetCharacterRecord(characters, c.row == 2360 ? 505 : c.row)->person = 7;
    BattleArmyRecord& army = block->armies[c.army];
    army.side = c.side;
    army.officer = c.officer;
    army.masterRow = c.row;
  }
  BindArmyCharacterRows(block);
  for (const ArmyCase& c : cases) {
    SCOPED_TRACE(c.army);
    EXPECT_EQ(GetCharacterRecord(characters, c.row == 2360 ? 505 : c.row)->person, c.person);
  }
  BindArmyCharacterRows(nullptr);
}

// The schedule as the scene's own steps leave it: the first preparation
// (which schedules the bases itself), the records set up again for a new
// view mode, and the stage switch. After each, every base inside the world
// is stepped exactly once a second, and no task (army, side, base or
// route) stands in the schedule twice.
TEST_F(BattleRecordsSetupTest, NoTaskIsScheduledTwiceOverThePreparationAModeChangeAndAStageSwitch) {
  const OwnedBattleSetup setup;
  ASSERT_TRUE(setup.ok());
  // An ordinary battle: its preparation gives the bases their tasks.
  GetBattleSetup()->params.battleType = 3;
  const auto expectEachTaskOnce = [](const BattleDataBlock& block) {
    const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
    ASSERT_GT(schedule->count, 0);
    for (int32_t i = 0; i < schedule->count; ++i) {
      const BattleTaskEntry& entry = schedule->entries[i];
      for (int32_t j = i + 1; j < schedule->count; ++j) {
        const BattleTaskEntry& other = schedule->entries[j];
        EXPECT_FALSE(other.function == entry.function && other.value == entry.value)
            << "entries " << i << " and " << j << " run one task (value " << entry.value << ")";
      }
    }
    for (int32_t b = 0; b < kBattleBases; ++b) {
      const auto steps = std::count_if(schedule->entries, schedule->entries + schedule->count,
                                       [b](const BattleTaskEntry& e) {
                                         return e.function == &BaseTask && e.value == static_cast<uint32_t>(b);
                                       });
      EXPECT_EQ(steps, IsBaseValid(block.bases[b]) ? 1 : 0) << "base " << b;
    }
  };

  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  {
    SCOPED_TRACE("first preparation");
    expectEachTaskOnce(*block);
  }
  {
    SCOPED_TRACE("view mode changed");
    SetModeChangedByte(1);
    scene.SceneTearDown();
    ASSERT_NE(GetGameModeState()->flagsA.load() & kModeRecordsReady, 0u);
    expectEachTaskOnce(*block);
    scene.Hook44();
    expectEachTaskOnce(*block);
  }
  {
    SCOPED_TRACE("stage switch");
    SetModeChangedByte(0);
    scene.SetSceneState(PhaseWord(BattlePhase::Running));
    scene.ChangePhase(PhaseWord(BattlePhase::StageSwitch));
    expectEachTaskOnce(*block);
  }
}

std::vector<std::pair<int32_t, int32_t>> g_setGimmicks;
// Logged among the gate states when the stage restarts its gimmicks.
constexpr std::pair<int32_t, int32_t> kRestart{-1, -1};

// The gate states a test gives the battle's tables, with every gimmick
// state the battle sets logged in g_setGimmicks. The tables' states, the
// script services, the mode flags and the stage root come back at the end
// of the scope, also when an assertion leaves the test early (a stage root
// left installed would point into the finished test's frame).
class ScopedGateStates {
 public:
  explicit ScopedGateStates(std::initializer_list<std::pair<int32_t, int16_t>> states)
      : savedServices_(GetBattleScriptServices()),
        savedStates_(std::to_array(GetBattleTables().baseGateStates)),
        savedRoot_(GetStageRoot()) {
    BattleScriptServices services;
    services.setStageGimmickState = [](int32_t object, int32_t state) { g_setGimmicks.emplace_back(object, state); };
    InstallBattleScriptServices(services);
    BattleTables& tables = GetBattleTables();
    for (int16_t& s : tables.baseGateStates) s = -1;
    for (const auto& [base, state] : states) tables.baseGateStates[base] = state;
    g_setGimmicks.clear();
  }
  ~ScopedGateStates() {
    BattleEventFixture::SetModeFlags(0, 0);
    std::copy(savedStates_.begin(), savedStates_.end(), GetBattleTables().baseGateStates);
    InstallBattleScriptServices(savedServices_);
    InstallStageRoot(savedRoot_);
  }
  ScopedGateStates(const ScopedGateStates&) = delete;
  ScopedGateStates& operator=(const ScopedGateStates&) = delete;

 private:
  BattleScriptServices savedServices_;
  decltype(std::to_array(GetBattleTables().baseGateStates)) savedStates_;
  StageRoot* savedRoot_;
};

// The set-up gives the bases' gate gimmicks their battle states again, and
// leaves them to the saved battle when it is resumed.
TEST_F(BattleRecordsSetupTest, TheBasesGatesTakeTheirStatesAgainUnlessResuming) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  ScopedGateStates gates({{1, 2}});
  SetupBattleRecords(block);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{kFirstBaseGimmickObject + 1, 2}};
  EXPECT_EQ(g_setGimmicks, expected);

  g_setGimmicks.clear();
  BattleEventFixture::SetModeFlags(kModeResume, 0);
  SetupBattleRecords(block);
  EXPECT_TRUE(g_setGimmicks.empty());
}

// The stage's object reset that follows the gate states (the resource
// load after the first preparation, the reload after a view-mode change)
// starts every gimmick again, which opens the gates: each reset leaves the
// gates in their battle states, except in a resumed battle, whose gates
// the saved battle gives.
TEST_F(BattleRecordsSetupTest, TheGatesKeepTheirBattleStatesThroughTheStageObjectsReset) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  StageObjectSet objects;
  StageRoot root;
  root.setCount = 1;
  root.stageNumber[0] = 7;
  root.sets[0].state[kStageSetBuiltByte] = 1;
  root.sets[0].objectSet = &objects;
  ScopedGateStates gateStates({{1, 2}, {5, 0}});
  InstallStageRoot(&root);
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  stage->restartGimmicks = [] { g_setGimmicks.push_back(kRestart); };

  struct ResetCase {
    const char* name;
    uint32_t modeFlags;
    std::function<void()> reset;
    std::vector<std::pair<int32_t, int32_t>> afterLastRestart;
  };
  const std::vector<std::pair<int32_t, int32_t>> gates = {{kFirstBaseGimmickObject + 1, 2},
                                                          {kFirstBaseGimmickObject + 5, 0}};
  const ResetCase cases[] = {
      {"resource load", 0, [] { ResourceLoadJob(); }, gates},
      {"view-mode reload", 0, [&scene] { RebuildBattleSceneSystems(&scene); }, gates},
      {"resumed battle", kModeResume, [] { ResourceLoadJob(); }, {}},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture::SetModeFlags(c.modeFlags, 0);
    SetupBattleRecords(block);
    g_setGimmicks.clear();
    c.reset();
    const auto last = std::find(g_setGimmicks.rbegin(), g_setGimmicks.rend(), kRestart);
    ASSERT_NE(last, g_setGimmicks.rend()) << "the stage objects were not reset";
    const std::vector<std::pair<int32_t, int32_t>> after(g_setGimmicks.rbegin(), last);
    EXPECT_EQ(std::vector(after.rbegin(), after.rend()), c.afterLastRestart);
  }
}

TEST_F(BattleRecordsSetupTest, AViewModeChangeSetsTheRecordsUpOnceAndTheStartRunsNoOpeningEventAgain) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  // A battle without a mode change: the preparation ran the opening event
  // once, slot 43 read the parameters, the start ran nothing again.
  EXPECT_EQ(Variable(0), 1);
  EXPECT_EQ(Variable(4), 1);
  EXPECT_EQ(HoldRange(), kRecordsHoldRange);

  // The next battle's view mode changed: the request step sets the records
  // up again before the preparation job is queued.
  SetModeChangedByte(1);
  GetBattleSimBlock()->categories.categories[kRecordsCategory].words[UNIT_CATEGORY_HOLD_RANGE] = 1;
  block->armies[2].position[0] = 9000.0f;
  scene.SceneTearDown();
  EXPECT_TRUE(HasBackReadRequest(0, &PreparationJob));
  EXPECT_NE(block->armies[2].position[0], 9000.0f);
  EXPECT_EQ(GetSideHostileMask(1), 0x1u);
  // The set-up ran the opening event once and the simulation's start step
  // after its reset; the battle's start that follows runs no opening event
  // a second time.
  EXPECT_EQ(Variable(0), 2);
  EXPECT_EQ(Variable(4), 2);
  EXPECT_EQ(HoldRange(), kRecordsHoldRange);
  scene.Hook44();
  EXPECT_EQ(Variable(0), 2);
  EXPECT_EQ(Variable(4), 2);
  EXPECT_EQ(Variable(1), 0);
  EXPECT_EQ(Variable(2), 0);
}

// The resource load's job finished on reader 0, as the reader's poll marks
// a job that has run.
void MarkResourceLoadFinished() {
  ASSERT_TRUE(RequestBackRead(0, &ResourceLoadJob, nullptr, 0));
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    if (slot.job.load() == &ResourceLoadJob) slot.state.store(kBackReadDone);
  }
}

// The phases from the end of the resource load to the preparation, as the
// scene's updates step them: the resource phase's handler, then the change
// to the preparation (the request step).
void StepIntoPreparation(CBattleMain* scene) {
  MarkResourceLoadFinished();
  scene->SetSceneState(PhaseWord(BattlePhase::ResourceLoad));
  scene->RequestPhase(BattlePhase::ResourceLoad);
  scene->Update();
  ASSERT_EQ(scene->GetRequestedPhase(), PhaseWord(BattlePhase::Preparation));
  scene->Update();
  ASSERT_EQ(scene->GetPhase(), PhaseWord(BattlePhase::Preparation));
}

TEST_F(BattleRecordsSetupTest, OnlyAChangedViewModeSetsTheRecordsUpAgainWhenThePreparationBegins) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  SetModeChangedByte(0);
  // The run's latched one-view flag is still 0, as at the start of a run
  // or after a two-player battle.
  BattleEventFixture::SetModeFlags(kModeTwoPlayers, 0);
  scene.RefreshOnModeChange();
  ASSERT_EQ(GetLatchedOneViewFlag(), 0);

  // A one-player battle: the resource phase latches its one-view flag
  // before the request step compares it, so nothing is set up again.
  BattleEventFixture::SetModeFlags(0, 0);
  block->armies[2].position[0] = 9000.0f;
  const int32_t openingRuns = Variable(0);
  StepIntoPreparation(&scene);
  EXPECT_EQ(GetLatchedOneViewFlag(), 1);
  EXPECT_TRUE(HasBackReadRequest(0, &PreparationJob));
  EXPECT_EQ(block->armies[2].position[0], 9000.0f);
  EXPECT_EQ(Variable(0), openingRuns);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kModeRecordsReady, 0u);
  CancelBackRead(0, &PreparationJob);

  // A two-player battle after it: the latched flag differs, the records
  // are set up again before the preparation job is queued.
  BattleEventFixture::SetModeFlags(kModeTwoPlayers, 0);
  StepIntoPreparation(&scene);
  EXPECT_EQ(GetLatchedOneViewFlag(), 1);
  EXPECT_TRUE(HasBackReadRequest(0, &PreparationJob));
  EXPECT_NE(block->armies[2].position[0], 9000.0f);
  EXPECT_EQ(Variable(0), openingRuns + 1);
  EXPECT_NE(GetGameModeState()->flagsA.load() & kModeRecordsReady, 0u);
}

TEST_F(BattleRecordsSetupTest, AChangedViewModeResetsTheHudAgain) {
  CBattleMain scene;
  ASSERT_TRUE(AllocHudParts());
  NumberBox* box = GetHudObjectTable()->numberBoxes[0];
  BattleEventFixture::SetModeFlags(kModeTwoPlayers, 0);
  SetModeChangedByte(1);
  box->count = 3;
  scene.RefreshOnModeChange();
  EXPECT_EQ(box->count, 20);
  // The same view mode again: the HUD keeps its state.
  box->count = 3;
  scene.RefreshOnModeChange();
  EXPECT_EQ(box->count, 3);
  ReleaseHudSheets(GetHudObjectTable()->portraitSlots);
  ReleaseHudParts();
}

TEST_F(BattleRecordsSetupTest, TheStageSwitchResetKeepsTheBasesFlag512AndThePlayersKeptBit) {
  CBattleMain scene;
  BattleDataBlock* block = PrepareFirstBattle(&scene);
  ASSERT_NE(block, nullptr);
  // The running battle: a base taken by side 1, the players' kept bit,
  // game flag 512 and the one-view keep flag, an army moved.
  BattleBaseRecord& base = block->bases[6];
  base.position[0] = base.position[2] = 2500.0f;
  base.position[1] = 0.0f;
  base.owner = 1;
  base.boundStratagem = 5;
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ASSERT_NE(players, nullptr);
  players->players[0].flagWord = 0x100 | 0x4;
  block->armies[2].position[0] = 9000.0f;
  GetGameModeState()->flagsA.store(kModeStageSwitch | kModeOneViewKeep | 0x200u);

  scene.SetSceneState(PhaseWord(BattlePhase::Running));
  scene.ChangePhase(PhaseWord(BattlePhase::StageSwitch));
  EXPECT_TRUE(HasBackReadRequest(0, &StageSwitchJob));
  EXPECT_EQ(base.owner, 1);
  EXPECT_EQ(base.position[0], 2500.0f);
  // The base's pending placement is the set-up's.
  EXPECT_EQ(base.boundStratagem, -1);
  EXPECT_EQ(base.boundCaster, kBattleNoArmy);
  EXPECT_EQ(players->players[0].flagWord, 0x100);
  EXPECT_NE(block->armies[2].position[0], 9000.0f);
  EXPECT_EQ(GetSideHostileMask(0), 0x2u);
  const GameModeState* mode = GetGameModeState();
  EXPECT_EQ(mode->flagsA.load() & kModeOneViewKeep, 0u);
  EXPECT_EQ(mode->setRequestA.load() & 0x200u, 0x200u);
  EXPECT_EQ(mode->clearRequestA.load() & kModeStageSwitch, kModeStageSwitch);
  EXPECT_EQ(mode->flagsA.load() & kModeRecordsReady, kModeRecordsReady);
}

}  // namespace

namespace {

TEST_F(BattleRecordsSetupTest, ABattleWhoseFilesDidNotLoadIsNotSetUpAgain) {
  CBattleMain scene;
  GetGameModeState()->battleId.store(kRecordsBattle + 1);
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  scene.StepBattleData();
  EXPECT_FALSE(AreBattleFilesLoaded());
  ASSERT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);
  block->armies[0].position[0] = 700.0f;
  SetModeChangedByte(1);
  scene.SceneTearDown();
  // No player bound to the armies that never loaded, nothing deployed, no
  // record reset.
  EXPECT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);
  EXPECT_EQ(block->armies[0].side, kBattleNoSide);
  EXPECT_EQ(block->armies[0].position[0], 700.0f);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kModeRecordsReady, 0u);
  // The same battle's files loading again lets the set-up run.
  GetGameModeState()->battleId.store(kRecordsBattle);
  scene.StepBattleData();
  EXPECT_TRUE(AreBattleFilesLoaded());
  SetupBattleRecords(block);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kModeRecordsReady, kModeRecordsReady);
  EXPECT_EQ(block->armies[0].side, 0);
}

// The event commands' slot table comes with the battle's systems, every
// slot free, and goes back with them: a battle never starts from the slots
// an earlier battle's commands wrote, and no table outlives its battle.
TEST_F(BattleRecordsSetupTest, TheBattlesSystemsBringAFreeEventSlotTableAndTakeItBack) {
  ASSERT_EQ(GetEventSlotTable(), nullptr);
  AllocBattleSystems();
  EventSlotTable* table = GetEventSlotTable();
  ASSERT_NE(table, nullptr);
  for (const EventSlot& slot : table->slots) {
    ASSERT_EQ(slot.value, kEventSlotFree);
    ASSERT_EQ(slot.pair[0], 0xFF);
    ASSERT_EQ(slot.bytes[0], 0xFF);
  }
  for (int32_t word : table->words) ASSERT_EQ(word, 0);
  table->slots[7].value = 12;
  ReleaseBattleSystems();
  EXPECT_EQ(GetEventSlotTable(), nullptr);
}

}  // namespace

// ---------------------------------------------------- the mini-map picture

namespace {

std::vector<int32_t> g_pictureReads;
int32_t g_reapplied = 0;
bool g_readQueued = true;
bool QueuePictureRead(int32_t picture) {
  g_pictureReads.push_back(picture);
  return g_readQueued;
}
void ReapplyPicture() { ++g_reapplied; }
int32_t LandPicture(int32_t land) { return land == 7 ? 120 : 400; }

}  // namespace

// The wanted picture against the pending and the shown one: read once,
// applied again when already shown, never read outside 0..299; the land's
// picture decides when the land word names a land.
TEST(MiniMapPictureSelectionTest, AWantedPictureIsReadOnceAndAShownOneIsAppliedAgain) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->queueMapPictureRead = &QueuePictureRead;
  services->reapplyMapPicture = &ReapplyPicture;
  services->landMapPicture = &LandPicture;
  GameModeState* mode = GetGameModeState();
  const int32_t pictureBefore = mode->mapPicture.load();
  const int32_t landBefore = mode->landId.load();
  struct Case {
    int32_t picture, land, current, pending;
    bool result;
    int32_t read;  // the picture read, -1 none
    int32_t reapplied, pendingAfter;
  };
  const Case cases[] = {
      {40, -1, -1, -1, true, 40, 0, 40},    // a new picture is read
      {40, -1, -1, 40, false, -1, 0, 40},   // already being read
      {40, -1, 40, -1, false, -1, 1, -1},   // already shown: applied again
      {40, 7, -1, -1, true, 120, 0, 120},   // land 7's picture
      {40, 256, -1, -1, true, 40, 0, 40},   // 256 names no land
      {40, 8, -1, -1, true, -1, 0, -1},     // land 8's 400 is no picture
      {300, -1, -1, -1, true, -1, 0, -1},
      {-1, -1, 5, 6, true, -1, 0, 6},       // no picture: nothing read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture * 1000 + c.land);
    mode->mapPicture.store(c.picture);
    mode->landId.store(c.land);
    MiniMapPictureSelection selection{c.current, c.pending};
    g_pictureReads.clear();
    g_reapplied = 0;
    EXPECT_EQ(SelectMiniMapPicture(&selection), c.result);
    EXPECT_EQ(g_pictureReads, c.read >= 0 ? std::vector<int32_t>{c.read} : std::vector<int32_t>{});
    EXPECT_EQ(g_reapplied, c.reapplied);
    EXPECT_EQ(selection.pending, c.pendingAfter);
    EXPECT_EQ(selection.current, c.current);
  }
  // A read the reader refused leaves no pending picture to wait for.
  g_readQueued = false;
  mode->mapPicture.store(12);
  mode->landId.store(-1);
  MiniMapPictureSelection selection;
  EXPECT_FALSE(SelectMiniMapPicture(&selection));
  EXPECT_EQ(selection.pending, -1);
  g_readQueued = true;
  EXPECT_FALSE(SelectMiniMapPicture(nullptr));
  mode->mapPicture.store(pictureBefore);
  mode->landId.store(landBefore);
}
