/*
 * Drives the free mode's main menu window with no screen around it, by calling its handlers and
 * its child windows' decide and cancel methods directly and reading back the state. One child at a
 * time takes the input, so most checks ask where inputChild points after a step. A choice runs
 * from the battle-type menu to a select window or sheet, on to a land, officer, position or
 * costume window, and back with its result. The settings record and battle request are shared
 * state, prepared before the menu is built. Previews and the online steps advance through
 * OnUpdate, one call per frame.
 */
#include "game/modes/free/free_main_menu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/data/state/officer_record.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_setting_attack_win.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/ui/window_open_record.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/free/held_content.h"
#include "tests/game/modes/free/usable_person.h"

namespace {

// Fixture that owns one menu and counts how often it calls its owner back. Building is left to
// each test, so a test can fill the settings record or hold content items before the menu's SetUp
// reads them.
class FreeMainMenuTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    InitBattleRequest(GetBattleRequest());
    settings_ = AllocFreeBattleSettings();
  }
  // The menu outlives this call: menu_ is destroyed with the fixture object, after the settings
  // record has been freed.
  void TearDown() override {
    FreeFreeBattleSettings();
    StateRulesTest::TearDown();
  }
  // May be called repeatedly in one test. The assignment destroys the previous menu, but calls_
  // keeps its count, so a test that builds twice must not expect it to start from zero.
  void Build() {
    menu_ = std::make_unique<CFreeMainMenuWindow>();
    menu_->userData = &calls_;
    menu_->callback = [](void* data) { ++*static_cast<int32_t*>(data); };
    menu_->SetUp();
    menu_->Open(1, 1, 0);
  }
  // Puts the cursor on the entry first, because the event carries no entry of its own: 1 means
  // decide, and 2, used elsewhere here, means back.
  void ChooseBattleType(int32_t entry) {
    menu_->battleTypeMenu.m_cursor[0] = entry;
    menu_->OnBattleTypeMenu(1);
  }
  // Event battle 10's officer list opened from its sheet's row 4, on the
  // tab of the officers 0..99 with the cursor on `officer`.
  void OpenEventOfficerList(int32_t officer) {
    ChooseBattleType(kFreeBattleEvent);
    menu_->OnEventBattleSelected(10);
    CFreeEventCharacterSelectListWin& events = menu_->eventCharaList;
    // The tab comes before the cursor: an officer can be selected once the filter lists him, and
    // the list must already stand on him when it opens, since opening shows its officer at once.
    events.SetFilterParam(kFreeCharaCategoryMain);
    UiListBase::SelectId(events.Data(), officer);
    menu_->eventSettings.cursorRow = 4;
    // A failed ASSERT in a helper leaves just the helper, so callers wrap this one in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(menu_->eventSettings.OnDecide());
    ASSERT_EQ(menu_->inputChild, &events);
  }

  // Copies the first count entries of the sequence, which are the ids left after filtering, in the
  // order shown.
  std::vector<int32_t> ListedLands() const {
    const CUiListBase* data = menu_->landSelect.landList.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  void DecideLand(int32_t land) {
    UiListBase::SelectId(menu_->landSelect.landList.Data(), land);
    // Catches a land the current filter leaves out; otherwise the decision below would go out for
    // whatever land the cursor stood on.
    ASSERT_EQ(menu_->landSelect.landList.GetCurrentItem(), land);
    OnLandListEvent(&menu_->landSelect, kFreeListEventDecide);
  }
  static bool Has(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  // Borrowed: FreeFreeBattleSettings releases the record in TearDown.
  FreeBattleSettings* settings_ = nullptr;
  std::unique_ptr<CFreeMainMenuWindow> menu_;
  // Rises by one each time the menu reports to its owner, which it does on leaving or on starting
  // a battle; goToBattle tells the two apart.
  int32_t calls_ = 0;
};

using FreeMainMenuPositionsTest = FreeMainMenuTest;

// Restoring takes both a valid record and a mode of event or request. The third case has the right
// mode without the valid mark, the last two the mark with other modes, and all three must give the
// defaults.
TEST_F(FreeMainMenuTest, SetUpRestoresTheEventSheetOnlyAfterAnEventOrRequestBattle) {
  struct Case {
    uint8_t valid;
    int32_t mode;
    bool restored;
  } cases[] = {
      {1, kFreeModeEvent, true}, {1, kFreeModeRequest, true}, {0, kFreeModeEvent, false},
      {1, kFreeModeArmyA, false}, {1, kFreeModeNone, false},
  };
  for (const Case& c : cases) {
    InitFreeBattleSettings(settings_);
    settings_->valid = c.valid;
    settings_->mode = c.mode;
    // Each stored value differs from the sheet's default, so a restore can't pass unnoticed:
    // difficulty 0 against 2, ally level 5 against 3, officer 321 against -1.
    settings_->difficulty = 0;
    settings_->allyLevel = 5;
    settings_->enemyLevel = 6;
    settings_->armyA[0] = 321;
    Build();
    EXPECT_EQ(menu_->eventSettings.officer, c.restored ? 321 : -1) << c.mode;
    EXPECT_EQ(menu_->eventSettings.allyLevel, c.restored ? 5 : 3) << c.mode;
    EXPECT_EQ(menu_->eventSettings.difficulty, c.restored ? 0 : 2) << c.mode;
    EXPECT_EQ(menu_->goToBattle, 0);
    EXPECT_EQ(menu_->inputChild, &menu_->battleTypeMenu);
  }
}

TEST_F(FreeMainMenuTest, BattleTypesOpenTheirWindowsAndBackLeavesTheMenu) {
  Build();
  ChooseBattleType(kFreeBattleArmyB);
  EXPECT_EQ(GetBattleRequest()->battleId, 1);
  EXPECT_EQ(menu_->inputChild, &menu_->armySettings);
  EXPECT_TRUE(menu_->armySettings.IsShown());
  EXPECT_EQ(menu_->armySettings.playerInArmyA, 0);
  // Back from the sheet returns to the battle-type menu.
  menu_->armySettings.OnCancel();
  EXPECT_EQ(menu_->inputChild, &menu_->battleTypeMenu);

  ChooseBattleType(kFreeBattleRequest);
  EXPECT_EQ(menu_->inputChild, &menu_->requestSelect);
  // Plays the select window's own cancel: it leaves -1 as the chosen scenario and then calls its
  // owner, here the menu.
  menu_->requestSelect.chosenScenario = -1;
  menu_->requestSelect.callback(menu_->requestSelect.userData);
  EXPECT_EQ(menu_->inputChild, &menu_->battleTypeMenu);

  // Backing out of the battle-type menu ends the visit. The count of 1 also shows that the two
  // returns above stayed inside the menu and did not reach the owner.
  menu_->OnBattleTypeMenu(2);
  EXPECT_EQ(menu_->goToBattle, 0);
  EXPECT_EQ(calls_, 1);
}

TEST_F(FreeMainMenuTest, StartingAnArmyBattleClearsTheHeldFlagAndGoesToBattle) {
  Build();
  ChooseBattleType(kFreeBattleArmyA);
  CUiFreeGameSettingAttackWin& sheet = menu_->armySettings;
  for (int32_t i = 0; i < 2; ++i) {
    sheet.armyA[i] = 10 + i;
    sheet.armyB[i] = 20 + i;
  }
  sheet.generalA = 0;
  sheet.generalB = 0;
  // Row 6 of the army sheet is the start row; rows 4 and 5, used further down, lead to the land
  // and the positions.
  sheet.cursorRow = 6;
  GetBattleRequest()->pendingFlag = 1;
  ASSERT_TRUE(sheet.OnDecide());
  EXPECT_EQ(GetBattleRequest()->pendingFlag, 0);
  EXPECT_EQ(menu_->goToBattle, 1);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(settings_->mode, kFreeModeArmyA);
}

TEST_F(FreeMainMenuTest, CancelledLandKeepsTheArmyStageAndClearsTheEventStage) {
  Build();
  ChooseBattleType(kFreeBattleArmyA);
  menu_->armySettings.stageId = 12;
  // -1 is what a cancelled land choice hands over. The army sheet ignores it and keeps 12, whereas
  // the event sheet below takes it as clearing the stage.
  menu_->StoreArmyLandChoice(-1);
  EXPECT_EQ(menu_->armySettings.stageId, 12);
  menu_->StoreArmyLandChoice(150);
  EXPECT_EQ(menu_->armySettings.stageId, 150);
  // 180 lies past the last stage id, so it is refused and the 150 stored before it stays.
  menu_->StoreArmyLandChoice(180);
  EXPECT_EQ(menu_->armySettings.stageId, 150);

  menu_->eventSettings.stageId = 12;
  menu_->StoreEventLandChoice(-1);
  EXPECT_EQ(menu_->eventSettings.stageId, -1);
  menu_->StoreEventLandChoice(7);
  EXPECT_EQ(menu_->eventSettings.stageId, 7);
  // The army sheet was the one opened, so it is the store call itself that hands the input to the
  // event sheet.
  EXPECT_EQ(menu_->inputChild, &menu_->eventSettings);
}

TEST_F(FreeMainMenuTest, EventSheetBackReturnsToTheSelectWindowItCameFrom) {
  Build();
  ChooseBattleType(kFreeBattleRequest);
  menu_->OnRequestBattleSelected(45);
  EXPECT_EQ(menu_->inputChild, &menu_->eventSettings);
  EXPECT_EQ(menu_->eventSettings.scenarioId, 45);
  menu_->eventSettings.OnCancel();
  EXPECT_EQ(menu_->inputChild, &menu_->requestSelect);

  // -1 leaves the request list for the battle-type menu, so that the event battles can be entered
  // from there.
  menu_->OnRequestBattleSelected(-1);
  ChooseBattleType(kFreeBattleEvent);
  menu_->OnEventBattleSelected(10);
  menu_->eventSettings.OnCancel();
  EXPECT_EQ(menu_->inputChild, &menu_->eventSelect);

  // Start from the event sheet goes to battle.
  menu_->OnEventBattleSelected(10);
  menu_->StoreEventOfficerChoice(60);
  menu_->eventSettings.stageId = 3;
  // Row 5 starts the battle on the event sheet; rows 3 and 4 open the land window and the officer
  // list. The officer and the stage are filled in first.
  menu_->eventSettings.cursorRow = 5;
  ASSERT_TRUE(menu_->eventSettings.OnDecide());
  EXPECT_EQ(menu_->goToBattle, 1);
  // The mode recorded here is one of the two from which a later menu restores its event sheet.
  EXPECT_EQ(settings_->mode, kFreeModeEvent);
}

TEST_F(FreeMainMenuTest, UpdateClearsTheHeldFlagAndDelaysThePreviewSixteenFrames) {
  Build();
  GetBattleRequest()->pendingFlag = 1;
  menu_->OnUpdate();
  EXPECT_EQ(GetBattleRequest()->pendingFlag, 0);
  menu_->previewPending = 1;
  // Runs 15 updates, one short of the delay of 16, and none of them may make the preview due. The
  // update after the loop is the 16th: it raises previewDue and resets both the pending mark and
  // the counter.
  for (int32_t frame = 1; frame < kFreePreviewDelay; ++frame) {
    menu_->OnUpdate();
    EXPECT_EQ(menu_->previewDue, 0) << frame;
  }
  menu_->OnUpdate();
  EXPECT_EQ(menu_->previewDue, 1);
  EXPECT_EQ(menu_->previewPending, 0);
  EXPECT_EQ(menu_->previewDelay, 0);
}

TEST_F(FreeMainMenuTest, SetUpPlacesTheNetworkWaitingWindowAmongTheChildren) {
  Build();
  EXPECT_EQ(menu_->netWaitingWin.x, kFreeNetWaitingX);
  EXPECT_EQ(menu_->netWaitingWin.y, kFreeNetWaitingY);
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepIdle);
  // It is the last child: the online matching menu stands just before it.
  auto* const first = std::begin(menu_->children);
  auto* const end = std::end(menu_->children);
  auto* const waiting = std::find(first, end, &menu_->netWaitingWin);
  // Both assertions must hold before the step back below: a window not found, or found in the
  // first slot, would make waiting - 1 the wrong slot or an address before the array.
  ASSERT_NE(waiting, end);
  ASSERT_NE(waiting, first);
  EXPECT_EQ(*(waiting - 1), &menu_->onlineMatchingMenu);
  EXPECT_TRUE(std::all_of(waiting + 1, end, [](const CWindow* child) { return child == nullptr; }));
}

