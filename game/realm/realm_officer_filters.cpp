#include "game/realm/realm_officer_filters.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

// The influence byte as the filters read it, sign-extended: a stored 255.
constexpr int8_t kFilterNoInfluence = -1;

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

void FilterOfficersByLands(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, const int32_t* lands,
                           int32_t landCount) {
  if (out == nullptr || outCount == nullptr) return;
  const int32_t listed = lands == nullptr || landCount < 0 ? 0 : (landCount < kLandCount ? landCount : kLandCount);
  // An officer matching two keys is written twice, which could overtake
  // the entries still to be read when `out` is `in`: read from a copy.
  const int32_t n = in == nullptr ? 0 : BoundedOfficerCount(count);
  std::array<int32_t, kOfficerCount> source;
  std::copy(in, in + n, source.begin());
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const OfficerRecord* record = GetRealmOfficer(source[i]);
    if (record == nullptr) continue;
    for (int32_t k = 0; k < listed && kept < kOfficerCount; ++k) {
      if (lands[k] >= 0 && record->live.extra == lands[k]) out[kept++] = source[i];
    }
  }
  *outCount = kept;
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

void FilterOfficersByMinLevel(int32_t* out, int32_t* outCount, int32_t level, const int32_t* in, int32_t count) {
  const auto least = static_cast<uint8_t>(level);
  KeepOfficers(out, outCount, in, count, [&](const OfficerStateBlock& live) { return live.rank >= least; });
}

void FilterOfficersWithoutInfluence(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [](const OfficerStateBlock& live) { return live.influence == kFilterNoInfluence; });
}

void FilterOfficersWithoutLinkedOfficer(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepOfficers(out, outCount, in, count, [](const OfficerStateBlock& live) { return !IsOfficer(live.link); });
}

namespace {

// The purse of the officer's influence (a person in 0..39); null else.
const CounterBlock* OfficerInfluencePurse(int32_t officer) {
  const int32_t influence = GetOfficerInfluence(officer);
  return IsRealmInfluence(influence) ? GetInfluencePurse(influence) : nullptr;
}

}  // namespace

void FilterByInfluenceResourceFirst(int32_t* out, int32_t* outCount, int32_t amount, const int32_t* in,
                                    int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [&](int32_t officer, const OfficerRecord&) {
    const CounterBlock* purse = OfficerInfluencePurse(officer);
    return purse != nullptr && purse->counter0 >= amount;
  });
}

void FilterByInfluenceResourceThird(int32_t* out, int32_t* outCount, int32_t amount, const int32_t* in,
                                    int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [&](int32_t officer, const OfficerRecord&) {
    const CounterBlock* purse = OfficerInfluencePurse(officer);
    return purse != nullptr && purse->counter2 >= amount;
  });
}

void AppendOfficerOnce(int32_t* list, int32_t* count, int32_t officer) {
  if (list == nullptr || count == nullptr || !IsOfficer(officer)) return;
  const int32_t n = BoundedOfficerCount(*count);
  for (int32_t i = 0; i < n; ++i) {
    if (list[i] == officer) return;
  }
  if (n >= kOfficerCount) return;
  list[n] = officer;
  *count = n + 1;
}

void ExcludeOfficersOfTwoInfluences(int32_t* out, int32_t* outCount, int32_t a, int32_t b, const int32_t* in,
                                    int32_t count) {
  KeepOfficers(out, outCount, in, count,
               [&](const OfficerStateBlock& live) { return live.influence != a && live.influence != b; });
}

void RemoveListedValues(int32_t* countOut, int32_t* destination, const int32_t* source, int32_t sourceCount,
                        const int32_t* excluded, int32_t excludedCount) {
  if (countOut == nullptr || destination == nullptr) return;
  // Built aside: the fresh list's -1s would otherwise wipe a source that is
  // the destination before it is read.
  std::array<int32_t, kOfficerCount> kept;
  kept.fill(-1);
  int32_t n = 0;
  const int32_t excludedListed = excluded == nullptr ? 0 : BoundedOfficerCount(excludedCount);
  for (int32_t i = 0; source != nullptr && i < BoundedOfficerCount(sourceCount); ++i) {
    const int32_t value = source[i];
    bool listed = false;
    for (int32_t j = 0; j < excludedListed && !listed; ++j) listed = excluded[j] == value;
    if (!listed) kept[n++] = value;
  }
  std::copy(kept.begin(), kept.end(), destination);
  *countOut = n;
}

void RemoveFromIndexList(int32_t* list, int32_t* count, int32_t value) {
  if (list == nullptr || count == nullptr) return;
  const int32_t n = BoundedOfficerCount(*count);
  for (int32_t i = 0; i < n; ++i) {
    if (list[i] != value) continue;
    for (int32_t j = i + 1; j < n; ++j) list[j - 1] = list[j];
    // The -1 that follows a full list's entries moves down with them, so a
    // caller reading the entry past the new count finds none, not the last
    // officer a second time.
    list[n - 1] = -1;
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

// --------------------------------------------------- ordering and draws

namespace {

void CopyOfficerList(const int32_t* source, int32_t* destination) {
  if (source != destination) std::copy(source, source + kOfficerCount, destination);
}

}  // namespace

void ShuffleIndexList(const int32_t* source, int32_t* destination, int32_t count) {
  if (source == nullptr || destination == nullptr) return;
  CopyOfficerList(source, destination);
  const int32_t n = BoundedOfficerCount(count);
  for (int32_t i = 0; i < n; ++i) {
    const auto r = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n - i)));
    std::swap(destination[i], destination[i + r]);
  }
}

void SortOfficerGroups(int32_t* destination, const int32_t* source, int32_t count) {
  if (source == nullptr || destination == nullptr) return;
  CopyOfficerList(source, destination);
  StableSortIds(destination, BoundedOfficerCount(count), &CompareOfficerIdClass, false);
}

// ------------------------------------------------------- unlock records

namespace {

// The records drawn for the middle of a selection, in candidate order.
constexpr int32_t kUnlockDrawn[] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
constexpr int32_t kUnlockFirst = 16;
constexpr int32_t kUnlockLast = 17;
constexpr int32_t kUnlockFallback = 3;
constexpr int32_t kUnlockDrawnUntil = 4;

}  // namespace

int32_t BuildUnlockedSelection(int32_t* list) {
  if (list == nullptr) return 0;
  int32_t n = 0;
  const auto listed = [&](int32_t record) { return std::find(list, list + n, record) != list + n; };
  list[n++] = kUnlockFirst;
  if (IsUnlockRecordSet(0)) list[n++] = 0;
  if (IsUnlockRecordSet(1)) list[n++] = 1;
  bool ranOut = false;
  while (n < kUnlockDrawnUntil) {
    int32_t candidates[std::size(kUnlockDrawn)];
    int32_t c = 0;
    for (const int32_t record : kUnlockDrawn) {
      if (IsUnlockRecordSet(record) && !listed(record)) candidates[c++] = record;
    }
    if (c == 0) {
      ranOut = true;
      break;
    }
    // With three or more left the last candidate is never the one drawn.
    const int32_t at = c < 3 ? 0 : static_cast<int32_t>(RandomInt(static_cast<uint32_t>(c - 1)));
    list[n++] = candidates[at];
  }
  if (ranOut && IsUnlockRecordSet(kUnlockFallback)) list[n++] = kUnlockFallback;
  list[n++] = kUnlockLast;
  return n;
}
