// The info menu window over a running screen and real battle data: the
// top menu's decide checks and the command each decide opens, the way back
// from a command window with the cursor where it was, the pause button in
// a command window, the preparation phase's start-battle command, the join
// message of a joinable battle, the two shortcut buttons, and the menu's
// attachment to the battle's frame.

#include "game/modes/infomenu/info_menu_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/input_maps.h"
#include "game/app/save_requests.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/data/save/save_request.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/equipment_predicates.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/table13_record.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/info_menu_pause.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace info_menu_win_test {

// A frame that does nothing by itself and is never done. The tests use what CFrame brings along:
// the message window, the window slots and the focus.
class MenuScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// Empties the request words as well as the two flag words. The menu posts its wishes in the
// request words, so a bit left over from an earlier case could satisfy a later check.
void ClearModeFlags() {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                     &s->clearRequestB}) {
    word->store(0);
  }
}

// Replaces both flag words outright and bypasses the request words, so the mode counts at once
// without a step that takes the requests over. Pending requests stay; ClearModeFlags removes them.
void SetModeFlags(uint32_t a, uint32_t b) {
  GetGameModeState()->flagsA.store(a);
  GetGameModeState()->flagsB.store(b);
}

// This bit and the next two belong to the first game-mode word and are passed to SetModeFlags.
// kPauseButton below is a bit of a pad's pressed word and must not be mixed with them.
constexpr uint32_t kPreparation = 0x80;
constexpr uint32_t kJoinable = 0x100000;
constexpr uint32_t kTutorialBattle = 0x200;
constexpr uint32_t kPauseButton = 0x8;

// Drives the menu as a player would. OpenMenu sets it up, PointAt moves a cursor, Press feeds one
// frame of input to a window, RunMenu lets moves and closes finish, and Answer settles a question
// in the frame's message window. Input and update are separate calls, so a test can look at the
// state between a decision and its result. The game state, mode flags and pad block are globals
// that SetUp builds and TearDown takes down.
class InfoMenuWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(GetBattleSetup(), nullptr);
    InitBattleRequest(GetBattleRequest());
    ASSERT_TRUE(AllocateSystemOptionRecord());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    ClearModeFlags();
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    services_->currentFocusSlot = [] { return GetCurrentFrameFocusSlot(); };
    // The menu's item rule reads the game mode through the game data.
    state_->gameModeFlags = [](uint32_t a, uint32_t b) { return TestGameModeFlags(a, b); };
    // The screen becomes the current frame before the window exists and stays so until the window
    // is deleted, because focus and questions go through the current frame.
    GetGameSystem()->currentFrame.store(&screen_);
    GetInfoMenuState() = InfoMenuState{};
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
  }
  void TearDown() override {
    DeleteInfoMenuWin();
    GetInfoMenuState() = InfoMenuState{};
    // screen_ is destroyed together with the fixture, so the global pointer to it must not outlive
    // this function.
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseSystemOptionRecord();
    ClearModeFlags();
    InitBattleRequest(GetBattleRequest());
    ReleaseGameState();
  }

  // The menu set up for the battle and opened as the pause opens it.
  void OpenMenu(bool twoPads) {
    // A case may leave the menu open or halfway through a close. Both words are forced back so
    // that the final check on open proves a new opening.
    menu_->open = 0;
    menu_->closeStage = kInfoMenuCloseNone;
    SetUpInfoMenu(menu_, twoPads);
    menu_->topMenu.padEnabled[0] = 1;
    menu_->topMenu.padEnabled[1] = twoPads ? 1 : 0;
    // The preparation's opening call is used whatever mode the test has set; the mode flags, not
    // this call, decide how the menu behaves afterwards.
    OpenInfoMenuForPreparation(menu_);
    ASSERT_EQ(menu_->open, 1);
  }
  // The menu opened again for the next case, a question the last case
  // left unanswered forgotten.
  void ReopenMenu(bool twoPads) {
    screen_.CurrentMessageWindow().callback = nullptr;
    OpenMenu(twoPads);
  }
  // Puts `pad`'s cursor on `command`; false when the menu does not show it.
  bool PointAt(int32_t command, int32_t pad) {
    // A cursor holds a position in the visible list, not a command number. With 0, 1, 3, 4
    // visible, pointing at command 4 stores 3. Commands are left out depending on the mode, so
    // tests must not write a command number into the cursor.
    CIMTopMenu& top = menu_->topMenu;
    for (int32_t i = 0; i < top.m_visibleCount; ++i) {
      if (top.m_visible[i] == command) {
        top.m_cursor[pad] = i;
        return true;
      }
    }
    return false;
  }
  // One frame of `window`'s input with `trigger` newly pressed on `pad`.
  static bool Press(CUIWindow* window, uint32_t trigger, int32_t pad = 0) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = trigger;
    pads->pads[pad].repeat = trigger;
    // The button is present for this one call only. Both words are cleared right after it, so
    // neither a later RunMenu nor the next Press sees the button again.
    const bool taken = window->Input();
    pads->pads[pad].pressed = 0;
    pads->pads[pad].repeat = 0;
    return taken;
  }
  // Asked from the pad block on each call instead of fixed here, so the tests follow the button
  // assignment in force. The pad block must exist by then.
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }
  void RunMenu(int32_t frames) {
    // Runs the window's update alone: no input is read and the frame itself is not stepped.
    for (int32_t i = 0; i < frames; ++i) menu_->Update();
  }
  // Answers the frame's open question: 2 yes, 3 no. The answered window
  // is taken down at once, as the frame's step would have done before the
  // next question comes (a question opened into a window still closing
  // gets its callback only once it opens).
  void Answer(int32_t answer) {
    CFreeWin& window = screen_.CurrentMessageWindow();
    ASSERT_NE(window.callback, nullptr) << "no question was asked";
    window.result = answer;
    // The callback and its object are copied out and the window is cleared and closed before the
    // call, because the callback may ask a new question in the same window. Clearing it afterwards
    // would wipe that question out.
    const CFreeWin::Callback callback = window.callback;
    void* object = window.callbackObject;
    window.callback = nullptr;
    window.Close(true);
    // The callback receives only its object; the answer reaches it through the window's result,
    // which is why that was written first.
    callback(object);
  }
  bool Asked() { return screen_.CurrentMessageWindow().callback != nullptr; }
  // Makes the pad's player the commander of side 0 through slot 0. The slot kind is the pad number
  // plus one, so pad 0 is stored as 1 and pad 1 as 2.
  static void MakePadCommander(int32_t pad) {
    BattleSlot& slot = GetBattleSetup()->sides[0].slots[0];
    slot.kind = static_cast<decltype(slot.kind)>(pad + 1);
    slot.flags = 0x02;
  }

  // Static so that the sound hook set in SetUp, a lambda without captures, can append to it. It
  // outlives the single test, so SetUp empties it.
  static inline std::vector<int32_t> sounds_;
  // Declared ahead of the services and the screen: members are destroyed in reverse order, so the
  // heap is still there while those go.
  ScopedProgramHeap heap_{32u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  MenuScreen screen_;
  CInfoMenuWin* menu_ = nullptr;
};

// ----------------------------------------------------------------- decides ---

