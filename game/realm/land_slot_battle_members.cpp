/*
 * Chooses who fights on each side of a battle that comes from a land slot's request. The request
 * row supplies one small kind number per place: BuildLandSlotMembers reads five for the player's
 * companions, BuildEventBattleMembers seven for the opponents. Places are filled one at a time
 * into the record, and every pick checks that record so nobody is taken twice, which makes the
 * filling order part of the result. Opponents come from a frame of candidates rebuilt for each
 * pick, companions from PickLandSlotOfficer. To keep the sides apart, the player's side has to be
 * filled before it is passed as `opposing`.
 */
#include "game/realm/land_slot_battle_members.h"

#include <initializer_list>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPickerKinds = 6;
constexpr int32_t kMaxPositions = 5;
constexpr int32_t kLordPost = 4;

struct PickerPositions {
  int32_t count;
  int32_t positions[kMaxPositions];
};
// Indexed by picker kind. Each list is both the filter for the frame and, for kinds 1, 3, 4 and 5,
// the order in which positions are tried: kind 4 begins with position 4, kind 5 with position 3.
// For kinds 0 and 2 the order has no effect.
constexpr PickerPositions kPickerPositions[kPickerKinds] = {
    {5, {5, 6, 7, 8, 9}}, {3, {7, 8, 9}}, {3, {7, 8, 9}}, {5, {5, 6, 2, 3, 4}}, {5, {4, 3, 2, 5, 6}},
    {5, {3, 2, 4, 5, 6}},
};

// GetLandSlot refuses a slot outside the calendar, and both readers
// answer -1 for that.
int32_t SlotOfficer(int32_t landSlot) { return GetLandSlotOfficer(GetLandSlot(landSlot)); }

int32_t SlotRow(int32_t landSlot) { return GetLandSlotRow(GetLandSlot(landSlot)); }

// Asks for an influence only when there is an officer, so -1 can stand for a missing slot officer,
// player or holder throughout the pickers.
int32_t InfluenceOrNone(int32_t officer) { return IsOfficer(officer) ? GetOfficerInfluence(officer) : -1; }

// Officers 0 to 99 form group 0, the created officers group 1 and everybody else group 2.
int32_t OfficerGroup(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  return officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer ? 1 : 2;
}
bool LaterGroup(const int32_t* a, const int32_t* b) { return OfficerGroup(*a) > OfficerGroup(*b); }
bool HigherPost(const int32_t* a, const int32_t* b) { return GetOfficerPosition(*a) > GetOfficerPosition(*b); }

// Asking for -1 would match a slot that holds -1, which is why MayTake tests IsOfficer before it
// comes here.
bool IsMember(const BattleMemberRecord& members, int32_t officer) {
  for (const BattleMemberSlot& slot : members.slots) {
    if (slot.officer == officer) return true;
  }
  return false;
}

// Who a picker may take at all.
bool MayTake(const BattleMemberRecord& members, int32_t officer, int32_t slotOfficer) {
  return IsOfficer(officer) && officer != slotOfficer && officer != GetPlayerOfficerIndex() &&
         !IsMember(members, officer);
}

// The candidates of a picker, in the order its searches walk them, and
// the other side's members, whom it never takes.
struct PickerFrame {
  int32_t officers[kOfficerCount];
  int32_t count = 0;
  int32_t lands[kRealmLandListRoom + 1];
  int32_t landCount = 0;
  const BattleMemberRecord* opposing = nullptr;
};

bool MayTake(const PickerFrame& frame, const BattleMemberRecord& members, int32_t officer, int32_t slotOfficer) {
  return MayTake(members, officer, slotOfficer) && (frame.opposing == nullptr || !IsMember(*frame.opposing, officer));
}

