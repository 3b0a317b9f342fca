// The battle object table: creation with its replacements and serials,
// activation (model, vision stamp, side list, timers, the bases that see
// it), the side change, the removal, full lists dropping their appends,
// and the save region's round trip and refusals.

#include "game/battle/stratagem/battle_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/battle/ai/vision_map_set.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "tests/support/scoped_engine_allocator.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

using ScopedStratagemServices = ScopedServices<&GetStratagemServices, &InstallStratagemServices>;

// One logged call to a model service. The hooks in SetUp append to g_models in call order, so a
// test can check which calls came and which came first. Fields a call does not carry are stored as
// 0.
struct ModelCall {
  int32_t what;  // 0 request, 1 remove, 2 side
  int32_t index;
  int32_t value;  // request: model id; side: display side
  float radius;
  int32_t side;
};
// Globals, because the service hooks below are lambdas without captures. They outlive a test, so
// SetUp clears both before the next one.
std::vector<ModelCall> g_models;
std::vector<int32_t> g_stoppedEffects;

// Bit of the mode state's flagsA. While it is set, a creation that does not ask for the first
// counter takes its serial from serialCounters[1]; otherwise serialCounters[0] serves.
constexpr uint32_t kSecondSerialFlag = 0x800000u;

// Overwrites four bytes at byte offset `at` in the machine's own byte order. The caller keeps at +
// 4 within the region. The memcpy makes an unaligned offset fine.
void Put(std::vector<uint8_t>& region, uint32_t at, int32_t value) { std::memcpy(region.data() + at, &value, 4); }
// The table the refusal test reads into: empty, first counter at 55.
bool IsKept(const BattleObjectTable& table) {
  // The region used there has objects 0 and 1 in use, one in each side's list. A read that stored
  // part of it before refusing would therefore show in the kinds, the list counts or the free
  // ring, and 55 is a counter value that region does not hold.
  return table.serialCounters[0] == 55 && table.objects[0].kind == kBattleObjectFreeKind &&
         table.objects[1].kind == kBattleObjectFreeKind && table.sides[0].count == 0 && table.sides[1].count == 0 &&
         table.freeRing.count == kBattleObjectCount;
}
// World units along one grid cell: 10.5f * kCell is the middle of cell 10, so offsets in whole
// cells stay clear of cell borders.
constexpr float kCell = 1000.0f;

