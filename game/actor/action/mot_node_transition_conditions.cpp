// The condition vocabulary of the node data: TestCondition answers codes
// 0..261 from the module's own state, the actor's other modules and a few
// battle-wide records. It changes nothing but the shared random generator
// (codes 7 and 206).
//
// Sections: shared reads, the vocabulary, the multi-step conditions.

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/data/state/character_record.h"

using motnode::Any;
using motnode::AttributesOf;
using motnode::CharacterAt;
using motnode::FacingModule;
using motnode::HorizontalDistance;
using motnode::InRange;
using motnode::IsMountKind;

// ----------------------------------------------------------------- shared reads

namespace {

// A hundred times the float epsilon. Floats of magnitude 128 and more lie further apart than this,
// so at such heights the tests of codes 14 and 17 pass only on equal values.
constexpr float kNearZero = 1.1920929e-5f;
// The highest step any actor takes, before its motion rate.
constexpr float kStepHeight = 150.0f;
// Size of the buffer handed to playerEquippedSkills; HasEquippedSkill spells out one -1 per entry,
// so the two change together.
constexpr int32_t kEquippedSkillCount = 6;

// Codes 214..261: the character record's value at byte 28 each tests.
constexpr int16_t kCharacterValueCodes[48] = {
    92, 3,  93,  5,   94,  8,   104, 95,  13,  14,  17,  96,  105, 106, 97,  24,
    107, 98, 83,  30,  31,  33,  99,  108, 100, 37,  84,  109, 86,  110, 101, 45,
    111, 102, 49, 103, 112, 113, 88,  114, 90,  115, 70,  116, 117, 118, 119, 120};

// Codes 57, 64, 63, ... answer request kinds 1..16 in this order.
constexpr int16_t kRequestKindCodes[16] = {57, 64, 63, 56, 55, 65, 66, 60, 59, 58, 61, 62, 67, 53, 54, 52};

// A mount's burst counter against its vehicle record's limit (at most
// 500); a mount without a vehicle record has none to reach.
bool IsMountBurstReached(CActModuleStatusBase* status) {
  constexpr int32_t kLastVehicleRecord = 279;
  constexpr int32_t kBurstLimitCap = 500;
  auto* vehicle = dynamic_cast<CActModuleStatusVehicle*>(status);
  // The cast gives null for a null status as well as for one of another class, so callers need not
  // test either first.
  if (vehicle == nullptr || vehicle->vehicleNumber < 0 || vehicle->vehicleNumber > kLastVehicleRecord) return false;
  const int32_t limit = GetActorServices().vehicleBurstThreshold(vehicle->vehicleNumber);
  if (limit < 0) return false;
  // A limit of 800 is reached at a count of 500, one of 120 at 120, and a limit of 0 at once, even
  // with a counter of 0.
  return vehicle->burstCounter >= std::min(limit, kBurstLimitCap);
}

// Entries the service leaves alone stay -1 and match no real skill number. When the service
// reports failure the buffer is not looked at.
bool HasEquippedSkill(int32_t slot, int32_t skill) {
  int32_t skills[kEquippedSkillCount] = {-1, -1, -1, -1, -1, -1};
  if (!GetActorServices().playerEquippedSkills(slot, skills)) return false;
  for (int32_t s : skills) {
    if (s == skill) return true;
  }
  return false;
}

}  // namespace

// Between pi/4 and 3 pi/4 "at least pi/4" and "positive" are one test.
int32_t GetDirectionClass(float angle) { return GetDirectionQuadrant(angle); }

// Returns the player slot only when the slot's unit record names this very actor, so an actor with
// a side that is not the slot's current unit gets -1. On -1 `unit` is left untouched and must not
// be read. A slot of 0 or more has to imply a Status module, because status->index is read with no
// test of its own; callers lean on the same rule when they use `status` after a slot test.
int32_t CActModuleActionMotNode::PlayerUnitSlot(ActorPlayerUnit* unit) const {
  const int32_t slot = GetActorSideFromFlags(status);
  if (slot < 0) return -1;
  ActorPlayerUnit record;
  if (!GetActorServices().playerUnit(slot, &record) || record.actor != status->index) return -1;
  if (unit != nullptr) *unit = record;
  return slot;
}

