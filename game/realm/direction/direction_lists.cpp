/*
 * Fills and draws the lines and column heads of the two result lists. For each line, Update turns
 * the officer id in `item` into texts held by the line, and Draw places those texts and the
 * sprites relative to the line's position. Draw doesn't fetch names or numbers again, so Update
 * has to run after the item or its data changes. Both share the same id check and layout helpers,
 * which keeps the two lists alike.
 */
#include "game/realm/direction/direction_lists.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/command_tally.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLastOfficerId = kDirectionListOfficers - 1;
constexpr int32_t kColourLine = 0;
constexpr int32_t kColourOther = 4;
constexpr int32_t kColourDisabled = 5;
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kArrowEntry = 11;
constexpr int32_t kLineLayer = 0;
constexpr float kGlyph = 24.0f;
constexpr Point2D kPositionIconAt{37.0f, 6.0f};
constexpr Point2D kNameAt{120.0f, 14.0f};
constexpr Point2D kEarlierAt{280.0f, 14.0f};
constexpr Point2D kArrowAt{310.0f, 10.0f};
constexpr Point2D kCurrentAt{350.0f, 14.0f};
constexpr Point2D kMeritAt{300.0f, 14.0f};

bool IsListOfficer(int32_t officer) { return officer >= 0 && officer <= kLastOfficerId; }

const char* NameOf(int32_t officer) { return GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer)); }

// Disabled and marked win over the cursor: a marked line under the cursor still gets colour 5, not
// 0.
int32_t ColourOf(const CUiLineBase& line) {
  if (line.disabled || line.marked) return kColourDisabled;
  return line.cursor ? kColourLine : kColourOther;
}

Point2D At(const CUiLineBase& line, Point2D offset) { return Point2D{line.x + offset.x, line.y + offset.y}; }

void LayPositionIcon(CPrimSprt* icon, const CUiLineBase& line, int32_t officer) {
  const int32_t position = GetOfficerPosition(officer);
  // Positions 0 to 9 map to consecutive sheet entries, so position 3 shows entry 9. Anything else
  // hides the icon instead of reading an entry beyond the icons, such as the arrow at 11.
  if (position >= 0 && position < kPositions) {
    SetSheetSprite(icon, WINDOW_SHEET_MARK, kPositionIconFirst + position, At(line, kPositionIconAt), 1.0f);
  } else {
    icon->SetHidden(true);
  }
}

void LayText(CPrimFont* font, const CUiLineBase& line, Point2D offset, const char* text) {
  (void)LayOutWindowText(font, At(line, offset), kGlyph, ColourOf(line), TEXT_ALIGN_LEFT, text);
}

}  // namespace

// ------------------------------------------------------------------ the lines

void CUiLineDominyBushouChangeFriendship::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  // An id out of range leaves the texts of the previous item in place; Draw makes the same check,
  // so they are not shown.
  if (!IsListOfficer(officer)) return;
  nameText = NameOf(officer);
  // An officer without a record shows level 0.
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  (void)FormatText(earlierDigits, sizeof(earlierDigits), "%d", GetNotedOfficerLevel(officer));
  (void)FormatText(currentDigits, sizeof(currentDigits), "%d", record != nullptr ? record->live.rank : 0);
  // These point into the line's own buffers, so a copied line would still show the digits of its
  // source until its own Update.
  earlierLevelText = earlierDigits;
  currentLevelText = currentDigits;
}

void CUiLineDominyBushouChangeFriendship::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsListOfficer(officer)) return;
  LayPositionIcon(&positionIcon, *this, officer);
  SetSheetSprite(&arrow, WINDOW_SHEET_MARK, kArrowEntry, At(*this, kArrowAt), 1.0f);
  LayText(&earlierLevel, *this, kEarlierAt, earlierLevelText);
  LayText(&currentLevel, *this, kCurrentAt, currentLevelText);
  LayText(&name, *this, kNameAt, nameText);
  // The range ends one past `name`, so the members from positionIcon to name must stay adjacent
  // and in this order. A primitive added outside that run would not be drawn.
  PushDrawEntry(&positionIcon, &name + 1, kLineLayer);
}

void CUiLineDominyBushouGainMerit::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsListOfficer(officer)) return;
  nameText = NameOf(officer);
  meritGained = GetNotedOfficerMerit(officer);
  (void)FormatText(meritDigits, sizeof(meritDigits), "%d", meritGained);
}

void CUiLineDominyBushouGainMerit::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsListOfficer(officer)) return;
  LayPositionIcon(&positionIcon, *this, officer);
  LayText(&name, *this, kNameAt, nameText);
  LayText(&merit, *this, kMeritAt, meritDigits);
  // Same adjacency rule as above, here for positionIcon, name and merit.
  PushDrawEntry(&positionIcon, &merit + 1, kLineLayer);
}

// ---------------------------------------------------------------- the indexes

namespace {

// Both lists share the head's height and width and differ in x and text row. The count of 1 keeps
// the unused second entry out of the index, and `entry` must be the first of that index's store.
void SetSingleHead(CUiIndexBase* index, ListIndexEntry* entry, float x, int32_t textRow) {
  entry->x = x;
  entry->y = 6.0f;
  entry->text = GetSystemText(textRow);
  entry->width = 72.0f;
  index->entryCount = 1;
}

}  // namespace

void CUiIndexDominyBushouChangeFriendship::SetUp() { SetSingleHead(this, &entryStore[0], 280.0f, 795); }

void CUiIndexDominyBushouGainMerit::SetUp() { SetSingleHead(this, &entryStore[0], 308.0f, 717); }
