/*
 * Decides, one handler per event, whether a realm event can happen now and offers it to the
 * strategy event context. A handler gathers candidate officers, influences or lands into fixed
 * arrays on the stack, narrows them in place, tests a chance parameter and picks a leader, whose
 * way of life enters the offer; the land yield has no such leader. Only an accepted offer writes
 * to context->state, so a refused one leaves the slots as they were. Random draws are mixed in
 * with the tests, and moving a test across a draw changes the numbers that later code receives.
 */
#include "game/realm/events/world_events.h"

#include <climits>
#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_residence_rules.h"

namespace {

// The same id goes to the pick of the officer and to the offer, so a handler that changes one must
// change both.
constexpr int32_t kLandYieldEvent = 32;
constexpr int32_t kVagabondBandEvent = 53;
constexpr int32_t kCampaignInvitationEvent = 87;
constexpr int32_t kVirtuousRulerEvent = 322;
constexpr int32_t kHarshRulerEvent = 324;
constexpr int32_t kHighPostBreakEvent = 326;
constexpr int32_t kLandCommanderBreakEvent = 327;
constexpr int32_t kRisingEvent = 328;
constexpr int32_t kVagabondMoveEvent = 329;
constexpr int32_t kWarEvent = 330;

// Numbers of tuning parameters, to be read through EventParameter; they are not themselves the
// limits or chances.
constexpr int32_t kParamInvitationFriendship = 9;
constexpr int32_t kParamLandYield = 17;
constexpr int32_t kParamBandLandValue = 123;
constexpr int32_t kParamBandChance = 124;
constexpr int32_t kParamYieldLandValue = 229;
constexpr int32_t kParamYieldChance = 230;
constexpr int32_t kParamRisingChance = 50;
constexpr int32_t kParamWarChance = 52;
constexpr int32_t kParamVagabondMoveChance = 60;
constexpr int32_t kParamVirtuousRulerChance = 110;
constexpr int32_t kParamPoorLandValue = 114;
constexpr int32_t kParamHarshRulerChance = 115;
constexpr int32_t kParamHighPostBandGap = 118;
constexpr int32_t kParamHighPostBreakChance = 119;
constexpr int32_t kParamCommanderBandGap = 120;
constexpr int32_t kParamCommanderBreakChance = 121;

// Commands whose costs a ruler must be able to meet before he becomes a candidate; CommandCost
// reads them from the command definitions.
constexpr int32_t kVirtuousRulerCommand = 14;
constexpr int32_t kHarshRulerCommand = 24;

// This entry of officerSlots carries a land index, not an officer.
constexpr int32_t kLandSlot = 10;
// A slot the offer leaves as it is.
constexpr int32_t kKeepSlot = INT32_MIN;
// Three is also what lets the rising pick two different officers: after the first is removed, at
// least two remain to draw the second from.
constexpr int32_t kRisingGroup = 3;
constexpr int32_t kMinimumInfluenceRoll = 3;
constexpr int32_t kMinimumGarrison = 2;
constexpr int32_t kWayOfLifePairs = 10;

constexpr int32_t kBandPurse = 2000;
constexpr int32_t kInvitationFirstTurn = 12;
// The draw is one of 0..9 and only 0 goes on, so one month in ten passes on average.
constexpr int32_t kInvitationOdds = 10;
constexpr int32_t kInvitationInfluences = 3;

// Positions 1 to 4 are tested as one range by the land yield, which therefore also takes in the
// high posts 2 and 3.
constexpr int32_t kRulerPosition = 1;
constexpr int32_t kLordPosition = 4;
constexpr int32_t kFreePosition = 9;
constexpr int32_t kVagabondLeaderPosition = 7;

// The player's influence as the player's officer's influence byte; -1
// without a person.
int32_t PlayerInfluence() { return GetOfficerInfluence(GetPlayerOfficerIndex()); }

// Gives the position of the first match, not the value; -1 when the value is absent or the list is
// empty.
int32_t Find(const int32_t* list, int32_t count, int32_t value) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == value) return i;
  }
  return -1;
}

