#pragma once
// The year rows of the dictionary's panels are table texts used as
// formats: only a row that takes at most two numbers may be one.
//
// Threads: any; nothing is shared.

#include <cstddef>
#include <cstdint>

// `format` with up to two numbers; false (nothing written but the empty
// text) when it holds a text, pointer or '*' conversion or more than two.
bool FormatDictYearRow(char* out, size_t size, const char* format, int32_t first, int32_t second);
