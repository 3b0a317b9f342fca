/*
 * Turns the lands without a holder into new influences through one static work block that each
 * step fills for the next. The free list is cut into territories; their number limits how many
 * empty influence slots are gathered, and territory k is later founded on slot k. Officers come
 * from two pools gathered once beforehand and drained as influences are founded. The list of
 * founded rulers then feeds the vassal step, which merges some influences into a neighbour's.
 * Lands that got no influence are filled last, spreading outward from held ones.
 */
#include "game/realm/land_distribution.h"

// Sections: the work lists, territories, pools and creation, vassals, the
// final fill.

#include "engine/core/shared_random.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/realm/new_realm_setup.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kFoundableInfluences = 30;  // slots 0..29
constexpr int32_t kMaxFollowers = 9;
constexpr int32_t kArmyInUse = 0x01;
constexpr int32_t kPoolAFirst = 100;
constexpr int32_t kPoolALast = 837;
constexpr int32_t kRulerPosition = 1;
constexpr int32_t kVassalPosition = 4;
constexpr int32_t kFollowerPosition = 5;
constexpr int8_t kInPlay = 1;
constexpr int32_t kMaxVassalPosts = 5;

bool IsOfficerId(int32_t officer) { return officer >= 0 && officer <= kLastOfficer; }

// ------------------------------------------------------------ the work lists

struct Territory {
  int32_t lands[kLands];
  int32_t count = 0;  // lands[0] is the seat
};

struct Founded {
  int32_t influence;
  int32_t ruler;
};

// An officer is in at most one pool: ids 100..837 go to a, the rest to b. Both are gathered in
// ascending order.
struct Pools {
  int32_t a[kOfficerCount];
  int32_t countA = 0;
  int32_t b[kOfficerCount];
  int32_t countB = 0;
};

// The work of one call; large, so it lives in static storage (one call at
// a time, on the screen's thread).
struct DistributionWork {
  // Army numbers in shuffled order, used up from the end; one that has been tried is not tried
  // again.
  int32_t templates[kRealmArmyCount];
  int32_t templateCount = 0;
  int32_t free[kRealmLandListRoom];
  int32_t freeCount = 0;
  Territory territories[kLands];
  int32_t territoryCount = 0;
  int32_t slots[kFoundableInfluences];
  int32_t slotCount = 0;
  Pools pools;
  Founded founded[kFoundableInfluences];
  int32_t foundedCount = 0;
  // Room for every officer id, since BecomeVassal lists the officers in play here before narrowing
  // the list down.
  int32_t scratch[kOfficerCount];
};
// Contents left from an earlier call do not matter: each count is set again before its list is
// read.
DistributionWork g_work;

// Closes the gap by shifting the tail down, so the remaining officers keep their order. Takes out
// the first match only; a false result leaves list and count as they were.
bool RemoveOfficer(int32_t* list, int32_t* count, int32_t officer) {
  for (int32_t i = 0; i < *count; ++i) {
    if (list[i] != officer) continue;
    for (int32_t j = i; j + 1 < *count; ++j) list[j] = list[j + 1];
    --*count;
    return true;
  }
  return false;
}

bool IsListed(const int32_t* list, int32_t count, int32_t officer) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == officer) return true;
  }
  return false;
}

// Shuffles the armies in use once, so that taking them from the end later is a random choice
// without a further draw.
void CollectTemplates(DistributionWork& work) {
  work.templateCount = 0;
  const auto* edit = static_cast<const EditOfficerTable*>(GetEditOfficerTable());
  for (int32_t army = 0; army < kRealmArmyCount; ++army) {
    const RealmArmyRecord* record = GetRealmArmy(edit, army);
    if (record != nullptr && (record->flags & kArmyInUse) != 0) work.templates[work.templateCount++] = army;
  }
  ShuffleIndexList(work.templates, work.templates, work.templateCount);
}

// ------------------------------------------------------------- territories

