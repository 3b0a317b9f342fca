// The simulation's save entries one by one: a base AI record and a group
// AI record written and read back into fresh records, and entries damaged
// field by field refused with the record left as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sim_save_entries.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// One damaged field of an entry: the bytes written over it.
struct Damage {
  const char* name;
  uint32_t offset;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Damaged(const uint8_t* entry, uint32_t size, const Damage& damage) {
  std::vector<uint8_t> copy(entry, entry + size);
  std::memcpy(copy.data() + damage.offset, damage.bytes.data(), damage.bytes.size());
  return copy;
}

std::vector<int32_t> Listed(const SimList& list) {
  return std::vector<int32_t>(list.elements, list.elements + list.Size());
}

class BaseAiEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBaseAiRecord(&saved_, 4);
    saved_.node = 17;
    saved_.owner = 1;
    saved_.presenceMask = 0x5;
    saved_.threatWord = 0xA1B2C3D4u;
    for (const int32_t army : {0, 249, 12}) ASSERT_TRUE(PushSimList(&saved_.firstArmies, army));
    ASSERT_TRUE(PushSimList(&saved_.secondArmies, 200));
    ASSERT_TRUE(WriteBaseAiEntry(entry_, saved_));
  }

  BaseAiRecord saved_{};
  uint8_t entry_[kBaseAiEntryBytes] = {};
};

TEST_F(BaseAiEntryTest, ReadsBackIntoAFreshRecord) {
  BaseAiRecord fresh{};
  InitBaseAiRecord(&fresh, 0);
  ASSERT_TRUE(PushSimList(&fresh.secondArmies, 99));  // replaced, not appended to
  ASSERT_TRUE(ReadBaseAiEntry(entry_, &fresh));
  EXPECT_EQ(fresh.base, 4);
  EXPECT_EQ(fresh.node, 17);
  EXPECT_EQ(fresh.owner, 1);
  EXPECT_EQ(fresh.presenceMask, 0x5);
  EXPECT_EQ(fresh.threatWord, 0xA1B2C3D4u);
  EXPECT_EQ(Listed(fresh.firstArmies), std::vector<int32_t>({0, 249, 12}));
  EXPECT_EQ(Listed(fresh.secondArmies), std::vector<int32_t>({200}));
}

TEST_F(BaseAiEntryTest, DamagedEntriesAreRefused) {
  // Layout: six bytes, the threat word, then per list a 16-bit count and
  // 120 bytes.
  const Damage cases[] = {
      {"base past none", 0, {21}},
      {"owner past none", 2, {3}},
      {"first count past the room", 10, {121, 0}},
      {"negative second count", 132, {0xFF, 0xFF}},
      {"listed army past none", 12, {251}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> damaged = Damaged(entry_, kBaseAiEntryBytes, c);
    BaseAiRecord target{};
    InitBaseAiRecord(&target, 9);
    ASSERT_TRUE(PushSimList(&target.firstArmies, 7));
    EXPECT_FALSE(ReadBaseAiEntry(damaged.data(), &target));
    EXPECT_EQ(target.base, 9);
    EXPECT_EQ(target.owner, kBattleNoSide);
    EXPECT_EQ(Listed(target.firstArmies), std::vector<int32_t>({7}));
    EXPECT_TRUE(Listed(target.secondArmies).empty());
  }
  EXPECT_FALSE(ReadBaseAiEntry(nullptr, &saved_));
  EXPECT_FALSE(ReadBaseAiEntry(entry_, nullptr));
}

class GroupAiEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<BattleSimBlock>();
    InitGroupAiRecord(&saved_, 3);
    saved_.moveTarget = {100.0f, 5.0f, 2500.0f, 1.0f};
    saved_.goalHeading = 1.5f;
    saved_.destinationCell[0] = 12;
    saved_.destinationCell[1] = 99;
    saved_.state = 10;
    saved_.targetBattleObject = 40;
    saved_.flags = 0x10011u;
    saved_.stepsInState = 70000;
    saved_.contactCode = 3;
    saved_.goalNode = 127;
    saved_.tickCountdown = 9;
    // Without a simulation block the army and the engaged group read as none.
    ASSERT_EQ(GetBattleSimBlock(), nullptr);
    ASSERT_TRUE(WriteGroupAiEntry(entry_, saved_));
  }

  std::unique_ptr<BattleSimBlock> sim_;
  GroupAiRecord saved_{};
  uint8_t entry_[kGroupAiEntryBytes] = {};
};

