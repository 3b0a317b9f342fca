// Request battle results: a lost battle voids the request and says so; a
// won one pays the reward class, the kind's merit, virtue and purse reward
// (the purse never below 0), the requester's friendship (1..10) and the
// land's value (-30..29), counts the completed kind and, for kinds 39..41,
// punishes the side-1 officer of role 20 unless he is one of the player's
// own. Set-ups of another type or slot change nothing; the installed
// battle rules hand the text on to the result screen.
//
// The realm is AftermathWorld's; the player is officer 11 of A (land 0).
// Requests sit in land 7, slot 3 (request slot 59).

#include "game/realm/battles/request_battle_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <utility>
#include <string>

#include "game/data/state/battle_request.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record80.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/realm/battle/battle_result_windows.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/battle_rules_install.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

constexpr int32_t kPlayer = 11;
constexpr int32_t kLand = 7;
// Slots are numbered through all lands, eight to a land, so 7 * 8 + 3 gives 59. The battle set-up
// carries this number, while GetLandRequestSlot takes the land and the slot within it.
constexpr int32_t kRequestSlot = kLand * 8 + 3;

// A test posts a request, describes its kind, sets up a battle that points at the request slot and
// then applies the result. Target names an officer on side 1 and follows RequestBattle in every
// test that uses it.
class RequestBattleTest : public AftermathWorld {
 protected:
  // Filled in the constructor, which runs before SetUp. The two texts with %s take the officer's
  // name, as the execution test expects.
  RequestBattleTest() { texts_ = {{2203, "request lost"}, {2317, "%s executed"}, {2221, "%s stripped"}}; }
  void SetUp() override {
    // The override hides the base version, so it has to call it, and it does so before the player
    // is chosen in that world.
    AftermathWorld::SetUp();
    SetPlayerOfficer(kPlayer);
    ClearBattleResultText(&text_);
  }
  static RealmCalendarSlot* RequestSlot() { return GetLandRequestSlot(kLand, 3); }
  // A request of `kind` by `requester` with reward class and argument.
  static void Post(int32_t kind, int32_t requester, int32_t rewardClass, int32_t argument) {
    // The slot is freed before it is written, so a test can post again where an earlier request
    // stood. Kind and reward class are cut to one byte, which still holds the 200 and 255 used at
    // the end of the file.
    RealmCalendarSlot* slot = RequestSlot();
    FreeLandSlot(slot);
    slot->words[0] = static_cast<uint16_t>(requester);
    slot->words[3] = static_cast<uint16_t>(argument);
    slot->bytes[2] = static_cast<uint8_t>(rewardClass);
    slot->bytes[3] = static_cast<uint8_t>(kind);
  }
  // Kind `kind`: purse reward, merit, virtue, friendship and land value.
  static void Kind(int32_t kind, CounterBlock reward, int32_t merit, int32_t virtue, int32_t friendship,
                   int32_t landValue) {
    // The row starts zeroed and replaces the kind's whole table entry, so a field not set here is
    // 0 and nothing of the entry's former values remains.
    WorkRecord80 row{};
    std::memcpy(&row.block, &reward, sizeof reward);
    row.valueB = merit;
    row.valueC = virtue;
    row.valueD = friendship;
    row.valueE = landValue;
    std::memcpy(GetStrategyEventRecord(GetRealmTable6(), kind), &row, sizeof row);
  }
  void RequestBattle(int32_t winner, int32_t slot = kRequestSlot) {
    // Battle type 12 is the one that settles requests. Winner 0 means the request was won and 1
    // that it was lost; the set-up's third parameter word then says which request slot was fought
    // for.
    Battle(12, winner, kLand);
    SetSetupParamThirdWord(setup_, static_cast<int16_t>(slot));
  }
  void Target(int32_t slot, int32_t officer, uint8_t role) {
    SetSlotOfficer(setup_, 1, slot, static_cast<int16_t>(officer));
    SetSlotFlags(setup_, 1, slot, role);
  }
  // Returns a reference looked up on each call, so tests can assign the purse directly and still
  // reach the right one after a Rebuild.
  static CounterBlock& Purse() { return *GetInfluenceResources(Influence(kA)); }
  static bool SlotIsFree() { return !IsLandRequestSet(RequestSlot()) && GetLandSlotOfficer(RequestSlot()) == -1; }
  std::string First() const { return text_.texts[kResultFirstText]; }

