/*
 * Decides which gallery events are unlocked, keeps who plays which position of each event, and
 * filters the officers offered for a position. Catalogue records fill a set of casting tables
 * once. After that the tables are read and changed through range-checked accessors, and only
 * clearing the built flag lets the ensure step fill them again. The list filters take just an item
 * and a parameter, so the event and row they depend on sit in two shared variables, which a screen
 * must set before it rebuilds a list. Progress data decides unlocking, and locked events get a
 * substitute still and title.
 */
#include "game/modes/gallery/screens/gallery_event_cast.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"

namespace {

// Until a screen builds them the tables cast nobody: zeroed entries would
// read as officer 0 in every position.
GalleryCastTables EmptyCastTables() {
  // Building from a null catalogue writes -1 into every entry and leaves the built flag false, so
  // the first ensure call still fills the tables.
  GalleryCastTables tables{};
  BuildGalleryCastTables(&tables, nullptr);
  return tables;
}

GalleryCastTables g_eventTables = EmptyCastTables();
GalleryCastTables g_endingTables = EmptyCastTables();
// Shared input of the position and officer filters. The setters store any value unchecked; the
// table getters answer -1 for an event or row out of range.
int32_t g_currentEvent = 0;
int32_t g_currentRow = 0;

constexpr int32_t kTitleCategoryMain = 0;
constexpr int32_t kTitleCategoryLate = 1;
constexpr int32_t kLastMainTitle = 15;
constexpr int32_t kExtraMainTitle = 18;
constexpr int32_t kFirstLateTitle = 19;
constexpr int32_t kLastLateTitle = 26;

// Officer ranges of the tabs.
constexpr int32_t kForceOfficerLast = 82;
constexpr int32_t kOtherOfficerFirst = 100;
constexpr int32_t kOtherOfficerLast = 837;
constexpr int32_t kCreatedFirst = 850;
constexpr int32_t kCreatedLast = 1699;
constexpr int32_t kCreatedPerTab = 50;
// Blocks 0..16 of created officers fill tabs 7..23, the last tabs below the tab count.
constexpr int32_t kLastCreatedBlock = 16;
constexpr int32_t kTabAll = 0;
constexpr int32_t kTabForceFirst = 1;
constexpr int32_t kTabForceLast = 5;
constexpr int32_t kTabOthers = 6;
constexpr int32_t kTabCreatedFirst = 7;
// Stock officers that tab 6 leaves out (tab 0 lists them).
constexpr int32_t kOthersLeftOut[] = {110, 364, 369, 561, 688};
// Tab labels: system text rows.
constexpr int32_t kTabAllRow = 70;
// Added to the tab number: tab 1 reads system text row 2 and tab 5 row 6.
constexpr int32_t kTabForceRowBase = 1;
constexpr int32_t kTabOthersRow = 812;

bool IsEvent(int32_t event) { return event >= 0 && event < kGalleryEventIds; }
bool IsRow(int32_t row) { return row >= 0 && row < kGalleryCastRows; }

bool IsCreated(int32_t officer) { return officer >= kCreatedFirst && officer <= kCreatedLast; }

bool IsCreatedInUse(int32_t officer) {
  if (!IsCreated(officer)) return false;
  const EditOfficerData* data = GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()),
                                                    officer - kEditOfficerEntryPerson);
  return IsEditOfficerInUse(data);
}

// The force group tab (1..5) of a stock officer 0..82; 0 for any other.
int32_t ForceTab(int32_t officer) {
  // Tab 0 means everyone, so returning 0 here can't match a force tab 1..5. The range test also
  // keeps created and other officers away from the soldier type lookup.
  if (officer < 0 || officer > kForceOfficerLast) return 0;
  return GetSoldierType(GetOfficerRecord(static_cast<const OfficerTable*>(GetOfficerTable()), officer)) + 1;
}

bool IsOtherStockOfficer(int32_t officer) {
  if (officer < kOtherOfficerFirst || officer > kOtherOfficerLast) return false;
  return std::find(std::begin(kOthersLeftOut), std::end(kOthersLeftOut), officer) == std::end(kOthersLeftOut);
}

