/*
 * Lays out the page of one land in a block of primitives and queues the block as one range.
 * DrawLandInfoContents places the fixed parts, then four helpers fill in the holder, the values,
 * the features and the targeting influence, each writing only its own primitives. The game data is
 * read afresh on each draw, while the primitives persist, so a helper has to hide or overwrite
 * what no longer applies. Both window classes supply just a position and a land.
 */
#include "game/realm/strategy/land_info_a_window.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/strategy/land_info_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kOfficerLimit = 2103;
constexpr int32_t kNoneRow = 23;
constexpr int32_t kLabelRows[kLandInfoLabels] = {939, 844, 843, 2235, 828};
constexpr int32_t kCapitalIcon = 9;
constexpr int32_t kResidenceIcon = 8;
constexpr int32_t kTrendUpIcon = 0;
constexpr int32_t kTrendDownIcon = 4;
// The smallest trend that gets a mark, in either direction: -9..9 shows none.
constexpr int32_t kTrendMark = 10;
// Bands 1..3 share a pictogram and are told apart by the number drawn beside it.
constexpr int32_t kBandIcons[5] = {14, 13, 13, 13, 15};
// The land values in the order and with the pictograms every realm screen
// shows a funds-like record: words 0, 2, 1 beside 12, 11, 10.
constexpr int32_t kValueWords[3] = {0, 2, 1};
constexpr int32_t kValueIcons[3] = {12, 11, 10};
constexpr int32_t kFeatureKinds = 16;
constexpr int32_t kNoPosition = 4;
constexpr float kLabelPitch = 36.0f;

bool IsOfficer(int32_t officer) { return officer >= 0 && officer < kOfficerLimit; }

void PlaceIcon(CPrimSprt* sprite, int32_t entry, Point2D at) {
  SetSheetSprite(sprite, WINDOW_SHEET_COMMON, entry, at, 1.0f);
}

// The mark beside the name: the capital of the holder's influence (a
// holder in position 4 holds no capital), else his own residence; -1 none.
int32_t HomeMarkOf(int32_t holder, int32_t land) {
  if (GetOfficerPosition(holder) != kNoPosition &&
      GetInfluenceCapitalLand(GetOfficerInfluence(holder)) == land) {
    return kCapitalIcon;
  }
  // Reached only when the land is not the capital, so a land that is both shows the capital mark.
  return GetOfficerLand(holder) == land ? kResidenceIcon : -1;
}

// The first influence whose ruler is an officer and whose campaign
// targets `land`; -1 none.
int32_t TargetingInfluence(int32_t land, const InfluenceRecord** found) {
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    const InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), i);
    // Influences without an officer as ruler are passed over, whatever land their record still
    // names.
    if (record == nullptr || !IsOfficer(GetInfluenceRuler(i))) continue;
    // The search stops at the lowest index: if influences 2 and 5 both target the land, only 2 is
    // shown.
    if (record->state.landBytes[1] == land) {
      *found = record;
      return i;
    }
  }
  return -1;
}

void DrawHolder(LandInfoAPrims* p, Point2D o, int32_t land, const LandRecord* record) {
  const int32_t holder = GetLandRuler(record);
  // All four are hidden up front because the code below shows them only on some paths; otherwise
  // marks of the land drawn before would remain.
  p->homeMark.SetHidden(true);
  p->trendMark.SetHidden(true);
  p->bandIcon.SetHidden(true);
  p->bandNumber.SetHidden(true);
  // Without a holder the trend and band stay hidden as well, even if the land's record has values
  // for them.
  if (!IsOfficer(holder)) {
    PlaceLandInfoText(&p->holderName, Point2D{o.x + 127.0f, o.y + 55.0f}, 1, "");
    return;
  }
  const int32_t home = HomeMarkOf(holder, land);
  if (home >= 0) PlaceIcon(&p->homeMark, home, Point2D{o.x + 95.0f, o.y + 14.0f});
  const int32_t trend = GetLandAdjustment(record);
  if (trend >= kTrendMark || trend <= -kTrendMark) {
    PlaceIcon(&p->trendMark, trend > 0 ? kTrendUpIcon : kTrendDownIcon, Point2D{o.x + 122.0f, o.y + 14.0f});
  }
  // The mask keeps the low byte as 0..255, so a byte that arrives sign-extended, say -1, is banded
  // as 255.
  const int32_t band = GetValueBand5(GetLandTrailingByte(record) & 0xFF);
  if (band >= 0 && band < 5) {
    PlaceIcon(&p->bandIcon, kBandIcons[band], Point2D{o.x + 355.0f, o.y + 14.0f});
    // Bands 0 and 4 have pictograms of their own and need no number.
    if (band >= 1 && band <= 3) PlaceLandInfoNumber(&p->bandNumber, Point2D{o.x + 384.0f, o.y + 19.0f}, 4, band);
  }
  PlaceLandInfoText(&p->holderName, Point2D{o.x + 127.0f, o.y + 55.0f}, 1, GetOfficerName(GetRealmOfficer(holder)));
}