TEST_F(InfoMenuWinTest, EachDecideOpensItsCommandOrIsRefused) {
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t commanderPad;  // -1: no player commands side 0
    int32_t command;
    int32_t pad;
    bool errorSound;  // refused: nothing opens
  };
  // Three commands depend on who decides. Purposes and base edit are refused to pad 1, and army
  // orders go only to the commander's pad: with commanderPad 0, pad 0 opens them and pad 1 hears
  // the refusal. The officer command opens for the second pad as well.
  const Case cases[] = {
      {"battle information", 0, -1, 1, 0, false},
      {"officer from the second pad", 0, -1, 4, 1, false},
      {"purposes", 0, -1, 0, 0, false},
      {"purposes from the second pad", 0, -1, 0, 1, true},
      {"base edit", kPreparation, -1, 2, 0, false},
      {"base edit from the second pad", kPreparation, -1, 2, 1, true},
      {"configuration", 0, -1, 6, 0, false},
      {"army orders by the commander", 0, 0, 5, 0, false},
      {"army orders by the other pad", 0, 0, 5, 1, true},
  };
  const auto target = [&](const Case& c) -> CIMSubMenu* {
    switch (c.command) {
      case 0: return c.errorSound ? nullptr : &menu_->purpose;
      case 1: return &menu_->battleInfo;
      case 2: return c.errorSound ? nullptr : &menu_->baseEdit;
      case 4: return &menu_->bushou;
      case 5: return c.errorSound ? nullptr : &menu_->orderArmy;
      case 6: return &menu_->config;
      default: return nullptr;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearModeFlags();
    SetModeFlags(c.mode, 0);
    *GetBattleSetup() = BattleSetup{};
    if (c.commanderPad >= 0) MakePadCommander(c.commanderPad);
    menu_->currentCommand = nullptr;
    OpenMenu(true);
    // The battle's armies could take orders: the activation left it free.
    menu_->topMenu.m_greyed[5] = 0;
    ASSERT_TRUE(PointAt(c.command, c.pad));
    // Emptied after the opening, so the list holds only what the decide itself played: 3 for an
    // accepted command, 7 for a refused one.
    sounds_.clear();
    Press(menu_, Decide(), c.pad);
    CIMSubMenu* expected = target(c);
    EXPECT_EQ(menu_->currentCommand, expected);
    EXPECT_EQ(sounds_, std::vector<int32_t>{c.errorSound ? 7 : 3});
    if (expected == nullptr) {
      EXPECT_TRUE(menu_->topMenu.IsShown()) << "the top menu keeps the pad";
      continue;
    }
    EXPECT_EQ(menu_->lastCommand, c.command);
    EXPECT_EQ(GetInfoMenuState().player, c.pad) << "the menu pad";
    EXPECT_EQ(expected->pad, c.pad);
    EXPECT_NE(expected->menuState, kSubMenuClosed);
    EXPECT_EQ(menu_->topMenu.next, expected) << "the top menu's chain link";
    EXPECT_FALSE(menu_->topMenu.IsShown());
    // The army orders hand the focus on to their army list at once.
    const CUIWindow* focus = expected == &menu_->orderArmy ? static_cast<CUIWindow*>(&menu_->orderArmy.armyList)
                                                           : static_cast<CUIWindow*>(expected);
    EXPECT_TRUE(IsCurFrameFocusWindow(focus));
    // Closes the window this case opened, so that a later case finds it closed and its own opening
    // can be seen.
    expected->Open(0, 1, 0);
  }
}

TEST_F(InfoMenuWinTest, TheDecidedCommandsWindowWordsTakeTheDecidingPad) {
  OpenMenu(true);
  ASSERT_TRUE(PointAt(1, 1));
  Press(menu_, Decide(), 1);
  EXPECT_EQ(menu_->battleInfo.windowMode, 0);
  EXPECT_EQ(menu_->battleInfo.padWords[0], 1);
  EXPECT_EQ(menu_->battleInfo.padWords[1], 1);

  struct Case {
    int32_t pad;
    int32_t word;
  };
  // The menu pad is set to 1 so that the fallback can be told from pad 0. Pads 2 and -1 are no
  // real pads and must yield 1, while pad 0 must still yield 0.
  GetInfoMenuState().player = 1;
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.pad);
    SetWindowModeWords(&menu_->battleInfo, 1, c.pad);
    EXPECT_EQ(menu_->battleInfo.windowMode, 1);
    EXPECT_EQ(menu_->battleInfo.padWords[0], c.word) << "another pad takes the menu pad";
    EXPECT_EQ(menu_->battleInfo.padWords[1], c.word);
  }
  SetBaseEditPad(&menu_->baseEdit, 1);
  EXPECT_EQ(menu_->baseEdit.padWords[0], 1);
  EXPECT_EQ(menu_->baseEdit.padWords[1], 1);
}

