// The horse designer's screen: the type-and-coat page's layout and its
// limited slider, the pages opened from the menu and closed back to it,
// and the picks opened on the record's values.

#include "game/modes/edit/edit_horse_create_ctrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/button.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_horse_create_ctrl_test {

constexpr int32_t kSlot = 8;

class HorseScreenTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    EditHorseRecord* horse = GetEditTableHorse(kSlot);
    ASSERT_NE(horse, nullptr);
    ResetHorseLook(&horse->look);
    SetEditHorseInUse(horse, true);
    ASSERT_GT(SetHorseName(&horse->look, "OLD") ? 1 : 0, 0);
    SetEditCurrent(EDIT_CURRENT_HORSE, kSlot);
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
    ASSERT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_MENU);
  }
  void TearDown() override {
    ctrl_.TearDown();
    EditWorkFixture::TearDown();
  }
  static EditHorseRecord* Horse() { return GetEditTableHorse(kSlot); }

  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditHorseMenuCtrl ctrl_;
};

TEST_F(HorseScreenTest, TypeAndCoatItemsStandOneUnderAnother) {
  OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  ASSERT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_COLOR_BODY);
  CEditHorseColorBodyWin& win = ctrl_.colorBody.window;
  EXPECT_EQ(win.FocusedId(), kEditHorseColorBodyType);
  EXPECT_FLOAT_EQ(win.typeButton.y, 137.0f);
  EXPECT_FLOAT_EQ(win.colourButton.y, 175.0f);
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    EXPECT_FLOAT_EQ(win.sliders[i].x, 76.0f) << i;
    EXPECT_FLOAT_EQ(win.sliders[i].y, 213.0f + 38.0f * static_cast<float>(i)) << i;
  }
  EXPECT_FLOAT_EQ(win.completionButton.y, 493.0f);
  EXPECT_EQ(win.sliderItems[1].code, 40);
}

// The second slider (kind 40) is disabled and skipped from type 5 on, and
// its value then stays as it was whatever the slider holds.
TEST_F(HorseScreenTest, LimitedSliderFollowsTheType) {
  OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  CEditHorseColorBodyWin& win = ctrl_.colorBody.window;
  for (int32_t type : {5, 2, 57, 4}) {
    const bool enabled = type <= 4;
    const uint8_t before = GetEditHorseByte(Horse(), 22);
    win.typeItem.current = type;
    win.sliderItems[1].value = before == 4 ? 3 : 4;
    win.WriteBack();
    EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteType), type);
    EXPECT_EQ(win.sliders[1].IsEnabled(), enabled) << type;
    EXPECT_EQ((win.sliders[1].flags & kButtonSkipped) != 0, !enabled) << type;
    EXPECT_EQ(GetEditHorseByte(Horse(), 22) != before, enabled) << type;
  }
}

TEST_F(HorseScreenTest, PicksOpenOnTheRecordsValues) {
  SetEditHorseByte(Horse(), kHorseByteColour, 35);
  SetEditHorseByte(Horse(), kHorseByteType, 6);
  OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  OnEditHorsePageEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseColorBodyColour);
  EXPECT_EQ(ctrl_.colorBody.palette.column, 3);
  EXPECT_EQ(ctrl_.colorBody.palette.row, 2);
  EXPECT_EQ(ctrl_.colorBody.openPick, &ctrl_.colorBody.palette);
  OnEditHorsePickEnded(&ctrl_.state, &ctrl_, true);
  EXPECT_EQ(ctrl_.colorBody.openPick, nullptr);

  OnEditHorsePageEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseColorBodyType);
  EXPECT_EQ(ctrl_.colorBody.typeList.GetCurrentItem(), 6);
  OnEditHorsePickEnded(&ctrl_.state, &ctrl_, false);
  OnEditHorsePageEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseColorBodyCompletion);
  EXPECT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_MENU);
}

