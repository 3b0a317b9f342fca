/*
 * Runs the window as a state machine driven from two sides: the update step turns the blink
 * counter and moves an opening window to its unlinked ending, and the input step carries it on
 * from there. After Open the next Step sets state 6, one input step sets 7, and the one after that
 * calls the owner back and returns 1. A window that was only set up goes to waiting at its first
 * input step instead. Drawing reads the state but never changes it.
 */
#include "game/modes/data_jointly_win.h"

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kDataLinkPanelX = 412.0f;
constexpr float kDataLinkPanelTopY = 200.0f;
constexpr float kDataLinkPanelBottomY = 378.0f;

void PlacePanel(CDataJointlyInfoBase* panel, float y, uint8_t noData) {
  panel->x = kDataLinkPanelX;
  panel->y = y;
  panel->noData = noData;
}

}  // namespace

void SetUpDataLinkWindow(CDataJointlyWin* window) {
  if (window == nullptr) return;
  window->linkState = kDataLinkSetUp;
  window->resultValue = 0;
  window->blink = 0;
  window->elapsed = 0;
  window->result = 0;
  // The panels keep a margin of 36 inside the frame: the upper covers y 200 to 342, the lower 378
  // to 520, and the frame 164 to 556.
  PlacePanel(&window->panels[0], kDataLinkPanelTopY, 1);
  PlacePanel(&window->panels[1], kDataLinkPanelBottomY, 0);
}

int32_t CDataJointlyWin::GetTicks() { return GetCurrentTicksPerFrame(); }

void CDataJointlyWin::Step(int32_t ticks) {
  if (ticks < 0) ticks = 0;
  // Reducing the ticks first keeps the sum small: blink 50 with 130 ticks gives (50 + 10) % 60 =
  // 0. Negative ticks were raised to 0 above, as the remainder would keep their sign.
  blink = (blink + ticks % kDataLinkBlinkPeriod) % kDataLinkBlinkPeriod;
  if (linkState == kDataLinkOpening) {
    elapsed += ticks;
    linkState = kDataLinkEndingUnlinked;
  }
}

void CDataJointlyWin::Open(int32_t open, int32_t guide, int32_t) {
  if (open == 0) return;
  result = 0;
  linkState = kDataLinkOpening;
  if (guide != 0) SetScreenGuide(kDataLinkGuide, 0, -1);
}

void CDataJointlyWin::Draw() {
  if (linkState == kDataLinkEndingUnlinked || linkState == kDataLinkEndUnlinked) return;
  icon.SetHidden(true);
  if (linkState == kDataLinkOpening) return;
  SetupSheetSprite152(&frame, Point2D{kDataLinkFrameX, kDataLinkFrameY},
                      Point2D{kDataLinkFrameWidth, kDataLinkFrameHeight});
  // A linked result draws the frame pulsing with the blink counter.
  frame.colour.a = resultValue == 1 ? static_cast<uint8_t>(PulseAlpha60(blink, 128.0f, 127.0f)) : 255;
  PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
  panels[0].Draw();
  panels[1].Draw();
}

int32_t CDataJointlyWin::End(uint8_t linked) {
  Open(0, 0, 0);
  // Stored before the callback, so the owner can already read it there.
  result = linked;
  if (callback != nullptr) callback(userData);
  return 1;
}

int32_t CDataJointlyWin::StepInput(uint32_t trigger, uint32_t decide, uint32_t cancel) {
  switch (linkState) {
    case kDataLinkSetUp:
      linkState = kDataLinkWaiting;
      return 0;
    case kDataLinkWaiting:
      // Decide is tested first and wins when both buttons are pressed in the same frame; the state
      // stays at waiting.
      if (decide != 0 && (trigger & decide) != 0) {
        PlayUiSe(kUiSeDecide);
        (void)ReleaseCurFrameMessage(false);
        return 0;
      }
      if (cancel != 0 && (trigger & cancel) != 0) {
        PlayUiSe(kUiSeCancel);
        Open(0, 0, 0);
        if (callback != nullptr) callback(userData);
        return 1;
      }
      return 0;
    // Each ending takes two input steps, one to reach its end state and one to call the owner
    // back.
    case kDataLinkEndingLinked:
      linkState = kDataLinkEndLinked;
      return 0;
    case kDataLinkEndLinked: return End(1);
    case kDataLinkEndingUnlinked:
      linkState = kDataLinkEndUnlinked;
      return 0;
    case kDataLinkEndUnlinked: return End(0);
    default: return 0;
  }
}

int32_t CDataJointlyWin::HandleInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  // Without a pad block the input step does not run, so an ending window also stays in its state.
  if (pads == nullptr) return 0;
  return StepInput(GetPressed(pads, 0), GetButtonMaskA(pads), GetButtonMaskB(pads));
}
