/*
 * Turns the queued attacker and target pairs of one pass into damage, reactions, hit stop and side
 * effects. ResolveDamagePairs sorts the pairs, and ResolveDamagePair builds a short-lived
 * collision object for each: the base class for shots with a fixed side, the derived one for shots
 * led back to an owner. Resolve then drives the object's overridable steps in a fixed order, from
 * CanHit through ComputeHit to the follow-ups. Between pairs, state lives in the actors, their
 * actions and the shot, so an earlier hit can change a later one. Accepted reactions of victims 0
 * to 149 end in the record's reaction table.
 */
#include "game/actor/collision/act_collide_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/collision/attribute_bonuses.h"
#include "game/actor/collision/damage_amount.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// Object codes that pick the sides without asking the owner.
constexpr int32_t kLastFixedSideCode = 3;
// How many owners an object's mask may be passed through (an object owned
// by an object, ...): bounds a chain that loops.
constexpr int32_t kOwnerChainDepth = 4;
// The row an owned shot fights everyone with (with row word B 0x100000).
constexpr int32_t kFightsAllRow = 91;

// Status bits the damage checks read.
constexpr uint32_t kTargetOutOfHitsA = 0x100000;  // first word
constexpr uint32_t kTargetOutOfHitsB = 0x800000;  // first word
constexpr uint32_t kTargetHitPair = 0x30;         // first word: both set refuse
constexpr uint32_t kTargetGuardedState = 0x40000;  // second word
constexpr uint32_t kTargetNoHits = 0x8000;         // second word
// The target action's flags and node flags TargetAcceptsHit reads.
constexpr uint64_t kActionClashed = 0x40000000;         // A.lo
// Flags noted as A.hi sit in the upper half of the 64-bit action flags. The literal is widened
// before the shift, because shifting a 32-bit value by 32 is undefined.
constexpr uint64_t kActionCommandGiven = uint64_t{0x400000} << 32;  // A.hi
constexpr uint32_t kNodeRefusesUnlessSpecial = 0x4000;  // N1.hi
constexpr uint32_t kNodeRefusesUnlessBoth = 0x20000;    // N1.lo
constexpr uint32_t kNodeRowDecides = 0x8;               // N1.hi
constexpr uint32_t kNodeNoHits = 0x8000000;             // N1.hi
constexpr int32_t kAddedStateNoHits = 23;
constexpr int32_t kAddedStateTakesHits = 56;
// The row's command values (bytes 144 and 145) and reaction-code byte C.
constexpr uint32_t kRowCommandValues = 144;
constexpr uint16_t kRowNoReactionCode = 0x8;
constexpr uint32_t kRowBreaksGuard = 0x8000;  // word A
constexpr uint32_t kRowGuardFlag = 0x1000;    // word A: the guard result's guard flag
// Measured from the master in three dimensions. A held target at this distance or farther is given
// up for whatever was hit.
constexpr float kPreferredTargetReach = 1500.0f;
// The blow rows (word A, and word B 0x200) and the angle offset (int16 at
// byte 98, degrees).
constexpr uint32_t kRowBlowOwnerTurn = 0x8;
constexpr uint32_t kRowBlowAhead300 = 0x10;
constexpr uint32_t kRowBlowTowardsAttacker = 0x20;
constexpr uint32_t kRowBlowAhead500 = 0x40;
constexpr uint32_t kRowBlowAlongMovement = 0x200;
constexpr uint32_t kRowAngleOffset = 98;
constexpr float kBlowAheadFar = 500.0f;
constexpr float kBlowAheadNear = 300.0f;

// Buckets run from 0 to 4. The last one takes the pairs not traced to a player, so they are
// resolved after the players' own hits.
constexpr int32_t kLastDamageBucket = 4;
// The rest of what the damage operations read.
constexpr int32_t kControllerSlowDown = 2;
constexpr int32_t kControllerFinish = 4;
constexpr int32_t kControllerStun = 6;
constexpr int32_t kAddedStateEndsWithoutReaction = 8;
constexpr int32_t kAddedStateAutoGuard = 27;
constexpr uint16_t kFlagWordEndedWithoutReaction = 0x80;
constexpr int32_t kSkillAllRoundGuard = 1;
constexpr int32_t kTypeGuardingOnlyOutOf31 = 179;
constexpr uint32_t kRowNeedsDownedTarget = 0x4;      // word A
constexpr uint32_t kRowUnguardable = 0x80;           // word A
constexpr uint32_t kRowNoPlayerSlowDown = 0x1000;    // word A
constexpr uint32_t kRowNeedsStandingTarget = 0x8000;  // word B
constexpr uint32_t kRowSlowDownPercent = 29;
constexpr uint32_t kRowHitStopMode = 62;
constexpr uint32_t kRowSlowDownLength = 64;
constexpr uint32_t kRowHitStopDuration = 66;
constexpr uint32_t kRowHitStopHold = 68;
constexpr uint32_t kRowSlowDownPercent3 = 70;
constexpr uint32_t kRowStunValue = 113;
constexpr uint32_t kRowStunLength = 124;
// In a 16-bit row field this means no entry: the hit stop is skipped, and the stun controller is
// stopped instead of started.
constexpr uint16_t kRowNone16 = 0xFFFF;
// This flag and the next exclude each other. ApplyAttackerHitStop sets one and clears the other in
// the same assignment.
constexpr uint64_t kActionSlowed = uint64_t{0x10} << 32;        // A.hi
constexpr uint64_t kActionSlowedDowned = uint64_t{0x20} << 32;  // A.hi
// What the resolution reads beyond the hit tests.
constexpr int32_t kLastReaction = 27;
// Reaction numbers are also priorities: ApplyHitReaction lets a smaller number replace a larger
// pending one. A fall from a mount (5) therefore displaces a forced reaction (14), which in turn
// displaces the guard and armour reactions (15 to 17).
constexpr int32_t kReactionGuardBroken = 15;
constexpr int32_t kReactionGuarded = 16;
constexpr int32_t kReactionForced = 14;
constexpr int32_t kReactionFromMount = 5;
constexpr int32_t kReactionArmoured = 17;
// The action sounds a hit may play, and the one every hit on a carried
// object (kinds 43, 44) plays.
constexpr int32_t kLastActionSound = 838;
constexpr int32_t kObjectHitSound = 603;
// The share of its maximum life below which a player shrugs a hit off.
constexpr float kLeastFlinchShare = 0.05f;
// Row word B 0x400 (which also keeps the hit's effects back) marks the
// victim whose reaction a master's hit handed over.
constexpr uint32_t kRowMarksVictimOnHit = 0x400;
constexpr uint64_t kActionMarkedOnHit = uint64_t{0x20000} << 32;  // A.hi
// Row word B 0x2000000 aims the master's jump (its weapon target, valid
// while A.hi 0x200 is set) above a chased officer within reach.
constexpr uint32_t kRowAimsMasterJump = 0x2000000;
constexpr uint64_t kActionAimsJump = uint64_t{0x200} << 32;  // A.hi
constexpr int32_t kLastUnchasedOfficer = 127;
constexpr float kJumpTargetRaise = 100.0f;
constexpr float kJumpTargetReach = 2000.0f;  // flat distance
// Row word B's sign bit marks the victim whose reaction the hit decided.
constexpr uint32_t kRowMarksReactingVictim = 0x80000000u;
constexpr uint64_t kActionMarkedReacting = uint64_t{0x1000000} << 32;  // A.hi
// Used in two places: ChooseReactionCode returns it as a code, and the player's skills store it as
// the reaction index.
constexpr int32_t kReactionCodeShort = 7;
constexpr uint32_t kRowReactionByte = 128;
constexpr uint8_t kRowReactsThrough31 = 0x2;
constexpr uint32_t kRowPercentValue = 16;
constexpr uint32_t kRowByteE = 63;
constexpr uint8_t kRowByteEFixedDamage = 0x10;
// The attack's level (byte 16; the value effect reads it as a percentage).
constexpr uint32_t kRowLevel = 16;
constexpr uint32_t kRowCannotKill = 0x200000;               // word A
constexpr uint32_t kStatusSparedByComputer = 0x400000;      // first word
constexpr uint32_t kRowNoHalving = 0x100;         // word A
constexpr uint32_t kRowStuns = 0x200000;          // word B
constexpr uint32_t kRowReflectable = 0x80000000u;  // word D
constexpr uint64_t kActionAllyHit = uint64_t{0x8000000} << 32;  // A.hi
constexpr int32_t kAddedStateSlowing = 5;
constexpr float kSlowingLength = 360.0f;
constexpr float kSlowingValue = 1.25f;
constexpr int32_t kAddedStateStrongBlow = 44;
constexpr int32_t kControllerSkillStun = 3;
constexpr int32_t kAbilityCritical = 6;
constexpr int32_t kAbilityReflect = 17;
constexpr int32_t kSkillMarkOfficer = 30;
constexpr int32_t kSkillShortReaction = 31;
constexpr int32_t kSkillStun = 32;
constexpr int32_t kSkillBlowScale = 41;
constexpr int32_t kSkillUnbreakableGuard = 38;
constexpr uint32_t kSecondFlagStrong = 0x20000;  // Status word 2: attack x1.5, damage taken x0.75
constexpr int32_t kFixedDamageType = 128;
constexpr float kFixedDamage = 1000.0f;
constexpr int32_t kDamageRateRows = 128;
// The column read is this plus the difficulty, so difficulties 0 to 20 use columns 38 to 58.
constexpr int32_t kDamageRateFirstColumn = 38;
constexpr int32_t kLastDifficulty = 20;
constexpr float kMasterTurnTicks = 8.0f;
constexpr int32_t kReactionPause = 120;
constexpr uint32_t kReactionFlagEager = 0x10000;
constexpr float kMarkerHeight = 120.0f;
constexpr int32_t kMarkerDisplayKind = 2;
// Clash targets beyond this index are logged without their handle.
constexpr int32_t kLastNearActor = 299;
// Game modes in which queued pairs are dropped unresolved (flag word A).
constexpr uint32_t kModesWithoutDamage = 0x4 | 0x8 | 0x400000;
// What a clash asks: the game mode without clashes (flag word A), the
// states that never clash, the gap and height the two may be apart and how
// far each may face away from the other.
constexpr uint32_t kModeWithoutClashes = 0x2;
constexpr int32_t kStateNoClashA = 16;
constexpr int32_t kStateNoClashB = 29;
constexpr float kClashGap = 50.0f;
constexpr float kClashHeight = 20.0f;
constexpr float kClashFacing = 0.5235988f;  // pi/6

// One roll of the shared generator: (x >> 16) mod 100.
int32_t DamageRoll() { return static_cast<int32_t>(RandomInt(100)); }

// The side of battle officer 0..149 (the unit actor of that index); -1
// without one.
int32_t OfficerSide(int32_t officer) {
  // The bound keeps out actors past the officer block even if the table holds one at that index.
  // It is also the bound that guards the reaction table.
  if (officer < 0 || officer >= kDamageVictimCount) return -1;
  CActDataBase* actor = ActorAt(officer);
  return actor != nullptr ? actor->GetStatus()->GetSide() : -1;
}

// The master a clone belongs to; null for another kind or a master gone.
CActDataBase* CloneMaster(CActDataBase* actor) {
  // Null means either "not a clone" or "master gone", so callers test the kind first when the
  // difference matters to them.
  if (!IsCloneKind(actor->GetStatus()->kind)) return nullptr;
  const auto* clone = dynamic_cast<const CActModuleStatusCloneUnit*>(actor->GetStatus());
  return clone != nullptr ? clone->Master() : nullptr;
}

