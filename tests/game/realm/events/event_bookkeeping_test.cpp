// The residence's bookkeeping of the player's life: the status summary's
// counts, the end of an event booked into the player record, and the
// message row of the player's position.
//
// Influence 2 (ruler 30) holds land 4; the player (officer 40, position 5,
// led by the ruler) serves it. The month counter is 50.

#include "game/realm/events/event_bookkeeping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace event_bookkeeping_test {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

constexpr int32_t kSide = 2;
constexpr int32_t kRuler = 30;
constexpr int32_t kPlayer = 40;
constexpr int32_t kMonth = 50;

// One message call as the stubs saw it. `atOnce` tells the two services apart, true for
// `storeEventMessage` and false for `queueEventMessage`; `firstOfficer` is entry 0 of the pairs.
struct Shown {
  int32_t message;
  int32_t firstOfficer;
  bool atOnce;
};
// Shared by the tests and the service stubs: a test sets `subKind` for the code to read, and the
// stubs append to `shown` and `named` in call order.
struct Presentation {
  int32_t subKind = 0;
  std::vector<Shown> shown;
  std::vector<int32_t> named;  // a, b, c of each code resolved
};
// A function-local static, since the stubs capture nothing. It outlives a single test, which is
// why SetUp assigns a fresh value.
Presentation& ThePresentation() {
  static Presentation presentation;
  return presentation;
}

class EventBookkeeping : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // Holders are wiped before `RuleFrom` gives land 4 to the ruler; in the other order the
    // ruler's land would be lost again.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    RuleFrom(kSide, kRuler, 4);
    JoinAs(kPlayer, kSide, 5, 5, kRuler);
    SetPlayerOfficer(kPlayer);
    Calendar()->monthCount = kMonth;
    ClearLifeTitleContext(GetLifeTitleContext());
    ThePresentation() = Presentation{};
    realm_->eventPresentationSubKind = [] { return ThePresentation().subKind; };
    realm_->storeEventMessage = [](int32_t message, const int32_t* pairs) {
      ThePresentation().shown.push_back({message, pairs[0], true});
    };
    realm_->queueEventMessage = [](int32_t message, const int32_t* pairs) {
      ThePresentation().shown.push_back({message, pairs[0], false});
    };
    // Static because the stub below returns a pointer to it, which is used after SetUp has
    // returned.
    static const int8_t kCodes[8] = {0, -1, -1, -1, -1, -1, -1, -1};
    realm_->eventActorCodes = [](int32_t, int32_t) -> const int8_t* { return kCodes; };
    // Answers kPlayer whatever it is asked, so a message whose `firstOfficer` is 40 shows that the
    // codes went through this call.
    realm_->resolveActorCode = [](int32_t, int32_t, const int32_t*, int32_t a, int32_t b, int32_t c) {
      ThePresentation().named.insert(ThePresentation().named.end(), {a, b, c});
      return kPlayer;
    };
  }
  void TearDown() override {
    ClearLifeTitleContext(GetLifeTitleContext());
    RealmWorld::TearDown();
  }

  static PlayerBlock& History() { return Player()->player; }
  static LifeTitleContext& Summary() { return *GetLifeTitleContext(); }
  // Count 0 is the campaign's month and count 1 its flag; land byte 0 is where it starts and land
  // byte 1 its target. With the counter at 50, a flagged campaign of month 50 counts and one of
  // month 51 does not.
  static void Campaign(int32_t influence, int32_t month, int32_t flag, int32_t from, int32_t to) {
    InfluenceState* campaign = GetInfluenceState(InfluenceAt(influence));
    SetInfluenceCount(campaign, 0, month);
    SetInfluenceCount(campaign, 1, flag);
    SetInfluenceLandByte(campaign, 0, from);
    SetInfluenceLandByte(campaign, 1, to);
  }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

// ---------------------------------------------------------- the status summary