// --------------------------------------------------------------- the vocabulary

bool CActModuleActionMotNode::TestCondition(int32_t code) {
  // Codes are resolved in stages: contiguous ranges that map to a number by subtraction, then the
  // request kind table, then the switch for the rest. This bound also keeps the index into
  // kCharacterValueCodes within 0..47.
  if (code < 0 || code >= kMotNodeConditionCodeCount) return false;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const uint32_t alo = static_cast<uint32_t>(actionFlags);
  const uint32_t ahi = static_cast<uint32_t>(actionFlags >> 32);
  // Without a Status module the kind is -1, which lies in none of the kind ranges below. Those
  // range tests therefore double as the null check and must stay in front of any `status->` in the
  // same expression.
  const int32_t kind = status != nullptr ? status->kind : -1;
  const bool player = GetActorSideFromFlags(status) >= 0;
  // May be null, so each use below tests it first. While a facing source is set, the height codes
  // measure that module and not the actor's own.
  CActModulePositionBase* active = FacingModule(this);
  const int32_t requestKind = actionRequest.requestKind;

  // Code 217, for example, has index 3 and asks for the value 5. An actor that is not its slot's
  // current unit fails all of these codes.
  if (code >= 214) {
    ActorPlayerUnit unit;
    if (PlayerUnitSlot(&unit) < 0) return false;
    const CharacterRecord* record = CharacterAt(unit.character);
    return record != nullptr && record->value18 == kCharacterValueCodes[code - 214];
  }
  if (code >= 174 && code <= 183) return selector == code - 174;
  if (code >= 144 && code <= 173) {
    // levelB while A.hi 0x400000 holds; otherwise a summoned soldier's
    // formation word.
    if (Any(ahi, 0x400000)) return static_cast<int8_t>(intakeWord[2]) == code - 144;
    return InRange(kind, 87, 89) && status->GetFormationWord() == code - 144;
  }
  if ((code >= 86 && code <= 95) || (code >= 190 && code <= 192)) {
    // Two separate code ranges form one run of phases: 86..95 give 0..9 and 190..192 give 10..12.
    const int32_t phase = code <= 95 ? code - 86 : code - 180;
    return InRange(kind, 67, 86) && status->GetPhaseWord() == phase;
  }
  for (int32_t i = 0; i < 16; ++i) {
    // The position in the table gives the kind: code 57 asks for kind 1 and code 52, the last
    // entry, for kind 16.
    if (kRequestKindCodes[i] == code) return requestKind == i + 1;
  }

  switch (code) {
    // Counters, chance and player.
    case 0: case 1: case 2: case 3: case 4: return chainCount >= static_cast<uint32_t>(code + 1);
    // The upper bounds to the lower bounds above: code 78 asks for a count of at most 1, code 82
    // for at most 5. A count of 0 passes all five.
    case 78: case 79: case 80: case 81: case 82: return chainCount <= static_cast<uint32_t>(code - 77);
    case 141: return chainCount >= 10;
    case 5: return !player;
    case 6: return player;
    // Each call draws anew, so asking twice may give two answers and also moves the sequence for
    // whatever else uses the shared generator.
    case 7: return RandomPercent(50);
    case 206: return RandomPercent(33);
    case 207: case 208: case 209: case 210: case 211: case 212:
      return GetActorServices().gameModeSelector() == code - 207;
    case 126: return GetHoldLevel() == 2;
    case 127: return GetHoldLevel() == 3;
    case 124: return addedStateCount[22] > 0;
    case 199: return addedStateCount[27] > 0;
    case 200: case 201: case 202: case 203: case 204: {
      CActAddStateBase* state = FindAddState(this, 27);
      if (state == nullptr) return false;
      const float v = state->GetValue();
      // Bands of ten, closed below and open above: a value of 25 answers code 202 only, and
      // exactly 30 answers 203. Code 204 has no upper end and takes everything from 40 up; a
      // negative value answers none.
      const float low = static_cast<float>((code - 200) * 10);
      if (code == 204) return v >= low;
      return v >= low && v < low + 10.0f;
    }

    // Node, action flags and requests.
    case 34: return Any(ahi, 0x4);
    case 48: return Any(n.nodeFlagsLo, 0x80000);
    case 49: return Any(n.nodeFlagsLo, 0x100000);
    case 50: return Any(n.nodeFlagsLo, 0x200000);
    case 51: return Any(n.nodeFlagsLo, 0x400000);
    case 83: return Any(alo, 0x4000000);
    case 84: return Any(alo, 0x8000000);
    case 96: return Any(alo, 0x40000000);
    case 97: return Any(ahi, 0x2);
    case 98: return Any(alo, 0x80000000u);
    case 99: return Any(ahi, 0x1);
    case 143: return Any(ahi, 0x2000);
    case 197: return Any(ahi, 0x8000000);
    case 45: return TestActionState(30) && !Any(alo, 0x40000000);
    case 46: return !(TestActionState(30) && !Any(alo, 0x40000000));
    case 37: case 38: case 39: case 40: return GetDirectionClass(actionRequest.requestDirection) == code - 37;
    // Spans the kinds that have a code of their own: 0 (code 68), 1..16 (the table), 17..19 (codes
    // 205, 108, 110) and 20..27 (codes 115..122).
    case 41: return requestKind >= 0 && requestKind <= 27;
    case 68: return requestKind == 0;
    case 205: return requestKind == 17;
    case 108: return requestKind == 18;
    case 110: return requestKind == 19;
    case 115: case 116: case 117: case 118: case 119: case 120: case 121: case 122:
      return requestKind == code - 95;
    case 35: case 36: {
      // With nothing to measure, the pair settles on 35 true and 36 false, so exactly one of the
      // two still holds.
      if (active == nullptr || status == nullptr) return code == 35;
      // Compares a point about two thirds up the body: at height 100 with a body of 180 it lies
      // near 220, so a request at 210 counts as below it and code 36 holds. A tie goes to code 35.
      const bool above = active->Position.y + 0.666666f * status->GetBodyHeight() > actionRequest.requestHeight;
      return code == 36 ? above : !above;
    }
    case 139: {
      // The 400 limit applies only while the flag is set; without it the condition holds wherever
      // the actor is. The anchor's height, anchor[1], plays no part.
      if (!Any(ahi, 0x200)) return true;
      if (active == nullptr) return false;
      return HorizontalDistance(anchor[0], anchor[2], active->Position.x, active->Position.z) <= 400.0f;
    }
    // Read as a signed byte: 2..127 pass, while 0x80..0xff turn negative and fail.
    case 213: return static_cast<int8_t>(selector) >= 2;

    // Height and motion of the position module.
    case 8: return IsLandingNow();
    // IsLandingNow is false without a position module, so this code is true there, unlike the
    // height codes that follow.
    case 9: return !IsLandingNow();
    case 12: {
      if (active == nullptr) return false;
      const float grid = active->GetGridHeight();
      // Two separate demands: the grid stands at least 150 over the ground, and it reaches the
      // actor's step height. A motion rate of 0.5 lowers only the second, to 75 above the actor;
      // the 150 over the ground remains.
      return active->GetGroundHeight() + 150.0f <= grid && grid >= GetNextStepHeight();
    }
    case 14:
      return active != nullptr && std::fabs(GetNextStepHeight() - active->GetGridHeight()) <= kNearZero;
    case 15: return active != nullptr && active->VerticalSpeed < 0.0f;
    // There is no lower bound here or in code 198, so a position below the ground height passes
    // too.
    case 16: return active != nullptr && active->Position.y - active->GetGroundHeight() <= 100.0f;
    case 198: return active != nullptr && active->Position.y - active->GetGroundHeight() <= 200.0f;
    case 17:
      return active != nullptr && TestActionState(50) && active->VerticalSpeed < 0.0f &&
             std::fabs(active->Position.y - active->GetGroundHeight()) <= kNearZero && active->MoveSpeed > 18.0f;
    case 28: return IsModelPointHigh();

    // Behaviour, status, input and collision.
    case 18: return behavior != nullptr && behavior->CanStartClimb();
    case 19: return behavior != nullptr && behavior->IsNearClimbTop();
    case 20: return behavior != nullptr && (behavior->IsNearClimbBottom() || behavior->MustLeaveClimb());
    case 107: return behavior != nullptr && behavior->IsSpecialMountReady();
    case 109: return behavior != nullptr && behavior->HasNearGimmick();
    case 114: return behavior != nullptr && behavior->IsPlainMountSide();
    case 137: return behavior != nullptr && behavior->IsTypeAMountSide();
    case 138: return behavior != nullptr && behavior->IsTypeBMountSide();
    case 24: case 25:
      // The bool compares as 0 or 1: code 24 wants the negative-side test false, code 25 wants it
      // true. The codes 130/131 and 135/136 work the same way.
      return behavior != nullptr && behavior->IsPlainMountSide() && behavior->IsMountOnNegativeSide() == code - 24;
    case 130: case 131:
      return behavior != nullptr && behavior->IsTypeAMountSide() &&
             behavior->IsTypeAMountOnNegativeSide() == code - 130;
    case 135: case 136:
      return behavior != nullptr && behavior->IsTypeBMountSide() &&
             behavior->IsTypeBMountOnNegativeSide() == code - 135;
    case 133: return input != nullptr && input->GetMashCount() >= 5;
    case 134: return input != nullptr && input->GetMashCount() >= 10;
    case 22: return status != nullptr && status->IsHoldTimeAOver();
    case 26: return status != nullptr && status->IsRanbuGaugeEmpty();
    case 69: return status != nullptr && status->IsAwake();
    // Not the plain opposite of code 69: without a Status module both are false. The pairs 43/85
    // and 76/123 behave alike.
    case 70: return status != nullptr && !status->IsAwake();
    case 71: return status != nullptr && status->IsAwakeCountOver();
    case 73: return status != nullptr && status->HasCounterPartner(true);
    case 74: return status != nullptr && status->HasCounterPartner(false);
    case 75: return status != nullptr && !status->IsRushTimerActive();
    case 76: return status != nullptr && status->IsSpiritEmpty();
    case 123: return status != nullptr && !status->IsSpiritEmpty();
    case 43: return status != nullptr && Any(status->FirstFlags(), 0x100);
    case 85: return status != nullptr && !Any(status->FirstFlags(), 0x100);
    case 142: return status != nullptr && Any(status->SecondFlags(), 0x400);
    // IsStatusKindKnown stands first because it receives the pointer untested; codes 29..32 ask
    // for param kinds 0..3.
    case 29: case 30: case 31: case 32: return IsStatusKindKnown(status) && status->HasParamKind(code - 29);
    case 77: {
      if (status == nullptr) return false;
      const int32_t slot = GetActorSideFromFlags(status);
      // A side whose control byte is 1 never passes here, target or not; it is the very case code
      // 194 answers true for. Actors without a side skip this test.
      if (slot >= 0 && GetActorServices().playerControlByte(slot) == 1) return false;
      return status->HasRushTarget();
    }
    case 194: {
      const int32_t slot = GetActorSideFromFlags(status);
      return slot >= 0 && GetActorServices().playerControlByte(slot) == 1;
    }
    case 129: {
      CActModuleCollisionBase* collision = status != nullptr && status->owner != nullptr
                                               ? status->owner->GetCollision()
                                               : nullptr;
      return collision != nullptr && (collision->HasStagePush() || collision->IsStageContactFlagged());
    }
    case 195: {
      CActModuleCollisionBase* collision = status != nullptr && status->owner != nullptr
                                               ? status->owner->GetCollision()
                                               : nullptr;
      return collision != nullptr && Any(collision->flags, 0x100);
    }
    case 193: return IsTargetWithin1000();
    case 112: return IsOwnerAtGoal();
    case 113: return behavior != nullptr && Any(behavior->GetStateWord(), 0x10);

    // Actor kinds and linked actors.
    case 140: return InRange(kind, 87, 89);
    // The same flag word serves all actors, so the kind test keeps other kinds from answering
    // through this bit.
    case 132: return IsMountKind(kind) && Any(ahi, 0x400);
    // A mount's link is its rider.
    case 128: return IsMountKind(kind) && status->GetRider() == nullptr;
    case 105: return (kind == 43 || kind == 44) && (status->objectFlags & 0x1) != 0 && status->objectState == 2;
    case 106:
      return (kind == 43 || kind == 44) && (status->objectFlags & 0x1) != 0 &&
             GetActorServices().isUnitObjectClear(status->index);
    // One code with two sources: mounts compare their burst counter with the record's limit, all
    // other kinds read an action flag.
    case 111: return IsMountKind(kind) ? IsMountBurstReached(status) : Any(ahi, 0x800);
    case 27: return IsLinkedActorBusy();
    case 185: {
      // The partner answers the player-character test (code 33) itself.
      if (!InRange(kind, 87, 89)) return false;
      // The question goes to the partner's own action module, so code 33 runs on the partner's
      // status and unit, not on this actor's. A missing partner, or an action of another class,
      // gives false.
      CActDataBase* partner = status->GetPartner();
      auto* other = partner != nullptr ? dynamic_cast<CActModuleActionMotNodeCommon*>(partner->GetAction()) : nullptr;
      return other != nullptr && other->TestCondition(33);
    }
    case 186: case 187: case 188: case 189: {
      CActAddStateBase* state = FindAddState(this, 29);
      return state != nullptr && state->GetValueInt() == code - 186;
    }

    // Player character and player unit.
    case 33: {
      ActorPlayerUnit unit;
      if (PlayerUnitSlot(&unit) < 0) return false;
      const CharacterRecord* record = CharacterAt(unit.character);
      if (record == nullptr) return false;
      // Types above 124 are folded to -1, so a record holding 130 matches only an actor whose own
      // weapon type id is -1.
      const int32_t type = record->weaponType > 124 ? -1 : record->weaponType;
      return status->GetWeaponTypeId() == type;
    }
    case 44: {
      // This state alone is enough. Otherwise both node flags, a clear status flag, state 29 being
      // off and skill 21 must all come together.
      if (TestActionState(25)) return true;
      const int32_t slot = PlayerUnitSlot(nullptr);
      if (slot < 0) return false;
      return Any(n.nodeFlagsLo, 0x400) && Any(n.nodeFlagsHi, 0x2) && !Any(status->FirstFlags(), 0x100) &&
             !TestActionState(29) && HasEquippedSkill(slot, 21);
    }
    case 100: case 101: case 102: {
      ActorPlayerUnit unit;
      const int32_t slot = PlayerUnitSlot(&unit);
      if (slot < 0) return false;
      // A full gauge or the matching skill will do: code 100 reads gauge[0] or skill 22, code 102
      // reads gauge[2] or skill 24.
      return unit.gauge[code - 100] >= 100 || HasEquippedSkill(slot, 22 + (code - 100));
    }
    case 103: case 104: {
      if (!InRange(kind, 0, 46) || !status->HasParamKind(code == 103 ? 4 : 5)) return false;
      // The record is found through the actor's slot id, not the player unit, so these codes need
      // no player side. An id outside the table gives null and the answer false.
      const CharacterRecord* record = CharacterAt(ResolveActorSlotId(status->index));
      if (record == nullptr) return false;
      return record->lookWords[code == 103 ? 1 : 2] < 468;
    }

    // The codes the vocabulary keeps and never answers.
    default: return false;
  }
}

