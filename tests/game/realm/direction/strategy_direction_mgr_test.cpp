// The strategy direction manager: a scene that cannot be read ends at
// once; a question's answer picks its branch and is the scene's result;
// talks speak for the request's officers and wait for the message window;
// the pad belongs to a shown message (decide completes a text still being
// written); the income line splits the resource change; the scene texts
// take only the placeholders they are given.

#include "game/realm/direction/strategy_direction_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/direction/direction_install.h"
#include "game/realm/direction/direction_lists.h"
#include "game/realm/direction/direction_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/event/realm/realm_event_services.h"
#include "game/realm/command_tally.h"
#include "game/realm/realm_services.h"
#include "game/ui/list_data_base.h"
#include "game/ui/message_window.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// The answers a test writes into the question window's result: 2 makes the scene's result 1, 3
// leaves it at 0.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
// A line of this kind cannot be read, so it ends the scene that reaches it.
constexpr uint8_t kEnd = 3;

struct Shown {
  int32_t person;
  uint8_t speaker;
};

struct Log {
  std::vector<Shown> talks;
  std::vector<int32_t> landKeys;
  std::vector<int32_t> placeholderCodes;
};
// The log and the tables are globals because the service functions set in SetUp are lambdas
// without captures and can reach nothing else.
Log g_log;
DirectionTables g_tables;

// Tells a panel on its way out from one that stands open. The tests use it beside IsShown, because
// the end of a line starts a closing transition on its panels.
bool Closing(const CDominyWindowBase& panel) {
  const int32_t kind = panel.showPart.kind;
  return kind >= kTransitionFirstClosing && kind <= kTransitionLastClosing;
}

// A realm world with a manager whose outside services are replaced: talks, land map set-up and
// placeholder formatting are logged instead of carried out. Tests write their scenes through Line,
// start them, and drive them with Play and Answer.
class DirectionMgrTest : public realm_world::RealmWorld {
 protected:
  // The manager is made last, once the pad block, the message window, the tables and the current
  // frame are in place. TearDown drops it first, before any of these goes.
  void SetUp() override {
    RealmWorld::SetUp();
    g_log = Log{};
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_NE(CreateMessageWindow(), nullptr);
    for (auto& scene : scenes_->lines) {
      // Speaker 255 names no placeholder set, so a line asks for no placeholders unless a test
      // gives it a set.
      for (DirectionSceneLine& line : scene) line = DirectionSceneLine{kEnd, 0, 0, -1, -1, 0, 255, 0};
    }
    g_tables = DirectionTables{scenes_.get(), placeholders_, 2};
    direction_->tables = []() -> const DirectionTables* { return &g_tables; };
    // Opens the message window but never closes it. A talk therefore holds its scene until the
    // test sets the window to closed, which lets a test look at the waiting state.
    direction_->showPersonMessage = [](int32_t person, CMessageWindow* window, const char*, int32_t, uint8_t speaker) {
      g_log.talks.push_back({person, speaker});
      window->msgState = kMsgOpen;
      return true;
    };
    direction_->setUpLandMap = [](CLandMap*, int32_t argument, const DirectionSceneRequest&, bool) {
      g_log.landKeys.push_back(argument);
    };
    // Logs the code and writes an empty value, so tests judge by which slots were asked for and
    // not by the text they would give.
    direction_->formatPlaceholder = [](int32_t code, const DirectionSceneRequest&, char* buffer, uint32_t) {
      g_log.placeholderCodes.push_back(code);
      buffer[0] = '\0';
      return 0;
    };
    // Focus questions go to the current frame, which the next statement makes screen_. The focus
    // checks in the scene tests depend on this pair.
    ui_->currentFocusSlot = [] { return GetCurrentFrameFocusSlot(); };
    GetGameSystem()->currentFrame.store(&screen_);
    manager_ = std::make_unique<CStrategyDirectionMgr>();
    manager_->SetUp();
  }
  // The manager goes first, while the frame and the message window still exist. The resource
  // display is reset because the income tests change it outside the fixture's own members.
  void TearDown() override {
    manager_.reset();
    GetGameSystem()->currentFrame.store(nullptr);
    ReleaseMessageWindow();
    DestroyPadStateBlock();
    ResetResourceDisplay();
    RealmWorld::TearDown();
  }

  DirectionSceneLine& Line(int32_t scene, int32_t line) { return scenes_->lines[scene][line]; }

  // Steps the scene until it waits for a message answer or has ended; the
  // lines it ran, in order.
  std::vector<int32_t> Play(int32_t limit = 40) {
    std::vector<int32_t> ran;
    // The limit ends the loop for a scene that waits on something Play does not supply. A talk is
    // such a case: only a message question breaks out early, so an open talk uses up the remaining
    // steps.
    for (int32_t i = 0; i < limit && manager_->busy != 0; ++i) {
      // The line number is taken before the step, because the step is what runs the line and moves
      // the state on.
      if (manager_->sceneState == kDirectionRunLine) ran.push_back(manager_->lineCounter);
      StepStrategyDirection(manager_.get());
      if (manager_->sceneState == kDirectionWaitMessage) break;
    }
    return ran;
  }
  // Plays the part of the message window. The callback receives only its object, so the result has
  // to be in the window before the call.
  void Answer(int32_t answer) {
    CFreeWin& question = screen_.CurrentMessageWindow();
    ASSERT_NE(question.callback, nullptr) << "a message waits for its answer";
    question.result = answer;
    question.callback(question.callbackObject);
  }

  ScopedServices<&GetDirectionServices, &InstallDirectionServices> direction_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::unique_ptr<DirectionSceneTable> scenes_ = std::make_unique<DirectionSceneTable>();
  // Set 0 has two filled slots, 4 and 9, around the empty values 255 and -1; set 1 has four filled
  // slots. Tests that log codes expect {4, 9} or {1, 2, 3, 4} accordingly.
  DirectionPlaceholderSet placeholders_[2] = {{{4, 255, 9, -1}}, {{1, 2, 3, 4}}};
  IdleFrame screen_;
  std::unique_ptr<CStrategyDirectionMgr> manager_;
};

