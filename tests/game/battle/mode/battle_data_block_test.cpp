// The army record's current-group reader, and the index rings that hand
// out free group, army and unit numbers.

#include "game/battle/mode/battle_data_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// A position is valid from 0 up to the smaller of the count and the capacity. Both limits matter:
// a count 5 past the capacity still allows the last real slot, but not the slot after it.
TEST(ArmyCurrentGroupTest, ReadsTheListEntryOnlyInsideTheList) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t position;
    int32_t group;
  };
  const Case cases[] = {
      {"first entry", 3, 0, 40},
      {"last entry", 3, 2, 42},
      {"at the count", 3, 3, kBattleNoGroup},
      {"negative position", 3, -1, kBattleNoGroup},
      {"negative count", -2, 0, kBattleNoGroup},
      {"count past the capacity", kArmyGroupListCapacity + 5, kArmyGroupListCapacity - 1,
       40 + kArmyGroupListCapacity - 1},
      {"position past the capacity", kArmyGroupListCapacity + 5, kArmyGroupListCapacity, kBattleNoGroup},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    // Each slot holds 40 plus its own index, so the value read tells which slot was used: position
    // 2 gives 42.
    for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) army.groupList[i] = 40 + i;
    army.groupCount = c.count;
    army.groupPosition = c.position;
    EXPECT_EQ(GetArmyCurrentGroup(army), c.group) << c.name;
  }
}

// One pop of `ring` through `pop` after slot `slot` was given `value` and
// the head and count were set; the head and count after it.
template <typename Ring, typename Pop>
int32_t PopFrom(Ring& ring, Pop pop, int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter,
                int32_t* countAfter) {
  // The rings do not need to share an entry type, so the value is cast to whatever type this ring
  // stores.
  ring.entries[slot] = static_cast<std::remove_reference_t<decltype(ring.entries[0])>>(value);
  ring.head = head;
  ring.count = count;
  // The callable must work on this same ring, since it takes no argument and reads the head, count
  // and slot set just above.
  const int32_t popped = pop();
  *headAfter = ring.head;
  *countAfter = ring.count;
  return popped;
}

// Each ring with its none value: a pop takes the head, counts down and
// moves the head on past the last slot to the first; an empty ring answers
// its none value and keeps its head and count.
TEST(IndexRingTest, APopTakesTheHeadAndWrapsAndAnEmptyRingAnswersItsNoneValue) {
  using PopCall = int32_t (*)(int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter,
                              int32_t* countAfter);
  // One row per ring. The lambdas capture nothing and so convert to a plain function pointer,
  // which lets rings of different types and pop functions share one table.
  struct Ring {
    const char* name;
    int32_t capacity;
    int32_t none;
    PopCall pop;
  };
  const Ring rings[] = {
      {"free groups", kBattleGroups, kBattleNoGroup,
       [](int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter, int32_t* countAfter) {
         // A new block is made on the heap for each call, so nothing carries over from one pop to
         // the next.
         auto block = std::make_unique<BattleDataBlock>();
         BattleGroupRing& ring = block->freeGroups;
         return PopFrom(ring, [&] { return ring.Pop(); }, head, count, slot, value, headAfter, countAfter);
       }},
      {"released armies", kBattleArmies, kBattleNoArmy,
       [](int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter, int32_t* countAfter) {
         auto block = std::make_unique<BattleDataBlock>();
         BattleArmyRing& ring = block->freeArmies;
         return PopFrom(ring, [&] { return ring.Pop(); }, head, count, slot, value, headAfter, countAfter);
       }},
      {"first army ring", kArmyRingCapacity, kBattleNoArmy,
       [](int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter, int32_t* countAfter) {
         auto queues = std::make_unique<BattleUnitIndexQueues>();
         // This ring keeps its capacity in a field instead of in its type, so it is set before the
         // pop, which needs it to know where the head wraps.
         queues->rings[kFirstArmyRing].capacity = kArmyRingCapacity;
         // The shared pop function serves several rings, so the caller passes the none value that
         // fits the numbers in this one.
         const auto pop = [&] { return PopIndexRing(queues.get(), kFirstArmyRing, kBattleNoArmy); };
         return PopFrom(queues->rings[kFirstArmyRing], pop, head, count, slot, value, headAfter, countAfter);
       }},
      {"unit queue", kBattleUnits, kBattleNoUnit,
       [](int32_t head, int32_t count, int32_t slot, int32_t value, int32_t* headAfter, int32_t* countAfter) {
         auto queues = std::make_unique<BattleUnitIndexQueues>();
         queues->rings[kUnitQueueRing].capacity = kBattleUnits;
         // The unit queue has its own pop function, which takes no none value and answers
         // kBattleNoUnit by itself.
         const auto pop = [&] { return PopUnitRing(queues.get()); };
         return PopFrom(queues->rings[kUnitQueueRing], pop, head, count, slot, value, headAfter, countAfter);
       }},
  };
  for (const Ring& r : rings) {
    // The outputs start at -1, which no check below expects, so a value left unwritten would show.
    int32_t head = -1;
    int32_t count = -1;
    // Head 3 with 2 entries and 17 in slot 3: the pop gives 17 and leaves head 4 with 1 entry.
    EXPECT_EQ(r.pop(3, 2, 3, 17, &head, &count), 17) << r.name;
    EXPECT_EQ(head, 4) << r.name;
    EXPECT_EQ(count, 1) << r.name;
    // The head stands on the last slot, so moving on by one must give 0 and not the capacity,
    // while the count goes from 5 to 4.
    EXPECT_EQ(r.pop(r.capacity - 1, 5, r.capacity - 1, 9, &head, &count), 9) << r.name;
    EXPECT_EQ(head, 0) << r.name << ": the head wraps";
    EXPECT_EQ(count, 4) << r.name;
    // Slot 7 does hold 12, but the count is 0. The count alone decides that a ring is empty, so
    // the old entry must not come out.
    EXPECT_EQ(r.pop(7, 0, 7, 12, &head, &count), r.none) << r.name;
    EXPECT_EQ(head, 7) << r.name << ": an empty ring keeps its head";
    EXPECT_EQ(count, 0) << r.name;
  }
}