// The officer command's own menu offers the weapon changes only before the
// battle begins: it is rebuilt on every decide, so a menu built in the
// preparation does not carry them into the battle.
TEST_F(InfoMenuWinTest, TheOfficerCommandsMenuFollowsThePhaseItIsOpenedIn) {
  struct Case {
    const char* name;
    uint32_t mode;
    uint8_t changesShown;  // BUSHOU_COM 0, weapons with changes
    uint8_t viewShown;     // BUSHOU_COM 1, weapons to look at
  };
  const Case cases[] = {
      {"preparation", kPreparation, 1, 0},
      {"battle running", 0, 0, 1},
      {"preparation again", kPreparation, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearModeFlags();
    SetModeFlags(c.mode, 0);
    menu_->currentCommand = nullptr;
    OpenMenu(false);
    ASSERT_TRUE(PointAt(kInfoComBushou, 0));
    Press(menu_, Decide());
    ASSERT_EQ(menu_->currentCommand, &menu_->bushou);
    const auto& officerMenu = menu_->bushou.menu;
    // One of the two weapon entries is shown in each phase, never both. The third case returns to
    // the preparation to show that the change also works backwards.
    EXPECT_EQ(officerMenu.m_shown[0], c.changesShown);
    EXPECT_EQ(officerMenu.m_shown[1], c.viewShown);
    EXPECT_EQ(officerMenu.m_cursor[0], 0) << "the cursor starts on the first command";
    // Left elsewhere, the next opening must put it back.
    menu_->bushou.menu.m_cursor[0] = 2;
    menu_->bushou.Open(0, 1, 0);
  }
}

// The online commands (no battle lists them) share the online window and
// differ by the sub-command it runs; command 9 opens nothing.
TEST_F(InfoMenuWinTest, TheOnlineCommandsRunTheirSubCommandInTheOnlineWindow) {
  struct Case {
    int32_t command;
    int32_t subCommand;  // -1: nothing opens
  };
  for (const Case c : {Case{8, 0}, Case{10, 3}, Case{11, 1}, Case{9, -1}}) {
    SCOPED_TRACE(c.command);
    menu_->currentCommand = nullptr;
    ReopenMenu(false);
    CIMTopMenu& top = menu_->topMenu;
    ASSERT_GT(top.m_visibleCount, 0);
    // The command is written over the first visible entry, and the decide handler is called
    // directly, because a battle's own list would never offer it to Press.
    top.m_visible[0] = c.command;
    top.m_cursor[0] = 0;
    OnInfoMenuCommand(menu_, 0);
    // Command 9 is recorded here too even though nothing opens for it, so lastCommand alone does
    // not prove that a window is up.
    EXPECT_EQ(menu_->lastCommand, c.command);
    if (c.subCommand < 0) {
      EXPECT_EQ(menu_->currentCommand, nullptr);
      EXPECT_TRUE(top.IsShown()) << "the top menu keeps the pad";
      continue;
    }
    ASSERT_EQ(menu_->currentCommand, &menu_->onlinePlay);
    EXPECT_EQ(menu_->onlinePlay.subCommand, c.subCommand) << "written after the window's set-up";
    EXPECT_EQ(menu_->onlineSubCommand, c.subCommand);
    EXPECT_NE(menu_->onlinePlay.menuState, kSubMenuClosed);
    EXPECT_EQ(menu_->topMenu.next, &menu_->onlinePlay);
    EXPECT_FALSE(top.IsShown());
    menu_->onlinePlay.Open(0, 1, 0);
    // The close needs an update before the window counts as closed. The three online commands
    // share this window, so the next case would otherwise meet it half closed.
    menu_->onlinePlay.Update();
    ASSERT_EQ(menu_->onlinePlay.menuState, kSubMenuClosed);
  }
}

// --------------------------------------------------------- the way back ---

TEST_F(InfoMenuWinTest, ACommandWindowOpensAndClosesOnceAndGoesBackOnCancelOnlyWhileOpen) {
  CInfoComBushou& command = menu_->bushou;
  int32_t returns = 0;
  // Counts the ways back through the object pointer. The count is checked after three cancels, so
  // the one during the opening and the one from another pad are shown not to have called it.
  SetWindowCallback(&command, &returns, [](void* count) { ++*static_cast<int32_t*>(count); });
  command.pad = 0;
  command.closeAll = 1;
  command.Open(1, 0, 1);
  EXPECT_EQ(command.menuState, kSubMenuOpening);
  EXPECT_EQ(command.closeAll, 0) << "an opening clears the close-all byte";
  EXPECT_FALSE(Press(&command, Cancel())) << "no way back while it opens";
  command.timer = 5;
  command.Open(1, 1, 1);
  EXPECT_EQ(command.menuState, kSubMenuOpening) << "a second open changes nothing";
  // The state stays at opening, but the count starts over: the 5 written above is back at 0.
  EXPECT_EQ(command.timer, 0);
  // Twelve updates are enough for the opening to finish; other tests run 20 to have some to spare.
  for (int32_t i = 0; i < 12; ++i) command.Update();
  EXPECT_EQ(command.menuState, kSubMenuOpen);
  EXPECT_FALSE(Press(&command, Cancel(), 1)) << "another pad's cancel";
  EXPECT_TRUE(Press(&command, Cancel()));
  EXPECT_EQ(returns, 1);
  command.CloseNow();
  EXPECT_EQ(command.menuState, kSubMenuClosed);
  // A close asked of a closed window must not start a closing move, or the menu would wait for a
  // window that is not there.
  command.Open(0, 0, 0);
  EXPECT_EQ(command.menuState, kSubMenuClosed);
}

TEST_F(InfoMenuWinTest, ACloseAtOnceEndsAnyMoveSoTheNextOpeningIsNotSwallowed) {
  for (const int32_t state : {kSubMenuOpening, kSubMenuClosing, kSubMenuOpen, kSubMenuClosed}) {
    SCOPED_TRACE(state);
    CInfoComBushou& command = menu_->bushou;
    // The state and a running timer are written directly, so each starting point is tried without
    // playing the moves that lead to it.
    command.menuState = state;
    command.timer = 4;
    command.CloseNow();
    EXPECT_EQ(command.menuState, kSubMenuClosed);
    EXPECT_FALSE(command.IsInTransition());
    command.Open(1, 0, 1);
    EXPECT_EQ(command.menuState, kSubMenuOpening) << "the next decide opens it";
    command.menuState = kSubMenuClosed;
  }
}

TEST_F(InfoMenuWinTest, OnlyTheMovingStateWordsHoldTheMenu) {
  // The menu finishes a close as soon as its command is idle: the idle
  // words (0, 3 and the pages' 4 and 7) and any word above 9 do not hold it.
  struct Case {
    int32_t state;
    bool moving;
  };
  // The moving words are 1, 2, 5, 6, 8 and 9. The values 10 and -1 test both ends: words outside
  // the known range count as idle, so an unexpected state cannot keep the menu from closing.
  const Case cases[] = {{0, false}, {1, true},  {2, true},  {3, false}, {4, false}, {5, true},
                        {6, true},  {7, false}, {8, true},  {9, true},  {10, false}, {-1, false}};
  CIMPlainSubMenu command;
  for (const Case& c : cases) {
    command.menuState = c.state;
    EXPECT_EQ(command.IsInTransition(), c.moving) << c.state;
  }
}

TEST_F(InfoMenuWinTest, CancelInACommandReturnsToTheTopMenuWithTheCursorOnTheDecidedCommand) {
  OpenMenu(false);
  ASSERT_TRUE(PointAt(4, 0));
  const int32_t position = menu_->topMenu.m_cursor[0];
  // The check matters for the rest of the test: at position 0 the reset during the close and the
  // return afterwards would look the same.
  ASSERT_GT(position, 0);
  Press(menu_, Decide());
  ASSERT_EQ(menu_->currentCommand, &menu_->bushou);
  RunMenu(20);
  ASSERT_EQ(menu_->bushou.menuState, kSubMenuOpen);

  // Cancel goes to the command, which has the focus now.
  EXPECT_TRUE(Press(&menu_->bushou, Cancel()));
  EXPECT_EQ(menu_->lastCommand, kInfoComClose);
  EXPECT_EQ(menu_->bushou.menuState, kSubMenuClosing);
  // The decided position is not lost by this reset. The menu remembers it apart from the cursor
  // and writes it back once the command has finished closing.
  EXPECT_EQ(menu_->topMenu.m_cursor[0], 0) << "reset while the command closes";
  RunMenu(20);
  EXPECT_EQ(menu_->currentCommand, nullptr);
  EXPECT_EQ(menu_->open, 1) << "back at the top, not closed";
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
  EXPECT_TRUE(menu_->topMenu.IsShown());
  EXPECT_EQ(menu_->topMenu.m_cursor[0], position);
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
}

TEST_F(InfoMenuWinTest, ThePauseButtonInACommandLeavesTheMenuExceptInThePreparationPhase) {
  for (const bool preparation : {false, true}) {
    SCOPED_TRACE(preparation);
    ClearModeFlags();
    SetModeFlags(preparation ? kPreparation : 0, 0);
    OpenMenu(false);
    // The configuration command answers the pause button; the officer
    // command's menu does not.
    ASSERT_TRUE(PointAt(6, 0));
    Press(menu_, Decide());
    RunMenu(20);
    ASSERT_EQ(menu_->config.menuState, kSubMenuOpen);
    EXPECT_TRUE(Press(&menu_->config, kPauseButton));
    // The pause button closes the command in both phases; this byte tells the menu what to do when
    // that close ends. With 1 the whole menu goes as well, with 0 only the command does and the
    // top menu returns.
    EXPECT_EQ(menu_->config.closeAll, preparation ? 0 : 1);
    RunMenu(20);
    if (preparation) {
      EXPECT_EQ(menu_->currentCommand, nullptr);
      EXPECT_TRUE(menu_->topMenu.IsShown());
      EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
    } else {
      // No reloads were asked for: the close runs through its stages.
      EXPECT_EQ(menu_->open, 0);
      EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
      EXPECT_EQ(menu_->currentCommand, nullptr);
      EXPECT_EQ(screen_.focusWindow, nullptr) << "the closed command keeps no pad from the battle";
    }
    menu_->config.Open(0, 1, 0);
  }
}

TEST_F(InfoMenuWinTest, CancelClosesTheMenuOutsideThePreparationOnly) {
  for (const bool preparation : {false, true}) {
    SCOPED_TRACE(preparation);
    ClearModeFlags();
    SetModeFlags(preparation ? kPreparation : 0, 0);
    OpenMenu(false);
    // Set by hand because no start-battle command was given. The mark has to go in both phases,
    // even in the preparation, where cancel closes nothing.
    menu_->padReady[0] = 1;
    Press(menu_, Cancel());
    EXPECT_EQ(menu_->padReady[0], 0) << "cancel takes the ready mark back";
    EXPECT_EQ(menu_->closeStage, preparation ? kInfoMenuCloseNone : kInfoMenuCloseWaiting);
    EXPECT_EQ(menu_->lastCommand, preparation ? 0 : kInfoComClose);
    // With no command window open and no reload asked for, three updates carry the close from
    // waiting to finished.
    RunMenu(3);
    EXPECT_EQ(menu_->open, preparation ? 1 : 0);
  }
}

// ---------------------------------------------------------------- questions ---

TEST_F(InfoMenuWinTest, TheEndAndSaveQuestionsActOnYesAndGiveTheTopMenuBackOnNo) {
  OpenMenu(false);
  ASSERT_TRUE(PointAt(kInfoComEndBattle, 0));
  Press(menu_, Decide());
  ASSERT_TRUE(Asked());
  EXPECT_TRUE(menu_->topMenu.IsShown()) << "a question keeps the top menu";
  // The focus is taken away by hand so that the next check proves that the answer gave it back.
  screen_.focusWindow = nullptr;
  Answer(3);
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & 0x8u, 0u);
  // The cursor still stands on the end command after a no, so the same button asks again without a
  // new PointAt.
  Press(menu_, Decide());
  Answer(2);
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & 0x8u, 0x8u) << "the battle's end asked for";

  // A battle of request kind 4 cannot be saved from the menu: yes gives
  // the top menu back without a save.
  ASSERT_EQ(GetBattleRequest()->requestKind, 4);
  // Ending the battle only posts a request, and nothing takes it up here. The menu therefore stays
  // usable for the save question.
  ASSERT_TRUE(PointAt(kInfoComSave, 0));
  Press(menu_, Decide());
  Answer(2);
  EXPECT_EQ(menu_->saving, 0);
  EXPECT_TRUE(menu_->topMenu.IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
}

