/*
 * Decides when officers turn against the ruler of the player's influence, when a foreign ruler
 * tries to win the player over and when a friend at court seeks him out. A handler builds a list
 * of officers or rulers on the stack, filters it, tests the turn and a chance, and picks one name
 * from what is left. It then offers the event and writes the officer slots of the context once the
 * offer has succeeded. An empty list ends a handler before it takes a draw.
 */
#include "game/realm/events/plot_events.h"

#include "engine/core/shared_random.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_residence_rules.h"

namespace {

// These are indices for EventParameter, not limits; the limits are read through it when a handler
// runs.
constexpr int32_t kPlotParamLinkedFriendship = 8;
constexpr int32_t kPlotParamInviterFriendship = 9;
constexpr int32_t kPlotParamCourtFriendship = 59;
constexpr int32_t kPlotParamInviterGoodwill = 67;
constexpr int32_t kPlotParamGatherDistance = 118;
constexpr int32_t kPlotParamGatherChance = 119;
constexpr int32_t kPlotParamPrefectDistance = 120;
constexpr int32_t kPlotParamPrefectChance = 121;
constexpr int32_t kPlotParamGatherFriendship = 185;
constexpr int32_t kPlotParamPrefectFriendship = 186;

constexpr int32_t kPlotPrefect = 4;
constexpr int32_t kPlotFollowerSlots = 6;
constexpr int32_t kPlotMaxPrefects = 5;
// Compared with the inviting influence's officers plus those the player would bring along, so a
// total of exactly 60 still fits.
constexpr int32_t kPlotMaxOfficers = 60;
// Sizes the land arrays of event 75 and also caps the draw in PickLandFromList, so the two stay in
// step.
constexpr int32_t kPlotLands = kRealmLandListRoom;

constexpr int32_t kPlotSlotLeader = 0;
// Events 105 and 106 store the player's linked officer in this slot, not a ruler.
constexpr int32_t kPlotSlotRuler = 1;
constexpr int32_t kPlotSlotFollowers = 2;
constexpr int32_t kPlotSlotLand = 10;
constexpr int32_t kPlotSlotNextLand = 11;

// An officer without a record counts as friendship 0. That fails a positive minimum, as in event
// 105, but passes an upper limit, as in event 106.
int32_t PlotFriendship(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.rank : 0;
}

// The player's officer with a person serves influence 0..39: that
// influence, else -1.
int32_t PlotInfluence() { return GetOfficerInfluence(GetPlayerOfficerIndex()); }

// Keeps the officers whose virtue band lies at least `distance` bands from
// the ruler's or, while the player rules, whose friendship squared exceeds
// the band distance squared by at most `friendship` squared. Squares are
// taken on 64 bits so no parameter overflows them.
void KeepFarFromRuler(int32_t* list, int32_t* count, int32_t ruler, int32_t distance, int32_t friendship) {
  // With distance 3 and friendship 4, a gap of 3 bands is kept outright (9 >= 9). At a gap of 2
  // the officer stays only while the player rules and his friendship is low enough: 4 passes (16 -
  // 4 = 12 <= 16), 5 does not (25 - 4 = 21).
  const int64_t rulerBand = GetOfficerValueBand(ruler);
  const bool playerRules = EventPlayerPosition() == 1;
  const int64_t far = static_cast<int64_t>(distance) * distance;
  const int64_t close = static_cast<int64_t>(friendship) * friendship;
  KeepListedOfficers(list, count, list, *count, [&](int32_t officer, const OfficerRecord& record) {
    // The sign is lost in the square, so a band above the ruler's counts like one below it.
    const int64_t gap = GetOfficerValueBand(officer) - rulerBand;
    const int64_t d = gap * gap;
    const int64_t f = record.live.rank;
    return d >= far || (playerRules && f * f - d <= close);
  });
}

// The active officers of `influence` standing in `land`, without the
// player's officer and his circle; none for an influence without a ruler,
// whose court has no land.
int32_t CountCourtAt(int32_t influence, int32_t land) {
  // Checked before the list is built. The 0 returned here fails the callers' test for at least two
  // officers, so they need no range check of their own.
  if (!IsRealmInfluence(influence) || land < 0 || land >= kRealmLandListRoom) return 0;
  int32_t court[kOfficerCount];
  int32_t count = ListActiveMembers(court, influence, true, true);
  FilterOfficersByLand(court, &count, land, court, count);
  return count;
}

// The officer is the ruler of the player's influence whom these events
// pass over: one of the player's circle.
bool IsCircleRuler(int32_t ruler) { return IsPlayerCircleOfficer(ruler); }

}  // namespace