TEST_F(FreeMainMenuTest, TheOnlineStepsCarryTheSubFlowOn) {
  Build();
  CDominyWindowBase& waiting = menu_->netWaitingWin;
  // Show the waiting window; the network wait then holds.
  menu_->menuStep = kFreeMenuStepShowWaiting;
  // The step is set by hand and a single update carries it on, so each stage of the online flow
  // can be tested without a network.
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepNetWait);
  EXPECT_TRUE(waiting.IsShown());
  // The held second player is left alone outside the idle step.
  GetBattleRequest()->pendingFlag = 1;
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepNetWait);
  EXPECT_EQ(GetBattleRequest()->pendingFlag, 1);

  // The question keeps the waiting window up and waits for its answer.
  menu_->menuStep = kFreeMenuStepAsk;
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepAwaitAnswer);
  EXPECT_TRUE(waiting.IsShown());
  // A second update with no answer given must change nothing; the question would otherwise pass by
  // itself.
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepAwaitAnswer);

  // The delayed return waits one frame, then the matching menu takes the
  // pads and the waiting window goes.
  menu_->menuStep = kFreeMenuStepDelayToMatching;
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepToMatching);
  // The first update uses up the delay and must not move the input yet; the next one does.
  EXPECT_NE(menu_->inputChild, &menu_->onlineMatchingMenu);
  menu_->OnUpdate();
  EXPECT_EQ(menu_->menuStep, kFreeMenuStepIdle);
  EXPECT_EQ(menu_->inputChild, &menu_->onlineMatchingMenu);
  EXPECT_TRUE(menu_->onlineMatchingMenu.IsShown());
  // It fades out.
  for (int32_t frame = 0; frame < 2 * kTransitionOpenTicks && waiting.IsShown(); ++frame) waiting.Update();
  EXPECT_FALSE(waiting.IsShown());
  // Idle again: the held flag goes.
  menu_->OnUpdate();
  EXPECT_EQ(GetBattleRequest()->pendingFlag, 0);
}