// Null for an actor whose status is not an object's. SideCodeOf and ObjectOwner rest on this and
// answer -1 and null for characters.
CActModuleStatusObject* ObjectStatus(CActDataBase* actor) {
  return dynamic_cast<CActModuleStatusObject*>(actor->GetStatus());
}

// The fallback -1 lies outside the fixed codes 0 to 3, so an actor without an object status is
// handled by its owner and not by a side mode.
int32_t SideCodeOf(CActDataBase* actor) {
  const CActModuleStatusObject* status = ObjectStatus(actor);
  return status != nullptr ? status->sideCode : -1;
}

// Null covers both no owner and an owner that can no longer be resolved. DamagePairBucket looks at
// the raw link to tell the two apart.
CActDataBase* ObjectOwner(CActDataBase* actor) {
  const CActModuleStatusObject* status = ObjectStatus(actor);
  return status != nullptr ? status->ownerLink.Get() : nullptr;
}

// A side record's mask; the side table has sides 0 and 1 only.
uint32_t SideRecordMask(int32_t side) {
  if (side != 0 && side != 1) return 0;
  return GetActorServices().sideHostileMask(side);
}

// A character answers from its side record, an object with code 0 to 3 from that code, and another
// object from its owner, found by recursion. Starting at depth 4, at most four owners are
// followed. If the fourth is still an object without a fixed code, the mask is 0, which marks no
// side as hostile.
uint32_t MaskOf(CActDataBase* actor, int32_t depth) {
  const int32_t kind = actor->GetStatus()->kind;
  if (IsCharacterActorKind(kind)) return SideRecordMask(actor->GetStatus()->GetSide());
  if (!IsObjectKind(kind)) return 0;
  const int32_t code = SideCodeOf(actor);
  // Codes 0..3 are the side modes the timed effects use too.
  if (code >= 0 && code <= kLastFixedSideCode) return SideModeMask(code);
  CActDataBase* owner = ObjectOwner(actor);
  // A clone's shots fight for the clone's master, as its hits do.
  if (owner != nullptr && IsCloneKind(owner->GetStatus()->kind)) owner = CloneMaster(owner);
  // An object that owns itself is cut off at once, without using up the depth.
  if (owner == nullptr || owner == actor || depth <= 0) return 0;
  return MaskOf(owner, depth - 1);
}

bool HoldsFightsAllState(CActDataBase* actor) {
  const auto* node = dynamic_cast<const CActModuleActionMotNode*>(actor->GetAction());
  return node != nullptr && node->addedStateCount[kAddedStateFightsAll] > 0;
}

const MotNodeAttributes* CurrentAttributes(const CActModuleActionMotNode* action) {
  return action->currentNode != nullptr ? action->currentNode->attributes : nullptr;
}

float ActorYaw(CActDataBase* actor) { return actor->GetPosition()->Rotation.y; }

}  // namespace

CActModuleStatusUnitCommon* DamageUnitStatus(CActDataBase* actor) {
  return actor != nullptr ? dynamic_cast<CActModuleStatusUnitCommon*>(actor->GetStatus()) : nullptr;
}

bool IsOfficerActor(CActDataBase* actor) {
  return actor != nullptr && (actor->GetStatus()->FirstFlags() & kStatusOfficer) != 0;
}

// Bit n of the mask stands for side n, and a set bit means that side is hostile. A null actor
// gives an empty mask.
uint32_t HostileSideMask(CActDataBase* actor) {
  if (actor == nullptr) return 0;
  return MaskOf(actor, kOwnerChainDepth);
}

// Looks one owner up and no farther, unlike the mask lookup. An object owned by another object, or
// by itself, counts for neither side.
int32_t DamageTargetSide(CActDataBase* actor) {
  if (actor == nullptr) return kNeitherSide;
  const int32_t kind = actor->GetStatus()->kind;
  if (IsCharacterActorKind(kind)) return actor->GetStatus()->GetSide();
  if (!IsObjectKind(kind)) return kNeitherSide;
  CActDataBase* owner = ObjectOwner(actor);
  if (owner == nullptr || owner == actor || !IsCharacterActorKind(owner->GetStatus()->kind)) return kNeitherSide;
  return owner->GetStatus()->GetSide();
}

// The states and the row that fight everyone are asked first and win over the side mask, whether
// or not it is inverted. Otherwise the target's side picks one bit of the attacker's mask. With
// mask binary 10, side 1 is hostile and side 0 is not; inverting swaps the two, which is how a
// reflected shot turns on the side it came from.
bool IsTargetHostile(CActDataBase* attacker, CActDataBase* target, bool invert) {
  if (attacker == nullptr || target == nullptr) return false;
  const int32_t kind = attacker->GetStatus()->kind;
  if (IsCharacterActorKind(kind) && attacker != target && HoldsFightsAllState(attacker)) return true;
  if (IsObjectKind(kind)) {
    const int32_t code = SideCodeOf(attacker);
    CActDataBase* owner = ObjectOwner(attacker);
    // Shots with a fixed side skip the fights-everyone rules. The owner is exempt from them as
    // well, though the side mask below can still make it a target.
    if ((code < 0 || code > kLastFixedSideCode) && owner != target) {
      if (owner != nullptr && HoldsFightsAllState(owner)) return true;
      const auto* shot = dynamic_cast<const CActModuleActionAAD*>(attacker->GetAction());
      const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
      if (row != nullptr && shot->rowIndex == kFightsAllRow && (AttackRowWord1(row) & kDamageRowHitKind1) != 0) {
        return true;
      }
    }
  }
  uint32_t mask = HostileSideMask(attacker);
  if (invert) mask = ~mask;
  const int32_t side = DamageTargetSide(target);
  // Sides outside 0 to 31 have no bit, and shifting by such a count would be undefined.
  if (side < 0 || side > 31) return false;
  return ((mask >> side) & 1u) != 0;
}

// A shot may hit while it has hits left and has not used up its range. Both limits are exclusive:
// a hit limit of 3 admits counts 0, 1 and 2, and a shot that has travelled exactly its range is
// finished.
bool HitWindowOpen(const CActModuleActionAAD* shot) {
  if (shot == nullptr) return false;
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr) return false;
  // A negative limit read unsigned is out of reach.
  const auto limit = static_cast<uint32_t>(static_cast<int32_t>(AttackRowHitLimit(row)));
  return shot->hitCount < limit && shot->travelled < static_cast<float>(AttackRowRange(row));
}

// The order of these tests is part of the rule. The early refusals hold whatever the row says,
// then one node flag can hand the decision to the row, and the checks after it apply only when
// that flag is clear. Moving a test across that point changes which attacks get through.
bool TargetAcceptsHit(CActModuleActionBase* targetAction, const CActModuleActionAAD* shot) {
  auto* action = dynamic_cast<CActModuleActionMotNode*>(targetAction);
  if (action == nullptr || action->status == nullptr || shot == nullptr) return false;
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr) return false;
  CActModuleStatusBase* status = action->status;
  const uint32_t first = status->FirstFlags();
  const uint32_t second = status->SecondFlags();
  const int32_t kind = status->kind;
  if ((first & (kTargetOutOfHitsA | kTargetOutOfHitsB)) != 0) return false;
  // The guarded state does not protect kinds 43 and 44, nor a target that is in action state 31.
  if ((second & kTargetGuardedState) != 0 && (kind < 43 || kind > 44) && !action->TestActionState(31)) return false;

  const MotNodeAttributes* node = CurrentAttributes(action);
  const uint32_t nodeLo = node != nullptr ? node->nodeFlagsLo : 0;
  const uint32_t nodeHi = node != nullptr ? node->nodeFlagsHi : 0;
  const bool flag4000 = (nodeHi & kNodeRefusesUnlessSpecial) != 0;
  const int32_t r = shot->rowIndex;
  // Four rows, and only with the hit-kind bit set, can pass the node flag that refuses other
  // attacks.
  const bool special =
      (AttackRowWord1(row) & kDamageRowHitKind1) != 0 && (r == 105 || r == 107 || r == 108 || r == 109);
  // After the refusal below, this equals flag4000 alone, since a flagged node with an ordinary row
  // has already returned.
  const bool both = flag4000 && special;
  if (flag4000 && !special) return false;
  if ((nodeLo & kNodeRefusesUnlessBoth) != 0 && !both) return false;
  // A final answer in both directions: an accepting row also gets past the clash flag, the no-hit
  // states and the kind list below.
  if ((nodeHi & kNodeRowDecides) != 0) return (AttackRowWord0(row) & kDamageRowAcceptedByNodeBit) != 0;
  if (action->TestActionState(30) && !both) return false;
  // OnClash sets this bit on both fighters, so while it stays set other hits are turned away here.
  if ((action->actionFlags & kActionClashed) != 0) return false;
  if ((nodeHi & kNodeNoHits) != 0) return false;
  if (action->addedStateCount[kAddedStateNoHits] > 0) return false;
  if (kind == 2 || kind == 7 || kind == 11 || kind == 15) return false;
  if ((second & kTargetNoHits) != 0) return false;
  // This state has to be absent for the target to accept the hit; a count above zero refuses it.
  return action->addedStateCount[kAddedStateTakesHits] == 0;
}

// The answer comes from one bit of row word B and is 0 or 1. A shot without a row counts as 0.
int32_t GetHitKind(const CActModuleActionAAD* shot) {
  const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
  if (row == nullptr) return 0;
  return (AttackRowWord1(row) & kDamageRowHitKind1) != 0 ? 1 : 0;
}

// Gate for UpdateMasterTarget. The row bit that keeps the master's target has the last word, even
// over a hit kind that would select the victim.
bool HitSelectsTarget(const CActModuleActionAAD* shot) {
  const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
  if (row == nullptr) return false;
  if ((AttackRowWord0(row) & kDamageRowKeepsMasterTarget) != 0) return false;
  const int32_t kind = GetHitKind(shot);
  return kind == 1 || (kind == 2 && AttackRowHitShapeKind(row) == 3);
}

// One bit per victim index, 32 to a word: index 37 is bit 5 of word 1. An index outside the slots
// reads as not yet hit, so this test cannot hold back a repeated hit on such a victim.
bool IsInHitSet(const CActModuleActionAAD* shot, int32_t index) {
  if (shot == nullptr || index < 0 || index >= kShotHitSlots) return false;
  return (shot->hitSet[index / 32] & (1u << (index % 32))) != 0;
}

// Yaw runs from +Z towards +X and ignores height: a point straight along +X gives pi/2, one along
// +Z gives 0. Two points at the same place give 0.
float DamageYawBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  return WrapAngleOnce(std::atan2(to.x - from.x, to.z - from.z));
}

