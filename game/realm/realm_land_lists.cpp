/*
 * Builds small lists of lands from two sources, each land's holder and its neighbour bytes, and
 * answers border, capital and head-count questions from them. Neighbour bytes are filtered in one
 * place, and the adjacency lists and border tests all build on that filter. The foreign-neighbour
 * list is in turn the input for the list of bordering influences. Nothing is cached: each call
 * reads the realm afresh and writes into arrays the caller owns, so a list goes stale once a
 * holder changes. Only the shuffle and the pool draw at the end use the random generator.
 */
#include "game/realm/realm_land_lists.h"

#include "engine/core/shared_random.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_filters.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kMaxOfficer = 2102;
// The position of an officer without an influence.
constexpr int32_t kFreePosition = 9;

bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

// Writes the full room whatever the later count, so a caller's array must have 24 entries even
// when few lands are expected. Entries past the count then read -1.
void Clear(int32_t* list) {
  for (int32_t i = 0; i < kRealmLandListRoom; ++i) list[i] = -1;
}

bool Contains(const int32_t* list, int32_t count, int32_t value) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

// The moves stop at the list's room, so a count beyond it never reads or
// writes past the list.
void RemoveAt(int32_t* list, int32_t* count, int32_t at, int32_t room) {
  // Needs at least one entry, since the last index is derived from n. Removing at 0 from 5, 8, 11
  // with count 3 gives 8, 11, -1 and count 2.
  const int32_t n = *count < room ? *count : room;
  for (int32_t i = at; i + 1 < n; ++i) list[i] = list[i + 1];
  *count = n - 1;
  list[*count] = -1;
}

}  // namespace

const RealmTable2Record* GetLandSide(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }

// The neighbour bytes are unsigned on disk: a stored byte above 23 (the
// signed field reads it negative) is none.
int32_t GetNeighbourLand(int32_t land, int32_t n) {
  const RealmTable2Record* side = GetLandSide(land);
  if (side == nullptr || n < 0 || n >= kRealmLandNeighbours) return -1;
  const int32_t value = static_cast<uint8_t>(side->five[n]);
  return IsLand(value) ? value : -1;
}

int32_t ListFreeLands(int32_t* list) {
  if (list == nullptr) return 0;
  Clear(list);
  int32_t count = 0;
  for (int32_t land = 0; land < kLands; ++land) {
    const int32_t holder = GetLandHolder(land);
    if (holder < 0 || holder > kMaxOfficer) list[count++] = land;
  }
  return count;
}

int32_t ListNeighbourLands(int32_t* list, int32_t land) {
  if (list == nullptr) return 0;
  Clear(list);
  int32_t count = 0;
  // The land test sits in the loop condition, so a bad land still leaves a cleared list and the
  // count 0.
  for (int32_t n = 0; IsLand(land) && n < kRealmLandNeighbours; ++n) {
    const int32_t neighbour = GetNeighbourLand(land, n);
    if (neighbour >= 0 && !Contains(list, count, neighbour)) list[count++] = neighbour;
  }
  return count;
}

// Only a's neighbour bytes are consulted, so the answer for (a, b) need not equal that for (b, a).
bool IsNeighbourLand(int32_t a, int32_t b) {
  int32_t list[kRealmLandListRoom];
  const int32_t count = ListNeighbourLands(list, a);
  return IsLand(b) && Contains(list, count, b);
}

bool HasNeighbourOfInfluence(int32_t land, int32_t influence) {
  int32_t neighbours[kRealmLandListRoom];
  const int32_t count = ListNeighbourLands(neighbours, land);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t holder = GetLandHolder(neighbours[i]);
    // The -1 case has its own branch because an officer holder whose own influence is -1 must not
    // pass for an empty land.
    if (influence == -1 ? !IsOfficer(holder) : IsOfficer(holder) && GetOfficerInfluence(holder) == influence) {
      return true;
    }
  }
  return false;
}

bool InfluenceBordersInfluence(int32_t a, int32_t b) {
  if (!IsRealmInfluence(a)) return false;
  // The list room equals the number of lands, 24, so this visits every land. With b as -1 it asks
  // whether a borders a land held by nobody.
  for (int32_t land = 0; land < kRealmLandListRoom; ++land) {
    if (GetLandHolderInfluence(land) == a && HasNeighbourOfInfluence(land, b)) return true;
  }
  return false;
}

bool IsInfluenceCapitalLand(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  if (!IsOfficer(holder) || GetOfficerPosition(holder) == 4) return false;
  const int32_t capital = GetInfluenceCapitalLand(GetOfficerInfluence(holder));
  // The sign test keeps a missing capital (-1) from matching a land argument of -1.
  return capital >= 0 && capital == land;
}

namespace {

// Scans the whole officer range on every call; the caller's condition runs last, only for officers
// in play who stand in the land.
template <typename Counts>
int32_t CountLandOfficers(int32_t land, Counts counts) {
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (IsOfficerInPlay(officer) && GetOfficerLand(officer) == land && counts(officer)) ++count;
  }
  return count;
}

}  // namespace