TEST_F(FreeMainMenuTest, TheWaitMessageReopensWhenAPreviewWaitsWhileItCloses) {
  Build();
  WindowOpenRecord record;
  menu_->waitMessage = &record;
  // Opening and then closing brings the record to the closing state, the one from which the update
  // has to turn it back.
  OpenWindowRecord(&record, kWindowKindTakesOwner, true);
  CloseWindowRecord(&record, false);
  ASSERT_EQ(record.state, kUiClosing);
  menu_->previewPending = 1;
  menu_->OnUpdate();
  EXPECT_EQ(record.state, kUiOpening);
  // The preview shown, nothing loads any more: the mark closes.
  menu_->previewPending = 0;
  menu_->OnUpdate();
  EXPECT_EQ(record.state, kUiClosing);
  // The record is a local and dies before the menu does, so the pointer is taken back here.
  menu_->waitMessage = nullptr;
}

TEST_F(FreeMainMenuTest, TearDownDetachesEveryChild) {
  Build();
  // Raised so that the last check proves TearDown clears it; it would otherwise be 0 from the
  // start.
  menu_->previewPending = 1;
  menu_->TearDown();
  for (CWindow* child : menu_->children) EXPECT_EQ(child, nullptr);
  EXPECT_EQ(menu_->inputChild, nullptr);
  EXPECT_EQ(menu_->previewPending, 0);
}