void DrawValues(LandInfoAPrims* p, Point2D o, int32_t land) {
  // Starts at zero, so a land without a side record shows three zeros instead of the previous
  // land's values.
  int32_t words[3] = {};
  if (const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land)) {
    for (int32_t w = 0; w < 3; ++w) words[w] = ReadLandValueWord(side, w);
  }
  for (int32_t k = 0; k < 3; ++k) {
    const float column = 92.0f * static_cast<float>(k);
    PlaceIcon(&p->valueIcons[k], kValueIcons[k], Point2D{o.x + 125.0f + column, o.y + 87.0f});
    // The column picks its word through kValueWords: the middle column, k = 1, shows word 2 beside
    // pictogram 11.
    PlaceLandInfoNumber(&p->values[k], Point2D{o.x + 153.0f + column, o.y + 92.0f}, 4, words[kValueWords[k]]);
  }
}

void DrawFeatures(LandInfoAPrims* p, Point2D o, const LandRecord* record) {
  for (int32_t k = 0; k < 2; ++k) {
    const float column = 140.0f * static_cast<float>(k);
    // The box is drawn even for an empty slot; only its text is hidden.
    DrawLayoutSprite149(&p->featureBoxes[k], Point2D{o.x + 126.0f + column, o.y + 121.0f}, Point2D{138.0f, 32.0f});
    const int32_t feature = GetLandByte(record, k);
    if (feature >= 0 && feature < kFeatureKinds) {
      // Centred in the 110 x 22 box at (140 + 140k, 127).
      PlaceLandInfoText(&p->features[k], Point2D{o.x + 195.0f + column, o.y + 127.0f}, 1, GetEventText(feature),
                        TEXT_ALIGN_CENTRE);
    } else {
      p->features[k].SetHidden(true);
    }
  }
}

void DrawTargeting(LandInfoAPrims* p, Point2D o, int32_t land) {
  const InfluenceRecord* record = nullptr;
  const int32_t influence = TargetingInfluence(land, &record);
  // Both rows start as the "none" text and at most one is replaced, so the influence appears in
  // one row or the other.
  const char* rows[2] = {GetSystemText(kNoneRow), GetSystemText(kNoneRow)};
  // The attack state word, not the countdown before it, moves the name.
  if (influence >= 0) rows[record->state.counts[1] != 0 ? 1 : 0] = FormatInfluenceName(influence);
  for (int32_t r = 0; r < 2; ++r) {
    // Rows 3 and 4 of the label column, at 163 and 199 below the origin, level with the last two
    // labels.
    PlaceLandInfoText(&p->influenceRows[r], Point2D{o.x + 127.0f, o.y + 55.0f + kLabelPitch * static_cast<float>(3 + r)},
                      1, rows[r]);
  }
}

}  // namespace

void ReleaseLandInfoAPrims(LandInfoAPrims* prims) {
  if (prims != nullptr) ResetPrimRange(&prims->frame, sizeof *prims);
}

void DrawLandInfoContents(LandInfoAPrims* p, Point2D o, int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  // Leaving here queues nothing, so the page is absent from this frame, though its primitives keep
  // their last layout.
  if (p == nullptr || land < 0 || land >= kLandCount) return;
  SetupSheetSprite141(&p->frame, o, Point2D{kLandInfoWidth, kLandInfoHeight});
  SetupSheetSprite142(&p->panel, Point2D{o.x + 18.0f, o.y + 46.0f}, Point2D{392.0f, 182.0f});
  for (int32_t k = 0; k < kLandInfoSeparators; ++k) {
    CPrimSprt* line = &p->separators[k];
    PlaceIcon(line, 0, Point2D{o.x + 21.0f, o.y + 82.0f + kLabelPitch * static_cast<float>(k)});
    // Stretches the separator to 384 wide. It has to follow PlaceIcon, because it builds on the
    // left edge set there.
    line->x1 = line->x0 + 384.0f;
  }
  PlaceLandInfoText(&p->landName, Point2D{o.x + 23.0f, o.y + 18.0f}, 1, GetLandName(land), TEXT_ALIGN_LEFT, 24.0f);
  for (int32_t k = 0; k < kLandInfoLabels; ++k) {
    PlaceLandInfoText(&p->labels[k], Point2D{o.x + 23.0f, o.y + 55.0f + kLabelPitch * static_cast<float>(k)}, 2,
                      GetSystemText(kLabelRows[k]));
  }
  DrawHolder(p, o, land, record);
  DrawValues(p, o, land);
  DrawFeatures(p, o, record);
  DrawTargeting(p, o, land);
  // The range runs from the first member to the end of the struct, so a primitive added to
  // LandInfoAPrims is queued at the place where it is declared.
  if (!Is2DDrawListFull()) PushDrawEntry(&p->frame, p + 1, kDrawLayerAll);
}

void CDominyLandInfoAWindow::DrawContents() { DrawLandInfoContents(&prims, Point2D{x, y}, land); }

void CDominyRegionInfoWindow_A::DrawContents() { DrawLandInfoContents(&prims, Point2D{x, y}, land); }