  BattleResultText text_{};
};

TEST_F(RequestBattleTest, ALostBattleVoidsTheRequestWithoutReward) {
  // Every reward is nonzero, so any part paid by mistake would show: requester 20 stands at
  // friendship 5 and would rise to 7.
  Kind(5, {100, 200, 300}, 50, 10, 2, 3);
  Post(5, 20, 0, 77);
  Purse() = {10, 10, 10};
  RequestBattle(1);
  ApplyRequestBattleResult(&text_);
  EXPECT_TRUE(SlotIsFree());
  EXPECT_EQ(First(), "request lost");
  EXPECT_EQ(text_.displayMode, kResultDisplayFirstText);
  EXPECT_EQ(Purse().counter0, 10);
  EXPECT_FALSE(TestOwnedWeapon(GetRealmPlayerRecord(), 77));
  EXPECT_EQ(GetRealmCalendarBlock()->progressWords[5], 0);
  EXPECT_EQ(Rec(20)->live.rank, 5);
}

TEST_F(RequestBattleTest, AWonBattlePaysEveryPartOfTheRewardWithinItsBounds) {
  // The numbers push most values past a bound: 100 - 500 ends at 0, 999000 + 999999 at 999999,
  // merit 999990 + 40 at 999999, friendship 5 + 9 at 10 and land value 20 + 50 at 29. Only 10 +
  // 100 = 110 and virtue 100 - 30 = 70 stay within range.
  Kind(5, {100, -500, 999999}, 40, -30, 9, 50);
  Post(5, 20, 0, 77);  // the requester rules D
  Purse() = {10, 100, 999000};
  Rec(kPlayer)->live.total = 999990;
  Rec(kPlayer)->live.score = 100;
  GetLandRecord(kLand)->adjustment = 20;
  GetRealmCalendarBlock()->progressWords[5] = 4;
  RequestBattle(0);
  ApplyRequestBattleResult(&text_);
  EXPECT_TRUE(TestOwnedWeapon(GetRealmPlayerRecord(), 77));
  EXPECT_EQ(Purse().counter0, 110);
  EXPECT_EQ(Purse().counter1, 0) << "a reward that takes a resource below 0 leaves it at 0";
  EXPECT_EQ(Purse().counter2, 999999);
  EXPECT_EQ(Rec(kPlayer)->live.total, 999999u);
  EXPECT_EQ(Rec(kPlayer)->live.score, 70);
  EXPECT_EQ(Rec(20)->live.rank, 10) << "friendship stops at 10";
  EXPECT_EQ(GetLandRecord(kLand)->adjustment, 29) << "the land value stops at 29";
  EXPECT_EQ(GetRealmCalendarBlock()->progressWords[5], 5);
  EXPECT_TRUE(SlotIsFree());
  EXPECT_EQ(First(), "") << "a won request without a target has nothing to tell";
  EXPECT_NE(std::find(Achievements().begin(), Achievements().end(), 10), Achievements().end());
  EXPECT_NE(std::find(Achievements().begin(), Achievements().end(), 41), Achievements().end())
      << "a ruler's request";
}

TEST_F(RequestBattleTest, ASecondSettlementOfTheSameBattlePaysNothingMore) {
  Kind(5, {100, 0, 0}, 40, 0, 1, 1);
  Post(5, 22, 0, 77);
  Purse() = {0, 0, 0};
  Rec(kPlayer)->live.total = 0;
  RequestBattle(0);
  // The set-up is not rebuilt between the runs, so the second call sees the same winner and slot
  // number, but the slot was freed by the first. The totals must equal one payment: 100 in the
  // purse, 40 merit and one completed request.
  for (int32_t run = 0; run < 2; ++run) ApplyRequestBattleResult(&text_);
  EXPECT_EQ(Purse().counter0, 100);
  EXPECT_EQ(Rec(kPlayer)->live.total, 40u);
  EXPECT_EQ(GetRealmCalendarBlock()->progressWords[5], 1);
  EXPECT_TRUE(SlotIsFree());
}