// Runs the object functions on a table of its own, with the model and effect services replaced by
// recorders. Vision is optional: only tests that call MakeVision have a map set, so in the others
// objects are created without one.
class BattleObjectsTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    g_models.clear();
    g_stoppedEffects.clear();
    // Kind k: model 900 + k, radius 150, a vision range of 25 tenths (a
    // square of half-width 2 cells); kind 7 has no row.
    services_->battleObjectKind = [](int32_t kind, BattleObjectKindRow* out) {
      // Answering false sends creation down the path without a row: model id -1, radius 0 and the
      // least vision square.
      if (kind == 7) return false;
      *out = {150.0f, 900 + kind, 25};
      return true;
    };
    // The service's argument order differs from ModelCall's: model and radius come before the
    // index. The first argument is not logged.
    services_->requestBattleObjectModel = [](int32_t, int32_t model, float radius, int32_t index, int32_t side) {
      g_models.push_back({0, index, model, radius, side});
    };
    services_->removeBattleObjectModel = [](int32_t index) { g_models.push_back({1, index, 0, 0.0f, 0}); };
    // The display side is logged in `value`, not in `side`, which stays 0; tests of a side change
    // must read `value`.
    services_->setBattleObjectModelSide = [](int32_t index, int32_t side) {
      g_models.push_back({2, index, side, 0.0f, 0});
    };
    services_->stopBattleObjectEffect = [](int32_t handle) { g_stoppedEffects.push_back(handle); };
    // Creation takes its index from the free ring, so the ring has to be filled with all indices
    // before the first Create.
    ConstructBattleObjectTable(&table_);
    // Army 1 on side 0, army 2 on side 1, army 3 without a side.
    FieldArmy(1, 0, 0.0f, 0.0f);
    FieldArmy(2, 1, 0.0f, 0.0f);
    // Filled in by hand instead of through FieldArmy: the army exists under its index but belongs
    // to no side, which creation must refuse.
    data_->armies[3].index = 3;
    data_->armies[3].side = kBattleNoSide;
  }
  void TearDown() override {
    // Lets the map set go before the base fixture tears down. This also runs after tests that
    // never made one.
    ReleaseVisionMapSet();
    StratagemFixture::TearDown();
  }

  VisionMapSet* MakeVision() {
    VisionMapSet* set = AllocVisionMapSet();
    InitVisionMapSet(set);
    return set;
  }
  // Creates through table_, by default in the middle of cell (10, 10). The vision tests count
  // their distances from that cell, so moving the default would change what they see.
  int32_t Create(int32_t army, int32_t kind, float x = 10.5f * kCell, float z = 10.5f * kCell, bool first = false) {
    const float point[4] = {x, 0.0f, z, 1.0f};
    return CreateBattleObject(&table_, army, kind, point, first);
  }
  std::vector<int32_t> List(int32_t side) const { return ListOf(table_, side); }
  static std::vector<int32_t> ListOf(const BattleObjectTable& table, int32_t side) {
    std::vector<int32_t> out;
    // The loop has no bound of its own: it relies on GetSideBattleObject answering
    // kNoBattleObjectIndex past the last entry, also for a full list. The result keeps the list's
    // order, oldest entry first.
    for (int32_t i = 0;; ++i) {
      const int32_t o = GetSideBattleObject(&table, side, i);
      if (o == kNoBattleObjectIndex) return out;
      out.push_back(o);
    }
  }
  // Returns the cell's 64-bit word, in which bit n stands for object n: object 1 shows as 0x2. The
  // 40 objects fit in one word.
  uint64_t LayerAt(float x, float z) {
    return ReadGridCell64(&GetVisionMapSet()->objectLayer, hxgl::S_VECTOR4{x, 0.0f, z, 1.0f});
  }

  // Declared first, so it is constructed before the services and the table and destroyed after
  // them.
  ScopedEngineAllocator allocator_;
  ScopedStratagemServices services_;
  BattleObjectTable table_{};
};

TEST_F(BattleObjectsTest, ConstructionLeavesEveryObjectFreeAndTheRingInIndexOrder) {
  // Dirties one object, so the second construction has to reset a used table and not merely find a
  // fresh one.
  table_.objects[5].kind = 3;
  ConstructBattleObjectTable(&table_);
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    EXPECT_EQ(table_.objects[i].index, i);
    EXPECT_EQ(table_.objects[i].kind, kBattleObjectFreeKind);
    EXPECT_EQ(table_.objects[i].serial, kBattleObjectNoSerial);
    EXPECT_EQ(table_.freeRing.entries[i], i);
  }
  EXPECT_EQ(table_.freeRing.count, kBattleObjectCount);
  EXPECT_TRUE(List(0).empty());
  EXPECT_TRUE(List(1).empty());
  // Side 2 is past the two sides: the lookup answers no object instead of reading beyond the
  // lists.
  EXPECT_EQ(GetSideBattleObject(&table_, 2, 0), kNoBattleObjectIndex);
  EXPECT_EQ(GetBattleObjectSide(&table_, 0), kBattleNoSide);
}

TEST_F(BattleObjectsTest, CreationFillsActivatesAndListsTheObject) {
  // A frame other than 0, so that a placementFrame left unset would be noticed.
  SetNow(345);
  const int32_t o = Create(2, 4, 3000.0f, 4000.0f);
  ASSERT_EQ(o, 0);
  const BattleObject& object = table_.objects[o];
  EXPECT_EQ(object.kind, 4);
  EXPECT_EQ(object.army, 2);
  EXPECT_EQ(object.side, 1);
  EXPECT_EQ(object.active, 1);
  EXPECT_EQ(object.placementFrame, 345u);
  EXPECT_EQ(object.lifeTimer, kBattleObjectLifeTicks);
  EXPECT_EQ(object.secondTimer, 0);
  EXPECT_EQ(object.serial, 0);
  float point[4];
  ASSERT_TRUE(GetBattleObjectPoint(&table_, o, point));
  EXPECT_EQ(point[0], 3000.0f);
  EXPECT_EQ(point[2], 4000.0f);
  EXPECT_EQ(GetBattleObjectSide(&table_, o), 1);
  EXPECT_EQ(List(1), std::vector<int32_t>{0});
  EXPECT_TRUE(List(0).empty());
  ASSERT_EQ(g_models.size(), 1u);
  EXPECT_EQ(g_models[0].what, 0);
  EXPECT_EQ(g_models[0].index, 0);
  // Kind 4 through the row service: 900 + 4.
  EXPECT_EQ(g_models[0].value, 904);
  EXPECT_EQ(g_models[0].radius, 150.0f);
  EXPECT_EQ(g_models[0].side, 1);
  EXPECT_EQ(table_.freeRing.count, kBattleObjectCount - 1);
}

