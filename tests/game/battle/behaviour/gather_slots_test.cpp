/*
 * Checks how a gather slot ages, starts and is freed, how slots are looked up, and how units are
 * linked into position buckets. The fixture works on slot 2: SetUp resets it, Open fills it with
 * unit 5 as anchor, and Arrive marks arrivals. A test then steps the slot and reads its fields, or
 * asks IsFree whether the step reset it. Open leaves the timer, the started mark and the arrivals
 * alone, so the case loops reset the slot before each use. The bucket tests at the end follow the
 * linked lists through direct calls and through one simulation update.
 */
#include "game/battle/behaviour/gather_slots.h"

#include <gtest/gtest.h>

#include "game/battle/behaviour/simulation_step.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

constexpr int32_t kGatherGroup = 7;
constexpr int32_t kGatherAnchor = 5;

class GatherSlotTest : public BattleBehaviourTest {
 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    Group(3, kGatherGroup);
    Unit(kGatherAnchor, kGatherGroup, kUnitControllerComputer);
    slot_ = &block_->behaviour.gatherSlots[2];
    ResetGatherSlot(slot_);
  }

  // Slot 2 opened for the group with `kind`, the anchor, a meeting point
  // far from the anchor, and `members` members of the right category.
  void Open(int32_t kind, int32_t members) {
    slot_->group = kGatherGroup;
    slot_->kind = kind;
    slot_->anchorUnit = kGatherAnchor;
    slot_->meetingPoint = hxgl::S_VECTOR4{30000.0f, 0.0f, 30000.0f, 1.0f};
    for (int32_t i = 0; i < members; ++i) {
      UnitRuntimeRecord& member = Unit(10 + i, kGatherGroup, kUnitControllerComputer);
      // The step drops members of the wrong category, so it must fit the kind: 2 for kind 0, and 1
      // for kinds 1 and 2.
      member.officerCategory = kind == 0 ? 2 : 1;
      slot_->members[i] = 10 + i;
    }
    slot_->memberCount = members;
  }
  // Marks the first `count` arrival entries whatever memberCount says, so a case can have 22
  // arrivals with only three members.
  void Arrive(int32_t count) {
    for (int32_t i = 0; i < count; ++i) slot_->arrived[i] = 1;
  }
  // Kind 2 is also a kind in real use, so the kind alone does not show a free slot; the group and
  // the anchor must be gone as well.
  bool IsFree() const { return slot_->group == kBattleNoGroup && slot_->kind == 2 && slot_->anchorUnit == kBattleNoUnit; }

  GatherSlot* slot_ = nullptr;
};

TEST_F(GatherSlotTest, AFreeSlotOnlyCountsItsTimer) {
  StepGatherSlot(slot_, 2);
  EXPECT_EQ(slot_->timer, 2u);
  EXPECT_TRUE(IsFree());
}

TEST_F(GatherSlotTest, ASlotWithoutALiveAnchorIsReset) {
  Open(1, 2);
  slot_->anchorUnit = kBattleNoUnit;
  StepGatherSlot(slot_, 1);
  EXPECT_TRUE(IsFree());

  Open(1, 2);
  // Here the anchor is still named by the slot, and the defeated flag in the battle data, not in
  // the runtime block, makes it count as lost.
  data_->units[kGatherAnchor].flags |= kUnitFlagDefeated;
  StepGatherSlot(slot_, 1);
  EXPECT_TRUE(IsFree());
}

TEST_F(GatherSlotTest, MembersThatLeftTheGroupOrAreOutOfRangeAreDropped) {
  // Members are units 10, 11 and 12. Dropped entries are blanked where they stand and not closed
  // up, so unit 10 stays in entry 0 while the count falls from 3 to 1.
  Open(2, 3);
  block_->units[11].group = &block_->groups[8];  // moved to another group
  slot_->members[2] = 999;                        // no such unit
  StepGatherSlot(slot_, 1);
  EXPECT_EQ(slot_->members[0], 10);
  EXPECT_EQ(slot_->members[1], kBattleNoUnit);
  EXPECT_EQ(slot_->members[2], kBattleNoUnit);
  EXPECT_EQ(slot_->memberCount, 1);
  EXPECT_FALSE(IsFree());

  block_->units[10].officerCategory = 2;  // wrong category for kind 2
  // Unit 10 was the last member left; once it is dropped too, the empty slot is freed in the same
  // step.
  StepGatherSlot(slot_, 1);
  EXPECT_TRUE(IsFree());
}