// Closes the gap by moving later entries down one, so the order stays. `at` must lie in 0..*count
// - 1: with -1 the first move would write in front of the list.
void RemoveAt(int32_t* list, int32_t* count, int32_t at) {
  for (int32_t i = at + 1; i < *count; ++i) list[i - 1] = list[i];
  --*count;
}

// Compacts in place and keeps the order. The write position never passes the read position, so no
// entry is overwritten before it has been tested.
template <typename Test>
void Keep(int32_t* list, int32_t* count, Test keep) {
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i) {
    if (keep(list[i])) list[kept++] = list[i];
  }
  *count = kept;
}

// The influence of an officer with a person, when it is 0..39; -1.
int32_t RealmInfluenceOf(int32_t officer) {
  const int32_t influence = GetOfficerInfluence(officer);
  return IsRealmInfluence(influence) ? influence : -1;
}

// A command without a definition costs 0. `resource` indexes the cost array unchecked; the callers
// pass 0 for the first resource and 2 for the third.
int32_t CommandCost(int32_t command, int32_t resource) {
  const WorkRecord220* row = GetCommandDefinition(command);
  return row != nullptr ? ReadCommandDefinition(row).cost[resource] : 0;
}

// Squaring drops the direction: an officer in band 1 under a ruler in band 4 gives 9, and so does
// the reverse. Compare the result with a squared parameter, not with the plain one.
int32_t SquaredBandGap(int32_t a, int32_t b) {
  const int32_t gap = GetOfficerValueBand(a) - GetOfficerValueBand(b);
  return gap * gap;
}

// A parameter squared in 64 bits: a tuning value past 46,340 must not wrap
// into a small or negative bound that every band gap reaches.
int64_t SquaredParam(int32_t n) {
  // The value is widened before it is multiplied; multiplying first and widening afterwards would
  // still wrap. A negative parameter gives the same bound as its positive counterpart.
  const int64_t value = EventParameter(n);
  return value * value;
}

// The active rulers of non-vagabond influences without `excluded`.
int32_t ListRulersWithout(int32_t* list, int32_t excluded) {
  // `list` needs room for kOfficerCount entries, since it first receives the active officers and
  // is only then cut down to rulers.
  int32_t count = ListActiveOfficers(list);
  FilterNonVagavondRulers(list, &count, list, count);
  RemoveFromIndexList(list, &count, excluded);
  return count;
}

int32_t ListActiveWithPosition(int32_t* list, int32_t position) {
  int32_t count = ListActiveOfficers(list);
  FilterOfficersByPosition(list, &count, position, list, count);
  return count;
}

// The favouring pick, else the first member (no draw).
int32_t FavouredOrFirst(int32_t id, const int32_t* list, int32_t count) {
  const int32_t officer = PickOfficerFavouringEvent(id, list, count);
  return officer >= 0 ? officer : list[0];
}

// The offer is weighed with the leader's personal value, and the slots are written only once it is
// accepted. kKeepSlot leaves a slot alone, whereas -1 is written as a real value meaning nobody,
// as when no ruler is found for slot 1. That is why the two must stay distinct.
void Offer(StrategyEventContext* context, int32_t leader, int32_t id, int32_t slot1, int32_t land) {
  if (!OfferStrategyEvent(GetOfficerPersonalValue(leader), context, id, false)) return;
  context->state.officerSlots[0] = leader;
  if (slot1 != kKeepSlot) context->state.officerSlots[1] = slot1;
  if (land != kKeepSlot) context->state.officerSlots[kLandSlot] = land;
}

// The ruler of the influence an officer breaks with: -1 without a person
// or an influence 0..39.
int32_t RulerOfOwnInfluence(int32_t officer) { return GetInfluenceRuler(RealmInfluenceOf(officer)); }

