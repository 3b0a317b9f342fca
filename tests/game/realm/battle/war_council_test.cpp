/*
 * Checks a council control that opens one part at a time, and the stratagem choice with its cards,
 * powers and costs. Parts are attached by slot, opened by OpenPart, and released either by a
 * window's decide and finished closing or by a control's accept listener. The choice lays cards in
 * a row, and its cursor card drives the text, explanation and power shown. Powers and grades are
 * derived from the player's live record and costs are held against the purse. The frame step is
 * global, so tests set it before counting ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/battle/war_council_stratagem_select.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace war_council_test {

// Stands in for a window part and counts its activations, so a test can tell an opening from a
// closing without any real content.
class PartWindow : public CDominyWindowBase {
 public:
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { ++deactivations; }
  int32_t activations = 0;
  int32_t deactivations = 0;
};

// Stands in for a control part and records the first argument of each Open call: 1 for opening, 0
// for closing.
class PartControl : public CCtrlWindow {
 public:
  void Open(int32_t open, int32_t, int32_t) override { opens.push_back(open); }
  std::vector<int32_t> opens;
};

// A plain global, since the callback ignores the pointer it is given; tests that use it start from
// zero.
int32_t g_ownerCalls = 0;
void CountOwnerCall(void*) { ++g_ownerCalls; }

class WarCouncilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameRate(1);
    g_ownerCalls = 0;
    // Two parts are attached before the set-up, one of each kind, which is the usual order; a
    // later attachment has a test of its own.
    council.AttachWindowPart(kCouncilPartEvaluation, &evaluation);
    council.AttachControlPart(kCouncilPartObjection, &objection);
    council.SetUp();
  }

  CWarCouncilCtrlWindow council;
  PartWindow evaluation;
  PartControl objection;
};

// A window part closes over time. A decide starts the closing and calls the owner, but the council
// keeps the slot and the input until a later Update finds the window gone.
TEST_F(WarCouncilTest, AWindowPartHoldsTheCouncilUntilItHasClosed) {
  ASSERT_TRUE(council.OpenPart(kCouncilPartEvaluation, kCouncilPartEvaluation));
  EXPECT_EQ(evaluation.activations, 1);
  EXPECT_EQ(council.inputChild, &evaluation);
  EXPECT_EQ(council.openChild, kCouncilPartEvaluation);
  EXPECT_EQ(evaluation.x, 350.0f);
  EXPECT_EQ(evaluation.width, 116.0f);

  // Only a decide closes it.
  SetWindowCallback(&evaluation, this, &CountOwnerCall);
  // Code 2 leaves the window open; code 1 deactivates it and calls the owner once.
  evaluation.eventHandler(evaluation.eventTarget, 2);
  EXPECT_EQ(evaluation.deactivations, 0);
  evaluation.eventHandler(evaluation.eventTarget, 1);
  EXPECT_EQ(evaluation.deactivations, 1);
  EXPECT_EQ(g_ownerCalls, 1);
  // The council waits while the window is still closing.
  council.Update();
  EXPECT_EQ(council.openChild, kCouncilPartEvaluation);
  // Twenty more one-tick updates are enough for the closing to end, after which the slot and the
  // input are free.
  for (int32_t i = 0; i < 20; ++i) council.Update();
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  EXPECT_EQ(council.inputChild, nullptr);
}

// A control part has no fade to wait for: its accept call sends Open(0) and frees the council at
// once, without an Update in between.
TEST_F(WarCouncilTest, AControlPartIsClosedByItsDoneCall) {
  ASSERT_TRUE(council.OpenPart(kCouncilPartObjection, kCouncilPartObjection));
  EXPECT_EQ(objection.opens, std::vector<int32_t>{1});
  EXPECT_EQ(council.inputChild, &objection);
  objection.acceptListener.Call();
  EXPECT_EQ(objection.opens, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  EXPECT_EQ(council.inputChild, nullptr);
}

// Attaching must connect the accept listener itself, because the council's set-up has already run
// and will not reach this part.
TEST_F(WarCouncilTest, APartAttachedAfterTheSetUpIsWiredAsWell) {
  PartControl targets;
  council.AttachControlPart(kCouncilPartPoliticalTarget, &targets);
  ASSERT_TRUE(council.OpenPart(kCouncilPartPoliticalTarget, kCouncilPartPoliticalTarget));
  targets.acceptListener.Call();
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  EXPECT_EQ(targets.opens, (std::vector<int32_t>{1, 0}));
}

TEST_F(WarCouncilTest, TheInvaderPolicyIsTheCouncilsOwnUnlessAnotherHoldsItsPart) {
  EXPECT_EQ(council.GetPart(kCouncilPartInvaderPolicy), &council.invaderPolicy);
  EXPECT_TRUE(council.IsChild(&council.invaderPolicy));
  CWarCouncilCtrlWindow other;
  PartControl policy;
  // The foreign part is attached before the set-up, so the council finds the slot taken and does
  // not add its own policy window as a child.
  other.AttachControlPart(kCouncilPartInvaderPolicy, &policy);
  other.SetUp();
  EXPECT_EQ(other.GetPart(kCouncilPartInvaderPolicy), &policy);
  EXPECT_FALSE(other.IsChild(&other.invaderPolicy));
}

TEST_F(WarCouncilTest, TheLevelUpPartIsPreparedByItsOwnerBeforeItOpens) {
  PartWindow levelUp;
  council.AttachWindowPart(kCouncilPartLevelUp, &levelUp);
  static int32_t prepared = 0;
  // Starts at -1 so that a preparation that never ran cannot pass for one that saw zero
  // activations.
  static int32_t activationsSeen = -1;
  prepared = 0;
  struct Owner {
    PartWindow* window;
  } owner{&levelUp};
  // The handler gets the owner as its object and notes how often the window had been activated at
  // that moment, which gives the order of the two calls.
  council.prepareLevelUp = WindowHandler{&owner, [](void* o) {
                                           ++prepared;
                                           activationsSeen = static_cast<Owner*>(o)->window->activations;
                                         }};
  ASSERT_TRUE(council.OpenPart(kCouncilPartLevelUp, kCouncilPartLevelUp));
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(activationsSeen, 0) << "prepared before it opens";
  EXPECT_EQ(levelUp.activations, 1);
  EXPECT_EQ(levelUp.x, 363.0f);
  ASSERT_TRUE(council.OpenPart(kCouncilPartEvaluation, kCouncilPartEvaluation));
  EXPECT_EQ(prepared, 1) << "only the level-up part is prepared";
}

TEST_F(WarCouncilTest, PartsWithoutAWindowAreNotOpenedAndWrongKindsAreRefused) {
  // None of these slots has anything attached, so opening returns false and the council stays
  // without an open part.
  EXPECT_FALSE(council.OpenPart(kCouncilPartLevelUp, kCouncilPartLevelUp));
  EXPECT_FALSE(council.OpenPart(kCouncilPartPoliticalTarget, kCouncilPartPoliticalTarget));
  EXPECT_FALSE(council.OpenPart(kCouncilPartObjectionHeard, kCouncilPartObjectionHeard));
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  PartWindow stray;
  PartControl strayControl;
  // Each slot takes one kind: the promotion slot refuses a window, the level-up slot a control,
  // and -1 is no slot. A refused part must not become a child either.
  council.AttachWindowPart(kCouncilPartPromotion, &stray);
  council.AttachControlPart(kCouncilPartLevelUp, &strayControl);
  council.AttachControlPart(-1, &strayControl);
  EXPECT_EQ(council.GetPart(kCouncilPartPromotion), nullptr);
  EXPECT_EQ(council.GetPart(kCouncilPartLevelUp), nullptr);
  EXPECT_FALSE(council.IsChild(&stray));
  EXPECT_FALSE(council.IsChild(&strayControl));
}

// ------------------------------------------------------------ the stratagem choice

TEST(StratagemCards, StrongKindsReplaceTheirBaseCardInPlace) {
  struct Case {
    std::vector<int32_t> added;
    std::vector<int32_t> cards;
  };
  const Case cases[] = {
      {{4, 5}, {5}},
      {{5}, {5}},
      {{4, 6, 8, 7}, {4, 7, 8}},
      {{4, 4, 5}, {5, 4}},
      {{10, 11, 11}, {11, 11}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2}, {0, 1, 2, 3, 5, 7, 9, 11, 0, 1, 2}},
  };
  for (const Case& k : cases) {
    CDominyStrategyStratagemSelectWin row;
    row.SetUp();
    for (const int32_t kind : k.added) row.AddCard(kind);
    ASSERT_EQ(row.cardCount, static_cast<int32_t>(k.cards.size()));
    for (int32_t i = 0; i < row.cardCount; ++i) EXPECT_EQ(row.cards[i], k.cards[i]) << i;
    // The entry after the last card holds -1, so the row can also be read up to that end mark.
    EXPECT_EQ(row.cards[row.cardCount], -1);
  }
  CDominyStrategyStratagemSelectWin full;
  // Adding to a full row is ignored, so the count stops at the number of slots.
  for (int32_t i = 0; i < 20; ++i) full.AddCard(0);
  EXPECT_EQ(full.cardCount, kStratagemCardSlots);
}

TEST(StratagemCards, TheCursorWrapsOnlyOnAFreshPress) {
  CDominyStrategyStratagemSelectWin row;
  for (const int32_t kind : {4, 6, 8}) row.AddCard(kind);
  // The argument tells a fresh press from a held one. A held direction moves within the row and
  // stops at its ends; a fresh press wraps, here from card 0 to card 2.
  EXPECT_FALSE(row.OnLeft(false)) << "a held left stops at the first card";
  EXPECT_EQ(row.cardCursor, 0);
  EXPECT_TRUE(row.OnLeft(true));
  EXPECT_EQ(row.cardCursor, 2);
  EXPECT_FALSE(row.OnRight(false));
  EXPECT_TRUE(row.OnRight(true));
  EXPECT_EQ(row.cardCursor, 0);
  EXPECT_TRUE(row.OnRight(false));
  EXPECT_EQ(row.CursorCard(), 6);

  CDominyStrategyStratagemSelectWin empty;
  // An empty row has nowhere to move, even on a fresh press, and its cursor card is -1.
  EXPECT_FALSE(empty.OnLeft(true));
  EXPECT_FALSE(empty.OnRight(true));
  EXPECT_EQ(empty.CursorCard(), -1);
}

TEST(StratagemCards, TheBlinkTimerRunsRoundSixtyTicks) {
  SetFrameRate(2);
  CDominyStrategyStratagemSelectWin row;
  // With two ticks per frame, 58 + 2 reaches 60, which counts as 0.
  row.blinkTimer = 58;
  row.OnUpdate();
  EXPECT_EQ(row.blinkTimer, 0);
  SetFrameRate(1);
}

TEST(StratagemTexts, KindsNameTheirTextsAndGradesTheirRows) {
  // The text is 112 plus the kind for kinds 0 to 11; kinds outside that range give -1.
  EXPECT_EQ(StratagemTextId(0), 112);
  EXPECT_EQ(StratagemTextId(11), 123);
  EXPECT_EQ(StratagemTextId(12), -1);
  EXPECT_EQ(StratagemTextId(-1), -1);
  struct Case {
    int32_t grade;
    int32_t row;
  };
  // From grade 2 on, higher grades have lower rows: 2 and 3 give 966, 4 and 5 give 965, down to
  // 962 from 10 on. Grade 1 has row 967 to itself, and grade 0 shares 966.
  for (const Case& k : {Case{0, 966}, Case{1, 967}, Case{2, 966}, Case{3, 966}, Case{4, 965}, Case{5, 965},
                        Case{6, 964}, Case{7, 964}, Case{8, 963}, Case{9, 963}, Case{10, 962}, Case{40, 962}}) {
    EXPECT_EQ(GradeText(k.grade), k.row) << k.grade;
  }
  CDominySuccessRatePlate plate;
  // Just the top value 255 counts as full; 254 does not.
  plate.SetRate(255);
  EXPECT_EQ(plate.rateFull, 1);
  plate.SetRate(254);
  EXPECT_EQ(plate.rateFull, 0);
}

// The player's officer and a separate ruler serve the same influence, so a test can tell which of
// the two a value was taken from.
class StratagemChoiceTest : public realm_world::RealmWorld {
 protected:
  static constexpr int32_t kPlayer = 10;
  static constexpr int32_t kRuler = 11;
  static constexpr int32_t kInfluence = 3;

  void SetUp() override {
    RealmWorld::SetUp();
    SetFrameRate(1);
    Serve(kPlayer, kInfluence);
    Serve(kRuler, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, 5);
    GetInfluenceTable()->records[kInfluence].leader = kRuler;
  }
  // Gives a reference into the live record, so a test's assignment changes what the next power or
  // grade is computed from.
  static OfficerStateBlock& Player() { return GetRealmOfficer(kPlayer)->live; }
};

TEST_F(StratagemChoiceTest, PowerGrowsWithTheRootOfTheOfficersStandingAndSums) {
  Player().score = 400;
  Player().sumA = 250000;
  Player().sumB = 1000000;
  struct Case {
    int32_t kind;
    int32_t power;
  };
  // 80 sqrt(400) / 80; nothing of a negative standing; 80 sqrt(250000) /
  // 500 = 80; 80 sqrt(1000000) / 500 = 160.
  for (const Case& k : {Case{4, 20}, Case{5, 20}, Case{6, 0}, Case{7, 0}, Case{8, 80}, Case{9, 80}, Case{10, 160},
                        Case{11, 160}, Case{3, 0}, Case{12, 0}}) {
    EXPECT_EQ(StratagemPower(k.kind), k.power) << k.kind;
  }
  // A negative standing serves kinds 6 and 7 by its size: 80 * sqrt(90) / 80 is about 9.49 and
  // gives 9, while kind 4 now gets nothing.
  Player().score = -90;
  EXPECT_EQ(StratagemPower(6), 9);
  EXPECT_EQ(StratagemPower(4), 0);
}

TEST_F(StratagemChoiceTest, ADecideOnACardThePurseCannotCoverIsRefused) {
  CounterBlock* purse = GetPlayerPurse();
  ASSERT_NE(purse, nullptr);
  *purse = CounterBlock{500, 20, 0};
  CDominyStrategyStratagemSelectWin row;
  for (const int32_t kind : {4, 6}) row.AddCard(kind);
  EXPECT_FALSE(row.IsDecideRefused()) << "without costs nothing is refused";
  // The hook prices kind 4 at exactly what the purse holds, 500 and 20, which is still covered;
  // kind 6 costs one more in the first counter and is refused.
  row.costOf = [](int32_t kind, int32_t cost[3]) {
    cost[0] = kind == 4 ? 500 : 501;
    cost[1] = 20;
    cost[2] = 0;
    return true;
  };
  EXPECT_FALSE(row.IsDecideRefused());
  EXPECT_TRUE(row.OnDecide());
  ASSERT_TRUE(row.OnRight(true));
  EXPECT_TRUE(row.IsDecideRefused());
  int32_t sound = 0;
  row.GetDecideRefusedSound(&sound);
  EXPECT_EQ(sound, 7);
  // The cost of 2000000 is cut to 999999 before the comparison, so a full counter covers it.
  const int32_t huge[3] = {2000000, 0, 0};
  purse->counter0 = 999999;
  EXPECT_TRUE(IsStratagemAffordable(huge)) << "a cost beyond the purse's range counts as its limit";
}

TEST_F(StratagemChoiceTest, OpeningLaysOutTheBaseKindsAndTheCardInputRefreshesTheShownValues) {
  Player().score = 100;
  CDominyWarCouncilStratagemSelectCtrl choice;
  choice.SetUp();
  SetWindowCallback(&choice, this, &CountOwnerCall);
  g_ownerCalls = 0;
  choice.Open(1, 0, 0);
  EXPECT_EQ(choice.isOpen, 1);
  ASSERT_EQ(choice.cardRow.cardCount, 4);
  // These are the base kinds, one for each pair of a base and a strong card.
  const int32_t kinds[] = {4, 6, 8, 10};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(choice.cardRow.cards[i], kinds[i]);
  EXPECT_EQ(choice.shownOfficer, kPlayer);
  EXPECT_EQ(choice.shownRuler, kRuler);
  // Standing 100 gives 80 * 10 / 80 = 10 for kind 4, and the text is 112 + 4 = 116.
  EXPECT_EQ(choice.shownPower, 10);
  EXPECT_EQ(choice.shownTextId, 116);
  EXPECT_EQ(choice.inputChild, &choice.cardRow);
  EXPECT_TRUE(choice.cardRow.IsShown());
  EXPECT_TRUE(choice.information.IsShown());

  ASSERT_TRUE(choice.cardRow.OnRight(true));
  // Code 16 reports a cursor move: text, explanation and power change to kind 6, whose power is 0
  // as the standing is positive, and the owner hears nothing. Code 1 below is the decide that does
  // reach the owner.
  choice.cardRow.eventHandler(choice.cardRow.eventTarget, 16);
  EXPECT_EQ(choice.shownTextId, 118);
  EXPECT_EQ(choice.explanation.kind, 6);
  EXPECT_EQ(choice.shownPower, 0);
  EXPECT_EQ(g_ownerCalls, 0);
  choice.cardRow.eventHandler(choice.cardRow.eventTarget, 1);
  EXPECT_EQ(g_ownerCalls, 1);

  choice.Open(0, 0, 0);
  EXPECT_EQ(choice.isOpen, 0);
  EXPECT_EQ(choice.inputChild, nullptr);
}

TEST_F(StratagemChoiceTest, TheInformationGradeComesFromTheShownOfficersRank) {
  CDominyWarCouncilStratagemInfoWin info;
  info.infoOfficer = kPlayer;
  Player().rank = 7;
  EXPECT_EQ(info.GradeTextRow(), 964);
  // An id past the last officer has no rank to read and falls back to row 966, the row of grade 0.
  info.infoOfficer = kLastOfficer + 1;
  EXPECT_EQ(info.GradeTextRow(), 966);
}

}  // namespace war_council_test