// The frame's x0 is set to -1 as a mark: a hidden panel must leave it alone, a shown one must
// overwrite it with its place, 332 by 256. The stratagem stays -1, so the frame is laid out even
// with none chosen.
TEST_F(DirectionMgrTest, TheStratagemPanelDrawsAtItsPlaceOnlyWhileShown) {
  CStratagemInfoWin& panel = manager_->stratagemPanel;
  ASSERT_TRUE(Create2DDrawList());
  panel.stratagem = -1;
  panel.active = 0;
  panel.prims.frame.x0 = -1.0f;
  panel.Draw();
  EXPECT_EQ(panel.prims.frame.x0, -1.0f) << "hidden: nothing laid out";
  panel.active = 1;
  panel.Draw();
  EXPECT_EQ(panel.prims.frame.x0, 332.0f);
  EXPECT_EQ(panel.prims.frame.y0, 256.0f);
  DestroyDrawList();
}

TEST_F(DirectionMgrTest, ASceneThatCannotBeReadEndsAtOnceAndGivesTheFocusBack) {
  Line(30, 0).kind = 0;
  // Presentation 18 has neither text nor panel, so the line finishes by itself and Play needs no
  // answer.
  Line(30, 0).presentation = 18;
  Line(31, 0).kind = kEnd;
  // Scene 120 gets a readable kind, so it ends because of its number and not because its line is
  // missing.
  Line(120, 0).kind = 0;
  struct Case {
    const char* what;
    int32_t scene;
    bool tables;
    std::vector<int32_t> ran;
  } const cases[] = {
      {"a scene of one line", 30, true, {0}},
      {"a scene whose first line is missing", 31, true, {}},
      {"the scene that never plays", 120, true, {}},
      {"no scene table", 30, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tables) {
      direction_->tables = []() -> const DirectionTables* { return &g_tables; };
    } else {
      direction_->tables = []() -> const DirectionTables* { return nullptr; };
    }
    // A yes left by the scene before is not this scene's answer.
    manager_->result = 1;
    StartDirectionScene(manager_.get(), DirectionSceneRequest{}, c.scene);
    // Starting marks the scene as playing and takes the focus even when nothing can be read. The
    // end is only noticed by the steps that follow, so callers see a busy manager at least until
    // the first step.
    EXPECT_TRUE(IsDirectionScenePlaying());
    EXPECT_TRUE(IsCurFrameFocusWindow(manager_.get()));
    EXPECT_EQ(Play(), c.ran);
    EXPECT_FALSE(IsDirectionScenePlaying());
    EXPECT_EQ(manager_->sceneState, kDirectionIdle);
    EXPECT_FALSE(IsCurFrameFocusWindow(manager_.get()));
    EXPECT_EQ(GetDirectionSceneResult(), 0);
  }
  // Starting on no manager is accepted and does nothing a caller has to handle.
  StartDirectionScene(nullptr, DirectionSceneRequest{}, 30);
}