// The closing values of the catalogue serve as the list of officers allowed in a restricted row.
// Without a catalogue nobody qualifies.
bool IsCatalogueOfficer(const GalleryEventTable* catalogue, int32_t officer) {
  if (catalogue == nullptr) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(kGalleryClosingCount); ++i) {
    if (GetGalleryClosingValue(catalogue, i) == officer) return true;
  }
  return false;
}

bool IsRestrictedRow(GalleryEventTable* catalogue, int32_t event, int32_t row) {
  return IsGalleryGroupDSet(GetGalleryEventRecord(catalogue, event), row);
}

}  // namespace

// ----------------------------------------------------------------- events ---

bool IsGalleryEventUnlocked(int32_t event) {
  if (!IsEvent(event)) return false;
  return TestProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_GALLERY_EVENT, event);
}

int32_t GetGalleryEventStill(int32_t event) {
  return IsGalleryEventUnlocked(event) ? kGalleryEventStillBase + event : kGalleryEventLockedStill;
}

// Unlocked event 3 reads main text row 20,378. Ids outside 0..39 count as locked and get the
// locked line too.
const char* GetGalleryEventTitle(int32_t event) {
  return IsGalleryEventUnlocked(event) ? GetMainText(kGalleryEventTitleRow + event)
                                       : GetSystemText(kGalleryEventLockedRow);
}

const char* GetGalleryCastName(int32_t officer) {
  // Created ids must be tested first: 850..1,699 also lies inside the stock officer range, so the
  // lookup below would return the stock record's name instead.
  if (IsCreated(officer)) return GetEditOfficerName(officer);
  if (officer < 0 || officer >= kOfficerCount) return "";
  return GetOfficerName(GetOfficerRecord(static_cast<const OfficerTable*>(GetOfficerTable()), officer));
}

// --------------------------------------------------------- casting tables ---

GalleryCastTables* GetGalleryEventCastTables() { return &g_eventTables; }
GalleryCastTables* GetGalleryEndingCastTables() { return &g_endingTables; }

// Overwrites every entry, casts made by the player included. Code that only needs the tables ready
// goes through the ensure function, which leaves built tables alone.
void BuildGalleryCastTables(GalleryCastTables* tables, const GalleryEventTable* catalogue) {
  if (tables == nullptr) return;
  for (int32_t e = 0; e < kGalleryEventIds; ++e) {
    // Events 27..39 have ids but no catalogue record; the null record turns their entries into -1
    // and keeps the index inside the catalogue.
    const GalleryEventRecord* record =
        catalogue != nullptr && e < kGalleryCatalogueEvents ? &catalogue->records[e] : nullptr;
    for (int32_t r = 0; r < kGalleryCastRows; ++r) {
      tables->rowPositions[e][r] = record != nullptr ? GetGalleryGroupA(record, r) : -1;
      tables->roles[e][r] = record != nullptr ? GetGalleryGroupBId(record, r) : -1;
      tables->casts[e][r] = record != nullptr ? GetGalleryGroupC(record, r) : -1;
    }
  }
  tables->built = catalogue != nullptr;
}

void EnsureGalleryCastTables(GalleryCastTables* tables) {
  if (tables != nullptr && !tables->built) BuildGalleryCastTables(tables, GetGalleryEventTable());
}

// Only the flags are reset. The old roles and casts stay readable until the next ensure call
// replaces them.
void ClearGalleryCastTablesBuilt() {
  g_eventTables.built = false;
  g_endingTables.built = false;
}

int32_t GetGalleryCastRowPosition(const GalleryCastTables* tables, int32_t event, int32_t row) {
  return tables != nullptr && IsEvent(event) && IsRow(row) ? tables->rowPositions[event][row] : -1;
}

int32_t GetGalleryCastRole(const GalleryCastTables* tables, int32_t event, int32_t row) {
  return tables != nullptr && IsEvent(event) && IsRow(row) ? tables->roles[event][row] : -1;
}