// The bonus of the first pair of way of life `way` naming `id`, where the
// scan ends at the first pair whose id is not an event id.
int32_t LeadingPairBonus(int32_t way, int32_t id) {
  // `way` is range-checked because it comes straight from an officer's personal value and selects
  // a table row.
  if (way < 0 || way >= kRealmWayOfLifeRows) return 0;
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), way);
  if (record == nullptr) return 0;
  for (int32_t pair = 0; pair < kWayOfLifePairs; ++pair) {
    const int32_t event = GetStrategyEventField(record, STRATEGY_EVENT_LINK, pair);
    // The unsigned comparison catches negative ids as well as those that are too large. It ends
    // the scan, so a matching pair further along is not reached: with ids 53, -1, 330 a search for
    // 330 returns 0.
    if (static_cast<uint32_t>(event) >= static_cast<uint32_t>(kStrategyEventIds)) return 0;
    if (event == id) return GetStrategyEventField(record, STRATEGY_EVENT_LINK_VALUE, pair);
  }
  return 0;
}

// Influences 0..39 with a ruler 0..2102 that are not vagabond bands.
bool IsSettledInfluence(int32_t influence) {
  return IsOfficer(GetInfluenceRuler(influence)) && !IsRulerPosition7(influence);
}

// One of the campaign's officers (the nine members, then the leader;
// negative words skipped) is in play.
bool HasCampaignOfficerInPlay(const InfluenceState& campaign) {
  for (const int16_t member : campaign.officers) {
    if (member >= 0 && IsOfficerInPlay(member)) return true;
  }
  return campaign.stateOfficer >= 0 && IsOfficerInPlay(campaign.stateOfficer);
}

// The ruler of the influence whose officer holds the campaign target land
// of `influence`; -1.
int32_t CampaignTargetRuler(int32_t influence) {
  // Goes from the campaign's target land to its holder, then to the holder's influence and that
  // influence's ruler. The result is therefore the ruler above the holder, who may be another
  // officer than the holder himself.
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return -1;
  const int32_t holder = GetLandHolder(record->state.landBytes[1]);
  if (!IsOfficer(holder)) return -1;
  return GetInfluenceRuler(RealmInfluenceOf(holder));
}

}  // namespace

// The input is copied first, so `out` may be the same array as `lands`, as the land yield uses it.
// Input past kRealmLandListRoom entries is ignored, and a null list or negative count gives an
// empty result. With a null `out` or `outCount` nothing is written.
void FilterLandsByValueAtLeast(int32_t* out, int32_t* outCount, int32_t minimum, const int32_t* lands,
                               int32_t count) {
  if (out == nullptr || outCount == nullptr) return;
  int32_t copy[kRealmLandListRoom];
  const int32_t n = lands == nullptr || count < 0 ? 0 : (count < kRealmLandListRoom ? count : kRealmLandListRoom);
  for (int32_t i = 0; i < n; ++i) copy[i] = lands[i];
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LandRecord* record = GetLandRecord(copy[i]);
    if (IsRealmLand(copy[i]) && record != nullptr && GetLandAdjustment(record) >= minimum) out[kept++] = copy[i];
  }
  *outCount = kept;
}

// Grants gold to a player in position 1 to 4, counted from the lands of the whole influence and
// not only those the player holds. Lands below the value limit are left out; with 5 left and a
// yield of 200 the amount is 1000.
void HandleLandYieldEvent(StrategyEventContext* context) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = GetOfficerPosition(player);
  if (context == nullptr || position < kRulerPosition || position > kLordPosition) return;
  int32_t lands[kRealmLandListRoom];
  int32_t count = ListLandsOfInfluence(PlayerInfluence(), lands);
  FilterLandsByValueAtLeast(lands, &count, EventParameter(kParamYieldLandValue), lands, count);
  if (count == 0) return;
  // Multiplying unsigned keeps an overflow defined. A product that wraps to a negative number,
  // like one that is zero, is stopped by the test below.
  const int32_t amount =
      static_cast<int32_t>(static_cast<uint32_t>(count) * static_cast<uint32_t>(EventParameter(kParamLandYield)));
  if (amount < 1 || !EventChance(EventParameter(kParamYieldChance))) return;
  // No officer leads this event, so -1 is passed in place of a personal value.
  if (!OfferStrategyEvent(-1, context, kLandYieldEvent, false)) return;
  context->state.officerSlots[0] = player;
  context->state.goldAmount = amount;
}

