// The strategy control window and its command menu over a small command
// table: which categories and commands are listed, refused commands and
// their notices, decide and cancel through both menus, the turn-end
// question, the handed-over command when no command framework is
// installed, the right-hand panel and the quick-save button.

#include "game/realm/strategy_ctrl/strategy_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/weapon_index.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/pad_press.h"

namespace strategy_ctrl_test {

using Screen = IdleFrame;

// The command table: id, category, display order key, costs, requirement
// ids, first step kind; availability and failing requirements below.
struct Row {
  int32_t id;
  int32_t category;
  // Sort key within the category, lowest first. It may be negative, and equal keys fall back to
  // the order of the ids.
  int32_t order;
  // One cost for each of the purse's three counters, in the same order.
  int32_t costs[3];
  // A slot of -1 asks for nothing. Command 20 has its requirement in the middle slot, so an empty
  // first slot must not end the check.
  int32_t requirements[3];
  // With -1 the command is built as soon as it is decided; any other value sends it through the
  // selection steps first.
  int32_t step;
};
// Category 0 covers order, cost and requirement, category 2 an unavailable command, and category 4
// a command with steps. Category 7 starts command 56 without a list, and category 8 asks the
// turn-end question.
const Row kRows[] = {
    {3, 0, 5, {0, 0, 0}, {-1, -1, -1}, -1},   {5, 0, 1, {100, 0, 0}, {-1, -1, -1}, -1},
    {11, 0, 5, {0, 0, 30}, {-1, -1, -1}, -1}, {20, 0, -2, {0, 0, 0}, {-1, 4, -1}, -1},
    {7, 2, 0, {0, 0, 0}, {-1, -1, -1}, -1},   {9, 4, 0, {0, 0, 0}, {-1, -1, -1}, 2},
    {56, 7, 0, {0, 0, 0}, {-1, -1, -1}, 1},   {99, 8, 0, {0, 0, 0}, {-1, -1, -1}, -1},
};
// Command 7 is not available (so category 2 is not listed); requirement 4
// fails.
bool Available(int32_t k) { return k != 7; }
constexpr int32_t kFailingRequirement = 4;

// Gives nullptr for an id outside the table. The hooks below turn that into -1 or false, which is
// how the tests get a command without a definition.
const Row* FindRow(int32_t k) {
  for (const Row& row : kRows) {
    if (row.id == k) return &row;
  }
  return nullptr;
}

// What the hooks and the listener saw. It is global because the hooks are lambdas without captures
// and cannot reach the fixture.
struct Log {
  std::vector<int32_t> created;
  int32_t turnEnds = 0;
  int32_t listenerCalls = 0;
  std::vector<int32_t> selections;
  std::vector<int32_t> sounds;
};
Log g_log;
// The factory hooks return this one object for whatever they are asked to build, so the log, not
// the pointer, tells which command it was.
CDominyCmdBase g_command(4);

class StrategyCtrlTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    g_log = Log{};
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    InitGameModeState();
    ui_->playSystemSe = [](int32_t id, float) { g_log.sounds.push_back(id); };
    ui_->currentFocusSlot = [] { return GetCurrentFrameFocusSlot(); };
    ui_->commandStrategyType = [](int32_t k) {
      const Row* row = FindRow(k);
      return row != nullptr ? row->category : -1;
    };
    // An id without a row is unavailable here, while the rules' own hook further down refuses just
    // command 7.
    ui_->isCommandAvailable = [](int32_t k) { return FindRow(k) != nullptr && Available(k); };
    // Clears the whole record before filling it, so fields the table does not name keep their
    // defaults. For an unknown id it returns false and leaves `out` untouched.
    rules_.getCommand = [](int32_t k, StrategyCommandInfo* out) {
      const Row* row = FindRow(k);
      if (row == nullptr) return false;
      *out = StrategyCommandInfo{};
      out->category = row->category;
      out->displayOrder = row->order;
      for (int32_t i = 0; i < 3; ++i) {
        out->costs[i] = row->costs[i];
        out->requirements[i] = row->requirements[i];
      }
      out->stepKinds[0] = row->step;
      return true;
    };
    rules_.isCommandAvailable = &Available;
    rules_.checkRequirement = [](int32_t id) { return id != kFailingRequirement; };
    // Installed by address: a hook that a test changes in `rules_` later takes effect without a
    // second install.
    InstallStrategyCommandRules(&rules_);
    GetGameSystem()->currentFrame.store(&screen_);
    // The player: officer 10 of influence 3 at position 5, the influence's
    // purse 150 / 0 / 40.
    Serve(10, 3);
    SetPlayerOfficer(10);
    SetOfficerPosition(10, 5);
    *GetPlayerPurse() = CounterBlock{150, 0, 40};
    // Comes after the rules, the frame and the player with the purse, so the window is set up over
    // a complete world.
    window_.SetUp();
    window_.acceptListener = WindowHandler{nullptr, [](void*) { ++g_log.listenerCalls; }};
  }
  void TearDown() override {
    // The window is taken down first, while the frame and the rules still stand. Both of those are
    // members of the fixture, so the global pointers to them are cleared before it is destroyed.
    window_.TearDown();
    GetGameSystem()->currentFrame.store(nullptr);
    InstallStrategyCommandRules(nullptr);
    // Some tests leave pause requests in the mode state; initialising it again keeps them from the
    // next test.
    InitGameModeState();
    DestroyScreenGuide();
    DestroyPadStateBlock();
    RealmWorld::TearDown();
  }

  // Rules with the command framework: commands are built and recorded.
  void InstallFactory() {
    rules_.createCommand = [](int32_t k) {
      g_log.created.push_back(k);
      return &g_command;
    };
    rules_.createTurnEndCommand = [] {
      ++g_log.turnEnds;
      return &g_command;
    };
    // Records the id and drops both callbacks. No selection ever ends by itself here, so a test
    // plays its end by calling the window's static handlers.
    rules_.startSelection = [](int32_t k, void*, void (*)(void*), void (*)(void*)) { g_log.selections.push_back(k); };
  }
  // Opened, with the category menu's opening over.
  void OpenWindow() {
    window_.Open(1, 0, 0);
    // Without these ticks the first decide would just end the opening and choose nothing.
    for (int32_t i = 0; i < kCommandMenuOpenTicks; ++i) window_.Update();
  }
  // One input step of the window with `bits` newly pressed on pad 0.
  void Press(uint32_t bits) {
    RunWithPad0Pressed(window_, bits);
  }
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }
  // The category menu's cursor on `category`; false when it is not listed.
  bool PointAt(int32_t category) {
    // The cursor is an index into the visible list, not a category. With 0, 4, 7 and 8 listed,
    // asking for 7 sets it to 2. For a category that is not listed the cursor stays as it was.
    CStrategyTypeMenu& menu = window_.categoryMenu;
    for (int32_t i = 0; i < menu.m_visibleCount; ++i) {
      if (menu.m_visible[i] == category) {
        menu.m_cursor[0] = i;
        return true;
      }
    }
    return false;
  }
  std::vector<int32_t> Listed() const {
    const CStrategyCommandMenu& menu = window_.commandMenu;
    // Entries from listedCount on are not part of the list and are left out.
    return std::vector<int32_t>(menu.listed, menu.listed + menu.listedCount);
  }
  // Chooses `category` on the opened window and decides it.
  void ChooseCategory(int32_t category) {
    // A failed assertion leaves just this helper; the calling test runs on.
    ASSERT_TRUE(PointAt(category));
    // The command menu takes over the highlighted category in Update, so this must come between
    // moving the cursor and the decide.
    window_.Update();
    Press(Decide());
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  StrategyCommandRules rules_;
  Screen screen_;
  // Declared last and so destroyed first, before the frame, the rules and the services it works
  // with.
  CStrategyCtrlWindow window_;
};

