// Influences: the new force, the home land choice, the initialisers, the
// scenario conversions and the accessors' bounds.

#include "game/data/state/influence_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/game_singletons.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Fixture that owns one influence table, constructs it and then resets it, so a test begins with
// no record in use. Tests fill records through Occupy or by writing fields directly, call the
// table functions and read the result back through At. Loops over case rows reset the table again
// for each row. Hooks such as initialResources are installed through services_.
class InfluenceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Construction has to come first: the reset leaves name ids as they stand, so it cannot
    // replace construction. The created singleton goes through the same two steps.
    ConstructInfluenceTable(table_.get());
    ResetForceTable(table_.get());
  }
  // Gives null for an index outside 0..39, so callers that dereference the result directly must
  // stay inside the table.
  InfluenceRecord* At(int32_t i) { return GetInfluenceRecord(table_.get(), i); }
  // Influence i in use, led by officer 100 + i, at home in `land`.
  void Occupy(int32_t i, int32_t land) {
    // Leaders 100 to 139 all lie in the officer range 0..2102, so the record counts as in use
    // whichever index is given.
    SetInfluenceLeader(At(i), 100 + i);
    SetInfluenceHomeLand(At(i), land);
  }
  std::unique_ptr<InfluenceTable> table_ = std::make_unique<InfluenceTable>();
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// ------------------------------------------------------------ home land

struct HomeCase {
  const char* name;
  // Entry i becomes the home land of influence i, so a row may hold at most 40 entries; the
  // longest here has 33.
  std::vector<int32_t> homes;  // one in-use influence per entry
  int32_t expected;
};

const HomeCase kHomeCases[] = {
    {"empty realm", {}, 0},
    {"two at home in land 3, no other", {3, 3}, 0},
    {"lands 0..4 used", {0, 1, 2, 3, 4}, 5},
    {"every land once, 0..7 twice",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
      0, 1, 2, 3, 4, 5, 6, 7},
     8},
    {"every land once: a second force only from land 8 on",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
     8},
    {"every land once, 8..16 twice",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
      8, 9, 10, 11, 12, 13, 14, 15, 16},
     17},
};

TEST_F(InfluenceTableTest, ChooseHomeLandTakesAnEmptyLandFirstThenALandOfOneForce) {
  for (const HomeCase& c : kHomeCases) {
    SCOPED_TRACE(c.name);
    // Occupy only adds records, so without this reset the influences of a longer earlier row would
    // still count in a shorter one.
    ResetForceTable(table_.get());
    for (size_t i = 0; i < c.homes.size(); ++i) Occupy(static_cast<int32_t>(i), c.homes[i]);
    EXPECT_EQ(ChooseHomeLand(table_.get()), c.expected);
  }
}

// A full realm is built first, then one record is freed by its leader alone, which shows that the
// count of forces per land depends on the leader and not on the home land field.
TEST_F(InfluenceTableTest, ChooseHomeLandCountsOnlyInfluencesInUse) {
  // A free record may still name a home land; it must not block the land.
  for (int32_t i = 0; i < 24; ++i) Occupy(i, i);
  for (int32_t i = 24; i < 40; ++i) Occupy(i, i - 16);  // lands 8..23 twice
  // Lands 0..7 hold one force each here, yet the answer is -1: they are not offered for a second
  // force.
  EXPECT_EQ(ChooseHomeLand(table_.get()), -1);
  // Written directly because SetInfluenceLeader would turn 2103 into -1. The home land of record
  // 30 stays 30 - 16 = 14.
  table_->records[30].leader = 2103;  // not an officer: the record is free
  // With record 30 free, land 14 drops from two forces to one and becomes the lowest land from 8
  // on that can take another.
  EXPECT_EQ(ChooseHomeLand(table_.get()), 14);
  EXPECT_EQ(ChooseHomeLand(nullptr), -1);
}

// ------------------------------------------------------------ new forces

TEST_F(InfluenceTableTest, CreateForceWithEveryRecordTakenGivesMinusOneAndChangesNothing) {
  // Forty records over 24 lands put two forces in lands 0..15 and one in lands 16..23. A home land
  // is therefore still to be had, and the refusal comes from the lack of a free record.
  for (int32_t i = 0; i < kInfluenceCount; ++i) Occupy(i, i % 24);
  // A full copy lets the comparison below cover the whole table, so a write to some field before
  // the refusal would show up.
  const InfluenceTable before = *table_;
  EXPECT_EQ(CreateForce(table_.get(), 5), -1);
  EXPECT_EQ(std::memcmp(&before, table_.get(), sizeof before), 0);
}

