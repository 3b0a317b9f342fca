// The battle tables' sub-file readers on bytes made by the battle files
// writer: the clamps and conversions of each table, the deployment
// record's kinds, the stage object table's missing entries, and a table of
// truncated, oversized and misplaced sub-files that every reader refuses.

#include "game/battle/script/battle_table_readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/battle/script/battle_parameter_tables.h"
#include "game/data/archive/linkdata_container.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// SetUp constructs the battle block anew for each test, and files_ starts from the writer's
// defaults. A test changes the fields it cares about and only then asks the writer for sub-files,
// because the returned bytes do not follow later changes.
class TableReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { ConstructBattleData(block_.get()); }
  std::unique_ptr<BattleDataBlock> block_ = std::make_unique<BattleDataBlock>();
  datawriters::BattleFilesWriter files_;
};

// Out-of-range values are pulled to the nearest bound instead of failing the read. Levels end up
// in 1..30, the small values in -8..8, officers in 0..2359 and modifiers in -30..30. The values 3
// and 17 lie inside and must pass unchanged.
TEST_F(TableReadersTest, GroupTypesAndModifiersAreClampedIntoTheirRanges) {
  datawriters::BattleGroupTypeSpec& type = files_.groupTypes[5];
  // This assigns the whole spec, arrays included, so the small values and officers have to be set
  // after it or they would be reset.
  type = {.level = 99, .valueA = -4, .flagA = 7, .flagB = 0, .valueB = 201, .valueC = 20001, .valueD = -1};
  type.small[0] = -9;
  type.small[59] = 9;
  type.small[30] = 3;
  type.officers[0] = 2360;
  type.officers[28] = -5;
  files_.groupTypes[6].level = 0;
  files_.modifiers[2][0] = -31;
  files_.modifiers[2][11] = 31;
  files_.modifiers[2][5] = 17;
  const auto subFiles = files_.CommonTableSubFiles();

  GroupTypeRow rows[kGroupTypeRows];
  ASSERT_TRUE(ReadGroupTypeTable(subFiles[0].data(), uint32_t(subFiles[0].size()), rows));
  const int32_t* w = rows[5].words;
  EXPECT_EQ(w[kGroupTypeLevel], 30);
  EXPECT_EQ(w[kGroupTypeValueA], 0);
  // The two flag fields are folded into one word: a nonzero flagA gives bit 0x1, whatever its
  // value, and flagB gives 0x100. Here 7 becomes 0x1 and the zero flagB adds nothing.
  EXPECT_EQ(w[kGroupTypeFlags], 0x1);
  EXPECT_EQ(w[kGroupTypeValueB], 200);
  EXPECT_EQ(w[kGroupTypeValueC], 20000);
  EXPECT_EQ(w[kGroupTypeValueD], 0);
  EXPECT_EQ(w[kGroupTypeFirstSmall], -8);
  EXPECT_EQ(w[kGroupTypeFirstSmall + 30], 3);
  EXPECT_EQ(w[kGroupTypeFirstSmall + 59], 8);
  EXPECT_EQ(w[kGroupTypeSeparator], -1);
  EXPECT_EQ(w[kGroupTypeFirstOfficer], 2359);
  EXPECT_EQ(w[kGroupTypeFirstOfficer + 28], 0);
  EXPECT_EQ(rows[6].words[kGroupTypeLevel], 1);
  // A negative flag counts as set too. The sub-files have to be built again, since the earlier
  // bytes were made before this change.
  files_.groupTypes[1].flagB = -3;
  const auto again = files_.CommonTableSubFiles();
  ASSERT_TRUE(ReadGroupTypeTable(again[0].data(), uint32_t(again[0].size()), rows));
  EXPECT_EQ(rows[1].words[kGroupTypeFlags], 0x100);

  int32_t modifiers[kModifierRows][kModifierValues];
  ASSERT_TRUE(ReadModifierTable(subFiles[3].data(), uint32_t(subFiles[3].size()), modifiers));
  EXPECT_EQ(modifiers[2][0], -30);
  EXPECT_EQ(modifiers[2][5], 17);
  EXPECT_EQ(modifiers[2][11], 30);
}

