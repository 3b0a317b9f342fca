// The battle AI parameter file (parsed from a container image and read
// from the archive) and the simulation's set-up from a small battle: what
// a continued battle takes over from the battle data, and what a missing
// parameter file leaves alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/simulation_setup.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/ai_parameter_file_writer.h"

namespace {

// Builds the one good parameter set that the parse tests and the archive fixture share. It holds
// values the parser has to change as well as values it has to keep: category 5's engage range of
// 250 lies below the floor of 600, and the words of category 9 and the reaction rows of category
// 31 are partly replaced by fixed ones.
datawriters::AiParameterFileWriter SampleParameters() {
  datawriters::AiParameterFileWriter file;
  file.categories[4] = {1, 900, 300, 100};
  file.categories[5] = {2, 250, 40, 20};
  file.categories[9] = {7, 7, 7, 7};
  // Reaction rows are indexed by category times four plus band, so this is category 4, band 3,
  // which is row 19.
  file.reactions[4 * 4 + 3] = {10, 20, 30, 40};
  // All sixteen bytes are nonzero and none is 1, so both the cleared bytes and the two set to 1
  // differ from what the file holds.
  file.reactions[31 * 4 + 2] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  file.extra[0] = 0x55;
  file.extra[1999] = 0xAA;
  return file;
}

TEST(AiParameterParseTest, AGoodFileFillsTheTableAndTheFixedRulesApply) {
  const std::vector<uint8_t> image = SampleParameters().Build();
  UnitCategoryTable table{};
  ASSERT_TRUE(ParseAiParameters(image.data(), static_cast<uint32_t>(image.size()), &table));
  EXPECT_EQ(table.categories[4].words[UNIT_CATEGORY_ENGAGE_RANGE], 900);
  EXPECT_EQ(table.categories[4].words[UNIT_CATEGORY_CLOSE_RANGE], 100);
  EXPECT_EQ(table.reactions[4 * 4 + 3].bytes[3], 40);
  EXPECT_EQ(table.extra[0], 0x55);
  EXPECT_EQ(table.extra[1999], 0xAA);
  // Category 31's reaction rows: all cleared but bytes 4 and 6.
  for (int32_t band = 0; band < 4; ++band) {
    const ReactionRow& row = table.reactions[31 * 4 + band];
    // The conditional applies to the whole "or": bytes 4 and 6 must be 1, the other fourteen 0. In
    // band 2 the file's nines must be gone.
    for (int32_t byte = 0; byte < 16; ++byte) EXPECT_EQ(row.bytes[byte], byte == 4 || byte == 6 ? 1 : 0);
  }
  // Category 9's first two words are fixed, the others kept.
  EXPECT_EQ(table.categories[9].words[0], 9999);
  EXPECT_EQ(table.categories[9].words[1], 2000);
  EXPECT_EQ(table.categories[9].words[2], 7);
  // The engage range read never falls below 600.
  EXPECT_EQ(GetEngageRange(table, 4), 900);
  // Category 5 stores 250 and reads as 600. The indexes 50 and -1 in the next two checks name no
  // category and give the same floor.
  EXPECT_EQ(GetEngageRange(table, 5), 600);
  EXPECT_EQ(GetEngageRange(table, 50), 600);
  EXPECT_EQ(GetEngageRange(table, -1), 600);
}

// Only the edit mode's categories 31..49 take an edited officer's rows.
TEST(AiParameterParseTest, EditSlotsOnlyTakeTheEditCategories) {
  static UnitCategoryTable table;
  // With this fill an untouched 16-bit word reads 0xEEEE and an untouched reaction byte 0xEE, so a
  // stray write shows.
  std::memset(&table, 0xEE, sizeof(table));
  // One category takes 8 bytes of words (four of 16 bits) and 64 bytes of reactions (four bands of
  // 16).
  uint8_t row[8];
  uint8_t reactions[64];
  std::memset(row, 7, sizeof(row));
  std::memset(reactions, 3, sizeof(reactions));
  for (const int32_t i : {30, 50, -1, 1000}) SetEditSlot(i, row, &table, reactions);
  // Category 30 was asked for and must have been refused. 0 and 49 are looked at because a -1, 50
  // or 1000 clamped into the range would have landed there.
  for (const int32_t i : {30, 0, 49}) {
    EXPECT_EQ(table.categories[i].words[0], 0xEEEE) << i;
    EXPECT_EQ(table.reactions[i * 4].bytes[0], 0xEE) << i;
  }
  SetEditSlot(31, row, &table, reactions);
  SetEditSlot(49, row, &table, reactions);
  for (const int32_t i : {31, 49}) {
    // The last word comes from the row's last two bytes, and the reaction checks look at the first
    // byte of band 0 and the last byte of band 3, so a copy that stops short is caught.
    EXPECT_EQ(table.categories[i].words[3], 0x0707) << i;
    EXPECT_EQ(table.reactions[i * 4].bytes[0], 3) << i;
    EXPECT_EQ(table.reactions[i * 4 + 3].bytes[15], 3) << i;
  }
  // Category 31 owns rows 124 to 127. Rows 128 and 123 are its direct neighbours and would show a
  // copy that starts too early or runs too long.
  EXPECT_EQ(table.reactions[32 * 4].bytes[0], 0xEE) << "the next category's rows stay";
  EXPECT_EQ(table.reactions[31 * 4 - 1].bytes[15], 0xEE) << "the category before stays";
}

// The edit mode's load copies the three blocks whole, then quiets every
// edit category (not just category 31) and fixes category 9; a missing
// block leaves the table as it was.
TEST(AiParameterParseTest, EditSlotBlockLoadQuietsEveryEditCategory) {
  static UnitCategoryTable table;
  static uint8_t rows[sizeof table.categories];
  static uint8_t reactions[sizeof table.reactions];
  static uint8_t extra[sizeof table.extra];
  std::memset(rows, 0x21, sizeof rows);
  std::memset(reactions, 0x42, sizeof reactions);
  std::memset(extra, 0x63, sizeof extra);
  std::memset(&table, 0xEE, sizeof table);
  // Each of these two calls lacks a different block. Category 0 must still hold the fill
  // afterwards, so the missing block has to be noticed before the rows, given in both calls, are
  // copied.
  LoadEditSlotBlock(rows, &table, nullptr, extra);
  LoadEditSlotBlock(nullptr, &table, reactions, extra);
  EXPECT_EQ(table.categories[0].words[0], 0xEEEE) << "a missing block loads nothing";

  LoadEditSlotBlock(rows, &table, reactions, extra);
  EXPECT_EQ(table.categories[0].words[0], 0x2121);
  EXPECT_EQ(table.categories[9].words[UNIT_CATEGORY_WORD0], 9999);
  EXPECT_EQ(table.categories[9].words[UNIT_CATEGORY_ENGAGE_RANGE], 2000);
  EXPECT_EQ(table.categories[9].words[UNIT_CATEGORY_HOLD_RANGE], 0x2121);
  EXPECT_EQ(table.extra[0], 0x63);
  EXPECT_EQ(table.extra[sizeof table.extra - 1], 0x63);
  EXPECT_EQ(table.reactions[30 * 4 + 3].bytes[15], 0x42) << "category 30 is no edit category";
  // The first, a middle and the last edit category stand for the range. Their rows were loaded as
  // 0x42 and must now hold the quiet pattern.
  for (const int32_t category : {31, 40, 49}) {
    for (int32_t band = 0; band < kReactionBands; ++band) {
      const ReactionRow& row = table.reactions[category * kReactionBands + band];
      for (int32_t byte = 0; byte < kReactionRowBytes; ++byte) {
        EXPECT_EQ(row.bytes[byte], byte == 4 || byte == 6 ? 1 : 0) << category << " " << band << " " << byte;
      }
    }
  }
}

TEST(AiParameterParseTest, ShortAndLongSubFilesArePaddedAndCut) {
  datawriters::AiParameterFileWriter file = SampleParameters();
  // This is the long case: the surplus of the 3000 bytes must be dropped, not written past the
  // table's extra block.
  file.extra.assign(3000, 0x11);
  datawriters::LinkDataContainerWriter container(0);
  std::vector<uint8_t> categories = file.CategoryBytes();
  // 48 bytes hold rows 0 to 5, so category 5 is the last one read from the file and categories 6
  // to 49 have to come out as zero.
  categories.resize(6 * 8);  // rows 0..5 only
  container.Add(categories).Add(file.ReactionBytes()).Add(file.extra);
  const std::vector<uint8_t> image = container.Build();
  UnitCategoryTable table;
  // The table starts filled with 0xEE instead of zero, so the zeros expected below must have been
  // written by the parser.
  std::memset(&table, 0xEE, sizeof table);
  ASSERT_TRUE(ParseAiParameters(image.data(), static_cast<uint32_t>(image.size()), &table));
  EXPECT_EQ(table.categories[5].words[1], 250);
  EXPECT_EQ(table.categories[6].words[1], 0);
  EXPECT_EQ(table.categories[49].words[3], 0);
  EXPECT_EQ(table.extra[1999], 0x11);
}

TEST(AiParameterParseTest, ABrokenFileIsRefusedAndTheTableKept) {
  const std::vector<uint8_t> good = SampleParameters().Build();
  datawriters::AiParameterFileWriter sample = SampleParameters();
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
  // The header is whole here and still describes the full tables, but the data ends 100 bytes
  // early.
  cases.push_back({"truncated tables", std::vector<uint8_t>(good.begin(), good.end() - 100)});
  cases.push_back({"two sub-files", datawriters::LinkDataContainerWriter(0).Add({1, 2}).Add({3}).Build()});
  cases.push_back({"count past the file", sample.Container().SetCount(0x10000000).Build()});
  cases.push_back({"offset past the file", sample.Container().SetOffset(1, 0x7FFFFFF0).Build()});
  // In 32-bit arithmetic an offset plus 0xFFFFFFFF wraps round to the offset minus one, so a
  // bounds check made on that sum alone would let this entry through.
  cases.push_back({"size past the file", sample.Container().SetSize(2, 0xFFFFFFFF).Build()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitCategoryTable table{};
    // A marker the parser must not touch: a refused image may not leave a half-loaded table. The
    // table is made anew for each case, so one failure does not spill into the next.
    table.categories[3].words[1] = 1234;
    EXPECT_FALSE(ParseAiParameters(c.image.data(), static_cast<uint32_t>(c.image.size()), &table));
    EXPECT_EQ(table.categories[3].words[1], 1234);
  }
  UnitCategoryTable table{};
  EXPECT_FALSE(ParseAiParameters(nullptr, 100, &table));
  EXPECT_FALSE(ParseAiParameters(good.data(), static_cast<uint32_t>(good.size()), nullptr));
}

// Gives each test an archive, battle data and an initialised simulation block. The tests then
// choose the mode through the game mode flags and compare the block before and after the set-up.
class SimulationSetupTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The mode flags are global to the process. Zero stands for a new battle here; tests that want
    // a continued one store 0x20000 themselves.
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
    // Supplies the starting values that later tests expect to find untouched, such as -1 for a
    // spot's stage object.
    InitSimBlock();
  }
  void TearDown() override {
    FreeSimBlock();
    GetGameModeState()->flagsA.store(0);
  }