// One row per new force: how many lands are taken beforehand, the home land that must then be
// chosen, and the colour that must go with that land.
struct ColourCase {
  int32_t usedLands;  // lands 0..usedLands-1 hold one force each
  int32_t land;
  int32_t colour;
};

// The colour depends on the land but is neither its number nor unique: land 3 gives 4, while lands
// 4 and 23 both give 7. In the last row all 24 lands hold one force, so the new one goes to land 8
// as its second force.
const ColourCase kColourCases[] = {
    {0, 0, 0}, {3, 3, 4}, {4, 4, 7}, {11, 11, 3}, {23, 23, 7}, {24, 8, 0},
};

TEST_F(InfluenceTableTest, CreateForceTakesTheFirstFreeRecordWithTheColourOfItsLand) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.usedLands);
    ResetForceTable(table_.get());
    // Using records 1 and up leaves a gap at the front, so the result 0 proves that the first free
    // record is taken and not the one after the last in use.
    for (int32_t i = 0; i < c.usedLands; ++i) Occupy(i + 1, i);  // record 0 stays free
    // The fill pattern makes a field that CreateForce does not write keep 0x5A bytes, so the
    // checks below tell rewritten fields from kept ones.
    std::memset(&table_->records[0], 0x5A, sizeof table_->records[0]);
    // Marks the record as free after the fill, so that CreateForce may take it.
    table_->records[0].leader = -1;
    table_->records[0].nameId = 20;
    ASSERT_EQ(CreateForce(table_.get(), 77), 0);
    const InfluenceRecord* made = At(0);
    EXPECT_EQ(GetInfluenceLeader(made), 77);
    EXPECT_EQ(GetInfluenceHomeLand(made), c.land);
    EXPECT_EQ(GetInfluenceColour(made), c.colour);
    EXPECT_EQ(made->nameId, 20);  // kept
    // From here on the checks look for the defaults of a fresh record: ids and land bytes are -1
    // for none, while plain bytes, relations and resources are 0.
    EXPECT_EQ(made->second, -1);
    EXPECT_EQ(made->members[4], -1);
    EXPECT_EQ(made->state.landBytes[1], -1);
    EXPECT_EQ(made->state.bytes[0], 0);
    EXPECT_EQ(made->relations[39].relation, 0);
    EXPECT_EQ(GetCounterFirst(&made->resources), 0);
  }
}

// ReadResources has no state of its own, so its return value and its amounts are passed in through
// these two globals. They outlive a test, so each test that installs the hook sets both of them
// first.
bool g_resourcesLoaded = true;
int32_t g_resources[3] = {};
// The amounts are written even when the answer is false. That lets a row check that CreateForce
// goes by the return value and does not pick up the amounts of a failed read.
bool ReadResources(int32_t thousandths[3]) {
  std::memcpy(thousandths, g_resources, sizeof g_resources);
  return g_resourcesLoaded;
}

// The hook reports amounts by type and in thousandths, but the types do not line up with the
// counters: type 0 feeds counter 0, type 1 feeds counter 2 and type 2 feeds counter 1.
struct ResourceCase {
  bool loaded;
  int32_t thousandths[3];  // by type 0, 1, 2
  int32_t counter0, counter1, counter2;
};

// Division by 1000 drops the fraction towards zero: 2999 gives 2, -7890 gives -7 and 999 gives 0.
// The amount -1000000999 becomes -1000000, which is just past the counter limit of 999999 either
// way, so the counter stays at 0.
const ResourceCase kResourceCases[] = {
    {true, {1500, 2999, -1000}, 1, -1, 2},
    {true, {123456, -7890, 999}, 123, 0, -7},
    // 1,000,000 and more does not fit a counter and is not stored.
    {true, {1000000000, 2000000000, -1000000999}, 0, 0, 0},
    {false, {5000, 5000, 5000}, 0, 0, 0},
};

