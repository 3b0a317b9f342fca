// The officer editor's armour page: the parts' sets and colours as the
// record keeps them, the program-wide category and set colour, the set
// list's choices and colour keys, the entrance's write-back with its
// deferred model reload, commit and cancel.

#include "game/modes/edit/edit_bushou_armour.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"

#include "tests/game/modes/edit/edit_page_fixture.h"

namespace edit_bushou_armour_test {

using edit_pages::PageOwner;

class EditBushouArmourTest : public edit_pages::EditPageTest<3> {
 protected:
  // Record part slots of columns 0..4 and their colour bytes' places
  // among the appearance bytes (bytes 51, 52, 54, 53, 55).
  static constexpr int32_t kSlots[kArmourColumns] = {5, 6, 8, 7, 9};
  static constexpr int32_t kColourAt[kArmourColumns] = {5, 6, 8, 7, 9};

  void SetUp() override {
    EditPageTest::SetUp();
    *GetArmourListState() = ArmourListState{};
  }
  void TearDown() override {
    *GetArmourListState() = ArmourListState{};
    EditPageTest::TearDown();
  }

  static void SetStoredPart(int32_t column, int32_t set) {
    Record()->data.appearanceWords[kSlots[column]] = static_cast<int16_t>(set);
  }
  static int32_t StoredPart(int32_t column) { return Record()->data.appearanceWords[kSlots[column]]; }
  static int32_t StoredColour(int32_t column) { return Record()->data.appearanceBytes[kColourAt[column]]; }
  static void SetStoredColour(int32_t column, int32_t colour) {
    Record()->data.appearanceBytes[kColourAt[column]] = static_cast<uint8_t>(colour);
  }
  static void SetFemale(bool female) {
    Record()->data.flags = static_cast<uint16_t>(female ? (Record()->data.flags | 0x2) : (Record()->data.flags & ~0x2));
  }
  void OpenPage() {
    TakePageCopies();
    SetWindowCallback(&ctrl_, &owner_, &PageOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenArmourPage();
  }
  // Decide on entrance button b, which opens the set list for a part or
  // colour button.
  void DecideOn(int32_t button) {
    CButton* target = button == kArmourCompletionButton ? static_cast<CButton*>(&ctrl_.entrance.completionButton)
                      : button % 2 == 0 ? static_cast<CButton*>(&ctrl_.entrance.partButtons[button / 2])
                                        : &ctrl_.entrance.colourButtons[button / 2];
    ctrl_.entrance.buttons.SetFocus(target, true);
    Keys(GetButtonMaskA(pads_));
    ASSERT_EQ(ctrl_.entrance.ReadPageInput(), EDIT_PAGE_DECIDE);
    Keys(0);
    ctrl_.OnEntranceEvent(EDIT_PAGE_DECIDE);
  }
  void CursorOn(int32_t set) { UiListBase::SelectId(ctrl_.list.Data(), set); }

  CEditBushouProtectorCtrl ctrl_;
};

// The heading has no column entries, so the generic drawing only prepares
// it; its counter advances by the frame's ticks and comes round at 240 at
// either frame rate.
TEST(EditArmorIndex, NoEntriesAndACounterThatComesRoundAt240) {
  struct Case {
    int32_t ticks;
    int32_t calls;
    int32_t expected;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{1, 239, 239}, Case{1, 240, 0}, Case{1, 245, 5}, Case{2, 119, 238},
                        Case{2, 120, 0}, Case{2, 121, 2}}) {
    SCOPED_TRACE(testing::Message() << c.ticks << " x " << c.calls);
    ASSERT_TRUE(SetFrameRate(c.ticks));
    CUiEditArmorIndex index;
    EXPECT_EQ(index.entries, nullptr);
    EXPECT_EQ(index.entryCount, 0);
    EXPECT_EQ(index.counter, 0);
    CUiIndexBase& base = index;
    for (int32_t i = 0; i < c.calls; ++i) base.Hook2();
    EXPECT_EQ(index.counter, c.expected);
  }
  SetFrameRate(1);
}

// A fresh set line holds its eleven primitives in their default state,
// and the list chains its ten line objects.
TEST(EditArmorLine, TheLineHoldsItsPrimitivesInOrder) {
  const CUiLineArmor line;
  EXPECT_EQ(line.bar.header & kPrimKindMask, uint32_t{PRIM_STRETCH3});
  EXPECT_EQ(line.label.header & kPrimKindMask, uint32_t{PRIM_FONT});
  EXPECT_EQ(line.label.string, nullptr);
  for (const CPrimSprt& sprite : line.swatches) EXPECT_EQ(sprite.header & kPrimKindMask, uint32_t{PRIM_SPRITE});
  for (const CPrimStretch9& frame : line.frames) EXPECT_EQ(frame.header & kPrimKindMask, uint32_t{PRIM_STRETCH9});
  for (const CPrimSprt& sprite : line.sprites) EXPECT_EQ(sprite.header & kPrimKindMask, uint32_t{PRIM_SPRITE});
  EXPECT_EQ(ArmorList::kLineObjects, 10);
}

TEST(EditBushouArmourValues, ColumnsTheirRecordPlacesAndCloseUps) {
  const struct {
    int32_t column, kind, slot, colour, pageCloseUp, listCloseUp;
  } kColumns[] = {{0, 16, 5, 51, 10, 3}, {1, 17, 6, 52, 11, 4}, {2, 18, 8, 54, 12, 5},
                  {3, 19, 7, 53, 13, 6}, {4, 20, 9, 55, 14, 7}, {5, -1, -1, -1, 8, 1},
                  {-1, -1, -1, -1, 8, 1}};
  for (const auto& c : kColumns) {
    EXPECT_EQ(GetArmourPartKind(c.column), c.kind) << c.column;
    EXPECT_EQ(GetArmourPartSlot(c.column), c.slot) << c.column;
    EXPECT_EQ(GetArmourColourByte(c.column), c.colour) << c.column;
    EXPECT_EQ(GetArmourPageCloseUp(c.column), c.pageCloseUp) << c.column;
    EXPECT_EQ(GetArmourListCloseUp(c.column), c.listCloseUp) << c.column;
  }
  const struct {
    int32_t colour;
    bool forward;
    int32_t next;
  } kSteps[] = {{7, true, 0}, {0, false, 7}, {3, true, 4}, {3, false, 2}, {9, true, 1}, {-2, false, 7}};
  for (const auto& s : kSteps) EXPECT_EQ(StepArmourColour(s.colour, s.forward), s.next) << s.colour;
}

TEST(EditBushouArmourValues, TheCategoryWrapsOnlyWhenAsked) {
  const struct {
    int32_t from;
    bool forward, wrap, moved;
    int32_t to;
  } kSteps[] = {{5, true, false, false, 5}, {5, true, true, true, 0}, {0, false, false, false, 0},
                {0, false, true, true, 5},  {2, true, false, true, 3}, {4, true, false, true, 5},
                {3, false, false, true, 2}, {9, true, false, true, 1}};
  for (const auto& s : kSteps) {
    ArmourListState state{s.from, 0};
    EXPECT_EQ(StepArmourCategory(&state, s.forward, s.wrap), s.moved) << s.from;
    EXPECT_EQ(state.category, s.to) << s.from;
  }
  EXPECT_FALSE(StepArmourCategory(nullptr, true, true));
}

TEST_F(EditBushouArmourTest, StoredPartsAndColoursReadWithinTheirRanges) {
  const struct {
    bool female;
    int32_t stored, read;
  } kParts[] = {{false, 12, 12}, {false, 199, 199}, {false, 200, 0}, {false, -3, 0},
                {false, 66, 0},  {false, 67, 0},    {true, 66, 66},  {true, 67, 67}};
  for (const auto& c : kParts) {
    SetFemale(c.female);
    for (int32_t column = 0; column < kArmourColumns; ++column) {
      SetStoredPart(column, c.stored);
      EXPECT_EQ(GetEditArmourPart(column), c.read) << c.stored << " column " << column;
    }
  }
  for (const int32_t stored : {0, 7, 8, 9, 255}) {
    SetStoredColour(2, stored);
    EXPECT_EQ(GetEditArmourColour(2), stored < 8 ? stored : 0) << stored;
  }
  // A colour written is compared with the stored one as it reads.
  SetStoredColour(1, 9);
  EXPECT_FALSE(SetEditArmourColour(1, 0));
  EXPECT_EQ(StoredColour(1), 9);
  EXPECT_TRUE(SetEditArmourColour(1, 5));
  EXPECT_EQ(StoredColour(1), 5);
  EXPECT_FALSE(SetEditArmourColour(1, 8));

  // The female-only sets are refused for a male officer, and a set out
  // of range for anyone.
  SetFemale(false);
  SetStoredPart(0, 4);
  for (const int32_t refused : {66, 67, 200, -1, 4}) EXPECT_FALSE(SetEditArmourPart(0, refused, false)) << refused;
  EXPECT_EQ(StoredPart(0), 4);
  SetFemale(true);
  EXPECT_TRUE(SetEditArmourPart(0, 66, false));
  EXPECT_EQ(StoredPart(0), 66);

  SetSelectedEditOfficer(-1);
  EXPECT_EQ(GetEditArmourPart(0), -1);
  EXPECT_FALSE(SetEditArmourPart(0, 3, false));
}

TEST_F(EditBushouArmourTest, TheSetListDressesThePartOrTheWholeSet) {
  OpenPage();
  for (int32_t column = 0; column < kArmourColumns; ++column) {
    SetStoredPart(column, column);
    SetStoredColour(column, column);
  }
  DecideOn(0);
  ASSERT_EQ(ctrl_.listOpen, 1);
  EXPECT_EQ(ctrl_.framing, kArmourListFraming);
  const CUiListBase* list = ctrl_.list.Data();
  ASSERT_GE(list->count, 66);
  for (int32_t i = 0; i < list->count; ++i) {
    EXPECT_NE(list->sequence[i], 66) << "a male officer's list has no sets 66 and 67";
    EXPECT_NE(list->sequence[i], 67);
  }

  // Pad bits 16 and 17 page the set list, never past its ends.
  const int32_t opened = ctrl_.list.GetCurrentItem();
  CursorOn(list->sequence[0]);
  EXPECT_FALSE(ctrl_.list.OnPadBit16(true));
  EXPECT_TRUE(ctrl_.list.OnPadBit17(false));
  EXPECT_EQ(list->cursor, kArmourListLines - 2);
  EXPECT_TRUE(ctrl_.list.OnPadBit16(false));
  EXPECT_EQ(list->cursor, 0);
  CursorOn(opened);

  // One column: only its part changes, the model follows once the viewer
  // is idle.
  GetArmourListState()->category = 3;
  CursorOn(40);
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(StoredPart(3), 40);
  for (const int32_t other : {0, 1, 2, 4}) EXPECT_EQ(StoredPart(other), other);
  EXPECT_EQ(ctrl_.pending, 1);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.pending, 0);
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot) << "the officer shown again";
  // While the viewer loads the new model every list event is ignored.
  CursorOn(41);
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(StoredPart(3), 40);
  ViewerIdle();
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.wait.waiting != 0; ++frame) ctrl_.OnUpdate();
  ASSERT_EQ(ctrl_.wait.waiting, 0);

  // The whole set: every part and every colour, the colours in the set
  // colour.
  GetArmourListState()->category = kArmourWholeSet;
  GetArmourListState()->setColour = 6;
  CursorOn(50);
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  for (int32_t column = 0; column < kArmourColumns; ++column) {
    EXPECT_EQ(StoredPart(column), 50) << column;
    EXPECT_EQ(StoredColour(column), 6) << column;
  }
  // Confirm waits for the pending choice, then keeps it.
  ctrl_.OnListEvent(EDIT_PAGE_START);
  EXPECT_EQ(ctrl_.listOpen, 1);
  ctrl_.OnUpdate();
  ViewerIdle();
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.wait.waiting != 0; ++frame) ctrl_.OnUpdate();
  ctrl_.OnListEvent(EDIT_PAGE_START);
  EXPECT_EQ(ctrl_.listOpen, 0);
  EXPECT_TRUE(ctrl_.entrance.IsShown());
  EXPECT_EQ(GetEditWorkOfficer(2)->data.appearanceWords[5], 50) << "the page backup holds the choice";
}

