// The realm battle result: the privilege points, the order of the
// captives, the controller's walk through its states for the main paths
// (which window is open, what it reads, the input that moves on, the
// end), the captives' treatment, the dismiss and recruit lists, the fate
// messages, and the result screen's steps over the aftermath items.

#include "game/realm/battle/battle_result_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/realm/battle/battle_result_frame.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/message_window.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// What the doubles saw.
struct Seen {
  std::vector<std::string> notices;
  // Where each placed notice's box was put.
  std::vector<FrameRect> noticePlaces;
  std::vector<std::string> questions;
  std::vector<int32_t> scenes;
  std::vector<int32_t> executions;
  std::vector<int32_t> events;
  std::vector<int32_t> owners;
  // The callback the controller registers is kept here and not called at once. This lets a test
  // look at the state while the message is still open.
  void* messageObject = nullptr;
  void (*messageFunction)(void*) = nullptr;
  bool accept = false;
  bool sceneBusy = false;
  bool eventIdle = true;
  int32_t answer = 0;
  int32_t settled = 0;
  int32_t requestPoints = -1;
};
// The service hooks are lambdas without captures and cannot reach the fixture. They meet the tests
// through this one static object instead.
Seen& TheSeen() {
  static Seen seen;
  return seen;
}

// Closes the waiting message as the frame would.
void CloseMessage() {
  Seen& seen = TheSeen();
  auto function = seen.messageFunction;
  // The callback is taken out before it runs. If it registers a further message, that one stays
  // stored, and closing twice without a new message fails the assertion below.
  seen.messageFunction = nullptr;
  ASSERT_NE(function, nullptr);
  function(seen.messageObject);
}

class BattleResultTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The record is static and outlives a test, so it is replaced with a fresh one before any hook
    // can write to it.
    TheSeen() = Seen{};
    ASSERT_TRUE(AllocateGameProgressData());
    // The returned true means the message was put on screen. One test returns false here to see
    // that the controller does not wait for a close.
    ui_->openFrameNotice = [](const char* text, int32_t) {
      TheSeen().notices.push_back(text);
      return true;
    };
    ui_->openFrameNoticeAt = [](const char* text, int32_t, const FrameRect* place) {
      TheSeen().notices.push_back(text);
      // The place is copied because only a pointer is handed in, and a call without a place is
      // recorded by its text alone.
      if (place != nullptr) TheSeen().noticePlaces.push_back(*place);
      return true;
    };
    ui_->openFrameQuestion = [](const char* text, int32_t, int32_t) {
      TheSeen().questions.push_back(text);
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      TheSeen().messageObject = object;
      TheSeen().messageFunction = function;
    };
    // The answer is read when the message closes, so a test sets it before closing: 2 confirms a
    // question and 3 declines it.
    ui_->frameMessageAnswer = [] { return TheSeen().answer; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { TheSeen().owners.push_back(id); };
    // The acceptance roll is replaced by a fixed answer, which makes both the refused and the
    // accepted recruit repeatable.
    realm_->rollRecruitAcceptance = [](int32_t) { return TheSeen().accept; };
    realm_->presentOfficerScene = [](int32_t scene, int32_t) { TheSeen().scenes.push_back(scene); };
    realm_->officerSceneBusy = [] { return TheSeen().sceneBusy; };
    realm_->startCaptiveExecution = [](int32_t officer) { TheSeen().executions.push_back(officer); };
    realm_->stepStrategyEventContext = [] { return TheSeen().eventIdle; };
    realm_->resolveBattleAftermath = [] { ++TheSeen().settled; };
    realm_->requestBattlePointsByte = [] { return TheSeen().requestPoints; };
    services_->slotSettingCopy = [](const int32_t* source, int32_t* destination) {
      std::memcpy(destination, source, kSlotSettingValues * sizeof(int32_t));
      return true;
    };
    realm_->startAftermathEvent = [](int32_t id, const int32_t*) { TheSeen().events.push_back(id); };
    // The side records are reached through a global accessor, so fates left by an earlier test
    // would otherwise be told again here.
    ResetAftermathSideRecords();
    setup_ = GetBattleSetup();
    ASSERT_NE(setup_, nullptr);
    ClearSetup();
    SetOutcome(0);
    SetBattleType(setup_, 0);
    // A booty word of -1 is an empty place. With all of them empty the controller passes over the
    // booty window, which two tests below rely on.
    for (int32_t i = 0; i < kBattleResultBootyIds; ++i) SetSetupParamWord(setup_, i, -1);
    // The player: officer 5 of influence 3, commanding side 0 in the
    // first slot (role 1, score 0).
    Serve(5, 3);
    SetPlayerOfficer(5);
    // Position 1 lets the player decide the captives' treatment himself. Tests that want the rules
    // to decide move him to 2.
    SetOfficerPosition(5, 1);
    SetSlotOfficer(setup_, 0, 0, 5);
    SetSlotKind(setup_, 0, 0, 1);
    SetSlotFlags(setup_, 0, 0, 0x02);
    // The controller is set up last, when the battle set-up is filled in. A test that changes what
    // is read at this point has to set it up again.
    ctrl_.SetUp();
  }
  void TearDown() override {
    ReleaseGameProgressData();
    RealmWorld::TearDown();
  }

  // An empty set-up: no officer in any slot.
  void ClearSetup() {
    ResetBattleSetup(setup_);
    for (int32_t side = 0; side < kBattleSides; ++side) {
      // An empty slot has to be written as -1, because 0 is itself an officer id and a slot merely
      // zeroed would name him.
      for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) SetSlotOfficer(setup_, side, slot, -1);
    }
  }
  // Outcomes 0 and 2 earn privilege points in the award test below, 1 and 3 earn none.
  void SetOutcome(int32_t outcome) { SetSetupParamByte(setup_, 0, static_cast<int8_t>(outcome)); }
  void AddCaptive(int32_t slot, int32_t officer, int32_t position) {
    // Captives belong to influence 9 and stand on side 1, opposite the player's influence 3 on
    // side 0.
    Serve(officer, 9);
    SetOfficerPosition(officer, position);
    SetSlotOfficer(setup_, 1, slot, static_cast<int16_t>(officer));
    SetSlotConditionBit(setup_, 1, slot, 0);  // captured, as the battle leaves it
  }
  // Steps until the controller rests in a state no step leaves by itself.
  void Run() {
    // Eight steps are more than the walks here need. The surplus does no harm, since a state that
    // waits for input or for a message stays where it is.
    for (int32_t i = 0; i < 8; ++i) ctrl_.OnUpdate();
  }
  void Open() {
    OpenBattleResult(&ctrl_);
    Run();
  }
  // The controller's state, then the window that holds the input.
  void Expect(int32_t state, const CUIWindow* input) {
    EXPECT_EQ(ctrl_.currentState, state);
    EXPECT_EQ(ctrl_.inputChild, input);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  BattleSetup* setup_ = nullptr;
  CDominyBattleResultCtrl ctrl_;
};

