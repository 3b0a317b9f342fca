// The info menu's shared state and the pieces over it, on a real game state
// (battle request, battle set-up, stage records, officer table) and a real
// menu window: the menu's reset, the start-battle test, the frame message
// callback, the players' battle officers, the screen-guide entry of the
// battle, the top menu's activation and decide refusal, the detail panel's
// reset and the wait job on background reader 0.

#include "game/modes/infomenu/info_menu_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/infomenu/detail_panel_texts.h"
#include "game/modes/infomenu/info_menu_wait_job.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Runs the menu code against a real game state built on a private heap, with the window created on
// top of it. The shared menu state and the battle request are globals that outlive a test, so both
// SetUp and TearDown put them back; a test may therefore leave them in any condition without
// affecting the next one.
class InfoMenuStateTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;

  // A failed ASSERT returns from here at once; the framework then skips the test body but still
  // calls TearDown. The game state has to come first, because the set-up, the tables and the
  // request used below belong to it.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(GetBattleSetup(), nullptr);
    ASSERT_NE(GetOfficerTable(), nullptr);
    ASSERT_NE(GetStageInfoTable(), nullptr);
    InitBattleRequest(GetBattleRequest());
    GetInfoMenuState() = InfoMenuState{};
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
  }
  void TearDown() override {
    // A test that stops early can leave its wait job queued, and that job holds the address of a
    // local variable of the test. It is cancelled before anything else goes.
    CancelBackRead(0, &EmptyCallback);
    DeleteInfoMenuWin();
    GetInfoMenuState() = InfoMenuState{};
    InitBattleRequest(GetBattleRequest());
    ReleaseGameState();
  }

  // The request keeps officer ids as signed 16-bit words, so a negative id such as -1 arrives
  // there unchanged and can stand for a player without a valid officer.
  static void SetOfficers(int16_t first, int16_t second) {
    GetBattleRequest()->playerOfficer[0] = first;
    GetBattleRequest()->playerOfficer[1] = second;
  }
  // Gives the address of the record inside the table, so comparing with it proves that the very
  // same record was returned and not one with equal contents.
  static OfficerRecord* Officer(int32_t id) { return GetOfficerRecord(GetOfficerTable(), id); }

  ScopedProgramHeap heap_{kHeapBytes};
  // Not owned: DeleteInfoMenuWin in TearDown frees the window without going through this pointer.
  CInfoMenuWin* menu_ = nullptr;
};

// ------------------------------------------------------------- the reset ---

TEST_F(InfoMenuStateTest, ResetClearsTheMenuAndPutsTheSharedStateBack) {
  // A reference to the one shared instance, so the checks after the reset read what the reset
  // wrote there. Each value planted below differs from the one expected afterwards, which makes a
  // skipped field show up.
  InfoMenuState& state = GetInfoMenuState();
  state.open = 1;
  state.flag = 1;
  state.player = 1;
  for (int32_t& word : state.words) word = 7;
  for (int32_t& id : state.ids) id = 40;
  state.word = 9;
  state.byte = 3;
  menu_->open = 1;
  menu_->onlineSubCommand = 3;
  menu_->pendingWord = 4;
  menu_->topMenu.m_openTimer = 33;
  menu_->lastCommand = 15;
  menu_->reloadA = 1;
  menu_->twoPads = 1;
  menu_->detailPanel.title.SetHidden(false);
  menu_->detailPanel.rowSprites[27].SetHidden(false);

  ResetInfoMenu(menu_);
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(menu_->onlineSubCommand, 0);
  EXPECT_EQ(menu_->pendingWord, 0);
  EXPECT_EQ(menu_->topMenu.m_openTimer, 0) << "the top menu is activated again";
  EXPECT_EQ(menu_->lastCommand, 0);
  EXPECT_EQ(menu_->reloadA, 0);
  EXPECT_EQ(menu_->twoPads, 0);
  EXPECT_TRUE(menu_->detailPanel.title.IsHidden());
  EXPECT_TRUE(menu_->detailPanel.rowSprites[27].IsHidden());
  EXPECT_EQ(state.open, 0);
  EXPECT_EQ(state.flag, 0);
  EXPECT_EQ(state.player, 0);
  for (int32_t word : state.words) ASSERT_EQ(word, 0);
  // The ids go back to -1 while the other fields checked here go back to 0, so clearing the whole
  // structure with zeros would fail.
  for (int32_t id : state.ids) EXPECT_EQ(id, -1);
  EXPECT_EQ(state.word, 0);
  EXPECT_EQ(state.byte, 0);

  // Without a window only the shared state is reset.
  state.player = 1;
  state.ids[2] = 5;
  ResetInfoMenu(nullptr);
  EXPECT_EQ(state.player, 0);
  EXPECT_EQ(state.ids[2], -1);
}

