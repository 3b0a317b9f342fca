/*
 * Carries out the results of dealings between influences: merging one into another, paying
 * tribute, shifting relations, filling posts and cutting an influence back to its member limit.
 * Everything is changed in place in the realm's records. Both merging routines move the purse
 * first and destroy the emptied influence last, with officers and lands handed over in between.
 * ApplySubmissionResult picks between annexing and a change of relations, and TrimAfterTransfer
 * works on a single influence that has grown too large.
 */
#include "game/realm/influence_transfers.h"

#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/month_appointments.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionSenior = 5;
constexpr int32_t kPositionJunior = 6;

int32_t Grade(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // An officer without a record ranks as grade 0.
  return record != nullptr ? record->live.level : 0;
}

// Descending by grade.
bool GradeAfter(const int32_t* left, const int32_t* right) { return Grade(*left) < Grade(*right); }


bool Listed(const int32_t* list, int32_t count, int32_t officer) {
  for (int32_t i = 0; list != nullptr && i < count; ++i) {
    if (list[i] == officer) return true;
  }
  return false;
}

bool HasFreeMemberSlot(const InfluenceRecord& record) {
  for (const int16_t member : record.members) {
    if (member == -1) return true;
  }
  return false;
}

int32_t AddMoney(int32_t* amount, int32_t delta) { return AddClampedInt32(amount, delta, kCounterMin, kCounterMax); }

// Only `into` changes. The source purse keeps its amounts, which is enough because its influence
// is destroyed afterwards.
void AddPurseInto(const CounterBlock& from, CounterBlock* into) {
  AddMoney(&into->counter0, from.counter0);
  AddMoney(&into->counter1, from.counter1);
  AddMoney(&into->counter2, from.counter2);
}

}  // namespace

// ------------------------------------------------------ absorbing and annexing

void AbsorbInfluenceKeepingRuler(int32_t a, int32_t b) {
  InfluenceRecord* from = GetRealmInfluence(a);
  InfluenceRecord* into = GetRealmInfluence(b);
  // Without the test for a == b the influence would add its purse to itself and then be destroyed.
  if (from == nullptr || into == nullptr || a == b) return;
  // Read before any officer moves, so the later steps do not depend on what the transfers do to
  // this record.
  const int32_t ruler = from->leader;
  AddPurseInto(from->resources, &into->resources);
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, a);
  StableSortIds(officers, count, &OfficerPositionAfter, false);
  // The list is walked from its end, so the officers the sort puts last are moved first.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t position = GetOfficerPosition(officers[i]);
    // Key posts are not carried over: a holder of position 1 or 3 arrives with position 5, and
    // only position 6 stays as it is. Officers with other positions are not moved by this loop.
    if (position >= 0 && position <= kPositionSenior) {
      ChangeOfficerInfluence(officers[i], b, kPositionSenior);
    } else if (position == kPositionJunior) {
      ChangeOfficerInfluence(officers[i], b, kPositionJunior);
    }
  }
  if (IsOfficer(ruler)) {
    // Covers a ruler the loop did not move, for example because his position lies outside 0..6.
    if (GetOfficerInfluence(ruler) != b) ChangeOfficerInfluence(ruler, b, kPositionSenior);
    // Tested again after the move, since a post of b may go only to an officer who really belongs
    // to b.
    if (GetOfficerInfluence(ruler) == b) {
      if (!IsOfficer(into->second)) {
        // The post in the influence record and the position of the officer are stored apart, so
        // both are written together. A post already held is left to its holder: post 2 is tried
        // first, then post 3.
        into->second = static_cast<int16_t>(ruler);
        SetOfficerPosition(ruler, kPositionPost2);
      } else if (!IsOfficer(into->third)) {
        into->third = static_cast<int16_t>(ruler);
        SetOfficerPosition(ruler, kPositionPost3);
      } else if (HasFreeMemberSlot(*into)) {
        // Reached only when both posts are held, and then only while b still has a member slot of
        // -1.
        MakeOfficerLeader(ruler, -1, true);
      }
    }
    const int32_t newHolder = into->leader;
    for (int32_t land = 0; land < kLandCount; ++land) {
      // Only lands held by the old ruler himself pass to the leader of b; lands with another
      // holder are not touched here.
      if (GetLandHolder(land) == ruler) SetLandHolder(land, newHolder);
    }
  }
  DestroyInfluence(a);
}

