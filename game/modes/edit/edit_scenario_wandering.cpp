/*
 * Holds the state changes behind the group list, the placement window and the free-officer window.
 * For groups, a list is filled from the realm, OpenWanderingPlacement copies one group into ten
 * slots, the slots are edited in memory, and ApplyWanderingPlacement creates or rewrites the
 * group. Free officers have no such staging: adding or removing one writes its record immediately,
 * so BackupOfficerPlacement has to run before the first edit if RestoreOfficerPlacement is to undo
 * it. In both lists the position just behind the last entry stands for adding something new, and
 * lookups return -1 there.
 */
#include "game/modes/edit/edit_scenario_wandering.h"

#include <cstdio>

#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_list_predicates.h"

namespace {

constexpr int32_t kInfluenceLimit = 30;
constexpr int32_t kWanderingGroupLimit = 28;
constexpr int32_t kPositionFree = 9;
constexpr int8_t kByteNone = -1;  // the stored 255
// Equal to Byte(kByteNone), so a record that holds none and a missing record are backed up as the
// same number.
constexpr int16_t kBackupNone = 255;

bool IsLand(int32_t land) { return land >= 0 && land < kLandCount; }

// Brings any value into 0..size-1. The remainder in C++ keeps the sign of the dividend, so
// Wrap(-1, 5) first gets -1 and then 4. A size of zero or less gives 0 and avoids dividing by
// zero.
int32_t Wrap(int32_t value, int32_t size) {
  if (size <= 0) return 0;
  const int32_t rest = value % size;
  return rest < 0 ? rest + size : rest;
}

int32_t Byte(int8_t value) { return static_cast<uint8_t>(value); }

constexpr int32_t kCreatedOfficerFirst = 850;
constexpr int32_t kCreatedOfficerLast = 1699;
constexpr float kWanderRowGlyph = 22.0f;
constexpr float kWanderRowPitch = 34.0f;
constexpr int32_t kWanderRowColour = 0;
constexpr int32_t kWanderCursorColour = 5;
constexpr int32_t kWanderBlinkTicks = 60;

// Lit for the first 30 of every 60 ticks while focused; without focus the row stays lit steadily,
// so the selection remains visible.
bool IsRowCursorShown(bool focused, int32_t pulse) { return !focused || pulse % kWanderBlinkTicks < kWanderBlinkTicks / 2; }

}  // namespace

// The created range is tested first because its numbers are ordinary officer numbers too and would
// otherwise get the other name. Anything that is no officer, such as -1, gives an empty string
// rather than null.
const char* GetScenarioOfficerName(int32_t officer) {
  if (officer >= kCreatedOfficerFirst && officer <= kCreatedOfficerLast) return GetEditOfficerName(officer);
  return IsOfficer(officer) ? GetOfficerNameAlt(officer) : "";
}

// ------------------------------------------------------------ the group list

void FillWanderingGroups(CEditEditVagavondInfluenceWin* window, int32_t land) {
  if (window == nullptr) return;
  for (int32_t& group : window->groups) group = -1;
  window->land = IsLand(land) ? land : -1;
  window->count = 0;
  window->cursor = 0;
  if (window->land < 0) return;
  for (int32_t influence = 0; influence < kWanderingGroupEntries; ++influence) {
    // Influences without a valid ruler are passed over before the group test. The loop runs over
    // as many influences as the array has entries, so count cannot pass its end.
    if (IsOfficer(GetInfluenceRuler(influence)) &&
        UiFilteringFunc::ScenarioEdit::IsInCommunityVagavond(influence, land)) {
      window->groups[window->count++] = influence;
    }
  }
}

bool CEditEditVagavondInfluenceWin::OnPadBit20(bool fresh) {
  // Demanding a fresh press keeps a held key from dissolving one group after another as the list
  // refills.
  return fresh && GetWanderingGroupUnderCursor(this) >= 0;
}

bool CEditEditVagavondInfluenceWin::OnUp(bool fresh) {
  if (!fresh && cursor <= 0) return false;
  // This window moves its own cursor, so a listener must not move it again on 13 or 14. The
  // placement window only reports the key and leaves its column to the controller.
  MoveWanderingGroupCursor(this, -1);
  return true;
}

bool CEditEditVagavondInfluenceWin::OnDown(bool fresh) {
  if (!fresh && cursor >= GetWanderingGroupLastRow(this)) return false;
  MoveWanderingGroupCursor(this, 1);
  return true;
}

