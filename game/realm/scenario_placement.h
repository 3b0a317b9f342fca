#pragma once
// The scenario editor's writes to the realm's lands: a land handed to an
// influence or to one of its land lords, and the whole map cleared. Each
// rule is checked before anything is written, so a refused change leaves
// the realm tables as they were.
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
// every land is unheld and all 40 influences are re-initialised.
void ClearScenarioPlacement();