TEST_F(FreeMainMenuTest, LandRowsOpenTheLandWindowAndBringTheChoiceBackToTheirSheet) {
  // Held before the menu is built and until the test ends, because stage 145 can be listed only
  // while its content item is present.
  HeldContentItems held({kFreeContentStageItemBase + 145});
  ASSERT_TRUE(held.Held(1));
  Build();

  // A request battle: realm lands only, without the land request 71 leaves
  // out; a decided land becomes the stage, a cancelled one clears it.
  ChooseBattleType(kFreeBattleRequest);
  menu_->requestSelect.chosenScenario = kFreeLandLeavingScenario;
  menu_->OnRequestBattleSelected(kFreeLandLeavingScenario);
  CUiFreeGameSettingEventWin& event = menu_->eventSettings;
  // Checked first, so that a scenario with a fixed land fails here rather than at the decision on
  // the land row.
  ASSERT_EQ(event.landSelectable, 1);
  event.cursorRow = 3;
  ASSERT_TRUE(event.OnDecide());
  EXPECT_EQ(menu_->inputChild, &menu_->landSelect);
  EXPECT_FALSE(event.IsShown());
  EXPECT_FALSE(Has(ListedLands(), 145));
  EXPECT_FALSE(Has(ListedLands(), kFreeLandLeftOut));
  DecideLand(7);
  EXPECT_EQ(event.stageId, 7);
  EXPECT_EQ(menu_->inputChild, &event);
  EXPECT_TRUE(event.IsShown());
  // The cursor is still on row 3, so this opens the land window again, now with stage 7 stored;
  // the cancel that follows has something to clear.
  ASSERT_TRUE(event.OnDecide());
  OnLandListEvent(&menu_->landSelect, kFreeListEventCancel);
  EXPECT_EQ(event.stageId, -1);
  EXPECT_EQ(menu_->inputChild, &event);

  // An army battle lists the content stage again; a cancel keeps the stage.
  event.OnCancel();
  // Together with the cancel above this goes back two levels, from the sheet to the request list
  // and from there to the battle-type menu.
  menu_->OnRequestBattleSelected(-1);
  ChooseBattleType(kFreeBattleArmyA);
  CUiFreeGameSettingAttackWin& army = menu_->armySettings;
  army.cursorRow = 4;
  ASSERT_TRUE(army.OnDecide());
  EXPECT_EQ(menu_->inputChild, &menu_->landSelect);
  EXPECT_FALSE(army.IsShown());
  // The same land window served the request battle just before, so its hidden content stages and
  // its left-out land must both have been put back for the army battle.
  EXPECT_TRUE(Has(ListedLands(), 145));
  EXPECT_TRUE(Has(ListedLands(), kFreeLandLeftOut));
  DecideLand(145);
  EXPECT_EQ(army.stageId, 145);
  EXPECT_EQ(menu_->inputChild, &army);
  ASSERT_TRUE(army.OnDecide());
  OnLandListEvent(&menu_->landSelect, kFreeListEventCancel);
  EXPECT_EQ(army.stageId, 145);
  EXPECT_EQ(menu_->inputChild, &army);
}

