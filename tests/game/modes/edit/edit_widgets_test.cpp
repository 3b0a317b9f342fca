// The designer rows: item and colour stepping over the bound records, the
// keys that block them, the slider's range and the rows' looks.

#include "game/modes/edit/edit_widgets.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_part_cells.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The sound lambda that SetUp installs captures nothing, so the ids it records need a variable at
// namespace scope. It outlives each fixture, which is why SetUp clears it.
std::vector<int32_t> g_sounds;

class EditWidgetsTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
  }
  void TearDown() override { DestroyPadStateBlock(); }

  // One frame's keys: `repeat` pressed or repeated, `held` held.
  void Keys(uint32_t repeat, uint32_t held = 0) {
    // The keys stay set until the next call, so two HandleOtherInput calls in a row see the same
    // press again. The stepping key is put into `held` as well, so a row that blocks on held keys
    // has to tell the other keys from the one being pressed.
    pads_->pads[0].repeat = repeat;
    pads_->pads[0].pressed = repeat;
    pads_->pads[0].held = held | repeat;
  }

  // Items 0..count-1 of which those in `unavailable` may not be chosen.
  static void Items(EditParamDesc* d, int32_t count, bool none, std::vector<int32_t> unavailable = {}) {
    d->count = count;
    d->flagA = none ? 1 : 0;
    // Entries are only cleared here, not set back to 1, so the descriptor has to be a fresh one
    // whose defaults offer its items.
    for (int32_t i : unavailable) d->offered[i] = 0;
  }

  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// ======================================================== item stepping

TEST_F(EditWidgetsTest, ItemsStepOverTheAvailableOnesAndTheNoneChoice) {
  struct Case {
    const char* name;
    int32_t count;
    bool none;
    std::vector<int32_t> unavailable;
    int32_t from;
    bool forward;
    int32_t to;
  };
  // With the none choice, index count - 1 drops out of the cycle: of 5 items only 0..3 and -1 take
  // part, so 3 goes forward to -1 and -1 goes back to 3. Without it 0..4 all take part and -1 is
  // not a stop.
  const Case cases[] = {
      {"back from the first gives none", 5, true, {}, 0, false, -1},
      {"forward from the last below count - 1 gives none", 5, true, {}, 3, true, -1},
      {"forward from none gives the first available", 5, true, {0, 1}, -1, true, 2},
      {"back from none gives the highest reachable, count - 2", 5, true, {}, -1, false, 3},
      {"without none, back from the first wraps to the last", 5, false, {}, 0, false, 4},
      {"without none, back from the first available wraps", 5, false, {0, 4}, 1, false, 3},
      {"without none, forward from the last wraps to the first", 5, false, {0}, 4, true, 1},
      {"unavailable items are skipped forward", 6, false, {2, 3}, 1, true, 4},
      {"unavailable items are skipped back", 6, false, {2, 3}, 4, false, 1},
  };
  for (const Case& c : cases) {
    EditParamDesc d;
    Items(&d, c.count, c.none, c.unavailable);
    d.current = c.from;
    g_sounds.clear();
    if (c.forward) {
      CEditSelectButton::StepNext(&d);
    } else {
      CEditSelectButton::StepPrevious(&d);
    }
    EXPECT_EQ(d.current, c.to) << c.name;
    // A step gives one sound however many unavailable items it passed over, as from 1 to 4 with 2
    // and 3 blocked.
    EXPECT_EQ(g_sounds, std::vector<int32_t>{kUiSeCursor}) << c.name;
  }
}

TEST_F(EditWidgetsTest, TheCursorSoundPlaysEvenWhenNothingChanged) {
  EditParamDesc d;
  // Item 0 is the only one on offer, so a step in either direction comes round to 0 again. The
  // sound belongs to the key press, not to a change of item.
  Items(&d, 3, false, {1, 2});
  d.current = 0;
  CEditSelectButton::StepNext(&d);
  CEditSelectButton::StepPrevious(&d);
  EXPECT_EQ(d.current, 0);
  EXPECT_EQ(g_sounds.size(), 2u);
}

