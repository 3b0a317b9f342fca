/*
 * Plans, schedules, starts, weighs and ends the campaigns that influences wage over lands. Each
 * campaign lives in its influence's own state: a month word, a flag word, a source and a target
 * land, a commander, further officers and a troop value. A campaign either goes active at once
 * through the monthly planning, or is scheduled for a later month and made active by the start
 * step once that month has come. The siege computation then turns the stored troop value and
 * commander into a gain against the target and losses for both sides. Relations and influence
 * power are rebuilt before the planning loop because target scoring reads them. Most choices draw
 * from the shared random generator, so the order of the draws is part of the outcome.
 */
#include "game/realm/realm_campaigns.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/influence_power.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/weapon_index.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionLord = 4;
constexpr int32_t kDefenderOfficers = 8;
constexpr int32_t kAttackerLossParam = 20;
constexpr int32_t kShieldFactorParam = 194;
// Two parameter entries for one kind of target. The gain entry ends up in a divisor, so raising it
// makes the target harder to wear down, while the loss entry multiplies and so raises the
// defender's losses.
struct TargetRows {
  int32_t gain;
  int32_t loss;
};
constexpr TargetRows kCapitalRows{154, 22};
constexpr TargetRows kResidenceRows{155, 24};
constexpr TargetRows kLandRows{156, 23};
// The largest gain a step can make; more than any siege threshold.
constexpr float kGainLimit = 1.0e6f;

InfluenceRecord* Influence(int32_t influence) { return GetRealmInfluence(influence); }

// Raw entry / 1000; the products below multiply by it and then by 0.01,
// left to right, as the tuning was made with.
float EntryOf(int32_t entry) { return static_cast<float>(GetParameterAThousandths(entry)) / 1000.0f; }

// A missing record counts as 0 troops, which also brings the losses clamped against this number
// down to 0.
int32_t InfluenceTroops(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? record->resources.counter1 : 0;
}

bool PowerBelow(const int32_t* left, const int32_t* right) {
  return GetOfficerBandedValue10(*left) < GetOfficerBandedValue10(*right);
}

// The summed power of the influence's strongest officers in play.
int32_t DefenderStrength(int32_t influence) {
  // Both buffers are static and shared by all calls, so the function must not run on two threads
  // at once.
  static int32_t list[kOfficerCount];
  static int32_t work[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(list, influence);
  // The guard also protects the unsigned bound: with a count of 0, count - 1 would turn into
  // 4294967295.
  if (count >= 2) MergeSortIds(0, static_cast<uint32_t>(count - 1), list, work, &PowerBelow, false);
  int32_t sum = 0;
  for (int32_t i = 0; i < count && i < kDefenderOfficers; ++i) sum += GetOfficerBandedValue10(list[i]);
  return sum;
}

// The officer's own troops (amount 1 of its purse); 0 for no officer.
int64_t OwnTroops(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.counters.counter1 : 0;
}

// Cuts a loss to whole troops within 0..limit. The negated test also sends a NaN to 0, and the
// limit is compared before the cast because converting a float beyond the int range is undefined.
// With a limit of 20, 12.9 gives 12 and 35.0 gives 20.
int32_t ClampLoss(float value, int32_t limit) {
  if (limit <= 0 || !(value > 0.0f)) return 0;
  if (value >= static_cast<float>(limit)) return limit;
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace

// Answers for a scheduled campaign as well as an active one, since neither the month nor the flag
// is looked at.
int32_t GetInfluenceCampaignLand(int32_t influence) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr || !IsOfficer(record->leader)) return -1;
  return record->state.landBytes[kCampaignTargetLand];
}

bool LandHasSpecialtyKind7(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return false;
  return record->stateBytes[0] == kSiegeShieldSpecialty || record->stateBytes[1] == kSiegeShieldSpecialty;
}

// Clears one matching slot per call and stops. A land that carries the value in two slots still
// has it after the first call.
bool ClearLandFacilityKind7(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return false;
  for (uint8_t& slot : record->stateBytes) {
    if (slot != kSiegeShieldSpecialty) continue;
    slot = 0;
    return true;
  }
  return false;
}

