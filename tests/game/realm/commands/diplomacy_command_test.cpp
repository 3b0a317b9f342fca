// The diplomacy command: its event and relation tables, what each mode's
// result does to the two influences (relations, the alliance's call-off
// of fronts, the requested campaign, the tribute, the submission), the
// roll without clamping, the mission played by an envoy and in person
// with a gift, the end without a frame, the resolution without the cost,
// and the factory's requests for the four kinds.

#include "game/realm/commands/dominy_cmd_diplomacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/command_pool.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_services.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world::diplomacy_command_test {

// Drives a diplomacy command through a small world of three influences and checks what it leaves
// behind. The fixture builds the world, records the hook calls and lets a test decide when a
// strategy event is over. Some tests write an outcome into the mission control and apply it
// directly; others execute the command and step it with OnUpdate, where the event context's
// runnerState decides whether the mission moves on. The current frame, the installed services, the
// event context and the random seed are shared state, so they must be set before the step that
// reads them.
constexpr int32_t kRow = 44;
constexpr int32_t kTargetRuler = 50;
constexpr int32_t kThird = 7;  // holds the land a requested campaign aims at
constexpr int32_t kThirdRuler = 70;
constexpr int32_t kHomeLand = 2;
constexpr int32_t kTargetLand = 9;
constexpr int32_t kAttackedLand = 14;
constexpr int32_t kAllianceTerm = 30;
constexpr int32_t kTributePercent = 10;
constexpr int32_t kPersonalEvent = 300;
constexpr int32_t kItemCost = 200;

// A static list, because the hooks are lambdas without captures and cannot reach the fixture. It
// outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class DiplomacyCommand : public CommandWorld {
 protected:
  // The rows are filled in the constructor, before SetUp runs, so a derived fixture can append its
  // own in time. Values are stored in thousandths: a term of 30 is written as 30000 and comes back
  // as a relation of 30.
  DiplomacyCommand() {
    parameters_.push_back({kParamAllianceTerm, kAllianceTerm * 1000});
    parameters_.push_back({kParamTributePercent, kTributePercent * 1000});
    // The price of item 0, which the purse pays from counter0.
    parameters_.push_back({46, kItemCost * 1000});
    systemRows_[kDiplomacySuccessText[0]] = "allied with %s for %d";
    systemRows_[kDiplomacySuccessText[1]] = "%s marches on %s";
  }
  void SetUp() override {
    CommandWorld::SetUp();
    Calls().clear();
    services_.residenceInCommandState = [] { return true; };
    services_.setResidenceMissionFlag = [](bool on) { Calls().push_back(on ? "flag on" : "flag off"); };
    services_.applyCommandEffect = [](CDominyCmdBase*, int32_t effect) {
      Calls().push_back("effect " + std::to_string(effect));
    };
    // The residence plays a started event until FinishEvent.
    services_.stepStrategyEventContext = [] { return Events() == nullptr || Events()->runnerState < 0; };
    InstallRealmServices(&services_);
    // Starts from a map without holders or neighbours, so a campaign or an annexation can only
    // come from lands the test itself sets up.
    for (int32_t land = 0; land < kLandCount; ++land) {
      Hold(land, -1);
      for (int8_t& n : GetRealmTable2Record(GetRealmTable2(), land)->five) n = -1;
    }
    // Relations and campaigns are reset on the three influences in use, since the tests compare
    // exact relation values and expect -1 for a front that was called off.
    for (const int32_t i : {kHome, kOther, kThird}) {
      Influence(i)->relations[kHome].relation = 0;
      Influence(i)->relations[kOther].relation = 0;
      ClearInfluenceCampaign(i);
    }
    Rule(kHome, 30, kHomeLand);
    Officer(kPlayer, kHome, 4, kHomeLand, 30);
    SetPlayerOfficer(kPlayer);
    Rule(kOther, kTargetRuler, kTargetLand);
    Rule(kThird, kThirdRuler, kAttackedLand);
    // Step 0 names the influence, step 1 the land; the player goes himself.
    Row(kRow).Byte(108, 0).Word(48, 4).Word(68, 5).Word(88, -1).Cost(100, 0, 0);
    ASSERT_TRUE(CreateStrategyEventContext(StrategyEventTables{}));
  }
  void TearDown() override {
    // The hooks belong to this fixture, so they are uninstalled before it is destroyed, and the
    // context is released while they are still in place.
    ReleaseStrategyEventContext();
    InstallRealmServices(nullptr);
    CommandWorld::TearDown();
  }

  // A command of `mode` aimed at kOther (and at kAttackedLand).
  static std::unique_ptr<CDominyCmdDiplomacy> Command(int32_t mode) {
    // The kind is the first diplomacy kind plus the mode. The parameter carries the event that
    // opens a mission in person; a mission by envoy picks its event from the mode and the outcome
    // instead.
    auto command = std::make_unique<CDominyCmdDiplomacy>(kCommandKindDiplomacyFirst + mode);
    command->commandId = kRow;
    command->parameter = kPersonalEvent;
    command->elementResults[0].influence = kOther;
    command->elementResults[1].land = kAttackedLand;
    return command;
  }
  // Sets what a played mission would have produced, so ApplyDiplomacyResult can be tested without
  // a frame or events.
  static void Outcome(CDominyCmdDiplomacy* command, bool success, int32_t gift) {
    command->ctrl.succeeded = success ? 1 : 0;
    command->ctrl.chosenGift = gift;
  }
  static int32_t RelationOf(int32_t a, int32_t b) { return Influence(a)->relations[b].relation; }
  static void SetRelations(int32_t value) {
    Influence(kHome)->relations[kOther].relation = static_cast<int8_t>(value);
    Influence(kOther)->relations[kHome].relation = static_cast<int8_t>(value);
  }
  static StrategyEventContext* Events() { return GetStrategyEventContext(); }
  // The started event plays until the residence reports it finished.
  static void FinishEvent() { Events()->runnerState = -1; }
  // Without a current frame Execute ends the command at once, so a test that steps the mission
  // calls this first.
  void ShowFrame() { GetGameSystem()->currentFrame.store(&screen_); }
  // A mode-0 mission in person, shown on the frame, its opening event
  // played and its choices open.
  std::unique_ptr<CDominyCmdDiplomacy> PersonalAtTheChoices() {
    // The first update starts the opening event and the second, once it is finished, opens the
    // choices. Execute has already taken the row's cost, so callers that check exact amounts fill
    // the purse after this returns.
    ShowFrame();
    auto command = Command(0);
    command->Execute();
    command->ctrl.OnUpdate();
    FinishEvent();
    command->ctrl.OnUpdate();
    return command;
  }

  RealmServices services_;
  IdleFrame screen_;
};

