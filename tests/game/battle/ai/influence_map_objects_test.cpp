// The influence maps' tracked objects: their lifetime at 60 and 30 frames
// a second, whom they match, where they find their records (armies,
// groups, bases, and the actors of units), that a refresh marks the
// position fetched by the refresh before, and which of them light the
// vision map.

#include "game/battle/ai/influence_map_objects.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/actor/core/act_data.h"
#include "game/battle/ai/influence_map.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_engine_allocator.h"

namespace {

// Sets the ticks per frame for one scope and puts the earlier value back at its end, so a case run
// at 2 ticks cannot change how fast lifetimes fall in the next.
class ScopedFrameTicks {
 public:
  explicit ScopedFrameTicks(int32_t ticks) : before_(GetCurrentTicksPerFrame()) { SetCurrentFrameRate(ticks); }
  // An earlier value below 1 is not restored as it was; 1 is set instead, so at least one tick a
  // frame is in force afterwards.
  ~ScopedFrameTicks() { SetCurrentFrameRate(before_ >= 1 ? before_ : 1); }
  // A copy would restore the rate a second time, at a moment of its own, so copying is ruled out.
  ScopedFrameTicks(const ScopedFrameTicks&) = delete;
  ScopedFrameTicks& operator=(const ScopedFrameTicks&) = delete;

 private:
  int32_t before_;
};

// Members are destroyed in reverse order, so map_ goes first and gives its blocks back while
// allocator_ still stands. Keep the map declared last.
class MapObjectTest : public ::testing::Test {
 protected:
  // Cells are 1000 units wide, so x = 5500 falls in column 5; the pool holds 40 objects.
  void SetUp() override { map_.Init(1000, 1000, 128, 128, 40); }

