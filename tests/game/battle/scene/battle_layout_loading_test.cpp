// The stage's battle layout copied into the battle records, from records
// the layout writer builds: missing and short records refused with their
// battle record untouched, a fixed route node or base kept, an army's
// group list cut at six and at its end mark, values out of range made
// none, and the sides' base-kind counters.

#include "game/battle/scene/battle_layout_loading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/scoped_battle_data.h"
#include "tools/data_writers/battle_layout_writer.h"

namespace {

// One record kind: its valid bytes, and the copy run on record `index` of
// the block.
struct LayoutKindCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::function<LayoutCopyResult(BattleDataBlock&, const uint8_t*, uint32_t)> load;
  std::function<const void*(const BattleDataBlock&)> record;
  size_t recordBytes;
};

std::vector<LayoutKindCase> LayoutKindCases() {
  return {
      {"route node", datawriters::BuildLayoutRouteNode({}),
       [](BattleDataBlock& b, const uint8_t* at, uint32_t n) { return LoadRouteNode(&b.routeNodes[4], at, n); },
       [](const BattleDataBlock& b) -> const void* { return &b.routeNodes[4]; }, sizeof(BattleRouteNodeRecord)},
      {"base", datawriters::BuildLayoutBase({}),
       [](BattleDataBlock& b, const uint8_t* at, uint32_t n) { return LoadBase(&b.bases[4], at, n); },
       [](const BattleDataBlock& b) -> const void* { return &b.bases[4]; }, sizeof(BattleBaseRecord)},
      {"army", datawriters::BuildLayoutArmy({}),
       [](BattleDataBlock& b, const uint8_t* at, uint32_t n) { return LoadArmy(&b.armies[4], at, n); },
       [](const BattleDataBlock& b) -> const void* { return &b.armies[4]; }, sizeof(BattleArmyRecord)},
      {"group", datawriters::BuildLayoutGroup({}),
       [](BattleDataBlock& b, const uint8_t* at, uint32_t n) { return LoadGroup(&b.groups[4], at, n); },
       [](const BattleDataBlock& b) -> const void* { return &b.groups[4]; }, sizeof(BattleGroupRecord)},
  };
}

TEST(BattleLayoutLoadingTest, MissingAndShortRecordsAreRefusedAndTheirRecordsKept) {
  ScopedBattleData block;
  block->bases[4].baseFlags = 0x1;
  for (const LayoutKindCase& c : LayoutKindCases()) {
    std::vector<uint8_t> before(c.recordBytes);
    std::memcpy(before.data(), c.record(*block.get()), c.recordBytes);
    const uint32_t full = static_cast<uint32_t>(c.bytes.size());
    EXPECT_EQ(c.load(*block.get(), nullptr, full), LayoutCopyResult::kRefused) << c.name;
    EXPECT_EQ(c.load(*block.get(), c.bytes.data(), 0), LayoutCopyResult::kRefused) << c.name;
    EXPECT_EQ(c.load(*block.get(), c.bytes.data(), full - 1), LayoutCopyResult::kRefused) << c.name;
    EXPECT_EQ(std::memcmp(before.data(), c.record(*block.get()), c.recordBytes), 0) << c.name;
    EXPECT_EQ(c.load(*block.get(), c.bytes.data(), full), LayoutCopyResult::kCopied) << c.name;
  }
  EXPECT_EQ(LoadRouteNode(nullptr, LayoutKindCases()[0].bytes.data(), 24), LayoutCopyResult::kRefused);
}

