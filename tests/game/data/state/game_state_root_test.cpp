/*
 * Takes the game state through its whole life on the arena heap: building, building again, reset,
 * partial and full release, failure for lack of room, and saving and reverting live values.
 * InitGameState allocates the tables, the singletons and the root or, when they already stand,
 * resets state where it is; ReleaseGameState returns the memory. Lists of function pointers let
 * one helper ask after the tables at different points of that life. Free-byte counts tell reuse
 * from fresh allocation, and the fixture's tests rely on starting with nothing built.
 */
#include "game/data/state/game_state_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/state/animal_record.h"
#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/entry_name_buffer.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_catalogue.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/param_block.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/spare_container.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table30_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/threshold_block.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/data/state/game_state_arena_fixture.h"

namespace {

// Room for the whole catalogue, including the large tables still to join it.
class GameStateRootTest : public GameStateArenaTest {};

// ------------------------------------------------------------ the tables

struct TableCase {
  const char* name;
  // Called afresh for each check rather than stored as a pointer, because a table's address can
  // change when it is released and made again.
  const void* (*get)();
};

// The lambdas give getters of different return types one signature, and the result is used only
// for null checks and address comparisons. A table missing from this list goes unchecked by
// ExpectEveryTable and AllPointers.
const TableCase kTables[] = {
    {"EntryNameBuffer", []() -> const void* { return GetEntryNameBuffer(); }},
    {"GrowthRecord", []() -> const void* { return GetGrowthTable(); }},
    {"CostumeTable", []() -> const void* { return GetCostumeTable(); }},
    {"GrowthCurveBlock", []() -> const void* { return GetGrowthCurveBlock(); }},
    {"ThresholdBlock", []() -> const void* { return GetThresholdBlock(); }},
    {"SkillRecord", []() -> const void* { return GetSkillTable(); }},
    {"WeaponRecord", []() -> const void* { return GetWeaponTable(); }},
    {"WeaponSkillRecord", []() -> const void* { return GetWeaponSkillTable(); }},
    {"WeaponTypeRecord", []() -> const void* { return GetWeaponTypeTable(); }},
    {"AnimalRecord", []() -> const void* { return GetAnimalTable(); }},
    {"Table35Record", []() -> const void* { return GetTable35Table(); }},
    {"BattleParamRecord", []() -> const void* { return GetBattleParamTable(); }},
    {"StageInfoRecord", []() -> const void* { return GetStageInfoTable(); }},
    {"ItemRecord", []() -> const void* { return GetItemTable(); }},
    {"WallpaperRecord", []() -> const void* { return GetWallpaperTable(); }},
    {"Table30Record", []() -> const void* { return GetTable30Table(); }},
    {"StratagemRecord", []() -> const void* { return GetStratagemTable(); }},
    {"EquipItemRecord", []() -> const void* { return GetEquipItemTable(); }},
    {"BattlePurposeRecord", []() -> const void* { return GetBattlePurposeTable(); }},
    {"RanbuParamBlock", []() -> const void* { return GetRanbuParamBlock(); }},
    {"ExTypeBlock", []() -> const void* { return GetExTypeBlock(); }},
    {"DemoParamBlock", []() -> const void* { return GetDemoParamBlock(); }},
    {"SpareContainer", []() -> const void* { return GetSpareContainer(); }},
    {"Table13Record", []() -> const void* { return GetTable13Table(); }},
    {"Table9Record", []() -> const void* { return GetTable9Table(); }},
    {"TutorialRecord", []() -> const void* { return GetTutorialTable(); }},
};

// Pointers of every table and singleton, in one list for comparisons.
std::vector<const void*> AllPointers() {
  // The order is fixed, tables first and then singletons by id, and absent ones stay in as null,
  // so two lists taken at different times can be compared element by element.
  std::vector<const void*> pointers;
  for (const TableCase& table : kTables) pointers.push_back(table.get());
  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) pointers.push_back(GetGameSingleton(id));
  return pointers;
}