  ScopedEngineAllocator allocator_;
  ScopedBattleData battle_;
  CBattleFlagInfluenceMap map_;
};

// Each refresh takes the frame's ticks off a positive lifetime and removes the object once less
// than 1 is left. An object that starts at 0 or -1 is not counted down at all.
TEST_F(MapObjectTest, ALimitedObjectLosesTheFramesTicksAndExpiresBelowOne) {
  struct Case {
    const char* name;
    int32_t ticks;
    int32_t lifetime;
    int32_t refreshesSurvived;  // -1: never expires within the loop
  };
  // At 2 ticks a lifetime of 3 goes 3, 1, -1: one refresh survived, and the -1 reached by counting
  // down does not turn into unlimited. At 1 tick it goes 3, 2, 1, 0: two survived. With 60 at 2
  // ticks, 2 are left after 29 refreshes and the 30th removes the object.
  const Case cases[] = {
      {"3 at 30 frames a second", 2, 3, 1},
      {"3 at 60 frames a second", 1, 3, 2},
      {"60 at 30 frames a second", 2, 60, 29},
      {"1 at 60 frames a second", 1, 1, 0},
      {"unlimited", 2, -1, -1},
      {"0 is unlimited too", 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFrameTicks ticks(c.ticks);
    // An unlimited object outlives its case, so the map is emptied before the next one; otherwise
    // ObjectCount would not reach 0 when the new object expires.
    map_.RemoveAll();
    map_.AddGridObject(2500.0f, 0.0f, 2500.0f, 1.0f, 1, 1);
    map_.LastObject()->lifetime = c.lifetime;
    map_.LastObject()->mask = 0x8u;
    int32_t survived = 0;
    // The bound of 100 ends the unlimited cases; the limited ones stop as soon as the object is
    // gone.
    for (int32_t i = 0; i < 100 && map_.ObjectCount() > 0; ++i) {
      map_.Refresh();
      if (map_.ObjectCount() > 0) {
        ++survived;
        EXPECT_EQ(map_.ReadCell64At(2, 2), 0x8u);
      } else {
        EXPECT_EQ(map_.ReadCell64At(2, 2), 0u);
      }
    }
    EXPECT_EQ(survived, c.refreshesSurvived < 0 ? 100 : c.refreshesSurvived);
  }
}

// Every field is made dirty before Init, because an object that serves again must carry nothing
// over from its last use: neither a lifetime nor a link into a list.
TEST_F(MapObjectTest, InitGivesAFreshEntryOfItsClassesKind) {
  struct Case {
    const char* name;
    CBattleObject* object;
    int32_t kind;
  };
  CBattleObject plain;
  CBattleObjectArmy army;
  CBattleObjectGroup group;
  CBattleObjectUnit unit;
  CBattleObjectBase base;
  CBattleObjectGrid grid;
  const Case cases[] = {{"base class", &plain, -1}, {"army", &army, 0}, {"group", &group, 1},
                        {"unit", &unit, 2},         {"base", &base, 3}, {"grid", &grid, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBattleObject& o = *c.object;
    EXPECT_EQ(o.lifetime, -1);
    o.position = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
    o.lifetime = 9;
    o.stamped = 1;
    o.workWord = 5;
    o.next = &plain;
    o.Init(3, 4, 5);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.recordIndex, 3);
    EXPECT_EQ(o.width, 4);
    EXPECT_EQ(o.height, 5);
    EXPECT_EQ(o.lifetime, -1);
    EXPECT_EQ(o.stamped, 0);
    EXPECT_EQ(o.workWord, 0);
    EXPECT_EQ(o.next, nullptr);
    // Init leaves the position alone and copies it to stampedPosition, which is why y reads the 2
    // written before the call.
    EXPECT_EQ(o.stampedPosition.y, 2.0f);
    EXPECT_FALSE(o.IsExpired());
  }
}

// Matches compares addresses: the record found through the object's own index against the one
// passed in. An index past the table finds null, so it equals a null argument. Grid and base class
// objects have no record and answer false even to null.
TEST_F(MapObjectTest, EachClassMatchesItsOwnRecordAndAnIndexPastItsTableMatchesNull) {
  struct Case {
    const char* name;
    CBattleObject* object;
    int32_t index;
    const void* record;
    bool matches;
  };
  CBattleObjectArmy army;
  CBattleObjectGroup group;
  CBattleObjectUnit unit;
  CBattleObjectBase base;
  CBattleObjectGrid grid;
  CBattleObject plain;
  // The tables hold 250 armies, 600 groups, 150 units and 20 bases, so 250, 600, 150 and 20 are
  // the first indices past the end. Army 300 against army 249 shows that such an index is not
  // pulled back to the last record.
  const Case cases[] = {
      {"army, its record", &army, 12, &battle_->armies[12], true},
      {"army, the next record", &army, 12, &battle_->armies[13], false},
      {"army, null", &army, 12, nullptr, false},
      {"army 300, null", &army, 300, nullptr, true},
      {"army 300, army 249", &army, 300, &battle_->armies[249], false},
      {"army 250, null", &army, 250, nullptr, true},
      {"group, its record", &group, 599, &battle_->groups[599], true},
      {"group, an army record", &group, 99, &battle_->armies[99], false},
      {"group 600, null", &group, 600, nullptr, true},
      {"unit, its record", &unit, 149, &battle_->units[149], true},
      {"unit, a group record", &unit, 149, &battle_->groups[149], false},
      {"unit 150, null", &unit, 150, nullptr, true},
      {"base, its record", &base, 19, &battle_->bases[19], true},
      {"base, the one before", &base, 19, &battle_->bases[18], false},
      {"base 20, null", &base, 20, nullptr, true},
      {"grid, null", &grid, -1, nullptr, false},
      {"grid, an army record", &grid, 0, &battle_->armies[0], false},
      {"base class, null", &plain, 0, nullptr, false},
      {"base class, an army record", &plain, 0, &battle_->armies[0], false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.object->Init(c.index, 1, 1);
    EXPECT_EQ(c.object->Matches(c.record), c.matches);
  }
}

TEST_F(MapObjectTest, ARefreshMarksThePositionFetchedByTheRefreshBefore) {
  BattleGroupRecord& group = battle_->groups[40];
  group.index = 40;
  group.position[0] = 5500.0f;
  group.position[2] = 7500.0f;
  map_.AddGroupObject(&group, 1, 1);
  map_.LastObject()->mask = 0x1u;
  // Added at (0, 0, 0): the first refresh marks there, then fetches.
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(0, 0), 0x1u);
  EXPECT_EQ(map_.LastObject()->stamped, 1);
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(0, 0), 0u);
  EXPECT_EQ(map_.ReadCell64At(5, 7), 0x1u);
  // The group moves: one refresh later its mark follows.
  group.position[0] = 9500.0f;
  // This refresh still marks x = 5500, fetched last time, and only then reads 9500; the mark moves
  // to column 9 in the refresh after it.
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(5, 7), 0x1u);
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(5, 7), 0u);
  EXPECT_EQ(map_.ReadCell64At(9, 7), 0x1u);
  // stampedPosition holds the place the latest refresh marked, which is the one to compare with
  // the cells.
  EXPECT_EQ(map_.LastObject()->stampedPosition.x, 9500.0f);
}