TEST_F(DiplomacyCommand, TheEventAndRelationTables) {
  struct Gift {
    int32_t gift;
    int32_t giftClass;
    bool allowed;
  };
  // Gifts 4 to 11 come in pairs that share a class, and the odd one of a pair is refused. Values
  // outside -1 to 11 get class -1 but still count as allowed, so only the class tells an unknown
  // gift.
  for (const Gift& g : {Gift{-1, 0, true}, Gift{0, 1, true}, Gift{3, 1, true}, Gift{4, 2, true}, Gift{5, 2, false},
                        Gift{6, 3, true}, Gift{7, 3, false}, Gift{8, 4, true}, Gift{9, 4, false}, Gift{10, 5, true},
                        Gift{11, 5, false}, Gift{12, -1, true}, Gift{-2, -1, true}}) {
    EXPECT_EQ(DiplomacyGiftClass(g.gift), g.giftClass) << g.gift;
    EXPECT_EQ(IsDiplomacyGiftAllowed(g.gift), g.allowed) << g.gift;
  }
  // The second row is for mode 2 alone and differs in one place: gift class 1 has no talk class.
  // Item 0 in mode 0 goes from gift class 1 to talk class 1 and so to gift event 450; in mode 2 it
  // ends at -1 and starts no event.
  const int32_t talk[2][6] = {{0, 1, 1, 2, 2, 0}, {0, -1, 1, 2, 2, 0}};
  for (int32_t mode = 0; mode < kDiplomacyModes; ++mode) {
    for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(DiplomacyTalkClass(mode, c), talk[mode == 2][c]) << mode << "/" << c;
    EXPECT_EQ(DiplomacyTalkClass(mode, 6), -1);
  }
  EXPECT_EQ(DiplomacyTalkClass(4, 0), -1);
  // Row 0 holds the failure events and row 1 the success events, indexed by mode. A failed
  // tribute, mode 2, therefore reports with 418.
  const int32_t envoy[2][4] = {{417, 417, 418, 417}, {414, 414, 415, 416}};
  for (int32_t mode = 0; mode < kDiplomacyModes; ++mode) {
    EXPECT_EQ(DiplomacyEnvoyEvent(mode, true), envoy[1][mode]);
    EXPECT_EQ(DiplomacyEnvoyEvent(mode, false), envoy[0][mode]);
  }
  EXPECT_EQ(DiplomacyEnvoyEvent(-1, true), kDiplomacyNoEvent);
  EXPECT_EQ(DiplomacyGiftEvent(0), 449);
  EXPECT_EQ(DiplomacyGiftEvent(1), 450);
  EXPECT_EQ(DiplomacyGiftEvent(2), 454);
  EXPECT_EQ(DiplomacyGiftEvent(-1), kDiplomacyNoEvent);
  EXPECT_EQ(DiplomacyTalkEvent(1, true), 455);
  EXPECT_EQ(DiplomacyTalkEvent(1, false), 457);
  EXPECT_EQ(DiplomacyTalkEvent(2, true), 456);
  EXPECT_EQ(DiplomacyTalkEvent(2, false), 458);
  EXPECT_EQ(DiplomacyTalkEvent(3, true), kDiplomacyNoEvent);

  // Gifts -1, 2, 6 weigh 1, 0, 2.
  struct Change {
    int32_t mode;
    bool success;
    int32_t amounts[3];
  };
  // The amounts follow the order of the gifts, not of their weights. A lower weight gives the
  // better change: a successful alliance adds 20, 10 or 5 for weights 0, 1 and 2. A failed tribute
  // with weight 0 is the one failure that still adds something, and a mode outside the four
  // changes nothing.
  for (const Change& c : {Change{0, true, {10, 20, 5}}, Change{0, false, {-5, 0, -10}}, Change{1, true, {5, 10, 0}},
                          Change{1, false, {-5, 0, -10}}, Change{2, true, {10, 20, 5}}, Change{2, false, {-10, 5, -20}},
                          Change{3, true, {0, 0, 0}}, Change{3, false, {-5, 0, -10}}, Change{4, false, {0, 0, 0}}}) {
    const int32_t gifts[3] = {-1, 2, 6};
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(GetRelationChange(gifts[k], c.mode, c.success), c.amounts[k]) << c.mode << c.success << gifts[k];
    }
  }
}