void ExpectEveryTable(bool present) {
  for (const TableCase& table : kTables) {
    EXPECT_EQ(table.get() != nullptr, present) << table.name;
  }
  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) {
    // A singleton whose layout has not been supplied never exists.
    const bool expected = present && GetGameSingletonSize(id) != 0;
    EXPECT_EQ(GetGameSingleton(id) != nullptr, expected) << "singleton " << id;
  }
}

// A field of a table changed away from its initial value, and whether the
// game state's reset brings it back.
struct ResetCase {
  const char* name;
  // Writes straight through the getter's result with no null check, so the table must exist. The
  // value written has to differ from the initial one, or atInitial could not tell a reset from no
  // change.
  void (*dirty)();
  bool (*atInitial)();
  bool reset;
};

// Initial values are not always zero: the costume flag and the Table13 state start at 0xFF, while
// the weapon state starts at 0.
const ResetCase kResetCases[] = {
    {"EntryNameBuffer", [] { std::memcpy(GetEntryNameBuffer()->text, "name", 5); },
     [] { return GetEntryName()[0] == '\0'; }, true},
    {"WeaponRecord live state", [] { GetWeaponRecord(GetWeaponTable(), 7)->state = 5; },
     [] { return GetWeaponRecord(GetWeaponTable(), 7)->state == 0; }, true},
    {"CostumeTable", [] { GetCostumeTable()->flags[3][4] = 1; },
     [] { return GetCostumeTable()->flags[3][4] == 0xFF; }, true},
    {"GrowthCurveBlock", [] { GetGrowthCurveBlock()->thresholds[2] = 9; },
     [] { return GetGrowthCurveBlock()->thresholds[2] == 0; }, true},
    {"ThresholdBlock", [] { GetThresholdBlock()->b[4] = 3; },
     [] { return GetThresholdBlock()->b[4] == 0; }, true},
    {"Table13Record live state", [] { GetTable13Table()->records[2].state = 1; },
     [] { return GetTable13Table()->records[2].state == 0xFF; }, true},
    // Loaded once with the master data; a new game keeps it.
    {"DemoParamBlock", [] { SetDemoParamWord(GetDemoParamBlock(), 3, 77); },
     [] { return GetDemoParamWord(GetDemoParamBlock(), 3) == 0; }, false},
    // The singletons are re-initialised by their own rules, not here.
    {"LandTable", [] { static_cast<uint8_t*>(GetGameSingleton(GAME_SINGLETON_LAND_TABLE))[4] = 9; },
     [] { return static_cast<uint8_t*>(GetGameSingleton(GAME_SINGLETON_LAND_TABLE))[4] == 0; },
     false},
};

TEST_F(GameStateRootTest, InitCreatesEveryTableAndSetsTheRoot) {
  EXPECT_EQ(GetGameStateRoot(), nullptr);
  ExpectEveryTable(false);
  // Starts non-null so that the null check after success proves InitGameState wrote to it.
  const char* failed = "unset";
  ASSERT_TRUE(InitGameState(&failed));
  EXPECT_EQ(failed, nullptr);
  ExpectEveryTable(true);
  GameStateRoot* root = GetGameStateRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->DataVersionStamp, 0x14082801u);
  EXPECT_EQ(root->freePlayWord, 0u);
  EXPECT_FALSE(GetSpareContainer()->IsLoaded());
  EXPECT_FALSE(root->container.IsLoaded());
  // The reset flag plays no part here: on first creation the tables that a later reset leaves
  // alone start at their initial values too.
  for (const ResetCase& c : kResetCases) EXPECT_TRUE(c.atInitial()) << c.name;
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(GameStateRootTest, SecondInitAllocatesNothingAndResets) {
  ASSERT_TRUE(InitGameState());
  const std::vector<const void*> pointers = AllPointers();
  const uint32_t freeAfterFirst = Heap().GetFreeBytes();

  GameStateRoot* root = GetGameStateRoot();
  root->DataVersionStamp = 0x140828F1;  // as a save payload leaves it
  root->freePlayWord = 12;
  for (const ResetCase& c : kResetCases) c.dirty();

  // With everything already built, this call must only reset. Equal free bytes and equal addresses
  // together rule out a table being freed and made again elsewhere.
  ASSERT_TRUE(InitGameState());
  EXPECT_EQ(Heap().GetFreeBytes(), freeAfterFirst);
  EXPECT_EQ(AllPointers(), pointers);
  EXPECT_EQ(GetGameStateRoot(), root);
  EXPECT_EQ(root->DataVersionStamp, 0x14082801u);
  EXPECT_EQ(root->freePlayWord, 0u);
  // Compares with the flag instead of expecting true: the land table byte was set to 9 and must
  // not return to 0, so atInitial gives false, matching its reset of false.
  for (const ResetCase& c : kResetCases) EXPECT_EQ(c.atInitial(), c.reset) << c.name;
}

