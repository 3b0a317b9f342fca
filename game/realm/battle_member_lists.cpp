/*
 * Builds battle member records, the slot lists of who fights on a side, with their roles, marks
 * and troops. The list builders share one path: reset the record, gather officers from the realm's
 * lists, drop the unfit, order them with random ties, append them without duplicates, and score
 * them. The general's role must be set before scoring, because scoring reads the leading influence
 * from it. The support functions instead add to a record already built: support goes into slots 8
 * and 9, a garrison into slots from 10 on. Troops are limited by the purse of the influence that
 * pays for them.
 */
#include "game/realm/battle_member_lists.h"

// Sections: scores, sort keys, builders.

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/land_requests.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/realm/realm_officer_selections.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/list_sort/list_sort.h"

#include <initializer_list>

namespace {

// Influences 0..48 share a budget; the others are no influence here.
constexpr int32_t kLastScoredInfluence = 48;
// One threshold splits the player's influence in two: BuildPlayerArmy takes officers at or above
// it, BuildInfluenceLowLevelMembers those below it.
constexpr int32_t kParamArmyFriendship = 59;
constexpr int32_t kCampaignOfficerSlots = 9;

// The null check comes first, so an id without a record simply counts as having no person.
bool HasPerson(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

// Gives -1 for an officer without a person. That value fails IsScored, so such a member is paid
// from no purse of its own.
int32_t InfluenceOf(int32_t officer) { return HasPerson(officer) ? GetOfficerInfluence(officer) : -1; }

bool IsScored(int32_t influence) { return influence >= 0 && influence <= kLastScoredInfluence; }

// What a member would bring if the purse had no limit: ten for each point of the scaled stat.
int32_t TenTimesScaled(int32_t officer) { return 10 * GetOfficerScaledStat(officer); }

// Refuses quietly when the record is full, the id is no officer or the officer is already listed,
// and then leaves the count alone. Callers rely on this: they append a leader first and the full
// officer list afterwards, and they test the count to learn whether an entry was taken. The role
// is not touched here.
void Append(BattleMemberRecord* record, int32_t* count, int32_t officer) {
  if (*count >= kBattleMemberSlots || !IsOfficer(officer)) return;
  // Looks only at the first `count` slots, so the list must be filled without gaps from slot 0.
  for (int32_t i = 0; i < *count; ++i) {
    if (record->slots[i].officer == officer) return;
  }
  BattleMemberSlot& slot = record->slots[(*count)++];
  slot.officer = static_cast<int16_t>(officer);
  slot.playerMark = 0;
}

}  // namespace

// ------------------------------------------------------------------ scores

void ComputeBattleMemberScores(BattleMemberRecord* record, float factor) {
  // Works in two passes. First, listed officers get their plain strength score while the distinct
  // influences are collected. Then, for influences 0..48, that score is replaced by a share of the
  // purse. A member whom no influence pays for keeps the strength score.
  if (record == nullptr) return;
  int32_t leader = -1;
  // If several slots carry the general's role, the last of them names the leading influence.
  // Without a general the leader stays -1 and nobody pays for members outside 0..48.
  for (const BattleMemberSlot& slot : record->slots) {
    if ((slot.role & kMemberRoleGeneral) != 0 && IsOfficer(slot.officer)) leader = InfluenceOf(slot.officer);
  }
  int32_t influences[kBattleMemberSlots];
  int32_t influenceCount = 0;
  for (BattleMemberSlot& slot : record->slots) {
    if (!IsOfficer(slot.officer)) continue;
    slot.troops = static_cast<int16_t>(GetOfficerStrengthScore(slot.officer));
    const int32_t influence = InfluenceOf(slot.officer);
    bool seen = false;
    // A slot adds one influence at most, so the array of slot size cannot overflow.
    for (int32_t i = 0; i < influenceCount; ++i) seen = seen || influences[i] == influence;
    if (!seen) influences[influenceCount++] = influence;
  }
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t i = 0; i < influenceCount; ++i) {
    const int32_t e = influences[i];
    if (!IsScored(e)) continue;
    const CounterBlock* purse = GetInfluencePurse(e);
    // The factor scales the purse before it is shared, so two sides drawn from one influence can
    // split it. A missing purse counts as 0, which leaves its members without troops.
    const int32_t budget = static_cast<int32_t>(static_cast<float>(purse != nullptr ? purse->counter1 : 0) * factor);
    // Members of the influence itself belong to it. Members outside 0..48 are paid by the
    // general's influence, except the player, who keeps his strength score in that case.
    auto isMember = [e, leader, player](int32_t officer) {
      const int32_t own = InfluenceOf(officer);
      if (own == e) return true;
      return !IsScored(own) && e == leader && officer != player;
    };
    int32_t sum = 0;
    for (const BattleMemberSlot& slot : record->slots) {
      if (IsOfficer(slot.officer) && isMember(slot.officer)) sum += TenTimesScaled(slot.officer);
    }
    // Members without any strength keep 0 whatever their share.
    const float share = sum > 0 ? static_cast<float>(budget) / static_cast<float>(sum) : 1.0f;
    // The cap at 1 means a rich purse gives nobody more than ten times his scaled stat. With a
    // budget of 500 and a total want of 1000 the ratio is 0.5, so a member with a scaled stat of
    // 60 gets 300 instead of 600.
    const float ratio = share < 1.0f ? share : 1.0f;
    for (BattleMemberSlot& slot : record->slots) {
      if (!IsOfficer(slot.officer) || !isMember(slot.officer)) continue;
      slot.troops = static_cast<int16_t>(static_cast<float>(TenTimesScaled(slot.officer)) * ratio);
    }
  }
}

