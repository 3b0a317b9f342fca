#include "engine/effect/effect_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/effect_link.h"

namespace hxgl {
namespace {

TEST(EffectNodeTest, BeginAndEndRunOncePerPair) {
  EffectNodeHeader node{80, 3, 0, 0};
  std::vector<int> calls;
  EXPECT_FALSE(EndEffectNode(&node, [&] { calls.push_back(-1); }));
  EXPECT_TRUE(BeginEffectNode(&node, [&] { calls.push_back(node.begun == 1 ? 1 : 0); }));
  EXPECT_FALSE(BeginEffectNode(&node, [&] { calls.push_back(2); }));
  EXPECT_TRUE(EndEffectNode(&node, [&] { calls.push_back(node.begun == 1 ? 3 : 0); }));
  EXPECT_EQ(node.begun, 0u);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));  // begun set before Begin, cleared after End
}

TEST(EffectNodeTest, BoundRowsAndKinds) {
  EffectNodeHeader node{16, 0, 0, 0};
  EXPECT_FALSE(IsEffectNodeBound(&node));
  BindEffectNode(&node, 0);
  EXPECT_TRUE(IsEffectNodeBound(&node));
  EXPECT_EQ(BoundEffectNodeRow(&node), 0u);
  BindEffectNode(&node, 11);
  EXPECT_EQ(BoundEffectNodeRow(&node), 11u);
  UnbindEffectNode(&node);
  EXPECT_FALSE(IsEffectNodeBound(&node));

  const struct Case {
    EFFECT_NODE_FAMILY_ID family;
    int32_t kind;
    bool known;
  } cases[] = {{EFFECT_NODE_PARAM_CURVE, 11, true}, {EFFECT_NODE_PARAM_CURVE, 12, false},
               {EFFECT_NODE_FIELD_OPERATOR, 28, true}, {EFFECT_NODE_VECTOR_SOURCE, 21, false},
               {EFFECT_NODE_FORCE_FIELD, 19, true}, {EFFECT_NODE_FALLOFF, -1, false},
               {EFFECT_NODE_FAMILY_COUNT, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsEffectNodeKind(c.family, c.kind), c.known) << c.family << " " << c.kind;
}

// Links designate addresses relative to their own word, so a copied block
// resolves to the same places inside the copy.
TEST(EffectNodeTest, LinksResolveInEveryCopy) {
  alignas(4) uint8_t block[64] = {};
  const int32_t table = 16 - 4;  // link at 4 to the table at 16
  const int32_t first = 40 - 16;  // entry 0 to 40
  const int32_t second = 24 - 20;  // entry 1 to 24
  std::memcpy(block + 4, &table, 4);
  std::memcpy(block + 16, &first, 4);
  std::memcpy(block + 20, &second, 4);
  alignas(4) uint8_t copy[64];
  std::memcpy(copy, block, sizeof(block));
  for (uint8_t* base : {block, copy}) {
    EXPECT_EQ(ListElement(base + 4, 0), base + 40);
    EXPECT_EQ(ListElement(base + 4, 1), base + 24);
    EXPECT_EQ(ResolveLink(base + 8), nullptr);  // 0: none
    EXPECT_EQ(ListElement(base + 8, 0), nullptr);
  }
}

}  // namespace
}  // namespace hxgl