TEST_F(EditWidgetsTest, TheButtonStepsOnlyOnAFreeDirection) {
  EditParamDesc d;
  Items(&d, 4, false);
  d.current = 1;
  CEditSelectButton button;
  // The second argument becomes the button's id. The third is the index of the record slot that
  // the descriptor goes into.
  button.Bind(&d, 7, 0);
  EXPECT_EQ(button.id, 7);

  struct Case {
    uint32_t repeat;
    uint32_t held;
    int32_t to;
  };
  const Case cases[] = {
      {kPadRight, 0, 2},
      {kPadLeft, 0, 0},
      {kPadLeft, kPadRight, 1},            // holding right blocks left
      {kPadRight, kEditPadPageBack, 1},    // as does any shoulder key
      {kPadRight, 0x80000, 1},
      {kPadUp, 0, 1},
  };
  for (const Case& c : cases) {
    d.current = 1;
    Keys(c.repeat, c.held);
    // The result is false even in the cases that did step an item, so the return value says
    // nothing about a change. The colour rows below differ: they return true for a key they used.
    EXPECT_FALSE(button.HandleOtherInput()) << "the owner goes on with its keys";
    EXPECT_EQ(d.current, c.to) << c.repeat << " " << c.held;
  }

  // An index past the three records, or a record without items, is idle.
  Keys(kPadRight);
  // The slots are 0..2, so 3 is the first index past them. The item is still 1 from the last case,
  // and Right would have moved it to 2.
  button.activeIndex = 3;
  button.HandleOtherInput();
  EXPECT_EQ(d.current, 1);
  button.activeIndex = 0;
  d.count = 0;
  g_sounds.clear();
  button.HandleOtherInput();
  // The sound is checked as well as the item's place because a step can leave the item where it
  // was and still play it. Silence shows that no step was tried at all.
  EXPECT_TRUE(g_sounds.empty());
}

// ====================================================== colour stepping

TEST_F(EditWidgetsTest, ColoursStepAndJumpAPage) {
  EditParamDesc d;
  d.code = 9;
  d.range = 64;
  d.number = 3;
  CEditSelectColorButton button;
  button.Bind(&d, 0, 0);

  Keys(kEditPadPageBack);
  // The page key counts as used even though nothing moves while the flag is off.
  EXPECT_TRUE(button.HandleOtherInput());
  EXPECT_EQ(d.number, 3) << "no page jump without the page-step flag";
  button.pageStep[0] = 1;
  EXPECT_TRUE(button.HandleOtherInput());
  // A page is 16 colours: 3 - 16 = -13, and adding the range of 64 gives 51. Forward from 3 there
  // is no wrap, so the result is 19.
  EXPECT_EQ(d.number, 51);
  d.number = 3;
  Keys(kEditPadPageForward);
  EXPECT_TRUE(button.HandleOtherInput());
  EXPECT_EQ(d.number, 19);

  // A colour count below a page still jumps within it.
  d.range = 10;
  d.number = 3;
  Keys(kEditPadPageBack);
  button.HandleOtherInput();
  // The jump is still 16 and is brought back into the range of 10 by more than one wrap: 3 - 16 =
  // -13, then -3, then 7.
  EXPECT_EQ(d.number, 7);

  // With colour B in use the page keys step colour B.
  d.range = 64;
  d.number = 3;
  // A second colour other than -1 is in use. The page key then moves it by a single step, 5 to 6,
  // and leaves colour A alone.
  d.secondCurrent = 5;
  Keys(kEditPadPageForward);
  button.HandleOtherInput();
  EXPECT_EQ(d.secondCurrent, 6);
  EXPECT_EQ(d.number, 3);

  // The eye kinds never jump.
  d.secondCurrent = -1;
  d.code = 5;
  EXPECT_FALSE(button.HandleOtherInput());
  EXPECT_EQ(d.number, 3);

  // Left and right step colour A over the available colours.
  d.secondOffered[2] = 0;
  Keys(kPadLeft);
  EXPECT_TRUE(button.HandleOtherInput());
  EXPECT_EQ(d.number, 1);
  Keys(kPadLeft, kEditPadPageForward);
  EXPECT_FALSE(button.HandleOtherInput()) << "a held shoulder key blocks it";
  EXPECT_EQ(d.number, 1);
}

TEST_F(EditWidgetsTest, ColourStepsWrapOverTheAvailableColours) {
  EditParamDesc d;
  d.range = 8;
  int32_t colour = 0;
  EXPECT_TRUE(CEditSelectButton::StepColourPrevious(&d, &colour));
  // Going back from 0 counts available colours upwards from 0 until `range` of them are found.
  // With all on offer the eighth is 7.
  EXPECT_EQ(colour, 7) << "the range-th available colour";
  EXPECT_TRUE(CEditSelectButton::StepColourNext(&d, &colour));
  EXPECT_EQ(colour, 0);
  // Colours 0..6 make seven and 7 is passed over, so the eighth available is 8. The result can
  // therefore lie above range - 1, and `range` is a number of available colours, not a limit on
  // the index.
  d.secondOffered[7] = 0;
  colour = 0;
  CEditSelectButton::StepColourPrevious(&d, &colour);
  EXPECT_EQ(colour, 8) << "counting from 0, the eighth available is 8";
  std::memset(d.secondOffered, 0, sizeof d.secondOffered);
  // Starting from 4 makes the 0 below a value the step wrote, not one left over.
  colour = 4;
  CEditSelectButton::StepColourPrevious(&d, &colour);
  EXPECT_EQ(colour, 0) << "with nothing available the colour rests at 0";
}

