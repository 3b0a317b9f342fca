// The soldier designer's pages: the armour page's record rules (values
// checked against their tables, the emblem kind's change of id, the
// emblem text), the message owners, and both pages opened from the menu:
// their layout, their picks previewing into the record and put back on
// cancel, the reset key, and completion and cancel handing the menu back.

#include "game/modes/edit/edit_soldier_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/picture/picture_import.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/edit_soldier_create_ctrl.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/ui_services.h"
#include "pf/os/path.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_soldier_pages_test {

// These tests drive the soldier designer through its menu controller the way input would: menu
// item, page, focused row, then window, list, palette or keyboard events. Nearly all of them judge
// the outcome by the bytes of one shared edit table record. Opening a page copies that record for
// a later cancel, so bytes a test wants restored are set before the page opens. Writing to a
// window's items and calling WriteBack plays the part of the player changing a value. The import
// tests also put files in a sandboxed documents folder and hold back the notice's close callback,
// so each stage can be checked in turn.
constexpr int32_t kSlot = 4;
// Record bytes as the tests read them.
uint8_t Byte(const EditSoldierRecord* r, int32_t k) { return k < 11 ? r->bytes[k - 2] : r->tail[k - 14]; }
// `k` is the byte's offset in the record, split over two arrays: 2 to 10 lie in `bytes`, 14 and up
// in `tail`. Offset 9 is therefore bytes[7] and offset 16 is tail[2]. Offsets 11 to 13 belong to
// neither array and must not be passed.
void SetByte(EditSoldierRecord* r, int32_t k, uint8_t v) { (k < 11 ? r->bytes[k - 2] : r->tail[k - 14]) = v; }

// Each test starts on the open designer menu with a freshly reset soldier in kSlot. The edit table
// and the model viewer context are reached through global getters, so they are set up afresh here
// rather than held as members.
class SoldierPagesTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    // Row 298 supplies the default emblem text; the keyboard test expects these same two bytes in
    // the record.
    LoadEditTexts({{298, "\xA4\x40"}});
    *GetModelViewerContext() = ModelViewerContext{};
    EditSoldierRecord* soldier = GetEditTableSoldier(kSlot);
    ASSERT_NE(soldier, nullptr);
    ResetEditSoldier(soldier);
    SetEditSoldierInUse(soldier, true);
    // The pages are never handed a slot by these tests, so slot 4 has to be the current soldier,
    // reset and in use, before the controller opens.
    SetEditCurrent(EDIT_CURRENT_SOLDIER, kSlot);
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
    ASSERT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  }
  void TearDown() override {
    ctrl_.TearDown();
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  static EditSoldierRecord* Soldier() { return GetEditTableSoldier(kSlot); }
  // Decide on menu item `item`, which opens `page`.
  void OpenPage(int32_t item, int32_t page) {
    // The menu acts on its cursor, so the cursor has to be placed before the decide event is sent.
    ctrl_.SetSoldierMenuCursor(item);
    ctrl_.OnMenuEvent(kEditSoldierEventDecide);
    ASSERT_EQ(ctrl_.state.page, page);
  }
  void OpenBody() { OpenPage(kEditSoldierMenuBody, EDIT_SOLDIER_PAGE_BODY); }
  void OpenArmour() { OpenPage(kEditSoldierMenuProtector, EDIT_SOLDIER_PAGE_PROTECTOR); }
  // Decide and the import key act on the focused row, so tests that need a row other than the
  // first call this before sending the event. `rows` is indexed by item id, and the assert checks
  // that the focused id agrees with that index.
  void FocusArmourRow(int32_t item) {
    CEditSoldierArmorWin& win = ctrl_.protector.window;
    win.buttons.SetFocus(win.rows[item], true);
    ASSERT_EQ(win.FocusedId(), item);
  }

  // Declared ahead of the controller, so the services are in place before it is constructed and
  // outlast its destruction. The import tests replace hooks through this member.
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditSoldierMenuCtrl ctrl_;
};

// ------------------------------------------------------------ record rules