TEST_F(RequestBattleTest, FallsAndOtherRewardClasses) {
  struct Case {
    int32_t rewardClass;
    bool stratagem, item;
  };
  // The argument is 33 in each case and the reward class decides where it counts: 1 sets an
  // officer flag, 2 gives an item and 3 gives nothing. Class 0, the weapon, is covered by the
  // tests above.
  for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
    SCOPED_TRACE(c.rewardClass);
    // Each class needs a fresh world, or a reward from the previous pass would still be there. The
    // macro ends the test if the rebuild fails fatally.
    ASSERT_NO_FATAL_FAILURE(Rebuild());
    SetPlayerOfficer(kPlayer);
    // Both losses are larger than the whole range, so the lower bound is reached from any valid
    // start: 10 - 20 is below 1 and 29 - 90 is below -30.
    Kind(6, {0, 0, 0}, 0, 0, -20, -90);
    Post(6, 22, c.rewardClass, 33);
    Achievements().clear();
    RequestBattle(0);
    // The text is optional: with a null pointer the rewards are still paid and the slot is still
    // freed.
    ApplyRequestBattleResult(nullptr);
    EXPECT_EQ(TestOfficerFlag128(&Rec(kPlayer)->live, 33), c.stratagem);
    EXPECT_EQ(TestOwnedEquipItem(GetRealmPlayerRecord(), 33), c.item);
    EXPECT_FALSE(TestOwnedWeapon(GetRealmPlayerRecord(), 33));
    EXPECT_EQ(Rec(22)->live.rank, 1) << "friendship stops at 1";
    EXPECT_EQ(GetLandRecord(kLand)->adjustment, -30) << "the land value stops at -30";
    EXPECT_EQ(std::find(Achievements().begin(), Achievements().end(), 41), Achievements().end())
        << "officer 22 is no ruler";
    EXPECT_TRUE(SlotIsFree());
  }
}

TEST_F(RequestBattleTest, TheTargetOfAPunishingKindIsExecutedOrStripped) {
  for (const bool execution : {true, false}) {
    SCOPED_TRACE(execution);
    ASSERT_NO_FATAL_FAILURE(Rebuild());
    SetPlayerOfficer(kPlayer);
    ClearBattleResultText(&text_);
    // This flag word decides the punishment: 1 has the target executed, 0 leaves him in play but
    // stripped.
    GetRealmCalendarBlock()->flagWord = execution ? 1 : 0;
    Kind(40, {5, 5, 5}, 0, 0, 0, 0);
    Post(40, 12, 3, 0);
    Rec(22)->live.counters = {300, 400, 500};
    RequestBattle(0);
    // Officer 23 stands in an earlier slot than the target, which shows that the target is found
    // by role and not by position.
    Target(0, 23, 2);  // another role
    Target(2, 22, kRequestTargetRole);
    ApplyRequestBattleResult(&text_);
    EXPECT_EQ(GetOfficerPosition(22), 9) << "released from D";
    EXPECT_EQ(IsOfficerInPlay(22), !execution);
    EXPECT_EQ(First(), execution ? std::string(GetOfficerNameAlt(22)) + " executed"
                                 : std::string(GetOfficerNameAlt(22)) + " stripped");
    if (!execution) {
      EXPECT_EQ(Rec(22)->live.counters.counter1, 0);
    }
    EXPECT_TRUE(IsOfficerInPlay(23));
    // Only a lower bound is checked, because this test does not set the purse beforehand.
    EXPECT_GE(Purse().counter0, 5) << "the reward is paid as well";
  }
}