TEST_F(GameStateRootTest, ResetKeepsTheOfficerMaps) {
  ASSERT_TRUE(InitGameState());
  SetRootOfficerCharacter(5, 900);
  SetRootOfficerPerson(5, 1020);
  ResetGameState();
  EXPECT_EQ(GetRootOfficerCharacter(5), 900);
  EXPECT_EQ(GetRootOfficerPerson(5), 1020);
  SetRootOfficerCharacter(5, -1);
  SetRootOfficerPerson(5, -1);
}

TEST_F(GameStateRootTest, ReleaseFreesEverythingAndInitBuildsAgain) {
  // Taken before anything is built, so a return to this figure means that the tables, singletons
  // and root have all been given back.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  ASSERT_TRUE(InitGameState());
  ReleaseGameState();
  EXPECT_EQ(GetGameStateRoot(), nullptr);
  ExpectEveryTable(false);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  EXPECT_TRUE(Heap().Verify());

  ASSERT_TRUE(InitGameState());
  ExpectEveryTable(true);
  ASSERT_NE(GetGameStateRoot(), nullptr);
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, 0x14082801u);
  for (const ResetCase& c : kResetCases) EXPECT_TRUE(c.atInitial()) << c.name;
  // Releasing twice is harmless.
  ReleaseGameState();
  ReleaseGameState();
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(GameStateRootTest, ReleaseTableFreesOneTableThatInitMakesAgain) {
  ASSERT_TRUE(InitGameState());
  const uint32_t freeWithAll = Heap().GetFreeBytes();
  ReleaseTable(GAME_STATE_TABLE_WEAPON);
  EXPECT_EQ(GetWeaponTable(), nullptr);
  EXPECT_NE(GetAnimalTable(), nullptr);
  EXPECT_GT(Heap().GetFreeBytes(), freeWithAll);
  ReleaseTable(GAME_STATE_TABLE_WEAPON);  // absent: nothing
  // The officer table goes too and comes back with the next InitGameState;
  // ids outside the catalogue do nothing.
  ReleaseTable(GAME_STATE_TABLE_OFFICER);
  ReleaseTable(-1);
  ReleaseTable(GetGameStateCatalogueCount());
  ASSERT_TRUE(InitGameState());
  EXPECT_NE(GetWeaponTable(), nullptr);
  // This also covers the officer table, which has no pointer check here: had it not come back,
  // more bytes would be free than at the start.
  EXPECT_EQ(Heap().GetFreeBytes(), freeWithAll);
}

// ------------------------------------------------------ a heap too small

