#include "game/realm/command_land_choice.h"

// Sections: the player, the modes, the gauges, the refusals.

#include <algorithm>
#include <cstdint>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_record_routines.h"

namespace {

constexpr int32_t kLands = 24;
constexpr uint32_t kAllLands = (1u << kLands) - 1u;
// The order mode's highest land value, in thousandths.
constexpr int32_t kParamOrderValueLimit = 28;
constexpr int32_t kSourceLand = 0;
constexpr int32_t kTargetLand = 1;
constexpr int32_t kFrontFlag = 1;

// Refusal texts.
constexpr int32_t kTextNotHere = 2369;
constexpr int32_t kTextNotNextToYou = 2370;
constexpr int32_t kTextNotYourInfluence = 2361;
constexpr int32_t kTextNotYourLand = 2376;
constexpr int32_t kTextRelated = 2374;
constexpr int32_t kTextYours = 2379;
constexpr int32_t kTextVagabond = 2372;
constexpr int32_t kTextFrontLand = 2362;
constexpr int32_t kTextNoCampaign = 2375;
constexpr int32_t kTextNotAimedAt = 2377;
constexpr int32_t kTextNoFront = 2364;
constexpr int32_t kTextHolderPresent = 2358;
constexpr int32_t kTextNotBordering = 2360;
constexpr int32_t kTextOrderTooHigh = 2357;
constexpr int32_t kTextNotNeighbour = 2309;
constexpr int32_t kTextOwnLand = 2356;
constexpr int32_t kTextHolderHome = 2381;
constexpr int32_t kTextFrontOpen = 2383;

uint32_t Bit(int32_t land) { return land >= 0 && land < kLands ? 1u << land : 0u; }
bool Has(uint32_t set, int32_t land) { return (set & Bit(land)) != 0; }

// ----------------------------------------------------------------- the player

struct Player {
  int32_t officer;
  int32_t land;
  int32_t influence;  // -1 none
  int32_t position;   // -1 none
};

Player ThePlayer() {
  const int32_t officer = GetPlayerOfficerIndex();
  return Player{officer, GetPlayerLand(), GetPlayerOfficerValue(), IsOfficer(officer) ? GetOfficerPosition(officer) : -1};
}

bool HeldBy(int32_t land, int32_t influence) { return influence >= 0 && GetLandHolderInfluence(land) == influence; }

bool IsRelated(int32_t a, int32_t b) { return a >= 0 && b >= 0 && IsInfluenceRelationSet(a, b); }

// The lands for which `keep` holds.
template <class Keep>
uint32_t LandsWhere(Keep keep) {
  uint32_t set = 0;
  for (int32_t land = 0; land < kLands; ++land) {
    if (keep(land)) set |= Bit(land);
  }
  return set;
}

uint32_t LandsOf(int32_t influence) {
  return LandsWhere([influence](int32_t land) { return HeldBy(land, influence); });
}

uint32_t LandsHeldBy(int32_t officer) {
  return LandsWhere([officer](int32_t land) { return IsOfficer(officer) && GetLandHolder(land) == officer; });
}

uint32_t NeighboursOf(int32_t land) {
  int32_t list[kRealmLandListRoom];
  const int32_t count = ListNeighbourLands(list, land);
  uint32_t set = 0;
  for (int32_t i = 0; i < count; ++i) set |= Bit(list[i]);
  return set;
}

uint32_t NeighboursOfSet(uint32_t lands) {
  uint32_t set = 0;
  for (int32_t land = 0; land < kLands; ++land) {
    if (Has(lands, land)) set |= NeighboursOf(land);
  }
  return set;
}

bool HolderSitsOn(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) == land;
}

int32_t OrderValue(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  return record != nullptr ? record->adjustment : 0;
}

int32_t TargetOf(int32_t influence) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr ? GetInfluenceLandByte(GetInfluenceState(record), kTargetLand) : -1;
}

// Lands some used influence aims at.
uint32_t TargetedLands() {
  uint32_t set = 0;
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    if (IsOfficer(GetInfluenceRuler(n))) set |= Bit(TargetOf(n));
  }
  return set;
}