// Indexed by position, not by list row. A row is translated first: if row 2 of an event shows
// position 5, its officer is entry 5. A row without a position yields -1, which fails the range
// test here and gives nobody.
int32_t GetGalleryCastOfficer(const GalleryCastTables* tables, int32_t event, int32_t position) {
  return tables != nullptr && IsEvent(event) && IsRow(position) ? tables->casts[event][position] : -1;
}

// The officer id is stored unchecked; the caller picks it from the filtered list.
bool SetGalleryCastOfficer(GalleryCastTables* tables, int32_t event, int32_t position, int32_t officer) {
  if (tables == nullptr || !IsEvent(event) || !IsRow(position)) return false;
  tables->casts[event][position] = officer;
  return true;
}

// ------------------------------------------------------ the current event ---

int32_t GetGalleryCurrentEvent() { return g_currentEvent; }
void SetGalleryCurrentEvent(int32_t event) { g_currentEvent = event; }
int32_t GetGalleryCurrentPositionRow() { return g_currentRow; }
void SetGalleryCurrentPositionRow(int32_t row) { g_currentRow = row; }

// ---------------------------------------------------- officer candidates ---

namespace UiFilteringFunc {
namespace EventTitle {

// Events 16 and 17, the fixed ends of an ending, match neither parameter, nor do 27..39.
bool IsMatchCategory(int32_t event, int32_t parameter) {
  if (parameter == kTitleCategoryMain) {
    return (event >= 0 && event <= kLastMainTitle) || event == kExtraMainTitle;
  }
  if (parameter == kTitleCategoryLate) return event >= kFirstLateTitle && event <= kLastLateTitle;
  return false;
}

}  // namespace EventTitle

namespace EventPosition {

bool IsOwn(int32_t row, int32_t) {
  return GetGalleryCastRole(&g_eventTables, g_currentEvent, row) >= kGalleryRoleTextFirst;
}

}  // namespace EventPosition

namespace EventBushou {

bool IsMatchCategory(int32_t officer, int32_t tab) {
  GalleryEventTable* catalogue = GetGalleryEventTable();
  // A restricted row is handled first and completely: tab 0 shows the catalogue's officers, tabs
  // 1..5 those of one force group, and tabs 6 and up stay empty.
  if (IsRestrictedRow(catalogue, g_currentEvent, g_currentRow)) {
    if (!IsCatalogueOfficer(catalogue, officer)) return false;
    if (tab == kTabAll) return true;
    return tab >= kTabForceFirst && tab <= kTabForceLast && ForceTab(officer) == tab;
  }
  if (tab == kTabAll) {
    return (officer >= 0 && officer <= kForceOfficerLast) ||
           (officer >= kOtherOfficerFirst && officer <= kOtherOfficerLast) || IsCreatedInUse(officer);
  }
  if (tab >= kTabForceFirst && tab <= kTabForceLast) return ForceTab(officer) == tab;
  if (tab == kTabOthers) return IsOtherStockOfficer(officer);
  if (tab >= kTabCreatedFirst && tab < kGalleryOfficerTabs) {
    if (!IsCreatedInUse(officer)) return false;
    // Officer 1,234 is 384 past the first created id, so block 7 and tab 14; the last one, 1,699,
    // lands in block 16 and tab 23.
    return std::min((officer - kCreatedFirst) / kCreatedPerTab, kLastCreatedBlock) + kTabCreatedFirst == tab;
  }
  return false;
}

}  // namespace EventBushou
}  // namespace UiFilteringFunc

const char* GetGalleryOfficerTabTitle(int32_t tab) {
  if (tab == kTabAll) return GetSystemText(kTabAllRow);
  if (tab >= kTabForceFirst && tab <= kTabForceLast) return GetSystemText(kTabForceRowBase + tab);
  if (tab == kTabOthers) return GetSystemText(kTabOthersRow);
  // Tabs 7..23 take progress texts 0..16 from the live copy. Without progress data the label is
  // empty rather than null, since null stands for a tab out of range.
  if (tab >= kTabCreatedFirst && tab < kGalleryOfficerTabs) {
    GameProgressData* progress = GetGameProgressData();
    if (progress == nullptr) return "";
    return GetProgressText(SelectProgressCopy(progress, false), tab - kTabCreatedFirst);
  }
  return nullptr;
}
