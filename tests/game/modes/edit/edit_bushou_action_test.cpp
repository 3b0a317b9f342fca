// The officer editor's actions page: the kit's previews into the master
// row, the recommended sets, the Ex type's description pages, the page's
// input, the move lists' previews with their deferred model reload, and
// commit and cancel.

#include "game/modes/edit/edit_bushou_action.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/app/scene_menu_model.h"
#include "game/data/state/ex_type_block.h"
#include "game/modes/edit/edit_items.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/tables_services.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/modes/edit/edit_page_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"

namespace edit_bushou_action_test {

using edit_pages::g_sounds;
using edit_pages::PageOwner;

// These lookups depend on the number passed in alone, so they run without the page fixture.
// Buttons 1 to 5 share help 355 yet have separate guides, and button 6 answers -1 because it opens
// no list with a guide.
TEST(EditBushouActionValues, HelpGuidesAndMoveWords) {
  const struct {
    int32_t button, help, guide;
  } kButtons[] = {{0, 354, 116}, {1, 355, 112}, {2, 355, 130}, {3, 355, 132},
                  {4, 355, 131}, {5, 355, 133}, {6, 380, -1}};
  for (const auto& b : kButtons) {
    EXPECT_EQ(GetActionPageHelp(b.button), b.help) << b.button;
    EXPECT_EQ(GetActionListGuide(b.button), b.guide) << b.button;
  }
  // A list number is not a row word: list 1 is kept in word 2 and list 2 in word 1. Code that
  // indexes lookWords by list number would swap those two moves.
  const int32_t kWords[kActionMoveLists] = {0, 2, 1, 3};
  for (int32_t m = 0; m < kActionMoveLists; ++m) EXPECT_EQ(GetActionMoveWord(m), kWords[m]) << m;
  // A list number past either end answers -1, which must be tested for before it is used as an
  // index into lookWords.
  EXPECT_EQ(GetActionMoveWord(4), -1);
  EXPECT_EQ(GetActionMoveWord(-1), -1);
}

// The fixture gives each test a fresh controller and an officer with a known kit: weapon type 10,
// weapon 1010, Ex type 30 and moves 1 to 4. The moves differ from one another so that a read or
// write through the wrong word shows up as a wrong number.
class EditBushouActionTest : public edit_pages::EditPageTest<8> {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    // Weapon type 10 offers Ex types 30 and 31, type 11 only 40.
    EditWeaponTypeRow& ten = GetEditTable()->block.weaponTypes[10];
    // The first number is the weapon that comes with the type, the rest its Ex types in index
    // order. -1 marks an empty place, so type 10 has Ex indices 0 and 1 and type 11 has index 0.
    ten = EditWeaponTypeRow{1010, {30, 31, -1, -1, -1}};
    EditWeaponTypeRow& eleven = GetEditTable()->block.weaponTypes[11];
    eleven = EditWeaponTypeRow{1011, {40, -1, -1, -1, -1}};
    CharacterRecord* row = Row();
    row->weaponType = 10;
    row->weapon = 1010;
    row->value18 = 30;
    for (int32_t word = 0; word < 4; ++word) row->lookWords[word] = static_cast<int16_t>(word + 1);
  }
  // The page as the menu opens it, past its first wait for the model.
  void OpenPage() {
    // The row must already hold the test's kit when the copies are taken, because the cancel tests
    // expect to get these moves back.
    TakePageCopies();
    SetWindowCallback(&ctrl_, &owner_, &PageOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenActionPage();
    // This clears the window's own wait, without which ReadPageInput would answer EDIT_PAGE_NONE.
    // The controller has a separate wait, which ModelShown runs down.
    ctrl_.window.wait = EditModelWait{};
  }
  void Focus(int32_t button) {
    CEditBushouActionWin& w = ctrl_.window;
    // The completion button is a member of its own outside itemButtons, and the cast gives both
    // arms of the conditional one pointer type.
    CButton* target = button == kActionCompletionButton ? static_cast<CButton*>(&w.completionButton)
                                                        : &w.itemButtons[button];
    w.buttons.SetFocus(target, true);
  }
  // The model wait of the controller run out with an idle viewer.
  void ModelShown() {
    ViewerIdle();
    // The frame limit keeps a wait that never ends from hanging the run; the assertion after the
    // loop reports it instead. A failed ASSERT leaves this helper alone, and the calling test
    // carries on.
    for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.wait.waiting != 0; ++frame) ctrl_.OnUpdate();
    ASSERT_EQ(ctrl_.wait.waiting, 0);
  }

