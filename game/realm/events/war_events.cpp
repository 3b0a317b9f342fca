#include "game/realm/events/war_events.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/service_offer_events.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"

namespace {

constexpr int32_t kLastCampaignEvent = 114;
constexpr int32_t kAttackNeighbourEvent = 262;
constexpr int32_t kPlayerLandCovetedEvent = 320;
constexpr int32_t kThirdLandCovetedEvent = 321;
constexpr int32_t kNeighbourWarEvent = 331;

constexpr int32_t kParamCovetVirtue = 2;
constexpr int32_t kParamCovetChance = 5;
constexpr int32_t kParamWeakLandValue = 28;
constexpr int32_t kParamAttackChance = 60;
constexpr int32_t kParamAttackChancePerEmphasis = 61;
constexpr int32_t kParamNeighbourWarChance = 69;
constexpr int32_t kParamWarSizeRatio = 70;
constexpr int32_t kParamWarFirstTurn = 233;

// The fourth political emphasis byte scales the proposal of an attack.
constexpr int32_t kAttackEmphasis = 3;

constexpr int32_t kRulerPost = 1;
constexpr int32_t kMarshalPost = 2;
constexpr int32_t kStrategistPost = 3;
constexpr int32_t kLordPost = 4;
constexpr int32_t kLastServingPost = 6;
constexpr int32_t kVagabondLeaderPost = 7;

constexpr int32_t kTargetLandSlot = 10;

bool IsListed(const int32_t* list, int32_t count, int32_t value) {
  return std::find(list, list + count, value) != list + count;
}

// The active officers of `influence` whose position is one of `positions`.
int32_t ListMembersAt(int32_t* list, int32_t influence, std::initializer_list<int32_t> positions) {
  int32_t count = ListActiveMembers(list, influence, false, false);
  FilterOfficersByPositions(list, &count, positions.begin(), static_cast<int32_t>(positions.size()), list, count);
  return count;
}

// Offers `id` with the way of life of `leader`, who goes into slot 0; true
// when the offer is taken.
bool OfferLedBy(StrategyEventContext* context, int32_t leader, int32_t id) {
  if (!OfferStrategyEvent(GetOfficerPersonalValue(leader), context, id, false)) return false;
  context->state.officerSlots[0] = leader;
  return true;
}

// ------------------------------------------------------------ the last campaign

// The live influence (a ruler that is an officer, no vagabond band) other
// than `player` while at most two are live; -1 when a third is live or
// none but the player's is.
int32_t LastEnemyInfluence(int32_t player) {
  int32_t enemy = -1;
  int32_t live = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (!IsOfficer(GetInfluenceRuler(influence)) || IsRulerPosition7(influence)) continue;
    if (++live > 2) return -1;
    if (influence != player && enemy < 0) enemy = influence;
  }
  return enemy;
}

// The companion-in-arms of the player's officer at `position` (2..6): the
// influence's lords, else (for a player below the marshal) its marshal and
// strategist, else its officers of positions 5 and 6; never the player.
int32_t ListCompanionsInArms(int32_t* list, int32_t influence, int32_t player, int32_t position) {
  const bool withoutPlayer = position != kMarshalPost;
  int32_t count = ListMembersAt(list, influence, {kLordPost});
  if (withoutPlayer) RemoveFromIndexList(list, &count, player);
  if (count == 0 && withoutPlayer) {
    for (const int32_t post : {GetInfluenceOfficer2(influence), GetInfluenceOfficer4(influence)}) {
      if (IsOfficer(post)) list[count++] = post;
    }
    RemoveFromIndexList(list, &count, player);
  }
  if (count == 0) {
    count = ListMembersAt(list, influence, {5, 6});
    if (withoutPlayer) RemoveFromIndexList(list, &count, player);
  }
  return count;
}

// ----------------------------------------------------------- coveted lands

// The foreign ruler, in the candidates' order, paired with the first land
// of `weak` among the lands that border his influence; rulers without one
// give no pair. The pairs' count.
int32_t PairRulersWithWeakLands(int32_t* rulers, int32_t* lands, const int32_t* candidates, int32_t count,
                                const int32_t* weak, int32_t weakCount) {
  int32_t pairs = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t influence = GetOfficerInfluence(candidates[i]);
    if (!IsRealmInfluence(influence)) continue;
    int32_t bordering[kRealmLandListRoom];
    const int32_t borderingCount = ListAdjacentForeignLands(bordering, influence);
    for (int32_t j = 0; j < borderingCount; ++j) {
      if (!IsListed(weak, weakCount, bordering[j])) continue;
      rulers[pairs] = candidates[i];
      lands[pairs++] = bordering[j];
      break;
    }
  }
  return pairs;
}

