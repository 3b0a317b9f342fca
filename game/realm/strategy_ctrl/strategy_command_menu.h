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
// Sections: the menu, the rules it answers for its owner.
//
// The menu opens and closes at once (an instant window). Its command
// definitions come through StrategyCommandRules.
//
// Threads: the thread that steps the residence; nothing is locked.

#include <cstdint>

#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "game/ui/dominy_window.h"

// Ticks: the rows' fly-in is over by then, a cursor move jumps there; the
// blink period; the ease-back of a row that lost the cursor.
inline constexpr int32_t kStrategyMenuSlideInDone = 60;
inline constexpr int32_t kStrategyMenuBlinkTicks = 60;
inline constexpr int32_t kStrategyMenuLeaveTicks = 4;
// System text rows of the refusal notices: requirement id n, and the cost.
inline constexpr int32_t kStrategyRefusalTextBase = 2388;
inline constexpr int32_t kStrategyRefusalCostText = 2359;
inline constexpr int32_t kStrategyRefusalLastId = 31;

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