TEST_F(TableReadersTest, PalettesPointSetsAndMusicLandWhereTheyBelong) {
  files_.palettes[1].fill(0x21);
  files_.shortPalette.fill(0x44);
  files_.pointLead = 77;
  files_.points[3][2] = {.x = 12, .z = 34, .id = 5, .group = 6, .flag = 1};
  // These are the stored forms of a point with no id or group. The reader turns id -1 into 250 and
  // group 0xFF into 20, while the flag keeps its 255.
  files_.points[4][0] = {.x = 0, .z = 0, .id = -1, .group = 0xFF, .flag = 0xFF};
  files_.music[23] = 1005;
  const auto subFiles = files_.CommonTableSubFiles();

  ASSERT_TRUE(ReadMapPalettes(subFiles[4].data(), uint32_t(subFiles[4].size()), &block_->map));
  EXPECT_EQ(block_->map.palettes[0][0], 0);
  EXPECT_EQ(block_->map.palettes[1][255], 0x21);
  EXPECT_EQ(block_->map.shortPalette[127], 0x44);

  BattlePointSets sets{};
  ASSERT_TRUE(ReadPointSets(subFiles[5].data(), uint32_t(subFiles[5].size()), &sets));
  EXPECT_EQ(sets.lead, 77);
  const BattlePoint& point = sets.points[3][2];
  // Coordinates are stored in hundreds of world units, so 12 and 34 become 1200 and 3400. The
  // fourth component is filled with 1, although the file has no such field.
  EXPECT_FLOAT_EQ(point.position[0], 1200.0f);
  EXPECT_FLOAT_EQ(point.position[2], 3400.0f);
  EXPECT_FLOAT_EQ(point.position[3], 1.0f);
  EXPECT_EQ(point.id, 5);
  EXPECT_EQ(point.group, 6);
  EXPECT_EQ(point.flag, 1);
  const BattlePoint& none = sets.points[4][0];
  EXPECT_EQ(none.id, 250);
  EXPECT_EQ(none.group, 20);
  EXPECT_EQ(none.flag, 255);
  // The area is the route node of the cell under the point, once the grid
  // is there; a point at (0, 0) has none.
  block_->grid[34 / 10 * 128 + 12 / 10].routeNodes[1] = 17;
  // The cell under (0, 0) gets a node as well. If the origin were treated like any other point,
  // its area would be 9; the expected 128 is one past the last route node.
  block_->grid[0].routeNodes[1] = 9;
  // The cell index takes ten stored units to a cell and 128 cells to a row: 34 / 10 = 3 and 12 /
  // 10 = 1 give 3 * 128 + 1 = 385. The areas are assigned in a step of their own because the grid
  // has to be filled first.
  AssignPointAreas(*block_, &sets);
  EXPECT_EQ(sets.points[3][2].area, 17);
  EXPECT_EQ(sets.points[4][0].area, 128);

  int32_t tracks[kMusicTracks];
  ASSERT_TRUE(ReadMusicTracks(subFiles[6].data(), uint32_t(subFiles[6].size()), tracks));
  EXPECT_EQ(tracks[23], 1005);
  // A track that the writer was not given reads as -1, so a missing track can be told from track
  // number 0.
  EXPECT_EQ(tracks[0], -1);
}

