/*
 * Builds lists of officer indices by walking the officer table and testing each record. Most
 * builders hand a test to BuildList, which passes it on to ForEachKept with a step that writes the
 * index; the walk ends once that step answers false, which is how a limit takes effect.
 * CountOfficersWithLinked runs the same walk with a step that only counts, while
 * FilterOfficersNotState works on a caller's list. FillRealmDataServices hands two of the builders
 * to the game state as function pointers.
 */
#include "game/realm/realm_officer_lists.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_data_hook.h"
#include "game/realm/realm_accessors.h"

namespace {

// Hands `take`, in index order, every officer the test keeps, until `take`
// answers false.
template <typename Keep, typename Take>
void ForEachKept(Keep keep, Take take) {
  const OfficerTable* table = GetOfficerTable();
  if (table == nullptr) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (keep(GetOfficerRecord(table, officer)) && !take(officer)) return;
  }
}

// Writes, in index order, every officer the test keeps, up to `limit`.
template <typename Keep>
int32_t BuildList(int32_t* out, int32_t limit, Keep keep) {
  if (out == nullptr) return 0;
  int32_t count = 0;
  // The limit is tested after the write, so it must be 1 or more. With a limit of 60 the sixtieth
  // kept officer is stored, the step answers false and the walk stops there.
  ForEachKept(keep, [out, limit, &count](int32_t officer) {
    out[count++] = officer;
    return count < limit;
  });
  return count;
}

bool InPlay(const OfficerRecord* record) { return IsOfficerPersonActive(record); }

// Officers with a person whose link is `officer`.
auto PersonLinkedTo(int32_t officer) {
  return [officer](const OfficerRecord* r) { return OfficerHasPerson(r) && r->live.link == officer; };
}

}  // namespace

int32_t ListOfficersByState(int32_t* out, int32_t state) {
  return BuildList(out, kOfficerCount, [state](const OfficerRecord* r) { return r->live.state == state; });
}

int32_t ListOfficersWithState(int32_t* out) {
  return BuildList(out, kOfficerCount, [](const OfficerRecord* r) { return r->live.state != 0; });
}

int32_t FilterOfficersNotState(int32_t* out, const int32_t* list, int32_t count, int32_t state) {
  if (out == nullptr || list == nullptr) return 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OfficerRecord* record = GetRealmOfficer(list[i]);
    // kept never exceeds i, so writing over the input destroys no entry still to be read: officers
    // in states 2, 5, 2 filtered with state 2 leave only the second one, moved to place 0.
    if (record != nullptr && record->live.state != state) out[kept++] = list[i];
  }
  return kept;
}

int32_t ListActiveOfficers(int32_t* out) { return BuildList(out, kOfficerCount, &InPlay); }

int32_t ListPlayableOfficersInPlay(int32_t* out) {
  const OfficerTable* table = GetOfficerTable();
  if (out == nullptr || table == nullptr) return 0;
  int32_t count = 0;
  for (int32_t officer = kRealmPlayableOfficerFirst; officer <= kRealmPlayableOfficerLast; ++officer) {
    if (InPlay(GetOfficerRecord(table, officer))) out[count++] = officer;
  }
  return count;
}

int32_t ListInfluenceOfficersInPlay(int32_t* out, int32_t influence) {
  // -1 means no influence, so it is turned away here instead of being compared with the records.
  if (influence < 0 || influence >= kRealmInfluenceCount) return 0;
  return BuildList(out, kRealmOfficerListLimit,
                   [influence](const OfficerRecord* r) { return InPlay(r) && r->live.influence == influence; });
}

int32_t ListAllInfluenceOfficersInPlay(int32_t* out, int32_t influence) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return 0;
  return BuildList(out, kOfficerCount,
                   [influence](const OfficerRecord* r) { return InPlay(r) && r->live.influence == influence; });
}

int32_t ListOfficersInPlayLinkedTo(int32_t* out, int32_t officer) {
  if (officer < 0 || officer > kLastOfficer) return 0;
  return BuildList(out, kRealmOfficerListLimit,
                   [officer](const OfficerRecord* r) { return InPlay(r) && r->live.link == officer; });
}

int32_t ListOfficersWithLinked(int32_t* out, int32_t officer) {
  // The test asks for a person, not for being in play, so this list can hold officers that
  // ListOfficersInPlayLinkedTo leaves out.
  return BuildList(out, kOfficerCount, PersonLinkedTo(officer));
}

int32_t CountOfficersWithLinked(int32_t officer) {
  int32_t count = 0;
  ForEachKept(PersonLinkedTo(officer), [&count](int32_t) {
    ++count;
    return true;
  });
  return count;
}

void FillRealmDataServices(RealmDataServices* services) {
  if (services == nullptr) return;
  services->listInfluenceOfficers = &ListInfluenceOfficersInPlay;
  services->listOfficersLinkedTo = &ListOfficersInPlayLinkedTo;
}