// The rules apply in order: a held target out of reach loses, then an officer beats a non-officer,
// then the one nearer to the master's facing wins. Without a held target or a master the answer is
// false.
bool PreferNewTarget(CActDataBase* current, CActDataBase* master, CActDataBase* candidate) {
  if (current == nullptr || master == nullptr) return false;
  const hxgl::S_VECTOR4& at = master->GetPosition()->Position;
  const hxgl::S_VECTOR4& held = current->GetPosition()->Position;
  const float dx = held.x - at.x;
  const float dy = held.y - at.y;
  const float dz = held.z - at.z;
  // Decided before the candidate is looked at, so a distant target is given up even for a null
  // candidate.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) >= kPreferredTargetReach) return true;
  if (candidate == nullptr) return false;
  const bool currentOfficer = (current->GetStatus()->FirstFlags() & kStatusOfficer) != 0;
  const bool candidateOfficer = (candidate->GetStatus()->FirstFlags() & kStatusOfficer) != 0;
  if (currentOfficer != candidateOfficer) return candidateOfficer;
  const float yaw = ActorYaw(master);
  const float offCurrent = std::fabs(WrapAngleOnce(DamageYawBetween(at, held) - yaw));
  const float offCandidate =
      std::fabs(WrapAngleOnce(DamageYawBetween(at, candidate->GetPosition()->Position) - yaw));
  // Strict, so a tie keeps the held target. With the master facing 0, a held target at 0.5 loses
  // to a candidate at -0.3, because only the size of the angle counts.
  return offCurrent > offCandidate;
}

// For the first player's shots the bucket is 0 against officers and 1 against others; for another
// player slot it is 2 and 3; the rest get 4. The call is not a pure query: it can clear a stale
// owner link on the shot.
int32_t DamagePairBucket(CActDataBase* attacker, CActDataBase* target) {
  if (attacker == nullptr || target == nullptr) return kLastDamageBucket;
  CActModuleStatusObject* status = ObjectStatus(attacker);
  if (status == nullptr) return kLastDamageBucket;
  CActDataBase* owner = status->ownerLink.Get();
  if (owner == nullptr) {
    // The owner left the table: these shots forget it for good.
    const auto* shot = dynamic_cast<const CActModuleActionAAD*>(attacker->GetAction());
    const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
    const int32_t r = shot != nullptr ? shot->rowIndex : -1;
    // The raw pointer still being set shows that there once was an owner. Rows 85 to 95 and 97 to
    // 121 drop the link, and row 96 is left out.
    if (status->ownerLink.link.actor != nullptr && row != nullptr &&
        (AttackRowWord1(row) & kDamageRowHitKind1) != 0 && ((r >= 85 && r <= 95) || (r >= 97 && r <= 121))) {
      status->ownerLink.Forget();
    }
    return kLastDamageBucket;
  }
  const int32_t slot = owner->GetStatus()->PlayerSlotFromFlags();
  if (slot < 0) return kLastDamageBucket;
  const int32_t bucket = slot == 0 ? 1 : 3;
  return (target->GetStatus()->FirstFlags() & kStatusOfficer) != 0 ? bucket - 1 : bucket;
}

// Called for hits that leave the victim alive too, not just for kills, whatever the parameter
// names suggest. A negative index on either side records nothing.
void RecordHitStatistics(int32_t killer, int32_t victim) {
  if (killer < 0 || victim < 0) return;
  const ActorServices& services = GetActorServices();
  services.recordHitStatistics(killer, victim);
  // The mirrored entry puts the attacker in the victim's place, so it is written only when the
  // attacker's index fits the officer range.
  if (killer < kDamageVictimCount) services.recordHitStatistics(victim, killer);
}

// A stable sort by bucket: pairs in one bucket keep their queue order. Buckets 4, 1, 0, 1 give the
// order 2, 1, 3, 0. The buckets are worked out before the first hit is resolved, so flags changed
// by a hit do not reorder the rest. Returns how many indices were written.
int32_t OrderDamagePairs(const DamageRecord* record, int16_t* order, int32_t capacity) {
  if (record == nullptr || order == nullptr || capacity <= 0) return 0;
  // A pair count outside the array is cut to fit, which also keeps the local bucket array in
  // bounds.
  const int32_t count = std::clamp(record->pairCount, 0, kDamagePairCapacity);
  uint8_t buckets[kDamagePairCapacity];
  for (int32_t i = 0; i < count; ++i) {
    buckets[i] = static_cast<uint8_t>(DamagePairBucket(ActorAt(record->pairs[i][0]), ActorAt(record->pairs[i][1])));
  }
  int32_t written = 0;
  for (int32_t bucket = 0; bucket <= kLastDamageBucket; ++bucket) {
    for (int32_t i = 0; i < count && written < capacity; ++i) {
      if (buckets[i] == bucket) order[written++] = static_cast<int16_t>(i);
    }
  }
  return written;
}

// ---------------------------------------------------------------- NoMaster

CActCollideDamageNoMasterObj2Unit::CActCollideDamageNoMasterObj2Unit(CActDataBase* attackerActor,
                                                                     CActDataBase* targetActor)
    : attacker(attackerActor), target(targetActor) {
  // The row is read once and kept for the whole resolution. The construction sets up two rules the
  // steps rely on: a non-null attackRecord implies an attackerAction, and a non-null targetAction
  // implies a target. That is why CanHit tests just the record and the target's action before
  // using all four.
  if (attacker != nullptr) attackerAction = dynamic_cast<CActModuleActionAAD*>(attacker->GetAction());
  if (attackerAction != nullptr) attackRecord = attackerAction->CurrentRow();
  if (target != nullptr) targetAction = dynamic_cast<CActModuleActionMotNode*>(target->GetAction());
}

// Needs a non-null target, which its callers have established. The pair test refuses only when
// both bits are set; either one alone lets the hit through. The last condition keeps a shot from
// striking a victim already in its hit set.
bool CActCollideDamageNoMasterObj2Unit::PassesHitChecks() const {
  CActModuleStatusBase* status = target->GetStatus();
  if ((status->FirstFlags() & kTargetHitPair) == kTargetHitPair) return false;
  return HitWindowOpen(attackerAction) && TargetAcceptsHit(targetAction, attackerAction) &&
         !IsInHitSet(attackerAction, status->index);
}

// A reflected shot asks the side question inverted, so it can strike the side it was fired for.
bool CActCollideDamageNoMasterObj2Unit::CanHit() {
  if (attackRecord == nullptr || targetAction == nullptr) return false;
  const bool reflected = (attackerAction->actionFlags & kShotFlagReflected) != 0;
  if (!IsTargetHostile(attacker, target, reflected)) return false;
  return PassesHitChecks();
}

// Breaking takes the row's bit and a hit level of 2 or less. A player with any level of the
// unbreakable-guard skill still holds; other targets have no such defence.
bool CActCollideDamageNoMasterObj2Unit::BreaksGuard() {
  if (attackRecord == nullptr || target == nullptr) return false;
  if ((AttackRowWord0(attackRecord) & kRowBreaksGuard) == 0 || hitLevel > 2) return false;
  const int32_t slot = target->GetStatus()->PlayerSlotFromFlags();
  return slot < 0 || GetActorServices().playerWeaponSkillLevel(slot, kSkillUnbreakableGuard) == 0;
}

// A zero offset returns the direction untouched. Otherwise the row's degrees are added and the sum
// wrapped: 135 degrees plus an offset of 90 comes out as -135.
float CActCollideDamageNoMasterObj2Unit::WithAngleOffset(float direction) const {
  const int16_t offset = attackRecord != nullptr ? ReadAttackRow<int16_t>(attackRecord, kRowAngleOffset) : 0;
  if (offset == 0) return direction;
  // The row may turn the blow by any number of degrees, many turns among
  // them: one step of 2 pi would leave such a direction outside (-pi, pi].
  return WrapAngle(direction + static_cast<float>(offset) * hxgl::kDegToRad);
}

// The first matching row bit wins: towards the attacker, then along the shot's flat movement, then
// the default straight away from the attacker. The default turns hitAngle by pi, so hitAngle must
// be set first. An attacker seen at yaw 0 pushes the victim towards pi.
float CActCollideDamageNoMasterObj2Unit::SharedBlowDirection() const {
  const uint32_t wordA = attackRecord != nullptr ? AttackRowWord0(attackRecord) : 0;
  const uint32_t wordB = attackRecord != nullptr ? AttackRowWord1(attackRecord) : 0;
  if ((wordA & kRowBlowTowardsAttacker) != 0 && attacker != nullptr && target != nullptr) {
    return DamageYawBetween(target->GetPosition()->Position, attacker->GetPosition()->Position);
  }
  if ((wordB & kRowBlowAlongMovement) != 0 && attacker != nullptr) {
    const hxgl::S_VECTOR4* v = attacker->GetPosition()->GetVelocity();
    return DirectionToPitchYaw(hxgl::S_VECTOR4{v->x, 0.0f, v->z, 0.0f}).y;
  }
  return WrapAngleOnce(hitAngle + hxgl::kPi);
}

float CActCollideDamageNoMasterObj2Unit::GetBlowDirection() { return WithAngleOffset(SharedBlowDirection()); }

// The yaw under which the target sees the attacker, not the way the blow travels. If either actor
// is missing, the stored angle stands.
float CActCollideDamageNoMasterObj2Unit::GetHitAngle() {
  if (attacker == nullptr || target == nullptr) return hitAngle;
  return DamageYawBetween(target->GetPosition()->Position, attacker->GetPosition()->Position);
}

int32_t CActCollideDamageNoMasterObj2Unit::ChooseReactionCode() {
  if (attackRecord != nullptr && (AttackRowWord3(attackRecord) & kRowNoReactionCode) != 0) return -1;
  return result == 0 ? 7 : -1;
}

bool CActCollideDamageNoMasterObj2Unit::IsForcedReaction() {
  return hitType == 1 || GetHitKind(attackerAction) == 7;
}

namespace {

// The result of a hit or guard whose damage is not dealt: 1 for a target
// already down, else 2.
int32_t DownedResult(CActDataBase* target) {
  // The result code is shared by the whole resolution: 0 means this hit felled the target, 1 that
  // it was already down, 2 that it is still up. The value 0 does not come from here; ApplyDamage
  // produces it after a kill.
  return target != nullptr && (target->GetStatus()->FirstFlags() & kStatusDead) != 0 ? 1 : 2;
}

// The context both classes fill: the row, the victim and its action, the
// shot's row index, level byte and hit kind, and the hit's critical and
// forced answers.
DamageContext HitDamageContext(CActCollideDamageNoMasterObj2Unit* hit) {
  // The base value is left for the caller to set, and so are the attacker and its action when
  // there is a master.
  DamageContext context;
  context.attackRecord = hit->attackRecord;
  context.victim = hit->target;
  context.victimAction = hit->targetAction;
  context.rateRow = hit->attackerAction != nullptr ? hit->attackerAction->rowIndex : -1;
  context.level = hit->attackRecord != nullptr ? hit->attackRecord[kRowLevel] : 0;
  context.hitKind = GetHitKind(hit->attackerAction);
  context.critical = hit->hitType == 1;
  context.forced = hit->IsForcedReaction();
  // The attribute triggers ran before the damage: their bits are the hit's
  // attribute mask.
  context.attributeMask = hit->effectFlags;
  return context;
}

// An armoured hit's damage goes to the victim action's armour first; the
// victim takes what the armour could not hold. Armour that holds nothing
// (spent, or never a positive amount) passes the whole damage on.
float ThroughArmour(CActModuleActionMotNode* action, float damage) {
  // Armour 30 against damage 50 leaves armour 0 and passes 20 on; against damage 10 it leaves
  // armour 20 and passes nothing.
  if (action == nullptr) return damage;
  float& armour = action->damageBytes.armourAmount;
  // Written as negated comparisons so that a value that is not a number also takes this exit and
  // leaves the armour as it was.
  if (!(armour > 0.0f) || !(damage > 0.0f)) return damage;
  const float held = std::min(armour, damage);
  armour -= held;
  return damage - held;
}

// The victim's Status takes the damage; true when it reports the kill. A
// victim whose maximum life is not above 0 has no life record behind it
// (no battle unit): it loses nothing and is never killed.
bool TakeDamage(CActDataBase* victim, float damage, bool cannotDie) {
  CActModuleStatusBase* status = victim->GetStatus();
  if (!(status->GetMaxLife() > 0.0f)) return false;
  return status->Damage(damage, cannotDie);
}

}  // namespace

