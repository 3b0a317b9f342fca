/*
 * Turns a save slot's header into the strings that a list line and the information panel display.
 * Both list functions clear their output, map an item to a slot and share HeaderLine; the save
 * list is shifted by one for its new-save line. The panel gets three formatted numbers, then a
 * label and a value for each of three rows. Dates and numbers are written into the caller's
 * struct, while the other texts are only pointed at.
 */
#include "game/ui/save_load/save_info_contents.h"

#include <cstdio>

#include "game/data/tables/text_tables.h"
#include "pf/os/time.h"

namespace {

constexpr int32_t kYearUnitText = 332;
constexpr int32_t kMonthUnitText = 785;
constexpr int32_t kCounterUnitText = 931;
constexpr int32_t kRankLabelText = 757;
constexpr int32_t kModeLabelText = 713;
constexpr int32_t kLevelLabelText = 103;
constexpr int32_t kFirstRankText = 523;
constexpr int32_t kRankCount = 10;
// Rows of the platform-message table for the modes 0 and 1.
constexpr int32_t kModeRows[] = {46, 45};
constexpr int32_t kLevelCount = 6;

constexpr float kLabelX = 28.0f;
constexpr float kValueX = 204.0f;
// Matches the last three row frames of the panel, whose tops lie at 18 + 42 * i: for i = 2, 3, 4
// that is 102, 144 and 186, with each text 8 lower.
constexpr float kRowYs[] = {110.0f, 152.0f, 194.0f};

void ClearLine(SaveListLineTexts* out) {
  out->name = "";
  out->date[0] = '\0';
}

bool HeaderLine(const SaveSlotInfo& info, SaveListLineTexts* out) {
  if (info.present == 0) return false;
  out->name = info.name != nullptr ? info.name : "";
  // A failed conversion leaves the date empty, but the line still counts as shown, with its name.
  FormatSaveDate(info.timeLow, info.timeHigh, out->date, sizeof out->date);
  return true;
}

}  // namespace

bool FormatSaveDate(uint32_t timeLow, uint32_t timeHigh, char* out, size_t size) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 0
  // give 4294967296.
  const pf::os::FileTime utc = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
  pf::os::FileTime local = 0;
  pf::os::SystemTime fields{};
  if (!pf::os::FileTimeToLocalFileTime(utc, &local) || !pf::os::FileTimeToSystemTime(local, &fields)) return false;
  const int written = std::snprintf(out, size, "%u. %02u. %02u. %02u:%02u", unsigned{fields.year},
                                    unsigned{fields.month}, unsigned{fields.day}, unsigned{fields.hour},
                                    unsigned{fields.minute});
  // snprintf returns the length it needed, so a result of size or more means a cut text, which is
  // dropped whole.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool GetSaveListLineTexts(const SaveSlotTable& table, int32_t item, SaveListLineTexts* out) {
  if (out == nullptr) return false;
  ClearLine(out);
  if (item == 0) {
    out->name = GetSystemText(kNewSaveLineText);
    return true;
  }
  if (item < 1 || item > kSaveSlotCount) return false;
  return HeaderLine(table.slots[item - 1], out);
}

bool GetLoadListLineTexts(const SaveSlotTable& table, int32_t item, SaveListLineTexts* out) {
  if (out == nullptr) return false;
  ClearLine(out);
  if (item < 0 || item >= kSaveSlotCount) return false;
  return HeaderLine(table.slots[item], out);
}

void GetSaveInfoContents(const SaveSlotInfo* header, SaveInfoContents* out) {
  if (out == nullptr) return;
  *out = SaveInfoContents{};
  if (header == nullptr || header->present == 0) return;
  const struct {
    int32_t value;
    int32_t unit;
    float x;
    float y;
  } numbers[] = {{header->year, kYearUnitText, 116.0f, 26.0f},
                 {header->month, kMonthUnitText, 182.0f, 26.0f},
                 {header->monthCounter, kCounterUnitText, 182.0f, 68.0f}};
  for (int32_t i = 0; i < 3; ++i) {
    std::snprintf(out->numbers[i], sizeof out->numbers[i], "%d%s", numbers[i].value,
                  GetSystemText(numbers[i].unit));
    // The text points into out->numbers, so a copied struct would still refer to the original's
    // buffers.
    out->texts[out->count++] = {numbers[i].x, numbers[i].y, kSaveInfoValueStyle, true, out->numbers[i]};
  }
  const char* rank = header->rank >= 0 && header->rank < kRankCount ? GetSystemText(kFirstRankText + header->rank) : "";
  const char* mode = header->mode == 0 || header->mode == 1 ? GetPlatformMessageText(kModeRows[header->mode]) : "";
  const char* level = header->level >= 0 && header->level < kLevelCount ? GetSystemTextListB(header->level) : "";
  const int32_t labels[] = {kRankLabelText, kModeLabelText, kLevelLabelText};
  const char* values[] = {rank, mode, level};
  for (int32_t i = 0; i < 3; ++i) {
    out->texts[out->count++] = {kLabelX, kRowYs[i], kSaveInfoLabelStyle, false, GetSystemText(labels[i])};
    // Added even when the value is empty, so the count ends at 3 + 3 * 2 = 9, exactly filling
    // texts.
    out->texts[out->count++] = {kValueX, kRowYs[i], kSaveInfoValueStyle, true, values[i]};
  }
}
