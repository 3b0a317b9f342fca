// Whole loads of a battle's files from a real archive made by the battle
// files writer: what lands in the battle data block, the text holder, the
// event block and the stage object table; the file ids; the container's
// size limit; and a table of missing, oversized and damaged files, each of
// which fails the load while what was read before it stays.

#include "game/battle/script/battle_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/dlc_bundle_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// Checks battle loading end to end. A fixture test fills a BattleFilesWriter, writes it as an
// archive, starts the file system over it and calls a loader, then compares block_ and the
// process-wide tables with the numbers FillFiles chose. Game mode state, content registry, script
// services, texts and event block outlive a test, so each change to them has to be undone before
// the next test runs. Table-driven tests repeat the cycle per row: copy files_, change the copy,
// write, reconstruct the block, load, compare, shut the file system down.
constexpr int32_t kMap = 3;
constexpr int32_t kBattle = 7;
// A reference to the loader's own size array, so the buffers allocated here follow its sizes.
const auto& kWorkBufferBytes = kBattleWorkBufferBytes;

// The process's registry served, holding `items` (with no files of their
// own) while it lives.
class HeldDlcItems {
 public:
  // The registry is initialised and started before the bundle is registered. The outcome is only
  // stored here, because a constructor cannot use the ASSERT macros; callers check it through
  // Held.
  explicit HeldDlcItems(const std::vector<uint32_t>& items) {
    InitDlcRegistry();
    started_ = StartDlcRegistry();
    datawriters::DlcBundleWriter writer;
    for (uint32_t item : items) writer.AddItem(item, {});
    const std::vector<uint8_t> bundle = writer.Build();
    registered_ = GetDlcRegistry().RegisterBundle(bundle.data(), uint32_t(bundle.size()), 0);
  }
  // Leaves the registry initialised but not started, with none of these items held, which is what
  // the tests that expect no additional content rely on.
  ~HeldDlcItems() {
    ShutdownDlcRegistry();
    InitDlcRegistry();
  }
  // A copy would have its own destructor and shut the registry down while the first object still
  // counts on it.
  HeldDlcItems(const HeldDlcItems&) = delete;
  HeldDlcItems& operator=(const HeldDlcItems&) = delete;
  // True when the start succeeded and RegisterBundle counted exactly this many items. Callers
  // assert it first, so that a failed registration is not mistaken for a wrong file id.
  bool Held(size_t count) const { return started_ && registered_ == int32_t(count); }

 private:
  bool started_ = false;
  int32_t registered_ = 0;
};

class BattleTablesTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The records are constructed before the buffers are assigned. ReconstructKeepingBuffers keeps
    // the same order, so the pointers are in place when a load begins.
    ConstructBattleData(block_.get());
    for (int32_t i = 0; i < 3; ++i) {
      block_->workBuffers[i] = Heap().AllocAligned(kWorkBufferBytes[i], 16);
      ASSERT_NE(block_->workBuffers[i], nullptr);
    }
    GameModeState* mode = GetGameModeState();
    // Flag bits change what a load does: 0x800000 keeps the garrison words and 0x20000 leaves the
    // event bits alone. Each test therefore starts from zero and sets the bit it needs.
    mode->flagsA.store(0);
    mode->flagsB.store(0);
    // The game mode's battle number selects the stage object table, so it has to agree with the
    // number the files are written for; 7 gives file 25306 + 7 = 25313.
    mode->battleId.store(kBattle);
    FillFiles(&files_);
  }
  // The tables are released while the work buffers still exist, and only then are the buffers
  // freed. The battle number goes back to zero because the game mode state is shared by the whole
  // process.
  void TearDown() override {
    ReleaseBattleTables(block_.get());
    for (void*& buffer : block_->workBuffers) Heap().Free(buffer);
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->battleId.store(0);
  }

  // A battle with both sides, two placed armies, a base with its route
  // list and path, one grid cell, texts, a script and a stage object.
  static void FillFiles(datawriters::BattleFilesWriter* files) {
    files->commonTexts = {"common 0", "common 1"};
    files->messages = {"hello", "second", "third"};
    files->sideRows[0] = {0, 0, 1, 3, 4, 5, 600};
    files->sideRows[1] = {1, 1, 0, 6, 7, 8, 500};
    // Only records 0 and 1 are placed. The whole-load test reads order 2 to see that an unplaced
    // record ends up with side -1.
    for (int32_t e = 0; e < 2; ++e) {
      auto& words = files->deployment[e].words;
      words[kOrderWordSide] = e;
      words[kOrderWordLevel] = 2;
      words[kOrderWordHold] = 0;
      words[kOrderWordLeadArmy] = e;
      words[kOrderWordKind] = 0;
      // File coordinates are in hundredths of the loaded ones: the second army's 101 becomes 10100
      // in its order.
      words[kOrderWordX] = 100 + e;
      words[kOrderWordZ] = 200;
      words[kOrderWordDirection] = 6;
    }
    files->groupTypes[0].valueC = 150;
    files->modifiers[7][11] = -12;
    files->palettes[2].fill(0x33);
    // None of these fields is 8, so the area of 8 expected after a load can only have come from
    // the grid.
    files->points[0][0] = {.x = 5, .z = 6, .id = 1, .group = 2, .flag = 3};
    // The second value, 8, doubles as the mark other tests look for in grid[0].routeNodes[1] to
    // tell whether the grid was stored. The fifth value is the cell's kind.
    files->SetGridCell(0, 0, {9, 8, 0, 0, 5, 24, 20, 20, 20, 20, 20, 20});
    files->baseRows[1] = {.kind = 1, .flag = 0, .x = 50, .z = 60, .neighbours = {2, 20, 20, 20, 20, 20, 20, 20},
                          .value = 4, .direction = 1};
    files->basePaths[1].count = 1;
    files->basePaths[1].points[0] = {51, 61};
    // One list entry has to show up on both sides after a load: base 1 gets node 9, and node 9
    // gets base 1.
    files->baseRoutes[0].base = 1;
    files->baseRoutes[0].nodes[0] = 9;
    // The script takes six event groups. Only the first gets an event, so group 0, index 0 is the
    // one lookup that finds something.
    std::array<std::vector<datawriters::EventScriptEventSpec>, 6> groups;
    datawriters::EventScriptEventSpec event;
    event.eventId = 9100;
    event.list0 = {{0, 1}};
    groups[0].push_back(event);
    files->eventScript = datawriters::BuildEventScript(groups);
    // Entry 3 turns on event bit 5, but only if the installed service reports object 12 as ready.
    // Tests that expect the bit install such a service first.
    files->stageObjects[3].object = 12;
    files->stageObjects[3].eventBit = 5;
    files->stageObjects[3].on = 1;
    // Offset 17 is read back as slotRecords[1][1], since 17 = 1 * 16 + 1.
    files->slotRecords[17] = 0x77;
    files->deploymentBlock[1111] = 0x66;
  }

  // The constructed records again; the work buffers are the set-up's.
  void ReconstructKeepingBuffers() {
    // The pointers are taken out before construction and put back after it, so later loads and
    // TearDown keep working with the same three allocations.
    void* buffers[3] = {block_->workBuffers[0], block_->workBuffers[1], block_->workBuffers[2]};
    ConstructBattleData(block_.get());
    for (int32_t i = 0; i < 3; ++i) block_->workBuffers[i] = buffers[i];
  }

  // The change runs after the battle's own files are added, so it can store something else under
  // an id already in use. The file system starts only if the archive was written; callers looping
  // over several archives shut it down between rows so that the next one is opened afresh.
  bool WriteBattle(const datawriters::BattleFilesWriter& files,
                   const std::function<void(datawriters::LinkDataArchiveWriter*)>& change = {}) {
    datawriters::LinkDataArchiveWriter archive;
    files.AddTo(&archive, kMap, kBattle);
    if (change) change(&archive);
    return WriteArchive(archive) && InitFileSystem();
  }

  std::unique_ptr<BattleDataBlock> block_ = std::make_unique<BattleDataBlock>();
  // The intact files. Tests that damage something change a copy, so that one row's damage does not
  // reach the next.
  datawriters::BattleFilesWriter files_;
};

