/*
 * Vets a table text before using it as a printf-style format, and builds the year line from it,
 * falling back to plain numbers when the row is refused.
 */
#include "game/modes/dictionary/dict_year_text.h"

#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"

bool FormatDictYearRow(char* out, size_t size, const char* format, int32_t first, int32_t second) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  if (format == nullptr) return false;
  int32_t conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+0 #=.123456789", *p) != nullptr) ++p;
    // strchr also finds the terminator, so without this stop a trailing '%' would count as a
    // conversion and the loop would step past the end.
    if (*p == '\0') break;
    if (std::strchr("dwiuxXoc", *p) == nullptr) return false;
    if (++conversions > 2) return false;
  }
  FormatText(out, static_cast<uint32_t>(size), format, first, second);
  return true;
}

void FormatDictYearSpan(char* out, size_t size, int32_t first, int32_t second) {
  if (out == nullptr || size == 0) return;
  int32_t row = kDictYearsBothRow;
  int32_t a = first;
  if (first == 0) {
    row = kDictYearUntilRow;
    // The one known year moves to the front: 0 and 234 format row 322 with 234.
    a = second;
  } else if (second == 0) {
    row = kDictYearFromRow;
  }
  if (FormatDictYearRow(out, size, GetSystemText(row), a, second)) return;
  const uint32_t limit = static_cast<uint32_t>(size);
  if (row == kDictYearsBothRow) {
    FormatText(out, limit, "%d-%d", first, second);
  } else {
    FormatText(out, limit, "%d", a);
  }
}