TEST_F(SoldierPagesTest, ItemValuesAreCheckedAgainstTheirTables) {
  // `stored` is the expected return of ApplyEditSoldierItem: true only when the value was accepted
  // and changed the record.
  struct Case {
    int32_t item;
    int32_t value;
    bool stored;
  };
  // The order matters, because all rows run against the same record. The first stores armour 59
  // and the second is refused at 60, so the third finds 59 already there and returns false. The
  // pairs such as 8 and 9 or 255 and 256 mark the last accepted value and the first refused one.
  const Case cases[] = {
      {EDIT_SOLDIER_ITEM_ARMOUR, 59, true},       {EDIT_SOLDIER_ITEM_ARMOUR, 60, false},
      {EDIT_SOLDIER_ITEM_ARMOUR, 59, false},      // unchanged
      {EDIT_SOLDIER_ITEM_COLOUR_SET, 8, true},    {EDIT_SOLDIER_ITEM_COLOUR_SET, 9, false},
      {EDIT_SOLDIER_ITEM_TINT, 255, true},        {EDIT_SOLDIER_ITEM_TINT, 256, false},
      {EDIT_SOLDIER_ITEM_EMBLEM_KIND, 4, false},  {EDIT_SOLDIER_ITEM_EMBLEM, 119, true},  // a symbol (kind 1)
      {EDIT_SOLDIER_ITEM_EMBLEM, 120, false},     {EDIT_SOLDIER_ITEM_EMBLEM_COLOUR, 7, true},
      {EDIT_SOLDIER_ITEM_COMPLETION, 0, false},
  };
  // The range of emblem ids depends on the kind, so the kind is fixed first. With a symbol, 119 is
  // the last id taken; 120 already belongs to the logos.
  SetByte(Soldier(), 14, EMBLEM_KIND_SYMBOL);
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyEditSoldierItem(kSlot, c.item, c.value), c.stored) << c.item << " " << c.value;
    if (c.stored) {
      EXPECT_EQ(GetEditSoldierItemValue(Soldier(), c.item), c.value) << c.item;
    }
  }
  EXPECT_FALSE(ApplyEditSoldierItem(50, EDIT_SOLDIER_ITEM_TINT, 1)) << "no such soldier";
}

TEST_F(SoldierPagesTest, ANewEmblemKindResetsTheIdAndTheColourFollowsIt) {
  ASSERT_TRUE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_EMBLEM_KIND, EMBLEM_KIND_LOGO));
  // A change to a logo starts at id 159, although the logo ids begin at 120, the value the
  // fallback check further down gets. The two defaults are different and should not be merged.
  EXPECT_EQ(Byte(Soldier(), 15), 159);
  EXPECT_FALSE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_EMBLEM_COLOUR, 9)) << "a logo takes no colour";
  ASSERT_TRUE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_EMBLEM_KIND, EMBLEM_KIND_PICTURE));
  EXPECT_EQ(Byte(Soldier(), 15), 0);
  // Picture ids run from 0 to 19. The same 19 or 20 would be judged differently under another
  // kind.
  EXPECT_TRUE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_EMBLEM, 19));
  EXPECT_FALSE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_EMBLEM, 20));
  // A byte the edit data left outside the kind's ids reads as its first.
  SetByte(Soldier(), 14, EMBLEM_KIND_LOGO);
  // Written straight into the record, because ApplyEditSoldierItem would check the value. The
  // getter has to cope with such a byte by itself: 3 under a logo reads as 120, and an unknown
  // kind of 9 reads as text.
  SetByte(Soldier(), 15, 3);
  EXPECT_EQ(GetEditSoldierItemValue(Soldier(), EDIT_SOLDIER_ITEM_EMBLEM), 120);
  SetByte(Soldier(), 14, 9);
  EXPECT_EQ(GetEditSoldierItemValue(Soldier(), EDIT_SOLDIER_ITEM_EMBLEM_KIND), EMBLEM_KIND_TEXT);
}

TEST_F(SoldierPagesTest, EmblemTextKeepsOneCharacterOrTheDefault) {
  EditSoldierRecord* soldier = Soldier();
  // Starts from a nonzero byte so that the later check for 0 proves that storing a text clears
  // byte 17.
  SetByte(soldier, 17, 0x55);
  // Two characters of two bytes each go in and one is kept, so the returned length is 2 bytes, not
  // 4.
  EXPECT_EQ(StoreEditSoldierText(soldier, "\xA4\x41\xA4\x42", "\xA4\x40"), 2);
  // Comparing three bytes takes in the terminating zero, which shows that nothing of the second
  // character was left behind.
  EXPECT_EQ(std::memcmp(soldier->text, "\xA4\x41", 3), 0);
  EXPECT_EQ(Byte(soldier, 17), 0);
  EXPECT_EQ(StoreEditSoldierText(soldier, "", "\xA4\x40"), 2);
  EXPECT_EQ(std::memcmp(soldier->text, "\xA4\x40", 3), 0);
  EXPECT_EQ(StoreEditSoldierText(nullptr, "x", "y"), 0);
}

