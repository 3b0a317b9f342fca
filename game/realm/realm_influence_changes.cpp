/*
 * Moves officers, posts and lands between influences, and founds, merges, trims and dissolves the
 * influences themselves. ChangeOfficerInfluence and ReleaseOfficerFromInfluence do the step for
 * one officer, and the merge, the cut, the disbanding and the household gathering are built on
 * them. A membership is spread over several shared tables: the officer's class, influence, land
 * and link, the post words and member slots of the influence, the land holders and the lord table.
 * Old posts are therefore given up while the officer's record still tells which ones he had, and
 * only then is it overwritten.
 */
#include "game/realm/realm_influence_changes.h"

#include <cmath>

#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

// Positions 2 and 3 are also recorded in the influence, in its second and third words, so a change
// of either position has to clear the matching word.
constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionOrdinary = 6;
constexpr int32_t kPositionBandRuler = 7;
// The officers in play an influence keeps after a cut.
constexpr int32_t kTrimLimit = 60;
constexpr int32_t kPositionBandMember = 8;
constexpr int32_t kPositionWithoutInfluence = 9;
// The share of the old influence's purse a released player takes.
constexpr int32_t kReleaseShareParam = 171;
// Only influences 0..29 may be disbanded to make room.
constexpr int32_t kDisbandableInfluences = 30;
// An officer taken out of the realm.
constexpr int8_t kOfficerStateGone = 2;
// A founded influence's size class, and the places of the founders' list.
constexpr int16_t kLandFoundingSizeClass = 1;
constexpr int32_t kLandFoundingOfficers = 10;
// The order value a granted land gains.
constexpr int32_t kGrantedLandOrderParam = 81;

bool IsInfluenceIndex(int32_t influence) { return IsRealmInfluence(influence); }
bool IsLandIndex(int32_t land) { return IsRealmLand(land); }
InfluenceRecord* Influence(int32_t influence) { return GetRealmInfluence(influence); }
OfficerRecord* PersonRecord(int32_t officer) { return GetRealmPersonOfficer(officer); }

// The three pending choice words are the twelve bytes the record keeps
// just before the player's officer (its small block).
void ClearPendingChoices() { ClearSmallBlock(GetRealmPlayerRecord()); }

// The post of the officer's position in its influence as it stands now.
void VacatePost(OfficerRecord* record, int32_t officer) {
  // Reads the class and influence from the record, and for a lord also his link, so it has to run
  // before the caller overwrites any of them.
  const int32_t position = record->live.officerClass;
  InfluenceRecord* influence = Influence(record->live.influence);
  if (position == kPositionPost2 && influence != nullptr) {
    influence->second = -1;
  } else if (position == kPositionPost3 && influence != nullptr) {
    influence->third = -1;
  } else if (position == kPositionLord) {
    ReassignOfficerFollowers(officer);
  }
}

// Ruler groups of the disbanding choice, lowest first.
int32_t RulerGroupRank(int32_t influence) {
  const int32_t ruler = GetInfluenceRuler(influence);
  // A ruler of 0..99 ranks 2, a created officer 1 and any other 0. GetOfficerGroupRank runs the
  // other way, with 0 for officers 0..99, so the two cannot stand in for each other.
  if (ruler >= 0 && ruler <= 99) return 2;
  if (ruler >= kFirstCreatedOfficer && ruler <= kLastCreatedOfficer) return 1;
  return 0;
}
bool RulerGroupAfter(const int32_t* left, const int32_t* right) {
  return RulerGroupRank(*left) > RulerGroupRank(*right);
}
bool MoreOfficersInPlay(const int32_t* left, const int32_t* right) {
  return CountInfluenceOfficersInPlay(*left) > CountInfluenceOfficersInPlay(*right);
}

// The member order of the cut by counters, ascending.
int64_t CountersOf(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // Both counters are added in 64 bits, so that two large ones cannot overflow and upset the
  // order. An officer without a record counts as 0.
  return record != nullptr ? static_cast<int64_t>(record->live.counterA) + record->live.counterB : 0;
}
bool CountersAfter(const int32_t* left, const int32_t* right) { return CountersOf(*left) > CountersOf(*right); }

