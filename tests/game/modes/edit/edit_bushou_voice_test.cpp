// The officer editor's voice and ability page: the voice list's items by
// gender, the sample lines, the page's input, the voice and ability type
// previews with their keep and revert, commit and cancel.

#include "game/modes/edit/edit_bushou_voice.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/modes/edit/edit_items.h"
#include "tests/game/modes/edit/edit_page_fixture.h"

namespace edit_bushou_voice_test {

using edit_pages::g_sounds;
using edit_pages::PageOwner;

// Any button id outside 0 to 3 gets no kind (-1) and falls back to help row 357, the same row as
// the voice button.
TEST(EditBushouVoiceValues, ButtonsHelpAndSampleCues) {
  const struct {
    int32_t button, kind, help;
  } kButtons[] = {{0, 27, 357}, {1, -1, 358}, {2, 28, 356}, {3, 58, 105}, {4, -1, 357}, {-1, -1, 357}};
  for (const auto& b : kButtons) {
    EXPECT_EQ(GetAbilityButtonKind(b.button), b.kind) << b.button;
    EXPECT_EQ(GetAbilityPageHelp(b.button), b.help) << b.button;
  }
  // The cue numbers have gaps, so a sample index has to go through this lookup: index 2 is cue 6
  // and index 9 is cue 17. Indexes outside 0 to 11 give -1.
  const int32_t kCues[kVoiceSampleCount] = {2, 3, 6, 7, 8, 9, 10, 11, 12, 17, 26, 27};
  for (int32_t n = 0; n < kVoiceSampleCount; ++n) EXPECT_EQ(GetVoiceSampleCue(n), kCues[n]) << n;
  EXPECT_EQ(GetVoiceSampleCue(12), -1);
  EXPECT_EQ(GetVoiceSampleCue(-1), -1);
}

// Items run in blocks of ten that alternate between male and female, and the index counts within
// one gender. Item 25 is in the second male block, so its index is 10 + 5 = 15; item 39 is in the
// second female block and gives 10 + 9 = 19. An item of the other gender, or one outside 0 to 79,
// gives -1.
TEST(EditBushouVoiceValues, VoiceListItemsAreVoicesOfOneGender) {
  const struct {
    int32_t item;
    bool female;
    int32_t index;
  } kCases[] = {{0, false, 0},  {9, false, 9},   {25, false, 15}, {45, false, 25}, {65, false, 35},
                {69, false, 39}, {10, true, 0},  {39, true, 19},  {55, true, 25},  {79, true, 39},
                {10, false, -1}, {65, true, -1}, {80, false, -1}, {-1, true, -1}};
  for (const auto& c : kCases) EXPECT_EQ(GetVoiceListIndex(c.item, c.female), c.index) << c.item << " " << c.female;
}

class EditBushouVoiceTest : public edit_pages::EditPageTest<6> {
 protected:
  // Bank 151 and class 2 are the starting values the tests expect back after a cancel. Tests that
  // need others change them before OpenPage, because the copies that cancel restores are taken
  // there.
  void SetUp() override {
    EditPageTest::SetUp();
    Row()->model = 151;
    Record()->data.officerClass = 2;
  }
  // The copies come first, so they hold the record as it was before the page touched it. The
  // callback is connected before the page opens, so an end at any later point is counted.
  void OpenPage() {
    TakePageCopies();
    SetWindowCallback(&ctrl_, &owner_, &PageOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenAbilityPage();
  }
  // The array order has to match the button ids, since both the kAbility constants and the plain
  // numbers in the input table index it. The index is not checked and must be 0 to 3.
  void Focus(int32_t button) {
    CEditBushouAbilityWin& w = ctrl_.window;
    CButton* buttons[4] = {&w.voiceButton, &w.pitchSlider, &w.abilityButton, &w.completionButton};
    w.buttons.SetFocus(buttons[button], true);
  }

  CEditBushouAbilityCtrl ctrl_;
};

TEST_F(EditBushouVoiceTest, SamplesGoRoundTheTwelveCuesEvenWhenNoneCanPlay) {
  // No voice system: no line plays, yet each press moves on.
  int32_t sample = 0;
  std::vector<int32_t> cues;
  for (int32_t press = 0; press < 13; ++press) {
    // The cue is noted before the call because PlayEditVoiceSample moves the index on. Thirteen
    // presses therefore list all twelve cues and then cue 2 again, leaving the index at 1.
    cues.push_back(GetVoiceSampleCue(sample));
    EXPECT_FALSE(PlayEditVoiceSample(&sample));
  }
  const std::vector<int32_t> kExpected = {2, 3, 6, 7, 8, 9, 10, 11, 12, 17, 26, 27, 2};
  EXPECT_EQ(cues, kExpected);
  EXPECT_EQ(sample, 1);
  sample = 40;  // a damaged index starts again from the first cue
  EXPECT_FALSE(PlayEditVoiceSample(&sample));
  EXPECT_EQ(sample, 1);
  EXPECT_FALSE(PlayEditVoiceSample(nullptr));

  OpenPage();
  Focus(kAbilityPitchButton);
  // The page keeps its own index, starting at 0. The press on the pitch button moves it to 1 and
  // the one on the ability type button leaves it there.
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA);
  Focus(kAbilityTypeButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(ctrl_.sample, 1) << "the ability type button plays nothing";
}

// A sound of -1 means that none is expected. Start does not end this page: it gives no event but
// plays the decide sound and moves the focus to the completion button, which must then be decided
// on.
TEST_F(EditBushouVoiceTest, InputGivesTheEventsAndSounds) {
  OpenPage();
  const uint32_t decide = GetButtonMaskA(pads_);
  const uint32_t cancel = GetButtonMaskB(pads_);
  const struct {
    const char* what;
    int32_t focus;
    uint32_t keys;
    int32_t event, sound, focusAfter;
  } kCases[] = {
      {"decide on the voice", 0, decide, EDIT_PAGE_DECIDE, 3, 0},
      {"decide on the pitch", 1, decide, EDIT_PAGE_NONE, -1, 1},
      {"decide on the ability type", 2, decide, EDIT_PAGE_DECIDE, 3, 2},
      {"cancel", 2, cancel, EDIT_PAGE_CANCEL, 5, 2},
      {"sample", 1, 0x100000, EDIT_PAGE_EXTRA, -1, 1},
      {"left on the completion", 3, kPadLeft, EDIT_PAGE_NONE, -1, 3},
      {"start", 1, 0x8, EDIT_PAGE_NONE, 3, 3},
  };
  for (const auto& c : kCases) {
    // The focus is set anew for each case because a key may move it. The sounds are cleared
    // afterwards, so only those made by reading the input are counted.
    Focus(c.focus);
    g_sounds.clear();
    Keys(c.keys);
    EXPECT_EQ(ctrl_.window.ReadPageInput(), c.event) << c.what;
    ExpectSound(c.sound, c.what);
    EXPECT_EQ(ctrl_.window.FocusedId(), c.focusAfter) << c.what;
  }
}

TEST_F(EditBushouVoiceTest, TheVoiceListPreviewsItsVoicesAndCancelReturnsToTheFirst) {
  OpenPage();
  Focus(kAbilityVoiceButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ABILITY_VOICE_LIST);
  EXPECT_EQ(ctrl_.voiceList.GetCurrentItem(), 2) << "the cursor starts on bank 151";
  const CUiListBase* list = ctrl_.voiceList.Data();
  ASSERT_GT(list->count, 0);
  // The tens digit tells the gender: even blocks such as 0 to 9 and 20 to 29 are male, odd ones
  // female.
  for (int32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->sequence[i] / 10 % 2, 0) << "male voices only";

  // A move applies the voice under the cursor at once: item 25 is male
  // voice 15, bank 174.
  UiListBase::SelectId(ctrl_.voiceList.Data(), 25);
  // SelectId only places the cursor; the move event is what makes the page apply the item under
  // it. In the pairs used by these tests the bank is the item plus 149, here 25 + 149 = 174.
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->model, 174);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->model, 151);
  EXPECT_EQ(ctrl_.openList, EDIT_ABILITY_NO_LIST);
  EXPECT_TRUE(ctrl_.window.IsShown());

