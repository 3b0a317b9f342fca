// The battle data block's route node entry on its own: what the running
// battle changes comes back into a prepared node, the rest of the node
// stays the preparation's, and damaged entries are refused with the node
// as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/battle/mode/battle_save_entries.h"

namespace {

BattleRouteNodeRecord PreparedNode() {
  BattleRouteNodeRecord node{};
  node.state = 2;
  node.owner = kBattleNoSide;
  node.attrition[0] = kRouteNodeNoAttrition;
  node.attrition[1] = kRouteNodeNoAttrition;
  node.zone = 4;
  node.position[0] = 1500.0f;
  for (int32_t s = 0; s < kRouteNodeLinks; ++s) node.links[s][kRouteLinkNodeByte] = static_cast<uint8_t>(10 + s);
  return node;
}

TEST(RouteNodeEntryTest, ReadsTheBattlesChangesBackIntoAPreparedNode) {
  BattleRouteNodeRecord saved = PreparedNode();
  saved.state = 5;
  saved.ownerFlag = 1;
  saved.owner = 1;
  saved.attrition[0] = 0;
  saved.attrition[1] = 2;
  saved.front = -40;
  saved.control = -85;
  saved.links[3][kRouteLinkOpenByte] = 1;
  saved.links[7][kRouteLinkOpenByte] = 1;
  uint8_t entry[kRouteNodeEntryBytes] = {};
  ASSERT_TRUE(WriteRouteNodeEntry(entry, saved));

  BattleRouteNodeRecord node = PreparedNode();
  ASSERT_TRUE(ReadRouteNodeEntry(entry, &node));
  EXPECT_EQ(node.state, 5);
  EXPECT_EQ(node.ownerFlag, 1);
  EXPECT_EQ(node.owner, 1);
  EXPECT_EQ(node.attrition[0], 0);
  EXPECT_EQ(node.attrition[1], 2);
  EXPECT_EQ(node.front, -40);
  EXPECT_EQ(node.control, -85);
  for (int32_t s = 0; s < kRouteNodeLinks; ++s) {
    EXPECT_EQ(node.links[s][kRouteLinkOpenByte], s == 3 || s == 7 ? 1 : 0) << s;
    EXPECT_EQ(node.links[s][kRouteLinkNodeByte], 10 + s) << s;  // the preparation's
  }
  EXPECT_EQ(node.zone, 4);
  EXPECT_EQ(node.position[0], 1500.0f);
}

TEST(RouteNodeEntryTest, KeepsAnyStateTheLayoutCanGive) {
  // The layout gives a node's state as a whole byte; 6 and above close it.
  for (const int32_t state : {0, 6, 127, 128, 255}) {
    SCOPED_TRACE(state);
    BattleRouteNodeRecord saved = PreparedNode();
    saved.state = state;
    uint8_t entry[kRouteNodeEntryBytes] = {};
    ASSERT_TRUE(WriteRouteNodeEntry(entry, saved));
    BattleRouteNodeRecord node = PreparedNode();
    ASSERT_TRUE(ReadRouteNodeEntry(entry, &node));
    EXPECT_EQ(node.state, state);
  }
}

TEST(RouteNodeEntryTest, DamagedEntriesAreRefused) {
  // Layout: the state, the owner flag, the owner, the two attrition bytes,
  // the front byte, the control word, the eight open bytes.
  struct Case {
    const char* name;
    uint32_t offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"owner past none", 2, 3},
      {"side 0 attrition past none", 3, 4},
      {"side 1 attrition 255", 4, 255},
  };
  uint8_t entry[kRouteNodeEntryBytes] = {};
  ASSERT_TRUE(WriteRouteNodeEntry(entry, PreparedNode()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t damaged[kRouteNodeEntryBytes];
    std::memcpy(damaged, entry, sizeof damaged);
    damaged[c.offset] = c.value;
    BattleRouteNodeRecord node = PreparedNode();
    node.control = 33;
    EXPECT_FALSE(ReadRouteNodeEntry(damaged, &node));
    EXPECT_EQ(node.owner, kBattleNoSide);
    EXPECT_EQ(node.control, 33);
    EXPECT_EQ(node.state, 2);
  }
  BattleRouteNodeRecord node = PreparedNode();
  EXPECT_FALSE(ReadRouteNodeEntry(nullptr, &node));
  EXPECT_FALSE(ReadRouteNodeEntry(entry, nullptr));
}

}  // namespace