TEST_F(EventBookkeeping, TheSummaryCountsFriendshipsCampaignsAndOrderedLands) {
  // 5 lies between the two friendship limits, so the ruler, like the four rulers set to 5 below,
  // adds to neither count.
  OfficerAt(kRuler)->live.rank = 5;
  OfficerAt(kPlayer)->live.rank = 10;  // the player is not counted
  // Officers 52 and 53 have ranks 9 and 0 that would count, but state 0 keeps them out, so words 2
  // and 3 end at 1 and not 2.
  const struct {
    int32_t officer;
    uint8_t rank;
    int8_t state;
  } others[] = {{50, 8, 1}, {51, 1, 1}, {52, 9, 0}, {53, 0, 0}};
  for (const auto& other : others) {
    Serve(other.officer, -1, other.state);
    OfficerAt(other.officer)->live.rank = other.rank;
  }
  RuleFrom(3, 60, 9);
  RuleFrom(4, 70, 10);
  RuleFrom(5, 80, 11);
  RuleFrom(7, 90, 12);
  OfficerAt(60)->live.rank = OfficerAt(70)->live.rank = OfficerAt(80)->live.rank = OfficerAt(90)->live.rank = 5;
  Campaign(3, kMonth, 1, 9, 4);       // under way against land 4
  Campaign(4, kMonth + 1, 1, 10, 4);  // not yet
  Campaign(5, 0, 0, 11, 4);           // no campaign
  Campaign(6, 0, 1, 0, 4);            // no ruler
  // Counts through its starting land alone, since the target, land 9, belongs to ruler 60.
  // Together with influence 3's campaign that makes 2 in word 5.
  Campaign(7, 0, 1, 6, 9);            // starts from land 6, one of ours
  SetLandHolder(6, kPlayer);
  SetLandHolder(7, kPlayer);
  // Land 4 at 10 and land 6 at -11 are the two that count, one for each of words 6 and 7. Land 7
  // at 9 falls short, and land 9 is left out by its holder even at 20.
  GetLandRecord(4)->adjustment = 10;
  GetLandRecord(6)->adjustment = -11;
  GetLandRecord(7)->adjustment = 9;
  GetLandRecord(9)->adjustment = 20;  // not ours
  // Words 0 and 4 get values that an update clearing the whole context before counting would lose.
  Summary().words[0] = 0x01000000u;
  Summary().words[4] = 7;

  UpdateLifeTitleSummary(&Summary());
  EXPECT_EQ(Summary().words[2], 1u) << "friendship above 7";
  EXPECT_EQ(Summary().words[3], 1u) << "friendship below 2";
  EXPECT_EQ(Summary().words[5], 2u) << "campaigns touching the player's lands";
  EXPECT_EQ(Summary().words[6], 1u);
  EXPECT_EQ(Summary().words[7], 1u);
  EXPECT_EQ(Summary().words[0], 0x01000000u) << "the residence's words are kept";
  EXPECT_EQ(Summary().words[4], 7u);
  UpdateLifeTitleSummary(nullptr);
}

// Count A is zeroed only when there is a player officer whose virtue is in band 1. Count B is
// zeroed unless the player officer has position 9.
TEST_F(EventBookkeeping, TheSummaryResetsTheMonthCountsByBandAndPosition) {
  realm_world::SetVirtueBands();
  struct Case {
    int16_t virtue;
    int8_t position;
    bool withOfficer;
    uint16_t countA;
    uint16_t countB;
  };
  const Case cases[] = {
      {150, 5, true, 5, 0},  // band 2, serving
      {0, 9, true, 0, 5},    // band 1, without influence
      {150, 9, true, 5, 5},
      {0, 5, false, 5, 0},   // without a player officer only B
  };
  for (const Case& c : cases) {
    // Virtue and position in one number: 150 and 5 read as 15005.
    SCOPED_TRACE(c.virtue * 100 + c.position);
    Player()->statistics.limited[0] = 5;
    Player()->statistics.limited[1] = 5;
    OfficerAt(kPlayer)->live.score = c.virtue;
    OfficerAt(kPlayer)->live.officerClass = c.position;
    // Officer 40 keeps its virtue of 0 in the last case, yet count A stays at 5 because the record
    // no longer names a player officer.
    Player()->playerOfficer = static_cast<int16_t>(c.withOfficer ? kPlayer : -1);
    UpdateLifeTitleSummary(&Summary());
    EXPECT_EQ(Player()->statistics.limited[0], c.countA);
    EXPECT_EQ(Player()->statistics.limited[1], c.countB);
  }
}

