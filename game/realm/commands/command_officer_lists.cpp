/*
 * Draws the officer rows of the command lists and supplies the names and costs they show. The send
 * line reads the officer's record each time it is drawn, while the cost line gathers name,
 * standing and cost in Update and only lays them out in Draw, so Update must run first whenever
 * its item changes. Both lines keep their sprites, fonts and number texts as members and push them
 * as one contiguous range. Hire costs depend on a cost mode shared through the realm accessors.
 */
#include "game/realm/commands/command_officer_lists.h"

#include "engine/core/format_text.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/realm/realm_residence_rules.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kDisabledColour = 5;

}  // namespace

// ------------------------------------------------------------------- names

const char* GetCommandOfficerName(int32_t officer) {
  // Both this exit and the last line give an empty text instead of null, so callers can use the
  // result without a check of their own.
  if (!IsOfficer(officer)) return "";
  // Created officers are named by their created record.
  const char* name = officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer
                         ? GetEditOfficerName(officer)
                         : GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
  return name != nullptr ? name : "";
}

// ------------------------------------------------------------------- lines

namespace {

constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourBandNumber = 11;
constexpr int32_t kLineLayer = 0;
constexpr float kNameGlyph = 24.0f;
constexpr float kColumnGlyph = 22.0f;
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kLevelMark = 5;
constexpr int32_t kBandIcons[] = {5, 5, 6, 7, 7};
constexpr int32_t kBandNumbers[] = {2, 1, 0, 1, 2};
constexpr int32_t kBands = 5;

// Disabled wins over the cursor: a disabled line under the cursor keeps colour 5.
int32_t LineColour(const CUiLineBase& line) {
  return line.disabled ? kDisabledColour : line.cursor ? kColourCursor : kColourLine;
}

// Entry 6 + the position for positions 0..9; hidden for any other.
void LayPositionIcon(CPrimSprt* icon, const CUiLineBase& line, int32_t officer) {
  const int32_t position = GetOfficerPosition(officer);
  if (position >= 0 && position < kPositions) {
    SetSheetSprite(icon, WINDOW_SHEET_MARK, kPositionIconFirst + position, Point2D{line.x + 37.0f, line.y + 6.0f},
                   1.0f);
  } else {
    // The icon is pushed with the rest of the line's range whatever the position, so it has to be
    // hidden explicitly.
    icon->SetHidden(true);
  }
}

// The hire cost by the cost mode the step set: row 193 in mode 1, else 192.
int32_t CostByMode(int32_t officer) { return GetOfficerHireCost(officer, GetOfficerCostMode() == 1); }

}  // namespace

void CUiLineDominyBushouSendDiplo::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  // Reset before the early return, so a line without a valid officer does not keep the number of
  // the one drawn before.
  bandNumber = 0;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (!IsOfficer(officer) || record == nullptr) return;
  const int32_t colour = LineColour(*this);
  LayPositionIcon(&prims.positionIcon, *this, officer);
  const char* name = GetOfficerName(record);
  LayFontText(&prims.name, x + 120.0f, y + 14.0f, kNameGlyph, marked ? kDisabledColour : colour, TEXT_ALIGN_LEFT,
              name != nullptr ? name : "");
  SetSheetSprite(&prims.levelMark, WINDOW_SHEET_MARK, kLevelMark, Point2D{x + 281.0f, y + 15.0f}, 1.0f);
  // The stored level counts from 0, so a stored 4 is shown as 5.
  FormatText(levelText, sizeof(levelText), "%d", static_cast<int32_t>(record->live.level) + 1);
  LayFontText(&prims.level, x + 354.0f, y + 15.0f, kColumnGlyph, colour, TEXT_ALIGN_RIGHT, levelText);

  const int32_t band = GetOfficerValueBand(officer);
  // A band outside 0..4 falls back to the middle one, 5 / 2 = 2, which has icon 6 and no number.
  // Band 0 gives icon 5 with number 2, and band 4 gives icon 7 with number 2.
  const int32_t shownBand = band >= 0 && band < kBands ? band : kBands / 2;
  SetSheetSprite(&prims.bandIcon, WINDOW_SHEET_COMMON, kBandIcons[shownBand], Point2D{x + 370.0f, y + 12.0f}, 1.0f);
  bandNumber = kBandNumbers[shownBand];
  if (bandNumber != 0) {
    FormatText(bandText, sizeof(bandText), "%w", bandNumber);
    LayFontText(&prims.bandNumber, x + 397.0f, y + 15.0f, kColumnGlyph, kColourBandNumber, TEXT_ALIGN_LEFT,
                bandText);
  } else {
    prims.bandNumber.SetHidden(true);
  }
  // The range runs from the first member to one past the struct, so name must stay the first field
  // of SendDiploLinePrims; anything placed before it would not be drawn.
  PushDrawEntry(&prims.name, &prims + 1, kLineLayer);
}

void CUiLineDominyBushouFriendshipAndCost::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  // Cleared first so that an invalid id leaves blanks, not the previous officer's values.
  name = "";
  standing = "";
  cost = 0;
  if (!IsOfficer(officer)) return;
  name = GetOfficerLineName(officer);
  const OfficerRecord* record = GetRealmOfficer(officer);
  // The standing stays empty when the officer has no record or is the player's own.
  if (record != nullptr && officer != GetPlayerOfficerIndex()) standing = GetOfficerStandingText(record->live.rank);
  cost = CostByMode(officer);
}

void CUiLineDominyBushouFriendshipAndCost::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  const int32_t colour = LineColour(*this);
  LayPositionIcon(&prims.positionIcon, *this, officer);
  LayFontText(&prims.name, x + 120.0f, y + 14.0f, kNameGlyph, marked ? kDisabledColour : colour, TEXT_ALIGN_LEFT,
              name);
  LayFontText(&prims.standing, x + 297.0f, y + 14.0f, kNameGlyph, colour, TEXT_ALIGN_LEFT, standing);
  FormatText(costText, sizeof(costText), "%d", cost);
  LayFontText(&prims.cost, x + 453.0f, y + 14.0f, kNameGlyph, colour, TEXT_ALIGN_RIGHT, costText);
  // Here the icon is the first field, so the range starts there, unlike the send line's, which
  // starts at the name.
  PushDrawEntry(&prims.positionIcon, &prims + 1, kLineLayer);
}

// ------------------------------------------------------------ list windows

int32_t CDominyCommandSelBushouCostWindow::GetLineCost() const {
  // Prices through the same helper as the line's Update, so the figure agrees with the drawn one
  // as long as the cost mode has not changed since that Update.
  return CostByMode(GetCurrentItem());
}
