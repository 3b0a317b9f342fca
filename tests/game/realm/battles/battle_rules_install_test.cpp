// The battle result screen's services once the aftermath rules are
// installed: the settlement fills the screen's side records from the
// battle context, the captive's answer is the rules', the outcome steps
// run with their texts, and the texts become the screen's items in the
// order the display shows them.

#include "game/realm/battles/battle_rules_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/events/strategy_event_table.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

class InstallTest : public AftermathWorld {
 protected:
  InstallTest() { texts_ = {{2282, "land %s to %s"}}; }
};

TEST_F(InstallTest, TheScreenSettlesARealmBattleByTheRules) {
  // The rules keep the services in place, this affinity among them.
  realm_->officerAffinity = [](int32_t, int32_t) { return -100; };
  InstallRealmBattleRules();
  const RealmServices& services = GetRealmServices();
  // A takes D's land 7; D's officer 22 is captured and nobody recruits.
  GetRealmCalendarBlock()->flagWord = 0;
  Slot(0, 0, 10, true);
  Slot(1, 0, 20, true);
  Slot(1, 1, 22, false, kSlotFateCapturedBit);
  Battle(0, 0, 7);
  services.resolveBattleAftermath();
  const AftermathSideRecords& records = *GetAftermathSideRecords();
  EXPECT_EQ(records.realmBattle, 1);
  EXPECT_EQ(records.land, 7);
  EXPECT_EQ(records.officers[1][0], 20);
  EXPECT_EQ(records.fates[1][0], kBattleStatusFree);
  EXPECT_EQ(records.officers[1][19], 22);
  EXPECT_EQ(records.fates[1][19], kBattleFateReleased);
  EXPECT_EQ(records.done[1][19], 0);
  // The capturing side's ruler and influence tell the fates.
  EXPECT_EQ(records.commander[0], 10);
  EXPECT_EQ(records.influence[0], kA);
  EXPECT_EQ(records.commander[1], 20);

  BattleAftermathItems* items = GetBattleAftermathItems();
  ClearBattleAftermathItems(items);
  services.resolveSplitInfluences();
  services.applyCapturedOfficerOutcome(items);
  services.resolveDestroyedInfluences();
  services.composeBattleOutcomeMessage(items);
  EXPECT_EQ(GetLandHolder(7), 10);
  // The released captive goes back to his ruler's land.
  EXPECT_EQ(GetOfficerInfluence(22), kD);
  EXPECT_EQ(GetOfficerLand(22), 5);
  EXPECT_EQ(items->kinds[0], kAftermathItemMapMessage);
  EXPECT_EQ(std::string(items->texts[0]), std::string("land ") + GetLandName(7) + " to " + FormatInfluenceName(kA));
  EXPECT_EQ(items->landMarks[7][0], 1);
  EXPECT_EQ(items->kinds[1], kAftermathItemNone);
}

TEST_F(InstallTest, ACaptivesAnswerIsTheRules) {
  InstallRealmBattleRules();
  Rec(22)->live.byte25 = 0;
  Rec(20)->live.byte25 = 4;
  EXPECT_TRUE(GetRealmServices().rollRecruitAcceptance(22));
  EXPECT_FALSE(GetRealmServices().rollRecruitAcceptance(2103));
}

TEST_F(InstallTest, ACondemnedCaptiveForcesTheExecutionEvent) {
  InstallRealmBattleRules();
  GetRealmServices().startCaptiveExecution(22);  // no context yet: nothing
  ASSERT_TRUE(CreateStrategyEventContext(StrategyEventTables{}));
  StrategyEventContext* context = GetStrategyEventContext();
  context->runnerState = -1;
  GetRealmServices().startCaptiveExecution(2103);
  EXPECT_EQ(context->runnerState, -1);
  GetRealmServices().startCaptiveExecution(22);
  EXPECT_EQ(context->runnerState, 0);
  EXPECT_EQ(context->state.forced, 1);
  EXPECT_EQ(context->state.pendingEvent, 404);
  // Without the definition table the event has the default priority.
  EXPECT_EQ(context->state.bestPriority, kStrategyEventDefaultPriority);
  for (const ActionParamSlot& slot : context->paramSlots) {
    EXPECT_EQ(slot.words[0], 22);
    for (int32_t w = 1; w < kActionParamWords; ++w) EXPECT_EQ(slot.words[w], -1);
  }
  EXPECT_EQ(context->genericMode, 1);
  ReleaseStrategyEventContext();
}

TEST_F(InstallTest, TheShownTextComesFirstThenTheOthers) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* texts[3];
    uint32_t lit1;  // lands lit for the second text
    const char* order[3];
    int32_t kinds[3];
  };
  const Case cases[] = {
      {"a first text alone", kResultDisplayFirstText, {"one", "", ""}, 0, {"one", "", ""},
       {kAftermathItemMessage, kAftermathItemNone, kAftermathItemNone}},
      {"a conquest and the fall", kResultDisplayFirstTextLands, {"one", "two", ""}, 0, {"one", "two", ""},
       {kAftermathItemMessage, kAftermathItemMessage, kAftermathItemNone}},
      {"a still scene shows the second first", kResultDisplayStillScene, {"", "two", "three"}, 1u << 4,
       {"two", "three", ""}, {kAftermathItemMapMessage, kAftermathItemMessage, kAftermathItemNone}},
      {"nothing written", kResultDisplayStillScene, {"", "", ""}, 0, {"", "", ""},
       {kAftermathItemNone, kAftermathItemNone, kAftermathItemNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleResultText text;
    ClearBattleResultText(&text);
    text.displayMode = c.mode;
    for (int32_t t = 0; t < 3; ++t) std::strcpy(text.texts[t], c.texts[t]);
    LightResultLands(&text, kResultSecondText, c.lit1);
    BattleAftermathItems items;
    ClearBattleAftermathItems(&items);
    AddResultTextItems(&text, &items);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items.kinds[i], c.kinds[i]) << i;
      EXPECT_STREQ(items.texts[i], c.order[i]) << i;
    }
    EXPECT_EQ(items.landMarks[4][0], c.lit1 != 0 ? 1 : 0);
  }
  AddResultTextItems(nullptr, nullptr);
}

}  // namespace
}  // namespace aftermath_test
