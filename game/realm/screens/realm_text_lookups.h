#pragma once
// Name look-ups the realm windows share.
//
// Threads: the thread that steps the screen.

#include <cstdint>

// FormatInfluenceName lives with the realm accessors, for the strategy
// windows below these screens.
#include "game/realm/realm_accessors.h"


// How an officer stands, in words, for a friendship (or any value of that
// scale): system text row 967 for 1, 966 for 0, 2 and 3, 965 for 4 and 5,
// 964 for 6 and 7, 963 for 8 and 9, 962 from 10 up. The empty text while
// the tables are not loaded.
const char* GetOfficerStandingText(int32_t value);

// The name an officer line shows: officers 850..1699 by their edit record,
// the others by their officer record; the empty text for an id outside
// 0..2102 or a missing record.
const char* GetOfficerLineName(int32_t officer);

