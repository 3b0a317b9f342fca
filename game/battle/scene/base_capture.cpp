#include "game/battle/scene/base_capture.h"

#include <algorithm>
#include <limits>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/scene/unit_drops.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/base_strength.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr int32_t kSetupArmies = kBattleSideSetupEntries;
// Side 0 is told when it comes to hold this many bases of a counted type,
// and when it falls back below it.
constexpr int32_t kHeldBaseNoticeCount = 5;

// Every group of `army` released with its member units, in list order,
// until the army has one of the `stop` bits (by default: until it is
// gone). Nothing for an army already gone.
void DisbandArmy(BattleDataBlock& block, int32_t army, uint32_t stop = kArmyFlagsGone) {
  if (army < 0 || army >= kBattleArmies) return;
  BattleArmyRecord& record = block.armies[army];
  if ((record.flags & kArmyFlagsGone) != 0) return;
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = std::clamp(record.groupCount, 0, kArmyGroupListCapacity);
  std::copy(record.groupList, record.groupList + count, groups);
  for (int32_t i = 0; i < count; ++i) {
    ReleaseGroupMembers(groups[i]);
    if ((record.flags & stop) != 0) break;
  }
}

// The army's current group stands on one of the base's route nodes.
bool ArmyOnBase(const BattleDataBlock& block, int32_t army, int32_t base) {
  if (army < 0 || army >= kBattleArmies) return false;
  return BaseUnderGroup(block, GetArmyCurrentGroup(block.armies[army])) == base;
}

// The tally and the held-base counters come back from a saved battle as
// they were written, so they are brought into range before they move.
void AddClampedTally(BattleDataBlock& block, int32_t delta) {
  block.keyBaseTally = std::clamp(std::clamp(block.keyBaseTally, 0, kMostKeyBaseTally) + delta, 0, kMostKeyBaseTally);
}
// One held base of a counted type less (never below 0) or more (stopping
// at the counter's top); the new count.
int32_t DropHeldCount(int32_t& count) { return count = count > 0 ? count - 1 : 0; }
int32_t RaiseHeldCount(int32_t& count) {
  return count = count < 0 ? 1 : (count < std::numeric_limits<int32_t>::max() ? count + 1 : count);
}

// The held-base counter of a counted base type (base state 3..5) follows
// the base from side `from` to side `to`; side 0 is told, through
// `post(mode)`, when it falls back below five of the type (mode 0) or
// reaches five (mode 1).
template <typename Post>
void MoveHeldBaseCount(BattleDataBlock& block, int32_t baseState, int32_t from, int32_t to, Post post) {
  const int32_t type = baseState - kFirstCountedBaseType;
  if (type < 0 || type >= kCountedBaseTypes) return;
  if (IsSide(from) && DropHeldCount(block.sides[from].baseKindCounts[type]) == kHeldBaseNoticeCount - 1 &&
      from == 0) {
    post(0);
  }
  if (IsSide(to) && RaiseHeldCount(block.sides[to].baseKindCounts[type]) == kHeldBaseNoticeCount && to == 0) {
    post(1);
  }
}

// The taken base's strength: the class's base strength and its step by
// level, from `kinds` or else the scene's base kind table (the one the
// battle's set-up gave the bases their strengths from); without either,
// restored to its maximum.
void SetCapturedStrength(BattleBaseRecord& record, const BaseKindRow* kinds) {
  if (kinds == nullptr) {
    const BattleSceneServices& services = GetBattleSceneServices();
    if (services.baseKindRows != nullptr) kinds = services.baseKindRows();
  }
  if (kinds != nullptr && record.kind >= 0 && record.kind < kBaseKinds) {
    record.strength = record.strengthMax =
        kinds[record.kind].strengthBase + kBaseKindMultipliers[record.kind] * record.level;
  } else {
    record.strength = record.strengthMax;
  }
}

// The base's pending placement ends with the change of hands, whatever
// its stratagem: left bound, it would fire on the side that placed it as
// soon as that side stood on its old base again.
void GiveUpClaim(BattleDataBlock& block, BattleBaseRecord& record, int32_t base) {
  for (int32_t& counter : record.captureCounters) counter = 0;
  ReleaseBasePlacement(block, base);
}