TEST_F(GameStateRootTest, TooSmallHeapFailsNamingTheFirstTableWithoutRoom) {
  const uint32_t kSizes[] = {4 * 1024, 64 * 1024, 300 * 1024};
  for (uint32_t size : kSizes) {
    SCOPED_TRACE(size);
    // Setting up the heap again forgets whatever was on it, so nothing may still be allocated. The
    // ReleaseGameState at the end of each pass sees to that for the next one.
    ShrinkHeap(size);
    const uint32_t freeBefore = Heap().GetFreeBytes();
    const char* failed = nullptr;
    // A failed init does not undo its work: the tables made before the one without room stay
    // allocated although the root is null, so the caller has to release them.
    ASSERT_FALSE(InitGameState(&failed));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(GetGameStateRoot(), nullptr);
    EXPECT_TRUE(Heap().Verify());

    // Every table before the named one exists (asking for it again takes
    // nothing); the named one still does not fit.
    int32_t named = -1;
    // The walk follows the order of creation and ends at the reported row, passing over rows
    // without ops. Names are compared by content through std::string, since equal text need not
    // share an address.
    for (int32_t id = 0; id < GetGameStateCatalogueCount() && named < 0; ++id) {
      const GameStateTableOps* ops = GetGameStateCatalogueRow(id)->ops;
      if (ops == nullptr) continue;
      if (std::string(ops->name) == failed) {
        named = id;
        const uint32_t freeNow = Heap().GetFreeBytes();
        // A failed allocation must leave the heap as it was, hence the same free count.
        EXPECT_FALSE(ops->allocate());
        EXPECT_EQ(Heap().GetFreeBytes(), freeNow);
        break;
      }
      const uint32_t freeNow = Heap().GetFreeBytes();
      EXPECT_TRUE(ops->allocate()) << ops->name;
      EXPECT_EQ(Heap().GetFreeBytes(), freeNow) << ops->name;
    }
    EXPECT_GE(named, 0) << failed;

    ReleaseGameState();
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
    EXPECT_TRUE(Heap().Verify());
  }
  // The same process starts normally once there is room.
  ShrinkHeap(kArenaBytes);
  EXPECT_TRUE(InitGameState());
}

// ---------------------------------------------------- live and saved state

TEST_F(GameStateRootTest, SaveAndRevertWalkCoversTablesWithSavedState) {
  ASSERT_TRUE(InitGameState());
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 4943);
  AnimalRecord* animal = GetAnimalRecord(GetAnimalTable(), 3);
  Table13Record* record13 = &GetTable13Table()->records[12];
  ASSERT_NE(weapon, nullptr);
  ASSERT_NE(animal, nullptr);

  weapon->state = 0x55;
  animal->state = 0x99;
  record13->state = 0x21;
  SaveCurrentState();
  EXPECT_EQ(weapon->savedState, 0x55u);
  EXPECT_EQ(animal->savedState, 0x99u);
  EXPECT_EQ(record13->savedState, 0x21);

  weapon->state = 1;
  animal->state = 2;
  record13->state = 3;
  // Revert does more than copy states back: the stamp is changed here to show that it returns to
  // the value InitGameState gives it.
  GetGameStateRoot()->DataVersionStamp = 0x140828F1;
  RevertToSavedState();
  EXPECT_EQ(weapon->state, 0x55u);
  EXPECT_EQ(animal->state, 0x99u);
  EXPECT_EQ(record13->state, 0x21);
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, 0x14082801u);
  // The reset gives the live state its initial value but keeps the saved one.
  ResetGameState();
  // After the revert the live state was 0x55; the reset takes it to 0 and leaves savedState at
  // 0x55.
  EXPECT_EQ(weapon->state, 0u);
  EXPECT_EQ(weapon->savedState, 0x55u);
}

TEST_F(GameStateRootTest, SaveAndRevertSkipTablesThatDoNotExist) {
  ASSERT_TRUE(InitGameState());
  ReleaseTable(GAME_STATE_TABLE_WEAPON);
  ReleaseTable(GAME_STATE_TABLE_TABLE13);
  // Both calls must pass over a released table rather than read through its null pointer, and
  // revert must not create it again.
  SaveCurrentState();
  RevertToSavedState();
  EXPECT_EQ(GetWeaponTable(), nullptr);
}

