#pragma once
// The scenario area menu's wandering-group and free-officer editors: the
// state of their list and placement windows and the operations their
// events run on it. Every operation that places or releases an officer
// writes the realm work tables at once; the free-officer editor keeps a
// backup of every officer's placement so that a confirmed cancel can put
// it back.
//
// Sections: the group list, the group placement, the free officers, the
// placement backup.
//
// Bad input is refused with a result, never trusted: a land outside 0..23,
// an officer outside 0..2102, a slot or entry outside its window, an
// officer already placed in the window.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/realm/realm_list_predicates.h"
#include "game/realm/wandering_groups.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"

inline constexpr int32_t kScenarioOfficerCount = 2103;
inline constexpr int32_t kWanderingGroupEntries = 40;
inline constexpr int32_t kWanderingGroupRows = 5;
inline constexpr int32_t kFreeOfficerPageEntries = 10;

// System texts of the editors' refusals and question.
inline constexpr int32_t kTextTooManyInfluences = 1365;
inline constexpr int32_t kTextTooManyWanderingGroups = 1364;
inline constexpr int32_t kTextCancelPlacement = 1387;

// Puts `entry` into the first `count` entries, which are in position order
// (CUiSortFunc::BushouPosition of each entry's officer), behind every entry
// of the same position, so officer order survives among equals. `entries`
// has room for count + 1.
template <class Entry, class OfficerOf>
void InsertByBushouPosition(Entry* entries, int32_t count, const Entry& entry, OfficerOf officerOf) {
  int32_t at = count;
  while (at > 0 && CUiSortFunc::BushouPosition(officerOf(entries[at - 1]), officerOf(entry))) {
    entries[at] = entries[at - 1];
    --at;
  }
  entries[at] = entry;
}

// The name an officer is listed by: a created officer's slot (850..1699)
// by its own or its copied name, anyone else by his person's name.
const char* GetScenarioOfficerName(int32_t officer);

// ------------------------------------------------------------ the group list
// The window raises 1 decide (silently: its controller plays the sound
// once the placement opens), 2 cancel, 3 only on a row with a group, and
// 13/14 after moving its own cursor.
class CEditEditVagavondInfluenceWin : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override;
  // The cursor wraps round its ends only on a fresh press.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  void OnUpdate() override { ++pulse; }
  // The land's name and five rows: the groups by name, then the empty
  // new-group row.
  void DrawContents() override;

  int32_t groups[kWanderingGroupEntries];  // influence numbers, -1 filled
  int32_t land = -1;                       // 0..23 or -1
  int32_t pulse = 0;
  int32_t count = 0;
  int32_t cursor = 0;  // 0..min(count, 4); row `count` is the new-group row

 private:
  CPrimFont header_;
  CPrimFont rows_[kWanderingGroupRows];
};
// The wandering groups standing in `land`, in influence order; cursor 0.
// A land outside 0..23 gives an empty list.
void FillWanderingGroups(CEditEditVagavondInfluenceWin* window, int32_t land);
// The highest row the cursor reaches: the new-group row while fewer than
// five groups stand in the land.
int32_t GetWanderingGroupLastRow(const CEditEditVagavondInfluenceWin* window);
// Moves the cursor by `step` rows, wrapping over 0..GetWanderingGroupLastRow.
void MoveWanderingGroupCursor(CEditEditVagavondInfluenceWin* window, int32_t step);
// The group under the cursor; -1 on the new-group row.
int32_t GetWanderingGroupUnderCursor(const CEditEditVagavondInfluenceWin* window);
// Whether a new group may be founded: 0, or the system text that refuses
// it (30 influences, or 28 wandering groups among influences 0..29).
int32_t CheckNewWanderingGroup();
// Event 3: the group under the cursor is dissolved at once and the list
// refilled. False on the new-group row, which swallows the key.
bool DissolveGroupUnderCursor(CEditEditVagavondInfluenceWin* window);

class CEditBushouVagavondPositionWin;
// Event 1 on the list: the placement window filled for the group under the
// cursor, or for a new group on the new-group row when CheckNewWanderingGroup
// allows one. 0 when it opens, the refusing system text, or -1 for a list
// without a land.
int32_t OpenWanderingPlacement(const CEditEditVagavondInfluenceWin* list, CEditBushouVagavondPositionWin* placement);