TEST_F(DiplomacyCommand, AnAllianceMovesBothRelationsAndASuccessCallsOffTheirFronts) {
  struct Case {
    bool success;
    int32_t gift;
    int32_t relation;
  };
  // From 20, a failure adds the gift's change: -5, 0 or -10. A success sets the relation to the
  // term instead of adding. Without a gift 20 + 10 would also make 30, so it is the case with gift
  // 8 that tells the two apart.
  for (const Case& c : {Case{false, -1, 15}, Case{false, 2, 20}, Case{false, 6, 10}, Case{true, -1, kAllianceTerm},
                        Case{true, 8, kAllianceTerm}}) {
    SCOPED_TRACE(testing::Message() << c.success << " with " << c.gift);
    SetRelations(20);
    // kOther aims at the player's land, kThird at kOther's: only the first
    // is called off.
    Influence(kOther)->state.landBytes[1] = kHomeLand;
    // The front is written anew in each round, because a success clears it and the next case needs
    // one to call off.
    Influence(kOther)->state.stateOfficer = kTargetRuler;
    Influence(kThird)->state.landBytes[1] = kTargetLand;
    auto command = Command(0);
    Outcome(command.get(), c.success, c.gift);
    ApplyDiplomacyResult(command.get());
    EXPECT_EQ(RelationOf(kHome, kOther), c.relation);
    EXPECT_EQ(RelationOf(kOther, kHome), c.relation);
    EXPECT_EQ(command->result.playerInfluence, kHome);
    EXPECT_EQ(command->result.targetInfluence, kOther);
    EXPECT_EQ(command->result.success, c.success ? 1 : 0);
    EXPECT_EQ(GetInfluenceCampaignLand(kOther), c.success ? -1 : kHomeLand);
    EXPECT_EQ(GetInfluenceCampaignLand(kThird), kTargetLand);
    // The mask has one bit per land to show on the map afterwards. Here it is bit 9, the target's
    // land; a failure leaves it 0 and no map follows.
    EXPECT_EQ(command->result.landMask, c.success ? 1u << kTargetLand : 0u);
  }
  // Relations stay within a signed byte.
  SetRelations(-125);
  auto command = Command(0);
  // A failure with gift 6 takes 10, and -125 - 10 = -135 is held at -128. Stored without the limit
  // it would wrap to 121 and turn a hostile relation friendly.
  Outcome(command.get(), false, 6);
  ApplyDiplomacyResult(command.get());
  EXPECT_EQ(RelationOf(kHome, kOther), -128);
}