TEST_F(InfoMenuStateTest, AllPlayersAreDoneAloneOrOnceBothPadsChoseToStart) {
  struct Case {
    uint8_t twoPads, ready0, ready1;
    bool done;
  };
  // With twoPads 0 the ready bytes are ignored: {0, 0, 0} is already done. With twoPads 1 both
  // bytes must be set, so {1, 1, 0} and {1, 0, 1} still wait for the other player.
  const Case cases[] = {
      {0, 0, 0, true}, {0, 1, 0, true}, {1, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}, {1, 1, 1, true},
  };
  for (const Case& c : cases) {
    menu_->twoPads = c.twoPads;
    menu_->padReady[0] = c.ready0;
    menu_->padReady[1] = c.ready1;
    EXPECT_EQ(InfoMenuAllPlayersDone(menu_), c.done)
        << int{c.twoPads} << " " << int{c.ready0} << " " << int{c.ready1};
  }
  EXPECT_FALSE(InfoMenuAllPlayersDone(nullptr));
}

// ------------------------------------------------------- the frame message ---

class MessageScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

TEST_F(InfoMenuStateTest, TheMessageCallbackClearsTheOpenByteOnceTheMessageWasAnswered) {
  InfoMenuState& state = GetInfoMenuState();
  state.open = 1;
  // With no current frame there is no message window to look at, so the callback must return
  // nonzero and leave the open byte alone.
  GetGameSystem()->currentFrame.store(nullptr);
  EXPECT_NE(InfoMenuMessageDone(nullptr), 0) << "no screen";
  EXPECT_EQ(state.open, 1);

  MessageScreen screen;
  GetGameSystem()->currentFrame.store(&screen);
  for (int32_t wait : {FREE_WIN_WAIT_NONE, FREE_WIN_WAIT_PRESSED}) {
    screen.CurrentMessageWindow().waitMode = wait;
    EXPECT_NE(InfoMenuMessageDone(nullptr), 0) << wait;
    EXPECT_EQ(state.open, 1);
  }
  // Of the three wait modes tried, this is the one that makes the callback return 0 and clear the
  // open byte. The two in the loop above leave the byte at 1.
  screen.CurrentMessageWindow().waitMode = FREE_WIN_WAIT_WAITING;
  EXPECT_EQ(InfoMenuMessageDone(&state), 0);
  EXPECT_EQ(state.open, 0);
  // The screen is a local variable, so the global frame pointer has to be dropped before it goes
  // out of scope.
  GetGameSystem()->currentFrame.store(nullptr);
}

// ------------------------------------------------------- the battle's officers ---

TEST_F(InfoMenuStateTest, OfficerIdsAreThePlayersWordsOfTheRequest) {
  // 2500 lies above 2102, the highest id the record lookup accepts in the next test. The id getter
  // still hands it back as it is; only the record lookup checks the range.
  SetOfficers(120, 2500);
  EXPECT_EQ(GetBattleOfficerId(0), 120);
  EXPECT_EQ(GetBattleOfficerId(1), 2500) << "unchecked";
  // Only the two player words are read.
  for (int32_t index : {-1, 2, 5}) EXPECT_EQ(GetBattleOfficerId(index), -1) << index;
}