TEST_F(InfoMenuWinTest, EndingTheBattleFromTheMenuLowersTheEndTypeByTheScene) {
  struct Case {
    const char* name;
    uint8_t battleType;
    uint32_t secondWord;
    int32_t endType;
  };
  // The outcome is lowered, never raised: from 8 an ordinary end gives 3, and a later decide
  // leaves an outcome of 2 alone. The flag 0x200 of the second word changes the result to 5 only
  // together with battle type 2; with type 1 the end type stays 3.
  const Case cases[] = {
      {"ordinary end", 0, 0, 3},
      {"battle-type scene, second-word flag 0x200", 2, 0x200, 5},
      {"odd scene type, second-word flag 0x200", 1, 0x200, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearModeFlags();
    SetModeFlags(0, c.secondWord);
    GetBattleSetup()->params.battleType = c.battleType;
    GetGameModeState()->outcome.store(8);
    ReopenMenu(false);
    ASSERT_TRUE(PointAt(kInfoComEndBattle, 0));
    Press(menu_, Decide());
    Answer(3);
    EXPECT_EQ(GetGameModeState()->outcome.load(), 8) << "no leaves the end type";
    Press(menu_, Decide());
    Answer(2);
    EXPECT_EQ(GetGameModeState()->outcome.load(), c.endType);
    // A lower end type already set stays.
    GetGameModeState()->outcome.store(2);
    Press(menu_, Decide());
    Answer(2);
    EXPECT_EQ(GetGameModeState()->outcome.load(), 2);
  }
  // ClearModeFlags does not touch the outcome, so the value used by the cases is put back here.
  GetGameModeState()->outcome.store(8);
}

TEST_F(InfoMenuWinTest, ASaveFromTheMenuWritesTheLiveStateIntoTheSavedState) {
  // Kind 0 lets the save go through. With kind 4, as in the question test above, a yes would give
  // the top menu back without saving.
  GetBattleRequest()->requestKind = 0;
  OpenMenu(false);
  ASSERT_TRUE(PointAt(kInfoComSave, 0));
  Table13Table* classes = GetTable13Table();
  ASSERT_NE(classes, nullptr);
  // The live and the saved value differ, so the 5 in the saved field later can only come from the
  // copy. The version stamp is zeroed for the same reason.
  classes->records[0].state = 5;
  classes->records[0].savedState = 0xFF;
  GetGameStateRoot()->DataVersionStamp = 0;
  // A question answered no saves nothing.
  Press(menu_, Decide());
  Answer(3);
  EXPECT_EQ(classes->records[0].savedState, 0xFF);
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, 0u);
  Press(menu_, Decide());
  Answer(2);
  EXPECT_EQ(classes->records[0].savedState, 5) << "the live state saved before the save request";
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, kDataVersionStamp);
}

TEST_F(InfoMenuWinTest, AForcedCloseTakesTheMenusQuestionAndGuideDown) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate);
    OpenMenu(false);
    ASSERT_TRUE(PointAt(kInfoComEndBattle, 0));
    Press(menu_, Decide());
    ASSERT_TRUE(Asked());
    ShowScreenGuideEntry(3);
    ASSERT_EQ(GetScreenGuide()->entry, 3);
    // Both ways of closing must end at once with the menu closed, the message window hidden and
    // without an owner, and the guide back at -1, its value for no entry.
    ForceCloseInfoMenu(menu_, immediate);
    EXPECT_EQ(menu_->open, 0);
    EXPECT_EQ(screen_.CurrentMessageWindow().state, kUiHidden);
    EXPECT_EQ(GetCurFrameMessageOwner(), -1);
    EXPECT_EQ(GetScreenGuide()->entry, -1);
    // Removed by hand so that Asked() in the next pass can only be satisfied by a new question.
    screen_.CurrentMessageWindow().callback = nullptr;
  }
}