TEST_F(RequestBattleTest, APunishingKindWithoutATargetOrWithAProtectedOnePaysOnly) {
  Kind(39, {5, 5, 5}, 0, 0, 0, 0);
  Post(39, 12, 3, 0);
  Purse() = {0, 0, 0};
  RequestBattle(0);
  // Officer 22 has role 2 here, so the battle has no target and he keeps his position 6.
  Target(0, 22, 2);
  ApplyRequestBattleResult(&text_);
  EXPECT_EQ(Purse().counter0, 5);
  EXPECT_TRUE(IsOfficerInPlay(22));
  EXPECT_EQ(GetOfficerPosition(22), 6);

  // As the player's second officer, 22 now counts as one of the player's own, just like the player
  // himself.
  SetSecondOfficer(GetRealmPlayerRecord(), 22);
  for (const int32_t protectedOfficer : {22, kPlayer}) {
    SCOPED_TRACE(protectedOfficer);
    // The previous settlement freed the slot, so each pass posts a new request. The battle set-up
    // is kept, and Target overwrites side 1's slot 0 with the protected officer in the target
    // role.
    Post(41, 12, 3, 0);
    Target(0, protectedOfficer, kRequestTargetRole);
    ApplyRequestBattleResult(&text_);
    EXPECT_TRUE(IsOfficerInPlay(protectedOfficer));
    EXPECT_NE(GetOfficerPosition(protectedOfficer), 9);
    EXPECT_EQ(First(), "");
  }
}

TEST_F(RequestBattleTest, AFallenRulerHandsHisInfluenceOnFirst) {
  Kind(41, {0, 0, 0}, 0, 0, 0, 0);
  Post(41, 12, 3, 0);
  RequestBattle(0);
  Target(0, 20, kRequestTargetRole);
  ApplyRequestBattleResult(&text_);
  EXPECT_FALSE(IsOfficerInPlay(20));
  // The ruler is read again after the result: D must have a living successor in position 1, not
  // the officer who just fell.
  const int32_t ruler = GetInfluenceRuler(kD);
  EXPECT_NE(ruler, 20);
  EXPECT_TRUE(IsOfficerInPlay(ruler));
  EXPECT_EQ(GetOfficerPosition(ruler), 1);
}

TEST_F(RequestBattleTest, OtherSetUpsChangeNothing) {
  Kind(5, {100, 100, 100}, 0, 0, 0, 0);
  Purse() = {0, 0, 0};
  // One wrong battle type with a valid slot, then the right type with slot numbers just outside
  // 0..191 on either side.
  for (const auto& [type, slot] : {std::pair{11, kRequestSlot}, std::pair{12, 192}, std::pair{12, -1}}) {
    SCOPED_TRACE(slot);
    Post(5, 20, 0, 77);
    RequestBattle(0, slot);
    // RequestBattle sets type 12, so the type under test has to be written after it.
    SetBattleType(setup_, static_cast<uint8_t>(type));
    ApplyRequestBattleResult(&text_);
    EXPECT_TRUE(IsLandRequestSet(RequestSlot()));
    EXPECT_EQ(Purse().counter0, 0);
  }
}

TEST_F(RequestBattleTest, TheInstalledRulesShowTheTextOnTheResultScreen) {
  InstallRealmBattleRules();
  Kind(5, {0, 0, 0}, 0, 0, 0, 0);
  Post(5, 20, 0, 77);
  RequestBattle(1);
  BattleAftermathItems* items = GetBattleAftermathItems();
  ClearBattleAftermathItems(items);
  // Calls the settlement through the installed service table, so the test also covers the wiring
  // from the rules to the screen's items.
  GetRealmServices().settleRequestBattle(items);
  EXPECT_STREQ(items->texts[0], "request lost");
  EXPECT_EQ(items->kinds[0], kAftermathItemMessage);
  EXPECT_TRUE(SlotIsFree());
}