TEST_F(DirectionMgrTest, AQuestionAnsweredNoGoesOnTwoLinesLaterAndIsTheScenesResult) {
  // Presentation 1 is a question without a panel, and message 3 its text. The two lines after it
  // use presentation 18, so they pass without waiting.
  Line(40, 0) = DirectionSceneLine{1, 1, 0, -1, -1, 3, 255, 0};
  Line(40, 1) = DirectionSceneLine{0, 18, 0, -1, -1, 0, 255, 0};
  Line(40, 2) = DirectionSceneLine{0, 18, 0, -1, -1, 0, 255, 0};
  struct Case {
    int32_t answer;
    std::vector<int32_t> ran;
    int32_t result;
  } const cases[] = {
      {kAnswerYes, {0, 1, 2}, 1},
      {kAnswerNo, {0, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StartDirectionScene(manager_.get(), DirectionSceneRequest{}, 40);
    std::vector<int32_t> ran = Play();
    ASSERT_EQ(manager_->sceneState, kDirectionWaitMessage);
    Answer(c.answer);
    // The answer only marks the line as done. Choosing the following line is left to the next
    // steps, which is why Play is called again.
    EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
    // Appends the lines run after the answer to those before it, so the order of the whole scene
    // is compared at once.
    for (const int32_t line : Play()) ran.push_back(line);
    EXPECT_EQ(ran, c.ran);
    EXPECT_FALSE(IsDirectionScenePlaying());
    EXPECT_EQ(GetDirectionSceneResult(), c.result);
  }
}

// The battle's question shows its summary panel until it is answered.
TEST_F(DirectionMgrTest, TheBattleSummaryStandsWithItsQuestion) {
  // Presentation 12 is the question that brings the battle summary panel.
  Line(41, 0) = DirectionSceneLine{1, 12, 0, -1, -1, 3, 255, 0};
  StartDirectionScene(manager_.get(), DirectionSceneRequest{}, 41);
  (void)Play();
  ASSERT_EQ(manager_->sceneState, kDirectionWaitMessage);
  EXPECT_TRUE(manager_->battleSummary.IsShown());
  // Being shown is not enough here: the panel must also not have begun to close before the answer
  // arrives.
  EXPECT_FALSE(Closing(manager_->battleSummary));
  Answer(kAnswerYes);
  EXPECT_TRUE(Closing(manager_->battleSummary));
  (void)Play();
  EXPECT_FALSE(IsDirectionScenePlaying());
}

// Speech A takes the request's first officer and speech B the second, each turned into the
// character behind the officer: officer 10 speaks as person 40 and officer 11 as person 41. The
// second talk may not start until the message of the first is closed.
TEST_F(DirectionMgrTest, TalksSpeakForTheRequestsOfficersAndWaitForTheMessage) {
  SetRootOfficerCharacter(10, 40);
  SetRootOfficerCharacter(11, 41);
  // Speech A by the first officer, then speech B with the land map by the
  // second.
  Line(50, 0) = DirectionSceneLine{0, 2, 0, -1, -1, 5, 0, 0};
  // Presentation 7 joins speech B with the land map; 14 is the land key that must reach the map's
  // set-up.
  Line(50, 1) = DirectionSceneLine{0, 7, 14, -1, -1, 6, 3, 0};
  DirectionSceneRequest request{};
  ResetDirectionSceneRequest(&request);
  request.firstOfficer = 10;
  request.secondOfficer = 11;
  StartDirectionScene(manager_.get(), request, 50);
  CMessageWindow* window = GetMessageWindow();
  // Ten steps are far more than the first talk needs, so a single logged talk shows that the scene
  // waits and does not run on.
  for (int32_t i = 0; i < 10; ++i) StepStrategyDirection(manager_.get());
  ASSERT_EQ(g_log.talks.size(), 1u);
  EXPECT_EQ(g_log.talks[0].person, 40);
  EXPECT_EQ(g_log.talks[0].speaker, 1) << "speech A puts its speaker first";
  EXPECT_EQ(manager_->sceneState, kDirectionWaitTalk) << "the talk waits while its message is shown";
  window->msgState = kMsgClosed;
  for (int32_t i = 0; i < 4; ++i) StepStrategyDirection(manager_.get());
  ASSERT_EQ(g_log.talks.size(), 2u);
  EXPECT_EQ(g_log.talks[1].person, 41);
  EXPECT_EQ(g_log.talks[1].speaker, 0);
  EXPECT_EQ(g_log.landKeys, std::vector<int32_t>{14});
  EXPECT_TRUE(manager_->landMap.IsShown());
  window->msgState = kMsgClosed;
  Play();
  EXPECT_TRUE(Closing(manager_->landMap)) << "the line's panel closes with its talk";
  EXPECT_FALSE(IsDirectionScenePlaying());
}

// While the manager is busy and a message is up, OnInput reports the input as consumed, whether or
// not decide is pressed. Decide moves the message one stage: a text being written becomes fully
// shown, and a shown one starts to close. In the other cases the input is left to the children.
TEST_F(DirectionMgrTest, WhileAMessageIsShownThePadIsTheMessagesAndDecideCompletesAWritingText) {
  CMessageWindow* window = GetMessageWindow();
  PadStateBlock* pads = GetPadStateBlock();
  struct Case {
    const char* what;
    bool busy;
    int32_t msgState;
    int32_t textState;
    bool decide;
    bool consumed;
    int32_t textAfter;
    bool closes;
  } const cases[] = {
      {"a text being written is completed", true, kMsgOpen, kMsgTextRevealing, true, true, kMsgTextShown, false},
      {"a finished text is advanced", true, kMsgOpen, kMsgTextShown, true, true, kMsgTextShown, true},
      {"a text waiting for its sheet stays", true, kMsgOpen, kMsgTextWaitingSheet, true, true,
       kMsgTextWaitingSheet, false},
      {"without decide the input is still held", true, kMsgOpening, kMsgTextRevealing, false, true,
       kMsgTextRevealing, false},
      {"no message: the children's", true, kMsgClosed, kMsgTextShown, true, false, kMsgTextShown, false},
      {"not busy: the children's", false, kMsgOpen, kMsgTextRevealing, true, false, kMsgTextRevealing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets busy and the window's states directly, without a scene, so combinations that
    // a running scene would seldom reach are covered too.
    manager_->busy = c.busy ? 1 : 0;
    window->msgState = c.msgState;
    window->textState = c.textState;
    pads->pads[0].pressed = c.decide ? kDefaultButtonMaskA : 0;
    EXPECT_EQ(manager_->OnInput(), c.consumed);
    // Released before the checks so that the press does not carry over into later code that reads
    // the pad.
    pads->pads[0].pressed = 0;
    EXPECT_EQ(window->textState, c.textAfter);
    // Compared in both directions: a case that must not close the message fails if it does.
    EXPECT_EQ(window->msgState == kMsgClosing, c.closes);
  }
}

// Each change becomes a pair of figures, the gain and then the loss, with one of them 0. The panel
// receives the same numbers as separate income and expense rows.
TEST_F(DirectionMgrTest, TheIncomeLineSplitsEachResourceIntoGainAndLoss) {
  Line(60, 0) = DirectionSceneLine{0, 14, 0, -1, -1, 7, 255, 0};
  // INT_MIN has no positive counterpart in 32 bits, so the loss cannot be had by plain negation.
  // It must come out as the limit, 999999.
  ShowResourceChange(120, -30, INT_MIN);
  StartDirectionScene(manager_.get(), DirectionSceneRequest{}, 60);
  Play();
  ASSERT_EQ(manager_->sceneState, kDirectionWaitMessage);
  // Read in pairs: 120 gives (120, 0), -30 gives (0, 30) and INT_MIN gives (0, 999999). Index 3 is
  // therefore the second resource's loss, which the panel holds as expense[1].
  const int32_t figures[kDirectionIncomeFigures] = {120, 0, 0, 30, 0, 999999};
  for (int32_t i = 0; i < kDirectionIncomeFigures; ++i) EXPECT_EQ(manager_->incomeFigures[i], figures[i]) << i;
  EXPECT_EQ(manager_->incomePanel.income[0], 120);
  EXPECT_EQ(manager_->incomePanel.expense[1], 30);
  EXPECT_EQ(manager_->incomePanel.expense[2], 999999) << "a loss beyond the purse's range is shown at its limit";
  EXPECT_TRUE(manager_->incomePanel.IsShown());
  Answer(kAnswerYes);
  EXPECT_TRUE(Closing(manager_->incomePanel)) << "closed with its message";
  Play();
  EXPECT_FALSE(IsDirectionScenePlaying());
}

// Values are handed out in order to %s alone. In "%d%% of %s" the %d prints 0 and uses up no
// value, so the %s still gets "Lu". A %s past the count prints nothing, and a lone % at the end is
// dropped. With a size of 6 only five characters fit before the terminator: "Lu an".
TEST(DirectionTextTest, OnlyPercentSTakesAValue) {
  const char* values[] = {"Lu", "Bu"};
  struct Case {
    const char* format;
    int32_t count;
    uint32_t size;
    const char* text;
  } const cases[] = {
      {"%s and %s", 2, 64, "Lu and Bu"},
      {"%s, %s, %s", 2, 64, "Lu, Bu, "},
      {"%d%% of %s", 2, 64, "0% of Lu"},
      {"%s", 0, 64, ""},
      {"%s and %s", 2, 6, "Lu an"},
      {"trailing %", 0, 64, "trailing "},
      // A field width of the text's own lays the value out in it.
      {"%-4s|%4s", 2, 64, "Lu  |  Bu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char buffer[64];
    EXPECT_EQ(std::string(FillDirectionText(c.format, values, c.count, buffer, c.size)), c.text);
  }
  // Filled beforehand, so the empty result for a missing format proves that the buffer itself was
  // written.
  char buffer[4] = "xyz";
  EXPECT_EQ(std::string(FillDirectionText(nullptr, values, 2, buffer, sizeof(buffer))), "");
}

// A slot is formatted only if the message number, the set and the slot are all usable. Set 0 gives
// codes 4 and 9, set 7 lies beyond the two sets of the table, and messages 256 and -1 format
// nothing although set 0 is valid.
TEST_F(DirectionMgrTest, ASceneTextFormatsOnlyTheFilledSlotsOfItsSet) {
  struct Case {
    int32_t message;
    int32_t set;
    std::vector<int32_t> codes;
  } const cases[] = {
      {3, 0, {4, 9}},
      {3, 1, {1, 2, 3, 4}},
      {3, 255, {}},
      {3, 7, {}},
      {256, 0, {}},
      {-1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << "/" << c.set);
    // The log is shared by the cases and must be emptied for each, or its codes would add up.
    g_log.placeholderCodes.clear();
    DirectionLine line;
    line.message = c.message;
    line.speaker = c.set;
    char buffer[32] = "stale";
    // The text is empty in each case, so the logged codes are what tells the cases apart. The
    // earlier "stale" must be gone even where nothing was formatted.
    EXPECT_EQ(std::string(GetDirectionText(line, DirectionSceneRequest{}, buffer, sizeof(buffer))), "");
    EXPECT_EQ(g_log.placeholderCodes, c.codes);
  }
}

// A description reads its line whole from the table, also a line that
// never plays (kind above 2, scene 120); places outside the table read
// nothing.
TEST_F(DirectionMgrTest, AnEventDescriptionFormatsTheSetOfItsTableLine) {
  // The description call takes the line first and the scene second, the reverse of Line: entry 2
  // of group 7 is Line(7, 2). This line's kind would stop a playing scene, but its set 1 is still
  // used.
  Line(7, 2) = DirectionSceneLine{kEnd, 0, 0, -1, -1, 3, 1, 0};
  Line(kDirectionNoScene, 0) = DirectionSceneLine{0, 0, 0, -1, -1, 3, 0, 0};
  // The last place in the table, with message 300: the place is valid, yet the message number is
  // too high, so no code of set 1 is formatted.
  Line(255, 7) = DirectionSceneLine{0, 0, 0, -1, -1, 300, 1, 0};
  struct Case {
    int32_t entry;
    int32_t group;
    std::vector<int32_t> codes;
  } const cases[] = {
      {2, 7, {1, 2, 3, 4}}, {0, kDirectionNoScene, {4, 9}}, {7, 255, {}}, {8, 7, {}},
      {-1, 7, {}},          {2, 256, {}},                    {2, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << "/" << c.group);
    g_log.placeholderCodes.clear();
    char buffer[32] = "stale";
    EXPECT_EQ(std::string(FormatEventDescription(c.entry, c.group, buffer, sizeof(buffer), DirectionSceneRequest{})), "");
    EXPECT_EQ(g_log.placeholderCodes, c.codes);
  }
  // Without tables the result is still an empty text rather than a null pointer. The same holds
  // for a missing buffer of size 0, so callers can print the result unchecked.
  direction_->tables = []() -> const DirectionTables* { return nullptr; };
  char buffer[8] = "stale";
  EXPECT_EQ(std::string(FormatEventDescription(2, 7, buffer, sizeof(buffer), DirectionSceneRequest{})), "");
  EXPECT_EQ(std::string(FormatEventDescription(2, 7, nullptr, 0, DirectionSceneRequest{})), "");
}

// Making a manager replaces the current one, and destroying the current one leaves none: the older
// manager is not put back although it still lives. The queries then answer as for an idle manager,
// with no scene playing and a result of 0.
TEST_F(DirectionMgrTest, TheLastManagerMadeIsTheCurrentOneUntilItGoes) {
  EXPECT_EQ(GetStrategyDirectionMgr(), manager_.get());
  auto second = std::make_unique<CStrategyDirectionMgr>();
  EXPECT_EQ(GetStrategyDirectionMgr(), second.get());
  second.reset();
  EXPECT_EQ(GetStrategyDirectionMgr(), nullptr);
  EXPECT_FALSE(IsDirectionScenePlaying());
  EXPECT_EQ(GetDirectionSceneResult(), 0);
}

}  // namespace

namespace {

// Goes through the installed realm and event services and not through the manager, to prove that
// the functions they hold reach the manager that is current when they are called.
TEST_F(DirectionMgrTest, TheBattleResultsOfficerScenesPlayOnTheCurrentManager) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  // Fills both the realm services and the event services, so it has to come after the scoped
  // copies above and before the first call through them.
  InstallStrategyDirection();
  const RealmServices& services = GetRealmServices();
  EXPECT_FALSE(services.officerSceneBusy());
  Line(121, 0) = DirectionSceneLine{0, 2, 0, -1, -1, 0, 0, 0};
  SetRootOfficerCharacter(30, 60);
  services.presentOfficerScene(121, 30);
  EXPECT_TRUE(services.officerSceneBusy());
  EXPECT_EQ(manager_->sceneId, 121);
  // The presented officer becomes the request's first officer and the second stays -1.
  // Presentation 2 speaks for the first, so officer 30 talks as person 60.
  EXPECT_EQ(manager_->request.firstOfficer, 30);
  EXPECT_EQ(manager_->request.secondOfficer, -1);
  // A few steps suffice to reach the talk. The talk never closes here, so a longer run would only
  // wait.
  Play(4);
  ASSERT_EQ(g_log.talks.size(), 1u);
  EXPECT_EQ(g_log.talks[0].person, 60) << "the captive speaks";
  // An event scene's talk is a direction talk of its character.
  EXPECT_TRUE(GetRealmEventServices().prepareTalkMessage(61, 20100, 1));
  ASSERT_EQ(g_log.talks.size(), 2u);
  EXPECT_EQ(g_log.talks[1].person, 61);
  // A person of -1 is refused, and the caller learns it from the return value.
  EXPECT_FALSE(GetRealmEventServices().prepareTalkMessage(-1, 20100, 1)) << "no speaker, nothing shown";
  // The event resolution's scenes start on the current manager too.
  Play();
  DirectionSceneRequest request{};
  ResetDirectionSceneRequest(&request);
  request.weapon = 17;
  // No line of scene 44 was set, so it can only end; it still counts as playing because no step
  // has followed the start.
  services.startDirectionScene(request, 44);
  EXPECT_TRUE(IsDirectionScenePlaying());
  EXPECT_EQ(manager_->sceneId, 44);
  EXPECT_EQ(manager_->request.weapon, 17);
  // The scene rules' amounts go to the income panel.
  services.showDirectionResources(5, -6, 7);
  // Filled by the call below in the order the amounts were given, signs included: the split into
  // gain and loss is not done at this point.
  int32_t shown[3] = {};
  GetResourceChange(shown);
  EXPECT_EQ(shown[0], 5);
  EXPECT_EQ(shown[1], -6);
  EXPECT_EQ(shown[2], 7);
}

}  // namespace

namespace {

// The battle result screen's own manager: made on the program heap, the
// current one while it lives, so the result's scenes play on it.
TEST_F(DirectionMgrTest, TheResultScreensManagerIsMadeCurrentAndReleased) {
  // Leaves room for two managers and another mebibyte, so the one made below fits with space to
  // spare.
  ScopedProgramHeap heap(static_cast<uint32_t>(sizeof(CStrategyDirectionMgr)) * 2u + (1u << 20));
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  InstallStrategyDirection();
  const RealmServices& services = GetRealmServices();
  CCtrlWindow* made = services.createDirectionManager();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetStrategyDirectionMgr(), made);
  // Creation makes the manager current but leaves its set-up to the caller, which has to do it
  // before a scene is started.
  made->SetUp();
  Line(121, 0) = DirectionSceneLine{0, 2, 0, -1, -1, 0, 0, 0};
  services.presentOfficerScene(121, 30);
  EXPECT_EQ(static_cast<CStrategyDirectionMgr*>(made)->sceneId, 121);
  // The fixture's manager was never given a scene, so it still has the scene number it was made
  // with, -1.
  EXPECT_EQ(manager_->sceneId, -1) << "the older manager plays nothing";
  services.releaseDirectionManager(made);
  // Releasing does not bring back the fixture's manager: after this no manager is current until
  // another is made.
  EXPECT_EQ(GetStrategyDirectionMgr(), nullptr);
  services.releaseDirectionManager(nullptr);
}

// The list takes officers that are both noted and in play. Officers 5, 6 and 7 serve, but 6 is
// never noted; 8 is noted but out of play; so 5 and 7 remain. The list gets the input only once
// its caption is fully shown, and then cannot be cancelled.
TEST_F(DirectionMgrTest, TheFriendshipListShowsTheNotedOfficersAndOnlyDecideEndsItsLine) {
  ClearCommandTally();
  for (const int32_t officer : {5, 6, 7}) realm_world::Serve(officer, 2);
  // The third argument puts officer 8 out of play, so the noted level alone must not bring it into
  // the list.
  realm_world::Serve(8, 2, 0);
  NoteOfficerLevel(5, 3);
  NoteOfficerLevel(7, 4);
  NoteOfficerLevel(8, 4);
  Line(70, 0) = DirectionSceneLine{0, 13, 0, -1, -1, 2, 255, 0};
  StartDirectionScene(manager_.get(), DirectionSceneRequest{}, 70);
  for (int32_t i = 0; i < 3; ++i) StepStrategyDirection(manager_.get());
  ASSERT_EQ(manager_->sceneState, kDirectionFriendshipList);
  const CUiListBase* data = manager_->friendshipList.Data();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->count, 2) << "the noted officers in play, not the one out of play";
  EXPECT_TRUE(manager_->friendshipList.IsShown());
  EXPECT_FALSE(manager_->friendshipList.OnCancel()) << "the list cannot be cancelled";
  StepStrategyDirection(manager_.get());
  EXPECT_EQ(manager_->inputChild, nullptr) << "not before its caption stands";
  // Sets the caption to shown by hand instead of stepping through its opening. The next step then
  // hands the input to the list.
  manager_->narration.state = kUiShown;
  StepStrategyDirection(manager_.get());
  EXPECT_EQ(manager_->inputChild, &manager_->friendshipList);
  // Events other than a decide must leave the line waiting; they are tried before the 1 below
  // because that ends the line for good.
  for (const int32_t event : {2, 13, 18}) {
    CStrategyDirectionMgr::OnListClosed(manager_.get(), event);
    EXPECT_EQ(manager_->sceneState, kDirectionFriendshipList) << event;
  }
  CStrategyDirectionMgr::OnListClosed(manager_.get(), 1);
  EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
  EXPECT_TRUE(Closing(manager_->friendshipList));
  EXPECT_EQ(manager_->inputChild, nullptr);
  Play();
  EXPECT_FALSE(IsDirectionScenePlaying());
  // The tally lives outside the fixture, so the noted levels are cleared for the tests that
  // follow.
  ClearCommandTally();
}

// Both result lists report to the manager through the listener its set-up
// gave them: a decide (1) or a refused decide (0) ends the list's line and
// closes the line's lists; every other code leaves the line waiting.
TEST_F(DirectionMgrTest, BothResultListsEndTheirLineOnDecideOrARefusedDecideOnly) {
  // Pairs each list with the state that waits for it and with its panel number, so both run
  // through the same checks.
  struct Case {
    CDominyWindowBase* list;
    int32_t waiting;
    int32_t panel;
  };
  for (const Case& c : {Case{&manager_->friendshipList, kDirectionFriendshipList, kPanelFriendshipList},
                        Case{&manager_->meritList, kDirectionMeritList, kPanelMeritList}}) {
    ASSERT_EQ(c.list->eventTarget, manager_.get());
    ASSERT_NE(c.list->eventHandler, nullptr);
    for (const int32_t code : {0, 1, 2, 3, 12, 13, 16}) {
      SCOPED_TRACE(testing::Message() << c.waiting << " " << code);
      manager_->sceneState = c.waiting;
      // Only the tested list is marked in the line, yet both are expected to close when it ends.
      // Both are activated before each code, because a list still closing from the code before
      // would make the check pass wrongly.
      manager_->line.panels[c.panel] = 1;
      manager_->friendshipList.Activate(0);
      manager_->meritList.Activate(0);
      // Calls the listener exactly as the list would, with the target stored in it, so a wrong
      // target or handler from the set-up shows up here.
      c.list->eventHandler(c.list->eventTarget, code);
      const bool ends = code == 0 || code == 1;
      EXPECT_EQ(manager_->sceneState, ends ? kDirectionLineDone : c.waiting);
      EXPECT_EQ(Closing(manager_->friendshipList), ends);
      EXPECT_EQ(Closing(manager_->meritList), ends);
      manager_->line.panels[c.panel] = 0;
    }
  }
}

// A line takes its officer's noted merit when it is updated and keeps both the number and its
// digits for drawing. An officer id outside the range, such as 2103, must leave the merit at 0 and
// still allow a draw.
TEST(DirectionListLineTest, TheLinesTakeTheNotedValues) {
  ClearCommandTally();
  NoteOfficerMerit(12, 340);
  CUiLineDominyBushouGainMerit merit;
  merit.item = static_cast<BUSHOU_ID>(12);
  merit.Update();
  EXPECT_EQ(merit.meritGained, 340);
  EXPECT_STREQ(merit.meritDigits, "340");
  CUiLineDominyBushouGainMerit none;
  none.item = static_cast<BUSHOU_ID>(2103);
  none.Update();
  none.Draw();
  EXPECT_EQ(none.meritGained, 0) << "an id outside the officers is left alone";
  ClearCommandTally();
}

}  // namespace

