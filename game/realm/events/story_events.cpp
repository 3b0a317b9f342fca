/*
 * Offers the fixed story episodes, with one handler for each event number and one shared routine
 * for each situation. A routine first puts the scenario, the earlier episode, the turn and the
 * player through PassesStoryGate, then checks rulers, lands, serving officers and, in some
 * situations, pacts. The first test that fails returns and leaves the event unoffered. When all of
 * them hold, OfferStory makes the offer and, once it is accepted, names two officers in slots 0
 * and 1. No state is kept here between calls; whether an earlier episode was played is asked of
 * HasStrategyEventHappened.
 */
#include "game/realm/events/story_events.h"

#include <cstdint>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"

namespace {

constexpr int32_t kNoPriorEpisode = -1;
constexpr int32_t kLastEarlyScenario = 4;
constexpr int32_t kLateScenario = 85;
// Room for all 24 lands, so the list cannot overrun even if one influence holds every land.
constexpr int32_t kLandRoom = 24;
constexpr int32_t kFirstWanderingPosition = 7;
constexpr int32_t kLastWanderingPosition = 9;
constexpr int32_t kMostExcluded = 5;

// The first gate of an episode: its scenarios, the episode it waits for,
// the waiting word, its first turn and the cast the player must not play.
struct StoryGate {
  bool lateScenario;
  int32_t prior;
  uint32_t firstTurn;
  // An entry left out of the braces would become 0, which is an officer index and not "none"; that
  // is why the unused places are written as -1.
  int32_t excluded[kMostExcluded];  // every entry set; -1 past the last
};

bool PassesStoryGate(const StoryGate& gate) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (calendar == nullptr || record == nullptr) return false;
  // Read as signed 16 bits, so a word with its top bit set turns negative and belongs to neither
  // scenario set.
  const int32_t scenario = static_cast<int16_t>(calendar->word3868);
  const bool inScenario = gate.lateScenario ? scenario == kLateScenario
                                            : scenario >= 0 && scenario <= kLastEarlyScenario;
  if (!inScenario) return false;
  if (gate.prior != kNoPriorEpisode && !HasStrategyEventHappened(gate.prior)) return false;
  const int32_t player = GetRealmPlayerOfficer(record);
  // Without a valid officer the position is -1, which lies outside 7..9, so the waiting test still
  // applies.
  const int32_t position = IsOfficer(player) ? GetOfficerPosition(player) : -1;
  // A wanderer in the late scenario is not kept waiting.
  const bool waitingTested =
      !gate.lateScenario || position < kFirstWanderingPosition || position > kLastWanderingPosition;
  // In scenario 85 a player in position 8 passes here even with a count of 0; in scenarios 0 to 4
  // the same player is refused.
  if (waitingTested && record->resources.count == 0) return false;
  if (EventTurn() < gate.firstTurn) return false;
  for (const int32_t officer : gate.excluded) {
    // The IsOfficer test skips the padding; otherwise a player index of -1 would equal a -1 entry
    // and be refused.
    if (IsOfficer(officer) && player == officer) return false;
  }
  return true;
}

// The influence of an officer with a person; -1 (none) otherwise.
int32_t InfluenceOf(int32_t officer) { return GetOfficerInfluence(officer); }

// The officer's state byte is 1, read without a person test.
bool HasStateOne(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && record->live.state == 1;
}

// State 1, an influence byte 0..39, and `ruler` rules that influence.
bool ServesUnder(int32_t officer, int32_t ruler) {
  if (!HasStateOne(officer)) return false;
  // The record is used without a null test because HasStateOne has just found it.
  const int32_t influence = GetRealmOfficer(officer)->live.influence;
  return IsRealmInfluence(influence) && GetInfluenceRuler(influence) == ruler;
}

// The holder of `land` serves `influence`; never for no influence, so an
// unheld land cannot match an officer without a person.
bool LandBelongsTo(int32_t land, int32_t influence) {
  return IsRealmInfluence(influence) && GetOfficerInfluence(GetLandHolder(land)) == influence;
}

// Only the returned number of lands matters, the list itself is dropped. No influence gives false
// whatever the minimum.
bool HoldsLands(int32_t influence, int32_t least) {
  int32_t lands[kLandRoom];
  return IsRealmInfluence(influence) && ListLandsOfInfluence(influence, lands) >= least;
}

// Filters the active officers in place down to positions 0 and 1 and counts what remains. Both
// positions count here, while IsLandedRuler accepts position 1 alone.
bool HasThreeRulersInPlay() {
  static constexpr int32_t kRulerPositions[] = {0, 1};
  int32_t officers[kOfficerCount];
  int32_t count = ListActiveOfficers(officers);
  FilterOfficersByPositions(officers, &count, kRulerPositions, 2, officers, count);
  return count >= 3;
}

