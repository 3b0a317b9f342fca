/*
 * Offers the player proposals to recruit free officers, develop lands and approach other rulers. A
 * handler tests the player's post and, except in event 264, an emphasis byte of his record,
 * gathers candidate officers, lands or influences, and passes its chance draws. It then offers the
 * event, usually with the personal value of the officer who presents it. The officer slots and
 * amounts of the context are filled after the offer succeeds, and some random picks are made only
 * at that point. Nothing is kept here between calls.
 */
#include "game/realm/events/political_target_events.h"

#include "game/data/state/counter_block.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_utility_routines.h"

namespace {

// These are indices for EventParameter and EventRatio; the costs, chances and limits themselves
// are read when a handler runs.
constexpr int32_t kParamVagabondCost = 177;
constexpr int32_t kParamOfficerCost = 176;
constexpr int32_t kParamWealthChance = 33;
constexpr int32_t kParamGrowthBase = 60;
constexpr int32_t kParamGrowthStep = 61;
constexpr int32_t kParamFriendlyGoodwill = 68;
constexpr int32_t kParamJoinShare = 211;
constexpr int32_t kParamResourceAmount = 231;
constexpr int32_t kParamResourceSecondAmount = 232;

// Events 257, 261 and 264 stop once the influence has this many officers, since they would have no
// room for another.
constexpr int32_t kInfluenceRoom = 60;
constexpr int32_t kFreePosition = 9;
constexpr int32_t kWealthMargin = 50;
constexpr int32_t kSpecialtySlots = 2;
constexpr int32_t kFirstPlannedSpecialty = 4;
constexpr int32_t kPlannedSpecialties = 3;
constexpr int32_t kContactChance = 10;
// Event 275 holds back while one of the player's three political targets has a code from 15 to 20,
// both ends included.
constexpr int32_t kFirstContactTarget = 15;
constexpr int32_t kLastContactTarget = 20;
constexpr int32_t kPoliticalTargets = 3;

constexpr int32_t kSlotOfficer = 0;
constexpr int32_t kSlotSecondOfficer = 1;
constexpr int32_t kSlotLand = 10;
constexpr int32_t kSlotSpecialty = 12;

// The emphasis 1..3 the player has set; 0 without the record.
int32_t Emphasis(int32_t n) { return GetResourceByte(GetRealmPlayerRecord(), n - 1); }

// With a step of 5 and a base of 20, an emphasis of 6 gives S = 5 x 6 + 20 = 50. The base counts
// even at emphasis 0, so the handlers reject n == 0 before they call this.
int32_t GrowthSum(int32_t n) { return EventParameter(kParamGrowthStep) * n + EventParameter(kParamGrowthBase); }

// The double draw on S(n): d1 = draw mod 100, then, when S is 2 or more,
// d2 = draw mod S; passes when d1 < d2. S below 2 fails after d1.
bool PassesDoubleDraw(int32_t n) {
  // The odds are far lower than S percent. For S = 50 and even draws, d2 averages 24.5, so about
  // 24.5 percent pass; for S = 2 only d1 = 0 with d2 = 1 passes, one case in 200.
  const int32_t sum = GrowthSum(n);
  const uint32_t d1 = EventDraw(100);
  if (sum < 2) return false;
  return d1 < EventDraw(sum);
}

// Positions 0 and 1 both count as the top here; event 278 is stricter and accepts 1 alone.
bool IsPlayerTopPosition() {
  const int32_t position = EventPlayerPosition();
  return position == 0 || position == 1;
}

// The active officers of position 9, the player's officer left out when
// `withoutPlayer`.
int32_t FreeOfficers(int32_t* out, bool withoutPlayer) {
  // The list is filtered in place, so out needs room for kOfficerCount entries even when few
  // officers remain.
  int32_t count = ListActiveOfficers(out);
  FilterOfficersByPosition(out, &count, kFreePosition, out, count);
  if (withoutPlayer) RemoveFromIndexList(out, &count, GetPlayerOfficerIndex());
  return count;
}

// The offer carries this officer's personal value, so the choice of officer must come before the
// offer.
bool OfferAs(StrategyEventContext* context, int32_t officer, int32_t id) {
  return OfferStrategyEvent(GetOfficerPersonalValue(officer), context, id, false);
}

// The land has a free specialty slot (0) among the slots its side record
// counts. A land has two slots; a larger count in the side data must not
// make the land value and the bytes after it read as slots.
bool HasFreeSpecialtySlot(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  if (record == nullptr || side == nullptr) return false;
  // A side count of 1 means that only slot 0 is examined, even if slot 1 also holds 0; a count of
  // 0 leaves the land without a free slot.
  const int32_t slots = side->byte12 < kSpecialtySlots ? side->byte12 : kSpecialtySlots;
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (record->stateBytes[slot] == 0) return true;
  }
  return false;
}