TEST_F(InfoMenuStateTest, OfficerRecordsFallBackToTheCurrentPlayerThenPlayerZeroThenOfficerZero) {
  struct Case {
    int16_t first, second;
    int32_t currentPlayer;
    int32_t index;
    int32_t officer;
  };
  // An index outside 0..1 is replaced by the current player, and an id outside 0..2102 by player
  // 0's. {10, 2103, 1, 5, 10}: index 5 becomes player 1, whose 2103 is too high, so player 0's
  // officer 10 is taken. {-5, 30, 0, 0, 0}: player 0 has no valid id and player 1 is not tried,
  // which leaves officer 0.
  const Case cases[] = {
      {10, 20, 0, 0, 10},     {10, 20, 0, 1, 20},        {10, 20, 1, 5, 20},  // 5 takes the current player
      {10, 20, 0, -1, 10},    {10, 2103, 1, 5, 10},      {10, 2102, 1, 1, 2102},
      {10, -1, 0, 1, 10},     {2103, -1, 0, 1, 0},        {-5, 30, 0, 0, 0},
      {10, 20, 7, 9, 10},  // a current player outside 0..1 reads player 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " player " << c.currentPlayer << " index "
                                    << c.index);
    SetOfficers(c.first, c.second);
    GetInfoMenuState().player = c.currentPlayer;
    EXPECT_EQ(GetBattleOfficerRecord(c.index), Officer(c.officer));
  }
}

// ------------------------------------------------------- the screen-guide entry ---

TEST_F(InfoMenuStateTest, TheGuideEntryFollowsTheBattleKindAndLand) {
  struct Case {
    int32_t kind;
    int32_t land;
    int32_t entry;
  };
  // Within a row of valid lands the entry rises with the land: 286 for land 0 and 309 for land 23,
  // or 461 for land 140 and 470 for land 149. Lands 24, 139, 150 and -1 lie just outside the valid
  // ranges and give 0. Kind 10 has the low range but not the high one, so land 140 gives 0 there.
  const Case cases[] = {
      {0, 0, 286},   {4, 23, 309},  {6, 140, 461}, {6, 149, 470}, {0, 24, 0},   {0, 150, 0},  {0, -1, 0},
      {10, 0, 400},  {10, 23, 423}, {10, 24, 0},   {10, 140, 0},
      {1, 5, 261},   {9, 145, 456}, {2, 139, 0},   {12 + 1, 5, 0}, {255, 5, 0},
  };
  BattleSetup* setup = GetBattleSetup();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " land " << c.land);
    SetBattleType(setup, static_cast<uint8_t>(c.kind));
    SetSetupParamSecondWord(setup, c.land);
    EXPECT_EQ(GetInfoMenuEntryId(), c.entry);
  }
}