TEST_F(InfoMenuWinTest, AFinishedSaveGivesTheTopMenuBackWithTheCursorOnTheSaveCommand) {
  OpenMenu(false);
  // A command decided and left first leaves its cursor remembered.
  ASSERT_TRUE(PointAt(4, 0));
  const int32_t officer = menu_->topMenu.m_cursor[0];
  Press(menu_, Decide());
  RunMenu(20);
  ASSERT_TRUE(Press(&menu_->bushou, Cancel()));
  RunMenu(20);
  ASSERT_EQ(menu_->rememberedCursor[0], officer);
  ASSERT_TRUE(PointAt(kInfoComSave, 0));
  const int32_t save = menu_->topMenu.m_cursor[0];
  // The two positions must differ, or the last check could not tell the save command's cursor from
  // the one remembered for the officer command.
  ASSERT_NE(save, officer);

  // The save has run: its record holds an outcome, so the step ends it.
  menu_->topMenu.CloseMenu();
  // The end of a save is built by hand, without running one: both saving marks are set, and the
  // record below has an outcome and no request left.
  menu_->quickSave = 1;
  menu_->saving = 1;
  // The save record is global, so a full copy is kept and written back once the step has read it.
  const SaveRequest kept = *GetSaveRequest();
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  GetSaveRequest()->request = 0;
  screen_.focusWindow = nullptr;
  BattleSnapshotBlock* snapshot = GetBattleSnapshotBlock();
  ASSERT_NE(snapshot, nullptr);
  snapshot->valid = 1;
  // Input, not Update, notices the finished save. No button is down here, so the return value and
  // the changes below come from the save alone.
  EXPECT_TRUE(menu_->Input());
  EXPECT_EQ(snapshot->valid, 0) << "the saved battle's snapshot is spent";
  *GetSaveRequest() = kept;
  EXPECT_EQ(menu_->saving, 0);
  EXPECT_EQ(menu_->quickSave, 0);
  EXPECT_TRUE(menu_->topMenu.IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
  EXPECT_EQ(menu_->topMenu.m_cursor[0], save) << "not moved to the command left before";
}

// ------------------------------------------------------ the start-battle command ---

TEST_F(InfoMenuWinTest, TheStartBattleCommandClosesAtOnceOnlyForABattleThatDoesNotAsk) {
  struct Case {
    const char* name;
    uint32_t mode;
    bool asks;
  };
  const Case cases[] = {
      {"standard battle", kPreparation, true},
      {"tutorial battle", kPreparation | kTutorialBattle, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearModeFlags();
    SetModeFlags(c.mode, 0);
    ReopenMenu(false);
    ASSERT_TRUE(PointAt(kInfoComStartBattle, 0));
    Press(menu_, Decide());
    // The ready mark is set before the question is answered. That is why a no has to take it back,
    // or the battle would count this player as ready.
    EXPECT_EQ(menu_->padReady[0], 1);
    EXPECT_EQ(Asked(), c.asks);
    if (c.asks) {
      EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
      Answer(3);
      EXPECT_EQ(menu_->padReady[0], 0) << "no takes the ready marks back";
      EXPECT_EQ(menu_->open, 1);
      // The menu is still open after the no, with its cursor unmoved, so the same command can ask
      // once more and be answered with yes.
      Press(menu_, Decide());
      Answer(2);
    }
    EXPECT_EQ(menu_->lastCommand, kInfoComStartBattle);
    EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
    RunMenu(3);
    EXPECT_EQ(menu_->open, 0);
  }
}

TEST_F(InfoMenuWinTest, AStandardBattleWithAMapRecordEntryStartsWithoutAsking) {
  ScopedBattleData block;
  SetupBattleMapRecord(&block->map);
  for (const int32_t kind : {-1, 100, 7}) {
    SCOPED_TRACE(kind);
    block->map.missions[2].kind = kind;
    // Of the three kinds only 7 skips the question; -1 and 100 are treated as if the map had no
    // such entry. The mode is the same in each pass, so the map record alone decides.
    const bool asks = kind != 7;
    ClearModeFlags();
    SetModeFlags(kPreparation, 0);
    ReopenMenu(false);
    ASSERT_TRUE(PointAt(kInfoComStartBattle, 0));
    Press(menu_, Decide());
    EXPECT_EQ(Asked(), asks);
    EXPECT_EQ(menu_->closeStage, asks ? kInfoMenuCloseNone : kInfoMenuCloseWaiting);
    // A no clears the ready mark and takes the question down, which leaves the next kind a clean
    // start.
    if (asks) Answer(3);
  }
}

TEST_F(InfoMenuWinTest, ATwoPadBattleStartsOnlyOnceBothPadsChoseIt) {
  // The tutorial bit keeps the start question away, so closeStage shows directly whether both
  // marks were enough.
  SetModeFlags(kPreparation | kTutorialBattle, 0);
  OpenMenu(true);
  ASSERT_TRUE(PointAt(kInfoComStartBattle, 0));
  ASSERT_TRUE(PointAt(kInfoComStartBattle, 1));
  Press(menu_, Decide(), 0);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone) << "the second pad has not chosen yet";
  EXPECT_EQ(menu_->rememberedCursor[0], -1);
  // Cancel on the first pad takes its mark back.
  Press(menu_, Cancel(), 0);
  Press(menu_, Decide(), 1);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
  // The marks go from (1, 0) to (0, 0) with the cancel, to (0, 1) with the second pad, and reach
  // (1, 1) here. Without the cancel the step before would already have started the battle.
  Press(menu_, Decide(), 0);
  EXPECT_EQ(menu_->lastCommand, kInfoComStartBattle);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
}

// The start-battle command hands the pads' mode bytes over: the deciding
// pad's set and the other's cleared while the other player is not ready;
// once the battle can start, pad 0's cleared and pad 1's set.
TEST_F(InfoMenuWinTest, TheStartBattleCommandSetsThePadModesByWhoIsReady) {
  struct Mode {
    uint8_t pad0;
    uint8_t pad1;
  };
  const auto modes = [] { return Mode{GetPadMode(0), GetPadMode(1)}; };
  SetModeFlags(kPreparation | kTutorialBattle, 0);

  OpenMenu(true);
  // Starts both pads from 0, so the 1 expected for pad 0 after its decide was written by that
  // decide.
  SetPadMode(-1, false);
  ASSERT_TRUE(PointAt(kInfoComStartBattle, 0));
  ASSERT_TRUE(PointAt(kInfoComStartBattle, 1));
  Press(menu_, Decide(), 0);
  ASSERT_EQ(menu_->closeStage, kInfoMenuCloseNone);
  EXPECT_EQ(modes().pad0, 1) << "the first pad ready";
  EXPECT_EQ(modes().pad1, 0);
  Press(menu_, Decide(), 1);
  ASSERT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
  EXPECT_EQ(modes().pad0, 0) << "both ready";
  EXPECT_EQ(modes().pad1, 1);

  // A one-pad battle is ready at once; a battle that asks first sets them
  // at the decide too.
  for (const uint32_t mode : {kPreparation | kTutorialBattle, kPreparation}) {
    SCOPED_TRACE(mode);
    ClearModeFlags();
    SetModeFlags(mode, 0);
    ReopenMenu(false);
    // Started from set this time, the opposite of above, so the 0 expected for pad 0 shows a real
    // clearing.
    SetPadMode(-1, true);
    ASSERT_TRUE(PointAt(kInfoComStartBattle, 0));
    Press(menu_, Decide(), 0);
    EXPECT_EQ(modes().pad0, 0);
    EXPECT_EQ(modes().pad1, 1);
  }
  // The mode bytes are not part of what TearDown names, so the test puts them back itself.
  SetPadMode(-1, false);
}

// A close request of the battle (game-mode flag 0x1000000) waits while a
// global message stands over the battle.
TEST_F(InfoMenuWinTest, ACloseRequestWaitsForAGlobalMessageToGo) {
  ASSERT_TRUE(CreateGlobalMessageWindows());
  // A guard object, so the message windows are released even when a failed ASSERT leaves the test
  // early.
  struct Release {
    ~Release() { ReleaseGlobalMessageWindows(); }
  } release;
  OpenMenu(false);
  SetModeFlags(0x1000000, 0);
  GetGlobalMessageWindow(1)->state = 3;
  // No button is given: the call only runs one frame of input, which is where the menu looks at
  // the battle's close request. With message window 1 in a state other than hidden, the request is
  // left standing.
  Press(menu_, 0);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseNone);
  EXPECT_EQ(menu_->open, 1);
  GetGlobalMessageWindow(1)->state = kUiHidden;
  // The request flag was never set again, so this shows that the waiting request is kept and acted
  // on in the first frame after the message has gone.
  Press(menu_, 0);
  EXPECT_EQ(menu_->lastCommand, kInfoComClose);
  EXPECT_EQ(menu_->closeStage, kInfoMenuCloseWaiting);
}