// ------------------------------------------------------------ the catalogue

TEST(GameStateCatalogueTest, RowsAreInCreationOrderAndNamedAsTheirTables) {
  // Uses plain TEST because the catalogue can be read with no heap or game state set up.
  const int32_t count = GetGameStateCatalogueCount();
  ASSERT_EQ(count, static_cast<int32_t>(GAME_STATE_TABLE_SINGLETONS) + GAME_SINGLETON_COUNT);
  int32_t previousRow = 0;
  for (int32_t id = 0; id < count; ++id) {
    const GameStateCatalogueRow* row = GetGameStateCatalogueRow(id);
    ASSERT_NE(row, nullptr);
    // Neighbouring ids may share a row number, but it must not fall as the id rises; id and row
    // are separate numbers.
    EXPECT_GE(row->row, previousRow) << row->name;
    previousRow = row->row;
    if (row->ops != nullptr) {
      EXPECT_STREQ(row->ops->name, row->name);
      EXPECT_NE(row->ops->allocate, nullptr) << row->name;
      EXPECT_NE(row->ops->release, nullptr) << row->name;
    }
  }
  EXPECT_EQ(GetGameStateCatalogueRow(-1), nullptr);
  EXPECT_EQ(GetGameStateCatalogueRow(count), nullptr);
  EXPECT_EQ(GetGameStateCatalogueRow(GAME_STATE_TABLE_TUTORIAL)->row, 36);
}

// ----------------------------------------------------------- the officer maps

struct MapCase {
  const char* name;
  int32_t (*get)(int32_t);
  void (*set)(int32_t, int32_t);
  int32_t last;  // highest id the map takes
};

const MapCase kMaps[] = {
    {"character", GetRootOfficerCharacter, SetRootOfficerCharacter, 2359},
    {"person", GetRootOfficerPerson, SetRootOfficerPerson, 2269},
};

TEST_F(GameStateRootTest, OfficerMapsTakeIdsInRangeOrNone) {
  for (const MapCase& map : kMaps) {
    SCOPED_TRACE(map.name);
    // Gives the second map the same start as the first, since by then the first pass has built the
    // root.
    ReleaseGameState();
    EXPECT_EQ(map.get(0), -1);  // no root
    map.set(0, 1);
    ASSERT_TRUE(InitGameState());
    EXPECT_EQ(map.get(2102), -1);  // none until the load fills it
    map.set(2102, map.last);
    EXPECT_EQ(map.get(2102), map.last);
    // For the character map this is 2360, one above its highest id. Below the range, -1 is
    // accepted as none while -2 is refused, so the value read next is still the last good one.
    map.set(2102, map.last + 1);  // ignored
    map.set(2102, -2);            // ignored
    EXPECT_EQ(map.get(2102), map.last);
    // Officer 2102 is the last one the maps hold, and reading outside them gives -1, the same
    // answer as an empty entry.
    map.set(2103, 0);  // officer outside the map: ignored
    EXPECT_EQ(map.get(2103), -1);
    EXPECT_EQ(map.get(-1), -1);
    map.set(2102, -1);
    EXPECT_EQ(map.get(2102), -1);
  }
}

TEST_F(GameStateRootTest, EntryNameReadsEmptyWithoutBufferOrTerminator) {
  EXPECT_STREQ(GetEntryName(), "");
  ASSERT_TRUE(InitGameState());
  std::memcpy(GetEntryNameBuffer()->text, "abc", 4);
  EXPECT_STREQ(GetEntryName(), "abc");
  // Fills the buffer to its last byte and leaves no terminator. GetEntryName then has to answer
  // with an empty string, since a reader of the raw text would run past the end.
  std::memset(GetEntryNameBuffer()->text, 'x', kEntryNameBytes);
  EXPECT_STREQ(GetEntryName(), "");
  ResetGameState();
  EXPECT_STREQ(GetEntryName(), "");
}

}  // namespace
