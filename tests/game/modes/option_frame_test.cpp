// The options screen: when leaving saves, the controller selection's two
// items, the top menu's choice of window and the frame's way out.

#include "game/modes/option_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/data/state/game_progress_data.h"
#include "game/app/input_maps.h"
#include "game/app/save_requests.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/ui/list_element.h"
#include "game/data/state/system_option_record.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_optionSounds;

constexpr uint32_t kDecide = 0x200000;
constexpr uint32_t kCancel = 0x400000;
constexpr uint32_t kUp = 0x10;
constexpr uint32_t kDown = 0x40;

class OptionFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateSystemOptionRecord());
    g_optionSounds.clear();
    ui_->playSystemSe = [](int32_t id, float) { g_optionSounds.push_back(id); };
  }
  void TearDown() override { ReleaseSystemOptionRecord(); }

  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST(OptionsNeedSave, AnyOneChangeSavesAndNoneDoesNot) {
  EXPECT_FALSE(OptionsNeedSave(OptionChanges{}));
  for (int32_t which = 0; which < 4; ++which) {
    OptionChanges changes;
    bool* const flags[] = {&changes.pointsChanged, &changes.padSettingsChanged, &changes.blockChanged,
                           &changes.windowChanged};
    *flags[which] = true;
    EXPECT_TRUE(OptionsNeedSave(changes)) << which;
  }
}