int32_t CountActiveOfficersOf(int32_t influence) {
  int32_t officers[kOfficerCount];
  int32_t count = ListActiveOfficers(officers);
  FilterOfficersByInfluence(officers, &count, influence, officers, count);
  return count;
}

bool IsLandedRuler(int32_t officer) {
  return HoldsLands(InfluenceOf(officer), 1) && GetOfficerPosition(officer) == 1;
}

// Reads the term from the holder's side only, so the order of the arguments matters.
bool HasNoPact(int32_t holder, int32_t other) { return GetInfluenceAllianceTerm(holder, other) == 0; }

// The slots are written only after the offer was accepted, so a refused episode cannot overwrite
// the officers of one accepted before it.
void OfferStory(StrategyEventContext* context, int32_t id, int32_t first, int32_t second) {
  if (!OfferStrategyEvent(-1, context, id, false)) return;
  context->state.officerSlots[0] = first;
  context->state.officerSlots[1] = second;
}

// ------------------------------------------------ officer 37's influence
constexpr int32_t kRuler37 = 37;
constexpr int32_t kLandedRuler204 = 204;
constexpr int32_t kOfficer362 = 362;

// Event 200 opens the situation and needs three lands in officer 37's influence; 201 waits for 200
// and is content with one. Any number other than 200 is treated as 201.
void OfferInfluenceOf37(StrategyEventContext* context, int32_t id) {
  const bool first = id == 200;
  if (!PassesStoryGate({false, first ? kNoPriorEpisode : 200, 3, {kRuler37, kLandedRuler204, -1, -1, -1}})) return;
  const int32_t k = InfluenceOf(kRuler37);
  const int32_t playerInfluence = GetPlayerOfficerValue();
  if (playerInfluence == k || !HasThreeRulersInPlay() || GetInfluenceRuler(k) != kRuler37) return;
  if (!HoldsLands(k, first ? 3 : 1) || !IsLandedRuler(kLandedRuler204)) return;
  if (!first) return OfferStory(context, id, kLandedRuler204, kRuler37);
  // Officer 204 is known to hold land by now, so his influence is a real one and two officers
  // without influence cannot pass as joined.
  const bool joined = HasStateOne(kOfficer362) && InfluenceOf(kOfficer362) == InfluenceOf(kLandedRuler204);
  OfferStory(context, id, GetInfluenceRuler(playerInfluence), joined ? kOfficer362 : kLandedRuler204);
}

// ----------------------------------------------- officers 35 and 36
constexpr int32_t kRuler35 = 35;
constexpr int32_t kRuler36 = 36;
constexpr int32_t kLandedRuler9 = 9;
constexpr int32_t kOfficer16 = 16;
constexpr int32_t kOfficer212 = 212;

// Both episodes ask the same of the realm: officer 35 rules and holds lands 5 and 8, officers 36
// and 9 are rulers with land, and 16 and 212 serve under 35. Only the awaited episode and the
// slots differ.
void OfferInfluencesOf35And36(StrategyEventContext* context, int32_t id) {
  const bool first = id == 202;
  if (!PassesStoryGate({false, first ? kNoPriorEpisode : 202, 3,
                        {kLandedRuler9, kOfficer16, kRuler35, kRuler36, kOfficer212}})) {
    return;
  }
  const int32_t g = InfluenceOf(kRuler35);
  const int32_t h = InfluenceOf(kRuler36);
  const int32_t playerInfluence = GetPlayerOfficerValue();
  if (playerInfluence == g || playerInfluence == h || !HasThreeRulersInPlay()) return;
  if (GetInfluenceRuler(g) != kRuler35 || !LandBelongsTo(5, g) || !LandBelongsTo(8, g)) return;
  if (!IsLandedRuler(kRuler36) || !IsLandedRuler(kLandedRuler9)) return;
  if (!ServesUnder(kOfficer16, kRuler35) || !ServesUnder(kOfficer212, kRuler35)) return;
  if (first) return OfferStory(context, id, GetPlayerOfficerIndex(), kRuler36);
  OfferStory(context, id, kRuler36, kRuler35);
}

// ------------------------------------- officers 4, 29 and 14 (206 to 209)
constexpr int32_t kRuler4 = 4;
constexpr int32_t kRuler29 = 29;
constexpr int32_t kRuler14 = 14;
constexpr int32_t kOfficer25 = 25;
constexpr int32_t kOfficer13 = 13;
constexpr int32_t kLandOf29 = 11;
// A land number; it has nothing to do with officer 14, who is kRuler14.
constexpr int32_t kLandOf4 = 14;
constexpr uint32_t kThreeRulersFirstTurn = 9;

