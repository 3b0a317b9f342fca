/*
 * Walks the objection window through its event handlers and checks what each step shows, which
 * child takes input and what outcome is reported. The fixture builds a small realm of 24 lands,
 * replaces the question, answer and talk services with recorders, and opens the window on it. A
 * test then raises an event on a child, feeds the answer to the question that this opened, and
 * looks at the window again. The recorders are static members, so SetUp has to clear them before
 * each test. The road runs from the notice through two questions to the stratagems, or by way of
 * the map and the candidate list.
 */
#include "game/realm/residence/objection_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/support/scoped_services.h"

namespace objection_ctrl_window_test {

// Ring arithmetic in the expectations stays inside 0 to 23; land bytes such as 40 name no land.
constexpr int32_t kLands = 24;
// The two choices arrive as 2 and 3; another value, such as the 7 used below, must be ignored by
// the window.
constexpr int32_t kAnswerFirst = 2;
constexpr int32_t kAnswerSecond = 3;

// A window that is going (its show part runs a closing kind) or gone.
bool IsClosed(const CDominyWindowBase& window) {
  // A window that has begun to close can still count as shown, and no test here runs the
  // transition to its end, so the kind of the show part has to be looked at too.
  return !window.IsShown() || window.showPart.kind >= kTransitionFirstClosing;
}

// Filled in two steps: the text when the question is opened, the object and callback when the
// window registers them afterwards.
struct Question {
  std::string text;
  void* object = nullptr;
  void (*callback)(void*) = nullptr;
};

// Lands form a ring (land n next to n - 1 and n + 1). Influence 0: the
// player 10 (its strategist, the third post) stands on land 5, its ruler 20 holds land 4,
// prefect 21 holds land 6, prefect 22 holds land 9, 23 is a plain officer
// on land 5. Influence 1 (ruler 40) holds lands 3 and 7, influence 2
// (ruler 50) holds land 10. Influence 0 plans to invade land 3 from 4.
class ObjectionTest : public realm_world::RealmParamWorld {
 protected:
  // The realm, the plan and the service stubs must all stand before the window is opened at the
  // end, because opening already reads them: the arrow of the decided invasion is there without a
  // further step.
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({});
    LinkLandsInARing();
    // Clearing every holder first leaves lands such as 5 and 8 without one, and the later
    // expectations count on these being foreign to influence 0.
    for (int32_t land = 0; land < kLands; ++land) SetLandHolder(land, -1);
    struct Officer {
      int32_t officer, influence, position, land;
    };
    // Each entry gives officer, influence, position and land. The position alone makes nobody a
    // commander candidate; the posts in the influence records and the land holders set below
    // decide that.
    for (const Officer& o : {Officer{10, 0, 3, 5}, Officer{20, 0, 1, 4}, Officer{21, 0, 4, 6}, Officer{22, 0, 4, 9},
                             Officer{23, 0, 5, 5}, Officer{40, 1, 1, 3}, Officer{41, 1, 4, 7},
                             Officer{50, 2, 1, 10}}) {
      Serve(o.officer, o.influence);
      SetOfficerPosition(o.officer, o.position);
      SetOfficerLand(o.officer, o.land);
    }
    SetPlayerOfficer(10);
    for (auto [influence, ruler] : {std::pair{0, 20}, std::pair{1, 40}, std::pair{2, 50}}) {
      InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
      // The posts are written into the record itself. Influence 0 gets leader 20, no second and
      // the player as third, so a test can later fill the second post and see the candidates
      // change.
      SetInfluenceLeader(record, ruler);
      SetInfluenceSecond(record, -1);
      SetInfluenceThird(record, influence == 0 ? 10 : -1);
    }
    for (auto [land, holder] : {std::pair{4, 20}, std::pair{6, 21}, std::pair{9, 22}, std::pair{3, 40},
                                std::pair{7, 41}, std::pair{10, 50}}) {
      // Holding a land is separate from standing on it: the player stands on land 5 but holds
      // nothing, and land 5 keeps holder -1.
      SetLandHolder(land, holder);
    }
    InfluenceState* plan = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 0));
    // Byte 0 is the land the invasion starts from and byte 1 its target; the opening test finds
    // them again as the two ends of the arrow, 4 and 3.
    SetInfluenceLandByte(plan, 0, 4);
    SetInfluenceLandByte(plan, 1, 3);

    // Static members outlive a fixture, so questions and answers of the previous test would
    // otherwise leak into this one. The plain members are new for each test.
    questions_.clear();
    owners_.clear();
    answer_ = 0;
    talk_ = kEventSceneNoTalk;
    // Returning true tells the window that the question was opened. Nothing is answered here, so
    // the test chooses when the callback runs.
    ui_->openFrameQuestion = [](const char* text, int32_t, int32_t) {
      questions_.push_back({text != nullptr ? text : ""});
      return true;
    };
    // The callback belongs to the question opened last. With no question recorded there is nothing
    // to attach it to, and back() on an empty vector would be undefined.
    ui_->setFrameMessageCallback = [](void* object, void (*callback)(void*)) {
      if (questions_.empty()) return;
      questions_.back().object = object;
      questions_.back().callback = callback;
    };
    // The answer is read when the window asks for it, so it must be stored before the callback is
    // run.
    ui_->frameMessageAnswer = [] { return answer_; };
    ui_->setCurrentMessageOwner = [](int32_t owner, bool) { owners_.push_back(owner); };
    rules_.eventSceneTalkState = [] { return talk_; };
    InstallResidenceTurnRules(&rules_);

    // Results leave the window by two ways: the fields of outcome_ and a call of the listener.
    // Counting the calls lets a test tell one report from none or from two.
    window_.outcome = &outcome_;
    window_.acceptListener = WindowHandler{&reports_, [](void* n) { ++*static_cast<int32_t*>(n); }};
    window_.SetUp();
    window_.Open(1, 0, 0);
  }
  void TearDown() override {
    // The window is closed while the rules and the realm still exist; the rules are taken out
    // next, and the realm goes last.
    window_.Open(0, 0, 0);
    InstallResidenceTurnRules(nullptr);
    RealmParamWorld::TearDown();
  }

  // The open question answered with `answer`.
  static void Answer(int32_t answer) {
    // A failed ASSERT leaves only this helper, not the test that called it, so later checks still
    // run and may fail as a consequence.
    ASSERT_FALSE(questions_.empty());
    ASSERT_NE(questions_.back().callback, nullptr);
    answer_ = answer;
    // The callback may open the next question and so grow the vector; that is harmless because the
    // pointer and its argument are read before the call. An answered question stays last until
    // another opens, so it can be answered again.
    questions_.back().callback(questions_.back().object);
  }
  static std::string Row(int32_t row) { return GetSystemText(row); }
  std::set<int32_t> Targets() const {
    std::set<int32_t> lands;
    // Asks the map about each land in turn, so the result reflects the selection as the window
    // left it and not the holders in the realm.
    for (int32_t land = 0; land < kLands; ++land) {
      if (IsLandSelectable(&window_.landMap.view, land)) lands.insert(land);
    }
    return lands;
  }
  // Every candidate the list offers, in its order.
  std::vector<int32_t> Candidates() const {
    std::vector<int32_t> ids;
    // Only the first count entries of the sequence belong to the list. The order is kept here;
    // tests that don't care about it turn the result into a set.
    const CUiListBase* list = window_.candidates.Data();
    for (int32_t i = 0; i < list->count; ++i) ids.push_back(list->sequence[i]);
    return ids;
  }
  // The notice decided and the first question answered "object", the
  // second "another plan": the land choice.
  void ToLandChoice() {
    // Event 1 is the decide. It opens the first question, whose first choice opens the second,
    // whose second choice leads to the map if a land can be chosen.
    CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 1);
    Answer(kAnswerFirst);
    Answer(kAnswerSecond);
  }

  // "Another plan" answered while no land can be chosen: the notice stays
  // the step, and the decision can still be accepted.
  void ExpectAnotherPlanRefused() {
    ToLandChoice();
    EXPECT_EQ(window_.inputChild, &window_.notice);
    EXPECT_EQ(window_.landMap.mode, 0) << "no land choice was offered";
    EXPECT_TRUE(IsClosed(window_.landInfoA));
    // The number of questions so far is kept to show that the notice still reacts: deciding once
    // more must add exactly one question, and its second choice then accepts the plan with a
    // single report.
    const size_t asked = questions_.size();
    CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 1);
    ASSERT_EQ(questions_.size(), asked + 1) << "the notice asks again";
    Answer(kAnswerSecond);
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(outcome_.objected, 0);
  }

  // Static because the service stubs are lambdas without captures and can reach nothing that
  // belongs to one fixture object.
  static inline std::vector<Question> questions_;
  static inline std::vector<int32_t> owners_;
  static inline int32_t answer_ = 0;
  static inline int32_t talk_ = kEventSceneNoTalk;
  // Members are destroyed in reverse order, so window_ goes first, while its outcome, the rules
  // and these services still exist. Keep window_ last.
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ResidenceTurnRules rules_;
  CouncilObjectionOutcome outcome_;
  int32_t reports_ = 0;
  CDominyObjectionCtrlWindow window_;
};