// Highest virtue first: the shared ascending sort, then the whole order
// reversed, so equal virtues also come out reversed.
void SortByVirtueDescending(int32_t* list, int32_t count) {
  SortOfficersByVirtueAscending(list, count);
  std::reverse(list, list + count);
}

// The active rulers of non-vagabond influences other than `excluded`
// whose virtue reaches half of parameter 2.
int32_t ListCovetingRulers(int32_t* list, int32_t excluded) {
  int32_t count = ListActiveOfficers(list);
  FilterNonVagavondRulers(list, &count, list, count);
  RemoveFromIndexList(list, &count, excluded);
  FilterOfficersByVirtueAtLeast(list, &count, EventParameter(kParamCovetVirtue) / 2, list, count);
  return count;
}

// Picks among the paired rulers (the favoured one, else the first) and
// offers `id` with him in slot 0 and his land in slot 10.
void OfferCovetedLand(StrategyEventContext* context, int32_t id, const int32_t* rulers, const int32_t* lands,
                      int32_t pairs) {
  const int32_t favoured = PickOfficerFavouringEvent(id, rulers, pairs);
  const int32_t at = favoured >= 0 ? static_cast<int32_t>(std::find(rulers, rulers + pairs, favoured) - rulers) : 0;
  if (!OfferLedBy(context, rulers[at], id)) return;
  context->state.officerSlots[kTargetLandSlot] = lands[at];
}

// --------------------------------------------------------------- the war

struct WarPair {
  int32_t larger;
  int32_t smaller;
};

// The influences other than `player` whose ruler is an officer that does
// not lead a vagabond band.
int32_t ListWarringInfluences(int32_t* list, int32_t player) {
  int32_t count = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    const int32_t ruler = GetInfluenceRuler(influence);
    if (influence == player || !IsOfficer(ruler) || GetOfficerPosition(ruler) == kVagabondLeaderPost) continue;
    list[count++] = influence;
  }
  return count;
}

// Keeps the members without a pact towards at least two other members;
// every member is tested against the whole list as it was.
void KeepInfluencesFreeOfTwoPacts(int32_t* list, int32_t* count) {
  int32_t all[kRealmInfluenceCount];
  std::copy(list, list + *count, all);
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i) {
    int32_t free = 0;
    for (int32_t j = 0; j < *count; ++j) {
      if (j != i && GetInfluenceAllianceTerm(all[i], all[j]) == 0) ++free;
    }
    if (free >= 2) list[kept++] = all[i];
  }
  *count = kept;
}

// The bordering pairs without a pact whose sizes differ by `ratio`, the
// larger influence first.
int32_t ListUnevenNeighbours(WarPair* pairs, const int32_t* list, int32_t count, float ratio) {
  int32_t pairCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t a = list[i];
    int32_t bordering[kRealmInfluenceCount];
    const int32_t borderingCount = ListAdjacentInfluences(bordering, a);
    const auto sa = static_cast<float>(CountInfluenceLands(a));
    for (int32_t j = i + 1; j < count; ++j) {
      const int32_t b = list[j];
      if (!IsListed(bordering, borderingCount, b) || GetInfluenceAllianceTerm(a, b) != 0) continue;
      const auto sb = static_cast<float>(CountInfluenceLands(b));
      if (sb >= sa * ratio) {
        pairs[pairCount++] = {b, a};
      } else if (sb <= sa / ratio) {
        pairs[pairCount++] = {a, b};
      }
    }
  }
  return pairCount;
}

// Who speaks for the larger side: one of its active officers of
// positions 0..3 (the favoured one, else its strategist, marshal or
// ruler); its ruler when it has none of them.
int32_t WarSpeaker(int32_t influence) {
  int32_t list[kOfficerCount];
  const int32_t count = ListMembersAt(list, influence, {0, kRulerPost, kMarshalPost, kStrategistPost});
  const int32_t ruler = GetInfluenceRuler(influence);
  if (count == 0) return ruler;
  const int32_t favoured = PickOfficerFavouringEvent(kNeighbourWarEvent, list, count);
  if (favoured >= 0) return favoured;
  for (const int32_t post : {GetInfluenceOfficer4(influence), GetInfluenceOfficer2(influence)}) {
    if (IsOfficer(post)) return post;
  }
  return ruler;
}

}  // namespace

