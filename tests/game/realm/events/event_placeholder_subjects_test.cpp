// The subjects of an event's cast placeholders: the fixed kinds of the
// player and of the subjects A, B and C, the uncast officers of an
// influence or a following in their two orders, the cast searched over 8
// or 9 slots, and the realm service's reading of the actor pairs.

#include "game/realm/events/event_placeholder_subjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/data/state/officer_picks.h"
#include "game/data/state/realm_data_hook.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

constexpr int32_t kCastPlayer = 200;
constexpr int32_t kCastPlayerInfluence = 7;
constexpr int32_t kCastSuperior = 240;

class EventPlaceholderSubjects : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    FillRealmDataServices(&services_->realmData);
    services_->officerIdSort = &SortOfficerIdsInListOrder;
    for (PickTakenEntry& slot : slots) slot = {-1, {}};
  }

  // In play in `influence` with a position, a superior and counters A and
  // B that sum to `counters`.
  static void Join(int32_t officer, int32_t influence, int32_t position, int32_t superior, uint32_t counters) {
    realm_world::JoinAs(officer, influence, static_cast<int8_t>(position), 0, superior);
    OfficerAt(officer)->live.counterA = counters / 2;
    OfficerAt(officer)->live.counterB = counters - counters / 2;
  }
  // The player with its superior, ruling nothing, in an influence of its
  // own whose ruler, second and third officers are 201, 202 and 203.
  static void PlacePlayer() {
    Join(kCastSuperior, kCastPlayerInfluence, 2, -1, 500);
    Join(kCastPlayer, kCastPlayerInfluence, 6, kCastSuperior, 400);
    SetRealmPlayerOfficer(Player(), kCastPlayer);
    InfluenceAt(kCastPlayerInfluence)->leader = 201;
    InfluenceAt(kCastPlayerInfluence)->second = 202;
    InfluenceAt(kCastPlayerInfluence)->third = 203;
  }
  void Cast(std::initializer_list<int32_t> officers) {
    int32_t i = 0;
    for (const int32_t officer : officers) slots[i++].officer = officer;
  }
  int32_t Resolve8(int32_t kind, int32_t a = -1, int32_t b = -1, int32_t c = -1) const {
    return ResolvePlaceholderOfficer8(kind, slots, a, b, c);
  }
  int32_t Resolve9(int32_t kind, int32_t a = -1, int32_t b = -1, int32_t c = -1) const {
    return ResolvePlaceholderOfficer9(kind, slots, a, b, c);
  }

  PickTakenEntry slots[kSceneCastSlots];
};

// The kinds that name one officer: the player's, the record's and the
// subjects' own, each subject's influence posts and superior; the kinds
// without a meaning name nobody.
TEST_F(EventPlaceholderSubjects, FixedKindsNameTheirOfficer) {
  PlacePlayer();
  Player()->secondOfficer = 210;
  Player()->officerPair[0] = 211;
  Player()->officerPair[1] = 212;
  const int32_t subjects[3] = {300, 310, 320};
  for (int32_t s = 0; s < 3; ++s) {
    const int32_t influence = 10 + s;
    Join(subjects[s], influence, 3, 350 + s, 0);
    InfluenceAt(influence)->leader = static_cast<int16_t>(301 + 10 * s);
    InfluenceAt(influence)->second = static_cast<int16_t>(302 + 10 * s);
    InfluenceAt(influence)->third = static_cast<int16_t>(303 + 10 * s);
  }
  struct Case {
    int32_t kind;
    int32_t officer;
  };
  const Case cases[] = {
      {0, kCastPlayer}, {1, 201}, {2, 202}, {3, 203}, {4, kCastSuperior}, {8, 210}, {9, 211}, {10, 212},
      {16, 300}, {17, 310}, {18, 320},
      {19, 301}, {20, 302}, {21, 303}, {22, 350},
      {25, 311}, {26, 312}, {27, 313}, {28, 351},
      {31, 321}, {32, 322}, {33, 323}, {34, 352},
      {-1, -1}, {11, -1}, {14, -1}, {15, -1}, {37, -1}, {-2, -1}, {1000, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve8(c.kind, 300, 310, 320), c.officer) << "kind " << c.kind;
    EXPECT_EQ(Resolve9(c.kind, 300, 310, 320), c.officer) << "kind " << c.kind;
  }
}

// A, B and C are handed back as given, -1 and non-officers included; an
// officer without a person or without an influence has no influence posts
// and no uncast fellow officers.
TEST_F(EventPlaceholderSubjects, SubjectsAreUncheckedButTheirInfluenceIsChecked) {
  EXPECT_EQ(Resolve8(16, -1, 5000, 7), -1);
  EXPECT_EQ(Resolve8(17, -1, 5000, 7), 5000);
  EXPECT_EQ(Resolve8(18, -1, 5000, 7), 7);

  Join(300, 10, 3, -1, 0);
  Join(301, 10, 1, -1, 0);
  InfluenceAt(10)->leader = 301;
  ASSERT_EQ(Resolve8(19, 300), 301);
  ASSERT_EQ(Resolve8(23, 300), 301) << "the ruler is the first by position";
  OfficerAt(300)->live.influence = -1;
  for (const int32_t kind : {19, 20, 21, 23, 24}) EXPECT_EQ(Resolve8(kind, 300), -1) << "no influence, kind " << kind;
  OfficerAt(300)->live.influence = 10;
  SetRootOfficerPerson(300, -1);
  for (const int32_t kind : {19, 20, 21, 23, 24}) EXPECT_EQ(Resolve8(kind, 300), -1) << "no person, kind " << kind;
  SetRealmPlayerOfficer(Player(), -1);
  for (const int32_t kind : {0, 1, 4, 5, 6, 7, 12, 13}) EXPECT_EQ(Resolve8(kind), -1) << "no player, kind " << kind;
}