// An army's position is read from its record again at each refresh, while a base's is copied once,
// when it is added.
TEST_F(MapObjectTest, ArmiesFollowTheirRecordAndBasesStayWhereTheyWereAdded) {
  BattleArmyRecord& army = battle_->armies[3];
  army.index = 3;
  army.position[0] = 20500.0f;
  army.position[2] = 30500.0f;
  BattleBaseRecord& base = battle_->bases[6];
  base.position[0] = 40500.0f;
  base.position[1] = 12.0f;
  base.position[2] = 50500.0f;
  map_.AddArmyObject(&army, 1, 1);
  map_.LastObject()->mask = 0x1u;
  map_.AddBaseObject(&base, 1, 1);
  map_.LastObject()->mask = 0x2u;
  // The test writes no index into the base record, so the 6 comes from the record's place in the
  // table.
  EXPECT_EQ(map_.LastObject()->recordIndex, 6);
  EXPECT_EQ(map_.LastObject()->position.y, 12.0f);
  EXPECT_EQ(map_.LastObject()->position.w, 1.0f);
  // Two refreshes are needed before the army shows at (20, 30): the first fetches its position,
  // the second marks it.
  map_.Refresh();
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(20, 30), 0x1u);
  EXPECT_EQ(map_.ReadCell64At(40, 50), 0x2u);
  // Moving the record would put the base in column 0 if it were read again; after two refreshes
  // the mark is still in column 40.
  base.position[0] = 500.0f;
  map_.Refresh();
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(40, 50), 0x2u);
  // Removed by their records.
  map_.RemoveBaseObject(&base);
  map_.RemoveArmyObject(&army);
  EXPECT_EQ(map_.ObjectCount(), 0);
}

// An object is added even when its record cannot be placed, and it then holds the none index of
// its class. Five are added here, with ids 0 to 4.
TEST_F(MapObjectTest, ARecordOutsideTheBlockOrNullGetsTheNoneIndex) {
  BattleBaseRecord stray{};
  map_.AddBaseObject(&stray, 1, 1);
  EXPECT_EQ(map_.LastObject()->recordIndex, kBattleNoBase);
  map_.AddBaseObject(nullptr, 1, 1);
  EXPECT_EQ(map_.LastObject()->recordIndex, kBattleNoBase);
  map_.AddArmyObject(nullptr, 1, 1);
  EXPECT_EQ(map_.LastObject()->recordIndex, kBattleNoArmy);
  map_.AddUnitObject(nullptr, 1, 1);
  EXPECT_EQ(map_.LastObject()->recordIndex, kBattleNoUnit);
  map_.AddGroupObject(nullptr, 1, 1);
  EXPECT_EQ(map_.LastObject()->recordIndex, kBattleNoGroup);
  // Each of them matches a null record: removing null takes the first.
  map_.RemoveMatching(nullptr);
  // One call removes one object, though all five match null: id 0 goes and id 1 becomes the head.
  EXPECT_EQ(map_.ObjectCount(), 4);
  EXPECT_EQ(map_.FirstObject()->id, 1);
}