void ReleaseInfluenceOfficers(int32_t influence) {
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = PersonRecord(officer);
    // Releasing a lord during the scan changes the links and lands of his followers but not their
    // influence, so those still ahead are found and released in their turn.
    if (record != nullptr && record->live.influence == influence) ReleaseOfficerFromInfluence(officer);
  }
}

}  // namespace

// ------------------------------------------------------------ the lord table

LordTableEntry* GetLordTableEntry(int32_t entry) { return GetRealmOfficerSlot(GetRealmOfficerSlotTable(), entry); }

void ClearLordTable() {
  RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  if (slots == nullptr) return;
  for (LordTableEntry& entry : slots->slots) {
    entry.officer = -1;
    entry.bytes[0] = entry.bytes[1] = 0;
  }
}

void LeaveLordPosts(int32_t officer) {
  for (int32_t e = 0; e < kLordTableEntries; ++e) {
    LordTableEntry* entry = GetLordTableEntry(e);
    // The scan does not stop at the first hit, so an officer entered more than once leaves all his
    // entries. The two bytes of an entry stay as they are.
    if (entry != nullptr && entry->officer == officer) entry->officer = -1;
  }
}

// ------------------------------------------------------------------ capitals

bool MoveOfficersBetweenLands(int32_t from, int32_t to) {
  if (from == to || !IsLandIndex(from) || !IsLandIndex(to)) return false;
  const int32_t holder = GetLandHolder(to);
  if (!IsOfficer(holder)) return false;
  const int32_t influence = GetOfficerInfluence(holder);
  // Both lands must be held by officers of the same influence; a move into foreign or unheld land
  // is refused before anything is written.
  if (!IsInfluenceIndex(influence) || influence != GetLandHolderInfluence(from)) return false;
  const int32_t ruler = GetInfluenceRuler(influence);
  // A lord seated in the land keeps it; the ruler may always move in.
  if (holder != ruler && GetOfficerLand(holder) == to) return false;
  if (!IsOfficer(ruler)) return false;
  // The ruler takes over the target land, while the holder of the land left behind is not changed.
  SetLandHolder(to, ruler);
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // Only members standing in `from` move. The ruler is treated like the others here, so if he
    // sits elsewhere he holds `to` without being moved there.
    if (IsOfficerInPlay(officer) && GetOfficerInfluence(officer) == influence && GetOfficerLand(officer) == from) {
      SetOfficerLand(officer, to);
    }
  }
  return true;
}

// ----------------------------------------------------------------- followers

void ReassignOfficerFollowers(int32_t officer) {
  // Hands everything that hung on a lord to his own superior. If lord 300 is linked to officer 12,
  // the followers of 300 become linked to 12 and take 12's land, and the lands held by 300 pass to
  // 12. The superior is read from the lord's link, so callers must not clear that link first.
  const OfficerRecord* lord = PersonRecord(officer);
  if (lord == nullptr || !IsInfluenceIndex(lord->live.influence)) return;
  const int32_t leader = lord->live.link;
  const int32_t leaderLand = IsOfficer(leader) ? GetOfficerLand(leader) : -1;
  // With a link of -1 the followers are cut loose and get -1 too, but keep their land. A link that
  // is neither -1 nor an officer leaves them untouched.
  if (leader == -1 || IsOfficer(leader)) {
    for (int32_t follower = 0; follower <= kLastOfficer; ++follower) {
      OfficerRecord* record = GetRealmOfficer(follower);
      if (record == nullptr || record->live.link != officer) continue;
      record->live.link = static_cast<int16_t>(leader);
      if (IsLandIndex(leaderLand) && OfficerHasPerson(record)) record->live.extra = static_cast<int8_t>(leaderLand);
    }
  }
  bool slotFreed = false;
  // An officer is expected in one member slot at most: the inner break leaves the slots and
  // slotFreed ends the outer loop at the first match.
  for (int32_t i = 0; i < kInfluenceCount && !slotFreed; ++i) {
    InfluenceRecord* influence = Influence(i);
    if (influence == nullptr) break;
    for (int16_t& slot : influence->members) {
      if (slot != officer) continue;
      slot = -1;
      slotFreed = true;
      break;
    }
  }
  // Without a superior there is nobody to receive the lands, so they keep their holder.
  if (IsOfficer(leader)) {
    for (int32_t land = 0; land < kLandCount; ++land) {
      if (GetLandHolder(land) == officer) SetLandHolder(land, leader);
    }
  }
  LeaveLordPosts(officer);
}