TEST_F(TableReadersTest, DeploymentRecordsConvertPlacedKindsOnlyAndGetTheirStateWords) {
  struct Case {
    const char* name;
    int32_t kind, x, z, direction;
    int32_t wantX, wantZ, wantDirection;
  };
  // A direction is stored in steps of 45 degrees and folded past 180, so 5 gives 225 and then
  // -135, while 4 stays at 180. Positions are multiplied by 100 and clamped to 0..127999: 1280
  // would be 128000, one too many. The largest int32 would overflow in either product, so the
  // limit has to take effect before a 32-bit multiplication.
  const Case cases[] = {
      {"kind 0 converts", 0, 12, 34, 2, 1200, 3400, 90},
      {"kind 1 folds 225 to -135", 1, 5, 6, 5, 500, 600, -135},
      {"360 folds to 0", 1, 5, 6, 8, 500, 600, 0},
      {"180 stays", 0, 0, 0, 4, 0, 0, 180},
      {"clamped into the world", 0, 1280, -3, -2, 127999, 0, 0},
      {"huge values do not overflow", 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 127999, 127999, 0},
      {"kind 2 keeps its words", 2, 12, 34, 2, 12, 34, 2},
      {"kind -1 keeps its words", -1, 7, 8, 9, 7, 8, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A writer for each case keeps one case's words out of the next. The block is shared by the
    // cases, which is why it is constructed again below before the read.
    datawriters::BattleFilesWriter files;
    auto& words = files.deployment[9].words;
    words[0] = 1;
    words[1] = 3;
    words[kOrderWordKind] = c.kind;
    words[kOrderWordX] = c.x;
    words[kOrderWordZ] = c.z;
    words[kOrderWordDirection] = c.direction;
    words[23] = 4242;
    const Bytes records = files.BattleContainerSubFiles()[1];
    ConstructBattleData(block_.get());
    ASSERT_TRUE(ReadDeploymentRecords(records.data(), uint32_t(records.size()), &block_->sideOrder));
    BattleOrderEntry& entry = block_->sideOrder.orders[9];
    EXPECT_EQ(entry.side, 1);
    EXPECT_EQ(entry.level, 3);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordX), c.wantX);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordZ), c.wantZ);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordDirection), c.wantDirection);
    EXPECT_EQ(*OrderEntryWordAt(&entry, 23), 4242);
    // These three words come out the same for every kind in the table, including the kinds whose
    // position words are left unconverted.
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordState), 2);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordBehaviourKind), 0);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordIndex), -1);
    // The neighbouring record was left at the writer's default and must stay without a side, which
    // would show a record read at the wrong stride.
    EXPECT_EQ(block_->sideOrder.orders[10].side, -1);
  }
  // The accessor answers an index outside the entry with null instead of an address in a
  // neighbouring entry, so a caller with a computed index has to test the result.
  EXPECT_EQ(OrderEntryWordAt(&block_->sideOrder.orders[0], 30), nullptr);
  EXPECT_EQ(OrderEntryWordAt(&block_->sideOrder.orders[0], -1), nullptr);
}

// The garrison reset touches words 4..8 only, and only of an entry whose
// fifth word is not -1; the deployment records' reader leaves the base
// set-up entries alone.
TEST_F(TableReadersTest, GarrisonResetClearsFiveWordsOfEntriesNotAlreadyCleared) {
  const Bytes records = files_.BattleContainerSubFiles()[1];
  ConstructBattleData(block_.get());
  BattleBaseSetupEntry& used = block_->sideOrder.baseSetup[3];
  // Each word holds 10 plus its index, so a changed word can be told by its value: word 4 starts
  // as 14, word 9 as 19.
  for (int32_t w = 0; w < kBaseSetupWords; ++w) used.words[w] = 10 + w;
  // Entry 4 already looks cleared by its fifth word but carries a 7 in the next one. The 7
  // survives only if the reset skips the entry rather than writing -1 again.
  block_->sideOrder.baseSetup[4].words[4] = -1;
  block_->sideOrder.baseSetup[4].words[5] = 7;
  ASSERT_TRUE(ReadDeploymentRecords(records.data(), uint32_t(records.size()), &block_->sideOrder));
  EXPECT_EQ(used.words[4], 14);
  ResetBaseGarrisonEntries(&block_->sideOrder);
  // Words 3 and 9 border the cleared range 4..8. They keep 13 and 19, which fixes both ends of the
  // loop.
  EXPECT_EQ(used.words[3], 13);
  EXPECT_EQ(used.words[4], -1);
  EXPECT_EQ(used.words[8], -1);
  EXPECT_EQ(used.words[9], 19);
  EXPECT_EQ(block_->sideOrder.baseSetup[4].words[4], -1);
  EXPECT_EQ(block_->sideOrder.baseSetup[4].words[5], 7);
}

