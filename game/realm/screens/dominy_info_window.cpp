/*
 * Fills the strip by queueing plates, sprites and texts into the shared 2D draw list, at fixed
 * offsets from one origin. DrawContents drives it: the date comes first, then the officer index
 * and position it looks up are handed to the blocks that need them. Each block reads its own
 * records, asks for room for its full number of entries and only then queues, so a nearly full
 * list drops whole blocks. The primitives are members of the window and are set again on each
 * draw.
 */
#include "game/realm/screens/dominy_info_window.h"

// Sections: shared helpers, the pure decisions, the window, the blocks.

#include "engine/core/format_text.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

// ----------------------------------------------------------------- shared helpers

constexpr int32_t kLayer = 0;
// The realm's icon sheets: the first holds the funds, land, officer and
// virtue marks, the second the level mark and the ten position icons.
constexpr int32_t kFirstIconSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kSecondIconSheet = WINDOW_SHEET_MARK;
constexpr int32_t kPlateRecord = 149;
// One icon per purse column, from left to right; the same index picks the amount in
// DrawInfoPurseBlock.
constexpr int32_t kFundsIcons[3] = {12, 11, 10};
constexpr int32_t kLandIcon = 9;
constexpr int32_t kOfficerIcon = 19;
constexpr int32_t kLevelIcon = 5;
// The position is added to this entry: position 0 takes entry 6, position 9 takes entry 15.
constexpr int32_t kFirstPositionIcon = 6;
constexpr int32_t kPositions = 10;
// Vagabond leader and member, without influence: no council to count to.
constexpr int32_t kFirstPositionWithoutCouncil = 7;

constexpr int32_t kTextYear = 332;
constexpr int32_t kTextMonth = 785;
constexpr int32_t kTextInfluenceSuffix = 460;
constexpr int32_t kTextCountdown = 721;
constexpr int32_t kTextCountdownUnit = 722;

constexpr int32_t kInfluences = 40;

// Callers pass the most entries their block can queue, even when an optional one is then left out.
// Filling the list exactly to its capacity is allowed.
bool HasRoom(int32_t entries) { return Get2DDrawListCount() + entries <= kDrawListCapacity; }

void Put(CPrimFont* font, float x, float y, float glyph, int32_t style, TEXT_ALIGN_ID align, const char* text,
         float fit = 0.0f) {
  QueueFontText(font, x, y, glyph, style, align, text, fit);
}

void PutNumber(CPrimFont* font, float x, float y, float glyph, int32_t style, TEXT_ALIGN_ID align,
               const char* format, int32_t value) {
  // The longest 32-bit decimal, -2147483648, takes 11 characters, so it fits here with its
  // terminator.
  char text[32];
  FormatText(text, sizeof text, format, value);
  Put(font, x, y, glyph, style, align, text);
}

void PutSprite(CPrimSprt* sprite, int32_t sheet, int32_t entry, float x, float y) {
  SetSheetSprite(sprite, sheet, entry, Point2D{x, y}, 1.0f);
  // The range is half-open: one past the sprite ends a range of a single primitive.
  PushDrawEntry(sprite, sprite + 1, kLayer);
}

// A plate of the common sheet's record 149 over (x, y, width, height).
void PutPlate(CPrimStretch9* plate, float x, float y, float width, float height) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, kPlateRecord);
  SetStretchFromSheet(entry.record, plate, entry.context, Point2D{x, y}, Point2D{width, height});
  plate->textureWidth = entry.record.textureWidth;
  plate->textureHeight = entry.record.textureHeight;
  plate->SetHidden(false);
  PushDrawEntry(plate, plate + 1, kLayer);
}

}  // namespace

// --------------------------------------------------------- the pure decisions

InfoDate ComputeInfoDate(bool haveCalendar, int32_t startYear, int32_t monthCounter) {
  InfoDate date;
  if (!haveCalendar) return date;
  // The month index counts from 0, hence the + 1. With start year 200, counter 14 gives month (14
  // + 11) mod 12 + 1 = 2 of year 200 + 13 / 12 = 201.
  date.month = GetRealmMonthIndex(monthCounter) + 1;
  date.year = GetRealmYearOfMonth(startYear, monthCounter);
  return date;
}