namespace {

// The naming of officer 1700 after the still picture's line: the notice,
// the keyboard as the manager's input, the typed name confirmed, the
// keyboard given back.
std::string g_typed;

// ------------------------------------------------------- the officer check

class OfficerCheckTest : public DirectionMgrTest {
 protected:
  // Prepares a side with two members and empties its other slots first, so the check cannot pick
  // up members from an earlier set-up.
  void SetUp() override {
    DirectionMgrTest::SetUp();
    BattleSetup* setup = GetBattleSetup();
    ASSERT_NE(setup, nullptr);
    ResetBattleSetup(setup);
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      GetBattleSlot(setup, 0, slot)->officer = -1;
      GetBattleSlot(setup, 0, slot)->kind = -1;
    }
    // Side 0 as a member list wrote it: officer 12 commands, 13 follows.
    BattleSlot* first = GetBattleSlot(setup, 0, 0);
    // The member's first value is read back as its troops: 300 here and 200 for the second give
    // the total strength of 500 that the check shows.
    first->officer = 12;
    first->firstValue = 300;
    first->kind = 1;
    first->flags = kMemberRoleGeneral;
    BattleSlot* second = GetBattleSlot(setup, 0, 1);
    second->officer = 13;
    second->firstValue = 200;
    second->kind = 0;
    // With no request waiting, a decide on the check commits at once. Setting this to 1 sends it
    // through the online menu first.
    GetBattleRequest()->pendingFlag = 0;
    // The scene's only line is the check.
    Line(71, 0) = DirectionSceneLine{0, 16, 0, -1, -1, 0, 255, 0};
  }
  // The request is shared state outside the fixture, so the flag a test may have set is cleared
  // before the rest is torn down.
  void TearDown() override {
    GetBattleRequest()->pendingFlag = 0;
    DirectionMgrTest::TearDown();
  }
  // Started and stepped up to the open check.
  void OpenCheck() {
    // Three steps bring the line from its start to the open check, and the state is asserted so
    // that a test does not go on with a check that never opened.
    StartDirectionScene(manager_.get(), DirectionSceneRequest{}, 71);
    for (int32_t i = 0; i < 3; ++i) StepStrategyDirection(manager_.get());
    ASSERT_EQ(manager_->sceneState, kDirectionOfficerCheck);
  }
  CStrategyDirectionBattleBushouCheck& Check() { return manager_->officerCheck; }
  // The check window's listener, as its pad dispatch calls it.
  void CheckAnswers(int32_t code) { Check().checkWindow.eventHandler(Check().checkWindow.eventTarget, code); }
  static int32_t SideKind(int32_t slot) { return GetBattleSlot(GetBattleSetup(), 0, slot)->kind; }
};

