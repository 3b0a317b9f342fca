#pragma once
// The small windows of the officer file list: the grid of its ten file
// commands, the load window's short choice list, and the caption of the
// list's category tabs.
//
// Sections: the command grid, the load window, the category tabs.
//
// Both windows report to their owner through the owner callback pair of
// CUIWindow (SetWindowCallback); the owner then reads `command`, or
// `cursor` and `decided`. Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

// The file windows' label style: glyphs of 24, the shadow style 14; the
// chosen line in colour 0, the others in 4, a disabled line in 5; the
// blink's period in ticks.
inline constexpr int32_t kFileWindowChosenColour = 0;
inline constexpr int32_t kFileWindowOtherColour = 4;
inline constexpr int32_t kFileWindowDisabledColour = 5;
// A design file list's line that is the first pick of a copy or swap.
inline constexpr int32_t kFileWindowPickedColour = 11;
inline constexpr int32_t kFileWindowBlinkTicks = 60;
// The mark a file line shows beside a marked file (common sheet record).
inline constexpr int32_t kFileLineMarkRecord = 3;
// `text` (null: the empty text) laid out at (x, y) in that style and
// shown, left-aligned from x or, with `centred`, centred on it.
void LayOutFileWindowLabel(CPrimFont* font, float x, float y, int32_t colour, const char* text,
                           bool centred = false);
// A file line's colour: 5 when disabled, else 0 on the cursor line and 4
// elsewhere.
inline int32_t FileWindowLineColour(bool cursor, bool disabled) {
  return disabled ? kFileWindowDisabledColour : cursor ? kFileWindowChosenColour : kFileWindowOtherColour;
}
// One step of a cursor within 0..last: past an end only on a fresh press,
// to the other end. True when it moved.
bool StepFileWindowCursor(int32_t* value, int32_t last, int32_t step, bool fresh);

// ========================================================== the command grid

inline constexpr int32_t kFileCommandColumns = 2;
inline constexpr int32_t kFileCommandRows = 5;
inline constexpr int32_t kFileCommandCount = kFileCommandColumns * kFileCommandRows;

// The edit data text row of command i's label (0..9), -1 for another i.
int32_t GetFileCommandLabelRow(int32_t command);

// The ten commands in a grid of 2 columns x 5 rows; command = column x 5 +
// row. Pad slots: 14 reset, 24 decide, 25 cancel, 26..29 up, down, left,
// right; 15, 18 and 20 do nothing.
class CEditBushouFileCommandSelectWin : public CDominyWindowBase {
 public:
  CEditBushouFileCommandSelectWin();

  // Column 0, row 0, no command.
  void SetUp() override;
  // DrawFileCommandGrid.
  void DrawContents() override;
  // With a valid cursor: the command chosen and the owner told; true.
  bool OnDecide() override;
  // No command (-1) and the owner told; true.
  bool OnCancel() override;
  // One row or column; past an end only on a fresh press, to the other
  // end. True when the cursor moved.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;

  bool HasValidCursor() const;

  int32_t column = 0;
  int32_t row = 0;
  int32_t command = -1;
  // The highlight's pulse, 0..59; it runs while the grid is drawn.
  int32_t blink = 0;
  // The primitive set (InitCommandGridPrims), queued as one range: the
  // frame, two cursor frames per cell, one label per cell.
  CPrimStretch9 frame;
  CPrimStretch9 cells[kFileCommandCount][2];
  CPrimFont labels[kFileCommandCount];
};

// Every primitive of the set hidden, as before the first draw.
void InitCommandGridPrims(CEditBushouFileCommandSelectWin* window);
// Nothing without a valid cursor. Otherwise, at the window's position: the
// frame of 476 x 304, each cell of 212 x 52 at (22 + 220 column, 22 + 52
// row) with the cursor frames (pulsing on the chosen cell only), its label
// (GetFileCommandLabelRow) in glyphs of 24 at (128 + 220 column, 36 + 52
// row), colour 0 on the chosen cell and 4 elsewhere; then the set is
// queued while the 2D draw list has room.
void DrawFileCommandGrid(CEditBushouFileCommandSelectWin* window);

// ============================================================ the load window

inline constexpr int32_t kLoadChoiceEntries = 4;

// A vertical list of at most four choices. Pad slots: 14 reset, 16 cursor
// to the top, 18 the blink, 19 draw, 24 decide, 25 cancel, 26 and 27 up
// and down.
class CEditBushouLoadSelWin : public CDominyWindowBase {
 public:
  CEditBushouLoadSelWin();

  // Cursor, blink and decided cleared.
  void SetUp() override;
  void OnActivate() override { cursor = 0; }
  // The blink advances by the frame's ticks, modulo 60.
  void OnUpdate() override;
  // The entries' labels one under the other, the cursor's in colour 0,
  // the others in 4; queued while the 2D draw list has room.
  void DrawContents() override;
  // Decided set (cleared on cancel), then the owner told; true.
  bool OnDecide() override;
  bool OnCancel() override;
  // Within 0..count - 1; past an end only on a fresh press. True when the
  // cursor moved.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  // Stores up to four entries (label and value); the count is clamped to
  // 0..4. A null label is the empty text.
  void SetEntries(const char* const* entryLabels, const int32_t* entryValues, int32_t entryCount);

  const char* entryLabels[kLoadChoiceEntries] = {"", "", "", ""};
  int32_t values[kLoadChoiceEntries] = {-1, -1, -1, -1};
  int32_t count = 0;
  int32_t cursor = 0;
  int32_t blink = 0;  // 0..59
  uint8_t decided = 0;
  CPrimFont labels[kLoadChoiceEntries];
};

// The choice list's primitives hidden, as before the first draw; the
// blend's gender window, built on this one, shares them.
void InitSelectGridPrims(CEditBushouLoadSelWin* window);

// ======================================================== the category tabs

// The caption of category tab c (0..16): the player's name for that block
// of 50 slots, kept in the live progress data, copied terminated into
// `out` even when the stored 13 bytes hold no terminator. The empty text
// outside 0..16 or without the progress data. Returns the bytes copied.
int32_t GetEditFileCategoryName(int32_t category, char* out, int32_t outBytes);
