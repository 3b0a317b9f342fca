/*
 * Picks the first officer from a sorted candidate list who is not already in the caller's taken
 * list. The two entry points differ only in how many taken entries they scan. The kind selects
 * both the candidate source and the sort order, and -1 stands for every case without a pick.
 */
#include "game/data/state/officer_picks.h"

#include <algorithm>

#include "game/data/state/influence_record.h"
#include "game/data/state/list_model_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_data_hook.h"

namespace {

int32_t Pick(int32_t officer, const PickTakenEntry* taken, int32_t takenCount, int32_t kind) {
  if (taken == nullptr) return -1;
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr || !OfficerHasPerson(record)) return -1;
  // The influence must be valid for every kind, even 2 and 3, whose lists are built from the
  // officer alone.
  const int32_t influence = record->live.influence;
  if (influence < 0 || influence >= kInfluenceCount) return -1;

  int32_t candidates[kRealmOfficerListMax] = {};
  int32_t count = 0;
  OFFICER_ORDER_ID order = OFFICER_ORDER_CLASS;
  switch (kind) {
    case 0: case 1:
      count = ListInfluenceOfficers(candidates, influence);
      break;
    case 2: case 3:
      count = ListOfficersLinkedTo(candidates, officer);
      break;
    default:
      return -1;
  }
  // Kinds 0 and 3 keep the class order, so each source can be paired with either order.
  if (kind == 1 || kind == 2) order = OFFICER_ORDER_COUNTER;
  // The pick is the first in the list's own order; without that order
  // there is no telling which officer the list would show first.
  if (!SortOfficerIds(candidates, count, order)) return -1;

  // All takenCount entries are compared and no end marker is honoured, so the array must really
  // hold that many.
  const PickTakenEntry* takenEnd = taken + takenCount;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t candidate = candidates[i];
    const bool isTaken = std::any_of(taken, takenEnd, [candidate](const PickTakenEntry& entry) {
      return entry.officer == candidate;
    });
    if (!isTaken) return candidate;
  }
  return -1;
}

}  // namespace

int32_t PickUnlistedOfficer(int32_t officer, const PickTakenEntry* taken, int32_t kind) {
  return Pick(officer, taken, kPickTakenEntries, kind);
}

int32_t PickUnlistedOfficer9(int32_t officer, const PickTakenEntry* taken, int32_t kind) {
  return Pick(officer, taken, kPickTakenEntries9, kind);
}