// --------------------------------------------------------------- sort keys

namespace {

// a goes after b; officers without a person never move.
template <typename Key>
bool After(const int32_t* a, const int32_t* b, Key key) {
  // The strict comparison puts larger keys first and reports equal keys as unordered, so a stable
  // sort leaves ties as an earlier pass or the shuffle arranged them.
  return HasPerson(*a) && HasPerson(*b) && key(*a) < key(*b);
}

// The value compared with the friendship threshold is the live rank field; an officer without a
// record counts as 0.
int32_t Friendship(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.rank : 0;
}

// Officers 0..99 first, then the created officers, then the others.
int32_t Group(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  return officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer ? 1 : 2;
}

bool GroupFirst(const int32_t* a, const int32_t* b) {
  // After puts larger keys first, so the group is negated: group 0 gives 0, group 1 gives -1, and
  // the smaller group leads.
  return After(a, b, [](int32_t officer) { return -Group(officer); });
}

// Shuffled, then one pass per key: the last key decides first.
void SortCandidates(int32_t* ids, int32_t count, std::initializer_list<IdOrder> keys) {
  // The shuffle must come before the sorting passes, as it settles the order of officers equal in
  // all keys. With the keys {rank value, GroupFirst} the group decides, rank value orders within a
  // group, and chance orders the rest.
  ShuffleIds(count, ids);
  for (const IdOrder key : keys) StableSortIds(ids, count, key, false);
}

}  // namespace

// ---------------------------------------------------------------- builders

namespace {

// These officers stand with the player. The builders of other lists use this test to leave them
// out, and MarkPlayerCircleMembers uses it to find them.
bool IsPlayerCompanion(int32_t officer) {
  return IsSecondOfficer(officer) || IsPlayerPartnerOfficer(officer) || officer == kRealmOfficer1700;
}

// The first `limit` of `candidates` in the side order, member 0 leading.
void ListSide(BattleMemberRecord* record, int32_t* candidates, int32_t count, int32_t limit) {
  InitBattleMemberRecord(record);
  // ComparePreferPosition2 runs last and therefore outweighs the other keys;
  // CompareOfficerRankValue runs first and only breaks ties that the later passes leave.
  SortCandidates(candidates, count,
                 {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerStat, &ComparePreferPosition4,
                  &ComparePreferPosition3, &ComparePreferPosition2});
  int32_t listed = 0;
  // The loop counts listed members rather than candidates tried, so an id that Append refuses does
  // not use up a place.
  for (int32_t i = 0; i < count && listed < limit; ++i) Append(record, &listed, candidates[i]);
  if (listed > 0) record->slots[0].role = kMemberRoleGeneral;
}

// Checks the whole record instead of stopping at the first empty slot, so gaps do not matter.
int32_t CountListed(const BattleMemberRecord& record) {
  int32_t count = 0;
  for (const BattleMemberSlot& slot : record.slots) count += IsOfficer(slot.officer) ? 1 : 0;
  return count;
}

}  // namespace

// Lists the player, his companions in play, then the officers of his influence who reach the
// friendship threshold. The share of the influence's officers that was listed becomes the scoring
// factor and goes back through `factor`. BuildInfluenceLowLevelMembers scores with 1 less such a
// factor, so passing it on splits one purse between the two lists.
void BuildPlayerArmy(BattleMemberRecord* record, float* factor) {
  // Set before the null check, so the caller gets a usable factor even without a record.
  if (factor != nullptr) *factor = 1.0f;
  if (record == nullptr) return;
  InitBattleMemberRecord(record);
  int32_t count = 0;
  const int32_t player = GetPlayerOfficerIndex();
  Append(record, &count, player);
  // The count is 1 only if Append accepted the player; otherwise slot 0 holds nobody to mark.
  if (count == 1) {
    record->slots[0].playerMark = kMemberFirstPlayer;
    record->slots[0].role = kMemberRoleGeneral;
  }
  const RealmPlayerRecord* playerRecord = GetRealmPlayerRecord();
  const int32_t second = playerRecord != nullptr ? GetSecondOfficer(playerRecord) : -1;
  // Companions are added without a look at kPlayerArmyMembers; only the fill from the influence
  // further down stops at that limit.
  if (IsOfficerInPlay(second)) Append(record, &count, second);
  if (IsOfficer1700InPlay()) Append(record, &count, kRealmOfficer1700);
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    const int32_t partner = GetPartnerSlot(slot);
    if (IsOfficerInPlay(partner)) Append(record, &count, partner);
  }
  const int32_t influence = GetPlayerOfficerValue();
  int32_t candidates[kRealmOfficerListLimit];
  const int32_t found = ListInfluenceOfficersInPlay(candidates, influence);
  const int32_t ruler = GetInfluenceRuler(influence);
  const int32_t least = GetParameterAInt(kParamArmyFriendship);
  int32_t kept = 0;
  for (int32_t i = 0; i < found; ++i) {
    // The ruler is left out whatever his friendship. The list is compacted in place, which works
    // because `kept` never passes `i`.
    if (candidates[i] != ruler && Friendship(candidates[i]) >= least) candidates[kept++] = candidates[i];
  }
  SortCandidates(candidates, kept, {&CompareOfficerSecondResource, &CompareOfficerRankValue, &CompareOfficerPosition});
  // Companions may turn up again among the candidates; Append drops them and their place goes to
  // the next officer.
  for (int32_t i = 0; i < kept && count < kPlayerArmyMembers; ++i) Append(record, &count, candidates[i]);
  const int32_t officers = CountInfluenceOfficers(influence);
  // An influence without officers (a player without one) scales nothing.
  const float share = officers > 0 ? static_cast<float>(count) / static_cast<float>(officers) : 1.0f;
  if (factor != nullptr) *factor = share;
  ComputeBattleMemberScores(record, share);
}