TEST_F(FreeMainMenuTest, TheEventOfficerListStoresTheDecidedOfficerAndRestartsThePreviewDelay) {
  // Done before the menu is built: the character lists offer usable persons, and the cursor can't
  // be put on anybody else.
  for (int32_t person : {5, 60}) MakeUsable(person);
  Build();
  ChooseBattleType(kFreeBattleEvent);
  menu_->OnEventBattleSelected(10);
  CUiFreeGameSettingEventWin& sheet = menu_->eventSettings;
  CFreeEventCharacterSelectListWin& list = menu_->eventCharaList;
  sheet.cursorRow = 4;
  ASSERT_TRUE(sheet.OnDecide());
  EXPECT_EQ(menu_->inputChild, &list);
  EXPECT_FALSE(sheet.IsShown());

  // The tab of the officers 0..99 holds both usable persons.
  list.SetFilterParam(kFreeCharaCategoryMain);
  UiListBase::SelectId(list.Data(), 60);
  ASSERT_EQ(list.GetCurrentItem(), 60);
  // A count part of the way to 16. The cursor move below must set it back to 0, so that the rest
  // is timed from the latest move.
  menu_->previewDelay = 9;
  menu_->OnEventOfficerChosen(14);
  EXPECT_EQ(menu_->previewFromEventList, 1);
  EXPECT_EQ(menu_->previewPending, 1);
  EXPECT_EQ(menu_->previewDelay, 0);
  // The event names no officer; the one under the list's cursor, 60, is stored. The waiting
  // preview is dropped with the list.
  menu_->OnEventOfficerChosen(kFreeListEventDecide);
  EXPECT_EQ(sheet.officer, 60);
  EXPECT_EQ(menu_->inputChild, &sheet);
  EXPECT_TRUE(sheet.IsShown());
  EXPECT_EQ(menu_->previewPending, 0);

  // Cancel returns to the sheet and keeps the officer it had.
  ASSERT_TRUE(sheet.OnDecide());
  // The cursor is moved to 5 before the cancel, so keeping 60 shows that a cancel doesn't take the
  // officer under the cursor.
  UiListBase::SelectId(list.Data(), 5);
  menu_->OnEventOfficerChosen(kFreeListEventCancel);
  EXPECT_EQ(sheet.officer, 60);
  EXPECT_EQ(menu_->inputChild, &sheet);
}