TEST_F(BattleObjectsTest, CreationIsRefusedForAnArmyWithoutASideOrAFreeKind) {
  struct Case {
    const char* what;
    int32_t army;
    int32_t kind;
  } cases[] = {{"army without a side", 3, 4}, {"no army", 250, 4},   {"negative army", -1, 4},
               {"free kind", 1, -1},           {"negative kind", 1, -2}};
  for (const Case& c : cases) {
    EXPECT_EQ(Create(c.army, c.kind), kNoBattleObjectIndex) << c.what;
    // A refusal must not take an index from the ring, or each refused creation would lose one
    // object for good.
    EXPECT_EQ(table_.freeRing.count, kBattleObjectCount) << c.what;
  }
  EXPECT_EQ(CreateBattleObject(nullptr, 1, 4, nullptr, false), kNoBattleObjectIndex);
  EXPECT_TRUE(g_models.empty());
}

TEST_F(BattleObjectsTest, AnArmysObjectOfTheSameKindIsReplacedElseTheOldestOfAFullList) {
  // The same kind of the same army goes, with its model; another army's or
  // another kind stays.
  const int32_t first = Create(1, 4);
  const int32_t other = Create(1, 5);
  const int32_t foreign = Create(2, 4);
  // Drops the three requests of the setup, so that entry 0 below is the replacement's first call.
  g_models.clear();
  const int32_t second = Create(1, 4);
  // Indices 0 to 2 are in use and the ring's head is at 3. The replaced object's index 0 goes
  // behind 39, so it is not handed out again at once.
  EXPECT_EQ(second, 3);
  EXPECT_EQ(table_.objects[first].kind, kBattleObjectFreeKind);
  EXPECT_EQ(table_.objects[first].serial, kBattleObjectNoSerial);
  EXPECT_EQ(table_.objects[other].kind, 5);
  EXPECT_EQ(table_.objects[foreign].kind, 4);
  EXPECT_EQ(List(0), (std::vector<int32_t>{other, second}));
  ASSERT_GE(g_models.size(), 2u);
  EXPECT_EQ(g_models[0].what, 1);
  EXPECT_EQ(g_models[0].index, first);
  EXPECT_EQ(g_models[1].what, 0);
  EXPECT_EQ(g_models[1].index, second);
  // The freed index waits at the ring's tail.
  EXPECT_EQ(table_.freeRing.entries[(table_.freeRing.head + table_.freeRing.count - 1) % kBattleObjectCount], first);

  // A full side list gives up its first object for a new kind.
  ConstructBattleObjectTable(&table_);
  // Each kind is new to the army, so the same-kind rule stays out of the way and the list fills up
  // to its capacity.
  for (int32_t k = 0; k < kBattleObjectSideListCapacity; ++k) ASSERT_EQ(Create(1, 10 + k), k);
  const int32_t extra = Create(1, 99);
  EXPECT_EQ(extra, kBattleObjectSideListCapacity);
  EXPECT_EQ(table_.objects[0].kind, kBattleObjectFreeKind);
  std::vector<int32_t> expected;
  for (int32_t k = 1; k <= kBattleObjectSideListCapacity; ++k) expected.push_back(k);
  EXPECT_EQ(List(0), expected);
}

