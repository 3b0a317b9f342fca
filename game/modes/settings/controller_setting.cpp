/*
 * Edits one pad's six choices and its button bindings as working copies, and hands control to an
 * embedded button window when that row is decided. HandleInput dispatches on subState: StepList
 * works the rows, while StepButtonWindow opens, runs and unlinks the button window over several
 * steps before the list takes input again. Reset must come first, since it picks the pad, loads
 * the copies and builds the row list that RowIdAt reads. The record is written only from the
 * decide row, but the input map also changes on defaults and on cancel.
 */
#include "game/modes/settings/controller_setting.h"

#include <algorithm>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/input_maps.h"
#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"

namespace {

// The pad option byte (96 x pad + 64 + n) behind row ids 0..5.
constexpr int32_t kChoiceByte[kControllerChoices] = {4, 1, 2, 3, 0, 5};
constexpr int32_t kChoiceHelp = 41;

}  // namespace

// Turns a list position into a row id. The "no row" result is 9, above every real id, so a test
// such as id < kControllerChoices fails for it without a separate check.
int32_t CControllerSetting::RowIdAt(int32_t position) const {
  // Positions and ids outside the list read as "no row", so nothing indexes
  // the choices or the row tables with them.
  if (position < 0 || position >= rowCount || position >= kControllerRowIds) return kControllerRowIds;
  const int32_t id = rows[position];
  return id >= 0 && id < kControllerRowIds ? id : kControllerRowIds;
}

int32_t CControllerSetting::RowHelpMessage(int32_t row) const {
  return RowIdAt(row) < kControllerChoices ? kChoiceHelp : kSettingButtonsHelp;
}

void CControllerSetting::LoadChoices() {
  const SystemOptionRecord* options = GetSystemOptionRecord();
  for (int32_t i = 0; i < kControllerChoices; ++i) {
    if (options == nullptr) {
      choices[i] = 0;
    } else if (i == kControllerRow5) {
      // Read as stored: out of range shows no choice.
      const int32_t stored = options->padMaps[padIndex].bytes[kChoiceByte[i]];
      // Unlike the other five choices this one bypasses GetPadOption, so a stored 7, for example,
      // becomes -1 here.
      choices[i] = stored == 0 || stored == 1 ? stored : -1;
    } else {
      choices[i] = GetPadOption(options, padIndex, kChoiceByte[i]);
    }
  }
}

void CControllerSetting::Reset() {
  // Any pad value other than 1 selects pad block 0, which keeps padMaps indexing within the two
  // pads.
  padIndex = pad == 1 ? 1 : 0;
  subState = kControllerList;
  ResetCommon();
  LoadChoices();
  const SystemOptionRecord* options = GetSystemOptionRecord();
  if (options != nullptr) {
    std::copy(std::begin(options->padMaps[padIndex].codes), std::end(options->padMaps[padIndex].codes),
              bindings);
  }
  InitButtonSettingWindow(&buttonWindow, padIndex);
  // Positions and ids start out equal, so position 6 is the button window's row. RowIdAt finds no
  // rows until rowCount is set.
  for (int32_t i = 0; i < kControllerRowIds; ++i) rows[i] = i;
  rowCount = kControllerRowIds;
}

int32_t CControllerSetting::HandleInput() {
  switch (subState) {
    case kControllerList:
      return StepList(ReadSettingPadInput(padIndex));
    case kControllerOpenButtons:
    case kControllerRunButtons:
    case kControllerReturn:
      return StepButtonWindow();
    default:
      return 0;
  }
}