TEST_F(SoldierPagesTest, MessageOwnersFollowTheFocusedItem) {
  struct Case {
    int32_t item;
    int32_t kind;
    int32_t owner;
  };
  // The emblem kind matters as well as the item: the emblem row gives 366, 367 or 356 for kinds 0,
  // 3 and 2, and the emblem colour row gives 368 for kind 1 but -1 for kind 2.
  const Case armour[] = {
      {EDIT_SOLDIER_ITEM_ARMOUR, 1, 356},        {EDIT_SOLDIER_ITEM_EMBLEM, 0, 366},
      {EDIT_SOLDIER_ITEM_EMBLEM, 3, 367},        {EDIT_SOLDIER_ITEM_EMBLEM, 2, 356},
      {EDIT_SOLDIER_ITEM_TINT, 2, 368},          {EDIT_SOLDIER_ITEM_EMBLEM_COLOUR, 1, 368},
      {EDIT_SOLDIER_ITEM_EMBLEM_COLOUR, 2, -1},  {EDIT_SOLDIER_ITEM_COMPLETION, 0, 234},
  };
  for (const Case& c : armour) EXPECT_EQ(GetEditSoldierArmourMessageOwner(c.item, c.kind), c.owner) << c.item;
  EXPECT_EQ(GetEditSoldierBodyMessageOwner(kEditSoldierBodyShape), 349);
  EXPECT_EQ(GetEditSoldierBodyMessageOwner(3), 351);
  EXPECT_EQ(GetEditSoldierBodyMessageOwner(kEditSoldierBodyCompletion), 348);
}

// ------------------------------------------------------------- the body page

TEST_F(SoldierPagesTest, BodyPageOpensOverTheMenuWithItsItemsLaidOut) {
  OpenBody();
  CEditSoldierBodyWin& win = ctrl_.body.window;
  // Input passes down a chain of inputChild pointers, from controller to page to window. Both
  // links have to be set, or events would stop before reaching the focused row.
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.body);
  EXPECT_EQ(ctrl_.body.inputChild, &win);
  EXPECT_EQ(win.FocusedId(), kEditSoldierBodyShape);
  EXPECT_FLOAT_EQ(win.shapeButton.y, 137.0f);
  // The rows are 38 apart and continue from the shape button: 137 + 38 = 175 for the first slider,
  // 213 for the second.
  for (int32_t i = 0; i < kEditSoldierBodySliders; ++i) {
    EXPECT_FLOAT_EQ(win.sliders[i].x, 76.0f) << i;
    EXPECT_FLOAT_EQ(win.sliders[i].y, 175.0f + 38.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(win.sliderItems[i].code, 41 + i);
  }
  EXPECT_FLOAT_EQ(win.completionButton.y, 379.0f);
}

// Slider 2 lives in byte 4 and slider 3 in byte 3; values are clamped to
// the slider's range.
TEST_F(SoldierPagesTest, BodyWriteBackClampsTheProportions) {
  OpenBody();
  CEditSoldierBodyWin& win = ctrl_.body.window;
  // By index, 9 is cut to 4 in byte 2, 25 to 20 in byte 4, 3 goes unchanged to byte 3, -2 rises to
  // 0 in byte 5, and 4 stays in byte 6. The second and third values cross over, which is why 3
  // comes before 20 in the expected bytes.
  const int32_t values[kEditSoldierBodySliders] = {9, 25, 3, -2, 4};
  for (int32_t i = 0; i < kEditSoldierBodySliders; ++i) win.sliderItems[i].value = values[i];
  win.shapeItem.current = 5;
  win.WriteBack();
  const uint8_t expected[5] = {4, 3, 20, 0, 4};  // bytes 2..6
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(Byte(Soldier(), 2 + k), expected[k]) << "byte " << 2 + k;
  EXPECT_EQ(Byte(Soldier(), 9), 5);
  win.shapeItem.current = 6;
  win.WriteBack();
  EXPECT_EQ(Byte(Soldier(), 9), 5) << "shapes stop at 5";
}