TEST_F(TableReadersTest, BaseRowsPathsAndRouteListsFillTheBasesAndNodes) {
  // A neighbour of 20 means none, since bases run from 0 to 19, and a stored 255 is turned into
  // the same 20. The position is an unsigned word times 100 without the deployment records' clamp,
  // so 65535 gives 6553500.
  files_.baseRows[2] = {.kind = 1, .flag = 1, .x = 300, .z = 65535, .neighbours = {3, 19, 20, 255, 20, 20, 20, 20},
                        .value = 9, .direction = 7};
  // A value of 255 and a direction of 8 both mean that the row gives none, and the base keeps what
  // it had. The block is given 33 and 12 below so that an overwrite would show.
  files_.baseRows[4].value = 255;
  files_.baseRows[4].direction = 8;
  files_.basePaths[2] = {.value = -2, .count = 2, .points = {}};
  files_.basePaths[2].points[0] = {10, 20};
  files_.basePaths[2].points[1] = {30, 40};
  files_.basePaths[2].points[2] = {50, 60};  // beyond the count
  // A path holds ten points at most, so this count must be read back as 10 and never used as
  // stored.
  files_.basePaths[5].count = 99;
  files_.baseRoutes[0].base = 2;
  files_.baseRoutes[0].nodes[0] = 5;
  files_.baseRoutes[0].nodes[1] = 128;  // not a node
  // The unusable node in between is dropped and the list closes up: 5 and 127 end as entries 0 and
  // 1 with a count of 2, although 127 was stored in the last of the 24 places.
  files_.baseRoutes[0].nodes[23] = 127;
  files_.baseRoutes[1].base = 20;  // not a base
  files_.baseRoutes[1].nodes[0] = 6;
  const auto base = files_.BaseTableSubFiles();
  const auto map = files_.MapContainerSubFiles();
  block_->bases[4].rowValue = 33;
  block_->bases[4].direction = 12.0f;

  ASSERT_TRUE(ReadBaseRows(base[0].data(), uint32_t(base[0].size()), block_.get()));
  const BattleBaseRecord& b = block_->bases[2];
  EXPECT_EQ(b.kind, 1);
  EXPECT_EQ(b.baseFlags & 0x400u, 0x400u);
  EXPECT_FLOAT_EQ(b.position[0], 30000.0f);
  EXPECT_FLOAT_EQ(b.position[2], 6553500.0f);
  EXPECT_EQ(b.neighbours[0], 3);
  EXPECT_EQ(b.neighbours[1], 19);
  EXPECT_EQ(b.neighbours[3], 20);
  EXPECT_EQ(b.rowValue, 9);
  // Direction 7 gives 225 here, not the 315 that the deployment records' 45-degree steps would
  // make of it, so the two conversions cannot be shared.
  EXPECT_FLOAT_EQ(b.direction, 225.0f);
  EXPECT_EQ(block_->bases[4].rowValue, 33);  // 255 keeps the value
  EXPECT_FLOAT_EQ(block_->bases[4].direction, 12.0f);
  EXPECT_EQ(block_->bases[0].baseFlags & 0x400u, 0u);

  ASSERT_TRUE(ReadBasePaths(base[1].data(), uint32_t(base[1].size()), block_.get(), false));
  const BattleBasePath& path = block_->bases[2].path;
  EXPECT_EQ(path.value, -2);
  EXPECT_EQ(path.count, 2);
  EXPECT_FLOAT_EQ(path.points[1][0], 3000.0f);
  EXPECT_FLOAT_EQ(path.points[1][2], 4000.0f);
  // The third point is in the file, but the count is 2, so it reads as -1 instead of 5000 and
  // 6000. Code that walks the points can't mistake it for a place.
  EXPECT_FLOAT_EQ(path.points[2][0], -1.0f);
  EXPECT_FLOAT_EQ(path.points[2][2], -1.0f);
  EXPECT_EQ(block_->bases[5].path.count, 10);
  // With the last argument true the same bytes are accepted but the paths come out empty. It runs
  // after the normal read, so the count of 2 and the points already stored have to be wiped.
  ASSERT_TRUE(ReadBasePaths(base[1].data(), uint32_t(base[1].size()), block_.get(), true));
  EXPECT_EQ(block_->bases[2].path.count, 0);
  EXPECT_FLOAT_EQ(block_->bases[2].path.points[0][0], -1.0f);

  ASSERT_TRUE(ReadBaseRouteLists(map[4].data(), uint32_t(map[4].size()), block_.get()));
  // `b` refers to base 2 inside the block, so it shows this later read too. The read fills both
  // directions: the base lists its nodes and each listed node names its base. Node 6 was listed
  // under base 20 and so keeps 20, meaning no base.
  EXPECT_EQ(b.routeNodeCount, 2);
  EXPECT_EQ(b.routeNodes[0], 5);
  EXPECT_EQ(b.routeNodes[1], 127);
  EXPECT_EQ(block_->routeNodes[5].base, 2);
  EXPECT_EQ(block_->routeNodes[127].base, 2);
  EXPECT_EQ(block_->routeNodes[6].base, 20);
}