// Brings a stored campaign back in line after officers have left play or changed influence. Losing
// the commander ends the whole campaign, while losing another member only blanks its entry. The
// troop value is then summed anew from those who remain.
void RevalidateInfluenceCampaign(int32_t i) {
  InfluenceRecord* record = Influence(i);
  if (record == nullptr) return;
  InfluenceState& campaign = record->state;
  const int32_t leader = campaign.stateOfficer;
  if (IsOfficer(leader) && (!IsOfficerInPlay(leader) || GetOfficerInfluence(leader) != i)) {
    ClearInfluenceCampaign(i);
    return;
  }
  int64_t troops = OwnTroops(leader);
  for (int16_t& member : campaign.officers) {
    if (!IsOfficer(member)) continue;
    if (!IsOfficerInPlay(member) || GetOfficerInfluence(member) != i) {
      // The entry is blanked where it stands and later ones do not move up, so readers of the list
      // must expect -1 between valid officers.
      member = -1;
      continue;
    }
    troops += GetOfficerBandedValue10(member);
  }
  // The army cannot count more than the influence's own troops. A commander with 5000 and members
  // worth 2000 and 3000 make 10000, but an influence holding 8000 brings it down to 8000. The
  // campaign maximum is applied after that.
  troops = std::min<int64_t>(troops, record->resources.counter1);
  campaign.value = static_cast<uint32_t>(std::clamp<int64_t>(troops, 0, kCampaignTroopsMax));
}

void RevalidateCampaignArmies() {
  for (int32_t i = 0; i < kInfluenceCount; ++i) RevalidateInfluenceCampaign(i);
}

// Works out one siege step without changing any record: the callers get the gain and the two
// losses and apply them themselves. Either loss pointer may be null. Both losses are zeroed first,
// so they are defined on the early return too.
int32_t ComputeSiegeGain(const InfluenceState* campaign, int32_t* attackerLoss, int32_t* defenderLoss) {
  if (attackerLoss != nullptr) *attackerLoss = 0;
  if (defenderLoss != nullptr) *defenderLoss = 0;
  if (campaign == nullptr) return 0;
  const int32_t target = campaign->landBytes[kCampaignTargetLand];
  const int32_t holder = GetLandHolder(target);
  const int32_t defender = GetOfficerInfluence(holder);
  const int32_t leader = campaign->stateOfficer;
  const OfficerRecord* leaderRecord = GetRealmOfficer(leader);
  // The leader's base battle stat (the master part's force value), not the
  // battle stat that levels and items move.
  const float stat = leaderRecord != nullptr ? static_cast<float>(leaderRecord->master.wordB) : 0.0f;
  // The commander's stat scales the army from half strength at 0 to one and a half at 200. A value
  // of 8000 with a stat of 100 gives 2.0 * (0.5 + 0.5) = 2.0.
  float power = static_cast<float>(campaign->value) / 4000.0f * (stat / 200.0f + 0.5f);
  // The shield entry works as a percentage: a raw 50000 reads as 50 and halves the power. Since
  // the power is changed here, the shield lowers both the gain and the defender's loss further
  // down.
  if (LandHasSpecialtyKind7(target)) power = power * EntryOf(kShieldFactorParam) * 0.01f;

  const int32_t defenderTroops = InfluenceTroops(defender);
  // Officer power counts only as far as the influence has troops behind it, so strong officers
  // without troops resist little.
  const int32_t strength = std::min(DefenderStrength(defender), defenderTroops);
  // Strength 12000 gives a resistance of 2.0. Everything up to 6000 gives 1.0, so a weak defender
  // never multiplies the attacker's gain.
  const float resistance = std::max(static_cast<float>(strength) / 6000.0f, 1.0f);

  if (attackerLoss != nullptr) {
    const int32_t attackerTroops = InfluenceTroops(GetOfficerInfluence(leader));
    *attackerLoss =
        ClampLoss(static_cast<float>(attackerTroops) * resistance * EntryOf(kAttackerLossParam) * 0.01f, attackerTroops);
  }
  TargetRows rows = kLandRows;
  // The capital is tested first. A holder of position 4 does not count for the capital row, but
  // its land can still take the residence row below if the holder stands there. The test for
  // target >= 0 keeps a campaign without a target from matching a capital lookup that also yields
  // a negative land.
  if (IsOfficer(holder) && GetOfficerPosition(holder) != kPositionLord && GetInfluenceCapitalLand(defender) == target &&
      target >= 0) {
    rows = kCapitalRows;
  } else if (IsOfficer(holder) && GetOfficerLand(holder) == target) {
    rows = kResidenceRows;
  }
  // With resistance 2.0 and a raw gain entry of 50000 the divisor is 2.0 * 50 / 100 = 1.0, so a
  // power of 2.0 gains 2.
  const float divisor = resistance * EntryOf(rows.gain) / 100.0f;
  const float quotient = power / divisor;
  int32_t gain = 0;
  // The limit is tested before the cast, so a zero gain entry, which makes the quotient infinite,
  // ends at the limit. A NaN from 0 / 0 fails both tests and leaves the gain at 0.
  if (quotient >= kGainLimit) {
    gain = static_cast<int32_t>(kGainLimit);
  } else if (quotient > 0.0f) {
    gain = static_cast<int32_t>(std::trunc(quotient));
  }
  // For the player's influence the defender loss stays at the 0 set on entry, while the gain and
  // the attacker's loss are still reported.
  if (defenderLoss != nullptr && defender != GetPlayerOfficerValue()) {
    *defenderLoss = ClampLoss(power * static_cast<float>(defenderTroops) * EntryOf(rows.loss) * 0.01f, defenderTroops);
  }
  return gain;
}