int32_t CActCollideDamageNoMasterObj2Unit::ApplyDamage() {
  // A target already down takes no damage and is reported as 1 without computing any.
  if (target == nullptr || DownedResult(target) == 1) return DownedResult(target);
  DamageContext context = HitDamageContext(this);
  context.baseValue = kNoMasterBaseValue;
  ComputeDamage(&context);
  damage = context.damage;
  if (hitType == 4) damage = ThroughArmour(targetAction, damage);
  // A shot without a master never fells its victim.
  TakeDamage(target, damage, true);
  return 2;
}

int32_t CActCollideDamageObj2Unit::ApplyDamage() {
  if (target == nullptr || DownedResult(target) == 1) return DownedResult(target);
  // A row meant for allies costs a non-hostile target no life, but the target counts as standing,
  // so the later steps still run.
  if (attackRecord != nullptr && (AttackRowWord1(attackRecord) & kDamageRowTargetsAllies) != 0 &&
      !IsTargetHostile(attacker, target, false)) {
    return 2;
  }
  DamageContext context = HitDamageContext(this);
  context.attacker = master;
  context.attackerAction = masterAction;
  context.baseValue = kNoMasterBaseValue;
  ComputeDamage(&context);
  damage = context.damage;
  if (hitType == 4) damage = ThroughArmour(targetAction, damage);

  CActModuleStatusBase* victim = target->GetStatus();
  // The answer is built up by overrides, and the last rule that applies wins. The row may forbid a
  // kill, carried objects lift that ban, and then the spared flag, the victim action's own flag or
  // a missing master can put it back. Reordering these lines changes who can be felled.
  bool cannotDie = attackRecord != nullptr && (AttackRowWord0(attackRecord) & kRowCannotKill) != 0;
  if (master != nullptr) {
    CActModuleStatusBase* own = master->GetStatus();
    // A carried object (kinds 43, 44) driven by a player kills.
    CActDataBase* driver = own->GetRider();
    if ((own->kind == 43 || own->kind == 44) && driver != nullptr && ActorPlayerSlot(driver) >= 0) cannotDie = false;
  }
  if (victim->kind == 43 || victim->kind == 44) cannotDie = false;
  if ((victim->FirstFlags() & kStatusSparedByComputer) != 0 && ActorPlayerSlot(master) < 0) cannotDie = true;
  if (targetAction != nullptr && targetAction->damageBytes.cannotDie != 0) cannotDie = true;
  // A master that left the table (a clone's gone master) leaves a hit at
  // the power of a shot without one, and like such a shot it never fells.
  if (master == nullptr) cannotDie = true;
  if (TakeDamage(target, damage, cannotDie)) {
    // The kill record and the rewards read the victim and the master as
    // the kill found them, so they come before the credit and the dead
    // flag; only a player master's kill carries a record.
    DamageKillRecord record;
    // Stays null for a master that is not a player. Otherwise it points at the local record, which
    // ends with this block, so it must not be held beyond the credit call.
    const DamageKillRecord* kept = nullptr;
    if (master != nullptr && GetActorSideFromFlags(master->GetStatus()) >= 0) {
      FillKillRecord(&record);
      ApplyKillRewards();
      kept = &record;
    }
    CreditKill(kept);
    victim->SetFlags(kStatusDead, 0);
  }

  if (master != nullptr) {
    RecordHitStatistics(master->GetStatus()->index, victim->index);
  }
  // A target that was down beforehand has already returned, so a dead flag found here was set by
  // this hit, and the answer is 0.
  return DownedResult(target) == 1 ? 0 : 2;
}

// A guarded hit takes no life here; it reports just whether the target is down, which FallWhenDown
// then acts on.
int32_t CActCollideDamageObj2Unit::ApplyGuardDamage() { return DownedResult(target); }

// Adds a second way to be forced: a player master striking an officer whose relation value with
// the master's side is 0. The answer goes into the damage context.
bool CActCollideDamageObj2Unit::IsForcedReaction() {
  if (CActCollideDamageNoMasterObj2Unit::IsForcedReaction()) return true;
  if (master == nullptr || target == nullptr) return false;
  if ((target->GetStatus()->FirstFlags() & kStatusOfficer) == 0) return false;
  const int32_t side = GetActorSideFromFlags(master->GetStatus());
  return side >= 0 && GetActorServices().sideRelationValue(side, target->GetStatus()->GetAffinityType()) == 0;
}

// Hands the master a rush target when a rush-using player has an officer before it whose relation
// value is 0 and whose spirit is empty. Resolve calls this after ReduceSpirit, so the spirit is
// judged as that step leaves it.
void CActCollideDamageObj2Unit::NotifyHitOfficer() {
  CActModuleStatusUnitCommon* rusher = DamageUnitStatus(master);
  CActModuleStatusUnitCommon* officer = DamageUnitStatus(target);
  if (rusher == nullptr || officer == nullptr || !rusher->UsesRush() || !officer->UsesSpirit()) return;
  const int32_t side = GetActorSideFromFlags(rusher);
  if (side < 0 || GetActorServices().sideRelationValue(side, officer->GetAffinityType()) != 0) return;
  if (officer->IsSpiritEmpty()) rusher->SetRushTarget(target);
}

// Runs when this hit felled the target. The state is unlinked before it is released, so the
// action's list does not keep an entry that has gone back to the manager.
void CActCollideDamageNoMasterObj2Unit::FinishWithoutReaction() {
  if (targetAction == nullptr) return;
  if (CFRateController* controller = targetAction->RateController(kControllerFinish)) controller->Stop();
  CActAddStateBase* state = FindAddState(targetAction, kAddedStateEndsWithoutReaction);
  if (state == nullptr) return;
  targetAction->flagWord |= kFlagWordEndedWithoutReaction;
  UnlinkAddState(targetAction, state);
  ReleaseAddState(state, GetActorManager());
}

// Front means within a quarter turn to either side, edges included, measured by relativeAngle,
// which ComputeHit must have set. Against a target facing 0, a hit from 1.5 counts as frontal and
// one from 2.0 does not, unless a player's all-round guard skill covers it.
bool CActCollideDamageNoMasterObj2Unit::IsFrontalHit() {
  if (std::fabs(relativeAngle) <= hxgl::kHalfPi) return true;
  const int32_t slot = target != nullptr ? target->GetStatus()->PlayerSlotFromFlags() : -1;
  return slot >= 0 && GetActorServices().playerWeaponSkillLevel(slot, kSkillAllRoundGuard) != 0;
}

// A guard needs action state 4 or 49, a row that allows guarding and a frontal hit. One character
// type loses its guard while in state 31.
bool CActCollideDamageNoMasterObj2Unit::IsGuardingHit() {
  if (targetAction == nullptr || target == nullptr) return false;
  if (!targetAction->TestActionState(4) && !targetAction->TestActionState(49)) return false;
  CActModuleStatusBase* status = target->GetStatus();
  if (IsCharacterActorKind(status->kind) && status->GetCharaTypeId() == kTypeGuardingOnlyOutOf31 &&
      targetAction->TestActionState(31)) {
    return false;
  }
  if (attackRecord != nullptr && (AttackRowWord0(attackRecord) & kRowUnguardable) != 0) return false;
  return IsFrontalHit();
}

bool CActCollideDamageNoMasterObj2Unit::IsAutoGuardHit() {
  return targetAction != nullptr && targetAction->addedStateCount[kAddedStateAutoGuard] > 0 && IsFrontalHit();
}

// The two row bits ask for opposite things, a target in state 2 and one not in it, so a row
// carrying both matches nothing. A row with neither matches any target that has an action.
bool AttackMatchesTargetQuery2(const CActModuleActionAAD* shot, CActModuleActionBase* targetAction) {
  const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
  if (row == nullptr || targetAction == nullptr) return false;
  const bool downed = targetAction->TestActionState(2);
  if ((AttackRowWord0(row) & kRowNeedsDownedTarget) != 0 && !downed) return false;
  if ((AttackRowWord1(row) & kRowNeedsStandingTarget) != 0) return !downed;
  return true;
}

// Limited to kinds 0 to 31, and refused while the target is in state 0, 1, 16 or 29.
bool TargetAcceptsCombo(CActModuleActionBase* targetAction) {
  if (targetAction == nullptr || targetAction->status == nullptr) return false;
  const int32_t kind = targetAction->status->kind;
  if (kind < 0 || kind > 31) return false;
  return !targetAction->TestActionState(29) && !targetAction->TestActionState(16) &&
         !targetAction->TestActionState(1) && !targetAction->TestActionState(0);
}

int32_t GetAddedStateCode(const CActModuleActionMotNode* targetAction) {
  if (targetAction == nullptr) return 0;
  struct KindCode {
    int32_t kind;
    int32_t code;
  };
  static constexpr KindCode kCodes[] = {{7, 0}, {8, 1}, {9, 5}, {10, 6}};
  int32_t code = 0;
  for (const KindCode& k : kCodes) {
    // The scan does not stop at the first match, so a later entry wins: a target holding kinds 8
    // and 10 answers 6. Kind 7 yields 0, the same as holding none of them.
    if (targetAction->addedStateCount[k.kind] > 0) code = k.code;
  }
  return code;
}

// ----------------------------------------------------------------- Obj2Unit

CActCollideDamageObj2Unit::CActCollideDamageObj2Unit(CActDataBase* attackerActor, CActDataBase* targetActor)
    : CActCollideDamageNoMasterObj2Unit(attackerActor, targetActor) {
  // Each early return leaves master null, a valid state that later steps handle, for instance by
  // forbidding a kill.
  CActDataBase* owner = attacker != nullptr ? ObjectOwner(attacker) : nullptr;
  if (owner == nullptr) return;
  // Taken from the direct owner before a clone is traced to its master. Angles and blow directions
  // thus come from the body that struck, while damage, skills and credit belong to the master.
  ownerPosition = owner->GetPosition();
  // An owner that itself belongs to someone (kinds 67..86) hands the
  // mastery on to its own owner.
  CActDataBase* resolved = IsCloneKind(owner->GetStatus()->kind) ? CloneMaster(owner) : owner;
  if (resolved == nullptr) return;
  // Looked up again by index, so the pointer used is the one the actor table holds now.
  master = ActorAt(resolved->GetStatus()->index);
  if (master != nullptr) masterAction = master->GetAction();
}

