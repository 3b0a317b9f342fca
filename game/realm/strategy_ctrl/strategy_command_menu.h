#pragma once
// CStrategyCommandMenu: the realm commands of one strategy category, the
// list the strategy control shows beside its category menu. The owner
// sets the category and rebuilds the list every step while the player
// moves over the categories, and gives the menu the focus when one is
// chosen. A command the player cannot afford, or whose requirements fail,
// stays listed but refuses a decide (code 0, sound 7); any other decide is
// code 1 (sound 3), cancel code 2, a fresh press of button 20 code 3, a
// cursor move 13 or 14 (the window base's dispatch).
//
// Sections: the drawing's primitive sets and the row's helpers, the menu,
// the rules it answers for its owner.
//
// The menu opens and closes at once (an instant window). Its command
// definitions come through StrategyCommandRules.
//
// Threads: the thread that steps the residence; nothing is locked.

#include <cstdint>

#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"

// Ticks: the rows' fly-in is over by then, a cursor move jumps there; the
// blink period; the ease-back of a row that lost the cursor.
inline constexpr int32_t kStrategyMenuSlideInDone = 60;
inline constexpr int32_t kStrategyMenuBlinkTicks = 60;
inline constexpr int32_t kStrategyMenuLeaveTicks = 4;
// System text rows of the refusal notices: requirement id n, and the cost.
inline constexpr int32_t kStrategyRefusalTextBase = 2388;
inline constexpr int32_t kStrategyRefusalCostText = 2359;
inline constexpr int32_t kStrategyRefusalLastId = 31;

// Rows: at most ten are drawn, one pitch apart below the header.
inline constexpr int32_t kStrategyMenuVisibleRows = 10;
inline constexpr float kStrategyMenuRowPitch = 38.0f;
// The rows fly in one every 3 ticks, each in 6.
inline constexpr int32_t kStrategyRowStagger = 3;
inline constexpr int32_t kStrategyRowFlyTicks = 6;
// System text rows of the command names and explanations (+ command id),
// the header caption, and the last explanation row there is.
inline constexpr int32_t kStrategyNameTextBase = 2690;
inline constexpr int32_t kStrategyExplanationTextBase = 2790;
inline constexpr int32_t kStrategyExplanationLastRow = 3685;
inline constexpr int32_t kStrategyCaptionText = 741;
// The colours of a funds column: a cost, a yield, neither.
inline constexpr int32_t kStrategyCostColour = 10;
inline constexpr int32_t kStrategyYieldColour = 3;
inline constexpr int32_t kStrategyPlainColour = 1;

// ------------------------------------------ primitive sets, row helpers ---

// One row, queued as one block: transform, row frame, name, the three funds
// columns, sign icon, separator bars, and the transform's pop.
struct StrategyCommandRowPrims {
  CPrimVSTrans2D transform;
  CPrimStretch9 frames[3];
  CPrimFont name;
  CPrimFont funds[kStrategyFundsCounters];
  CPrimSprt sign;
  CPrimStretch3 bars[4];
  CPrimVSTrans2D close;
};
struct StrategyCommandHeaderPrims {
  CPrimVSTrans2D transform;
  CPrimStretch9 frame;
  CPrimSprt icons[kStrategyFundsCounters];
  CPrimFont caption;
  CPrimStretch3 bars[4];
  CPrimVSTrans2D close;
};
struct StrategyCommandExplanationPrims {
  CPrimVSTrans2D transform;
  CPrimStretch9 frame;
  CPrimFont text;
  CPrimVSTrans2D close;
};

// Where a row stands while it flies in and eases: m = clamp(appearance, 0,
// 6) / 6 is the fade, the scale shrinks 1.2 -> 1.0, and the row comes in
// from 200 to the left, A = (1 - cos(pi m)) / 2 of the way; the highlighted
// row then stands 25 to the left, a row that lost the cursor eases back
// over its 4 leave ticks.
struct StrategyRowMotion {
  float fade = 1.0f;
  float scale = 1.0f;
  float offsetX = 0.0f;
};
StrategyRowMotion GetStrategyRowMotion(int32_t appearance, int32_t leave, bool highlighted);

// One funds column: a cost without a yield shows "-%d" of the cost (colour
// 10), a yield without a cost "%d" of the yield (colour 3), neither or
// both the empty text (colour 1). Writes `out` (cut to `size`) and returns
// the colour.
int32_t FormatStrategyFundsCell(int32_t cost, int32_t yield, char* out, int32_t size);

