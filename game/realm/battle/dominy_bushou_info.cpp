/*
 * Turns an officer index into text, icons and gauges for two window variants that share one
 * layout. GetBushouInfoValues reads the records and leaves capped, drawable numbers in a
 * BushouInfoValues. LayOutProfile then writes the common upper part into the window's primitives.
 * Each DrawContents adds its own rows, hides the section belonging to the other variant, and ends
 * with Queue. The order matters: the queued range covers the whole primitive struct, so each
 * element must be placed or hidden before it is pushed. Values are read again on each draw, so a
 * changed record shows without another SetOfficer.
 */
#include "game/realm/battle/dominy_bushou_info.h"

// Sections: the shown values, laying out, the panels.

#include <algorithm>

#include "engine/core/format_text.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kPlatePartner = 60;
constexpr int32_t kPlatePartnerWord = 61;
constexpr int32_t kPlateOther = 59;
constexpr int32_t kGenderIcons[2] = {22, 23};
constexpr int32_t kLevelMark = 5;
constexpr int32_t kFifthAbilityStat = 7;
constexpr int32_t kLastWayOfLife = 99;
constexpr int32_t kLastWayOfLifeKind = 99;
constexpr int32_t kWayOfLifeKindRow = 2690;

constexpr int32_t kCountALabelRow = 163;
constexpr int32_t kCountBLabelRow = 718;
constexpr int32_t kRatingTitleRow = 260;
constexpr int32_t kWayLabelRows[2] = {577, 960};
// The kind and way texts start at x 120. From x 26 these fits end the labels at 92 and 114, clear
// of that column.
constexpr float kWayLabelFits[2] = {66.0f, 88.0f};

constexpr int32_t kColourValue = 1;
constexpr int32_t kColourLabel = 2;
constexpr int32_t kColourTitle = 7;
constexpr int32_t kShadowColour = 14;
constexpr int32_t kPanelLayer = 0;

// Both level counts go through here so that the range test runs before the table is read. `level`
// is the raw zero-based byte, not the displayed level, which is one higher. The cap is the number
// of pip primitives in the row; a table value of 12 with a cap of 8 gives 8.
int32_t LevelCount(int32_t level, int32_t cap, int32_t (*read)(const GrowthCurveBlock*, int32_t)) {
  if (level < 0 || level >= kGrowthCurveLevels) return 1;
  return std::min(read(GetGrowthCurveBlock(), level), cap);
}

}  // namespace

// ---------------------------------------------------------- the shown values

int32_t GetOfficerRelationshipPlate(int32_t officer) {
  // The partner test comes first, so an officer who meets both conditions gets plate 60, not 61.
  if (IsPlayerPartnerOfficer(officer)) return kPlatePartner;
  return officer == GetPlayerPartnerOfficer() ? kPlatePartnerWord : kPlateOther;
}

// The range test guards the array index. LayOutProfile takes the -1 as an order to hide the icon.
int32_t GetOfficerGenderIcon(int32_t gender) { return gender == 0 || gender == 1 ? kGenderIcons[gender] : -1; }

// `full` is the divisor and must not be zero. Against 1000, a value of 250 gives 0.25 and 1200 is
// held at 1.0, so callers may pass values that are not capped.
float BushouGaugeFill(float value, float full) { return std::clamp(value / full, 0.0f, 1.0f); }

// Relies on the thresholds ascending. For 67, the entries 33 and 66 are too small and 99 at index
// 2 matches, giving 3. Zero and negative values match the first entry, so the result is at least
// 1; values above 100 match nothing and fall through to 4.
int32_t RatingPipCount(int32_t value) {
  for (int32_t i = 0; i < kBushouInfoRatingPips; ++i) {
    if (RatingPipThresholds[i] >= value) return i + 1;
  }
  return kBushouInfoRatingPips;
}