VirtueBandMark GetVirtueBandMark(int32_t band) {
  switch (band) {
    case 0: return VirtueBandMark{5, 2};
    case 1: return VirtueBandMark{5, 1};
    case 3: return VirtueBandMark{7, 1};
    case 4: return VirtueBandMark{7, 2};
    // Band 2 and any value outside 0 to 4 end here; strength 0 makes the influence block queue no
    // digit.
    default: return VirtueBandMark{6, 0};
  }
}

// -------------------------------------------------------------------- the window

CDominyInfoWindow::CDominyInfoWindow() {
  width = kInfoWindowWidth;
  height = kInfoWindowHeight;
}

void CDominyInfoWindow::DrawContents() {
  PlaceDominyWindow(this, 0.0f, 0.0f);
  DrawInfoDateBlock();
  const int32_t officer = GetPlayerOfficerIndex();
  // The purse and countdown blocks do not look at the officer record themselves, so this return is
  // what keeps them off the screen when there is no player officer.
  if (GetRealmOfficer(officer) == nullptr) return;
  const int32_t position = GetOfficerPosition(officer);
  DrawInfoPlayerBlock(officer, position);
  DrawInfoPurseBlock();
  DrawInfoInfluenceBlock(officer);
  DrawInfoCountdownBlock(position);
}

// -------------------------------------------------------------------- the blocks

void CDominyInfoWindow::DrawInfoDateBlock() {
  // The blocks check for room independently: with four entries left the date and the strip's frame
  // are skipped, yet the countdown's three can still be queued.
  if (!HasRoom(5)) return;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const InfoDate shown = calendar != nullptr ? ComputeInfoDate(true, calendar->baseYear, calendar->monthCount)
                                             : ComputeInfoDate(false, 0, 0);
  const float ox = kInfoWindowX;
  const float oy = kInfoWindowY;
  SetupSheetSprite152(&date.frame, Point2D{ox, oy}, Point2D{kInfoWindowWidth, kInfoWindowHeight});
  PushDrawEntry(&date.frame, &date.frame + 1, kLayer);
  // Number and label share one x: the number is right-aligned to end there and the label starts
  // there, so they stay together however many digits the number has. Move both or neither.
  Put(&date.yearLabel, ox + 82.0f, oy + 10.0f, 24.0f, 4, TEXT_ALIGN_LEFT, GetSystemText(kTextYear));
  PutNumber(&date.year, ox + 82.0f, oy + 10.0f, 24.0f, 4, TEXT_ALIGN_RIGHT, "%d", shown.year);
  Put(&date.monthLabel, ox + 152.0f, oy + 10.0f, 24.0f, 4, TEXT_ALIGN_LEFT, GetSystemText(kTextMonth));
  PutNumber(&date.month, ox + 152.0f, oy + 10.0f, 24.0f, 4, TEXT_ALIGN_RIGHT, "%d", shown.month);
}

void CDominyInfoWindow::DrawInfoPlayerBlock(int32_t officer, int32_t position) {
  if (!HasRoom(6)) return;
  const OfficerRecord* record = GetRealmOfficer(officer);
  // DrawContents has already ruled this out, but the block is public and looks the record up
  // itself, so it checks before reading it.
  if (record == nullptr) return;
  const float ox = kInfoWindowX;
  const float oy = kInfoWindowY;
  PutPlate(&player.plate, ox + 6.0f, oy + 42.0f, 450.0f, 36.0f);
  // A position outside 0 to 9 has no icon; only the icon is left out, the rest of the block is
  // still queued.
  if (position >= 0 && position < kPositions) {
    PutSprite(&player.position, kSecondIconSheet, kFirstPositionIcon + position, ox + 8.0f, oy + 40.0f);
  }
  PutSprite(&player.levelMark, kSecondIconSheet, kLevelIcon, ox + 257.0f, oy + 50.0f);
  Put(&player.name, ox + 92.0f, oy + 50.0f, 24.0f, 4, TEXT_ALIGN_LEFT, GetOfficerName(record), 144.0f);
  // The stored level counts from 0: a stored 0 is shown as 1.
  PutNumber(&player.level, ox + 293.0f, oy + 50.0f, 24.0f, 4, TEXT_ALIGN_LEFT, "%d", record->live.level + 1);
  Put(&player.land, ox + 407.0f, oy + 51.0f, 22.0f, 1, TEXT_ALIGN_LEFT, GetLandName(GetOfficerLand(officer)), 44.0f);
}