TEST_F(InfluenceTableTest, CreateForceGivesTheInitialResourcesByType) {
  services_->initialResources = ReadResources;
  for (const ResourceCase& c : kResourceCases) {
    SCOPED_TRACE(c.thousandths[0]);
    // Frees record 0 again, so each row creates its force there and starts from empty counters.
    ResetForceTable(table_.get());
    g_resourcesLoaded = c.loaded;
    std::memcpy(g_resources, c.thousandths, sizeof g_resources);
    ASSERT_EQ(CreateForce(table_.get(), 3), 0);
    EXPECT_EQ(At(0)->resources.counter0, c.counter0);
    EXPECT_EQ(At(0)->resources.counter1, c.counter1);
    EXPECT_EQ(At(0)->resources.counter2, c.counter2);
  }
}

// A leader outside the officer range does not make the call fail. The record still gets its home
// land, colour and resources, but its leader is none.
TEST_F(InfluenceTableTest, CreateForceForALeaderThatIsNoOfficerMakesTheForceLedByNone) {
  g_resourcesLoaded = true;
  const int32_t initial[3] = {4000, 0, 0};
  std::memcpy(g_resources, initial, sizeof initial);
  services_->initialResources = ReadResources;
  // The values cover none, another negative number, the first id past the officers and a number
  // that does not fit 16 bits. All of them must end as -1, unlike the plain setter, which stores
  // -5 as given.
  for (int32_t leader : {-1, -5, 2103, 40000}) {
    SCOPED_TRACE(leader);
    ResetForceTable(table_.get());
    // Takes record 0 and land 0, so the new force is expected in record 1 with land 1.
    Occupy(0, 0);
    ASSERT_EQ(CreateForce(table_.get(), leader), 1);
    EXPECT_EQ(At(1)->leader, -1);
    // With no leader the record still counts as free, although CreateForce returned its index and
    // filled it.
    EXPECT_FALSE(IsInfluenceInUse(At(1)));
    EXPECT_EQ(GetInfluenceHomeLand(At(1)), 1);
    EXPECT_EQ(GetInfluenceColour(At(1)), 1);
    EXPECT_EQ(At(1)->resources.counter0, 4);
  }
  EXPECT_EQ(CreateForce(nullptr, 5), -1);
}

// The player's officer lives in the officer table and the realm player
// record, both on the program heap.
class PlayerForceTest : public SingletonHeapTest {
 protected:
  // The order matters: the base class prepares the heap that the officer table and the realm
  // player record are allocated from, the initialiser is registered before the record is created,
  // and the player's officer can be set only once that record exists.
  void SetUp() override {
    SingletonHeapTest::SetUp();
    ASSERT_TRUE(AllocateOfficerTable());
    SetGameSingletonInitialiser(GAME_SINGLETON_REALM_PLAYER_RECORD, InitRealmPlayerRecordBlock);
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
    ConstructInfluenceTable(&table_);
    ResetForceTable(&table_);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), 42);
  }
  // Releases the two heap blocks in the reverse order of their allocation.
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
    ReleaseOfficerTable();
  }
  // Returns a pointer into the live officer table, so a test can both set an officer's counters
  // and see them change after CreateForce.
  static CounterBlock* Own(int32_t officer) {
    return GetOfficerCounters(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer)));
  }
  InfluenceTable table_{};
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(PlayerForceTest, ThePlayersOfficerMovesItsCountersIntoTheNewForce) {
  g_resourcesLoaded = true;
  const int32_t initial[3] = {1000, 2000, 3000};  // counter 0: 1, counter 2: 2, counter 1: 3
  std::memcpy(g_resources, initial, sizeof initial);
  services_->initialResources = ReadResources;
  // Counter 2 starts at its upper limit, so adding the initial 2 must run into the clamp.
  SetCounterBlock(Own(42), 10, 20, 999999);
  SetCounterBlock(Own(43), 7, 7, 7);
  ASSERT_EQ(CreateForce(&table_, 42), 0);
  // Initial amounts and the officer's own are added: 1 + 10 = 11 here and 3 + 20 = 23 for counter
  // 1.
  EXPECT_EQ(table_.records[0].resources.counter0, 11);
  EXPECT_EQ(table_.records[0].resources.counter1, 23);
  EXPECT_EQ(table_.records[0].resources.counter2, 999999);  // clamped
  // The amounts are moved, not copied, so the officer is left with zeros; otherwise they would
  // exist twice.
  EXPECT_EQ(Own(42)->counter0, 0);
  EXPECT_EQ(Own(42)->counter1, 0);
  EXPECT_EQ(Own(42)->counter2, 0);
  // Any other leader keeps its counters.
  ASSERT_EQ(CreateForce(&table_, 43), 1);
  // Only the initial amount 1 arrives, because officer 43 is not the player's officer.
  EXPECT_EQ(table_.records[1].resources.counter0, 1);
  EXPECT_EQ(Own(43)->counter0, 7);
}