TEST_F(BattleTablesTest, AWholeLoadFillsTheBlockTheTextsTheScriptAndTheStageObjects) {
  ASSERT_TRUE(WriteBattle(files_));
  BattleScriptServices ready;
  ready.isStageObjectReady = [](int32_t object) { return object == 12; };
  // The services are put back before the result is asserted. A failed ASSERT leaves the test body
  // at once and would otherwise leave this lambda installed for later tests.
  const BattleScriptServices saved = GetBattleScriptServices();
  InstallBattleScriptServices(ready);
  const bool loaded = LoadBattleData(block_.get(), kMap, kBattle);
  InstallBattleScriptServices(saved);
  ASSERT_TRUE(loaded);

  const BattleSideOrderArea& area = block_->sideOrder;
  EXPECT_EQ(area.sideRows[0][6], 600);
  EXPECT_EQ(area.sideRows[1][0], 1);
  EXPECT_EQ(area.orders[1].side, 1);
  // The placement array starts at order word 4, hence the subtraction. The stored 101 has been
  // multiplied by 100.
  EXPECT_EQ(area.orders[1].placement[kOrderWordX - 4], 10100);
  // The direction is converted as well: the file's 6 is kept as -90.
  EXPECT_EQ(area.orders[1].placement[kOrderWordDirection - 4], -90);
  EXPECT_EQ(area.orders[2].side, -1);
  EXPECT_EQ(block_->deployment.slotRecords[1][1], 0x77);
  // The parameter tables in their kept forms: table 2 narrowed to bytes.
  const BattleParameterTables& parameters = GetBattleTables().parameters;
  // Expected parameter values are 1000 times the table number plus the flat index. Row 1, column 0
  // of the six-column table 0 is index 6; row 5, column 8 of the nine-column table 6 is 5 * 9 + 8
  // = 53, hence 6053.
  EXPECT_EQ(parameters.table21x6[1][0], 6);
  EXPECT_EQ(parameters.shorts42[41], 1041);
  // Row 20, column 24 of 25 columns is index 524, so the file holds 2524. Only the low byte is
  // kept: 2524 - 9 * 256 = 220.
  EXPECT_EQ(parameters.parameterRows[20][24], static_cast<uint8_t>(2000 + 524));
  EXPECT_EQ(parameters.shorts21[20], 3020);
  EXPECT_EQ(parameters.shorts24b[23], 5023);
  EXPECT_EQ(parameters.table6x9[5][8], 6053);
  EXPECT_EQ(block_->deployment.block[1111], 0x66);
  EXPECT_EQ(block_->grid[0].routeNodes[1], 8);
  EXPECT_EQ(block_->grid[0].kind, 5);
  // A cell the files leave unset reads 128 as its first route node, not zero.
  EXPECT_EQ(block_->grid[1].routeNodes[0], 128);
  const BattleBaseRecord& base = block_->bases[1];
  EXPECT_EQ(base.kind, 1);
  // Base coordinates are scaled like army positions: x 50 becomes 5000, and the path point's z of
  // 61, at index 2, becomes 6100.
  EXPECT_FLOAT_EQ(base.position[0], 5000.0f);
  EXPECT_TRUE(IsBaseValid(base));
  EXPECT_FLOAT_EQ(base.path.points[0][2], 6100.0f);
  EXPECT_EQ(base.routeNodes[0], 9);
  EXPECT_EQ(block_->routeNodes[9].base, 1);
  EXPECT_EQ(block_->map.palettes[2][0], 0x33);

  const BattleTables& tables = GetBattleTables();
  EXPECT_EQ(tables.groupTypes[0].words[kGroupTypeValueC], 150);
  EXPECT_EQ(tables.modifiers[7][11], -12);
  // The point's area is read from the grid the map brought.
  EXPECT_EQ(tables.pointSets.points[0][0].area, 8);

  BattleTextHolder& holder = GetBattleTextHolder();
  EXPECT_STREQ(GetBattleMessageText(holder.tableA, 1), "common 1");
  EXPECT_STREQ(GetBattleMessageText(holder.tableB, 0), "hello");
  EXPECT_STREQ(GetBattleMessageText(holder.tableB, 2), "third");
  // There are three messages, so 3 is the first index past the end and 130 lies well beyond it.
  // Both have to give an empty string; a null pointer would fail the comparison.
  EXPECT_STREQ(GetBattleMessageText(holder.tableB, 3), "");
  EXPECT_STREQ(GetBattleMessageText(holder.tableB, 130), "");

  BattleEvent event;
  ASSERT_TRUE(GetScriptEvent(GetBattleEventBlock(), 0, 0, &event));
  EXPECT_EQ(event.eventId, 9100);

  EXPECT_EQ(tables.stageObjects.entries[0][3].object, 12);
  // Comparing the whole word shows that bit 5 was set and that no other entry touched a bit.
  EXPECT_EQ(block_->eventBits, 1u << 5);

  // Lookups must still be callable after a release and find nothing. TearDown releases once more,
  // so the call also has to stand being repeated.
  ReleaseBattleTables(block_.get());
  EXPECT_STREQ(GetBattleMessageText(holder.tableB, 0), "");
  EXPECT_EQ(holder.tableA.GetImage(), nullptr);
  EXPECT_FALSE(GetScriptEvent(GetBattleEventBlock(), 0, 0, &event));
}

TEST_F(BattleTablesTest, StageSubDataLoadsTheMapContainerAloneAndRefusesWhatIsMissing) {
  ASSERT_TRUE(WriteBattle(files_));
  ASSERT_TRUE(LoadStageSubData(block_.get(), kMap));
  EXPECT_EQ(block_->grid[0].routeNodes[1], 8);
  EXPECT_EQ(block_->bases[1].routeNodes[0], 9);
  // The count is checked beside the node because a list appended twice would still have 9 in
  // front.
  EXPECT_EQ(block_->bases[1].routeNodeCount, 1);
  // Read again, the lists are not doubled.
  ASSERT_TRUE(LoadStageSubData(block_.get(), kMap));
  EXPECT_EQ(block_->bases[1].routeNodeCount, 1);
  // Map 4 has a valid id, 25137, but no file in this archive. Map -1 has no id, and a null block
  // is refused even for a map that is there.
  EXPECT_FALSE(LoadStageSubData(block_.get(), kMap + 1));
  EXPECT_FALSE(LoadStageSubData(block_.get(), -1));
  EXPECT_FALSE(LoadStageSubData(nullptr, kMap));
}

// The groups are loaded independently: a missing table makes the result false, yet the groups
// before and after it are still filled.
TEST_F(BattleTablesTest, ARealmStageTakesThreeBattlesStageObjectTablesAsItsGroups) {
  datawriters::LinkDataArchiveWriter archive;
  for (int32_t g : {0, 2}) {  // the second battle's table is missing
    datawriters::BattleFilesWriter files;
    // A table shorter than the 200 entries of a group is accepted; the entries past 150 must come
    // out empty.
    files.stageObjects.resize(150);
    files.stageObjects[g + 1].object = uint8_t(10 + g);
    archive.AddStored(kStageObjectTableFile + kRealmStageObjectBattles[g], files.StageObjectTable());
  }
  ASSERT_TRUE(WriteArchive(archive) && InitFileSystem());
  auto table = std::make_unique<StageObjectTable>();
  // Fills the table with a pattern so that an entry or pending word the loader leaves alone shows
  // up as 0x11 instead of passing as cleared.
  std::memset(static_cast<void*>(table.get()), 0x11, sizeof(StageObjectTable));

  EXPECT_FALSE(LoadRealmStageObjectGroups(table.get()));
  EXPECT_EQ(table->entries[0][1].object, 10);
  EXPECT_EQ(table->entries[2][3].object, 12);
  for (int32_t g = 0; g < kStageObjectGroups; ++g) {
    // Samples the first and last entry a 150-entry file covers, then the first and last of the
    // remainder. Neither named object sits at these places, so they must be empty in all groups,
    // including the one with no file.
    for (int32_t e : {0, 149, 150, 199}) {
      EXPECT_EQ(table->entries[g][e].object, kNoStageObject) << g << " " << e;
      EXPECT_EQ(table->entries[g][e].eventBit, kNoEventBit) << g << " " << e;
    }
  }
  for (uint64_t word : table->pending) EXPECT_EQ(word, 0u);
}