  // Item 65 of a male officer is voice 35, bank 214.
  EXPECT_EQ(VoiceIndexToBank(GetVoiceListIndex(65, false)), 214);

  // Decide keeps it; the window's item follows the record.
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  UiListBase::SelectId(ctrl_.voiceList.Data(), 5);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_UP);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DECIDE);
  // The write-back copies the window's values into the record. Had the window kept its old item 2,
  // this call would put bank 151 back over the voice just chosen, so the list's decide must update
  // the window as well.
  ctrl_.window.WriteBack();
  EXPECT_EQ(Row()->model, 154);
  EXPECT_EQ(ctrl_.window.voiceItem.current, 5);
}

TEST_F(EditBushouVoiceTest, AFemaleOfficersListAndTheAbilityTypeList) {
  // Bit 0x2 makes the officer female. It is set before the page opens, together with bank 162,
  // which belongs to female item 13.
  Record()->data.flags = static_cast<uint16_t>(Record()->data.flags | 0x2);
  Row()->model = 162;
  OpenPage();
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  const CUiListBase* voices = ctrl_.voiceList.Data();
  ASSERT_GT(voices->count, 0);
  for (int32_t i = 0; i < voices->count; ++i) EXPECT_EQ(voices->sequence[i] / 10 % 2, 1) << "female voices only";
  EXPECT_EQ(ctrl_.voiceList.GetCurrentItem(), 13);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DECIDE);

  // The ability type applies under the cursor; cancel reverts.
  Focus(kAbilityTypeButton);
  // The information state is refreshed by OnUpdate and not by the focus change itself, so each
  // check is preceded by an update.
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.infoShown, 1);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ABILITY_TYPE_LIST);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.infoShown, 0) << "hidden while a list is open";
  EXPECT_EQ(ctrl_.typeList.GetCurrentItem(), 2);
  UiListBase::SelectId(ctrl_.typeList.Data(), 9);
  // As with voices, the move writes the class under the cursor straight into the record, and
  // cancel puts back class 2, the one the list was opened on.
  ctrl_.OnTypeListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Record()->data.officerClass, 9);
  ctrl_.OnTypeListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Record()->data.officerClass, 2);
  Focus(kAbilityVoiceButton);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.infoShown, 0);
}

