#pragma once
// The scenario roster: adding the player's created officers to the
// scenario's created-officer slots and removing them again, and choosing
// which officers the player may take as his own character. Slot e of the
// edit officer table is realm officer 850 + e; an addition or a removal
// writes both at once, while the selectable flags are snapshotted when
// their list opens so that a cancel can put them back.
//
// Sections: the created-officer slots, the selectable officers.
//
// A created officer outside 0..849 or not stored in use, a slot outside
// 0..849 or not in use, or an officer outside 0..2102, is refused with a
// result and changes nothing.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

inline constexpr int32_t kScenarioCreatedSlots = 850;
inline constexpr int32_t kScenarioSelectableOfficers = 2103;

// System texts of the roster's question and refusals.
inline constexpr int32_t kTextReplaceCreatedOfficer = 1298;
inline constexpr int32_t kTextNoFreeScenarioSlot = 1299;
inline constexpr int32_t kTextTooFewOfficersInPlay = 1367;
inline constexpr int32_t kTextCreatedOfficerPlaced = 1368;
// The parameter row of the fewest officers a scenario keeps in play.
inline constexpr int32_t kMinimumOfficersParam = 53;

// ------------------------------------------------- the created-officer slots
// The first slot 0..849 not in use; -1 when all are (system text 1299).
int32_t FindFreeScenarioSlot();
// The last slot 0..849 in use that already holds stored created officer
// `created` (the same bit fields and name, IsSameEditOfficer); -1 when
// none does or the created officer is not stored in use. Slots not in use
// are passed over: their reset record could equal an unnamed officer.
int32_t FindCreatedOfficerSlot(int32_t created);

// What deciding on created officer `created` in the add list leads to.
struct CreatedOfficerAddition {
  // The slot it would go to, -1 none.
  int32_t slot = -1;
  // The slot already holds it: the replacement is asked (system text
  // 1298) before ConfirmReplaceCreatedOfficer.
  bool replaces = false;
  // The refusal shown instead (1299 no free slot), 0 none; -1 for a
  // created officer that cannot be added at all.
  int32_t text = 0;
};
// An officer already in a slot is found first; otherwise a new one is
// written at once into the first free slot (AddCreatedOfficer).
CreatedOfficerAddition DecideCreatedOfficer(int32_t created);
// Stored created officer `created` written into the first free slot, its
// master-row link cleared, officer 850 + slot in play with its values
// (CopyCreatedOfficerValues). The slot, or -1 with nothing written when
// there is no free slot or nothing to add.
int32_t AddCreatedOfficer(int32_t created);
// The confirmed replacement: stored created officer `created` written
// into slot `slot` again, the slot keeping its master-row link, and the
// values copied. False, with nothing written, for a slot that does not
// hold that officer or a created officer that cannot be added.
bool ConfirmReplaceCreatedOfficer(int32_t created, int32_t slot);
// Stat 3, stat 1 and stat 2 of stored created officer `created`'s look
// and its officer block's second word into the four values of realm
// officer 850 + slot, each when it is within the value's range (0..1000,
// 1..1000, 1..1000, 0..1000); without the stored record the first three
// become 0, 1 and 1. Nothing for a slot outside 0..849.
void CopyCreatedOfficerValues(int32_t created, int32_t slot);
// Whether slot `slot` may leave the scenario: 0; system text 1368 while
// its officer stands in a land; 1367 while no more officers are in play
// than the minimum (parameter row 53, whole officers); -1 for a slot
// outside 0..849 or not in use.
int32_t CheckRemoveCreatedOfficer(int32_t slot);
// The confirmed removal: when CheckRemoveCreatedOfficer allows it, the
// slot's record takes its defaults and officer 850 + slot state 0. False,
// with nothing changed, otherwise.
bool ConfirmRemoveCreatedOfficer(int32_t slot);

// --------------------------------------------------- the selectable officers
// Bit 0 of the officer's state-flag byte; false outside 0..2102.
bool IsOfficerSelectable(int32_t officer);
// Flips the flag; false outside 0..2102.
bool ToggleSelectableOfficer(int32_t officer);
int32_t CountSelectableOfficers();

struct SelectableSnapshot {
  uint8_t flags[kScenarioSelectableOfficers] = {};
  bool taken = false;
};
// Every officer's flag, taken when the list opens.
void TakeSelectableSnapshot(SelectableSnapshot* snapshot);
void ClearSelectableSnapshot(SelectableSnapshot* snapshot);
// The cancel: every flag back as taken, then the snapshot cleared. False,
// with no flag touched, when no snapshot was taken.
bool RestoreSelectableSnapshot(SelectableSnapshot* snapshot);