// Narrows the active officers by position, then by influence, then by land. What remains is the
// order every search walks, so the last two steps decide who is met first.
void BuildFrame(PickerFrame* frame, const PickerPositions& kind, int32_t battleLand, int32_t slotOfficer) {
  int32_t active[kOfficerCount];
  const int32_t found = ListActiveOfficers(active);
  int32_t positioned[kOfficerCount];
  int32_t positionedCount = 0;
  FilterOfficersByPositions(positioned, &positionedCount, kind.positions, kind.count, active, found);
  const int32_t own = InfluenceOrNone(slotOfficer);
  const int32_t player = InfluenceOrNone(GetPlayerOfficerIndex());
  int32_t apart[kOfficerCount];
  int32_t apartCount = 0;
  // Officers who share an influence with the slot's officer or with the player do not stand
  // against them. If only one of the two has an influence, only that one is excluded; if neither
  // has, everybody with a fitting position stays.
  if (own >= 0 && player >= 0) {
    ExcludeOfficersOfTwoInfluences(apart, &apartCount, own, player, positioned, positionedCount);
  } else if (own >= 0 || player >= 0) {
    ExcludeOfficersOfInfluence(apart, &apartCount, own >= 0 ? own : player, positioned, positionedCount);
  } else {
    for (int32_t i = 0; i < positionedCount; ++i) apart[apartCount++] = positioned[i];
  }
  frame->landCount = ListNeighbourLands(frame->lands, battleLand);
  // The battle land goes in last, so searches that run land by land try all its neighbours first.
  // The array's extra entry is for it.
  frame->lands[frame->landCount++] = battleLand;
  FilterOfficersByLands(frame->officers, &frame->count, apart, apartCount, frame->lands, frame->landCount);
  // The shuffle has to precede the grouping; the other way round it would destroy the group order.
  ShuffleIndexList(frame->officers, frame->officers, frame->count);
  SortOfficerGroups(frame->officers, frame->officers, frame->count);
}

// The first candidate that may be taken and passes `take`.
template <typename Take>
int32_t FirstOf(const PickerFrame& frame, const BattleMemberRecord& members, int32_t slotOfficer, Take take) {
  for (int32_t i = 0; i < frame.count; ++i) {
    const int32_t officer = frame.officers[i];
    if (MayTake(frame, members, officer, slotOfficer) && take(officer)) return officer;
  }
  return -1;
}

// Land by land, then position by position within each land (or with
// `positionsFirst` the other way round), for the officers `take` accepts.
template <typename Take>
int32_t SearchLandsAndPosts(const PickerFrame& frame, const PickerPositions& kind, const BattleMemberRecord& members,
                            int32_t slotOfficer, bool positionsFirst, Take take) {
  // Both orders visit the same pairs, but the outer one decides. With kind 5 and positions first,
  // position 3 is tried on every land before position 2 on any; with lands first, the first land
  // is tried for all five positions before the next land.
  const int32_t outer = positionsFirst ? kind.count : frame.landCount;
  const int32_t inner = positionsFirst ? frame.landCount : kind.count;
  for (int32_t a = 0; a < outer; ++a) {
    for (int32_t b = 0; b < inner; ++b) {
      const int32_t land = frame.lands[positionsFirst ? b : a];
      const int32_t position = kind.positions[positionsFirst ? a : b];
      const int32_t found = FirstOf(frame, members, slotOfficer, [&](int32_t officer) {
        return take(officer) && GetOfficerLand(officer) == land && GetOfficerPosition(officer) == position;
      });
      if (found >= 0) return found;
    }
  }
  return -1;
}

int32_t FirstOnEachLand(const PickerFrame& frame, const BattleMemberRecord& members, int32_t slotOfficer) {
  for (int32_t l = 0; l < frame.landCount; ++l) {
    const int32_t land = frame.lands[l];
    const int32_t found =
        FirstOf(frame, members, slotOfficer, [land](int32_t officer) { return GetOfficerLand(officer) == land; });
    if (found >= 0) return found;
  }
  return -1;
}

// Looks for a companion of those already picked: their distinct influences are tried in slot
// order. With nobody picked yet any influence will do, but once there are influences and none
// yields an officer the place stays empty.
int32_t ByMemberInfluences(const PickerFrame& frame, const PickerPositions& kind, const BattleMemberRecord& members,
                           int32_t slotOfficer) {
  int32_t influences[kBattleMemberSlots];
  int32_t influenceCount = 0;
  for (const BattleMemberSlot& slot : members.slots) {
    if (!IsOfficer(slot.officer)) continue;
    const int32_t influence = GetOfficerInfluence(slot.officer);
    bool seen = false;
    // Each influence is kept once, which spares repeated searches and holds the list to at most
    // one entry per slot.
    for (int32_t i = 0; i < influenceCount; ++i) seen = seen || influences[i] == influence;
    if (!seen) influences[influenceCount++] = influence;
  }
  if (influenceCount == 0) {
    return SearchLandsAndPosts(frame, kind, members, slotOfficer, true, [](int32_t) { return true; });
  }
  for (int32_t i = 0; i < influenceCount; ++i) {
    const int32_t influence = influences[i];
    const int32_t found = SearchLandsAndPosts(frame, kind, members, slotOfficer, true, [influence](int32_t officer) {
      return GetOfficerInfluence(officer) == influence;
    });
    if (found >= 0) return found;
  }
  return -1;
}