  CEditBushouActionCtrl ctrl_;
};

TEST_F(EditBushouActionTest, PreviewsWriteTheKitIntoTheMasterRow) {
  // One call changes three fields, since the old weapon and Ex type belong to the old weapon type:
  // 10/1010/30 becomes 11/1011/40.
  EXPECT_TRUE(ApplyActionWeaponType(11));
  EXPECT_EQ(Row()->weaponType, 11);
  EXPECT_EQ(Row()->weapon, 1011) << "the type's weapon";
  EXPECT_EQ(Row()->value18, 40) << "the type's first Ex type";
  // 125 is one past the last weapon type and -2 lies below -1, the value for none. A refused type
  // must leave the row as it was.
  EXPECT_FALSE(ApplyActionWeaponType(125));
  EXPECT_FALSE(ApplyActionWeaponType(-2));
  EXPECT_EQ(Row()->weaponType, 11);

  // Returning to type 10 brings back two Ex types for the index cases and puts the row's Ex type
  // at 30 again.
  ASSERT_TRUE(ApplyActionWeaponType(10));
  const struct {
    int32_t index;
    bool applied;
    // The cases run in order on the same row. Index 1 stores 31 and index 0 stores 30; -3 counts
    // as applied and gives the first Ex type. Index 2 meets an empty place and 5 lies past the
    // five places, so both are refused and 30 stays.
    int32_t ex;
  } kEx[] = {{1, true, 31}, {0, true, 30}, {-3, true, 30}, {2, false, 30}, {5, false, 30}};
  for (const auto& c : kEx) {
    EXPECT_EQ(ApplyActionExTypeIndex(c.index), c.applied) << c.index;
    EXPECT_EQ(Row()->value18, c.ex) << c.index;
  }
  // The reverse lookup finds the place of the stored Ex type among those of the weapon type. Since
  // an unknown one also answers 0, a result of 0 does not prove that the Ex type is offered.
  EXPECT_EQ(GetActionExTypeIndex(), 0);
  Row()->value18 = 31;
  EXPECT_EQ(GetActionExTypeIndex(), 1);
  Row()->value18 = 99;
  EXPECT_EQ(GetActionExTypeIndex(), 0) << "an Ex type the weapon type does not offer";

  // The moves: lists first, second, aerial, awakening in row words 0, 2,
  // 1, 3; a stored move above 467 reads as none.
  const struct {
    int32_t list, move;
    bool applied;
    // For an accepted case this is the word that receives the move; for the two refused ones it is
    // a word watched for staying unchanged. A move of -1 is accepted and stored as no move.
    int32_t word;
  } kMoves[] = {{0, 50, true, 0}, {1, 200, true, 2}, {2, 150, true, 1}, {3, 300, true, 3},
                {3, -1, true, 3}, {0, 468, false, 0}, {4, 10, false, 0}};
  for (const auto& c : kMoves) {
    // The value is read again for each case because earlier cases change the row: when 468 is
    // refused, word 0 holds 50 rather than the fixture's 1.
    const int16_t before = Row()->lookWords[c.word];
    EXPECT_EQ(ApplyActionMove(c.list, c.move), c.applied) << c.list << " " << c.move;
    EXPECT_EQ(Row()->lookWords[c.word], c.applied ? c.move : before) << c.list << " " << c.move;
  }
  // The word is written directly because ApplyActionMove would refuse 470. Reading list 1 looks in
  // word 2 and turns the value into -1.
  Row()->lookWords[2] = 470;
  EXPECT_EQ(GetActionMove(1), -1);

  // With no officer selected there is no row to write, so the previews refuse and the getter
  // answers -1.
  SetSelectedEditOfficer(-1);
  EXPECT_FALSE(ApplyActionWeaponType(10));
  EXPECT_FALSE(ApplyActionMove(0, 5));
  EXPECT_EQ(GetActionWeaponType(), -1);
}

