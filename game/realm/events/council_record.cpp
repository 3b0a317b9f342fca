/*
 * Owns the single CouncilRecord, which callers share through a pointer.
 */
#include "game/realm/events/council_record.h"

namespace {

CouncilRecord g_councilRecord{0, 0, {}, 0, 0, {}, -1, 0, 0, {}, -1};

}  // namespace

CouncilRecord* GetCouncilRecord() { return &g_councilRecord; }

void ResetCouncilRecord(CouncilRecord* record) {
  if (record == nullptr) return;
  // Saved first, because the assignment below replaces the whole record.
  const uint8_t accepted = record->promotionAccepted;
  *record = CouncilRecord{0, 0, {}, 0, 0, {}, -1, 0, accepted, {}, -1};
}
