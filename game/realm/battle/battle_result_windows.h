#pragma once
// The battle result windows that the realm's result screens and the free
// battle's result screen show, in the form the free battle's result pages
// drive: the purpose window with its lines and cursor, the purpose detail
// panel with the setting it shows, the request information and the
// privilege point window. Their drawing and the realm screens' other
// result windows come with the realm's battle result screens.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "game/data/state/slot_setting_hook.h"
#include "game/ui/dominy_window.h"

struct BattleSetup;

inline constexpr int32_t kBattleResultPurposeLines = 4;
// A purpose record names a purpose 0..99 in its first value.
inline constexpr int32_t kBattleResultPurposeIds = 100;

struct BattleResultPurposeLine {
  int32_t record = -1;  // the set-up's purpose record 0..3
  int32_t state = -1;
  int32_t reward = -1;  // the record's reward while its state is 1, else 0
};

class CDominyBattleResultPurposeWindow : public CDominyWindowBase {
 public:
  // Slot 14: no lines, cursor 0, the state not shown.
  void SetUp() override;
  // Slot 16: the lines from the current battle set-up (FillPurposeLines).
  void OnActivate() override;
  bool OnDecide() override { return true; }
  // Event 3: the detail of the line under the cursor, on a line that
  // exists.
  bool OnButton20(bool) override { return cursor >= 0 && cursor < lineCount; }

  BattleResultPurposeLine lines[kBattleResultPurposeLines];
  int32_t lineCount = 0;
  int32_t cursor = 0;
  uint8_t stateShown = 0;
};

// The window's lines from the four purpose records of `setup` in order:
// every record whose first value is 0..99 gives a line (its index, its
// second value as the state, its seventh as the reward while the state is
// 1, else 0). No set-up: no lines. The cursor stays inside the lines.
void FillPurposeLines(CDominyBattleResultPurposeWindow* window, BattleSetup* setup);

// The cursor one line back (forward), round the ends; false without lines.
bool SelectPrevPurposeLine(CDominyBattleResultPurposeWindow* window);
bool SelectNextPurposeLine(CDominyBattleResultPurposeWindow* window);

// The detail of one purpose: the slot setting it shows.
class CDominyBattleResultPurposeStateWindow : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }

  int32_t setting[kSlotSettingValues] = {};
};

class CDominyBattleResultRequestInfo : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
};

class CDominyBattleResultPrivikegePointWindow : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }

  int32_t earnedPoints = 0;
  int32_t pointBalance = 0;
};
