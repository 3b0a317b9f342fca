#include "game/realm/realm_officer_lists.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_data_hook.h"
#include "game/realm/realm_accessors.h"

namespace {

// Writes, in index order, every officer the test keeps, up to `limit`.
template <typename Keep>
int32_t BuildList(int32_t* out, int32_t limit, Keep keep) {
  const OfficerTable* table = GetOfficerTable();
  if (table == nullptr || out == nullptr) return 0;
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer && count < limit; ++officer) {
    const OfficerRecord* record = GetOfficerRecord(table, officer);
    if (keep(record)) out[count++] = officer;
  }
  return count;
}

bool InPlay(const OfficerRecord* record) { return IsOfficerPersonActive(record); }

}  // namespace

int32_t ListOfficersByState(int32_t* out, int32_t state) {
  return BuildList(out, kOfficerCount, [state](const OfficerRecord* r) { return r->live.state == state; });
}

int32_t ListActiveOfficers(int32_t* out) { return BuildList(out, kOfficerCount, &InPlay); }

int32_t ListInfluenceOfficersInPlay(int32_t* out, int32_t influence) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return 0;
  return BuildList(out, kRealmOfficerListLimit,
                   [influence](const OfficerRecord* r) { return InPlay(r) && r->live.influence == influence; });
}

int32_t ListOfficersInPlayLinkedTo(int32_t* out, int32_t officer) {
  if (officer < 0 || officer > kLastOfficer) return 0;
  return BuildList(out, kRealmOfficerListLimit,
                   [officer](const OfficerRecord* r) { return InPlay(r) && r->live.link == officer; });
}

int32_t ListOfficersWithLinked(int32_t* out, int32_t officer) {
  return BuildList(out, kOfficerCount,
                   [officer](const OfficerRecord* r) { return OfficerHasPerson(r) && r->live.link == officer; });
}

int32_t CountOfficersWithLinked(int32_t officer) {
  const OfficerTable* table = GetOfficerTable();
  if (table == nullptr) return 0;
  int32_t count = 0;
  for (int32_t n = 0; n <= kLastOfficer; ++n) {
    const OfficerRecord* record = GetOfficerRecord(table, n);
    count += OfficerHasPerson(record) && record->live.link == officer ? 1 : 0;
  }
  return count;
}

void FillRealmDataServices(RealmDataServices* services) {
  if (services == nullptr) return;
  services->listInfluenceOfficers = &ListInfluenceOfficersInPlay;
  services->listOfficersLinkedTo = &ListOfficersInPlayLinkedTo;
}