// An army is on the field when its side is 0 or 1 and the low three flag bits, mask 0x7, are
// clear. Flags 0x210 share no bit with that mask, so they pass; 0x4 does not.
TEST(ArmyOnFieldTest, NeedsASideAndNoneOfTheOutOfPlayBits) {
  struct Case {
    int32_t side;
    uint32_t flags;
    bool onField;
  } const cases[] = {
      {0, 0x0u, true},   {1, 0x0u, true},
      // The retreat bit and the bits above the out-of-play three do not
      // take an army off the field.
      {1, 0x8u, true},   {0, 0x10u | 0x200u, true},
      {0, 0x1u, false},  {1, 0x2u, false}, {0, 0x4u, false},
      {kBattleNoSide, 0x0u, false}, {-1, 0x0u, false}, {3, 0x0u, false},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    army.side = c.side;
    army.flags = c.flags;
    EXPECT_EQ(IsArmyOnField(army), c.onField) << "side " << c.side << " flags 0x" << std::hex << c.flags;
  }
}

}  // namespace

TEST(UnitRecordSetupTest, AnIndexOfNoneKeepsTheRecordsIndex) {
  struct Case {
    int32_t given;
    int32_t want;
  } cases[] = {{kBattleNoUnit, 42}, {0, 0}, {149, 149}};
  for (const Case& c : cases) {
    BattleUnitRecord unit{};
    // The fields are filled with values unlike their defaults first, so that each check below
    // proves a write, or for the kept ones the lack of it.
    unit.index = 42;
    unit.side = 0;
    unit.group = 7;
    unit.strength = 3.0f;
    unit.flags = 0x10;
    unit.unwritten = 2;
    unit.ids[2] = 5;
    unit.maximumStrength = 9.0f;
    // The index given replaces the stored one unless it is kBattleNoUnit: 0 is a real index and
    // overwrites 42, while none leaves 42 in place.
    InitUnitRecord(&unit, c.given);
    EXPECT_EQ(unit.index, c.want) << c.given;
    EXPECT_EQ(unit.unwritten, 2) << "the value after the group slot is kept";
    EXPECT_EQ(unit.ids[2], -1) << "the type is none";
    EXPECT_EQ(unit.maximumStrength, 0.0f);
    EXPECT_EQ(unit.side, kBattleNoSide);
    EXPECT_EQ(unit.group, kBattleNoGroup);
    // This field's starting value is 30, so clearing the whole record to zero would not be the
    // same as setting it up.
    EXPECT_EQ(unit.word30, 30);
    EXPECT_EQ(unit.strength, 0.0f);
    EXPECT_EQ(unit.flags, 0);
  }
  // A null record is accepted; the call only has to return.
  InitUnitRecord(nullptr, 3);
}

TEST(UnitRecordSetupTest, ANewBlockStartsEveryUnitAtNone) {
  auto block = std::make_unique<BattleDataBlock>();
  // Each index is set to 3 first, so none can come only from the construction. InitUnitRecord
  // called with none would have kept the 3, so the construction has to set the index to none
  // itself.
  for (BattleUnitRecord& unit : block->units) unit.index = 3;
  ConstructBattleData(block.get());
  for (const BattleUnitRecord& unit : block->units) EXPECT_EQ(unit.index, kBattleNoUnit);
}