// The new holder's garrison raised, only when it is not on the field
// already: raising an army in play again would leave its groups behind.
// One still on the field that was told to leave when its side lost the
// base goes first, so the base is not left to a garrison that keeps
// leaving. A base changing hands outside the step gathers it where the
// base's garrison always gathers (RaiseBaseGarrison: its gathering slot's
// node, else its own); the step raises it on the base's node.
void RaiseNewHoldersGarrison(BattleDataBlock& block, int32_t base, int32_t side, bool atGathering) {
  const int32_t army = GarrisonArmyOf(base, side);
  const BattleArmyRecord& garrison = block.armies[army];
  if ((garrison.flags & kArmyOutOfPlay) == 0 && (garrison.flags & kArmyFlagReplaced) != 0) DisbandArmy(block, army);
  if ((garrison.flags & kArmyFlagsGone) == 0) return;
  if (atGathering) {
    RaiseBaseGarrison(base);
  } else {
    DeployBaseGarrison(kBattleNoRouteNode, base, side != 0 ? 1 : 0, nullptr);
  }
}

// The stage banner follows the holder: side 0's (0), else the other (2),
// also for a base left to nobody.
constexpr int32_t kBannerSideZero = 0;
constexpr int32_t kBannerOther = 2;
void ShowHoldersBanner(void (*setBaseBanner)(int32_t base, int32_t banner), int32_t base, int32_t holder) {
  if (setBaseBanner != nullptr) setBaseBanner(base, holder == 0 ? kBannerSideZero : kBannerOther);
}

// Battle types 0, 2, .., 10: the battles whose key bases carry events.
bool IsEvenKeyBattle(int32_t type) { return type >= 0 && type <= 10 && type % 2 == 0; }

// The sides' held-base lists follow every change of hands: the side-base
// point pickers read them.
void RebuildBothSideBaseLists(BattleDataBlock& block) {
  RebuildSideBaseList(&block, 0);
  RebuildSideBaseList(&block, 1);
}

// The key-base event: in the even key battles fought from one side (the
// scene record's side byte 0 or 1) and with the battle's event bit 0 set,
// the first base guarded by the key base (its neighbour slots) that side 0
// holds joined to its lines raises the rear threat. Without a scene record
// (`sideByte` null) nothing is raised.
void QueueKeyBaseEventIfDue(BattleEventSystem* system, const BattleDataBlock& block, int32_t (*sideByte)()) {
  if (sideByte == nullptr || !IsEvenKeyBattle(GetBattleSetupKind()) || !IsSide(sideByte())) return;
  if ((block.eventBits & 1u) == 0 || block.keyBase < 0 || block.keyBase >= kBattleBases) return;
  for (uint8_t guarded : block.bases[block.keyBase].neighbours) {
    if (guarded >= kBattleBases) continue;
    const BattleBaseRecord& base = block.bases[guarded];
    if (base.owner == 0 && base.connected != 0) {
      PostRearThreatEvent(system);
      return;
    }
  }
}

}  // namespace

bool PostBaseCountNotice(BattleEventSystem* system, int32_t side, int32_t type, int32_t mode) {
  if (!IsSide(side) || type < kFirstCountedBaseType || type >= kFirstCountedBaseType + kCountedBaseTypes) return false;
  return PostOfficerReport(system, false, side, type, mode != 0);
}

namespace {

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
  SetCapturedStrength(record, kinds);
  if (BattleSimBlock* sim = GetBattleSimBlock()) sim->bases[base].owner = static_cast<uint8_t>(newOwner);

  if (IsSide(old)) DisbandArmy(*block, GarrisonArmyOf(base, old));

  GiveUpClaim(*block, record, base);

  if (IsSide(newOwner)) RaiseNewHoldersGarrison(*block, base, newOwner, true);
  ShowHoldersBanner(GetBattleSceneServices().setBaseBanner, base, newOwner);

  const int32_t defenders = record.guardArmy;
  if (defenders >= 0 && defenders < kBattleArmies && IsSide(block->armies[defenders].side) &&
      (block->armies[defenders].flags & kArmyOutOfPlay) == 0) {
    if (releaseDefenders) {
      DisbandArmy(*block, defenders);
      record.guardArmy = kBattleNoArmy;
    } else if (IsSide(newOwner)) {
      // Otherwise the defenders go over to the new holder.
      ChangeArmySide(defenders, newOwner);
    }
  }

  // Every base's links again: the change can cut off or join bases far
  // from this one; then both sides' base lists.
  RefreshBaseOwnershipFlags();
  RebuildBothSideBaseLists(*block);

  // The held-base counters of types 3..5 follow the base from its old
  // holder to its new one.
  MoveHeldBaseCount(*block, record.state, old, newOwner,
                    [&](int32_t mode) { PostBaseCountNotice(system, 0, record.state, mode); });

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
  QueueKeyBaseEventIfDue(system, *block, GetBattleSceneServices().sceneSideByte);
  return boundStratagem;
}

}  // namespace