// Before an objection the map only illustrates the plan: mode 0 with highlighting on, and no land
// is barred from selection. The narrowing to targets comes with the land choice.
TEST_F(ObjectionTest, OpeningShowsTheNoticeAndTheDecidedInvasion) {
  EXPECT_TRUE(window_.notice.IsShown());
  EXPECT_TRUE(window_.landMap.IsShown());
  EXPECT_EQ(window_.inputChild, &window_.notice);
  EXPECT_EQ(window_.landMap.mode, 0);
  EXPECT_EQ(window_.landMap.highlightMode, 1);
  EXPECT_EQ(Targets().size(), static_cast<size_t>(kLands));
  ASSERT_EQ(GetArrowCount(&window_.landMap.view), 1);
  // The last argument picks the end of the arrow: true gives the start, land 4, and false the
  // target, land 3.
  EXPECT_EQ(GetArrow(&window_.landMap.view, 0, true), 4);
  EXPECT_EQ(GetArrow(&window_.landMap.view, 0, false), 3);
  EXPECT_EQ(window_.objectionConfirmed, 0);
  EXPECT_EQ(window_.directToStratagems, 0);
}

TEST_F(ObjectionTest, AcceptingTheDecisionEndsWithNoObjectionAndNoMap) {
  CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 0);
  CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 2);
  EXPECT_TRUE(questions_.empty()) << "only a decide asks";
  CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 1);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].text, Row(1320));
  // The ignored 7 leaves the question open for a second answer, which is why the same callback can
  // be run again on the next step.
  Answer(7);
  EXPECT_EQ(reports_, 0) << "an answer that is neither choice changes nothing";
  Answer(kAnswerSecond);
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(outcome_.objected, 0);
  EXPECT_EQ(outcome_.dropPlan, 0);
  EXPECT_EQ(window_.landMap.mode, 0) << "no land choice was offered";
  EXPECT_TRUE(IsClosed(window_.landInfoA));
  EXPECT_EQ(questions_.size(), 1u);
}