// The row's bits pick one of four paths: a row for allies, an unconditional row, a helpful effect
// for one's own side, or an ordinary attack. Call this once per pair, because the command effect
// is granted here as a side effect.
bool CActCollideDamageObj2Unit::CanHit() {
  if (attackRecord == nullptr || targetAction == nullptr) return false;
  const uint32_t wordB = AttackRowWord1(attackRecord);
  const uint16_t wordC = AttackRowWord3(attackRecord);
  CActModuleStatusBase* status = target->GetStatus();
  if ((wordB & kDamageRowTargetsAllies) != 0) {
    // Rows for allies skip players and accept an officer only if it is hostile; other units are
    // accepted whatever their side.
    if (status->PlayerSlotFromFlags() >= 0) return false;
    if ((status->FirstFlags() & kStatusOfficer) != 0 && !IsTargetHostile(attacker, target, false)) return false;
    if (targetAction->TestActionState(11) || targetAction->TestActionState(50)) return false;
  } else if ((wordC & kDamageRowUnconditional) != 0) {
    // Skips everything below, including the hit limit, the range and the hit set.
    return true;
  } else if ((wordB & (kDamageRowValueEffect | kDamageRowCommandEffect)) != 0 || (wordC & kDamageRowSlows) != 0) {
    if (IsTargetHostile(attacker, target, false)) return false;
    if ((wordB & kDamageRowCommandEffect) != 0) {
      // The command is the whole effect of such a row. Returning false afterwards makes Resolve
      // stop before any damage.
      GrantCommandEffect();
      return false;
    }
  } else {
    const bool reflected = (attackerAction->actionFlags & kShotFlagReflected) != 0;
    // An any-side row gets through against a friendly target as well; TryHitEffects then turns
    // that hit into an effect instead of damage.
    if (!IsTargetHostile(attacker, target, reflected) && (AttackRowWord2(attackRecord) & kDamageRowAnySide) == 0) {
      return false;
    }
    if ((wordB & kDamageRowRefusedByState15) != 0 && targetAction->TestActionState(15)) return false;
  }
  // A master with a reaction already waiting cannot land this hit. The bit is set by
  // ApplyHitReaction, so when two fighters strike each other in one pass, the pair resolved first
  // can cancel the other. The bucket order thereby favours the players.
  if (masterAction != nullptr && (masterAction->actionFlags & kActRequestPending) != 0) return false;
  return PassesHitChecks();
}

// Measured from the owner's body and not from the shot, so whether a guard faces the hit depends
// on where the owner stands.
float CActCollideDamageObj2Unit::GetHitAngle() {
  if (ownerPosition == nullptr || target == nullptr) return CActCollideDamageNoMasterObj2Unit::GetHitAngle();
  return DamageYawBetween(target->GetPosition()->Position, ownerPosition->Position);
}

// Three row bits aim the blow by the owner's facing and go before the shared rules. Among them the
// owner's turn comes first, then the point 500 ahead, then the one 300 ahead. The row's angle
// offset is added last on every path.
float CActCollideDamageObj2Unit::GetBlowDirection() {
  const uint32_t wordA = attackRecord != nullptr ? AttackRowWord0(attackRecord) : 0;
  if (ownerPosition == nullptr || target == nullptr || (wordA & (kRowBlowOwnerTurn | kRowBlowAhead500 |
                                                                  kRowBlowAhead300)) == 0) {
    return WithAngleOffset(SharedBlowDirection());
  }
  // The yaw from the owner to the target, since hitAngle looks from the target to the owner.
  const float back = WrapAngleOnce(hitAngle + hxgl::kPi);
  float ownerYaw = ownerPosition->Rotation.y;
  const hxgl::S_VECTOR4& owner = ownerPosition->Position;
  const hxgl::S_VECTOR4& at = target->GetPosition()->Position;
  auto ahead = [&](float distance) {
    return hxgl::S_VECTOR4{owner.x + distance * std::sin(ownerYaw), owner.y, owner.z + distance * std::cos(ownerYaw),
                           1.0f};
  };
  float direction = back;
  if ((wordA & kRowBlowOwnerTurn) != 0) {
    // The owner's yaw brought within pi of back, so the turn is the short one.
    if (ownerYaw - back > hxgl::kPi) {
      ownerYaw -= hxgl::kTwoPi;
    } else if (ownerYaw - back < -hxgl::kPi) {
      ownerYaw += hxgl::kTwoPi;
    }
    // Overshoots the owner's facing by a fifth: back 0.5 and owner yaw 1.0 give 1.1. With back 3.0
    // and owner yaw -3.0, the step above first lifts the yaw to about 3.28, and the result wraps
    // to about -2.94.
    direction = WrapAngleOnce(back + 1.2f * (ownerYaw - back));
  } else if ((wordA & kRowBlowAhead500) != 0) {
    direction = DamageYawBetween(at, ahead(kBlowAheadFar));
    const float dx = at.x - owner.x;
    const float dz = at.z - owner.z;
    // The left side is the target's distance along the owner's facing. Past 500 the aim point lies
    // behind the target and would pull it back to the owner, so the blow goes sideways instead,
    // towards the facing line. With the owner at the origin facing +Z and the target at x 100, z
    // 600, it goes towards -X.
    if (std::sqrt(dx * dx + dz * dz) * std::cos(ownerYaw - back) > kBlowAheadFar) {
      direction = WrapAngleOnce(WrapAngleOnce(direction - ownerYaw) > 0.0f ? ownerYaw + hxgl::kHalfPi
                                                                           : ownerYaw - hxgl::kHalfPi);
    }
  } else {
    direction = DamageYawBetween(at, ahead(kBlowAheadNear));
  }
  return WithAngleOffset(direction);
}

// Three independent parts driven by the row: a slow-down of the target, a hit stop for master and
// target, and a stun. Guarded, clashed and armoured hits get none of them.
void CActCollideDamageObj2Unit::ApplyAttackerHitStop() {
  if ((hitType != 0 && hitType != 1) || attackRecord == nullptr || targetAction == nullptr) return;
  const uint8_t* row = attackRecord;
  const bool playerTarget = target->GetStatus()->PlayerSlotFromFlags() >= 0;
  // The row bit spares players the slow-down alone; the hit stop and the stun below still reach
  // them.
  if ((AttackRowWord0(row) & kRowNoPlayerSlowDown) == 0 || !playerTarget) {
    const uint16_t length = ReadAttackRow<uint16_t>(row, kRowSlowDownLength);
    const uint8_t percent = row[kRowSlowDownPercent];
    const uint8_t percentDowned = row[kRowSlowDownPercent3];
    CFRateController* slow = targetAction->RateController(kControllerSlowDown);
    // In state 3 the second percentage is used; if it is zero, the ordinary one below gets its
    // chance. A percentage of 30 starts the controller at rate 0.3. The flag is set even when the
    // action has no such controller.
    if (targetAction->TestActionState(3) && length != 0 && percentDowned != 0) {
      if (slow != nullptr) slow->Start(length, percentDowned * 0.01f, nullptr);
      targetAction->actionFlags = (targetAction->actionFlags | kActionSlowedDowned) & ~kActionSlowed;
    } else if (length != 0 && percent != 0) {
      if (slow != nullptr) slow->Start(length, percent * 0.01f, nullptr);
      targetAction->actionFlags = (targetAction->actionFlags | kActionSlowed) & ~kActionSlowedDowned;
    }
  }
  // Read as signed, so a byte of 0xFF becomes -1 and switches the hit stop off.
  const auto mode = static_cast<int8_t>(row[kRowHitStopMode]);
  const uint16_t duration = ReadAttackRow<uint16_t>(row, kRowHitStopDuration);
  const uint16_t hold = ReadAttackRow<uint16_t>(row, kRowHitStopHold);
  if (mode >= 0 && mode <= 2 && duration != kRowNone16 && hold != kRowNone16 && masterAction != nullptr) {
    const float nodeTime = masterAction->GetActionTime();
    // Applies only while the master's action is no older than the row's duration, and the timer
    // gets the rest: duration 20 at time 12 leaves 8. Mode 0 holds the target, mode 1 the master,
    // mode 2 both.
    if (nodeTime <= static_cast<float>(duration)) {
      auto* masterNode = dynamic_cast<CActModuleActionMotNode*>(masterAction);
      if ((mode == 1 || mode == 2) && masterNode != nullptr) {
        masterNode->nodeTimers[2] = std::max(static_cast<float>(duration) - nodeTime, 0.0f);
        masterNode->nodeTimers[1] = hold;
      }
      if (mode == 0 || mode == 2) targetAction->nodeTimers[0] = hold;
    }
  }
  const uint16_t stunLength = ReadAttackRow<uint16_t>(row, kRowStunLength);
  const auto stun = static_cast<int8_t>(row[kRowStunValue]);
  // A hit without a stun entry stops a stun that is already running. The stun byte is signed and
  // counted in thirty-sixths, so 18 gives 0.5.
  if (CFRateController* controller = targetAction->RateController(kControllerStun)) {
    if (stunLength != kRowNone16 && stun != 0) {
      controller->Start(stunLength, static_cast<float>(stun) / 36.0f, nullptr);
    } else {
      controller->Stop();
    }
  }
}

// CanHit calls this before PassesHitChecks, so the hit window has to be tested here. It relies on
// the caller for a non-null row.
void CActCollideDamageObj2Unit::GrantCommandEffect() {
  if (master == nullptr || targetAction == nullptr || !HitWindowOpen(attackerAction)) return;
  targetAction->intakeWord[2] = attackRecord[kRowCommandValues];
  targetAction->intakeWord[3] = attackRecord[kRowCommandValues + 1];
  targetAction->moveB = ActorYaw(master);
  targetAction->markB = static_cast<int32_t>(MakeActorHandle(master));
  targetAction->actionFlags |= kActionCommandGiven;
  // Needed here because CanHit returns false after a grant, so ApplyHitReaction, which marks the
  // victim on the other paths, is not reached.
  MarkCollideDamageHit(attackerAction, target->GetStatus()->index);
}

// ------------------------------------------------------------- resolution

void CActCollideDamageNoMasterObj2Unit::Resolve() {
  // First, because the steps below use the row and the target's action without testing them again.
  if (!CanHit()) return;
  // A hit spent on an effect deals no damage. ApplyHitReaction still has to run, since it marks
  // the victim as hit by this shot.
  if (TryHitEffects()) {
    ApplyHitReaction();
    return;
  }
  ComputeHit();
  // A clash settles nothing more: no signal, reaction or follow-up.
  if (hitType == 3) return;
  SignalHitToInput();
  ApplyHitReaction();
  OnHitByMaster();
  GainGaugesOnHit();
  ApplyAttributeStates();
  SpawnHitEffects();
  UpdateMasterTarget();
  ApplyAttackerHitStop();
  ExtendChain(false);
  // A target still standing, guarded hits included, gets the spirit and contact steps; one felled
  // just now gets its states cleaned up; one that was already down gets neither.
  if (result == 2) {
    ReduceSpirit();
    NotifyHitOfficer();
    NotifyPlayerContact();
  } else if (result == 0) {
    FinishWithoutReaction();
  }
}

