#pragma once
// CSettingWindow: what the four settings windows (sound, display,
// controller, officer acceptance) share: their open/close state machine,
// the pad words they read, the help message and screen guide that follow
// the cursor, and the decide callback that Input calls.
//
// A host drives a window in this order: Reset, Open (true, false, true),
// SetFocusWindow (true), then every frame HandleInput (or Input) until it
// reports 1, then Open (false, false, false). The edited values live in the
// window between Reset and the final decide or cancel; only decide writes
// them into the option block.
//
// Sections: states and pad words, the base class, shared steps.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

// ------------------------------------------------------ states and pad words ---

// Window states: the shared UI numbering (ui_state.h).
inline constexpr int32_t kSettingClosed = 0;
inline constexpr int32_t kSettingOpening = 1;
inline constexpr int32_t kSettingClosing = 2;
inline constexpr int32_t kSettingOpen = 3;

// The blink cycle of the focused row, in ticks.
inline constexpr int32_t kSettingCycleTicks = 60;

// Help message shown on the defaults and decide rows.
inline constexpr int32_t kSettingButtonsHelp = 17;

// The words one frame of input reads from the window's pad.
struct SettingPadInput {
  uint32_t trigger = 0;  // newly pressed
  uint32_t repeat = 0;   // newly pressed or auto-repeated
  uint32_t decide = 0;   // the pad block's decide mask
  uint32_t cancel = 0;   // the pad block's cancel mask

  bool Decided() const { return decide != 0 && (trigger & decide) != 0; }
  bool Cancelled() const { return cancel != 0 && (trigger & cancel) != 0; }
};

// Pad 0 or 1 of the pad state block; all zero without the block or for
// another pad.
SettingPadInput ReadSettingPadInput(int32_t pad);

// ---------------------------------------------------------------- the layout ---

// The window frame in 1280 x 720 screen coordinates.
inline constexpr float kSettingWindowX = 140.0f;
inline constexpr float kSettingWindowY = 119.0f;
inline constexpr float kSettingWindowWidth = 1000.0f;
inline constexpr float kSettingWindowHeight = 484.0f;
// Value rows inside the window: 986 x 52 at x 7, y 7 + 38 x row; the
// defaults and decide rows (always a window's last two) 226 x 52 at y 387
// and 425.
inline constexpr float kSettingRowX = 7.0f;
inline constexpr float kSettingRowY = 7.0f;
inline constexpr float kSettingRowStep = 38.0f;
inline constexpr float kSettingRowWidth = 986.0f;
inline constexpr float kSettingRowHeight = 52.0f;
inline constexpr float kSettingButtonWidth = 226.0f;
inline constexpr float kSettingDefaultsY = 387.0f;
inline constexpr float kSettingDecideY = 425.0f;
// Gauges: 420 x 20 at full value (15), at x 338 inside the window.
inline constexpr float kSettingGaugeX = 338.0f;
inline constexpr float kSettingGaugeWidth = 420.0f;
inline constexpr int32_t kSettingGaugeFull = 15;
inline constexpr int32_t kSettingMaxRows = 9;
inline constexpr int32_t kSettingMaxValues = 3;

// What one row shows: its label, its value texts side by side with the
// chosen one marked (-1 none), or a gauge (-1 none).
struct SettingRowView {
  int32_t label = -1;  // system text id
  int32_t valueCount = 0;
  const char* values[kSettingMaxValues] = {};
  int32_t chosen = -1;
  int32_t gauge = -1;  // 0..15
  // Plain texts in the value places: no marks, the focused colour.
  bool unmarked = false;
};

// One row's primitives, queued with the rest of the block as one range.
struct SettingRowPrims {
  CPrimStretch9 frames[3];
  CPrimFont label;
  CPrimSprt marks[kSettingMaxValues];
  CPrimFont values[kSettingMaxValues];
  CPrimStretch9 gauge;
};

struct SettingPrimBlock {
  CPrimStretch9 window;
  SettingRowPrims rows[kSettingMaxRows];
};

// The rectangle of row `row` of `rowCount` inside the window.
Point2D SettingRowPosition(int32_t row, int32_t rowCount);
Point2D SettingRowSize(int32_t row, int32_t rowCount);
// The gauge's width for `value` (0..15; nothing outside).
float SettingGaugeWidth(int32_t value);

// ------------------------------------------------------------- the base class ---

class CSettingWindow : public CUIWindow {
 public:
  CSettingWindow() = default;

  // Slot 1: states 1 and 2 advance their timer by the frame's ticks and end
  // after 12 and 8 ticks; both cycle counters advance modulo 60.
  void Update() override;
  // Slot 2: the enclosing transform blends in (opening) or out (closing),
  // or rests at identity (open); the window then queues its transform pair
  // and its primitives through QueuePrimitives. Nothing while closed.
  void Draw() override;
  // Slot 4: states 1, 2, 5, 6, 8 and 9.
  bool IsInTransition() override;
  // Slot 6: HandleInput, then on 1 the decide callback when its context is
  // set. True: the window takes the pad while it is open.
  bool Input() override;
  // Slot 9 (show, instant, notify): 1 or 3 shown, 2 or 0 hidden, timer 0;
  // with notify, OnMessageState (show, true).
  void Open(int32_t show, int32_t instant, int32_t notify) override;
  // Slot 10 (show, flag): the focused row's help message and the window's
  // screen guide, or the message released.
  void OnMessageState(int32_t show, int32_t flag) override;

  // The window's rows and their help; the guide and the pad it names.
  virtual int32_t RowCount() const = 0;
  virtual int32_t RowHelpMessage(int32_t row) const = 0;
  virtual int32_t GuideEntry() const = 0;
  virtual int32_t GuidePad() const { return -1; }
  // Whether a guide that already shows the entry is left as it is.
  virtual bool KeepsShownGuide() const { return true; }
  // What row `row` shows; the base lays it out.
  virtual void DescribeRow(int32_t row, SettingRowView* view) const = 0;
  // Lays the frame and the rows out into the primitive block and queues it
  // inside the transform pair.
  virtual void QueuePrimitives();

  // The pad whose words the window reads (0 or 1); the host sets it before
  // Reset.
  int32_t pad = 0;
  int32_t windowState = kSettingClosed;
  int32_t timer = 0;
  int32_t cycle[2] = {};
  int32_t cursor = 0;
  // Encloses the window's primitives; the second closes the enclosure.
  CPrimVSTrans2D transform;
  CPrimVSTrans2D closeTransform;
  SettingPrimBlock prims;

 protected:
  // State, timer, cycle counters and cursor back to 0.
  void ResetCommon();
  // The up/down step over RowCount rows: the repeat word moves, and the
  // cursor wraps between the ends only on a fresh press. True when it moved
  // (sound 1 played).
  bool StepCursor(const SettingPadInput& input);
  // Cancel away from the last row: sound 1, cursor to the last row.
  void CancelToLastRow();
};

// ------------------------------------------------------------- shared steps ---

// A two-value (count 2) or three-value choice stepped left (-1) or right
// (+1) with wrap around.
int32_t StepChoiceWrap(int32_t value, int32_t count, int32_t step);