TEST_F(StrategyCtrlTest, CategoriesAndTheirCommandsAreListedByAvailabilityAndOrder) {
  OpenWindow();
  const CStrategyTypeMenu& menu = window_.categoryMenu;
  EXPECT_EQ(std::vector<int32_t>(menu.m_visible, menu.m_visible + menu.m_visibleCount),
            (std::vector<int32_t>{0, 4, 7, 8}))
      << "category 2 has only an unavailable command";
  struct Case {
    int32_t category;
    std::vector<int32_t> listed;
  } const cases[] = {
      // Keys -2, 1, 5, 5: the two fives keep their id order.
      {0, {20, 5, 3, 11}},
      {4, {9}},
      {2, {}},
      {3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    // Categories 2 and 3 cannot be pointed at, so the cursor is put on no entry by hand; the
    // command menu must then preview category -1 with an empty list.
    if (!PointAt(c.category)) window_.categoryMenu.m_cursor[0] = -1;
    // The command menu previews whatever the category menu highlights.
    window_.Update();
    // Asking PointAt again just sets the same cursor once more. Without an Update in between, the
    // command menu is not affected.
    EXPECT_EQ(window_.commandMenu.category, PointAt(c.category) ? c.category : -1);
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(window_.commandMenu.cursor, 0);
  }
}

TEST_F(StrategyCtrlTest, RefusedCommandsAreThoseThePlayerCannotAffordOrWhoseRequirementFails) {
  struct Case {
    int32_t k;
    CounterBlock purse;
    bool affordable;
    // The text does not depend on the purse: 2359 is expected for affordable commands too. A
    // failing requirement gives 2388 plus its id, here 2392, and a command without a definition
    // gives -1.
    int32_t text;
  } const cases[] = {
      {3, {0, 0, 0}, true, 2359},
      {5, {100, 0, 0}, true, 2359},  // exactly the cost
      {5, {99, 0, 0}, false, 2359},
      {11, {0, 0, 29}, false, 2359},
      {11, {0, 0, 30}, true, 2359},
      {20, {999, 999, 999}, false, 2388 + kFailingRequirement},
      {42, {999, 999, 999}, false, -1},  // no definition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    *GetPlayerPurse() = c.purse;
    // A cost equal to the counter can still be paid: 100 of 100 and 30 of 30 pass, 99 and 29 fail.
    // Command 20 costs nothing and is refused for its requirement whatever the purse holds.
    EXPECT_EQ(CanAffordCommand(c.k), c.affordable);
    EXPECT_EQ(CommandRefusalText(c.k), c.text);
  }
  // Without a purse only the commands without a cost can be afforded.
  Serve(11, -1);
  // Officer 11 serves influence -1, which leaves the player without a purse.
  SetPlayerOfficer(11);
  SetOfficerPosition(11, 5);
  ASSERT_EQ(GetPlayerPurse(), nullptr);
  EXPECT_TRUE(CanAffordCommand(3));
  EXPECT_FALSE(CanAffordCommand(5));
}

TEST_F(StrategyCtrlTest, ACommandKindIsUsableWhenOneOfItsCommandsIsUnlockedForThePlayersPosition) {
  // Command id, kind key, position mask; command 5 is locked.
  struct Definition {
    int32_t id;
    int32_t key;
    // Bit n allows position n: 0x003 means positions 0 and 1, 0x020 position 5, 0x200 position 9.
    uint32_t mask;
  };
  static constexpr Definition kDefinitions[] = {
      {3, 2, 0x003}, {5, 2, 0x020}, {11, 4, 0x200}, {20, 4, 0x020}, {30, 6, 0xFFFF},
  };
  rules_.getCommand = [](int32_t k, StrategyCommandInfo* out) {
    for (const Definition& d : kDefinitions) {
      if (d.id != k) continue;
      *out = StrategyCommandInfo{};
      out->kindKey = d.key;
      out->positionMask = d.mask;
      return true;
    }
    return false;
  };
  rules_.isCommandUnlocked = [](int32_t k) { return k != 5; };
  // Kind 4 passes at 5 through command 20 and at 9 through command 11; at 1 neither mask has the
  // bit. The mask of command 30 does contain bit 10, so its refusal there comes from the range of
  // positions and not from the mask.
  struct Case {
    int32_t key;
    int32_t position;
    bool usable;
  } const cases[] = {
      {2, 0, true},    {2, 1, true},   {2, 5, false},  // command 5 allows 5 but is locked
      {4, 5, true},    {4, 9, true},   {4, 1, false},  {7, 0, false},  // no command of kind 7
      {6, 9, true},    {6, 10, false}, {6, -2, false},  // only positions 0..9 are asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " at " << c.position);
    SetOfficerPosition(10, c.position);
    EXPECT_EQ(HasUsableCommandOfKind(c.key), c.usable);
  }
  // Without the unlock set (no realm command state) nothing is usable.
  SetOfficerPosition(10, 0);
  // No command is unlocked now, so position 0 fails although the mask of command 3 allows it.
  rules_.isCommandUnlocked = [](int32_t) { return false; };
  EXPECT_FALSE(HasUsableCommandOfKind(2));
  // Without a player officer nothing is usable.
  rules_.isCommandUnlocked = [](int32_t) { return true; };
  // Shows that kind 2 is usable again, so the refusal below can come from the missing officer
  // alone.
  ASSERT_TRUE(HasUsableCommandOfKind(2));
  GetRealmPlayerRecord()->playerOfficer = -1;
  ASSERT_LT(GetPlayerOfficerIndex(), 0);
  EXPECT_FALSE(HasUsableCommandOfKind(2));
}

TEST_F(StrategyCtrlTest, OpeningTakesTheSidesCommandsAgain) {
  // Every definition row is ungated here, so the side unlocks them all.
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  // A mark set by hand. If closing took the commands again, bit 6 would be set as well.
  SetCommandBit(index, 5);
  window_.Open(0, 0, 0);
  EXPECT_TRUE(IsCommandBitSet(index, 5)) << "closing leaves the sets";
  EXPECT_FALSE(IsCommandBitSet(index, 6));
  window_.Open(1, 0, 0);
  for (const int32_t k : {0, 6, 99}) EXPECT_TRUE(IsCommandBitSet(index, k)) << k;
  DestroyWeaponIndex();
  // With the index gone, opening must neither need one nor create one.
  window_.Open(1, 0, 0);
  EXPECT_EQ(GetWeaponIndex(), nullptr) << "no index is made for it";
}

TEST_F(StrategyCtrlTest, ADecideOnTheOpeningCategoryMenuOnlyEndsTheOpening) {
  InstallFactory();
  // Opened directly and not through OpenWindow, which would run the opening to its end.
  window_.Open(1, 0, 0);
  ASSERT_TRUE(PointAt(0));
  // Taken by the opening: the category menu keeps the input and no category is chosen.
  Press(Decide());
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_EQ(window_.commandBusy, 0);
  Press(Decide());
  EXPECT_EQ(window_.inputChild, &window_.commandMenu) << "the opening is over after the first decide";
  EXPECT_EQ(window_.commandBusy, 1);
}

TEST_F(StrategyCtrlTest, DecideAndCancelGoThroughBothMenus) {
  InstallFactory();
  OpenWindow();
  ChooseCategory(0);
  ASSERT_EQ(window_.inputChild, &window_.commandMenu);
  EXPECT_FALSE(window_.categoryMenu.IsShown());
  EXPECT_TRUE(window_.commandMenu.IsShown());
  EXPECT_EQ(window_.commandMenu.highlight, 1);
  EXPECT_EQ(screen_.messageOwnerId, kStrategyHelpCommand);
  // Command 20 (first row) fails its requirement: refused, the notice
  // shown, nothing built.
  g_log.sounds.clear();
  // The list is 20, 5, 3, 11 with the cursor on its first entry, so this decides command 20.
  Press(Decide());
  EXPECT_EQ(g_log.sounds, std::vector<int32_t>{7});
  EXPECT_TRUE(g_log.created.empty());
  EXPECT_EQ(g_log.listenerCalls, 0);
  // Command 5 (second row) can be afforded: built, the owner told.
  Press(kPadDown);
  ASSERT_EQ(window_.commandMenu.GetCurrentCommand(), 5);
  g_log.sounds.clear();
  // Command 5 costs 100 of the first counter, which holds 150.
  Press(Decide());
  EXPECT_EQ(g_log.sounds, std::vector<int32_t>{3});
  EXPECT_EQ(g_log.created, std::vector<int32_t>{5});
  EXPECT_EQ(g_log.listenerCalls, 1);
  EXPECT_FALSE(window_.commandMenu.IsShown()) << "the side windows go while the command runs";
  // Back to the command menu (a dropped command), then cancel: the
  // category menu comes back on the category it had.
  CStrategyCtrlWindow::ReturnToCommandMenu(&window_);
  // The handler is called directly, as the factory's command never runs. The input child must be
  // the command menu again before a cancel can reach it.
  EXPECT_EQ(window_.inputChild, &window_.commandMenu);
  Press(Cancel());
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_EQ(window_.commandBusy, 0);
  EXPECT_EQ(window_.categoryMenu.GetCurrentItem(), 0);
  EXPECT_EQ(window_.commandMenu.highlight, 0);
  // Cancel on the category menu does nothing.
  Press(Cancel());
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_TRUE(window_.categoryMenu.IsShown());
}

TEST_F(StrategyCtrlTest, ACommandWithStepsStartsTheSelectionAndItsEndBuildsTheCommand) {
  InstallFactory();
  OpenWindow();
  ChooseCategory(4);
  // The step kind of command 9 is 2, not -1, so the decide starts a selection and builds nothing
  // yet.
  Press(Decide());
  EXPECT_EQ(g_log.selections, std::vector<int32_t>{9});
  EXPECT_TRUE(g_log.created.empty());
  EXPECT_EQ(g_log.listenerCalls, 0) << "the residence takes a selected command from the pool";
  // Plays the end of the selection, which the recording hook never reports. The window still knows
  // that command 9 was chosen and builds it now.
  CStrategyCtrlWindow::OnCommandDecided(&window_);
  EXPECT_EQ(g_log.created, std::vector<int32_t>{9});
  EXPECT_EQ(window_.inputChild, nullptr);
  // The direct category starts command 56's steps without a list.
  CStrategyCtrlWindow::OnDirectCommandCancelled(&window_);
  ASSERT_EQ(window_.inputChild, &window_.categoryMenu);
  // No second decide is needed: category 7 has no list, and choosing it starts the steps of
  // command 56 at once.
  ChooseCategory(7);
  EXPECT_EQ(g_log.selections, (std::vector<int32_t>{9, 56}));
  EXPECT_FALSE(window_.commandMenu.IsShown());
  CStrategyCtrlWindow::OnDirectCommandCancelled(&window_);
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_EQ(window_.commandBusy, 0);
}

TEST_F(StrategyCtrlTest, ASelectionWhoseCommandThePoolCannotTakeGoesBackToWhereItStarted) {
  InstallFactory();
  OpenWindow();
  ChooseCategory(4);
  Press(Decide());
  ASSERT_EQ(g_log.selections, std::vector<int32_t>{9});
  // Swapped in after the selection has started, so the failure shows up at its end. The return
  // type is written out because a bare nullptr would make the lambda return std::nullptr_t.
  rules_.createCommand = [](int32_t k) -> CDominyCmdBase* {
    g_log.created.push_back(k);
    return nullptr;
  };
  CStrategyCtrlWindow::OnCommandDecided(&window_);
  EXPECT_EQ(g_log.created, std::vector<int32_t>{9});
  EXPECT_EQ(window_.inputChild, &window_.commandMenu) << "the player can choose again";
  EXPECT_TRUE(window_.commandMenu.IsShown());
  // The direct command goes back to the category menu, as when its steps
  // are abandoned.
  Press(Cancel());
  ChooseCategory(7);
  ASSERT_EQ(g_log.selections, (std::vector<int32_t>{9, 56}));
  // The hook still returns null. Command 56 was started from the category menu, so the input goes
  // back there and not to the command menu.
  CStrategyCtrlWindow::OnCommandDecided(&window_);
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_EQ(window_.commandBusy, 0);
}

TEST_F(StrategyCtrlTest, WithoutTheCommandFrameworkTheDecidedIdIsHandedToTheOwner) {
  struct Case {
    int32_t category;
    // How many downs lead from the first listed command to the one to decide; -1 means that
    // choosing the category is already the decision.
    int32_t downs;
    int32_t handed;
  } const cases[] = {
      {0, 1, 5},   // no selection steps
      {4, 0, 9},   // selection steps
      {7, -1, 56},  // the direct command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    g_log.listenerCalls = 0;
    // The window is shared by the three passes, so the id from the pass before is cleared or it
    // could satisfy the check.
    window_.handedCommandId = -1;
    // InstallFactory is not called in this test, so no hook is set for building a command or
    // starting a selection. Even command 9, which has steps, is therefore handed over at once.
    OpenWindow();
    ChooseCategory(c.category);
    for (int32_t i = 0; i < c.downs; ++i) Press(kPadDown);
    if (c.downs >= 0) Press(Decide());
    EXPECT_EQ(window_.handedCommandId, c.handed);
    EXPECT_EQ(g_log.listenerCalls, 1);
  }
}

TEST_F(StrategyCtrlTest, TheTurnEndIsAskedAndOnlyTheFirstAnswerEndsIt) {
  for (const bool factory : {true, false}) {
    SCOPED_TRACE(factory);
    // The second pass has to clear the hook itself, because the one installed in the first pass is
    // still in `rules_`.
    if (factory) InstallFactory();
    else rules_.createTurnEndCommand = nullptr;
    g_log = Log{};
    window_.handedTurnEnd = 0;
    OpenWindow();
    ChooseCategory(8);
    CFreeWin& question = screen_.CurrentMessageWindow();
    ASSERT_NE(question.callback, nullptr) << "the question is asked";
    EXPECT_FALSE(window_.commandMenu.IsShown());
    // The answer is played by hand: the result is stored in the message window and its callback
    // called. A result of 3 returns to the command menu, and 2 ends the turn.
    question.result = 3;
    question.callback(question.callbackObject);
    EXPECT_EQ(g_log.listenerCalls, 0);
    EXPECT_TRUE(window_.commandMenu.IsShown());
    question.result = 2;
    question.callback(question.callbackObject);
    EXPECT_EQ(g_log.listenerCalls, 1);
    // Either the command is built or the flag is raised for the owner, never both. The listener is
    // told in both passes.
    EXPECT_EQ(g_log.turnEnds, factory ? 1 : 0);
    EXPECT_EQ(window_.handedTurnEnd, factory ? 0 : 1);
    EXPECT_EQ(window_.inputChild, nullptr);
  }
}

TEST_F(StrategyCtrlTest, ATurnEndCommandThePoolCannotTakeIsHandedToTheOwner) {
  InstallFactory();
  // Counts the request and then fails it, unlike the test above, where the hook itself is missing.
  rules_.createTurnEndCommand = []() -> CDominyCmdBase* {
    ++g_log.turnEnds;
    return nullptr;
  };
  OpenWindow();
  ChooseCategory(8);
  CFreeWin& question = screen_.CurrentMessageWindow();
  ASSERT_NE(question.callback, nullptr);
  question.result = 2;
  question.callback(question.callbackObject);
  EXPECT_EQ(g_log.turnEnds, 1) << "the pool was asked";
  EXPECT_EQ(g_log.listenerCalls, 1);
  EXPECT_EQ(window_.handedTurnEnd, 1) << "the owner still ends the turn";
}

TEST_F(StrategyCtrlTest, TheRightHandPanelCyclesAndSkipsTheGoalsWithoutAPosition) {
  struct Case {
    int32_t position;
    // The mode after each press. From the map, mode 0, position 5 goes through 1 and 2 back to 0,
    // while position 7 skips the goals, mode 1, and alternates between 2 and 0.
    std::vector<int32_t> modes;
  } const cases[] = {
      {5, {1, 2, 0, 1}},
      {0, {1, 2, 0, 1}},
      {7, {2, 0, 2, 0}},
      {9, {2, 0, 2, 0}},
      // No player officer: treated as a plain officer.
      {-1, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    if (c.position >= 0) {
      SetPlayerOfficer(10);
      SetOfficerPosition(10, c.position);
    } else {
      GetRealmPlayerRecord()->playerOfficer = -1;
    }
    // Opening starts on the map again: the first case ends on mode 1, yet the next one expects 1
    // from its first press.
    OpenWindow();
    std::vector<int32_t> modes;
    for (size_t i = 0; i < c.modes.size(); ++i) {
      Press(1u << 20);
      // The map closes with an animation of 8 ticks.
      for (int32_t tick = 0; tick < kTransitionCloseTicks; ++tick) window_.Update();
      modes.push_back(window_.displayMode);
      EXPECT_EQ(window_.landMap.IsShown(), window_.displayMode == kStrategyShowMap);
      EXPECT_EQ(window_.targetSummary.IsShown(), window_.displayMode == kStrategyShowGoals)
          << "the political targets are the goals panel";
      // The goals come with one of two companions: the plan for positions 0 and 1, the invader
      // notice otherwise. The case without a player officer takes the notice.
      const bool plan = c.position == 0 || c.position == 1;
      EXPECT_EQ(window_.planSummary.IsShown(), window_.displayMode == kStrategyShowGoals && plan)
          << "the strategic plan joins them for an emperor or a ruler";
      EXPECT_EQ(window_.invaderNotice.IsShown(), window_.displayMode == kStrategyShowGoals && !plan)
          << "the others are shown their influence's planned invasion instead";
    }
    EXPECT_EQ(modes, c.modes);
    window_.Open(0, 0, 0);
    for (int32_t tick = 0; tick < kTransitionCloseTicks; ++tick) window_.Update();
    EXPECT_FALSE(window_.targetSummary.IsShown()) << "closing the window closes the goals panel";
    EXPECT_FALSE(window_.planSummary.IsShown());
    EXPECT_FALSE(window_.invaderNotice.IsShown());
  }
}

TEST_F(StrategyCtrlTest, TheGoalsPanelClosesWhateverTheNewPositionOfThePlayer) {
  // Each pair changes the position between opening and closing. With 5 then 0 the invader notice
  // was opened, but the new position would pick the plan; closing must still take down the panel
  // that is up.
  struct Case {
    int32_t opened;
    int32_t closed;
  } const cases[] = {{5, 0}, {0, 5}, {3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    SetOfficerPosition(10, c.opened);
    OpenWindow();
    Press(1u << 20);
    ASSERT_EQ(window_.displayMode, kStrategyShowGoals);
    // A command promotes or dismisses the player while the panel is open.
    SetOfficerPosition(10, c.closed);
    window_.Open(0, 0, 0);
    for (int32_t tick = 0; tick < kTransitionCloseTicks; ++tick) window_.Update();
    EXPECT_FALSE(window_.targetSummary.IsShown());
    EXPECT_FALSE(window_.planSummary.IsShown());
    EXPECT_FALSE(window_.invaderNotice.IsShown());
  }
}

TEST_F(StrategyCtrlTest, TheStatusButtonOpensTheStatusControlBetweenEventScenes) {
  OpenWindow();
  Press(1u << 3);
  EXPECT_FALSE(window_.statusCtrl.infoMenu.IsShown()) << "no demo request record: the button is refused";
  // The same press is refused while this hook is missing and accepted once it reports idle.
  ui_->demoRequestIdle = [] { return true; };
  Press(1u << 3);
  EXPECT_TRUE(window_.statusCtrl.infoMenu.IsShown());
  // Masked and compared with the full set, so each of the pause flags must have been requested,
  // not just one.
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & kStrategyPauseFlags, kStrategyPauseFlags);
}

TEST_F(StrategyCtrlTest, HoldingThePowerButtonShowsThePowerViewOnTheMapOnly) {
  OpenWindow();
  PadStateBlock* pads = GetPadStateBlock();
  g_log.sounds.clear();
  pads->pads[0].pressed = kStrategyPowerViewBit;
  pads->pads[0].held = kStrategyPowerViewBit;
  window_.Input();
  // The button stays held but is no longer newly pressed, so the second step keeps the power view
  // without a second sound.
  pads->pads[0].pressed = 0;
  window_.Input();
  EXPECT_EQ(g_log.sounds, std::vector<int32_t>{3}) << "one sound per fresh press";
  EXPECT_EQ(window_.landMap.mode, 2);
  EXPECT_EQ(window_.landMap.view.showLandIcons, 0);
  EXPECT_EQ(window_.landMap.view.showArrows, 0);
  // Releasing the button must bring back the map mode and the icons, plate and arrows.
  pads->pads[0].held = 0;
  window_.Input();
  EXPECT_EQ(window_.landMap.mode, 0);
  EXPECT_EQ(window_.landMap.view.showLandIcons, 1);
  EXPECT_EQ(window_.landMap.view.showPlate, 1);
  EXPECT_EQ(window_.landMap.view.showArrows, 1);
}

TEST_F(StrategyCtrlTest, TheMapShowsTheArmiesUnderWayAsArrows) {
  // Removes the leader of every influence, so the single arrow counted below can come from
  // influence 6 alone.
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) GetRealmInfluence(n)->leader = -1;
  InfluenceRecord* record = GetRealmInfluence(6);
  record->leader = 700;
  InfluenceState* army = GetInfluenceState(record);
  SetInfluenceCount(army, 0, 0);
  SetInfluenceCount(army, 1, 1);
  // Land byte 0 is where the arrow starts and land byte 1 where it ends: from 2 to 5.
  SetInfluenceLandByte(army, 0, 2);
  SetInfluenceLandByte(army, 1, 5);
  OpenWindow();
  ASSERT_EQ(window_.displayMode, kStrategyShowMap);
  const LandMapSelection& view = window_.landMap.view;
  EXPECT_EQ(view.selectableLands, kLandMapAllLands);
  ASSERT_EQ(view.arrowCount, 1);
  EXPECT_EQ(view.arrows[0].from, 2);
  EXPECT_EQ(view.arrows[0].to, 5);
}

TEST_F(StrategyCtrlTest, ReleasingTheQuickSaveButtonPausesTheGameForTheSave) {
  OpenWindow();
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].held = kStrategyQuickSaveBit;
  // A down pressed in the same step would move the category cursor if the held button let input
  // through.
  pads->pads[0].pressed = kPadDown;
  const int32_t cursor = window_.categoryMenu.m_cursor[0];
  EXPECT_TRUE(window_.Input()) << "a held button takes all input";
  EXPECT_EQ(window_.categoryMenu.m_cursor[0], cursor);
  EXPECT_EQ(window_.quickSaveRequest, 0);
  // The request comes from the change from held to not held, so this second step is needed;
  // holding the button alone asks for nothing.
  pads->pads[0].held = 0;
  pads->pads[0].pressed = 0;
  EXPECT_TRUE(window_.Input());
  EXPECT_EQ(window_.quickSaveRequest, 1);
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & kStrategyPauseFlags, kStrategyPauseFlags);
  // The release alone, without the button seen held, starts nothing.
  window_.quickSaveRequest = 0;
  // The step before was already without the button, so there is no release to react to and the
  // input is not taken.
  EXPECT_FALSE(window_.Input());
  EXPECT_EQ(window_.quickSaveRequest, 0);
}