TEST_F(EditBushouArmourTest, ThePageKeysStepTheColourWithWrapAround) {
  OpenPage();
  DecideOn(1);
  const struct {
    int32_t category, stored, event, expected;
  } kCases[] = {
      {2, 7, EDIT_PAGE_NEXT, 0}, {2, 0, EDIT_PAGE_BACK, 7}, {2, 9, EDIT_PAGE_NEXT, 1},
      {0, 3, EDIT_PAGE_BACK, 2}, {4, 12, EDIT_PAGE_BACK, 7},
  };
  for (const auto& c : kCases) {
    GetArmourListState()->category = c.category;
    SetStoredColour(c.category, c.stored);
    ViewerIdle();
    ctrl_.pending = 0;
    ctrl_.OnListEvent(c.event);
    EXPECT_EQ(StoredColour(c.category), c.expected) << c.category << " from " << c.stored;
    EXPECT_EQ(ctrl_.pending, 1);
  }
  // The whole set steps the set colour and gives it to every part.
  GetArmourListState()->category = kArmourWholeSet;
  GetArmourListState()->setColour = 7;
  ctrl_.OnListEvent(EDIT_PAGE_NEXT);
  EXPECT_EQ(GetArmourListState()->setColour, 0);
  for (int32_t column = 0; column < kArmourColumns; ++column) EXPECT_EQ(StoredColour(column), 0) << column;
}