// The members of `list` holding position 2, 3 or 4.
int32_t Planners(int32_t* out, const int32_t* list, int32_t count) {
  constexpr int32_t kPlannerPositions[] = {2, 3, 4};
  // Stays 0 when nobody qualifies, and event 261 then falls back on the whole member list.
  int32_t kept = 0;
  FilterOfficersByPositions(out, &kept, kPlannerPositions, 3, list, count);
  return kept;
}

}  // namespace

void HandleStrategyEvent257(StrategyEventContext* context) {
  const int32_t n = Emphasis(1);
  const int32_t influence = GetPlayerOfficerValue();
  if (!IsPlayerTopPosition() || n == 0 || CountInfluenceOfficers(influence) >= kInfluenceRoom) return;
  int32_t free[kOfficerCount];
  const int32_t freeCount = FreeOfficers(free, true);
  // Returns before the draw below, so a turn without a free officer takes none.
  if (freeCount == 0) return;
  const auto d = static_cast<int32_t>(EventDraw(100));
  // Here the emphasis multiplies base and step together, unlike GrowthSum. With base 20, step 5
  // and n = 6 the growth is 150, and a ratio of 0.5 turns it into a chance of 75, which passes on
  // draws 0 to 74. The cast drops a fraction, so 37.5 becomes 37.
  const int32_t growth = (EventParameter(kParamGrowthBase) + EventParameter(kParamGrowthStep)) * n;
  const auto chance = static_cast<int32_t>(static_cast<float>(growth) * EventRatio(kParamJoinShare));
  if (d >= chance) return;
  int32_t members[kOfficerCount];
  const int32_t memberCount = ListActiveMembers(members, influence, true, false);
  const int32_t officer = PickOfficerForEvent(257, members, memberCount);
  if (!OfferAs(context, officer, 257)) return;
  context->state.officerSlots[kSlotOfficer] = officer;
  // The newcomer is picked after the offer has gone through; a refused offer costs no pick.
  context->state.officerSlots[kSlotSecondOfficer] = PickRandomFromList(free, freeCount);
}

void HandleStrategyEvent264(StrategyEventContext* context) {
  const int32_t position = EventPlayerPosition();
  const int32_t influence = GetPlayerOfficerValue();
  if (position < 2 || position > 6 || CountInfluenceOfficers(influence) >= kInfluenceRoom) return;
  int32_t free[kOfficerCount];
  const int32_t freeCount = FreeOfficers(free, false);
  // The order matters: the chance is tried only on an event turn and with a free officer at hand.
  if (freeCount == 0 || !IsEventTurn(6, 3) || !EventChance(EventParameter(kParamWealthChance))) return;
  // The influence is used as an index into incomes below, so it has to be a valid one by then.
  if (!IsRealmInfluence(influence)) return;
  CounterBlock incomes[kInfluenceIncomeEntries];
  ComputeInfluenceIncomes(incomes);
  // The cost per officer depends on whether the influence's ruler holds position 7. With a cost of
  // 20 and 10 officers the income must exceed 20 x 10 + 50 = 250; exactly 250 is not enough.
  const int32_t cost = EventParameter(IsRulerPosition7(influence) ? kParamVagabondCost : kParamOfficerCost);
  if (incomes[influence].counter1 <= cost * CountInfluenceOfficers(influence) + kWealthMargin) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  if (!OfferAs(context, ruler, 264)) return;
  context->state.officerSlots[kSlotOfficer] = ruler;
  context->state.officerSlots[kSlotSecondOfficer] = PickRandomFromList(free, freeCount);
}