// An army lights the map when its record's viewer is -1, and a base according to the control flag
// of the side that owns it. Units, groups and grid objects light it whatever their record says.
TEST_F(MapObjectTest, WhichObjectsLightTheVisionMap) {
  CBattleObjectArmy army;
  army.Init(5, 1, 1);
  EXPECT_FALSE(IsVisionSource(army));
  battle_->armies[5].viewer = -1;
  EXPECT_TRUE(IsVisionSource(army));
  // Index 250 is the first past the army table, so there is no viewer to read and the answer is
  // false.
  army.Init(250, 1, 1);
  EXPECT_FALSE(IsVisionSource(army));

  CBattleObjectBase base;
  battle_->bases[2].owner = 1;
  battle_->sides[1].controlFlag = 0;
  base.Init(2, 1, 1);
  EXPECT_TRUE(IsVisionSource(base));
  battle_->sides[1].controlFlag = 1;
  EXPECT_FALSE(IsVisionSource(base));
  battle_->bases[2].owner = 2;
  EXPECT_FALSE(IsVisionSource(base));
  battle_->bases[2].owner = -1;
  EXPECT_FALSE(IsVisionSource(base));

  CBattleObjectUnit unit;
  unit.Init(149, 1, 1);
  CBattleObjectGroup group;
  // Group 1000 lies past the 600 records and still counts as a source, so for this class no record
  // is looked up.
  group.Init(1000, 1, 1);
  CBattleObjectGrid grid;
  grid.Init(-1, 1, 1);
  EXPECT_TRUE(IsVisionSource(unit));
  EXPECT_TRUE(IsVisionSource(group));
  EXPECT_TRUE(IsVisionSource(grid));
  CBattleObject plain;
  plain.Init(0, 1, 1);
  EXPECT_FALSE(IsVisionSource(plain));
}

// Units are found through their actors.
class MapUnitObjectTest : public ActorCoreTest {
 protected:
  // The base fixture goes first, since the test places its actor through the manager_ it provides.
  void SetUp() override {
    ActorCoreTest::SetUp();
    map_.Init(1000, 1000, 128, 128, 40);
  }
  // The map is released before the base fixture is taken down, in the reverse of the order in
  // SetUp.
  void TearDown() override {
    map_.Release();
    ActorCoreTest::TearDown();
  }

  ScopedEngineAllocator allocator_;
  ScopedBattleData battle_;
  CBattleFlagInfluenceMap map_;
};

TEST_F(MapUnitObjectTest, AUnitObjectStandsWithItsActorAndAtTheOriginWithoutOne) {
  constexpr int32_t kUnit = 17;
  battle_->units[kUnit].index = kUnit;
  CActDataBase* actor = PlaceTestActor(manager_, 0, kUnit);
  ASSERT_NE(actor, nullptr);
  // The vector's w is 0 on purpose: the object's position must come out with w = 1 whatever is
  // passed here.
  hxgl::S_VECTOR4 at{33600.0f, 5.0f, 44700.0f, 0.0f};
  actor->GetPosition()->SetPositionFromVector(&at);
  map_.AddUnitObject(&battle_->units[kUnit], 1, 1);
  map_.LastObject()->mask = 0x40u;
  // The first refresh marks the origin and fetches (33600, 5, 44700); the second marks column 33,
  // row 44.
  map_.Refresh();
  EXPECT_EQ(map_.LastObject()->position.x, 33600.0f);
  EXPECT_EQ(map_.LastObject()->position.y, 5.0f);
  EXPECT_EQ(map_.LastObject()->position.w, 1.0f);
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(33, 44), 0x40u);

  // Its actor gone, the unit marks the cell under (0, 0, 0) from the next
  // refresh on.
  battle_->units[kUnit].index = kBattleNoUnit;
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(33, 44), 0x40u);
  map_.Refresh();
  EXPECT_EQ(map_.ReadCell64At(33, 44), 0u);
  EXPECT_EQ(map_.ReadCell64At(0, 0), 0x40u);
  EXPECT_EQ(map_.LastObject()->position.w, 1.0f);
}

}  // namespace
