/*
 * Edits the display choices and the brightness as working copies, with brightness shown at once as
 * a preview. Reset loads both and also keeps the starting brightness, HandleInput changes them and
 * returns 1 when the player decides or cancels on the last row, and DescribeRow reports them as
 * values or a gauge. Deciding stores the copies in the option record, while cancelling applies the
 * starting brightness again, so Reset must run before the window takes input.
 */
#include "game/modes/settings/display_setting.h"

#include "engine/core/pad_state_block.h"
#include "game/app/brightness.h"
#include "game/app/device_lost_resolver.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"

namespace {

// The option-row entries of bytes 192, 193, 196, 194 (rows 0..3) and 195.
constexpr int32_t kChoiceOption[kDisplayChoices] = {0, 1, 4, 2, 3};
// Values per row: three on rows 0 and 1, two on rows 2 and 3 (and 195).
constexpr int32_t kChoiceValues[kDisplayChoices] = {3, 3, 2, 2, 2, 2};
constexpr int32_t kBrightnessOption = 9;
constexpr int32_t kRowHelp[kDisplayRows] = {41, 41, 41, 41, 176, kSettingButtonsHelp, kSettingButtonsHelp};

}  // namespace

bool IsDisplayWindowed() {
  // Without a device context the display counts as not windowed, which leaves the brightness row
  // usable.
  const CDeviceLostResolver* context = GetDeviceContext();
  return context != nullptr && context->windowed != 0;
}

void ApplyBrightness(const CDisplaySetting* window, bool useReset) {
  if (window == nullptr) return;
  // useReset picks the value saved by Reset, which undoes a preview; otherwise the value being
  // edited is applied.
  SetBrightness(BrightnessOfOption(useReset ? window->brightnessAtReset : window->brightness));
}

int32_t CDisplaySetting::RowHelpMessage(int32_t row) const {
  return row >= 0 && row < kDisplayRows ? kRowHelp[row] : kSettingButtonsHelp;
}

void CDisplaySetting::LoadChoices() {
  const SystemOptionRecord* options = GetSystemOptionRecord();
  // The getters give the substitutes of out-of-range bytes: below the range
  // 0, above it the top value.
  for (int32_t i = 0; i < kDisplayChoices - 1; ++i) {
    choices[i] = options != nullptr ? GetSystemOption(options, kChoiceOption[i]) : 0;
  }
}

void CDisplaySetting::Reset() {
  ResetCommon();
  LoadChoices();
  const SystemOptionRecord* options = GetSystemOptionRecord();
  brightnessAtReset = options != nullptr ? GetSystemOption(options, kBrightnessOption) : kDisplayDefaultBrightness;
  brightness = brightnessAtReset;
}

int32_t CDisplaySetting::HandleInput() {
  if (IsInTransition()) return 0;
  const SettingPadInput input = ReadSettingPadInput(pad);
  const uint32_t sideways = kPadLeft | kPadRight;
  if (input.Decided()) {
    if (cursor == kDisplayDefaultsRow) {
      PlayUiSe(kUiSeDecide);
      for (int32_t& choice : choices) choice = 0;
      brightness = kDisplayDefaultBrightness;
      ApplyBrightness(this, false);
    } else if (cursor == kDisplayDecideRow) {
      PlayUiSe(kUiSeDecide);
      SystemOptionRecord* options = GetSystemOptionRecord();
      for (int32_t i = 0; i < kDisplayChoices - 1; ++i) {
        // The limit differs by row: a 2 is stored for row 0, which has three values, but not for
        // row 2, which has two.
        if (choices[i] >= 0 && choices[i] < kChoiceValues[i]) SetSystemOption(options, kChoiceOption[i], choices[i]);
      }
      // Stored only inside its range: the setter would keep a -1.
      if (brightness >= 0 && brightness <= kBrightnessMax) SetSystemOption(options, kBrightnessOption, brightness);
      ApplyBrightness(this, false);
      return 1;
    }
  } else if (input.Cancelled()) {
    if (cursor != kDisplayDecideRow) {
      CancelToLastRow();
    } else {
      PlayUiSe(kUiSeCancel);
      LoadChoices();
      // The previewed brightness was never stored, so applying the value from Reset is enough to
      // bring the picture back.
      ApplyBrightness(this, true);
      return 1;
    }
  } else if (cursor >= 0 && cursor < kDisplayBrightnessRow && (input.trigger & sideways) != 0) {
    const int32_t step = (input.trigger & kPadLeft) != 0 ? -1 : 1;
    choices[cursor] = StepChoiceWrap(choices[cursor], kChoiceValues[cursor], step);
    PlayUiSe(kUiSeCursor);
  } else if (cursor == kDisplayBrightnessRow && ((input.trigger | input.repeat) & sideways) != 0) {
    if (IsDisplayWindowed()) {
      PlayUiSe(kUiSeRefused);
    } else {
      const int32_t before = brightness;
      // Left wins when both directions are set.
      if (((input.trigger | input.repeat) & kPadLeft) != 0) {
        if (brightness > 0) --brightness;
      } else if (brightness < kBrightnessMax) {
        ++brightness;
      }
      // At either end of the range nothing changes, so there is no sound and no new apply. At 0,
      // for example, a further left leaves before and brightness equal.
      if (brightness != before) {
        ApplyBrightness(this, false);
        PlayUiSe(kUiSeCursor);
      }
    }
  } else {
    StepCursor(input);
  }
  OnMessageState(1, 1);
  return 0;
}

void CDisplaySetting::DescribeRow(int32_t row, SettingRowView* view) const {
  static constexpr int32_t kLabels[kDisplayRows] = {28, 29, 30, 31, 451, 43, 44};
  static constexpr int32_t kValueTexts[4][3] = {{48, 47, 49}, {50, 51, 444}, {50, 51, -1}, {50, 51, -1}};
  if (row < 0 || row >= kDisplayRows) return;
  view->label = kLabels[row];
  if (row < kDisplayBrightnessRow) {
    view->valueCount = kChoiceValues[row];
    // The -1 fillers in the table are never looked up, because rows 2 and 3 have a valueCount of
    // 2.
    for (int32_t v = 0; v < view->valueCount; ++v) view->values[v] = GetSystemText(kValueTexts[row][v]);
    view->chosen = choices[row];
  } else if (row == kDisplayBrightnessRow && !IsDisplayWindowed()) {
    view->gauge = brightness;
  }
}