// The input passes through two levels: the manager gives it to the check, and the check to its
// window. Confirming copies the player marks to the battle set-up, closes the window, takes the
// input back and ends the line.
TEST_F(OfficerCheckTest, TheCheckShowsThePreparedMembersAndOnlyAConfirmationEndsItsLine) {
  OpenCheck();
  EXPECT_EQ(manager_->inputChild, &Check());
  EXPECT_EQ(Check().inputChild, &Check().checkWindow);
  EXPECT_TRUE(Check().checkWindow.IsShown());
  const BattleMemberRecord& members = Check().checkWindow.members;
  EXPECT_EQ(members.slots[0].officer, 12);
  EXPECT_EQ(members.slots[0].troops, 300);
  EXPECT_EQ(members.slots[0].role, kMemberRoleGeneral);
  EXPECT_EQ(members.slots[1].officer, 13);
  EXPECT_EQ(members.slots[2].officer, -1);
  EXPECT_EQ(Check().checkWindow.totalStrength, 500);

  // Nothing but a decide leaves the line: a direction has no step before.
  for (const int32_t code : {0, 2, 13, 14}) {
    CheckAnswers(code);
    EXPECT_EQ(manager_->sceneState, kDirectionOfficerCheck) << code;
  }
  // The check hands on who controls side 0's first eight slots.
  Check().checkWindow.members.slots[1].playerMark = 2;
  // Marks a slot beyond the first eight on purpose. The mark must not reach the battle set-up,
  // where slot 9 keeps the -1 it was given.
  Check().checkWindow.members.slots[9].playerMark = 2;
  CheckAnswers(1);
  EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
  EXPECT_EQ(manager_->inputChild, nullptr);
  EXPECT_TRUE(Closing(Check().checkWindow));
  EXPECT_EQ(SideKind(0), 1);
  EXPECT_EQ(SideKind(1), 2);
  EXPECT_EQ(SideKind(9), -1) << "slots past the eighth keep their byte";
  // The members are also kept as committed, so they can be read after the window has closed.
  EXPECT_EQ(Check().committed.slots[1].officer, 13);
  Play();
  EXPECT_FALSE(IsDirectionScenePlaying());
}

