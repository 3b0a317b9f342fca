#include "game/realm/realm_campaigns.h"

#include <algorithm>
#include <cmath>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionLord = 4;
constexpr int32_t kDefenderOfficers = 8;
constexpr int32_t kAttackerLossParam = 20;
constexpr int32_t kShieldFactorParam = 194;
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

int32_t InfluenceTroops(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? record->resources.counter1 : 0;
}

bool PowerBelow(const int32_t* left, const int32_t* right) {
  return GetOfficerBandedValue10(*left) < GetOfficerBandedValue10(*right);
}

// The summed power of the influence's strongest officers in play.
int32_t DefenderStrength(int32_t influence) {
  static int32_t list[kOfficerCount];
  static int32_t work[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(list, influence);
  if (count >= 2) MergeSortIds(0, static_cast<uint32_t>(count - 1), list, work, &PowerBelow, false);
  int32_t sum = 0;
  for (int32_t i = 0; i < count && i < kDefenderOfficers; ++i) sum += GetOfficerBandedValue10(list[i]);
  return sum;
}

int32_t ClampLoss(float value, int32_t limit) {
  if (limit <= 0 || !(value > 0.0f)) return 0;
  if (value >= static_cast<float>(limit)) return limit;
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace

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

void RefreshInfluenceCampaigns() {
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceRecord* record = Influence(i);
    if (record == nullptr) return;
    InfluenceState& campaign = record->state;
    const int32_t leader = campaign.stateOfficer;
    if (IsOfficer(leader) && (!IsOfficerInPlay(leader) || GetOfficerInfluence(leader) != i)) {
      ClearInfluenceCampaign(i);
      continue;
    }
    int64_t troops = 0;
    if (const OfficerRecord* officer = GetRealmOfficer(leader)) troops = officer->live.counters.counter1;
    for (int16_t& member : campaign.officers) {
      if (!IsOfficer(member)) continue;
      if (!IsOfficerInPlay(member) || GetOfficerInfluence(member) != i) {
        member = -1;
        continue;
      }
      troops += GetOfficerBandedValue10(member);
    }
    troops = std::min<int64_t>(troops, record->resources.counter1);
    campaign.value = static_cast<uint32_t>(std::clamp<int64_t>(troops, 0, kCampaignTroopsMax));
  }
}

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
  float power = static_cast<float>(campaign->value) / 4000.0f * (stat / 200.0f + 0.5f);
  if (LandHasSpecialtyKind7(target)) power = power * EntryOf(kShieldFactorParam) * 0.01f;

  const int32_t defenderTroops = InfluenceTroops(defender);
  const int32_t strength = std::min(DefenderStrength(defender), defenderTroops);
  const float resistance = std::max(static_cast<float>(strength) / 6000.0f, 1.0f);

  if (attackerLoss != nullptr) {
    const int32_t attackerTroops = InfluenceTroops(GetOfficerInfluence(leader));
    *attackerLoss =
        ClampLoss(static_cast<float>(attackerTroops) * resistance * EntryOf(kAttackerLossParam) * 0.01f, attackerTroops);
  }
  TargetRows rows = kLandRows;
  if (IsOfficer(holder) && GetOfficerPosition(holder) != kPositionLord && GetInfluenceCapitalLand(defender) == target &&
      target >= 0) {
    rows = kCapitalRows;
  } else if (IsOfficer(holder) && GetOfficerLand(holder) == target) {
    rows = kResidenceRows;
  }
  const float divisor = resistance * EntryOf(rows.gain) / 100.0f;
  const float quotient = power / divisor;
  int32_t gain = 0;
  if (quotient >= kGainLimit) {
    gain = static_cast<int32_t>(kGainLimit);
  } else if (quotient > 0.0f) {
    gain = static_cast<int32_t>(std::trunc(quotient));
  }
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
