/*
 * Offers events that bring the player a companion or a new partner. Event 20 finds someone to
 * propose to and uses GetProposalEvent to turn the two posts into the event actually offered;
 * event 19 picks a close officer of the player's influence while a partner slot is free; event 17
 * lets a friend introduce somebody standing in his land. The handlers read the player's records
 * and filter officer lists on the stack. They write the context's officer slots only after a
 * successful offer.
 */
#include "game/realm/events/proposal_events.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/officer_bond_lists.h"
#include "game/realm/events/service_offer_events.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"

namespace {

constexpr int32_t kParamMatchPoolFriendship = 8;
constexpr int32_t kParamMatchFriendship = 9;
constexpr int32_t kParamProposalTurns = 175;
constexpr int32_t kParamPartnerFriendship = 214;
// A friendship level used directly, unlike the constants above, which are parameter indices.
constexpr int32_t kProposalFriendship = 10;
constexpr int32_t kProposalFreePosition = 9;
constexpr int32_t kProposalSameInfluenceEvent = 20;
constexpr int32_t kMatchFirstGroupEnd = 100;

// Rows by the player's post (0/1, 2..6, 7, 8, 9), columns by the other
// officer's (0/1, 2..6, 7/8, 9); -1 no event.
constexpr int32_t kProposalEvents[5][4] = {
    {112, 113, 110, 109}, {113, 113, 110, 109}, {111, 111, 110, 109}, {-1, -1, -1, -1}, {108, 108, 107, 107},
};

int32_t ProposalPlayerRow(int32_t position) {
  if (position < 0 || position > 9) return -1;
  if (position <= 1) return 0;
  if (position <= 6) return 1;
  // Positions 7, 8 and 9 become rows 2, 3 and 4.
  return position - 5;
}

int32_t ProposalOfficerColumn(int32_t position) {
  if (position < 0 || position > 9) return -1;
  if (position <= 1) return 0;
  if (position <= 6) return 1;
  return position <= 8 ? 2 : 3;
}

// The record and a player's officer 0..2102 with one.
const OfficerRecord* ProposerRecord() {
  return GetRealmPlayerRecord() != nullptr ? GetRealmOfficer(GetPlayerOfficerIndex()) : nullptr;
}

// Reads the player record without a check of its own, so the handlers test ProposerRecord first.
bool ProposerHasCompanion() { return IsOfficer(GetSecondOfficer(GetRealmPlayerRecord())); }

// The members of the partner pool standing in `officer`'s land, without
// him: one of them, or -1. An officer without a land has nobody beside
// him; the land byte of the landless would otherwise match each other.
int32_t PickPartnerBeside(int32_t officer, const int32_t* pool, int32_t poolCount) {
  const int32_t land = GetOfficerLand(officer);
  if (!IsRealmLand(land)) return -1;
  // A separate list keeps the pool whole, since event 17 may search it again for the next friend.
  int32_t near[kOfficerCount];
  int32_t count = 0;
  FilterOfficersByLand(near, &count, land, pool, poolCount);
  RemoveFromIndexList(near, &count, officer);
  return count > 0 ? PickRandomFromList(near, count) : -1;
}

}  // namespace

int32_t GetProposalEvent(int32_t playerPosition, int32_t position, bool sameInfluence) {
  const int32_t row = ProposalPlayerRow(playerPosition);
  const int32_t column = ProposalOfficerColumn(position);
  if (row < 0 || column < 0) return -1;
  // A shared influence decides before the table does, so a player of position 8, whose row holds
  // only -1, can still get event 20. A player of position 9 skips this and uses the table. For
  // example, player position 3 and officer position 9 in different influences give row 1, column
  // 3, event 109.
  if (playerPosition != kProposalFreePosition && sameInfluence) return kProposalSameInfluenceEvent;
  return kProposalEvents[row][column];
}

void HandleStrategyEvent20(StrategyEventContext* context) {
  // A divisor of 0 is read as no proposal turn at all.
  const int32_t every = EventParameter(kParamProposalTurns);
  // With a parameter of 12 the turns 0, 12 and 24 pass. Zero is tested first because the remainder
  // would otherwise divide by it.
  if (every == 0 || EventTurn() % static_cast<uint32_t>(every) != 0) return;
  const OfficerRecord* player = ProposerRecord();
  if (player == nullptr || ProposerHasCompanion()) return;
  int32_t list[kOfficerCount];
  int32_t count = ListActiveOfficers(list);
  FilterOfficersOfOppositeGender(list, &count, player->master.byteD, list, count);
  FilterOutPlayerCircle(list, &count);
  FilterOfficersByMinLevel(list, &count, kProposalFriendship, list, count);
  if (count == 0) return;
  RemoveRefusalListOfficers(list, &count);
  int32_t chosen = -1;
  // Takes the first suitable officer in list order; no draw is involved.
  for (int32_t i = 0; i < count && chosen < 0; ++i) {
    if (IsOppositeGenderUnpaired(list[i])) chosen = list[i];
  }
  if (chosen < 0) return;
  const bool sameInfluence = GetRealmOfficer(chosen)->live.influence == player->live.influence;
  // The id may differ from 20, and the offer is made under that id. A result of -1 means the two
  // posts allow no proposal.
  const int32_t id = GetProposalEvent(player->live.officerClass, GetOfficerPosition(chosen), sameInfluence);
  if (id < 0 || !OfferStrategyEvent(-1, context, id, false)) return;
  context->state.officerSlots[0] = chosen;
  context->state.officerSlots[1] = GetPlayerOfficerIndex();
}