// ------------------------------------------------------------------ the modes

// Mode 10's base lands by the player's position.
uint32_t CampaignBase(const Player& p) {
  const uint32_t own = LandsOf(p.influence);
  switch (p.position) {
    case 1:
    case 2:
    case 3: return own;
    case 4: return own & LandsHeldBy(p.officer);
    case 5:
    case 6: return own & LandsHeldBy(GetOfficerLinkedOfficer(p.officer));
    case 7: return Bit(p.land);
    default: return own;
  }
}

uint32_t CampaignTargets(const Player& p) {
  const uint32_t marked = GetCampaignFrontLands();
  uint32_t candidates = NeighboursOfSet(CampaignBase(p));
  if (p.position == 7) candidates |= Bit(p.land);
  return LandsWhere([&](int32_t land) {
    return Has(candidates, land) && !Has(marked, land) && !HeldBy(land, p.influence) &&
           !IsRelated(p.influence, GetLandHolderInfluence(land));
  });
}

bool BordersAny(int32_t land, uint32_t own) { return (NeighboursOf(land) & own) != 0; }

uint32_t SupportedFronts(const Player& p) {
  uint32_t set = 0;
  if (p.position == 4 || p.position == 5 || p.position == 6) {
    const uint32_t own = p.position == 4 ? LandsHeldBy(p.officer) : LandsOf(p.influence);
    int32_t related[kRealmInfluenceCount];
    const int32_t count = ListRelatedInfluences(p.influence, related);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t r = related[i];
      const int32_t target = TargetOf(r);
      if (IsInfluenceFrontActive(r) && !IsRelated(p.influence, GetLandHolderInfluence(target)) &&
          BordersAny(target, own)) {
        set |= Bit(target);
      }
      const int32_t aimed = FindTargetedLandOf(r);
      const int32_t attacker = FindInfluenceTargetingLand(aimed);
      if (aimed >= 0 && IsInfluenceFrontActive(attacker) && !IsRelated(p.influence, attacker) &&
          BordersAny(aimed, own)) {
        set |= Bit(aimed);
      }
    }
    int32_t targeted[kRealmLandListRoom];
    const int32_t targetedCount = ListTargetedLandsOf(p.influence, targeted);
    const uint32_t held = p.position == 4 ? LandsHeldBy(p.officer) : 0u;
    for (int32_t i = 0; i < targetedCount; ++i) {
      if (!Has(held, targeted[i])) set |= Bit(targeted[i]);
    }
    return set;
  }
  if (p.position == 7 || p.position == 9) {
    const bool tested = p.position == 7;
    if (IsFrontFromLandOpen(p.land)) {
      const int32_t holder = GetLandHolderInfluence(p.land);
      if (!tested || !IsRelated(p.influence, holder)) set |= Bit(TargetOf(holder));
    }
    if (IsFrontAgainstLandOpen(p.land)) {
      if (!tested || !IsRelated(p.influence, FindInfluenceTargetingLand(p.land))) set |= Bit(p.land);
    }
  }
  return set;
}

bool IsOpenToOrder(int32_t land, const Player& p, uint32_t own) {
  return BordersAny(land, own) && !HeldBy(land, p.influence) &&
         OrderValue(land) <= GetParameterAInt(kParamOrderValueLimit) && !HolderSitsOn(land);
}

}  // namespace

uint32_t GetCampaignFrontLands() {
  uint32_t set = 0;
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    if (!IsOfficer(GetInfluenceRuler(n))) continue;
    InfluenceRecord* record = GetRealmInfluence(n);
    const InfluenceState* campaign = record != nullptr ? GetInfluenceState(record) : nullptr;
    if (campaign == nullptr || GetInfluenceCount(campaign, kFrontFlag) == 0) continue;
    set |= Bit(GetInfluenceLandByte(campaign, kTargetLand)) | Bit(GetInfluenceLandByte(campaign, kSourceLand));
  }
  return set;
}

// ----------------------------------------------------------------- the gauges

