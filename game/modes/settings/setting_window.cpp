/*
 * Runs a settings window from opening to closing: a small state machine with a timer, a cursor
 * over the rows, and a fixed block of primitives laid out again on each drawn frame. Update
 * advances the state and the blink counters, and Draw turns the state into a transform that
 * brackets the rows. The derived window supplies the rows through RowCount and DescribeRow and
 * handles the pad in HandleInput, which Input calls. OnMessageState reads the cursor, so it has to
 * run after a cursor move for the help text to match the row.
 */
#include "game/modes/settings/setting_window.h"

#include "engine/core/pad_state_block.h"
#include "engine/core/step_counter.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"

// The window states are the shared numbering, so the shared open and step
// helpers drive them.
static_assert(kSettingClosed == kUiHidden && kSettingOpening == kUiOpening && kSettingClosing == kUiClosing &&
              kSettingOpen == kUiShown);

namespace {

constexpr float kLabelGlyph = 24.0f;
constexpr int32_t kFocusedColour = 0;
constexpr int32_t kLabelColour = 4;
constexpr int32_t kOtherValueColour = 5;
constexpr int32_t kTextShadowColour = 14;
// Offsets inside a row: the label, the first value mark and the spacing of
// the values, the text beside its mark, the gauge.
constexpr float kLabelX = 24.0f;
constexpr float kTextY = 14.0f;
constexpr float kFirstMarkX = 330.0f;
constexpr float kValueStep = 134.0f;
constexpr float kMarkTextGap = 25.0f;
constexpr float kMarkY = 14.0f;
constexpr float kGaugeY = 16.0f;
// From x 24 a label of this width ends at 314, short of the first mark at 330.
constexpr float kLabelFitWidth = 290.0f;
// The text starts 25 after its mark, so at this width it ends at 125, inside the step of 134 to
// the next mark.
constexpr float kValueFitWidth = 100.0f;

void QueueRange(const CPrim* first, const void* end) {
  if (!Is2DDrawListFull()) PushDrawEntry(first, end, kDrawLayerAll);
}

}  // namespace

// The two button rows have fixed places, so the tests count back from the end. With 6 rows, row 3
// lies at y 7 + 38 x 3 = 121, while rows 4 and 5 lie at 387 and 425.
Point2D SettingRowPosition(int32_t row, int32_t rowCount) {
  if (row == rowCount - 2) return {kSettingRowX, kSettingDefaultsY};
  if (row == rowCount - 1) return {kSettingRowX, kSettingDecideY};
  return {kSettingRowX, kSettingRowY + kSettingRowStep * static_cast<float>(row)};
}

Point2D SettingRowSize(int32_t row, int32_t rowCount) {
  const bool button = row >= rowCount - 2;
  return {button ? kSettingButtonWidth : kSettingRowWidth, kSettingRowHeight};
}

// Each step is 420 / 15 = 28 wide, so a value of 8 gives 224.
float SettingGaugeWidth(int32_t value) {
  if (value < 0 || value > kSettingGaugeFull) return 0.0f;
  return static_cast<float>(value) * kSettingGaugeWidth / static_cast<float>(kSettingGaugeFull);
}

SettingPadInput ReadSettingPadInput(int32_t pad) {
  SettingPadInput input;
  const PadStateBlock* pads = GetPadStateBlock();
  // The zero masks returned here make both Decided and Cancelled false.
  if (pads == nullptr || pad < 0 || pad > 1) return input;
  input.trigger = GetPressed(pads, pad);
  input.repeat = GetRepeat(pads, pad);
  input.decide = GetButtonMaskA(pads);
  input.cancel = GetButtonMaskB(pads);
  return input;
}

// A step that is not negative counts as right. With count 3, left from 0 gives 2 and right from 2
// gives 0; a value of -1 goes to 2 on the left and to 0 on the right.
int32_t StepChoiceWrap(int32_t value, int32_t count, int32_t step) {
  if (count <= 0) return value;
  if (step < 0) return value <= 0 ? count - 1 : value - 1;
  return value >= count - 1 ? 0 : value + 1;
}

// ------------------------------------------------------------- the base class ---

void CSettingWindow::ResetCommon() {
  windowState = kSettingClosed;
  timer = 0;
  cycle[0] = 0;
  cycle[1] = 0;
  cursor = 0;
}

void CSettingWindow::Update() {
  const int32_t ticks = GetStepTicks();
  if (windowState == kSettingOpening || windowState == kSettingClosing) {
    StepUiOpenClose(&windowState, &timer, ticks);
  }
  // The blink counters run in every state, closed included.
  cycle[0] = StepPhase(cycle[0], kSettingCycleTicks);
  cycle[1] = StepPhase(cycle[1], kSettingCycleTicks);
}