int32_t CControllerSetting::StepList(const SettingPadInput& input) {
  if (IsInTransition()) return 0;
  const int32_t row = RowIdAt(cursor);
  if (input.Decided()) {
    if (row == kControllerButtonsRow) {
      PlayUiSe(kUiSeDecide);
      subState = kControllerOpenButtons;
    } else if (row == kControllerDefaultsRow) {
      PlayUiSe(kUiSeDecide);
      // The choices and bindings are reset in the working copies only, while ResetInputMap acts at
      // once. RestoreInputMap is its counterpart on the cancel path.
      for (int32_t& choice : choices) choice = 0;
      PadMap defaults{};
      FillDefaultPadCodes(&defaults);
      std::copy(std::begin(defaults.codes), std::end(defaults.codes), bindings);
      ResetInputMap(padIndex);
    } else if (row == kControllerDecideRow) {
      PlayUiSe(kUiSeDecide);
      SystemOptionRecord* options = GetSystemOptionRecord();
      if (options != nullptr) {
        for (int32_t i = 0; i < kControllerChoices; ++i) {
          // A choice still at -1 is skipped, so its out-of-range byte stays as stored.
          if (choices[i] == 0 || choices[i] == 1) SetPadOption(options, padIndex, kChoiceByte[i], choices[i]);
        }
        std::copy(std::begin(bindings), std::end(bindings), options->padMaps[padIndex].codes);
      }
      StoreInputMap(padIndex);
      return 1;
    }
  } else if (input.Cancelled()) {
    // This compares the list position, not the row id, with the last entry. Elsewhere the cancel
    // only calls CancelToLastRow and the edits stay.
    if (cursor != rowCount - 1) {
      CancelToLastRow();
    } else {
      PlayUiSe(kUiSeCancel);
      LoadChoices();
      RestoreInputMap(padIndex);
      return 1;
    }
  } else if (row < kControllerChoices && (input.trigger & (kPadLeft | kPadRight)) != 0) {
    int32_t& choice = choices[row];
    choice = StepChoiceWrap(choice, 2, (input.trigger & kPadLeft) != 0 ? -1 : 1);
    PlayUiSe(kUiSeCursor);
    // On this row 0 means on, so the motors run as a preview only when the step has just switched
    // vibration on.
    if (row == kControllerVibrationRow && choice == 0) {
      PadStateBlock* pads = GetPadStateBlock();
      SetMotor(pads, padIndex, 0, 1, kRumblePreviewFrames);
      SetMotor(pads, padIndex, 1, kRumbleSecondStrength, kRumblePreviewFrames);
    }
  } else {
    StepCursor(input);
  }
  OnMessageState(1, 1);
  return 0;
}

int32_t CControllerSetting::StepButtonWindow() {
  if (IsInTransition()) return 0;
  switch (subState) {
    // The list is hidden and the button window linked behind it before it is opened. The
    // transition check above then holds back the next sub-state until this window is no longer in
    // transition.
    case kControllerOpenButtons:
      Open(0, 0, 0);
      AppendToChain(this, &buttonWindow);
      buttonWindow.OpenButtonSettings(padIndex);
      buttonWindow.Open(1, 0, 1);
      subState = kControllerRunButtons;
      break;
    case kControllerRunButtons:
      if (buttonWindow.HandleInput() == 1) {
        buttonWindow.Open(0, 0, 0);
        Open(1, 0, 1);
        SetScreenGuide(kControllerGuide, 0, padIndex);
        // Unlinking is left to a later step, so the button window stays in the chain while the
        // transition check holds this step back.
        subState = kControllerReturn;
      }
      break;
    case kControllerReturn:
      RemoveFromChain(this, &buttonWindow);
      subState = kControllerList;
      break;
    default:
      break;
  }
  return 0;
}

void CControllerSetting::DescribeRow(int32_t row, SettingRowView* view) const {
  static constexpr int32_t kLabels[kControllerRowIds] = {33, 40, 41, 42, 34, 452, 35, 43, 44};
  static constexpr int32_t kValueTexts[kControllerChoices][2] = {{51, 50}, {52, 53}, {52, 53},
                                                                 {52, 47}, {50, 51}, {453, 454}};
  const int32_t id = RowIdAt(row);
  if (id >= kControllerRowIds) return;
  view->label = kLabels[id];
  if (id >= kControllerChoices) return;
  view->valueCount = 2;
  view->values[0] = GetSystemText(kValueTexts[id][0]);
  view->values[1] = GetSystemText(kValueTexts[id][1]);
  if (id == kControllerRow5) {
    // The second text names the two buttons by their glyphs.
    static constexpr const char* kGlyphs[2] = {"\033PN", "\033PO"};
    // The text is built in a member buffer because the view keeps a pointer to it after this
    // method returns; a local array would be gone by then.
    FormatTextWithTexts(glyphValueText, sizeof(glyphValueText), GetSystemText(kValueTexts[id][1]), kGlyphs, 2);
    view->values[1] = glyphValueText;
  }
  view->chosen = choices[id];
}
