// The pair-list queries and the visibility hand-over between two actors.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "tests/game/actor/pairs/ride_fixture.h"

namespace {

// Places pairs by hand in a manager's group lists and checks what the lookups read back: an
// actor's partners by kind, its ride partner, and its partner by a key table. The lookups answer
// with actor indices, so what Rider(3) made is expected as 3, and -1 stands for no partner. They
// search from the owner's side, so the partner of a pair finds nothing through it. The last test
// needs no pair: it copies status flags from one actor to another.
class PairQueriesTest : public RideFixture {
 protected:
  // The capacity may be lowered but not raised above 8, the size of the local array.
  std::vector<int32_t> Collect(bool human, CActDataBase* actor, int32_t capacity = 8) {
    int32_t indices[8] = {};
    // Starts at a value the query must overwrite: the empty list expected for a null actor shows
    // that zero was written.
    int32_t count = -5;
    if (human) {
      CollectHumanPairPartners(manager_, actor, indices, capacity, &count);
    } else {
      CollectAttackPairPartners(manager_, actor, indices, capacity, &count);
    }
    return std::vector<int32_t>(indices, indices + count);
  }
};

TEST_F(PairQueriesTest, PartnersAreCollectedByKindAndList) {
  RiderActor* a = Rider(1);
  RiderActor* b = Rider(2);
  RiderActor* c = Rider(3);
  RiderActor* d = Rider(4);
  ASSERT_TRUE(a && b && c && d);
  struct Placed {
    CActDataBase* owner;
    CActDataBase* partner;
    int32_t kind;
    int32_t group;
  } const placed[] = {
      {a, b, 2, 1}, {a, c, 6, 0}, {b, a, 17, 0}, {a, d, 17, 3}, {a, b, 3, 0}, {a, c, 5, 1}, {a, d, 7, 0}, {c, a, 7, 0},
  };
  // Results come back in the order of this table: for a, kinds 2 and 17 give b, then d, though
  // they sit in groups 1 and 3, while kind 6 is passed over.
  for (const Placed& p : placed) ASSERT_NE(PlaceTestPair(manager_, p.owner, p.partner, p.kind, p.group), nullptr);
  EXPECT_EQ(Collect(true, a), (std::vector<int32_t>{2, 4})) << "kinds 2 and 17 of the all-pairs list, in order";
  EXPECT_EQ(Collect(true, b), (std::vector<int32_t>{1}));
  EXPECT_EQ(Collect(false, a), (std::vector<int32_t>{2, 4})) << "kinds 3, 5, 7 of group 0 only";
  EXPECT_EQ(Collect(true, a, 1), (std::vector<int32_t>{2})) << "never past the caller's room";
  EXPECT_TRUE(Collect(true, nullptr).empty());
}

TEST_F(PairQueriesTest, TheRidePartnerIsLookedUpInTheActorsOwnGroupList) {
  RiderActor* a = Rider(1);
  RiderActor* b = Rider(2);
  RiderActor* c = Rider(3);
  ASSERT_TRUE(a && b && c);
  const int32_t own = a->status.category;
  // The modulo wraps the last group round to 0, so the index stays within the lists.
  const int32_t other = (own + 1) % kPairLevelCount;
  ASSERT_NE(PlaceTestPair(manager_, a, b, 6, other), nullptr);  // another group's list
  ASSERT_NE(PlaceTestPair(manager_, a, b, 2, own), nullptr);    // another kind
  EXPECT_EQ(FindSideListActorType6(&manager_->pairs, a), -1);
  ASSERT_NE(PlaceTestPair(manager_, a, c, 6, own), nullptr);
  EXPECT_EQ(FindSideListActorType6(&manager_->pairs, a), 3);
  EXPECT_EQ(FindSideListActorType6(&manager_->pairs, c), -1) << "the mount is not the one asking";
  EXPECT_EQ(FindSideListActorType6(&manager_->pairs, nullptr), -1);
  EXPECT_EQ(FindSideListActorType6(nullptr, a), -1);
}

TEST_F(PairQueriesTest, PartnerIsFoundByTheKeysOfItsKindAndLevel) {
  RiderActor* riders[4] = {};
  for (int32_t i = 0; i < 4; ++i) ASSERT_NE(riders[i] = Rider(i + 1), nullptr);
  auto [a, b, c, d] = riders;
  // Indexed by kind, then group. Entries not set below keep keys 0 and 0, so asking for 0, 0 finds
  // the pair of kind 2 in group 0 and answers 2.
  PairKeyTable keys{};
  keys[2][1] = {7, 9};
  keys[5][0] = {7, 9};
  keys[6][2] = {3, 4};
  ASSERT_NE(PlaceTestPair(manager_, b, c, 5, 0), nullptr);  // keys match, owner does not
  ASSERT_NE(PlaceTestPair(manager_, a, b, 2, 0), nullptr);  // owner matches, level holds other keys
  ASSERT_NE(PlaceTestPair(manager_, a, c, 2, 1), nullptr);
  ASSERT_NE(PlaceTestPair(manager_, a, d, 5, 0), nullptr);  // a later match
  ASSERT_NE(PlaceTestPair(manager_, a, d, 6, 2), nullptr);
  struct Case {
    CActDataBase* actor;
    uint16_t first, second;
    int32_t expected;
  } const cases[] = {
      {a, 7, 9, 3}, {b, 7, 9, 3}, {a, 3, 4, 4}, {a, 4, 3, -1}, {a, 0, 0, 2}, {c, 7, 9, -1}, {nullptr, 7, 9, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first << "," << k.second);
    EXPECT_EQ(FindPairPartner(manager_, k.first, k.actor, k.second, &keys), k.expected);
  }
  EXPECT_EQ(FindPairPartner(manager_, 7, a, 9, nullptr), -1);
  EXPECT_EQ(FindPairPartner(nullptr, 7, a, 9, &keys), -1);
}

TEST_F(PairQueriesTest, CullingAndDisplayFlagsFollowTheSource) {
  RiderActor* from = Rider(1);
  RiderActor* to = Rider(2);
  ASSERT_TRUE(from && to);
  struct Case {
    uint32_t fromFlags;
    uint32_t toFlags;
    uint32_t expected;
  } const cases[] = {
      {0x10 | 0x20 | 0x80, 0, 0x8 | 0x10 | 0x20 | 0x80},
      {0x20 | 0x40000000, 0x10 | 0x80 | 0x40, 0x8 | 0x20 | 0x40000000},
      {0, 0x10 | 0x20 | 0x20000000 | 0x1000, 0x8 | 0x1000},
      {0x10 | 0x40 | 0x20000000 | 0x1000, 0x20, 0x8 | 0x10 | 0x40 | 0x20000000},
  };
  // Six bits (0x10, 0x20, 0x40, 0x80, 0x20000000, 0x40000000) are replaced by the source's, so
  // they are cleared as well as set. 0x8 comes on in each case, and 0x1000 is neither copied nor
  // cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromFlags);
    // Both actors serve all cases, so the first word is emptied; the 0x8 left by one case would
    // otherwise carry into the next.
    from->status.ClearFlags(~0u, 0);
    to->status.ClearFlags(~0u, 0);
    from->status.SetFlags(c.fromFlags, 0);
    to->status.SetFlags(c.toFlags, 0);
    CopyStatusDisplayFlags(&to->status, &from->status);
    EXPECT_EQ(to->status.FirstFlags(), c.expected);
    EXPECT_EQ(from->status.FirstFlags(), c.fromFlags);
  }
}

}  // namespace