// Officer 14 is not on the list, so the gate itself does not stop a player who is officer 14.
StoryGate ThreeRulersGate(int32_t prior) {
  return {false, prior, kThreeRulersFirstTurn, {kRuler4, kOfficer13, kOfficer25, kRuler29, -1}};
}

// Unlike ServesUnder this does not look at who rules the influence; the callers test the ruler
// themselves.
bool ServesInPlay(int32_t officer, int32_t influence) {
  return HasStateOne(officer) && IsRealmInfluence(influence) && InfluenceOf(officer) == influence;
}

// The player serves officer 4's influence.
void OfferFromInfluenceOf4(StrategyEventContext* context, int32_t id) {
  if (!PassesStoryGate(ThreeRulersGate(id == 206 ? kNoPriorEpisode : 206))) return;
  const int32_t f = GetRuledInfluence(kRuler4);
  if (f < 0 || GetPlayerOfficerValue() != f || GetInfluenceRuler(f) != kRuler4) return;
  const int32_t d = GetRuledInfluence(kRuler29);
  // Land 11 counts as one of the two lands, so officer 29 needs it and at least one more.
  if (d < 0 || GetInfluenceRuler(d) != kRuler29 || !HoldsLands(d, 2)) return;
  if (!ServesInPlay(kOfficer25, d)) return;
  const int32_t e = GetRuledInfluence(kRuler14);
  if (e < 0 || !ServesInPlay(kOfficer13, e) || GetInfluenceRuler(e) != kRuler14) return;
  if (!LandBelongsTo(kLandOf29, d) || !LandBelongsTo(kLandOf4, f)) return;
  // Officer 4's influence must be free of pacts with both others; a pact between those two is not
  // looked at.
  if (!HasNoPact(d, f) || !HasNoPact(e, f)) return;
  OfferStory(context, id, kRuler4, kRuler29);
}

// The player serves officer 29's or officer 14's influence.
void OfferFromInfluenceOf29(StrategyEventContext* context, int32_t id) {
  if (!PassesStoryGate(ThreeRulersGate(id == 208 ? kNoPriorEpisode : 208))) return;
  const int32_t d = GetRuledInfluence(kRuler29);
  const int32_t e = GetRuledInfluence(kRuler14);
  const int32_t playerInfluence = GetPlayerOfficerValue();
  // The negative results are refused first, so a player without an influence cannot match a ruler
  // who rules none.
  if (d < 0 || e < 0 || (playerInfluence != d && playerInfluence != e)) return;
  if (GetInfluenceRuler(e) != kRuler14 || GetInfluenceRuler(d) != kRuler29 || !HoldsLands(d, 2)) return;
  if (!ServesInPlay(kOfficer25, d) || !ServesInPlay(kOfficer13, e)) return;
  if (!LandBelongsTo(kLandOf29, d)) return;
  const int32_t f = InfluenceOf(kRuler4);
  // LandBelongsTo also proves that f is a real influence before its ruler is looked up, so it has
  // to stay first.
  if (!LandBelongsTo(kLandOf4, f) || GetInfluenceRuler(f) != kRuler4) return;
  if (!HasNoPact(d, f) || !HasNoPact(e, f)) return;
  // The slots are the reverse of those in OfferFromInfluenceOf4: here 29 comes first and 4 second.
  OfferStory(context, id, kRuler29, kRuler4);
}

// ------------------------------------- officer 2 against officer 55
constexpr int32_t kRuler2 = 2;
constexpr int32_t kRuler55 = 55;
constexpr int32_t kOfficer47 = 47;
constexpr int32_t kFrontLandOf55 = 20;
constexpr int32_t kFrontLandOf2 = 9;
constexpr uint32_t kFrontFirstTurn = 12;
constexpr int32_t kFrontOfficersOf55[] = {60, 40, 44};

// Six events share these tests and differ only in number and awaited episode. Once 210 has
// happened, those that wait for it and those that wait for nothing can pass in the same turn, and
// the choice is left to OfferStrategyEvent.
void OfferFront(StrategyEventContext* context, int32_t id, int32_t prior) {
  if (!PassesStoryGate({false, prior, kFrontFirstTurn, {40, 44, kOfficer47, kRuler55, 60}})) return;
  const int32_t a = GetRuledInfluence(kRuler2);
  if (a < 0 || GetPlayerOfficerValue() != a || !HasThreeRulersInPlay()) return;
  if (GetRealmPersonOfficer(kRuler55) == nullptr) return;
  const int32_t b = InfluenceOf(kRuler55);
  if (GetInfluenceRuler(b) != kRuler55) return;
  if (!LandBelongsTo(kFrontLandOf55, b) || !LandBelongsTo(kFrontLandOf2, a)) return;
  if (!HoldsLands(b, 2) || CountActiveOfficersOf(b) < 2) return;
  for (const int32_t officer : kFrontOfficersOf55) {
    // All three must serve under officer 55; a single one who has left or is not in state 1 ends
    // the offer.
    if (!ServesUnder(officer, kRuler55)) return;
  }
  if (!ServesUnder(kOfficer47, kRuler2) || !HasNoPact(b, a)) return;
  OfferStory(context, id, kOfficer47, kRuler55);
}