TEST_F(EditBushouArmourTest, ZoomTogglesTheCloseUpAndTwiceReturnsToTheFraming) {
  OpenPage();
  // On the entrance: the close-up of the focused column follows the focus.
  ctrl_.entrance.buttons.SetFocus(&ctrl_.entrance.colourButtons[2], true);
  Keys(0x100000);
  ASSERT_EQ(ctrl_.entrance.ReadPageInput(), EDIT_PAGE_EXTRA);
  ctrl_.OnEntranceEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(ctrl_.framing, 12);
  Keys(kPadDown);
  ASSERT_EQ(ctrl_.entrance.ReadPageInput(), EDIT_PAGE_DOWN);
  ctrl_.OnEntranceEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(ctrl_.framing, 13) << "the next column's part";
  Keys(0x100000);
  ASSERT_EQ(ctrl_.entrance.ReadPageInput(), EDIT_PAGE_EXTRA);
  ctrl_.OnEntranceEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(ctrl_.framing, kArmourPageFraming);

  // In the list: the category's close-up, the whole set's normal framing.
  Keys(0);
  DecideOn(0);
  const struct {
    int32_t category, closeUp;
  } kCases[] = {{0, 3}, {4, 7}, {kArmourWholeSet, 1}};
  for (const auto& c : kCases) {
    GetArmourListState()->category = c.category;
    ctrl_.OnListEvent(EDIT_PAGE_EXTRA);
    EXPECT_EQ(ctrl_.framing, c.closeUp) << c.category;
    ctrl_.OnListEvent(EDIT_PAGE_EXTRA);
    EXPECT_EQ(ctrl_.framing, kArmourListFraming) << c.category;
  }
  // Left and right move the category, and the close-up with it while
  // zoomed; at the ends they do not wrap on a held key.
  GetArmourListState()->category = 1;
  ctrl_.OnListEvent(EDIT_PAGE_EXTRA);
  ASSERT_TRUE(ctrl_.list.OnRight(false));
  ctrl_.OnListEvent(EDIT_PAGE_RIGHT);
  EXPECT_EQ(ctrl_.framing, 5);
  GetArmourListState()->category = kArmourWholeSet;
  EXPECT_FALSE(ctrl_.list.OnRight(false));
  EXPECT_TRUE(ctrl_.list.OnRight(true));
  EXPECT_EQ(GetArmourListState()->category, 0);
}