TEST(BattlePrivilegePoints, TheAwardFollowsOutcomeKindDifficultyAndScore) {
  struct Case {
    int32_t outcome, kind, difficulty, requestPoints;
    uint32_t score;
    int32_t points;
  };
  // The score factor is 1 + score / 15000, so 15000 doubles the award. The last row gives about
  // 286332 times the base of 160; read as a signed number, its score would be -1 and the award
  // about 160.
  const Case cases[] = {
      {1, 0, 4, -1, 15000, 0},    // a defeat earns nothing
      {3, 12, 0, 5, 0, 0},
      {0, 0, 4, -1, 15000, 576},  // 1.8 x 160 x 2 in single precision
      {2, 0, 0, -1, 0, 160},
      {0, 0, 9, -1, 0, 288},      // a difficulty past the table reads its end
      {0, 12, 0, 5, 0, 120},      // 80 x 15 x 0.1
      {0, 12, 3, 0, 0, 112},      // 1.4 x 80 x 10 x 0.1
      {0, 12, 0, -1, 0, 0},       // no request kind: no points
      {0, 1, 0, -1, 4294967295u, 45813144},  // the score read unsigned
  };
  for (const Case& c : cases) {
    BattlePrivilegeAward award;
    award.outcome = c.outcome;
    award.kind = c.kind;
    award.difficulty = c.difficulty;
    award.requestPoints = c.requestPoints;
    award.score = c.score;
    EXPECT_EQ(ComputeBattlePrivilegePoints(award), c.points) << c.outcome << " " << c.kind << " " << c.score;
  }
}

TEST_F(BattleResultTest, TheGrantCapsTheBalanceAndADefeatLeavesItAlone) {
  GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
  // The balance starts 99 points below its limit of 999999, so that a single award is enough to
  // pass it.
  AddProgressCount999999(live, 999900);
  BattlePrivilegeAward award;
  award.outcome = 1;
  GrantBattlePrivilegePoints(&ctrl_, award);
  EXPECT_EQ(ctrl_.earnedPoints, 0);
  EXPECT_EQ(ctrl_.pointBalance, 999900);
  // The award is reset as a whole, so nothing of the defeat carries over into the second grant.
  award = BattlePrivilegeAward{};
  award.outcome = 0;
  award.difficulty = 4;
  award.score = 15000;
  GrantBattlePrivilegePoints(&ctrl_, award);
  // 999900 + 576 would be 1000476 and is held at 999999. The window still names the full 576 as
  // earned, although only 99 of them reached the balance.
  EXPECT_EQ(ctrl_.pointWindow.earnedPoints, 576);
  EXPECT_EQ(ctrl_.pointWindow.pointBalance, 999999);
}

TEST_F(BattleResultTest, CaptivesComeByPositionThenByIdClass) {
  // The slots are filled out of order on purpose. Position 1 comes before 3, and within position 1
  // the id classes give 40, 900, 2070, so 2060 from the first slot ends up last.
  AddCaptive(0, 2060, 3);
  AddCaptive(1, 900, 1);
  AddCaptive(2, 2070, 1);  // the rest after 850..2049 on the same position
  AddCaptive(3, 40, 1);    // 0..99 first
  AddCaptive(5, 41, 0);
  ClearSlotConditionBit0(setup_, 1, 5);  // taken part, not captured
  // The return value counts the captives, and the place after the last one reads -1, so a reader
  // may stop at either.
  int32_t captives[20];
  ASSERT_EQ(CollectCaptives(setup_, captives), 4);
  EXPECT_EQ(captives[0], 40);
  EXPECT_EQ(captives[1], 900);
  EXPECT_EQ(captives[2], 2070);
  EXPECT_EQ(captives[3], 2060);
  EXPECT_EQ(captives[4], -1);
  EXPECT_EQ(CollectCaptives(nullptr, captives), 0);
}

// The battle marks a captured officer in his slot's fate bits; bit 0 of
// the slot's flags is the protection that kept him from capture.
TEST_F(BattleResultTest, ACaptiveIsTheSlotTheBattleMarkedCaptured) {
  Serve(60, 9);
  Serve(61, 9);
  SetSlotOfficer(setup_, 1, 0, 60);
  SetSlotFlags(setup_, 1, 0, 0x01);  // protected, not captured
  SetSlotOfficer(setup_, 1, 1, 61);
  SetSlotConditionBit(setup_, 1, 1, 0);
  int32_t captives[20];
  ASSERT_EQ(CollectCaptives(setup_, captives), 1);
  EXPECT_EQ(captives[0], 61);
}

TEST_F(BattleResultTest, AWonBattleWalksPurposesPointsBootyAndAlliesToTheSettlement) {
  // The weapon sits in the fourth booty word with empty ones before it. The booty window must
  // close the gap and list it first.
  SetSetupParamWord(setup_, 3, 17);  // one booty weapon
  // The score of 15000 doubles the base award of 160 at difficulty 0, which gives the 320 points
  // checked after the opening.
  SetSlotValue(setup_, 0, 0, 15000);
  GetSetupParamGroup(setup_, 0)[0] = 4;  // one purpose
  Open();
  // Points granted on the way out of state 0, the purposes shown first.
  EXPECT_EQ(ctrl_.earnedPoints, 320);
  Expect(kBattleResultPurposes, &ctrl_.purposeWindow);
  EXPECT_EQ(ctrl_.purposeWindow.lineCount, 1);
  // The detail opens the state window over the purposes; its close gives
  // the input back.
  OnResultWindowInput(&ctrl_, 3);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.purposeStateWindow);
  EXPECT_EQ(ctrl_.purposeStateWindow.setting[0], 4);
  EXPECT_EQ(ctrl_.purposeWindow.stateShown, 1);
  OnPurposeStateClosed(&ctrl_, 2);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.purposeWindow);
  EXPECT_EQ(ctrl_.purposeWindow.stateShown, 0);
  // This 320 is what the message owner hook was last passed, not the points checked above.
  EXPECT_EQ(TheSeen().owners.back(), 320);
  // The decide only asks for the next state. The steps that follow close this window and open the
  // next, so the checks come after Run.
  OnResultWindowInput(&ctrl_, 1);
  Run();
  Expect(kBattleResultPoints, &ctrl_.pointWindow);
  OnResultWindowInput(&ctrl_, 1);
  Run();
  Expect(kBattleResultBooty, &ctrl_.bootyWindow);
  ASSERT_EQ(ctrl_.bootyWindow.count, 1);
  EXPECT_EQ(ctrl_.bootyWindow.weapons[0], 17);
  OnBootyClosed(&ctrl_, 1);
  Run();
  Expect(kBattleResultAllies, &ctrl_.allyList);
  EXPECT_EQ(ctrl_.allyInfoWindow.count, 1);
  // The ally list refuses cancel, so the player can leave it only forwards with decide.
  EXPECT_FALSE(ctrl_.allyList.OnCancel());
  // No captive: the allies' decide goes to the settlement, which runs once
  // and, with nothing to tell, finishes.
  OnResultWindowInput(&ctrl_, 1);
  Run();
  // Run steps the controller several times, so a count of exactly 1 shows that the aftermath is
  // not resolved again while the controller goes on to its end.
  EXPECT_EQ(TheSeen().settled, 1);
  EXPECT_EQ(ctrl_.currentState, kBattleResultFinished);
  EXPECT_TRUE(TheSeen().notices.empty());
}

TEST_F(BattleResultTest, ARequestBattleShowsTheRequestThenThePointsAndEnds) {
  SetBattleType(setup_, 12);
  // With 5 request points the award is 80 x 15 x 0.1 = 120. The default of -1 would leave this
  // battle without points.
  TheSeen().requestPoints = 5;
  Open();
  Expect(kBattleResultRequest, &ctrl_.requestWindow);
  EXPECT_EQ(ctrl_.earnedPoints, 120);
  OnResultWindowInput(&ctrl_, 1);
  Run();
  Expect(kBattleResultPoints, &ctrl_.pointWindow);
  // After the points a request battle goes straight to the settlement: booty, allies and captives
  // are passed over.
  OnResultWindowInput(&ctrl_, 1);
  Run();
  EXPECT_EQ(TheSeen().settled, 1);
  EXPECT_EQ(ctrl_.currentState, kBattleResultFinished);
}

