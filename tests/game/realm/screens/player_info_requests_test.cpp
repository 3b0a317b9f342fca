// Taking the player information record's two request nodes out of its
// request chain, wherever they stand in it.

#include "game/realm/screens/player_info_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int32_t> Keys(const PlayerInfoRequestRecord& record) {
  std::vector<int32_t> keys;
  for (const PlayerInfoRequestNode* n = record.chain.link; n != nullptr && keys.size() < 16; n = n->link) {
    keys.push_back(n->key);
  }
  return keys;
}

// The chain in the order given: 'a' and 'b' the two embedded nodes (keys
// 100 and 200), digits outside nodes with that key.
struct Chain {
  explicit Chain(const char* order) {
    record.requests[0].key = 100;
    record.requests[1].key = 200;
    PlayerInfoRequestNode* last = &record.chain;
    for (const char* c = order; *c != '\0'; ++c) {
      PlayerInfoRequestNode* node = *c == 'a'   ? &record.requests[0]
                                    : *c == 'b' ? &record.requests[1]
                                                : &others[*c - '0'];
      if (*c != 'a' && *c != 'b') node->key = *c - '0';
      last->link = node;
      last = node;
    }
    last->link = nullptr;
  }
  PlayerInfoRequestRecord record;
  PlayerInfoRequestNode others[10];
};

TEST(PlayerInfoRequests, BothNodesLeaveTheChainWhereverTheyStand) {
  struct Case {
    const char* order;
    std::vector<int32_t> left;
  };
  const Case cases[] = {
      {"ab", {}},
      {"ba", {}},
      {"a1b2", {1, 2}},
      {"12ab", {1, 2}},
      {"1b2a", {1, 2}},
      {"a", {}},        // b was never queued
      {"123", {1, 2, 3}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Chain chain(c.order);
    UnlinkPlayerInfoRequests(&chain.record);
    EXPECT_EQ(Keys(chain.record), c.left) << c.order;
  }
}

TEST(PlayerInfoRequests, AnUnlinkedNodeKeepsNoLinkAndANodeOutsideIsLeftAlone) {
  Chain chain("1a2");
  // b is not in the chain but still points somewhere: it is not touched.
  PlayerInfoRequestNode elsewhere;
  chain.record.requests[1].link = &elsewhere;
  UnlinkPlayerInfoRequests(&chain.record);
  EXPECT_EQ(chain.record.requests[0].link, nullptr);
  EXPECT_EQ(chain.record.requests[1].link, &elsewhere);
  EXPECT_EQ(Keys(chain.record), (std::vector<int32_t>{1, 2}));
  // Again: nothing is left to take out.
  UnlinkPlayerInfoRequests(&chain.record);
  EXPECT_EQ(Keys(chain.record), (std::vector<int32_t>{1, 2}));
  UnlinkPlayerInfoRequests(nullptr);
}

TEST(PlayerInfoRequests, ACircularChainWithoutTheKeysEnds) {
  Chain chain("12");
  chain.others[2].link = &chain.others[1];
  UnlinkPlayerInfoRequests(&chain.record);
  EXPECT_EQ(chain.record.chain.link, &chain.others[1]);
}

}  // namespace