int32_t CountLandInfluenceOfficers(int32_t land) {
  if (!IsLand(land)) return 0;
  const int32_t influence = GetLandHolderInfluence(land);
  if (!IsRealmInfluence(influence)) return 0;
  return CountLandOfficers(land, [&](int32_t officer) { return GetOfficerInfluence(officer) == influence; });
}

int32_t CountLandFreeOfficers(int32_t land) {
  if (!IsLand(land)) return 0;
  return CountLandOfficers(land, [](int32_t officer) { return GetOfficerPosition(officer) == kFreePosition; });
}

// The result is cleared before the candidates are read, so the two must be different arrays.
// Neighbours 7, 3, 7 with candidates 3, 7 give 7, 3.
int32_t FindAdjacentLand(int32_t* list, int32_t land, const int32_t* candidates, int32_t candidateCount) {
  if (list == nullptr) return 0;
  Clear(list);
  if (candidates == nullptr) return 0;
  if (candidateCount > kRealmLandListRoom) candidateCount = kRealmLandListRoom;
  int32_t count = 0;
  for (int32_t n = 0; IsLand(land) && n < kRealmLandNeighbours; ++n) {
    const int32_t neighbour = GetNeighbourLand(land, n);
    if (neighbour >= 0 && Contains(candidates, candidateCount, neighbour) && !Contains(list, count, neighbour)) {
      list[count++] = neighbour;
    }
  }
  return count;
}

int32_t ListAdjacentForeignLands(int32_t* list, int32_t influence) {
  if (list == nullptr) return 0;
  Clear(list);
  int32_t count = 0;
  for (int32_t land = 0; land < kLands; ++land) {
    if (GetLandHolderInfluence(land) != influence) continue;
    for (int32_t n = 0; n < kRealmLandNeighbours; ++n) {
      const int32_t neighbour = GetNeighbourLand(land, n);
      if (neighbour < 0 || GetLandHolderInfluence(neighbour) == influence) continue;
      // Two lands of the influence may touch the same foreign land; storing it once also keeps the
      // list within its 24 entries.
      if (!Contains(list, count, neighbour)) list[count++] = neighbour;
    }
  }
  return count;
}

int32_t ListAdjacentInfluences(int32_t* list, int32_t influence) {
  if (list == nullptr) return 0;
  // This list is indexed by influences, so it is cleared over their count instead of the shorter
  // land room.
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) list[i] = -1;
  if (!IsRealmInfluence(influence)) return 0;
  // The foreign neighbours come in order of discovery, so their holders'
  // influences do too.
  int32_t lands[kRealmLandListRoom];
  const int32_t landCount = ListAdjacentForeignLands(lands, influence);
  int32_t count = 0;
  for (int32_t i = 0; i < landCount; ++i) {
    const int32_t other = GetLandHolderInfluence(lands[i]);
    // Foreign lands include those without a holder, which the range test drops here.
    if (IsRealmInfluence(other) && other != influence && !Contains(list, count, other)) list[count++] = other;
  }
  return count;
}

int32_t FindLordLand(int32_t officer) {
  constexpr int32_t kPositionLord = 4;
  if (!IsOfficer(officer) || GetOfficerPosition(officer) != kPositionLord) return -1;
  for (int32_t land = 0; land < kLands; ++land) {
    if (GetLandHolder(land) == officer) return land;
  }
  return -1;
}

void RemoveFromLandList(int32_t* list, int32_t* count, int32_t value) {
  if (list == nullptr || count == nullptr) return;
  for (int32_t i = 0; i < *count && i < kRealmLandListRoom; ++i) {
    if (list[i] == value) {
      RemoveAt(list, count, i, kRealmLandListRoom);
      // Stops after one removal, so later duplicates of the value stay in the list.
      return;
    }
  }
}

void ShuffleLandList(const int32_t* source, int32_t* destination, int32_t count) {
  if (source == nullptr || destination == nullptr) return;
  if (count > kRealmLandListRoom) count = kRealmLandListRoom;
  if (source != destination) {
    // All 24 entries are copied, not just the shuffled part, so the -1 tail comes along and the
    // source must be readable to its full room.
    for (int32_t i = 0; i < kRealmLandListRoom; ++i) destination[i] = source[i];
  }
  ShuffleIndexList(destination, destination, count);
}

int32_t PickRandomFromEitherPool(int32_t* poolA, int32_t* countA, bool preferB, int32_t* poolB, int32_t* countB) {
  // A missing pool or count is an empty pool.
  const auto empty = [](const int32_t* p, const int32_t* n) { return p == nullptr || n == nullptr || *n <= 0; };
  int32_t* pool = preferB ? poolB : poolA;
  int32_t* count = preferB ? countB : countA;
  if (empty(pool, count)) {
    // Pool and count switch together, so the removal below shortens the pool that was really drawn
    // from.
    pool = preferB ? poolA : poolB;
    count = preferB ? countA : countB;
  }
  // Tested before the draw, so two empty pools leave the generator untouched.
  if (empty(pool, count)) return -1;
  const auto at = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(BoundedOfficerCount(*count))));
  // Read before the removal, which overwrites this slot. With 12, 40, 7 and index 1 the result is
  // 40, and the pool becomes 12, 7, -1 with count 2.
  const int32_t officer = pool[at];
  RemoveAt(pool, count, at, kOfficerCount);
  return officer;
}
