#include "game/realm/realm_officer_filters.h"

#include "engine/core/shared_random.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

// The filters here read the live block only.
template <typename Keep>
void KeepOfficers(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, Keep keep) {
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& record) { return keep(record.live); });
}

}  // namespace

int32_t PickRandomFromList(const int32_t* list, int32_t count) {
  // The lists here are not filled with -1 beyond their count, so an empty
  // one answers none rather than whatever its first entry holds.
  if (list == nullptr || count < 1) return -1;
  return list[RandomInt(static_cast<uint32_t>(BoundedOfficerCount(count)))];
}

void FilterOfficersByInfluence(int32_t* out, int32_t* outCount, int32_t influence, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.influence == influence; });
}

void FilterOfficersByLand(int32_t* out, int32_t* outCount, int32_t land, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.extra == land; });
}

void FilterOfficersByPosition(int32_t* out, int32_t* outCount, int32_t position, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.officerClass == position; });
}

void FilterOfficersInLands(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, const int32_t* lands,
                           int32_t landCount) {
  const int32_t listed = lands == nullptr || landCount < 0 ? 0 : (landCount < kLandCount ? landCount : kLandCount);
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) {
    for (int32_t i = 0; i < listed; ++i) {
      if (lands[i] >= 0 && live.extra == lands[i]) return true;
    }
    return false;
  });
}

void FilterOfficersByPositions(int32_t* out, int32_t* outCount, const int32_t* positions, int32_t positionCount,
                               const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) {
    for (int32_t i = 0; positions != nullptr && i < positionCount; ++i) {
      if (live.officerClass == positions[i]) return true;
    }
    return false;
  });
}

void FilterOfficersLinkedTo(int32_t* out, int32_t* outCount, int32_t officer, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count,
               [&](const OfficerStateBlock& live) { return IsOfficer(live.link) && live.link == officer; });
}

void ExcludeOfficersOfInfluence(int32_t* out, int32_t* outCount, int32_t influence, const int32_t* in,
                                int32_t count) {
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.influence != influence; });
}

void FilterOfficersByFriendshipAtLeast(int32_t* out, int32_t* outCount, int32_t friendship, const int32_t* in,
                                       int32_t count) {
  const auto least = static_cast<uint8_t>(friendship);
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.rank >= least; });
}

void RemoveFromIndexList(int32_t* list, int32_t* count, int32_t value) {
  if (list == nullptr || count == nullptr) return;
  const int32_t n = BoundedOfficerCount(*count);
  for (int32_t i = 0; i < n; ++i) {
    if (list[i] != value) continue;
    for (int32_t j = i + 1; j < n; ++j) list[j - 1] = list[j];
    *count = n - 1;
    return;
  }
}

void FilterOutPlayerCircle(int32_t* list, int32_t* count) {
  if (list == nullptr || count == nullptr) return;
  const int32_t companion = GetSecondOfficer(GetRealmPlayerRecord());
  int32_t kept = 0;
  for (int32_t i = 0; i < BoundedOfficerCount(*count); ++i) {
    const int32_t officer = list[i];
    const bool circle = officer == kRealmOfficer1700 || (IsOfficer(companion) && officer == companion) ||
                        IsPlayerPartnerOfficer(officer);
    if (!circle) list[kept++] = officer;
  }
  *count = kept;
}

bool IsLinkedFromPlayerCircle(int32_t officer) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || !IsOfficer(officer)) return false;
  const auto leads = [officer](int32_t follower) {
    return IsOfficerInPlay(follower) && GetOfficerLinkedOfficer(follower) == officer;
  };
  if (leads(GetSecondOfficer(player)) || leads(kRealmOfficer1700)) return true;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    if (leads(GetPartnerSlot(slot))) return true;
  }
  return false;
}