// First choice twice: object, then drop the invasion. Neither the map nor the candidate list is
// passed, so both flags are set and the stratagems take input at once.
TEST_F(ObjectionTest, DroppingTheInvasionGoesStraightToTheStratagems) {
  CDominyObjectionCtrlWindow::OnNoticeEvent(&window_, 1);
  Answer(kAnswerFirst);
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].text, Row(1395));
  Answer(kAnswerFirst);
  EXPECT_EQ(window_.objectionConfirmed, 1);
  EXPECT_EQ(window_.directToStratagems, 1);
  EXPECT_EQ(window_.stratagems.isOpen, 1);
  EXPECT_EQ(window_.inputChild, &window_.stratagems);
  EXPECT_EQ(owners_.back(), 13);
  // Reaching the stratagems is not yet an outcome; the report is sent only when their own callback
  // runs.
  EXPECT_EQ(reports_, 0);
  // The stratagem's decide ends the window with the dropped plan.
  CallWindowCallback(&window_.stratagems);
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(outcome_.objected, 1);
  EXPECT_EQ(outcome_.dropPlan, 1);
  // The chance reported is the power the stratagem window was showing at the decide, so the two
  // cannot drift apart.
  EXPECT_EQ(outcome_.chance, window_.stratagems.shownPower);
}