TEST_F(BattleResultTest, WithoutBootyThePointsGoToTheAllies) {
  // The first decide leaves the purposes and the second the points. The booty words are all -1, so
  // the next window is the ally list.
  Open();
  OnResultWindowInput(&ctrl_, 1);
  Run();
  OnResultWindowInput(&ctrl_, 1);
  Run();
  Expect(kBattleResultAllies, &ctrl_.allyList);
}

TEST_F(BattleResultTest, CaptivesTheRulesTreatAreShownOneByOne) {
  SetOfficerPosition(5, 2);  // the player does not decide
  AddCaptive(0, 30, 3);
  AddCaptive(1, 31, 1);
  Open();
  EXPECT_EQ(ctrl_.captivesRemaining, 2);
  // Jumps to the ally list by request, since the windows before it are covered by the walk above.
  ctrl_.requestedState = kBattleResultAllies;
  Run();
  OnResultWindowInput(&ctrl_, 1);
  Run();
  Expect(kBattleResultCaptive, &ctrl_.captiveNotice);
  // Officer 31 comes first although he stands in the second slot: his position 1 goes before
  // position 3. The notice and the information window must name the same captive.
  EXPECT_EQ(ctrl_.captiveNotice.officer, 31);
  EXPECT_EQ(ctrl_.captiveInfo.officer, 31);
  // The rules have already settled the treatment, so closing the notice leads on to the next
  // captive and no choice opens.
  OnArrestInfoClosed(&ctrl_, 1);
  Run();
  EXPECT_EQ(ctrl_.captiveNotice.officer, 30);
  OnArrestInfoClosed(&ctrl_, 1);
  Run();
  EXPECT_EQ(TheSeen().settled, 1);
  EXPECT_EQ(ctrl_.currentState, kBattleResultFinished);
}

TEST_F(BattleResultTest, ARefusedRecruitLeavesReleaseAndExecuteWhenAllowed) {
  SetSetupParamThreeByte(setup_, 0, 1);  // execution allowed
  // The fixture had set the controller up before execution was allowed, so it is set up again to
  // take the permission in.
  ctrl_.SetUp();
  AddCaptive(0, 30, 3);
  AddCaptive(1, 31, 3);
  Open();
  ctrl_.requestedState = kBattleResultCaptive;
  Run();
  OnArrestInfoClosed(&ctrl_, 1);
  Run();
  Expect(kBattleResultTreatment, &ctrl_.treatmentChoice);
  // The choice builds its entries from its flags in its own update. It is stepped here by hand
  // before the entries are counted.
  ctrl_.treatmentChoice.OnUpdate();
  ASSERT_EQ(ctrl_.treatmentChoice.entryCount, 3);
  // Recruit, refused: scene 123 plays, then the choice again without it.
  OnTreatmentChosen(&ctrl_, 1);
  EXPECT_EQ(TheSeen().scenes, std::vector<int32_t>{123});
  // While the refusal scene plays the controller holds still: the captive is not counted off and
  // no new choice is offered until the scene is over.
  TheSeen().sceneBusy = true;
  Run();
  EXPECT_EQ(ctrl_.captivesRemaining, 2);
  TheSeen().sceneBusy = false;
  Run();
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.treatmentChoice);
  ctrl_.treatmentChoice.OnUpdate();
  ASSERT_EQ(ctrl_.treatmentChoice.entryCount, 2);
  EXPECT_EQ(ctrl_.treatmentChoice.entries[0], kTreatmentRelease);
  EXPECT_EQ(ctrl_.treatmentChoice.entries[1], kTreatmentExecute);
  // Execute: the event starts and the fate is kept; the next captive
  // comes with recruiting offered again.
  ctrl_.treatmentChoice.cursor = 1;
  OnTreatmentChosen(&ctrl_, 1);
  EXPECT_EQ(TheSeen().executions, std::vector<int32_t>{30});
  EXPECT_EQ(GetBattleFate(30), kBattleFateExecuted);
  Run();
  EXPECT_EQ(ctrl_.currentState, kBattleResultCaptive);
  EXPECT_EQ(ctrl_.captiveNotice.officer, 31);
  // The refusal held for officer 30 only. For 31 the recruit entry is back, which makes three
  // entries again.
  ctrl_.treatmentChoice.OnUpdate();
  EXPECT_EQ(ctrl_.treatmentChoice.entryCount, 3);
  // Other codes are ignored.
  OnArrestInfoClosed(&ctrl_, 1);
  Run();
  OnTreatmentChosen(&ctrl_, 2);
  EXPECT_EQ(ctrl_.treatmentPending, 0);
}

TEST(BattleResultTreatmentChoice, EntriesAndCursorFollowTheFlags) {
  CDominyBattleResultArrestShoguuSelWindow choice;
  choice.SetUp();
  choice.recruitOffered = 0;
  choice.executeAllowed = 0;
  // The cursor stands on the third entry while only one is left. The update must pull it back to
  // 0, or a decide would read past the entries.
  choice.cursor = 2;
  choice.OnUpdate();
  ASSERT_EQ(choice.entryCount, 1);
  EXPECT_EQ(choice.entries[0], kTreatmentRelease);
  EXPECT_EQ(choice.cursor, 0);
  // With a single entry there is nowhere to go, so even a fresh press is refused instead of going
  // round to the same place.
  EXPECT_FALSE(choice.OnDown(true));
  choice.recruitOffered = 1;
  choice.executeAllowed = 1;
  choice.OnUpdate();
  EXPECT_TRUE(choice.OnUp(true));   // round to the last on a fresh press
  EXPECT_EQ(choice.cursor, 2);
  // Going round needs a fresh press, so a held key stops at the last entry and does not spin
  // through a short list.
  EXPECT_FALSE(choice.OnDown(false));  // but not on the repeat
  EXPECT_TRUE(choice.OnDown(true));
  EXPECT_EQ(choice.cursor, 0);
}

