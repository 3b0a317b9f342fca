#pragma once
// The scenario roster: removing created officers from the scenario's
// created-officer slots and choosing which officers the player may take as
// his own character. Slot e of the edit officer table is realm officer
// 850 + e; a removal writes both at once, while the selectable flags are
// snapshotted when their list opens so that a cancel can put them back.
//
// Sections: the created-officer slots, the selectable officers.
//
// A slot outside 0..849 or not in use, or an officer outside 0..2102, is
// refused with a result and changes nothing.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

inline constexpr int32_t kScenarioCreatedSlots = 850;
inline constexpr int32_t kScenarioSelectableOfficers = 2103;

// System texts of the roster's refusals.
inline constexpr int32_t kTextNoFreeScenarioSlot = 1299;
inline constexpr int32_t kTextTooFewOfficersInPlay = 1367;
inline constexpr int32_t kTextCreatedOfficerPlaced = 1368;
// The parameter row of the fewest officers a scenario keeps in play.
inline constexpr int32_t kMinimumOfficersParam = 53;

// ------------------------------------------------- the created-officer slots
// The first slot 0..849 not in use; -1 when all are (system text 1299).
int32_t FindFreeScenarioSlot();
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
