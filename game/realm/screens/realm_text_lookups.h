#pragma once
// Name look-ups the realm windows share.
//
// Threads: the thread that steps the screen.

#include <cstdint>

// The name an influence is shown by: for 0..39 its own name by its name id
// (0..57), or its ruler's name when the id is none of those; for any other
// influence system text row 23. The empty text while the tables are not
// loaded.
const char* FormatInfluenceName(int32_t influence);

// How an officer stands, in words, for a friendship (or any value of that
// scale): system text row 967 for 1, 966 for 0, 2 and 3, 965 for 4 and 5,
// 964 for 6 and 7, 963 for 8 and 9, 962 from 10 up. The empty text while
// the tables are not loaded.
const char* GetOfficerStandingText(int32_t value);