  bool WriteParameters(bool withFile) {
    datawriters::LinkDataArchiveWriter archive;
    // File 1 goes in either way, so without the parameters the archive is still readable and just
    // the lookup of that one file fails. The file system is started after the archive has been
    // written, and not at all if writing failed.
    if (withFile) archive.AddStored(kAiParameterFileId, SampleParameters().Build());
    archive.AddStored(1, {1, 2, 3, 4});
    return WriteArchive(archive) && InitFileSystem();
  }

  // A small battle: group 3 of army 7 at a point, group 4 without an army,
  // group 5 and 6 with flag bits that keep their AI records, base 2
  // prepared on route node 17 and base 3 not prepared.
  void FillBattle() {
    BattleGroupRecord& group = data_->groups[3];
    group.army = 7;
    // These two bits do not stop the group from being taken over, unlike 0x1 and 0x4 on groups 5
    // and 6, and they must turn up unchanged in the AI record's work byte.
    group.flags = 0x2 | 0x8;
    group.position[0] = 1500.0f;
    group.position[2] = 2500.0f;
    group.position[3] = 1.0f;
    // Gets a position but no army, so the 900 must not reach the AI record.
    data_->groups[4].position[0] = 900.0f;
    for (int32_t g : {5, 6}) {
      data_->groups[g].army = 8;
      data_->groups[g].position[0] = 800.0f;
    }
    data_->groups[5].flags = 0x1;
    data_->groups[6].flags = 0x4;
    data_->bases[2].baseFlags = 0x2;
    data_->bases[2].routeNode = 17;
    data_->bases[3].baseFlags = 0x1;
    data_->bases[3].routeNode = 18;
  }