// The model viewer follows the character lists: off while the cursor
// moves, the officer under it once it has rested for 16 frames, off again
// when the list closes; a list opened shows its officer at once.
TEST_F(FreeMainMenuTest, TheViewerShowsTheOfficerTheCursorRestsOnAndNothingWhileItMoves) {
  for (int32_t person : {5, 60}) MakeUsable(person);
  ModelViewerContext* viewer = GetModelViewerContext();
  // The viewer is shared by the whole program and not made by the fixture, so its state is set
  // here and switched off again at the end.
  viewer->visible = 0;
  Build();
  ASSERT_NO_FATAL_FAILURE(OpenEventOfficerList(5));
  CFreeEventCharacterSelectListWin& events = menu_->eventCharaList;
  EXPECT_EQ(viewer->visible, 1) << "the list's officer at once";
  EXPECT_EQ(viewer->officerId, 5);

  // Nothing loads: the wait message stays closed.
  WindowOpenRecord wait;
  menu_->waitMessage = &wait;
  // Empties the viewer, so no model is left to wait for and the update must leave the message
  // hidden.
  ClearViewerContent(viewer);
  menu_->OnUpdate();
  EXPECT_EQ(wait.state, kUiHidden);

  UiListBase::SelectId(events.Data(), 60);
  menu_->OnEventOfficerChosen(14);
  EXPECT_EQ(viewer->visible, 0) << "off while the cursor moves";
  // 15 updates, one short of the delay: the viewer must stay off and must not have been given
  // officer 60 yet.
  for (int32_t frame = 1; frame < kFreePreviewDelay; ++frame) menu_->OnUpdate();
  EXPECT_EQ(viewer->visible, 0);
  EXPECT_NE(viewer->officerId, 60);
  EXPECT_EQ(wait.state, kUiOpening) << "the wait for the rest counts as loading";
  menu_->OnUpdate();
  EXPECT_EQ(viewer->visible, 1);
  EXPECT_EQ(viewer->officerId, 60);
  menu_->OnUpdate();
  EXPECT_EQ(wait.state, kUiOpening) << "the officer's model has not come yet";
  // Stands in for the end of the load: with no preview pending and nothing left in the viewer, the
  // next update closes the message.
  ClearViewerContent(viewer);
  menu_->OnUpdate();
  EXPECT_EQ(wait.state, kUiClosing) << "nothing left to load";
  menu_->OnEventOfficerChosen(kFreeListEventDecide);
  EXPECT_EQ(viewer->visible, 0) << "the list closed";

  // The army list's officer, when the preview list is not the event one.
  CFreeCharacterSelectListWin& army = menu_->armyCharaList;
  army.SetFilterParam(kFreeCharaCategoryMain);
  UiListBase::SelectId(army.Data(), 5);
  ASSERT_EQ(army.GetCurrentItem(), 5);
  // 13 is a cursor move like 14. Coming from the army list it turns previewFromEventList off, so
  // the preview reads that list's officer, 5, and not the event list's 60.
  menu_->OnArmyOfficerChosen(13);
  EXPECT_EQ(menu_->previewFromEventList, 0);
  // Starts at 0 and so runs the full 16 updates, the last of which shows the officer.
  for (int32_t frame = 0; frame < kFreePreviewDelay; ++frame) menu_->OnUpdate();
  EXPECT_EQ(viewer->visible, 1);
  EXPECT_EQ(viewer->officerId, 5);
  viewer->visible = 0;
}