// The recruited captives against the influence's 60: 58 + 3 open the
// dismiss list, 57 + 3 the recruit list.
TEST_F(BattleResultTest, RecruitedCaptivesOpenTheDismissOrTheRecruitList) {
  for (const int32_t members : {58, 57}) {
    // The player counts as a member too, so one fewer is added here. For 58 these are the officers
    // 100 to 156.
    for (int32_t k = 100; k < 100 + members - 1; ++k) Serve(k, 3);  // with the player
    // The others lose their influence. On the second pass this takes out officer 156, who served
    // on the first, and leaves exactly 57.
    for (int32_t k = 100 + members - 1; k < 200; ++k) Serve(k, -1);
    // Clearing also removes the captives of the previous pass and the player from his slot, so his
    // command is entered again right after.
    ClearSetup();
    SetSlotOfficer(setup_, 0, 0, 5);
    SetSlotFlags(setup_, 0, 0, 0x02);
    AddCaptive(0, 30, 3);
    AddCaptive(1, 31, 3);
    AddCaptive(2, 32, 3);
    ASSERT_EQ(CountInfluenceOfficers(3), members);
    TheSeen().accept = true;
    // The controller has finished or been left waiting on the first pass. The state -1 puts it
    // back to not yet opened.
    ctrl_.currentState = -1;
    Open();
    for (int32_t i = 0; i < 3; ++i) {
      ctrl_.requestedState = kBattleResultCaptive;
      Run();
      OnArrestInfoClosed(&ctrl_, 1);
      Run();
      // The update brings the entries up to date before the cursor is put on 0, which is the
      // recruit entry while recruiting is offered.
      ctrl_.treatmentChoice.OnUpdate();
      ctrl_.treatmentChoice.cursor = 0;
      OnTreatmentChosen(&ctrl_, 1);
      Run();
    }
    EXPECT_EQ(GetBattleFate(32), kBattleFateRecruitable);
    if (members == 58) {
      Expect(kBattleResultDismiss, &ctrl_.dismissList);
      // Without a mark the decide is refused; one mark lets it ask.
      TheSeen().notices.clear();
      // 58 members and 3 recruits make 61, one over the limit. The list passes the decide on, and
      // the controller answers with a notice instead of the question.
      DismissInput(&ctrl_, 1);
      EXPECT_EQ(TheSeen().notices.size(), 1u);
      EXPECT_TRUE(TheSeen().questions.empty());
      // One mark brings 61 down to 60, which just fits. It is put on a recruited captive, since
      // those can be turned away like the allies.
      ctrl_.dismissList.ToggleMark(30);
      DismissInput(&ctrl_, 1);
      ASSERT_EQ(TheSeen().questions.size(), 1u);
      TheSeen().answer = 3;  // no: the list stays
      CloseMessage();
      EXPECT_EQ(ctrl_.requestedState, -1);
      // After a declined question the list and its mark are still there, so the same decide asks
      // once more.
      DismissInput(&ctrl_, 1);
      TheSeen().answer = 2;
      CloseMessage();
      EXPECT_EQ(GetBattleFate(30), kBattleFateDismissed);
      EXPECT_EQ(ctrl_.requestedState, kBattleResultSettle);
    } else {
      Expect(kBattleResultRecruit, &ctrl_.recruitList);
      ASSERT_NE(ctrl_.recruitList.Data(), nullptr);
      EXPECT_EQ(ctrl_.recruitList.Data()->count, 3);
      // The cursor moves from 30 to 31. Code 14 reports that move, and the controller passes the
      // new officer to both windows beside the list.
      ctrl_.recruitList.OnDown(true);
      OnRecruitListInput(&ctrl_, 14);
      EXPECT_EQ(ctrl_.listNotice.officer, 31);
      EXPECT_EQ(ctrl_.listInfo.officer, 31);
      OnRecruitListInput(&ctrl_, 1);
      EXPECT_EQ(ctrl_.requestedState, kBattleResultSettle);
    }
  }
}

TEST_F(BattleResultTest, TheDismissListHoldsTheAlliesAndTheRecruitableCaptives) {
  Serve(40, 3);
  Serve(42, 7);
  // Officer 42 serves influence 7 and qualifies through his fate alone, while 40 qualifies by
  // serving the player's influence. Officer 43 has neither.
  SetBattleFate(42, kBattleFateRecruitable);
  EXPECT_TRUE(IsFireAllyBushou(40));
  EXPECT_TRUE(IsFireAllyBushou(42));
  EXPECT_FALSE(IsFireAllyBushou(43));
  // The ids end at 2102. The number one past it is refused, and its fate reads as none instead of
  // being looked up.
  EXPECT_FALSE(IsFireAllyBushou(2103));
  EXPECT_EQ(GetBattleFate(2103), kBattleFateNone);
}

// The dismiss list holds the allies and the recruitable officers once
// each, in position order; the player's own officer is greyed and refuses
// the mark. FireMarkCount follows the marks, and a rebuild clears them.
TEST_F(BattleResultTest, TheDismissListOrdersGreysAndCountsItsMarks) {
  // The fates are kept outside the controller, so they are cleared first; any officer still
  // recruitable from before would join the list.
  for (int32_t k = 0; k < kBattleFateOfficers; ++k) SetBattleFate(k, kBattleFateNone);
  Serve(40, 3);
  SetOfficerPosition(40, 6);
  Serve(42, 3);
  SetOfficerPosition(42, 2);
  SetBattleFate(42, kBattleFateRecruitable);  // an ally and recruitable
  Serve(43, 9);
  SetOfficerPosition(43, 5);
  SetBattleFate(43, kBattleFateRecruitable);
  CUiFireAllyBushouListWin& list = ctrl_.dismissList;
  list.Rebuild();
  const CUiListBase* data = list.Data();
  ASSERT_NE(data, nullptr);
  // The list's sequence holds the officer ids in shown order. It is copied for its count only,
  // since entries after that are not part of the list.
  const std::vector<int32_t> items(data->sequence, data->sequence + data->count);
  for (int32_t officer : {5, 40, 42, 43}) {
    // Officer 42 is both an ally and recruitable. Collecting the two groups one after the other
    // would list him twice.
    EXPECT_EQ(std::count(items.begin(), items.end(), officer), 1) << officer;
  }
  // Positions 1, 2, 5 and 6 in that order.
  auto at = [&items](int32_t officer) { return std::find(items.begin(), items.end(), officer) - items.begin(); };
  EXPECT_LT(at(5), at(42));
  EXPECT_LT(at(42), at(43));
  EXPECT_LT(at(43), at(40));
  EXPECT_TRUE(TestListBit(*data, data->disabledBits, 5)) << "the player's own officer";
  ASSERT_EQ(list.GetCurrentItem(), 5) << "the ruler leads the list";
  // The cursor stands on the player, whose line is greyed, so the mark button is refused there.
  // Decide stays open because the controller, not the list, checks whether enough are marked.
  EXPECT_TRUE(list.IsPadBit23Refused(true));
  EXPECT_FALSE(list.IsDecideRefused()) << "the owner checks the count";

  list.ToggleMark(43);
  list.ToggleMark(40);
  EXPECT_EQ(FireMarkCount, 2);
  // The second call takes the mark off and the third puts it back. The count follows in both
  // directions and does not only grow.
  list.ToggleMark(40);
  list.ToggleMark(40);
  EXPECT_EQ(FireMarkCount, 2) << "twice on one officer changes nothing";
  EXPECT_TRUE(list.IsMarked(40));
  // Taken with 40 and 43 marked. Unmarking 40 keeps one officer more, so the count the controller
  // compares with the limit rises by one.
  const int32_t kept = CountOfficersAfterDismissal();
  list.ToggleMark(40);
  EXPECT_EQ(CountOfficersAfterDismissal(), kept + 1);
  list.Rebuild();
  EXPECT_EQ(FireMarkCount, 0);
  EXPECT_FALSE(list.IsMarked(43));

  // The recruit list's own rebuild leaves it as its owner built it.
  CUiRecruitAllyBushouListWin& recruits = ctrl_.recruitList;
  // RebuildList fills the recruit list from the fates, which at this point name 42 and 43. The
  // general Rebuild below must not do so.
  recruits.RebuildList();
  ASSERT_NE(recruits.Data(), nullptr);
  EXPECT_EQ(recruits.Data()->count, 2);
  // From here on the list and the fates disagree on purpose: the list still shows 2 after Rebuild,
  // while counting the fates gives 1.
  SetBattleFate(43, kBattleFateNone);
  recruits.Rebuild();
  EXPECT_EQ(recruits.Data()->count, 2);
  EXPECT_EQ(CountRecruitableOfficers(), 1);
}