TEST_F(DiplomacyCommand, ATributeMovesTheRelationsAndOnSuccessAShareOfThePurse) {
  Influence(kOther)->resources = CounterBlock{5000, 1234, -3000};
  Influence(kHome)->resources = CounterBlock{100, 0, 0};
  SetRelations(0);
  // The failure runs first and must leave the purses alone, so the amounts below still start from
  // the original counters.
  auto failed = Command(2);
  Outcome(failed.get(), false, 2);
  ApplyDiplomacyResult(failed.get());
  EXPECT_EQ(RelationOf(kHome, kOther), 5) << "a failed plain-gift tribute still warms the relation";
  EXPECT_EQ(RelationOf(kOther, kHome), 5);
  EXPECT_EQ(Influence(kHome)->resources.counter0, 100);
  EXPECT_EQ(failed->result.landMask, 0u);

  // 120 + 10 is held at 127. The share is 10 percent of each counter of the target, rounded down:
  // 5000 gives 500 and 1234 gives 123. The -3000 gives 0, since a share of a debt would move the
  // payer's debt to the receiver.
  SetRelations(120);
  auto paid = Command(2);
  Outcome(paid.get(), true, -1);
  ApplyDiplomacyResult(paid.get());
  EXPECT_EQ(RelationOf(kHome, kOther), 127);
  EXPECT_EQ(paid->result.amounts[0], 500);
  EXPECT_EQ(paid->result.amounts[1], 123);
  EXPECT_EQ(paid->result.amounts[2], 0) << "a debt is no tribute";
  EXPECT_EQ(Influence(kHome)->resources.counter2, 0);
  EXPECT_EQ(Influence(kOther)->resources.counter2, -3000);
  EXPECT_EQ(Influence(kHome)->resources.counter0, 600);
  EXPECT_EQ(Influence(kHome)->resources.counter1, 123);
  EXPECT_EQ(Influence(kOther)->resources.counter0, 4500);
  EXPECT_EQ(Influence(kOther)->resources.counter1, 1111);
  EXPECT_EQ(paid->result.landMask, 1u << kTargetLand);
}

TEST_F(DiplomacyCommand, ARequestedAttackSchedulesTheTargetsCampaignFromItsOnlyNeighbour) {
  // kAttackedLand's neighbours: kTargetLand (kOther's) and land 15 (nobody's).
  int8_t* neighbours = GetRealmTable2Record(GetRealmTable2(), kAttackedLand)->five;
  // The land nobody holds is listed first, so taking the first neighbour without checking its
  // holder would start the campaign from 15 instead of 9.
  neighbours[0] = 15;
  neighbours[1] = kTargetLand;
  Officer(51, kOther, 4, kTargetLand);
  // The ruler's 25000 counts as 10000 and the other officer's 3000 counts in full, which makes the
  // 13000 expected below.
  Rec(kTargetRuler)->live.counters.counter1 = 25000;
  Rec(51)->live.counters.counter1 = 3000;
  SetRelations(0);
  const int32_t month = GetMonthCounter();
  auto command = Command(1);
  Outcome(command.get(), true, 4);
  ApplyDiplomacyResult(command.get());
  EXPECT_EQ(RelationOf(kHome, kOther), 5) << "gift 4 weighs 1";
  EXPECT_EQ(command->result.resultLand, kAttackedLand);
  EXPECT_EQ(std::string(command->result.names[2]), std::string(FormatInfluenceName(kThird)));
  const InfluenceState& front = Influence(kOther)->state;
  EXPECT_EQ(front.landBytes[0], kTargetLand);
  EXPECT_EQ(front.landBytes[1], kAttackedLand);
  EXPECT_EQ(front.counts[1], 0) << "scheduled, not active";
  // The start is two or three months ahead, so the test accepts a range instead of one value.
  EXPECT_GE(front.counts[0], month + 2);
  EXPECT_LE(front.counts[0], month + 3);
  EXPECT_EQ(front.stateOfficer, kTargetRuler) << "a ruler without post holders always leads";
  EXPECT_EQ(front.officers[0], 51);
  EXPECT_EQ(front.value, 13000u) << "each officer brings at most 10,000";
  // Both ends of the campaign are shown: bit 9 for the start and bit 14 for the aim.
  EXPECT_EQ(command->result.landMask, (1u << kTargetLand) | (1u << kAttackedLand));

  // Without a neighbour of its own the target plans nothing.
  neighbours[1] = -1;
  ClearInfluenceCampaign(kOther);
  auto stranded = Command(1);
  Outcome(stranded.get(), true, -1);
  ApplyDiplomacyResult(stranded.get());
  EXPECT_EQ(Influence(kOther)->state.landBytes[1], -1);
  EXPECT_EQ(stranded->result.landMask, 0u);
}

TEST_F(DiplomacyCommand, ASubmissionAnnexesTheTargetOrCoolsTheRelation) {
  SetRelations(0);
  auto refused = Command(3);
  // Gift 8 weighs 2, so a refused submission takes the full 10 from the relation.
  Outcome(refused.get(), false, 8);
  ApplyDiplomacyResult(refused.get());
  EXPECT_EQ(RelationOf(kHome, kOther), -10);
  EXPECT_EQ(GetLandHolderInfluence(kTargetLand), kOther);

  auto accepted = Command(3);
  Outcome(accepted.get(), true, -1);
  ApplyDiplomacyResult(accepted.get());
  EXPECT_EQ(GetLandHolderInfluence(kTargetLand), kHome);
}