int32_t EstimateCampaignDamage(int32_t influence, int32_t* attackerLoss, int32_t* defenderLoss) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr || !IsOfficer(record->leader)) {
    if (attackerLoss != nullptr) *attackerLoss = 0;
    if (defenderLoss != nullptr) *defenderLoss = 0;
    return 0;
  }
  return ComputeSiegeGain(&record->state, attackerLoss, defenderLoss);
}

// Forecasts the level of one of the player's lands after the next siege step. It gives -1 unless
// the player is in play, belongs to an influence with a ruler that passes the position check, that
// influence holds the land and some influence targets it. The sum is returned uncapped: level 40
// with a gain of 7 gives 47.
int32_t ProjectedLandLevel(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return -1;
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficerInPlay(player)) return -1;
  const int32_t influence = GetOfficerInfluence(player);
  if (GetRealmInfluence(influence) == nullptr || !IsOfficer(GetInfluenceRuler(influence)) ||
      IsRulerPosition7(influence) || GetLandHolderInfluence(land) != influence) {
    return -1;
  }
  const int32_t attacker = FindInfluenceTargetingLand(land);
  if (attacker < 0) return -1;
  return record->bytes[0] + EstimateCampaignDamage(attacker, nullptr, nullptr);
}

// ------------------------------------------------------ the campaign phase

namespace {

// Indexes into the campaign's count words, which together encode its stage. Month 0 with a nonzero
// flag is active, a nonzero month with flag 0 is scheduled, and both 0 is idle.
constexpr int32_t kCampaignMonth = 0;
constexpr int32_t kCampaignFlag = 1;
constexpr int32_t kCampaignLands = 24;
constexpr int32_t kCampaignFlagLimit = 999;
constexpr int32_t kPercentRolls = 100;
constexpr int32_t kHalfChance = 50;
// Land-holding influences the chance rows are tuned for.
constexpr int32_t kChanceInfluences = 24;
// Added back for targets without a relation and then taken from everyone, so in effect only
// related influences lose it.
constexpr int32_t kRelationPenalty = 500;
constexpr int32_t kWarBonus = 10;
constexpr float kPlayerPullExponent = 1.1f;
// Indexed by the calendar's stored class 0..5; neighbouring classes share a row.
constexpr int32_t kChanceRows[] = {kParamCampaignChanceShort,  kParamCampaignChanceShort,
                                   kParamCampaignChanceMiddle, kParamCampaignChanceMiddle,
                                   kParamCampaignChanceLong,   kParamCampaignChanceLong};

// Also the bounds check for the per-land arrays in the busy marks, so it has to pass before a land
// is used as an index there.
bool IsCampaignLand(int32_t land) { return land >= 0 && land < kCampaignLands; }

// A draw modulo n: one generator step for every draw, whatever n is.
int32_t CampaignDraw(int32_t n) { return static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(n)); }
// Draws 0..99, so 0 percent never succeeds and 100 or more always does. The generator advances in
// those cases too.
bool CampaignRoll(int32_t percent) { return CampaignDraw(kPercentRolls) < percent; }

// The flag is stored as 16 bits; the rules read it signed.
int32_t CampaignFlag(const InfluenceState& campaign) { return static_cast<int16_t>(campaign.counts[kCampaignFlag]); }

// The flag decides first: a scheduled campaign whose month has passed is still not under way until
// the start step sets its flag.
bool IsCampaignUnderWay(const InfluenceState& campaign) {
  return CampaignFlag(campaign) != 0 && campaign.counts[kCampaignMonth] <= GetMonthCounter();
}

