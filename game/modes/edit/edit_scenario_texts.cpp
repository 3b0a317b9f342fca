/*
 * Stores the scenario's title and explanation in fixed-size header fields, runs the keyboard that
 * edits them, and recomputes the officers' base values. One controller class serves both texts,
 * with explanation_ choosing the field, its size and its default. Open loads the current text into
 * the keyboard, and OnKeyboardEnded stores a confirmed text before telling the owner.
 * RefreshOfficerBaseValues is independent of the texts and works on the officer and character
 * tables.
 */
#include "game/modes/edit/edit_scenario_texts.h"

// Sections: the texts, the keyboard controllers, base values.

#include <cstring>

#include "game/app/frame.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/gallery/keyboard_text.h"

// ================================================================ the texts

namespace {

int32_t StoreScenarioText(uint8_t* field, size_t bytes, const char* typed, int32_t defaultText) {
  // Null and an empty string both select the default text, so confirming an emptied keyboard
  // brings the default back.
  const char* text = typed != nullptr && typed[0] != '\0' ? typed : GetSystemText(defaultText);
  // Zeroing the whole field first keeps the tail of a longer earlier text from remaining behind a
  // shorter one.
  std::memset(field, 0, bytes);
  return CopyNameTextWhole(text, reinterpret_cast<char*>(field), bytes);
}

}  // namespace

int32_t FinishScenarioTitle(const char* typed) {
  EditScenarioHeader* header = GetEditScenarioHeader();
  if (header == nullptr) return 0;
  return StoreScenarioText(header->title, sizeof header->title, typed, kScenarioDefaultTitleText);
}

int32_t FinishScenarioExplanation(const char* typed) {
  EditScenarioHeader* header = GetEditScenarioHeader();
  if (header == nullptr) return 0;
  return StoreScenarioText(header->settings, sizeof header->settings, typed, kScenarioDefaultExplanationText);
}

// ================================================== the keyboard controllers

void CEditScenarioTextCtrl::SetUp() {
  keyboard.OpenKeyboard(explanation_ ? kScenarioExplanationKeyboardKind : kScenarioTitleKeyboardKind);
  // The test keeps a repeated SetUp from adding the keyboard as a child twice.
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  // The lambda captures nothing so that it can serve as a plain function pointer; the controller
  // reaches it through the self argument.
  SetWindowCallback(&keyboard.keyboard, this,
                    [](void* self) { static_cast<CEditScenarioTextCtrl*>(self)->OnKeyboardEnded(); });
  SetInputChild(&keyboard);
}

void CEditScenarioTextCtrl::TearDown() {
  RemoveChild(&keyboard);
  ClearInputChild();
}

void CEditScenarioTextCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    keyboard.Open(0, 0, 0);
    return;
  }
  // The header's bytes come from scenario files and need not hold a zero:
  // the starting text is cut within the field like a typed one.
  char current[kKeyboardTextBytes] = {};
  const EditScenarioHeader* header = GetEditScenarioHeader();
  if (header == nullptr) {
    (void)CopyNameTextWhole(GetSystemText(explanation_ ? kScenarioDefaultExplanationText : kScenarioDefaultTitleText),
                            current, explanation_ ? kEditScenarioSettingBytes : kEditScenarioTitleBytes);
  } else {
    const uint8_t* field = explanation_ ? header->settings : header->title;
    const size_t bytes = explanation_ ? sizeof header->settings : sizeof header->title;
    // The buffer is one byte longer than the explanation field and starts zeroed, so even a
    // completely filled field ends in a zero here.
    char raw[kEditScenarioSettingBytes + 1] = {};
    std::memcpy(raw, field, bytes);
    (void)CopyNameTextWhole(raw, current, bytes);
  }
  ClearKeyboardText(&keyboard.keyboard);
  (void)SetKeyboardText(&keyboard.keyboard, current);
  // The text is read back from the keyboard, so the display shows what the keyboard holds and not
  // what was offered to it.
  char shown[kKeyboardTextBytes] = {};
  (void)GetKeyboardText(&keyboard.keyboard, sizeof shown, shown);
  keyboard.display.SetText(shown);
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
  SetScreenGuide(explanation_ ? kScenarioExplanationGuide : kScenarioTitleGuide, 0, -1);
  SetScenarioHelp(kHelpScenarioText);
}

void CEditScenarioTextCtrl::OnKeyboardEnded() {
  if (keyboard.keyboard.result == kKeyboardConfirmed) {
    char typed[kKeyboardTextBytes] = {};
    (void)GetKeyboardText(&keyboard.keyboard,
                          explanation_ ? kEditScenarioSettingBytes : kEditScenarioTitleBytes, typed);
    (void)(explanation_ ? FinishScenarioExplanation(typed) : FinishScenarioTitle(typed));
  } else if (keyboard.keyboard.result != kKeyboardCancelled) {
    // Any other result does not count as an end, so the owner is not told.
    return;
  }
  // Confirming and cancelling both arrive here; after a cancel the header still holds its old
  // text.
  CallWindowCallback(this);
}

// ============================================================ base values

namespace {

constexpr int32_t kBaseStatMax = 1000;

}  // namespace

void RefreshOfficerBaseValues() {
  OfficerTable* officers = GetOfficerTable();
  if (officers == nullptr) return;
  const CharacterTable* characters = GetCharacterTable();
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    OfficerRecord* record = GetOfficerRecord(officers, i);
    OfficerStateBlock* block = &record->live;
    // Without a character table every officer is treated as having no character and gets the
    // fallback values below.
    const CharacterRecord* character =
        characters != nullptr ? GetCharacterRecord(characters, GetRootOfficerCharacter(i)) : nullptr;
    if (character == nullptr) {
      block->statW1 = 0;
      block->statW2 = 1;
      block->statW3 = 1;
    } else {
      const int32_t stat1 = GetCharacterStat(character, 1);
      const int32_t stat2 = GetCharacterStat(character, 2);
      const int32_t stat3 = GetCharacterStat(character, 3);
      // The third stat goes first, matching the order in which the fallback fills statW1 to
      // statW3.
      StoreOfficerBaseStats(block, stat3, stat1, stat2);
    }
    // This applies with or without a character. A wordB of 1200 leaves statW4 as it was instead of
    // being cut to 1000.
    if (record->master.wordB <= kBaseStatMax) block->statW4 = record->master.wordB;
  }
}
