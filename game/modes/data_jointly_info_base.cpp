/*
 * Builds the panel in three stages: the figures are read from the clock, the progress data and the
 * edit block, they are turned into five label and value texts, and the texts are laid into font
 * primitives and queued with the frame. The text stage takes its figures as an argument, so it
 * also serves a panel that has none. Draw repeats the stages each time it runs, so a shown panel
 * with data follows the running clock.
 */
#include "game/modes/data_jointly_info_base.h"

#include "engine/core/format_text.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"
#include "pf/os/time.h"

namespace {

constexpr uint32_t kSecondsPerHour = 3600;
constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kMinutesPerHour = 60;

// The count goes into the row as a text: the row is outside data and may
// ask for a text where the number would be.
void FillCountRow(char* out, uint32_t size, uint32_t count) {
  // A 32-bit count has at most ten digits, so 16 bytes hold it with its closing zero.
  char number[16];
  FormatText(number, sizeof number, "%u", count);
  const char* const texts[] = {number};
  FormatTextWithTexts(out, size, GetShortTextA(kDataJointlyCountRow), texts, 1);
}

// The text goes in as an argument and not as the format, so a percent sign inside it is copied and
// not interpreted.
void CopyText(char* out, uint32_t size, const char* text) {
  FormatTextWithTexts(out, size, "%s", &text, 1);
}

}  // namespace

DataJointlyFigures GetDataJointlyFigures() {
  DataJointlyFigures figures;
  pf::os::SystemTime now{};
  pf::os::GetLocalTime(&now);
  figures.year = now.year;
  figures.month = now.month;
  figures.day = now.day;
  figures.hour = now.hour;
  figures.minute = now.minute;
  // Without progress data the play time keeps its default of 0.
  if (const GameProgressData* progress = GetGameProgressData()) {
    figures.playSeconds = GetProgressTime(&progress->copies[0]);
  }
  const EditDataBlock* block = GetEditDataBlock();
  figures.editOfficers = static_cast<uint32_t>(CountUsedEditOfficers(block));
  figures.editArmies = static_cast<uint32_t>(CountUsedEditArmies(block));
  return figures;
}

bool GetDataJointlyPanelTexts(bool noData, const DataJointlyFigures& figures, DataJointlyPanelTexts* out) {
  if (out == nullptr) return false;
  *out = DataJointlyPanelTexts{};
  out->labels[0] = GetShortTextA(noData ? kDataJointlyNoDataKindRow : kDataJointlyKindRow);
  for (int32_t line = 1; line < kDataJointlyLines; ++line) {
    out->labels[line] = GetShortTextA(kDataJointlyFirstLabelRow + line);
  }
  const char* none = GetSystemText(kDataJointlyNoDataText);
  for (char* value : out->values) CopyText(value, kDataJointlyValueBytes, none);
  if (noData) return true;

  const int32_t date[] = {figures.year, figures.month, figures.day, figures.hour, figures.minute};
  FormatTextWithValues(out->values[1], kDataJointlyValueBytes, GetShortTextA(kDataJointlyDateRow), date, 5);
  // The figures come from the caller, so the cap is applied here again. 3,725 seconds give 1 hour
  // and 62 % 60 = 2 minutes; the cap of 3,599,999 gives 999 hours and 59 minutes.
  const uint32_t seconds = figures.playSeconds > kProgressTimeMax ? kProgressTimeMax : figures.playSeconds;
  const int32_t playTime[] = {static_cast<int32_t>(seconds / kSecondsPerHour),
                              static_cast<int32_t>(seconds / kSecondsPerMinute % kMinutesPerHour)};
  FormatTextWithValues(out->values[2], kDataJointlyValueBytes, GetShortTextA(kDataJointlyPlayTimeRow), playTime,
                       2);
  FillCountRow(out->values[3], kDataJointlyValueBytes, figures.editOfficers);
  FillCountRow(out->values[4], kDataJointlyValueBytes, figures.editArmies);
  return true;
}

void CDataJointlyInfoBase::Draw() {
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{kDataJointlyPanelWidth, kDataJointlyPanelHeight});
  // A panel without data shows no figure: the clock and the tables are
  // read only for the other.
  GetDataJointlyPanelTexts(noData != 0, noData != 0 ? DataJointlyFigures{} : GetDataJointlyFigures(), &texts_);
  for (int32_t line = 0; line < kDataJointlyLines; ++line) {
    // The last line starts 8 + 4 * 26 = 112 below the panel's top and its 22 high glyphs end at
    // 134, inside the height of 142.
    const float lineY = y + kDataJointlyLineY + kDataJointlyLinePitch * static_cast<float>(line);
    LayFontText(&labels[line], x + kDataJointlyLabelX, lineY, kDataJointlyGlyph, kDataJointlyLabelStyle,
                TEXT_ALIGN_LEFT, texts_.labels[line], kDataJointlyLabelWidth);
    LayFontText(&values[line], x + kDataJointlyValueX, lineY, kDataJointlyGlyph, kDataJointlyValueStyle,
                TEXT_ALIGN_LEFT, texts_.values[line], kDataJointlyValueWidth);
  }
  // One entry covers the frame and all ten texts, so no other field may be put between those
  // members.
  PushDrawEntry(BlockBegin(), BlockEnd(), kDrawLayerAll);
}