// Lists the campaign of the influence whose front aims at `land` and returns that influence's
// ruler. When no influence aims there, the record stays reset and the result is -1.
int32_t BuildCampaignMembers(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return -1;
  InitBattleMemberRecord(record);
  const int32_t influence = FindInfluenceTargetingLand(land);
  InfluenceRecord* attacker = GetRealmInfluence(influence);
  if (attacker == nullptr) {
    ComputeBattleMemberScores(record, 1.0f);
    return -1;
  }
  const InfluenceState* campaign = GetInfluenceState(attacker);
  int32_t count = 0;
  Append(record, &count, GetInfluenceStateOfficer(campaign));
  // Empty officer slots and a repeated commander are dropped by Append. Without a commander the
  // first named officer moves up to slot 0 and becomes the general.
  for (int32_t i = 0; i < kCampaignOfficerSlots; ++i) Append(record, &count, GetInfluenceOfficer(campaign, i));
  if (count > 0) record->slots[0].role = kMemberRoleGeneral;
  ComputeBattleMemberScores(record, 1.0f);
  return GetInfluenceRuler(influence);
}

// Lists officers of the player's influence apart from himself: the ruler, the companions and
// officers linked to the player are all left out. Returns the ruler, who is not in the list.
int32_t BuildPlayerSideMembers(BattleMemberRecord* record) {
  if (record == nullptr) return -1;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t ruler = GetInfluenceRuler(influence);
  int32_t candidates[kRealmOfficerListLimit];
  const int32_t found = ListInfluenceOfficersInPlay(candidates, influence);
  int32_t kept = 0;
  for (int32_t i = 0; i < found; ++i) {
    const int32_t officer = candidates[i];
    if (officer == player || officer == ruler || IsPlayerCompanion(officer)) continue;
    // The player must be a valid officer before links are compared, or an officer without a link
    // could match a player index that is none.
    if (IsOfficer(player) && GetOfficerLinkedOfficer(officer) == player) continue;
    candidates[kept++] = officer;
  }
  ListSide(record, candidates, kept, kPlayerArmyMembers);
  const int32_t officers = CountInfluenceOfficers(influence);
  // The listed members count one more than they are: 5 listed out of 12 officers give 6/12, so
  // half the purse is used. An influence that counts no officers uses a factor of 1 and avoids the
  // division by zero.
  const float factor =
      officers > 0 ? static_cast<float>(CountListed(*record) + 1) / static_cast<float>(officers) : 1.0f;
  ComputeBattleMemberScores(record, factor);
  return ruler;
}

// Position decides first here, then stat, group and rank value. A null list or fewer than two ids
// are left alone.
void SortEventBattleCandidates(int32_t* ids, int32_t count) {
  if (ids == nullptr || count < 2) return;
  SortCandidates(ids, count, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerStat, &CompareOfficerPosition});
}