TEST_F(TableReadersTest, AShortStageObjectTableReadsItsMissingEntriesAsEmpty) {
  // The file ends after entry 149, while the table holds 200. The last stored entry gets the
  // values to check, so an end found one entry too early would lose them.
  files_.stageObjects.resize(150);
  files_.stageObjects[149].object = 7;
  files_.stageObjects[149].eventBit = 3;
  files_.stageObjects[149].on = 1;
  files_.stageObjects[149].links[0] = 4;
  files_.stageObjects[149].links[1] = 6;
  files_.stageObjects[149].links[2] = 0;
  files_.stageObjects[149].links[3] = 1;
  const Bytes entries = files_.StageObjectEntries();
  auto table = std::make_unique<StageObjectTable>();
  // The table is filled with 0x11 bytes first, so a field the reader fails to write shows up as
  // garbage instead of passing as empty.
  std::memset(table.get(), 0x11, sizeof *table);
  ASSERT_TRUE(ReadStageObjectTable(entries.data(), uint32_t(entries.size()), table.get()));
  EXPECT_EQ(table->entries[0][149].object, 7);
  EXPECT_EQ(table->entries[0][149].eventBit, 3);
  // The four stored link bytes are two node numbers followed by two states, so 4, 6, 0, 1 becomes
  // nodes 4 and 6 with states 0 and 1.
  const StageObjectLink& change = table->entries[0][149].links[0];
  EXPECT_EQ(change.nodeA, 4);
  EXPECT_EQ(change.nodeB, 6);
  EXPECT_EQ(change.states[0], 0);
  EXPECT_EQ(change.states[1], 1);
  for (int32_t e = 150; e < kStageObjectEntries; ++e) {
    const StageObjectTableEntry& entry = table->entries[0][e];
    ASSERT_EQ(entry.object, kNoStageObject);
    ASSERT_EQ(entry.eventBit, kNoEventBit);
    for (const StageObjectLink& link : entry.links) {
      ASSERT_EQ(link.nodeA, kNoLinkNode);
      ASSERT_EQ(link.nodeB, 255);
      ASSERT_EQ(link.states[0], 255);
      ASSERT_EQ(link.states[1], 255);
    }
  }
  // A whole-table read also clears the pending bits and the groups it has no bytes for.
  // ReadStageObjectGroup, tested next, must leave both alone.
  for (uint64_t word : table->pending) EXPECT_EQ(word, 0u);
  EXPECT_EQ(table->entries[2][0].object, kNoStageObject);
}