TEST_F(EditBushouActionTest, ARecommendedSetCopiesTheNamedOfficersKit) {
  constexpr int32_t kNamed = 5;
  constexpr int32_t kNamedRow = 20;
  // Officer 5 is tied to row 20 so that the two numbers differ. A set read from row 5 by mistake
  // would miss the kit prepared below.
  SetRootOfficerCharacter(kNamed, kNamedRow);
  CharacterRecord* named = GetCharacterRecord(GetCharacterTable(), kNamedRow);
  ASSERT_NE(named, nullptr);
  named->weaponType = 11;
  // Weapon type 11 offers 40 alone, so finding 41 afterwards shows that the Ex type is copied from
  // the named officer. ApplyActionWeaponType would have put 40 there.
  named->value18 = 41;
  // These values are in row word order, not list order, and are copied word for word.
  const int16_t kMoves[4] = {12, 470, 150, 300};
  for (int32_t word = 0; word < 4; ++word) named->lookWords[word] = kMoves[word];

  ASSERT_TRUE(ApplyRecommendedSet(kNamed));
  EXPECT_EQ(Row()->weaponType, 11);
  EXPECT_EQ(Row()->weapon, 1011);
  EXPECT_EQ(Row()->value18, 41);
  EXPECT_EQ(Row()->lookWords[0], 12);
  EXPECT_EQ(Row()->lookWords[1], -1) << "move 470 becomes none";
  EXPECT_EQ(Row()->lookWords[2], 150);
  EXPECT_EQ(Row()->lookWords[3], 300);
  // The viewer has the officer as soon as the call returns, with no controller update in between.
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot) << "the officer shown with the set";

  // An unusable weapon type does not make the whole set fail: the call still succeeds and stores
  // none.
  named->weaponType = 130;
  ASSERT_TRUE(ApplyRecommendedSet(kNamed));
  EXPECT_EQ(Row()->weaponType, -1) << "a type above 124 reads as none";
  for (const int32_t refused : {-1, 83}) EXPECT_FALSE(ApplyRecommendedSet(refused)) << refused;
}

TEST_F(EditBushouActionTest, TheExTypesDescriptionPagesWrap) {
  ExTypeBlock* block = GetExTypeBlock();
  // The two Ex types agree in EX_TYPE_A and differ in EX_TYPE_C, where 3 gives two description
  // pages and 9 gives one.
  SetExTypeField(block, EX_TYPE_A, 30, 10);
  SetExTypeField(block, EX_TYPE_C, 30, 3);  // two pages
  SetExTypeField(block, EX_TYPE_A, 31, 10);
  SetExTypeField(block, EX_TYPE_C, 31, 9);  // one page
  const struct {
    int32_t ex, page;
    bool forward;
    // With two pages either direction leads to the other page, so going back from page 0 gives 1.
    // With a single page, or an Ex type of -1, the answer is 0.
    int32_t next;
  } kSteps[] = {{30, 0, false, 1}, {30, 1, true, 0}, {30, 0, true, 1}, {30, 1, false, 0},
                {31, 0, true, 0},  {31, 0, false, 0}, {139, 1, true, 0}, {-1, 0, true, 0}};
  for (const auto& s : kSteps) EXPECT_EQ(StepExTypeInfoPage(s.ex, s.page, s.forward), s.next) << s.ex;

  OpenPage();
  Focus(1);
  // The update fills ctrl_.info from the focused button, so it has to run after each change of
  // focus or row before info is read.
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.info.mode, 1);
  EXPECT_EQ(ctrl_.info.value, 30);
  g_sounds.clear();
  ctrl_.OnWindowEvent(EDIT_PAGE_BACK);
  EXPECT_EQ(ctrl_.info.page, 1);
  ExpectSound(kUiSeCursor, "the page turned");
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.info.page, 1) << "the page stays while the Ex type does";
  // The page must fall back to 0 with the new Ex type, because page 1 of Ex type 30 has no
  // counterpart in 31.
  Row()->value18 = 31;
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.info.page, 0);
  g_sounds.clear();
  ctrl_.OnWindowEvent(EDIT_PAGE_NEXT);
  ExpectSound(-1, "one page: nothing turns");
  // The information follows the focus; it is hidden on buttons 5 and 6.
  const struct {
    // The values follow from the fixture's moves: button 3 is list 1, kept in word 2, which holds
    // 3; button 4 is list 2, kept in word 1, which holds 2.
    int32_t focus, mode, value, kind;
  } kInfo[] = {{0, 0, 10, 0}, {2, 2, 1, 0}, {3, 2, 3, 2}, {4, 2, 2, 1}};
  for (const auto& c : kInfo) {
    Focus(c.focus);
    ctrl_.OnUpdate();
    EXPECT_EQ(ctrl_.info.mode, c.mode) << c.focus;
    EXPECT_EQ(ctrl_.info.value, c.value) << c.focus;
    // The kind has meaning for moves alone, so the 0 in the weapon type's row is a filler and is
    // not compared.
    if (c.mode == 2) {
      EXPECT_EQ(ctrl_.info.kind, c.kind) << c.focus;
    }
    EXPECT_EQ(ctrl_.info.shown, 1) << c.focus;
  }
  for (const int32_t hidden : {5, kActionCompletionButton}) {
    Focus(hidden);
    ctrl_.OnUpdate();
    EXPECT_EQ(ctrl_.info.shown, 0) << hidden;
  }
}

