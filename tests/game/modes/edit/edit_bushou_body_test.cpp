// The officer editor's body page (its values and limits, its input, the
// shape list of the record's gender, commit and cancel) and the blend's
// gender choice window.

#include "game/modes/edit/edit_bushou_body.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_bushou_body_test {

// The playSystemSe stub in SetUp captures nothing, so it records the sound ids here, outside the
// fixture. The vector outlives each test, which is why SetUp clears it.
std::vector<int32_t> g_sounds;

// Stands in for the menu that opened the page. End gets back the owner pointer given to
// SetWindowCallback as a void pointer and casts it, so the pointer registered with it must be a
// PageOwner.
struct PageOwner {
  int32_t ended = 0;
  static void End(void* owner) { ++static_cast<PageOwner*>(owner)->ended; }
};

// The tests get officer slot 3 both as the selected officer and as the current edit target,
// initialised with its parts. The page stays closed until a test calls OpenPage, so record values
// set before that call become part of the committed copy.
class EditBushouBodyTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kSlot = 3;

  void SetUp() override {
    EditWorkFixture::SetUp();
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetSelectedEditOfficer(kSlot);
    SetEditCurrent(EDIT_CURRENT_OFFICER, kSlot);
    EditOfficer::InitWithParts(Record());
    *GetModelViewerContext() = ModelViewerContext{};
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    DestroyPadStateBlock();
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  static void SetFemale(bool female) {
    // Bit 0x2 of the flags is the gender, set for female; the other bits are kept. The cast is
    // needed because the bit operations yield an int.
    Record()->data.flags = static_cast<uint16_t>(female ? (Record()->data.flags | 0x2) : (Record()->data.flags & ~0x2));
  }
  // One frame's keys: `fresh` pressed in this frame (and repeated), `held`
  // held besides.
  void Keys(uint32_t fresh, uint32_t held = 0) {
    // The whole key state is overwritten, so Keys(0) releases everything, and a fresh key counts
    // as held too.
    pads_->pads[0].pressed = fresh;
    pads_->pads[0].repeat = fresh;
    pads_->pads[0].held = fresh | held;
  }
  // The page as the menu opens it, on a record whose committed copy and
  // page backup are taken.
  void OpenPage() {
    // The page's cancel goes back to the copy committed here: a value set before this call
    // survives a cancel, one set after it does not.
    CommitEditRecord();
    BackupEditRecord();
    SetWindowCallback(&ctrl_, &owner_, &PageOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenBodyPage();
  }

  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditBushouBodyCtrl ctrl_;
  PageOwner owner_;
};

TEST(EditBushouBodyTexts, ShapeLinesAndHelpByFocus) {
  // The two sets of six shapes mostly share rows: 0 and 6 give 196, 5 and 11 give 202. The fifth
  // of each set has its own row, 200 for shape 4 and 201 for shape 10. Outside 0..11 the answer is
  // -1.
  const struct {
    int32_t shape, row;
  } kShapes[] = {{0, 196}, {4, 200}, {5, 202}, {6, 196}, {9, 199}, {10, 201}, {11, 202}, {-1, -1}, {12, -1}};
  for (const auto& c : kShapes) EXPECT_EQ(GetBushouShapeTypeRow(c.shape), c.row) << c.shape;
  const struct {
    int32_t button, help;
  } kHelp[] = {{0, 349}, {1, 351}, {6, 351}, {7, 348}};
  for (const auto& c : kHelp) EXPECT_EQ(GetBodyPageHelp(c.button), c.help) << c.button;
}

TEST_F(EditBushouBodyTest, SlidersShowTheBodyBytesAndWriteThemBackWithinTheirCaps) {
  OpenPage();
  CEditBushouBodyWin& window = ctrl_.window;
  // Sliders 1 and 2 run to 20, the others to 4. Their record slots are crossed: slider 1 is stored
  // in slot 2 and slider 2 in slot 1.
  const int32_t kCaps[kBodySliderCount] = {4, 20, 20, 4, 4, 4};
  // Kinds 27..32 keep their values in record bytes 97 + slot.
  const int32_t kSlots[kBodySliderCount] = {0, 2, 1, 3, 4, 5};
  for (int32_t i = 0; i < kBodySliderCount; ++i) {
    EXPECT_EQ(window.sliderValues[i].code, kBodyFirstSliderKind + i);
    EXPECT_EQ(window.sliderValues[i].minimum, 0);
    EXPECT_EQ(window.sliderValues[i].maximum, kCaps[i]) << i;
  }
  EXPECT_EQ(window.shapeItem.code, kBodyShapeItemKind);

  // A value past either end is stored as the nearest limit: 9 on slider 0 becomes 4, 25 on slider
  // 1 becomes 20 and -3 on slider 3 becomes 0.
  const struct {
    int32_t slider, value, stored;
  } kCases[] = {{0, 3, 3}, {0, 9, 4}, {1, 20, 20}, {1, 25, 20}, {2, 7, 7}, {3, -3, 0}, {4, 2, 2}, {5, 4, 4}};
  for (const auto& c : kCases) {
    window.sliderValues[c.slider].value = c.value;
    window.WriteBack();
    EXPECT_EQ(Record()->data.colourStyle[kSlots[c.slider]], c.stored) << c.slider << " " << c.value;
  }
}

TEST_F(EditBushouBodyTest, ResetGivesTheDefaultShapeAndSliders) {
  OpenPage();
  Record()->data.selector = 5;
  ctrl_.window.OnActivate();
  // None of the expected defaults is 0, so zeroing the sliders first proves that the values read
  // below come from the reset.
  for (EditSliderDesc& slider : ctrl_.window.sliderValues) slider.value = 0;
  ctrl_.window.WriteBack();
  ctrl_.OnWindowEvent(EDIT_BODY_RESET);
  ctrl_.window.WriteBack();
  EXPECT_EQ(Record()->data.selector, kBodyShapeDefault);
  // Kinds 27..32 in their slots 0, 2, 1, 3, 4, 5: 1, 10, 10, 1, 4, 2.
  const int32_t kStored[kBodySliderCount] = {1, 10, 10, 1, 4, 2};
  // Read by slot, not by slider. Slots 1 and 2 both hold 10, so this check alone would not notice
  // the two being swapped.
  for (int32_t slot = 0; slot < kBodySliderCount; ++slot) EXPECT_EQ(Record()->data.colourStyle[slot], kStored[slot]);
}

TEST_F(EditBushouBodyTest, TheChestSliderIsForFemaleRecordsOnly) {
  OpenPage();
  // Going back to male at the end shows that the slider is also switched off again. The gender is
  // picked up in WriteBack, so that call has to follow each change of the flag.
  for (const bool female : {false, true, false}) {
    SetFemale(female);
    ctrl_.window.WriteBack();
    const CEditSlider& chest = ctrl_.window.sliders[kBodyChestSlider];
    EXPECT_EQ(chest.IsEnabled(), female);
    EXPECT_EQ((chest.flags & kButtonSkipped) != 0, !female);
    EXPECT_EQ(ctrl_.window.chestStyle, female ? 2 : 1);
  }
  // A male record's focus walks past it from the last body slider.
  SetFemale(false);
  ctrl_.window.WriteBack();
  ctrl_.window.buttons.SetFocus(&ctrl_.window.sliders[4], true);
  Keys(kPadDown);
  EXPECT_EQ(ctrl_.window.ReadBodyInput(), EDIT_BODY_DOWN);
  EXPECT_EQ(ctrl_.window.FocusedId(), kBodyCompletionButton);
}

TEST_F(EditBushouBodyTest, InputGivesTheEventsAndSounds) {
  OpenPage();
  CEditBushouBodyWin& window = ctrl_.window;
  const uint32_t decide = GetButtonMaskA(pads_);
  const uint32_t cancel = GetButtonMaskB(pads_);
  // A mask of 0 would press no key and make the decide cases meaningless.
  ASSERT_NE(decide, 0u);
  // Focus 1..6 are the sliders. A sound of -1 means that the sound is not checked, not that
  // silence is required.
  const struct {
    const char* what;
    int32_t focus;
    uint32_t fresh, held;
    int32_t event, sound;
  } kCases[] = {
      {"decide on the shape", kBodyShapeButton, decide, 0, EDIT_BODY_DECIDE, 3},
      {"decide on the completion", kBodyCompletionButton, decide, 0, EDIT_BODY_DECIDE, 3},
      {"decide on a slider", 2, decide, 0, EDIT_BODY_NONE, -1},
      {"cancel", 3, cancel, 0, EDIT_BODY_CANCEL, 5},
      {"reset held", 3, 0, 0x100000, EDIT_BODY_RESET, 3},
      {"left", kBodyShapeButton, kPadLeft, 0, EDIT_BODY_LEFT, -1},
      {"right", kBodyShapeButton, kPadRight, 0, EDIT_BODY_RIGHT, -1},
      {"jump", 2, 0x8, 0, EDIT_BODY_FOCUS_JUMP, 3},
      {"jump on the completion", kBodyCompletionButton, 0x8, 0, EDIT_BODY_NONE, -1},
      {"nothing", 2, 0, 0, EDIT_BODY_NONE, -1},
  };
  for (const auto& c : kCases) {
    // Slider ids start at 1 while the array starts at 0, so focus 2 is sliders[1].
    CButton* focus = c.focus == kBodyShapeButton        ? static_cast<CButton*>(&window.shapeButton)
                     : c.focus == kBodyCompletionButton ? static_cast<CButton*>(&window.completionButton)
                                                        : static_cast<CButton*>(&window.sliders[c.focus - 1]);
    window.buttons.SetFocus(focus, true);
    g_sounds.clear();
    Keys(c.fresh, c.held);
    EXPECT_EQ(window.ReadBodyInput(), c.event) << c.what;
    const bool played = !g_sounds.empty() && g_sounds.back() == c.sound;
    if (c.sound >= 0) {
      EXPECT_TRUE(played) << c.what;
    }
    // The jump is made inside ReadBodyInput itself: the focus has moved before any controller sees
    // the event.
    if (c.event == EDIT_BODY_FOCUS_JUMP) {
      EXPECT_EQ(window.FocusedId(), kBodyCompletionButton);
    }
  }
  // Closed, the page takes no input.
  ctrl_.CloseBodyPage();
  Keys(cancel);
  EXPECT_EQ(window.ReadBodyInput(), EDIT_BODY_NONE);
}

TEST_F(EditBushouBodyTest, TheShapeListOffersTheGendersShapesAndPreviewsThem) {
  // Both shapes lie inside their gender's range (3 in 0..5, 8 in 6..11), so one step down gives
  // the next shape, 4 or 9, without wrapping.
  const struct {
    bool female;
    int32_t shape, first;
  } kCases[] = {{false, 3, 0}, {true, 8, 6}};
  for (const auto& c : kCases) {
    SetFemale(c.female);
    Record()->data.selector = static_cast<uint8_t>(c.shape);
    OpenPage();
    ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
    ASSERT_EQ(ctrl_.listOpen, 1);
    const CUiListBase* list = ctrl_.shapeList.Data();
    ASSERT_EQ(list->count, 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(list->sequence[i], c.first + i);
    EXPECT_EQ(ctrl_.shapeList.GetCurrentItem(), c.shape) << "the cursor starts on the record's shape";

    // A cursor move writes the shape under the cursor at once.
    ASSERT_TRUE(ctrl_.shapeList.OnDown(true));
    // OnDown moves only the cursor; it is this event that writes the shape into the record.
    ctrl_.OnShapeListEvent(EDIT_BODY_DOWN);
    EXPECT_EQ(Record()->data.selector, c.shape + 1);
    // Cancel returns the record to its state when the list opened.
    ctrl_.OnShapeListEvent(EDIT_BODY_CANCEL);
    EXPECT_EQ(Record()->data.selector, c.shape);
    EXPECT_EQ(ctrl_.listOpen, 0);
    EXPECT_TRUE(ctrl_.window.IsShown());
    ctrl_.CloseBodyPage();
  }
}

TEST_F(EditBushouBodyTest, CompletionCommitsAndCancelRestoresTheCommittedCopy) {
  Record()->data.selector = 1;
  OpenPage();
  // A shape kept in the list, then the page cancelled.
  ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
  ASSERT_TRUE(ctrl_.shapeList.OnDown(true));
  ctrl_.OnShapeListEvent(EDIT_BODY_DOWN);
  ctrl_.OnShapeListEvent(EDIT_BODY_DECIDE);
  EXPECT_EQ(Record()->data.selector, 2);
  // A page item still holding shape 1 would overwrite the list's choice in this write-back.
  ctrl_.window.WriteBack();
  EXPECT_EQ(Record()->data.selector, 2) << "the page's item follows the list's choice";
  // The page's cancel reaches past the list's decide: the shape goes from 2 back to the committed
  // 1.
  ctrl_.OnWindowEvent(EDIT_BODY_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(Record()->data.selector, 1);

  // The same through the completion button stays.
  ctrl_.CloseBodyPage();
  // Opened without a new commit or backup, so the committed copy still holds shape 1 until the
  // completion button replaces it with 2.
  ctrl_.OpenBodyPage();
  ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
  ASSERT_TRUE(ctrl_.shapeList.OnDown(true));
  ctrl_.OnShapeListEvent(EDIT_BODY_DOWN);
  ctrl_.OnShapeListEvent(EDIT_BODY_DECIDE);
  ctrl_.window.buttons.SetFocus(&ctrl_.window.completionButton, true);
  ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(GetEditWorkOfficer(1)->data.selector, 2) << "committed";
  // Decide on a slider ends nothing.
  ctrl_.window.buttons.SetFocus(&ctrl_.window.sliders[0], true);
  ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
  EXPECT_EQ(owner_.ended, 2);
}

TEST_F(EditBushouBodyTest, WithoutARecordThePageChangesNothing) {
  OpenPage();
  // The record is taken away while the page is open, so each call below has to cope with finding
  // none. The list event is sent although no list ever opened.
  SetSelectedEditOfficer(-1);
  ctrl_.OnWindowEvent(EDIT_BODY_DECIDE);
  EXPECT_EQ(ctrl_.listOpen, 0) << "no list without a record";
  ctrl_.OnShapeListEvent(EDIT_BODY_DOWN);
  ctrl_.window.OnActivate();
  ctrl_.window.WriteBack();
  EXPECT_EQ(owner_.ended, 0);
}

// The choice list itself is the load window's (its own tests); here the
// three choices and the cursor's wrap over them.
TEST(EditBushouMixSexWindow, ThreeChoicesAndTheCursorWrapsOnlyWhenAsked) {
  CUiEditBushouMixSexSelWin window;
  window.SetUp();
  ASSERT_EQ(window.count, kMixSexChoices);
  for (int32_t i = 0; i < kMixSexChoices; ++i) EXPECT_EQ(window.values[i], i);
  // The steps run in order, each from the cursor the last one left: at 0, up is refused without
  // wrap and goes to 2 with it; at 2, down is refused without wrap and goes to 0 with it. Moves
  // inside the list (0 to 1 and back) need no wrap.
  const struct {
    bool down, wrap, moved;
    int32_t cursor;
  } kSteps[] = {{false, false, false, 0}, {false, true, true, 2}, {true, false, false, 2},
                {true, true, true, 0},    {true, false, true, 1}, {false, false, true, 0}};
  for (const auto& s : kSteps) {
    EXPECT_EQ(s.down ? window.OnDown(s.wrap) : window.OnUp(s.wrap), s.moved);
    EXPECT_EQ(window.cursor, s.cursor);
  }
  window.cursor = 2;
  window.OnActivate();
  EXPECT_EQ(window.cursor, 0) << "every opening starts on the first choice";
}

}  // namespace edit_bushou_body_test