void CutTerritories(DistributionWork& work) {
  work.territoryCount = 0;
  // Each pass takes at least a seat out of the free list, so the loop ends and no territory is
  // empty.
  while (work.freeCount > 0) {
    Territory& territory = work.territories[work.territoryCount++];
    const int32_t seat = work.free[RandomInt(static_cast<uint32_t>(work.freeCount))];
    RemoveFromLandList(work.free, &work.freeCount, seat);
    territory.lands[0] = seat;
    territory.count = 1;
    int32_t weight = 0;
    while (work.freeCount > 0) {
      // The chance to grow starts at 50 in 100 and falls by 7 with each land added: 50, 43, 36,
      // 29, 22, 15, 8, 1. After eight added lands the bound is 50 - 56 = -6 and the roll must
      // stop, so a territory has at most nine lands with its seat.
      if (static_cast<int32_t>(RandomInt(100)) >= 50 - weight) break;
      // Always the seat's neighbours: a territory stays around its seat.
      int32_t near[kRealmLandListRoom];
      const int32_t nearCount = FindAdjacentLand(near, seat, work.free, work.freeCount);
      if (nearCount == 0) break;
      const int32_t land = near[RandomInt(static_cast<uint32_t>(nearCount))];
      territory.lands[territory.count++] = land;
      RemoveFromLandList(work.free, &work.freeCount, land);
      weight += 7;
    }
  }
}

// ------------------------------------------------------ pools and creation

void CollectSlots(DistributionWork& work) {
  work.slotCount = 0;
  // Gathers no more slots than there are territories. With fewer empty slots than territories, the
  // territories left over stay free until the final fill.
  for (int32_t influence = 0; influence < kFoundableInfluences && work.slotCount < work.territoryCount; ++influence) {
    if (!IsOfficerId(GetInfluenceRuler(influence))) work.slots[work.slotCount++] = influence;
  }
}

void CollectPools(DistributionWork& work) {
  Pools& pools = work.pools;
  pools.countA = 0;
  pools.countB = 0;
  const OfficerTable* officers = GetOfficerTable();
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    const OfficerStateBlock& live = officers->records[officer].live;
    // An officer without a land has -1 in extra, the field Place later writes the land into. The
    // scan runs once, before any founding, so officers placed afterwards have to be taken out of
    // the pools rather than filtered here.
    if (live.state != kInPlay || live.extra != -1) continue;
    if (officer >= kPoolAFirst && officer <= kPoolALast) {
      pools.a[pools.countA++] = officer;
    } else {
      pools.b[pools.countB++] = officer;
    }
  }
}

bool DrawPrefersB() { return RandomInt(100) < 70; }

// A ruler and followers drawn from the pools. False when creation ends.
bool ChooseFromPools(Pools& pools, int32_t* officers, int32_t* count) {
  const int32_t ruler = PickRandomFromEitherPool(pools.a, &pools.countA, DrawPrefersB(), pools.b, &pools.countB);
  if (ruler < 0) return false;
  officers[(*count)++] = ruler;
  // The low two bits of each draw give 0..3, so the wish is 2..8 followers with 5 the likeliest;
  // draws of 7 and 5 give 2 + 3 + 1 = 6. Both draws are made before the pools are checked, which
  // keeps the generator's sequence the same however few officers remain.
  const uint32_t d1 = NextRandom();
  const uint32_t d2 = NextRandom();
  int32_t followers = 2 + static_cast<int32_t>(d1 & 3) + static_cast<int32_t>(d2 & 3);
  const int32_t left = pools.countA + pools.countB;
  // A ruler with nobody left to follow ends the creation. Past this test left is at least 1, so
  // the clamp below cannot bring followers down to 0.
  if (left == 0) return false;
  if (followers > left) followers = left;
  for (int32_t n = 0; n < followers; ++n) {
    const int32_t follower =
        PickRandomFromEitherPool(pools.a, &pools.countA, DrawPrefersB(), pools.b, &pools.countB);
    if (follower < 0) break;
    officers[(*count)++] = follower;
  }
  return true;
}

enum class ArmyChoice { kTaken, kTooSmall, kPlaced };

// The army's officers still without a land, in slot order: an army officer
// the start has already placed (the hero's own army) stays where it is.
// Taken only as a ruler with at least one follower, and then out of the
// pools so that no other influence draws them. Too small: the army itself
// names fewer than two officers; placed: its officers are, but too few of
// them are still without a land.
ArmyChoice ChooseFromArmy(Pools& pools, int32_t army, int32_t* officers, int32_t* count) {
  // Counts every valid officer the army names, placed or not, to tell the two failures apart. An
  // army naming four officers of whom three are placed yields count 1 and named 4: kPlaced, and
  // the caller turns to the pools. An army naming one officer is kTooSmall, which ends the
  // creation.
  int32_t named = 0;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    const int32_t officer = GetEditArmySlotOfficer(army, slot);
    if (!IsOfficerId(officer)) continue;
    ++named;
    const bool free = IsListed(pools.a, pools.countA, officer) || IsListed(pools.b, pools.countB, officer);
    // The second test keeps an officer named in two slots from being taken twice.
    if (free && !IsListed(officers, *count, officer)) officers[(*count)++] = officer;
  }
  if (*count < 2) {
    *count = 0;
    return named < 2 ? ArmyChoice::kTooSmall : ArmyChoice::kPlaced;
  }
  // An officer is in one pool only, so b is searched just when a did not hold the officer.
  for (int32_t n = 0; n < *count; ++n) {
    if (!RemoveOfficer(pools.a, &pools.countA, officers[n])) RemoveOfficer(pools.b, &pools.countB, officers[n]);
  }
  return ArmyChoice::kTaken;
}