TEST_F(DiplomacyCommand, TheRollIsNotClampedAndGivesTheWindowItsBaseRate) {
  auto command = Command(0);
  // The draw lies in 0 to 99 and succeeds when it is below the rate. A rate of 0 or less can
  // therefore never succeed and one of 100 or more cannot fail, which is why no clamping is
  // needed.
  for (uint32_t seed = 0; seed < 40; ++seed) {
    SetRandomSeed(seed * 7919u);
    EXPECT_FALSE(command->RollSuccess(0.0f));
    EXPECT_FALSE(command->RollSuccess(-30.0f));
    EXPECT_TRUE(command->RollSuccess(100.0f));
    EXPECT_TRUE(command->RollSuccess(250.0f));
  }
  // Reads the draw in advance, then sets the same seed again so RollSuccess meets the same number.
  // With a draw of 42, a rate of 42.9 becomes 42 and fails, while 43 succeeds.
  SetRandomSeed(5);
  const uint32_t draw = NextRandom() % 100;
  SetRandomSeed(5);
  EXPECT_EQ(command->RollSuccess(static_cast<float>(draw) + 0.9f), false) << "the rate is truncated";
  SetRandomSeed(5);
  EXPECT_EQ(command->RollSuccess(static_cast<float>(draw) + 1.0f), true);
  EXPECT_EQ(command->ctrl.window.baseRate, static_cast<int32_t>(draw) + 1);
  EXPECT_EQ(command->ctrl.window.info.successRate, static_cast<int32_t>(draw) + 1);
  // A NaN has no integer value to convert to, so it has to be caught before the conversion and
  // counts as a failure.
  EXPECT_FALSE(command->RollSuccess(std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(DiplomacyCommand, AnEnvoysMissionReportsTheRolledOutcomeAndShowsTheResult) {
  Row(kRow).Word(88, 3);  // step 2 names the envoy
  Officer(33, kHome, 5, kHomeLand);
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  ShowFrame();
  auto command = Command(0);
  command->elementResults[2].officer = 33;
  // An envoy reports an outcome that is already in the control when the mission starts; nothing is
  // rolled on the way.
  command->ctrl.succeeded = 1;
  command->Execute();
  EXPECT_EQ(Influence(kHome)->resources.counter0, 900) << "the cost is paid as the mission starts";
  EXPECT_TRUE(screen_.FindWindow(&command->ctrl));
  EXPECT_EQ(command->ctrl.envoy, 33);
  EXPECT_EQ(command->ctrl.targetRuler, kTargetRuler);
  EXPECT_EQ(command->ctrl.targetInfluence, kThird) << "the holder of the step's land";

  command->ctrl.OnUpdate();
  EXPECT_EQ(Events()->state.pendingEvent, 414);
  // The envoy fills words 0 and 3 and the target's ruler words 1 and 4; unused words are -1. In
  // person the order is reversed, with the ruler in word 0 and the player in word 1.
  const int32_t words[kActionParamWords] = {33, kTargetRuler, -1, 33, kTargetRuler, -1, -1, -1, -1, -1};
  for (int32_t w = 0; w < kActionParamWords; ++w) EXPECT_EQ(Events()->paramSlots[0].words[w], words[w]) << w;
  // Further updates must not move the mission while the event is still playing.
  command->ctrl.OnUpdate();
  command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.missionState, kMissionReport) << "waits for the report to finish";
  FinishEvent();
  command->ctrl.OnUpdate();
  command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.missionState, kMissionHandBack);
  EXPECT_FALSE(screen_.FindWindow(&command->ctrl));
  EXPECT_EQ(RelationOf(kHome, kOther), kAllianceTerm);
  EXPECT_TRUE(screen_.FindWindow(&command->landMap));
  EXPECT_EQ(command->landMap.view.glowLands, 1u << kTargetLand);
  EXPECT_EQ(MessageText(), "allied with " + std::string(FormatInfluenceName(kOther)) + " for 30");
  // The result message holds the command open. Finishing the message is what ends the command and
  // takes the map off the frame.
  EXPECT_EQ(command->ended, 0);
  (void)FinishCurFrameMessage();
  EXPECT_EQ(command->ended, 1);
  EXPECT_FALSE(screen_.FindWindow(&command->landMap));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"flag on", "flag off"}));

  // A failed envoy reports with the failure event and ends at once.
  auto failed = Command(2);
  failed->elementResults[2].officer = 33;
  failed->ctrl.succeeded = 0;
  failed->Execute();
  failed->ctrl.OnUpdate();
  EXPECT_EQ(Events()->state.pendingEvent, 418);
  FinishEvent();
  // A failure has no map or message to wait for, so updates alone bring the command to its end.
  for (int32_t i = 0; i < 3; ++i) failed->ctrl.OnUpdate();
  EXPECT_EQ(failed->ended, 1);
  EXPECT_FALSE(screen_.FindWindow(&failed->landMap));
}