TEST(BattleFileIdsTest, MapsBattlesAndStageObjectTablesNameTheirFiles) {
  struct MapCase {
    int32_t map;
    int32_t container;
  };
  // Maps 0 to 139 and 180 to 255 are 25133 plus the number, so 139 gives 25272. Maps 140 to 149
  // are 71575 plus the number, here without an item held, and 150 to 179 fall back to map 0. The
  // extreme integers show that the range is tested before the addition, which would overflow for
  // INT32_MAX.
  const MapCase maps[] = {{0, 25133},   {5, 25138},   {139, 25272}, {140, 71715},      {149, 71724},
                          {150, 25133}, {155, 25133}, {179, 25133}, {180, 25313},      {255, 25388},
                          {256, -1},    {-1, -1},     {INT32_MAX, -1}, {INT32_MIN, -1}};
  for (const MapCase& c : maps) EXPECT_EQ(GetBattleMapContainerId(c.map), c.container) << c.map;
  // The stage sub-data of the additional maps is always map 0's.
  const MapCase stages[] = {{12, 25145}, {139, 25272}, {140, 25133}, {150, 25133}, {179, 25133},
                            {180, 25313}, {256, -1},   {-1, -1}};
  for (const MapCase& c : stages) EXPECT_EQ(GetStageSubDataFileId(c.map), c.container) << c.map;
  int32_t container = 0;
  int32_t messages = 0;
  // 119 is the last battle that needs no item: 24181 + 119 = 24300 for the container and 24437 +
  // 119 = 24556 for the messages.
  ASSERT_TRUE(ResolveBattleFileIds(119, &container, &messages));
  EXPECT_EQ(container, 24300);
  EXPECT_EQ(messages, 24556);
  // Battles of additional content need the registry's item; none is held.
  EXPECT_FALSE(ResolveBattleFileIds(120, &container, &messages));
  EXPECT_FALSE(ResolveBattleFileIds(256, &container, &messages));
  EXPECT_FALSE(ResolveBattleFileIds(-1, &container, &messages));
  // Base and stage object tables: additional content only for 140..179;
  // past it the base ids again, up to 255.
  struct TableCase {
    int32_t number;
    int32_t baseTable;
    int32_t stageObjects;
  };
  // The ids are 25227 and 25306 plus the number, so 200 gives 25427 and 25506. The rows at 139,
  // 140, 179 and 180 pin both edges of the range that needs an item.
  const TableCase tables[] = {{3, 25230, 25309},     {139, 25366, 25445}, {140, -1, -1},       {179, -1, -1},
                              {180, 25407, 25486},   {200, 25427, 25506}, {255, 25482, 25561}, {256, -1, -1},
                              {-1, -1, -1},          {INT32_MAX, -1, -1}};
  for (const TableCase& c : tables) {
    EXPECT_EQ(GetBattleBaseTableId(c.number), c.baseTable) << c.number;
    EXPECT_EQ(GetStageObjectTableId(c.number), c.stageObjects) << c.number;
  }
}

// The map image sets: own files up to 32, set 0's for the gap and for
// additional content the registry does not hold, nothing past 149.
TEST_F(BattleTablesTest, MapImageSetsNameTheirFilesAndTheSetShown) {
  // The value -7 means the output was not written. Sets 150 to 299 load nothing but still report
  // themselves as shown, while numbers outside 0 to 299 leave all three outputs alone. Set 32 is
  // the last with its own files: 25453 + 32 = 25485 and 25633 + 32 = 25665.
  const struct Case {
    int32_t set;
    bool loads;
    int32_t container, image, shown;
  } cases[] = {
      {0, true, 25453, 25633, 0},      {32, true, 25485, 25665, 32},  {33, true, 25453, 25633, 0},
      {50, true, 25453, 25633, 0},     {139, true, 25453, 25633, 0},  {145, true, 25453, 25633, 0},
      {150, false, -7, -7, 150},       {200, false, -7, -7, 200},     {299, false, -7, -7, 299},
      {300, false, -7, -7, -7},        {-1, false, -7, -7, -7},       {INT32_MAX, false, -7, -7, -7},
  };
  for (const Case& c : cases) {
    int32_t container = -7, image = -7, shown = -7;
    EXPECT_EQ(ResolveMapImageSetFiles(c.set, &container, &image, &shown), c.loads) << c.set;
    EXPECT_EQ(container, c.container) << c.set;
    EXPECT_EQ(image, c.image) << c.set;
    EXPECT_EQ(shown, c.shown) << c.set;
  }
  int32_t container = 0, image = 0;
  // Set 0 resolves in the table above, so this refusal comes from the null output alone.
  EXPECT_FALSE(ResolveMapImageSetFiles(0, &container, &image, nullptr));
  {
    // The item number for set 145 is 145 + 6469 = 6614. Set 146 is asked for under the same
    // registry and still falls back to set 0, so holding one item does not open its neighbours.
    HeldDlcItems held({145 + 6469});
    ASSERT_TRUE(held.Held(1));
    int32_t shown = -1;
    ASSERT_TRUE(ResolveMapImageSetFiles(145, &container, &image, &shown));
    EXPECT_EQ(container, 73802 + 145);
    EXPECT_EQ(image, 71646 + 145);
    EXPECT_EQ(shown, 145);
    ASSERT_TRUE(ResolveMapImageSetFiles(146, &container, &image, &shown));
    EXPECT_EQ(container, 25453);
    EXPECT_EQ(shown, 0);
  }
}