// Each opening of the dismiss list starts without marks, and a list with
// nothing on it refuses the mark button as it refuses decide.
TEST_F(BattleResultTest, TheDismissListOpensWithoutMarksAndRefusesTheMarkWhenEmpty) {
  for (int32_t k = 0; k < kBattleFateOfficers; ++k) SetBattleFate(k, kBattleFateNone);
  Serve(40, 3);
  SetOfficerPosition(40, 6);
  CUiFireAllyBushouListWin& list = ctrl_.dismissList;
  list.Rebuild();
  list.ToggleMark(40);
  ASSERT_EQ(FireMarkCount, 1);
  // Opening the list clears the marks and does not build it again. The officers must therefore be
  // put in by a rebuild before the opening.
  list.Activate(kTransitionOpenAtOnce);
  EXPECT_EQ(FireMarkCount, 0);
  EXPECT_FALSE(list.IsMarked(40));
  ASSERT_NE(list.Data(), nullptr);
  EXPECT_GT(list.Data()->count, 0) << "the opening keeps the list as built";

  // A list with nothing on it (its table emptied under it).
  CUiFireAllyBushouListWin empty;
  empty.SetUp();
  ASSERT_NE(empty.Data(), nullptr);
  // Setting the count to 0 leaves the table in place, so this tests a list without entries and not
  // one without data.
  empty.Data()->count = 0;
  ASSERT_EQ(empty.GetCurrentItem(), -1);
  // Without a current officer there is nothing to mark, so the button is refused and pressing it
  // has no effect either.
  EXPECT_TRUE(empty.IsPadBit23Refused(true));
  EXPECT_FALSE(empty.OnPadBit23(true));
}

// The dismiss and recruit lines and the battle candidate line show the
// same position icon: one for a position 0..9, none for any other. Each
// line is queued as one range, the dismiss line's from its check mark.
TEST_F(BattleResultTest, TheOfficerListLinesShareThePositionIcon) {
  ASSERT_TRUE(CreateDrawList());
  Serve(40, 3);
  struct Case {
    int32_t position;
    bool shown;
  } const cases[] = {{0, true}, {9, true}, {-1, false}, {10, false}};
  for (const Case& c : cases) {
    SetOfficerPosition(40, c.position);
    CUiLineFireAllyBushouSelect dismiss;
    CUiLineRecruitAllyBushou recruit;
    CUiLineScrambleAllyBushouSelect candidate;
    dismiss.item = recruit.item = candidate.item = static_cast<BUSHOU_ID>(40);
    for (CPrimSprt* icon : {&dismiss.positionIcon, &recruit.positionIcon, &candidate.positionIcon}) {
      // The icon starts in the opposite of the expected state. A line that did not touch it would
      // then fail in the shown and in the hidden cases alike.
      icon->SetHidden(c.shown);
    }
    // The queue is emptied for each case, so that the count below stands for these three lines
    // only.
    Reset2DDrawList();
    dismiss.Draw();
    recruit.Draw();
    candidate.Update();
    candidate.Draw();
    EXPECT_EQ(!dismiss.positionIcon.IsHidden(), c.shown) << c.position;
    EXPECT_EQ(!recruit.positionIcon.IsHidden(), c.shown) << c.position;
    EXPECT_EQ(!candidate.positionIcon.IsHidden(), c.shown) << c.position;
    if (c.shown) {
      // The dismiss line puts its check mark in front, which moves its icon 10 to the right of the
      // candidate line's. The recruit line has no mark and keeps the same place.
      EXPECT_EQ(dismiss.positionIcon.x0, candidate.positionIcon.x0 + 10.0f) << "the check mark goes first";
      EXPECT_EQ(recruit.positionIcon.x0, candidate.positionIcon.x0);
    }
    // Entries stand in the order of drawing, one per line. Three entries show that a line goes out
    // as one range and not sprite by sprite.
    ASSERT_EQ(Get2DDrawListCount(), 3);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &dismiss.checkMark);
    EXPECT_EQ(Get2DDrawEntry(1)->first, &recruit.positionIcon);
  }
  // The queued entries point at sprites of lines that ended with the loop, so the queue is emptied
  // before anything can draw from it.
  Reset2DDrawList();
}

TEST_F(BattleResultTest, OnlyARecruitableFateIsRecruitedWhateverTheSide) {
  Serve(40, 3);  // an ally is released, not recruited
  SetBattleFate(41, kBattleFateRecruitable);
  SetBattleFate(42, kBattleFateDismissed);
  // Officer 2102 has the last valid id, so the fate is accepted for him and refused for 2103 and
  // -1.
  SetBattleFate(2102, kBattleFateRecruitable);
  EXPECT_FALSE(IsRecruitAllyBushou(40));
  EXPECT_TRUE(IsRecruitAllyBushou(41));
  EXPECT_FALSE(IsRecruitAllyBushou(42));
  EXPECT_TRUE(IsRecruitAllyBushou(2102));
  EXPECT_FALSE(IsRecruitAllyBushou(-1));
  EXPECT_FALSE(IsRecruitAllyBushou(2103));
}

TEST_F(BattleResultTest, EachFateIsToldOnceInSideOrderAndTheEndFollows) {
  SetOfficerPosition(5, 2);  // the rules decide: both sides are told
  realm_->resolveBattleAftermath = [] {
    AftermathSideRecords* sides = GetAftermathSideRecords();
    // Of the six places three are told: 20 released, 22 executed and 23 recruitable. The number
    // 3000, fate 9 and the empty -1 must be passed over without a message and without holding up
    // the walk.
    const int32_t officers[2][3] = {{20, 3000, 21}, {22, 23, -1}};
    const int32_t fates[2][3] = {{kBattleFateReleased, kBattleFateReleased, 9},
                                 {kBattleFateExecuted, kBattleFateRecruitable, 1}};
    for (int32_t side = 0; side < 2; ++side) {
      for (int32_t slot = 0; slot < 3; ++slot) {
        sides->officers[side][slot] = officers[side][slot];
        sides->fates[side][slot] = fates[side][slot];
        // A record with done at 0 is still to be told. The controller takes one at a time and
        // waits for its message to close before the next.
        sides->done[side][slot] = 0;
      }
    }
  };
  Open();
  ctrl_.requestedState = kBattleResultSettle;
  Run();
  // Officer 20 released; 3000 (no officer) and 21 (kind 9) told nothing.
  EXPECT_EQ(ctrl_.currentState, kBattleResultFateWait);
  EXPECT_EQ(TheSeen().notices.size(), 1u);
  Run();
  EXPECT_EQ(TheSeen().notices.size(), 1u);  // waits for the close
  CloseMessage();
  // The next message is the executed 22 from side 1: the rest of side 0 is passed over in the same
  // run, with no further close needed.
  Run();
  EXPECT_EQ(TheSeen().notices.size(), 2u);
  CloseMessage();
  Run();
  EXPECT_EQ(TheSeen().notices.size(), 3u);
  CloseMessage();
  Run();
  EXPECT_EQ(ctrl_.currentState, kBattleResultFinished);
  EXPECT_EQ(TheSeen().notices.size(), 3u);
}

TEST_F(BattleResultTest, AFateMessageWithNoScreenDoesNotHoldTheEnd) {
  // The hook reports that no message could be shown. No close will follow, so waiting for one
  // would keep the controller from its end.
  ui_->openFrameNotice = [](const char*, int32_t) { return false; };
  realm_->resolveBattleAftermath = [] {
    AftermathSideRecords* sides = GetAftermathSideRecords();
    sides->officers[0][0] = 20;
    sides->fates[0][0] = kBattleFateReleased;
    sides->done[0][0] = 0;
  };
  Open();
  ctrl_.requestedState = kBattleResultSettle;
  Run();
  EXPECT_EQ(ctrl_.currentState, kBattleResultFinished);
}

// ------------------------------------------------------------ the result steps ---