BushouInfoValues GetBushouInfoValues(int32_t officer) {
  BushouInfoValues values;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return values;
  values.shown = true;
  values.plate = GetOfficerRelationshipPlate(officer);
  values.name = GetOfficerName(record);
  values.genderIcon = GetOfficerGenderIcon(record->master.byteD);
  const int32_t level = record->live.level;
  values.level = level + 1;
  // The cap is applied while the number is unsigned, before the cast. A total of 3000000000
  // therefore becomes 999999 rather than a negative number. The fill below takes the uncapped
  // total, since BushouGaugeFill clamps it.
  values.experience = static_cast<int32_t>(std::min<uint32_t>(record->live.total, 999999u));
  values.experienceFill = BushouGaugeFill(static_cast<float>(record->live.total), kBushouExperienceFull);
  const int32_t words[4] = {record->live.statW1, record->live.statW2, record->live.statW3, record->live.statW4};
  for (int32_t i = 0; i < 4; ++i) {
    values.abilities[i] = words[i];
    values.abilityFills[i] = BushouGaugeFill(static_cast<float>(words[i]), kBushouAbilityFull);
  }
  // The fifth ability comes from the officer's character row, not from the live record like the
  // other four. Without a row it is 0 with an empty gauge. Its gauge is full at 500, so 250 fills
  // half of it but would fill a quarter of the others.
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  values.abilities[4] = row != nullptr ? GetCharacterStat(row, kFifthAbilityStat) : 0;
  values.abilityFills[4] = BushouGaugeFill(static_cast<float>(values.abilities[4]), kBushouFifthAbilityFull);
  values.countA = LevelCount(level, kBushouInfoCountAPips, &GetGrowthCurveRank);
  values.countB = LevelCount(level, kBushouInfoCountBPips, &GetGrowthCurveC);
  for (int32_t i = 0; i < kBushouInfoRatings; ++i) {
    // Current value and ceiling go through the same thresholds, so they can be compared as pips. A
    // current 50 under a ceiling of 90 gives 2 filled out of 3, and the fourth pip is hidden.
    values.ratingFilled[i] = RatingPipCount(record->live.percentages[i]);
    values.ratingShown[i] = RatingPipCount(record->master.valueGroup[i]);
  }
  const int32_t way = GetOfficerPersonalValue(officer);
  // Outside the range both fields keep their default -1. A valid way with a bad kind still shows
  // its own text, with the kind left blank; kind 3 gives row 2693.
  if (way >= 0 && way <= kLastWayOfLife) {
    values.wayOfLife = way;
    const int32_t kind = GetWayOfLifeKind(way);
    values.wayOfLifeKindRow = kind >= 0 && kind <= kLastWayOfLifeKind ? kWayOfLifeKindRow + kind : -1;
  }
  return values;
}

// ---------------------------------------------------------------- laying out

void PlaceOfficerPanelText(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* text,
                           TEXT_ALIGN_ID align, float fit) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, kShadowColour);
  context.alignment = align;
  font->SetString(&context, text != nullptr ? text : "", false, fit);
  // The primitives persist between draws and may have been hidden by an earlier one, as the way of
  // life texts are when there is none, so placing text must also show it.
  font->SetHidden(false);
}

void PlaceOfficerPanelNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* format,
                             int32_t value, TEXT_ALIGN_ID align) {
  // Fifteen characters and the terminator. Widths such as "%3d" are minimums, so a larger number
  // lengthens the text.
  char text[16];
  FormatText(text, sizeof text, format, value);
  PlaceOfficerPanelText(font, x, y, glyph, colour, text, align);
}