TEST_F(SoldierPagesTest, ResetKeyGivesTheDefaultBody) {
  OpenBody();
  // Every byte is moved off its default, so each comparison below can only pass if the reset wrote
  // it. The writes bypass the window's items, which the reset therefore has to refill from the
  // record as well.
  SetByte(Soldier(), 9, 4);
  for (int32_t k = 2; k <= 6; ++k) SetByte(Soldier(), k, 0);
  ctrl_.body.OnWindowEvent(EDIT_PAGE_EXTRA);
  const uint8_t expected[5] = {1, 10, 10, 1, 4};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(Byte(Soldier(), 2 + k), expected[k]) << "byte " << 2 + k;
  EXPECT_EQ(Byte(Soldier(), 9), 2);
  EXPECT_EQ(ctrl_.body.window.shapeItem.current, 2) << "the items refilled";
}

// Cancelling the shape list restores the shape held when the list opened,
// not the one held when the page opened.
TEST_F(SoldierPagesTest, ShapeListPreviewsAndCancelRestoresThePickCopy) {
  // Three shapes tell the copies apart: 1 is in the page copy, 3 is previewed before the list
  // opens, and 5 is previewed inside the list. Cancelling the list must give 3; a result of 1
  // would mean the page copy had been used.
  SetByte(Soldier(), 9, 1);
  OpenBody();
  CEditSoldierBodySelCtrl& body = ctrl_.body;
  ctrl_.body.window.shapeItem.current = 3;
  body.window.WriteBack();
  ASSERT_EQ(Byte(Soldier(), 9), 3);
  body.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(body.listOpen, 1);
  EXPECT_EQ(body.inputChild, &body.shapeList);
  EXPECT_EQ(body.shapeList.GetCurrentItem(), 3) << "the list opens on the current shape";
  EXPECT_EQ(body.shapeList.Data()->count, 6) << "shapes 0..5 only";
  // SelectId only moves the list's cursor. The page reads the cursor when the next list event
  // arrives, so the two calls together make up one move.
  UiListBase::SelectId(body.shapeList.Data(), 5);
  body.OnShapeListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Byte(Soldier(), 9), 5) << "the move stores the shape at once";
  body.OnShapeListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(body.listOpen, 0);
  EXPECT_EQ(body.inputChild, &body.window);
  EXPECT_EQ(Byte(Soldier(), 9), 3);

  // The list is opened a second time after the cancel, which also shows that closing it left the
  // shape row focused.
  body.OnWindowEvent(EDIT_PAGE_DECIDE);
  UiListBase::SelectId(body.shapeList.Data(), 0);
  body.OnShapeListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(Byte(Soldier(), 9), 0) << "decide keeps it";
}

TEST_F(SoldierPagesTest, BodyCancelRestoresThePageCopyAndCompletionKeepsIt) {
  SetByte(Soldier(), 9, 1);
  OpenBody();
  ctrl_.body.window.shapeItem.current = 4;
  ctrl_.body.window.WriteBack();
  // Cancelling the window leaves the page altogether, so the record goes back from the previewed 4
  // to the 1 it held when the page opened.
  ctrl_.body.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(Byte(Soldier(), 9), 1);

  OpenBody();
  ctrl_.body.window.shapeItem.current = 4;
  ctrl_.body.window.WriteBack();
  CEditSoldierBodyWin& win = ctrl_.body.window;
  // Decide on the window depends on the focused button: on the shape row it opens the list, on
  // this one it completes the page.
  win.buttons.SetFocus(&win.completionButton, true);
  ctrl_.body.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  EXPECT_EQ(Byte(Soldier(), 9), 4);
  // The page copy now holds the completed page: a later cancel keeps it.
  OpenBody();
  ctrl_.body.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Byte(Soldier(), 9), 4);
}

// ----------------------------------------------------------- the armour page