// The officers of the influence to found: the ruler first, then at most
// nine followers. False when creation ends: a new influence needs a ruler
// and a follower. An army whose officers are already placed is used up and
// the territory draws from the pools instead, so that it does not end the
// creation of every later influence.
bool ChooseOfficers(DistributionWork& work, int32_t* officers, int32_t* count) {
  *count = 0;
  Pools& pools = work.pools;
  // Ten in a hundred for each army still listed, at most 70: three armies left give 30, and after
  // one is used 20. With no army left the roll itself is skipped and no draw is made.
  const int32_t bound = work.templateCount * 10 < 70 ? work.templateCount * 10 : 70;
  if (work.templateCount > 0 && static_cast<int32_t>(RandomInt(100)) < bound) {
    // The army is used up here, before its outcome is known, so a failed one cannot come up again.
    const ArmyChoice choice = ChooseFromArmy(pools, work.templates[--work.templateCount], officers, count);
    if (choice == ArmyChoice::kTaken) return true;
    if (choice == ArmyChoice::kTooSmall) return false;
  }
  if (!ChooseFromPools(pools, officers, count)) return false;
  return *count >= 2 && IsOfficerId(officers[0]) && IsOfficerId(officers[1]);
}

// The rolls are tried in turn, so each chance applies to what the earlier ones left: class 3 about
// 1%, class 2 about 14.9%, class 0 about 25.2%, class 1 about 58.9%. One to three draws are used,
// depending on where it stops.
int16_t DrawSizeClass() {
  if (RandomInt(100) < 1) return 3;
  if (RandomInt(100) < 15) return 2;
  if (RandomInt(100) < 30) return 0;
  return 1;
}

// Writes the position, influence, land and leader link together, so that an officer is never left
// with just some of them. A leader of -1 is passed for a ruler.
void Place(int32_t officer, int32_t position, int32_t influence, int32_t land, int32_t leader) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return;
  record->live.officerClass = static_cast<int8_t>(position);
  record->live.influence = static_cast<int8_t>(influence);
  record->live.extra = static_cast<int8_t>(land);
  SetOfficerLink(&record->live, leader);
}

void Found(DistributionWork& work, const Territory& territory, int32_t influence, const int32_t* officers,
           int32_t count) {
  InfluenceTable* table = GetInfluenceTable();
  InfluenceRecord* record = GetInfluenceRecord(table, influence);
  InitInfluenceRecord(record);
  // Chosen while the slot is still free, so it cannot count itself.
  record->homeLand = static_cast<int16_t>(ChooseHomeLand(table));
  SetInfluenceLeader(record, officers[0]);
  record->nameId = -1;
  record->scenarioValue = DrawSizeClass();
  // Derived from the home land, so homeLand has to be set by now.
  record->colour = static_cast<int16_t>(GetHomeLandColour(record->homeLand));
  // The whole territory goes to the ruler, while ruler and followers alike are stationed on its
  // seat.
  for (int32_t n = 0; n < territory.count; ++n) SetLandHolder(territory.lands[n], officers[0]);
  const int32_t seat = territory.lands[0];
  Place(officers[0], kRulerPosition, influence, seat, -1);
  for (int32_t n = 1; n < count; ++n) Place(officers[n], kFollowerPosition, influence, seat, officers[0]);
  work.founded[work.foundedCount++] = {influence, officers[0]};
}

void FoundInfluences(DistributionWork& work) {
  work.foundedCount = 0;
  for (int32_t k = 0; k < work.territoryCount && k < work.slotCount; ++k) {
    int32_t officers[1 + kMaxFollowers];
    int32_t count = 0;
    // Leaves the loop for good instead of trying the next territory; the territories not reached
    // keep their lands free for FillFreeLands.
    if (!ChooseOfficers(work, officers, &count)) return;
    Found(work, work.territories[k], work.slots[k], officers, count);
  }
}