// With the registry holding the items, battles 120..255 and the tables of
// maps and battles 140..179 come from their additional-content ids, and a
// whole battle written there loads.
TEST_F(BattleTablesTest, HeldAdditionalContentGivesItsOwnIdsAndLoads) {
  // The battle's number is also the game-mode battle that names the stage
  // object table.
  constexpr int32_t kDlcBattle = 150;
  constexpr int32_t kDlcMap = 145;
  constexpr int32_t kDlcStage = kDlcBattle;
  // Battles use item number + 6353, maps and stage object tables number + 6469; battle 150 thus
  // needs 6503 and its stage table 6619. The items for 140, 179 and 255 test range ends, while 146
  // and 151 are left out to show that each number is looked up by itself.
  const std::vector<uint32_t> items = {kDlcBattle + 6353, 255 + 6353, kDlcMap + 6469, kDlcStage + 6469, 140 + 6469,
                                       179 + 6469};
  HeldDlcItems held(items);
  ASSERT_TRUE(held.Held(items.size()));
  int32_t container = 0;
  int32_t messages = 0;
  ASSERT_TRUE(ResolveBattleFileIds(kDlcBattle, &container, &messages));
  EXPECT_EQ(container, 73832 + kDlcBattle);
  EXPECT_EQ(messages, 73968 + kDlcBattle);
  ASSERT_TRUE(ResolveBattleFileIds(255, &container, &messages));
  EXPECT_EQ(container, 73832 + 255);
  EXPECT_EQ(messages, 73968 + 255);
  EXPECT_FALSE(ResolveBattleFileIds(151, &container, &messages));
  EXPECT_EQ(GetBattleBaseTableId(140), 71585 + 140);
  EXPECT_EQ(GetBattleBaseTableId(kDlcMap), 71585 + kDlcMap);
  EXPECT_EQ(GetBattleBaseTableId(179), 71585 + 179);
  EXPECT_EQ(GetBattleBaseTableId(146), -1);
  EXPECT_EQ(GetStageObjectTableId(kDlcStage), 71596 + kDlcStage);
  EXPECT_EQ(GetStageObjectTableId(kDlcMap), 71596 + kDlcMap);
  EXPECT_EQ(GetStageObjectTableId(151), -1);
  EXPECT_EQ(GetBattleMapContainerId(kDlcMap), 71575 + kDlcMap);

  // Replaces the battle number from SetUp. With 7 still there, the load would look for a stage
  // object table this archive does not contain.
  GetGameModeState()->battleId.store(kDlcStage);
  datawriters::LinkDataArchiveWriter archive;
  files_.AddTo(&archive, kDlcMap, kDlcBattle);
  // Nothing under the base ids: a load that used them would fail.
  ASSERT_TRUE(WriteArchive(archive) && InitFileSystem());
  BattleScriptServices ready;
  ready.isStageObjectReady = [](int32_t object) { return object == 12; };
  const BattleScriptServices saved = GetBattleScriptServices();
  InstallBattleScriptServices(ready);
  const bool loaded = LoadBattleTables(block_.get(), kDlcMap, kDlcBattle);
  InstallBattleScriptServices(saved);
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(GetBattleMessageText(GetBattleTextHolder().tableB, 0), "hello");
  EXPECT_EQ(block_->bases[1].kind, 1);
  EXPECT_EQ(GetBattleTables().stageObjects.entries[0][3].object, 12);
  EXPECT_EQ(block_->eventBits, 1u << 5);
}

// Map numbers come from a save: one past 255 is refused before an id is
// formed, without touching the buffers.
TEST_F(BattleTablesTest, MapNumbersOutsideTheRangeAreRefused) {
  ASSERT_TRUE(WriteBattle(files_));
  for (int32_t map : {256, INT32_MAX, -1, INT32_MIN}) {
    SCOPED_TRACE(map);
    // The mark is written again for each map, so every refusal is checked against a buffer known
    // to be unread.
    std::memset(block_->workBuffers[0], 0xCD, 16);
    EXPECT_FALSE(LoadBattleTables(block_.get(), map, kBattle));
    EXPECT_EQ(static_cast<const uint8_t*>(block_->workBuffers[0])[0], 0xCD);
  }
}

