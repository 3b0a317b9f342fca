// The campaign phase in the residence's computer phase: the turn's army
// and invasion members answered by the campaign rules, and the campaign
// notice with its waiting message.

#include "game/realm/residence/campaign_phase_install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/app/game_system.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"

namespace campaign_phase_test {

// The residence scene: records the messages and keeps the last
// continuation.
class NoticeScene : public residence_test::ReadyResidenceScene {
 public:
  void OpenMessage(const char* text, float, void* o, void (*c)(void*)) override {
    messages.emplace_back(text);
    object = o;
    continuation = c;
  }

  std::vector<std::string> messages;
  void* object = nullptr;
  void (*continuation)(void*) = nullptr;
};

// Influence 1 (ruler 200, standing on and holding land 2) and influence 0
// (ruler 100 holding land 1), next to each other; month 3. No parameter
// rows, so the planning chance is 0 and nothing new is planned.
class CampaignPhase : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    StartWithTexts(&master, realm_world::RealmTextFile({}));
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    realm_world::RuleFrom(0, 100, 1);
    realm_world::RuleFrom(1, 200, 2);
    GetRealmCalendarBlock()->monthCount = 3;
    ASSERT_TRUE(CreateResidenceTurnController());
    controller = GetResidenceTurnController();
    controller->windows.frame = &scene;
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    InstallResidenceTurnRules(nullptr);
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
    RealmTextWorld::TearDown();
  }
  static InfluenceState& Campaign(int32_t influence) { return realm_world::InfluenceAt(influence)->state; }
  static void Front(int32_t influence, int32_t from, int32_t target, int32_t month, int32_t flag) {
    InfluenceState& state = Campaign(influence);
    state.landBytes[kCampaignSourceLand] = static_cast<int8_t>(from);
    state.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
    state.counts[0] = static_cast<uint16_t>(month);
    state.counts[1] = static_cast<uint16_t>(flag);
  }

  NoticeScene scene;
  ResidenceTurnController* controller = nullptr;
};

TEST_F(CampaignPhase, TheTurnsArmyAndInvasionMembersAreTheCampaignRules) {
  ResidenceTurnRules rules;
  rules.markServedOfficers = [] {};
  const auto kept = rules.markServedOfficers;
  InstallCampaignPhase(&rules);
  EXPECT_EQ(rules.resetInfluenceArmies, &ClearCampaigns);
  EXPECT_EQ(rules.recomputeArmyStrength, &RevalidateInfluenceCampaign);
  EXPECT_EQ(rules.isPlayerInvaded, &PlanCampaigns);
  EXPECT_EQ(rules.openInvasionNotice, &ShowCampaignNotice);
  EXPECT_EQ(rules.markServedOfficers, kept);
  InstallCampaignPhase(nullptr);

  InstallMonthEndSteps();
  EXPECT_EQ(GetResidenceTurnRules().resetInfluenceArmies, &ClearCampaigns) << "installed with the month end";
}

TEST_F(CampaignPhase, TheComputerPhaseEndsOldCampaignsAndStartsTheDueOneFrameByFrame) {
  Front(0, 1, 2, 0, 1);  // last month's active campaign
  Front(1, 2, 1, 3, 0);  // due this month
  InstallMonthEndSteps();
  controller->state = controller->previousState = kTurnComputerPhase;
  controller->subStep = 0;
  StepResidenceTurnController(controller);
  EXPECT_EQ(Campaign(0).counts[1], 0) << "cleared at the phase start";
  EXPECT_EQ(Campaign(0).landBytes[kCampaignTargetLand], -1);
  ASSERT_EQ(controller->subStep, 1);
  StepResidenceTurnController(controller);
  EXPECT_EQ(controller->subStep, 1) << "a campaign started: the step comes again";
  EXPECT_EQ(Campaign(1).counts[1], 1);
  EXPECT_EQ(Campaign(1).stateOfficer, 200);
  StepResidenceTurnController(controller);
  EXPECT_EQ(controller->subStep, 4) << "nothing planned, no notice";
  EXPECT_TRUE(scene.messages.empty());
}

TEST_F(CampaignPhase, TheNoticeShowsTheAimedAtLandAndItsMessageConfirmsIt) {
  // The player rules influence 0; influence 1 aims at its land 1.
  SetPlayerOfficer(100);
  Front(1, 2, 1, 0, 1);
  CDominyStrategyEventInvadeWin notice;
  notice.SetUp();
  ShowCampaignNotice(&notice);
  EXPECT_EQ(notice.landMap.x, 364.0f);
  EXPECT_EQ(notice.landMap.y, 100.0f);
  EXPECT_EQ(notice.prediction.x, 97.0f);
  EXPECT_EQ(notice.prediction.y, 380.0f);
  EXPECT_EQ(notice.landInfo.x, 97.0f);
  EXPECT_EQ(notice.landInfo.y, 136.0f);
  EXPECT_EQ(notice.selectedLand, 1);
  ASSERT_EQ(scene.messages, std::vector<std::string>{"S2204"});
  ASSERT_EQ(scene.object, &notice);
  ASSERT_NE(scene.continuation, nullptr);
  notice.Open(1, 0, 0);
  ASSERT_TRUE(notice.IsBusy());
  scene.continuation(scene.object);
  EXPECT_FALSE(notice.IsBusy()) << "the message's close confirms the notice";

  ShowCampaignNotice(nullptr);
  controller->windows.frame = nullptr;
  ShowCampaignNotice(&notice);
  EXPECT_EQ(scene.messages.size(), 1u) << "no frame, no message";
}

// With a frame to show it on, the notice's message leads to the land
// report over the notice's windows; the notice waits for the report's end.
TEST_F(CampaignPhase, TheNoticesMessageLeadsToTheLandReportWhoseEndConfirmsIt) {
  SetPlayerOfficer(100);
  Front(1, 2, 1, 0, 1);
  CDominyStrategyEventInvadeWin notice;
  notice.SetUp();
  IdleFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  ShowCampaignNotice(&notice);
  notice.Open(1, 0, 0);
  ASSERT_NE(scene.continuation, nullptr);
  scene.continuation(scene.object);
  const CFreeWin& message = frame.CurrentMessageWindow();
  EXPECT_TRUE(notice.IsBusy()) << "the report runs";
  ASSERT_NE(message.text, nullptr);
  EXPECT_EQ(std::string(message.text).substr(0, 4), "S138") << "a land report's text on the frame";
  ASSERT_NE(message.callback, nullptr);
  message.callback(message.callbackObject);
  EXPECT_FALSE(notice.IsBusy()) << "the report's end confirms the notice";
  GetGameSystem()->currentFrame.store(nullptr);
}

TEST_F(CampaignPhase, TheNoticeDoesNotShowTheLandOfACampaignThatHasEnded) {
  // Month 3 starts influence 1's campaign on land 1; the next phase start
  // ends it, and a notice of that month (the player not aimed at) has no
  // land of it to show.
  Front(1, 2, 1, 3, 0);
  InstallMonthEndSteps();
  ASSERT_TRUE(GetResidenceTurnRules().stepComputerInvasions());
  CDominyStrategyEventInvadeWin notice;
  notice.SetUp();
  ShowCampaignNotice(&notice);
  EXPECT_EQ(notice.selectedLand, 1) << "the campaign started this phase";
  GetRealmCalendarBlock()->monthCount = 4;
  GetResidenceTurnRules().resetInfluenceArmies();
  ShowCampaignNotice(&notice);
  EXPECT_EQ(notice.selectedLand, -1);
}

}  // namespace campaign_phase_test