// ------------------------------------------------------- the multi-step conditions

float CActModuleActionMotNode::GetNextStepHeight() {
  // The rate can shorten the step but not lengthen it: 0.6 gives 90, while 1.5 is capped back to
  // 150. The result is an absolute height, the step added to the motion position, or to 0 without
  // a position module.
  float rate = 1.0f;
  if (model != nullptr && model->IsFlag10Set()) rate = model->GetFactorA();
  const float step = std::fmin(rate * kStepHeight, kStepHeight);
  CActModulePositionBase* active = FacingModule(this);
  return step + (active != nullptr ? active->GetMotionPosition()->y : 0.0f);
}

bool CActModuleActionMotNode::IsLandingNow() {
  const int32_t kind = status != nullptr ? status->kind : -1;
  const int32_t id = GetNodeId();
  // Kinds 67..86 count as landing throughout these nodes, before any height is read and even
  // without a position module.
  if (InRange(kind, 67, 86) && InRange(id, 1640, 1709)) return true;
  CActModulePositionBase* active = FacingModule(this);
  if (active == nullptr) return false;
  // The flag decides which height is tested against the ground: the motion position while it is
  // set, the plain position otherwise. The vertical speed comes from the same module either way.
  const float h = (actionFlags & kActStartCleared) != 0 ? active->GetMotionPosition()->y : active->Position.y;
  const MotNodeAttributes* attributes = CurrentAttributes();
  const bool exact = attributes != nullptr && Any(attributes->nodeFlagsLo, 0x400);
  return active->IsOnGroundAt(exact, active->VerticalSpeed, h);
}