TEST_F(BattleObjectsTest, WithEveryObjectInUseTheReplacedObjectsIndexServesTheNewOne) {
  for (int32_t k = 0; k < kBattleObjectSideListCapacity; ++k) ASSERT_EQ(Create(1, 10 + k), k);
  for (int32_t k = 0; k < kBattleObjectSideListCapacity; ++k) {
    ASSERT_EQ(Create(2, 10 + k), kBattleObjectSideListCapacity + k);
  }
  // From here a creation can succeed only if the old object is removed before the new index is
  // drawn; the other order would find the ring empty.
  ASSERT_EQ(table_.freeRing.count, 0);
  // Side 0's list is full: its first object goes.
  EXPECT_EQ(Create(1, 99), 0);
  EXPECT_EQ(table_.objects[0].kind, 99);
  EXPECT_EQ(List(0).back(), 0);
  EXPECT_EQ(List(0).size(), static_cast<size_t>(kBattleObjectSideListCapacity));
  // Army 2's own object of kind 15 goes.
  EXPECT_EQ(Create(2, 15), kBattleObjectSideListCapacity + 5);
  // Kind 15 is 10 + 5, so army 2's object of it has index 20 + 5 = 25. Side 1's list is full too,
  // but the same-kind rule comes first: 25 goes and not 20, the oldest, and the new object joins
  // the list's end.
  EXPECT_EQ(List(1).back(), kBattleObjectSideListCapacity + 5);
  EXPECT_EQ(table_.freeRing.count, 0);
  // The first 40 creations took serials 0 to 39, so the one that replaced object 0 got 40.
  EXPECT_EQ(table_.objects[0].serial, 2 * kBattleObjectSideListCapacity);
}

TEST_F(BattleObjectsTest, SerialsComeFromTheCounterTheModeFlagAndTheCreatorChoose) {
  struct Case {
    const char* what;
    bool flag;
    bool first;
    int32_t counter;
  } cases[] = {
      {"flag clear", false, false, 0},
      {"flag clear, first asked", false, true, 0},
      {"flag set", true, false, 1},
      {"flag set, first asked", true, true, 0},
  };
  // Running count per counter. The counters carry on from case to case, ending at 6 and 2 after
  // the four cases of two creations.
  int32_t expected[2] = {0, 0};
  int32_t kind = 20;
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.flag ? kSecondSerialFlag : 0u);
    for (int32_t n = 0; n < 2; ++n) {
      // A new kind each time keeps the objects from replacing one another.
      const int32_t o = Create(1, kind++, 1000.0f, 1000.0f, c.first);
      ASSERT_LT(o, kBattleObjectCount) << c.what;
      EXPECT_EQ(table_.objects[o].serial, expected[c.counter]++) << c.what;
    }
    EXPECT_EQ(table_.serialCounters[0], expected[0]) << c.what;
    EXPECT_EQ(table_.serialCounters[1], expected[1]) << c.what;
  }
}