TEST_F(StrategyCtrlTest, TheInformationStripIsHiddenWhileACommandIsPreparedOrTheStatusControlIsOpen) {
  InstallFactory();
  CDominyWindowBase strip;
  window_.information = &strip;
  // Left hidden by an earlier turn's command: opening shows it again and
  // hands it to the status control's windows that hide it themselves.
  strip.hidden = 1;
  OpenWindow();
  EXPECT_EQ(strip.hidden, 0);
  EXPECT_EQ(window_.statusCtrl.playerInfo.infoStrip, &strip);
  EXPECT_EQ(window_.statusCtrl.systemInfo.infoStrip, &strip);

  // Event 11 of the category menu opens the status control. The handlers are called directly, so
  // no button has to be pressed.
  CStrategyCtrlWindow::OnCategoryMenuEvent(&window_, 11);
  EXPECT_EQ(strip.hidden, 1) << "the status control takes the screen";
  CStrategyCtrlWindow::OnStatusCtrlClosed(&window_);
  EXPECT_EQ(strip.hidden, 0) << "back with the category menu, with the map shown";
  // The category menu has come back with its opening, which must be over before the next decide
  // can choose.
  for (int32_t i = 0; i < kCommandMenuOpenTicks; ++i) window_.Update();

  // A decided command hides it; the command menu and the category menu
  // bring it back.
  ChooseCategory(0);
  EXPECT_EQ(strip.hidden, 0) << "choosing a category is not a command";
  Press(kPadDown);
  Press(Decide());
  ASSERT_EQ(g_log.created, std::vector<int32_t>{5});
  EXPECT_EQ(strip.hidden, 1);
  CStrategyCtrlWindow::ReturnToCommandMenu(&window_);
  EXPECT_EQ(strip.hidden, 0);
  // The cursor is still on command 5 after the return, so the same command is decided again
  // without a move.
  Press(Decide());
  EXPECT_EQ(strip.hidden, 1);
  CStrategyCtrlWindow::ReturnToCommandMenu(&window_);
  // Hidden by hand because the return has just shown it. The cancel must bring the strip back by
  // itself.
  strip.hidden = 1;
  Press(Cancel());
  EXPECT_EQ(window_.inputChild, &window_.categoryMenu);
  EXPECT_EQ(strip.hidden, 0);

  // The direct command: hidden while its steps run, back when abandoned.
  ChooseCategory(7);
  EXPECT_EQ(strip.hidden, 1);
  CStrategyCtrlWindow::OnDirectCommandCancelled(&window_);
  EXPECT_EQ(strip.hidden, 0);

  // Without a strip nothing is touched.
  window_.information = nullptr;
  // With no strip set both handlers must cope with the null pointer, and the strip used before
  // keeps its last state.
  CStrategyCtrlWindow::OnCategoryMenuEvent(&window_, 11);
  CStrategyCtrlWindow::OnStatusCtrlClosed(&window_);
  EXPECT_EQ(strip.hidden, 0);
}

}  // namespace strategy_ctrl_test