// Looks for vagabond leaders standing in a poor land of the player's influence, towards whom that
// influence has no positive goodwill and whose band is well funded. Slot 0 is the leader and slot
// 1 the player's officer, even when another officer rules the influence.
void HandleVagabondBandEvent(StrategyEventContext* context) {
  if (context == nullptr) return;
  const int32_t player = PlayerInfluence();
  const int32_t ruler = GetInfluenceRuler(player);
  // Only ruler positions 0 and 1 go on, which excludes a player influence that is itself a
  // vagabond band, its leader being in position 7.
  if (!IsRealmInfluence(player) || !IsOfficer(ruler) || GetOfficerPosition(ruler) > kRulerPosition ||
      GetOfficerPosition(ruler) < 0) {
    return;
  }
  int32_t list[kOfficerCount];
  int32_t count = ListActiveWithPosition(list, kVagabondLeaderPosition);
  const int32_t poorValue = EventParameter(kParamBandLandValue);
  // The tests run from the land to the band: the land must exist before its value and holder are
  // read, and the purse must be present before its counter is. A purse of exactly 2000 is enough,
  // and a goodwill of exactly 0 still counts.
  Keep(list, &count, [&](int32_t officer) {
    const int32_t land = GetOfficerLand(officer);
    const LandRecord* record = IsRealmLand(land) ? GetLandRecord(land) : nullptr;
    if (record == nullptr || GetLandAdjustment(record) > poorValue) return false;
    if (GetOfficerInfluence(GetLandHolder(land)) != player) return false;
    const int32_t band = RealmInfluenceOf(officer);
    const CounterBlock* purse = GetInfluencePurse(band);
    return purse != nullptr && GetInfluenceGoodwill(player, band) <= 0 && purse->counter1 >= kBandPurse;
  });
  if (count == 0 || !EventChance(EventParameter(kParamBandChance))) return;
  Offer(context, PickOfficerForEvent(kVagabondBandEvent, list, count), kVagabondBandEvent, GetPlayerOfficerIndex(),
        kKeepSlot);
}

// Applies to a player who is free or leads a vagabond band. Rulers with a campaign under way that
// meets the count tests, who rank the friendship limit or higher and have a campaign officer in
// play, become candidates; slot 1 then names the ruler the campaign is aimed at, or -1.
void HandleCampaignInvitationEvent(StrategyEventContext* context) {
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  if (context == nullptr || (position != kFreePosition && position != kVagabondLeaderPosition)) return;
  const bool leadsBand = position == kVagabondLeaderPosition;
  // For a free player this is -1, so no influence is skipped as his own. The alliance test further
  // down needs a real influence and is therefore tied to leadsBand.
  const int32_t player = leadsBand ? PlayerInfluence() : -1;
  const int32_t friendship = EventParameter(kParamInvitationFriendship);
  int32_t rulers[kRealmInfluenceCount];
  int32_t rulerCount = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (influence == player || !IsSettledInfluence(influence)) continue;
    const InfluenceState& campaign = GetRealmInfluence(influence)->state;
    const int32_t ruler = GetInfluenceRuler(influence);
    if (campaign.counts[0] != 0 || campaign.counts[1] < 1) continue;
    if (GetRealmOfficer(ruler)->live.rank < friendship) continue;
    if (leadsBand && GetInfluenceAllianceTerm(influence, player) != 0) continue;
    if (HasCampaignOfficerInPlay(campaign)) rulers[rulerCount++] = ruler;
  }
  // Turn 12 is the first that passes. Testing this and the empty list before the draw means that
  // neither case uses up a random number.
  if (rulerCount == 0 || GetMonthCounter() < kInvitationFirstTurn) return;
  if (RandomInt(kInvitationOdds) != 0) return;
  // This count comes after the draw, so the random number is spent even when fewer than three
  // settled influences remain. The player's own influence and those of unsuitable rulers are
  // counted too.
  int32_t settled = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    settled += IsSettledInfluence(influence) ? 1 : 0;
  }
  if (settled < kInvitationInfluences) return;
  const int32_t ruler = PickOfficerForEvent(kCampaignInvitationEvent, rulers, rulerCount);
  Offer(context, ruler, kCampaignInvitationEvent, CampaignTargetRuler(RealmInfluenceOf(ruler)), kKeepSlot);
}