class BattleResultStepsTest : public BattleResultTest {
 protected:
  void SetUp() override {
    BattleResultTest::SetUp();
    info_.SetUp();
    // The marker is reached through free functions and outlives a test. Left at 0 it would make
    // the next start skip the result windows, so it is cleared before and after.
    SetBattleResultResumeMarker(-1);
  }
  void TearDown() override {
    SetBattleResultResumeMarker(-1);
    BattleResultTest::TearDown();
  }
  // Steps the record and both controls once.
  bool Step() {
    // The record goes first, so the controls act on its requests in the same round, and it sees
    // their answer in the next one.
    const bool done = StepBattleResult(&record_);
    ctrl_.OnUpdate();
    info_.OnUpdate();
    return done;
  }
  bool StepUntilQuiet() {
    // A false answer is not a failure in itself: after twelve rounds the steps are resting on
    // something, such as a window waiting for input or an open message.
    for (int32_t i = 0; i < 12; ++i) {
      if (Step()) return true;
    }
    return false;
  }

  CDominyBattleResultInfoCtrl info_;
  BattleResultStepRecord record_;
};

TEST_F(BattleResultStepsTest, WithNoItemsTheStepsEndRightAfterTheController) {
  EXPECT_FALSE(StartBattleResultSteps(&record_, nullptr, &info_));
  ASSERT_TRUE(StartBattleResultSteps(&record_, &ctrl_, &info_));
  // The controller waits at its first window, so the steps stay in their waiting state however
  // often they run.
  EXPECT_FALSE(StepUntilQuiet());
  EXPECT_EQ(record_.state, kResultStepWaitCtrl);
  ctrl_.requestedState = kBattleResultSettle;
  EXPECT_TRUE(StepUntilQuiet());
  EXPECT_EQ(record_.state, kResultStepDone);
}

TEST_F(BattleResultStepsTest, EveryStartDropsWhatAnEarlierAftermathEventLeft) {
  // The hook cannot capture a local, so the counter is static. It is set to 0 by hand because its
  // initial value counts for the first run only.
  static int32_t drops;
  drops = 0;
  realm_->dropAftermathEvent = [] { ++drops; };
  EXPECT_FALSE(StartBattleResultSteps(&record_, nullptr, &info_));
  EXPECT_EQ(drops, 0) << "nothing starts without the controller";
  ASSERT_TRUE(StartBattleResultSteps(&record_, &ctrl_, &info_));
  // A marker of 0 makes the next start a resumed one, which begins with the items. The drop has to
  // happen on that way in too.
  SetBattleResultResumeMarker(0);
  BattleResultStepRecord resumed;
  ASSERT_TRUE(StartBattleResultSteps(&resumed, &ctrl_, &info_));
  EXPECT_EQ(resumed.state, kResultStepNextItem);
  EXPECT_EQ(drops, 2) << "a fresh start and a resumed one";
}

TEST_F(BattleResultStepsTest, ItemsArePresentedInItemOrder) {
  // The settlement hook serves to fill in the items, at the time when the real aftermath would
  // write them.
  realm_->settleRequestBattle = [](BattleAftermathItems* items) {
    items->kinds[0] = kAftermathItemMessage;
    std::strcpy(items->texts[0], "first");
    items->kinds[1] = kAftermathItemEvent;
    items->events[1][0] = 77;
    items->kinds[2] = kAftermathItemMapMessage;
    std::strcpy(items->texts[2], "third");
    // The first index is the land and the second the item: land 4 is marked for the map message in
    // place 2.
    items->landMarks[4][2] = 1;
  };
  ASSERT_TRUE(StartBattleResultSteps(&record_, &ctrl_, &info_));
  EXPECT_FALSE(StepUntilQuiet());
  ctrl_.requestedState = kBattleResultSettle;
  EXPECT_FALSE(StepUntilQuiet());
  ASSERT_EQ(TheSeen().notices, std::vector<std::string>{"first"});
  // The event in place 1 must wait until the first message is closed, although both were ready at
  // the same time.
  EXPECT_TRUE(TheSeen().events.empty());
  CloseMessage();
  // The event is kept running from its start, so the steps can be seen waiting in the event state
  // with the third item untouched.
  TheSeen().eventIdle = false;
  EXPECT_FALSE(StepUntilQuiet());
  EXPECT_EQ(TheSeen().events, std::vector<int32_t>{77});
  EXPECT_EQ(record_.state, kResultStepEvent);
  EXPECT_EQ(TheSeen().notices.size(), 1u);
  TheSeen().eventIdle = true;
  EXPECT_FALSE(StepUntilQuiet());
  ASSERT_EQ(TheSeen().notices.size(), 2u);
  EXPECT_EQ(TheSeen().notices[1], "third");
  // The highlighted lands are a bit set indexed by land, so the mark on land 4 appears as 1 << 4,
  // which is 16.
  EXPECT_EQ(info_.highlightLands, 1u << 4);
  CloseMessage();
  EXPECT_TRUE(StepUntilQuiet());
}

// The map message shows the whole realm: every land in its holder's
// colour, the marked lands lit.
TEST_F(BattleResultStepsTest, AMapMessageShowsEveryLandWithTheMarkedOnesLit) {
  // The land's colour is found through its holder: land 2 belongs to officer 5, he serves
  // influence 3, and that influence has colour 7.
  GetRealmInfluence(3)->colour = 7;
  SetLandHolder(2, 5);
  BattleAftermathItems* items = GetBattleAftermathItems();
  ClearBattleAftermathItems(items);
  items->kinds[0] = kAftermathItemMapMessage;
  std::strcpy(items->texts[0], "lands");
  items->landMarks[4][0] = 1;
  items->landMarks[9][0] = 1;
  // The info control is started by its state alone, without the step record, so this test covers
  // the map message by itself.
  info_.state = kResultInfoStart;
  info_.OnUpdate();
  ASSERT_EQ(TheSeen().notices, std::vector<std::string>{"lands"});
  ASSERT_EQ(TheSeen().noticePlaces.size(), 1u);
  const FrameRect& place = TheSeen().noticePlaces[0];
  EXPECT_GT(place.height, 0.0f) << "the box measured for its text";
  EXPECT_FLOAT_EQ(place.y + place.height, 620.0f) << "its bottom edge 100 above the screen's";
  const LandMapSelection& view = info_.landMap.view;
  EXPECT_EQ(view.selectableLands, kLandMapAllLands) << "every land is shown, not only the marked ones";
  // Lands 4 and 9 give 16 + 512 = 528. They glow, while the selectable set stays at the whole
  // realm.
  EXPECT_EQ(view.glowLands, (1u << 4) | (1u << 9));
  EXPECT_EQ(info_.landMap.highlightMode, 1);
  EXPECT_EQ(view.landColour[2], 7);
  EXPECT_EQ(view.landColour[3], -1) << "no holder";
}

TEST_F(BattleResultStepsTest, AResumedScreenSkipsTheResultWindows) {
  BattleAftermathItems* items = GetBattleAftermathItems();
  ClearBattleAftermathItems(items);
  // Places 0 and 1 stay empty, so the steps have to pass over them to reach the message.
  items->kinds[2] = kAftermathItemMessage;
  SetBattleResultResumeMarker(0);
  ASSERT_TRUE(StartBattleResultSteps(&record_, &ctrl_, &info_));
  // The start uses the marker up. If it stayed at 0, the next battle's screen would skip its
  // result windows as well.
  EXPECT_EQ(GetBattleResultResumeMarker(), -1);
  EXPECT_FALSE(StepUntilQuiet());
  EXPECT_EQ(ctrl_.currentState, -1);  // never opened
  EXPECT_EQ(TheSeen().notices.size(), 1u);
  CloseMessage();
  EXPECT_TRUE(StepUntilQuiet());
}