TEST_F(EditBushouArmourTest, TheEntranceWritesBackAndReloadsOnceTheSideKeyIsReleased) {
  OpenPage();
  CEditBushouProtectorEntrance& entrance = ctrl_.entrance;
  SetStoredPart(1, 2);
  entrance.OnActivate();
  // A held side key steps the part: the record changes at once, the model
  // waits for the key's release.
  entrance.items[2].current = 9;
  Keys(0, kPadRight);
  entrance.WriteBack();
  EXPECT_EQ(StoredPart(1), 9);
  EXPECT_EQ(entrance.pending, 1);
  entrance.items[2].current = 10;
  entrance.WriteBack();
  EXPECT_EQ(StoredPart(1), 9) << "nothing more is applied while a change is pending";
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
  Keys(0);
  entrance.WriteBack();
  EXPECT_EQ(entrance.pending, 0);
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot);
  ASSERT_EQ(entrance.wait.waiting, 1);
  // Input waits for the model: 8 frames at least, 120 at most.
  Keys(GetButtonMaskB(pads_));
  for (int32_t frame = 1; frame <= kEditModelWaitMaxFrames; ++frame) {
    EXPECT_EQ(entrance.ReadPageInput(), EDIT_PAGE_NONE) << frame;
  }
  EXPECT_EQ(entrance.wait.waiting, 0) << "a model that never loads gives up the wait";
  EXPECT_EQ(entrance.ReadPageInput(), EDIT_PAGE_CANCEL);

  // A colour change alone is written the same way.
  ViewerIdle();
  entrance.items[5].number = 4;
  entrance.WriteBack();
  EXPECT_EQ(StoredColour(2), 4);
  EXPECT_EQ(entrance.pending, 1);
}