void CDominyInfoWindow::DrawInfoPurseBlock() {
  if (!HasRoom(9)) return;
  const CounterBlock* funds = GetPlayerPurse();
  // The order is counter0, counter2, counter1 and must match kFundsIcons, which pairs them with
  // icons 12, 11 and 10. Without a purse all three columns show 0.
  const int32_t words[3] = {funds != nullptr ? funds->counter0 : 0, funds != nullptr ? funds->counter2 : 0,
                            funds != nullptr ? funds->counter1 : 0};
  for (int32_t i = 0; i < 3; ++i) {
    // Columns start 120 apart and the plates are 118 wide, which leaves a gap of 2: they begin at
    // x 827, 947 and 1067.
    const float px = kInfoWindowX + 458.0f + 120.0f * static_cast<float>(i);
    const float py = kInfoWindowY + 42.0f;
    PutPlate(&purse.plates[i], px, py, 118.0f, 36.0f);
    PutSprite(&purse.pictograms[i], kFirstIconSheet, kFundsIcons[i], px + 4.0f, py + 4.0f);
    PutNumber(&purse.values[i], px + 112.0f, py + 8.0f, 20.0f, 4, TEXT_ALIGN_RIGHT, "%d", words[i]);
  }
}

void CDominyInfoWindow::DrawInfoInfluenceBlock(int32_t officer) {
  if (!HasRoom(8)) return;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return;
  // Without a person the officer reads as serving no influence.
  const int32_t i = GetOfficerInfluence(officer);
  const float ox = kInfoWindowX;
  const float oy = kInfoWindowY;
  PutPlate(&influence.plate, ox + 458.0f, oy + 6.0f, 358.0f, 36.0f);
  char name[256];
  const char* texts[2] = {FormatInfluenceName(i), GetSystemText(kTextInfluenceSuffix)};
  // Both texts are always passed, and the format decides how many are used: index 5 gives the name
  // followed by the suffix, index -1 the name alone.
  FormatTextWithTexts(name, sizeof name, i >= 0 && i < kInfluences ? "%s%s" : "%s", texts, 2);
  Put(&influence.name, ox + 465.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_LEFT, name);
  PutSprite(&influence.landMark, kFirstIconSheet, kLandIcon, ox + 678.0f, oy + 12.0f);
  PutNumber(&influence.lands, ox + 706.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_LEFT, "%d", CountInfluenceLands(i));
  PutSprite(&influence.officerMark, kFirstIconSheet, kOfficerIcon, ox + 750.0f, oy + 12.0f);
  PutNumber(&influence.officers, ox + 778.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_LEFT, "%d", CountInfluenceOfficers(i));
  // The score becomes a band and the band an icon with a digit: band 0 gives icon 5 and a 2. The
  // mark sits in the player's row, at y 47 on the plate that spans 42 to 78, so this block has to
  // follow DrawInfoPlayerBlock.
  const VirtueBandMark mark = GetVirtueBandMark(ClassifyByThresholds5(record->live.score));
  PutSprite(&influence.virtueMark, kFirstIconSheet, mark.icon, ox + 345.0f, oy + 47.0f);
  if (mark.strength != 0) {
    PutNumber(&influence.strength, ox + 373.0f, oy + 50.0f, 22.0f, 11, TEXT_ALIGN_LEFT, "%w", mark.strength);
  }
}

void CDominyInfoWindow::DrawInfoCountdownBlock(int32_t position) {
  if (position >= kFirstPositionWithoutCouncil && position < kPositions) return;
  if (!HasRoom(3)) return;
  const float ox = kInfoWindowX;
  const float oy = kInfoWindowY;
  Put(&countdown.label, ox + 237.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_LEFT, GetSystemText(kTextCountdown));
  Put(&countdown.unit, ox + 409.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_LEFT, GetSystemText(kTextCountdownUnit));
  // Ends at x 409, where the unit text starts. The number comes from the player record's resource
  // count and is not worked out from the calendar.
  PutNumber(&countdown.value, ox + 409.0f, oy + 13.0f, 22.0f, 1, TEXT_ALIGN_RIGHT, "%d",
            GetResourceCount(GetRealmPlayerRecord()));
}