TEST_F(EditBushouActionTest, InputGivesTheEventsAndSounds) {
  OpenPage();
  const uint32_t decide = GetButtonMaskA(pads_);
  const struct {
    const char* what;
    int32_t weaponType, focus;
    uint32_t keys;
    // A sound of -1 means that none may be played. Start moves the focus to the completion button,
    // while on that button it does nothing. Decide on an Ex type with no alternative plays sound 7
    // and gives no event.
    int32_t event, sound, focusAfter;
  } kCases[] = {
      {"decide on the Ex type of a type with two", 10, 1, decide, EDIT_PAGE_DECIDE, 3, 1},
      {"decide on the Ex type of a type with one", 11, 1, decide, EDIT_PAGE_NONE, 7, 1},
      {"decide on a move", 10, 3, decide, EDIT_PAGE_DECIDE, 3, 3},
      {"sub action on a move", 10, 4, 0x100000, EDIT_PAGE_EXTRA, -1, 4},
      {"sub action on the weapon type", 10, 0, 0x100000, EDIT_PAGE_NONE, -1, 0},
      {"recommended sets", 10, 0, 0x800000, EDIT_PAGE_EXTRA2, -1, 0},
      {"page back", 10, 1, 0x10000, EDIT_PAGE_BACK, -1, 1},
      {"start", 10, 2, 0x8, EDIT_PAGE_START, 3, kActionCompletionButton},
      {"start on the completion", 10, kActionCompletionButton, 0x8, EDIT_PAGE_NONE, -1, kActionCompletionButton},
  };
  for (const auto& c : kCases) {
    Row()->weaponType = static_cast<int16_t>(c.weaponType);
    // Activating the window starts its wait again, so each case clears it. The focus is set after
    // that and the sounds are cleared last, leaving just what ReadPageInput itself does to be
    // checked.
    ctrl_.window.OnActivate();
    ctrl_.window.wait = EditModelWait{};
    Focus(c.focus);
    g_sounds.clear();
    Keys(c.keys);
    EXPECT_EQ(ctrl_.window.ReadPageInput(), c.event) << c.what;
    ExpectSound(c.sound, c.what);
    EXPECT_EQ(ctrl_.window.FocusedId(), c.focusAfter) << c.what;
  }
  // The page opens waiting for the model: input is swallowed meanwhile.
  ctrl_.window.OnActivate();
  // The wait started by OnActivate is left running here, unlike in the loop above.
  Keys(GetButtonMaskB(pads_));
  EXPECT_EQ(ctrl_.window.ReadPageInput(), EDIT_PAGE_NONE);
}