TEST_F(EditWidgetsTest, TheEyeTargetCyclesAndChoosesTheColoursStepped) {
  EditParamDesc d;
  d.code = 5;
  d.range = 8;
  d.number = 2;
  d.secondCurrent = 4;
  CEditSelectEyeButton eye;
  eye.Bind(&d, 0, 0);

  Keys(kPadRight);
  EXPECT_TRUE(eye.HandleOtherInput());
  EXPECT_EQ(d.number, 3) << "target 0 steps both";
  EXPECT_EQ(d.secondCurrent, 5);

  Keys(kEditPadEyeSwitch);
  EXPECT_TRUE(eye.HandleOtherInput());
  // Target 1 steps colour A alone and target 2 colour B alone, so the next Left takes `number`
  // from 3 to 2 and the one after takes `secondCurrent` from 5 to 4.
  EXPECT_EQ(eye.target, 1);
  Keys(kPadLeft);
  eye.HandleOtherInput();
  EXPECT_EQ(d.number, 2);
  EXPECT_EQ(d.secondCurrent, 5);

  Keys(kEditPadEyeSwitch);
  eye.HandleOtherInput();
  Keys(kPadLeft);
  eye.HandleOtherInput();
  EXPECT_EQ(d.number, 2);
  EXPECT_EQ(d.secondCurrent, 4);
  Keys(kEditPadEyeSwitch);
  eye.HandleOtherInput();
  EXPECT_EQ(eye.target, 0) << "three targets, then round again";
  // Three colour steps and three target switches make six. The step that moved both colours played
  // one sound, not two.
  EXPECT_EQ(g_sounds.size(), 6u);

  // The arrows follow the target.
  ASSERT_TRUE(Create2DDrawList());
  EditEyeButtonLayout layout{};
  layout.frameWidth = 400;
  // The arrows' places are given for targets 0 and 2, the two that are drawn here. The left
  // arrow's x goes from 100 to 300, hence the 200 expected below, with 8 of slack for its offset
  // from the layout at each update.
  layout.arrows[0] = {100, 20, 200, 20};
  layout.arrows[2] = {300, 20, 380, 20};
  d.count = 2;
  eye.layout = &layout;
  eye.flags |= kButtonFocused;
  eye.Update();
  const float atTarget0 = eye.arrows[0].x0;
  eye.target = 2;
  eye.Update();
  EXPECT_NEAR(eye.arrows[0].x0 - atTarget0, 200.0f, 8.0f);
  EXPECT_FALSE(eye.swatchB.IsHidden());
  // The swatch follows the record at the next Update, not at the write.
  d.secondCurrent = -1;
  eye.Update();
  EXPECT_TRUE(eye.swatchB.IsHidden());
  eye.Draw();
  DestroyDrawList();
}

// ============================================================== the slider

TEST_F(EditWidgetsTest, TheSliderStopsAtItsEndsWithoutSound) {
  EditSliderDesc s;
  s.minimum = 0;
  s.maximum = 2;
  s.value = 1;
  CEditSlider slider;
  slider.Bind(&s, 3);
  Keys(kPadRight);
  EXPECT_TRUE(slider.HandleOtherInput());
  // The first press goes from 1 to the maximum of 2. The second finds the slider at its end and
  // still returns true, so the key counts as used, but there is no second sound.
  EXPECT_TRUE(slider.HandleOtherInput());
  EXPECT_EQ(s.value, 2);
  EXPECT_EQ(g_sounds.size(), 1u);
  Keys(kPadLeft, kEditPadPageBack);
  EXPECT_TRUE(slider.HandleOtherInput()) << "shoulder keys do not block the slider";
  EXPECT_EQ(s.value, 1);
  // The opposite direction held does block the slider, and the press is handed back as unused.
  Keys(kPadLeft, kPadRight);
  EXPECT_FALSE(slider.HandleOtherInput());
  Keys(kPadUp);
  EXPECT_FALSE(slider.HandleOtherInput());

  s.minimum = 10;
  s.maximum = 20;
  s.value = 15;
  // 15 is half way through 10..20 and lies 71 past the -3 that an empty range gives.
  EXPECT_FLOAT_EQ(CEditSlider::KnobOffset(&s), 68.0f);
  // The value is still 15, above the new maximum. With minimum and maximum equal the offset is the
  // fixed -3, whatever the value.
  s.maximum = 10;
  EXPECT_FLOAT_EQ(CEditSlider::KnobOffset(&s), -3.0f) << "an empty range divides by nothing";
}

// ============================================================ the looks