TEST_F(GatherSlotTest, GatheringStartsOrEndsByArrivalsAfterTheWait) {
  struct Case {
    int32_t kind;
    int32_t arrived;
    uint32_t timer;
    bool starts;
    bool reset;
  };
  // The wait has to pass 180: at 180 nothing is decided, at 181 the slot starts or is freed. One
  // arrival is enough for kinds 0 and 2, while kind 1 is freed with two and starts with three.
  // Twenty-two arrivals start it at timer 5, without the wait.
  for (const Case& c : {Case{2, 1, 180, false, false}, Case{2, 1, 181, true, false}, Case{2, 0, 181, false, true},
                        Case{0, 1, 181, true, false}, Case{1, 2, 181, false, true}, Case{1, 3, 181, true, false},
                        Case{1, 22, 5, true, false}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " arrived " << c.arrived << " timer " << c.timer);
    ResetGatherSlot(slot_);
    Open(c.kind, 3);
    Arrive(c.arrived);
    // One below the wanted value, because the step adds its 1 before it compares.
    slot_->timer = c.timer - 1;
    StepGatherSlot(slot_, 1);
    EXPECT_EQ(slot_->started != 0, c.starts);
    EXPECT_EQ(IsFree(), c.reset);
    if (c.starts) {
      // The timer restarts from zero, so the limit of a started slot counts from its start and not
      // from its opening.
      EXPECT_EQ(slot_->timer, 0u);
    }
  }
}

TEST_F(GatherSlotTest, AStartedSlotIsResetPastItsKindsLimit) {
  struct Case {
    int32_t kind;
    uint32_t timer;
    bool reset;
  };
  // The limit itself is still allowed: kind 0 lasts through 300 and ends at 301, kind 1 lasts
  // through 60 and ends at 61.
  for (const Case& c : {Case{0, 300, false}, Case{0, 301, true}, Case{1, 60, false}, Case{1, 61, true},
                        Case{2, 61, true}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " timer " << c.timer);
    ResetGatherSlot(slot_);
    Open(c.kind, 2);
    slot_->started = 1;
    slot_->timer = c.timer - 1;
    StepGatherSlot(slot_, 1);
    EXPECT_EQ(IsFree(), c.reset);
  }
}

TEST_F(GatherSlotTest, AMarchingSlotEndsWhenItsAnchorReachesTheMeetingPoint) {
  // The slot is not started and its timer only reaches 1, so no time rule can end it here. Open's
  // own meeting point at 30000 is far off, which keeps this distance rule out of the other tests.
  Open(1, 2);
  slot_->meetingPoint = hxgl::S_VECTOR4{11400.0f, 0.0f, 10500.0f, 1.0f};  // 900 from the anchor's actor
  StepGatherSlot(slot_, 1);
  EXPECT_TRUE(IsFree());
}

TEST_F(GatherSlotTest, FindGroupSlotByKeyMatchesGroupAndKind) {
  Open(1, 1);
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, kGatherGroup, 1), slot_);
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, kGatherGroup, 0), nullptr);
  EXPECT_EQ(FindGroupSlotByKey(nullptr, kGatherGroup, 1), nullptr);
  // The free slots hold group 600 and kind 2: asking for that finds none.
  ASSERT_EQ(block_->behaviour.gatherSlots[7].group, 600);
  // Group and kind would both match a free slot, so the group number has to be refused before the
  // slots are compared.
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, 600, 2), nullptr);
  EXPECT_EQ(FindGroupSlotByKey(&block_->behaviour, -1, 1), nullptr);
}

TEST_F(GatherSlotTest, AnAgedFreeSlotIsTheFirstFreeOneThatRestedASecond) {
  // Each case sets slots 0..7 to {group, timer}; the answer is a slot
  // index or -1 for none.
  struct SlotState {
    int32_t group;
    uint32_t timer;
  };
  struct Case {
    const char* name;
    SlotState slots[kSimGatherSlots];
    int32_t expected;
  };
  // A slot is free when its group lies outside 0 to 599, and rested when its timer is at least 60.
  // The lowest index wins, not the longest rest: with timers 59, 60 and 500 in slots 1, 2 and 3
  // the answer is 2.
  const Case cases[] = {
      {"all in use",
       {{1, 99}, {2, 99}, {3, 99}, {4, 99}, {5, 99}, {6, 99}, {7, 99}, {8, 99}},
       -1},
      {"free but just released",
       {{600, 59}, {600, 0}, {3, 99}, {600, 59}, {5, 99}, {6, 99}, {7, 99}, {8, 99}},
       -1},
      {"the first aged one",
       {{1, 99}, {600, 59}, {600, 60}, {600, 500}, {5, 99}, {6, 99}, {7, 99}, {8, 99}},
       2},
      {"a group above 600 and a negative group are free",
       {{1, 99}, {601, 60}, {-1, 60}, {2, 99}, {5, 99}, {6, 99}, {7, 99}, {8, 99}},
       1},
      {"a negative group alone",
       {{1, 99}, {2, 99}, {3, 99}, {4, 99}, {5, 99}, {6, 99}, {7, 99}, {-5, 61}},
       7},
      {"a group in use ages too but stays taken",
       {{599, 900}, {0, 900}, {3, 99}, {4, 99}, {5, 99}, {6, 99}, {7, 99}, {600, 60}},
       7},
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < kSimGatherSlots; ++i) {
      block_->behaviour.gatherSlots[i].group = c.slots[i].group;
      block_->behaviour.gatherSlots[i].timer = c.slots[i].timer;
    }
    GatherSlot* expected = c.expected >= 0 ? &block_->behaviour.gatherSlots[c.expected] : nullptr;
    EXPECT_EQ(FindAgedFreeGroupSlot(&block_->behaviour), expected) << c.name;
  }
  EXPECT_EQ(FindAgedFreeGroupSlot(nullptr), nullptr);
}