TEST_F(EditBushouActionTest, BrowsingAMoveListReloadsTheModelOnceTheKeyIsReleased) {
  OpenPage();
  Focus(2);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_FIRST_MOVE_LIST);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.firstMoveList);
  EXPECT_EQ(ctrl_.firstMoveList.GetCurrentItem(), 1) << "the cursor on the officer's move";

  // Each step under the held key changes the row at once.
  for (const int32_t move : {2, 3, 4}) {
    // SelectId places the cursor and the event then tells the controller that it moved; the event
    // does not move the cursor itself.
    UiListBase::SelectId(ctrl_.firstMoveList.Data(), move);
    // The second argument holds keys that stay down, as opposed to fresh presses. While one is
    // down the reload is put off, so running through the list does not load a model for each step.
    Keys(0, kPadDown);
    ctrl_.OnListEvent(EDIT_PAGE_DOWN);
    EXPECT_EQ(Row()->lookWords[0], move);
    ctrl_.window.OnUpdate();
    EXPECT_EQ(Row()->lookWords[0], move) << "the window behind the list writes nothing back";
    ctrl_.OnUpdate();
    // -1 means that the viewer has not been asked for an officer yet.
    EXPECT_EQ(GetModelViewerContext()->officerId, -1) << "no reload while the key is held";
  }
  // With the key up, the next update sends one reload for the last move, 4, and clears the pending
  // code. Moves 2 and 3 never reach the viewer.
  Keys(0);
  ctrl_.OnUpdate();
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot);
  EXPECT_EQ(ctrl_.pendingCode, -1);
  // While the model loads the lists take nothing.
  UiListBase::SelectId(ctrl_.firstMoveList.Data(), 9);
  ctrl_.OnListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->lookWords[0], 4);
  EXPECT_EQ(ctrl_.firstMoveList.GetCurrentItem(), 4) << "the cursor back on the move a decide would keep";
  ModelShown();

  // Cancel restores the move the list opened on and reloads once more.
  ctrl_.OnListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->lookWords[0], 1);
  EXPECT_EQ(ctrl_.openList, EDIT_ACTION_NO_LIST);
  EXPECT_TRUE(ctrl_.window.IsShown());
  EXPECT_EQ(ctrl_.window.FocusedId(), 2) << "the focus is kept";
  EXPECT_EQ(ctrl_.pendingCode, EDIT_ITEM_FIGHTING);
  ViewerIdle();
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.pendingCode, -1);
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot);
}

// The Ex type list's category keys answer a fresh press on an Ex type with
// two pages and leave its filter alone; the action lists' pad bit 20
// answers a fresh press.
TEST_F(EditBushouActionTest, TheActionListsAnswerTheirExtraKeysOnAFreshPress) {
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 30, 10);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_C, 30, 3);  // two pages
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 31, 10);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_C, 31, 9);  // one page
  OpenPage();
  struct Case {
    int32_t ex;
    bool fresh, answers;
  };
  // An answer needs both a fresh press and a second page. The held key fails the first condition;
  // Ex type 31 and the missing one fail the second.
  const Case cases[] = {{30, true, true}, {30, false, false}, {31, true, false}, {-1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ex);
    Row()->value18 = c.ex;
    EXPECT_EQ(ctrl_.exList.OnPrevCategory(c.fresh), c.answers);
    EXPECT_EQ(ctrl_.exList.OnNextCategory(c.fresh), c.answers);
  }
  // The filter is read after eight calls, two of which were answered, so an answered key that also
  // changed the category would be noticed.
  EXPECT_EQ(ctrl_.exList.Data()->filtering->filters[0]->parameter, 0);

  CDominyWindowBase* lists[] = {&ctrl_.exList, &ctrl_.firstMoveList, &ctrl_.secondMoveList, &ctrl_.airMoveList,
                                &ctrl_.awakeMoveList};
  for (CDominyWindowBase* list : lists) {
    EXPECT_TRUE(list->OnPadBit20(true));
    EXPECT_FALSE(list->OnPadBit20(false));
  }
}