// At the largest int32 the counter stops counting, so both objects share that serial. Wrapping
// round would give a negative counter, which the region's reader refuses, so the save is tried as
// well.
TEST_F(BattleObjectsTest, ASpentSerialCounterStaysAtItsLastValue) {
  table_.serialCounters[0] = std::numeric_limits<int32_t>::max();
  const int32_t a = Create(1, 4);
  const int32_t b = Create(1, 5);
  EXPECT_EQ(table_.objects[a].serial, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(table_.objects[b].serial, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(table_.serialCounters[0], std::numeric_limits<int32_t>::max());
  // The table still saves and reads back.
  std::vector<uint8_t> region(kBattleObjectRegionBytes, 0);
  ASSERT_TRUE(WriteBattleObjectRegion(region.data(), kBattleObjectRegionBytes, table_));
  BattleObjectTable read{};
  EXPECT_TRUE(ReadBattleObjectRegion(region.data(), kBattleObjectRegionBytes, &read));
}

TEST_F(BattleObjectsTest, ActivatingAListedObjectAgainListsItOnce) {
  const int32_t o = Create(1, 4);
  ActivateBattleObject(&table_, o);
  EXPECT_EQ(List(0), std::vector<int32_t>{o});
  // The round trip is a second check on the list: the reader refuses a region that names an index
  // twice.
  std::vector<uint8_t> region(kBattleObjectRegionBytes, 0);
  ASSERT_TRUE(WriteBattleObjectRegion(region.data(), kBattleObjectRegionBytes, table_));
  BattleObjectTable read{};
  EXPECT_TRUE(ReadBattleObjectRegion(region.data(), kBattleObjectRegionBytes, &read));
}

TEST_F(BattleObjectsTest, ActivationStampsTheObjectLayerAndRecordsTheBasesThatSeeIt) {
  MakeVision();
  // Bases: 0 two cells off (seen), 1 three cells off (not), 2 two cells
  // off but not active for the AI, 3 on the object but outside the world.
  PlaceBase(0, 0, 12.5f * kCell, 10.5f * kCell);
  PlaceBase(1, 0, 13.5f * kCell, 10.5f * kCell);
  PlaceBase(2, 0, 10.5f * kCell, 8.5f * kCell);
  PlaceBase(3, 0, 10.5f * kCell, 10.5f * kCell);
  data_->bases[3].position[1] = -5.0f;
  for (int32_t b : {0, 1, 3}) data_->bases[b].baseFlags |= 0x2u;
  // Uses up index 0, so the tested object is 1. Its layer bit 0x2 then differs from base 0's bit
  // 0x1 in baseInView.
  Create(1, 40, 100.5f * kCell, 100.5f * kCell);  // index 0, far off
  const int32_t o = Create(1, 4);
  ASSERT_EQ(o, 1);
  EXPECT_NE(table_.objects[o].visionStamp, kBattleObjectNoStamp);
  // Bit b stands for base b. Bases 1, 2 and 3 each fail for one reason: distance, the missing 0x2
  // flag, and a height below the world.
  EXPECT_EQ(table_.objects[o].baseInView, 0x1u);
  // From cell 10 a half-width of 2 covers cells 8 to 12, so 12 is the last stamped cell and 13 is
  // outside.
  EXPECT_EQ(LayerAt(12.5f * kCell, 12.5f * kCell) & 0x2u, 0x2u);  // corner of the 5 x 5 square
  EXPECT_EQ(LayerAt(13.5f * kCell, 10.5f * kCell) & 0x2u, 0u);
  // A kind without a row stamps the least square: one cell around.
  const int32_t small = Create(1, 7, 50.5f * kCell, 50.5f * kCell);
  // The shift binds tighter than the &, so this tests bit `small` of the word. One cell around 50
  // covers 49 to 51.
  EXPECT_EQ(LayerAt(51.5f * kCell, 51.5f * kCell) >> small & 1u, 1u);
  EXPECT_EQ(LayerAt(52.5f * kCell, 50.5f * kCell) >> small & 1u, 0u);
  // The model is still requested without a row, with values that name none.
  EXPECT_EQ(g_models.back().value, -1);
  EXPECT_EQ(g_models.back().radius, 0.0f);

  // Removed, its stamp leaves with the next refresh.
  RemoveBattleObject(&table_, o, false);
  EXPECT_EQ(table_.objects[o].visionStamp, kBattleObjectNoStamp);
  RefreshVisionMapSet(GetVisionMapSet());
  EXPECT_EQ(LayerAt(10.5f * kCell, 10.5f * kCell) & 0x2u, 0u);
}

TEST_F(BattleObjectsTest, ASideChangeMovesTheListStampAndDisplaySide) {
  MakeVision();
  const int32_t o = Create(1, 4);
  // Kept to show that the change makes a new stamp for the new side instead of keeping the old
  // handle.
  const int32_t stamp = table_.objects[o].visionStamp;
  g_models.clear();
  ChangeBattleObjectSide(1, &table_, o);
  EXPECT_EQ(table_.objects[o].side, 1);
  EXPECT_TRUE(List(0).empty());
  EXPECT_EQ(List(1), std::vector<int32_t>{o});
  EXPECT_NE(table_.objects[o].visionStamp, kBattleObjectNoStamp);
  EXPECT_NE(table_.objects[o].visionStamp, stamp);
  ASSERT_EQ(g_models.size(), 1u);
  EXPECT_EQ(g_models[0].what, 2);
  // The model service gets a display side, not the plain one: side 1 becomes 2 and side 0 stays 0.
  // The request at creation passes the plain side 1.
  EXPECT_EQ(g_models[0].value, 2);
  ChangeBattleObjectSide(0, &table_, o);
  EXPECT_EQ(g_models.back().value, 0);
  EXPECT_EQ(List(0), std::vector<int32_t>{o});

  // Nothing for the side it has, a side out of range, a free object or an
  // index of 40 and above.
  g_models.clear();
  ChangeBattleObjectSide(0, &table_, o);
  ChangeBattleObjectSide(2, &table_, o);
  ChangeBattleObjectSide(1, &table_, 5);
  ChangeBattleObjectSide(1, &table_, kNoBattleObjectIndex);
  ChangeBattleObjectSide(1, nullptr, o);
  EXPECT_TRUE(g_models.empty());
  EXPECT_EQ(table_.objects[o].side, 0);
}

TEST_F(BattleObjectsTest, FullSideListsDropTheirAppendsSilently) {
  for (int32_t k = 0; k < kBattleObjectSideListCapacity; ++k) ASSERT_EQ(Create(2, 10 + k), k);
  const int32_t o = Create(1, 4);
  const std::vector<int32_t> before = List(1);
  // The side changes although list 1 has no room, which leaves the object in neither list while it
  // is still in use.
  ChangeBattleObjectSide(1, &table_, o);
  EXPECT_EQ(table_.objects[o].side, 1);
  EXPECT_EQ(List(1), before);
  EXPECT_TRUE(List(0).empty());
  // Its removal leaves the other side's list as it was.
  RemoveBattleObject(&table_, o, true);
  EXPECT_EQ(List(1), before);
  // The unlisted object's index still returns to the ring; only army 2's 20 objects stay in use.
  EXPECT_EQ(table_.freeRing.count, kBattleObjectCount - kBattleObjectSideListCapacity);
}

TEST_F(BattleObjectsTest, RemovalReleasesTheObjectItsEffectAndOnRequestItsModel) {
  const int32_t a = Create(1, 4);
  const int32_t b = Create(1, 5);
  table_.objects[a].effect = 77;
  g_models.clear();
  // With false the model is left alone, but the effect is stopped and the list entry and index are
  // released all the same.
  RemoveBattleObject(&table_, a, false);
  EXPECT_EQ(table_.objects[a].kind, kBattleObjectFreeKind);
  EXPECT_EQ(table_.objects[a].serial, kBattleObjectNoSerial);
  EXPECT_EQ(table_.objects[a].effect, kBattleObjectNoEffect);
  EXPECT_EQ(g_stoppedEffects, std::vector<int32_t>{77});
  EXPECT_TRUE(g_models.empty());
  EXPECT_EQ(List(0), std::vector<int32_t>{b});
  float point[4];
  EXPECT_FALSE(GetBattleObjectPoint(&table_, a, point));
  RemoveBattleObject(&table_, b, true);
  ASSERT_EQ(g_models.size(), 1u);
  EXPECT_EQ(g_models[0].what, 1);
  EXPECT_EQ(g_stoppedEffects.size(), 1u);  // b held no effect
  // A free object, another index or no table: nothing.
  const int32_t ring = table_.freeRing.count;
  RemoveBattleObject(&table_, a, true);
  RemoveBattleObject(&table_, kNoBattleObjectIndex, true);
  RemoveBattleObject(nullptr, 0, true);
  EXPECT_EQ(table_.freeRing.count, ring);
  EXPECT_EQ(g_models.size(), 1u);
}

TEST_F(BattleObjectsTest, TheSaveRegionRoundTripsTheTable) {
  // With the flag set the four creations advance only the second counter, to 4 against 0, so a
  // round trip that swapped the two would fail.
  GetGameModeState()->flagsA.store(kSecondSerialFlag);
  Create(1, 4, 1234.5f, 6789.0f);
  const int32_t moved = Create(1, 5);
  Create(2, 6);
  const int32_t gone = Create(2, 8);
  ChangeBattleObjectSide(1, &table_, moved);
  RemoveBattleObject(&table_, gone, true);
  table_.objects[moved].state = 3;
  // Bits 0, 2 and 19, so that a field saved too narrow would lose the highest one.
  table_.objects[moved].baseInView = 0x80005u;
  // Ten bytes more than the layout, filled with a marker that would show a write past its end.
  std::vector<uint8_t> region(kBattleObjectRegionBytes + 10, 0xEE);
  ASSERT_TRUE(WriteBattleObjectRegion(region.data(), static_cast<uint32_t>(region.size()), table_));
  EXPECT_EQ(region[kBattleObjectRegionBytes], 0xEE);  // nothing past the layout

  BattleObjectTable read{};
  ConstructBattleObjectTable(&read);
  ASSERT_TRUE(ReadBattleObjectRegion(region.data(), kBattleObjectRegionBytes, &read));
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    const BattleObject& a = table_.objects[i];
    const BattleObject& b = read.objects[i];
    EXPECT_EQ(b.index, i);
    EXPECT_EQ(b.kind, a.kind) << i;
    EXPECT_EQ(b.side, a.side) << i;
    EXPECT_EQ(b.army, a.army) << i;
    EXPECT_EQ(b.state, a.state) << i;
    EXPECT_EQ(std::memcmp(b.point, a.point, sizeof a.point), 0) << i;
    EXPECT_EQ(b.placementFrame, a.placementFrame) << i;
    EXPECT_EQ(b.lifeTimer, a.lifeTimer) << i;
    EXPECT_EQ(b.baseInView, a.baseInView) << i;
    EXPECT_EQ(b.serial, a.serial) << i;
    EXPECT_EQ(b.active, a.active) << i;
    // A stamp is a handle into the live map set, so reading leaves none; RestampBattleObjects
    // makes new ones.
    EXPECT_EQ(b.visionStamp, kBattleObjectNoStamp) << i;
  }
  EXPECT_EQ(read.serialCounters[0], table_.serialCounters[0]);
  EXPECT_EQ(read.serialCounters[1], table_.serialCounters[1]);
  EXPECT_EQ(ListOf(read, 0), List(0));
  EXPECT_EQ(ListOf(read, 1), List(1));
  // Object 1 joined side 1 after object 2, so the saved list must keep joining order and not index
  // order.
  EXPECT_EQ(List(1), (std::vector<int32_t>{2, moved}));
  // The rebuilt ring hands out the free objects, lowest first.
  EXPECT_EQ(read.freeRing.count, kBattleObjectCount - 3);
  // Objects 0 to 2 are in use, so the rebuilt ring starts at 3. The live table would hand out 4
  // next, since 3 was freed to its ring's tail: ring order is not saved. A null point is accepted
  // here.
  EXPECT_EQ(CreateBattleObject(&read, 1, 30, nullptr, false), gone);
}

TEST_F(BattleObjectsTest, ReadObjectsAreStampedAndShownAgain) {
  const int32_t o = Create(2, 4);
  Create(1, 5, 60.5f * kCell, 60.5f * kCell);
  // Leaves index 2 free, a gap that restamping has to pass over without a stamp or a model
  // request.
  RemoveBattleObject(&table_, Create(1, 6), true);
  std::vector<uint8_t> region(kBattleObjectRegionBytes, 0);
  ASSERT_TRUE(WriteBattleObjectRegion(region.data(), kBattleObjectRegionBytes, table_));
  ConstructBattleObjectTable(&table_);
  ASSERT_TRUE(ReadBattleObjectRegion(region.data(), kBattleObjectRegionBytes, &table_));
  // Made only after the read, so the stamps checked below can come from RestampBattleObjects
  // alone.
  MakeVision();
  g_models.clear();
  RestampBattleObjects(&table_);
  ASSERT_EQ(g_models.size(), 2u);
  EXPECT_EQ(g_models[0].index, o);
  EXPECT_EQ(g_models[0].value, 904);
  EXPECT_EQ(g_models[0].side, 1);
  EXPECT_EQ(g_models[1].index, 1);
  EXPECT_NE(table_.objects[o].visionStamp, kBattleObjectNoStamp);
  EXPECT_EQ(table_.objects[2].visionStamp, kBattleObjectNoStamp);
  EXPECT_EQ(LayerAt(10.5f * kCell, 10.5f * kCell) & 0x1u, 0x1u);
  EXPECT_EQ(LayerAt(60.5f * kCell, 60.5f * kCell) & 0x2u, 0x2u);
  RestampBattleObjects(nullptr);
}

TEST_F(BattleObjectsTest, TheSaveRegionRefusesShortOrDamagedRegionsAndKeepsTheTable) {
  Create(1, 4);
  // Object 1 goes into side 1's list, which lets a case below put it into side 0's list as a
  // foreign entry.
  Create(2, 5);
  std::vector<uint8_t> good(kBattleObjectRegionBytes, 0);
  ASSERT_TRUE(WriteBattleObjectRegion(good.data(), kBattleObjectRegionBytes, table_));
  EXPECT_FALSE(WriteBattleObjectRegion(good.data(), kBattleObjectRegionBytes - 1, table_));

  // Offsets into the region: the present byte is at 0, the objects start at 4 and the side lists
  // follow them. A list is a four-byte count and then one byte per index; the two serial counters
  // end the region.
  constexpr uint32_t kObjects = 4;
  constexpr uint32_t kLists = kObjects + kBattleObjectCount * kBattleObjectEntryBytes;
  using Region = std::vector<uint8_t>;
  struct Case {
    const char* what;
    void (*damage)(Region& r);
  } cases[] = {
      {"unknown present byte", [](Region& r) { r[0] = 2; }},
      {"kind below -1", [](Region& r) { Put(r, kObjects, -2); }},
      {"used object without a side", [](Region& r) { Put(r, kObjects + 4, 2); }},
      {"owner out of range", [](Region& r) { Put(r, kObjects + 8, 250); }},
      {"serial below -1", [](Region& r) { Put(r, kObjects + 48, -5); }},
      {"point not a number",
       [](Region& r) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         std::memcpy(r.data() + kObjects + 16, &nan, 4);
       }},
      {"list count past capacity", [](Region& r) { Put(r, kLists, 21); }},
      {"negative list count", [](Region& r) { Put(r, kLists, -1); }},
      {"list names a free object", [](Region& r) { r[kLists + 4] = 9; }},
      {"list names another side's object", [](Region& r) { r[kLists + 4] = 1; }},
      {"list names an index past the table", [](Region& r) { r[kLists + 4] = 40; }},
      {"an index listed twice",
       [](Region& r) {
         // The count has to rise to 2 as well, or the second index byte would lie beyond the
         // list's used part. Both entries then name object 0.
         Put(r, kLists, 2);
         r[kLists + 5] = 0;
       }},
      {"negative serial counter", [](Region& r) { Put(r, kBattleObjectRegionBytes - 8, -1); }},
  };
  BattleObjectTable kept{};
  ConstructBattleObjectTable(&kept);
  kept.serialCounters[0] = 55;
  for (const Case& c : cases) {
    // A fresh copy for each case, so a refusal can come only from that case's one change.
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    BattleObjectTable into = kept;
    EXPECT_FALSE(ReadBattleObjectRegion(bad.data(), kBattleObjectRegionBytes, &into)) << c.what;
    EXPECT_TRUE(IsKept(into)) << c.what;
  }
  // A truncated region fails cleanly; a cleared one (no writer) keeps the
  // table and answers true.
  BattleObjectTable into = kept;
  EXPECT_FALSE(ReadBattleObjectRegion(good.data(), kBattleObjectRegionBytes - 1, &into));
  EXPECT_FALSE(ReadBattleObjectRegion(nullptr, kBattleObjectRegionBytes, &into));
  EXPECT_FALSE(ReadBattleObjectRegion(good.data(), kBattleObjectRegionBytes, nullptr));
  // The first byte decides: 0 means nothing was saved and counts as success, while the 2 of the
  // first case is refused.
  const std::vector<uint8_t> cleared(kBattleObjectRegionBytes, 0);
  EXPECT_TRUE(IsKept(into));
  EXPECT_TRUE(ReadBattleObjectRegion(cleared.data(), kBattleObjectRegionBytes, &into));
  EXPECT_TRUE(IsKept(into));
  // The undamaged region reads.
  EXPECT_TRUE(ReadBattleObjectRegion(good.data(), kBattleObjectRegionBytes, &into));
  EXPECT_EQ(into.objects[1].side, 1);
}

}  // namespace