TEST_F(EditWidgetsTest, ATextRowShowsItsValueDimmedAndItsArrowsWhileFocused) {
  ASSERT_TRUE(Create2DDrawList());
  const EditButtonLayout layout{{400, 10, 14, 200, 26, 380, 26}, 290, 14, 350, 10, 24, 24, 360, 14};
  EditParamDesc d;
  d.label = "AB";
  d.valueText = "CD";
  d.count = 1;
  CEditSelectTButton button;
  button.Bind(&d, 0, 0);
  button.SetLayout(&layout);
  button.Update();
  // An assert, not an expectation, because value[0] is read next and means nothing without a
  // glyph.
  ASSERT_GT(button.valueGlyphs, 0);
  EXPECT_EQ(button.value[0].colour.a, 128) << "count 1 with dim single";
  EXPECT_TRUE(button.arrows[0].IsHidden());

  d.count = 3;
  d.active = 1;
  d.note = "H";
  button.flags |= kButtonFocused;
  // The changes to the record and the focus flag show only after this second Update, which
  // rebuilds the value, the arrows and the hint together.
  button.Update();
  EXPECT_EQ(button.value[0].colour.a, 255);
  EXPECT_FALSE(button.arrows[0].IsHidden());
  EXPECT_FALSE(button.hintIcon.IsHidden());
  EXPECT_GT(button.hintGlyphs, 0);
  button.Draw();
  DestroyDrawList();
}

// ======================================================== the part button

class EditPartButtonTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_TRUE(Create2DDrawList());
    // Officer 0 is the one whose flags the test changes to switch the body row.
    SetSelectedEditOfficer(0);
  }
  void TearDown() override {
    DestroyDrawList();
    EditWorkFixture::TearDown();
  }
  static void Grey(int32_t partType, int32_t bodyRow, int32_t number) {
    const int32_t offset = GetEditPartCellOffset(partType, bodyRow, number);
    // A negative offset means there is no such cell. A failed assert leaves only this helper,
    // before the write, and the test that called it goes on.
    ASSERT_GE(offset, 0);
    // The offset counts bytes, so the cells are addressed as bytes. Bit 0x4 of the cell's byte 14
    // is the grey mark.
    reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells)[offset + 14] |= 0x4;
  }
};

TEST_F(EditPartButtonTest, AGreyedThumbnailGreysEveryRow) {
  Grey(0, 0, 2);   // kind 3, male body row
  Grey(17, 1, 4);  // kind 7, female body row
  EditParamDesc d;
  d.code = 3;
  d.current = 2;
  EXPECT_TRUE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d));
  d.current = 1;
  EXPECT_FALSE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d));
  d.current = 10;
  EXPECT_FALSE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d)) << "only parts below the kind's count";
  d.code = 5;
  d.current = 2;
  EXPECT_FALSE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d)) << "kind 5 has no thumbnails";

  d.code = 7;
  d.current = 4;
  // Part 4 is greyed in the female body row alone, and officer 0 does not use that row until flag
  // 0x2 is set below.
  EXPECT_FALSE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d));
  GetEditTableOfficer(0)->data.flags |= 0x2;
  EXPECT_TRUE(CEditSelectTypeButton_TypeB::IsGreyedPart(&d)) << "the designed officer's body row";

  // Rows are present from the first up to the first without layout; the
  // frame grows 34 a row.
  const EditPartRowLayout layout{300, 10, 10, 200, 10, 250, 10, 20, 20, 240, 10, 20, 20, 270, 10, 20, 20};
  EditParamDesc second;
  second.count = 2;
  second.range = 4;
  second.number = 1;
  second.secondCurrent = -1;
  CEditSelectTypeButton_TypeB button;
  button.Bind(&d, 0, 0);
  // The last argument picks the row, so `d` feeds row 0 and `second` feeds row 1.
  button.Bind(&second, 0, 1);
  button.rows[0].layout = &layout;
  button.rows[1].layout = &layout;
  button.rows[1].mode = EDIT_PART_ROW_TWO_SWATCHES;
  button.rows[2].layout = nullptr;
  EXPECT_EQ(button.PresentRows(), 2);
  button.Update();
  // Two rows of 34 make 68, and the other 18 belong to the frame whatever the number of rows.
  EXPECT_FLOAT_EQ(button.frames[0].y1 - button.frames[0].y0, 86.0f);
  // In the two-swatch mode swatch 1 shows colour A and swatch 2 colour B, while swatch 0 stays
  // hidden. Colour B is -1 here, so one swatch is left.
  EXPECT_FALSE(button.rows[1].swatches[1].IsHidden());
  EXPECT_TRUE(button.rows[1].swatches[2].IsHidden()) << "colour B not in use";
  EXPECT_TRUE(button.rows[1].swatches[0].IsHidden());
  button.Draw();
}

}  // namespace