TEST_F(EditBushouActionTest, TheExTypeListAndAnEmptyListChangeNothingWrong) {
  OpenPage();
  Focus(1);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_EX_LIST);
  // An item of this list is an index into the weapon type's Ex types, so 1 stands for 31. In the
  // move lists the item is the move itself.
  UiListBase::SelectId(ctrl_.exList.Data(), 1);
  ctrl_.OnListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->value18, 31);
  // The update starts the reload and ModelShown runs out its wait. A decide sent before that would
  // be ignored.
  ctrl_.OnUpdate();
  ModelShown();
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  // Work officer 2 is the page's backup, changed when a list is decided. Work officer 1 is the
  // committed copy, changed by the completion button.
  EXPECT_EQ(GetEditWorkOfficer(2)->appearance.value18, 31) << "kept as the page backup";

  // A list the filter left empty has no item under its cursor: a move
  // there keeps the officer's weapon type.
  Focus(0);
  ViewerIdle();
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_WEAPON_LIST);
  // No weapon type of the table has category 7.
  ctrl_.weaponList.SetFilterParam(7);
  // The emptiness is asserted first, because with an item under the cursor the checks below would
  // test an ordinary preview.
  ASSERT_EQ(ctrl_.weaponList.Data()->count, 0);
  ctrl_.OnListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->weaponType, 10);
  ctrl_.OnListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->weaponType, 10);
}

TEST_F(EditBushouActionTest, CompletionCommitsAndCancelRestoresTheCommittedKit) {
  OpenPage();
  // The preview is made without opening a list, so it is the page's own cancel that has to bring
  // word 3 back to 4.
  ASSERT_TRUE(ApplyActionMove(3, 333));
  ctrl_.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(Row()->lookWords[3], 4);

  // The same controller is opened a second time, and the owner's count runs on: 1 after the
  // cancel, 2 after the completion.
  ctrl_.CloseActionPage();
  ViewerIdle();
  ctrl_.OpenActionPage();
  ASSERT_TRUE(ApplyActionMove(3, 333));
  Focus(kActionCompletionButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(Row()->lookWords[3], 333);
  EXPECT_EQ(GetEditWorkOfficer(1)->appearance.lookWords[3], 333) << "committed";
  // While the viewer loads the page takes no event.
  ASSERT_TRUE(ApplyActionMove(3, 334));
  ctrl_.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(owner_.ended, 2);
}

// The list frames the whole model on the display and its end the page's
// framing again.
TEST_F(EditBushouActionTest, TheRecommendedSetsOpenAndCancelBackToThePage) {
  // Its destructor releases the display when the test ends, including when a failed ASSERT returns
  // early.
  struct DisplayRelease {
    ~DisplayRelease() { ReleaseModelDispMgr(); }
  } release;
  CModelDispMgr* display = CreateModelDispMgr();
  ASSERT_NE(display, nullptr);
  OpenPage();
  EXPECT_EQ(display->cameraMode, 8);
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA2);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_RECOMMEND);
  EXPECT_TRUE(ctrl_.recommend.list.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.recommend);
  EXPECT_EQ(display->cameraMode, 0);
  EXPECT_EQ(display->instant, 0);
  // This takes the place of a preview made while browsing the sets, so that cancel has something
  // to undo.
  ASSERT_TRUE(ApplyActionMove(0, 77));
  // The view is set again by hand so that the framing read after the cancel must come from the
  // cancel.
  SetModelDisplayView(display, 0, 1);
  // The event goes to the list's own controller, which records its result. The page controller has
  // closed the list and taken the input back by the time the call returns, with no update needed.
  ctrl_.recommend.OnListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(display->cameraMode, 8);
  EXPECT_EQ(display->instant, 0);
  EXPECT_EQ(ctrl_.recommend.result, EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->lookWords[0], 1) << "reverted to the kit before the list";
  EXPECT_EQ(ctrl_.openList, EDIT_ACTION_NO_LIST);
  EXPECT_TRUE(ctrl_.window.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.window);
  EXPECT_EQ(owner_.ended, 0);
}

