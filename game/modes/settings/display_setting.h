#pragma once
// CDisplaySetting: four display choices and the screen brightness. The
// brightness is previewed on the screen while it changes (ApplyBrightness)
// and put back on cancel; option byte 195 rides along as a sixth choice that
// no row shows.

#include <cstdint>

#include "game/modes/settings/setting_window.h"

inline constexpr int32_t kDisplayRows = 7;
inline constexpr int32_t kDisplayChoices = 6;
inline constexpr int32_t kDisplayBrightnessRow = 4;
inline constexpr int32_t kDisplayDefaultsRow = 5;
inline constexpr int32_t kDisplayDecideRow = 6;
inline constexpr int32_t kDisplayGuide = 213;
inline constexpr int32_t kDisplayDefaultBrightness = 8;
inline constexpr int32_t kBrightnessMax = 15;

class CDisplaySetting : public CSettingWindow {
 public:
  CDisplaySetting() = default;

  int32_t HandleInput() override;
  // Slot 8: state, timers and cursor cleared; the choices and the
  // brightness (at reset and edited) from the option block.
  void Reset() override;

  int32_t RowCount() const override { return kDisplayRows; }
  int32_t RowHelpMessage(int32_t row) const override;
  int32_t GuideEntry() const override { return kDisplayGuide; }
  void DescribeRow(int32_t row, SettingRowView* view) const override;

  // Rows 0..3 (option bytes 192, 193, 196, 194), then byte 195.
  int32_t choices[kDisplayChoices] = {};
  // 0..15, -1 while the stored byte was out of range.
  int32_t brightnessAtReset = kDisplayDefaultBrightness;
  int32_t brightness = kDisplayDefaultBrightness;

 private:
  void LoadChoices();
};

// The screen gamma from the window's brightness: the value at reset when
// `useReset`, else the edited one.
void ApplyBrightness(const CDisplaySetting* window, bool useReset);
// Whether the game runs in a window (the brightness row is refused then).
bool IsDisplayWindowed();