// ---------------------------------------------------------------- the join ---

TEST_F(InfoMenuWinTest, TheSecondPadsPauseButtonAsksToJoinAOnePadJoinableBattle) {
  struct Case {
    const char* name;
    uint32_t mode;
    bool twoPads;
    bool asks;
  };
  const Case cases[] = {
      {"joinable one-pad battle", kJoinable, false, true},
      {"battle that is not joinable", 0, false, false},
      {"two-pad battle", kJoinable, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearModeFlags();
    SetModeFlags(c.mode, 0);
    ReopenMenu(c.twoPads);
    sounds_.clear();
    // The pause button of pad 1, the player who is not in the battle yet. With two pads already
    // playing there is nobody left to join, so the third case asks nothing.
    Press(menu_, kPauseButton, 1);
    EXPECT_EQ(Asked(), c.asks);
    if (!c.asks) continue;
    EXPECT_EQ(sounds_, std::vector<int32_t>{2});
    // Planted so that the join can be seen to cancel a pending reload.
    menu_->reloadA = 1;
    Answer(2);
    EXPECT_EQ(menu_->endedByJoin, 1);
    EXPECT_EQ(menu_->reloadA, 0);
    // Asked for the scene's next latch.
    EXPECT_EQ(GetGameModeState()->setRequestA.load() & 0x80000000u, 0x80000000u);
    // 0x5 is bits 0 and 2 of the second request word; masking with it ignores other requests but
    // demands both of these.
    EXPECT_EQ(GetGameModeState()->setRequestB.load() & 0x5u, 0x5u);
    EXPECT_EQ(menu_->lastCommand, kInfoComClose);
  }
}

// ------------------------------------------------------------ the shortcuts ---

TEST_F(InfoMenuWinTest, TheBattleInformationShortcutOpensItInModeOneOutsideThePreparation) {
  for (const bool preparation : {false, true}) {
    SCOPED_TRACE(preparation);
    ClearModeFlags();
    SetModeFlags(preparation ? kPreparation : 0, 0);
    menu_->currentCommand = nullptr;
    menu_->battleInfo.Open(0, 1, 0);
    OpenMenu(false);
    // A bit of the pad's pressed word here. It has the same value as kJoinable, which is a
    // game-mode bit, but the two are unrelated.
    Press(menu_, 0x100000);
    if (preparation) {
      EXPECT_EQ(menu_->currentCommand, nullptr);
      EXPECT_TRUE(menu_->topMenu.IsShown());
      continue;
    }
    EXPECT_EQ(menu_->currentCommand, &menu_->battleInfo);
    EXPECT_EQ(menu_->lastCommand, kInfoComBattle);
    // Mode 1 tells the shortcut from the top menu's own decide, which opens the same window in
    // mode 0.
    EXPECT_EQ(menu_->battleInfo.windowMode, 1);
    EXPECT_EQ(menu_->battleInfo.menuState, kSubMenuOpening);
    EXPECT_FALSE(menu_->topMenu.IsShown());
  }
}

TEST_F(InfoMenuWinTest, AnImmediateCloseOfThePresentationTakesTheBattleInformationDown) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate);
    menu_->currentCommand = nullptr;
    menu_->battleInfo.Open(0, 1, 0);
    OpenMenu(false);
    Press(menu_, 0x100000);
    ASSERT_EQ(menu_->battleInfo.menuState, kSubMenuOpening);
    PresentInfoMenu(menu_, false, immediate, true, true);
    // Only the immediate form takes effect within the call. Without it the menu is still open
    // here, and the battle information carries on with its opening.
    EXPECT_EQ(menu_->open, immediate ? 0 : 1);
    EXPECT_EQ(menu_->battleInfo.menuState, immediate ? kSubMenuClosed : kSubMenuOpening);
  }
}

TEST_F(InfoMenuWinTest, AnEventsCloseTakesThePadsFromAnOpenCommandWindow) {
  OpenMenu(false);
  ASSERT_TRUE(PointAt(4, 0));
  Press(menu_, Decide());
  RunMenu(20);
  ASSERT_TRUE(IsCurFrameFocusWindow(&menu_->bushou));
  CloseInfoMenuForEvent(menu_);
  EXPECT_EQ(menu_->open, 0);
  // The focus belonged to the command window and not to the menu, so dropping the menu's own focus
  // would not be enough: the command would go on taking the pads from the battle.
  EXPECT_EQ(screen_.focusWindow, nullptr);
}

TEST_F(InfoMenuWinTest, TheTutorialButtonOpensTheTutorialAndItsCloseGivesTheTopMenuBack) {
  OpenMenu(false);
  Press(menu_, 0x800000);
  EXPECT_EQ(menu_->currentCommand, nullptr) << "the tutorial is no command window";
  EXPECT_EQ(menu_->tutorial.viewer[0], 1);
  EXPECT_NE(menu_->tutorial.windowState, 0);
  EXPECT_FALSE(menu_->topMenu.IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(&menu_->tutorial));
  // The handler is called directly instead of playing the tutorial to its end. It has to restore
  // both things the button took away, the top menu and its focus.
  OnTutorialWindowEvent(menu_);
  EXPECT_TRUE(menu_->topMenu.IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
}

TEST_F(InfoMenuWinTest, TheTutorialListensOnlyToThePadThatOpenedIt) {
  for (const int32_t pad : {0, 1}) {
    SCOPED_TRACE(pad);
    OpenMenu(true);
    // Both bytes start at 1, so the check on the other pad proves that its byte was cleared and
    // not merely left at 0.
    menu_->tutorial.viewer[0] = menu_->tutorial.viewer[1] = 1;
    Press(menu_, 0x800000, pad);
    EXPECT_EQ(menu_->tutorial.viewer[pad], 1);
    EXPECT_EQ(menu_->tutorial.viewer[1 - pad], 0);
    menu_->tutorial.Open(0, 1, 0);
  }
}

// ------------------------------------------------------------------ drawing ---

TEST_F(InfoMenuWinTest, TheMenuDrawsOnlyWhileOpenAndAFullDrawListDropsIt) {
  ASSERT_TRUE(Create2DDrawList());
  Reset2DDrawList();
  DrawList* list = GetDrawList();
  menu_->Draw();
  EXPECT_EQ(list->count, 0) << "closed";
  OpenMenu(false);
  menu_->Draw();
  ASSERT_GT(list->count, 1) << "the background, then the top menu";
  // Entries are queued in drawing order, so the background must come first to lie beneath the top
  // menu.
  EXPECT_EQ(list->entries[0].first, &menu_->background);

  // A full list takes nothing more; the entries queued stay as they are.
  int32_t filler = 0;
  while (list->count < kDrawListCapacity) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, kDrawLayerAll));
  menu_->Draw();
  // Drawing into a full list must neither write past its capacity nor replace an entry. The
  // unchanged count and the unchanged first entry show both.
  EXPECT_EQ(list->count, kDrawListCapacity);
  EXPECT_EQ(list->entries[0].first, &menu_->background);
  Reset2DDrawList();
  DestroyDrawList();
}