// The campaign of a used influence; null otherwise.
InfluenceState* UsedCampaign(int32_t influence) {
  InfluenceRecord* record = Influence(influence);
  return record != nullptr && IsOfficer(record->leader) ? &record->state : nullptr;
}

const WeaponIndexBlock* CampaignTables() { return GetWeaponIndex(); }

int32_t PlayerAffinityTowards(int32_t t) {
  const WeaponIndexBlock* index = CampaignTables();
  return index != nullptr ? GetPlayerInfluenceRelation(index->influenceAffinity, t) : 0;
}

bool StandingBelow(const int32_t* left, const int32_t* right) {
  const OfficerRecord* a = GetRealmPersonOfficer(*left);
  const OfficerRecord* b = GetRealmPersonOfficer(*right);
  return a != nullptr && b != nullptr && a->live.level < b->live.level;
}

// The army of a campaign of influence i: the ruler and the two post
// holders by their rolls, the commander first, then the other going post
// holders, then the influence's officers in play by standing, the posts
// skipped, up to eight in all. `shuffle` mixes the officers before the
// standing sort. Returns the count (0 without a commander).
int32_t DrawCampaignArmy(int32_t i, bool shuffle, int32_t* army) {
  const int32_t ruler = GetInfluenceRuler(i);
  const int32_t second = GetInfluenceOfficer2(i);
  const int32_t third = GetInfluenceOfficer4(i);
  const bool rulerIs = IsOfficer(ruler);
  const bool secondIs = IsOfficer(second);
  const bool thirdIs = IsOfficer(third);
  // A ruler without other post holders goes without a roll; otherwise it goes half the time. The
  // third post must go when the ruler stays, and the second always goes, so an influence with at
  // least one post filled never ends up without a commander. With all three filled, the ruler or
  // the third post commands, each half the time. Rolls are skipped where the outcome is fixed, so
  // rewriting these conditions shifts all later random draws.
  const bool rulerGoes = rulerIs && (!(secondIs || thirdIs) || CampaignRoll(kHalfChance));
  const bool thirdGoes = thirdIs && (!rulerGoes || CampaignRoll(kHalfChance));
  const bool secondGoes = secondIs;
  int32_t count = 0;
  if (rulerGoes) army[count++] = ruler;
  if (thirdGoes) army[count++] = third;
  if (secondGoes) army[count++] = second;
  if (count == 0) return 0;

  static int32_t officers[kRealmOfficerListLimit];
  static int32_t work[kRealmOfficerListLimit];
  const int32_t listed = ListInfluenceOfficersInPlay(officers, i);
  if (shuffle) ShuffleIds(listed, officers);
  if (listed >= 2) MergeSortIds(0, static_cast<uint32_t>(listed - 1), officers, work, &StandingBelow, false);
  for (int32_t k = 0; k < listed && count < kCampaignArmyMax; ++k) {
    const int32_t officer = officers[k];
    // Post holders are passed over even when their roll kept them at home, so they cannot slip
    // back in as ordinary officers, and those who go are not listed twice.
    if (officer == ruler || officer == second || officer == third) continue;
    army[count++] = officer;
  }
  return count;
}

// The army written into the campaign: the commander, and the others into
// the first officer entries (the later entries left as they are).
void StoreCampaignArmy(InfluenceState* campaign, const int32_t* army, int32_t count) {
  // Needs a count of at least 1, as the first entry is read unconditionally. A count of 3 fills
  // the commander and officer entries 0 and 1.
  campaign->stateOfficer = static_cast<int16_t>(army[0]);
  for (int32_t k = 1; k < count; ++k) campaign->officers[k - 1] = static_cast<int16_t>(army[k]);
}

// A snapshot of who is involved in campaigns, taken once per planning attempt. Lands are marked by
// number and influences by who holds those lands now, not by whose campaign it is.
struct BusyMarks {
  bool land[kCampaignLands] = {};
  bool attacking[kInfluenceCount] = {};
  bool attacked[kInfluenceCount] = {};
};