bool IsWeaklyHeldLand(int32_t land, int32_t valueLimit) {
  const LandRecord* record = IsRealmLand(land) ? GetLandRecord(land) : nullptr;
  if (record == nullptr || GetLandAdjustment(record) > valueLimit) return false;
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) != land;
}

void HandleLastCampaignEvent(StrategyEventContext* context) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = GetOfficerPosition(player);
  if (context == nullptr || position < kMarshalPost || position > kLastServingPost) return;
  const int32_t own = GetPlayerOfficerValue();
  const int32_t enemy = LastEnemyInfluence(own);
  if (enemy < 0) return;
  const InfluenceRecord* record = GetRealmInfluence(own);
  if (record == nullptr || static_cast<uint32_t>(record->state.counts[0]) != EventTurn()) return;
  const int32_t target = GetInfluenceCampaignLand(own);
  if (target != GetOfficerLand(GetInfluenceRuler(enemy))) return;
  int32_t list[kOfficerCount];
  const int32_t count = ListCompanionsInArms(list, own, player, position);
  if (count == 0) return;
  const int32_t companion = PickRandomFromList(list, count);
  const int32_t ruler = GetInfluenceRuler(own);
  const int32_t enemyRuler = GetLandHolderRuler(target);
  if (!IsOfficer(ruler) || !IsOfficer(enemyRuler)) return;
  if (!OfferStrategyEvent(-1, context, kLastCampaignEvent, false)) return;
  context->state.officerSlots[0] = player;
  context->state.officerSlots[1] = companion;
  context->state.officerSlots[2] = ruler;
  context->state.officerSlots[3] = enemyRuler;
}

void HandleAttackNeighbourLandEvent(StrategyEventContext* context) {
  const int32_t position = EventPlayerPosition();
  if (context == nullptr || (position != 0 && position != kRulerPost)) return;
  const int32_t emphasis = GetResourceByte(GetRealmPlayerRecord(), kAttackEmphasis);
  if (emphasis <= 0) return;
  const int32_t own = GetPlayerOfficerValue();
  int32_t lands[kRealmLandListRoom];
  int32_t count = IsRealmInfluence(own) ? ListAdjacentForeignLands(lands, own) : 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t other = GetLandHolderInfluence(lands[i]);
    if (IsRealmInfluence(other) && GetInfluenceAllianceTerm(own, other) != 0) {
      RemoveFromLandList(lands, &count, lands[i]);
    }
  }
  if (count == 0) return;
  // Unsigned, as the chance compares: large tuning values wrap rather
  // than overflow.
  const uint32_t chance = static_cast<uint32_t>(EventParameter(kParamAttackChancePerEmphasis)) *
                              static_cast<uint32_t>(emphasis) +
                          static_cast<uint32_t>(EventParameter(kParamAttackChance));
  if (!EventChance(static_cast<int32_t>(chance))) return;
  int32_t officers[kOfficerCount];
  int32_t officerCount = ListActiveMembers(officers, own, false, false);
  ShuffleIndexList(officers, officers, officerCount);
  RemoveFromIndexList(officers, &officerCount, GetPlayerOfficerIndex());
  int32_t proposer = -1;
  for (const int32_t rank : {5, 6, kLordPost, kMarshalPost, kStrategistPost}) {
    int32_t ranked[kOfficerCount];
    int32_t rankedCount = 0;
    FilterOfficersByPosition(ranked, &rankedCount, rank, officers, officerCount);
    proposer = PickOfficerFavouringEvent(kAttackNeighbourEvent, ranked, rankedCount);
    if (proposer >= 0) break;
  }
  if (proposer < 0) proposer = PickRandomFromList(officers, officerCount);
  if (!IsOfficer(proposer)) return;
  int32_t target = GetInfluenceCampaignLand(own);
  if (!IsRealmLand(target) || !IsListed(lands, count, target)) {
    ShuffleLandList(lands, lands, count);
    const int32_t* open =
        std::find_if(lands, lands + count, [](int32_t land) { return GetOfficerLand(GetLandHolder(land)) != land; });
    target = open != lands + count ? *open : PickRandomFromList(lands, count);
  }
  if (!IsRealmLand(target) || !OfferLedBy(context, proposer, kAttackNeighbourEvent)) return;
  context->state.officerSlots[kTargetLandSlot] = target;
}