TEST_F(EditBushouActionTest, TheInformationWindowFollowsTheFocusAndStaysBesideTheLists) {
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 30, 10);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_C, 30, 3);  // two pages
  OpenPage();
  CEditBushouActionInfo& info = ctrl_.infoWindow;
  EXPECT_TRUE(info.IsShown()) << "opened with the page";
  EXPECT_EQ(info.mode, EDIT_ACTION_INFO_WEAPON_TYPE) << "filled as the page opens";
  EXPECT_EQ(info.shownId, 10);
  // While the viewer loads the kit's texts stay blank.
  ctrl_.wait.Start();
  ctrl_.Update();
  EXPECT_FALSE(DescribeEditActionInfo(info).drawn);
  ModelShown();
  ctrl_.Update();
  EXPECT_EQ(DescribeEditActionInfo(info).weaponType, 10);

  Focus(1);
  ctrl_.Update();
  ctrl_.OnWindowEvent(EDIT_PAGE_NEXT);
  ctrl_.Update();
  EXPECT_EQ(info.mode, EDIT_ACTION_INFO_EX_TYPE);
  EXPECT_EQ(info.shownId, 30);
  // The description row is a base for the page plus the Ex type: 18349 + 30 = 18379.
  EXPECT_EQ(DescribeEditActionInfo(info).descriptionRow, 18349 + 30) << "the second page";

  // A list's preview is described while the window is away behind it.
  Focus(3);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_SECOND_MOVE_LIST);
  // The window does not vanish at once when a list opens, so updates run until it is gone, within
  // the frame limit.
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.window.IsShown(); ++frame) ctrl_.Update();
  ASSERT_FALSE(ctrl_.window.IsShown());
  UiListBase::SelectId(ctrl_.secondMoveList.Data(), 5);
  ASSERT_EQ(ctrl_.secondMoveList.GetCurrentItem(), 5);
  ctrl_.OnListEvent(EDIT_PAGE_DOWN);
  ctrl_.Update();
  EXPECT_TRUE(info.IsShown());
  EXPECT_EQ(info.hidden, 0);
  EXPECT_EQ(info.mode, EDIT_ACTION_INFO_MOVE);
  EXPECT_EQ(info.shownId, 5);
  EXPECT_EQ(info.moveKind, EDIT_MOVE_KIND_SECOND);
  ModelShown();
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  for (const int32_t hidden : {5, kActionCompletionButton}) {
    Focus(hidden);
    ctrl_.Update();
    EXPECT_EQ(info.hidden, 1) << hidden;
  }
  Focus(0);
  ctrl_.Update();
  EXPECT_EQ(info.hidden, 0);
  ctrl_.CloseActionPage();
  EXPECT_FALSE(info.IsShown()) << "closed with the page";
}