TEST_F(SoldierPagesTest, ArmourPageOpensOnItsRows) {
  OpenArmour();
  CEditSoldierArmorWin& win = ctrl_.protector.window;
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.protector);
  EXPECT_EQ(ctrl_.protector.inputChild, &win);
  EXPECT_EQ(win.FocusedId(), EDIT_SOLDIER_ITEM_ARMOUR);
  // Row i on screen and item i must describe the same value, so position and code are checked with
  // one index: row 2 is at 213 and has code 61.
  for (int32_t i = 0; i < kEditSoldierArmourValueItems; ++i) {
    EXPECT_FLOAT_EQ(win.rows[i]->y, 137.0f + 38.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(win.items[i].code, 59 + i) << i;
  }
  EXPECT_FLOAT_EQ(win.completionButton.y, 379.0f);
}

TEST_F(SoldierPagesTest, ArmourListPreviewsAndCancelPutsThePickCopyBack) {
  SetByte(Soldier(), 7, 2);
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  // `openPick` points to the list or palette now open and is null when there is none; it is what
  // the tests use to tell which one a decide opened.
  ASSERT_EQ(page.openPick, &page.armourList);
  EXPECT_EQ(page.armourList.GetCurrentItem(), 2);
  UiListBase::SelectId(page.armourList.Data(), 7);
  page.OnPickListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Byte(Soldier(), 7), 7);
  EXPECT_TRUE(ctrl_.state.refreshPending) << "the shown soldier is redrawn after the delay";
  page.OnPickListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(page.openPick, nullptr);
  EXPECT_EQ(page.inputChild, &page.window);
  EXPECT_EQ(Byte(Soldier(), 7), 2);
}

// The emblem row opens the list of its kind; with a logo the emblem
// colour row is disabled and its decide opens nothing.
TEST_F(SoldierPagesTest, EmblemRowsFollowTheEmblemKind) {
  // The logos come with additional content, all of it present.
  DlcRegistry& dlc = GetDlcRegistry();
  dlc.Init();
  for (uint32_t id = 6700; id < 9000; ++id) dlc.RegisterDlcItem(0, id, nullptr, 0, DlcView{});
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  CEditSoldierArmorWin& win = page.window;
  win.items[EDIT_SOLDIER_ITEM_EMBLEM_KIND].current = EMBLEM_KIND_LOGO;
  // WriteBack carries the new kind into the record, and that one call also resets the emblem id
  // and disables the colour row.
  win.WriteBack();
  EXPECT_EQ(Byte(Soldier(), 15), 159);
  EXPECT_FALSE(win.emblemColourButton.IsEnabled());
  // A disabled row can still hold the focus, as the helper's assert confirms, so the page itself
  // has to turn the decide down.
  FocusArmourRow(EDIT_SOLDIER_ITEM_EMBLEM_COLOUR);
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(page.openPick, nullptr);
  FocusArmourRow(EDIT_SOLDIER_ITEM_EMBLEM);
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(page.openPick, &page.logoList);
  EXPECT_EQ(page.logoList.GetCurrentItem(), 159);
  page.OnPickListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(page.openPick, nullptr);

  win.items[EDIT_SOLDIER_ITEM_EMBLEM_KIND].current = EMBLEM_KIND_PICTURE;
  win.WriteBack();
  EXPECT_EQ(Byte(Soldier(), 15), 0);
  // The focus is still on the emblem row, so the same key now opens the list for the new kind
  // without the page being reopened.
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(page.openPick, &page.stillList);
  page.OnPickListEvent(EDIT_PAGE_CANCEL);
  // The registry is shared beyond this test, so it is initialised again to keep the registered
  // items out of later ones.
  dlc.Init();
}

// The emblem colour row is described again in place when the kind
// changes: a symbol after a logo offers its 256 colours with a swatch
// again, not the logo's fixed row.
TEST_F(SoldierPagesTest, EmblemColourRowComesBackWithASymbolAfterALogo) {
  SetByte(Soldier(), 16, 48);
  OpenArmour();
  CEditSoldierArmorWin& win = ctrl_.protector.window;
  // Held by reference on purpose: the description is rewritten in place, and the checks after each
  // WriteBack must see the current contents.
  const EditParamDesc& colour = win.items[EDIT_SOLDIER_ITEM_EMBLEM_COLOUR];
  win.items[EDIT_SOLDIER_ITEM_EMBLEM_KIND].current = EMBLEM_KIND_LOGO;
  win.WriteBack();
  ASSERT_EQ(colour.flagD, 1) << "a logo's emblem colour is a fixed row";
  win.items[EDIT_SOLDIER_ITEM_EMBLEM_KIND].current = EMBLEM_KIND_SYMBOL;
  win.WriteBack();
  EXPECT_TRUE(win.emblemColourButton.IsEnabled());
  EXPECT_EQ(colour.flagD, 0) << "the symbol's colour shows its swatch";
  EXPECT_EQ(colour.range, 256);
  // The colour set before the page opened is back, so passing through a logo did not lose it.
  EXPECT_EQ(colour.number, 48);
}