// With this byte set, opening the check does not rebuild the members from the battle set-up.
// Officer 40, placed by hand, therefore stays, where the prepared side would have shown officer
// 12.
TEST_F(OfficerCheckTest, AMarkedSetUpKeepsTheMembersTheCheckWasGiven) {
  GetBattleSetup()->params.threeBytes[1] = 1;
  InitBattleMemberRecord(&Check().checkWindow.members);
  Check().checkWindow.members.slots[0].officer = 40;
  OpenCheck();
  EXPECT_EQ(Check().checkWindow.members.slots[0].officer, 40);
  EXPECT_EQ(Check().checkWindow.members.slots[1].officer, -1);
}

// With a request waiting, a decide opens the menu and leaves the battle set-up untouched: slot 1
// keeps kind 0. The input then moves from check to menu to online window and can go back the same
// way. Only the online window's accept commits, and the line is held until then.
TEST_F(OfficerCheckTest, AWaitingRequestGoesThroughTheOnlineMenuBeforeItCommits) {
  GetBattleRequest()->pendingFlag = 1;
  OpenCheck();
  CheckAnswers(1);
  EXPECT_EQ(manager_->sceneState, kDirectionOfficerCheck) << "nothing committed yet";
  EXPECT_TRUE(Check().onlineMenu.IsShown());
  EXPECT_EQ(Check().inputChild, &Check().onlineMenu);
  EXPECT_EQ(SideKind(1), 0);

  // Cancel (and the menu's back) reopen the check with the focus.
  Check().onlineMenu.eventHandler(Check().onlineMenu.eventTarget, 2);
  EXPECT_EQ(Check().inputChild, &Check().checkWindow);
  EXPECT_TRUE(Closing(Check().onlineMenu));
  CheckAnswers(1);
  Check().menuBack.Call();
  EXPECT_EQ(Check().inputChild, &Check().checkWindow);

  // Item 1 starts the online window with its message (state 5), item 0
  // with the waiting alone (state 3).
  struct Case {
    int32_t downs;
    int32_t state;
  } const cases[] = {{0, ONLINE_WINDOW_SHOW_WAITING}, {1, ONLINE_WINDOW_SHOW_MESSAGE}};
  for (const Case& c : cases) {
    // Each round ends back at the check, so the menu has to be opened again by a decide before the
    // next item can be tried.
    CheckAnswers(1);
    for (int32_t i = 0; i < c.downs; ++i) Check().onlineMenu.OnDown(true);
    // Put back to idle, so the state checked below can only come from this round's choice.
    Check().onlineWindow.state = ONLINE_WINDOW_IDLE;
    Check().onlineMenu.eventHandler(Check().onlineMenu.eventTarget, 1);
    EXPECT_EQ(Check().onlineWindow.state, c.state) << c.downs;
    EXPECT_EQ(Check().inputChild, &Check().onlineWindow) << c.downs;
    // The online window back to the menu, then back to the check.
    Check().onlineWindow.cancelListener.Call();
    EXPECT_EQ(Check().inputChild, &Check().onlineMenu) << c.downs;
    CallWindowCallback(&Check().onlineWindow);
    EXPECT_EQ(Check().inputChild, &Check().checkWindow) << c.downs;
  }
  EXPECT_EQ(manager_->sceneState, kDirectionOfficerCheck);

  // The online window's end commits and ends the line.
  Check().checkWindow.members.slots[1].playerMark = 2;
  Check().onlineWindow.acceptListener.Call();
  EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
  EXPECT_EQ(SideKind(1), 2);
}