// The chance is tested before any list is built, so it is used up even in a realm without a
// suitable ruler. Candidates are rulers other than the player's, in virtue band 3 or higher, whose
// influence can meet both the first and the third cost of the command.
void HandleVirtuousRulerEvent(StrategyEventContext* context) {
  if (context == nullptr || !EventChance(EventParameter(kParamVirtuousRulerChance))) return;
  int32_t list[kOfficerCount];
  int32_t count = ListRulersWithout(list, GetInfluenceRuler(PlayerInfluence()));
  FilterOfficersByVirtueBandAtLeast(list, &count, 3, list, count);
  const int32_t first = CommandCost(kVirtuousRulerCommand, 0);
  const int32_t third = CommandCost(kVirtuousRulerCommand, 2);
  FilterByInfluenceResourceFirst(list, &count, first, list, count);
  FilterByInfluenceResourceThird(list, &count, third, list, count);
  if (count == 0) return;
  Offer(context, FavouredOrFirst(kVirtuousRulerEvent, list, count), kVirtuousRulerEvent, kKeepSlot,
        kKeepSlot);
}

// Mirrors the virtuous ruler with virtue band 1 or lower and only the third cost, but also needs a
// poor land held by the ruler in person. The ruler is picked first and the land second, from among
// his own poor lands.
void HandleHarshRulerEvent(StrategyEventContext* context) {
  if (context == nullptr || !EventChance(EventParameter(kParamHarshRulerChance))) return;
  int32_t list[kOfficerCount];
  int32_t count = ListRulersWithout(list, GetInfluenceRuler(PlayerInfluence()));
  FilterOfficersByVirtueBandAtMost(list, &count, 1, list, count);
  const int32_t third = CommandCost(kHarshRulerCommand, 2);
  FilterByInfluenceResourceThird(list, &count, third, list, count);
  if (count == 0) return;
  int32_t poor[kRealmLandListRoom];
  int32_t poorCount = 0;
  ListLandsWithValueAtMost(poor, &poorCount, EventParameter(kParamPoorLandValue));
  int32_t holders[kRealmLandListRoom];
  int32_t holderCount = 0;
  // Walks the poor lands and collects their holders that are suitable rulers. Each is added once,
  // so a ruler with three poor lands appears in the pick no more often than one with a single poor
  // land.
  for (int32_t i = 0; i < poorCount; ++i) {
    const int32_t holder = GetLandHolder(poor[i]);
    if (Find(list, count, holder) >= 0) AppendOfficerOnce(holders, &holderCount, holder);
  }
  if (holderCount == 0) return;
  const int32_t ruler = FavouredOrFirst(kHarshRulerEvent, holders, holderCount);
  int32_t held[kRealmLandListRoom];
  int32_t heldCount = 0;
  // `poor` still contains other holders' lands, so it is narrowed to those of the picked ruler
  // before the draw.
  FilterLandsHeldBy(held, &heldCount, ruler, poor, poorCount);
  if (heldCount == 0) return;
  const int32_t land = PickRandomFromList(held, heldCount);
  Offer(context, ruler, kHarshRulerEvent, kKeepSlot, land);
}