// Every used influence's source and target lands, scheduled or active,
// and the influences that hold them.
void MarkBusyLands(BusyMarks* marks) {
  for (int32_t u = 0; u < kInfluenceCount; ++u) {
    const InfluenceState* campaign = UsedCampaign(u);
    if (campaign == nullptr) continue;
    const int32_t source = campaign->landBytes[kCampaignSourceLand];
    const int32_t target = campaign->landBytes[kCampaignTargetLand];
    if (IsCampaignLand(source)) {
      marks->land[source] = true;
      const int32_t holder = GetLandHolderInfluence(source);
      if (IsRealmInfluence(holder)) marks->attacking[holder] = true;
    }
    if (IsCampaignLand(target)) {
      marks->land[target] = true;
      const int32_t holder = GetLandHolderInfluence(target);
      if (IsRealmInfluence(holder)) marks->attacked[holder] = true;
    }
  }
}

// Lands of i next to a land of an influence that neither attacks nor is
// attacked.
int32_t CountOpenBorderLands(int32_t i, const BusyMarks& marks) {
  int32_t count = 0;
  int32_t neighbours[kRealmLandListRoom];
  for (int32_t land = 0; land < kCampaignLands; ++land) {
    if (GetLandHolderInfluence(land) != i) continue;
    const int32_t n = ListNeighbourLands(neighbours, land);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t other = GetLandHolderInfluence(neighbours[k]);
      if (IsRealmInfluence(other) && other != i && !marks.attacking[other] && !marks.attacked[other]) {
        ++count;
        // One open neighbour is enough, so a land counts once however many it touches.
        break;
      }
    }
  }
  return count;
}

// Picks the best scoring neighbour after related influences and, where the limit is reached, the
// player have been dropped. Negative scores can still win because the first candidate is always
// taken, and on a tie the earlier one stays.
int32_t ChooseTargetInfluence(int32_t i) {
  int32_t candidates[kInfluenceCount];
  int32_t count = ListAdjacentInfluences(candidates, i);
  DropRelatedInfluences(i, candidates, &count);
  count = FilterCampaignTargets(candidates, count);
  int32_t best = -1;
  int32_t bestScore = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t score = ScoreCampaignTarget(i, candidates[k]);
    if (best < 0 || score > bestScore) {
      best = candidates[k];
      bestScore = score;
    }
  }
  return best;
}

// A free foreign land next to i held by `target`, preferably one its
// holder does not stand on; -1 when none.
int32_t ChooseTargetLand(int32_t i, int32_t target, const BusyMarks& marks) {
  int32_t lands[kRealmLandListRoom];
  const int32_t count = ListAdjacentForeignLands(lands, i);
  int32_t first = -1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t land = lands[k];
    if (!IsCampaignLand(land) || marks.land[land] || GetLandHolderInfluence(land) != target) continue;
    // The first land whose holder is elsewhere wins at once. A land its holder stands on is only
    // remembered, and is used when the whole list offers nothing better.
    if (GetOfficerLand(GetLandHolder(land)) != land) return land;
    if (first < 0) first = land;
  }
  return first;
}

// The neighbours of `land` that influence i holds, in neighbour order.
int32_t ListOwnNeighbours(int32_t i, int32_t land, int32_t* own) {
  int32_t neighbours[kRealmLandListRoom];
  const int32_t n = ListNeighbourLands(neighbours, land);
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (GetLandHolderInfluence(neighbours[k]) == i) own[count++] = neighbours[k];
  }
  return count;
}

// The commander drawn from the posts and the holders next to the target,
// and the source land that follows from it; -1 when there is none.
int32_t ChooseSourceLand(int32_t i, int32_t target) {
  int32_t own[kRealmLandListRoom];
  const int32_t ownCount = ListOwnNeighbours(i, target, own);
  int32_t pool[3 + kRealmLandListRoom];
  int32_t poolCount = 0;
  for (const int32_t post : {GetInfluenceRuler(i), GetInfluenceOfficer2(i), GetInfluenceOfficer4(i)}) {
    if (IsOfficer(post)) pool[poolCount++] = post;
  }
  // Holders are added per land and on top of the posts, so somebody who fills a post and also
  // holds a bordering land is in the pool more than once and is drawn more often. Three posts and
  // two bordering lands make five entries of equal chance.
  for (int32_t k = 0; k < ownCount; ++k) pool[poolCount++] = GetLandHolder(own[k]);
  if (poolCount == 0) return -1;
  const int32_t drawn = pool[CampaignDraw(poolCount)];
  // The drawn officer's lord land serves as source only if it borders the target and i holds it.
  // Otherwise a second draw picks one of i's own lands beside the target.
  const int32_t lordLand = FindLordLand(drawn);
  if (IsCampaignLand(lordLand) && IsNeighbourLand(target, lordLand) && GetLandHolderInfluence(lordLand) == i) {
    return lordLand;
  }
  if (ownCount == 0) return -1;
  return own[CampaignDraw(ownCount)];
}

}  // namespace