TEST_F(OptionFrameTest, TheSecondPadsItemIsOutOfReachWithOnePad) {
  COptionControllerSelectWin select;
  select.SetUp();
  struct Step {
    uint32_t trigger, repeat;
    bool secondPad;
    int32_t cursor;  // after the step
    int32_t result;
  };
  const Step steps[] = {
      {0, kDown, false, 0, 0},  // one pad: no move
      {0, kUp, false, 0, 0},
      {0, kDown, true, 1, 0},   // a second pad: the items toggle
      {0, kDown, true, 0, 0},   // and wrap
      {0, kUp, true, 1, 0},
      {0, 0, false, 0, 0},      // the second pad goes: back to item 0
      {kCancel, 0, false, 0, 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(select.StepMenu(s.trigger, s.repeat, kDecide, kCancel, s.secondPad), s.result);
    EXPECT_EQ(select.cursor, s.cursor);
  }
  EXPECT_EQ(g_optionSounds, (std::vector<int32_t>{1, 1, 1, 5}));
}

TEST_F(OptionFrameTest, DecideOpensTheChosenPadsSettingsOnlyWhileThatPadIsThere) {
  struct Case {
    int32_t cursor;
    bool secondPad;
    int32_t pad;
  };
  const Case cases[] = {{0, false, 0}, {0, true, 0}, {1, true, 1}, {1, false, 0}};
  for (const Case& c : cases) {
    COptionControllerSelectWin select;
    select.SetUp();
    select.cursor = c.cursor;
    EXPECT_EQ(select.StepMenu(kDecide, 0, kDecide, kCancel, c.secondPad), 0);
    EXPECT_EQ(select.state, kOptionSubOpening);
    EXPECT_EQ(select.chosenPad, c.pad) << c.cursor << c.secondPad;
    EXPECT_EQ(select.controller.padIndex, c.pad);
  }
}

TEST_F(OptionFrameTest, TheTopMenuOpensTheItemsWindowAndRefusesTheSystemDataItem) {
  COptionBGWin background;
  background.SetUp();
  struct Case {
    int32_t item;
    CUIWindow* window;
  };
  const Case cases[] = {{0, &background.display},
                        {1, &background.controllerSelect},
                        {2, &background.sound},
                        {3, &background.acceptBushou},
                        {4, nullptr},
                        {5, &background.shop},
                        {6, &background.graphics}};
  for (const Case& c : cases) {
    background.subState = kOptionSubMenu;
    background.chosen = nullptr;
    background.topMenu.m_cursor[0] = c.item;
    background.OnMenuEvent(1);
    EXPECT_EQ(background.chosen, c.window) << c.item;
    EXPECT_EQ(background.subState, c.window != nullptr ? kOptionSubOpening : kOptionSubMenu) << c.item;
  }
  // The sound window opens and runs until it reports its closing.
  background.subState = kOptionSubMenu;
  background.topMenu.m_cursor[0] = 2;
  background.OnMenuEvent(1);
  EXPECT_EQ(background.rememberedCursor, 2);
  background.Input();
  EXPECT_EQ(background.subState, kOptionSubRunning);
  EXPECT_EQ(background.sound.windowState, kSettingOpening);
}

TEST_F(OptionFrameTest, LeavingUnchangedFadesOutAndAChangedByteOrBlockSaves) {
  struct Case {
    bool changeByte;
    bool changeBlock;
    int32_t state;
    bool spendPoints = false;
    bool freePurchase = false;
    bool storePadMap = false;
  };
  // A purchase in the special-point shop changed the points; a good that
  // cost nothing changed only its possession bit. A stored pad map is a
  // change of the pad layer's.
  const Case cases[] = {{false, false, 6},
                        {true, false, 4},
                        {false, true, 4},
                        {false, false, 4, true},
                        {false, false, 4, false, true},
                        {false, false, 4, false, false, true}};
  ASSERT_TRUE(AllocateGameProgressData());
  for (const Case& c : cases) {
    GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
    live->count999999 = 500;
    COptionFrame frame;
    frame.background.SetUp();
    if (c.spendPoints) AddProgressCount999999(live, -100);
    if (c.freePurchase) frame.background.shop.equipTrade.purchases = 1;
    frame.background.owner = &frame;
    frame.state = 3;
    if (c.changeByte) frame.background.changed = 1;
    if (c.changeBlock) GetSystemOptionRecord()->options[0] ^= 1;
    ClearInputMapsChanged();
    if (c.storePadMap) StoreInputMap(0);
    frame.background.OnMenuEvent(2);
    EXPECT_EQ(frame.state, c.state) << c.changeByte << c.changeBlock << c.spendPoints << c.freePurchase
                                    << c.storePadMap;
    // Read once: the next leaving does not save for it again.
    EXPECT_EQ(GetInputMapsChanged(), 0);
    if (c.state != 6) continue;
    // No fade record: the fade is done at once, and the frame returns to
    // the main menu.
    frame.Update();
    EXPECT_EQ(frame.resultCode.load(), 2);
    EXPECT_EQ(frame.state, 7);
  }
  ReleaseGameProgressData();
}

TEST_F(OptionFrameTest, AChangedBlockSavesTheSystemDataOnceAndStillFadesOut) {
  COptionFrame frame;
  frame.background.SetUp();
  frame.background.owner = &frame;
  frame.state = 3;
  GetSystemOptionRecord()->options[3] ^= 0x40;
  frame.background.OnMenuEvent(2);
  ASSERT_EQ(frame.state, 4);
  SaveRequest* record = GetSaveRequest();
  record->outcome = kSaveOutcomeNone;
  record->requestKind = 7;
  frame.Update();
  EXPECT_EQ(frame.state, 5);
  // The system data's kind: the saved progress copy put back, written
  // without the indicator (the busy sign instead).
  EXPECT_EQ(record->requestKind, 0);
  EXPECT_EQ(record->operation, 0);
  EXPECT_EQ(record->silent, 1);
  record->requestKind = 7;
  // No save manager here: the request ends failed, and the options still
  // leave for the main menu without asking again.
  frame.Update();
  EXPECT_EQ(frame.state, 6);
  frame.Update();
  EXPECT_EQ(frame.state, 7);
  EXPECT_EQ(frame.resultCode.load(), 2);
  EXPECT_EQ(record->requestKind, 7) << "one save only";
}

TEST_F(OptionFrameTest, EnteringResetsTheGameModeRecordAndLendsTheListPool) {
  SetGameFlags(0x1000, 0);
  GetGameModeState()->situation.store(3);
  auto frame = std::make_unique<COptionFrame>();
  frame->OnEnter();
  EXPECT_FALSE(TestGameModeFlags(0x1000, 0)) << "the realm's flags do not reach the options";
  EXPECT_EQ(GetGameModeState()->situation.load(), -1);
  // The option lists take their elements from the screen's own pool.
  CListElement* first = AllocateListElements(1);
  EXPECT_GE(first, &frame->listElements[0]);
  EXPECT_LT(first, &frame->listElements[kOptionListElements]);
  frame->OnLeave();
  EXPECT_EQ(AllocateListElements(1), nullptr) << "no pool is left lent after leaving";
}

TEST_F(OptionFrameTest, ReturningFromAWindowAllowsSoftResetAgain) {
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  COptionBGWin background;
  background.SetUp();
  background.topMenu.m_cursor[0] = 2;
  background.OnMenuEvent(1);
  background.Input();
  ASSERT_EQ(background.subState, kOptionSubRunning);
  // A save started from the window blocked soft reset meanwhile.
  GetPadStateBlock()->saveBusy = 1;
  background.subState = kOptionSubClosing;
  background.Input();
  EXPECT_EQ(background.subState, kOptionSubMenu);
  EXPECT_EQ(GetPadStateBlock()->saveBusy, 0);
  DestroyPadStateBlock();
}

TEST_F(OptionFrameTest, TheShopsClosingAsksForItsHelpPagesOnce) {
  static std::vector<int32_t> asked;
  asked.clear();
  ui_->requestHelpEntry = [](int32_t entry) {
    asked.push_back(entry);
    return true;
  };
  COptionBGWin background;
  background.SetUp();
  background.topMenu.m_cursor[0] = 5;
  background.OnMenuEvent(1);
  background.Input();
  ASSERT_EQ(background.subState, kOptionSubRunning);
  background.Input();
  EXPECT_TRUE(asked.empty()) << "nothing while the shop runs";
  background.shop.closed = 1;
  background.Input();
  EXPECT_EQ(background.subState, kOptionSubClosing);
  background.Input();
  EXPECT_EQ(background.subState, kOptionSubMenu);
  EXPECT_EQ(asked, (std::vector<int32_t>{26105}));
}

}  // namespace