// Worked on the ring: land 4 gives 3 and 5, land 6 gives 5 and 7, land 9 gives 8 and 10. Together
// that is 3, 5, 7, 8 and 10, with 5 reached twice. Lands 5 and 8 have no holder and still count,
// and the planned target 3 stays on offer.
TEST_F(ObjectionTest, AnotherPlanOffersTheForeignLandsBesideTheInfluence) {
  ToLandChoice();
  const CLandMap& map = window_.landMap;
  EXPECT_EQ(map.mode, 1);
  EXPECT_EQ(map.highlightMode, 0);
  EXPECT_EQ(map.cursorLand, 5) << "the player's land";
  // Lands 4, 6 and 9 are the influence's; their foreign neighbours.
  EXPECT_EQ(Targets(), (std::set<int32_t>{3, 5, 7, 8, 10}));
  EXPECT_EQ(window_.inputChild, &window_.landMap);
  EXPECT_TRUE(window_.landInfoA.IsShown());
  EXPECT_EQ(window_.landInfoA.land, 5);
  EXPECT_STREQ(window_.help.text, GetSystemText(2642));
  EXPECT_TRUE(window_.help.IsShown());
  EXPECT_EQ(owners_.back(), 13);
  // A cursor move shows the land under the cursor.
  window_.landMap.cursorLand = 7;
  // Event 16 reports a cursor move. The test moves the cursor itself and raises the event by hand;
  // the handler only refreshes the land information and leaves the input with the map.
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 16);
  EXPECT_EQ(window_.landInfoA.land, 7);
  EXPECT_EQ(window_.inputChild, &window_.landMap);
}

// The map ignores cancel, so a land choice that cannot be made would hold
// the council for good.
TEST_F(ObjectionTest, AnotherPlanIsOfferedOnlyWhenALandCanBeChosen) {
  // The player's land byte names no land: the cursor starts on a land to
  // choose, not on nothing where no move or decide could take it.
  realm_world::OfficerAt(10)->live.extra = 40;
  ToLandChoice();
  EXPECT_EQ(window_.inputChild, &window_.landMap);
  // Which land the cursor falls back to is left open; it must only be one of the selectable lands,
  // and the information must show the same one.
  EXPECT_TRUE(IsLandSelectable(&window_.landMap.view, window_.landMap.cursorLand));
  EXPECT_EQ(window_.landInfoA.land, window_.landMap.cursorLand);
}

TEST_F(ObjectionTest, WithoutALandToChooseAnotherPlanKeepsTheNotice) {
  // With its three lands given to officer 40 of influence 1, the player's influence holds nothing,
  // so there is no border from which a target could be found.
  for (int32_t land : {4, 6, 9}) SetLandHolder(land, 40);
  ExpectAnotherPlanRefused();
}

TEST_F(ObjectionTest, APlayerOutsideEveryInfluenceIsOfferedNoLandChoice) {
  // The targets depend on the influence the player serves. Without one, the lands of influence 0
  // must not be used in its place.
  Serve(10, -1);
  ExpectAnotherPlanRefused();
}

TEST_F(ObjectionTest, TheMapNeverGivesUpOnCancel) {
  EXPECT_FALSE(window_.landMap.OnCancel());
  // The qualified call goes past the override to the base class, whose answer is the opposite;
  // this shows that the refusal comes from the objection window's own map.
  EXPECT_TRUE(static_cast<CLandMap&>(window_.landMap).CLandMap::OnCancel());
}

// Land 7 lies between 6 and 8: 21 holds land 6 and nobody holds 8. Land 10 lies between 9 and 11:
// 22 holds land 9 and nobody holds 11. The leader 20 and the third post 10 are on both lists,
// since their posts do not depend on the land.
TEST_F(ObjectionTest, TheCandidatesAreTheLeadersAndTheHoldersBesideTheChosenLand) {
  ToLandChoice();
  window_.landMap.cursorLand = 7;
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 1);
  EXPECT_EQ(window_.inputChild, &window_.candidates);
  EXPECT_TRUE(window_.candidates.IsShown());
  EXPECT_TRUE(IsClosed(window_.landInfoA));
  EXPECT_STREQ(window_.help.text, GetSystemText(2643));
  EXPECT_EQ(owners_.back(), 19);
  const std::vector<int32_t> against7 = Candidates();
  EXPECT_EQ(std::set<int32_t>(against7.begin(), against7.end()), (std::set<int32_t>{10, 20, 21}))
      << "the ruler, the strategist and the prefect of land 6; not the prefect of land 9 nor the plain officer";
  // Against land 10 the prefect of land 9 is beside it instead.
  CDominyObjectionCtrlWindow::OnCandidateEvent(&window_, 2);
  // The cancel just raised has returned the input to the map, so a second land can be chosen in
  // the same run; the list must be built anew and not keep officer 21.
  window_.landMap.cursorLand = 10;
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 1);
  const std::vector<int32_t> against10 = Candidates();
  EXPECT_EQ(std::set<int32_t>(against10.begin(), against10.end()), (std::set<int32_t>{10, 20, 22}));
}