// ------------------------------------------------------- joining and leaving

void ChangeOfficerInfluence(int32_t officer, int32_t influence, int32_t position) {
  OfficerRecord* record = PersonRecord(officer);
  InfluenceRecord* target = Influence(influence);
  if (record == nullptr || target == nullptr) return;
  const bool isPlayer = officer == GetPlayerOfficerIndex();
  if (isPlayer) ClearPendingChoices();
  // The old post must go before the new class and influence are written; otherwise the word of the
  // new influence would be cleared and the old one would still name the officer.
  VacatePost(record, officer);
  // A position of -1 lets the influence choose: 8 when its ruler has position 7, else 6.
  if (position == -1) position = IsRulerPosition7(influence) ? kPositionBandMember : kPositionOrdinary;
  record->live.officerClass = static_cast<int8_t>(position);
  record->live.influence = static_cast<int8_t>(influence);
  record->live.extra = static_cast<int8_t>(GetInfluenceCapitalLand(influence));
  const int32_t ruler = target->leader;
  // The ruler himself gets no link, as he would otherwise follow himself; nor does anybody when
  // the influence has no valid ruler.
  record->live.link = static_cast<int16_t>(officer == ruler || !IsOfficer(ruler) ? -1 : ruler);
  record->live.counterA = 0;
  record->live.counterB = 0;
  // The player's own purse goes into the influence before it is cleared. For any other officer it
  // is cleared without being added.
  if (isPlayer) AddToInfluenceResources(&record->live.counters, target);
  ClearCounterBlock(&record->live.counters);
}

void ReleaseOfficerFromInfluence(int32_t officer) {
  OfficerRecord* record = PersonRecord(officer);
  if (record == nullptr) return;
  const bool isPlayer = officer == GetPlayerOfficerIndex();
  if (isPlayer) ClearPendingChoices();
  // Kept because the record's influence becomes -1 below, while the share at the end still needs
  // the old one.
  const int32_t oldInfluence = record->live.influence;
  VacatePost(record, officer);
  // The officer is put in a random land. The draw is made on each release, even when the caller
  // sets another land straight afterwards, so it takes one step of the shared random sequence.
  const int32_t land = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(kLandCount)));
  record->live.officerClass = kPositionWithoutInfluence;
  record->live.influence = -1;
  record->live.counterA = 0;
  record->live.counterB = 0;
  record->live.extra = static_cast<int8_t>(land);
  record->live.link = -1;
  const InfluenceRecord* old = Influence(oldInfluence);
  if (!isPlayer || old == nullptr) return;
  // The parameter is a percentage in thousandths: 20000 gives 20 percent and so a share of 0.2. An
  // old purse amount of 1234 then pays 246, the fraction being cut off. The old purse is only
  // read.
  const float share = static_cast<float>(GetParameterAThousandths(kReleaseShareParam)) / 1000.0f * 0.01f;
  AddClampedCounterFirst(&record->live.counters,
                         static_cast<int32_t>(std::trunc(static_cast<float>(old->resources.counter0) * share)));
  AddClampedCounterSecond(&record->live.counters,
                          static_cast<int32_t>(std::trunc(static_cast<float>(old->resources.counter1) * share)));
  AddClampedCounterThird(&record->live.counters,
                         static_cast<int32_t>(std::trunc(static_cast<float>(old->resources.counter2) * share)));
}

// ---------------------------------------------------------------- influences

void DestroyInfluence(int32_t influence) {
  InfluenceRecord* record = Influence(influence);
  if (record == nullptr) return;
  // The name goes too: the record is reused by the next influence founded.
  InitInfluenceRecordFull(record);
  // The other influences' relations towards this index are reset as well, or the next influence
  // founded here would inherit them.
  for (int32_t i = 0; i < kInfluenceCount; ++i) InitRelationEntry(GetInfluenceRelation(Influence(i), influence));
  ReleaseInfluenceOfficers(influence);
}