void CSettingWindow::Draw() {
  switch (windowState) {
    case kSettingOpening:
      transform.Blend(timer, kUiOpenTicks, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    case kSettingClosing:
      transform.Blend(timer, kUiCloseTicks, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    case kSettingOpen:
      transform.Reset();
      break;
    default:
      return;
  }
  // Each entry goes in only while the list has room; a full list drops the
  // rest of this frame's ranges.
  QueueRange(&transform, &transform + 1);
  // The rows must go in between the two transforms, because the first opens the enclosure and the
  // second ends it.
  QueuePrimitives();
  QueueRange(&closeTransform, &closeTransform + 1);
}

void CSettingWindow::QueuePrimitives() {
  const Point2D origin{kSettingWindowX, kSettingWindowY};
  SetupSheetSprite141(&prims.window, origin, {kSettingWindowWidth, kSettingWindowHeight});
  const int32_t count = RowCount() < kSettingMaxRows ? RowCount() : kSettingMaxRows;
  for (int32_t row = 0; row < kSettingMaxRows; ++row) {
    SettingRowPrims& p = prims.rows[row];
    if (row >= count) {
      // The block is queued whole, so an unused row has to be hidden explicitly.
      for (CPrimStretch9& frame : p.frames) frame.SetHidden(true);
      p.label.SetHidden(true);
      for (int32_t v = 0; v < kSettingMaxValues; ++v) {
        p.marks[v].SetHidden(true);
        p.values[v].SetHidden(true);
      }
      p.gauge.SetHidden(true);
      continue;
    }
    // A fresh view for each row: whatever DescribeRow leaves alone keeps its default of no values,
    // no chosen mark and no gauge.
    SettingRowView view;
    DescribeRow(row, &view);
    const bool focused = row == cursor;
    const Point2D local = SettingRowPosition(row, count);
    const Point2D at{origin.x + local.x, origin.y + local.y};
    DrawBlinkRowFrame(p.frames, cycle[0], at, SettingRowSize(row, count), focused);
    TextLayoutContext context{};
    SetTextStyle(&context, TextPoint{at.x + kLabelX, at.y + kTextY}, TextPoint{kLabelGlyph, kLabelGlyph},
                 focused ? kFocusedColour : kLabelColour, 0, kTextShadowColour);
    p.label.SetString(&context, GetSystemText(view.label), false, kLabelFitWidth);
    p.label.SetHidden(false);
    for (int32_t v = 0; v < kSettingMaxValues; ++v) {
      if (v >= view.valueCount) {
        p.marks[v].SetHidden(true);
        p.values[v].SetHidden(true);
        continue;
      }
      const bool chosen = v == view.chosen;
      // The mark of value 1 lands at 140 + 7 + 330 + 134 = 611 and its text at 636.
      const float markX = at.x + kFirstMarkX + kValueStep * static_cast<float>(v);
      if (view.unmarked) {
        p.marks[v].SetHidden(true);
      } else {
        SetupIconSprite(&p.marks[v], 0, {markX, at.y + kMarkY}, chosen);
      }
      TextLayoutContext valueContext{};
      SetTextStyle(&valueContext, TextPoint{markX + kMarkTextGap, at.y + kTextY}, TextPoint{kLabelGlyph, kLabelGlyph},
                   chosen || view.unmarked ? kFocusedColour : kOtherValueColour, 0, kTextShadowColour);
      p.values[v].SetString(&valueContext, view.values[v] != nullptr ? view.values[v] : "", false, kValueFitWidth);
      p.values[v].SetHidden(false);
    }
    // A gauge of 0 still counts as present and gets width 0; a negative one hides the bar.
    if (view.gauge >= 0) {
      SetupSheetBar220(&p.gauge, {origin.x + kSettingGaugeX, at.y + kGaugeY}, SettingGaugeWidth(view.gauge));
      p.gauge.SetHidden(false);
    } else {
      p.gauge.SetHidden(true);
    }
  }
  // The range runs from the window frame to the gauge of the last row, so everything to be drawn
  // has to be a member of prims.
  QueueRange(&prims.window, &prims + 1);
}

bool CSettingWindow::IsInTransition() { return IsUiInTransition(windowState); }

bool CSettingWindow::Input() {
  // HandleInput can report 1 on cancel as well as on decide, so the callback means that the window
  // is finished, not that values were stored.
  if (HandleInput() == 1 && userData != nullptr && callback != nullptr) callback(userData);
  return true;
}

void CSettingWindow::Open(int32_t show, int32_t instant, int32_t notify) {
  OpenUiRecord(&windowState, &timer, show != 0, instant != 0);
  if (notify != 0) OnMessageState(show, 1);
}

void CSettingWindow::OnMessageState(int32_t show, int32_t flag) {
  if (show == 0 || cursor < 0 || cursor >= RowCount()) {
    ReleaseCurFrameMessage(false);
    return;
  }
  const int32_t help = RowHelpMessage(cursor);
  // A window may call this every frame; comparing first keeps a message that is already right from
  // being set again.
  if (!IsCurFrameMessageOwned() || GetCurFrameMessageOwner() != help) SetCurFrameMessageOwner(help, flag != 0);
  const int32_t guide = GuideEntry();
  if (KeepsShownGuide() && IsCurFrameGuideShown() && GetCurFrameGuideEntry() == guide) return;
  SetScreenGuide(guide, flag, GuidePad());
}

bool CSettingWindow::StepCursor(const SettingPadInput& input) {
  bool moved = false;
  // Up wins when both directions are held. With 6 rows a held down stops at row 5, and a new press
  // there goes to row 0.
  if ((input.repeat & kPadUp) != 0) {
    moved = StepCounterDownWrap(&cursor, RowCount(), (input.trigger & kPadUp) != 0);
  } else if ((input.repeat & kPadDown) != 0) {
    moved = StepCounterWrap(&cursor, RowCount(), (input.trigger & kPadDown) != 0);
  }
  if (moved) PlayUiSe(kUiSeCursor);
  return moved;
}

void CSettingWindow::CancelToLastRow() {
  PlayUiSe(kUiSeCursor);
  cursor = RowCount() - 1;
}