TEST_F(InfoMenuStateTest, EventAndRequestBattlesTakeTheirStagesGuideWord) {
  StageInfoTable* stages = GetStageInfoTable();
  GetStageInfoRecord(stages, 40)->word15 = 512;
  GetStageInfoRecord(stages, 41)->word15 = 999;
  // Stage 255 gets a word of its own so that a stage of -1 cut down to one byte, which would be
  // 255, would return 77 instead of the expected 0.
  GetStageInfoRecord(stages, 255)->word15 = 77;
  BattleSetup* setup = GetBattleSetup();
  SetSetupParamSecondWord(setup, 3);  // the land plays no part
  struct Case {
    int32_t kind;
    int32_t stage;
    int32_t entry;
  };
  const Case cases[] = {{11, 40, 512}, {12, 40, 512}, {11, 41, 0}, {12, 255, 77}, {11, -1, 0}, {11, -300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stage " << c.stage);
    SetBattleType(setup, static_cast<uint8_t>(c.kind));
    SetSetupParamFirstWord(setup, c.stage);
    EXPECT_EQ(GetInfoMenuEntryId(), c.entry);
  }
}

TEST_F(InfoMenuStateTest, NoSetUpGivesNoGuideEntry) {
  ReleaseGameState();
  ASSERT_EQ(GetBattleSetup(), nullptr);
  EXPECT_EQ(GetInfoMenuEntryId(), 0);
  // TearDown initialises the battle request again and releases the state, so the state has to
  // exist once more when this test ends.
  ASSERT_TRUE(InitGameState());
}

// ------------------------------------------------------------- the top menu ---

TEST_F(InfoMenuStateTest, ActivatingTheTopMenuGreysArmyOrdersWithoutABattle) {
  CIMTopMenu& top = menu_->topMenu;
  top.m_openTimer = 50;
  // The two bytes start with opposite values: the army-order byte must flip to 1 while byte 3 must
  // stay as it was.
  top.m_greyed[kInfoComOrderArmy] = 0;
  top.m_greyed[3] = 1;
  top.OpenMenu();
  EXPECT_TRUE(top.IsShown());
  EXPECT_EQ(top.m_cursorState, 11) << "the active look of the top menu's mode";
  EXPECT_EQ(top.m_openTimer, 0);
  EXPECT_EQ(top.m_greyed[kInfoComOrderArmy], 1) << "no battle data: no army can take an order";
  EXPECT_EQ(top.m_greyed[3], 1) << "other commands keep their bytes";
  top.CloseMenu();
  EXPECT_FALSE(top.IsShown());
  EXPECT_EQ(top.m_cursorState, 24);
}

// Every activation decides the army-order command again: greyed while no
// army of side 0 can take an order, offered again once one can.
TEST_F(InfoMenuStateTest, ActivatingTheTopMenuOffersArmyOrdersAgainOnceAnArmyCanTakeOne) {
  ScopedBattleData data;
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  BattleSideRecord& side = data->sides[0];
  side.commanderArmy = 0;
  side.listFlags = 0;
  // Army 4 already belongs to side 0 here but is not in the side's list yet, so the first
  // activation shows that belonging to the side is not enough.
  data->armies[4].side = 0;
  data->armies[4].flags = 0;
  CIMTopMenu& top = menu_->topMenu;
  top.m_greyed[kInfoComOrderArmy] = 1;
  top.OnActivate();
  EXPECT_EQ(top.m_greyed[kInfoComOrderArmy], 1) << "no army in side 0's list";

  side.regularArmies.Add(4);
  top.OnActivate();
  EXPECT_EQ(top.m_greyed[kInfoComOrderArmy], 0) << "army 4 takes orders";

  // Army 4 stays in the list; bit 0 of the side's flags alone is enough to grey the command again.
  side.listFlags = 0x1u;  // the side left the lists
  top.OnActivate();
  EXPECT_EQ(top.m_greyed[kInfoComOrderArmy], 1);
  FreeSimBlock();
}

// ------------------------------------------------------------- the detail panel ---

TEST_F(InfoMenuStateTest, TheDetailPanelResetEmptiesItsTextsAndHidesItsSprites) {
  DetailPanelPrims& panel = menu_->detailPanel;
  // Static because the texts that the reset does not touch keep pointing at these quads until
  // TearDown deletes the window, after this function has returned.
  static GlyphQuad quads[4];
  for (int32_t i = 0; i < kDetailPanelTexts; ++i) {
    panel.texts[i].count = 4;
    panel.texts[i].string = "old";
    panel.texts[i].quads = quads;
  }
  panel.title.SetHidden(false);
  for (CPrimSprt& sprite : panel.rowSprites) sprite.SetHidden(false);

  ResetDetailPanelTexts(&panel);
  for (int32_t i = 0; i < kDetailPanelTexts; ++i) {
    SCOPED_TRACE(i);
    // Of all the texts filled above, only 6 to 10 are emptied. Text 5 and text 11 must keep their
    // count of 4 and both pointers, so a reset that runs one too far at either end fails.
    const bool reset = i >= 6 && i <= 10;
    EXPECT_EQ(panel.texts[i].count, reset ? 0 : 4);
    EXPECT_EQ(panel.texts[i].string == nullptr, reset);
    EXPECT_EQ(panel.texts[i].quads == nullptr, reset);
  }
  EXPECT_TRUE(panel.title.IsHidden());
  for (const CPrimSprt& sprite : panel.rowSprites) EXPECT_TRUE(sprite.IsHidden());
  ResetDetailPanelTexts(nullptr);
}

// --------------------------------------------------------------- the wait job ---

TEST_F(InfoMenuStateTest, TheWaitJobClearsItsWordOnceFinishedOrAbortedAndFreesItsSlot) {
  // The readers are not started: the test reports the job's states the way
  // the reader's poll would.
  for (uint32_t final : {kBackReadDone, kBackReadAborted}) {
    SCOPED_TRACE(final);
    int32_t wait = 0;
    ASSERT_TRUE(QueueInfoMenuWaitJob(&wait));
    EXPECT_EQ(wait, 1);
    // The job is recognised by reader 0 together with the address of EmptyCallback, the same pair
    // TearDown uses to cancel it.
    EXPECT_TRUE(HasBackReadRequest(0, &EmptyCallback));
    // None of these states ends the job. The bare 5 is ignored in the same way as the named ones,
    // so the word stays 1 and the slot stays taken.
    for (uint32_t state : {kBackReadFree, kBackReadQueued, kBackReadRunning, 5u}) {
      InfoMenuWaitJobDone(state, 0);
      EXPECT_EQ(wait, 1) << state;
    }
    EXPECT_TRUE(HasBackReadRequest(0, &EmptyCallback));
    InfoMenuWaitJobDone(final, 0);
    EXPECT_EQ(wait, 0);
    EXPECT_FALSE(HasBackReadRequest(0, &EmptyCallback));
  }
  EXPECT_FALSE(QueueInfoMenuWaitJob(nullptr));
  EmptyCallback();
}

TEST_F(InfoMenuStateTest, ASecondWaitTakesOverTheOneJob) {
  int32_t first = 0;
  int32_t second = 0;
  ASSERT_TRUE(QueueInfoMenuWaitJob(&first));
  ASSERT_TRUE(QueueInfoMenuWaitJob(&second));
  // Queuing the second wait has to release the first word, because the job's single completion
  // clears only the word it holds at that time. Otherwise the first waiter would wait forever.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  InfoMenuWaitJobDone(kBackReadDone, 0);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(HasBackReadRequest(0, &EmptyCallback));
}

}  // namespace

