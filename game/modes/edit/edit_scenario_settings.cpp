/*
 * Turns five setting rows into the set of officers a scenario starts with.
 * CountInitialScenarioOfficers predicts the number without changing anything,
 * ValidateInitialSettings compares it with the minimum, and ApplyInitialSettings writes the realm
 * officers, the edit officer table and the scenario texts. The window changes the rows in place
 * through Settings() and reports through its callback. It neither validates nor applies them,
 * which is left to whoever receives that callback.
 */
#include "game/modes/edit/edit_scenario_settings.h"

// Sections: the settings, the window.

#include <cstdio>
#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_texts.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// ============================================================ the settings

namespace {

constexpr int32_t kInitCreatedSlots = 850;
constexpr int32_t kInitFirstCreated = 850;
constexpr int32_t kInitLastCreated = 2049;
constexpr int32_t kInitFamousEnd = 100;     // officers 0..99
constexpr int32_t kInitRegularLast = 837;   // officers 100..837
constexpr int32_t kInitLastLinkedRow = 849;
constexpr int8_t kInitOutOfScenario = -1;   // state 255
constexpr uint16_t kInitMarkedBit = 0x4;
// Rows 0 and 1 hold 0 to keep their group and 1 to take it out. Row 2 holds 0 for all created
// officers, 1 for none and 2 for the marked ones. Rows 3 and 4 hold 0 to keep links, 1 to clear
// them and 2 to keep only those of marked officers.
constexpr int32_t kSettingRowFamous = 0;
constexpr int32_t kSettingRowRegular = 1;
constexpr int32_t kSettingRowCreated = 2;
constexpr int32_t kSettingRowFamousLinks = 3;
constexpr int32_t kSettingRowRegularLinks = 4;

// Both bounds are included, which is why callers pass kInitFamousEnd - 1 for the first group.
int32_t CountInPlayBetween(int32_t first, int32_t last) {
  int32_t count = 0;
  for (int32_t officer = first; officer <= last; ++officer) count += IsOfficerInPlay(officer) ? 1 : 0;
  return count;
}

void TakeOutOfScenarioBetween(int32_t first, int32_t last) {
  for (int32_t officer = first; officer <= last; ++officer) {
    // Officers in some other state are left as they are.
    if (IsOfficerInPlay(officer)) GetRealmOfficer(officer)->live.state = kInitOutOfScenario;
  }
}

const EditOfficerRecord* UsedCreatedOfficer(int32_t i) {
  const EditOfficerRecord* record = GetStoredEditOfficer(i);
  return record != nullptr && IsEditOfficerInUse(&record->data) ? record : nullptr;
}
bool IsCreatedOfficerMarked(const EditOfficerRecord& record) { return (record.data.flags & kInitMarkedBit) != 0; }

}  // namespace

int32_t GetScenarioSettingValues(int32_t row) {
  if (row == kSettingRowFamous || row == kSettingRowRegular) return 2;
  // The 0 also marks a row without values, which is how the OK row gets refused when it is stepped
  // or its value text is looked up.
  return row >= kSettingRowCreated && row < kScenarioSettingRows ? 3 : 0;
}

bool StepScenarioSetting(InitialScenarioSettings* settings, int32_t row, int32_t step) {
  const int32_t values = GetScenarioSettingValues(row);
  if (settings == nullptr || values == 0) return false;
  // The reference is taken only after the row has been checked, so it cannot point outside the
  // array.
  int32_t& value = settings->settings[row];
  // A value from an older record outside the row's range starts again at 0.
  const int32_t current = value >= 0 && value < values ? value : 0;
  // Stepping left adds values - 1 because the remainder of a negative number would be negative. In
  // a three-value row, left from 0 gives (0 + 2) % 3 = 2 and right from 2 gives 0; with two values
  // both directions toggle.
  value = (current + (step < 0 ? values - 1 : 1)) % values;
  return true;
}

int32_t CountInitialScenarioOfficers(const InitialScenarioSettings& settings) {
  const int32_t* rows = settings.settings;
  int32_t count = 0;
  if (rows[kSettingRowFamous] == 0) count += CountInPlayBetween(0, kInitFamousEnd - 1);
  if (rows[kSettingRowRegular] == 0) count += CountInPlayBetween(kInitFamousEnd, kInitRegularLast);
  // When no created officer joins, the link rows have nothing to act on.
  if (rows[kSettingRowCreated] == 1) return count;
  const bool onlyMarked = rows[kSettingRowCreated] == 2;
  for (int32_t i = 0; i < kInitCreatedSlots; ++i) {
    const EditOfficerRecord* record = UsedCreatedOfficer(i);
    if (record == nullptr || (onlyMarked && !IsCreatedOfficerMarked(*record))) continue;
    ++count;
    // An officer that keeps its link takes its master officer's place and
    // adds no one.
    const int32_t row = record->data.reference;
    const bool famous = row >= 0 && row < kInitFamousEnd;
    const bool regular = (row >= kInitFamousEnd && row <= kInitRegularLast) || (row >= 2053 && row <= 2102);
    // With reference 50 and row 3 at 2, a marked officer adds no one and an unmarked one adds one.
    // A reference in neither group, such as -1, gets 1 and so stays counted.
    const int32_t links = famous ? rows[kSettingRowFamousLinks] : regular ? rows[kSettingRowRegularLinks] : 1;
    if (links == 0 || (links == 2 && IsCreatedOfficerMarked(*record))) --count;
  }
  return count;
}