TEST_F(BattleResultStepsTest, AnEventThatLeavesTheScreenLeavesTheResumeMarkerAtZero) {
  BattleAftermathItems* items = GetBattleAftermathItems();
  ClearBattleAftermathItems(items);
  items->kinds[0] = kAftermathItemEvent;
  items->kinds[1] = kAftermathItemMessage;
  // The event reports that it took over the screen, so this frame will not see it end and has to
  // note where to go on.
  realm_->strategyEventLeftScreen = [] { return true; };
  TheSeen().eventIdle = false;
  record_ = BattleResultStepRecord{kResultStepNextItem, &ctrl_, &info_};
  EXPECT_FALSE(StepUntilQuiet());
  EXPECT_EQ(GetBattleResultResumeMarker(), 0);
  // The event's item is cleared when it is left. Otherwise the screen built afterwards would start
  // the same event again.
  EXPECT_EQ(items->kinds[0], kAftermathItemNone);
  // Built again, the screen goes on with the message.
  BattleResultStepRecord again;
  ASSERT_TRUE(StartBattleResultSteps(&again, &ctrl_, &info_));
  EXPECT_EQ(again.state, kResultStepNextItem);
  // One step is enough here: place 0 is empty now, so the first item found is the message in place
  // 1.
  EXPECT_FALSE(StepBattleResult(&again));
  EXPECT_EQ(again.state, kResultStepMessage);
}

TEST_F(BattleResultStepsTest, AnEventBattleGivesItsRulesMessageOrMapMessage) {
  SetBattleType(setup_, 11);
  SetSetupParamFirstWord(setup_, 12);
  SetOutcome(1);
  // The static values start out opposite to what is expected, so a hook that was not called cannot
  // pass for a correct answer.
  static bool wonSeen = true;
  static int32_t ruleSeen = -1;
  static int32_t landCount = 0;
  realm_->eventBattleRule = [](int32_t rule, bool won, int32_t* lands, int32_t* count) {
    ruleSeen = rule;
    wonSeen = won;
    // The first land is 6 and the second 30, which lies outside the map and must be dropped
    // instead of marked.
    for (int32_t i = 0; i < landCount; ++i) lands[i] = i == 1 ? 30 : 6 + i;
    *count = landCount;
    return 4000;  // beyond the table: an empty text
  };
  BattleAftermathItems items;
  ClearBattleAftermathItems(&items);
  ApplyBattleResult(&items);
  // The number 12 in the set-up's first word belongs to rule 1. Outcome 1 is a defeat, so the rule
  // is asked with won as false.
  EXPECT_EQ(ruleSeen, 1);
  EXPECT_FALSE(wonSeen);
  EXPECT_EQ(items.kinds[0], kAftermathItemMessage);
  EXPECT_STREQ(items.texts[0], "");
  // The kind depends on the lands the rule returns: without any it is a plain message, with some
  // it becomes a map message.
  landCount = 2;
  ApplyBattleResult(&items);
  EXPECT_EQ(items.kinds[0], kAftermathItemMapMessage);
  EXPECT_EQ(items.landMarks[6][0], 1);  // land 30 is no land
  // 120 still has a rule, 6, and 121 has none, which marks the upper end of the event battle
  // numbers.
  EXPECT_EQ(EventBattleRuleOf(121), -1);
  EXPECT_EQ(EventBattleRuleOf(120), 6);
}

// The event battle's number is the set-up's first word, where the free
// mode's replay writes its scenario id (0..255); the third word holds -1
// (the land slot of the realm's battle commands).
TEST_F(BattleResultStepsTest, AnEventBattleIsKnownByTheSetupsFirstWord) {
  SetBattleType(setup_, 11);
  SetSetupParamFirstWord(setup_, 12);
  SetSetupParamThirdWord(setup_, -1);
  EXPECT_EQ(GetSetupEventBattleNumber(setup_), 12);
  static int32_t ruleSeen = -1;
  // The static keeps its value when the test is repeated in one process, so it is cleared again at
  // the start.
  ruleSeen = -1;
  realm_->eventBattleRule = [](int32_t rule, bool, int32_t*, int32_t* count) {
    ruleSeen = rule;
    *count = 0;
    return -1;
  };
  BattleAftermathItems items;
  ClearBattleAftermathItems(&items);
  ApplyBattleResult(&items);
  EXPECT_EQ(ruleSeen, 1);
  EXPECT_EQ(GetSetupEventBattleNumber(nullptr), -1);
}

TEST_F(BattleResultStepsTest, ARealmBattleRunsTheOutcomeStepsInOrder) {
  static std::vector<int32_t> order;
  // The list is static because the hooks cannot capture, and it must be emptied or a repeated run
  // would find the earlier entries.
  order.clear();
  realm_->resolveSplitInfluences = [] { order.push_back(0); };
  realm_->applyCapturedOfficerOutcome = [](BattleAftermathItems*) { order.push_back(1); };
  realm_->resolveDestroyedInfluences = [] { order.push_back(2); };
  realm_->composeBattleOutcomeMessage = [](BattleAftermathItems*) { order.push_back(3); };
  BattleAftermathItems items;
  ClearBattleAftermathItems(&items);
  // The reset leaves the realm battle mark at 0, so the first call below must run none of the four
  // steps.
  ResetAftermathSideRecords();
  ApplyBattleResult(&items);
  EXPECT_TRUE(order.empty());  // not a realm battle of the player
  GetAftermathSideRecords()->realmBattle = 1;
  ApplyBattleResult(&items);
  // The steps build on each other's records, so the order is part of the contract: splits,
  // captured officers, destroyed influences, then the message.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(BattleResultStepsTest, TheFrameAttachesItsControlsRunsTheStepsAndEnds) {
  auto frame = std::make_unique<CDominyBattleResultFrame>();
  frame->Begin();
  EXPECT_EQ(frame->GetWindowSlot(0), &frame->ctrl);
  EXPECT_EQ(frame->GetWindowSlot(1), &frame->info);
  EXPECT_TRUE(frame->info.IsChild(&frame->info.landMap));
  EXPECT_EQ(frame->frameState, kResultFrameStart);
  // The first update starts the step record and hands it the frame's own controls. Stepping proper
  // begins with the updates after it.
  frame->Update();
  EXPECT_EQ(frame->frameState, kResultFrameStepping);
  EXPECT_EQ(frame->steps.ctrl, &frame->ctrl);
  for (int32_t i = 0; i < 6; ++i) {
    frame->Update();
    // The controller is stepped by hand next to the frame, so that it can take up what the steps
    // asked of it.
    frame->ctrl.OnUpdate();
  }
  EXPECT_EQ(frame->ctrl.currentState, kBattleResultPurposes);
  EXPECT_FALSE(frame->IsDone());
  frame->ctrl.requestedState = kBattleResultSettle;
  // The bound makes a screen that does not end fail the check below instead of hanging the test.
  for (int32_t i = 0; i < 16 && !frame->IsDone(); ++i) {
    frame->Update();
    frame->ctrl.OnUpdate();
  }
  EXPECT_TRUE(frame->IsDone());
  EXPECT_EQ(frame->frameState, kResultFrameEnded);
  frame->End();
  EXPECT_FALSE(frame->FindWindow(&frame->ctrl));
  EXPECT_FALSE(frame->FindWindow(&frame->info));
}

// Stands for the direction manager the residence installs: counts its
// set-ups and whether it was released.
class ResultDirectionStandIn : public CCtrlWindow {
 public:
  void SetUp() override { ++setUps; }
  int32_t setUps = 0;
};

// The hooks cannot capture, so the manager to hand out and the counts of creations and releases
// are static and are reset by the test.
struct ResultDirectionLedger {
  static ResultDirectionStandIn* made;
  static int32_t creations;
  static int32_t releases;
};
ResultDirectionStandIn* ResultDirectionLedger::made = nullptr;
int32_t ResultDirectionLedger::creations = 0;
int32_t ResultDirectionLedger::releases = 0;

