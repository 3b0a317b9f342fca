// The route nodes' and the grid's start from the map layout, the link and
// cell reads, a link set by a position, and the cell link masks with the
// map record's four remembered edits.

#include "game/battle/mode/route_node_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/mode/battle_record_defaults.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class RouteNodeSetupTest : public ::testing::Test {
 protected:
  ScopedBattleData data_;
};

// ------------------------------------------------------- start and layout

TEST_F(RouteNodeSetupTest, ANodeStartsClosedOfNoZoneWithUnreachedRows) {
  BattleRouteNodeRecord& node = data_->routeNodes[7];
  // These fields are spoiled first, so the checks show that they are written again and not merely
  // left at their constructed values.
  node.state = 0;
  node.position[0] = 1234.0f;
  node.rows[0][3] = 10;
  node.links[2][0] = 5;
  InitRouteNode(&node);
  EXPECT_EQ(node.state, 6);
  EXPECT_EQ(node.zone, 255);
  EXPECT_EQ(node.barrier, 4);
  EXPECT_EQ(node.base, kBattleNoBase);
  EXPECT_EQ(node.attrition[0], 3);
  EXPECT_EQ(node.attrition[1], 3);
  EXPECT_EQ(node.position[0], 0.0f);
  EXPECT_EQ(node.position[3], 1.0f);
  // The cast makes the check fit signed and unsigned elements alike: -1 in 16 bits is 0xFFFF too,
  // the mark of an unreached entry.
  EXPECT_EQ(static_cast<uint16_t>(node.rows[0][3]), 0xFFFF);
  EXPECT_EQ(static_cast<uint16_t>(node.backupRows[1][127]), 0xFFFF);
  EXPECT_EQ(node.links[2][0], kBattleNoRouteNode);
  InitRouteNode(nullptr);  // nothing to do, no crash
}

TEST_F(RouteNodeSetupTest, TheNodeLayoutGivesStatesAndCellMiddles) {
  std::vector<uint8_t> layout(kRouteNodeLayoutBytes, 0);
  // A node takes five bytes: its state, its cell x and z, then two that leave no trace in the
  // checks below. Node 3 starts at byte 15 and node 127, the last, at byte 635.
  const uint8_t node3[5] = {2, 10, 20, 9, 9};
  const uint8_t node127[5] = {7, 127, 0, 0, 0};
  std::copy(node3, node3 + 5, layout.begin() + 3 * 5);
  std::copy(node127, node127 + 5, layout.begin() + 127 * 5);
  // Filling the nodes resets their links too, so the link layout has to be applied after this one
  // or its slots would be lost.
  data_->routeNodes[3].links[0][0] = 4;
  ASSERT_TRUE(InitRouteNodesFromLayout(data_.get(), layout.data(), static_cast<uint32_t>(layout.size())));
  const BattleRouteNodeRecord& n3 = data_->routeNodes[3];
  EXPECT_EQ(n3.state, 2);
  // The position is the middle of the cell, 10 x 1000 + 500, with the height at 0.
  EXPECT_EQ(n3.position[0], 10500.0f);
  EXPECT_EQ(n3.position[1], 0.0f);
  EXPECT_EQ(n3.position[2], 20500.0f);
  EXPECT_EQ(n3.position[3], 1.0f);
  // Zone and barrier are 0 on a laid out node, not the 255 and 4 that InitRouteNode leaves.
  EXPECT_EQ(n3.zone, 0);
  EXPECT_EQ(n3.barrier, 0);
  EXPECT_EQ(n3.links[0][0], kBattleNoRouteNode) << "every node starts afresh";
  EXPECT_EQ(data_->routeNodes[127].state, 7);
  EXPECT_EQ(data_->routeNodes[127].position[0], 127500.0f);
  EXPECT_EQ(data_->routeNodes[0].position[2], 500.0f);
}

