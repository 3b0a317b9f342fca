#include "game/battle/scene/base_capture.h"

#include <algorithm>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/base_strength.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr uint32_t kArmyGone = 0x5u;     // flag bits 0 and 2
constexpr uint32_t kArmyOutOfAction = 0x7u;
constexpr int32_t kSetupArmies = kBattleSideSetupEntries;

bool IsSide(int32_t side) { return side == 0 || side == 1; }

// Every group of `army` released with its member units, in list order,
// until the army drops out of play. Nothing for an army already gone.
void DisbandArmy(BattleDataBlock& block, int32_t army) {
  if (army < 0 || army >= kBattleArmies) return;
  BattleArmyRecord& record = block.armies[army];
  if ((record.flags & kArmyGone) != 0) return;
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = std::clamp(record.groupCount, 0, kArmyGroupListCapacity);
  std::copy(record.groupList, record.groupList + count, groups);
  for (int32_t i = 0; i < count; ++i) {
    ReleaseGroupMembers(groups[i]);
    if ((record.flags & kArmyGone) != 0) break;
  }
}

// The army's current group stands on one of the base's route nodes.
bool ArmyOnBase(const BattleDataBlock& block, int32_t army, int32_t base) {
  if (army < 0 || army >= kBattleArmies) return false;
  return BaseUnderGroup(block, GetArmyCurrentGroup(block.armies[army])) == base;
}

void AddClampedTally(BattleDataBlock& block, int32_t delta) {
  block.keyBaseTally = std::clamp(block.keyBaseTally + delta, 0, kMostKeyBaseTally);
}

bool CaptureBaseWith(BattleEventSystem* system, int32_t base, int32_t side, bool releaseDefenders,
                     const BaseKindRow* kinds) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return false;
  BattleBaseRecord& record = block->bases[base];
  const int32_t newOwner = IsSide(side) ? side : kBattleNoSide;
  const int32_t old = IsSide(record.owner) ? record.owner : kBattleNoSide;
  if (old == newOwner) return false;

  // The old holder's armies give up their claim on the base.
  if (IsSide(old)) ClearArmyBaseAssignments(old, base);

  // A base the old holder's gathering marked: that gathering fails, its
  // marks cleared while the base is still the old holder's.
  const uint32_t boundBit = old == 0 ? kBaseFlagSideZeroStratagem : kBaseFlagOtherStratagem;
  const bool boundStratagem = (record.baseFlags & boundBit) != 0;
  if (boundStratagem) CancelSideStratagem(old);

  record.owner = newOwner;
  if (kinds != nullptr && record.kind >= 0 && record.kind < kBaseKinds) {
    record.strength = record.strengthMax =
        kinds[record.kind].strengthBase + kBaseKindMultipliers[record.kind] * record.level;
  } else {
    record.strength = record.strengthMax;
  }
  if (BattleSimBlock* sim = GetBattleSimBlock()) sim->bases[base].owner = static_cast<uint8_t>(newOwner);

  if (IsSide(old)) DisbandArmy(*block, GarrisonArmyOf(base, old));

  // A stratagem claim on the base ends with the change of hands. The slot
  // targets of the claiming army are given up only when the claim named no
  // route node.
  for (int32_t& counter : record.captureCounters) counter = 0;
  const int32_t claimNode = record.resetWords[0];
  if (claimNode < 0 || claimNode >= kBattleRouteNodes) {
    const int32_t claimer = record.resetWords[1];
    if (claimer >= 0 && claimer < kSetupArmies && block->sideSetup[claimer].target == base) {
      block->sideSetup[claimer].target = kBattleNoBase;
    }
    record.resetWords[0] = -1;
    record.resetWords[1] = kBattleNoArmy;
  }


  if (IsSide(newOwner)) {
    const BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, newOwner)];
    if ((garrison.flags & kArmyGone) != 0) DeployBaseGarrison(kBattleNoRouteNode, base, newOwner != 0 ? 1 : 0, nullptr);
  }

  const int32_t defenders = record.guardArmy;
  if (defenders >= 0 && defenders < kBattleArmies && IsSide(block->armies[defenders].side) &&
      (block->armies[defenders].flags & kArmyOutOfAction) == 0) {
    if (releaseDefenders) {
      DisbandArmy(*block, defenders);
      record.guardArmy = kBattleNoArmy;
    } else if (IsSide(newOwner)) {
      // Otherwise the defenders go over to the new holder.
      ChangeArmySide(defenders, newOwner);
    }
  }

  // Every base's links again: the change can cut off or join bases far
  // from this one. The side base lists' rebuild and the base-change marker
  // join here with their owners.
  RefreshBaseOwnershipFlags();

  // The held-base counters of types 3..5 follow the base from its old
  // holder to its new one.
  const int32_t type = record.state - kFirstCountedBaseType;
  if (type >= 0 && type < kCountedBaseTypes) {
    if (IsSide(old)) {
      int32_t& count = block->sides[old].baseKindCounts[type];
      count = std::max(count - 1, 0);
    }
    if (IsSide(newOwner)) ++block->sides[newOwner].baseKindCounts[type];
  }

  if (record.kind == kBaseClassHeadquarters) {
    if (GetBattleSetupKind() == kBattleTypeTallyRaised) AddClampedTally(*block, 2);
    record.kind = kBaseClassPlain;
  } else if (record.kind == kBaseClassSpecial) {
    if (!TestGameModeFlags(0, kModeOutcomeHeld)) AddClampedTally(*block, 1);
    PostMainBaseNotice(system, old == 0 ? 1 : 0);
    SetGameFlags(0, kModeOutcomeHeld);
    record.kind = kBaseClassPlain;
  } else if (IsSide(newOwner) && block->sides[newOwner].homeBase == base) {
    record.kind = kBaseClassHeadquarters;
  }
  return boundStratagem;
}

