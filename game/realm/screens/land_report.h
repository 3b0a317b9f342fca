#pragma once
// The land report of the residence: one waiting message per land of the
// player's influence that another influence's front aims at, shown in
// list order. Each message's confirmation runs the next one; the report
// ends at the first entry that is not a land.
//
// The window that shows the report owns a LandReportWindow; the land map
// reads its highlight mask, the land panel its focused land.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle_command_setups.h"

class CDominyDamagePredictionWindow;
class CDominyLandInfoAWindow;
class CLandMap;

// System text rows of the report: a land whose front is weaker than the
// threshold ("%s"), and one at or above it ("%s" twice).
inline constexpr int32_t kLandReportWeakText = 1381;
inline constexpr int32_t kLandReportStrongText = 1382;
// The parameter row of the strength threshold.
inline constexpr int32_t kLandReportThresholdRow = 153;

// The report's list: the lands with their strength values (the projected
// levels of PrepareLandReport; compared unsigned), the entry shown, and
// the lands the map highlights (bit n for land n).
struct LandReportList {
  LandReportLists entries;
  int32_t current = 0;
  uint8_t shown = 0;
  uint32_t highlightMask = 0;
};

struct LandReportWindow {
  LandReportList report;
  // Set while the report runs; cleared when it ends.
  uint8_t running = 0;
  // The land the window's land panel shows, with its development level
  // and the report's value for it; -1 before the first focus.
  int32_t focusedLand = -1;
  int32_t focusedDevelopment = 0;
  int32_t focusedValue = 0;
  // The window's panels the focus turns (either may be null): the damage
  // prediction shows the development level and the value, the land page
  // the land.
  CDominyDamagePredictionWindow* prediction = nullptr;
  CDominyLandInfoAWindow* landInfo = nullptr;
  // The window's land map, whose glowing lands follow the highlight mask
  // (with the owner keeping the highlight: a map whose highlight follows
  // its cursor rewrites them); may be null.
  CLandMap* landMap = nullptr;
  // Told once the report ends, however it ends (may be unset): the owner
  // that waits for the report goes on.
  void* endTarget = nullptr;
  void (*onEnd)(void* target) = nullptr;
};

// The report started: the lists prepared (PrepareLandReport), then the
// first entry shown (BeginLandReport). A failed preparation ends the
// report with nothing shown; so does the lack of a frame to show it on,
// whose confirmation would never come. Nothing for a null window.
void StartLandReport(LandReportWindow* window);
// The report of lists already in the window, from the first entry. False,
// the report ended and nothing shown, when the first entry is not a land
// or there is no frame to show it on.
bool BeginLandReport(LandReportWindow* window);
// The confirmation callback of a report message (object: the window):
// the next entry shown, or the report ended at one that is not a land.
void ShowNextLandReport(void* window);
// The text of an entry: row 1381 with the land's name when `value`
// (unsigned) is below `threshold`, else row 1382 with the name twice.
// Written into `buffer` (`size` bytes, terminated); returns the buffer.
const char* FormatLandReportText(int32_t land, int32_t value, uint32_t threshold, char* buffer, uint32_t size);
// The window's land panel turned to `land`: the land, its development
// level and `value` copied into the window and into its prediction
// (values A and B), the land page set to the land. Nothing for a null
// window or a land outside 0..23.
void FocusReportLand(LandReportWindow* window, int32_t land, int32_t value);