void HandlePlayerLandCovetedEvent(StrategyEventContext* context) {
  const int32_t player = GetPlayerOfficerIndex();
  if (context == nullptr || GetOfficerPosition(player) != kRulerPost || GetRealmPersonOfficer(player) == nullptr) {
    return;
  }
  const int32_t own = GetPlayerOfficerValue();
  if (!IsRealmInfluence(own)) return;
  const int32_t valueLimit = EventParameter(kParamWeakLandValue);
  int32_t weak[kRealmLandListRoom];
  int32_t weakCount = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) == own && IsWeaklyHeldLand(land, valueLimit)) weak[weakCount++] = land;
  }
  if (weakCount == 0 || !EventChance(EventParameter(kParamCovetChance))) return;
  int32_t candidates[kOfficerCount];
  const int32_t count = ListCovetingRulers(candidates, player);
  int32_t rulers[kOfficerCount];
  int32_t lands[kOfficerCount];
  const int32_t pairs = PairRulersWithWeakLands(rulers, lands, candidates, count, weak, weakCount);
  if (pairs == 0) return;
  int32_t sorted[kOfficerCount];
  int32_t sortedLands[kOfficerCount];
  std::copy(rulers, rulers + pairs, sorted);
  SortByVirtueDescending(sorted, pairs);
  for (int32_t i = 0; i < pairs; ++i) {
    sortedLands[i] = lands[std::find(rulers, rulers + pairs, sorted[i]) - rulers];
  }
  OfferCovetedLand(context, kPlayerLandCovetedEvent, sorted, sortedLands, pairs);
}

void HandleThirdLandCovetedEvent(StrategyEventContext* context) {
  if (context == nullptr) return;
  const int32_t own = GetPlayerOfficerValue();
  int32_t candidates[kOfficerCount];
  const int32_t count = ListCovetingRulers(candidates, GetInfluenceRuler(own));
  if (count == 0) return;
  SortByVirtueDescending(candidates, count);
  const int32_t valueLimit = EventParameter(kParamWeakLandValue);
  int32_t weak[kRealmLandListRoom];
  int32_t weakCount = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const bool players = IsRealmInfluence(own) && GetLandHolderInfluence(land) == own;
    if (!players && IsWeaklyHeldLand(land, valueLimit)) weak[weakCount++] = land;
  }
  if (weakCount == 0) return;
  int32_t rulers[kOfficerCount];
  int32_t lands[kOfficerCount];
  const int32_t pairs = PairRulersWithWeakLands(rulers, lands, candidates, count, weak, weakCount);
  if (pairs == 0 || !EventChance(EventParameter(kParamCovetChance))) return;
  OfferCovetedLand(context, kThirdLandCovetedEvent, rulers, lands, pairs);
}

void HandleNeighbourWarEvent(StrategyEventContext* context) {
  if (context == nullptr || static_cast<int32_t>(EventTurn()) < EventParameter(kParamWarFirstTurn)) return;
  int32_t influences[kRealmInfluenceCount];
  int32_t count = ListWarringInfluences(influences, GetPlayerOfficerValue());
  if (count < 2) return;
  KeepInfluencesFreeOfTwoPacts(influences, &count);
  if (count < 2) return;
  WarPair pairs[kRealmInfluenceCount * (kRealmInfluenceCount - 1) / 2];
  const int32_t pairCount = ListUnevenNeighbours(pairs, influences, count, EventRatio(kParamWarSizeRatio));
  if (pairCount == 0) return;
  // The lands the player's officer holds himself (none without one).
  int32_t held[kRealmLandListRoom];
  const uint32_t chance = static_cast<uint32_t>(EventParameter(kParamNeighbourWarChance)) +
                          static_cast<uint32_t>(ListLandsHeldBy(GetPlayerOfficerIndex(), held));
  if (!EventChance(static_cast<int32_t>(chance))) return;
  const WarPair pair = pairs[pairCount > 1 ? static_cast<int32_t>(EventDraw(pairCount)) : 0];
  const int32_t speaker = WarSpeaker(pair.larger);
  const int32_t enemyRuler = GetInfluenceRuler(pair.smaller);
  if (!IsOfficer(speaker) || !IsOfficer(enemyRuler)) return;
  if (!OfferLedBy(context, speaker, kNeighbourWarEvent)) return;
  context->state.officerSlots[1] = enemyRuler;
}
