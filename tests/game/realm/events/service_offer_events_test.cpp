// The offers of service: the list filters and sorts, the candidates of
// each event, the merit tests at their bounds, the draws of the shuffle
// (made only for a candidate list that is not empty, and kept when a
// later test fails), the player's influence count without his circle and
// the removal of one full influence.

#include "game/realm/events/service_offer_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/data/state/realm_player_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// The number differs from the rulers and officers used below, so the player cannot be mistaken for
// a candidate.
constexpr int32_t kServicePlayer = 100;
constexpr int32_t kServiceRulers[] = {201, 202, 203};  // rule influences 1, 2, 3

// A test arranges influences and friendships, sets the player's merit and runs one handler.
// Slot(0) then names the officer who makes the offer, and StepsSince counts the draws, which shows
// how far the handler got before it refused.
class ServiceOffers : public event_world::EventHandlerWorld {
 protected:
  // Parameter values are given in thousandths, and a threshold is the product of two: 144 and 36
  // are both 10000, so 10 x 10 = 100.
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Friendship at least 5 (events 10, 9, 6, 5), 4 (8, 4), 3 (7, 3).
    // Thresholds: 144x36 = 100, 145x35 = 200, 143x37 = 300, 142x38 = 50,
    // 141x36 = 141x35 = 40, 140x36 = 60, 139x37 = 70; parameters 221,
    // 220 and 219 are 80, 90 and 95.
    Begin({{10, 5000},   {9, 4000},    {8, 3000},    {36, 10000},  {35, 10000}, {37, 10000},
           {38, 10000},  {144, 10000}, {145, 20000}, {143, 30000}, {142, 5000}, {141, 4000},
           {140, 6000},  {139, 7000},  {221, 80000}, {220, 90000}, {219, 95000}});
    for (int32_t i = 0; i < kRealmInfluenceCount; ++i) Vacate(i);
    // Offers are made on turn 4; the tests below expect refusals on turns 2, 3, 5 and 7.
    Turn(4);
  }
  // A post holding -1 is free. By the filters below, `third` is the strategist, `second` the
  // marshal and `members` the lord slots.
  static void Vacate(int32_t i) {
    Influence(i)->second = -1;
    Influence(i)->third = -1;
    for (int16_t& lord : Influence(i)->members) lord = -1;
  }
  // Friendship is kept in one unsigned byte, so values must stay within 0 to 255.
  static void Friend(int32_t officer, int32_t friendship) {
    Officer(officer)->live.rank = static_cast<uint8_t>(friendship);
  }
  // All five merit values are written at once, so nothing carries over from the previous row of a
  // table.
  static void Merit(uint32_t total, uint32_t a, uint32_t b, uint32_t tallyA, uint32_t tallyB) {
    OfficerStateBlock& live = Officer(kServicePlayer)->live;
    live.total = total;
    live.counterA = a;
    live.counterB = b;
    live.sumA = tallyA;
    live.sumB = tallyB;
  }
  // The player in influence 0 (position 5 or 6) with its ruler and two
  // more officers in play; the three rulers of influences 1..3 are his
  // friends and hold two lands each.
  static void ArrangePosted(int32_t position) {
    Rule(0, 101, 0);
    Place(102, 0, 6, 0);
    Place(103, 0, 6, 0);
    PlacePlayer(kServicePlayer, 0, position, 0);
    // Ruler 201 gets lands 1 and 10, 202 gets 2 and 11, 203 gets 3 and 12. Friendship 6 clears the
    // highest friendship parameter, 5.
    for (int32_t i = 0; i < 3; ++i) {
      Rule(i + 1, kServiceRulers[i], i + 1);
      Friend(kServiceRulers[i], 6);
      SetLandHolder(i + 1, kServiceRulers[i]);
      SetLandHolder(i + 10, kServiceRulers[i]);
    }
  }
  // The officer the forward shuffle of a two-member list puts first.
  static int32_t FirstOfTwo(uint32_t seed, int32_t a, int32_t b) {
    // The seed is set again after the peek, so the handler run next makes the very draw that was
    // used for the prediction.
    SetRandomSeed(seed);
    const uint32_t x = NextRandom();
    SetRandomSeed(seed);
    return x % 2 == 0 ? a : b;
  }
};