  ScopedBattleData data_;
  BattleSimBlock* block_ = nullptr;
};

TEST_F(SimulationSetupTest, AContinuedBattleTakesItsGroupsAndBasesFromTheBattleData) {
  ASSERT_TRUE(WriteParameters(true));
  FillBattle();
  GetGameModeState()->flagsA.store(0x20000);
  // The tick is expected as the time of the unit table's entries, and the policy of 2 must give
  // way to the reset value of 10.
  block_->tick = 321;
  block_->armies[7].policy = 2;
  ASSERT_TRUE(SetupSimulation(block_));

  EXPECT_EQ(block_->categories.categories[4].words[1], 900);
  EXPECT_EQ(block_->armies[7].policy, 10);  // reset
  const GroupAiRecord& taken = block_->groups[3];
  EXPECT_EQ(taken.position.x, 1500.0f);
  EXPECT_EQ(taken.position.z, 2500.0f);
  EXPECT_EQ(taken.position.w, 1.0f);
  EXPECT_EQ(taken.workByte, 0x2 | 0x8);
  EXPECT_EQ(taken.army, &block_->armies[7]);
  // Each of the three is passed over for its own reason: no army, flag 0x1, flag 0x4. Had one been
  // taken, x would read 900 or 800.
  for (int32_t g : {4, 5, 6}) {
    SCOPED_TRACE(g);
    EXPECT_EQ(block_->groups[g].position.x, 0.0f);
    EXPECT_EQ(block_->groups[g].army, nullptr);
  }
  EXPECT_EQ(block_->unitTable[0].time, 321u);
  EXPECT_EQ(block_->unitTable[149].time, 321u);
  EXPECT_EQ(block_->bases[2].node, 17);
  EXPECT_EQ(block_->bases[3].node, 0);
}