namespace {

void PlaceNumber(CPrimFont* font, float x, float y, float glyph, const char* format, int32_t value,
                 TEXT_ALIGN_ID align) {
  PlaceOfficerPanelNumber(font, x, y, glyph, kColourValue, format, value, align);
}

// Frame and layers each carry their own hidden state, so hiding the frame alone would not hide the
// bar.
void HideGauge(BushouInfoGauge* gauge) {
  gauge->frame.SetHidden(true);
  for (CPrimSprt& layer : gauge->layers) layer.SetHidden(true);
}

void PlaceGauge(BushouInfoGauge* gauge, float x, float y, float width, float fill) {
  gauge->frame.SetHidden(false);
  DrawGaugeBar(&gauge->frame, gauge->layers, Point2D{x, y}, width, fill, 0.0f);
}

// Pip k of a row: full below `filled`, empty below `shown`, else hidden.
void PlacePipRow(BushouInfoGauge* pips, int32_t count, float x, float y, float pitch, int32_t filled, int32_t shown) {
  constexpr float kPipWidth = 18.0f;
  for (int32_t k = 0; k < count; ++k) {
    // Tested before `filled`, so a count filled beyond the ceiling is cut off at the ceiling. With
    // count 4, filled 2 and shown 3, pips 0 and 1 are full, 2 is empty and 3 is hidden.
    if (k >= shown) {
      HideGauge(&pips[k]);
      continue;
    }
    PlaceGauge(&pips[k], x + pitch * static_cast<float>(k), y, kPipWidth, k < filled ? 1.0f : 0.0f);
  }
}

// The profile both panels share: frame and panels (two, or four with the
// way of life), header, experience, abilities and the two level counts.
void LayOutProfile(BushouInfoPrims* p, Point2D o, const BushouInfoValues& v, bool wayOfLifePanel) {
  SetupSheetSprite141(&p->frame, o, Point2D{kBushouInfoWidth, kBushouInfoHeight});
  struct Panel {
    float y, height;
  };
  // Offsets from the window's corner. Both sets end at 466, which leaves the same 16 at the bottom
  // of the 482 high frame as at its top.
  const Panel two[2] = {{16.0f, 82.0f}, {104.0f, 362.0f}};
  const Panel four[4] = {{16.0f, 82.0f}, {106.0f, 44.0f}, {154.0f, 44.0f}, {202.0f, 264.0f}};
  const Panel* panels = wayOfLifePanel ? four : two;
  const int32_t panelCount = wayOfLifePanel ? 4 : 2;
  // Runs over all four member panels, not just panelCount, because the unused ones are queued too
  // and have to be hidden.
  for (int32_t i = 0; i < 4; ++i) {
    if (i >= panelCount) {
      p->panels[i].SetHidden(true);
      continue;
    }
    SetupSheetSprite142(&p->panels[i], Point2D{o.x + 16.0f, o.y + panels[i].y}, Point2D{262.0f, panels[i].height});
  }
  SetSheetSprite(&p->plate, WINDOW_SHEET_COMMON, v.plate, Point2D{o.x + 22.0f, o.y + 22.0f}, 1.0f);
  PlaceOfficerPanelText(&p->name, o.x + 57.0f, o.y + 25.0f, 28.0f, kColourValue, v.name);
  if (v.genderIcon >= 0) {
    SetSheetSprite(&p->gender, WINDOW_SHEET_COMMON, v.genderIcon, Point2D{o.x + 229.0f, o.y + 29.0f}, 1.0f);
  } else {
    p->gender.SetHidden(true);
  }
  SetSheetSprite(&p->levelMark, WINDOW_SHEET_MARK, kLevelMark, Point2D{o.x + 26.0f, o.y + 68.0f}, 1.0f);
  PlaceNumber(&p->level, o.x + 62.0f, o.y + 68.0f, 24.0f, "%2d", v.level, TEXT_ALIGN_LEFT);
  PlaceOfficerPanelText(&p->experienceLabel, o.x + 138.0f, o.y + 64.0f, 20.0f, kColourLabel,
                        GetSystemText(kBushouExperienceLabelRow));
  PlaceNumber(&p->experience, o.x + 264.0f, o.y + 65.0f, 20.0f, "%5d", v.experience, TEXT_ALIGN_RIGHT);
  PlaceGauge(&p->experienceGauge, o.x + 138.0f, o.y + 85.0f, 126.0f, v.experienceFill);

  // The abilities start lower when the two way of life panels sit above them. The five rows and
  // two count rows follow from here at a pitch of 30.
  const float top = o.y + (wayOfLifePanel ? 212.0f : 114.0f);
  constexpr float kRowPitch = 30.0f;
  for (int32_t i = 0; i < kBushouInfoAbilities; ++i) {
    const float rowY = top + kRowPitch * static_cast<float>(i);
    PlaceOfficerPanelText(&p->abilityLabels[i], o.x + 26.0f, rowY, 22.0f, kColourLabel,
                          GetSystemText(kBushouAbilityLabelRows[i]));
    PlaceNumber(&p->abilityValues[i], o.x + 150.0f, rowY, 22.0f, "%3d", v.abilities[i], TEXT_ALIGN_RIGHT);
    PlaceGauge(&p->abilityGauges[i], o.x + 158.0f, rowY + 8.0f, 104.0f, v.abilityFills[i]);
  }
  const float countsY = top + kRowPitch * kBushouInfoAbilities;
  PlaceOfficerPanelText(&p->countALabel, o.x + 26.0f, countsY, 22.0f, kColourLabel, GetSystemText(kCountALabelRow));
  // The count is passed as both filled and shown, so these rows have full or hidden pips but no
  // empty ones.
  PlacePipRow(p->countAPips, kBushouInfoCountAPips, o.x + 158.0f, countsY + 8.0f, 22.0f, v.countA, v.countA);
  PlaceOfficerPanelText(&p->countBLabel, o.x + 26.0f, countsY + kRowPitch, 22.0f, kColourLabel,
                        GetSystemText(kCountBLabelRow));
  // Eight pips need the earlier start: the last begins at 90 + 7 * 22 = 244 and ends at 262, level
  // with the right end of the ability gauges.
  PlacePipRow(p->countBPips, kBushouInfoCountBPips, o.x + 90.0f, countsY + kRowPitch + 8.0f, 22.0f, v.countB,
              v.countB);
}

void HideRatings(BushouInfoPrims* p) {
  p->ratingTitle.SetHidden(true);
  for (int32_t i = 0; i < kBushouInfoRatings; ++i) {
    p->ratingLabels[i].SetHidden(true);
    for (BushouInfoGauge& pip : p->ratingPips[i]) HideGauge(&pip);
  }
}

void HideWayOfLife(BushouInfoPrims* p) {
  for (CPrimFont& font : p->wayLabels) font.SetHidden(true);
  for (CPrimFont& font : p->wayTexts) font.SetHidden(true);
}

// The range runs from `frame` to one past the struct, so `frame` must stay the first member, and a
// primitive added to BushouInfoPrims is queued by both windows. Each of them must then place or
// hide it.
void Queue(BushouInfoPrims* p) {
  // The whole member range as one entry; a full list drops the panel.
  if (!Is2DDrawListFull()) PushDrawEntry(&p->frame, p + 1, kPanelLayer);
}

}  // namespace