void CEditEditVagavondInfluenceWin::DrawContents() {
  QueueFontText(&header_, x + 16.0f, y + 12.0f, kWanderRowGlyph, kWanderRowColour, TEXT_ALIGN_LEFT,
                IsLand(land) ? GetLandName(land) : "", 0.0f);
  for (int32_t row = 0; row < kWanderingGroupRows; ++row) {
    const int32_t group = row < count ? groups[row] : -1;
    const int32_t colour = row == cursor && IsRowCursorShown(IsCurFrameFocusWindow(this), pulse) ? kWanderCursorColour
                                                                                                  : kWanderRowColour;
    QueueFontText(&rows_[row], x + 16.0f, y + 48.0f + kWanderRowPitch * row, kWanderRowGlyph, colour, TEXT_ALIGN_LEFT,
                  group >= 0 ? FormatInfluenceName(group) : "", 0.0f);
  }
}

int32_t GetWanderingGroupLastRow(const CEditEditVagavondInfluenceWin* window) {
  if (window == nullptr) return 0;
  // Two groups give last row 2, which is the new-group row. Five or more give 4, a row that holds
  // a group, so no new-group row can be reached.
  return window->count < kWanderingGroupRows - 1 ? window->count : kWanderingGroupRows - 1;
}

void MoveWanderingGroupCursor(CEditEditVagavondInfluenceWin* window, int32_t step) {
  if (window == nullptr) return;
  // The size is the last row plus one: with two groups, a step of -1 from row 0 is Wrap(-1, 3),
  // which lands on row 2.
  window->cursor = Wrap(window->cursor + step, GetWanderingGroupLastRow(window) + 1);
}

int32_t GetWanderingGroupUnderCursor(const CEditEditVagavondInfluenceWin* window) {
  // A cursor equal to count is the new-group row and falls out here as -1.
  if (window == nullptr || window->cursor < 0 || window->cursor >= window->count) return -1;
  return window->groups[window->cursor];
}

int32_t CheckNewWanderingGroup() {
  if (CountInfluences(GetInfluenceTable()) >= kInfluenceLimit) return kTextTooManyInfluences;
  if (CountWanderingGroups() >= kWanderingGroupLimit) return kTextTooManyWanderingGroups;
  return 0;
}

bool DissolveGroupUnderCursor(CEditEditVagavondInfluenceWin* window) {
  const int32_t group = GetWanderingGroupUnderCursor(window);
  if (group < 0 || !DissolveWanderingGroup(group)) return false;
  // The refill closes the gap left by the dissolved group and puts the cursor on row 0.
  FillWanderingGroups(window, window->land);
  return true;
}

int32_t OpenWanderingPlacement(const CEditEditVagavondInfluenceWin* list, CEditBushouVagavondPositionWin* placement) {
  if (list == nullptr || placement == nullptr || !IsLand(list->land)) return -1;
  const int32_t group = GetWanderingGroupUnderCursor(list);
  // The limits matter only when founding; an existing group can still be opened when they are
  // reached.
  if (group < 0) {
    const int32_t refusal = CheckNewWanderingGroup();
    if (refusal != 0) return refusal;
  }
  return FillWanderingPlacement(placement, group, list->land) ? 0 : -1;
}

// -------------------------------------------------------- the group placement

void ResetWanderingPlacement(CEditBushouVagavondPositionWin* window) {
  if (window == nullptr) return;
  for (WanderingGroupSlot& slot : window->slots) slot = WanderingGroupSlot{};
  window->group = -1;
  window->land = -1;
  window->column = 0;
}

bool FillWanderingPlacement(CEditBushouVagavondPositionWin* window, int32_t group, int32_t land) {
  if (window == nullptr) return false;
  // Reset comes before the checks, so a refused call leaves an empty window instead of the
  // previous group's officers.
  ResetWanderingPlacement(window);
  if (!IsLand(land) || (group != -1 && !IsRulerPosition7(group))) return false;
  window->group = group;
  window->land = land;
  if (group < 0) return true;
  int32_t count = 0;
  // The cut to ten follows officer number and happens before sorting, so an eleventh member is
  // left out whatever its position.
  for (int32_t officer = 0; officer <= kLastOfficer && count < kWanderingGroupSlots; ++officer) {
    if (!UiFilteringFunc::IsInInfluence(officer, group)) continue;
    // The count passed is the number already placed and sorted; it grows only after the insertion
    // has been given its old value.
    InsertByBushouPosition(window->slots, count++, WanderingGroupSlot{officer, GetOfficerPosition(officer)},
                           [](const WanderingGroupSlot& slot) { return slot.officer; });
  }
  return true;
}

