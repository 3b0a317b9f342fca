#pragma once
// CDominyStartGameConfigWindow: the game configuration of a new realm
// game. Page 0 sets the difficulty and the game options (which rows show
// depends on the scenario), page 1 buys start bonuses with privilege
// points. Confirming writes the choices into the start record and reports
// to the owner with the decided row 8; cancelling reports with -1.
//
// Sections: the row rules, the window.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

#include "game/realm/startup/start_record.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

// -------------------------------------------------------------- the row rules

inline constexpr int32_t kConfigStartRow = 8;
inline constexpr int32_t kBonusConfirmRow = 6;
inline constexpr int32_t kConfigDecided = 8;
inline constexpr int32_t kConfigUndecided = -1;
inline constexpr int32_t kConfigRows = 9;
inline constexpr int32_t kConfigMaxValues = 5;
inline constexpr int32_t kUnaffordableText = 1394;

// The last option row before the start row: 4 in a normal scenario, 1 in
// the edit scenario, 7 in the hero scenario.
int32_t LastOptionRow(int32_t scenario);
// Rows 0..4 and 8 normally; 0..1 and 8 in the edit scenario; 0..3, 5..7
// and 8 in the hero scenario.
bool IsOptionRowShown(int32_t row, int32_t scenario);
// The row after `row` going down (or up) on page 0; from the start row
// down goes to 0, from 0 up to the start row.
int32_t StepOptionRow(int32_t row, int32_t scenario, bool down);
// How many values row `row` takes (0 for the start row): 5, 2, 3, 3, 3, 2,
// 2, 3. On page 1: 2 for bonus rows 0..3, 4 for rows 4 and 5, 0 for the
// confirm row.
int32_t OptionValueCount(int32_t row);
int32_t BonusValueCount(int32_t row);

// ------------------------------------------------------------------- the window

class CDominyStartGameConfigWindow : public CDominyWindowBase {
 public:
  using ResultCallback = void (*)(void* owner);

  // The window centred; then the defaults: page 0, rows 0, undecided, difficulty 2, options and bonuses
  // 0, flags clear, the first blink counter 0; the scenario and the second
  // blink counter keep their values.
  void SetUp() override;
  // The defaults, then the hero and edit flags from the scenario.
  void OnActivate() override;
  // Both blink counters and the points shown.
  void OnUpdate() override;
  void DrawContents() override;

  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool fresh) override { return Move(false, fresh); }
  bool OnDown(bool fresh) override { return Move(true, fresh); }
  bool OnLeft(bool fresh) override { return Change(-1, fresh); }
  bool OnRight(bool fresh) override { return Change(1, fresh); }
  // Pad bit 0x40000: back from the bonus page (when affordable).
  bool OnPrevCategory(bool fresh) override;
  // Pad bit 0x80000: the bonus page.
  bool OnNextCategory(bool fresh) override;
  // The start button: to the start (or confirm) row.
  bool OnPadBit3() override;

  // What the choices are, as the start record takes them.
  StartConfigChoice Choice() const;
  // The privilege points of the live progress data, 0 without it.
  static int32_t PrivilegePoints();

  void* owner = nullptr;
  ResultCallback onResult = nullptr;
  int32_t page = 0;
  int32_t bonusRow = 0;
  int32_t optionRow = 0;
  int32_t decidedRow = kConfigUndecided;
  int32_t difficulty = 2;
  int32_t options[kStartOptions] = {};  // 1..7
  int32_t bonuses[kStartBonuses] = {};
  uint8_t heroFlag = 0;
  uint8_t editFlag = 0;
  int32_t blink = 0;
  int32_t secondBlink = 0;
  int32_t scenarioId = -1;
  int32_t pointsShown = 0;

 private:
  void Defaults();
  bool Move(bool down, bool fresh);
  bool Change(int32_t delta, bool fresh);
  void Report();
  // The help owner for the current row: 8 on the start row, else 1.
  void UpdateHelpOwner();

  struct Prims {
    CPrimStretch9 frame;
    CPrimFont title;
    CPrimFont caption;
    CPrimFont labels[kConfigRows];
    CPrimFont values[kConfigRows][kConfigMaxValues];
  };
  Prims prims_;
};