TEST_F(SimulationSetupTest, ANewBattleOnlyLoadsTheParameters) {
  ASSERT_TRUE(WriteParameters(true));
  FillBattle();
  // A nonzero tick, so that a time of 0 afterwards proves the unit table was not stamped.
  block_->tick = 5;
  ASSERT_TRUE(SetupSimulation(block_));
  EXPECT_EQ(block_->categories.categories[9].words[1], 2000);
  EXPECT_EQ(block_->groups[3].army, nullptr);
  EXPECT_EQ(block_->unitTable[0].time, 0u);
  EXPECT_EQ(block_->bases[2].node, 0);
}

TEST_F(SimulationSetupTest, AMissingParameterFileLeavesTheBlockAsItWas) {
  ASSERT_TRUE(WriteParameters(false));
  FillBattle();
  block_->armies[7].policy = 2;
  block_->categories.categories[4].words[1] = 77;
  // Both modes must fail alike. The policy of 2 survives even for a continued battle, so the
  // parameters have to load before anything in the block is reset.
  for (uint32_t flags : {0x20000u, 0u}) {
    SCOPED_TRACE(flags);
    GetGameModeState()->flagsA.store(flags);
    EXPECT_FALSE(SetupSimulation(block_));
    EXPECT_EQ(block_->armies[7].policy, 2);
    EXPECT_EQ(block_->groups[3].army, nullptr);
    EXPECT_EQ(block_->bases[2].node, 0);
    EXPECT_EQ(block_->categories.categories[4].words[1], 77);
  }
  EXPECT_FALSE(SetupSimulation(nullptr));
}