bool CEditBushouVagavondPositionWin::OnPadBit20(bool fresh) {
  return fresh && slots[Wrap(column, kWanderingGroupSlots)].officer != -1;
}

bool CEditBushouVagavondPositionWin::OnPadBit3() {
  // The same completeness test as in ApplyWanderingPlacement: a leader in slot 0 and somebody
  // behind it. The two must stay in step, or the key would be offered for a placement that is then
  // refused.
  if (!IsLand(land) || slots[0].officer == -1) return false;
  for (int32_t s = 1; s < kWanderingGroupSlots; ++s) {
    if (slots[s].officer != -1) return true;
  }
  return false;
}

void CEditBushouVagavondPositionWin::DrawContents() {
  for (int32_t s = 0; s < kWanderingGroupSlots; ++s) {
    const int32_t colour = s == column && IsRowCursorShown(focused, pulse) ? kWanderCursorColour : kWanderRowColour;
    const float rowY = y + 48.0f + kWanderRowPitch * s;
    const int32_t officer = slots[s].officer;
    QueueFontText(&lines_[s][0], x + 16.0f, rowY, kWanderRowGlyph, colour, TEXT_ALIGN_LEFT,
                  officer == -1 ? "" : GetScenarioOfficerName(officer), 0.0f);
    QueueFontText(&lines_[s][1], x + 260.0f, rowY, kWanderRowGlyph, colour, TEXT_ALIGN_LEFT,
                  officer == -1 ? "" : GetPositionName(slots[s].position), 0.0f);
  }
}

void MoveWanderingPlacementColumn(CEditBushouVagavondPositionWin* window, int32_t step) {
  if (window == nullptr) return;
  window->column = Wrap(window->column + step, kWanderingGroupSlots);
}

bool HasWanderingPlacementOfficer(const CEditBushouVagavondPositionWin* window) {
  if (window == nullptr) return false;
  // Counts slot 0 as well, so a leader alone is enough here, though not enough to apply.
  for (const WanderingGroupSlot& slot : window->slots) {
    if (slot.officer != -1) return true;
  }
  return false;
}

bool PutWanderingSlotOfficer(CEditBushouVagavondPositionWin* window, int32_t officer) {
  if (window == nullptr || !IsOfficer(officer)) return false;
  const int32_t column = Wrap(window->column, kWanderingGroupSlots);
  for (int32_t s = 0; s < kWanderingGroupSlots; ++s) {
    // The slot's own column is skipped, so choosing the officer it already holds succeeds.
    if (s != column && window->slots[s].officer == officer) return false;
  }
  window->slots[column] = {officer, column == 0 ? kWanderingLeaderPosition : kWanderingMemberPosition};
  return true;
}

bool ClearWanderingSlot(CEditBushouVagavondPositionWin* window) {
  if (window == nullptr) return false;
  WanderingGroupSlot& slot = window->slots[Wrap(window->column, kWanderingGroupSlots)];
  if (slot.officer == -1) return false;
  // Later slots do not move up. Emptying slot 0 therefore leaves the group without a leader, and
  // applying is refused until that slot is filled.
  slot = WanderingGroupSlot{};
  return true;
}

bool ApplyWanderingPlacement(CEditBushouVagavondPositionWin* window) {
  if (window == nullptr || !IsLand(window->land) || window->slots[0].officer == -1) return false;
  bool member = false;
  for (int32_t s = 1; s < kWanderingGroupSlots; ++s) member = member || window->slots[s].officer != -1;
  if (!member) return false;
  if (window->group < 0) {
    const int32_t group = CreateWanderingGroup(window->land, window->slots);
    if (group < 0) return false;
    // With the number stored, another apply on the same window would rewrite this group instead of
    // founding a second one.
    window->group = group;
    return true;
  }
  return UpdateWanderingGroup(window->slots, window->group, window->land, kWanderingGroupSlots);
}

// -------------------------------------------------------- the free officers

bool CEditFreeOfficerSelWin::OnPadBit20(bool fresh) { return fresh && GetFreeOfficerUnderCursor(this) >= 0; }

bool CEditFreeOfficerSelWin::OnDown(bool fresh) {
  // The limit is that of the current page, since the last page may be shorter than ten.
  return fresh || column < GetFreeOfficerPageEntries(this, page) - 1;
}