void HandleStrategyEvent261(StrategyEventContext* context) {
  const int32_t n = Emphasis(2);
  const int32_t influence = GetPlayerOfficerValue();
  if (!IsPlayerTopPosition() || n == 0 || CountInfluenceOfficers(influence) >= kInfluenceRoom) return;
  // Lands are matched against the holder of the player's land, not directly against the player's
  // influence.
  const int32_t holder = GetLandHolderInfluence(GetPlayerLand());
  int32_t lands[kLandCount];
  int32_t landCount = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) == holder && HasFreeSpecialtySlot(land)) lands[landCount++] = land;
  }
  if (landCount == 0) return;
  int32_t free[kOfficerCount];
  // The list of free officers is needed only for this count. The double draw comes last and is
  // skipped when nobody is free.
  if (FreeOfficers(free, true) == 0 || !PassesDoubleDraw(n)) return;
  int32_t members[kOfficerCount];
  int32_t planners[kOfficerCount];
  int32_t memberCount = ListActiveMembers(members, influence, true, false);
  int32_t plannerCount = Planners(planners, members, memberCount);
  // A negative result means that no officer was favoured; a random planner takes over, or a random
  // member when there is no planner.
  int32_t officer = PickOfficerFavouringEvent(261, members, memberCount);
  if (officer < 0) {
    officer = plannerCount > 0 ? PickRandomFromList(planners, plannerCount) : PickRandomFromList(members, memberCount);
  }
  if (!OfferAs(context, officer, 261)) return;
  // The event is led by a planner picked afresh, who need not be the
  // officer whose way of life made the offer.
  memberCount = ListActiveMembers(members, influence, true, false);
  plannerCount = Planners(planners, members, memberCount);
  const int32_t planner =
      plannerCount > 0 ? PickRandomFromList(planners, plannerCount) : PickRandomFromList(members, memberCount);
  // The planner's own land is preferred if it is on the list, otherwise one is drawn. The loop
  // ends at the match because land is then no longer negative.
  const int32_t own = GetOfficerLand(planner);
  int32_t land = -1;
  for (int32_t i = 0; i < landCount && land < 0; ++i) {
    if (lands[i] == own) land = own;
  }
  if (land < 0) land = PickRandomFromList(lands, landCount);
  context->state.officerSlots[kSlotOfficer] = planner;
  context->state.officerSlots[kSlotLand] = land;
  // The draw of 0 to 2 is added to 4, giving a specialty from 4 to 6.
  context->state.officerSlots[kSlotSpecialty] =
      kFirstPlannedSpecialty + static_cast<int32_t>(EventDraw(kPlannedSpecialties));
}

void HandleStrategyEvent275(StrategyEventContext* context) {
  // The draw comes before the other conditions, so it is spent even when the player's post or
  // targets rule the event out. One result in ten goes on.
  if (EventDraw(10) != 0) return;
  const int32_t position = EventPlayerPosition();
  if (position != 5 && position != 6) return;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (int32_t i = 0; i < kPoliticalTargets; ++i) {
    const int32_t code = GetResourceChoice(player, i);
    if (code >= kFirstContactTarget && code <= kLastContactTarget) return;
  }
  if (Emphasis(3) == 0) return;
  const int32_t influence = GetPlayerOfficerValue();
  int32_t rulers[kOfficerCount];
  int32_t rulerCount = 0;
  ListActiveRulers(rulers, &rulerCount);
  // The player's influence must not be offered contact with its own ruler.
  RemoveFromIndexList(rulers, &rulerCount, GetInfluenceRuler(influence));
  if (rulerCount == 0) return;
  const int32_t ownTarget = GetInfluenceCampaignLand(influence);
  const int32_t goodwill = EventParameter(kParamFriendlyGoodwill);
  // Smaller than the rulers array, so the loop below also stops when this one is full.
  int32_t friendly[kRealmInfluenceCount];
  int32_t friendlyCount = 0;
  for (int32_t i = 0; i < rulerCount && friendlyCount < kRealmInfluenceCount; ++i) {
    const int32_t ruler = rulers[i];
    const int32_t other = GetOfficerInfluence(ruler);
    if (!IsRealmInfluence(other) || GetInfluenceAllianceTerm(influence, other) != 0) continue;
    const int32_t otherTarget = GetInfluenceCampaignLand(other);
    // A ruler whose campaign aims at a land of the player's influence is no candidate, and the
    // next line excludes one whose land the player's influence aims at. IsRealmLand comes first
    // because there may be no campaign land.
    if (IsRealmLand(otherTarget) && GetLandHolderInfluence(otherTarget) == influence) continue;
    if (IsRealmLand(ownTarget) && GetLandHolderInfluence(ownTarget) == other) continue;
    // Goodwill equal to the parameter is enough.
    if (GetInfluenceGoodwill(influence, other) < goodwill) continue;
    friendly[friendlyCount++] = ruler;
  }
  if (friendlyCount == 0) return;
  const int32_t target = PickRandomFromList(friendly, friendlyCount);
  int32_t members[kOfficerCount];
  const int32_t memberCount = ListActiveMembers(members, influence, false, false);
  int32_t officer = PickOfficerFavouringEvent(275, members, memberCount);
  // Without a favoured officer the go-between is the one returned by GetInfluenceOfficer4, or the
  // ruler if that is not an officer.
  if (officer < 0)
    officer =
        IsOfficer(GetInfluenceOfficer4(influence)) ? GetInfluenceOfficer4(influence) : GetInfluenceRuler(influence);
  if (!OfferAs(context, officer, 275)) return;
  context->state.officerSlots[kSlotOfficer] = officer;
  context->state.officerSlots[kSlotSecondOfficer] = target;
}