CommunityLandLevels GetCommunityLandLevels(int32_t land, int32_t developGain) {
  const LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return CommunityLandLevels{};
  const int32_t now = record->bytes[0];
  // The command's change is shown as the level it will leave, under the
  // same bounds the change itself keeps.
  if (developGain != 0) return CommunityLandLevels{now, LandLevelAfter(land, developGain)};
  const int32_t projected = ProjectedLandLevel(land);
  return CommunityLandLevels{now, projected >= 0 ? projected : now};
}

// ------------------------------------------------------------ the lands by mode

uint32_t GetCommunityLands(int32_t mode, int32_t previousInfluence, uint32_t current) {
  const Player p = ThePlayer();
  const uint32_t own = LandsOf(p.influence);
  const uint32_t neighbours = NeighboursOf(p.land);
  switch (mode) {
    case 0: return Bit(p.land);
    case 1: return Bit(p.land) | neighbours;
    case 2: return neighbours;
    case 3: return neighbours & own;
    case 4: return neighbours & ~own;
    case 5:
      if (p.position >= 0 && p.position <= 3) return own;
      return p.position == 4 ? LandsHeldBy(p.officer) : 0u;
    case 6: return own;
    case 7: return own & ~Bit(p.land);
    case 8: return kAllLands;
    case 9: return kAllLands & ~own;
    case 10: return CampaignTargets(p);
    case 11:
      if (p.position >= 1 && p.position <= 3) return own & TargetedLands();
      return p.position == 4 ? own & TargetedLands() & LandsHeldBy(p.officer) : 0u;
    case 12: return SupportedFronts(p);
    case 13: return LandsWhere([&p, own](int32_t land) { return IsOpenToOrder(land, p, own); });
    case 14: {
      const uint32_t lands = LandsOf(previousInfluence);
      return NeighboursOfSet(lands) & ~lands & ~own;
    }
    case 15: return kAllLands & ~Bit(p.land);
    case 16: return LandsWhere([own](int32_t land) { return Has(own, land) && !HolderSitsOn(land); });
    case 17: {
      uint32_t base = 0;
      if (p.position >= 0 && p.position <= 3) {
        base = own;
      } else if (p.position == 4) {
        base = LandsHeldBy(p.officer);
      } else {
        return current;
      }
      return LandsWhere([base](int32_t land) { return Has(base, land) && !IsFrontAgainstLandOpen(land); });
    }
    default: return current;
  }
}

// --------------------------------------------------------------- the refusals

int32_t ExplainCommunityLandRefusal(int32_t mode, int32_t land) {
  const Player p = ThePlayer();
  const bool middlePosts = p.position >= 1 && p.position <= 3;
  switch (mode) {
    case 1: return kTextNotNextToYou;
    case 5:
      if (middlePosts) return kTextNotYourInfluence;
      return p.position == 4 ? kTextNotYourLand : kTextNotHere;
    case 10:
      if (IsRelated(p.influence, GetLandHolderInfluence(land))) return kTextRelated;
      if (HeldBy(land, p.influence)) return kTextYours;
      if (p.position == 7) return kTextVagabond;
      return Has(GetCampaignFrontLands(), land) ? kTextFrontLand : kTextNoCampaign;
    case 11: return kTextNotAimedAt;
    case 12: return kTextNoFront;
    case 13:
      if (HeldBy(land, p.influence)) return kTextYours;
      if (HolderSitsOn(land)) return kTextHolderPresent;
      if (!BordersAny(land, LandsOf(p.influence))) return kTextNotBordering;
      return OrderValue(land) >= GetParameterAInt(kParamOrderValueLimit) ? kTextOrderTooHigh : -1;
    case 14: return kTextNotNeighbour;
    case 15: return kTextOwnLand;
    case 16: return kTextHolderHome;
    case 17:
      if ((middlePosts && HeldBy(land, p.influence)) || (p.position == 4 && Has(LandsHeldBy(p.officer), land))) {
        return kTextFrontOpen;
      }
      if (middlePosts) return kTextNotYourInfluence;
      return p.position == 4 ? kTextNotYourLand : kTextNotHere;
    case 0:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9: return kTextNotHere;
    default: return -1;
  }
}