TEST_F(SoldierPagesTest, TintPaletteOpensOnTheColourAndAppliesMoves) {
  // The palette has 16 colours to a row, so colour 35 = 2 * 16 + 3 opens at row 2, column 3.
  SetByte(Soldier(), 10, 35);
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  FocusArmourRow(EDIT_SOLDIER_ITEM_TINT);
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(page.openPick, &page.palette);
  EXPECT_EQ(page.palette.colourKind, 61);
  EXPECT_EQ(page.palette.column, 3);
  EXPECT_EQ(page.palette.row, 2);
  // The palette's value is set directly and the event then makes the page store it, just as with
  // the lists. The cancel has to undo that 200 and return to 35, the colour held when the palette
  // opened.
  page.palette.value.number = 200;
  page.OnPaletteEvent(EDIT_PAGE_RIGHT);
  EXPECT_EQ(Byte(Soldier(), 10), 200);
  page.OnPaletteEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Byte(Soldier(), 10), 35);
  EXPECT_EQ(page.openPick, nullptr);
}

TEST_F(SoldierPagesTest, TextEmblemIsTypedOnTheKeyboard) {
  SetByte(Soldier(), 14, EMBLEM_KIND_TEXT);
  SetByte(Soldier(), 15, 0);
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  FocusArmourRow(EDIT_SOLDIER_ITEM_EMBLEM);
  // A text emblem has no list to pick from, so the same decide that opens a list for logos and
  // pictures opens the keyboard here.
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(page.keyboardOpen, 1);
  EXPECT_EQ(page.inputChild, &page.keyboard);
  page.OnKeyboardEnded("");
  EXPECT_EQ(page.keyboardOpen, 0);
  EXPECT_EQ(page.inputChild, &page.window);
  EXPECT_EQ(std::memcmp(Soldier()->text, "\xA4\x40", 3), 0) << "an empty text becomes row 298";
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  // A null text means that the keyboard was cancelled, so nothing is stored, whereas an accepted
  // entry is always written to the record.
  page.OnKeyboardEnded(nullptr);
  EXPECT_EQ(std::memcmp(Soldier()->text, "\xA4\x40", 3), 0) << "cancel keeps the text";
}

TEST_F(SoldierPagesTest, ArmourCancelRestoresThePageCopy) {
  OpenArmour();
  // The assert also guards the last check: applying an unchanged value returns false, so success
  // proves that the tint was not 7 when the page opened.
  ASSERT_TRUE(ApplyEditSoldierItem(kSlot, EDIT_SOLDIER_ITEM_TINT, 7));
  ctrl_.protector.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.state.page, EDIT_SOLDIER_PAGE_MENU);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_NE(Byte(Soldier(), 10), 7);
}

// ------------------------------------------------------------ picture import