// ------------------------------------- scenario 85, officer 785
constexpr int32_t kRuler785 = 785;
constexpr int32_t kOfficer28 = 28;
constexpr int32_t kOfficer23 = 23;
constexpr int32_t kLandedRuler122 = 122;

// Reads the player record without a null test of its own, so it may only be called after
// PassesStoryGate, which refuses a missing record.
bool IsPlayerCircleOfficer(int32_t officer) {
  const int32_t companion = GetSecondOfficer(GetRealmPlayerRecord());
  return IsPlayerPartnerOfficer(officer) || (IsOfficer(companion) && officer == companion);
}

void OfferInfluenceOf785(StrategyEventContext* context, int32_t id) {
  const bool first = id == 212;
  // Event 212 bars a player who is 23, 28 or 785; 213 bars nobody and relies on 212 having
  // happened.
  const StoryGate gate = first ? StoryGate{true, kNoPriorEpisode, 3, {kOfficer23, kOfficer28, kRuler785, -1, -1}}
                               : StoryGate{true, 212, 3, {-1, -1, -1, -1, -1}};
  if (!PassesStoryGate(gate)) return;
  const int32_t c = InfluenceOf(kRuler785);
  if (GetPlayerOfficerValue() == c || !HasThreeRulersInPlay()) return;
  if (!first && (GetInfluenceRuler(c) != kRuler785 || !HoldsLands(c, 1))) return;
  // Either land is enough: the offer stops only when neither 11 nor 12 belongs to the influence.
  if (!LandBelongsTo(11, c) && !LandBelongsTo(12, c)) return;
  if (!IsLandedRuler(kLandedRuler122)) return;
  if ((first && !HasStateOne(kOfficer28)) || !HasStateOne(kOfficer23) || !HasStateOne(kRuler785)) return;
  // Naming 785 as both officer and ruler demands that he rule the very influence he belongs to,
  // for 212 as well as 213.
  if (!ServesUnder(kOfficer23, kRuler785) || !ServesUnder(kRuler785, kRuler785)) return;
  // Event 212 is also withheld when officer 28 or 23 is the player's partner or companion.
  if (first && (IsPlayerCircleOfficer(kOfficer28) || IsPlayerCircleOfficer(kOfficer23))) return;
  OfferStory(context, id, kOfficer28, kRuler785);
}

}  // namespace

// The number passed on both names the event and selects the variant, so it must match the handler.
void HandleStrategyEvent200(StrategyEventContext* context) { OfferInfluenceOf37(context, 200); }
void HandleStrategyEvent201(StrategyEventContext* context) { OfferInfluenceOf37(context, 201); }
void HandleStrategyEvent202(StrategyEventContext* context) { OfferInfluencesOf35And36(context, 202); }
void HandleStrategyEvent203(StrategyEventContext* context) { OfferInfluencesOf35And36(context, 203); }
void HandleStrategyEvent206(StrategyEventContext* context) { OfferFromInfluenceOf4(context, 206); }
void HandleStrategyEvent207(StrategyEventContext* context) { OfferFromInfluenceOf4(context, 207); }
void HandleStrategyEvent208(StrategyEventContext* context) { OfferFromInfluenceOf29(context, 208); }
void HandleStrategyEvent209(StrategyEventContext* context) { OfferFromInfluenceOf29(context, 209); }
// Here the awaited episode is passed separately, because 211, 215 and 217 all wait for 210 and not
// for the number before their own.
void HandleStrategyEvent210(StrategyEventContext* context) { OfferFront(context, 210, kNoPriorEpisode); }
void HandleStrategyEvent211(StrategyEventContext* context) { OfferFront(context, 211, 210); }
void HandleStrategyEvent214(StrategyEventContext* context) { OfferFront(context, 214, kNoPriorEpisode); }
void HandleStrategyEvent215(StrategyEventContext* context) { OfferFront(context, 215, 210); }
void HandleStrategyEvent216(StrategyEventContext* context) { OfferFront(context, 216, kNoPriorEpisode); }
void HandleStrategyEvent217(StrategyEventContext* context) { OfferFront(context, 217, 210); }
void HandleStrategyEvent212(StrategyEventContext* context) { OfferInfluenceOf785(context, 212); }
void HandleStrategyEvent213(StrategyEventContext* context) { OfferInfluenceOf785(context, 213); }