// An officer in position 2 or 3 of an influence other than the player's may break with his ruler
// when their value bands lie far apart. Slot 1 is the ruler he breaks with.
void HandleHighPostBreakEvent(StrategyEventContext* context) {
  if (context == nullptr || !EventChance(EventParameter(kParamHighPostBreakChance))) return;
  int32_t list[kOfficerCount];
  int32_t count = ListActiveOfficers(list);
  constexpr int32_t kHighPosts[] = {2, 3};
  FilterOfficersByPositions(list, &count, kHighPosts, 2, list, count);
  const int64_t gap = SquaredParam(kParamHighPostBandGap);
  const int32_t player = PlayerInfluence();
  // The missing influence is rejected first, as its -1 cannot be used to look up a ruler. With a
  // gap parameter of 2 the bound is 4: bands 1 and 3 pass, bands 2 and 3 give 1 and fail.
  Keep(list, &count, [&](int32_t officer) {
    const int32_t influence = RealmInfluenceOf(officer);
    if (influence < 0 || influence == player) return false;
    const int32_t ruler = GetInfluenceRuler(influence);
    return IsOfficer(ruler) && CountInfluenceOfficersInPlay(influence) >= kMinimumInfluenceRoll &&
           SquaredBandGap(officer, ruler) >= gap;
  });
  if (count == 0) return;
  const int32_t officer = FavouredOrFirst(kHighPostBreakEvent, list, count);
  Offer(context, officer, kHighPostBreakEvent, RulerOfOwnInfluence(officer), kKeepSlot);
}

// Does for officers in position 4 what the high post break does for positions 2 and 3, but only
// while an influence is unused. That is tested before the chance, so a full realm ends the handler
// first.
void HandleLandCommanderBreakEvent(StrategyEventContext* context) {
  if (context == nullptr || FindUnusedInfluence() < 0) return;
  if (!EventChance(EventParameter(kParamCommanderBreakChance))) return;
  const int32_t player = GetPlayerOfficerValue();
  int32_t list[kOfficerCount];
  int32_t count = ListActiveWithPosition(list, kLordPosition);
  const int64_t gap = SquaredParam(kParamCommanderBandGap);
  Keep(list, &count, [&](int32_t officer) {
    const int32_t influence = RealmInfluenceOf(officer);
    if (influence < 0 || influence == player) return false;
    const int32_t ruler = GetInfluenceRuler(influence);
    // Both the land where the officer stands and the one where his ruler stands must have a
    // garrison of two or more; the influence's total strength is not looked at.
    return IsOfficer(ruler) && CountLandGarrison(GetOfficerLand(officer)) >= kMinimumGarrison &&
           CountLandGarrison(GetOfficerLand(ruler)) >= kMinimumGarrison && SquaredBandGap(officer, ruler) >= gap;
  });
  if (count == 0) return;
  const int32_t officer = FavouredOrFirst(kLandCommanderBreakEvent, list, count);
  Offer(context, officer, kLandCommanderBreakEvent, RulerOfOwnInfluence(officer), kKeepSlot);
}