// A table that is too short (or missing) is refused whole: a node half
// filled from a truncated layout would carry a state with no links.
TEST_F(RouteNodeSetupTest, ShortOrMissingLayoutsAreRefusedAndWriteNothing) {
  // One buffer of ones serves the three tables, and the first call in each round is told a size
  // one byte too small. Ones also differ from the constructed values, so a write to the checked
  // fields would show.
  std::vector<uint8_t> big(kGridLayoutBytes, 1);
  struct Case {
    const char* name;
    bool (*fill)(BattleDataBlock*, const uint8_t*, uint32_t);
    uint32_t need;
  };
  const Case cases[] = {
      {"nodes", InitRouteNodesFromLayout, kRouteNodeLayoutBytes},
      {"links", InitRouteLinksFromLayout, kRouteLinkLayoutBytes},
      {"grid", InitGridFromLayout, kGridLayoutBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each table, because the previous round ended with a fill that was accepted.
    ConstructBattleData(data_.get());
    EXPECT_FALSE(c.fill(data_.get(), big.data(), c.need - 1));
    EXPECT_FALSE(c.fill(data_.get(), nullptr, c.need));
    EXPECT_FALSE(c.fill(nullptr, big.data(), c.need));
    EXPECT_EQ(data_->routeNodes[1].state, 0);
    EXPECT_EQ(data_->routeNodes[1].links[0][0], kBattleNoRouteNode);
    EXPECT_EQ(data_->grid[1].kind, 6) << "a constructed cell lies outside the network";
    EXPECT_TRUE(c.fill(data_.get(), big.data(), c.need));
  }
}

TEST_F(RouteNodeSetupTest, TheLinkLayoutFillsEachSlotAndKeepsTheLayoutFlags) {
  std::vector<uint8_t> layout(kRouteLinkLayoutBytes, 0);
  // Node 5: slot 0 -> node 6 (A 2, B 1), slot 7 empty (0x80, 0, 0).
  uint8_t* record = layout.data() + 5 * 24;
  // A node's record is 8 slots of 3 bytes, 24 in all, so node 5 begins at byte 120 and its slot 7
  // at offset 21 within the record.
  record[0] = 6;
  record[1] = 2;
  record[2] = 1;
  record[21] = 0x80;
  ASSERT_TRUE(InitRouteLinksFromLayout(data_.get(), layout.data(), static_cast<uint32_t>(layout.size())));
  const uint8_t* slot0 = data_->routeNodes[5].links[0];
  // Three layout bytes become six: the neighbour, 64 as the start of byte 1, the two flags in
  // bytes 2 and 3, and the same flags again in bytes 4 and 5, which keep the layout's values when
  // a link is set later.
  const uint8_t expected0[6] = {6, 64, 2, 1, 2, 1};
  for (int32_t b = 0; b < 6; ++b) EXPECT_EQ(slot0[b], expected0[b]) << "byte " << b;
  EXPECT_EQ(data_->routeNodes[5].links[7][0], 0x80);
  EXPECT_EQ(data_->routeNodes[5].links[7][1], 64);
}

TEST_F(RouteNodeSetupTest, TheGridLayoutFillsCellsInGridOrderAndLeavesTheValueByte) {
  std::vector<uint8_t> layout(kGridLayoutBytes, 0);
  // Cell (x 3, z 2) is entry 2 x 128 + 3.
  const uint32_t k = 2 * 128 + 3;
  const uint8_t entry[5] = {9, 10, 0x0F, 0xF0, 5};
  std::copy(entry, entry + 5, layout.begin() + k * 5);
  // The layout has no byte for value, so the 77 set beforehand has to survive the fill.
  data_->grid[k].value = 77;
  ASSERT_TRUE(InitGridFromLayout(data_.get(), layout.data(), static_cast<uint32_t>(layout.size())));
  const BattleGridCell& cell = data_->grid[k];
  EXPECT_EQ(cell.routeNodes[0], 9);
  EXPECT_EQ(cell.routeNodes[1], 10);
  EXPECT_EQ(cell.baseBytes[0], 0x0F);
  EXPECT_EQ(cell.baseBytes[1], 0xF0);
  EXPECT_EQ(cell.kind, 5);
  EXPECT_EQ(cell.value, 77);
  for (uint8_t base : cell.pair) EXPECT_EQ(base, kBattleNoBase);
  for (uint8_t base : cell.spread) EXPECT_EQ(base, kBattleNoBase);
}

// ------------------------------------------------------------- link byte 1

TEST_F(RouteNodeSetupTest, LinkByte1IsReadFromTheFirstSlotNamingTheNeighbour) {
  // 64 is the answer for an unlinked neighbour and for a null node. The link layout also puts 64
  // in byte 1 of its slots, so the value alone does not tell whether a link exists.
  BattleRouteNodeRecord& node = data_->routeNodes[1];
  node.links[0][0] = 4;
  node.links[0][1] = 12;
  node.links[1][0] = 4;
  node.links[1][1] = 13;
  EXPECT_EQ(GetLinkByte1(4, &node), 12) << "the first slot naming the neighbour";
  EXPECT_EQ(GetLinkByte1(5, &node), 64);
  EXPECT_EQ(GetLinkByte1(4, nullptr), 64);

}

// ------------------------------------------------------ link at a position

TEST_F(RouteNodeSetupTest, ALinkSetByAPositionPrefersTheCellsSecondNode) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t second;
    int32_t node;
    int32_t result;
    int32_t slot;  // the slot of node 1 that was set, -1 none
  };
  // Node 1 links to 2 (slot 0), 3 (slot 1) and 4 (slot 2).
  const Case cases[] = {
      {"second byte wins", 2, 3, 1, 3, 1},
      {"first byte when the second has no slot", 4, 9, 1, 4, 2},
      {"no slot for either", 9, 10, 1, kBattleNoRouteNode, -1},
      {"an empty first byte never matches an empty slot", 0x80, 9, 1, kBattleNoRouteNode, -1},
      {"an empty second byte never matches an empty slot", 9, 0x80, 1, kBattleNoRouteNode, -1},
      {"an empty second byte falls back to the first", 4, 0xFF, 1, 4, 2},
      {"a node outside the nodes", 2, 3, 128, kBattleNoRouteNode, -1},
      {"a negative node", 2, 3, -1, kBattleNoRouteNode, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have changed a link, so each one starts from a new block.
    ConstructBattleData(data_.get());
    BattleRouteMap(data_.get()).Link(1, 2).Link(1, 3).Link(1, 4).Cell(5, 6, c.first, c.second);
    // Empty slots carrying the bytes a cell without a node may hold.
    data_->routeNodes[1].links[3][0] = 0x80;
    // A cell byte of 0x80 or 0xFF means no node, yet it equals the first byte of these empty
    // slots. A search comparing bytes alone would match and set a link that leads nowhere.
    data_->routeNodes[1].links[4][0] = 0xFF;
    // This is cell (5, 6): 5999 / 1000 is cut to 5, and 6000 is the first z of cell 6.
    const hxgl::S_VECTOR4 at{5999.0f, 100.0f, 6000.0f, 1.0f};
    // The last two arguments go to bytes 2 and 3 of the chosen slot; the return value is the
    // neighbour whose slot was set.
    EXPECT_EQ(SetRouteLinkAtPosition(data_.get(), c.node, at, 0, 7), c.result);
    for (int32_t s = 0; s < 3; ++s) {
      const uint8_t* link = data_->routeNodes[1].links[s];
      const bool set = s == c.slot;
      EXPECT_EQ(link[2], set ? 0 : 2) << "slot " << s;
      EXPECT_EQ(link[3], set ? 7 : 2) << "slot " << s;
      EXPECT_EQ(link[4], 2) << "the layout's flags are kept";
      EXPECT_EQ(link[5], 2) << "the layout's flags are kept";
    }
    for (int32_t s = 3; s < 5; ++s) EXPECT_EQ(data_->routeNodes[1].links[s][3], 0) << "empty slot " << s;
    // Only the node's own side of the link is set.
    EXPECT_EQ(data_->routeNodes[3].links[0][3], 2);
  }
  EXPECT_EQ(SetRouteLinkAtPosition(nullptr, 1, hxgl::S_VECTOR4{}, 0, 0), kBattleNoRouteNode);
}