TEST_F(ServiceOffers, PostAndFriendshipFilters) {
  Rule(1, 201, 1);
  Rule(2, 202, 2);
  Place(211, 1, 6, 1);
  Place(212, 1, 6, 1);
  Place(221, 2, 6, 2);
  Place(230, -1, 9, 5);
  // Influence 1 has a highest friendship of 7, shared by 201 and 211, so 212 with 3 drops out.
  Friend(201, 7);
  Friend(211, 7);
  Friend(212, 3);
  Friend(202, 0);
  Friend(221, 0);
  int32_t list[] = {201, 211, 212, 202, 221, 230, 5000};
  int32_t count = 0;
  // Input and output are the same array: the filter has to work in place, writing survivors over
  // entries it has already read.
  FilterOfficersTopFriendshipPerInfluence(list, &count, list, 7);
  EXPECT_EQ(std::vector<int32_t>(list, list + count), (std::vector<int32_t>{201, 211}))
      << "ties stay; a highest of 0 is below the starting 1; no influence never passes";

  // Influence 1 now has a strategist; influence 2 has a marshal and no free lord slot. Each filter
  // therefore keeps the officers of just one influence, and 230, who has none, is dropped by all
  // three.
  Influence(1)->third = 211;
  Influence(2)->second = 221;
  for (int16_t& lord : Influence(2)->members) lord = 5;
  const int32_t all[] = {201, 211, 202, 221, 230};
  struct Case {
    const char* name;
    void (*filter)(int32_t*, int32_t*, const int32_t*, int32_t);
    std::vector<int32_t> kept;
  } cases[] = {
      {"without strategist", FilterOfficersOfInfluenceWithoutStrategist, {202, 221}},
      {"without marshal", FilterOfficersOfInfluenceWithoutMarshal, {201, 211}},
      {"with a free lord slot", FilterOfficersOfInfluenceWithFreePost, {201, 211}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t out[5];
    c.filter(out, &count, all, 5);
    EXPECT_EQ(std::vector<int32_t>(out, out + count), c.kept);
  }
  // 230 belongs to no influence and still passes with lands 3 and 4, so this filter goes by the
  // holder alone. The result keeps the order of the input list.
  SetLandHolder(3, 230);
  SetLandHolder(4, 230);
  SetLandHolder(5, 201);
  SetLandHolder(1, 201);
  int32_t out[5];
  FilterOfficersHoldingTwoLands(out, &count, all, 5);
  EXPECT_EQ(std::vector<int32_t>(out, out + count), (std::vector<int32_t>{201, 230}));
}

TEST_F(ServiceOffers, SortsByVirtueAndFriendship) {
  const int32_t virtues[] = {30, -5, 30, 12};
  const int32_t friendships[] = {2, 9, 200, 9};
  for (int32_t i = 0; i < 4; ++i) {
    Place(300 + i, 1, 6, 1);
    Officer(300 + i)->live.score = static_cast<int16_t>(virtues[i]);
    Friend(300 + i, friendships[i]);
  }
  int32_t list[] = {300, 301, 302, 303};
  SortOfficersByVirtueAscending(list, 4);
  EXPECT_EQ(list[0], 301);
  EXPECT_EQ(list[1], 303);
  // The order of equal virtues is left open, so the sum 602 checks that both officers are there
  // without fixing their places.
  EXPECT_EQ(list[2] + list[3], 300 + 302) << "the two of virtue 30 last";
  // Read as a signed byte, 200 would be -56 and officer 302 would come last instead of first.
  SortOfficersByFriendshipDescending(list, 4);
  EXPECT_EQ(list[0], 302) << "friendship is unsigned";
  EXPECT_EQ(list[3], 300);
  int32_t one[] = {5000};
  SortOfficersByFriendshipDescending(one, 1);
  EXPECT_EQ(one[0], 5000);
}

TEST_F(ServiceOffers, PostedPlayerOffersByMeritAndRoom) {
  ArrangePosted(6);
  Influence(1)->third = 5;   // only influences 2 and 3 lack a strategist
  Influence(2)->second = 5;  // only 1 and 3 lack a marshal
  for (int16_t& lord : Influence(3)->members) lord = 5;  // only 1 and 2 have a lord slot
  // Each event has a row at its threshold and one just below. The failing rows of events 10 and 9
  // set the other counter to 999, which must not help: event 10 reads counter B and event 9
  // counter A, while event 8 adds them, 150 + 150 = 300.
  struct Case {
    const char* name;
    StrategyEventHandler handler;
    int32_t id;
    uint32_t total, a, b;
    int32_t first, second;  // the two candidates, -1 for none
  } cases[] = {
      {"10: counter B 100", HandleStrategyEvent10, 10, 0, 0, 100, 202, 203},
      {"10: counter B 99", HandleStrategyEvent10, 10, 0, 999, 99, -1, -1},
      {"9: counter A 200", HandleStrategyEvent9, 9, 0, 200, 0, 201, 203},
      {"9: counter A 199", HandleStrategyEvent9, 9, 0, 199, 999, -1, -1},
      {"8: A + B 300", HandleStrategyEvent8, 8, 0, 150, 150, 201, 202},
      {"8: A + B 299", HandleStrategyEvent8, 8, 0, 150, 149, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Merit(c.total, c.a, c.b, 0, 0);
    const uint32_t seed = 99;
    // Two candidates are available here too, so zero draws means that merit is tested before the
    // shuffle.
    if (c.first < 0) {
      SetRandomSeed(seed);
      EXPECT_EQ(Run(c.handler), kNoPendingEvent);
      EXPECT_EQ(StepsSince(seed), 0);
      continue;
    }
    // The prediction has to come before Run, because it also leaves the generator at the seed the
    // handler starts from.
    const int32_t expected = FirstOfTwo(seed, c.first, c.second);
    ASSERT_EQ(Run(c.handler), c.id);
    EXPECT_EQ(Slot(0), expected);
    EXPECT_EQ(StepsSince(seed), 1) << "one draw for a list of two";
  }
}

TEST_F(ServiceOffers, PostedPlayerServiceByOfficersHasAnExclusiveUpperBound) {
  ArrangePosted(5);
  Place(250, 1, 3, 1);
  Friend(250, 3);
  Place(251, 1, 4, 1);
  Friend(251, 2);  // below parameter 8
  Place(252, 2, 7, 2);
  Friend(252, 9);  // a position outside 2..5
  // The range runs from 50 (142x38) up to but not including 300 (143x37).
  const std::pair<uint32_t, bool> totals[] = {{49, false}, {50, true}, {299, true}, {300, false}};
  for (const auto& [total, offered] : totals) {
    SCOPED_TRACE(total);
    Merit(total, 0, 0, 0, 0);
    const uint32_t seed = GetRandomSeed();
    EXPECT_EQ(Run(HandleStrategyEvent7), offered ? 7 : kNoPendingEvent);
    if (offered) {
      EXPECT_EQ(Slot(0), 250);
    }
    EXPECT_EQ(StepsSince(seed), 0) << "a one-member shuffle draws nothing";
  }
}

TEST_F(ServiceOffers, PostedPlayerNeedsTwoOfficersBesideHimAndHisCircle) {
  ArrangePosted(6);
  Merit(0, 0, 100, 0, 0);
  Officer(103)->live.state = 2;  // 2 in play besides the player
  // Officer 400 is subtracted although he is not among the three counted in influence 0; once he
  // is out of play the subtraction stops.
  Place(400, 1, 6, 1);
  SetSecondOfficer(Player(), 400);  // the circle member serves elsewhere
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent10), kNoPendingEvent) << "3 - 1 - 1 = 1";
  EXPECT_EQ(StepsSince(seed), 2) << "the shuffle of three was made";
  Officer(400)->live.state = 2;
  EXPECT_EQ(Run(HandleStrategyEvent10), 10) << "3 - 0 - 1 = 2";

  // The turn is tested after the shuffle in event 10, so a refused turn still costs the two draws
  // of a three-member list.
  for (const uint16_t turn : {5, 2}) {
    Turn(turn);
    seed = GetRandomSeed();
    EXPECT_EQ(Run(HandleStrategyEvent10), kNoPendingEvent) << turn;
    EXPECT_EQ(StepsSince(seed), 2) << turn;
  }
  Turn(6);
  // Position 4 is refused before the shuffle, hence no draw, unlike the refusals by turn and by
  // officer count above.
  SetOfficerPosition(kServicePlayer, 4);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent10), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0);
}