// ------------------------------------------------------------ the end of an event

TEST_F(EventBookkeeping, AnEventsEndCountsFlagsAndWritesHistory) {
  struct Case {
    int32_t event;
    int32_t step;
    int32_t counter;       // title counter raised, -1 none
    uint32_t flags;        // summary word 0 afterwards
    bool officerEvent;     // the ruler's officer event
    bool singleRecord1;    // the second officer's record
  };
  // The counter is not always the event number: 14 raises 76, and 20 and 110 share 75. Counter and
  // history are independent, as 448 and 565 raise nothing yet write the second officer.
  const Case cases[] = {
      {3, 1, 3, 0, true, false},
      {5, 1, 5, 0x01000000u, true, false},  // flag B
      {9, 1, 9, 0x00010000u, true, false},  // flag A
      {4, 2, 4, 0, false, false},
      {11, 1, 11, 0, false, false},
      {14, 1, 76, 0, false, false},
      {15, 0, -1, 0, false, false},
      {20, 3, 75, 0, false, true},
      {110, 2, 75, 0, false, false},
      {448, 0, -1, 0, false, true},
      {491, 1, -1, 0, false, false},
      {565, 7, -1, 0, false, true},
      {267, 0, 67, 0, false, false},
      {404, 0, 73, 0, false, false},
      {470, 0, 74, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event * 10 + c.step);
    // A fresh player block puts a new entry at index 0, where the checks look, and cleared
    // statistics let a single raise read as exactly 1.
    InitPlayerBlock(&History());
    ClearRealmPlayerStatistics(&Player()->statistics);
    ClearLifeTitleContext(GetLifeTitleContext());
    SetSecondOfficer(41);
    RecordEventOutcome(c.event, c.step);
    // Walks the whole range, so a raise at a wrong index fails as well as a missing one.
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(Player()->statistics.counters[i], i == c.counter ? 1 : 0) << i;
    // Title words 0 and 1 count the player's battles by result; no event
    // end may raise them.
    for (int32_t word = 0; word < kTitleWordCount; ++word) {
      EXPECT_EQ(GetTitleWord(&Player()->statistics, word), 0) << "title word " << word;
    }
    EXPECT_EQ(Summary().words[0], c.flags);
    EXPECT_EQ(History().listAOfficers[0], c.officerEvent ? kRuler : -1);
    if (c.officerEvent) {
      EXPECT_EQ(History().listAThird[0], kMonth);
      EXPECT_EQ(History().listASixth[0], -1);
    }
    EXPECT_EQ(History().officerA, c.singleRecord1 ? 41 : -1);
    EXPECT_EQ(History().valueA, c.singleRecord1 ? kMonth : 0);
  }
}

TEST_F(EventBookkeeping, PartnerAndOfficer1700RecordsAndAchievements) {
  InitPlayerBlock(&History());
  RecordEventOutcome(563, 0);
  EXPECT_EQ(History().pairOfficers[0], -1) << "no partner, no entry";
  // Partner slots 0 and 1 are both filled, so the entry of event 19 shows which one is taken: 45
  // from slot 1, not 44.
  SetOfficerPairEntry(44, 0, Player());
  SetOfficerPairEntry(45, 1, Player());
  RecordEventOutcome(19, 1);
  EXPECT_EQ(History().pairOfficers[0], 45) << "the last partner slot in use";
  EXPECT_EQ(History().pairValues[0], kMonth);
  // At step 0 event 19 adds nothing, so the second history entry stays at -1.
  RecordEventOutcome(19, 0);
  EXPECT_EQ(History().pairOfficers[1], -1);

  RecordEventOutcome(21, 4);
  EXPECT_EQ(History().valueB, kMonth);

  // Emptied here because the comparisons below look at the whole list of posted events.
  realm_world::PostedEvents().clear();
  RecordEventOutcome(36, 0);
  RecordEventOutcome(52, 0);
  RecordEventOutcome(53, 0);
  RecordEventOutcome(271, 0);
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{42, 42})) << "272 has not been counted yet";
  // 29 needs both 271 and 272 recorded; this call completes the pair, so it is posted now and not
  // on 271.
  RecordEventOutcome(272, 0);
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{42, 42, 29}));
}

