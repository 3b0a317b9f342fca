#pragma once
// The scenario editor's writes to the realm's lands: a land handed to an
// influence or to one of its land lords, and the whole map cleared. Each
// rule is checked before anything is written, so a refused change leaves
// the realm tables as they were. Beside them the realm's reset to the
// empty map that the start-up, the scenario select and the edit screens
// place a scenario on.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

// Land 0..23's holder becomes influence 0..39's ruler. Refused (false) for
// an influence without a ruler, a land or influence out of range, and a
// land whose holder stands in that very land (his seat cannot be taken).
bool AssignLandToInfluence(int32_t influence, int32_t land);
// Land 0..23's holder becomes officer 0..2102. Refused unless the officer
// stands in position 1 (ruler) or 4 (land lord) and the land's holder does
// not stand in that land.
bool AssignLandToOfficer(int32_t land, int32_t officer);
// Every officer whose state is neither 0, 2 nor 255 goes back to state 1
// without position, influence and land (255) and with service word -1;
// each of the 20 special officer slots that names an officer 0..2102
// becomes -1; every land is unheld and all 40 influences are
// re-initialised. Returns true.
bool ResetRealmAssignments();

// The realm's placements emptied before a scenario's start data goes in:
// the calendar with its progress record (InitRealmCalendarBlock), the
// influences (ResetForceTable), the 20 officer slots -1, every land
// zeroed with holder -1 and both state bytes none, the officers' master
// parts and live blocks (ResetOfficerTable) and the 40 force slot
// records. The player record and the edit officer table keep what they
// hold. Tables that do not exist are passed over.
void ClearRealmState();

// One land's officers installed from `count` (1..10) slots: `officers[i]`
// (0..2102, -1 an empty slot) with position code `codes[i]`. Slot 0 is the
// land's head: code 1 founds an influence on an unheld land (while one of
// influences 0..29 is free) or sets the ruler of the influence whose
// capital the land is; code 4 sets the land lord of a land of the holder's
// influence other than its capital (one of at most five). The other slots
// take codes 2 and 3 (at most once each) or 5. Every officer needs a
// person, appears once, serves no influence or the land's, and stands in no
// land or in this one.
//
// The officers of the land's influence standing in the land that are in no
// slot are released and leave the follower posts; lands the replaced head
// held go to the new head (the ruler's lands) or back to the ruler (a
// lord's); the influence's officers that followed the replaced head follow
// the new one. The slots' officers then serve the influence in this land:
// the head follows the ruler (none for the ruler himself), the others the
// head; codes 2 and 3 fill the influence's second and third words, a lord
// a member slot, and a slot officer who is no lord leaves the follower
// posts. A founded influence has name id -1 and size class 1; a new ruler
// on the capital leaves the influence named after him (name id -1).
//
// Slots that are all empty empty the land of an influence with a ruler:
// on its capital the influence is dissolved (DissolveScenarioInfluence);
// on another land its officers standing there are released as above, a
// lord among them leaving the lands he held unheld and his followers to
// the ruler. False for such slots on an unheld land.
//
// False, with nothing changed, when the slots or the land refuse it.
bool PlaceLandOfficers(int32_t land, int32_t count, const int32_t* officers, const int32_t* codes);

// Influence 0..39's capital moves to land 0..23, one of its lands that
// its ruler holds himself: the ruler and the influence's officers standing
// in the old capital move to the land; the old capital stays the ruler's.
// False, with nothing changed, for an influence without a ruler, a land
// out of range, the capital itself, a land of another influence or the
// unheld, and a land one of its lords holds (his seat is not the ruler's
// to take).
bool MoveInfluenceCapital(int32_t influence, int32_t land);

// Influence 0..39 dissolved with its lands and officers: a wandering group
// through DissolveWanderingGroup; otherwise every officer serving it (with
// a person) is released as by ResetRealmAssignments and leaves the
// follower posts, the lands they held become unheld and the record is
// re-initialised. False for an influence
// without a ruler.
bool DissolveScenarioInfluence(int32_t influence);