// The event block belongs to one battle's work: its phase, the phase asked
// for and its flag word do not reach the next battle.
TEST_F(BattleTablesTest, ReleaseResetsTheEventBlocksPhaseAndFlags) {
  ASSERT_TRUE(WriteBattle(files_));
  ASSERT_TRUE(LoadBattleTables(block_.get(), kMap, kBattle));
  // The event block is one process-wide object, so this reference stays good across the release
  // and shows what the release did to it.
  BattleEventBlock& events = GetBattleEventBlock();
  events.phase = 3;
  events.requestedPhase = 4;
  // Two bits are set so that clearing only the named flag would not be enough.
  events.flagWord = kEventFlagSkipLowScriptEvents | 0x1u;
  ReleaseBattleTables(block_.get());
  EXPECT_EQ(events.phase, 0);
  EXPECT_EQ(events.requestedPhase, 0);
  EXPECT_EQ(events.flagWord, 0u);
  EXPECT_EQ(events.script, nullptr);
}

// The music track is read for a battle land of the realm (under 24) and
// stored as the battle's; for any other land sub-file 6 is not read at all.
TEST_F(BattleTablesTest, MusicIsReadOnlyForALandOfTheRealm) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // Track t is 100 + t, so a track read from the wrong land shows in the number; land 23, the last
  // one, gives 123.
  for (int32_t t = 0; t < 24; ++t) files_.music[t] = 100 + t;
  struct Case {
    const char* name;
    int32_t land;  // -2: no set-up
    bool musicWritten;
    bool loads;
    int32_t track;
  };
  // The land 24 row comes right after one that stored track 123, so its -1 also shows that a load
  // does not keep the previous battle's track. The last row is the reverse check: for a realm land
  // an empty sub-file 6 fails the load.
  const Case cases[] = {
      {"land 5", 5, true, true, 105},
      {"land 23", 23, true, true, 123},
      {"land 24 without sub-file 6", 24, false, true, -1},
      {"no land without sub-file 6", 255, false, true, -1},
      {"no set-up without sub-file 6", -2, false, true, -1},
      {"land 5 without sub-file 6", 5, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.land == -2) {
      ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    } else {
      // The row without a set-up releases the singleton, so a later row has to create it again
      // before it can store a land.
      if (GetBattleSetup() == nullptr) {
        ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      }
      // The land is stored as a signed byte: 24 stays 24, but 255 becomes -1. The loader must
      // therefore reject negative values too, as a test for under 24 alone would let -1 through.
      GetBattleSetup()->params.twoBytes[1] = static_cast<int8_t>(c.land);
    }
    datawriters::BattleFilesWriter files = files_;
    if (!c.musicWritten) files.resize[{datawriters::BattleFilesWriter::File::kCommonTables, 6}] = 0;
    ASSERT_TRUE(WriteBattle(files));
    ReconstructKeepingBuffers();
    EXPECT_EQ(LoadBattleTables(block_.get(), kMap, kBattle), c.loads);
    EXPECT_EQ(GetBattleTables().musicTrack, c.track);
    ShutdownFileSystem();
  }
  // Whether the set-up still exists depends on the last row of the table, so it is released only
  // if present.
  if (GetBattleSetup() != nullptr) ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// The base set-up entries' garrison words after a load from written files:
// reset unless game-mode flag 0x800000 keeps them; the owner value and the
// guard count (words 0 and 2) are not garrison words.
TEST_F(BattleTablesTest, ALoadResetsTheBaseGarrisonWordsUnlessTheGameModeKeepsThem) {
  ASSERT_TRUE(WriteBattle(files_));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "reset");
    // Needed for the second pass: the first leaves -1 in words 4 to 8, and with the keep flag set
    // those values would carry over instead of the constructed zeros.
    ReconstructKeepingBuffers();
    GetGameModeState()->flagsA.store(keep ? 0x800000u : 0u);
    ASSERT_TRUE(LoadBattleTables(block_.get(), kMap, kBattle));
    for (const BattleBaseSetupEntry& entry : block_->sideOrder.baseSetup) {
      EXPECT_EQ(entry.words[0], 2);
      EXPECT_EQ(entry.words[2], -1);
      // Words 4 to 8 become -1 on a reset and stay 0 when kept. Words 2 and 9 are the same in both
      // passes, which catches a reset that covers too many words.
      for (int32_t w = 4; w < 9; ++w) EXPECT_EQ(entry.words[w], keep ? 0 : -1) << w;
      EXPECT_EQ(entry.words[9], 0);
    }
  }
}

// The battle container's limit: 204,800 bytes load, one more fails before
// the message file is read (buffer B keeps its bytes).
TEST_F(BattleTablesTest, ABattleContainerOneByteOverItsLimitFailsBeforeTheMessagesAreRead) {
  const uint32_t size = uint32_t(files_.BattleContainer().size());
  for (uint32_t total : {204800u, 204801u}) {
    SCOPED_TRACE(total);
    datawriters::BattleFilesWriter files = files_;
    // The map names are stretched to bring the container to the exact total. The assertion that
    // follows checks the size really reached, so the limit is not tested with a wrong one.
    files.mapNames.resize(files.mapNames.size() + (total - size));
    ASSERT_EQ(files.BattleContainer().size(), total);
    ASSERT_TRUE(WriteBattle(files));
    std::memset(block_->workBuffers[1], 0xCD, kWorkBufferBytes[1]);
    const bool loaded = LoadBattleTables(block_.get(), kMap, kBattle);
    EXPECT_EQ(loaded, total == 204800u);
    const uint8_t* b = static_cast<const uint8_t*>(block_->workBuffers[1]);
    // Both bytes keep the mark exactly when the load failed. Two places are read so that one
    // message byte that happens to be 0xCD does not decide the result.
    EXPECT_EQ(b[0] == 0xCD && b[100] == 0xCD, !loaded);
    // Step 1 came before: the common texts stay.
    EXPECT_STREQ(GetBattleMessageText(GetBattleTextHolder().tableA, 0), "common 0");
    ShutdownFileSystem();
  }
}