class SoldierImportTest : public SoldierPagesTest {
 protected:
  void SetUp() override {
    SoldierPagesTest::SetUp();
    // The two words name the folders between the documents folder and Import, so they must match
    // the path created just below.
    SetImportFolderWords("Maker", "Product");
    pf::os::SetDocumentsFolderHidden(false);
    std::filesystem::create_directories(sandbox_.Documents() + "/Maker/Product/Import");
    SetByte(Soldier(), 14, EMBLEM_KIND_PICTURE);
    // An id other than 0, so that an import that wrongly reset or replaced the emblem would show
    // up.
    SetByte(Soldier(), 15, 4);
    services_->openFrameNotice = [](const char* text, int32_t) {
      Notices().push_back(text);
      return true;
    };
    services_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      // The callback is kept instead of being run, which leaves the notice open until the test
      // calls CloseNotice.
      NoticeClose() = [object, function] { function(object); };
    };
    // These records are static and outlive a single test, so they are emptied before each one.
    Notices().clear();
    NoticeClose() = nullptr;
  }
  void TearDown() override {
    // The page is closed first, since an import may still be running on it when the import state
    // is freed. The folder words are cleared after that.
    ctrl_.protector.Open(0, 0, 0);
    FreeImportState();
    SetImportFolderWords(nullptr, nullptr);
    SoldierPagesTest::TearDown();
  }
  void WriteImport(const std::string& name) const {
    // The file holds a single byte, enough to be listed by its name but not to be read as a
    // picture. The stream is a temporary, so the file is closed by the end of the statement.
    std::ofstream(sandbox_.Documents() + "/Maker/Product/Import/" + name, std::ios::binary).put('x');
  }
  // The service hooks capture nothing, so they reach the recorded notices through this static
  // function.
  static std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
  }
  static std::function<void()>& NoticeClose() {
    static std::function<void()> close;
    return close;
  }
  void CloseNotice() {
    ASSERT_TRUE(NoticeClose());
    // The callback is copied and the static cleared before the call, so a callback registered
    // while it runs would not be wiped afterwards.
    const std::function<void()> close = NoticeClose();
    NoticeClose() = nullptr;
    close();
  }
  pf::testkit::Sandbox sandbox_;
};

// The import key on a picture emblem opens the device list; a folder
// without pictures says so, and once the notice has closed the window
// takes input again with the emblem as it was.
TEST_F(SoldierImportTest, FolderWithoutPicturesSaysSoAndTheWindowTakesInputAgain) {
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  FocusArmourRow(EDIT_SOLDIER_ITEM_EMBLEM);
  page.OnWindowEvent(EDIT_PAGE_EXTRA2);
  ASSERT_TRUE(page.importRun.importing);
  EXPECT_EQ(page.openImportList, &page.deviceList);
  EXPECT_EQ(page.inputChild, &page.deviceList);
  EXPECT_FLOAT_EQ(page.deviceList.width, 300.0f);
  EXPECT_FLOAT_EQ(page.deviceList.height, 600.0f);
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(page.openPick, nullptr) << "the window waits while importing";
  // The key press only starts the import; the folder is looked at during the update, which is
  // where the notice comes from.
  page.OnUpdate();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"R30"}));
  EXPECT_TRUE(page.importRun.importing) << "the notice is waited for";
  // Closing the notice is enough to end the import, with no further update needed.
  CloseNotice();
  EXPECT_FALSE(page.importRun.importing);
  EXPECT_EQ(page.openImportList, nullptr);
  EXPECT_EQ(page.inputChild, &page.window);
  EXPECT_EQ(Byte(Soldier(), 15), 4);
}

// The import key in the stored-picture list keeps the picture under the
// cursor as the emblem and imports onto it.
TEST_F(SoldierImportTest, ImportKeyInTheStoredPictureListImportsOntoTheCursor) {
  WriteImport("broken.bmp");
  OpenArmour();
  CEditSoldierProtectorSelCtrl& page = ctrl_.protector;
  FocusArmourRow(EDIT_SOLDIER_ITEM_EMBLEM);
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(page.openPick, &page.stillList);
  // The cursor is moved to 9 while the record still holds 4, so the checks can tell the cursor's
  // picture from the old emblem.
  UiListBase::SelectId(page.stillList.Data(), 9);
  page.OnPickListEvent(EDIT_PAGE_EXTRA2);
  EXPECT_EQ(Byte(Soldier(), 15), 9);
  EXPECT_TRUE(page.importRun.importing);
  ASSERT_NE(FindImportState(), nullptr);
  EXPECT_EQ(FindImportState()->slot, 9);
  // The import takes one update for each stage: this one moves from the device list to the image
  // list, and the one after the choice reads the file.
  page.OnUpdate();
  ASSERT_EQ(page.openImportList, &page.imageList);
  page.OnImportListEvent(EDIT_PAGE_DECIDE);
  page.OnUpdate();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"R32"})) << "the file holds no picture";
  CloseNotice();
  EXPECT_FALSE(page.importRun.importing);
  EXPECT_EQ(page.inputChild, &page.window);
  // A failed import does not undo the choice of slot: the emblem stays at 9 and does not return to
  // 4.
  EXPECT_EQ(Byte(Soldier(), 15), 9);
}

}  // namespace edit_soldier_pages_test