TEST_F(InfoMenuStateTest, ResettingTheTopMenuRebuildsItsCommandsFromTheGameState) {
  CIMTopMenu& top = menu_->topMenu;
  // Cursors, a greyed byte and the chain link are all given stale values first, so the rebuild has
  // to overwrite them and not merely fill an empty menu.
  top.m_cursor[0] = 4;
  top.m_cursor[1] = 2;
  top.m_greyed[1] = 1;
  top.next = &menu_->bushou;
  top.ResetMenu();
  // No game-mode flag, no player commanding side 0, no siege, a request
  // of another kind.
  const std::vector<int32_t> expected = {0, 1, 3, 4, 6, 12, 13};
  EXPECT_EQ(std::vector<int32_t>(top.m_visible, top.m_visible + top.m_visibleCount), expected);
  for (int32_t command = 0; command < kInfoMenuCommands; ++command) {
    const bool shown = std::find(expected.begin(), expected.end(), command) != expected.end();
    EXPECT_EQ(top.m_shown[command], shown ? 1 : 0) << command;
    // A command left out of the list is greyed as well as hidden, so the two byte arrays are exact
    // opposites after a reset.
    EXPECT_EQ(top.m_greyed[command], shown ? 0 : 1) << command;
  }
  EXPECT_EQ(top.m_cursor[0], 0);
  EXPECT_EQ(top.m_cursor[1], 0);
  EXPECT_EQ(top.next, nullptr);

  // A player commanding side 0 brings the army-order command.
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  setup->sides[0].slots[0].kind = 1;
  setup->sides[0].slots[0].flags = 0x02;
  top.ResetMenu();
  // The seven commands from before plus the army orders. The list stays in rising order, so the
  // new command takes position 4, behind 0, 1, 3 and 4, and pushes the later ones back by one.
  EXPECT_EQ(top.m_visibleCount, 8);
  EXPECT_EQ(top.m_visible[4], kInfoComOrderArmy);
  EXPECT_EQ(top.m_greyed[kInfoComOrderArmy], 0);
}