// The ability page shows the current horse on its status panel; the
// detail panel shows it too and hides the rows of unknown skills.
TEST_F(HorseScreenTest, AbilityPagePanels) {
  Horse()->bytes46[0] = 3;
  Horse()->bytes46[1] = 255;
  Horse()->bytes46[2] = 34;
  Horse()->bytes46[3] = 35;
  OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseMenuAbility);
  EXPECT_EQ(ctrl_.ability.status.record, Horse());
  EXPECT_STREQ(ctrl_.ability.status.ShownName(), "OLD");
  ctrl_.ability.OnWindowEvent(EDIT_PAGE_EXTRA2);
  ASSERT_EQ(ctrl_.state.focus, EDIT_HORSE_FOCUS_DETAIL);
  EXPECT_EQ(ctrl_.ability.detail.record, Horse());
  const bool shown[4] = {true, false, true, false};
  for (int32_t row = 0; row < 4; ++row) {
    EXPECT_EQ(ctrl_.ability.detail.IsSkillRowShown(row), shown[row]) << row;
    if (!shown[row]) {
      EXPECT_STREQ(ctrl_.ability.detail.SkillName(row), "") << row;
    }
  }
  ctrl_.ability.OnDetailEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.state.focus, EDIT_HORSE_FOCUS_WINDOW);
  EXPECT_EQ(ctrl_.ability.detail.record, nullptr);

  // A slot not in use is shown under the default name.
  SetEditHorseInUse(Horse(), false);
  EXPECT_STREQ(ctrl_.ability.status.ShownName(), GetEditDataText(kEditHorseDefaultNameRow));
}

std::vector<int32_t> g_horseSounds;

// The start key on either page moves the focus to the completion item with
// the decide sound; on the completion item itself it does nothing.
TEST_F(HorseScreenTest, StartKeyJumpsToCompletionWithTheDecideSound) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  services_->playSystemSe = [](int32_t id, float) { g_horseSounds.push_back(id); };
  CEditHorseColorBodyWin& coat = ctrl_.colorBody.window;
  CEditHorseAbilityWin& ability = ctrl_.ability.window;
  const struct {
    const char* what;
    int32_t menuItem;
    CEditPageWin* page;
    CButton* from;
    int32_t completion, event;
    std::vector<int32_t> sounds;
  } kCases[] = {
      {"coat page, on the type", kEditHorseMenuColorBody, &coat, &coat.typeButton, kEditHorseColorBodyCompletion,
       EDIT_PAGE_START, {3}},
      {"coat page, on a slider", kEditHorseMenuColorBody, &coat, &coat.sliders[3], kEditHorseColorBodyCompletion,
       EDIT_PAGE_START, {3}},
      {"coat page, on the completion", kEditHorseMenuColorBody, &coat, &coat.completionButton,
       kEditHorseColorBodyCompletion, EDIT_PAGE_NONE, {}},
      {"ability page, on the preset", kEditHorseMenuAbility, &ability, &ability.abilityButton,
       kEditHorseAbilityCompletion, EDIT_PAGE_START, {3}},
      {"ability page, on the completion", kEditHorseMenuAbility, &ability, &ability.completionButton,
       kEditHorseAbilityCompletion, EDIT_PAGE_NONE, {}},
  };
  for (const auto& c : kCases) {
    OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, c.menuItem);
    RunPageButtons(&c.page->buttons, true);
    c.page->buttons.SetFocus(c.from, true);
    g_horseSounds.clear();
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = kEditPadJump;
    EXPECT_EQ(c.page->ReadPageInput(), c.event) << c.what;
    EXPECT_EQ(g_horseSounds, c.sounds) << c.what;
    EXPECT_EQ(c.page->FocusedId(), c.completion) << c.what;
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = 0;
    OnEditHorsePageEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, c.completion);
    ASSERT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_MENU) << c.what;
  }
  DestroyPadStateBlock();
}

// A failed save answered with "back to the menu" gives the menu its input
// and the model back; the save had put both away.
// Without a current horse nothing opens, and the list that opened the
// designer is handed control back at once instead of waiting on it.
TEST_F(HorseScreenTest, OpeningWithoutAHorseHandsControlBack) {
  int32_t ended = 0;
  SetWindowCallback(&ctrl_, &ended, [](void* owner) { ++*static_cast<int32_t*>(owner); });
  ctrl_.Open(0, 0, 0);
  SetEditCurrent(EDIT_CURRENT_HORSE, -1);
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_CLOSED);
  EXPECT_EQ(ended, 1);
  ClearWindowCallback(&ctrl_);
}

TEST_F(HorseScreenTest, FailedSaveGivesTheMenuBack) {
  SetEditHorseByte(Horse(), kHorseByteColour, 9);
  OnEditHorseMenuEvent(&ctrl_.state, &ctrl_, kEditHorseEventDecide, kEditHorseMenuFinish);
  ASSERT_EQ(ctrl_.state.focus, EDIT_HORSE_FOCUS_SAVING);
  ASSERT_EQ(ctrl_.inputChild, nullptr);
  ctrl_.state.saveStartPending = false;
  ctrl_.state.focus = EDIT_HORSE_FOCUS_SAVE_FAILED;
  ctrl_.OnMessageAnswer(3);
  EXPECT_EQ(ctrl_.state.page, EDIT_HORSE_PAGE_MENU);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.status.record, Horse());
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
}

}  // namespace edit_horse_create_ctrl_test