// Pitch is limited to -10 through 10 when the window writes it back: 15 is stored as 10 and -14 as
// -10. The record's byte is cast to a signed type before comparing, as negative pitches would
// otherwise read as large positive values.
TEST_F(EditBushouVoiceTest, ThePitchIsClampedAndCompletionCommitsWhileCancelRestores) {
  OpenPage();
  const struct {
    int32_t value, stored;
  } kPitch[] = {{4, 4}, {15, 10}, {-14, -10}, {-3, -3}};
  for (const auto& p : kPitch) {
    ctrl_.window.pitchValue.value = p.value;
    ctrl_.window.WriteBack();
    EXPECT_EQ(static_cast<int8_t>(Record()->data.option103), p.stored) << p.value;
  }
  // Cancel: the committed pitch and voice are back and the page ends.
  ctrl_.window.voiceItem.current = 7;
  ctrl_.window.WriteBack();
  ASSERT_EQ(Row()->model, 156);
  // Both unsaved changes go: the pitch returns from the last stored -3 to 0 and the voice from
  // bank 156 to 151. The page also reports its end once.
  ctrl_.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(Row()->model, 151);
  EXPECT_EQ(static_cast<int8_t>(Record()->data.option103), 0);

  // Completion keeps the change.
  ctrl_.CloseAbilityPage();
  ctrl_.OpenAbilityPage();
  // The value is set in the window and reaches the record through WriteBack; the decide on the
  // completion button then commits it, which the committed copy below confirms.
  ctrl_.window.pitchValue.value = 6;
  ctrl_.window.WriteBack();
  Focus(kAbilityCompletionButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(static_cast<int8_t>(GetEditWorkOfficer(1)->data.option103), 6) << "committed";
  // Decide on the pitch slider ends nothing.
  Focus(kAbilityPitchButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(ctrl_.openList, EDIT_ABILITY_NO_LIST);
}

// The row described is 3354 plus the ability type, so type 2 gives 3356 and type 5 gives 3359. The
// window is visible only while the type button has the focus and no list is open.
TEST_F(EditBushouVoiceTest, TheInformationWindowDescribesTheAbilityTypeOnlyOnItsButton) {
  OpenPage();
  CEditBushouActionInfo& info = ctrl_.infoWindow;
  EXPECT_TRUE(info.IsShown()) << "opened with the page";
  Focus(kAbilityTypeButton);
  ctrl_.Update();
  EXPECT_EQ(info.hidden, 0);
  EXPECT_EQ(DescribeEditActionInfo(info).abilityRow, 3354 + 2) << "the officer's type";
  // A step on the button is described in the frame it is made.
  ctrl_.window.abilityItem.current = 5;
  // The test calls no WriteBack after changing the item, so the update itself has to bring the new
  // type to the description within the same frame.
  ctrl_.Update();
  EXPECT_EQ(DescribeEditActionInfo(info).abilityRow, 3354 + 5);

  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ABILITY_TYPE_LIST);
  ctrl_.Update();
  EXPECT_EQ(info.hidden, 1) << "hidden behind the open list";
  ctrl_.OnTypeListEvent(EDIT_PAGE_DECIDE);
  ctrl_.Update();
  EXPECT_EQ(info.hidden, 0);
  for (const int32_t other : {kAbilityVoiceButton, kAbilityPitchButton, kAbilityCompletionButton}) {
    Focus(other);
    ctrl_.Update();
    EXPECT_EQ(info.hidden, 1) << other;
  }
  ctrl_.CloseAbilityPage();
  EXPECT_FALSE(info.IsShown()) << "closed with the page";
}

// ======================================================= the voice page

class EditBushouVoicePageTest : public edit_pages::EditPageTest<6> {
 protected:
  // Only the voice bank is preset, because this page has a voice button and a pitch slider but no
  // ability type.
  void SetUp() override {
    EditPageTest::SetUp();
    Row()->model = 151;
  }
  void OpenPage() {
    TakePageCopies();
    SetWindowCallback(&ctrl_, &owner_, &PageOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenVoicePage();
  }
  // Here only 0 and 1 are valid: the voice button and the pitch slider, in the order of their ids.
  void Focus(int32_t button) {
    CEditBushouVoiceWin& w = ctrl_.window;
    CButton* buttons[2] = {&w.voiceButton, &w.pitchSlider};
    w.buttons.SetFocus(buttons[button], true);
  }

  CEditBushouVoiceCtrl ctrl_;
};

// Start differs from the ability page: with no completion button to jump to, it returns its own
// event and leaves the focus alone. Left on the pitch is passed on as an event with the cursor
// sound, while decide on the pitch does nothing.
TEST_F(EditBushouVoicePageTest, InputGivesTheEventsAndSounds) {
  OpenPage();
  EXPECT_TRUE(ctrl_.window.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.window);
  EXPECT_EQ(ctrl_.window.FocusedId(), kVoicePageVoiceButton);
  const uint32_t decide = GetButtonMaskA(pads_);
  const uint32_t cancel = GetButtonMaskB(pads_);
  const struct {
    const char* what;
    int32_t focus;
    uint32_t keys;
    int32_t event, sound;
  } kCases[] = {
      {"decide on the voice", 0, decide, EDIT_PAGE_DECIDE, 3},
      {"decide on the pitch", 1, decide, EDIT_PAGE_NONE, -1},
      {"cancel", 1, cancel, EDIT_PAGE_CANCEL, 5},
      {"sample", 1, 0x100000, EDIT_PAGE_EXTRA, -1},
      {"left on the pitch steps the slider", 1, kPadLeft, EDIT_PAGE_LEFT, kUiSeCursor},
      {"start keeps the change", 0, 0x8, EDIT_PAGE_START, 3},
  };
  for (const auto& c : kCases) {
    Focus(c.focus);
    g_sounds.clear();
    Keys(c.keys);
    EXPECT_EQ(ctrl_.window.ReadPageInput(), c.event) << c.what;
    ExpectSound(c.sound, c.what);
    EXPECT_EQ(ctrl_.window.FocusedId(), c.focus) << c.what;
  }
  EXPECT_EQ(GetVoicePageHelp(kVoicePageVoiceButton), 357);
  EXPECT_EQ(GetVoicePageHelp(kVoicePagePitchButton), 358);
  // An unknown button id falls back to the voice button's help row.
  EXPECT_EQ(GetVoicePageHelp(7), 357);
}

TEST_F(EditBushouVoicePageTest, TheVoiceListPreviewsAndRevertsWithItsOwnSampleIndex) {
  OpenPage();
  Focus(kVoicePagePitchButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_FALSE(ctrl_.listOpen) << "the pitch opens no list";
  Focus(kVoicePageVoiceButton);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_TRUE(ctrl_.listOpen);
  EXPECT_TRUE(ctrl_.voiceList.IsShown());
  EXPECT_EQ(ctrl_.voiceList.GetCurrentItem(), 2) << "the cursor starts on bank 151";
  const CUiListBase* list = ctrl_.voiceList.Data();
  // Without additional content the 20 basic voices of the gender.
  ASSERT_GE(list->count, 20);
  for (int32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->sequence[i] / 10 % 2, 0) << "male voices only";

  // Item 25 of a male officer is voice 15, bank 174, applied at once.
  UiListBase::SelectId(ctrl_.voiceList.Data(), 25);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->model, 174);
  // The sample key moves the page's own index on, bank loaded or not.
  ctrl_.OnVoiceListEvent(EDIT_PAGE_EXTRA);
  // One press arrives through the list and one through the window. Both advance the same index, so
  // it stands at 2 and the samples continue where they left off when the list opens or closes.
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(ctrl_.sample, 2);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->model, 151) << "back to the voice the list opened on";
  EXPECT_FALSE(ctrl_.listOpen);
  EXPECT_TRUE(ctrl_.window.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.window);
  // A late list event must not change the voice once the list is closed. Without that guard the
  // item under the cursor would be applied again over the voice that cancel just restored.
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->model, 151) << "a closed list applies nothing";

  // Decide keeps the voice and the window follows it.
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  UiListBase::SelectId(ctrl_.voiceList.Data(), 5);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_UP);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DECIDE);
  EXPECT_FALSE(ctrl_.listOpen);
  // After the list's decide the window must already hold item 5, or this write-back would undo the
  // choice. Deciding in the list keeps the voice but does not end the page.
  ctrl_.window.WriteBack();
  EXPECT_EQ(Row()->model, 154);
  EXPECT_EQ(ctrl_.window.voiceItem.current, 5);
  EXPECT_EQ(owner_.ended, 0);
}