// Ends the active campaigns and leaves scheduled ones, whose flag is 0, alone. A flag of 1 is
// raised to 2 and the campaign is cleared in the same pass. A flag already at the limit is not
// written again, but its campaign is cleared all the same.
void ClearCampaigns() {
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceState* campaign = UsedCampaign(i);
    if (campaign == nullptr || CampaignFlag(*campaign) == 0) continue;
    const int32_t flag = CampaignFlag(*campaign) + 1;
    if (flag <= kCampaignFlagLimit) campaign->counts[kCampaignFlag] = static_cast<uint16_t>(flag);
    if (flag > 1) ClearInfluenceCampaign(i);
  }
}

// War holds in either direction: one side must have a campaign under way against a land that the
// other holds at this moment. Scheduled campaigns do not count.
bool AreInfluencesAtWar(int32_t a, int32_t b) {
  if (!IsRealmInfluence(a) || !IsRealmInfluence(b)) return false;
  auto aims = [](int32_t attacker, int32_t defender) {
    const InfluenceRecord* record = Influence(attacker);
    if (record == nullptr || !IsCampaignUnderWay(record->state)) return false;
    const int32_t target = record->state.landBytes[kCampaignTargetLand];
    return IsCampaignLand(target) && GetLandHolderInfluence(target) == defender;
  };
  return aims(a, b) || aims(b, a);
}

// Removes the player's influence from the candidates once enough of its lands are targeted; the
// limit depends on the turn length class. The array is compacted in place with its order kept: {3,
// 7, 9} with 7 as the player becomes {3, 9} and returns 2.
int32_t FilterCampaignTargets(int32_t* candidates, int32_t count) {
  if (candidates == nullptr || count <= 0) return 0;
  const int32_t player = GetPlayerOfficerValue();
  if (player < 0) return count;
  int32_t targeted[kRealmLandListRoom];
  const int32_t limit = GetParameterAInt(kParamPlayerTargetLimit + GetTurnLengthClass());
  if (ListTargetedLandsOf(player, targeted) < limit) return count;
  int32_t kept = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (candidates[k] != player) candidates[kept++] = candidates[k];
  }
  return kept;
}

// Higher means a more attractive target. Half the power lead counts, plus 10 for each influence a
// is already at war with, less the affinity and the relation's signed byte. With powers 300 and
// 100 and one war, an unrelated target starts from 110 and a related one from -390.
int32_t ScoreCampaignTarget(int32_t a, int32_t t) {
  int32_t wars = 0;
  for (int32_t j = 0; j < kInfluenceCount; ++j) wars += AreInfluencesAtWar(a, j) ? 1 : 0;
  const InfluenceRecord* attacker = Influence(a);
  const RelationEntry* relation = attacker != nullptr && IsRealmInfluence(t) ? &attacker->relations[t] : nullptr;
  int32_t score = (GetInfluencePower(a) - GetInfluencePower(t)) / 2 + kWarBonus * wars;
  if (relation == nullptr || relation->relation == 0) score += kRelationPenalty;
  score -= PlayerAffinityTowards(t);
  if (relation != nullptr) score -= static_cast<int8_t>(relation->byte2);
  score -= kRelationPenalty;
  if (t >= 0 && t == GetPlayerOfficerValue()) {
    // A player realm without lands has no pull: h / h^1.1 is no number.
    const int32_t lands = CountPlayerInfluenceLands();
    if (lands > 0) {
      const float h = static_cast<float>(lands);
      const float r = static_cast<float>(GetParameterAInt(kParamPlayerTargetPull + GetTurnLengthClass()));
      // The pull is r * (h^-0.1 - 1): 0 for a single land and further below zero as the player
      // grows, for a positive r. With h = 10 and r = 100 it is about -20.6, cut to -20.
      score += static_cast<int32_t>(std::trunc(h / std::pow(h, kPlayerPullExponent) * r - r));
    }
  }
  return score;
}