void PickRandomEligibleInfluence() {
  int32_t list[kDisbandableInfluences];
  int32_t count = 0;
  const int32_t player = GetPlayerOfficerValue();
  for (int32_t i = 0; i < kDisbandableInfluences; ++i) {
    // Only used influences whose ruler has position 7 can be chosen, and never the player's.
    if (IsOfficer(GetInfluenceRuler(i)) && IsRulerPosition7(i) && i != player) list[count++] = i;
  }
  if (count == 0) return;
  if (count >= 2) {
    // The least important key is applied first. As a stable sort keeps the earlier order among
    // equals, the number of officers decides, then the ruler's group, and the shuffle settles what
    // is still equal.
    ShuffleIds(count, list);
    StableSortIds(list, count, &RulerGroupAfter, false);
    StableSortIds(list, count, &MoreOfficersInPlay, false);
  }
  // The officers leave while the record still has its posts and purse. DestroyInfluence then finds
  // no members left to release.
  ReleaseInfluenceOfficers(list[0]);
  DestroyInfluence(list[0]);
}

// Founds influence `influence` with officers[0] as ruler and the rest as his band, all placed in
// `land`. A used influence is emptied first. Gives -1 only when the arguments are refused, before
// anything has changed.
int32_t FoundInfluenceInLand(const int32_t* officers, int32_t influence, int32_t land, int32_t count) {
  InfluenceRecord* record = Influence(influence);
  if (record == nullptr || !IsLandIndex(land) || count < 0 || count > kTrimLimit) return -1;
  if (officers == nullptr && count > 0) return -1;
  if (IsOfficer(record->leader)) {
    // Taken off the map, not released: they stay in play where no land
    // holds them until a later rule places them.
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      if (!IsOfficerInPlay(officer) || GetOfficerInfluence(officer) != influence) continue;
      OfficerRecord* member = GetRealmOfficer(officer);
      member->live.officerClass = -1;
      member->live.influence = -1;
      member->live.extra = -1;
      member->live.link = -1;
    }
    InitInfluenceRecordFull(record);
  }
  const int32_t ruler = count > 0 ? officers[0] : -1;
  // Without a valid first officer the work ends here: a formerly used influence has been emptied,
  // no new one is set up, and the index is still returned.
  if (!IsOfficer(ruler)) return influence;
  InitInfluenceRecord(record);
  const int32_t colour = FindFreeRealmColourIndex();
  // homeLand receives the free colour index and not the land; `colour` holds the style looked up
  // from that index. The founding land is stored only in the members' records.
  record->homeLand = static_cast<int16_t>(colour);
  record->colour = static_cast<int16_t>(GetColourStyle(colour));
  record->nameId = -1;
  record->scenarioValue = kLandFoundingSizeClass;
  record->leader = static_cast<int16_t>(ruler);
  for (int32_t i = 0; i < count; ++i) {
    OfficerRecord* member = PersonRecord(officers[i]);
    // Entries that are no officers are passed over, so a caller with fewer people than places can
    // fill up the list with -1.
    if (!IsOfficer(officers[i]) || member == nullptr) continue;
    // The ruler listed again would become a member led by himself.
    if (i > 0 && officers[i] == ruler) continue;
    member->live.extra = static_cast<int8_t>(land);
    member->live.officerClass = static_cast<int8_t>(i == 0 ? kPositionBandRuler : kPositionBandMember);
    member->live.influence = static_cast<int8_t>(influence);
    member->live.link = static_cast<int16_t>(i == 0 ? -1 : ruler);
  }
  return influence;
}

int32_t FoundInfluenceInLastFreeSlot(int32_t land, const int32_t* officers) {
  // Searches downwards from 29, so the highest free index is taken and the low ones stay free
  // longest.
  for (int32_t influence = kDisbandableInfluences - 1; influence >= 0; --influence) {
    if (!IsOfficer(GetInfluenceRuler(influence))) {
      // The count passed is always ten, so the array must have ten readable places even when fewer
      // officers take part.
      return FoundInfluenceInLand(officers, influence, land, kLandFoundingOfficers);
    }
  }
  return -1;
}

void MergeInfluence(int32_t a, int32_t b) {
  InfluenceRecord* from = Influence(a);
  InfluenceRecord* into = Influence(b);
  if (from == nullptr || into == nullptr || a == b) return;
  // The purse is moved before DestroyInfluence resets the record; afterwards there would be
  // nothing left to add.
  AddToInfluenceResources(&from->resources, into);
  int32_t officers[kRealmOfficerListLimit];
  // The members are listed before the first one moves, because each move changes the membership
  // the list is drawn from. Whoever is not listed but still belongs to `a` is released by
  // DestroyInfluence.
  const int32_t count = ListInfluenceOfficersInPlay(officers, a);
  for (int32_t i = 0; i < count; ++i) ChangeOfficerInfluence(officers[i], b, -1);
  DestroyInfluence(a);
}