// ------------------------------------------------------------------ vassals

bool IsKeptRuler(const int32_t* rulers, int32_t from, int32_t to, int32_t officer) {
  for (int32_t i = from; i < to; ++i) {
    if (rulers[i] == officer) return true;
  }
  return false;
}

// Returns -1 when the member list is full. BecomeVassal then still changes the officer's influence
// but makes no member entry.
int32_t FirstEmptyMember(const InfluenceRecord* record) {
  for (int32_t slot = 0; slot < kInfluenceMemberCount; ++slot) {
    if (!IsOfficerId(record->members[slot])) return slot;
  }
  return -1;
}

// The candidate and its influence's officers go over to `lord`'s influence.
void BecomeVassal(DistributionWork& work, int32_t candidate, int32_t lord, RealmOfficerSlot* post) {
  // Both influences are read before anything is written: the candidate's own influence field is
  // overwritten below, and the old number is needed to find the officers who follow.
  const int32_t oldInfluence = GetOfficerInfluence(candidate);
  const int32_t lordInfluence = GetOfficerInfluence(lord);
  InfluenceTable* table = GetInfluenceTable();
  InfluenceRecord* lordRecord = GetInfluenceRecord(table, lordInfluence);
  InfluenceRecord* oldRecord = GetInfluenceRecord(table, oldInfluence);
  SetSlotOfficer(post, candidate);
  const int32_t slot = FirstEmptyMember(lordRecord);
  if (slot >= 0) lordRecord->members[slot] = static_cast<int16_t>(candidate);
  OfficerRecord* record = GetRealmOfficer(candidate);
  SetOfficerLink(&record->live, lord);
  record->live.influence = static_cast<int8_t>(lordInfluence);
  record->live.officerClass = static_cast<int8_t>(kVassalPosition);

  int32_t* moving = work.scratch;
  int32_t count = 0;
  const int32_t active = ListActiveOfficers(moving);
  // Narrows the list in place to the old influence's other officers. count never passes i, so no
  // entry is overwritten before it has been read.
  for (int32_t i = 0; i < active; ++i) {
    if (moving[i] != candidate && GetRealmOfficer(moving[i])->live.influence == oldInfluence) moving[count++] = moving[i];
  }
  // Listed members move first, in the order of the old member list, each into the lord's first
  // empty entry. Taking them out of the moving list leaves there just the officers without a
  // member entry.
  for (int32_t member = 0; oldRecord != nullptr && member < kInfluenceMemberCount; ++member) {
    const int32_t officer = oldRecord->members[member];
    bool listed = false;
    for (int32_t i = 0; i < count && !listed; ++i) listed = moving[i] == officer;
    if (!listed) continue;
    const int32_t target = FirstEmptyMember(lordRecord);
    if (target >= 0) lordRecord->members[target] = static_cast<int16_t>(officer);
    OfficerRecord* moved = GetRealmOfficer(officer);
    // A vassal of the old ruler answers to the new lord from now on. Officers of other positions
    // keep their link, so the followers Found gave the candidate stay linked to the candidate.
    if (moved->live.officerClass == kVassalPosition) SetOfficerLink(&moved->live, lord);
    moved->live.influence = static_cast<int8_t>(lordInfluence);
    RemoveOfficer(moving, &count, officer);
    oldRecord->members[member] = -1;
  }
  // The officers in play who had no entry in the old member list change influence without getting
  // one in the lord's.
  for (int32_t i = 0; i < count; ++i) GetRealmOfficer(moving[i])->live.influence = static_cast<int8_t>(lordInfluence);
  // Has to come last, since the loop above still reads the old record's members.
  InitInfluenceRecordFull(oldRecord);
}