void CEditFreeOfficerSelWin::DrawContents() {
  char pages[16];
  // Pages are counted from 0 inside and shown from 1: page 1 with 23 officers reads 002/003.
  std::snprintf(pages, sizeof pages, "%03d/%03d", page + 1, GetFreeOfficerPageCount(this));
  QueueFontText(&header_[0], x + 16.0f, y + 12.0f, kWanderRowGlyph, kWanderRowColour, TEXT_ALIGN_LEFT,
                IsLand(land) ? GetLandName(land) : "", 0.0f);
  QueueFontText(&header_[1], x + width - 16.0f, y + 12.0f, kWanderRowGlyph, kWanderRowColour, TEXT_ALIGN_RIGHT, pages, 0.0f);
  const int32_t entries = GetFreeOfficerPageEntries(this, page);
  for (int32_t row = 0; row < kFreeOfficerPageEntries; ++row) {
    const int32_t entry = page * kFreeOfficerPageEntries + row;
    // Both tests are needed: the add entry lies within the page's entries, but its index equals
    // count, so it has no officer to read.
    const int32_t officer = row < entries && entry < count ? officers[entry] : -1;
    const int32_t colour = row == column && IsRowCursorShown(focused, pulse) ? kWanderCursorColour : kWanderRowColour;
    QueueFontText(&rows_[row], x + 16.0f, y + 48.0f + kWanderRowPitch * row, kWanderRowGlyph, colour, TEXT_ALIGN_LEFT,
                  officer == -1 ? "" : GetScenarioOfficerName(officer), 0.0f);
  }
}

bool SetFreeOfficerLand(CEditFreeOfficerSelWin* window, int32_t land) {
  if (window == nullptr || !IsLand(land)) return false;
  // Choosing the same land again refreshes the entries without losing the cursor's place.
  if (land != window->land) {
    window->page = 0;
    window->column = 0;
  }
  // Stored before the fill, which takes its land from the window.
  window->land = land;
  FillFreeOfficers(window);
  return true;
}

void FillFreeOfficers(CEditFreeOfficerSelWin* window) {
  if (window == nullptr) return;
  for (int32_t& officer : window->officers) officer = -1;
  window->count = 0;
  if (!IsLand(window->land)) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // All four must hold: a person, standing in this land, the free position, and no influence.
    if (GetRealmPersonOfficer(officer) != nullptr && UiFilteringFunc::IsInLand(officer, window->land) &&
        GetOfficerPosition(officer) == kPositionFree && GetOfficerInfluence(officer) == -1) {
      window->officers[window->count++] = officer;
    }
  }
}

int32_t GetFreeOfficerPageCount(const CEditFreeOfficerSelWin* window) {
  // The extra page makes room for the add entry: 20 officers give 3 pages, the third holding
  // nothing but that entry.
  return window != nullptr ? window->count / kFreeOfficerPageEntries + 1 : 1;
}

int32_t GetFreeOfficerPageEntries(const CEditFreeOfficerSelWin* window, int32_t page) {
  const int32_t pages = GetFreeOfficerPageCount(window);
  if (window == nullptr || page < 0 || page >= pages) return 0;
  // With 23 officers the last page has 3 + 1 = 4 entries.
  return page < pages - 1 ? kFreeOfficerPageEntries : window->count % kFreeOfficerPageEntries + 1;
}

int32_t GetFreeOfficerEntry(const CEditFreeOfficerSelWin* window) {
  return window != nullptr ? window->page * kFreeOfficerPageEntries + window->column : 0;
}

int32_t GetFreeOfficerUnderCursor(const CEditFreeOfficerSelWin* window) {
  const int32_t entry = GetFreeOfficerEntry(window);
  // A null window yields entry 0 above, so the window is tested again before its array is read.
  return window != nullptr && entry >= 0 && entry < window->count ? window->officers[entry] : -1;
}

void MoveFreeOfficerColumn(CEditFreeOfficerSelWin* window, int32_t step) {
  if (window == nullptr) return;
  window->column = Wrap(window->column + step, GetFreeOfficerPageEntries(window, window->page));
}

void TurnFreeOfficerPage(CEditFreeOfficerSelWin* window, int32_t step) {
  if (window == nullptr) return;
  window->page = Wrap(window->page + step, GetFreeOfficerPageCount(window));
  // The new page may be shorter than the old one, so the old column might lie beyond its end.
  window->column = 0;
}

bool ReleaseScenarioOfficer(int32_t officer) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return false;
  // Written whatever the state was before; RestoreOfficerPlacement has to put some states back
  // afterwards.
  record->live.state = 1;
  record->live.officerClass = kByteNone;
  record->live.influence = kByteNone;
  // The byte that the backup stores and restores as the officer's land.
  record->live.extra = kByteNone;
  record->live.link = -1;
  return true;
}