bool CActModuleActionMotNode::IsModelPointHigh() {
  const MotNodeAttributes* attributes = CurrentAttributes();
  // The tests run in a fixed order: this bit is required, the 0x400 bit then answers true without
  // the model, and only nodes with the high 0x2 bit go on to measure the model.
  if (attributes == nullptr || !Any(attributes->nodeFlagsLo, 0x2)) return false;
  if (Any(attributes->nodeFlagsLo, 0x400)) return true;
  if (!Any(attributes->nodeFlagsHi, 0x2) || model == nullptr) return false;
  // The node matrix is read only from a model that is loaded and asked to draw; otherwise the
  // answer is false.
  if (!model->IsLoaded() || !model->IsDrawRequested()) return false;
  CActModulePositionBase* active = FacingModule(this);
  // Without a position module the ground counts as 0, so the point's absolute height is compared
  // with 180.
  const float ground = active != nullptr ? active->GetGroundHeight() : 0.0f;
  // The 14th float of the node matrix: the height of node 1's point.
  return model->GetNodeMatrix(1)->m[3][1] - ground >= 180.0f;
}

bool CActModuleActionMotNode::IsLinkedActorBusy() {
  if (status == nullptr) return false;
  // Actors 150..299 (the mounts) ask the actor their Status module links,
  // their rider; without one the answer is false.
  if (status->index >= 150 && status->index < 300) {
    CActDataBase* rider = status->GetRider();
    CActModuleActionBase* action = rider != nullptr ? rider->GetAction() : nullptr;
    return action != nullptr && action->TestActionState(20);
  }
  const bool b = status->CheckRanbuStock();
  // Outside state 15 the stock check alone decides. In state 15 the action flag must also be set
  // and the actor must not be awake.
  if (!TestActionState(15)) return b;
  return b && (actionFlags & (uint64_t{0x4000} << 32)) != 0 && !status->IsAwake();
}