TEST_F(PlayerForceTest, AForceLedByNoneTakesNoOfficersCounters) {
  SetCounterBlock(Own(42), 10, 20, 30);
  // Officer 0 gets counters as well, to catch a leader of -1 being treated as the first officer.
  SetCounterBlock(Own(0), 5, 5, 5);
  // Leader and player officer are now both -1. A bare comparison of the two would match, so this
  // checks that none is not taken for the player's officer.
  GetRealmPlayerRecord()->playerOfficer = -1;  // no player officer either
  ASSERT_EQ(CreateForce(&table_, -1), 0);
  EXPECT_EQ(table_.records[0].leader, -1);
  EXPECT_EQ(table_.records[0].resources.counter0, 0);
  EXPECT_EQ(Own(42)->counter0, 10);
  EXPECT_EQ(Own(0)->counter0, 5);
}

// ------------------------------------------------------------ initialisers

TEST_F(InfluenceTableTest, InitialisersTouchOnlyTheirFields) {
  InfluenceRecord record;
  // A field left alone reads 0x5A5A afterwards, or 0x5A for a single byte. The pattern is laid
  // again before each function below, so each is judged by its own writes.
  std::memset(&record, 0x5A, sizeof record);
  InitInfluenceRecord(&record);
  // This initialiser leaves the name id alone; InitInfluenceRecordFull below sets it to -1 as
  // well.
  EXPECT_EQ(record.nameId, 0x5A5A);
  EXPECT_EQ(record.leader, -1);
  EXPECT_EQ(record.colour, -1);
  EXPECT_EQ(record.state.stateOfficer, -1);
  EXPECT_EQ(record.state.landBytes[0], -1);
  InitInfluenceRecordFull(&record);
  EXPECT_EQ(record.nameId, -1);

  std::memset(&record, 0x5A, sizeof record);
  // Clears the resources and the state part, while the leader, the scenario value and the
  // relations survive.
  ClearInfluenceState(&record);
  EXPECT_EQ(record.leader, 0x5A5A);
  EXPECT_EQ(record.scenarioValue, 0x5A5A);
  EXPECT_EQ(record.resources.counter1, 0);
  EXPECT_EQ(record.state.officers[8], -1);
  EXPECT_EQ(record.state.value, 0u);
  EXPECT_EQ(record.relations[0].relation, 0x5A);

  std::memset(&record, 0x5A, sizeof record);
  // Frees the record by dropping leader and home land, but second and colour keep their old
  // values, so a free record must not be assumed empty.
  ReleaseInfluence(&record);
  EXPECT_FALSE(IsInfluenceInUse(&record));
  EXPECT_EQ(record.homeLand, -1);
  EXPECT_EQ(record.second, 0x5A5A);
  EXPECT_EQ(record.colour, 0x5A5A);
  EXPECT_EQ(record.scenarioValue, 0);
  // The state is zeroed here, so its officer reads 0 and not the -1 that the other initialisers
  // leave.
  EXPECT_EQ(record.state.stateOfficer, 0);
  EXPECT_EQ(record.relations[17].byte3, 0);
}

TEST_F(InfluenceTableTest, ResetForceTableKeepsEveryNameId) {
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    // Each record is filled with non-default bytes and then given its own index as name id, so a
    // name id that was moved, cleared or shared would be noticed.
    std::memset(At(i), 0x11, sizeof(InfluenceRecord));
    At(i)->nameId = static_cast<int16_t>(i);
  }
  ResetForceTable(table_.get());
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    EXPECT_EQ(At(i)->nameId, i);
    EXPECT_EQ(At(i)->third, -1);
    EXPECT_EQ(At(i)->state.counts[1], 0);
    EXPECT_EQ(At(i)->state.bytes[1], 0);
  }
  EXPECT_EQ(CountInfluences(table_.get()), 0);
}

using InfluenceSingletonTest = SingletonHeapTest;

