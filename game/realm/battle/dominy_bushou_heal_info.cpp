/*
 * Shows an officer's abilities in two columns, as they are now and as they would be after a change
 * of the injury value. One function gathers the texts' values, icons, colours and gauge fills from
 * the officer's record, and the panel then only places them. Each ability is read three times,
 * uninjured, now and after, and the uninjured reading is the yardstick for both columns. The
 * values are gathered anew at each draw, so a new officer or change shows without further calls.
 */
#include "game/realm/battle/dominy_bushou_heal_info.h"

// Sections: the shown values, laying out, the panel.

#include <algorithm>

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/side_leader_queries.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kHealFirstPositionIcon = 6;
constexpr int32_t kHealLastPosition = 9;
constexpr int32_t kHealLevelMark = 5;
// The swaying marker between the columns: the right-pointing tall arrow.
constexpr int32_t kHealArrowMark = 3;
constexpr int32_t kHealColourLabel = 2;
constexpr int32_t kHealLayer = 0;

// The five abilities in row order at injury value `injury`.
void HealAbilities(int32_t officer, uint32_t injury, int32_t out[kHealInfoAbilities]) {
  out[0] = GetOfficerEffectiveStatC(officer, false, injury);
  out[1] = GetOfficerEffectiveStatB(officer, false, injury);
  out[2] = GetOfficerEffectiveStatA(officer, false, injury);
  out[3] = GetOfficerScaledStatE(officer, injury);
  // The fifth knows no injury: all three columns read the same.
  out[4] = GetOfficerCharacterStat(officer);
}

}  // namespace

// ---------------------------------------------------------- the shown values

BushouHealValues GetBushouHealValues(int32_t officer, int32_t change) {
  BushouHealValues v;
  // A value set returned early keeps its defaults, and the panel takes `shown` as the sign that
  // the rest was filled.
  if (!IsOfficer(officer)) return v;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return v;
  v.shown = true;
  v.plate = GetOfficerRelationshipPlate(officer);
  v.genderIcon = GetOfficerGenderIcon(record->master.byteD);
  const int32_t position = GetOfficerPosition(officer);
  // Positions 0..9 map to icons 6..15; any other gives -1, which hides the sprite.
  v.positionIcon = position >= 0 && position <= kHealLastPosition ? kHealFirstPositionIcon + position : -1;
  v.name = GetOfficerName(record);
  // The stored level counts from 0 and the shown one from 1.
  v.level = record->live.level + 1;
  // The number is capped to six digits, while the gauge is worked out from the full total:
  // 1,250,000 reads as 999999.
  v.experience = static_cast<int32_t>(std::min<uint32_t>(record->live.total, 999999u));
  v.experienceFill = BushouGaugeFill(static_cast<float>(record->live.total), kBushouExperienceFull);
  v.injuryNow = record->live.band;
  // Widened first: a change near the int32 limits must not wrap.
  const int64_t after = static_cast<int64_t>(v.injuryNow) + change;
  // Healing can't go below no injury, nor harm beyond the last one: an injury of 2 with a change
  // of -3 gives -1, kept at 0.
  v.injuryAfter = static_cast<int32_t>(std::clamp<int64_t>(after, 0, kHealInfoLastInjury));
  HealAbilities(officer, 0, v.base);
  HealAbilities(officer, static_cast<uint32_t>(v.injuryNow), v.now);
  HealAbilities(officer, static_cast<uint32_t>(v.injuryAfter), v.after);
  for (int32_t i = 0; i < kHealInfoAbilities; ++i) {
    // The fifth ability has its own full value, so its gauge is scaled apart from the other four.
    const float full = i == kHealInfoAbilities - 1 ? kBushouFifthAbilityFull : kBushouAbilityFull;
    // Colours compare with the uninjured value, not between the columns. With 80 uninjured, 60 now
    // and 80 after, the left number is lowered and the right one full; a partial recovery to 70
    // would still be lowered on the right.
    v.nowColour[i] = v.now[i] == v.base[i] ? kHealColourFull : kHealColourLowered;
    v.afterColour[i] = v.after[i] == v.base[i] ? kHealColourFull : kHealColourLowered;
    v.nowFill[i] = BushouGaugeFill(static_cast<float>(v.now[i]), full);
    v.afterFill[i] = BushouGaugeFill(static_cast<float>(v.after[i]), full);
    // The marker stands at the uninjured value in both columns, so the gap between fill and marker
    // is what the injury costs.
    v.marker[i] = BushouGaugeFill(static_cast<float>(v.base[i]), full);
  }
  return v;
}

// ---------------------------------------------------------------- laying out

