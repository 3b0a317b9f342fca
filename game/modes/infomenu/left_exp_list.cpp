/*
 * Works out how much experience an officer still needs for the next level and shows it as one list
 * line. FillLeftExpEntry stores the figure in the caller's entry, the list keeps a pointer to that
 * entry, and the line's SetData turns it into a name and a number for Draw. The figure is computed
 * only at filling, so later experience gains show only after the entry is filled again.
 */
#include "game/modes/infomenu/left_exp_list.h"

#include <cstdio>

#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/growth_rules.h"

#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/bushou_list.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr float kLeftExpNameWidth = 180.0f;
// The number's right edge, from the line's x.
constexpr float kLeftExpValueRight = 340.0f;
constexpr float kLeftExpValueY = 4.0f;
constexpr float kLeftExpGlyph = 22.0f;

}  // namespace

int32_t GetOfficerExperienceLeft(int32_t officer) {
  const GrowthTable* table = GetGrowthTable();
  const GrowthCurveBlock* curve = GetGrowthCurveBlock();
  if (table == nullptr || curve == nullptr) return -1;
  const GrowthRecord* record = GetGrowthRecord(table, officer);
  if (record == nullptr) return -1;
  const GrowthLiveBlock* live = GetGrowthLiveBlock(record);
  const int32_t level = GetGrowthLiveField(live, GROWTH_LIVE_LEVEL);
  // Leaving here also keeps the lookup of level + 1 from going past kGrowthLevelMax.
  if (level >= kGrowthLevelMax) return 0;
  const int64_t next = GetGrowthCurveThreshold(curve, level + 1);
  const int64_t left = next - GetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE);
  // With a threshold of 1000, experience 940 gives 60 and 1010 gives 0. Without the clamp a
  // surplus would be negative, which FillLeftExpEntry takes as no value.
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

bool FillLeftExpEntry(LeftExpEntry* entry, int32_t officer) {
  if (entry == nullptr) return false;
  const int32_t left = GetOfficerExperienceLeft(officer);
  if (left < 0) return false;
  entry->officer = officer;
  entry->experience = left;
  return true;
}

void CLeftExpList::Reset() {
  CListCtrl::Reset();
  // Points into this same object, so the pointer holds only while the list stays where it is.
  tab = &ownTab;
  ownTab.ClearColumns();
}

void CLeftExpListLine::SetData(void* record) {
  if (record == nullptr) return;
  const auto* entry = static_cast<const LeftExpEntry*>(record);
  LayoutListLineName(&name, x, y, flags, GetOfficerNameAlt(entry->officer), kLeftExpNameWidth);
  // The longest int32_t text has 11 characters, so 16 bytes hold it with its terminator.
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", entry->experience);
  const int32_t colour = (flags & kListLineFocused) != 0 ? kBushouLineFocusColour : kBushouLineColour;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kLeftExpValueRight, y + kLeftExpValueY}, TextPoint{kLeftExpGlyph, kLeftExpGlyph},
               colour, 0, kBushouLineOutlineColour);
  context.alignment = TEXT_ALIGN_RIGHT;
  value.SetString(&context, digits, true, 0.0f);
  value.SetHidden(false);
}

void CLeftExpListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
  PushDrawEntry(&value, &value + 1, kDrawLayerAll);
}