TEST_F(RouteNodeSetupTest, APositionOffTheFieldReadsTheFirstCell) {
  ConstructBattleData(data_.get());
  BattleRouteMap(data_.get()).Link(1, 2).Link(1, 3).Cell(0, 0, 2, 3);
  // The last position lies beyond int32_t, so it has to be bounded before it becomes a cell index.
  // The three positions end at cell (0, 0), whose second node is 3.
  for (const hxgl::S_VECTOR4& at : {hxgl::S_VECTOR4{-1.0f, 0.0f, 500.0f, 1.0f},
                                    hxgl::S_VECTOR4{500.0f, 0.0f, 128000.0f, 1.0f},
                                    hxgl::S_VECTOR4{-3.0e9f, 0.0f, -3.0e9f, 1.0f}}) {
    EXPECT_EQ(SetRouteLinkAtPosition(data_.get(), 1, at, 0, 7), 3) << at.x << ", " << at.z;
  }
}

// ------------------------------------------------------- cell link masks

class CellLinkMaskTest : public RouteNodeSetupTest {
 protected:
  // Node 1 links to 2, 3, 4 (slots 0..2); cells (x, 0) for x = 0..5 name
  // node 1 as their second node with kind 0 and mask 0b111.
  void SetUp() override {
    BattleRouteMap map(data_.get());
    map.Link(1, 2).Link(1, 3).Link(1, 4);
    for (int32_t x = 0; x < 6; ++x) {
      map.Cell(x, 0, 0, 1);
      // One bit per link slot of the cell's second node: bit 0 is the link to 2, bit 1 to 3, bit 2
      // to 4.
      Mask(x) = 0x7;
    }
  }
  uint8_t& Mask(int32_t x) { return data_->grid[x].baseBytes[1]; }
  CellLinkEditRecord& Edits() { return data_->map.linkEdits; }
  bool Toggle(int32_t x, int32_t neighbour, bool on, int32_t z = 0) {
    return ToggleCellLinkBit(&Edits(), data_.get(), x, z, neighbour, on);
  }
};

