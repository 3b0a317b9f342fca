/*
 * Answers questions about the influences' campaign fronts and lists lands and influences by
 * holder, target or relation. The front queries go through Campaign, which gives null for an
 * unused influence, so the scans skip those. Nothing is cached: each call reads the realm tables
 * again, and the results hold only until an influence, an officer or a land changes.
 */
#include "game/realm/realm_front_lists.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_record_routines.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kSourceLand = 0;
constexpr int32_t kTargetLand = 1;
constexpr int32_t kFrontMonth = 0;
constexpr int32_t kFrontFlag = 1;

bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

// The campaign of a used influence; null otherwise.
const InfluenceState* Campaign(int32_t influence) {
  if (!IsOfficer(GetInfluenceRuler(influence))) return nullptr;
  InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr ? GetInfluenceState(record) : nullptr;
}

bool IsFrontOpen(const InfluenceState* campaign) {
  return GetInfluenceCount(campaign, kFrontMonth) == 0 && GetInfluenceCount(campaign, kFrontFlag) != 0;
}

// The first used influence whose land byte `which` is `land`.
const InfluenceState* FirstCampaignAt(int32_t which, int32_t land) {
  // Without this test a search for -1 could match a campaign whose land byte holds -1, that is,
  // one without a land.
  if (!IsLand(land)) return nullptr;
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    const InfluenceState* campaign = Campaign(n);
    if (campaign != nullptr && GetInfluenceLandByte(campaign, which) == land) return campaign;
  }
  return nullptr;
}

int32_t ClearLandList(int32_t* list) {
  // The whole room is written whatever the count will be, so a caller's array must have
  // kRealmLandListRoom places. The returned 0 starts the caller's count.
  for (int32_t i = 0; i < kRealmLandListRoom; ++i) list[i] = -1;
  return 0;
}

}  // namespace

int32_t FindInfluenceTargetingLand(int32_t land) {
  if (!IsLand(land)) return -1;
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    const InfluenceState* campaign = Campaign(n);
    if (campaign != nullptr && GetInfluenceLandByte(campaign, kTargetLand) == land) return n;
  }
  return -1;
}

bool IsFrontAgainstLandOpen(int32_t land) {
  // Only the lowest-numbered influence aiming at the land decides; when influences 3 and 8 both
  // aim at it, the front of 8 is not looked at.
  const InfluenceState* campaign = FirstCampaignAt(kTargetLand, land);
  return campaign != nullptr && IsFrontOpen(campaign);
}

bool IsFrontFromLandOpen(int32_t land) {
  const InfluenceState* campaign = FirstCampaignAt(kSourceLand, land);
  return campaign != nullptr && IsFrontOpen(campaign);
}

bool IsInfluenceFrontActive(int32_t influence) {
  const InfluenceState* campaign = Campaign(influence);
  if (campaign == nullptr) return false;
  if (influence == GetPlayerOfficerValue()) return GetInfluenceCount(campaign, kFrontMonth) == GetMonthCounter();
  return GetInfluenceCount(campaign, kFrontFlag) != 0;
}

int32_t ListRelatedInfluences(int32_t a, int32_t* list) {
  if (list == nullptr) return 0;
  int32_t count = 0;
  // The list is cleared before `a` is tested, so a bad `a` still leaves 40 entries of -1 and no
  // stale ones.
  for (int32_t b = 0; b < kRealmInfluenceCount; ++b) list[b] = -1;
  if (a < 0 || a >= kRealmInfluenceCount) return 0;
  for (int32_t b = 0; b < kRealmInfluenceCount; ++b) {
    if (IsInfluenceRelationSet(a, b)) list[count++] = b;
  }
  return count;
}

void DropRelatedInfluences(int32_t a, int32_t* list, int32_t* count) {
  if (list == nullptr || count == nullptr || a < 0 || a >= kRealmInfluenceCount) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i) {
    const int32_t b = list[i];
    // Entries outside 0..39 are kept, and the range tests come first so that the relation is not
    // asked for them.
    if (b >= 0 && b < kRealmInfluenceCount && IsInfluenceRelationSet(a, b)) continue;
    // Compacts in place: `kept` never passes `i`, so no unread entry is overwritten. From 4, 7, 9
    // with 7 related, the list becomes 4, 9 with count 2, and the third place still holds the old
    // 9.
    list[kept++] = b;
  }
  *count = kept;
}

int32_t ListLandsHeldBy(int32_t officer, int32_t* list) {
  if (list == nullptr) return 0;
  int32_t count = ClearLandList(list);
  for (int32_t land = 0; land < kLands; ++land) {
    // The officer test keeps a query for -1 from matching lands that have no holder.
    if (IsOfficer(officer) && GetLandHolder(land) == officer) list[count++] = land;
  }
  return count;
}

int32_t ListLandsOfInfluence(int32_t influence, int32_t* list) {
  if (list == nullptr) return 0;
  int32_t count = ClearLandList(list);
  for (int32_t land = 0; land < kLands; ++land) {
    if (influence >= 0 && GetLandHolderInfluence(land) == influence) list[count++] = land;
  }
  return count;
}

int32_t ListTargetedLandsOf(int32_t influence, int32_t* list) {
  if (list == nullptr) return 0;
  int32_t count = ClearLandList(list);
  if (influence < 0 || influence >= kRealmInfluenceCount) return 0;
  // Up to 40 influences can each add a land, repeats included, so the loop also stops when the
  // list is full.
  for (int32_t n = 0; n < kRealmInfluenceCount && count < kRealmLandListRoom; ++n) {
    const InfluenceState* campaign = Campaign(n);
    if (campaign == nullptr) continue;
    const int32_t target = GetInfluenceLandByte(campaign, kTargetLand);
    if (IsLand(target) && GetLandHolderInfluence(target) == influence) list[count++] = target;
  }
  return count;
}

int32_t FindTargetedLandOf(int32_t influence) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return -1;
  // Targets are marked first and the lands scanned afterwards, so the lowest land wins, not the
  // lowest influence. If influence 2 aims at land 15 and influence 9 at land 4, both held by the
  // influence asked for, the answer is 4.
  bool targeted[kLands] = {};
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    const InfluenceState* campaign = Campaign(n);
    const int32_t target = campaign != nullptr ? GetInfluenceLandByte(campaign, kTargetLand) : -1;
    if (IsLand(target)) targeted[target] = true;
  }
  for (int32_t land = 0; land < kLands; ++land) {
    const int32_t holder = GetLandHolder(land);
    if (targeted[land] && IsOfficerInPlay(holder) && GetOfficerInfluence(holder) == influence) return land;
  }
  return -1;
}