TEST_F(BattleResultStepsTest, TheFrameOwnsOneDirectionManagerAttachedAfterItsControls) {
  // The manager lives on the test's stack, outside the frame's block. It outlives the frame, and
  // its release hook may only count and must not delete it.
  ResultDirectionStandIn manager;
  ResultDirectionLedger::made = &manager;
  ResultDirectionLedger::creations = 0;
  ResultDirectionLedger::releases = 0;
  realm_->createDirectionManager = []() -> CCtrlWindow* {
    ++ResultDirectionLedger::creations;
    return ResultDirectionLedger::made;
  };
  realm_->releaseDirectionManager = [](CCtrlWindow* released) {
    if (released == ResultDirectionLedger::made) ++ResultDirectionLedger::releases;
  };
  {
    // The frame has its own block, so that its destruction, where the manager is released, happens
    // before the last check.
    auto frame = std::make_unique<CDominyBattleResultFrame>();
    frame->Begin();
    EXPECT_EQ(frame->direction, &manager);
    EXPECT_EQ(frame->GetWindowSlot(2), &manager) << "after the controller and the info control";
    EXPECT_EQ(manager.setUps, 1);
    frame->End();
    EXPECT_FALSE(frame->FindWindow(&manager));
    EXPECT_EQ(ResultDirectionLedger::releases, 0) << "kept until the screen goes";
    // Entered again: the same manager, attached again, not set up twice.
    frame->Begin();
    EXPECT_EQ(frame->GetWindowSlot(2), &manager);
    EXPECT_EQ(manager.setUps, 1);
    EXPECT_EQ(ResultDirectionLedger::creations, 1);
  }
  EXPECT_EQ(ResultDirectionLedger::releases, 1) << "released with the screen";
}

TEST_F(BattleResultStepsTest, WithoutADirectionManagerTheFrameStillRuns) {
  // The hook may have no manager to give. The frame then leaves the third window slot empty and
  // goes on stepping as usual.
  realm_->createDirectionManager = []() -> CCtrlWindow* { return nullptr; };
  auto frame = std::make_unique<CDominyBattleResultFrame>();
  frame->Begin();
  EXPECT_EQ(frame->direction, nullptr);
  EXPECT_EQ(frame->GetWindowSlot(2), nullptr);
  frame->Update();
  EXPECT_EQ(frame->frameState, kResultFrameStepping);
  frame->End();
}

TEST_F(BattleResultStepsTest, TheFrameDrawsItsBackgroundTilesOnItsLayer) {
  ASSERT_TRUE(CreateDrawList());
  Reset2DDrawList();
  auto frame = std::make_unique<CDominyBattleResultFrame>();
  frame->Begin();
  EXPECT_EQ(frame->background, nullptr) << "no archive in the tests";
  frame->PrepareDraw();
  // The tiles go out as one entry even though there is no background picture, so the drawing does
  // not depend on the archive.
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const DrawEntry2D* entry = Get2DDrawEntry(0);
  EXPECT_EQ(entry->layer, kResultFrameLayer);
  EXPECT_EQ(entry->first, &frame->backgroundSprites[0]);
  // The entry is a half-open range: its end is the address one past the last tile, which is
  // compared here and not read.
  EXPECT_EQ(entry->end, &frame->backgroundSprites[kTiledBackgroundTiles]);
  frame->Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "its layer flushed";
  frame->End();
  Reset2DDrawList();
}

TEST_F(BattleResultStepsTest, TheFrameMakesTheMessageWindowOnlyWhenNoScreenHoldsOne) {
  // This checks the starting point: without a message window the frame has to make one itself and
  // so becomes responsible for releasing it.
  ASSERT_EQ(GetMessageWindow(), nullptr);
  {
    auto frame = std::make_unique<CDominyBattleResultFrame>();
    frame->Begin();
    CMessageWindow* made = GetMessageWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->msgState, kMsgClosed);
    frame->Update();
    frame->End();
    EXPECT_EQ(GetMessageWindow(), nullptr) << "released with the screen that made it";
  }
  // Now the window exists before the frame begins. The frame uses it without owning it, so its End
  // must leave it alone.
  CMessageWindow* held = CreateMessageWindow();
  ASSERT_NE(held, nullptr);
  {
    auto frame = std::make_unique<CDominyBattleResultFrame>();
    frame->Begin();
    frame->End();
  }
  EXPECT_EQ(GetMessageWindow(), held) << "another screen's window stays";
  // The window was made by the test, so the test releases it; left behind, it would break the
  // first check on a repeated run.
  ReleaseMessageWindow();
}

TEST(BattleResultAffinity, EachAdditionStaysWithinOneToTen) {
  // 9 + 3 is held at 10 and 1 - 2 at 1. A delta of 0 leaves 0 as it is and does not lift it to 1,
  // and a 12 stays 12 under -1.
  const int32_t cases[][3] = {{1, -2, 1}, {9, 3, 10}, {5, -2, 3}, {0, 2, 2}, {0, 0, 0}, {12, -1, 12}, {10, 0, 10}};
  for (const auto& c : cases) EXPECT_EQ(AddAffinityDelta(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

class BattleResultAffinityTest : public realm_world::RealmParamWorld {};

TEST_F(BattleResultAffinityTest, TheSidesGainTheirDeltasAndTheCommandedSlotsTheirOwn) {
  // The deltas are given in thousandths: -2 for officers on the player's side, 3 for the other
  // side, and 1 more for the officer in role 2.
  Start({{71, -2000}, {72, 3000}, {73, 1000}});
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  ResetBattleSetup(setup);
  for (int32_t side = 0; side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) SetSlotOfficer(setup, side, slot, -1);
  }
  struct Member {
    int32_t side, slot, officer, role, rank, ownDelta;
  };
  const Member members[] = {{0, 0, 5, 1, 6, 4}, {0, 1, 10, 2, 1, 0}, {0, 2, 11, 0, 5, 4}, {1, 0, 20, 0, 9, 0}};
  for (const Member& m : members) {
    Serve(m.officer, m.side == 0 ? 3 : 9);
    GetRealmOfficer(m.officer)->live.rank = static_cast<uint8_t>(m.rank);
    SetSlotOfficer(setup, m.side, m.slot, static_cast<int16_t>(m.officer));
    SetSlotKind(setup, m.side, m.slot, static_cast<int8_t>(m.role));
    // The slot's last byte carries that officer's own delta, here 4 for the player and for officer
    // 11. Officer 11 gains it, the player does not.
    GetBattleSlot(setup, m.side, m.slot)->lastByte = static_cast<int8_t>(m.ownDelta);
  }
  SetPlayerOfficer(5);
  // The additions are held within the limits one by one and not as a sum: officer 10 goes from 1
  // to 1 and then to 2, while 1 - 2 + 1 taken together would end at 1.
  UpdateOfficerAffinityAfterBattle();
  EXPECT_EQ(GetRealmOfficer(5)->live.rank, 6);   // the player's own stays
  EXPECT_EQ(GetRealmOfficer(10)->live.rank, 2);  // 1 - 2 held at 1, then + 1
  EXPECT_EQ(GetRealmOfficer(11)->live.rank, 7);  // 5 - 2 + 4
  EXPECT_EQ(GetRealmOfficer(20)->live.rank, 10);  // 9 + 3 held at 10
  // Without the player in command the slots' own deltas are left out.
  SetSlotKind(setup, 0, 0, 0);
  UpdateOfficerAffinityAfterBattle();
  EXPECT_EQ(GetRealmOfficer(11)->live.rank, 5);
}

}  // namespace
