#include "game/realm/screens/realm_text_lookups.h"

#include "engine/core/format_text.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"

namespace {

// The standing rows run from the closest (10 and up) to the most distant.
constexpr int32_t kStandingClosestRow = 962;

// Edit officers are named by their edit record.
constexpr int32_t kFirstEditOfficer = 850;
constexpr int32_t kLastLineEditOfficer = 1699;

}  // namespace

int32_t FormatTextTo(char* out, int32_t size, const char* format, int32_t value) {
  // A size of 0 would read as no limit to the formatter.
  if (out == nullptr || size <= 0) return 0;
  return FormatTextWithValues(out, static_cast<uint32_t>(size), format, &value, 1);
}

const char* GetOfficerStandingText(int32_t value) {
  // 1 reads as the most distant, below 0; 0 and 2 join 3.
  int32_t row = kStandingClosestRow + 5;
  if (value >= 10) {
    row = kStandingClosestRow;
  } else if (value != 1) {
    row = value >= 8 ? kStandingClosestRow + 1
          : value >= 6 ? kStandingClosestRow + 2
          : value >= 4 ? kStandingClosestRow + 3
                       : kStandingClosestRow + 4;
  }
  return GetSystemText(row);
}

const char* GetOfficerLineName(int32_t officer) {
  if (!IsOfficer(officer)) return "";
  const char* text = officer >= kFirstEditOfficer && officer <= kLastLineEditOfficer
                         ? GetEditOfficerDisplayName(officer - kFirstEditOfficer)
                         : GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
  return text != nullptr ? text : "";
}