void HandleStrategyEvent19(StrategyEventContext* context) {
  if (ProposerRecord() == nullptr) return;
  int32_t partners = 0;
  // A slot holding -1 is free. The event needs at least one free slot.
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) partners += GetPartnerSlot(slot) != -1 ? 1 : 0;
  if (partners >= kRealmPartnerSlots) return;
  int32_t list[kOfficerCount];
  int32_t count = ListActiveOfficers(list);
  FilterOfficersByMinLevel(list, &count, EventParameter(kParamPartnerFriendship), list, count);
  if (count == 0 || EventPlayerPosition() == kProposalFreePosition) return;
  RemoveRefusalListOfficers(list, &count);
  // Only officers with the player's own influence value remain.
  FilterOfficersByInfluence(list, &count, GetPlayerOfficerValue(), list, count);
  FilterOutPlayerCircle(list, &count);
  RemoveFromIndexList(list, &count, GetPlayerOfficerIndex());
  // Without a companion the officers the player could still propose to
  // are kept for that; the test reads nothing it changes, so keeping the
  // others in order is the same as removing them from the back.
  if (!ProposerHasCompanion()) {
    KeepListedOfficers(list, &count, list, count,
                       [](int32_t officer, const OfficerRecord&) { return !IsOppositeGenderUnpaired(officer); });
  }
  if (count == 0 || !IsEventTurn(12, 4)) return;
  // Picked before the offer, so the draw is spent even if the offer fails.
  const int32_t picked = PickRandomFromList(list, count);
  if (OfferStrategyEvent(-1, context, 19, false)) context->state.officerSlots[0] = picked;
}

void HandleStrategyEvent17(StrategyEventContext* context) {
  const OfficerRecord* player = ProposerRecord();
  if (player == nullptr || ProposerHasCompanion()) return;
  const int32_t gender = player->master.byteD;
  int32_t friends[kOfficerCount];
  int32_t friendCount = ListActiveOfficers(friends);
  FilterOfficersByMinLevel(friends, &friendCount, EventParameter(kParamMatchFriendship), friends,
                                    friendCount);
  // The player can't act as his own matchmaker.
  RemoveFromIndexList(friends, &friendCount, GetPlayerOfficerIndex());
  if (friendCount == 0) return;
  int32_t pool[kOfficerCount];
  int32_t poolCount = ListActiveOfficers(pool);
  // The candidates come from officers whose friendship is below the parameter, and the gender
  // filter compares them with the player, not with the friend who introduces them.
  FilterOfficersByFriendshipBelow(pool, &poolCount, EventParameter(kParamMatchPoolFriendship), pool, poolCount);
  FilterOfficersOfOppositeGender(pool, &poolCount, gender, pool, poolCount);

  int32_t officer = PickOfficerFavouringEvent(17, friends, friendCount);
  // The favoured friend gets the first try. The wider search below runs if there is no such friend
  // or if nobody from the pool stands beside him.
  int32_t partner = IsOfficer(officer) ? PickPartnerBeside(officer, pool, poolCount) : -1;
  if (partner < 0) {
    // The friends 0..99 of the player's own gender, then those of 100 and
    // above, each group fondest first.
    int32_t groups[2][kOfficerCount];
    int32_t groupCounts[2] = {0, 0};
    for (int32_t i = 0; i < friendCount; ++i) {
      const int32_t group = friends[i] < kMatchFirstGroupEnd ? 0 : 1;
      groups[group][groupCounts[group]++] = friends[i];
    }
    // The gender filter applies to the first group alone; friends numbered 100 and above stay
    // whatever their gender.
    FilterOfficersByGender(groups[0], &groupCounts[0], gender, groups[0], groupCounts[0]);
    for (int32_t group = 0; group < 2 && partner < 0; ++group) {
      SortOfficersByFriendshipDescending(groups[group], groupCounts[group]);
      for (int32_t i = 0; i < groupCounts[group] && partner < 0; ++i) {
        partner = PickPartnerBeside(groups[group][i], pool, poolCount);
        // Officer and partner must change together, since the offer uses this friend's personal
        // value and both go into the slots.
        if (partner >= 0) officer = groups[group][i];
      }
    }
  }
  // Drawn after the search, so one found pair in five leads to an offer.
  if (partner < 0 || EventDraw(5) != 0) return;
  if (!OfferStrategyEvent(GetOfficerPersonalValue(officer), context, 17, false)) return;
  context->state.officerSlots[0] = officer;
  context->state.officerSlots[1] = partner;
}
