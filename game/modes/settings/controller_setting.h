#pragma once
// CControllerSetting: the six controller choices of one pad (the pad that
// opened it), its 16 button bindings (so that the defaults row can restore
// them), and the way into the platform's button-assignment window, which it
// owns.
//
// While the button window runs, the sub-state takes over from the row list:
// 0 list, 1 opening the button window, 2 running it, 3 returning.

#include <cstdint>

#include "game/app/win_ui_button_setting.h"
#include "game/data/state/system_option_record.h"
#include "game/modes/settings/setting_window.h"

inline constexpr int32_t kControllerRowIds = 9;
inline constexpr int32_t kControllerChoices = 6;
// Row ids of the three button rows.
inline constexpr int32_t kControllerButtonsRow = 6;
inline constexpr int32_t kControllerDefaultsRow = 7;
inline constexpr int32_t kControllerDecideRow = 8;
// The vibration row (0 on, 1 off) and the row that reads -1 when stored out
// of range.
inline constexpr int32_t kControllerVibrationRow = 4;
inline constexpr int32_t kControllerRow5 = 5;
inline constexpr int32_t kControllerGuide = 211;
// The rumble preview of switching vibration on: both motors for 12 frames.
inline constexpr int32_t kRumblePreviewFrames = 12;
inline constexpr int32_t kRumbleSecondStrength = 128;

// Sub-states.
inline constexpr int32_t kControllerList = 0;
inline constexpr int32_t kControllerOpenButtons = 1;
inline constexpr int32_t kControllerRunButtons = 2;
inline constexpr int32_t kControllerReturn = 3;

class CControllerSetting : public CSettingWindow {
 public:
  CControllerSetting() = default;

  // Sub-state 0 the row list, 1..3 the button-window step.
  int32_t HandleInput() override;
  // Slot 8: pad index from `pad`; sub-state, state, timers and cursor
  // cleared; the choices and bindings of the pad's block; the button window
  // prepared for the pad; the row list rebuilt.
  void Reset() override;

  int32_t RowCount() const override { return rowCount; }
  // By row id: 41 on the six choices, 17 on the button rows.
  int32_t RowHelpMessage(int32_t row) const override;
  int32_t GuideEntry() const override { return kControllerGuide; }
  int32_t GuidePad() const override { return padIndex; }
  // The guide is set again even while it shows the entry.
  bool KeepsShownGuide() const override { return false; }
  void DescribeRow(int32_t row, SettingRowView* view) const override;

  int32_t padIndex = 0;
  int32_t subState = kControllerList;
  // Row ids 0..5 (option bytes 68, 65, 66, 67, 64, 69 of the pad's block).
  int32_t choices[kControllerChoices] = {};
  uint32_t bindings[kPadCodeCount] = {};
  // Row ids in list order; entries past the count hold 9.
  int32_t rows[kControllerRowIds] = {};
  int32_t rowCount = 0;
  CWINUIButtonSetting buttonWindow;
  // Row 5's second value text, formatted with the two button glyphs.
  mutable char glyphValueText[128] = {};

 private:
  int32_t RowIdAt(int32_t position) const;
  void LoadChoices();
  int32_t StepList(const SettingPadInput& input);
  int32_t StepButtonWindow();
};