// Adds the bits to those already set, so a general keeps that role. Members outside the player's
// circle are not changed.
void MarkPlayerCircleMembers(BattleMemberRecord* record, uint8_t bits) {
  if (record == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  for (BattleMemberSlot& slot : record->slots) {
    if (!IsOfficer(slot.officer)) continue;
    if (slot.officer == player || IsPlayerCompanion(slot.officer)) slot.role |= bits;
  }
}

// Lists the followers of the ruler over the player's present land, in play and outside the
// player's circle. The purse is used in full, and the ruler is returned although this function
// does not add him separately.
int32_t BuildFilteredMembers(BattleMemberRecord* record) {
  if (record == nullptr) return -1;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = GetLandHolderRuler(GetPlayerLand());
  int32_t candidates[kOfficerCount];
  const int32_t found = SelectRulerFollowers(ruler, candidates);
  int32_t kept = 0;
  for (int32_t i = 0; i < found; ++i) {
    const int32_t officer = candidates[i];
    if (officer == player || IsPlayerCompanion(officer) || !IsOfficerInPlay(officer)) continue;
    candidates[kept++] = officer;
  }
  ListSide(record, candidates, kept, kPlayerArmyMembers);
  ComputeBattleMemberScores(record, 1.0f);
  return ruler;
}

// ------------------------------------------------------------- land lists

namespace {

constexpr int32_t kParamLandBand1 = 150;
constexpr int32_t kParamLandBand2 = 151;
constexpr int32_t kParamLandBand3 = 152;
constexpr int32_t kLandDefenders = 3;
constexpr int32_t kLordPosition = 4;
constexpr int32_t kDevelopedLandMembers = 6;

// The land's first byte is the value that the level bands and member limits go by; an unknown land
// counts as 0.
int32_t LandValue(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  return record != nullptr ? record->bytes[0] : 0;
}

// The officers in play who follow the holder of `land`, but the player.
int32_t FollowersOfHolder(int32_t land, int32_t* out) {
  // `out` serves both as the selection buffer and as the filtered result, so it needs room for
  // kOfficerCount ids, not just for those kept.
  const int32_t found = SelectDominatorFollowers(land, out);
  const int32_t player = GetPlayerOfficerIndex();
  int32_t kept = 0;
  for (int32_t i = 0; i < found; ++i) {
    if (out[i] != player && IsOfficerInPlay(out[i])) out[kept++] = out[i];
  }
  return kept;
}

// The land's holder first when he is a lord or sits in his capital, then
// his followers in `keys` order, `limit` members at most.
int32_t ListLandOfficers(BattleMemberRecord* record, int32_t land, int32_t limit,
                         std::initializer_list<IdOrder> keys) {
  InitBattleMemberRecord(record);
  const int32_t holder = GetLandHolder(land);
  int32_t count = 0;
  // A holder who passes neither test is left out, and the best follower then takes slot 0 and the
  // general's role.
  if (IsOfficer(holder) &&
      (GetOfficerPosition(holder) == kLordPosition || GetInfluenceCapitalLand(InfluenceOf(holder)) == land)) {
    Append(record, &count, holder);
  }
  int32_t followers[kOfficerCount];
  const int32_t found = FollowersOfHolder(land, followers);
  SortCandidates(followers, found, keys);
  // The holder counts toward the limit, so his presence leaves one place fewer for followers.
  for (int32_t i = 0; i < found && count < limit; ++i) Append(record, &count, followers[i]);
  if (count > 0) record->slots[0].role = kMemberRoleGeneral;
  ComputeBattleMemberScores(record, 1.0f);
  return holder;
}

}  // namespace

// The result is subtracted from member limits, so a higher band means a shorter list. The
// thresholds are tested in rising order: were they 10, 20 and 30, a value of 15 would give 3. A
// value of 0, a value above the last threshold and an unknown land all give 0.
int32_t GetLandLevelBand(int32_t land) {
  if (GetLandRecord(land) == nullptr) return 0;
  const int32_t value = LandValue(land);
  if (value == 0) return 0;
  if (value <= GetParameterAInt(kParamLandBand1)) return 2;
  if (value <= GetParameterAInt(kParamLandBand2)) return 3;
  if (value <= GetParameterAInt(kParamLandBand3)) return 4;
  return 0;
}

// Picks a small defence by the holder's position, then orders it again by position so that the
// general is the first in that order. A holder whose position is not 0, 1 or 4 gets an empty list,
// yet his id is still returned.
int32_t BuildLandDefenders(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return -1;
  InitBattleMemberRecord(record);
  const int32_t holder = GetLandHolder(land);
  int32_t followers[kOfficerCount];
  const int32_t found = FollowersOfHolder(land, followers);
  SortCandidates(followers, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerStat});
  int32_t count = 0;
  const int32_t position = IsOfficer(holder) ? GetOfficerPosition(holder) : -1;
  if (position == 0 || position == 1) {
    for (int32_t i = 0; i < found && count < kLandDefenders; ++i) {
      const int32_t post = GetOfficerPosition(followers[i]);
      // Followers in positions 2 to 4 are passed over here; the influence's two named officers are
      // appended separately below.
      if (post < 2 || post > kLordPosition) Append(record, &count, followers[i]);
    }
    const int32_t influence = InfluenceOf(holder);
    // This officer is added even when three are already listed, so this branch can reach four
    // members. The next one comes only while there are fewer than three.
    Append(record, &count, GetInfluenceOfficer2(influence));
    if (count < kLandDefenders) Append(record, &count, GetInfluenceOfficer4(influence));
  } else if (position == kLordPosition) {
    for (int32_t i = 0; i < found && count < kLandDefenders; ++i) Append(record, &count, followers[i]);
    // A holder in position 4 joins only if his followers leave a place free.
    if (count < kLandDefenders) Append(record, &count, holder);
  }
  int32_t members[kBattleMemberSlots];
  for (int32_t i = 0; i < count; ++i) members[i] = record->slots[i].officer;
  // The sort takes inclusive bounds, so an empty list would turn count - 1 into a huge unsigned
  // end index. A single member needs no sorting.
  if (count >= 2) {
    int32_t work[kBattleMemberSlots];
    MergeSortIds(0, static_cast<uint32_t>(count - 1), members, work, &CompareOfficerPosition, false);
  }
  // The record is reset and refilled because the sort worked on a copy of the ids; only now is it
  // known who stands in slot 0.
  InitBattleMemberRecord(record);
  int32_t listed = 0;
  for (int32_t i = 0; i < count; ++i) Append(record, &listed, members[i]);
  if (listed > 0) record->slots[0].role = kMemberRoleGeneral;
  ComputeBattleMemberScores(record, 1.0f);
  return holder;
}

// Works on the player's present land. The land's level band shortens the list, so a band of 3
// leaves three places fewer.
int32_t BuildLandOfficerMembers(BattleMemberRecord* record) {
  if (record == nullptr) return -1;
  const int32_t land = GetPlayerLand();
  const int32_t limit = kPlayerArmyMembers - GetLandLevelBand(land);
  const int32_t holder = GetLandHolder(land);
  if (IsOfficer(holder) && GetOfficerPosition(holder) == kLordPosition) {
    return ListLandOfficers(record, land, limit,
                            {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerStat});
  }
  // Under a holder not in position 4, two more passes run last and so come before all other keys.
  return ListLandOfficers(record, land, limit,
                          {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerStat, &ComparePreferPosition3,
                           &ComparePreferPosition2});
}

// The same listing for a given land, but with a flat limit of 6 once the land's value is not 0,
// and with the weighted stat as its strongest key.
int32_t BuildLandOfficerMembersAt(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return -1;
  const int32_t limit = LandValue(land) != 0 ? kDevelopedLandMembers : kPlayerArmyMembers;
  return ListLandOfficers(record, land, limit, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerWeightedStat});
}