// ---------------------------------------------------------------- unit buckets

TEST_F(GatherSlotTest, AUnitsBucketIsItsCoarseCellModSixteen) {
  struct Case {
    float x;
    float z;
    bool active;
    int32_t bucket;
  };
  // Coarse cells are 250 wide and the bucket is (z cell mod 16) * 16 + (x cell mod 16). For (4100,
  // 250) the cells are 16 and 1, giving 16 + 0 = 16. Cell -1 must wrap to 15 and not stay
  // negative. An inactive record goes to bucket 0 wherever it stands.
  for (const Case& c : {Case{4100.0f, 250.0f, true, 16}, Case{4000.0f, 0.0f, true, 0}, Case{4100.0f, 250.0f, false, 0},
                        Case{750.0f, 3999.0f, true, 15 * 16 + 3}, Case{-250.0f, 0.0f, true, 15}}) {
    UnitRuntimeRecord record{};
    record.position = hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f};
    record.flags = c.active ? kUnitRuntimeActive : 0u;
    EXPECT_EQ(GetUnitBucket(&record), c.bucket) << c.x << ", " << c.z;
  }
  EXPECT_EQ(GetUnitBucket(nullptr), 0);
}

TEST_F(GatherSlotTest, RebucketingMovesANodeToTheFrontOfItsNewBucket) {
  UnitBucketTable& table = block_->buckets;
  UnitRuntimeRecord& other = Unit(6, kGatherGroup, kUnitControllerComputer, 4100.0f, 250.0f);
  block_->units[kGatherAnchor].position = hxgl::S_VECTOR4{4100.0f, 0.0f, 250.0f, 1.0f};
  RebucketUnit(6, &table);
  RebucketUnit(kGatherAnchor, &table);
  UnitBucketNode& head = table.heads[16];
  // Unit 5 was linked last and so comes first. The head is a node itself, and the first unit's
  // previous pointer leads back to it.
  ASSERT_EQ(head.next, &table.units[kGatherAnchor]);
  EXPECT_EQ(table.units[kGatherAnchor].previous, &head);
  EXPECT_EQ(table.units[kGatherAnchor].next, &table.units[6]);
  EXPECT_EQ(table.units[6].previous, &table.units[kGatherAnchor]);
  EXPECT_EQ(table.units[6].record, &other);

  // The anchor moves on: bucket 16 keeps unit 6 alone.
  block_->units[kGatherAnchor].position = hxgl::S_VECTOR4{250.0f, 0.0f, 0.0f, 1.0f};
  // At x 250, z 0 the bucket is 1. Both neighbours must be joined when the node leaves, or bucket
  // 16 would still lead to unit 5.
  RebucketUnit(block_, kGatherAnchor);
  EXPECT_EQ(head.next, &table.units[6]);
  EXPECT_EQ(table.units[6].previous, &head);
  EXPECT_EQ(table.heads[1].next, &table.units[kGatherAnchor]);

  // Alone in its bucket, a node comes back to the same place.
  RebucketUnit(6, &table);
  EXPECT_EQ(head.next, &table.units[6]);
  EXPECT_EQ(table.units[6].previous, &head);
  EXPECT_EQ(table.units[6].next, nullptr);

  // Indexes with no unit behind them must leave the lists as they are.
  RebucketUnit(150, &table);
  RebucketUnit(-1, &table);
  EXPECT_EQ(head.next, &table.units[6]);
}

TEST_F(GatherSlotTest, TheSimulationPhaseStepsTheSlotsAndRebucketsOnItsCadence) {
  Open(2, 1);
  block_->tick = 5;  // units 5, 17, 29, ... are rebucketed
  Unit(kGatherAnchor, kGatherGroup, kUnitControllerComputer, 4100.0f, 250.0f);
  // One update has to do both jobs: add the elapsed 1 to the slot's timer, and move unit 5, whose
  // turn comes at tick 5, into bucket 16.
  UpdateSimulationMainThread(block_, 1, GetSimulationStepOps());
  EXPECT_EQ(slot_->timer, 1u);
  EXPECT_EQ(block_->buckets.heads[16].next, &block_->buckets.units[kGatherAnchor]);
}

}  // namespace