// Kinds 5 and 6 take the first officer of the player's influence that the
// cast does not hold yet, by position and by the counters; once every one
// is cast there is nobody.
TEST_F(EventPlaceholderSubjects, UncastOfficersOfTheInfluenceInTheirTwoOrders) {
  PlacePlayer();
  Join(221, kCastPlayerInfluence, 3, kCastSuperior, 4);
  Join(222, kCastPlayerInfluence, 4, kCastSuperior, 2);
  Join(223, kCastPlayerInfluence, 5, kCastSuperior, 600);
  OfficerAt(223)->live.state = 2;
  // Positions 2 (240), 3 (221), 4 (222), 6 (200); counters 2 (222), 4 (221),
  // 400 (200), 500 (240).
  EXPECT_EQ(Resolve8(5), kCastSuperior);
  EXPECT_EQ(Resolve8(6), 222);
  Cast({kCastSuperior, 222});
  EXPECT_EQ(Resolve8(5), 221);
  EXPECT_EQ(Resolve8(6), 221);
  Cast({kCastSuperior, 222, 221, kCastPlayer});
  EXPECT_EQ(Resolve8(5), -1) << "an officer out of play is never cast";
  EXPECT_EQ(Resolve8(6), -1);
}

// Kinds 12 and 13 take the player's followers, kind 7 the followers of the
// player's superior (the player among them); each needs its leader to have
// a person and an influence.
TEST_F(EventPlaceholderSubjects, UncastFollowers) {
  PlacePlayer();
  EXPECT_EQ(Resolve8(12), -1) << "no followers";
  EXPECT_EQ(Resolve8(13), -1);
  Join(230, kCastPlayerInfluence, 4, kCastPlayer, 9);
  Join(231, kCastPlayerInfluence, 3, kCastPlayer, 20);
  Join(241, kCastPlayerInfluence, 5, kCastSuperior, 3);
  Join(242, kCastPlayerInfluence, 5, kCastSuperior, 700);
  EXPECT_EQ(Resolve8(12), 231);
  EXPECT_EQ(Resolve8(13), 230);
  EXPECT_EQ(Resolve8(7), 241);
  Cast({241});
  EXPECT_EQ(Resolve8(7), kCastPlayer) << "the player follows the same superior";
  Cast({230, 231, 241, kCastPlayer, 242});
  EXPECT_EQ(Resolve8(12), -1) << "every follower cast";
  EXPECT_EQ(Resolve8(13), -1);
  EXPECT_EQ(Resolve8(7), -1);

  Cast({-1, -1, -1, -1, -1});
  OfficerAt(kCastSuperior)->live.influence = -1;
  EXPECT_EQ(Resolve8(7), -1) << "a superior without an influence";
  OfficerAt(kCastPlayer)->live.influence = 50;
  EXPECT_EQ(Resolve8(12), -1) << "a player outside the influences";
  EXPECT_EQ(Resolve8(13), -1);
}

// The 8-slot routine never looks at a ninth slot; the 9-slot one does.
TEST_F(EventPlaceholderSubjects, TheNinthSlotCountsOnlyForNineSlotCasts) {
  PlacePlayer();
  Join(230, kCastPlayerInfluence, 4, kCastPlayer, 9);
  Join(231, kCastPlayerInfluence, 5, kCastPlayer, 20);
  slots[8].officer = 230;
  EXPECT_EQ(Resolve8(12), 230);
  EXPECT_EQ(Resolve9(12), 231);
  slots[7].officer = 230;
  EXPECT_EQ(Resolve8(12), 231) << "the eighth slot counts for both";
  EXPECT_EQ(Resolve9(12), 231);
}

// The realm service reads the actor pairs as the cast: a message's eight
// pairs, a scene's nine; the second word of a pair is not an officer.
TEST_F(EventPlaceholderSubjects, TheActorCodeServiceReadsThePairsAsTheCast) {
  PlacePlayer();
  Join(230, kCastPlayerInfluence, 4, kCastPlayer, 9);
  Join(231, kCastPlayerInfluence, 5, kCastPlayer, 20);
  int32_t pairs[2 * kSceneCastSlots];
  for (int32_t& word : pairs) word = -1;
  pairs[1] = 230;
  EXPECT_EQ(ResolveEventActorCode(0, 12, pairs, -1, -1, -1), 230) << "a pair's second word is no officer";
  pairs[2 * 8] = 230;
  EXPECT_EQ(ResolveEventActorCode(0, 12, pairs, -1, -1, -1), 230);
  EXPECT_EQ(ResolveEventActorCode(1, 12, pairs, -1, -1, -1), 231);
  EXPECT_EQ(ResolveEventActorCode(1, 17, pairs, 1, 2, 3), 2);
  EXPECT_EQ(ResolveEventActorCode(2, 0, pairs, -1, -1, -1), -1) << "no such kind of record";
  EXPECT_EQ(ResolveEventActorCode(0, 0, nullptr, -1, -1, -1), kCastPlayer) << "no pairs yet";
  EXPECT_EQ(ResolveEventActorCode(0, 12, nullptr, -1, -1, -1), -1);
}

}  // namespace