namespace {

constexpr int32_t kCheckMembers = 7;
constexpr int32_t kCheckCampaignOfficers = 6;
constexpr int32_t kCheckSortedAbove = 7;

}  // namespace

// Puts the player first and the opposing side behind him in one record. The opposing side is
// either the holder with his linked officers or the campaign aimed at the land. Returns the holder
// or the attacking influence's ruler, and -1 when no campaign is found.
int32_t BuildCheckMembers(BattleMemberRecord* record, bool holderSide, int32_t land) {
  if (record == nullptr) return -1;
  InitBattleMemberRecord(record);
  int32_t count = 0;
  Append(record, &count, GetPlayerOfficerIndex());
  // Either 0 or 1: the index where the opposing side begins. The marks and the general's role
  // below depend on it.
  const int32_t playerEntries = count;
  int32_t opposing = -1;
  if (holderSide) {
    const int32_t holder = GetLandHolder(land);
    const int32_t influence = InfluenceOf(holder);
    // In a capital whose holder is not in position 4 the influence's ruler heads the opposing side
    // in place of the holder.
    const bool capital = IsOfficer(holder) && GetOfficerPosition(holder) != kLordPosition &&
                         GetInfluenceCapitalLand(influence) == land;
    Append(record, &count, capital ? GetInfluenceRuler(influence) : holder);
    int32_t followers[kRealmOfficerListLimit];
    int32_t found = IsOfficer(holder) ? ListOfficersInPlayLinkedTo(followers, holder) : 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < found; ++i) {
      if (followers[i] != GetPlayerOfficerIndex()) followers[kept++] = followers[i];
    }
    found = kept;
    SortCandidates(followers, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerStat});
    // The limit includes the player and the leader: band 2 gives 7 - 2 = 5, which leaves room for
    // three followers.
    const int32_t limit = kCheckMembers - GetLandLevelBand(land);
    for (int32_t i = 0; i < found && count < limit; ++i) Append(record, &count, followers[i]);
    opposing = holder;
  } else {
    const int32_t influence = FindInfluenceTargetingLand(land);
    InfluenceRecord* attacker = GetRealmInfluence(influence);
    if (attacker != nullptr) {
      const InfluenceState* campaign = GetInfluenceState(attacker);
      Append(record, &count, GetInfluenceStateOfficer(campaign));
      int32_t officers[kCampaignOfficerSlots];
      int32_t named = 0;
      for (int32_t i = 0; i < kCampaignOfficerSlots; ++i) {
        const int32_t officer = GetInfluenceOfficer(campaign, i);
        if (IsOfficer(officer)) officers[named++] = officer;
      }
      // Sorting happens only when eight or nine officers are named; up to seven stay in the order
      // of their campaign slots.
      if (named > kCheckSortedAbove) SortCandidates(officers, named, {&CompareOfficerScaledStat, &CompareOfficerPosition});
      // Allows six officers beyond those already listed, so a player and a commander make eight at
      // most. A commander named again among the officers is refused by Append and costs no place.
      const int32_t limit = count + kCheckCampaignOfficers;
      for (int32_t i = 0; i < named && count < limit; ++i) Append(record, &count, officers[i]);
      opposing = GetInfluenceRuler(influence);
    }
  }
  for (int32_t i = playerEntries; i < count; ++i) record->slots[i].playerMark = -1;
  if (playerEntries > 0) record->slots[0].playerMark = kMemberFirstPlayer;
  // The role goes to the first opponent, not to the player, so members without a scored influence
  // are paid from the opposing leader's purse.
  if (count > playerEntries) record->slots[playerEntries].role = kMemberRoleGeneral;
  ComputeBattleMemberScores(record, 1.0f);
  return opposing;
}

// Land held by the influence itself passes at once, and land its own front already aims at fails.
// After that the relations to the holder and to another attacker decide, together with the
// officer's position. For example, position 4 passes when the influence is related to the holder
// but not to an attacker, while position 8 fails.
bool CanAttackLand(int32_t influence, int32_t position, int32_t ownLand, int32_t land) {
  // The range check also keeps an influence of -1 from matching a negative holder influence in the
  // next test.
  if (GetLandRecord(land) == nullptr || influence < 0 || influence >= kRealmInfluenceCount) return false;
  const int32_t holder = GetLandHolderInfluence(land);
  if (holder == influence) return true;
  const int32_t attacker = FindInfluenceTargetingLand(land);
  if (attacker == influence) return false;
  const bool toHolder = holder >= 0 && IsInfluenceRelationSet(influence, holder);
  const bool toAttacker = attacker >= 0 && IsInfluenceRelationSet(influence, attacker);
  // With no relation to either side, only the officer's own land qualifies, whatever his position.
  if (!toHolder && !toAttacker) return land == ownLand;
  switch (position) {
    case 4:
    case 5:
    case 6: return toHolder && !toAttacker;
    case 7:
    case 9: return land == ownLand;
    default: return false;
  }
}

// ------------------------------------------------- the battle commands' own