void AnnexInfluence(int32_t a, int32_t b) {
  InfluenceRecord* from = GetRealmInfluence(a);
  InfluenceRecord* into = GetRealmInfluence(b);
  if (from == nullptr || into == nullptr || a == b) return;
  int32_t* fromAmounts[3] = {&from->resources.counter0, &from->resources.counter1, &from->resources.counter2};
  int32_t* intoAmounts[3] = {&into->resources.counter0, &into->resources.counter1, &into->resources.counter2};
  for (int32_t i = 0; i < 3; ++i) {
    // Copied first because the same amount is added on one side and taken off the other. If b
    // reaches its upper bound, a still gives up the full amount.
    const int32_t amount = *fromAmounts[i];
    AddMoney(intoAmounts[i], amount);
    AddMoney(fromAmounts[i], -amount);
  }
  bool annexed[kLandCount] = {};
  for (int32_t land = 0; land < kLandCount; ++land) {
    // Done while the officers still belong to a, because a land is matched through the influence
    // of its holder.
    if (GetLandHolderInfluence(land) != a) continue;
    SetLandHolder(land, into->leader);
    SetLandTrailingByte(GetLandRecord(land), 0);
    // Remembered for the campaign check at the end, when the holders no longer show which lands
    // changed sides.
    annexed[land] = true;
  }
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, a);
  if (count >= 2) {
    // The last sort counts most: position decides, group breaks ties, and the shuffle settles what
    // is still equal.
    ShuffleIds(count, officers);
    StableSortIds(officers, count, &OfficerGroupAfter, false);
    StableSortIds(officers, count, &OfficerPositionAfter, false);
  }
  // Counted once and then kept up to date in the loop. With three places left and five officers,
  // the first three in the sorted order join b and the other two are released.
  int32_t members = CountInfluenceOfficers(b);
  for (int32_t i = 0; i < count; ++i) {
    if (members < kInfluenceMemberLimit) {
      ChangeOfficerInfluence(officers[i], b, -1);
      ++members;
    } else {
      ReleaseOfficerFromInfluence(officers[i]);
    }
  }
  DestroyInfluence(a);
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceRecord* record = GetRealmInfluence(i);
    if (record == nullptr) continue;
    const int32_t frontLand = GetInfluenceLandByte(&record->state, 0);
    const int32_t targetLand = GetInfluenceLandByte(&record->state, 1);
    // A campaign is cleared when either its front land or its target land has just changed hands.
    // The range tests must come first, since a campaign without a land would otherwise index
    // outside `annexed`.
    if ((IsRealmLand(frontLand) && annexed[frontLand]) || (IsRealmLand(targetLand) && annexed[targetLand])) {
      ClearInfluenceCampaign(i);
    }
  }
}

// Uses the failure row of mode 3, so the step is never positive: gift 0 gives 0, gift -1 gives -5
// and gift 6 gives -10.
int32_t SubmissionRelationStep(int32_t gift) { return GetRelationChange(gift, 3, false); }

void ApplySubmissionResult(int32_t a, int32_t gift, int32_t b, bool success) {
  if (success) {
    // Relations are left alone on success, since a is destroyed by the annexation.
    AnnexInfluence(a, b);
    return;
  }
  InfluenceRecord* recordA = GetRealmInfluence(a);
  InfluenceRecord* recordB = GetRealmInfluence(b);
  if (recordA == nullptr || recordB == nullptr) return;
  const int32_t step = SubmissionRelationStep(gift);
  // Each influence keeps its own relation to the other, so the step is applied in both directions.
  AddClampedByte(&GetInfluenceRelation(recordB, a)->relation, step);
  AddClampedByte(&GetInfluenceRelation(recordA, b)->relation, step);
}

// ------------------------------------------------------------ diplomacy results

int32_t DiplomacyGiftClass(int32_t gift) {
  // A gift of -1 is a valid choice with a class of its own, unlike other negative numbers, which
  // give -1 below.
  if (gift == -1) return 0;
  if (gift >= 0 && gift <= 3) return 1;
  // Gifts pair up by two: 4 and 5 give class 2, 6 and 7 class 3, 8 and 9 class 4, 10 and 11 class
  // 5.
  if (gift >= 4 && gift <= 11) return 2 + (gift - 4) / 2;
  return -1;
}

int32_t GetRelationChange(int32_t gift, int32_t mode, bool success) {
  // Indexed by gift class 0..5. The value selects a column of the table below and is not a factor.
  constexpr int32_t kWeights[] = {1, 0, 1, 2, 2, 1};
  // [mode][failure][weight]
  constexpr int32_t kChanges[4][2][3] = {
      {{20, 10, 5}, {0, -5, -10}},
      {{10, 5, 0}, {0, -5, -10}},
      {{20, 10, 5}, {5, -10, -20}},
      {{0, 0, 0}, {0, -5, -10}},
  };
  const int32_t giftClass = DiplomacyGiftClass(gift);
  if (giftClass < 0 || mode < 0 || mode > 3) return 0;
  // Gift 9 is class 4 and so column 2; in mode 2 that gives 5 on success and -20 on failure.
  return kChanges[mode][success ? 0 : 1][kWeights[giftClass]];
}