TEST_F(GroupAiEntryTest, ReadsBackIntoAFreshRecord) {
  GroupAiRecord fresh{};
  InitGroupAiRecord(&fresh, 3);
  fresh.engagedGroup = &sim_->groups[5];
  ASSERT_TRUE(ReadGroupAiEntry(entry_, sim_.get(), &fresh));
  EXPECT_EQ(fresh.moveTarget.x, 100.0f);
  EXPECT_EQ(fresh.moveTarget.z, 2500.0f);
  EXPECT_EQ(fresh.goalHeading, 1.5f);
  EXPECT_EQ(fresh.destinationCell[0], 12);
  EXPECT_EQ(fresh.destinationCell[1], 99);
  EXPECT_EQ(fresh.state, 10);
  EXPECT_EQ(fresh.targetBattleObject, 40);
  EXPECT_EQ(fresh.flags, 0x10011u);
  EXPECT_EQ(fresh.stepsInState, 70000);
  EXPECT_EQ(fresh.contactCode, 3);
  EXPECT_EQ(fresh.goalNode, 127);
  EXPECT_EQ(fresh.tickCountdown, 9u);
  EXPECT_EQ(fresh.army, nullptr);
  EXPECT_EQ(fresh.engagedGroup, nullptr);
}

TEST_F(GroupAiEntryTest, DamagedEntriesAreRefused) {
  // Layout: four points of three floats, three headings, the destination
  // cell, the army and the engaged group (16 bits each), the surface
  // (16 bits), the state and the battle object (a byte each), three words,
  // then the contact code and the node bytes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint8_t nanBytes[4];
  std::memcpy(nanBytes, &nan, 4);
  const Damage cases[] = {
      {"NaN in a point", 16, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}},
      {"NaN heading", 56, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}},
      {"army past none", 68, {251, 0}},
      {"engaged group past none", 70, {0x59, 0x02}},  // 601
      {"surface past none", 72, {0xE8, 0x03}},         // 1000
      {"state past 10", 74, {11}},
      {"battle object past none", 75, {41}},
      {"contact code 4", 88, {4}},
      {"node past none", 89, {129}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> damaged = Damaged(entry_, kGroupAiEntryBytes, c);
    GroupAiRecord target{};
    InitGroupAiRecord(&target, 8);
    GroupAiRecord before;
    std::memcpy(static_cast<void*>(&before), &target, sizeof before);
    EXPECT_FALSE(ReadGroupAiEntry(damaged.data(), sim_.get(), &target));
    EXPECT_EQ(std::memcmp(&before, &target, sizeof before), 0);
  }
  GroupAiRecord target{};
  EXPECT_FALSE(ReadGroupAiEntry(entry_, nullptr, &target));
}

TEST_F(GroupAiEntryTest, NoEngagedGroupIsSavedAs600) {
  // With the simulation block present the references resolve to indexes;
  // a record without an engaged group keeps the groups' none value.
  ScopedProgramHeap heap(16u << 20);
  ASSERT_TRUE(heap.ok());
  BattleSimBlock* sim = AllocSimBlock();
  ASSERT_NE(sim, nullptr);
  GroupAiRecord record{};
  InitGroupAiRecord(&record, 2);
  record.army = &sim->armies[8];
  record.engagedGroup = nullptr;
  uint8_t entry[kGroupAiEntryBytes] = {};
  ASSERT_TRUE(WriteGroupAiEntry(entry, record));
  EXPECT_EQ(entry[68] | entry[69] << 8, 8);
  EXPECT_EQ(entry[70] | entry[71] << 8, kSimGroups);
  record.engagedGroup = &sim->groups[37];
  ASSERT_TRUE(WriteGroupAiEntry(entry, record));
  EXPECT_EQ(entry[70] | entry[71] << 8, 37);
  FreeSimBlock();
}