namespace {

constexpr int32_t kSupportSlot = 8;
constexpr int8_t kSupportMark = 3;
constexpr int8_t kGarrisonMark = 4;
constexpr int32_t kFirstGarrisonSlot = 10;
constexpr int32_t kRulerGarrison = 10;
constexpr int32_t kGarrisonPerLand = 2;
constexpr int32_t kLandRequestSlots = 8;
// BuildHolderSideMembers reads eight of the campaign's officer slots, while BuildCampaignMembers
// and BuildCheckMembers read all nine.
constexpr int32_t kCampaignOfficers = 8;

bool StrongestFirst(const int32_t* a, const int32_t* b) { return After(a, b, GetOfficerStrengthScore); }
// True only when `b` has such a ruler and `a` has not, so influences of the same kind keep their
// shuffled order.
bool RulerOfPosition7First(const int32_t* a, const int32_t* b) {
  return !IsRulerPosition7(*a) && IsRulerPosition7(*b);
}

bool IsPostOfficer(int32_t officer) {
  const int32_t position = GetOfficerPosition(officer);
  return position == 2 || position == 3;
}

// Scans all slots, since support and garrison members sit at fixed places that may lie beyond
// empty ones.
bool IsListed(const BattleMemberRecord& record, int32_t officer) {
  for (const BattleMemberSlot& member : record.slots) {
    if (member.officer == officer) return true;
  }
  return false;
}

// `officer` into `slot` with its strength as score and `mark`.
void PutScored(BattleMemberRecord* record, int32_t slot, int32_t officer, int8_t mark) {
  // Overwrites the slot without checking its range or looking for duplicates; both are up to the
  // caller. The score is provisional, as a later scoring pass may cut it to the purse.
  BattleMemberSlot& member = record->slots[slot];
  member.officer = static_cast<int16_t>(officer);
  member.troops = static_cast<int16_t>(GetOfficerStrengthScore(officer));
  member.playerMark = mark;
}

int32_t SupportPlayerInfluence() { return InfluenceOf(GetPlayerOfficerIndex()); }

// The player's influence and those it is related to stay out of the
// other side's support.
bool StandsApartFromPlayer(int32_t candidate, int32_t player) {
  if (candidate == player) return false;
  // A relation is looked up only between two realm influences. If either is not one, the candidate
  // counts as standing apart.
  const bool both = IsRealmInfluence(candidate) && IsRealmInfluence(player);
  return !both || !IsInfluenceRelationSet(player, candidate);
}

// The land of the influence's ruler when it leads from position 7, else -1.
int32_t Position7RulerLand(int32_t influence) {
  // The -1 lets callers treat an influence without such a ruler as being nowhere.
  return IsRulerPosition7(influence) ? GetOfficerLand(GetInfluenceRuler(influence)) : -1;
}

bool RulerStandsAt(int32_t influence, int32_t land) {
  const int32_t rulerLand = Position7RulerLand(influence);
  return rulerLand >= 0 && (rulerLand == land || IsNeighbourLand(rulerLand, land));
}

// Any one of four links is enough: the candidate neighbours the land, borders the player's
// influence, has its position-7 ruler on or beside the land, or has that ruler on or beside land
// of the player's influence.
bool ReachesForPlayer(int32_t candidate, int32_t land, int32_t player) {
  if (HasNeighbourOfInfluence(land, candidate) || InfluenceBordersInfluence(candidate, player)) return true;
  if (RulerStandsAt(candidate, land)) return true;
  const int32_t rulerLand = Position7RulerLand(candidate);
  return rulerLand >= 0 && (GetLandHolderInfluence(rulerLand) == player || HasNeighbourOfInfluence(rulerLand, player));
}

// Selects how near a related influence must be. kNarrowAlly drops the links to the player's own
// territory that kPlayerAlly accepts, and kEnemyAlly drops the border with the base influence that
// is enough for kDefender.
enum class SupportReach { kPlayerAlly, kNarrowAlly, kDefender, kEnemyAlly };

// The influences related to `base` that may send support to `land`, in
// the order of the relation list.
int32_t ListSupportCandidates(int32_t base, int32_t land, SupportReach reach, int32_t* out) {
  // `out` needs room for kRealmInfluenceCount ids, as every related influence may qualify.
  int32_t related[kRealmInfluenceCount];
  const int32_t found = ListRelatedInfluences(base, related);
  const int32_t player = SupportPlayerInfluence();
  int32_t kept = 0;
  for (int32_t i = 0; i < found; ++i) {
    const int32_t c = related[i];
    bool take = false;
    switch (reach) {
      case SupportReach::kPlayerAlly: take = ReachesForPlayer(c, land, player); break;
      case SupportReach::kNarrowAlly: take = HasNeighbourOfInfluence(land, c) || RulerStandsAt(c, land); break;
      case SupportReach::kDefender:
        take = StandsApartFromPlayer(c, player) &&
               (HasNeighbourOfInfluence(land, c) || InfluenceBordersInfluence(c, base));
        break;
      case SupportReach::kEnemyAlly: take = StandsApartFromPlayer(c, player) && HasNeighbourOfInfluence(land, c); break;
    }
    if (take) out[kept++] = c;
  }
  return kept;
}

// Draws one of the candidates (the player's allies with the position-7
// influences first) and lets it fill slots 8 and 9.
void DrawSupport(BattleMemberRecord* record, int32_t base, int32_t land, SupportReach reach) {
  int32_t candidates[kRealmInfluenceCount];
  const int32_t count = ListSupportCandidates(base, land, reach, candidates);
  // Without a candidate, slots 8 and 9 keep whatever they held.
  if (count == 0) return;
  ShuffleIds(count, candidates);
  const bool allies = reach == SupportReach::kPlayerAlly || reach == SupportReach::kNarrowAlly;
  // The sort follows the shuffle, so the draw is random among the position-7 influences if there
  // are any, and random among all candidates otherwise.
  if (allies) StableSortIds(candidates, count, &RulerOfPosition7First, false);
  BuildInfluenceMembers(record, candidates[0]);
}

// Counts the land's request slots that lead to a row; BuildHolderSideMembers gives up one place
// for each.
int32_t UsedRequestSlots(int32_t land) {
  int32_t used = 0;
  for (int32_t s = 0; s < kLandRequestSlots; ++s) used += GetLandSlotRow(GetLandRequestSlot(land, s)) >= 0 ? 1 : 0;
  return used;
}

int32_t GarrisonSize(int32_t holder) {
  switch (GetOfficerPosition(holder)) {
    case 0:
    case 1: return kRulerGarrison;
    case kLordPosition: {
      int32_t lands[kRealmLandListRoom];
      // Two officers per held land, up to ten: three lands give 6, five or more give 10. Holders
      // in positions other than 0, 1 and 4 get no garrison.
      const int32_t held = ListLandsHeldBy(holder, lands) * kGarrisonPerLand;
      return held < kRulerGarrison ? held : kRulerGarrison;
    }
    default: return 0;
  }
}

}  // namespace