class UnpostedServiceOffers : public ServiceOffers {
 protected:
  void SetUp() override {
    ServiceOffers::SetUp();
    ArrangePosted(9);
    // The player is placed in influence 0 first and then taken out of it, which leaves him at
    // position 9 without an influence.
    Officer(kServicePlayer)->live.influence = -1;
    Friend(101, 0);  // influence 0 is no longer the player's
  }
};

TEST_F(UnpostedServiceOffers, MeritAlternatives) {
  // Parameters 221, 220, 219: 80, 90, 95; thresholds 141x36 = 141x35 = 40,
  // 140x36 = 60, 139x37 = 70.
  struct Case {
    // Neighbouring rows differ by one step around a bound: with tally B at 60, event 6 is offered
    // at total 80 but not at 79, and event 4 flips between 95 and 94. Read as signed, 0x80000000
    // would be negative and pass as a tally below 60.
    uint32_t total, tallyA, tallyB;
    bool event6, event5, event4;
  } cases[] = {
      {80, 0, 60, true, false, true},
      {79, 0, 60, false, false, true},
      {60, 39, 59, true, true, false},
      {60, 39, 0x80000000u, false, false, false},  // tally B compared unsigned
      {90, 40, 0, false, true, true},
      {95, 30, 40, true, true, true},
      {94, 30, 40, true, true, false},
      {40, 0, 0, false, true, false},
      {39, 0, 0, false, false, false},
  };
  int32_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    Merit(c.total, 0, 0, c.tallyA, c.tallyB);
    EXPECT_EQ(Run(HandleStrategyEvent6) != kNoPendingEvent, c.event6);
    EXPECT_EQ(Run(HandleStrategyEvent5) != kNoPendingEvent, c.event5);
    EXPECT_EQ(Run(HandleStrategyEvent4) != kNoPendingEvent, c.event4);
  }
}