// -------------------------------------------------------- the group placement
// The window raises 1 decide, 2 cancel, 3 only on a slot with an officer,
// 11 only while the placement is complete, and 13/14 for the column.
class CEditBushouVagavondPositionWin : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override;
  // The column wraps round its ends only on a fresh press.
  bool OnUp(bool fresh) override { return fresh || column > 0; }
  bool OnDown(bool fresh) override { return fresh || column < kWanderingGroupSlots - 1; }
  void OnUpdate() override { ++pulse; }
  // The ten slots, each with its officer's name and position name; the
  // slot under the column blinks while focused.
  void DrawContents() override;

  WanderingGroupSlot slots[kWanderingGroupSlots];
  int32_t group = -1;  // -1 = new
  int32_t land = -1;
  int32_t pulse = 0;
  int32_t column = 0;  // 0..9
  bool focused = false;

 private:
  CPrimFont lines_[kWanderingGroupSlots][2];
};
// Empty slots, group -1, land -1, column 0.
void ResetWanderingPlacement(CEditBushouVagavondPositionWin* window);
// For group `group` (or -1, a new group) in `land`: its officers, at most
// ten in officer order, sorted by position, each with its position code.
// False, with the window reset, for a group that is neither -1 nor a
// wandering group or a land outside 0..23.
bool FillWanderingPlacement(CEditBushouVagavondPositionWin* window, int32_t group, int32_t land);
// Moves the column by `step`, wrapping over the ten slots.
void MoveWanderingPlacementColumn(CEditBushouVagavondPositionWin* window, int32_t step);
// Whether any slot holds an officer.
bool HasWanderingPlacementOfficer(const CEditBushouVagavondPositionWin* window);
// The officer list's choice: `officer` into the slot under the column, code
// 7 in slot 0 and 8 elsewhere. Nothing is written to the realm until the
// placement is applied. False for an officer outside 0..2102 or already in
// another slot.
bool PutWanderingSlotOfficer(CEditBushouVagavondPositionWin* window, int32_t officer);
// Event 3: empties the slot under the column; false when it is empty.
bool ClearWanderingSlot(CEditBushouVagavondPositionWin* window);
// Event 11: with a land, a leader in slot 0 and at least one member, the
// group is created (a new group) or rewritten. False when nothing is
// applied: the placement is incomplete or the realm refuses it.
bool ApplyWanderingPlacement(CEditBushouVagavondPositionWin* window);

// -------------------------------------------------------- the free officers
// The window raises 1 decide, 2 cancel, 3 only on an entry with an
// officer, 5/6 the pages, 11 and 13/14 within the page.
class CEditFreeOfficerSelWin : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override;
  bool OnPrevCategory(bool) override { return true; }
  bool OnNextCategory(bool) override { return true; }
  bool OnPadBit3() override { return true; }
  // The column wraps round the page's ends only on a fresh press.
  bool OnUp(bool fresh) override { return fresh || column > 0; }
  bool OnDown(bool fresh) override;
  void OnUpdate() override { ++pulse; }
  // The land's name, the page of the pages and the page's entries by
  // name; the add entry is empty.
  void DrawContents() override;

  int32_t officers[kScenarioOfficerCount];  // -1 filled
  int32_t land = -1;
  int32_t pulse = 0;
  int32_t page = 0;
  int32_t count = 0;
  int32_t column = 0;  // within the page
  bool focused = false;

 private:
  CPrimFont header_[2];
  CPrimFont rows_[kFreeOfficerPageEntries];
};
// Takes land 0..23; a land other than the window's resets the page and
// the column. Refills the entries either way. False for another land.
bool SetFreeOfficerLand(CEditFreeOfficerSelWin* window, int32_t land);
// The officers with a person in the window's land without influence
// (position 9), in officer order.
void FillFreeOfficers(CEditFreeOfficerSelWin* window);
// count / 10 + 1 pages; every page but the last holds ten entries, the
// last count mod 10 + 1, its last entry the empty add entry.
int32_t GetFreeOfficerPageCount(const CEditFreeOfficerSelWin* window);
int32_t GetFreeOfficerPageEntries(const CEditFreeOfficerSelWin* window, int32_t page);
// The entry under the cursor and its officer (-1 on the add entry).
int32_t GetFreeOfficerEntry(const CEditFreeOfficerSelWin* window);
int32_t GetFreeOfficerUnderCursor(const CEditFreeOfficerSelWin* window);
// Events 13/14: the column moves within the page, wrapping.
void MoveFreeOfficerColumn(CEditFreeOfficerSelWin* window, int32_t step);
// Events 5/6: the previous or next page, wrapping, column 0.
void TurnFreeOfficerPage(CEditFreeOfficerSelWin* window, int32_t step);
// An officer out of every placement: state 1; position, influence and land
// 255; service word -1. False outside 0..2102.
bool ReleaseScenarioOfficer(int32_t officer);
// The officer list's choice on the entry under the cursor: the entry's
// officer, if any, is released; `officer` takes position 9 and, with a
// person, the window's land. On the add entry the cursor moves to the new
// add entry. False, with nothing changed, for an officer outside 0..2102,
// one that serves an influence or one already in the window.
bool AddFreeOfficer(CEditFreeOfficerSelWin* window, int32_t officer);
// Event 3: the officer under the cursor is released and the entries behind
// it move up. False on the add entry.
bool RemoveFreeOfficer(CEditFreeOfficerSelWin* window);

// ------------------------------------------------------ the placement backup
struct OfficerPlacementBackup {
  int16_t values[kScenarioOfficerCount][3];  // position, land, influence
};
// Every officer's position and land bytes, and its influence (-1..39) when
// it has a person, else 255.
void BackupOfficerPlacement(OfficerPlacementBackup* backup);
// Puts every officer back as backed up; officers whose three values are
// all out of range are released, those in state 0, 2 or 255 keeping it.
void RestoreOfficerPlacement(const OfficerPlacementBackup* backup);