TEST_F(BattleTablesTest, MissingOversizedAndDamagedFilesFailAndKeepWhatCameBefore) {
  using Files = datawriters::BattleFilesWriter;
  using Archive = datawriters::LinkDataArchiveWriter;
  using F = Files::File;
  // changeFiles edits the writer before the archive is made; changeArchive replaces finished files
  // in it. Either may be empty. The two flags say how far the load got before it failed.
  struct Case {
    const char* name;
    std::function<void(Files*)> changeFiles;
    std::function<void(Archive*)> changeArchive;
    bool textsKept;  // step 1 done
    bool gridKept;   // step 6 done
  };
  // A missing file is made by storing an empty one under its id.
  const auto drop = [](int32_t id) { return [id](Archive* a) { a->AddStored(id, {}); }; };
  // Builds a well-formed container where a text table is expected, so the load has to fail on the
  // kind of file and not on its absence.
  const auto twoSubFiles = [](int32_t id) {
    return [id](Archive* a) {
      datawriters::LinkDataContainerWriter writer(0);
      writer.Add({1, 2}).Add({3, 4});
      a->AddStored(id, writer.Build());
    };
  };
  // The rows follow the load order, so each flag turns true once and stays true. Several sizes
  // miss by one: parameter table 2 is 21 * 25 two-byte values, 1050 bytes, and is cut to 1049; 201
  // stage objects is one over 200. With empty base owners the grid is not stored either, although
  // its own sub-file is whole.
  const Case cases[] = {
      {"common texts missing", {}, drop(24177), false, false},
      {"common texts of two sub-files", {}, twoSubFiles(24177), false, false},
      {"common texts over 10,240 bytes",
       [](Files* f) { f->commonTexts.assign(1, std::string(10300, 'x')); }, {}, false, false},
      {"battle container missing", {}, drop(24181 + kBattle), true, false},
      {"message file missing", {}, drop(24437 + kBattle), true, false},
      {"messages over 30,720 bytes", [](Files* f) { f->messages.assign(1, std::string(30800, 'y')); }, {}, true, false},
      {"messages not an XL table", {}, twoSubFiles(24437 + kBattle), true, false},
      {"common tables missing", {}, drop(24175), true, false},
      {"group types truncated", [](Files* f) { f->resize[{F::kCommonTables, 0}] = 100; }, {}, true, false},
      {"point sets oversized", [](Files* f) { f->resize[{F::kCommonTables, 5}] = 1093; }, {}, true, false},
      {"common tables without sub-file 1's bytes", [](Files* f) { f->resize[{F::kCommonTables, 1}] = 0; }, {}, true,
       false},
      {"battle parameters missing", {}, drop(24180), true, false},
      {"battle parameter table 2 truncated", [](Files* f) { f->resize[{F::kParameters, 2}] = 1049; }, {}, true, false},
      {"battle parameter table 6 oversized", [](Files* f) { f->resize[{F::kParameters, 6}] = 220; }, {}, true, false},
      {"map container missing", {}, drop(25133 + kMap), true, false},
      {"grid truncated", [](Files* f) { f->resize[{F::kMapContainer, 2}] = 196607; }, {}, true, false},
      {"base owners empty", [](Files* f) { f->resize[{F::kMapContainer, 3}] = 0; }, {}, true, false},
      {"base route lists oversized", [](Files* f) { f->resize[{F::kMapContainer, 4}] = 561; }, {}, true, true},
      {"base table missing", {}, drop(25227 + kMap), true, true},
      {"base paths truncated", [](Files* f) { f->resize[{F::kBaseTable, 1}] = 43; }, {}, true, true},
      {"deployment records truncated", [](Files* f) { f->resize[{F::kBattleContainer, 1}] = 11519; }, {}, true, true},
      {"event script damaged", [](Files* f) { f->resize[{F::kBattleContainer, 6}] = 47; }, {}, true, true},
      {"stage object table oversized", [](Files* f) { f->stageObjects.resize(201); }, {}, true, true},
      {"stage object table missing", {}, drop(25306 + kBattle), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = files_;
    if (c.changeFiles) c.changeFiles(&files);
    ASSERT_TRUE(WriteBattle(files, c.changeArchive));
    // Without this, a grid stored by an earlier row could pass for one stored by this row.
    ReconstructKeepingBuffers();
    EXPECT_FALSE(LoadBattleTables(block_.get(), kMap, kBattle));
    // Compares two truth values, so a text that should be there but is not and one that should not
    // be there but is both fail.
    EXPECT_EQ(std::string(GetBattleMessageText(GetBattleTextHolder().tableA, 0)) == "common 0", c.textsKept);
    EXPECT_EQ(block_->grid[0].routeNodes[1] == 8, c.gridKept);
    ShutdownFileSystem();
  }
}

// Applies a hand-made table directly, with no archive, so each reason for skipping an entry is
// seen apart from file reading.
TEST_F(BattleTablesTest, StageObjectsSetOrClearEventBitsOnlyWhenReadyAndNotResumed) {
  auto table = std::make_unique<StageObjectTable>();
  ClearStageObjectTable(table.get());
  const auto entry = [&](int32_t e, uint8_t object, uint8_t bit, uint8_t on) {
    table->entries[0][e].object = object;
    table->entries[0][e].eventBit = bit;
    table->entries[0][e].on = on;
  };
  entry(0, 1, 0, 1);    // ready, on: set
  entry(1, 2, 1, 0);    // ready, off: clear
  entry(2, 3, 2, 1);    // not ready
  entry(3, 200, 3, 1);  // no object
  entry(4, 1, 32, 1);   // no bit of the word
  entry(5, 1, 255, 1);  // no event bit
  BattleScriptServices services;
  // Object 200 is reported ready on purpose: entry 3 must be skipped for its number, not for lack
  // of readiness. Object 3 is the one that is not ready.
  services.isStageObjectReady = [](int32_t object) { return object == 1 || object == 2 || object == 200; };
  const BattleScriptServices saved = GetBattleScriptServices();
  InstallBattleScriptServices(services);
  // Bit 1 is there to be cleared and bit 31 to be left alone. Entry 0 sets bit 0 and entry 1
  // clears bit 1, giving 0x80000001.
  block_->eventBits = 0x2u | 0x80000000u;
  ApplyStageObjectTable(*table, block_.get());
  EXPECT_EQ(block_->eventBits, 0x1u | 0x80000000u);
  block_->eventBits = 0x2u;
  // With this flag the same table changes nothing: the word stays 0x2, where entries 0 and 1 would
  // have made it 0x1.
  GetGameModeState()->flagsA.store(0x20000u);
  ApplyStageObjectTable(*table, block_.get());
  EXPECT_EQ(block_->eventBits, 0x2u);
  InstallBattleScriptServices(saved);
  // Without the stage's answer no object is ready.
  GetGameModeState()->flagsA.store(0);
  // The flag is off again by now, so the unchanged word can only come from the readiness answer.
  ApplyStageObjectTable(*table, block_.get());
  EXPECT_EQ(block_->eventBits, 0x2u);
}

}  // namespace