TEST_F(ObjectionTest, TheCandidatesAreTheInfluencesPostsAndEveryHolderBesideTheLand) {
  // Prefect 21 holds land 11 as well; officer 24 carries the marshal's
  // position byte without holding the influence's second post.
  SetLandHolder(11, 21);
  Serve(24, 0);
  SetOfficerPosition(24, 2);
  SetOfficerLand(24, 5);
  ToLandChoice();
  window_.landMap.cursorLand = 10;
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 1);
  const std::vector<int32_t> against10 = Candidates();
  EXPECT_EQ(std::set<int32_t>(against10.begin(), against10.end()), (std::set<int32_t>{10, 20, 21, 22}))
      << "21 holds land 11 beside land 10 though the land he governs first is 6; 24 holds no post";
  // The posts of the influence's record count, whatever the officer's position byte.
  SetInfluenceSecond(GetInfluenceRecord(GetInfluenceTable(), 0), 23);
  // Officer 23 has position 5 and holds no land, so only the second post just given to him can
  // make him a candidate; 24 has position 2 and no post.
  EXPECT_TRUE(IsObjectionCommanderCandidate(23, 10));
  EXPECT_FALSE(IsObjectionCommanderCandidate(24, 10));
  // Land 8 lies between 7 and 9, so 41 does hold a neighbouring land, but for influence 1. Holding
  // counts only within the player's influence.
  EXPECT_FALSE(IsObjectionCommanderCandidate(41, 8)) << "the holder of land 7 serves another influence";
}

// Going back keeps the land chosen before, 7, and does not jump to the player's land 5 as on the
// first entry to the map.
TEST_F(ObjectionTest, CancellingTheCandidatesReturnsToTheMap) {
  ToLandChoice();
  window_.landMap.cursorLand = 7;
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 1);
  CDominyObjectionCtrlWindow::OnCandidateEvent(&window_, 2);
  EXPECT_EQ(window_.inputChild, &window_.landMap);
  EXPECT_TRUE(window_.landInfoA.IsShown());
  EXPECT_EQ(window_.landInfoA.land, 7);
  EXPECT_STREQ(window_.help.text, GetSystemText(2642));
  EXPECT_EQ(owners_.back(), 13);
}

TEST_F(ObjectionTest, AConfirmedCommanderLeadsToTheStratagemsAndTheOutcome) {
  ToLandChoice();
  window_.landMap.cursorLand = 7;
  CDominyObjectionCtrlWindow::OnMapEvent(&window_, 1);
  // The way to the list has already asked questions, so the count is compared with its value here
  // and not with a fixed number.
  const size_t asked = questions_.size();
  CDominyObjectionCtrlWindow::OnCandidateEvent(&window_, 1);
  ASSERT_EQ(questions_.size(), asked + 1);
  EXPECT_EQ(questions_.back().text, Row(1321));
  Answer(kAnswerSecond);
  EXPECT_EQ(window_.objectionConfirmed, 0) << "the second choice keeps the list";
  EXPECT_EQ(window_.inputChild, &window_.candidates);
  // Read before the confirming answer, because the list is closed by it and the outcome must be
  // compared with what was selected at that moment.
  const int32_t chosen = window_.candidates.GetCurrentItem();
  Answer(kAnswerFirst);
  EXPECT_EQ(window_.objectionConfirmed, 1);
  EXPECT_EQ(window_.directToStratagems, 0);
  EXPECT_EQ(window_.inputChild, &window_.stratagems);
  EXPECT_TRUE(IsClosed(window_.help)) << "the stratagems need no help line";
  EXPECT_TRUE(IsClosed(window_.landMap));
  EXPECT_TRUE(IsClosed(window_.candidates));
  CallWindowCallback(&window_.stratagems);
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(outcome_.objected, 1);
  EXPECT_EQ(outcome_.dropPlan, 0);
  EXPECT_EQ(outcome_.land, 7);
  EXPECT_EQ(outcome_.officer, chosen);
  // Guards the comparison above: with an empty list both sides could be -1 and still agree.
  EXPECT_NE(chosen, -1);
}