TEST_F(CellLinkMaskTest, TheFirstEditRemembersTheMaskAndLaterEditsChangeIt) {
  // Node 3 is in slot 1, so bit 1 goes: 0b111 becomes 0b101. Closing node 2 then gives 0b100, and
  // opening 3 again 0b110, while firstMask keeps the 0x7 from before the first edit.
  EXPECT_TRUE(Toggle(0, 3, false));
  EXPECT_EQ(Mask(0), 0x5);
  const CellLinkEdit& entry = Edits().entries[0];
  EXPECT_EQ(entry.x, 0);
  EXPECT_EQ(entry.z, 0);
  EXPECT_EQ(entry.mask, 0x5);
  EXPECT_EQ(entry.firstMask, 0x7);
  // The cell is remembered: closing another slot, then opening the first
  // one again, goes through the same entry even though the bit is clear.
  EXPECT_TRUE(Toggle(0, 2, false));
  EXPECT_EQ(Mask(0), 0x4);
  EXPECT_TRUE(Toggle(0, 3, true));
  EXPECT_EQ(Mask(0), 0x6);
  EXPECT_EQ(entry.firstMask, 0x7);
  EXPECT_EQ(Edits().entries[1].x, kCellLinkEditFree) << "one entry per cell";
}

TEST_F(CellLinkMaskTest, ACellIsTakenOnlyWhenItsNodeAndMaskAllowTheEdit) {
  struct Case {
    const char* name;
    int32_t second;
    int32_t kind;
    uint8_t mask;
    int32_t neighbour;
    bool on;
  };
  // The cases with mask 0xFF have the bits of the empty slots set, so a clear bit can not be the
  // reason they are refused; the neighbour is. With 0x6 the bit for slot 0 is already clear, and a
  // cell not yet remembered is not taken then, even to open the link.
  const Case cases[] = {
      {"second node 0", 0, 0, 0x7, 2, false},
      {"no second node", 128, 0, 0x7, 2, false},
      {"a cell of kind 1", 1, 1, 0x7, 2, false},
      {"no slot leads to the neighbour", 1, 0, 0x7, 9, false},
      {"the slot's bit is clear", 1, 0, 0x6, 2, true},
      {"a neighbour of no node against an empty slot", 1, 0, 0xFF, 128, false},
      {"a neighbour past the nodes against an empty slot", 1, 0, 0xFF, 0xFF, false},
      {"a negative neighbour", 1, 0, 0xFF, -1, false},
  };
  // Node 1's empty slots carry the bytes a cell without a node may hold.
  data_->routeNodes[1].links[3][0] = 0x80;
  data_->routeNodes[1].links[4][0] = 0xFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleGridCell& cell = data_->grid[10];
    cell.routeNodes[1] = static_cast<uint8_t>(c.second);
    cell.kind = static_cast<uint8_t>(c.kind);
    cell.baseBytes[1] = c.mask;
    EXPECT_FALSE(Toggle(10, c.neighbour, c.on));
    EXPECT_EQ(cell.baseBytes[1], c.mask);
    EXPECT_EQ(Edits().entries[0].x, kCellLinkEditFree);
  }
}

TEST_F(CellLinkMaskTest, FourCellsAreRememberedAndAFifthIsLeftAlone) {
  // Each of the four cells takes one entry. With none free the fifth edit fails as a whole: the
  // cell's mask is not changed either, so no edit goes unremembered.
  for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(Toggle(x, 4, false)) << x;
  EXPECT_FALSE(Toggle(4, 4, false));
  EXPECT_EQ(Mask(4), 0x7);
  // A remembered cell is still edited with all four entries taken.
  EXPECT_TRUE(Toggle(3, 4, true));
  EXPECT_EQ(Mask(3), 0x7);
}

TEST_F(CellLinkMaskTest, CellsOutsideTheGridAndMissingRecordsChangeNothing) {
  // Without a range check x 128 would reach grid entry 128, which is cell (0, 1).
  EXPECT_FALSE(Toggle(128, 2, false));
  EXPECT_FALSE(Toggle(-1, 2, false));
  EXPECT_FALSE(Toggle(0, 2, false, 128));
  EXPECT_FALSE(ToggleCellLinkBit(nullptr, data_.get(), 0, 0, 2, false));
  EXPECT_FALSE(ToggleCellLinkBit(&Edits(), nullptr, 0, 0, 2, false));
  EXPECT_EQ(Mask(0), 0x7);
}

TEST_F(CellLinkMaskTest, AMapRecordSetUpAgainForgetsItsEdits) {
  // An entry has to be taken first, or the loop below would pass on a record that was never
  // edited.
  ASSERT_TRUE(Toggle(0, 2, false));
  SetupBattleMapRecord(&data_->map);
  for (const CellLinkEdit& entry : Edits().entries) EXPECT_EQ(entry.x, kCellLinkEditFree);
}

}  // namespace