// ---------------------------------------------------------- attach and detach ---

TEST_F(InfoMenuWinTest, TheMenuIsAttachedOnceAndDetachedWithItsStateReset) {
  AttachInfoMenu(&screen_, true);
  ASSERT_TRUE(screen_.FindWindow(menu_));
  EXPECT_EQ(menu_->twoPads, 1);
  EXPECT_EQ(menu_->topMenu.padEnabled[1], 1);
  // A marker: setting the menu up again would clear it, so its survival shows that the second
  // attach stopped early.
  menu_->lastCommand = 15;
  AttachInfoMenu(&screen_, false);
  EXPECT_EQ(menu_->lastCommand, 15) << "a second attach sets nothing up";
  EXPECT_EQ(screen_.GetWindowSlot(1), nullptr);

  OpenInfoMenuForPreparation(menu_);
  // Disabled by hand so that the detach has something to undo; the menu must not leave the battle
  // with its pad bindings off.
  SetBindingsEnabled(GetPadStateBlock(), 0);
  DetachInfoMenu(&screen_);
  EXPECT_FALSE(screen_.FindWindow(menu_));
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(menu_->lastCommand, 0);
  EXPECT_EQ(menu_->twoPads, 0);
  EXPECT_EQ(GetPadStateBlock()->bindingsEnabled, 1) << "the pads go back to the battle";
  DetachInfoMenu(nullptr);
}

TEST_F(InfoMenuWinTest, TheInstalledPauseRunsTheMenuInTheFrameAndItsCancelResumes) {
  // InstallInfoMenu writes its hooks into these two service tables, so both are scoped to keep the
  // hooks within this test.
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  InstallInfoMenu();
  const BattleSceneServices& services = GetBattleSceneServices();
  ASSERT_NE(services.openInfoMenu, nullptr);
  services.openInfoMenu(true);
  ASSERT_TRUE(screen_.FindWindow(menu_));
  EXPECT_EQ(menu_->open, 1);
  EXPECT_TRUE(services.infoMenuActive());
  EXPECT_TRUE(IsCurFrameFocusWindow(menu_));
  services.openInfoMenu(false);
  EXPECT_EQ(screen_.GetWindowSlot(1), nullptr) << "attached once";

  // The frame's own step hands the pads to the focused menu and steps it.
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].pressed = Cancel();
  // The button goes in through the frame's own step and not through Press, so this also covers the
  // way from the pads through the focus to the menu.
  screen_.UpdateStep();
  pads->pads[0].pressed = 0;
  EXPECT_EQ(menu_->lastCommand, kInfoComClose);
  for (int32_t frame = 0; frame < 4; ++frame) screen_.UpdateStep();
  EXPECT_FALSE(services.infoMenuActive());
  EXPECT_EQ(screen_.focusWindow, nullptr);
  DetachInfoMenu(&screen_);
}

// The game data's filters ask the live window for its entries: the officer
// command's pad for the weapon lists and the stratagem command's pad for
// the stratagem list; without a window neither names a player slot.
TEST_F(InfoMenuWinTest, TheInstalledEntriesAreTheLiveWindowsCommandPads) {
  ASSERT_TRUE(AllocateStratagemEffectTable());
  ASSERT_NE(GetOfficerTable(), nullptr);
  // A realm battle's preparation: ownership is the slot officer's own.
  state_->runningMode = [] { return kRunningModeRealm; };
  // Answers true only when the question names no bit besides kGameModeEquipScreen: asked for that
  // bit alone the remainder is 0, while one further bit makes it nonzero and the answer false.
  state_->gameModeFlags = [](uint32_t a, uint32_t) { return (a & ~kGameModeEquipScreen) == 0; };
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  // Over the set above: the installer keeps the members in place.
  InstallInfoMenu();
  constexpr int32_t kStratagem = 20;
  GetStratagemEffectRecord(GetStratagemEffectTable(), kStratagem)->pair[0] = 0;
  BattleSetup* setup = GetBattleSetup();
  const int32_t officers[2] = {60, 61};
  for (int32_t pad = 0; pad < 2; ++pad) {
    // Pad 0 gets officer 60 with slot kind 1, pad 1 gets officer 61 with kind 2. Ownership can
    // then be traced from a pad to its slot and on to that officer's flags.
    SetSlotOfficer(setup, 0, pad, static_cast<int16_t>(officers[pad]));
    SetSlotKind(setup, 0, pad, static_cast<int8_t>(pad + 1));
  }
  // Only the second player's officer knows the stratagem.
  SetOfficerFlag128(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officers[1])), kStratagem,
                    true);

  const struct {
    int32_t weaponPad;
    int32_t stratagemPad;
    bool owned;
  } cases[] = {{0, 1, true}, {1, 0, false}, {0, 0, false}, {1, 1, true}};
  // Ownership must follow the stratagem pad alone. {0, 1} is owned and {1, 0} is not, although the
  // weapon pad says the opposite in both, so a mix-up of the two entries would fail.
  for (const auto& c : cases) {
    menu_->bushou.pad = c.weaponPad;
    menu_->stratagem.pad = c.stratagemPad;
    EXPECT_EQ(GetInfoMenuWeaponEntry(), c.weaponPad);
    EXPECT_EQ(GetInfoMenuStratagemEntry(), c.stratagemPad);
    EXPECT_EQ(UiFilteringFunc::Stratagem::IsOwnStratagem(kStratagem, -1), c.owned)
        << "stratagem pad " << c.stratagemPad;
  }

  // The second pad deciding the officer command makes it the weapon entry.
  menu_->bushou.pad = 0;
  OpenMenu(true);
  ASSERT_TRUE(PointAt(kInfoComBushou, 1));
  Press(menu_, Decide(), 1);
  EXPECT_EQ(menu_->currentCommand, &menu_->bushou);
  EXPECT_EQ(GetInfoMenuWeaponEntry(), 1);
  menu_->bushou.Open(0, 1, 0);

  DeleteInfoMenuWin();
  // Cleared because the window is gone. TearDown calls DeleteInfoMenuWin again, which then finds
  // no window to delete.
  menu_ = nullptr;
  EXPECT_EQ(GetInfoMenuWeaponEntry(), -1);
  EXPECT_EQ(GetInfoMenuStratagemEntry(), -1);
  EXPECT_FALSE(UiFilteringFunc::Stratagem::IsOwnStratagem(kStratagem, -1)) << "no window, no owner";
  ReleaseStratagemEffectTable();
}

// Makes the icon drawing callable from the test without changing the menu class itself.
struct TopMenuIcons : CIMTopMenu {
  using CIMTopMenu::DrawMenuItemIcon;
};