void ApplyTributeResult(int32_t a, int32_t gift, int32_t b, const int32_t amounts[3], bool success) {
  InfluenceRecord* recordA = GetRealmInfluence(a);
  InfluenceRecord* recordB = GetRealmInfluence(b);
  if (recordA == nullptr || recordB == nullptr) return;
  // Relations move on failure too. In mode 2 a failed attempt with gifts 0..3 still adds 5, while
  // the other valid gifts lower the relation.
  const int32_t step = GetRelationChange(gift, 2, success);
  AddClampedByte(&GetInfluenceRelation(recordB, a)->relation, step);
  AddClampedByte(&GetInfluenceRelation(recordA, b)->relation, step);
  // Null amounts leave a successful tribute with its relation change alone.
  if (!success || amounts == nullptr) return;
  // Positive amounts flow from b to a: each is added to a here and taken from b below.
  AddClampedCounterFirst(&recordA->resources, amounts[0]);
  AddClampedCounterSecond(&recordA->resources, amounts[1]);
  AddClampedCounterThird(&recordA->resources, amounts[2]);
  AddClampedCounterFirst(&recordB->resources, -amounts[0]);
  AddClampedCounterSecond(&recordB->resources, -amounts[1]);
  AddClampedCounterThird(&recordB->resources, -amounts[2]);
}

// ----------------------------------------------------------- relations and posts

void SetInfluenceSecondRelation(int32_t a, int32_t b, int32_t value) {
  InfluenceRecord* recordA = GetRealmInfluence(a);
  InfluenceRecord* recordB = GetRealmInfluence(b);
  if (recordA == nullptr || recordB == nullptr) return;
  // Written on both sides so the two records agree; only the low eight bits of the value are kept.
  GetInfluenceRelation(recordA, b)->byte2 = static_cast<uint8_t>(value);
  GetInfluenceRelation(recordB, a)->byte2 = static_cast<uint8_t>(value);
}

void SetInfluencePost2(int32_t influence, int32_t officer) {
  if (InfluenceRecord* record = GetRealmInfluence(influence)) {
    // Passing -1, or anything else that is no officer, empties the post. The position stored with
    // the officer is not changed here, so a caller that needs both to agree must set it as well.
    record->second = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
  }
}

void SetInfluencePost3(int32_t influence, int32_t officer) {
  if (InfluenceRecord* record = GetRealmInfluence(influence)) {
    record->third = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
  }
}

// --------------------------------------------------------------------- the cut

int32_t TrimAfterTransfer(int32_t influence, const int32_t* kept, int32_t keptCount, TRANSFER_ORDER_ID order,
                          TRANSFER_RELEASE_ID release) {
  if (!IsRealmInfluence(influence)) return 0;
  // Sized for every officer, because before the cut the influence can hold more than its member
  // limit.
  int32_t officers[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(officers, influence);
  if (count <= kInfluenceMemberLimit) return 0;
  // Shuffled first so that officers equal under both sorts are released in a drawn order.
  ShuffleIds(count, officers);
  // The second sort of each branch is the stronger one. Here grade decides and group breaks ties;
  // in the other branch group decides and position breaks ties.
  if (order == TRANSFER_ORDER_GROUP_THEN_GRADE) {
    StableSortIds(officers, count, &OfficerGroupAfter, false);
    StableSortIds(officers, count, &GradeAfter, false);
  } else {
    StableSortIds(officers, count, &OfficerPositionAfter, false);
    StableSortIds(officers, count, &OfficerGroupAfter, false);
  }
  const int32_t excess = count - kInfluenceMemberLimit;
  const int32_t player = GetPlayerOfficerIndex();
  int32_t released = 0;
  // Releases start at the end of the sorted list and stop once the excess is gone. Skipped
  // officers do not count towards it, so the walk goes on to better placed ones, and fewer than
  // the excess may leave when too many are exempt.
  for (int32_t i = count - 1; i >= 0 && released < excess; --i) {
    const int32_t officer = officers[i];
    // The player, the officers in `kept` and those in the two partner slots are passed over
    // whatever the release rule says.
    if (officer == player || Listed(kept, keptCount, officer) || officer == GetPartnerSlot(0) ||
        officer == GetPartnerSlot(1)) {
      continue;
    }
    const int32_t position = GetOfficerPosition(officer);
    // Unless any officer may go, only positions 5 and 6 are released, which keeps the ruler and
    // the holders of posts.
    const bool accepted =
        release == TRANSFER_RELEASE_ANY || position == kPositionSenior || position == kPositionJunior;
    if (!IsOfficerInPlay(officer) || !accepted) continue;
    ReleaseOfficerFromInfluence(officer);
    ++released;
  }
  return released;
}
