#pragma once
// The rules behind the gallery's event and ending sub-screens: which
// events are unlocked and their stills, the casting tables built from the
// event catalogue (which officer plays which position of an event), the
// current event and position row the position and officer lists read, and
// the officer candidates of the officer list's 24 tabs.
//
// Two sets of casting tables exist, one per sub-screen, so a cast made on
// the ending screen does not change the single event's cast. Each is built
// once per visit of the gallery mode and lives until the mode ends (the
// mode clears the built flags), so casts survive the replays, which
// rebuild the gallery screen.
//
// Sections: events, casting tables, the current event, officer candidates.
//
// Threads: the thread that runs the modes and steps the gallery screen.

#include <cstdint>

struct GalleryEventTable;

// ----------------------------------------------------------------- events ---

// Event ids 0..39 name every event; the catalogue has records for 0..26.
inline constexpr int32_t kGalleryEventIds = 40;
inline constexpr int32_t kGalleryCatalogueEvents = 27;
inline constexpr int32_t kGalleryCastRows = 9;
// The fixed first and last events of an ending.
inline constexpr int32_t kGalleryEndingFirstEvent = 16;
inline constexpr int32_t kGalleryEndingLastEvent = 17;
// Stills: event e unlocked shows 27,915 + e, anything else the locked one.
inline constexpr int32_t kGalleryEventStillBase = 27915;
inline constexpr int32_t kGalleryEventLockedStill = 28066;
// Titles in the main text table; the locked line's system text.
inline constexpr int32_t kGalleryEventTitleRow = 20375;
inline constexpr int32_t kGalleryEventLockedRow = 1739;
// Role entries at or above this are system text rows of the role's name.
inline constexpr int32_t kGalleryRoleTextFirst = 1500;

// Whether event `event` (0..39) is unlocked in the live progress copy;
// false above 39, below 0 and without progress data.
bool IsGalleryEventUnlocked(int32_t event);
// The still picture of `event`.
int32_t GetGalleryEventStill(int32_t event);
// The title line of `event`: its title when unlocked, else the locked row.
const char* GetGalleryEventTitle(int32_t event);
// The realm officer's name for 0..2,102, the created officer's for
// 850..1,699; the empty text for any other id (-1 included).
const char* GetGalleryCastName(int32_t officer);

// --------------------------------------------------------- casting tables ---

struct GalleryCastTables {
  // The position list row r of event e shows position rowPositions[e][r]
  // (-1: none) with the role roles[e][r] (1,500 or more: a system text
  // row; below: no role, the row is not listed).
  int32_t rowPositions[kGalleryEventIds][kGalleryCastRows];
  int32_t roles[kGalleryEventIds][kGalleryCastRows];
  // The officer cast into position p of event e; -1 nobody.
  int32_t casts[kGalleryEventIds][kGalleryCastRows];
  bool built;
};

// The event sub-screen's tables and the ending sub-screen's.
GalleryCastTables* GetGalleryEventCastTables();
GalleryCastTables* GetGalleryEndingCastTables();
// Events 0..26 from their catalogue records (roles + 1,500, the default
// cast), events 27..39 all -1, then the built flag set. Without a
// catalogue every entry is -1 and the flag stays clear, so a later
// gallery screen that has the catalogue builds them. Nothing for null
// tables.
void BuildGalleryCastTables(GalleryCastTables* tables, const GalleryEventTable* catalogue);
// Builds them from the live catalogue when their flag is clear.
void EnsureGalleryCastTables(GalleryCastTables* tables);
// The mode's end: both sets are built afresh on its next visit.
void ClearGalleryCastTablesBuilt();

// Entry (event 0..39, row or position 0..8); -1 outside or for null tables.
int32_t GetGalleryCastRowPosition(const GalleryCastTables* tables, int32_t event, int32_t row);
int32_t GetGalleryCastRole(const GalleryCastTables* tables, int32_t event, int32_t row);
int32_t GetGalleryCastOfficer(const GalleryCastTables* tables, int32_t event, int32_t position);
// Casts `officer` into (event, position); false, nothing changed, outside.
bool SetGalleryCastOfficer(GalleryCastTables* tables, int32_t event, int32_t position, int32_t officer);

// ------------------------------------------------------ the current event ---

// The event whose positions and officers the lists show, and the position
// list's row being cast (shared by the event and ending sub-screens).
int32_t GetGalleryCurrentEvent();
void SetGalleryCurrentEvent(int32_t event);
int32_t GetGalleryCurrentPositionRow();
void SetGalleryCurrentPositionRow(int32_t row);

// ---------------------------------------------------- officer candidates ---

// The officer list's tabs: 0 everyone, 1..5 the force groups, 6 the other
// stock officers, 7..23 the created officers in blocks of 50.
inline constexpr int32_t kGalleryOfficerTabs = 24;
inline constexpr int32_t kGalleryOfficerItems = 1700;

namespace UiFilteringFunc {
namespace EventTitle {
// Parameter 0: events 0..15 and 18; parameter 1: 19..26; else nothing.
bool IsMatchCategory(int32_t event, int32_t parameter);
}  // namespace EventTitle
namespace EventPosition {
// A row with a role of the current event in the event casting tables.
bool IsOwn(int32_t row, int32_t parameter);
}  // namespace EventPosition
namespace EventBushou {
// Whether `officer` is a candidate of tab `tab` for the current event's
// current row (the catalogue's restriction of that row decides whether
// only the catalogue's fifteen officers may play it).
bool IsMatchCategory(int32_t officer, int32_t tab);
}  // namespace EventBushou
}  // namespace UiFilteringFunc

// The label of officer tab `tab` (0..23); null outside.
const char* GetGalleryOfficerTabTitle(int32_t tab);