// Covers the table as a game singleton: the getter gives null before allocation, a constructed and
// reset table after it, and null again once released.
TEST_F(InfluenceSingletonTest, TheCreatedTableIsConstructedThenReset) {
  EXPECT_EQ(GetInfluenceTable(), nullptr);
  ASSERT_TRUE(kInfluenceTableOps.allocate());
  InfluenceTable* table = GetInfluenceTable();
  ASSERT_NE(table, nullptr);
  for (const InfluenceRecord& record : table->records) {
    EXPECT_EQ(record.leader, -1);
    // The reset does not write name ids, so the 0 was there before it ran; InitInfluenceRecordFull
    // would have left -1.
    EXPECT_EQ(record.nameId, 0);
    EXPECT_EQ(record.members[0], -1);
    EXPECT_EQ(record.state.landBytes[0], -1);
    EXPECT_EQ(record.state.landBytes[1], -1);
  }
  // The land table's defaults read back through the land accessors.
  EXPECT_EQ(GetLandRecord(3), nullptr);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_LAND_TABLE));
  EXPECT_EQ(GetLandRuler(GetLandRecord(3)), -1);
  EXPECT_EQ(GetLandState(GetLandRecord(3), 1), -1);
  // The raw byte of a state that is none is 255, the unsigned reading of -1.
  EXPECT_EQ(GetLandByte(GetLandRecord(3), 0), 255);
  EXPECT_EQ(GetLandRecord(24), nullptr);
  ReleaseGameSingleton(GAME_SINGLETON_LAND_TABLE);
  kInfluenceTableOps.release();
  EXPECT_EQ(GetInfluenceTable(), nullptr);
}

// ------------------------------------------------------ scenario conversions

struct ScenarioCase {
  const char* field;
  // Pointers to members let one row name both the scenario field that is written and the live
  // field that is read.
  int16_t ScenarioInfluenceRecord::*source;
  int16_t InfluenceRecord::*live;
  int16_t given;
  int16_t expected;
};

// The accepted ranges end at name id 57, land 23, colour 12 and officer 2102. Anything outside
// becomes -1, while the scenario value is copied without a bound.
const ScenarioCase kScenarioCases[] = {
    {"name id 60", &ScenarioInfluenceRecord::nameId, &InfluenceRecord::nameId, 60, -1},
    {"name id 57", &ScenarioInfluenceRecord::nameId, &InfluenceRecord::nameId, 57, 57},
    {"name id -3", &ScenarioInfluenceRecord::nameId, &InfluenceRecord::nameId, -3, -1},
    {"home land 23", &ScenarioInfluenceRecord::homeLand, &InfluenceRecord::homeLand, 23, 23},
    {"home land 24", &ScenarioInfluenceRecord::homeLand, &InfluenceRecord::homeLand, 24, -1},
    {"colour 12", &ScenarioInfluenceRecord::colour, &InfluenceRecord::colour, 12, 12},
    {"colour 13", &ScenarioInfluenceRecord::colour, &InfluenceRecord::colour, 13, -1},
    {"leader 2102", &ScenarioInfluenceRecord::leader, &InfluenceRecord::leader, 2102, 2102},
    {"leader 2103", &ScenarioInfluenceRecord::leader, &InfluenceRecord::leader, 2103, -1},
    {"third -2", &ScenarioInfluenceRecord::third, &InfluenceRecord::third, -2, -1},
    {"scenario value", &ScenarioInfluenceRecord::scenarioValue, &InfluenceRecord::scenarioValue,
     -300, -300},
};

TEST_F(InfluenceTableTest, InitForceTableBoundsEveryScenarioWord) {
  for (const ScenarioCase& c : kScenarioCases) {
    SCOPED_TRACE(c.field);
    ScenarioInfluenceTable scenario{};
    // Sets the one field the row is about; the other scenario words stay 0, which is a valid id in
    // each of these ranges.
    scenario.records[6].*c.source = c.given;
    scenario.records[6].relations[39] = -7;
    // 2200 is past the last officer 2102, so this member must arrive as -1.
    scenario.records[6].members[2] = 2200;
    // State and resources are filled beforehand, so the checks below show that loading a scenario
    // resets the live part too.
    std::memset(&At(6)->state, 0x22, sizeof(InfluenceState));
    SetCounterBlock(&At(6)->resources, 5, 5, 5);
    InitForceTable(table_.get(), &scenario);
    EXPECT_EQ(At(6)->*c.live, c.expected);
    EXPECT_EQ(At(6)->relations[39].relation, -7);
    EXPECT_EQ(At(6)->members[2], -1);
    EXPECT_EQ(At(6)->state.stateOfficer, -1);
    EXPECT_EQ(At(6)->resources.counter1, 0);
  }
}