// The costume button of either character list opens the costume list for
// the officer (shown at once) in the list's place; its end returns to that
// list.
TEST_F(FreeMainMenuTest, TheCostumeButtonOpensTheCostumeListAndItsEndReturnsToTheList) {
  for (int32_t person : {5, 60}) MakeUsable(person);
  ModelViewerContext* viewer = GetModelViewerContext();
  Build();
  EXPECT_EQ(menu_->costumeList.x, 97.0f);
  EXPECT_EQ(menu_->costumeList.y, 136.0f);
  ASSERT_NO_FATAL_FAILURE(OpenEventOfficerList(60));
  CFreeEventCharacterSelectListWin& events = menu_->eventCharaList;
  CUiChangeCostumeListWindow& costumes = menu_->costumeList;

  menu_->OnEventOfficerChosen(14);  // a preview waiting
  // Switched off so that the check below proves the costume button itself shows the officer.
  viewer->visible = 0;
  menu_->OnEventOfficerChosen(kFreeListEventCostume);
  EXPECT_EQ(menu_->inputChild, &costumes);
  EXPECT_EQ(costumes.character, 60);
  EXPECT_EQ(GetSelectedGalleryCharacter(), 60);
  EXPECT_EQ(viewer->visible, 1) << "the officer at once, without the delay";
  EXPECT_EQ(viewer->officerId, 60);
  EXPECT_EQ(menu_->previewPending, 0);
  EXPECT_EQ(menu_->previewFromEventList, 1);
  EXPECT_TRUE(costumes.IsShown());

  ASSERT_NE(costumes.callback, nullptr);
  // Plays the end of the costume list through the callback the menu gave it. previewFromEventList
  // is 1 here and 0 in the army half below, matching the list each return leads to.
  CallWindowCallback(&costumes);
  EXPECT_EQ(menu_->inputChild, &events) << "back to the event list";
  EXPECT_TRUE(events.IsShown());

  // The army list comes back to itself.
  CFreeCharacterSelectListWin& army = menu_->armyCharaList;
  army.SetFilterParam(kFreeCharaCategoryMain);
  UiListBase::SelectId(army.Data(), 5);
  menu_->OnArmyOfficerChosen(kFreeListEventCostume);
  EXPECT_EQ(menu_->inputChild, &costumes);
  EXPECT_EQ(menu_->previewFromEventList, 0);
  CallWindowCallback(&costumes);
  EXPECT_EQ(menu_->inputChild, &army);
  viewer->visible = 0;
  // The selected gallery character is global like the viewer; -1 leaves none selected for the
  // tests that follow.
  SetSelectedGalleryCharacter(-1);
}

