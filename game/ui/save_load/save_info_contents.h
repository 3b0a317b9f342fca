#pragma once
// What the save and load lists show of a slot header: a line's name and
// date, and the information panel's texts with their anchors (from the
// panel's and the line's origins). The windows that draw them place and
// fit the texts; these only choose them.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/ui/save_load/save_slot_table.h"

inline constexpr int32_t kSaveDateBytes = 32;
// The name and the date of a line, from the line's origin; the date is
// right-aligned at its anchor.
inline constexpr float kSaveLineNameX = 32.0f;
inline constexpr float kSaveLineDateX = 656.0f;
inline constexpr float kSaveLineTextY = 14.0f;
inline constexpr float kSaveLineGlyphSize = 22.0f;
// The system text of the new-save line.
inline constexpr int32_t kNewSaveLineText = 930;
// The index lines' titles.
inline constexpr int32_t kSaveListTitleText = 541;
inline constexpr int32_t kLoadListTitleText = 540;

// The save time (a FILETIME in UTC) in local time as "Y. MM. DD. hh:mm"
// into `out`; false, with an empty text, when the time cannot be converted
// (no date is shown then) or `out` is too small.
bool FormatSaveDate(uint32_t timeLow, uint32_t timeHigh, char* out, size_t size);

struct SaveListLineTexts {
  const char* name = "";
  char date[kSaveDateBytes] = {};  // empty: no date
};

// Item `item` of the save list (0 the new-save line: its text, no date;
// k the header k - 1) and of the load list (k the header k). False, with
// empty texts, for an item outside the list or a header without a file.
bool GetSaveListLineTexts(const SaveSlotTable& table, int32_t item, SaveListLineTexts* out);
bool GetLoadListLineTexts(const SaveSlotTable& table, int32_t item, SaveListLineTexts* out);

// The panel's text styles: labels and values.
inline constexpr int32_t kSaveInfoLabelStyle = 2;
inline constexpr int32_t kSaveInfoValueStyle = 1;
inline constexpr int32_t kSaveInfoTextCount = 9;

struct SaveInfoText {
  float x = 0.0f;
  float y = 0.0f;
  int32_t style = 0;
  bool rightAligned = false;
  const char* text = "";
};

struct SaveInfoContents {
  // Empty look: no texts.
  int32_t count = 0;
  SaveInfoText texts[kSaveInfoTextCount];
  // The three numbers with their units ("%d%s"), which the first texts
  // point into.
  char numbers[3][64] = {};
};

// The panel's texts for `header`: the numbers a, b and c with their units,
// then the rank, mode and level labels with their values; a word index out
// of its range gives an empty value. Null (no slot under the cursor) or a
// header without a file gives the empty look.
void GetSaveInfoContents(const SaveSlotInfo* header, SaveInfoContents* out);