// Fills slots 8 and 9 with up to two officers of the influence, strongest first, without its ruler
// and with at most one from positions 2 and 3. The rest of the record is left alone.
void BuildInfluenceMembers(BattleMemberRecord* record, int32_t influence) {
  if (record == nullptr) return;
  int32_t officers[kRealmOfficerListLimit];
  const int32_t found = ListInfluenceOfficersInPlay(officers, influence);
  if (found >= 2) SortCandidates(officers, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &StrongestFirst});
  // The support is scored in a record of its own. Scoring the caller's record here would recompute
  // the members already in it with a factor of 1.
  BattleMemberRecord fresh;
  InitBattleMemberRecord(&fresh);
  const int32_t ruler = GetInfluenceRuler(influence);
  int32_t slot = kSupportSlot;
  bool postTaken = false;
  for (int32_t i = 0; i < found && slot < kSupportSlot + 2; ++i) {
    const int32_t officer = officers[i];
    if (officer == ruler) continue;
    if (IsPostOfficer(officer)) {
      // If the two strongest officers hold positions 2 and 3, only the first is taken and the next
      // officer outside these positions gets the other slot.
      if (postTaken) continue;
      postTaken = true;
    }
    PutScored(&fresh, slot++, officer, kSupportMark);
  }
  ComputeBattleMemberScores(&fresh, 1.0f);
  // Both slots are copied even if fewer than two officers were found, so a former occupant does
  // not remain beside new support. The role is not copied.
  for (int32_t k = kSupportSlot; k < kSupportSlot + 2; ++k) {
    record->slots[k].officer = fresh.slots[k].officer;
    record->slots[k].troops = fresh.slots[k].troops;
    record->slots[k].playerMark = fresh.slots[k].playerMark;
  }
}

// Lists the influence's campaign commander as general, then the player, then its officers in
// positions above 1, until the limit reduced by the land's level band is reached.
void BuildTargetLandAttackers(BattleMemberRecord* record, int32_t influence, int32_t land) {
  if (record == nullptr) return;
  constexpr int32_t kRulerPosition = 1;
  InitBattleMemberRecord(record);
  InfluenceRecord* own = GetRealmInfluence(influence);
  const int32_t commander = own != nullptr ? GetInfluenceStateOfficer(GetInfluenceState(own)) : -1;
  const int32_t player = GetPlayerOfficerIndex();
  int32_t count = 0;
  Append(record, &count, commander);
  // Tests that the commander was taken, before the player is appended; done later, a count of 1
  // could mean the player.
  if (count == 1) record->slots[0].role = kMemberRoleGeneral;
  Append(record, &count, player);
  int32_t candidates[kRealmOfficerListLimit];
  const int32_t found = ListInfluenceOfficersInPlay(candidates, influence);
  SortCandidates(candidates, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerWeightedStat,
                                     &ComparePreferPosition3, &ComparePreferPosition2});
  const int32_t limit = kPlayerArmyMembers - GetLandLevelBand(land);
  for (int32_t i = 0; i < found && count < limit; ++i) {
    if (GetOfficerPosition(candidates[i]) <= kRulerPosition) continue;
    Append(record, &count, candidates[i]);
  }
  // The player's slot varies: slot 0 when he is the commander or there is none, otherwise slot 1.
  // It is therefore searched for.
  for (BattleMemberSlot& slot : record->slots) {
    if (slot.officer == player && IsOfficer(player)) slot.playerMark = kMemberFirstPlayer;
  }
  ComputeBattleMemberScores(record, 1.0f);
}

// Lists the counterpart to BuildPlayerArmy from the same influence: officers below the friendship
// threshold, outside the player's circle. Returns the influence's ruler.
int32_t BuildInfluenceLowLevelMembers(BattleMemberRecord* record, float playerFactor) {
  if (record == nullptr) return -1;
  InitBattleMemberRecord(record);
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t player = GetPlayerOfficerIndex();
  int32_t officers[kRealmOfficerListLimit];
  const int32_t found = ListInfluenceOfficersInPlay(officers, influence);
  SortCandidates(officers, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerStat, &CompareOfficerPosition});
  const int32_t below = GetParameterAInt(kParamArmyFriendship);
  int32_t count = 0;
  for (int32_t i = 0; i < found && count < kPlayerArmyMembers; ++i) {
    const int32_t officer = officers[i];
    // The head of the list comes whatever his friendship, but never the
    // player or his circle: a ruling player heads it, and he already leads
    // the other side.
    if (officer == player || IsPlayerCompanion(officer)) continue;
    if (i != 0 && Friendship(officer) >= below) continue;
    Append(record, &count, officer);
  }
  if (count > 0) record->slots[0].role = kMemberRoleGeneral;
  const float factor = 1.0f - playerFactor;
  // A player's factor of 0.4 leaves 0.6 of the purse here. The clamp keeps a factor above 1 from
  // producing negative troops.
  ComputeBattleMemberScores(record, factor > 0.0f ? factor : 0.0f);
  return GetInfluenceRuler(influence);
}