namespace {

CUIWindow** g_optionFocusSlot = nullptr;
CUIWindow** FocusOfTheScreen() { return g_optionFocusSlot; }

// A pad block and the screen's focus field (answered by FocusOfTheScreen)
// for the screen's own steps; both given back however the test ends.
class OptionScreenSteps {
 public:
  explicit OptionScreenSteps(CFrame* frame) : pads_(CreatePadStateBlock()) {
    g_optionFocusSlot = &frame->focusWindow;
  }
  ~OptionScreenSteps() {
    g_optionFocusSlot = nullptr;
    DestroyPadStateBlock();
  }
  OptionScreenSteps(const OptionScreenSteps&) = delete;
  OptionScreenSteps& operator=(const OptionScreenSteps&) = delete;
  PadStateBlock* pads() const { return pads_; }

 private:
  PadStateBlock* pads_;
};

}  // namespace

// The screen's own step hands the pad to its focus window: one press moves
// the top menu's cursor one item, however the screen's state then runs.
TEST_F(OptionFrameTest, OneStepOfTheScreenMovesTheTopMenuOnce) {
  auto frame = std::make_unique<COptionFrame>();
  OptionScreenSteps steps(frame.get());
  ASSERT_NE(steps.pads(), nullptr);
  ui_->currentFocusSlot = &FocusOfTheScreen;
  frame->background.owner = frame.get();
  frame->background.topMenu.instant = 1;
  frame->state = 1;
  frame->Update();
  for (int32_t i = 0; i < 4 && frame->state != 3; ++i) frame->UpdateStep();
  ASSERT_EQ(frame->state, 3);
  const int32_t before = frame->background.topMenu.m_cursor[0];
  g_optionSounds.clear();
  steps.pads()->pads[0].pressed = kDown;
  steps.pads()->pads[0].repeat = kDown;
  frame->UpdateStep();
  EXPECT_EQ(frame->background.topMenu.m_cursor[0], before + 1);
  EXPECT_EQ(g_optionSounds, (std::vector<int32_t>{1}));
}

// Joining the screen brings the windows the background holds along: the
// screen's step runs a window's opening to its end, and leaving lets go of
// them.
TEST_F(OptionFrameTest, TheScreenStepsTheWindowsItsBackgroundHolds) {
  auto frame = std::make_unique<COptionFrame>();
  OptionScreenSteps steps(frame.get());
  ASSERT_NE(steps.pads(), nullptr);
  ui_->currentFocusSlot = &FocusOfTheScreen;
  frame->background.owner = frame.get();
  frame->state = 1;
  frame->Update();
  ASSERT_TRUE(frame->FindWindow(&frame->background));
  EXPECT_EQ(frame->focusWindow, &frame->background);
  for (CWindow* held : frame->background.HeldWindows()) {
    EXPECT_TRUE(IsInChain(&frame->background, held));
  }
  for (int32_t i = 0; i < 4 && frame->state != 3; ++i) frame->UpdateStep();
  ASSERT_EQ(frame->state, 3);

  frame->background.topMenu.m_cursor[0] = 2;
  frame->background.OnMenuEvent(1);
  for (int32_t i = 0; i < 40 && frame->background.sound.windowState != kSettingOpen; ++i) frame->UpdateStep();
  EXPECT_EQ(frame->background.subState, kOptionSubRunning);
  EXPECT_EQ(frame->background.sound.windowState, kSettingOpen);
  EXPECT_EQ(frame->focusWindow, &frame->background) << "the pad still comes through the background";

  frame->OnLeave();
  EXPECT_FALSE(frame->FindWindow(&frame->background));
  EXPECT_EQ(frame->background.next, nullptr);
}
