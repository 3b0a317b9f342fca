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

}  // namespace