// The angles come first because the guard, the armour and the default blow direction read them.
// Then the first match decides the hit type: 3 for a clash, 2 for a held guard or 0 for a broken
// one, 4 for armour, and otherwise 1 for a critical hit or 0 for a plain one.
void CActCollideDamageNoMasterObj2Unit::ComputeHit() {
  hitAngle = GetHitAngle();
  relativeAngle = WrapAngleOnce(hitAngle - ActorYaw(target));
  attackerHeight = attacker->GetPosition()->Position.y;
  hitLevel = GetGuardResult(HasKnockback(), attackRecord != nullptr && (AttackRowWord0(attackRecord) & kRowGuardFlag) != 0);
  ClearEffectFlags();
  if (IsClash()) {
    hitType = 3;
    OnClash();
    return;
  }
  if (IsGuardingHit()) {
    // Broken or held, the guard leads to ApplyGuardDamage, not ApplyDamage. Breaking it changes
    // the reaction and the hit type but does not add the attack's full damage.
    if (BreaksGuard()) {
      reactionIndex = kReactionGuardBroken;
      hitType = 0;
    } else {
      reactionIndex = kReactionGuarded;
      hitType = 2;
      CheckAttributeTrigger3();
    }
    // The blow of a guarded hit pushes straight back from the attacker.
    reactionParam2 = 0.0f;
    blowDirection = WrapAngleOnce(hitAngle + hxgl::kPi);
    result = 2;
    RollHitEffect();
    result = ApplyGuardDamage();
    FallWhenDown();
    return;
  }
  // Armour counts only for frontal hits; from behind, the hit goes on as if there were none.
  if (targetAction->damageBytes.armour != 0 && IsFrontalHit()) {
    // The armour stands the hit: it staggers back from the attacker while
    // the armour takes the damage first.
    reactionIndex = kReactionArmoured;
    hitType = 4;
    reactionParam2 = 0.0f;
    blowDirection = WrapAngleOnce(hitAngle + hxgl::kPi);
    CheckAttributeTrigger3();
    result = ApplyDamage();
    FallWhenDown();
    return;
  }
  // The order is binding: the critical roll and the triggers feed the damage, and the result of
  // the damage decides whether a reaction is chosen.
  hitType = IsCriticalHit() ? 1 : 0;
  CheckAttributeTriggers();
  result = ApplyDamage();
  const bool reacts = ChooseHitReaction();
  blowDirection = GetBlowDirection();
  blowScale = GetBlowScale();
  if (reacts && attackRecord != nullptr && (AttackRowWord1(attackRecord) & kRowMarksReactingVictim) != 0) {
    targetAction->actionFlags |= kActionMarkedReacting;
  }
}

bool CActCollideDamageNoMasterObj2Unit::ChooseHitReaction() {
  // A victim the hit leaves alive reacts only when the attack makes it
  // flinch or stuns it outright; the actions answer neither the attack's
  // flinch rule nor the forced stun's chain-index test, so it does not.
  if (result != 0 && result != 1) return false;
  // In this branch just the stun is rolled; the reaction index stays as it was.
  if (targetAction->TestActionState(3)) {
    // In the air the record's air reaction (not read) and the air step.
    ApplyPlayerSkillStun();
    return true;
  }
  // The record's ground reaction is not read: what the player's skills
  // and the fired attributes choose stands alone.
  ApplyPlayerSkillsOnHit(&reactionIndex);
  // A rider the hit felled (or found felled) falls from its mount.
  if (targetAction->TestActionState(15)) reactionIndex = kReactionFromMount;
  return true;
}

// The range test comes first, so a hit without a sound stays silent even on a carried object. A
// thrown or fired object looks its sound up by weapon, while another attacker plays the requested
// one.
int32_t ChooseHitSound(const ActorRscTables* tables, CActDataBase* attacker, CActDataBase* victim, int32_t hitSound) {
  if (hitSound < 0 || hitSound > kLastActionSound) return -1;
  if (victim != nullptr && (victim->GetStatus()->kind == 43 || victim->GetStatus()->kind == 44)) {
    return kObjectHitSound;
  }
  const CActModuleStatusObject* object = attacker != nullptr ? ObjectStatus(attacker) : nullptr;
  if (object == nullptr) return hitSound;
  return FindWeaponHitSound(tables, hitSound, object->weaponId);
}

// Reads the damage the victim finally took, so it makes sense only after ApplyDamage. A missing
// target counts as suppressed.
bool CActCollideDamageNoMasterObj2Unit::IsFlinchSuppressed() {
  if (targetAction == nullptr || target == nullptr) return true;
  CActModuleStatusBase* status = target->GetStatus();
  const int32_t side = GetActorSideFromFlags(status);
  if (side >= 0 && targetAction->TestActionState(15) && (HasAbility0(side) || HasAbility3(side))) return true;
  if (targetAction->damageBytes.noFlinch != 0) return true;
  if (side >= 0 && !targetAction->TestActionState(31)) {
    const float maxLife = status->GetMaxLife();
    // With a maximum life of 1000, a hit of 49 is shrugged off and one of 60 is not. The test for
    // a positive maximum guards the division.
    if (maxLife > 0.0f && damage / maxLife < kLeastFlinchShare) return true;
  }
  return false;
}

void CActCollideDamageNoMasterObj2Unit::PlayHitSound(int32_t hitSound) {
  const int32_t sound = ChooseHitSound(GetActorRscTables(), attacker, target, hitSound);
  if (sound < 0 || target == nullptr) return;
  const hxgl::S_VECTOR4 point = HitPoint();
  GetActorServices().playActionSe(sound, &point, target->GetStatus()->index, 1.0f);
}

// Called once result is final; it overwrites the guard or armour reaction chosen earlier.
void CActCollideDamageNoMasterObj2Unit::FallWhenDown() {
  // A guard or armour that did not save the target: it falls (from its
  // mount in state 15) instead.
  if (result == 0 || result == 1) {
    reactionIndex = targetAction->TestActionState(15) ? kReactionFromMount : kReactionForced;
  }
}

// Sends 4 for a guarded hit, 5 when a reaction was chosen and 3 for a hit without one at levels 1
// to 4. Armoured hits send nothing. It runs before the request is made, so 5 is sent even if a
// pending reaction later wins.
void CActCollideDamageNoMasterObj2Unit::SignalHitToInput() {
  if (target == nullptr) return;
  CActModuleInputBase* input = target->GetInput();
  if (input == nullptr) return;
  if (hitType == 2) {
    input->SignalHit(4);
  } else if (hitType == 0 || hitType == 1) {
    if (reactionIndex >= 0 && reactionIndex <= kLastReaction) {
      input->SignalHit(5);
    } else if (hitLevel >= 1 && hitLevel <= 4) {
      input->SignalHit(3);
    }
  }
}

void CActCollideDamageNoMasterObj2Unit::ApplyHitReaction() {
  if (targetAction == nullptr || attackerAction == nullptr) return;
  if (reactionIndex >= 0 && reactionIndex <= kLastReaction) {
    MotNodeActionRequest& request = targetAction->actionRequest;
    bool apply = false;
    const bool through31 = attackRecord != nullptr && (attackRecord[kRowReactionByte] & kRowReactsThrough31) != 0;
    if (!targetAction->TestActionState(31) || through31) {
      // A request outside 0 to 27 is a free slot. Otherwise the lower number wins and a tie keeps
      // the earlier one: with 14 pending, 5 replaces it and 16 does not.
      apply = request.requestKind < 0 || request.requestKind > kLastReaction || reactionIndex < request.requestKind;
    }
    // StoreReactionEntry reads this, so a reaction that lost to a pending one does not overwrite
    // the victim's blow data either.
    reactionApplied = apply ? 1 : 0;
    if (apply) {
      request.requestKind = reactionIndex;
      request.requestDirection = relativeAngle;
      targetAction->holdAngle = relativeAngle;
      request.requestHeight = attackerHeight;
      CActDataBase* owner = ObjectOwner(attacker);
      const int32_t ownerIndex = owner != nullptr ? owner->GetStatus()->index : -1;
      // Just owners 0 to 149 are named as the requester; for others the two fields keep what they
      // held.
      if (ownerIndex >= 0 && ownerIndex < kDamageVictimCount) {
        request.requestTarget = static_cast<int32_t>(MakeActorHandle(owner));
        // The requester's node: its flags decide the counter-attack bonus.
        const auto* ownerNode = dynamic_cast<const CActModuleActionMotNode*>(owner->GetAction());
        request.requestObject = ownerNode != nullptr ? CurrentAttributes(ownerNode) : nullptr;
      }
      request.requestRow = attackRecord;
      targetAction->actionFlags |= kActRequestPending;
    }
  }
  // Outside the condition above, so a hit that caused no reaction is marked as well.
  MarkCollideDamageHit(attackerAction, target->GetStatus()->index);
}

void CActCollideDamageObj2Unit::ApplyHitReaction() {
  // The base step goes first. What follows does not depend on whether the reaction was accepted,
  // and it runs for effect-only hits too.
  CActCollideDamageNoMasterObj2Unit::ApplyHitReaction();
  if (targetAction == nullptr || attackRecord == nullptr) return;
  AimMasterJumpAtVictim();
  if ((AttackRowWord1(attackRecord) & kRowMarksVictimOnHit) != 0) targetAction->actionFlags |= kActionMarkedOnHit;
}

void CActCollideDamageObj2Unit::AimMasterJumpAtVictim() {
  if (masterAction == nullptr || master == nullptr || target == nullptr || attackRecord == nullptr) return;
  if ((AttackRowWord1(attackRecord) & kRowAimsMasterJump) == 0) return;
  // Officers past 127 are the ones the jump may chase. (The realm class
  // rule that also admits lower officers needs the officer records' class
  // byte, which the actor services do not reach yet.)
  if (target->GetStatus()->GetCharaId() <= kLastUnchasedOfficer) return;
  hxgl::S_VECTOR4 point = target->GetPosition()->Position;
  point.y += kJumpTargetRaise;
  const hxgl::S_VECTOR4& at = master->GetPosition()->Position;
  const float dx = point.x - at.x;
  const float dz = point.z - at.z;
  // The raised height plays no part in the reach. The negated comparison also refuses a distance
  // that is not a number.
  if (!(std::sqrt(dx * dx + dz * dz) < kJumpTargetReach)) return;
  masterAction->weaponTarget = point;
  masterAction->actionFlags |= kActionAimsJump;
}

bool CActCollideDamageObj2Unit::BreaksGuard() {
  if (attackRecord == nullptr || target == nullptr) return false;
  const bool breaking = (AttackRowWord0(attackRecord) & kRowBreaksGuard) != 0 && hitLevel < 3;
  // An officer as master can break a guard without the row's bit if its side's value reaches the
  // setting divided by 1000. The division drops the remainder: a setting of 2999 gives a threshold
  // of 2, which a side value of 2 meets. Other masters need the row's bit.
  if (master != nullptr && (master->GetStatus()->FirstFlags() & kStatusOfficer) != 0) {
    const int32_t side = OfficerSide(master->GetStatus()->index);
    const int32_t value = side >= 0 ? GetActorServices().sideGuardValue(side) : 0;
    const int32_t threshold = GetActorServices().guardBreakSetting() / 1000;
    if (value < threshold && !breaking) return false;
  } else if (!breaking) {
    return false;
  }
  const int32_t slot = ActorPlayerSlot(target);
  return slot < 0 || GetActorServices().playerWeaponSkillLevel(slot, kSkillUnbreakableGuard) == 0;
}

bool CActCollideDamageObj2Unit::IsCriticalHit() {
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || GetHitKind(attackerAction) == 4) return false;
  // Drawn before the ability is looked up, so the shared generator advances equally with or
  // without it. Skipping the roll would shift the later ones. A chance of 15 succeeds on rolls 0
  // to 14.
  const int32_t roll = DamageRoll();
  const int32_t chance = HasAbility(slot, kAbilityCritical) ? GetActorServices().abilityValue(kAbilityCritical) : 0;
  return roll < chance;
}