// The name's colour: 5 refused, else 0 highlighted, else 4.
int32_t GetStrategyNameColour(bool highlighted, bool refused);

// What a row shows of its command (k = -1: an empty row frame only).
struct StrategyRowContent {
  int32_t command = -1;
  bool highlighted = false;
  bool refused = false;
  int32_t costs[kStrategyFundsCounters] = {0, 0, 0};
  int32_t yields[kStrategyFundsCounters] = {0, 0, 0};
  int32_t sign = 0;
};

// The row's primitives, every one enabled, at (x, y): the frame 536 x 52
// (pulsing with `blink` when highlighted), and for a command its name at
// (+16, +14), the columns of counters 0, 2, 1 right-aligned at +318, +418,
// +518, the bars at +175, +223, +323, +423 and the sign icon at (+186, +12).
void DrawCommandRow(StrategyCommandRowPrims* set, const StrategyRowContent& row, int32_t appearance, int32_t leave,
                    int32_t blink, Point2D at);
// Name of command k at (+16, +14), 24 x 24, fitted to 156.
void DrawCommandName(CPrimFont* font, int32_t k, bool highlighted, bool refused, Point2D at);
// The explanation of command k at `at`: frame 526 x 36, its text at
// (+11, +7), 22 x 22, fitted to 440. All hidden for k outside 0..99.
void DrawCommandExplanation(StrategyCommandExplanationPrims* set, int32_t k, Point2D at);

// ---------------------------------------------------------------- the menu ---

class CStrategyCommandMenu : public CDominyWindowBase {
 public:
  // The rectangle (100, 240, 300, 400); the owner moves it.
  CStrategyCommandMenu();

  // Every command shown and none refused, nothing listed, cursor 0,
  // highlight and details off; the list rebuilt for the current category;
  // the leave counters 0.
  void SetUp() override;
  // The slide-in counter runs on, the blink cycles over 60 ticks, every
  // leave counter runs down to 0.
  void OnUpdate() override;
  bool IsDecideRefused() override { return IsCommandRefused(GetCurrentCommand()); }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Up and down: one row, wrapping only on a fresh press; a move puts
  // every row in place and starts the ease-back of the row left.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnPadBit20(bool fresh) override { return fresh; }
  // Header, rows and explanation; nothing for categories 7 and 8.
  // Queued: the explanation (with the details byte), the first ten rows,
  // the header on top, while the 2D draw list has room.
  void DrawContents() override;

  // For each command: shown when it is available and of the menu's
  // category, refused when it cannot be afforded. The shown ones are
  // listed by display order key, equal keys in id order; cursor and leave
  // counters 0.
  void RebuildCommandList();

  // The command under the cursor, -1 for an empty list.
  int32_t GetCurrentCommand() const;
  // Refused as listed; true for anything that is no command 0..99.
  bool IsCommandRefused(int32_t k) const;

  uint8_t shown[kStrategyCommandCount] = {};
  uint8_t refused[kStrategyCommandCount] = {};
  int32_t listed[kStrategyCommandCount] = {};
  int32_t listedCount = 0;
  int32_t cursor = 0;
  int32_t leaveCounters[kStrategyCommandCount] = {};
  // Set by the owner while it previews; 7 and 8 have no list.
  int32_t category = -1;
  int32_t slideIn = 0;
  int32_t blink = 0;
  uint8_t highlight = 0;
  uint8_t details = 0;

  StrategyCommandRowPrims rows[kStrategyCommandCount];
  StrategyCommandHeaderPrims header;
  StrategyCommandExplanationPrims explanation;

 private:
  void MarkLeft(int32_t previous);
};

// ------------------------------------------------ the rules it answers ---

// False for k outside 0..99 or without its definition. Each of the three
// requirement ids must pass; then the player's purse (every counter 0
// without one) must hold each cost, counters 0, 2, 1 in turn.
bool CanAffordCommand(int32_t k);
// The notice of a refused decide on command k: for the first requirement
// id 0..31 that fails, system text row 2388 + id; when none fails (the
// purse is short), row 2359. The row; -1 for k without its definition.
int32_t CommandRefusalText(int32_t k);
// CommandRefusalText's row shown on the current frame, waiting for the
// pad; nothing without a frame or a row.
void ShowCommandRefusal(int32_t k);
// Some command whose kind key is `key`, unlocked, allows the player's
// position 0..9; false without a player position.
bool HasUsableCommandOfKind(int32_t key);