// Finds one land where at least three free officers of like virtue are stationed and lets two of
// them lead a rising there. Officers linked to another officer and the player's officer are left
// out.
void HandleUnaffiliatedRisingEvent(StrategyEventContext* context) {
  if (context == nullptr || FindUnusedInfluence() < 0) return;
  int32_t free[kOfficerCount];
  int32_t freeCount = ListActiveOfficers(free);
  FilterOfficersWithoutInfluence(free, &freeCount, free, freeCount);
  FilterOfficersWithoutLinkedOfficer(free, &freeCount, free, freeCount);
  RemoveFromIndexList(free, &freeCount, GetPlayerOfficerIndex());
  // This only decides whether the shuffle and its draws take place; the group size that a rising
  // needs is tested land by land below.
  if (freeCount < 2) return;
  int32_t lands[kLandCount];
  for (int32_t land = 0; land < kLandCount; ++land) lands[land] = land;
  // Shuffles from the end, exchanging entry n - 1 with one of the first n, itself included. It
  // uses one draw fewer than there are lands. Without it the search below, which stops at the
  // first fitting land, would favour low land numbers.
  for (int32_t n = kLandCount; n >= 2; --n) {
    const int32_t j = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n)));
    const int32_t kept = lands[n - 1];
    lands[n - 1] = lands[j];
    lands[j] = kept;
  }
  int32_t group[kOfficerCount];
  int32_t groupCount = 0;
  int32_t site = -1;
  for (const int32_t land : lands) {
    int32_t stationed[kOfficerCount];
    int32_t stationedCount = 0;
    for (int32_t i = 0; i < freeCount; ++i) {
      if (GetOfficerLand(free[i]) == land) stationed[stationedCount++] = free[i];
    }
    // Officers of virtue 0 or more are tried first, and those of negative virtue replace them only
    // when they are fewer than three. The two are not mixed: two of the first kind and four of the
    // second give a group of four, while two and two give no site.
    FilterOfficersByVirtueAtLeast(group, &groupCount, 0, stationed, stationedCount);
    if (groupCount < kRisingGroup) FilterOfficersWithNegativeVirtue(group, &groupCount, stationed, stationedCount);
    if (groupCount >= kRisingGroup) {
      site = land;
      break;
    }
  }
  if (site < 0 || !EventChance(EventParameter(kParamRisingChance))) return;
  // The group has three or more, so the plain pick draws.
  const int32_t first = PickOfficerForEvent(kRisingEvent, group, groupCount);
  // The first officer is taken out so that slot 1 cannot name him again.
  RemoveAt(group, &groupCount, Find(group, groupCount, first));
  const int32_t second = PickRandomFromList(group, groupCount);
  Offer(context, first, kRisingEvent, second, site);
}

// Picks a vagabond leader other than the player who stands in a land outside the player's
// influence and whose holder is not present. The land slot receives the land he stands in, not a
// destination.
void HandleVagabondMoveEvent(StrategyEventContext* context) {
  if (context == nullptr) return;
  const int32_t playerOfficer = GetPlayerOfficerIndex();
  int32_t list[kOfficerCount];
  int32_t count = ListActiveWithPosition(list, kVagabondLeaderPosition);
  RemoveFromIndexList(list, &count, playerOfficer);
  if (count == 0) return;
  const int32_t player = PlayerInfluence();
  // Runs backwards because RemoveAt shifts only the entries behind `i`, which have already been
  // tested; a forward loop would skip the entry that moves into the gap.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t land = GetOfficerLand(list[i]);
    // Without an influence the player holds no land: an unheld land (its
    // holder influence none) is not the player's.
    const bool players = IsRealmInfluence(player) && GetLandHolderInfluence(land) == player;
    if (players || GetOfficerLand(GetLandHolder(land)) == land) {
      RemoveAt(list, &count, i);
    }
  }
  RemoveFromIndexList(list, &count, playerOfficer);
  if (count == 0 || !EventChance(EventParameter(kParamVagabondMoveChance))) return;
  ShuffleIndexList(list, list, count);
  const int32_t officer = PickOfficerForEvent(kVagabondMoveEvent, list, count);
  Offer(context, officer, kVagabondMoveEvent, kKeepSlot, GetOfficerLand(officer));
}