int32_t ValidateInitialSettings(const InitialScenarioSettings& settings, int32_t* minimum) {
  const int32_t* rows = settings.settings;
  // This is tested before the count, so switching everything off gets its own message.
  if (rows[kSettingRowFamous] == 1 && rows[kSettingRowRegular] == 1 && rows[kSettingRowCreated] == 1) return kTextNoOfficerSource;
  const int32_t least = GetParameterAInt(kScenarioMinimumOfficersParam);
  if (CountInitialScenarioOfficers(settings) >= least) return 0;
  // Written only on this path; the other results leave the caller's variable untouched.
  if (minimum != nullptr) *minimum = least;
  return kTextTooFewOfficers;
}

void FormatScenarioCountText(int32_t text, int32_t value, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  const char* source = GetSystemText(text);
  const char* at = std::strstr(source, "%d");
  char joined[kEditNameTextBytes * 2] = {};
  if (at == nullptr) {
    std::snprintf(joined, sizeof joined, "%s", source);
  } else {
    // The precision prints the bytes before the placeholder and at + 2 skips its two characters,
    // so "a %d b" with 7 becomes "a 7 b".
    std::snprintf(joined, sizeof joined, "%.*s%d%s", static_cast<int>(at - source), source, value, at + 2);
  }
  (void)CopyNameTextWhole(joined, out, size);
}

void ApplyInitialSettings(InitialScenarioSettings* settings) {
  if (settings == nullptr) return;
  const int32_t* rows = settings->settings;
  settings->prepared = 1;
  if (rows[kSettingRowFamous] == 1) TakeOutOfScenarioBetween(0, kInitFamousEnd - 1);
  if (rows[kSettingRowRegular] == 1) TakeOutOfScenarioBetween(kInitFamousEnd, kInitRegularLast);
  EditOfficerTable* edit = GetEditOfficerTable();
  // The reset comes before the slots are filled, so officers from an earlier preparation do not
  // remain in slots that get nothing now.
  if (edit != nullptr) InitEditOfficerTable(edit);
  // Everyone in the range is taken out first, and the loop below brings back only those that join.
  TakeOutOfScenarioBetween(kInitFirstCreated, kInitLastCreated);
  if (rows[kSettingRowCreated] != 1 && edit != nullptr) {
    for (int32_t i = 0; i < kInitCreatedSlots; ++i) {
      const EditOfficerRecord* record = UsedCreatedOfficer(i);
      if (record == nullptr || (rows[kSettingRowCreated] == 2 && !IsCreatedOfficerMarked(*record))) continue;
      // Created officer i goes into slot i, not into the first free slot as in AddCreatedOfficer,
      // so a slot can stay empty between two used ones.
      StoreEditOfficerSlot(i, record);
      // This refers to the scenario's copy, so clearing the link leaves the stored officer
      // unchanged. It must be read after the store has filled the slot.
      int16_t& link = edit->officers[i].reference;
      const bool famous = link >= 0 && link < kInitFamousEnd;
      const bool regular = link >= kInitFamousEnd && link <= kInitLastLinkedRow;
      const int32_t links = famous ? rows[kSettingRowFamousLinks] : regular ? rows[kSettingRowRegularLinks] : 0;
      // With row 3 at 2 and reference 50, an unmarked officer's link becomes -1 while a marked one
      // keeps 50.
      if (links == 1 || (links == 2 && !IsCreatedOfficerMarked(*record))) link = -1;
      if (OfficerRecord* officer = GetRealmOfficer(kInitFirstCreated + i)) officer->live.state = 1;
    }
  }
  // This waits until the loop has settled which links survive.
  ApplyCreatedOfficerLinks();
  RefreshOfficerBaseValues();
  (void)FinishScenarioTitle(nullptr);
  (void)FinishScenarioExplanation(nullptr);
}

// ============================================================== the window

namespace {

constexpr float kSettingsX = 390.0f;
constexpr float kSettingsY = 163.0f;
constexpr float kSettingsRowStep = 44.0f;
constexpr int32_t kHelpSettingsOkRow = 8;
constexpr int32_t kHelpSettingRow = 1;
constexpr int32_t kSettingHeadingTexts[2] = {810, 814};
constexpr int32_t kSettingOkText = 815;

// The value names: rows 0 and 1 texts 401 and 402, rows 2..4 texts 811..813.
int32_t SettingValueText(int32_t row, int32_t value) {
  // A value outside the row's range gives -1, which is drawn as an empty label until a step brings
  // it back into range.
  if (value < 0 || value >= GetScenarioSettingValues(row)) return -1;
  return row < kSettingRowCreated ? 401 + value : 811 + value;
}

}  // namespace