void TrimInfluenceMembers(int32_t influence) {
  if (!IsInfluenceIndex(influence)) return;
  int32_t list[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(list, influence);
  if (count <= kTrimLimit) return;
  const bool playerInfluence = influence == GetPlayerOfficerValue();
  const int32_t player = GetPlayerOfficerIndex();
  int32_t candidates[kOfficerCount];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = list[i];
    // The player and his circle are spared only in the player's own influence; elsewhere a circle
    // officer can be cut like any other.
    if (playerInfluence && (officer == player || IsPlayerCircleOfficer(officer))) continue;
    const int32_t position = GetOfficerPosition(officer);
    // Positions 0..4 and 7 are never cut, so rulers, post holders and lords keep their places and
    // the candidates can be fewer than the excess.
    if ((position >= 0 && position <= kPositionLord) || position == kPositionBandRuler) continue;
    candidates[n++] = officer;
  }
  if (n >= 2) {
    // The keys run from least to most important: position decides, then the counters, then the
    // officer group, and the shuffle breaks the remaining ties.
    ShuffleIds(n, candidates);
    StableSortIds(candidates, n, &OfficerGroupAfter, true);
    StableSortIds(candidates, n, &CountersAfter, true);
    StableSortIds(candidates, n, &OfficerPositionAfter, true);
  }
  // With 67 officers the excess is 7. If only 4 are candidates, those 4 leave and 63 remain, above
  // the limit.
  const int32_t excess = count - kTrimLimit;
  for (int32_t i = 0; i < excess && i < n; ++i) ReleaseOfficerFromInfluence(candidates[i]);
}

int32_t GetOfficerGroupRank(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  if (officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer) return 1;
  return 2;
}

bool OfficerGroupAfter(const int32_t* left, const int32_t* right) {
  return GetOfficerGroupRank(*left) > GetOfficerGroupRank(*right);
}

bool OfficerPositionAfter(const int32_t* left, const int32_t* right) {
  return GetOfficerPosition(*left) > GetOfficerPosition(*right);
}

bool CompareOfficerMeritAbove(const int32_t* left, const int32_t* right) {
  // A pair in which either has no person counts as equal, so neither is put above the other.
  // CountersAfter differs: it compares such officers by their counters.
  if (GetRealmPersonOfficer(*left) == nullptr || GetRealmPersonOfficer(*right) == nullptr) return false;
  return CountersOf(*left) > CountersOf(*right);
}

void ClearInfluenceCampaign(int32_t influence) {
  // Only the state part is reset; the ruler, the posts and the purse stay.
  if (InfluenceRecord* record = Influence(influence)) InitInfluenceState(&record->state);
}

// --------------------------------------------------------- the player's circle

int32_t GatherPlayerHousehold() {
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficerInPlay(player)) return 0;
  const int32_t influence = GetOfficerInfluence(player);
  if (!IsInfluenceIndex(influence)) return 0;
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  // Unfilled places hold -1, which fails the in-play test below, so the loop needs no separate
  // count.
  int32_t circle[4] = {GetSecondOfficer(record), kRealmOfficer1700, -1, -1};
  if (HasPartnerInPlay()) {
    circle[2] = GetPartnerSlot(0);
    circle[3] = GetPartnerSlot(1);
  }
  int32_t handled = 0;
  for (const int32_t officer : circle) {
    if (!IsOfficerInPlay(officer)) continue;
    const int32_t own = GetOfficerInfluence(officer);
    if (own != influence) {
      // An officer serving elsewhere is released first, which gives up his post there and sets
      // position 9, so the join below has no post left to vacate. One without an influence joins
      // directly.
      if (IsInfluenceIndex(own)) ReleaseOfficerFromInfluence(officer);
      ChangeOfficerInfluence(officer, influence, -1);
    }
    // Officers who were already in the player's influence count too, so the result is the size of
    // the circle in play and not the number of moves.
    ++handled;
  }
  return handled;
}