// The result window reads the request before the result is applied: a
// lost battle shows the failure and the same rank before and after; a won
// one the kind's rewards, the rank after the kind's friendship and the
// slot's reward item; another outcome, a cell outside 0..191 or one
// without a request show only what they can.
TEST_F(RequestBattleTest, TheResultWindowShowsWhatTheRequestPays) {
  Kind(5, {100, -500, 7}, 40, -30, 2, 50);
  Post(5, 20, 0, 77);  // requester 20 stands at friendship 5
  // One window serves all cases, so a value left from an earlier fill would show. The win in case
  // 2, for example, is followed by a loss that must report merit 0 again.
  CDominyBattleResultRequestInfo window;
  struct Case {
    int32_t outcome;
    int32_t result;
    std::string after;
    int32_t merit;
    int32_t rewardKind;
  };
  // Outcomes 0 and 2 count as won, 1 and 3 as lost, and others give no result. A win lifts
  // friendship from 5 to 7, which changes the rank text from S965 to S964.
  for (const Case& c : {Case{0, 1, "S964", 40, 0}, Case{2, 1, "S964", 40, 0}, Case{1, 2, "S965", 0, -1},
                        Case{3, 2, "S965", 0, -1}, Case{4, 0, "", 0, -1}, Case{-1, 0, "", 0, -1}}) {
    SCOPED_TRACE(c.outcome);
    RequestBattle(c.outcome);
    // Filling the window only reads the request, so the one posted before the loop serves every
    // case.
    FillRequestInfo(&window, setup_);
    EXPECT_EQ(std::string(window.kindName), "S2895");
    EXPECT_EQ(std::string(window.requesterName), GetOfficerNameAlt(20));
    EXPECT_EQ(window.result, c.result);
    EXPECT_EQ(std::string(window.rankBefore), c.result != 0 ? "S965" : "");
    EXPECT_EQ(std::string(window.rankAfter), c.after);
    EXPECT_EQ(window.merit, c.merit);
    EXPECT_EQ(window.virtue, c.result == 1 ? -30 : 0);
    // The window shows the kind's own figure, here -500, not what the purse would really lose once
    // it stops at 0.
    EXPECT_EQ(window.funds[1], c.result == 1 ? -500 : 0);
    EXPECT_EQ(window.funds[2], c.result == 1 ? 7 : 0);
    EXPECT_EQ(window.rewardKind, c.rewardKind);
    EXPECT_EQ(window.rewardId, c.rewardKind == 0 ? 77 : -1);
  }
  // Nothing in the request's place, or no request cell: no names either.
  for (const int32_t cell : {192, -1}) {
    RequestBattle(0, cell);
    FillRequestInfo(&window, setup_);
    EXPECT_EQ(std::string(window.kindName), "") << cell;
    EXPECT_EQ(window.result, 0) << cell;
  }
  // A free battle's request: the result alone.
  GetBattleRequest()->requestKind = 2;
  // Here outcome 4 counts as won, unlike for a land's request above, where it gives no result.
  for (const int32_t outcome : {0, 1, 2, 3, 4}) {
    RequestBattle(outcome);
    FillRequestInfo(&window, setup_);
    EXPECT_EQ(window.result, outcome == 1 || outcome == 3 ? 2 : 1) << outcome;
    EXPECT_EQ(std::string(window.kindName), "") << outcome;
    EXPECT_EQ(window.merit, 0) << outcome;
  }
  // Resetting the kind makes the window read the land's request again.
  GetBattleRequest()->requestKind = kBattleRequestKindNone;
  Post(200, 20, 255, 0);  // a kind past the table: no name, no rewards
  RequestBattle(0);
  FillRequestInfo(&window, setup_);
  EXPECT_EQ(std::string(window.kindName), "");
  EXPECT_EQ(window.result, 1);
  // Without a row for the kind no friendship is added, so the rank after a win is still the text
  // for 5.
  EXPECT_EQ(std::string(window.rankAfter), "S965");
  EXPECT_EQ(window.rewardKind, -1);
}

}  // namespace
}  // namespace aftermath_test