// A clash needs two living officers of different sides, at least one of them a player, whose
// motions share clash class 1 or 2, standing close together and facing each other. A single failed
// test leaves the hit to the normal rules.
bool CActCollideDamageObj2Unit::IsClash() {
  if (master == nullptr || target == nullptr || masterAction == nullptr || targetAction == nullptr) return false;
  CActModuleStatusBase* own = master->GetStatus();
  CActModuleStatusBase* other = target->GetStatus();
  const uint32_t ownFlags = own->FirstFlags();
  const uint32_t otherFlags = other->FirstFlags();
  if (((ownFlags | otherFlags) & kStatusDead) != 0) return false;
  if ((ownFlags & otherFlags & kStatusOfficer) == 0) return false;
  if (own->PlayerSlotFromFlags() < 0 && other->PlayerSlotFromFlags() < 0) return false;
  if (TestGameModeFlags(kModeWithoutClashes, 0)) return false;
  // The cast gives both entries one pointer type; without it the element type of the braced list
  // could not be deduced.
  for (CActModuleActionBase* action : {masterAction, static_cast<CActModuleActionBase*>(targetAction)}) {
    if (action->TestActionState(kStateNoClashA) || action->TestActionState(kStateNoClashB)) return false;
  }
  if (own->IsInSpecialState() || other->IsInSpecialState()) return false;
  if (!masterAction->CanMotionClash() || !targetAction->CanMotionClash()) return false;
  const int32_t clashClass = masterAction->GetMotionClashClass();
  if ((clashClass != 1 && clashClass != 2) || targetAction->GetMotionClashClass() != clashClass) return false;
  if (own->GetSide() == other->GetSide()) return false;
  const hxgl::S_VECTOR4& at = master->GetPosition()->Position;
  const hxgl::S_VECTOR4& to = target->GetPosition()->Position;
  const float dx = to.x - at.x;
  const float dy = to.y - at.y;
  const float dz = to.z - at.z;
  // The space between the bodies, not their centres: centres 180 apart with radii of 70 each leave
  // 40, which is within the limit.
  const float gap = std::sqrt(dx * dx + dy * dy + dz * dz) - own->GetBodyRadius() - other->GetBodyRadius();
  if (gap > kClashGap || std::fabs(dy) > kClashHeight) return false;
  // The two face each other: the master towards the target, the target
  // back towards the master.
  const float towards = DamageYawBetween(at, to);
  if (std::fabs(WrapAngleOnce(towards - ActorYaw(master))) >= kClashFacing) return false;
  const float back = WrapAngleOnce(towards - hxgl::kPi);
  return std::fabs(WrapAngleOnce(back - ActorYaw(target))) < kClashFacing;
}

float CActCollideDamageObj2Unit::GetBlowScale() {
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0) return 1.0f;
  const auto* node = dynamic_cast<const CActModuleActionMotNode*>(masterAction);
  // The state replaces the player's own skill level and does not add to it. A skill value of 50
  // gives 1 + 500 * 0.0001, or 1.05.
  if (node != nullptr && node->addedStateCount[kAddedStateStrongBlow] > 0) {
    // The strong-blow state counts as the skill at level 10.
    return 1.0f + static_cast<float>(GetWeaponSkillValue(kSkillBlowScale) * 10) * 0.01f * 0.01f;
  }
  return PlayerWeaponSkillValue(slot, kSkillBlowScale);
}

// Marks both fighters with the flag TargetAcceptsHit refuses, then logs the clash under the
// master's side. The marks are set even when no manager is there to take the log entry.
void CActCollideDamageObj2Unit::OnClash() {
  auto* masterNode = dynamic_cast<CActModuleActionMotNode*>(masterAction);
  if (masterNode != nullptr) {
    ++masterNode->actionRequest.contactCount;
    masterNode->actionFlags |= kActionClashed;
  }
  if (targetAction != nullptr) {
    ++targetAction->actionRequest.contactCount;
    targetAction->actionFlags |= kActionClashed;
  }
  ActorManager* manager = GetActorManager();
  if (master == nullptr || target == nullptr || manager == nullptr) return;
  const int32_t targetIndex = target->GetStatus()->index;
  // A target past index 299 is logged with an all-ones handle, but its index still stands in the
  // low half of the seventh word: index 300 gives 0xFFFF012C.
  const uint32_t entry[kClashEntryWords] = {
      0,
      0,
      0,
      MakeActorHandle(master),
      targetIndex > kLastNearActor ? 0xFFFFFFFFu : MakeActorHandle(target),
      0,
      0xFFFF0000u | (static_cast<uint32_t>(targetIndex) & 0xFFFFu),
      0xFFFFu,
      0xFFFF0CFFu,  // the bytes 0xff, 12, 0xff, 0xff
      0,
  };
  AppendClashEntry(&manager->contacts.damageTables, master->GetStatus()->GetSide(), entry);
}

// True means the hit was spent on one or more effects and deals no damage. The effects do not
// exclude each other, so a row can trigger several in one call.
bool CActCollideDamageObj2Unit::TryHitEffects() {
  if (attackRecord == nullptr || targetAction == nullptr) return false;
  const uint32_t wordB = AttackRowWord1(attackRecord);
  const uint32_t wordD = AttackRowWord2(attackRecord);
  const uint16_t wordC = AttackRowWord3(attackRecord);
  CActModuleStatusBase* status = target->GetStatus();
  bool applied = false;
  if ((wordB & kDamageRowValueEffect) != 0) {
    // The byte is a percentage of what the target already holds: 20 with 500 stored adds 100, and
    // an empty store gains nothing.
    const float amount = static_cast<float>(attackRecord[kRowPercentValue]) * status->GetStoredValue() / 100.0f;
    status->AddStoredValue(amount);
    applied = true;
  }
  if ((wordD & kDamageRowAnySide) != 0 && !IsTargetHostile(attacker, target, false)) {
    // Only the shot's own owner gets this flag; other friendly targets just use up the hit.
    if (ObjectOwner(attacker) == target) targetAction->actionFlags |= kActionAllyHit;
    applied = true;
  }
  if ((wordC & kDamageRowSlows) != 0 && status->kind != 43 && status->kind != 44 && status->kind != 45) {
    if (CActAddStateBase* state = CreateAddedState(kAddedStateSlowing, GetActorManager())) {
      state->InitTimed(kAddedStateSlowing, kSlowingLength, kSlowingValue);
      CountAddStateKind(targetAction, state);
    }
    // Counts as applied even when no state could be created, so the hit does not fall back to
    // damage.
    applied = true;
  }
  const int32_t slot = status->PlayerSlotFromFlags();
  if ((wordD & kRowReflectable) != 0 && slot >= 0 && HasAbility(slot, kAbilityReflect)) {
    if (DamageRoll() < GetActorServices().abilityValue(kAbilityReflect)) {
      // From now on CanHit inverts the side test for this shot. The flag and the reversed velocity
      // belong together: a velocity of (3, 1, -2) becomes (-3, 1, 2), with its height part kept.
      attackerAction->actionFlags |= kShotFlagReflected;
      CActModulePositionBase* position = attacker->GetPosition();
      const hxgl::S_VECTOR4 v = *position->GetVelocity();
      // Turned by pi about Y.
      const hxgl::S_VECTOR4 back{-v.x, v.y, -v.z, v.w};
      position->SetVelocity(&back);
      applied = true;
    }
  }
  return applied;
}

void CActCollideDamageObj2Unit::UpdateMasterTarget() {
  CActModuleStatusUnitCommon* status = DamageUnitStatus(master);
  if (status == nullptr || !status->UsesHitTarget() || !HitSelectsTarget(attackerAction)) return;
  if (status->IsHitTargetSet()) {
    CActDataBase* current = status->GetHitTarget();
    // The held target is written back when it stays. The turn timer below restarts in both cases.
    status->SetHitTarget(PreferNewTarget(current, master, target) ? target : current);
  } else {
    status->SetHitTarget(target);
  }
  if (auto* node = dynamic_cast<CActModuleActionMotNode*>(masterAction)) node->nodeTimers[3] = kMasterTurnTicks;
}

void CActCollideDamageObj2Unit::NotifyPlayerContact() {
  if (master == nullptr || target == nullptr) return;
  // Each side is told about the other only if that other is a player, so two players inform each
  // other.
  if (ActorPlayerSlot(master) >= 0) target->GetStatus()->OnPlayerContact(master);
  if (ActorPlayerSlot(target) >= 0) master->GetStatus()->OnPlayerContact(target);
}

int32_t CActCollideDamageObj2Unit::ChooseReactionCode() {
  // Rolled before any exit, so each call uses up one number of the shared generator whatever the
  // outcome.
  const int32_t r = DamageRoll();
  // A kill answers first, even for a row that asks for no code; the base class tests those two the
  // other way round.
  if (result == 0) return kReactionCodeShort;
  if (reactionIndex == -1 || (reactionIndex >= 20 && reactionIndex <= 23)) return -1;
  if (attackRecord != nullptr && (AttackRowWord3(attackRecord) & kRowNoReactionCode) != 0) return -1;
  if (hitType == 2 || hitType == 4 || master == nullptr) return -1;
  CActModuleStatusBase* status = master->GetStatus();
  const uint32_t flags = status->reactionFlags;
  // The limits are inclusive and rolls start at 0, so 4 comes up in 51 of 100 rolls, 5 in 10, and
  // nothing in 39.
  if ((flags & 0x1) != 0) return r <= 50 ? 4 : (r <= 60 ? 5 : -1);
  if ((flags & 0x2) != 0) return r <= 60 ? 5 : (r <= 70 ? 4 : -1);
  if ((flags & 0xC) != 0) return r <= 60 ? 6 : (r <= 80 ? 5 : -1);
  // Without flags the master reacts at most once per pause: its unit
  // status's cooldown, which its voice step counts down. A master without
  // a unit status keeps no pause and does not react.
  CActModuleStatusUnitCommon* unit = DamageUnitStatus(master);
  if (unit == nullptr || unit->cooldown != 0) return -1;
  // Spent before the code is chosen, so the eager flag does not get around the pause.
  unit->cooldown = kReactionPause;
  const int32_t fiveOrFour = r <= 50 ? 5 : 4;
  if ((flags & kReactionFlagEager) != 0) return fiveOrFour;
  const auto* node = dynamic_cast<const CActModuleActionMotNode*>(masterAction);
  const MotNodeAttributes* attributes = node != nullptr ? CurrentAttributes(node) : nullptr;
  const int32_t nodeClass = attributes != nullptr ? attributes->nodeClass : -1;
  return nodeClass == 2 || nodeClass == 4 ? 6 : fiveOrFour;
}

void CActCollideDamageObj2Unit::RequestHitMarker(hxgl::S_VECTOR4* point) {
  ActorManager* manager = GetActorManager();
  if (point == nullptr || target == nullptr || manager == nullptr || ActorPlayerSlot(master) < 0) return;
  CActModulePositionBase* position = target->GetPosition();
  // Changes the caller's point: its height is replaced by one measured from the ground under the
  // target.
  point->y = position->GetGroundHeight() + kMarkerHeight;
  // A guarded hit gives code 14 and style 2, a kill gives 7 and style 3, and the rest give 6 and
  // style 1.
  const int32_t code = hitType == 2 ? 14 : (result != 0 ? 6 : 7);
  HitMarkerSlot marker;
  marker.point = *point;
  const hxgl::S_VECTOR4& at = position->Position;
  marker.offset = hxgl::S_VECTOR4{point->x - at.x, point->y - at.y, point->z - at.z, point->w - at.w};
  marker.style = code == 6 ? 1 : (code == 7 ? 3 : 2);
  marker.zero = 0;
  marker.displayKind = kMarkerDisplayKind;
  const float time = GetActorServices().hitMarkerTime(marker.displayKind);
  marker.remaining = time;
  marker.start = time;
  marker.target = MakeActorHandle(target);
  RegisterHitMarker(&manager->contacts.damageTables, marker);
}