// Item 3 shows picture 14 while neither game-mode bit 0x80 nor 0x1000 is
// set, 15 once one is; the other items keep their codes.
TEST_F(InfoMenuWinTest, TheTopMenusThirdPictureFollowsTheGameMode) {
  ASSERT_TRUE(CreateLinkTexSet(LINK_TEX_SET_19));
  LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_19);
  for (int32_t p = 0; p < 60; ++p) {
    // The third field is the picture's left edge in a sheet 1024 wide, so picture p starts at
    // texel p. The pictures overlap, which does not matter here: the left edge only has to
    // identify the picture.
    const SpriteSheetRecord r{0, 0, static_cast<uint16_t>(p), 0, 40, 30, 1024, 1024};
    std::memcpy(sheet->dataA + p * sizeof r, &r, sizeof r);
  }
  TopMenuIcons menu;
  CPrimSprt sprite;
  const auto picture = [&](int32_t item) {
    // Planted so that a call that draws nothing is noticed: it would come out as -1024. A drawn
    // picture 14 gives 14 / 1024, and multiplying by 1024 brings back 14.
    sprite.u0 = -1.0f;
    EXPECT_TRUE(menu.DrawMenuItemIcon(item, {0.0f, 0.0f}, &sprite, false, true));
    return std::lround(sprite.u0 * 1024.0f);
  };
  EXPECT_EQ(picture(3), 14);
  EXPECT_EQ(picture(0), 7);
  SetModeFlags(0x1000, 0);
  EXPECT_EQ(picture(3), 15);
  ClearModeFlags();
  SetModeFlags(0x80, 0);
  EXPECT_EQ(picture(3), 15);
  ReleaseLinkTexSet19();
}


// ------------------------------------------------------------ the battle map ---

// The scene's battle map stays under the top menu and the pages that mark
// it (purposes, battle information, base edit, army orders); the other
// commands, the tutorial and the save cover it, and it comes back with the
// top menu unless the menu does not share it.
class InfoMenuWinMapTest : public InfoMenuWinTest {
 protected:
  void SetUp() override {
    // The base builds the game state, the screen and the menu first; the map window is then taken
    // from the HUD parts.
    InfoMenuWinTest::SetUp();
    ASSERT_TRUE(parts_.ok());
    map_ = GetHudObjectTable()->infoMap;
    ASSERT_NE(map_, nullptr);
  }
  // The menu opened with its map up and settled.
  void OpenWithMap() {
    // The map is put at rest first so that the move to opening must come from the menu. It is then
    // set to open by hand, so a later closing is the work of the command being tested.
    map_->state = kWindowIdle;
    OpenMenu(false);
    ASSERT_EQ(map_->state, kWindowOpening) << "the map comes up with the menu";
    map_->state = kWindowOpen;
  }

  // A member of the derived class, so it is created after the base's heap and destroyed before it.
  ScopedHudParts parts_;
  CInfoMap* map_ = nullptr;
};

TEST_F(InfoMenuWinMapTest, CommandsThatDoNotMarkTheMapTakeItDown) {
  struct Case {
    const char* name;
    int32_t command;
    int32_t state;
  };
  // Battle information marks places on the map and leaves it open. The other three cover the
  // screen, so the decide itself must already start the map's leave.
  const Case cases[] = {
      {"battle information", kInfoComBattle, kWindowOpen},
      {"officer", kInfoComBushou, kWindowClosing},
      {"stratagems", kInfoComStratagem, kWindowClosing},
      {"configuration", kInfoComConfig, kWindowClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu_->currentCommand = nullptr;
    OpenWithMap();
    ASSERT_TRUE(PointAt(c.command, 0));
    Press(menu_, Decide());
    ASSERT_NE(menu_->currentCommand, nullptr);
    EXPECT_EQ(map_->state, c.state);
    menu_->currentCommand->Open(0, 1, 0);
  }
}

TEST_F(InfoMenuWinMapTest, TheMapComesBackWithTheTopMenuWhenShared) {
  for (const uint8_t sharing : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(sharing);
    menu_->currentCommand = nullptr;
    OpenWithMap();
    // Written after the opening, because OpenWithMap expects the map to come up. The byte is thus
    // tested only for the way back from the command.
    menu_->mapSharing = sharing;
    ASSERT_TRUE(PointAt(kInfoComBushou, 0));
    Press(menu_, Decide());
    RunMenu(20);
    ASSERT_EQ(map_->state, kWindowClosing);
    map_->state = kWindowClosed;  // the battle's step has finished the leave
    ASSERT_TRUE(Press(&menu_->bushou, Cancel()));
    RunMenu(20);
    ASSERT_EQ(menu_->currentCommand, nullptr);
    EXPECT_EQ(map_->state, sharing != 0 ? kWindowOpening : kWindowClosed);
  }
}

// The menu's close ends with the map at rest, whatever its leave had
// reached.
TEST_F(InfoMenuWinMapTest, AFinishedCloseLeavesTheMapClosed) {
  OpenWithMap();
  Press(menu_, Cancel());
  ASSERT_EQ(map_->state, kWindowClosing);
  // The close finishes within these updates and sets the map to closed itself, without depending
  // on how far the leave started by the cancel has come.
  RunMenu(5);
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(map_->state, kWindowClosed);
}

// Nothing but the menu steps the scene's map: every frame, open or not.
TEST_F(InfoMenuWinMapTest, TheMenuStepsTheMapEveryFrame) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  // Static so that the hook, a lambda without captures, can count in it. It is set to 0 separately
  // because a static keeps its value if the test is repeated.
  static int32_t steps;
  steps = 0;
  hud->miniMapPicture = [](bool, HudMiniMapLayout*) { return true; };
  hud->infoMap.refreshLayers = [](CInfoMap*) { ++steps; };
  // Static because the map keeps a pointer to it, which may still be read after this function has
  // returned.
  static const InfoMapTileTable tiles{};
  map_->tileTable = &tiles;
  map_->state = kWindowClosed;
  ASSERT_EQ(menu_->open, 0);
  RunMenu(2);
  EXPECT_EQ(steps, 2) << "a closed menu";
  OpenMenu(false);
  // Opening the menu started the map's own opening. Putting it back to closed gives the open menu
  // the same starting point as the closed one, so only the menu's state differs.
  map_->state = kWindowClosed;
  RunMenu(1);
  EXPECT_EQ(steps, 3) << "an open menu";
}

TEST_F(InfoMenuWinMapTest, TheTutorialAndTheSaveCoverTheMap) {
  OpenWithMap();
  Press(menu_, 0x800000);
  EXPECT_EQ(map_->state, kWindowClosing);
  map_->state = kWindowClosed;
  // The map was set to closed just before, so its opening here is started by the handler that
  // brings the top menu back.
  OnTutorialWindowEvent(menu_);
  EXPECT_EQ(map_->state, kWindowOpening) << "back with the top menu";

  map_->state = kWindowOpen;
  // The request kind must allow saving, otherwise the yes below would only give the top menu back
  // and the map would stay up.
  GetBattleRequest()->requestKind = 0;
  ASSERT_TRUE(PointAt(kInfoComSave, 0));
  Press(menu_, Decide());
  Answer(2);
  EXPECT_EQ(map_->state, kWindowClosing);
}

}  // namespace info_menu_win_test
