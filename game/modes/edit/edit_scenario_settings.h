#pragma once
// A new scenario's initial settings: the window that sets which officers
// the scenario starts with, the check that enough of them remain, and the
// preparation of the realm tables and the scenario's texts that follows.
//
// Sections: the settings, the window.
//
// The settings live in the edit mode's InitialScenarioSettings record
// (edit_work_records.h), so they persist while the edit mode runs.
//
// Threads: the thread that steps the edit screens.

#include <cstddef>
#include <cstdint>

#include "game/modes/edit/edit_work_records.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

// ============================================================ the settings

inline constexpr int32_t kScenarioSettingsOkRow = kScenarioSettingRows;
// Row 53 of the parameter table: the fewest officers a scenario starts with.
inline constexpr int32_t kScenarioMinimumOfficersParam = 53;
inline constexpr int32_t kTextNoOfficerSource = 1331;
inline constexpr int32_t kTextTooFewOfficers = 1297;  // "%d": the minimum

// The number of values of row `row` (2 for rows 0 and 1, 3 for rows 2..4,
// 0 for another row).
int32_t GetScenarioSettingValues(int32_t row);
// Rows 0 and 1 toggle; rows 2..4 step by `step` (+1 right, -1 left)
// through their three values. False, unchanged, for another row.
bool StepScenarioSetting(InitialScenarioSettings* settings, int32_t row, int32_t step);

// The officers the scenario would start with under `settings`: the
// in-play officers 0..99 and 100..837 unless taken out, plus the created
// officers that join and do not take a master officer's place.
int32_t CountInitialScenarioOfficers(const InitialScenarioSettings& settings);
// 0 when the settings may be applied; else the system text to show: 1331
// when every source is off, 1297 when fewer than the minimum remain
// (`minimum` then holds it).
int32_t ValidateInitialSettings(const InitialScenarioSettings& settings, int32_t* minimum);
// System text `text` with its first "%d" replaced by `value`, into `out`
// (cut to whole characters); the text is never used as a format.
void FormatScenarioCountText(int32_t text, int32_t value, char* out, size_t size);
// The realm prepared for the editor: the settings' prepared flag set; the
// officers taken out; the scenario's edit officer table reset and the
// created officers that join stored into their slots, their links kept or
// cleared by rows 3 and 4; the links followed (ApplyCreatedOfficerLinks);
// the base values refreshed; the title and explanation set to their
// defaults. Nothing without the record.
void ApplyInitialSettings(InitialScenarioSettings* settings);

// ============================================================== the window

// Rows 0..4 the settings, row 5 OK. Up and down move the row (past an end
// only on a fresh press), left and right change its value, decide is
// taken only on the OK row, cancel always, the start button jumps to the
// OK row. Decide and cancel tell the owner (SetWindowCallback), which
// reads `decided`.
class CEditScenarioInitSettingWin : public CDominyWindowBase {
 public:
  CEditScenarioInitSettingWin();

  void OnActivate() override;
  void OnUpdate() override;
  // DrawInitialSettings.
  void DrawContents() override;
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;
  bool OnPadBit3() override;

  // The settings record, or a local one while the edit mode has none.
  InitialScenarioSettings* Settings();

  uint8_t decided = 0;
  int32_t frames = 0;
  CPrimStretch9 frame;
  CPrimFont texts[2 + kScenarioSettingRows + 1];

 private:
  void ShowRowHelp();
  InitialScenarioSettings spare_{};
};
// The headings, each row's value and the OK row at (390, 163), the row
// under the cursor in the chosen colour; queued while the 2D draw list has
// room.
void DrawInitialSettings(CEditScenarioInitSettingWin* window);