TEST_F(EventBookkeeping, Event300ChangesNothing) {
  // With a second officer and a partner present, a history entry written by mistake would have an
  // officer to name and would show in the byte comparison.
  SetSecondOfficer(41);
  SetOfficerPairEntry(44, 0, Player());
  std::vector<uint8_t> before(sizeof(RealmPlayerRecord));
  std::memcpy(before.data(), Player(), before.size());
  // A copy and not a reference, or the comparison below would compare the summary with itself.
  const LifeTitleContext summary = Summary();
  realm_world::PostedEvents().clear();
  for (const int32_t step : {0, 1, 3}) RecordEventOutcome(300, step);
  EXPECT_EQ(std::memcmp(before.data(), Player(), before.size()), 0);
  EXPECT_EQ(std::memcmp(&summary, &Summary(), sizeof(summary)), 0);
  EXPECT_TRUE(realm_world::PostedEvents().empty());
}

// ------------------------------------------------------------ the position message

TEST_F(EventBookkeeping, ThePositionMessageRowFollowsPositionLeaderAndSubKind) {
  struct Case {
    int32_t position;
    bool underLord;
    int32_t k;
    int32_t row;
  };
  // The leader matters for position 6 with k 2: 310 without a lord, 322 under one. Positions
  // outside 0..9 give 255, even with a valid k.
  const Case cases[] = {
      {0, false, 0, 254}, {1, false, 4, 303}, {2, false, 1, 305}, {4, true, 3, 307},  {5, false, 0, 253},
      {6, false, 2, 310}, {5, true, 1, 317},  {6, true, 2, 322},  {7, false, 4, 328}, {8, true, 0, 226},
      {9, false, 3, 331}, {9, false, 5, 227}, {3, false, -1, 255}, {10, false, 0, 255}, {-1, true, 2, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPositionMessageRow(c.position, c.underLord, c.k), c.row)
        << "position " << c.position << " k " << c.k;
  }
}

TEST_F(EventBookkeeping, ThePositionMessageIsShownAtOnceOrQueued) {
  OfficerAt(kPlayer)->live.officerClass = 6;
  // Position 4 makes the leader a lord, so position 6 with sub kind 2 gives row 322, as in the
  // table of the test above.
  OfficerAt(kRuler)->live.officerClass = 4;  // the player's leader is a lord
  ThePresentation().subKind = 2;
  EXPECT_EQ(ShowPositionMessage(true), 322);
  OfficerAt(kRuler)->live.officerClass = 1;
  ThePresentation().subKind = 7;  // above 4 reads as 0
  EXPECT_EQ(ShowPositionMessage(false), 253);
  // Without a player officer there is no position to look up, but a message is still shown, row
  // 255.
  Player()->playerOfficer = -1;
  EXPECT_EQ(ShowPositionMessage(true), 255);
  ASSERT_EQ(ThePresentation().shown.size(), 3u);
  EXPECT_EQ(ThePresentation().shown[0].message, 322);
  EXPECT_TRUE(ThePresentation().shown[0].atOnce);
  EXPECT_EQ(ThePresentation().shown[0].firstOfficer, kPlayer) << "the actors are resolved";
  EXPECT_FALSE(ThePresentation().shown[1].atOnce);
  EXPECT_EQ(ThePresentation().shown[2].message, 255);
  for (const int32_t named : ThePresentation().named) EXPECT_EQ(named, -1) << "no officer is named";
}

// ------------------------------------------------------------ the start values

TEST_F(EventBookkeeping, StartValuesAreTenths) {
  Player()->byteArea[0] = 37;
  // 255 is the largest byte and reads as 25.5, so the bytes are taken as unsigned.
  Player()->byteArea[99] = 255;
  EXPECT_FLOAT_EQ(GetStartValueTenth(0), 3.7f);
  EXPECT_FLOAT_EQ(GetStartValueTenth(99), 25.5f);
  // Indexes outside 0..99 give 0 and no neighbouring byte. Exact equality works here, while the
  // tenths above need a float comparison.
  EXPECT_EQ(GetStartValueTenth(100), 0.0f);
  EXPECT_EQ(GetStartValueTenth(-1), 0.0f);
}

}  // namespace event_bookkeeping_test