void ReleaseBasePlacement(BattleDataBlock& block, int32_t base) {
  if (base < 0 || base >= kBattleBases) return;
  BattleBaseRecord& record = block.bases[base];
  const int32_t caster = record.boundCaster;
  if (caster >= 0 && caster < kSetupArmies) {
    for (SideSetupEntry::ItemSlotState& slot : block.sideSetup[caster].itemStates) {
      if (slot.boundBase == base) slot.boundBase = kBattleNoBase;
    }
  }
  record.boundStratagem = -1;
  record.boundCaster = kBattleNoArmy;
}

int32_t FindCapturingPlayer(int32_t base, int32_t side) {
  const BattleDataBlock* data = GetBattleDataBlock();
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (data == nullptr || players == nullptr || base < 0 || base >= kBattleBases) return -1;
  const BattleDataBlock& block = *data;
  for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
    const BattlePlayerRecord& player = players->players[p];
    if (player.side == side && BaseUnderGroup(block, player.group) == base) return p;
  }
  return -1;
}

namespace {

// The army credited with the capture: the player's, else the first army of
// the side in play whose officer row names an officer and whose current
// group stands on the base. A detachment or garrison row (an officer id
// past the officers') cannot be named in the notice.
int32_t CapturingArmy(const BattleDataBlock& block, int32_t base, int32_t side, int32_t player) {
  if (player >= 0) {
    const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    return players != nullptr ? players->players[player].army : kBattleNoArmy;
  }
  for (int32_t a = 0; a < kBattleArmies; ++a) {
    const BattleArmyRecord& army = block.armies[a];
    if (army.side != side || (army.flags & kArmyOutOfPlay) != 0 || !ArmyHasOfficer(army)) continue;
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

bool CaptureBase(int32_t base, int32_t side, bool releaseDefenders, const BaseKindRow* kinds) {
  return CaptureBaseWith(GetBattleEventSystem(), base, side, releaseDefenders, kinds);
}

void ResolveHeadquartersFall(BattleEventSystem* system, int32_t capturingKind) {
  PostBattleResult(system, capturingKind == 1);
}

namespace {

constexpr int32_t kMostPlayerCaptures = 10;
constexpr int32_t kMostBattleCaptures = 9999;
constexpr int32_t kCaptureMilestone = 9;
constexpr int32_t kGarrisonLeaveCountdown = 24;
constexpr int32_t kAchievementClaimBroken = 36;
constexpr uint32_t kMarkFrontBaseTaken = 100;
constexpr uint32_t kMarkSpecialBaseTaken = 117;
constexpr int32_t kObjectiveTakenByPlayer = 1;
constexpr int32_t kObjectiveTakenBySide = 2;

// A headquarters is only taken from a linked base the taker holds and
// keeps joined to its lines.
bool HasFrontLink(const BattleDataBlock& block, const BattleBaseRecord& record, int32_t taker) {
  for (uint8_t link : record.neighbours) {
    if (link >= kBattleBases) continue;
    const BattleBaseRecord& other = block.bases[link];
    if (other.owner == taker && other.connected != 0) return true;
  }
  return false;
}

}  // namespace

int32_t ResolveBaseCapture(BattleEventSystem* system, int32_t base, const int32_t pressure[2],
                           const BaseCaptureOps& ops) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || pressure == nullptr || base < 0 || base >= kBattleBases) return -1;
  BattleBaseRecord& record = block->bases[base];
  const int32_t old = IsSide(record.owner) ? record.owner : kBattleNoSide;
  int32_t taker = -1;
  if (IsSide(old)) {
    // A base keeps its holder while it has any strength total left.
    if (RecomputeBaseStrength(base) > 0) return -1;
    taker = 1 - old;
  } else {
    if (record.strength > 0) return -1;
    taker = pressure[0] > 0 ? 0 : (pressure[1] > 0 ? 1 : -1);
  }
  if (taker < 0 || pressure[taker] <= 0) return -1;
  if (IsSide(old) && record.kind == kBaseClassHeadquarters && !HasFrontLink(*block, record, taker)) return -1;

  if (IsSide(old)) {
    ClearArmyBaseAssignments(old, base);
    // The old garrison is told to leave rather than dropped on the spot.
    BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, old)];
    if ((garrison.flags & kArmyOutOfPlay) == 0 && (garrison.flags & kArmyFlagReplaced) == 0) {
      garrison.flags |= kArmyFlagReplaced;
      if (ArmyAiRecord* ai = GetArmyAiRecord(GarrisonArmyOf(base, old))) ai->stepCountdown = kGarrisonLeaveCountdown;
    }
  }
  const uint32_t boundBit = old == 0 ? kBaseFlagSideZeroStratagem : kBaseFlagOtherStratagem;
  const bool claimBroken = IsSide(old) && (record.baseFlags & boundBit) != 0;
  if (claimBroken) CancelSideStratagem(old);

  record.owner = taker;
  SetCapturedStrength(record, ops.kinds);
  if (BattleSimBlock* sim = GetBattleSimBlock()) sim->bases[base].owner = static_cast<uint8_t>(taker);

  // Only a base taken from side 1 looks for the player who took it.
  int32_t player = -1;
  if (old == 1) {
    player = FindCapturingPlayer(base, taker);
    BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    if (player < 0 || players == nullptr) {
      player = -1;
      UpdateObjectiveMarker(base, kObjectiveBase, &block->map, kObjectiveTakenBySide);
    } else {
      // A counter already at its top, or damaged past it, stays within range.
      RaiseCapped(&block->playerBaseCaptures, kMostBattleCaptures);
      if (record.connected != 0) SetGameModeMarkBit(kMarkFrontBaseTaken);
      BattlePlayerRecord& taken = players->players[player];
      RaiseCapped(&taken.captureCount, kMostPlayerCaptures);
      UpdateObjectiveMarker(base, kObjectiveBase, &block->map, kObjectiveTakenByPlayer);
      // The services may be installed without the shell's tracker.
      const auto unlock = GetBattleSceneServices().unlockAchievement;
      if (claimBroken && player == 0 && unlock != nullptr) unlock(kAchievementClaimBroken);
      int64_t total = 0;
      for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
        total += players->players[p].captureCount;
      }
      if (total > kCaptureMilestone && ops.noteCaptureMilestone != nullptr) ops.noteCaptureMilestone();
    }
  }
  PostBaseCapturedNotice(system, taker, base, player, CapturingArmy(*block, base, taker, player));
  ReleasePlayerBaseCommands(system, base);

  GiveUpClaim(*block, record, base);
  RaiseNewHoldersGarrison(*block, base, taker, false);
  ShowHoldersBanner(ops.setBaseBanner, base, taker);

  const int32_t defenders = record.guardArmy;
  if (defenders >= 0 && defenders < kBattleArmies && IsSide(block->armies[defenders].side) &&
      (block->armies[defenders].flags & kArmyOutOfPlay) == 0) {
    // The release stops once the defenders are out of play, beaten ones too.
    DisbandArmy(*block, defenders, kArmyOutOfPlay);
    record.guardArmy = kBattleNoArmy;
  }
  RefreshBaseOwnershipFlags();
  RebuildBothSideBaseLists(*block);

  MoveHeldBaseCount(*block, record.state, old, taker, [&](int32_t mode) {
    if (ops.postBaseCountNotice != nullptr) ops.postBaseCountNotice(0, record.state, mode);
  });

  if (old == 1 && player >= 0) {
    const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    if (players != nullptr && players->players[player].army == block->sides[taker].commanderArmy) {
      if (ops.playerCapturedKeyBase != nullptr) ops.playerCapturedKeyBase(player);
    } else if (ops.recountSideBases != nullptr) {
      ops.recountSideBases(taker);
    }
  }

  const int32_t battleType = GetBattleSetupKind();
  // The sides' kinds are their indices, so the capturing kind is the taker.
  const int32_t capturingKind = taker;
  // A headquarters held by nobody is no side's: its fall settles nothing.
  if (record.kind == kBaseClassHeadquarters && !IsSide(old)) {
    record.kind = kBaseClassPlain;
  } else if (record.kind == kBaseClassHeadquarters) {
    if (battleType != kBattleTypeTallyKept) {
      if (battleType == kBattleTypeTallyRaised) AddClampedTally(*block, 2);
      const int32_t sideByte = ops.sceneSideByte != nullptr ? ops.sceneSideByte() : -1;
      // A side-1 headquarters in the even key battles fought from one side
      // is left to the battle's own events.
      const bool eventsDecide = IsEvenKeyBattle(battleType) && IsSide(sideByte) && old == 1;
      if (!eventsDecide) ResolveHeadquartersFall(system, capturingKind);
    }
    record.kind = kBaseClassPlain;
  } else if (record.kind == kBaseClassSpecial) {
    if (battleType != kBattleTypeTallyKept) {
      if (!TestGameModeFlags(0, kModeOutcomeHeld)) AddClampedTally(*block, 1);
      PostMainBaseNotice(system, capturingKind);
      SetGameFlags(0, kModeOutcomeHeld);
      if (IsEvenKeyBattle(battleType)) SetGameModeMarkBit(kMarkSpecialBaseTaken);
    }
    record.kind = kBaseClassPlain;
  } else if (block->sides[taker].homeBase == base) {
    record.kind = kBaseClassHeadquarters;
  }
  QueueKeyBaseEventIfDue(system, *block, ops.sceneSideByte);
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