void MakeVassals(DistributionWork& work) {
  const int32_t n = work.foundedCount;
  int32_t vassals = 0;
  // Two draws of 0..n-1 are added and divided by 3. With n = 10, draws 7 and 6 give 13 / 3 = 4,
  // and the most is 18 / 3 = 6. The result stays below n, so some ruler is left to be a lord; with
  // two influences it is always 0, and three are needed for the first vassal.
  if (n >= 2) {
    const auto u = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n)));
    const auto w = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n)));
    vassals = (u + w) / 3;
  }
  int32_t rulers[kFoundableInfluences];
  for (int32_t i = 0; i < n; ++i) rulers[i] = work.founded[i].ruler;
  // After the shuffle the first `vassals` rulers are the candidates and the rest are kept as
  // possible lords. The two groups do not overlap, so a candidate never becomes another
  // candidate's lord.
  ShuffleIndexList(rulers, rulers, n);
  RealmOfficerSlots* postTable = GetRealmOfficerSlotTable();
  RealmOfficerSlot* posts[kRealmOfficerSlotCount];
  int32_t postCount = 0;
  for (int32_t i = 0; postTable != nullptr && i < kRealmOfficerSlotCount; ++i) {
    RealmOfficerSlot* post = GetRealmOfficerSlot(postTable, i);
    // The empty posts are gathered once, and candidate i is tied to posts[i]. A candidate who
    // finds no lord leaves that post empty; it is not passed to the next.
    if (GetSlotOfficer(post) < 0) posts[postCount++] = post;
  }
  for (int32_t i = 0; i < vassals && i < postCount; ++i) {
    const int32_t candidate = rulers[i];
    // The position-4 officers the candidate would bring along, plus the candidate.
    const int32_t weight = CountInfluencePosition4Officers(GetOfficerInfluence(candidate)) + 1;
    int32_t lands[kRealmLandListRoom];
    const int32_t landCount = ListAdjacentForeignLands(lands, GetOfficerInfluence(candidate));
    ShuffleLandList(lands, lands, landCount);
    // The lands were shuffled, so the first one whose holder's ruler passes both tests decides the
    // lord; a ruler bordering the candidate with several lands is more likely to be met first.
    for (int32_t l = 0; l < landCount; ++l) {
      const int32_t lord = GetLandHolderRuler(lands[l]);
      // Rulers who were there before this call are not in the list and cannot become lords;
      // neither can an unheld land's missing ruler.
      if (lord == candidate || !IsKeptRuler(rulers, vassals, n, lord)) continue;
      // Keeps the lord's influence at four position-4 officers at most: with weight 1, a lord who
      // has 3 reaches 4 and is accepted, one who has 4 would reach 5 and is passed over.
      if (CountInfluencePosition4Officers(GetOfficerInfluence(lord)) + weight >= kMaxVassalPosts) continue;
      BecomeVassal(work, candidate, lord, posts[i]);
      break;
    }
  }
}

// --------------------------------------------------------------- the final fill

void FillFreeLands() {
  int32_t free[kRealmLandListRoom];
  int32_t freeCount = ListFreeLands(free);
  while (freeCount > 0) {
    bool changed = false;
    for (int32_t f = 0; f < freeCount; ++f) {
      int32_t near[kRealmLandListRoom];
      const int32_t nearCount = ListNeighbourLands(near, free[f]);
      ShuffleLandList(near, near, nearCount);
      for (int32_t n = 0; n < nearCount; ++n) {
        const int32_t influence = GetLandHolderInfluence(near[n]);
        if (influence < 0 || influence >= kRealmInfluenceCount) continue;
        const int32_t ruler = GetInfluenceRuler(influence);
        if (!IsOfficerId(ruler)) continue;
        // The loop goes on after a hit, so the last held neighbour in shuffled order keeps the
        // land: for neighbours 5, 9, 2 with 5 and 9 held, the influence of 9 gets it. The land
        // goes to that influence's ruler even when another officer holds the neighbour.
        SetLandHolder(free[f], ruler);
        changed = true;
      }
    }
    // With the realm's own map every land reaches a held one; a map that
    // leaves some land cut off must not loop for ever.
    if (!changed) break;
    freeCount = ListFreeLands(free);
  }
}

}  // namespace

bool DistributeLandsRandomly() {
  if (GetOfficerTable() == nullptr || GetInfluenceTable() == nullptr || GetLandTable() == nullptr) return false;
  DistributionWork& work = g_work;
  work.freeCount = ListFreeLands(work.free);
  // Returns before the first draw, so a realm without free lands leaves the shared generator
  // untouched.
  if (work.freeCount == 0) return true;
  CollectTemplates(work);
  ShuffleLandList(work.free, work.free, work.freeCount);
  CutTerritories(work);
  CollectSlots(work);
  CollectPools(work);
  FoundInfluences(work);
  MakeVassals(work);
  int32_t free[kRealmLandListRoom];
  // The final fill spreads from held lands; with all 24 still free it would have nothing to start
  // from.
  if (ListFreeLands(free) == kLands) return false;
  FillFreeLands();
  return true;
}