TEST_F(InfluenceTableTest, StoreForceTableWritesTheScenarioBack) {
  ScenarioInfluenceTable scenario{};
  scenario.records[2].leader = 55;
  scenario.records[2].second = 66;
  At(2)->leader = 3000;  // not an id: the scenario keeps its word
  // None is a legal value and is written back, unlike the leader 3000 above, which is no id at
  // all.
  At(2)->second = -1;
  At(2)->members[0] = 12;
  // An invalid name id is stored as -1; it does not leave the scenario's word alone as an invalid
  // leader does.
  At(2)->nameId = 70;
  At(2)->colour = 5;
  At(2)->relations[3].relation = 99;
  At(2)->state.value = 500;
  StoreForceTable(table_.get(), &scenario);
  EXPECT_EQ(scenario.records[2].leader, 55);
  EXPECT_EQ(scenario.records[2].second, -1);
  EXPECT_EQ(scenario.records[2].members[0], 12);
  EXPECT_EQ(scenario.records[2].nameId, -1);
  EXPECT_EQ(scenario.records[2].colour, 5);
  EXPECT_EQ(scenario.records[2].relations[3], 99);
  EXPECT_EQ(At(2)->state.value, 0u);  // the live state part is reset first
}

// ----------------------------------------------------------------- accessors

struct InfluenceSetterCase {
  const char* name;
  void (*set)(InfluenceRecord*, int32_t);
  int32_t (*get)(const InfluenceRecord*);
  int32_t value;
  int32_t expected;
};

// The getters are part of what is tested: -7 is stored by the leader setter as it is, and only the
// getter turns it into -1.
const InfluenceSetterCase kInfluenceSetterCases[] = {
    {"leader 2102", SetInfluenceLeader, GetInfluenceLeader, 2102, 2102},
    {"leader 2103 stores none", SetInfluenceLeader, GetInfluenceLeader, 2103, -1},
    {"leader -7 reads as none", SetInfluenceLeader, GetInfluenceLeader, -7, -1},
    {"second 0", SetInfluenceSecond, GetInfluenceSecond, 0, 0},
    {"third 9999", SetInfluenceThird, GetInfluenceThird, 9999, -1},
    {"name id 55", SetInfluenceNameId, GetInfluenceNameId, 55, 55},
    {"name id 58", SetInfluenceNameId, GetInfluenceNameId, 58, -1},
    {"home land 24", SetInfluenceHomeLand, GetInfluenceHomeLand, 24, -1},
    {"colour 12", SetInfluenceColour, GetInfluenceColour, 12, 12},
    {"scenario value", SetInfluenceScenarioValue, GetInfluenceScenarioValue, -5, -5},
};

TEST_F(InfluenceTableTest, SettersKeepEveryIdInItsRange) {
  for (const InfluenceSetterCase& c : kInfluenceSetterCases) {
    SCOPED_TRACE(c.name);
    // Puts a valid value in place first, so a setter that ignored the second value would leave 3
    // behind and not the expected result.
    c.set(At(1), 3);
    c.set(At(1), c.value);
    EXPECT_EQ(c.get(At(1)), c.expected);
    // A null record has to be accepted without effect.
    c.set(nullptr, c.value);
  }
  EXPECT_EQ(GetInfluenceRecord(table_.get(), 40), nullptr);
  EXPECT_EQ(GetInfluenceRecord(table_.get(), -1), nullptr);
  EXPECT_EQ(GetInfluenceRelation(At(0), 40), nullptr);
}

// Reads the raw field instead of the getter, because the getter would hide negative values that
// were stored as given.
struct LeadOfficerCase {
  const char* name;
  void (*set)(InfluenceRecord*, int32_t);
  int16_t InfluenceRecord::*field;
  int32_t value;
  int16_t stored;  // after a first set of 3
};