// Preparing without a check must return without touching anything.
TEST(DirectionOfficerCheck, NothingIsPreparedForNoCheck) { PrepareBattleOfficerCheck(nullptr); }

// Replaces the keyboard's text by g_typed, so a test can type by setting that string and then
// calling the keyboard's callback.
class Officer1700NamingTest : public DirectionMgrTest {
 protected:
  void SetUp() override {
    DirectionMgrTest::SetUp();
    g_typed.clear();
    ui_->keyboard.getText = [](const CKeyboardWin*, int32_t size, char* buffer) {
      // Keeps one byte of the given size for the terminator, so the copy never runs past the
      // caller's buffer.
      const int32_t length = std::min(static_cast<int32_t>(g_typed.size()), size - 1);
      std::memcpy(buffer, g_typed.data(), static_cast<size_t>(length));
      buffer[length] = '\0';
      return length;
    };
  }
};

// The same answered message ends a normal line but, when the line shows the still picture, moves
// on to the name entry. In that case the keyboard becomes the input child and gets a callback with
// the manager as its object. The plain line comes first, to show that none of this is set without
// the picture.
TEST_F(Officer1700NamingTest, OnlyTheStillPicturesLineGoesOnToTheNaming) {
  for (const bool still : {false, true}) {
    SCOPED_TRACE(still);
    manager_->line = DirectionLine{};
    manager_->line.panels[kPanelStill] = still ? 1 : 0;
    manager_->sceneState = kDirectionWaitMessage;
    // Both are cleared for each round, so the input child and the message owner seen afterwards
    // come from this answer.
    manager_->ClearInputChild();
    screen_.messageOwnerId = -1;
    CStrategyDirectionMgr::OnDirectionMessageAnswer(manager_.get());
    if (!still) {
      EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
      EXPECT_EQ(manager_->inputChild, nullptr);
      EXPECT_EQ(manager_->keyboard.keyboard.callback, nullptr);
      EXPECT_EQ(screen_.messageOwnerId, -1);
      continue;
    }
    EXPECT_EQ(manager_->sceneState, kDirectionNameEntry);
    EXPECT_EQ(manager_->inputChild, &manager_->keyboard);
    EXPECT_EQ(manager_->keyboard.keyboard.callback, &CStrategyDirectionMgr::OnDirectionNameEntered);
    EXPECT_EQ(manager_->keyboard.keyboard.userData, manager_.get());
    EXPECT_EQ(screen_.messageOwnerId, 324) << "the naming runs under message owner 324";
  }
  AnnounceOfficer1700(nullptr);
}

// The keyboard's callback stores the name and asks for confirmation, but the state stays at name
// entry. Only the confirmation's own callback ends the line, takes the input from the keyboard and
// removes its callback.
TEST_F(Officer1700NamingTest, TheTypedNameIsConfirmedAndTheConfirmationEndsTheLine) {
  manager_->line.panels[kPanelStill] = 1;
  AnnounceOfficer1700(manager_.get());
  ASSERT_EQ(manager_->sceneState, kDirectionNameEntry);
  g_typed = "\xa4\x70\xa9\xfa";
  manager_->keyboard.keyboard.callback(manager_->keyboard.keyboard.userData);
  EXPECT_STREQ(manager_->officer1700Name, "\xa4\x70\xa9\xfa");
  EXPECT_EQ(manager_->sceneState, kDirectionNameEntry) << "the line waits for the confirmation";
  CFreeWin& confirmation = screen_.CurrentMessageWindow();
  // The confirmation has to carry both this function and the manager, as the function learns which
  // naming to finish only from its argument.
  ASSERT_EQ(confirmation.callback, &FinishOfficer1700Naming);
  ASSERT_EQ(confirmation.callbackObject, manager_.get());
  confirmation.callback(confirmation.callbackObject);
  EXPECT_EQ(manager_->sceneState, kDirectionLineDone);
  EXPECT_EQ(manager_->inputChild, nullptr);
  EXPECT_EQ(manager_->keyboard.keyboard.callback, nullptr);
  // Both steps of the naming accept a missing manager.
  FinishOfficer1700Naming(nullptr);
  NameOfficer1700(nullptr);
}