void HandleStrategyEvent276(StrategyEventContext* context) {
  const int32_t n = Emphasis(3);
  if (!IsPlayerTopPosition() || n == 0) return;
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t ownTarget = GetInfluenceCampaignLand(influence);
  // Looked up once before the loop; the value is used only after IsRealmLand has accepted
  // ownTarget.
  const int32_t ownTargetHolder = GetLandHolder(ownTarget);
  int32_t candidates[kRealmInfluenceCount];
  int32_t count = 0;
  for (int32_t other = 0; other < kRealmInfluenceCount; ++other) {
    // An influence without lands or with an alliance term towards the player's influence is passed
    // over. Unlike event 275, goodwill plays no part.
    if (CountInfluenceLands(other) == 0 || GetInfluenceAllianceTerm(other, influence) != 0) continue;
    const int32_t otherTarget = GetInfluenceCampaignLand(other);
    // This compares the holder with the player's officer himself, not with his influence as event
    // 275 does.
    if (IsRealmLand(otherTarget) && GetLandHolder(otherTarget) == GetPlayerOfficerIndex()) continue;
    if (IsRealmLand(ownTarget) && GetOfficerInfluence(ownTargetHolder) == other) continue;
    candidates[count++] = other;
  }
  // Two hurdles follow each other: first the contact chance, then the double draw on the emphasis,
  // which is taken only if the first one passes.
  if (count == 0 || !EventChance(kContactChance) || !PassesDoubleDraw(n)) return;
  int32_t members[kOfficerCount];
  const int32_t memberCount = ListActiveMembers(members, influence, true, false);
  const int32_t officer = PickOfficerForEvent(276, members, memberCount);
  if (!OfferAs(context, officer, 276)) return;
  // The candidates are influences, so the drawn one is turned into its ruler here, and the slot
  // gets -1 if it has none.
  const int32_t ruler = GetInfluenceRuler(candidates[RandomInt(static_cast<uint32_t>(count))]);
  context->state.officerSlots[kSlotOfficer] = officer;
  context->state.officerSlots[kSlotSecondOfficer] = IsOfficer(ruler) ? ruler : -1;
}

void HandleStrategyEvent277(StrategyEventContext* context) {
  const int32_t n = Emphasis(2);
  if (!IsPlayerTopPosition() || n == 0) return;
  const int32_t influence = GetPlayerOfficerValue();
  int32_t poorest = -1;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) != influence) continue;
    // The strict comparison keeps the lower-numbered land on a tie: adjustments of 40, 30 and 30
    // select the second land. The test for poorest < 0 comes first, so no record is looked up for
    // -1.
    if (poorest < 0 || GetLandAdjustment(GetLandRecord(land)) < GetLandAdjustment(GetLandRecord(poorest))) {
      poorest = land;
    }
  }
  if (poorest < 0 || !PassesDoubleDraw(n)) return;
  int32_t members[kOfficerCount];
  const int32_t memberCount = ListActiveMembers(members, influence, true, false);
  const int32_t officer = PickOfficerForEvent(277, members, memberCount);
  if (!OfferAs(context, officer, 277)) return;
  context->state.officerSlots[kSlotOfficer] = officer;
  context->state.officerSlots[kSlotLand] = poorest;
}

void HandleStrategyEvent278(StrategyEventContext* context) {
  const int32_t n = Emphasis(2);
  if (EventPlayerPosition() != 1 || n == 0) return;
  // A single draw against S, so S = 50 passes on 0 to 49, about twice as often as the double draw
  // would.
  if (EventDraw(100) >= static_cast<uint32_t>(GrowthSum(n))) return;
  int32_t members[kOfficerCount];
  const int32_t memberCount = ListActiveMembers(members, GetPlayerOfficerValue(), true, false);
  const int32_t officer = PickRandomFromList(members, memberCount);
  // Offered with -1 instead of a personal value, so the officer picked does not affect the offer.
  // He is checked first because the member list may be empty.
  if (!IsOfficer(officer) || !OfferStrategyEvent(-1, context, 278, false)) return;
  context->state.officerSlots[kSlotOfficer] = officer;
  context->state.goldAmount = EventParameter(kParamResourceAmount);
  context->state.counterAmount = EventParameter(kParamResourceSecondAmount);
}