TEST_F(FreeMainMenuPositionsTest, ThePositionRowLeadsThroughTheOfficerListBackToTheSheet) {
  for (int32_t person : {5, 60}) MakeUsable(person);
  Build();
  ChooseBattleType(kFreeBattleArmyB);
  CUiFreeGameSettingAttackWin& sheet = menu_->armySettings;
  CUiFreeBushouPositionWin& positions = menu_->positionWin;
  CFreeCharacterSelectListWin& list = menu_->armyCharaList;
  // The sheet's armies as the set-up holds them: the player leads army B.
  sheet.armyA[0] = 20;
  sheet.armyB[0] = 10;
  sheet.generalB = 0;
  const int32_t noTroops[kFreeArmySlots] = {};
  // The positions window takes its armies from the battle set-up, so the sheet's officers must be
  // written there before row 5 opens it. The troop counts are all zero, as the test looks at
  // places alone.
  WriteFreeArmiesToSetup(&sheet, noTroops, noTroops);

  sheet.cursorRow = 5;
  ASSERT_TRUE(sheet.OnDecide());
  EXPECT_EQ(menu_->inputChild, &positions);
  EXPECT_TRUE(positions.IsShown());
  EXPECT_FALSE(sheet.IsShown());
  EXPECT_EQ(positions.playerInArmyA, 0);
  EXPECT_EQ(positions.armyA[0], 20);
  EXPECT_EQ(positions.armyB[0], 10);
  EXPECT_EQ(positions.generalB, 0);

  // Choose a slot: the officer list takes the pads.
  positions.activeColumn = kFreePositionArmyA;
  // Column and row together name the slot: place 3 of army A, empty until now.
  positions.cursorRow = 3;
  ASSERT_TRUE(positions.OnDecide());
  EXPECT_EQ(menu_->inputChild, &list);
  EXPECT_TRUE(list.IsShown());
  // The window steps aside while the list has the pads.
  EXPECT_FALSE(positions.IsShown());

  // A cancelled choice returns to the window and places nobody.
  menu_->OnArmyOfficerChosen(kFreeListEventCancel);
  // Cancelling returns to the positions window, not to the sheet, because the list was opened from
  // there; -1 marks the slot as still empty.
  EXPECT_EQ(menu_->inputChild, &positions);
  EXPECT_EQ(positions.armyA[3], -1);

  // A decided one goes into the slot under the window's cursor.
  ASSERT_TRUE(positions.OnDecide());
  list.SetFilterParam(kFreeCharaCategoryMain);
  UiListBase::SelectId(list.Data(), 60);
  ASSERT_EQ(list.GetCurrentItem(), 60);
  menu_->OnArmyOfficerChosen(kFreeListEventDecide);
  // The window kept its column and row while it was hidden, so the officer lands in the slot
  // chosen before the list opened.
  EXPECT_EQ(positions.armyA[3], 60);
  EXPECT_EQ(menu_->inputChild, &positions);
  EXPECT_TRUE(positions.IsShown());
  EXPECT_EQ(menu_->previewPending, 0);

  // Back: the sheet reopens with the columns the window wrote.
  ASSERT_TRUE(positions.OnCancel());
  EXPECT_EQ(menu_->inputChild, &sheet);
  EXPECT_TRUE(sheet.IsShown());
  EXPECT_FALSE(positions.IsShown());
  // Officer 60 comes back in place 3 although places 1 and 2 were never filled: the way through
  // the set-up keeps the places and doesn't close the gaps.
  EXPECT_EQ(sheet.armyA[3], 60);
  EXPECT_EQ(sheet.armyA[0], 20);
  EXPECT_EQ(sheet.armyB[0], 10);
  EXPECT_EQ(sheet.generalB, 0);
  EXPECT_EQ(menu_->goToBattle, 0);
  EXPECT_EQ(calls_, 0);
}

TEST_F(FreeMainMenuPositionsTest, BackFromThePositionsTakesTheSideFromTheBattleTypeMenu) {
  struct Case {
    int32_t currentItem;
    uint8_t playerInArmyA;
  };
  // Each case enters with army B, so the first one, expecting 1, proves that the side is read
  // again from the menu's cursor on the way back. With no entry under the cursor, -1, the player
  // counts as not in army A.
  const Case cases[] = {{kFreeBattleArmyA, 1}, {kFreeBattleArmyB, 0}, {-1, 0}};
  for (const Case& c : cases) {
    Build();
    ChooseBattleType(kFreeBattleArmyB);
    CUiFreeGameSettingAttackWin& sheet = menu_->armySettings;
    sheet.cursorRow = 5;
    ASSERT_TRUE(sheet.OnDecide());
    // Changed while the positions window is open, after the sheet has already taken its side from
    // the first choice.
    menu_->battleTypeMenu.m_cursor[0] = c.currentItem;
    ASSERT_TRUE(menu_->positionWin.OnCancel());
    EXPECT_EQ(menu_->inputChild, &sheet) << c.currentItem;
    EXPECT_TRUE(sheet.IsShown()) << c.currentItem;
    EXPECT_FALSE(menu_->positionWin.IsShown()) << c.currentItem;
    EXPECT_EQ(sheet.playerInArmyA, c.playerInArmyA) << c.currentItem;
  }
}

}  // namespace
