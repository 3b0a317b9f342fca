#pragma once
// CAcceptBushouSetting: the options screen's two choices that let officers
// shared by other players into the game (option bytes 202 and 203: 0 takes
// that feed, 1 skips it). It has no Input of its own; its host calls
// HandleInput.

#include <cstdint>

#include "game/modes/settings/setting_window.h"

inline constexpr int32_t kAcceptBushouRows = 4;
inline constexpr int32_t kAcceptBushouChoices = 2;
// Rows 0 and 1 are the choices, then the defaults and decide rows.
inline constexpr int32_t kAcceptBushouDefaultsRow = 2;
inline constexpr int32_t kAcceptBushouDecideRow = 3;
inline constexpr int32_t kAcceptBushouGuide = 210;

class CAcceptBushouSetting : public CSettingWindow {
 public:
  CAcceptBushouSetting() = default;

  // Slot 6 is the empty window operation: the host runs HandleInput.
  bool Input() override { return false; }
  // Slot 7: 1 when the window has finished (decided or cancelled).
  int32_t HandleInput() override;
  // Slot 8: state, timers and cursor cleared; both choices from the option
  // block (a byte of 2 or more reads -1: no choice shown).
  void Reset() override;

  int32_t RowCount() const override { return kAcceptBushouRows; }
  int32_t RowHelpMessage(int32_t row) const override;
  int32_t GuideEntry() const override { return kAcceptBushouGuide; }
  void DescribeRow(int32_t row, SettingRowView* view) const override;

  // 0, 1, or -1 while the stored byte was out of range.
  int32_t choices[kAcceptBushouChoices] = {};

 private:
  void LoadChoices();
};