TEST_F(DiplomacyCommand, InPersonThePlayerChoosesAGiftPaysItAndTalks) {
  // The purse covers the row's cost of 100 but not the whole gift: 250 - 100 = 150, and 150 - 200
  // stops at 0 instead of leaving a debt.
  Influence(kHome)->resources = CounterBlock{kItemCost + 50, 0, 0};
  ShowFrame();
  auto command = Command(0);
  command->Execute();
  EXPECT_EQ(command->ctrl.envoy, kPlayer);
  command->ctrl.OnUpdate();
  EXPECT_EQ(Events()->state.pendingEvent, kPersonalEvent);
  EXPECT_EQ(Events()->paramSlots[0].words[0], kTargetRuler);
  EXPECT_EQ(Events()->paramSlots[0].words[1], kPlayer);
  command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.window.phase, -1) << "the choices wait for the event";
  FinishEvent();
  command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.window.phase, 0) << "the choices are open";
  command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.missionState, kMissionGiftWindow);

  // Item 0 with base rate 100 always succeeds; its cost leaves the purse.
  command->ctrl.window.baseRate = 100;
  command->ctrl.window.negotiateChoice.cursor = 0;
  command->ctrl.window.OnNegotiateChoiceCode(1);
  command->ctrl.window.OnItemSelectCode(1);
  EXPECT_EQ(command->ctrl.chosenGift, 0);
  EXPECT_EQ(command->ctrl.succeeded, 1);
  EXPECT_EQ(Influence(kHome)->resources.counter0, 0) << "the row's cost, then the gift's, down to 0 at most";
  EXPECT_EQ(Events()->state.pendingEvent, 450);
  FinishEvent();
  command->ctrl.OnUpdate();
  EXPECT_EQ(Events()->state.pendingEvent, 455);
  EXPECT_EQ(Events()->state.officerSlots[0], kTargetRuler);
  EXPECT_EQ(Events()->state.officerSlots[1], kPlayer);
  FinishEvent();
  // The talk event is over; these updates apply the result and put up the success message, which
  // keeps the command from ending yet.
  for (int32_t i = 0; i < 3; ++i) command->ctrl.OnUpdate();
  EXPECT_EQ(RelationOf(kHome, kOther), kAllianceTerm);
  EXPECT_EQ(command->ended, 0) << "the success message is up";
  (void)FinishCurFrameMessage();
  EXPECT_EQ(command->ended, 1);
}

TEST_F(DiplomacyCommand, APlainGiftForATributeHasNoEventAndTheMissionGoesOn) {
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  ShowFrame();
  auto command = Command(2);
  command->Execute();
  command->ctrl.OnUpdate();
  FinishEvent();
  command->ctrl.OnUpdate();
  command->ctrl.OnUpdate();
  // A rate of 0 makes the tribute fail, so no success message holds the mission back. The event
  // still stands at -1 from its last finish, which shows that no new one was started.
  command->ctrl.window.baseRate = 0;
  command->ctrl.window.negotiateChoice.cursor = 0;
  command->ctrl.window.OnNegotiateChoiceCode(1);
  command->ctrl.window.OnItemSelectCode(1);
  EXPECT_EQ(command->ctrl.chosenGift, 0);
  EXPECT_EQ(Events()->runnerState, -1) << "talk class -1: no gift event starts";
  for (int32_t i = 0; i < 6; ++i) command->ctrl.OnUpdate();
  EXPECT_EQ(command->ctrl.missionState, kMissionDone);
}

TEST_F(DiplomacyCommand, ANegativeRateNeverSucceedsInPersonAndTheWindowShows0) {
  ShowFrame();
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SetRandomSeed(seed * 104729u);
    auto command = Command(0);
    command->Execute();
    command->ctrl.OnUpdate();
    FinishEvent();
    command->ctrl.OnUpdate();
    // The window shows 0 for a negative rate, and the roll has to agree with it by failing for
    // every seed tried.
    command->ctrl.window.baseRate = -20;
    command->ctrl.window.negotiateChoice.cursor = 1;
    command->ctrl.window.OnNegotiateChoiceCode(1);
    EXPECT_EQ(command->ctrl.window.GetSuccessRate(), 0);
    EXPECT_EQ(command->ctrl.chosenGift, -1);
    EXPECT_EQ(command->ctrl.succeeded, 0) << seed;
    EXPECT_EQ(Events()->state.pendingEvent, 449) << "the gift event of no gift";
    // The event context is shared by the twenty missions, so this event is finished before the
    // next mission starts its own.
    FinishEvent();
  }
}