bool AddFreeOfficer(CEditFreeOfficerSelWin* window, int32_t officer) {
  // Every refusal comes before the first write, so a false result leaves both the window and the
  // realm as they were.
  if (window == nullptr || !IsLand(window->land) || GetRealmOfficer(officer) == nullptr) return false;
  // A free officer serves nobody: taking a ruler or member out of an
  // influence is the influence editor's work.
  if (GetOfficerInfluence(officer) != -1) return false;
  for (int32_t e = 0; e < window->count; ++e) {
    if (window->officers[e] == officer) return false;
  }
  const int32_t entry = GetFreeOfficerEntry(window);
  // An entry equal to count is allowed, being the add entry; anything beyond it would leave a gap
  // in the array.
  if (entry < 0 || entry > window->count) return false;
  // Settled before count grows, since the comparison would no longer hold afterwards.
  const bool onAddEntry = entry == window->count;
  if (!onAddEntry) ReleaseScenarioOfficer(window->officers[entry]);
  // The officer takes the entry's place, so the list is out of officer order until the next fill.
  window->officers[entry] = officer;
  SetOfficerPosition(officer, kPositionFree);
  SetOfficerLand(officer, window->land);
  if (onAddEntry) {
    ++window->count;
    // Follows the add entry, onto a new page if need be: a tenth officer makes count 10, giving
    // page 1, column 0.
    window->page = window->count / kFreeOfficerPageEntries;
    window->column = window->count % kFreeOfficerPageEntries;
  }
  return true;
}

bool RemoveFreeOfficer(CEditFreeOfficerSelWin* window) {
  const int32_t officer = GetFreeOfficerUnderCursor(window);
  if (officer < 0) return false;
  ReleaseScenarioOfficer(officer);
  // The cursor stays where it is and then points at the officer that moved up, or at the add entry
  // if the last officer was removed.
  for (int32_t e = GetFreeOfficerEntry(window); e + 1 < window->count; ++e) window->officers[e] = window->officers[e + 1];
  window->officers[--window->count] = -1;
  return true;
}

// ------------------------------------------------------ the placement backup

void BackupOfficerPlacement(OfficerPlacementBackup* backup) {
  if (backup == nullptr) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = GetRealmOfficer(officer);
    int16_t* values = backup->values[officer];
    // Byte widens without a sign, so a stored none becomes 255 and not -1.
    values[0] = static_cast<int16_t>(record != nullptr ? Byte(record->live.officerClass) : kBackupNone);
    values[1] = static_cast<int16_t>(record != nullptr ? Byte(record->live.extra) : kBackupNone);
    // Here -1 means a person who serves nobody, while 255 means no person at all; restoring treats
    // the two differently.
    values[2] = static_cast<int16_t>(GetRealmPersonOfficer(officer) != nullptr ? GetOfficerInfluence(officer)
                                                                                : kBackupNone);
  }
}

void RestoreOfficerPlacement(const OfficerPlacementBackup* backup) {
  if (backup == nullptr) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    OfficerRecord* record = GetRealmOfficer(officer);
    if (record == nullptr) continue;
    const int32_t position = backup->values[officer][0];
    const int32_t land = backup->values[officer][1];
    const int32_t influence = backup->values[officer][2];
    // One value in range is enough. A free officer in land 12 has 9, 12 and -1 and counts as
    // placed; 255, 255 and -1 does not.
    const bool placed = (position >= 0 && position <= kPositionFree) || IsLand(land) ||
                        (influence >= 0 && influence < kWanderingGroupEntries);
    if (!placed) {
      // Released, but an officer out of the scenario (0), gone (2) or taken
      // out (255) keeps its state: a cancel must not bring it into play.
      const int8_t state = record->live.state;
      // Releasing sets state 1, which is why the state was copied out first.
      ReleaseScenarioOfficer(officer);
      if (state == 0 || state == 2 || state == kByteNone) record->live.state = state;
      continue;
    }
    // The cast turns 255 back into the stored -1, so an officer placed only by land or influence
    // gets its empty position back.
    record->live.officerClass = static_cast<int8_t>(position);
    if (GetRealmPersonOfficer(officer) == nullptr) continue;
    // An officer that stood in no land goes back to none, or a cancel would
    // leave the land it was added to.
    if (IsLand(land) || land == kBackupNone) record->live.extra = static_cast<int8_t>(land);
    // Accepting -1 takes an officer back out of an influence joined since the backup; 255 fails
    // the range and leaves the influence alone.
    if (influence >= -1 && influence < kWanderingGroupEntries) SetOfficerInfluence(officer, influence);
  }
}