// ---------------------------------------------------------------- the panels

CDominyBushouInfo::~CDominyBushouInfo() = default;

void CDominyBushouInfo::SetOfficer(int32_t value) {
  // There is no lower bound, so a negative value is stored and the panel then draws nothing.
  if (value < kOfficerCount) officer = value;
}

void CDominyBushouInfo::DrawContents() {
  const BushouInfoValues v = GetBushouInfoValues(officer);
  // Returning before Queue keeps the previous officer's primitives, still held in the member, from
  // being pushed.
  if (!v.shown) return;
  BushouInfoPrims* p = &prims_;
  const Point2D o{x, y};
  LayOutProfile(p, o, v, false);
  HideWayOfLife(p);
  // Repeats the 114 start and 30 pitch of LayOutProfile and must change with them. Seven rows down
  // gives 324; the last rating row is then at 444, and its 22 high glyphs end at the panel's
  // bottom, 466.
  const float top = o.y + 114.0f + 30.0f * (kBushouInfoAbilities + 2);
  PlaceOfficerPanelText(&p->ratingTitle, o.x + 26.0f, top, 22.0f, kColourTitle, GetSystemText(kRatingTitleRow));
  // The order must match the indices of ratingFilled and ratingShown.
  const char* labels[kBushouInfoRatings] = {GetSystemText(265), GetSystemText(266), GetMainTextRow13165(),
                                            GetSystemText(267)};
  for (int32_t i = 0; i < kBushouInfoRatings; ++i) {
    const float rowY = top + 30.0f * static_cast<float>(i + 1);
    PlaceOfficerPanelText(&p->ratingLabels[i], o.x + 26.0f, rowY, 22.0f, kColourLabel, labels[i]);
    PlacePipRow(p->ratingPips[i], kBushouInfoRatingPips, o.x + 158.0f, rowY + 8.0f, 22.0f, v.ratingFilled[i],
                v.ratingShown[i]);
  }
  Queue(p);
}

CDominyBushouInfo_2::~CDominyBushouInfo_2() = default;

void CDominyBushouInfo_2::SetOfficer(int32_t value) {
  // Unlike the other window, a negative value is refused here, so the previous officer stays and
  // this setter cannot clear the panel.
  if (IsOfficer(value)) officer = value;
}

void CDominyBushouInfo_2::DrawContents() {
  const BushouInfoValues v = GetBushouInfoValues(officer);
  if (!v.shown) return;
  BushouInfoPrims* p = &prims_;
  const Point2D o{x, y};
  LayOutProfile(p, o, v, true);
  HideRatings(p);
  for (int32_t i = 0; i < 2; ++i) {
    // The rows fall at 115 and 163, each 9 below the top of its panel at 106 and 154.
    PlaceOfficerPanelText(&p->wayLabels[i], o.x + 26.0f, o.y + 115.0f + 48.0f * static_cast<float>(i), 24.0f,
                          kColourTitle, GetSystemText(kWayLabelRows[i]), TEXT_ALIGN_LEFT, kWayLabelFits[i]);
  }
  if (v.wayOfLife >= 0) {
    PlaceOfficerPanelText(&p->wayTexts[0], o.x + 120.0f, o.y + 115.0f, 24.0f, kColourValue,
                          GetMainTextRow22286(v.wayOfLife), TEXT_ALIGN_LEFT, 144.0f);
    PlaceOfficerPanelText(&p->wayTexts[1], o.x + 120.0f, o.y + 163.0f, 24.0f, kColourValue,
                          v.wayOfLifeKindRow >= 0 ? GetSystemText(v.wayOfLifeKindRow) : "", TEXT_ALIGN_LEFT, 96.0f);
  } else {
    // The labels stay visible; only the texts are hidden, so those of the officer drawn before do
    // not remain.
    for (CPrimFont& font : p->wayTexts) font.SetHidden(true);
  }
  Queue(p);
}
