// The group operations of the battle steps over a real actor manager:
// where the maps show a group (its own place, or where the actor of its
// first counted member stands) and the entries' units resolved from their
// groups' member lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/actor/core/act_data.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_step_ops.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr int32_t kArmy = 12;
constexpr int32_t kGroup = 40;

class BattleStepOpsGroupsTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    data_->armies[kArmy].index = kArmy;
    data_->armies[kArmy].side = 0;
    BattleGroupRecord& group = Group();
    group.army = kArmy;
    group.position[0] = 7000.0f;
    group.position[1] = 3.0f;
    group.position[2] = 9000.0f;
    group.position[3] = 1.0f;
  }

  BattleGroupRecord& Group() { return data_->groups[kGroup]; }
  // The group lists `members` in order, each (unit, slot); unit u's record
  // names itself and its actor stands at (1000 u, 0, 2000 u).
  void List(BattleGroupRecord& group, std::initializer_list<std::pair<int32_t, int32_t>> members) {
    group.indexCount = 0;
    int32_t e = 0;
    for (const auto& [unit, slot] : members) {
      group.entries[e].words[0] = unit;
      group.entries[e].words[1] = kGroup;
      group.entries[e].words[2] = slot;
      group.indexEntries[group.indexCount++] = e++;
      if (unit < 0 || unit >= kBattleUnits) continue;
      data_->units[unit].index = unit;
      if (manager_->actors[unit] != nullptr) continue;
      CActDataBase* actor = PlaceTestActor(manager_, 0, unit);
      ASSERT_NE(actor, nullptr);
      actor->GetPosition()->Position = {1000.0f * unit, 0.0f, 2000.0f * unit, 1.0f};
    }
  }
  static void Expect(const float at[4], float x, float y, float z) {
    EXPECT_EQ(at[0], x);
    EXPECT_EQ(at[1], y);
    EXPECT_EQ(at[2], z);
    EXPECT_EQ(at[3], 1.0f);
  }

  ScopedBattleData data_;
};

TEST_F(BattleStepOpsGroupsTest, GroupDisplayPosition) {
  struct Case {
    const char* name;
    uint8_t flags;
    int32_t modeWords[2];
    int32_t firstMode;  // the first member's unit mode word
    bool members;
    int32_t shownUnit;  // -1: the group's own place, -2: nowhere
  };
  const Case cases[] = {
      {"led group", 0x0, {0, 0}, 0, true, -1},
      {"leaderless, first member", kGroupLeaderless, {0, 0}, 0, true, 5},
      {"leaderless, member detached once", kGroupLeaderless, {0, 0}, 1, true, 5},
      {"leaderless, first member away: the next", kGroupLeaderless, {0, 0}, 2, true, 8},
      {"leaderless, both mode words set", kGroupLeaderless, {3, 1}, 0, true, 5},
      {"leaderless, only the first mode word", kGroupLeaderless, {3, 0}, 0, true, -1},
      {"leaderless without members", kGroupLeaderless, {0, 0}, 0, false, -1},
      {"out of play", kGroupOut, {0, 0}, 0, true, -2},
      {"empty", kGroupEmpty | kGroupLeaderless, {0, 0}, 0, true, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleGroupRecord& group = Group();
    group.flags = c.flags;
    group.modeWords[0] = c.modeWords[0];
    group.modeWords[1] = c.modeWords[1];
    List(group, {});
    if (c.members) List(group, {{5, 1}, {8, 2}});
    data_->units[5].detached = c.firstMode;
    data_->units[8].detached = 0;
    float at[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    GroupDisplayPosition(kGroup, at);
    if (c.shownUnit == -2) {
      Expect(at, 0.0f, 0.0f, 0.0f);
    } else if (c.shownUnit == -1) {
      Expect(at, 7000.0f, 3.0f, 9000.0f);
    } else {
      Expect(at, 1000.0f * c.shownUnit, 0.0f, 2000.0f * c.shownUnit);
    }
  }
  // No member counts (bad entries, a unit of no record, all away): the
  // group's own place.
  BattleGroupRecord& group = Group();
  group.flags = kGroupLeaderless;
  group.modeWords[0] = group.modeWords[1] = 0;
  List(group, {{kBattleUnits, 0}, {5, 1}});
  group.indexEntries[1] = kGroupPoolEntries;
  float at[4];
  GroupDisplayPosition(kGroup, at);
  Expect(at, 7000.0f, 3.0f, 9000.0f);
  // No army, a group out of range: nowhere.
  group.army = kBattleNoArmy;
  GroupDisplayPosition(kGroup, at);
  Expect(at, 0.0f, 0.0f, 0.0f);
  for (const int32_t bad : {-1, kBattleGroups}) {
    at[0] = 5.0f;
    GroupDisplayPosition(bad, at);
    Expect(at, 0.0f, 0.0f, 0.0f);
  }
  GroupDisplayPosition(kGroup, nullptr);
}

TEST_F(BattleStepOpsGroupsTest, EntryUnitsFromTheirGroupsMembers) {
  static EntryUnitsRecord entries[kResolvedEntries];
  for (EntryUnitsRecord& entry : entries) entry = EntryUnitsRecord{};
  List(Group(), {{5, 1}, {8, 3}, {9, 3}});
  data_->groups[41].army = kArmy;  // a group that lists nobody
  // Entry 0: the member at slot 3 (the first listed there), at slot 1, at
  // a slot nobody holds, and a slot of a group that lists nobody.
  entries[0].members[0] = {kGroup, 77, 3};
  entries[0].members[1] = {kGroup, 77, 1};
  entries[0].members[2] = {kGroup, 77, 2};
  entries[0].members[3] = {41, 77, 0};
  // Entry 1 is done; entry 39's slots name no group or one out of range.
  entries[1] = entries[0];
  entries[1].done = 1;
  entries[39].members[0] = {kBattleNoGroup, 77, 1};
  entries[39].members[1] = {-1, 77, 1};
  entries[39].members[2] = {kGroup, 77, 1};
  ResolveEntryUnits(entries);
  EXPECT_EQ(entries[0].members[0].unit, 8);
  EXPECT_EQ(entries[0].members[1].unit, 5);
  EXPECT_EQ(entries[0].members[2].unit, kBattleNoUnit);
  EXPECT_EQ(entries[0].members[3].unit, kBattleNoUnit);
  for (const EntryMemberSlot& slot : entries[1].members) EXPECT_EQ(slot.unit, 77);
  EXPECT_EQ(entries[39].members[0].unit, 77);
  EXPECT_EQ(entries[39].members[1].unit, 77);
  EXPECT_EQ(entries[39].members[2].unit, 5);
  // An entry left untouched by default names no group in any slot.
  EXPECT_EQ(entries[20].members[0].unit, kBattleNoUnit);
  ResolveEntryUnits(nullptr);
}

}  // namespace