int32_t ByHolder(const PickerFrame& frame, const PickerPositions& kind, const BattleMemberRecord& members,
                 int32_t slotOfficer, int32_t battleLand, bool ruler) {
  const int32_t holder = GetLandHolder(battleLand);
  // The holder is tried directly and not through the frame, so his influence is compared with the
  // slot officer's here. `ruler` asks for position 0 or 1, otherwise position 4 is needed.
  if (MayTake(frame, members, holder, slotOfficer) && GetOfficerInfluence(holder) != InfluenceOrNone(slotOfficer)) {
    const int32_t position = GetOfficerPosition(holder);
    if (ruler ? position == 0 || position == 1 : position == kLordPost) return holder;
  }
  const int32_t influence = InfluenceOrNone(holder);
  // The fallback takes officers of the holder's influence, or of any when nobody holds the land.
  // The frame has already dropped the influences of the slot's officer and the player, so a holder
  // from one of those leaves nobody to find.
  return SearchLandsAndPosts(frame, kind, members, slotOfficer, false, [holder, influence](int32_t officer) {
    return !IsOfficer(holder) || GetOfficerInfluence(officer) == influence;
  });
}

}  // namespace

int32_t PickEventMember(int32_t kind, const BattleMemberRecord& members, int32_t battleLand, int32_t landSlot,
                        const BattleMemberRecord* opposing) {
  // Row bytes outside 0 to 5 end here as -1, which is how a rule leaves its place empty.
  if (kind < 0 || kind >= kPickerKinds || !IsRealmLand(battleLand)) return -1;
  const PickerPositions& positions = kPickerPositions[kind];
  const int32_t slotOfficer = SlotOfficer(landSlot);
  PickerFrame frame;
  frame.opposing = opposing;
  BuildFrame(&frame, positions, battleLand, slotOfficer);
  switch (kind) {
    case 0:
    case 2: return FirstOnEachLand(frame, members, slotOfficer);
    case 1: return ByMemberInfluences(frame, positions, members, slotOfficer);
    case 3:
      return SearchLandsAndPosts(frame, positions, members, slotOfficer, false, [](int32_t) { return true; });
    case 4: return ByHolder(frame, positions, members, slotOfficer, battleLand, false);
    default: return ByHolder(frame, positions, members, slotOfficer, battleLand, true);
  }
}

void BuildEventBattleMembers(BattleMemberRecord* record, int32_t battleLand, int32_t landSlot,
                             const BattleMemberRecord* opposing) {
  if (record == nullptr) return;
  InitBattleMemberRecord(record);
  uint8_t rules[kLandRequestSlotRules];
  // The record is already initialised at this point, so a free slot or a missing row leaves it
  // without members instead of with those of an earlier battle.
  if (!GetLandRequestSlotRules(SlotRow(landSlot), rules)) return;
  int32_t first = -1;
  // Finds the first place with kind 4 or 5 and picks it ahead of the others, so that a kind 1
  // place can follow that officer's influence. For rules 0, 1, 4, 0 the order is place 2, then 0,
  // 1, 3; without a 4 or 5 it is simply ascending.
  for (int32_t p = 0; p < kLandRequestSlotRules && first < 0; ++p) first = rules[p] == 4 || rules[p] == 5 ? p : -1;
  // The record being filled is passed along, so each pick sees and avoids the earlier ones. The
  // officer still lands in the place of his rule, whatever the order of picking.
  auto pick = [&](int32_t p) {
    record->slots[p].officer =
        static_cast<int16_t>(PickEventMember(rules[p], *record, battleLand, landSlot, opposing));
  };
  if (first >= 0) pick(first);
  for (int32_t p = 0; p < kLandRequestSlotRules; ++p) {
    if (p != first) pick(p);
  }
  for (BattleMemberSlot& slot : record->slots) {
    const int32_t officer = slot.officer;
    // These officers are removed only after all picks are made, so their places stay empty and no
    // substitute is sought. The mark is set afterwards because it depends on whether the place is
    // still filled.
    if (IsSecondOfficer(officer) || IsPlayerPartnerOfficer(officer) || officer == kRealmOfficer1700) slot.officer = -1;
    slot.playerMark = IsOfficer(slot.officer) ? 0 : -1;
  }
  ComputeBattleMemberScores(record, 1.0f);
}