namespace {

void HealGauge(CDominyBushouHealInfo::Gauge* gauge, float x, float y, float width, float fill, float marker) {
  gauge->frame.SetHidden(false);
  DrawGaugeBar(&gauge->frame, gauge->layers, Point2D{x, y}, width, fill, marker);
}

void HealSprite(CPrimSprt* sprite, int32_t sheet, int32_t entry, float x, float y) {
  // A negative entry means there is no icon; hiding the sprite also clears one left from an
  // officer drawn before.
  if (entry < 0) {
    sprite->SetHidden(true);
    return;
  }
  SetSheetSprite(sprite, sheet, entry, Point2D{x, y}, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- the panel

CDominyBushouHealInfo::~CDominyBushouHealInfo() { ResetPrimRange(&prims_.frame, sizeof prims_); }

void CDominyBushouHealInfo::DrawContents() {
  const BushouHealValues v = GetBushouHealValues(officer, change);
  // Without a valid officer nothing is queued, so the prims of an earlier draw don't appear.
  if (!v.shown) return;
  Prims* p = &prims_;
  const float ox = x;
  const float oy = y;
  SetupSheetSprite141(&p->frame, Point2D{ox, oy}, Point2D{kHealInfoWidth, kHealInfoHeight});
  SetupSheetSprite142(&p->panels[0], Point2D{ox + 16.0f, oy + 16.0f}, Point2D{522.0f, 44.0f});
  SetupSheetSprite142(&p->panels[1], Point2D{ox + 16.0f, oy + 64.0f}, Point2D{522.0f, 198.0f});
  // Until the window sheet is loaded the mark is given no entry and stays hidden.
  HealSprite(&p->levelMark, WINDOW_SHEET_MARK, IsWindowSheetLoaded() ? kHealLevelMark : -1, ox + 328.0f, oy + 31.0f);

  constexpr float kColumns[2] = {32.0f, 312.0f};
  constexpr float kRowPitch = 34.0f;
  // Both columns carry the same labels. The second starts 280 to the right, as do its numbers at
  // 524 against 244, so a column is moved by changing its labels, numbers and gauges together.
  for (int32_t column = 0; column < 2; ++column) {
    for (int32_t i = 0; i < kHealInfoAbilities; ++i) {
      const float fit = i == kHealInfoAbilities - 1 ? 88.0f : 66.0f;
      PlaceOfficerPanelText(&p->labels[column][i], ox + kColumns[column],
                            oy + 79.0f + kRowPitch * static_cast<float>(i), 22.0f, kHealColourLabel,
                            GetSystemText(kBushouAbilityLabelRows[i]), TEXT_ALIGN_LEFT, fit);
    }
  }
  PlaceOfficerPanelText(&p->experienceLabel, ox + 404.0f, oy + 27.0f, 20.0f, kHealColourLabel,
                        GetSystemText(kBushouExperienceLabelRow), TEXT_ALIGN_LEFT, 40.0f);
  // The panel keeps no counter of its own, so the marker stands at rest,
  // centred between the columns.
  SetupBouncingMark(&p->arrow, kHealArrowMark, Point2D{ox + 280.0f, oy + 163.0f}, 0);

  HealSprite(&p->plate, WINDOW_SHEET_COMMON, v.plate, ox + 260.0f, oy + 22.0f);
  HealSprite(&p->gender, WINDOW_SHEET_COMMON, v.genderIcon, ox + 297.0f, oy + 29.0f);
  HealSprite(&p->position, WINDOW_SHEET_MARK, v.positionIcon, ox + 22.0f, oy + 21.0f);
  PlaceOfficerPanelText(&p->name, ox + 90.0f, oy + 25.0f, 28.0f, kHealColourFull, v.name, TEXT_ALIGN_LEFT, 168.0f);
  PlaceOfficerPanelNumber(&p->level, ox + 364.0f, oy + 31.0f, 24.0f, kHealColourFull, "%2d", v.level, TEXT_ALIGN_LEFT);
  PlaceOfficerPanelNumber(&p->experience, ox + 531.0f, oy + 27.0f, 20.0f, kHealColourFull, "%d", v.experience,
                          TEXT_ALIGN_RIGHT);
  // Experience has no uninjured value to compare with, so its marker is left at 0.
  HealGauge(&p->experienceGauge, ox + 404.0f, oy + 48.0f, 126.0f, v.experienceFill, 0.0f);

  for (int32_t i = 0; i < kHealInfoAbilities; ++i) {
    // Rows are 34 apart, each with its gauge 24 below its number. The fifth gauge lands at 101 +
    // 136 = 237, inside the lower panel, which ends at 262; a sixth row would not fit.
    const float rowY = kRowPitch * static_cast<float>(i);
    PlaceOfficerPanelNumber(&p->values[0][i], ox + 244.0f, oy + 77.0f + rowY, 24.0f, v.nowColour[i], "%3d",
                            v.now[i], TEXT_ALIGN_RIGHT);
    HealGauge(&p->gauges[0][i], ox + 33.0f, oy + 101.0f + rowY, 208.0f, v.nowFill[i], v.marker[i]);
    PlaceOfficerPanelNumber(&p->values[1][i], ox + 524.0f, oy + 77.0f + rowY, 24.0f, v.afterColour[i], "%3d",
                            v.after[i], TEXT_ALIGN_RIGHT);
    HealGauge(&p->gauges[1][i], ox + 312.0f, oy + 101.0f + rowY, 208.0f, v.afterFill[i], v.marker[i]);
  }
  // The whole member range as one entry; a full list drops the panel.
  if (!Is2DDrawListFull()) PushDrawEntry(&p->frame, p + 1, kHealLayer);
}