int32_t PickLandFromList(const int32_t* list, int32_t count) {
  // The bound is clamped to kPlotLands, so entries past that room are not drawn. An empty or null
  // list gives -1, which event 75 stores as having no neighbouring land.
  if (list == nullptr || count < 1) return -1;
  return list[RandomInt(static_cast<uint32_t>(count < kPlotLands ? count : kPlotLands))];
}

void HandleStrategyEvent77(StrategyEventContext* context) {
  const int32_t influence = PlotInfluence();
  if (!IsRealmInfluence(influence)) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  int32_t gathered[kOfficerCount];
  int32_t count = ListActiveMembers(gathered, influence, true, false);
  KeepFarFromRuler(gathered, &count, ruler, EventParameter(kPlotParamGatherDistance),
                   EventParameter(kPlotParamGatherFriendship));
  FilterOutPlayerCircle(gathered, &count);
  // The leader is taken out of this same list below, so two names are needed to leave one possible
  // follower.
  if (count < 2) return;
  int32_t leaders[kOfficerCount];
  int32_t leaderCount = 0;
  const int32_t posts[] = {2, 3};
  // Leaders go to a list of their own, because the remaining officers in gathered are still needed
  // as followers whatever their post.
  FilterOfficersByPositions(leaders, &leaderCount, posts, 2, gathered, count);
  if (leaderCount == 0 || !IsEventTurn(10, 3)) return;
  if (!RandomPercent(static_cast<uint32_t>(EventParameter(kPlotParamGatherChance)))) return;
  const int32_t leader = PickOfficerForEvent(77, leaders, leaderCount);
  // Without this the leader could appear a second time among his followers.
  RemoveFromIndexList(gathered, &count, leader);
  if (!OfferStrategyEvent(GetOfficerPersonalValue(leader), context, 77, false)) return;
  int32_t* slots = context->state.officerSlots;
  slots[kPlotSlotLeader] = leader;
  slots[kPlotSlotRuler] = ruler;
  slots[kPlotSlotLand] = GetOfficerLand(ruler);
  // Limits the followers so that at least two of the influence's officers in play stay outside the
  // plot. With 6 members the loop fills k = 0, 1 and 2 (2 + 3 < 6) and stops at k = 3: the leader
  // and three followers make four, and two remain. All six follower slots need 9 members or more.
  const int32_t members = CountInfluenceOfficersInPlay(influence);
  for (int32_t k = 0; k < kPlotFollowerSlots; ++k) {
    // The slot is set to -1 before the tests, so the first slot that can't be filled marks the end
    // of the followers. Slots after it are not written here.
    slots[kPlotSlotFollowers + k] = -1;
    if (k >= count || k + 3 >= members) break;
    slots[kPlotSlotFollowers + k] = gathered[k];
  }
}

void HandleStrategyEvent75(StrategyEventContext* context) {
  const int32_t influence = PlotInfluence();
  if (!IsRealmInfluence(influence)) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  int32_t prefects[kOfficerCount];
  int32_t count = ListActiveMembers(prefects, influence, true, false);
  FilterOfficersByPosition(prefects, &count, kPlotPrefect, prefects, count);
  if (count == 0) return;
  // Walks from the back because a removal shortens the list; the entries still to be visited lie
  // in front and keep their places.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (!IsLinkedByAnyOfficer(prefects[i])) RemoveFromIndexList(prefects, &count, prefects[i]);
  }
  if (count == 0) return;
  // A prefect linked from the player's circle is dropped as well, in addition to the members of
  // the circle removed next.
  KeepListedOfficers(prefects, &count, prefects, count,
                     [](int32_t officer, const OfficerRecord&) { return !IsLinkedFromPlayerCircle(officer); });
  FilterOutPlayerCircle(prefects, &count);
  if (count == 0) return;
  KeepFarFromRuler(prefects, &count, ruler, EventParameter(kPlotParamPrefectDistance),
                   EventParameter(kPlotParamPrefectFriendship));
  if (count == 0 || !IsEventTurn(10, 3)) return;
  // The ruler's land must hold at least two active officers besides the player's circle.
  if (CountCourtAt(influence, GetOfficerLand(ruler)) < 2) return;
  // A parameter of 25 passes on draws 0 to 24.
  if (EventDraw(100) >= static_cast<uint32_t>(EventParameter(kPlotParamPrefectChance))) return;
  const int32_t prefect = PickRandomFromList(prefects, count);
  if (!OfferStrategyEvent(GetOfficerPersonalValue(prefect), context, 75, false)) return;
  const int32_t land = GetOfficerLand(prefect);
  int32_t lands[kPlotLands];
  const int32_t landCount = ListLandsOfInfluence(influence, lands);
  int32_t next[kPlotLands];
  // The neighbours are sought among the influence's own lands. If there are none, the event still
  // stands and the next land slot receives -1.
  const int32_t nextCount = FindAdjacentLand(next, land, lands, landCount);
  context->state.officerSlots[kPlotSlotLeader] = prefect;
  context->state.officerSlots[kPlotSlotRuler] = ruler;
  context->state.officerSlots[kPlotSlotLand] = land;
  context->state.officerSlots[kPlotSlotNextLand] = PickLandFromList(next, nextCount);
}