// Lists either the campaign aimed at the land or the holder's own side, depending on
// `fromCampaign`. The result is whatever officer value slot 0 holds, not a ruler looked up
// separately.
int32_t BuildHolderSideMembers(BattleMemberRecord* record, int32_t land, bool fromCampaign) {
  if (record == nullptr) return -1;
  InitBattleMemberRecord(record);
  int32_t count = 0;
  if (fromCampaign) {
    InfluenceRecord* attacker = GetRealmInfluence(FindInfluenceTargetingLand(land));
    if (attacker != nullptr) {
      const InfluenceState* campaign = GetInfluenceState(attacker);
      Append(record, &count, GetInfluenceStateOfficer(campaign));
      for (int32_t i = 0; i < kCampaignOfficers; ++i) Append(record, &count, GetInfluenceOfficer(campaign, i));
    }
  } else {
    const int32_t holder = GetLandHolder(land);
    // On a capital the ruler goes in before the holder and so becomes the general; if they are the
    // same person, Append drops the second entry.
    if (IsInfluenceCapitalLand(land)) Append(record, &count, GetInfluenceRuler(InfluenceOf(holder)));
    if (IsOfficerInPlay(holder)) Append(record, &count, holder);
    int32_t followers[kOfficerCount];
    const int32_t found = FollowersOfHolder(land, followers);
    SortCandidates(followers, found, {&CompareOfficerRankValue, &GroupFirst, &CompareOfficerPosition, &CompareOfficerStat});
    // Request slots in use take up places on this side: with three used, the limit is three lower.
    const int32_t limit = kPlayerArmyMembers - UsedRequestSlots(land);
    for (int32_t i = 0; i < found && count < limit; ++i) Append(record, &count, followers[i]);
  }
  if (count > 0) record->slots[0].role = kMemberRoleGeneral;
  ComputeBattleMemberScores(record, 1.0f);
  return record->slots[0].officer;
}

// Adds an optional garrison from the holder's influence, then support from a related influence
// that stands apart from the player. The main list must already be in the record, because the
// garrison skips officers listed there.
void AddDefenderSupport(BattleMemberRecord* record, int32_t land, bool withGarrison) {
  if (record == nullptr || GetLandRecord(land) == nullptr) return;
  const int32_t holder = GetLandHolder(land);
  const int32_t influence = InfluenceOf(holder);
  // A garrison forms only when the holder himself stands on the land.
  if (withGarrison && IsOfficer(holder) && GetOfficerLand(holder) == land) {
    const int32_t size = GarrisonSize(holder);
    int32_t officers[kRealmOfficerListLimit];
    const int32_t found = ListInfluenceOfficersInPlay(officers, influence);
    SortCandidates(officers, found, {&CompareOfficerRankValue, &CompareOfficerStat, &GroupFirst, &CompareOfficerPosition});
    int32_t slot = kFirstGarrisonSlot;
    // Stops at the garrison's size or at the end of the record, whichever comes first. Skipped
    // officers do not use up a slot.
    for (int32_t i = 0; i < found && slot - kFirstGarrisonSlot < size && slot < kBattleMemberSlots; ++i) {
      if (IsListed(*record, officers[i])) continue;
      PutScored(record, slot++, officers[i], kGarrisonMark);
    }
    // The garrison shares the purse with the members listed before, so all are scored again. If
    // those members want 800, the garrison 1200 and the purse holds 1000, everyone gets half, and
    // the first members drop to 400. This also replaces scores made with another factor.
    ComputeBattleMemberScores(record, 1.0f);
  }
  if (IsRealmInfluence(influence)) DrawSupport(record, influence, land, SupportReach::kDefender);
}

// Draws with the widest reach and does not check who holds the land or aims at it;
// AddAttackerSupport puts that condition in front.
void AddPlayerAllySupport(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return;
  DrawSupport(record, SupportPlayerInfluence(), land, SupportReach::kPlayerAlly);
}

void AddAttackerSupport(BattleMemberRecord* record, int32_t land) {
  const int32_t player = SupportPlayerInfluence();
  if (!IsRealmInfluence(player)) return;
  // The player's allies join only when his influence is a party to the battle, as holder of the
  // land or as the one aiming at it.
  if (GetLandHolderInfluence(land) == player || FindInfluenceTargetingLand(land) == player) {
    AddPlayerAllySupport(record, land);
  }
}

// Unlike AddPlayerAllySupport, this leaves out influences that merely border the player's: they
// must neighbour the land itself or have their position-7 ruler on or beside it.
void PickAllyInfluenceMembers(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return;
  DrawSupport(record, SupportPlayerInfluence(), land, SupportReach::kNarrowAlly);
}

void PickEnemyAllyMembers(BattleMemberRecord* record, int32_t land) {
  if (record == nullptr) return;
  const int32_t influence = GetLandHolderInfluence(land);
  // Candidates are the holder's related influences that neighbour the land, without the player's
  // influence and those related to it. A land not held by a realm influence draws nobody.
  if (IsRealmInfluence(influence)) DrawSupport(record, influence, land, SupportReach::kEnemyAlly);
}