TEST_F(DiplomacyCommand, WithNothingToPlayTheEventsTheMissionStillEnds) {
  // No player of the context installed: nothing ever finishes a started
  // event, so waiting on the context alone would hold the residence in
  // the command forever.
  services_.stepStrategyEventContext = RealmServices{}.stepStrategyEventContext;
  Row(kRow).Word(88, 3);
  Officer(33, kHome, 5, kHomeLand);
  ShowFrame();
  auto envoy = Command(0);
  envoy->elementResults[2].officer = 33;
  envoy->ctrl.succeeded = 0;
  envoy->Execute();
  // The bound turns a mission that never ends into a failed expectation instead of a test that
  // hangs.
  for (int32_t i = 0; i < 8 && envoy->ended == 0; ++i) envoy->ctrl.OnUpdate();
  EXPECT_EQ(envoy->ended, 1);

  Row(kRow).Word(88, -1);
  auto personal = Command(0);
  personal->ctrl.succeeded = 0;
  personal->Execute();
  for (int32_t i = 0; i < 4; ++i) personal->ctrl.OnUpdate();
  ASSERT_EQ(personal->ctrl.missionState, kMissionGiftWindow) << "the choices open after the opening event";
  personal->ctrl.window.baseRate = 0;
  personal->ctrl.window.negotiateChoice.cursor = 1;
  personal->ctrl.window.OnNegotiateChoiceCode(1);
  for (int32_t i = 0; i < 8 && personal->ended == 0; ++i) personal->ctrl.OnUpdate();
  EXPECT_EQ(personal->ended, 1);
  // The first pair belongs to the envoy. The mission in person raises the flag twice and lowers it
  // once, so the flag is a state and not a count.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"flag on", "flag off", "flag on", "flag on", "flag off"}));
}

TEST_F(DiplomacyCommand, NoItemLeavesADebtInThePurseAsItIs) {
  auto command = PersonalAtTheChoices();
  // Paying stops a counter at 0, so passing a price of 0 through the same step would lift -400 and
  // -700 to 0. Choosing no item has to skip the payment altogether.
  Influence(kHome)->resources = CounterBlock{500, -400, -700};
  command->ctrl.window.negotiateChoice.cursor = 1;
  command->ctrl.window.OnNegotiateChoiceCode(1);
  EXPECT_EQ(command->ctrl.chosenGift, -1);
  EXPECT_EQ(Influence(kHome)->resources.counter0, 500);
  EXPECT_EQ(Influence(kHome)->resources.counter1, -400) << "nothing was paid, so nothing is forgiven";
  EXPECT_EQ(Influence(kHome)->resources.counter2, -700);
}

TEST_F(DiplomacyCommand, TheChoicesHoldTheFocusWhileTheyAreOpen) {
  // Only the frame's focus window hears the pad: without it the player
  // could never answer and the mission would wait in its choices forever.
  UiServices ui = GetUiServices();
  // The focus slot must be installed before the choices open, because opening them is what takes
  // the focus. The services are a local copy and are uninstalled before it goes out of scope.
  ui.currentFocusSlot = &GetCurrentFrameFocusSlot;
  InstallUiServices(&ui);
  auto command = PersonalAtTheChoices();
  EXPECT_TRUE(IsCurFrameFocusWindow(&command->ctrl.window));
  command->ctrl.window.negotiateChoice.cursor = 1;
  command->ctrl.window.OnNegotiateChoiceCode(1);
  EXPECT_FALSE(IsCurFrameFocusWindow(&command->ctrl.window));
  InstallUiServices(nullptr);
}

TEST_F(DiplomacyCommand, AHugeRateAlwaysSucceeds) {
  auto command = Command(0);
  for (uint32_t seed = 0; seed < 20; ++seed) {
    SetRandomSeed(seed * 7919u);
    // 3.0e9 is above the largest int32_t, 2147483647, and converting such a float is undefined in
    // C++. The limits must be checked on the float, or a certain success could turn into a
    // failure.
    EXPECT_TRUE(command->RollSuccess(3.0e9f)) << seed;
    EXPECT_TRUE(command->RollSuccess(std::numeric_limits<float>::infinity())) << seed;
    EXPECT_FALSE(command->RollSuccess(-3.0e9f)) << seed;
  }
}

