/*
 * Runs a four-row settings list whose two on-or-off choices are edited as a working copy and reach
 * the option record only from the decide row. Reset fills the copy, HandleInput edits it one step
 * at a time and returns 1 once it has been stored or dropped, and DescribeRow reports it as labels
 * and values.
 */
#include "game/modes/settings/accept_bushou_setting.h"

#include "engine/core/pad_state_block.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"

namespace {

// Option bytes 202 and 203 are entries 10 and 11 of the option row.
constexpr int32_t kChoiceOption[kAcceptBushouChoices] = {10, 11};
constexpr int32_t kRowHelp[kAcceptBushouRows] = {41, 41, kSettingButtonsHelp, kSettingButtonsHelp};

}  // namespace

int32_t CAcceptBushouSetting::RowHelpMessage(int32_t row) const {
  return row >= 0 && row < kAcceptBushouRows ? kRowHelp[row] : kSettingButtonsHelp;
}

void CAcceptBushouSetting::LoadChoices() {
  const SystemOptionRecord* options = GetSystemOptionRecord();
  for (int32_t i = 0; i < kAcceptBushouChoices; ++i) {
    // The getter reads a byte outside 0..1 as -1, which shows no choice.
    choices[i] = options != nullptr ? GetSystemOption(options, kChoiceOption[i]) : 0;
  }
}

void CAcceptBushouSetting::Reset() {
  ResetCommon();
  LoadChoices();
}

int32_t CAcceptBushouSetting::HandleInput() {
  if (IsInTransition()) return 0;
  const SettingPadInput input = ReadSettingPadInput(pad);
  if (input.Decided()) {
    if (cursor == kAcceptBushouDefaultsRow) {
      PlayUiSe(kUiSeDecide);
      // Only the working copy changes; the stored option bytes keep their values until the decide
      // row.
      choices[0] = 0;
      choices[1] = 0;
    } else if (cursor == kAcceptBushouDecideRow) {
      PlayUiSe(kUiSeDecide);
      SystemOptionRecord* options = GetSystemOptionRecord();
      for (int32_t i = 0; i < kAcceptBushouChoices; ++i) {
        // A choice still at -1 leaves its stored byte as it is.
        if (choices[i] == 0 || choices[i] == 1) SetSystemOption(options, kChoiceOption[i], choices[i]);
      }
      return 1;
    }
  } else if (input.Cancelled()) {
    // Cancelling takes two stages: on another row the edits stay and CancelToLastRow runs; on the
    // decide row the copy is reloaded from the record and the window finishes.
    if (cursor != kAcceptBushouDecideRow) {
      CancelToLastRow();
    } else {
      PlayUiSe(kUiSeCancel);
      LoadChoices();
      return 1;
    }
  } else if ((input.trigger & (kPadLeft | kPadRight)) != 0) {
    if (cursor >= 0 && cursor < kAcceptBushouChoices) {
      // Left and right both flip the choice. From -1 either one gives 1, which the decide row will
      // then store.
      choices[cursor] = choices[cursor] == 1 ? 0 : 1;
      PlayUiSe(kUiSeCursor);
    }
  } else {
    StepCursor(input);
  }
  OnMessageState(1, 1);
  return 0;
}

void CAcceptBushouSetting::DescribeRow(int32_t row, SettingRowView* view) const {
  static constexpr int32_t kLabels[kAcceptBushouRows] = {745, 746, 43, 44};
  if (row < 0 || row >= kAcceptBushouRows) return;
  view->label = kLabels[row];
  // Rows 2 and 3 carry a label only, and choices has no entry for them.
  if (row >= kAcceptBushouChoices) return;
  view->valueCount = 2;
  view->values[0] = GetSystemText(50);
  view->values[1] = GetSystemText(51);
  view->chosen = choices[row];
}