CEditScenarioInitSettingWin::CEditScenarioInitSettingWin() {
  frame.SetHidden(true);
  for (CPrimFont& text : texts) text.SetHidden(true);
}

// Callers can use the result without a null test. Changes made to the spare record stay in this
// window and do not reach the edit mode.
InitialScenarioSettings* CEditScenarioInitSettingWin::Settings() {
  InitialScenarioSettings* settings = GetInitialScenarioSettings();
  return settings != nullptr ? settings : &spare_;
}

void CEditScenarioInitSettingWin::OnActivate() {
  decided = 0;
  InitialScenarioSettings* settings = Settings();
  // The cursor lives in the record and outlasts the window, so it is checked on each activation;
  // the OK row is a valid position.
  if (settings->cursorRow < 0 || settings->cursorRow > kScenarioSettingsOkRow) settings->cursorRow = 0;
  ShowRowHelp();
}

void CEditScenarioInitSettingWin::OnUpdate() { frames = StepPhase(frames, kFileWindowBlinkTicks); }

void CEditScenarioInitSettingWin::DrawContents() { DrawInitialSettings(this); }

void CEditScenarioInitSettingWin::ShowRowHelp() {
  SetScenarioHelp(Settings()->cursorRow == kScenarioSettingsOkRow ? kHelpSettingsOkRow : kHelpSettingRow);
}

bool CEditScenarioInitSettingWin::OnDecide() {
  if (Settings()->cursorRow != kScenarioSettingsOkRow) return false;
  // Set before the callback, because the owner reads it to tell a decision from a cancel.
  decided = 1;
  CallWindowCallback(this);
  return true;
}

bool CEditScenarioInitSettingWin::OnCancel() {
  decided = 0;
  CallWindowCallback(this);
  return true;
}

bool CEditScenarioInitSettingWin::OnUp(bool fresh) {
  const bool moved = StepFileWindowCursor(&Settings()->cursorRow, kScenarioSettingsOkRow, -1, fresh);
  if (moved) ShowRowHelp();
  return moved;
}

bool CEditScenarioInitSettingWin::OnDown(bool fresh) {
  const bool moved = StepFileWindowCursor(&Settings()->cursorRow, kScenarioSettingsOkRow, 1, fresh);
  if (moved) ShowRowHelp();
  return moved;
}

bool CEditScenarioInitSettingWin::OnLeft(bool) {
  InitialScenarioSettings* settings = Settings();
  // On the OK row the step is refused and false is returned, so nothing changes.
  return StepScenarioSetting(settings, settings->cursorRow, -1);
}

bool CEditScenarioInitSettingWin::OnRight(bool) {
  InitialScenarioSettings* settings = Settings();
  return StepScenarioSetting(settings, settings->cursorRow, 1);
}

bool CEditScenarioInitSettingWin::OnPadBit3() {
  Settings()->cursorRow = kScenarioSettingsOkRow;
  ShowRowHelp();
  return true;
}

void DrawInitialSettings(CEditScenarioInitSettingWin* window) {
  if (window == nullptr) return;
  const InitialScenarioSettings* settings = window->Settings();
  // With five settings and the OK row the height is 120 + 44 * 6 = 384.
  SetupSheetSprite141(&window->frame, Point2D{kSettingsX, kSettingsY},
                      Point2D{500.0f, 120.0f + kSettingsRowStep * static_cast<float>(kScenarioSettingsOkRow + 1)});
  for (int32_t i = 0; i < 2; ++i) {
    LayOutFileWindowLabel(&window->texts[i], kSettingsX + 24.0f, kSettingsY + 20.0f + 36.0f * static_cast<float>(i),
                          kFileWindowOtherColour, GetSystemText(kSettingHeadingTexts[i]));
  }
  for (int32_t row = 0; row <= kScenarioSettingsOkRow; ++row) {
    const int32_t colour = row == settings->cursorRow ? kFileWindowChosenColour : kFileWindowOtherColour;
    // The OK row is tested first because the settings array has no element for it.
    const int32_t text =
        row == kScenarioSettingsOkRow ? kSettingOkText : SettingValueText(row, settings->settings[row]);
    LayOutFileWindowLabel(&window->texts[2 + row], kSettingsX + 250.0f,
                          kSettingsY + 100.0f + kSettingsRowStep * static_cast<float>(row), colour,
                          text < 0 ? "" : GetSystemText(text));
  }
  // The range runs from the frame to one past the last label, so it relies on frame and texts
  // standing next to each other in that order in the class.
  if (!Is2DDrawListFull()) PushDrawEntry(&window->frame, &window->texts[2 + kScenarioSettingsOkRow] + 1, kDrawLayerAll);
}