TEST_F(TableReadersTest, AStageObjectGroupReadKeepsTheOtherGroupsAndThePendingBits) {
  files_.stageObjects.resize(2);
  files_.stageObjects[1].object = 9;
  const Bytes entries = files_.StageObjectEntries();
  auto table = std::make_unique<StageObjectTable>();
  ClearStageObjectTable(table.get());
  // Entry 5 is set in groups 0 and 1, but only group 1 is read. The file has two entries, so group
  // 1's entry 5 becomes empty while group 0's keeps its 4.
  table->entries[0][5].object = 4;
  table->entries[1][5].object = 4;
  table->pending[0] = 1;
  ASSERT_TRUE(ReadStageObjectGroup(entries.data(), uint32_t(entries.size()), table.get(), 1));
  EXPECT_EQ(table->entries[1][1].object, 9);
  EXPECT_EQ(table->entries[1][5].object, kNoStageObject);
  EXPECT_EQ(table->entries[0][5].object, 4);
  EXPECT_EQ(table->pending[0], 1u);

  // One copy lacks the last byte of its final entry and the other holds one entry more than a
  // group has room for. Both fail on size alone, before the group number matters.
  const Bytes ragged(entries.begin(), entries.end() - 1);
  const Bytes oversized(kStageObjectTableEntryBytes * (kStageObjectEntries + 1), 0);
  struct Refused {
    const Bytes* bytes;
    int32_t group;
  };
  for (const Refused& r : {Refused{&entries, -1}, Refused{&entries, kStageObjectGroups}, Refused{&ragged, 2},
                           Refused{&oversized, 2}}) {
    EXPECT_FALSE(ReadStageObjectGroup(r.bytes->data(), uint32_t(r.bytes->size()), table.get(), r.group)) << r.group;
  }
  // Group 2 was the target of the refused sizes and is still empty.
  EXPECT_EQ(table->entries[2][1].object, kNoStageObject);
}