// Values above 2102 become -1, negative ones are stored unchanged down to -32768, and -40000 does
// not fit the 16-bit field, so the earlier 3 stays.
const LeadOfficerCase kLeadOfficerCases[] = {
    {"leader 2102", SetInfluenceLeader, &InfluenceRecord::leader, 2102, 2102},
    {"leader 2103 stores none", SetInfluenceLeader, &InfluenceRecord::leader, 2103, -1},
    {"leader -7 stored as given", SetInfluenceLeader, &InfluenceRecord::leader, -7, -7},
    {"leader -40000 ignored", SetInfluenceLeader, &InfluenceRecord::leader, -40000, 3},
    {"second -1", SetInfluenceSecond, &InfluenceRecord::second, -1, -1},
    {"second -2 stored as given", SetInfluenceSecond, &InfluenceRecord::second, -2, -2},
    {"third 9999 stores none", SetInfluenceThird, &InfluenceRecord::third, 9999, -1},
    {"third -32768 stored as given", SetInfluenceThird, &InfluenceRecord::third, -32768, -32768},
};

TEST_F(InfluenceTableTest, LeadingOfficerSettersTestOnlyTheUpperBound) {
  for (const LeadOfficerCase& c : kLeadOfficerCases) {
    SCOPED_TRACE(c.name);
    c.set(At(1), 3);
    c.set(At(1), c.value);
    EXPECT_EQ(At(1)->*c.field, c.stored);
  }
}

TEST_F(InfluenceTableTest, StateSettersIgnoreValuesOutsideTheirSets) {
  InfluenceState* state = GetInfluenceState(At(0));
  // 999 is the largest count; 1000 is ignored and must not replace it, and the index 2 lies past
  // the two counts.
  SetInfluenceCount(state, 1, 999);
  SetInfluenceCount(state, 1, 1000);
  SetInfluenceCount(state, 2, 5);
  SetInfluenceStateOfficer(state, 12);
  SetInfluenceStateOfficer(state, -1);  // only an officer is taken
  SetInfluenceOfficer(state, 8, 2102);
  SetInfluenceOfficer(state, 9, 5);
  // A large value is not ignored like the others: it ends as the maximum.
  SetInfluenceValue(state, 250000);
  SetInfluenceLandByte(state, 0, 23);
  SetInfluenceLandByte(state, 1, 24);
  EXPECT_EQ(GetInfluenceCount(state, 1), 999);
  EXPECT_EQ(GetInfluenceStateOfficer(state), 12);
  EXPECT_EQ(GetInfluenceOfficer(state, 8), 2102);
  EXPECT_EQ(GetInfluenceOfficer(state, 9), -1);
  EXPECT_EQ(GetInfluenceValue(state), kInfluenceValueMax);
  EXPECT_EQ(GetInfluenceLandByte(state, 0), 23);
  EXPECT_EQ(GetInfluenceLandByte(state, 1), -1);
}

TEST_F(InfluenceTableTest, MembersResourcesAndRelations) {
  // Members have the slots 0..4, so the second call below must store nothing.
  SetInfluenceMember(At(4), 3, 900);
  SetInfluenceMember(At(4), 5, 901);  // no sixth member
  EXPECT_EQ(FindMemberSlot(At(4), 900), 3);
  EXPECT_EQ(FindMemberSlot(At(4), 901), -1);
  EXPECT_EQ(FindMemberSlot(At(4), -1), -1);  // an empty slot is not found
  // Adding this block twice shows the clamp at 999999 for counter 0 and plain sums for the others:
  // -5 twice gives -10 and 7 twice gives 14.
  const CounterBlock amounts = {999999, -5, 7};
  AddToInfluenceResources(&amounts, At(4));
  AddToInfluenceResources(&amounts, At(4));
  EXPECT_EQ(At(4)->resources.counter0, 999999);
  EXPECT_EQ(At(4)->resources.counter1, -10);
  EXPECT_EQ(At(4)->resources.counter2, 14);
  // The relation value is a signed byte, down to -128, while byte 0 is read unsigned, so 200 comes
  // back as 200.
  SetRelationValue(GetInfluenceRelation(At(4), 9), -128);
  SetRelationByte0(GetInfluenceRelation(At(4), 9), 200);
  EXPECT_EQ(GetRelationValue(GetInfluenceRelation(At(4), 9)), -128);
  EXPECT_EQ(GetRelationByte0(GetInfluenceRelation(At(4), 9)), 200);
  // The two records in use are far apart, so a count that stopped at the first free record would
  // be wrong.
  Occupy(4, 1);
  Occupy(30, 2);
  EXPECT_EQ(CountInfluences(table_.get()), 2);
}

}  // namespace