TEST_F(ObjectionTest, TheEventScenesTalkDecidesWhatIsSeenAndHeard) {
  struct Case {
    int32_t talk;
    bool through;
  };
  // Hidden and visible cases are mixed so that one window goes both ways; a flag that was set but
  // not cleared again would show. Only no talk and the ready value let the window through.
  const Case cases[] = {{kEventSceneNone, false}, {kEventSceneNoTalk, true}, {0, false}, {5, false},
                        {kObjectionTalkReady, true}, {7, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.talk);
    talk_ = k.talk;
    window_.OnUpdate();
    const uint8_t hidden = k.through ? 0 : 1;
    EXPECT_EQ(window_.notice.hidden, hidden);
    EXPECT_EQ(window_.landMap.hidden, hidden);
    EXPECT_EQ(window_.candidates.hidden, hidden);
    EXPECT_EQ(window_.landInfoA.hidden, hidden);
    EXPECT_EQ(window_.landInfoC.hidden, hidden);
    EXPECT_EQ(window_.help.hidden, hidden);
    // OnInput returns true while the scene is still talking, so the input is held back for as long
    // as the children are hidden.
    EXPECT_EQ(window_.OnInput(), !k.through);
  }
}

// As the residence installs it, the talk is the realm event player's
// current record: the window waits while that record plays and shows once
// it has ended or when the player holds no record; without any event
// player there is no scene to show it in.
TEST_F(ObjectionTest, TheRealmEventsCurrentRecordIsTheTalkTheWindowWaitsFor) {
  // Puts the residence's own talk query in place of the fixture's stub, so talk_ has no part in
  // this test.
  InstallMonthEndSteps();
  struct Case {
    const char* name;
    bool player;
    bool record;
    int32_t playState;
    bool through;
  };
  // Play states 2 and 5 are still running and 6 is ended. No player at all hides the window,
  // whereas a player without a record shows it, so the two null cases must not be treated alike.
  const Case cases[] = {{"no event player", false, false, 0, false},
                        {"no current record", true, false, 0, true},
                        {"a step runs", true, true, 2, false},
                        {"waiting for an answer", true, true, 5, false},
                        {"the event ended", true, true, 6, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DemoRequest request{};
    RealmEventRecord record{};
    record.playState = k.playState;
    request.current = k.record ? &record : nullptr;
    gDemoRequest = k.player ? &request : nullptr;
    window_.OnUpdate();
    const bool input = window_.OnInput();
    // The request and the record are locals of this loop pass. The global is cleared before the
    // checks so that it never points at them once they are gone.
    gDemoRequest = nullptr;
    EXPECT_EQ(window_.notice.hidden, k.through ? 0 : 1);
    EXPECT_EQ(window_.landMap.hidden, k.through ? 0 : 1);
    EXPECT_EQ(input, !k.through);
  }
}

TEST_F(ObjectionTest, OnlyTheDroppedPlanHidesTheStratagemWindowsWithTheScene) {
  talk_ = 0;
  window_.OnUpdate();
  EXPECT_EQ(window_.stratagems.cardRow.hidden, 0) << "the plain road leaves the stratagem windows alone";
  // Set directly instead of answering the questions, so that this flag is the only difference
  // between the two updates.
  window_.directToStratagems = 1;
  window_.OnUpdate();
  EXPECT_EQ(window_.stratagems.cardRow.hidden, 1);
  EXPECT_EQ(window_.stratagems.explanation.hidden, 1);
  EXPECT_EQ(window_.stratagems.information.hidden, 1);
}

TEST_F(ObjectionTest, ClosingClosesEveryOpenChild) {
  ToLandChoice();
  // Closing in the middle of the land choice must also take away the input child, or the closed
  // window would keep pointing at the map.
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.inputChild, nullptr);
  // The children have different types, so each address is cast to the common base to give the list
  // a single element type.
  for (const CDominyWindowBase* w : {static_cast<const CDominyWindowBase*>(&window_.notice),
                                     static_cast<const CDominyWindowBase*>(&window_.landMap),
                                     static_cast<const CDominyWindowBase*>(&window_.landInfoA),
                                     static_cast<const CDominyWindowBase*>(&window_.help)}) {
    EXPECT_TRUE(IsClosed(*w));
  }
}

}  // namespace objection_ctrl_window_test