TEST(BattleLayoutLoadingTest, ARouteNodeTakesItsLinksUnlessItIsFixedAlready) {
  ScopedBattleData block;
  datawriters::LayoutRouteNodeSpec spec;
  spec.links = {3, 9, 200, 128, 128, 128, 128, 127};
  spec.costs = {5, 6, 7, 0, 0, 0, 0, 8};
  spec.areaWord = 0x01020304u;
  spec.word = 0xBEEF;
  spec.byte = 7;
  spec.mapByte = 12;
  const std::vector<uint8_t> bytes = datawriters::BuildLayoutRouteNode(spec);
  BattleRouteNodeRecord& node = block->routeNodes[10];
  EXPECT_EQ(node.mapByte, 255);
  ASSERT_EQ(LoadRouteNode(&node, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kCopied);
  EXPECT_EQ(node.links[0][0], 3);
  EXPECT_EQ(node.links[1][0], 9);
  EXPECT_EQ(node.links[2][0], kBattleNoRouteNode);  // 200 names no node
  EXPECT_EQ(node.links[7][0], 127);
  EXPECT_EQ(node.linkCosts[1], 6);
  EXPECT_EQ(node.linkCosts[7], 8);
  EXPECT_EQ(node.areaWord, 0x01020304u);
  EXPECT_EQ(node.layoutWord, 0xBEEF);
  EXPECT_EQ(node.layoutByte, 7);
  EXPECT_EQ(node.mapByte, 12);

  // A node in state 6 keeps its links when the layout is loaded again.
  node.state = 6;
  spec.links[0] = 44;
  const std::vector<uint8_t> again = datawriters::BuildLayoutRouteNode(spec);
  EXPECT_EQ(LoadRouteNode(&node, again.data(), static_cast<uint32_t>(again.size())), LayoutCopyResult::kKept);
  EXPECT_EQ(node.links[0][0], 3);
}

TEST(BattleLayoutLoadingTest, AnArmyTakesItsFieldsAndAtMostSixGroups) {
  ScopedBattleData block;
  BattleArmyRecord& army = block->armies[30];
  struct Case {
    const char* name;
    std::vector<uint16_t> groups;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"seven in the layout", {10, 11, 12, 13, 14, 15}, {10, 11, 12, 13, 14, 15}},
      {"ended by 600", {7, 600, 8}, {7}},
      {"ended by a damaged index", {7, 9, 4000, 8}, {7, 9}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    datawriters::LayoutArmySpec spec;
    spec.groups = c.groups;
    spec.afterGroups = 16;  // a seventh group in the word after the slots
    spec.position = {1500.0f, 20.0f, 2500.0f};
    spec.flagsB = 0x100;
    spec.flags = 0x4;
    spec.cap = 40;
    spec.index = 30;
    spec.base = 25;
    spec.node = 77;
    spec.side = 5;
    spec.listPosition = 9;
    army.capPercent = 60;
    const std::vector<uint8_t> bytes = datawriters::BuildLayoutArmy(spec);
    ASSERT_EQ(LoadArmy(&army, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kCopied) << c.name;
    ASSERT_EQ(army.groupCount, static_cast<int32_t>(c.expected.size())) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(army.groupList[i], c.expected[i]) << c.name;
    for (size_t i = c.expected.size(); i < kArmyGroupListCapacity; ++i) EXPECT_EQ(army.groupList[i], 600) << c.name;
    // The list position stays inside the list.
    EXPECT_EQ(army.groupPosition, c.expected.empty() ? 0 : static_cast<int32_t>(c.expected.size()) - 1) << c.name;
    EXPECT_EQ(army.position[0], 1500.0f);
    EXPECT_EQ(army.position[2], 2500.0f);
    EXPECT_EQ(army.position[3], 1.0f);
    EXPECT_EQ(army.flagsB, 0x100u);
    EXPECT_EQ(army.flags, 0x4u);
    EXPECT_EQ(army.capPercent, 40u);
    EXPECT_EQ(army.index, 30);
    EXPECT_EQ(army.targetBase, kBattleNoBase);
    EXPECT_EQ(army.targetNode, 77);
    EXPECT_EQ(army.side, kBattleNoSide);
  }
  // The cap is the smaller of the two.
  datawriters::LayoutArmySpec spec;
  spec.cap = 90;
  army.capPercent = 20;
  const std::vector<uint8_t> bytes = datawriters::BuildLayoutArmy(spec);
  ASSERT_EQ(LoadArmy(&army, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kCopied);
  EXPECT_EQ(army.capPercent, 20u);
}

TEST(BattleLayoutLoadingTest, ABaseTakesTheLayoutOnlyWithItsFlagBit0AndTheSidesCountTheirKinds) {
  ScopedBattleData block;
  datawriters::LayoutBaseSpec spec;
  spec.flagWord = 0x201;
  spec.owner = 1;
  spec.garrisonArmy = 121;
  spec.state = 2;
  spec.kind = 4;
  const std::vector<uint8_t> bytes = datawriters::BuildLayoutBase(spec);
  BattleBaseRecord& base = block->bases[2];
  EXPECT_EQ(LoadBase(&base, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kKept);
  EXPECT_EQ(base.owner, kBattleNoSide);
  EXPECT_EQ(base.guardArmy, kBattleNoArmy);
  EXPECT_EQ(base.position[0], kBattleRecordWorldExtent);

  base.baseFlags = 0x1;
  ASSERT_EQ(LoadBase(&base, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kCopied);
  EXPECT_EQ(base.baseFlags, 0x201u);
  EXPECT_EQ(base.owner, 1);
  EXPECT_EQ(base.guardArmy, 121);
  EXPECT_EQ(base.state, 2);
  EXPECT_EQ(base.kind, 4);
  spec.owner = 9;
  spec.garrisonArmy = 251;
  const std::vector<uint8_t> damaged = datawriters::BuildLayoutBase(spec);
  ASSERT_EQ(LoadBase(&base, damaged.data(), static_cast<uint32_t>(damaged.size())), LayoutCopyResult::kCopied);
  EXPECT_EQ(base.owner, kBattleNoSide);
  EXPECT_EQ(base.guardArmy, kBattleNoArmy);

  // Side 1's bases in the world by state 3, 4 and 5; a base outside the
  // world or of side 0 is not counted, nor is its class (kind).
  const struct {
    int32_t owner, state;
    bool inWorld;
  } bases[] = {{1, 3, true}, {1, 5, true}, {1, 5, true}, {1, 4, false}, {0, 4, true}, {1, 1, true}};
  for (int32_t b = 0; b < 6; ++b) {
    BattleBaseRecord& record = block->bases[10 + b];
    record.owner = bases[b].owner;
    record.state = bases[b].state;
    record.kind = 3;
    record.position[0] = record.position[2] = bases[b].inWorld ? 1000.0f : kBattleRecordWorldExtent;
  }
  block->sides[1].baseKindCounts[1] = 9;
  CountSideBaseKinds(block.get(), 1);
  EXPECT_EQ(block->sides[1].baseKindCounts[0], 1);
  EXPECT_EQ(block->sides[1].baseKindCounts[1], 0);
  EXPECT_EQ(block->sides[1].baseKindCounts[2], 2);
  CountSideBaseKinds(block.get(), 0);
  EXPECT_EQ(block->sides[0].baseKindCounts[1], 1);
  CountSideBaseKinds(block.get(), 2);
  CountSideBaseKinds(nullptr, 0);
}

// The bytes as the stage's file holds them: byte 184 is the base's part
// (1 its side's home base), byte 185 its counted type (3..5), byte 182 the
// defence limit and 183 the defence count. A home base read into `state`
// would be counted as nothing and a counted type 3 read into `kind` would
// make it a special base that the set-up never guards.
TEST(BattleLayoutLoadingTest, ABaseReadsItsPartItsCountedTypeAndItsDefenceFromTheirBytes) {
  ScopedBattleData block;
  const struct Case {
    const char* name;
    uint8_t owner, limit, count, part, type;
    int32_t side, defenceCount;
  } cases[] = {
      {"home base of side 0", 0, 5, 2, 1, 3, 0, 2},
      {"count held to the limit", 1, 2, 6, 0, 4, 1, 2},
      {"no owning side", 7, 9, 9, 2, 5, kBattleNoSide, 9},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(kLayoutBaseRecordBytes);
    bytes[0] = 0x1;
    bytes[180] = c.owner;
    bytes[181] = 250;
    bytes[182] = c.limit;
    bytes[183] = c.count;
    bytes[184] = c.part;
    bytes[185] = c.type;
    BattleBaseRecord& base = block->bases[0];
    base.baseFlags = 0x1;
    base.position[0] = base.position[2] = 1000.0f;
    base.position[1] = 0.0f;
    ASSERT_EQ(LoadBase(&base, bytes.data(), kLayoutBaseRecordBytes), LayoutCopyResult::kCopied) << c.name;
    EXPECT_EQ(base.kind, c.part) << c.name;
    EXPECT_EQ(base.state, c.type) << c.name;
    EXPECT_EQ(base.owner, c.side) << c.name;
    EXPECT_EQ(base.defenceCount, c.defenceCount) << c.name;
    if (c.side != kBattleNoSide) {
      CountSideBaseKinds(block.get(), c.side);
      EXPECT_EQ(block->sides[c.side].baseKindCounts[c.type - 3], 1) << c.name;
    }
  }
}

}  // namespace

// The group's unit list as the unit targeting walks it: index entry i
// names a pool entry whose first word is the unit. A reload replaces the
// list instead of adding to it; the word after the thirty slots is not a
// thirty-first unit.
TEST(BattleLayoutLoadingTest, AGroupRebuildsItsUnitListUpToThirtyAndItsEndMark) {
  ScopedBattleData block;
  std::vector<uint16_t> thirty;
  for (uint16_t u = 0; u < 30; ++u) thirty.push_back(static_cast<uint16_t>(100 + u));
  const struct Case {
    const char* name;
    std::vector<uint16_t> units;
    std::vector<int32_t> expected;
  } cases[] = {
      {"thirty and a word after them", thirty, std::vector<int32_t>(thirty.begin(), thirty.end())},
      {"ended by 150", {7, 150, 8}, {7}},
      {"ended by a damaged index", {7, 9, 4000, 8}, {7, 9}},
      {"empty", {}, {}},
  };
  BattleGroupRecord& group = block->groups[5];
  for (const Case& c : cases) {
    // A list left over from a first load.
    const std::vector<uint8_t> first = datawriters::BuildLayoutGroup({{1, 2, 3, 4}, 150});
    ASSERT_EQ(LoadGroup(&group, first.data(), kLayoutGroupRecordBytes), LayoutCopyResult::kCopied) << c.name;
    const std::vector<uint8_t> bytes = datawriters::BuildLayoutGroup({c.units, 3});
    ASSERT_EQ(LoadGroup(&group, bytes.data(), static_cast<uint32_t>(bytes.size())), LayoutCopyResult::kCopied)
        << c.name;
    ASSERT_EQ(group.indexCount, static_cast<int32_t>(c.expected.size())) << c.name;
    EXPECT_EQ(group.entryCount, group.indexCount) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const int32_t entry = group.indexEntries[i];
      ASSERT_GE(entry, 0) << c.name;
      ASSERT_LT(entry, kGroupPoolEntries) << c.name;
      EXPECT_EQ(group.entries[entry].words[0], c.expected[i]) << c.name;
    }
    // The pool's free entries are the ones left: a full list leaves none.
    int32_t free = 0;
    for (int32_t e = group.freeHead; e >= 0 && free <= kGroupPoolEntries; e = group.next[e]) ++free;
    EXPECT_EQ(free, kGroupPoolEntries - group.indexCount) << c.name;
  }
}