bool CActModuleActionMotNode::IsOwnerAtGoal() {
  constexpr int32_t kFormationState = 21;
  constexpr float kGoalReach = 200.0f;
  if (behavior == nullptr || behavior->status == nullptr) return false;
  // The owner is reached through the behaviour module's status, not this module's own, so that
  // link has to be set too.
  CActDataBase* owner = behavior->status->owner;
  const hxgl::S_VECTOR4* goal = behavior->GetGoalPoint();
  if (owner == nullptr || goal == nullptr || owner->GetAction() == nullptr || owner->GetPosition() == nullptr) {
    return false;
  }
  if (!owner->GetAction()->TestActionState(kFormationState)) return false;
  const hxgl::S_VECTOR4& at = owner->GetPosition()->Position;
  // Only the ground distance counts, so an owner far above or below the goal still passes; at
  // exactly 200 it does not.
  return HorizontalDistance(at.x, at.z, goal->x, goal->z) < kGoalReach;
}

bool CActModuleActionMotNode::IsTargetWithin1000() {
  if (status == nullptr) return false;
  CActDataBase* target = status->GetRushTarget();
  if (target == nullptr) return false;
  const int32_t slot = GetActorSideFromFlags(status);
  // Only sides with control byte 1 are held to the relation test, and for them any value other
  // than 0 rules the target out at any distance.
  if (slot >= 0 && GetActorServices().playerControlByte(slot) == 1) {
    const int32_t relation = target->GetStatus()->GetAffinityType();
    if (GetActorServices().sideRelationValue(slot, relation) != 0) return false;
  }
  // Takes the actor's own position module, not FacingModule, so an override facing source does not
  // shift this distance.
  CActModulePositionBase* own = position;
  CActModulePositionBase* other = target->GetPosition();
  if (own == nullptr || other == nullptr) return false;
  // Height counts here, unlike in IsOwnerAtGoal: a target 600 away on the ground and 800 higher is
  // 1000 away and fails.
  return hxgl::Vec3Distance(&own->Position, &other->Position) < 1000.0f;
}