TEST_F(EditBushouVoicePageTest, AFemaleOfficerBrowsesTheFemaleVoices) {
  Record()->data.flags = static_cast<uint16_t>(Record()->data.flags | 0x2);
  Row()->model = 162;
  OpenPage();
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_TRUE(ctrl_.listOpen);
  const CUiListBase* voices = ctrl_.voiceList.Data();
  ASSERT_GE(voices->count, 20);
  for (int32_t i = 0; i < voices->count; ++i) EXPECT_EQ(voices->sequence[i] / 10 % 2, 1) << "female voices only";
  EXPECT_EQ(ctrl_.voiceList.GetCurrentItem(), 13);
  // Item 35 is female voice 15.
  UiListBase::SelectId(ctrl_.voiceList.Data(), 35);
  ctrl_.OnVoiceListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(Row()->model, VoiceIndexToBank(15));
  // Applying the voice must not move the cursor, otherwise the next step would start from another
  // item.
  EXPECT_EQ(ctrl_.voiceList.GetCurrentItem(), 35);
}

TEST_F(EditBushouVoicePageTest, StartCommitsWhileCancelRestoresAndBothEndThePage) {
  OpenPage();
  const struct {
    int32_t value, stored;
  } kPitch[] = {{4, 4}, {15, 10}, {-14, -10}};
  for (const auto& p : kPitch) {
    ctrl_.window.pitchValue.value = p.value;
    ctrl_.window.WriteBack();
    EXPECT_EQ(static_cast<int8_t>(Record()->data.option103), p.stored) << p.value;
  }
  ctrl_.window.voiceItem.current = 7;
  ctrl_.window.WriteBack();
  ASSERT_EQ(Row()->model, 156);
  // Cancel goes back to the copies taken in OpenPage, so the clamped pitch of -10 and bank 156 are
  // both dropped, although they had been written to the record.
  ctrl_.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(Row()->model, 151);
  EXPECT_EQ(static_cast<int8_t>(Record()->data.option103), 0);

  // Closing also detaches the window from the input chain, so a closed page receives no keys. The
  // same controller can then be opened again without a new SetUp.
  ctrl_.CloseVoicePage();
  EXPECT_FALSE(ctrl_.window.IsShown());
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  ctrl_.OpenVoicePage();
  ctrl_.window.pitchValue.value = 6;
  ctrl_.window.WriteBack();
  // Start commits whichever button has the focus at the time, then reports the end just as cancel
  // does. The owner's count of 2 is one cancel plus one start.
  ctrl_.OnWindowEvent(EDIT_PAGE_START);
  EXPECT_EQ(owner_.ended, 2);
  EXPECT_EQ(static_cast<int8_t>(GetEditWorkOfficer(1)->data.option103), 6) << "committed";

  // Closing with the list open closes the list too.
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_TRUE(ctrl_.listOpen);
  // The flag and the list window have to be cleared together: a flag left set would let list
  // events apply voices on a page that is closed.
  ctrl_.CloseVoicePage();
  EXPECT_FALSE(ctrl_.listOpen);
  EXPECT_FALSE(ctrl_.voiceList.IsShown());
}

}  // namespace edit_bushou_voice_test