// An empty or missing name falls back to the default, and a missing default to the empty text. The
// copy stops before a two-byte character that would not fit whole: with size 6 there is room for
// five bytes, so "ab" and one such character take four and the next is left out.
TEST_F(Officer1700NamingTest, AnEmptyNameTakesTheDefaultAndALongOneKeepsWholeCharacters) {
  struct Case {
    const char* name;
    const char* typed;
    const char* defaultName;
    uint32_t size;
    const char* expected;
  };
  const Case cases[] = {
      {"a typed name", "\xa4\x70", "\xb5\x4c", 13, "\xa4\x70"},
      {"an empty name", "", "\xb5\x4c", 13, "\xb5\x4c"},
      {"no typed text", nullptr, "\xb5\x4c", 13, "\xb5\x4c"},
      {"no default either", "", nullptr, 13, ""},
      {"cut at the buffer", "abcdefghijklmnop", nullptr, 13, "abcdefghijkl"},
      {"a character that does not fit whole", "ab\xa4\x70\xa4\x70", nullptr, 6, "ab\xa4\x70"},
      {"a lone lead byte at the end", "a\xa4", nullptr, 13, "a\xa4"},
      // Bytes above 0x7f outside 0xa1..0xfa stand alone in the game's
      // texts: pairing them would cut the character after them in half.
      {"a lone high byte before a character that does not fit", "abcdefghij\xfb\xa4\x40", nullptr, 13,
       "abcdefghij\xfb"},
      {"a lone low high byte before a character that does not fit", "abcdefghij\x85\xa4\x40", nullptr, 13,
       "abcdefghij\x85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    // Filled with x, so a result without its own terminator would run on into these bytes and fail
    // the comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_STREQ(PickOfficer1700Name(c.typed, c.defaultName, buffer, c.size), c.expected);
  }
  // Without a buffer the answer is an empty text, even though a name was typed.
  EXPECT_STREQ(PickOfficer1700Name("a", "b", nullptr, 13), "");

  // Without the edit data texts the default name is the empty text.
  manager_->line.panels[kPanelStill] = 1;
  AnnounceOfficer1700(manager_.get());
  g_typed.clear();
  // The old content would still be visible if the naming left the field alone, so the empty text
  // below proves that it was written.
  std::memset(manager_->officer1700Name, 'x', sizeof(manager_->officer1700Name));
  NameOfficer1700(manager_.get());
  EXPECT_STREQ(manager_->officer1700Name, "");
}

}  // namespace

namespace {

// The naming's texts over numbered text tables (system row n reads
// "S" + n): the notice by officer 1700's gender, then the confirmation.
class Officer1700TextsTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    Start();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_NE(CreateMessageWindow(), nullptr);
    manager_ = std::make_unique<CStrategyDirectionMgr>();
    manager_->SetUp();
    // Marks the still picture's line, as the manager would have it when the naming begins.
    manager_->line.panels[kPanelStill] = 1;
  }
  void TearDown() override {
    manager_.reset();
    ReleaseMessageWindow();
    DestroyPadStateBlock();
    ResidencePanelWorld::TearDown();
  }
  // The text of the message on screen, or an empty text if none is set, so a missing message fails
  // as a mismatch and not as a null read.
  std::string Shown() const {
    const CFreeWin& message = screen_.CurrentMessageWindow();
    return message.text != nullptr ? message.text : "";
  }

  std::unique_ptr<CStrategyDirectionMgr> manager_;
};

// Gender 0 and the unset value -1 give row 1349, gender 1 gives row 1350. The confirmation is the
// same row for each of them.
TEST_F(Officer1700TextsTest, TheNoticeFollowsOfficer1700sGenderAndTheConfirmationIsRow1371) {
  struct Case {
    int8_t gender;
    const char* notice;
  };
  const Case cases[] = {{0, "S1349"}, {1, "S1350"}, {-1, "S1349"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.gender});
    OfficerRecord* officer = GetRealmOfficer(1700);
    ASSERT_NE(officer, nullptr);
    // The notice reads the gender from this byte when it is announced, so it has to be written
    // before the call.
    officer->master.byteD = c.gender;
    AnnounceOfficer1700(manager_.get());
    EXPECT_EQ(Shown(), c.notice);
    NameOfficer1700(manager_.get());
    EXPECT_EQ(Shown(), "S1371");
    // Ends the naming, so the next case starts without a keyboard or confirmation left over.
    FinishOfficer1700Naming(manager_.get());
  }
}

// The two result lists head one column each, at its own place; the second
// entry of each index is left out.
TEST(DirectionListIndexes, EachResultListHeadsItsOneColumn) {
  CUiIndexDominyBushouChangeFriendship friendship;
  friendship.SetUp();
  CUiIndexDominyBushouGainMerit merit;
  merit.SetUp();
  struct Case {
    const CUiIndexBase* index;
    float x;
    int32_t row;
  };
  // Each index is checked by its column's own place and heading row, so swapping the two set-ups
  // would fail.
  for (const Case& c : {Case{&friendship, 280.0f, 795}, Case{&merit, 308.0f, 717}}) {
    SCOPED_TRACE(c.row);
    // Checked before the entry is used; a second heading, if one were made, would be caught here.
    ASSERT_EQ(c.index->entryCount, 1);
    EXPECT_FLOAT_EQ(c.index->entries[0].x, c.x);
    EXPECT_FLOAT_EQ(c.index->entries[0].y, 6.0f);
    EXPECT_FLOAT_EQ(c.index->entries[0].width, 72.0f);
    EXPECT_EQ(c.index->entries[0].text, GetSystemText(c.row));
  }
}

}  // namespace