void HandleStrategyEvent105(StrategyEventContext* context) {
  const int32_t self = GetPlayerOfficerIndex();
  if (EventPlayerPosition() != kPlotPrefect) return;
  const int32_t own = GetPlayerOfficerValue();
  const int32_t ownRuler = GetInfluenceRuler(own);
  // Tested before the search, so no invitation reaches a player who serves a ruler from his own
  // circle.
  if (IsCircleRuler(ownRuler)) return;
  // Added to the inviting side's strength: with 8 brought along, an influence of 52 officers still
  // qualifies (60), one of 53 does not.
  const int32_t brought = CountOfficersWithLinked(self) + CountPlayerCircleInPlay();
  int32_t rulers[kRealmInfluenceCount];
  int32_t count = 0;
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    const int32_t ruler = GetInfluenceRuler(i);
    // Passes over influences without a ruler and the player's own. One ruler at most is added per
    // influence, so the array can't overflow.
    if (!IsOfficer(ruler) || i == own) continue;
    // The alliance is looked up only when the player's influence is a valid one.
    if (IsRealmInfluence(own) && GetInfluenceAllianceTerm(i, own) != 0) continue;
    if (static_cast<uint32_t>(PlotFriendship(ruler)) < static_cast<uint32_t>(EventParameter(kPlotParamInviterFriendship))) {
      continue;
    }
    // Goodwill has to lie below the parameter: an influence on good terms with the player's does
    // not lure him away.
    if (GetInfluenceGoodwill(i, own) >= EventParameter(kPlotParamInviterGoodwill)) continue;
    // The player is himself a prefect, so an influence that already has five is passed over.
    if (CountInfluencePosition4Officers(i) >= kPlotMaxPrefects) continue;
    if (CountInfluenceOfficersInPlay(i) + brought > kPlotMaxOfficers) continue;
    rulers[count++] = ruler;
  }
  // A player outside a valid influence also ends here, since CountCourtAt returns 0 for it.
  if (count == 0 || CountCourtAt(own, GetOfficerLand(ownRuler)) < 2) return;
  if (!IsEventTurn(10, 6) || EventDraw(5) != 0) return;
  const int32_t linked = GetOfficerLinkedOfficer(self);
  const int32_t inviter = PickOfficerForEvent(105, rulers, count);
  if (!IsOfficer(inviter) || !OfferStrategyEvent(GetOfficerPersonalValue(inviter), context, 105, false)) return;
  context->state.officerSlots[kPlotSlotLeader] = inviter;
  context->state.officerSlots[kPlotSlotRuler] = linked;
}

void HandleStrategyEvent106(StrategyEventContext* context) {
  const int32_t self = GetPlayerOfficerIndex();
  const int32_t position = EventPlayerPosition();
  if (position != 2 && position != 3) return;
  const int32_t ruler = GetOfficerRulerOfInfluence(self);
  const int32_t influence = GetPlayerOfficerValue();
  if (IsCircleRuler(ruler) || !IsRealmInfluence(influence)) return;
  // The player is no friend at his own court, whatever his own friendship
  // byte holds.
  int32_t friends[kOfficerCount];
  int32_t count = ListActiveMembers(friends, influence, true, false);
  // The ruler can't serve as the friend, however high his friendship.
  RemoveFromIndexList(friends, &count, ruler);
  FilterOfficersByMinLevel(friends, &count, EventParameter(kPlotParamCourtFriendship), friends, count);
  if (count == 0) return;
  const int32_t linked = GetOfficerLinkedOfficer(self);
  // Only the low eight bits of the parameter count, so 300 would act as 44.
  const auto limit = static_cast<uint8_t>(EventParameter(kPlotParamLinkedFriendship));
  // The event needs a weak bond with the linked officer. If that officer has no record, his
  // friendship reads as 0 and the test passes.
  if (static_cast<uint32_t>(PlotFriendship(linked)) > limit) return;
  if (!IsEventTurn(10, 6) || EventDraw(10) != 0) return;
  const int32_t friendAtCourt = PickOfficerForEvent(106, friends, count);
  if (!IsOfficer(friendAtCourt) || !OfferStrategyEvent(GetOfficerPersonalValue(friendAtCourt), context, 106, false)) {
    return;
  }
  context->state.officerSlots[kPlotSlotLeader] = friendAtCourt;
  context->state.officerSlots[kPlotSlotRuler] = linked;
}