TEST_F(UnpostedServiceOffers, OnlyTheFullInfluenceNearestTheEndIsDropped) {
  Merit(80, 0, 40, 0, 0);
  int32_t officer = 500;
  // Each of the two influences gets 59 officers, which makes 60 with its ruler and counts as full.
  for (const int32_t influence : {1, 2}) {
    for (int32_t n = 1; n < 60; ++n) Place(officer++, influence, 6, influence);
  }
  // Without 203 the candidates are 201 and 202, both of full influences; dropping one leaves a
  // single name and nothing to shuffle.
  Friend(203, 0);
  uint32_t seed = GetRandomSeed();
  ASSERT_EQ(Run(HandleStrategyEvent6), 6);
  EXPECT_EQ(Slot(0), 201) << "influence 2 is dropped, influence 1 is not";
  EXPECT_EQ(StepsSince(seed), 0);

  Friend(203, 9);  // 201 and 203 remain: the friendlier one comes first
  // The shuffle still costs its one draw, but the order by friendship, 9 against 6, decides, so
  // the seed must not change the result.
  for (uint32_t s = 1; s <= 8; ++s) {
    SetRandomSeed(s);
    ASSERT_EQ(Run(HandleStrategyEvent6), 6);
    EXPECT_EQ(Slot(0), 203);
    EXPECT_EQ(StepsSince(s), 1);
  }
  Turn(7);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent6), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0) << "the turn is tested first";
}

TEST_F(UnpostedServiceOffers, ServiceWithoutAMeritTest) {
  // Ruler 201 has friendship 6, yet 250 and 251 are offered with 5: the top friend of an influence
  // is found after the rulers are left out. 253 meets the minimum of 3 but stands below 252 with
  // 4.
  Place(250, 1, 3, 1);
  Friend(250, 5);
  Place(251, 1, 4, 1);
  Friend(251, 5);
  Place(252, 2, 2, 2);
  Friend(252, 4);
  Place(253, 2, 5, 2);
  Friend(253, 3);  // below influence 2's top friend
  std::vector<int32_t> seen;
  for (uint32_t s = 1; s <= 12; ++s) {
    SetRandomSeed(s);
    ASSERT_EQ(Run(HandleStrategyEvent3), 3);
    EXPECT_EQ(StepsSince(s), 2);
    seen.push_back(Slot(0));
  }
  // Twelve seeds have to be enough for each of the three candidates to come first once; another
  // random sequence may need more.
  for (const int32_t candidate : {250, 251, 252}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), candidate), seen.end()) << candidate;
  }
  EXPECT_EQ(std::find(seen.begin(), seen.end(), 253), seen.end());

  Turn(3);
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent3), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 2) << "the turn is tested after the shuffle";
  Turn(4);
  // A player at position 6 is turned away before the shuffle, so no draw is made.
  SetOfficerPosition(kServicePlayer, 6);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent3), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0);
}

}  // namespace