TEST_F(EditBushouArmourTest, CompletionCommitsAndCancelsRestore) {
  SetStoredPart(0, 5);
  OpenPage();
  // A part kept in the list, then the page cancelled: the committed part.
  DecideOn(0);
  GetArmourListState()->category = 0;
  CursorOn(30);
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  ctrl_.OnUpdate();
  ViewerIdle();
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.wait.waiting != 0; ++frame) ctrl_.OnUpdate();
  ctrl_.OnListEvent(EDIT_PAGE_START);
  ASSERT_EQ(StoredPart(0), 30);
  ViewerIdle();
  ctrl_.OnEntranceEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(StoredPart(0), 5);

  // A list cancel returns to the part the list opened on.
  ctrl_.CloseArmourPage();
  ViewerIdle();
  ctrl_.OpenArmourPage();
  DecideOn(0);
  CursorOn(31);
  ctrl_.OnListEvent(EDIT_PAGE_DECIDE);
  ctrl_.OnUpdate();
  ViewerIdle();
  for (int32_t frame = 0; frame < kEditModelWaitMaxFrames && ctrl_.wait.waiting != 0; ++frame) ctrl_.OnUpdate();
  ctrl_.OnListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(StoredPart(0), 5);
  EXPECT_EQ(ctrl_.listOpen, 0);

  // The completion button commits.
  SetStoredPart(0, 44);
  ViewerIdle();
  DecideOn(kArmourCompletionButton);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(GetEditWorkOfficer(1)->data.appearanceWords[5], 44) << "committed";
}

TEST_F(EditBushouArmourTest, LineSwatchesShowTheWornSets) {
  SetStoredPart(0, 12);
  SetStoredColour(0, 3);
  SetStoredPart(4, 12);
  SetStoredColour(4, 9);
  const struct {
    int32_t set, column, alpha, colour;
  } kCases[] = {{12, 0, 255, 4}, {12, 4, 255, 1}, {12, 1, 102, 0}, {13, 0, 102, 0}, {-1, 0, 102, 0}};
  for (const auto& c : kCases) {
    const ArmourSwatch swatch = GetArmourLineSwatch(c.set, c.column);
    EXPECT_EQ(swatch.alpha, c.alpha) << c.set << " " << c.column;
    EXPECT_EQ(swatch.colour, c.colour) << c.set << " " << c.column;
  }
}

}  // namespace edit_bushou_armour_test