// Picks an attacker and a defender among the influences that neither belong to the player nor are
// led by a vagabond. An attacker without a possible defender is dropped and another is tried,
// until a pair is found or fewer than two influences remain.
void HandleInfluenceWarEvent(StrategyEventContext* context) {
  if (context == nullptr) return;
  const int32_t player = PlayerInfluence();
  int32_t influences[kRealmInfluenceCount];
  int32_t influenceCount = 0;
  int32_t rulers[kRealmInfluenceCount];
  int32_t rulerCount = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    const int32_t ruler = GetInfluenceRuler(influence);
    if (influence == player || !IsOfficer(ruler) || GetOfficerPosition(ruler) == kVagabondLeaderPosition) continue;
    influences[influenceCount++] = influence;
    // The two lists are not parallel, because a ruler is entered once even if he should rule two
    // influences. Entries are therefore removed by value, not by a shared index.
    AppendOfficerOnce(rulers, &rulerCount, ruler);
  }
  if (influenceCount < 2) return;
  int32_t attacker = -1;
  int32_t defender = -1;
  // One influence leaves the list in each pass, so the loop ends even when no pair is possible. An
  // attacker that failed does not come back as a defender.
  while (influenceCount >= 2 && defender < 0) {
    // A ruler whose way of life favours war goes first; only when there is none is the attacker
    // drawn from the influences at large.
    const int32_t favoured = rulerCount > 0 ? PickOfficerFavouringEvent(kWarEvent, rulers, rulerCount) : -1;
    if (favoured >= 0) {
      attacker = RealmInfluenceOf(favoured);
      RemoveFromIndexList(rulers, &rulerCount, GetInfluenceRuler(attacker));
    } else {
      attacker = PickRandomFromList(influences, influenceCount);
      if (rulerCount > 0) RemoveFromIndexList(rulers, &rulerCount, GetInfluenceRuler(attacker));
    }
    // A favoured ruler whose influence byte names another influence than
    // the one he rules leaves the list one shorter all the same, so that
    // the repetition ends; such an attacker finds no defender.
    const int32_t at = Find(influences, influenceCount, attacker);
    RemoveAt(influences, &influenceCount, at >= 0 ? at : influenceCount - 1);
    if (at < 0) continue;
    int32_t open[kRealmInfluenceCount];
    int32_t openCount = 0;
    for (int32_t i = 0; i < influenceCount; ++i) {
      // Any alliance term other than 0 with the attacker rules an influence out as a defender.
      if (GetInfluenceAllianceTerm(influences[i], attacker) == 0) open[openCount++] = influences[i];
    }
    // With no open influence the defender stays -1, which sends the loop round again with the next
    // attacker.
    if (openCount > 0) defender = PickRandomFromList(open, openCount);
  }
  if (defender < 0) return;
  int32_t playerLands = 0;
  // Without this test a player who has no influence would be credited with the unheld lands, whose
  // holder influence is none as well.
  if (IsRealmInfluence(player)) {
    for (int32_t land = 0; land < kLandCount; ++land) {
      playerLands += GetOfficerInfluence(GetLandHolder(land)) == player ? 1 : 0;
    }
  }
  // Each land of the player's influence raises the chance by one: a parameter of 20 and 6 lands
  // give 26. It is tested after the pair is found, so the draws for the pair stay made when it
  // fails.
  if (!EventChance(EventParameter(kParamWarChance) + playerLands)) return;
  const int32_t attackerRuler = GetInfluenceRuler(attacker);
  const int32_t defenderRuler = GetInfluenceRuler(defender);
  // The priority is worked out here and not through Offer, because the bonus must come from the
  // scan that stops at the first id that is no event. A plain priority of 40 and a bonus of 15
  // offer the war at 55.
  const int32_t priority = GetStrategyEventPriority(context, kWarEvent) +
                           LeadingPairBonus(GetOfficerPersonalValue(attackerRuler), kWarEvent);
  if (!OfferStrategyEventAtPriority(context, kWarEvent, priority, false)) return;
  context->state.officerSlots[0] = attackerRuler;
  context->state.officerSlots[1] = defenderRuler;
}