// Rows outside what a byte or a purse holds.
class DiplomacyOddRows : public DiplomacyCommand {
 protected:
  DiplomacyOddRows() {
    // This follows the base fixture's row for the same parameter, and the test depends on the
    // later row counting: 200 is held at 127, while the earlier row would give 30.
    parameters_.push_back({kParamAllianceTerm, 200 * 1000});
    // A negative price for item 1, paid from counter1: choosing it adds 300.
    parameters_.push_back({47, -300 * 1000});
  }
};

TEST_F(DiplomacyOddRows, AnAllianceTermBeyondAByteStaysTheFriendliest) {
  SetRelations(0);
  auto command = Command(0);
  Outcome(command.get(), true, -1);
  ApplyDiplomacyResult(command.get());
  EXPECT_EQ(RelationOf(kHome, kOther), 127);
  EXPECT_EQ(RelationOf(kOther, kHome), 127);
}

TEST_F(DiplomacyOddRows, AGiftThatPaysBackKeepsThePurseInRange) {
  auto command = PersonalAtTheChoices();
  // 999900 + 300 would be 1000200, which is held at the purse's limit of 999999.
  Influence(kHome)->resources = CounterBlock{0, 999900, 0};
  command->ctrl.window.negotiateChoice.cursor = 0;
  command->ctrl.window.OnNegotiateChoiceCode(1);
  command->ctrl.window.itemSelect.cardCursor = 1;
  command->ctrl.window.OnItemSelectCode(1);
  EXPECT_EQ(command->ctrl.chosenGift, 1);
  EXPECT_EQ(Influence(kHome)->resources.counter1, 999999);
}

TEST_F(DiplomacyCommand, AnEnvoyOutsideTheOfficersIsNone) {
  Row(kRow).Word(88, 3);
  ShowFrame();
  // Two numbers above the officers' range and one below it. Each must become -1 before it reaches
  // the event's words, where it would otherwise name an officer that does not exist.
  for (const int32_t stored : {2103, 40000, -7}) {
    auto command = Command(0);
    command->elementResults[2].officer = stored;
    command->Execute();
    EXPECT_EQ(command->ctrl.envoy, -1) << stored;
    command->ctrl.OnUpdate();
    EXPECT_EQ(Events()->paramSlots[0].words[0], -1) << stored;
    EXPECT_EQ(Events()->paramSlots[0].words[3], -1) << stored;
    FinishEvent();
  }
}

TEST_F(DiplomacyCommand, WithoutAFrameTheCommandEndsAtOnceAndResolvingSkipsTheCost) {
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  auto command = Command(3);
  command->ctrl.succeeded = 0;
  command->Execute();
  EXPECT_EQ(command->ended, 1);
  EXPECT_EQ(Influence(kHome)->resources.counter0, 900);
  // Drops what Execute recorded, so the list below holds only the calls made by Resolve.
  Calls().clear();
  command->Resolve();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"effect 0", "effect 1", "effect 2", "effect 3", "effect 4"}))
      << "every effect, whatever the outcome";
  // Execute took the 100 already; taking it again here would leave 800.
  EXPECT_EQ(Influence(kHome)->resources.counter0, 900);
}

TEST_F(DiplomacyCommand, TheFactoryBuildsTheFourModes) {
  CreateCommandPool();
  struct Case {
    int32_t request;
    int32_t kind;
  };
  // The request numbers are not consecutive but the kinds are, and the mode is the kind's distance
  // from the first one: request 8 gives kind 12 and mode 2.
  for (const Case& c : {Case{1, 10}, Case{7, 11}, Case{8, 12}, Case{9, 13}}) {
    CDominyCmdBase* command = CommandFactory(c.request, GetCommandPool(), kPersonalEvent);
    ASSERT_NE(command, nullptr) << c.request;
    EXPECT_EQ(command->kind, c.kind);
    EXPECT_EQ(command->parameter, kPersonalEvent);
    auto* diplomacy = dynamic_cast<CDominyCmdDiplomacy*>(command);
    ASSERT_NE(diplomacy, nullptr);
    EXPECT_EQ(diplomacy->mode, c.kind - kCommandKindDiplomacyFirst);
    EXPECT_EQ(diplomacy->ctrl.personalEventId, kDiplomacyNoEvent) << "set when it executes";
    // Taking the command out again also empties the pool for the next request.
    EXPECT_EQ(TakeNextCommand(GetCommandPool()), command);
  }
  // Modes run from 0 to 3; a number outside them is stored as -1 and not kept as given.
  CDominyCmdDiplomacy other(4);
  EXPECT_EQ(other.mode, -1);
}

}  // namespace command_world::diplomacy_command_test