TEST_F(EditBushouActionTest, TheRecommendedSetsShowTheKitOfTheOfficerUnderTheCursor) {
  OpenPage();
  CEditRecommendInfo& kit = ctrl_.recommend.infoWindow;
  EXPECT_FALSE(kit.IsShown());
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA2);
  ASSERT_EQ(ctrl_.openList, EDIT_ACTION_RECOMMEND);
  EXPECT_TRUE(kit.IsShown());
  // Named officers 3 and 7 on the tab of soldier type 1.
  for (const int32_t named : {3, 7}) GetOfficerRecord(GetOfficerTable(), named)->master.byteF = 1;
  ctrl_.recommend.list.SetFilterParam(1);
  ASSERT_EQ(ctrl_.recommend.list.Data()->count, 2);
  UiListBase::SelectId(ctrl_.recommend.list.Data(), 7);
  ctrl_.Update();
  EXPECT_EQ(kit.shown, 7);
  // It describes the kit a decide would copy: the one of the officer's
  // master row.
  SetRootOfficerCharacter(7, 20);
  GetCharacterRecord(GetCharacterTable(), 20)->value18 = 41;
  // Row 7 gets a different Ex type to expose a lookup by officer number: the right answer is 18069
  // + 41 = 18110, the wrong one 18069 + 12 = 18081.
  GetCharacterRecord(GetCharacterTable(), 7)->value18 = 12;
  EXPECT_EQ(DescribeEditRecommend(kit.shown).exTypeRow, 18069 + 41);
  // The page's own description makes way for the kit.
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.infoWindow.IsShown(); ++frame) ctrl_.Update();
  EXPECT_FALSE(ctrl_.infoWindow.IsShown());

  ctrl_.recommend.OnListEvent(EDIT_PAGE_CANCEL);
  EXPECT_TRUE(ctrl_.infoWindow.IsShown());
  // The kit window needs some updates to close, whereas the page's information window is already
  // back when the cancel returns.
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && kit.IsShown(); ++frame) ctrl_.Update();
  EXPECT_FALSE(kit.IsShown()) << "closed with the list";

  ViewerIdle();
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA2);
  ASSERT_TRUE(kit.IsShown());
  // Closing the whole page hides the kit within the call, without the updates that a cancel needs.
  ctrl_.CloseActionPage();
  EXPECT_FALSE(kit.IsShown()) << "closed with the page";
}

// A recommended-set line is a simple line: its update names officer
// `item` through the officer's person, with no fit width, and it is laid
// out as every simple line is (centred in its cell, colour 0 on the
// cursor line and 4 elsewhere).
const char* RecommendPersonName(int32_t person) { return person == 1505 ? "Chosen" : nullptr; }

TEST_F(EditBushouActionTest, ARecommendedSetLineShowsItsOfficersNameAsASimpleLine) {
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables;
  // Officer 5 leads to person 1505, the one number the name function knows. The line can show its
  // name only by taking both steps; asking for the name of 5 directly would give null.
  tables->officerPerson = [](int32_t officer) { return officer == 5 ? 1505 : -1; };
  tables->editOfficerName = RecommendPersonName;
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), 5);
  ASSERT_NE(record, nullptr);
  record->index = 5;

  CUiSimpleLineBushou line;
  line.item = 5;
  // A width other than 0 is set beforehand so that the 0 found after Update must have been written
  // by it.
  line.fitWidth = 40.0f;
  line.Update();
  ASSERT_NE(line.text, nullptr);
  EXPECT_STREQ(line.text, "Chosen");
  EXPECT_FLOAT_EQ(line.fitWidth, 0.0f);
  for (const bool cursor : {false, true}) {
    SCOPED_TRACE(cursor);
    line.cursor = cursor;
    EXPECT_EQ(line.TextColour(), cursor ? 0 : 4);
  }

  line.x = 100.0f;
  line.y = 50.0f;
  // A plain line with the same text, place and cursor state is the measure here. The loop above
  // left the cursor on, so both are drawn as the cursor line.
  CUiSimpleLineTmpl<int32_t> plain;
  plain.text = line.text;
  plain.x = line.x;
  plain.y = line.y;
  plain.cursor = line.cursor;
  // The draw list is emptied first so that the count of 2 stands for these two lines, one entry
  // each.
  Reset2DDrawList();
  line.Draw();
  plain.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 2);
  EXPECT_EQ(ShownText(line.font), "Chosen");
  // Equal and non-zero counts are asserted before the first quads are read, as an empty font would
  // have nothing to compare.
  ASSERT_EQ(line.font.count, plain.font.count);
  ASSERT_GT(line.font.count, 0);
  EXPECT_FLOAT_EQ(line.font.quads[0].x0, plain.font.quads[0].x0) << "centred in the 222-wide cell";
  EXPECT_FLOAT_EQ(line.font.quads[0].y0, plain.font.quads[0].y0);

  // An id past the officers leaves the line as it was.
  for (const int32_t other : {-1, kLastOfficer + 1}) {
    line.item = other;
    line.Update();
    ASSERT_NE(line.text, nullptr);
    EXPECT_STREQ(line.text, "Chosen") << other;
  }
}

}  // namespace edit_bushou_action_test
