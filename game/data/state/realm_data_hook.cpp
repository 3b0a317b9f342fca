/*
 * Passes questions about realm data to the query table in the state services and gives a neutral
 * answer when a query is not installed: an empty list, false or level 0. The list functions limit
 * the returned count, while the record functions collect the answer in a local before they touch
 * the caller's output. Nothing is cached here, so each call looks the table up again.
 */
#include "game/data/state/realm_data_hook.h"

#include <algorithm>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"

namespace {

const RealmDataServices* Services() { return &GetStateServices().realmData; }

// A list answered by the realm is trusted for its entries but not for its
// count: the caller's array holds kRealmOfficerListMax.
int32_t ClampCount(int32_t count) { return std::clamp(count, 0, kRealmOfficerListMax); }

}  // namespace

int32_t ListInfluenceOfficers(int32_t* out, int32_t influence) {
  const RealmDataServices* services = Services();
  if (services->listInfluenceOfficers == nullptr || out == nullptr ||
      influence < 0 || influence >= kInfluenceCount) {
    return 0;
  }
  // A count of 75 comes back as 60 and -1 as 0. The clamp runs after the query has written, so the
  // query itself must keep to the 60 entries of room.
  return ClampCount(services->listInfluenceOfficers(out, influence));
}

int32_t ListOfficersLinkedTo(int32_t* out, int32_t officer) {
  const RealmDataServices* services = Services();
  if (services->listOfficersLinkedTo == nullptr || out == nullptr) return 0;
  return ClampCount(services->listOfficersLinkedTo(out, officer));
}

bool GetRealmOfficerStratagemBytes(int32_t officer, int8_t (&out)[kRealmOfficerStratagemBytes]) {
  const RealmDataServices* services = Services();
  if (services->getOfficerStratagemBytes == nullptr || officer < 0 ||
      officer >= kOfficerCount) {
    return false;
  }
  // The query writes here first, so one that fills a byte and then refuses leaves `out` unchanged.
  int8_t bytes[kRealmOfficerStratagemBytes] = {};
  if (!services->getOfficerStratagemBytes(officer, bytes)) return false;
  std::copy(bytes, bytes + kRealmOfficerStratagemBytes, out);
  return true;
}

// A result of 0 can mean that no query is installed or that the level really is 0; callers cannot
// tell the two apart.
uint32_t GetRealmBaseLevel() {
  const RealmDataServices* services = Services();
  if (services->getBaseLevel == nullptr) return 0;
  return services->getBaseLevel();
}

bool GetRealmOfficerLook(int32_t officer, RealmOfficerLook* out) {
  const RealmDataServices* services = Services();
  if (services->getOfficerLook == nullptr || out == nullptr || officer < 0 || officer >= kOfficerCount) {
    return false;
  }
  // The local starts as costume -1 and flag 0, so a field the query does not write keeps that
  // default on success.
  RealmOfficerLook look;
  if (!services->getOfficerLook(officer, &look.costume, &look.flag)) return false;
  *out = look;
  return true;
}