// Tries to open a campaign for one influence that is active at once. All checks and choices come
// before the first write, so a false return leaves the stored campaign untouched.
bool PlanInfluenceCampaign(int32_t i, int32_t chance) {
  InfluenceRecord* record = Influence(i);
  if (record == nullptr) return false;
  const int64_t troops = record->resources.counter1;
  const int64_t lands = CountInfluenceLands(i);
  // Refused only when the troops are below both bars, so the lower of the two is the one that
  // matters.
  if (troops < lands * GetParameterAInt(kParamCampaignTroopsPerLand) &&
      troops < GetParameterAInt(kParamCampaignTroopsFloor)) {
    return false;
  }
  BusyMarks marks;
  MarkBusyLands(&marks);
  InfluenceState& campaign = record->state;
  // Turns away an influence whose campaign is already active, and one that holds the source land
  // of any campaign, a scheduled one included.
  if ((campaign.counts[kCampaignMonth] == 0 && CampaignFlag(campaign) != 0) || marks.attacking[i]) return false;
  // The roll comes last, so an influence without an open border uses up no random draw.
  if (CountOpenBorderLands(i, marks) == 0 || !CampaignRoll(chance)) return false;

  const int32_t targetInfluence = ChooseTargetInfluence(i);
  if (targetInfluence < 0) return false;
  const int32_t target = ChooseTargetLand(i, targetInfluence, marks);
  if (!IsCampaignLand(target)) return false;
  const int32_t source = ChooseSourceLand(i, target);
  if (!IsCampaignLand(source) || marks.land[source] || marks.land[target]) return false;
  // A record whose ruler word names nobody fields no army, so it plans
  // nothing rather than a campaign without a commander.
  int32_t army[kCampaignArmyMax];
  const int32_t count = DrawCampaignArmy(i, false, army);
  if (count == 0) return false;
  // Month 0 lies before any current month, so together with flag 1 the campaign is under way
  // immediately.
  campaign.counts[kCampaignMonth] = 0;
  campaign.counts[kCampaignFlag] = 1;
  campaign.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
  campaign.landBytes[kCampaignSourceLand] = static_cast<int8_t>(source);
  StoreCampaignArmy(&campaign, army, count);
  // The commander counts with its own troops and the others with their banded value, the same
  // measure the revalidation uses. Scheduled campaigns sum the officers' own troops instead.
  int64_t strength = OwnTroops(army[0]);
  for (int32_t k = 1; k < count; ++k) strength += GetOfficerBandedValue10(army[k]);
  strength = std::min(strength, troops);
  campaign.value = static_cast<uint32_t>(std::clamp<int64_t>(strength, 0, kCampaignTroopsMax));
  return true;
}

// Sets up a campaign against a given land for a later month and returns its source land, or -1
// with the record unchanged. The army stored here is provisional, as the start step draws a new
// one.
int32_t ScheduleRequestedCampaign(int32_t i, int32_t target) {
  InfluenceRecord* record = Influence(i);
  if (record == nullptr || !IsCampaignLand(target)) return -1;
  int32_t neighbours[kRealmLandListRoom];
  int32_t held[kRealmLandNeighbours];
  int32_t count = 0;
  const int32_t n = ListNeighbourLands(neighbours, target);
  for (int32_t k = 0; k < n && count < kRealmLandNeighbours; ++k) {
    if (GetLandHolderInfluence(neighbours[k]) == i) held[count++] = neighbours[k];
  }
  // Without a land of its own beside the target the campaign has nowhere
  // to start from; a front from no land would never be fought.
  if (count == 0) return -1;
  const int32_t source = held[RandomInt(static_cast<uint32_t>(count))];
  int32_t army[kCampaignArmyMax];
  const int32_t size = DrawCampaignArmy(i, true, army);
  if (size == 0) return -1;
  InfluenceState& campaign = record->state;
  // Due two or three months ahead on an even chance: in month 10 it is set to 12 or 13.
  const int32_t month = GetMonthCounter() + 2 + static_cast<int32_t>(NextRandom() & 1u);
  if (month <= kCampaignFlagLimit) campaign.counts[kCampaignMonth] = static_cast<uint16_t>(month);
  // Flag 0 keeps the campaign dormant; the start step sets it to 1.
  campaign.counts[kCampaignFlag] = 0;
  StoreCampaignArmy(&campaign, army, size);
  int64_t strength = 0;
  // Each officer is capped before summing, so one very large purse cannot stand in for a whole
  // army.
  for (int32_t k = 0; k < size; ++k) strength += std::min<int64_t>(OwnTroops(army[k]), kCampaignOfficerTroopsMax);
  campaign.value = static_cast<uint32_t>(std::clamp<int64_t>(strength, 0, kCampaignTroopsMax));
  campaign.landBytes[kCampaignSourceLand] = static_cast<int8_t>(source);
  campaign.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
  return source;
}

