#pragma once
// The year rows of the dictionary's panels are table texts used as
// formats: only a row that takes at most two numbers may be one.
//
// Threads: any; nothing is shared.

#include <cstddef>
#include <cstdint>

// System text rows of the year line.
inline constexpr int32_t kDictYearsBothRow = 320;
inline constexpr int32_t kDictYearUnknownRow = 321;
inline constexpr int32_t kDictYearUntilRow = 322;
inline constexpr int32_t kDictYearFromRow = 323;
inline constexpr int32_t kDictYearLabelRow = 332;

// `format` with up to two numbers; false (nothing written but the empty
// text) when it holds a text, pointer or '*' conversion or more than two.
bool FormatDictYearRow(char* out, size_t size, const char* format, int32_t first, int32_t second);
// The year line of an entry with at least one year known: both years in
// row 320, only the first in row 323, only the second in row 322. A row
// that is no format of at most two numbers is not used as one: the years
// are then written plainly ("%d-%d" or "%d").
void FormatDictYearSpan(char* out, size_t size, int32_t first, int32_t second);
