/*
 * Runs a two-command menu beside a captioned frame. Each step, the input handler reads the pad
 * words and passes them to the menu step, which shows a message, closes the window or moves the
 * cursor. The window's own cursor is the master copy, and the menu's cursors are written from it.
 * Setting up returns the cursor to the first command, while opening and closing only switch the
 * menu and frame on or off.
 */
#include "game/modes/option_data_jointly_select_win.h"

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/dominy_window.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_state.h"

namespace {

constexpr uint32_t kDataJointlyPadUp = 0x10;
constexpr uint32_t kDataJointlyPadDown = 0x40;
constexpr float kDataJointlyFrameX = 692.0f;
constexpr float kDataJointlyFrameY = 137.0f;
constexpr float kDataJointlyFrameWidth = 528.0f;
// One caption line between the box's top and bottom margins.
constexpr float kDataJointlyFrameHeight = kFreeWinMargin * 2.0f + 22.0f;

// The messages ask nothing; their answer is ignored.
void IgnoreDataJointlyAnswer(void*) {}

}  // namespace

// The rows run opposite to the items: item 0 takes row 3 and item 1 takes row 2. The -1 tells the
// menu step to open no message.
int32_t DataJointlyMessageRow(int32_t item) {
  if (item == 0) return kDataJointlyOtherMessageRow;
  if (item == 1) return kDataJointlyLinkMessageRow;
  return -1;
}

void COptionDataJointlySelectWin::SetUp() {
  menu.SetUp();
  focus = &menu;
  state = kDataJointlyStateMenu;
  SetCursor(0);
  linkWindow.Reset();
  SetUpDataLinkWindow(&linkWindow);
  frame.SetFrame(kDataJointlyFrameX, kDataJointlyFrameY, kDataJointlyFrameWidth, kDataJointlyFrameHeight);
  frame.SetText(GetShortTextA(kDataJointlyCaptionRow));
}

// Change the cursor through here, since writing the field alone would leave the menu's two cursor
// slots on the old item.
void COptionDataJointlySelectWin::SetCursor(int32_t value) {
  cursor = value;
  menu.m_cursor[0] = value;
  menu.m_cursor[1] = value;
}

int32_t COptionDataJointlySelectWin::StepMenu(uint32_t trigger, uint32_t repeat, uint32_t decide, uint32_t cancel) {
  // Nothing hands over to another window here; any other state is the menu.
  if (state != kDataJointlyStateMenu) {
    // A step that finds another state only restores the menu state; that step's input is dropped.
    state = kDataJointlyStateMenu;
    return 0;
  }
  // Decide is tested before cancel, so it wins when both are triggered in one step. A zero mask
  // never matches.
  if (decide != 0 && (trigger & decide) != 0) {
    PlayUiSe(kUiSeDecide);
    const int32_t row = DataJointlyMessageRow(cursor);
    if (row < 0) return 0;
    OpenFrameMessage(GetShortTextA(row), 0, 0, nullptr);
    SetCurFrameMessageCallback(this, &IgnoreDataJointlyAnswer);
    return 0;
  }
  if (cancel != 0 && (trigger & cancel) != 0) {
    focus = nullptr;
    state = kDataJointlyStateMenu;
    PlayUiSe(kUiSeCancel);
    // Focus and state are settled before the owner is called, so the callback already finds them
    // in their closed form.
    if (callback != nullptr) callback(userData);
    return 1;
  }
  int32_t next = cursor;
  if ((repeat & kDataJointlyPadUp) != 0) {
    // With two items, up from 0 gives 1 and down from 1 gives 0. Up is tested first and wins if
    // both bits are set.
    next = cursor <= 0 ? kDataJointlyItems - 1 : cursor - 1;
  } else if ((repeat & kDataJointlyPadDown) != 0) {
    next = cursor >= kDataJointlyItems - 1 ? 0 : cursor + 1;
  }
  if (next != cursor) {
    PlayUiSe(kUiSeCursor);
    SetCursor(next);
  }
  return 0;
}

int32_t COptionDataJointlySelectWin::HandleInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return 0;
  return StepMenu(GetPressed(pads, 0), GetRepeat(pads, 0), GetButtonMaskA(pads), GetButtonMaskB(pads));
}

void COptionDataJointlySelectWin::Update() {
  frame.Update(GetCurrentTicksPerFrame());
  menu.Update();
}

void COptionDataJointlySelectWin::Draw() {
  menu.Draw();
  frame.Draw();
  menu.DrawLate();
}

void COptionDataJointlySelectWin::Open(int32_t open, int32_t, int32_t showGuide) {
  if (open != 0) {
    // Reopening keeps the last chosen command, because the cursor is written back to the menu
    // rather than cleared.
    SetCursor(cursor);
    menu.Activate(kTransitionOpenAtOnce);
    menu.SetCursorLook(true);
    if (showGuide != 0) {
      SetScreenGuide(kDataJointlyGuide, 0, -1);
    } else {
      CloseScreenGuide(false);
    }
    // A frame that is already shown does not replay its opening; one in another state, such as
    // closing, starts to open.
    if (frame.state != kUiShown) frame.StartOpening();
    return;
  }
  menu.Deactivate(kTransitionCloseAtOnce);
  menu.SetCursorLook(false);
  if (!frame.IsHidden()) frame.StartClosing();
}