// Spreads the tuned chance over the influences that hold land, so that fewer of them each plan
// more often. A row of 10 gives 10 with 24 holders and 20 with 12. Multiplying before the integer
// division keeps precision, and the test for holders avoids dividing by zero. The cap applies to
// every path.
int32_t GetCampaignChance() {
  int32_t holding = 0;
  for (int32_t i = 0; i < kInfluenceCount; ++i) holding += CountInfluenceLands(i) > 0 ? 1 : 0;
  // The stored class, not GetTurnLengthClass: a class past the last one
  // (or no calendar) takes the middle row as it stands, not spread over
  // the land holders.
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const int32_t c = calendar != nullptr ? calendar->setting : -1;
  const bool known = c >= 0 && c < static_cast<int32_t>(std::size(kChanceRows));
  const int32_t chance = holding > 0 && known ? GetParameterAInt(kChanceRows[c]) * kChanceInfluences / holding
                                              : GetParameterAInt(kParamCampaignChanceMiddle);
  return std::min(chance, GetParameterAInt(kParamCampaignChanceCap));
}

bool PlanCampaigns() {
  int32_t order[kInfluenceCount];
  for (int32_t i = 0; i < kInfluenceCount; ++i) order[i] = i;
  // The order matters: each campaign planned marks its lands as busy for the influences that
  // follow, so a fixed order would favour low numbers.
  ShuffleIds(kInfluenceCount, order);
  if (WeaponIndexBlock* index = GetWeaponIndex()) {
    BuildInfluenceRelationTable(index->influenceAffinity);
    ComputeInfluencePower(index);
  }
  const int32_t capped = GetCampaignChance();
  bool planned = false;
  // The call stands on the left of the || on purpose. The other way round, the first success would
  // keep the remaining influences from planning.
  for (const int32_t i : order) planned = PlanInfluenceCampaign(i, capped) || planned;
  return planned;
}

// Starts at most one due campaign per call, the one of the lowest numbered influence that
// qualifies, and reports it through the context if there is one. Those passed over keep their
// month and are looked at again on the next call.
bool StartDueCampaign(CampaignPhaseContext* context) {
  const int32_t month = GetMonthCounter();
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceState* campaign = UsedCampaign(i);
    if (campaign == nullptr) continue;
    const int32_t due = campaign->counts[kCampaignMonth];
    const int32_t source = campaign->landBytes[kCampaignSourceLand];
    const int32_t target = campaign->landBytes[kCampaignTargetLand];
    // Month 0 means nothing is scheduled. The source must still belong to i, since it may have
    // changed hands after the scheduling.
    if (due == 0 || due > month || !IsCampaignLand(source) || GetLandHolderInfluence(source) != i) continue;
    if (!IsCampaignLand(target)) continue;
    // The target land already carries an active campaign, as source (the
    // defender attacking from it) or as target.
    bool taken = false;
    for (int32_t u = 0; u < kInfluenceCount && !taken; ++u) {
      const InfluenceState* other = UsedCampaign(u);
      taken = other != nullptr && IsCampaignUnderWay(*other) &&
              (other->landBytes[kCampaignSourceLand] == target || other->landBytes[kCampaignTargetLand] == target);
    }
    if (taken) continue;

    int32_t army[kCampaignArmyMax];
    // The army is drawn afresh, as the officers stored at scheduling may have left or moved by
    // now.
    const int32_t count = DrawCampaignArmy(i, true, army);
    campaign->counts[kCampaignMonth] = 0;
    campaign->counts[kCampaignFlag] = 1;
    // The eight army words are rewritten; the word after them is not the
    // army's.
    for (int32_t k = 0; k < kCampaignArmyMax; ++k) campaign->officers[k] = -1;
    // The old army is wiped before storing because the store step writes only as many entries as
    // were drawn. If nobody was drawn, the campaign still becomes active, with no commander and a
    // troop value of 0.
    campaign->stateOfficer = -1;
    int64_t strength = 0;
    if (count > 0) {
      StoreCampaignArmy(campaign, army, count);
      for (int32_t k = 0; k < count; ++k) strength += std::min<int64_t>(OwnTroops(army[k]), kCampaignOfficerTroopsMax);
    }
    campaign->value = static_cast<uint32_t>(std::clamp<int64_t>(strength, 0, kCampaignTroopsMax));
    if (context != nullptr) {
      context->influence = i;
      context->targetLand = target;
    }
    return true;
  }
  return false;
}