// ChooseHitReaction passes the address of reactionIndex, so writes through code and to the field
// reach the same value and the last one stands. When a skill sets 7 and the effect bits 0x82 are
// also set, the result is 14.
void CActCollideDamageObj2Unit::ApplyPlayerSkillsOnHit(int32_t* code) {
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || attackRecord == nullptr || (AttackRowWord1(attackRecord) & kDamageRowHitKind1) != 0) return;
  if (static_cast<float>(DamageRoll()) < PlayerWeaponSkillValue(slot, kSkillMarkOfficer)) {
    const int32_t officer = target->GetStatus()->index;
    if (officer >= 0 && officer < kDamageVictimCount) GetActorServices().setUnitRecordMark(officer);
  }
  if (static_cast<float>(DamageRoll()) < PlayerWeaponSkillValue(slot, kSkillShortReaction) && code != nullptr) {
    *code = kReactionCodeShort;
    reactionParam2 = 0.0f;
  }
  ApplyPlayerSkillStun();
  if ((effectFlags & 0x4) != 0 && code != nullptr) {
    *code = kReactionCodeShort;
    reactionParam2 = 0.0f;
  }
  if ((effectFlags & 0x82) != 0) {
    reactionIndex = kReactionForced;
    reactionParam2 = 0.0f;
  }
}

void CActCollideDamageObj2Unit::ApplyPlayerSkillStun() {
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || attackRecord == nullptr || targetAction == nullptr) return;
  const uint32_t wordB = AttackRowWord1(attackRecord);
  if ((wordB & kDamageRowHitKind1) != 0) return;
  // Rolled even if the row forces the stun, which keeps the number of rolls the same for both
  // kinds of row.
  const bool rolled = static_cast<float>(DamageRoll()) < PlayerWeaponSkillValue(slot, kSkillStun);
  if (!rolled && (wordB & kRowStuns) == 0) return;
  if (CFRateController* controller = targetAction->RateController(kControllerSkillStun)) {
    controller->Start(600.0f, 0.7f, nullptr);
  }
}

float PlayerWeaponSkillValue(int32_t slot, int32_t skill) {
  const bool blowScale = skill == kSkillBlowScale;
  if (slot < 0 || slot > 1) return blowScale ? 1.0f : 0.0f;
  const int32_t level = std::clamp(GetActorServices().playerWeaponSkillLevel(slot, skill), 0, 10);
  const auto lv = static_cast<float>(level * GetWeaponSkillValue(skill));
  switch (skill) {
    case 30:
    case 31:
    case 32:
    case 42: return lv;
    case 33:
    case 34:
    case 35: return lv * 0.01f;
    case 1:
    case 37:
    case 38: return level > 0 ? 1.0f : 0.0f;
    case 41: return 1.0f + lv * 0.0001f;
    default: return 0.0f;
  }
}

int32_t GetSideBonusValue(int32_t level) {
  static constexpr int32_t kValues[kLastDifficulty + 1] = {100, 150, 180, 200, 230, 250, 270, 290, 300, 310, 320,
                                                           330, 340, 350, 360, 370, 380, 390, 400, 400, 400};
  // Levels outside the table use its first or last entry.
  return kValues[std::clamp(level, 0, kLastDifficulty)];
}

int32_t GetSideHitValue(int32_t officer, int32_t type) {
  if (type < 3 || type > 5) return 0;
  const int32_t side = OfficerSide(officer);
  return side == 0 || side == 1 ? GetActorServices().sideHitValue(side, type) : 0;
}

// The factors multiply, so their order hardly matters, except for the fixed damage, which has to
// come last because it replaces the product. A hit of 100 on a target in state 2 becomes 50, then
// 75 for a strong owner and 56.25 for a strong target. If the row or the target is missing, the
// record is left unchanged.
void ApplyDamageModifiers(DamageModifierRecord* record) {
  if (record == nullptr || record->attackRecord == nullptr || record->target == nullptr) return;
  const ActorServices& services = GetActorServices();
  const uint8_t* row = record->attackRecord;
  float damage = record->damage;
  if (record->targetAction != nullptr && record->targetAction->TestActionState(2) &&
      (AttackRowWord0(row) & kRowNoHalving) == 0) {
    damage *= 0.5f;
  }
  CActDataBase* owner = record->owner;
  if (owner != nullptr) {
    if (CActModuleStatusUnitCommon* status = DamageUnitStatus(owner)) damage *= status->GetRateA();
    if ((owner->GetStatus()->SecondFlags() & kSecondFlagStrong) != 0) damage *= 1.5f;
    const int32_t officer = owner->GetStatus()->index;
    const int32_t side = OfficerSide(officer);
    if (side == 0 || side == 1) {
      const int32_t level = services.sideBonusLevel(side);
      // Level 5 looks up 250, which makes a factor of 1.625.
      if (level > 0) damage *= 1.0f + 0.0025f * static_cast<float>(GetSideBonusValue(level));
    }
  }
  // A defence factor of 0 (or a broken one) would divide the hit into
  // infinity: such a target takes the damage as it is.
  if (CActModuleStatusUnitCommon* status = DamageUnitStatus(record->target)) {
    const float defence = status->GetRateB();
    if (defence > 0.0f && std::isfinite(defence)) damage /= defence;
  }
  if ((record->target->GetStatus()->SecondFlags() & kSecondFlagStrong) != 0) damage *= 0.75f;
  if (owner != nullptr) {
    const int32_t kind = owner->GetStatus()->kind;
    if (kind == 46 || kind == 47 || kind == 48 || kind == 90) damage *= 0.1f;
  }
  if (record->rateRow >= 0 && record->rateRow < kDamageRateRows) {
    const int32_t difficulty = services.difficultyIndex();
    const int32_t percent = difficulty >= 0 && difficulty <= kLastDifficulty
                                ? services.damageRateValue(record->rateRow, kDamageRateFirstColumn + difficulty)
                                : 0;
    // The floor keeps a large negative percentage from turning damage into healing: -150 would
    // give -0.5 and is held at 0.
    damage *= std::max(1.0f + 0.01f * static_cast<float>(percent), 0.0f);
  }
  if ((row[kRowByteE] & kRowByteEFixedDamage) != 0 && record->target->GetStatus()->GetModelId() == kFixedDamageType) {
    damage = kFixedDamage;
  }
  record->damage = damage;
}

namespace {

// Victim 0..149's reaction entry takes the collision's reaction when one
// was accepted; false otherwise.
bool StoreReactionEntry(const CActCollideDamageNoMasterObj2Unit& collision, DamageRecord* record) {
  // Requires both a valid index and acceptance by the action, so the entry and the pending request
  // describe the same hit.
  if (collision.reactionIndex < 0 || collision.reactionIndex > kLastReaction || collision.reactionApplied == 0) {
    return false;
  }
  const int32_t victim = collision.target->GetStatus()->index;
  if (record == nullptr || victim < 0 || victim >= kDamageVictimCount) return false;
  record->reactions[victim] = hxgl::S_VECTOR4{collision.reactionParam1, collision.reactionParam2,
                                              collision.blowDirection, collision.blowScale};
  return true;
}

}  // namespace

// Takes the victim first, the reverse of ResolveObjectDamage. The parameters have the same type,
// so the compiler does not catch a swap.
bool ResolveNoMasterDamage(CActDataBase* victim, CActDataBase* attacker, DamageRecord* record) {
  if (attacker == nullptr || victim == nullptr) return false;
  CActCollideDamageNoMasterObj2Unit collision(attacker, victim);
  collision.Resolve();
  return StoreReactionEntry(collision, record);
}

bool ResolveObjectDamage(CActDataBase* attacker, CActDataBase* victim, DamageRecord* record) {
  // A shot whose owner is gone does nothing. A clone's shot still passes when only the clone's
  // master is missing.
  if (attacker == nullptr || victim == nullptr || ObjectOwner(attacker) == nullptr) return false;
  CActCollideDamageObj2Unit collision(attacker, victim);
  collision.Resolve();
  return StoreReactionEntry(collision, record);
}

bool ResolveDamagePair(CActDataBase* attacker, CActDataBase* target, DamageRecord* record) {
  if (attacker == nullptr || target == nullptr) return false;
  const int32_t sideCode = SideCodeOf(attacker);
  // A fixed side code wins even if the shot also has an owner: it is then resolved without master
  // skills and cannot kill.
  if (sideCode >= 0 && sideCode <= kLastFixedSideCode) return ResolveNoMasterDamage(target, attacker, record);
  return ResolveObjectDamage(attacker, target, record);
}

// One pass over the queue. Whether the pairs are resolved or dropped because of the game mode, the
// queue and the hit matrix are empty afterwards, so no pair is carried into the next pass.
void ResolveDamagePairs(DamageRecord* record) {
  if (record == nullptr) return;
  // Entries read since the last pass go back to neutral; entries whose
  // first three values are all 0 or below are left as they are.
  for (hxgl::S_VECTOR4& entry : record->reactions) {
    if (entry.x > 0.0f || entry.y > 0.0f || entry.z > 0.0f) entry = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  const int32_t count = std::clamp(record->pairCount, 0, kDamagePairCapacity);
  if (count > 0 && !TestGameModeFlags(kModesWithoutDamage, 0)) {
    int16_t order[kDamagePairCapacity];
    const int32_t listed = OrderDamagePairs(record, order, kDamagePairCapacity);
    ActorManager* manager = GetActorManager();
    for (int32_t n = 0; n < listed; ++n) {
      const int32_t i = order[n];
      // Looked up afresh for each pair instead of being kept from the sorting, because earlier
      // hits in this loop may have changed the table.
      CActDataBase* attacker = ActorAt(record->pairs[i][0]);
      CActDataBase* victim = ActorAt(record->pairs[i][1]);
      if (attacker == nullptr || victim == nullptr) continue;
      // A rider's hit lands on its mount.
      if (IsCharacterActorKind(victim->GetStatus()->kind) && victim->GetAction()->TestActionState(16) && manager != nullptr) {
        const int32_t mount = FindSideListActorType6(&manager->pairs, victim);
        // If no mount is found in the victim range, the rider itself takes the hit.
        if (mount >= 0 && mount < kDamageVictimCount && ActorAt(mount) != nullptr) victim = ActorAt(mount);
      }
      // Tested after the rider was swapped for the mount, so reach is judged for the actor that
      // will take the hit.
      if (!CanOwnerReach(attacker->GetStatus()->index, victim->GetStatus()->index)) continue;
      ResolveDamagePair(attacker, victim, record);
    }
  }
  // Outside the mode test on purpose of the queue's rule: slots that were in use go back to -1
  // before the count is cleared.
  for (int32_t i = 0; i < count; ++i) record->pairs[i][0] = record->pairs[i][1] = -1;
  record->pairCount = 0;
  std::memset(record->hitMatrix, 0, sizeof record->hitMatrix);
}

void InstallActorCollisionServices(ActorServices* services) {
  if (services == nullptr) return;
  services->isTargetHostile = &IsTargetHostile;
  services->resolveDamage = [](ActorManager* manager) {
    if (manager != nullptr) ResolveDamagePairs(&manager->contacts.damage);
  };
  // The master action's level bit (which raises attribute 0 to 5) and its
  // roll modifiers have no field in the action yet: they read as unset.
  services->attributeLevel = [](CActDataBase* master, const uint8_t* record, int32_t attribute) -> int32_t {
    return static_cast<int32_t>(GetAttackAttributeLevel(attribute, master, record, false));
  };
  services->attributeRoll = [](int32_t attribute, int32_t level) {
    // A level of 0 or less fails at once, without calling the chance test.
    return level > 0 && TestAttributeChance(attribute, 0, static_cast<uint32_t>(level));
  };
}
