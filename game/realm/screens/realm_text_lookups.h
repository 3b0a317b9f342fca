#pragma once
// Name look-ups the realm windows share.
//
// Threads: the thread that steps the screen.

#include <cstdint>

// FormatInfluenceName lives with the realm accessors, for the strategy
// windows below these screens.
#include "game/realm/realm_accessors.h"


// The program's formatter (every conversion, "%2d" or "%w" as well) over
// `format` into `out` with `value` for its integer conversions, cut to fit
// `size` bytes, terminator included. The format may be a text table's
// row: a conversion that asks for a text reads the empty one and a second
// number reads 0, so no row can read past the one value. The count
// written; 0, nothing written, for a null buffer or a size below 1. Keeps
// no state, so screens on two threads may format at once.
int32_t FormatTextTo(char* out, int32_t size, const char* format, int32_t value);

// How an officer stands, in words, for a friendship (or any value of that
// scale): system text row 967 for 1, 966 for 0, 2 and 3, 965 for 4 and 5,
// 964 for 6 and 7, 963 for 8 and 9, 962 from 10 up. The empty text while
// the tables are not loaded.
const char* GetOfficerStandingText(int32_t value);

// The name an officer line shows: officers 850..1699 by their edit record,
// the others by their officer record; the empty text for an id outside
// 0..2102 or a missing record.
const char* GetOfficerLineName(int32_t officer);