// ------------------------------------------------------------ the month record

void RebuildMonthRecord(MonthStatisticsRecord* record) {
  if (record == nullptr) return;
  // The council rebuilds a record the turn start already filled: appending
  // to it would list every officer twice.
  ResetMonthRecord(record);
  ComputeInfluenceIncomes(record->incomes);
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    if (!IsOfficerInPlay(officer)) continue;
    const int32_t influence = GetOfficerInfluence(officer);
    if (IsRealmInfluence(influence)) {
      AddOfficerToBlock(record, influence, officer, GetOfficerPosition(officer));
    } else if (influence == -1 && record->freeOfficerCount >= 0 && record->freeOfficerCount < kOfficerCount) {
      // Only an influence of exactly -1 makes an officer free; another value outside 0..39 puts
      // him in neither list. The count is checked on both sides before it is used as an index.
      record->freeOfficers[record->freeOfficerCount++] = officer;
    }
  }
}

// ---------------------------------------------------- the commands' changes

int32_t CreateInfluenceForOfficer(int32_t officer) {
  if (!IsOfficer(officer) || GetInfluenceTable() == nullptr) return -1;
  // A band is disbanded only when no index is unused. If none can be disbanded either, CreateForce
  // is still called and its result is tested below.
  if (FindUnusedInfluence() < 0) PickRandomEligibleInfluence();
  const int32_t created = CreateForce(GetInfluenceTable(), officer);
  return IsInfluenceIndex(created) ? created : -1;
}

void RemoveOfficerFromPlay(int32_t officer) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return;
  if (RealmPlayerRecord* player = GetRealmPlayerRecord()) {
    for (int16_t& entry : player->officerList) {
      if (entry == officer) entry = -1;
    }
  }
  record->live.state = kOfficerStateGone;
  const int32_t position = record->live.officerClass;
  // The post is looked for in all influences and not just the officer's own, so it is found even
  // when his influence field no longer matches. The search ends at the first word naming him.
  if (position == kPositionPost2 || position == kPositionPost3) {
    for (int32_t i = 0; i < kInfluenceCount; ++i) {
      InfluenceRecord* influence = Influence(i);
      if (influence == nullptr) break;
      int16_t& post = position == kPositionPost2 ? influence->second : influence->third;
      if (post != officer) continue;
      post = -1;
      break;
    }
  } else if (position == kPositionLord) {
    // Must come before the link and influence are cleared below, as the followers' new superior is
    // read from them.
    ReassignOfficerFollowers(officer);
  }
  if (OfficerHasPerson(record)) record->live.influence = -1;
  record->live.link = -1;
  record->live.extra = -1;
}

void GrantLandToOfficer(int32_t officer, int32_t land) {
  LandRecord* landRecord = GetLandRecord(land);
  if (landRecord == nullptr || !IsOfficer(officer)) return;
  const int32_t holder = GetLandHolder(land);
  // A holder who sits in the land himself is not displaced. If the officer to be rewarded is that
  // holder, nothing changes either.
  if (IsOfficer(holder) && GetOfficerLand(holder) == land) return;
  const int32_t position = GetOfficerPosition(officer);
  int32_t receiver = -1;
  // Positions 0, 1 and 4 hold land in their own name, while 2, 3, 5 and 6 pass it to the officer
  // they are linked to. For an officer of position 6 linked to 12, the land goes to 12. Any other
  // position receives nothing.
  if (position == 0 || position == 1 || position == kPositionLord) {
    receiver = officer;
  } else if (position >= kPositionPost2 && position <= kPositionOrdinary) {
    receiver = GetOfficerLinkedOfficer(officer);
  }
  if (!IsOfficer(receiver)) return;
  SetLandHolder(land, receiver);
  landRecord->bytes[0] = 0;
  AddClampedSmall(&landRecord->adjustment, GetParameterAInt(kGrantedLandOrderParam));
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    const InfluenceRecord* influence = Influence(i);
    if (influence == nullptr) break;
    const int8_t* lands = influence->state.landBytes;
    // A campaign that starts from the land or aims at it was planned under the old holder, so it
    // is dropped for every influence, the receiver's included.
    if (lands[0] == land || lands[1] == land) ClearInfluenceCampaign(i);
  }
}