int32_t PickLandSlotOfficer(const BattleMemberRecord& members, int32_t battleLand, int32_t landSlot) {
  if (!IsRealmLand(battleLand)) return -1;
  const int32_t slotOfficer = SlotOfficer(landSlot);
  const int32_t influence = InfluenceOrNone(slotOfficer);
  // First choice are officers of the slot officer's own influence, on the battle land or next to
  // it, in positions 5 to 8. Without a realm influence, or with nobody suitable, the search below
  // goes on to positions 7 to 9 of any influence.
  if (IsRealmInfluence(influence)) {
    int32_t officers[kRealmOfficerListLimit];
    const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
    ShuffleIds(count, officers);
    // The sort is stable and the group comes second, so the group leads, position decides within a
    // group and the shuffle only between equals of both.
    for (IdOrder key : {&HigherPost, &LaterGroup}) StableSortIds(officers, count, key, false);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t officer = officers[i];
      const int32_t land = GetOfficerLand(officer);
      const int32_t position = GetOfficerPosition(officer);
      if (MayTake(members, officer, slotOfficer) && (land == battleLand || IsNeighbourLand(battleLand, land)) &&
          position >= 5 && position <= 8) {
        return officer;
      }
    }
  }
  int32_t lands[kRealmLandListRoom + 2];
  int32_t landCount = 0;
  lands[landCount++] = battleLand;
  const int32_t ownLand = IsOfficer(slotOfficer) ? GetOfficerLand(slotOfficer) : -1;
  // The slot officer's land is tried right after the battle land, even when it is no neighbour. It
  // is skipped among the neighbours below, so no land is searched twice; the array has room for
  // both extra lands.
  if (IsRealmLand(ownLand) && ownLand != battleLand) lands[landCount++] = ownLand;
  int32_t neighbours[kRealmLandListRoom];
  const int32_t neighbourCount = ListNeighbourLands(neighbours, battleLand);
  for (int32_t i = 0; i < neighbourCount; ++i) {
    if (neighbours[i] != ownLand) lands[landCount++] = neighbours[i];
  }
  int32_t active[kOfficerCount];
  const int32_t found = ListActiveOfficers(active);
  // Nothing is shuffled here: the nearest land in the list wins, and within it the first fitting
  // officer in the order of ListActiveOfficers.
  for (int32_t l = 0; l < landCount; ++l) {
    for (int32_t i = 0; i < found; ++i) {
      const int32_t officer = active[i];
      const int32_t position = GetOfficerPosition(officer);
      if (GetOfficerLand(officer) == lands[l] && position >= 7 && position <= 9 &&
          MayTake(members, officer, slotOfficer)) {
        return officer;
      }
    }
  }
  return -1;
}

void BuildLandSlotMembers(BattleMemberRecord* record, int32_t battleLand, int32_t landSlot) {
  if (record == nullptr) return;
  InitBattleMemberRecord(record);
  const int32_t player = GetPlayerOfficerIndex();
  // The player goes in before any pick, and place k of the row fills slot k + 1. If the row cannot
  // be read he stands alone, and the scores are still computed.
  record->slots[0].officer = static_cast<int16_t>(IsOfficer(player) ? player : -1);
  uint8_t kinds[kLandRequestMemberKinds];
  if (GetLandRequestMemberKinds(SlotRow(landSlot), kinds)) {
    for (int32_t k = 0; k < kLandRequestMemberKinds; ++k) {
      int32_t officer = -1;
      // A row may name the slot's officer more than once, and the slot may
      // be the player's own request: each goes once, or he would be
      // copied and pay his troops twice.
      if (kinds[k] == 0 && !IsMember(*record, SlotOfficer(landSlot))) officer = SlotOfficer(landSlot);
      // PickLandSlotOfficer refuses the slot's officer, so a 1 ahead of a 0 cannot use him up.
      // Kinds 0, 1, 1 give the slot's officer and two picks; any other kind leaves its place
      // empty.
      if (kinds[k] == 1) officer = PickLandSlotOfficer(*record, battleLand, landSlot);
      record->slots[k + 1].officer = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
    }
  }
  for (BattleMemberSlot& slot : record->slots) {
    // Empty places keep the mark the initialisation gave them; only filled ones are marked, the
    // player apart from his companions.
    if (IsOfficer(slot.officer)) slot.playerMark = slot.officer == player ? kMemberFirstPlayer : 0;
  }
  ComputeBattleMemberScores(record, 1.0f);
}