namespace {

// Edit battles (kind 12): the index names the edit army's table in the
// map's edit-army container; its first row goes to the tables and the
// battle container's extra deployment is read only with an edit army.
TEST_F(BattleTablesTest, EditBattlesTakeTheirArmyFromTheIndexAndReadTheExtraDeployment) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = kEditBattleKind;
  constexpr int32_t kEditBattle = 41;
  // The index holds a run of entries for each edit battle, with the map number as the offset
  // inside the run.
  const int32_t position = (kEditBattle - kFirstEditBattle) * kEditArmyIndexStride + kMap;
  struct Case {
    const char* name;
    int32_t battle;
    int32_t entry;  // the index's entry at the battle's position; -2: none written
    int32_t tables;
    bool loads;
    bool editArmy;
  };
  // Entries count from zero, so with two tables 1 is the last valid one and 5 is past the end.
  // Only -1 means no army; another negative number fails the load.
  const Case cases[] = {
      {"an edit army", kEditBattle, 1, 2, true, true},
      {"-1 marks none", kEditBattle, -1, 2, true, false},
      {"battle 82 has none and reads no index", kBattleWithoutEditArmy, -2, 0, true, false},
      {"a position past the index", kEditBattle, -2, 1, false, false},
      {"an entry past the container", kEditBattle, 5, 2, false, false},
      {"a negative entry other than -1", kEditBattle, -7, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datawriters::BattleFilesWriter files = files_;
    files.editArmyTables = c.tables;
    if (c.entry != -2) files.editArmyIndex[position] = c.entry;
    files.extraDeployment.assign(files.extraDeployment.size(), 0x42);
    // Changed with each row because the battle number also selects the stage object table, and
    // AddTo writes the files for that battle. WriteBattle is not used here since it is tied to
    // battle 7.
    GetGameModeState()->battleId.store(c.battle);
    datawriters::LinkDataArchiveWriter archive;
    files.AddTo(&archive, kMap, c.battle);
    // The index is replaced by an empty file, so a load that tried to read it for this battle
    // would fail.
    if (c.battle == kBattleWithoutEditArmy) archive.AddStored(kEditArmyIndexFile, {});
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ReconstructKeepingBuffers();
    EXPECT_EQ(LoadBattleTables(block_.get(), kMap, c.battle), c.loads);
    const BattleTables& tables = GetBattleTables();
    EXPECT_EQ(tables.hasEditArmy, c.editArmy);
    // The edit army sits in the process-wide tables, which reconstructing the block does not
    // touch. The rows after the first expect its bytes gone, so a load must not leave the previous
    // battle's army behind.
    EXPECT_EQ(tables.editArmy[0] == 0x5A && tables.editArmy[377] == 0x5A, c.editArmy);
    EXPECT_EQ(block_->deployment.hasExtraDeployment != 0, c.editArmy);
    // Reads deep inside the filled block, so the deployment itself is checked and not just its
    // flag. Without an edit army it must stay unread, though the file still contains it.
    EXPECT_EQ(block_->deployment.extraDeployment[119][27] == 0x42, c.editArmy);
    ShutdownFileSystem();
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

}  // namespace