// Every reader refuses a sub-file that is truncated, oversized or points
// outside itself, and never reads past the bytes it was given (the copies
// handed to it are exactly that long, so the sanitizer sees any overread).
TEST_F(TableReadersTest, TruncatedOversizedAndMisplacedSubFilesAreRefused) {
  const auto common = files_.CommonTableSubFiles();
  const auto battle = files_.BattleContainerSubFiles();
  const auto map = files_.MapContainerSubFiles();
  const auto base = files_.BaseTableSubFiles();
  BattleDataBlock* block = block_.get();
  auto tables = std::make_unique<StageObjectTable>();
  GroupTypeRow rows[kGroupTypeRows];
  int32_t modifiers[kModifierRows][kModifierValues];
  BattlePointSets sets{};
  int32_t tracks[kMusicTracks];
  using Reader = std::function<bool(const uint8_t*, uint32_t)>;
  // The readers have different signatures, so each is wrapped in a lambda that takes only the
  // bytes and their length. The captured targets are shared and reused, which is fine because just
  // the accept or refuse result is checked.
  struct Case {
    const char* name;
    Bytes valid;
    Reader read;
    bool exactSize;  // tables behind an offset table may carry more bytes
  };
  const Case cases[] = {
      {"group types", common[0], [&](const uint8_t* d, uint32_t s) { return ReadGroupTypeTable(d, s, rows); }, false},
      {"modifiers", common[3], [&](const uint8_t* d, uint32_t s) { return ReadModifierTable(d, s, modifiers); }, false},
      {"palettes", common[4], [&](const uint8_t* d, uint32_t s) { return ReadMapPalettes(d, s, &block->map); }, false},
      {"point sets", common[5], [&](const uint8_t* d, uint32_t s) { return ReadPointSets(d, s, &sets); }, true},
      {"music", common[6], [&](const uint8_t* d, uint32_t s) { return ReadMusicTracks(d, s, tracks); }, true},
      {"side rows", battle[0], [&](const uint8_t* d, uint32_t s) { return ReadSideRows(d, s, &block->sideOrder); }, true},
      {"deployment", battle[1],
       [&](const uint8_t* d, uint32_t s) { return ReadDeploymentRecords(d, s, &block->sideOrder); }, true},
      {"slot records", battle[2],
       [&](const uint8_t* d, uint32_t s) { return ReadDeploymentSlotRecords(d, s, &block->deployment); }, true},
      {"pair records", battle[3],
       [&](const uint8_t* d, uint32_t s) { return ReadDeploymentPairRecords(d, s, &block->deployment); }, true},
      {"deployment block", battle[4],
       [&](const uint8_t* d, uint32_t s) { return ReadDeploymentBlock(d, s, &block->deployment); }, true},
      {"extra deployment", battle[7],
       [&](const uint8_t* d, uint32_t s) { return ReadExtraDeployment(d, s, &block->deployment); }, true},
      {"grid", map[2], [&](const uint8_t* d, uint32_t s) { return ReadGridCells(d, s, block); }, true},
      {"base routes", map[4], [&](const uint8_t* d, uint32_t s) { return ReadBaseRouteLists(d, s, block); }, true},
      {"base rows", base[0], [&](const uint8_t* d, uint32_t s) { return ReadBaseRows(d, s, block); }, true},
      {"base paths", base[1], [&](const uint8_t* d, uint32_t s) { return ReadBasePaths(d, s, block, false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> copy = c.valid;
    EXPECT_TRUE(c.read(copy.data(), uint32_t(copy.size())));
    EXPECT_FALSE(c.read(nullptr, 0));
    std::vector<uint8_t> truncated(c.valid.begin(), c.valid.end() - 1);
    EXPECT_FALSE(c.read(truncated.data(), uint32_t(truncated.size())));
    // The vector has one byte so that data() is not null. The reader then has to refuse the zero
    // length itself, not merely a null pointer.
    std::vector<uint8_t> empty(1);
    EXPECT_FALSE(c.read(empty.data(), 0));
    std::vector<uint8_t> oversized = c.valid;
    oversized.push_back(0);
    // A reader of a fixed layout refuses one extra byte. The readers that follow an offset table
    // accept it, because they check where each row lies and not the total size.
    EXPECT_EQ(c.read(oversized.data(), uint32_t(oversized.size())), !c.exactSize);
    if (!c.exactSize) {
      // The last row's offset pointing one byte too far, and far outside.
      for (uint32_t offset : {uint32_t(c.valid.size()) - 3u, 0x7FFFFFF0u, 0xFFFFFFFFu, 0u}) {
        std::vector<uint8_t> moved = c.valid;
        const uint32_t rowsInTable = c.name == std::string("group types") ? 39u : (c.name == std::string("modifiers") ? 8u : 4u);
        // An offset table row is 8 bytes with the offset in its second word. The last of 39 group
        // types thus has its offset at 8 * 38 + 4 = 308. An offset of 0 would place the row inside
        // the offset table itself.
        datawriters::PutLe(&moved, 8u * (rowsInTable - 1) + 4u, offset, 4);
        EXPECT_FALSE(c.read(moved.data(), uint32_t(moved.size()))) << offset;
      }
    }
  }
  // The stage object table: whole entries only, at most 200.
  const Bytes entries = files_.StageObjectEntries();
  // A length of 0 is valid here, unlike for the readers above: it is a table with all its entries
  // missing. The pointer must still be real, as the last check shows.
  EXPECT_TRUE(ReadStageObjectTable(entries.data(), 0, tables.get()));
  EXPECT_FALSE(ReadStageObjectTable(entries.data(), 43, tables.get()));
  std::vector<uint8_t> over(entries);
  // An entry is 44 bytes and the writer's default table is already full, so one more whole entry
  // passes the size multiple but exceeds the limit.
  over.resize(over.size() + 44);
  EXPECT_FALSE(ReadStageObjectTable(over.data(), uint32_t(over.size()), tables.get()));
  EXPECT_FALSE(ReadStageObjectTable(nullptr, 0, tables.get()));
}

TEST(BattleParameterTablesTest, ARefusedSubFileLeavesTheTablesAsTheyWere) {
  datawriters::BattleFilesWriter files;
  std::vector<uint8_t> good = files.Parameters();
  LinkDataContainer container;
  ASSERT_TRUE(container.Attach(0, good.data(), static_cast<uint32_t>(good.size())));
  static BattleParameterTables tables;
  ASSERT_TRUE(ReadBattleParameterTables(container, &tables));
  EXPECT_EQ(tables.parameterRows[0][1], 0xD1);  // 2001 = 0x7D1: its low byte
  EXPECT_EQ(tables.shorts24[0], 4000);
  container.Release();

  struct Case {
    uint32_t subFile;
    uint32_t size;
  } cases[] = {{0, 250}, {1, 86}, {2, 1049}, {3, 0}, {5, 46}, {6, 212}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subFile);
    // Another base shifts the stored parameter values, so a damaged image differs from the loaded
    // one in more than its sizes, and a partly copied table could be noticed.
    files.parameterBase = 7;
    // The list is replaced in each pass, so exactly one sub-file has a wrong size. The others are
    // well formed, and the refusal must still come before any of them changes the tables.
    files.resize = {{{datawriters::BattleFilesWriter::File::kParameters, c.subFile}, c.size}};
    std::vector<uint8_t> bad = files.Parameters();
    LinkDataContainer damaged;
    ASSERT_TRUE(damaged.Attach(0, bad.data(), static_cast<uint32_t>(bad.size())));
    EXPECT_FALSE(ReadBattleParameterTables(damaged, &tables));
    EXPECT_EQ(tables.shorts24[0], 4000);
    damaged.Release();
  }
  // A container with fewer than seven sub-files.
  datawriters::LinkDataContainerWriter six(0);
  for (int32_t n = 0; n < 6; ++n) six.Add(std::vector<uint8_t>(84, 1));
  std::vector<uint8_t> short6 = six.Build();
  LinkDataContainer sixFiles;
  ASSERT_TRUE(sixFiles.Attach(0, short6.data(), static_cast<uint32_t>(short6.size())));
  EXPECT_FALSE(ReadBattleParameterTables(sixFiles, &tables));
  sixFiles.Release();
}

// A parameter row's byte 4 + class is the class's level index, a signed
// byte; rows past 20 and classes past the row have none.
TEST(BattleParameterTablesTest, ParameterRowsGiveEachClassItsSignedLevel) {
  datawriters::BattleFilesWriter files;
  // Stored value row x 25 + byte + 2000 + 100: row 3's byte 6 is 2181,
  // whose low byte 0x85 reads as -123.
  files.parameterBase = 100;
  std::vector<uint8_t> image = files.Parameters();
  LinkDataContainer container;
  ASSERT_TRUE(container.Attach(0, image.data(), static_cast<uint32_t>(image.size())));
  static BattleParameterTables tables;
  ASSERT_TRUE(ReadBattleParameterTables(container, &tables));
  container.Release();
  struct Case {
    int32_t row;
    int32_t stratagemClass;
    int32_t level;
  } cases[] = {
      {3, 2, -123},                                         // 2181 = 0x885
      {0, 0, static_cast<int8_t>((2100 + 4) & 0xFF)},       // the first class byte
      {20, 20, static_cast<int8_t>((2100 + 524) & 0xFF)},   // the row's last byte
      {21, 0, -1}, {-1, 0, -1}, {0, 21, -1}, {0, -1, -1},   // outside the rows
  };
  for (const Case& c : cases) {
    // The byte looked up is row * 25 + 4 + class. Row 20 with class 20 is byte 524, the last of 21
    // rows of 25: 2100 + 524 = 2624 = 0xA40, whose low byte gives level 64. Row 0 with class 0
    // gives 2104 = 0x838, so 56.
    EXPECT_EQ(ParameterRowLevel(tables, c.row, c.stratagemClass), c.level) << c.row << " " << c.stratagemClass;
  }
}

}  // namespace