// The side's request plan: its free-entry ring is kept as it stands, head
// and all, so a ring that wraps past its last byte comes back handing out
// the same entries in the same order.
class SideAiEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.countdown = 30;
    saved_.player = 1;
    saved_.periodCounter = -1;
    saved_.coolDown = 2;
    for (SideRequestEntry& e : saved_.entries) {
      e.targetArmy = kSimArmies;
      e.targetBase = kSimBases;
    }
    // Entries 4, 9, 0, 13, 7 free, from the ring's byte 18 round to byte 2;
    // 11 and 3 in use.
    const uint8_t freeOrder[] = {4, 9, 0, 13, 7};
    saved_.freeHead = 18;
    saved_.freeCount = 5;
    for (int32_t i = 0; i < 5; ++i) saved_.freeRing[(18 + i) % kSideRequestEntries] = freeOrder[i];
    saved_.active[0] = 11;
    saved_.active[1] = 3;
    saved_.activeCount = 2;
    saved_.entries[11].targetArmy = 42;
    saved_.entries[11].point = {1.0f, 2.0f, 3.0f, 1.0f};
    saved_.entries[3].stratagem = 17;
    ASSERT_TRUE(WriteSideAiEntry(entry_, saved_));
  }

  static std::vector<int32_t> FreeOrder(const SideRequestRecord& r) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < r.freeCount; ++i) order.push_back(r.freeRing[(r.freeHead + i) % kSideRequestEntries]);
    return order;
  }

  SideRequestRecord saved_{};
  uint8_t entry_[kSideAiEntryBytes] = {};
};

TEST_F(SideAiEntryTest, TheFreeRingComesBackInOrderAcrossItsWrap) {
  SideRequestRecord fresh{};
  ASSERT_TRUE(ReadSideAiEntry(entry_, &fresh));
  EXPECT_EQ(FreeOrder(fresh), (std::vector<int32_t>{4, 9, 0, 13, 7}));
  EXPECT_EQ(fresh.freeHead, 18);
  EXPECT_EQ(fresh.activeCount, 2);
  EXPECT_EQ(fresh.active[0], 11);
  EXPECT_EQ(fresh.active[1], 3);
  EXPECT_EQ(fresh.countdown, 30);
  EXPECT_EQ(fresh.player, 1);
  EXPECT_EQ(fresh.periodCounter, -1);
  EXPECT_EQ(fresh.coolDown, 2);
  EXPECT_EQ(fresh.entries[11].targetArmy, 42);
  EXPECT_EQ(fresh.entries[11].point.y, 2.0f);
  EXPECT_EQ(fresh.entries[3].stratagem, 17);
  EXPECT_EQ(FreeOrder(saved_), (std::vector<int32_t>{4, 9, 0, 13, 7})) << "writing leaves the ring as it was";
}

TEST_F(SideAiEntryTest, DamagedRingsAreRefused) {
  // Layout: four words, the 20 ring bytes at 16, the head at 36, the count
  // at 37, the 20 bytes of entries in use at 38 and their count at 58.
  const Damage cases[] = {
      {"a ring byte naming no entry", 18, {20}},
      {"head past the ring", 36, {20}},
      {"more free than entries", 37, {21}},
      {"an entry both free and in use", 38, {4}},
      {"an entry in use twice", 39, {11}},
      {"an in-use entry past the table", 39, {20}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> damaged = Damaged(entry_, kSideAiEntryBytes, c);
    SideRequestRecord target{};
    target.countdown = 77;
    EXPECT_FALSE(ReadSideAiEntry(damaged.data(), &target));
    EXPECT_EQ(target.countdown, 77);
    EXPECT_EQ(target.freeCount, 0);
  }
}

}  // namespace