// The stage set of the spawn-spot tests: slot 3 a type-12 object on grid
// cell (2, 5), slot 4 an object of another type, slot 9 a type-12 object
// off the grid, slot 63 the last type-12 object; the other slots empty.
bool StageObjectOfSlot(int32_t slot, StageObjectSummary* out) {
  switch (slot) {
    // A grid cell is 1000 units wide: x 2500 gives column 2 and z 5500 gives row 5.
    case 3: *out = {12, {2500.0f, 40.0f, 5500.0f}, 300.0f}; return true;
    case 4: *out = {11, {7000.0f, 0.0f, 7000.0f}, 100.0f}; return true;
    // Ten units off the edge: dividing by 1000 and truncating would give column 0, so the negative
    // value has to be recognised before it is turned into a cell.
    case 9: *out = {12, {-10.0f, 0.0f, 500.0f}, 50.0f}; return true;
    // The last column: 127999 / 1000 gives 127, in row 0.
    case 63: *out = {12, {127999.0f, 0.0f, 0.0f}, 25.0f}; return true;
    default: return false;
  }
}

class StageObjectRegistrationTest : public SimulationSetupTest {
 protected:
  void SetUp() override {
    SimulationSetupTest::SetUp();
    services_->stageObjectInSlot = StageObjectOfSlot;
    // The grid is stored row by row, so the cell is z times the side plus x. Its two nodes differ
    // to show which one is taken as the spot's area: 41, the second.
    data_->grid[5 * kBattleGridSide + 2].routeNodes[0] = 40;
    data_->grid[5 * kBattleGridSide + 2].routeNodes[1] = 41;
    data_->grid[127].routeNodes[1] = 77;
  }
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
};

TEST_F(StageObjectRegistrationTest, ANewBattleFillsASpotForEachSpawnObjectInSlotOrder) {
  ASSERT_TRUE(WriteParameters(true));
  block_->tick = 90;
  ASSERT_TRUE(SetupSimulation(block_));
  const SpawnSpot& first = block_->spawnSpots[0];
  EXPECT_EQ(first.stageObject, 3);
  EXPECT_EQ(first.position.x, 2500.0f);
  EXPECT_EQ(first.position.y, 40.0f);
  EXPECT_EQ(first.position.z, 5500.0f);
  EXPECT_EQ(first.position.w, 1.0f);
  EXPECT_EQ(first.area, 41) << "the cell's ground node";
  EXPECT_EQ(first.workFloat, 300.0f);
  EXPECT_EQ(first.workWord, 90);
  EXPECT_EQ(first.firstRequestValue, -1) << "the set-up's values stay";
  // Slot 4 holds another type and leaves no gap, so slot 9 moves up to spot 1.
  EXPECT_EQ(block_->spawnSpots[1].stageObject, 9);
  EXPECT_EQ(block_->spawnSpots[1].area, kBattleNoRouteNode) << "off the grid";
  EXPECT_EQ(block_->spawnSpots[2].stageObject, 63);
  EXPECT_EQ(block_->spawnSpots[2].area, 77);
  EXPECT_EQ(block_->spawnSpots[3].stageObject, -1);
  EXPECT_EQ(block_->spawnSpots[3].area, kBattleNoRouteNode);
}

TEST_F(StageObjectRegistrationTest, NoSpotIsFilledForAContinuedBattleOrWithoutTheParameters) {
  struct Case {
    const char* name;
    bool parameters;
    uint32_t flags;
  };
  const Case cases[] = {{"continued battle", true, 0x20000u}, {"no parameter file", false, 0u}};
  // Both cases use the same block, so a spot filled by the first would fail the second as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteParameters(c.parameters));
    GetGameModeState()->flagsA.store(c.flags);
    EXPECT_EQ(SetupSimulation(block_), c.parameters);
    EXPECT_EQ(block_->spawnSpots[0].stageObject, -1);
    EXPECT_EQ(block_->spawnSpots[0].area, kBattleNoRouteNode);
  }
}

TEST_F(StageObjectRegistrationTest, WithoutBattleDataTheSpotsHaveNoArea) {
  // The area is looked up in the installed battle data. Without it the three objects are still
  // registered and counted, but each gets the value for no route node.
  SetBattleDataBlock(nullptr);
  EXPECT_EQ(RegisterStageObjects(block_), 3);
  SetBattleDataBlock(data_.get());
  EXPECT_EQ(block_->spawnSpots[0].stageObject, 3);
  EXPECT_EQ(block_->spawnSpots[0].area, kBattleNoRouteNode);
  EXPECT_EQ(RegisterStageObjects(nullptr), 0);
}

}  // namespace