// The first taking-part player of `side` whose current group stands on
// the base; -1 none.
int32_t CapturingPlayer(const BattleDataBlock& block, int32_t base, int32_t side) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr) return -1;
  for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
    const BattlePlayerRecord& player = players->players[p];
    if (player.side == side && BaseUnderGroup(block, player.group) == base) return p;
  }
  return -1;
}

// The army credited with the capture: the player's, else the first army of
// the side in play with an officer whose current group stands on the base.
int32_t CapturingArmy(const BattleDataBlock& block, int32_t base, int32_t side, int32_t player) {
  if (player >= 0) {
    const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    return players != nullptr ? players->players[player].army : kBattleNoArmy;
  }
  for (int32_t a = 0; a < kBattleArmies; ++a) {
    const BattleArmyRecord& army = block.armies[a];
    if (army.side != side || (army.flags & kArmyOutOfAction) != 0 || army.officer < 0) continue;
    if (ArmyOnBase(block, a, base)) return a;
  }
  return kBattleNoArmy;
}

}  // namespace

void ClearArmyBaseAssignments(int32_t side, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return;
  for (BattleArmyRecord& army : block->armies) {
    if (army.side == side && army.targetBase == base) army.targetBase = kBattleNoBase;
  }
}

int32_t GarrisonArmyOf(int32_t base, int32_t side) {
  return (side == 0 ? kFirstSideZeroGarrison : kFirstSideOneGarrison) + std::clamp(base, 0, kBattleBases - 1);
}

bool CaptureBase(int32_t base, int32_t side, bool releaseDefenders, const BaseKindRow* kinds) {
  return CaptureBaseWith(GetBattleEventSystem(), base, side, releaseDefenders, kinds);
}

int32_t StepBaseCapture(BattleEventSystem* system, int32_t base, const int32_t counts[2]) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || counts == nullptr || base < 0 || base >= kBattleBases) return -1;
  const BattleBaseRecord& record = block->bases[base];
  const int32_t old = IsSide(record.owner) ? record.owner : kBattleNoSide;
  int32_t taker = -1;
  if (IsSide(old)) {
    taker = old == 0 ? 1 : 0;
  } else {
    taker = counts[0] > 0 ? 0 : (counts[1] > 0 ? 1 : -1);
  }
  if (taker < 0 || counts[taker] <= 0) return -1;
  if (RecomputeBaseStrength(base) > 0 && IsSide(old)) return -1;
  if (!IsSide(old) && record.strength > 0) return -1;
  const bool mainBase = IsSide(old) && block->sides[old].homeBase == base;

  CaptureBaseWith(system, base, taker, false, nullptr);
  const int32_t player = CapturingPlayer(*block, base, taker);
  PostBaseCapturedNotice(system, taker, base, player, CapturingArmy(*block, base, taker, player));
  ReleasePlayerBaseCommands(system, base);
  // A side whose main base falls has lost: the winner flag names side 1.
  if (mainBase) PostBattleResult(system, old == 0 ? 1 : 0);
  return taker;
}

bool ChangeBaseOwner(BattleEventSystem* system, int32_t base, int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return false;
  const int32_t old = IsSide(block->bases[base].owner) ? block->bases[base].owner : kBattleNoSide;
  if (old == (IsSide(side) ? side : kBattleNoSide)) return false;
  const bool mainBase = IsSide(old) && block->sides[old].homeBase == base;
  CaptureBaseWith(system, base, side, false, nullptr);
  ReleasePlayerBaseCommands(system, base);
  // Told for the side that took it, as a special base's fall is.
  if (mainBase) PostMainBaseNotice(system, old == 0 ? 1 : 0);
  return true;
}
