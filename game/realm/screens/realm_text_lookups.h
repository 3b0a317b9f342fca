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
