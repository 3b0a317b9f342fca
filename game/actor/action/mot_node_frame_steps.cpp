// The motion-node action's share of the frame: the command word served at
// the frame start (parking, unparking, reloading, the event freeze), the
// actor's own time step, the defeated actor's hand-over, the requests that
// Decide serves before the per-frame selection, and the finish step that
// advances the node's clip and keeps the node time.
//
// Sections: helpers, the frame start, time, decisions, the requests, the
// finish step, the free functions.

#include <cmath>

#include "engine/core/frame_timer.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"

using motnode::AttributesOf;
using motnode::Hi;
using motnode::InRange;
using motnode::Lo;

// ---------------------------------------------------------------------- helpers

namespace {

// The command word's bits.
constexpr uint16_t kCommandPark = 0x1;
constexpr uint16_t kCommandUnpark = 0x2;
constexpr uint16_t kCommandReload = 0x4;
constexpr uint16_t kCommandFreeze = 0x10;
constexpr uint16_t kCommandRelease = 0x20;

// Status word A sets of the park, the freeze and the unpark.
constexpr uint32_t kParkFlags = 0x1D680;
// This is the park set without 0x10000 and 0x200, so a frozen actor shares five bits with a parked
// one. Clearing the freeze set therefore leaves those two park bits standing.
constexpr uint32_t kFreezeFlags = 0xD480;
// Only three of the park bits go at unpark time. The remaining ones, 0x5480, stay set until
// AfterUnpark clears the whole park set.
constexpr uint32_t kUnparkFlags = 0x18200;

// Set by Unpark and consumed by AfterUnpark, it carries an unpark from the frame start to the
// finish step.
constexpr uint64_t kUnparkReload = Lo(0x200000);   // low bit 21
constexpr uint64_t kEventHeld = Lo(0x400000);      // low bit 22
// While this is set, AdvanceTime uses the raw ticks and ignores its computed scale, though the
// node timers can still hold the step at zero.
constexpr uint64_t kFrameStepFree = Lo(0x40000000);  // low bit 30

constexpr float kTotalTimeCap = 2160000.0f;
constexpr float kStepNearZero = 1.1920929e-5f;
constexpr int32_t kLastWeaponWord = 467;

constexpr int32_t kHighestUnitActor = 149;
constexpr uint8_t kEveryPairKindRemoval = 255;  // a pair removal request for every kind

// The two-handed nodes a weapon of the character's record leads to; -1
// for a weapon without one.
int32_t WeaponNode(int32_t weapon) {
  // Weapons 130 and 165 share a node. The -1 default can't match by accident, because Decide tests
  // for a node of at least 0 before comparing.
  switch (weapon) {
    case 60: return 1542;
    case 61: return 1543;
    case 130: case 165: return 1577;
    case 173: return 1576;
    case 218: return 1608;
    default: return -1;
  }
}

CActModuleMotionBase* MotionOf(const CActModuleStatusBase* status) {
  return status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
}

}  // namespace

// --------------------------------------------------------------- the frame start

bool CActModuleActionMotNode::AreResourcesReady() {
  if (status == nullptr) return false;
  // A mount is judged by whether a slot is found for its vehicle id, any other actor by its
  // character and costume.
  if (motnode::IsMountKind(status->kind)) return FindAssignedCharaRscSlot(status->GetVehicleId());
  return IsCharaRscReadyNoWait(GetCharaRscLoader(), status->GetCharaId(), status->GetCostumeId());
}

void CActModuleActionMotNode::Unpark() {
  // This is the first half of an unpark: the tables that ClearNodeState nulled are loaded again,
  // and the flag leaves the reset or remount to AfterUnpark. Both callers in BeginStep check first
  // that the actor is hidden and its resources are ready.
  status->ClearFlags(kUnparkFlags, 0);
  LoadNodeTables();
  actionFlags |= kUnparkReload;
}

// Serves the command bits in a fixed order: park, unpark, reload, freeze, release. Each bit is
// cleared once looked at, even if its action could not be carried out. The result is true only
// when a release shows a hidden actor again.
bool CActModuleActionMotNode::BeginStep() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index > kLastActorIndex) return false;
  const int32_t index = status->index;
  // This is a reference into the manager's array, so clearing a bit below acknowledges the command
  // there.
  uint16_t& word = manager->holdFlags[index];
  auto hidden = [&] { return (status->FirstFlags() & kStatusHidden) != 0; };
  // Bits other owners set (the loader's player-event mark) are theirs to
  // clear: they must not keep a parked actor from being shown again.
  constexpr uint16_t kServed = kCommandPark | kCommandUnpark | kCommandReload | kCommandFreeze | kCommandRelease;
  if ((word & kServed) == 0) {
    // Without a command, a hidden actor is still tried on every unpark tick. That is how an unpark
    // command that came before the resources were ready gets done later, although its bit is
    // already gone.
    if (hidden() && IsUnparkTick() && AreResourcesReady()) Unpark();
    return false;
  }
  bool result = false;
  if ((word & kCommandPark) != 0) {
    // An actor that is already hidden is not queued as parked a second time and keeps its state.
    if (!hidden()) {
      ClearNodeState(this);
      QueueBucketEntry(&manager->bucketLists.parked, status->passLane, ActorBucketEntry(index));
      if (CActModuleMotionBase* motion = MotionOf(status)) motion->Clear();
      status->SetFlags(kParkFlags, 0);
    }
    word = static_cast<uint16_t>(word & ~kCommandPark);
  }
  if ((word & kCommandUnpark) != 0) {
    if (hidden() && IsUnparkTick() && AreResourcesReady()) Unpark();
    word = static_cast<uint16_t>(word & ~kCommandUnpark);
  }
  if ((word & kCommandReload) != 0) {
    // The old tables and node pointers are dropped before the load, so no current or previous node
    // survives to point into the replaced tables. Status flags stay as they are.
    ClearNodeState(this);
    LoadNodeTables();
    word = static_cast<uint16_t>(word & ~kCommandReload);
  }
  if ((word & kCommandFreeze) != 0) {
    status->SetFlags(kFreezeFlags, 0);
    QueueBucketEntry(&manager->bucketLists.frozen, status->passLane, ActorBucketEntry(index));
    actionRequest.targetKind = 0;
    heldObject = nullptr;
    word = static_cast<uint16_t>(word & ~kCommandFreeze);
  }
  if ((word & kCommandRelease) != 0) {
    status->ClearFlags(kFreezeFlags, 0);
    // Unlike the unpark command, a release does not wait for an unpark tick. If the resources are
    // not ready, the actor gets the park flags instead of being shown.
    const bool ready = IsCharaRscReadyNoWait(GetCharaRscLoader(), status->GetCharaId(), status->GetCostumeId());
    if (!ready) {
      status->SetFlags(kParkFlags, 0);
    } else if (hidden()) {
      Unpark();
      result = true;
    }
    word = static_cast<uint16_t>(word & ~kCommandRelease);
  }
  return result;
}

// ------------------------------------------------------------------------ time

void CActModuleActionMotNode::AdvanceTime(float ticks) {
  // Here a is the scale being built, starting at the ticks. Each later factor multiplies it, so a
  // zero from an idle slot lasts unless the mode 5 rule replaces it. For example, 1 tick with a
  // controller rate of 0.5 and the plain 1.2 bonus gives 0.6.
  float a = model != nullptr && model->IsFbIkPlayerSlotIdle() ? 0.0f : ticks;
  bool held = false;
  if (input != nullptr) {
    const bool first = input->TestInput(0, 1, 0.0f);
    const bool second = input->TestInput(1, 1, 0.0f);
    held = first || second;
  }
  for (int32_t i = 0; i < 6; ++i) {
    CFRateController* controller = controllers_[i];
    if (controller != nullptr && controller->IsActive()) a *= controller->ReadRate(held);
  }
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const ActorServices& services = GetActorServices();
  // Nodes with high bit 0x4000, which AdvanceMotion treats as guarding, take none of the awake,
  // side or state 52 factors.
  if (!motnode::Any(n.nodeFlagsHi, 0x4000) && status != nullptr) {
    if (status->IsAwake()) {
      int32_t entries[6] = {};
      // An actor with the bonus but neither side bit has no side record:
      // it gets the plain bonus.
      const int32_t side = status->PlayerSlotFromFlags();
      bool seven = false;
      if (side >= 0 && services.sideBonusEntries(side, entries)) {
        // One entry equal to 7 among the six is enough to raise the factor from 1.2 to 1.5;
        // several don't add up.
        for (int32_t entry : entries) seven = seven || entry == 7;
      }
      a *= seven ? 1.5f : 1.2f;
    }
    if (motnode::Any(n.nodeFlagsHi, 0x5B00)) {
      const int32_t player = status->PlayerSlotFromFlags();
      if (player >= 0) a *= GetSideSpeedFactor(player);
      // State 52 holds an increase, so a value of 0.25 multiplies by 1.25. State 12 below holds
      // the factor itself.
      if (CActAddStateBase* state = FindAddState(this, 52)) a *= state->GetValue() + 1.0f;
    }
  }
  if (CActAddStateBase* state = FindAddState(this, 12)) a *= state->GetValue();
  if (CActAddStateBase* state = FindAddState(this, 36)) {
    if (TestActionState(6)) {
      // The factor grows with the square of the counter and is capped by the state's value. A
      // counter of 2 gives 1.4 * 1.4 = 1.96: with a state value of 1.5 the factor is 1.5, with 3
      // it is 1.96.
      const float base = static_cast<float>(counter) * 0.2f + 1.0f;
      const float m = base * base;
      const float value = state->GetValue();
      a *= value < m ? value : m;
    } else if (TestActionState(2)) {
      a = 0.0f;
    }
  }
  // In this mode the step is replaced, not multiplied: 1.3 overrides every factor gathered so far,
  // including a zero. The side time factor below still applies to it.
  if (status != nullptr && services.gameModeSelector() == 5 && (status->SecondFlags() & 0x10000) != 0) {
    if ((status->SecondFlags() & 0x1) != 0) {
      const int32_t id = GetNodeId();
      if ((id == 1541 || id == 1574 || id == 1607) && actionTime <= 90.0f) a = 1.3f;
    } else {
      const int32_t code = status->GetCharaTypeId();
      if (InRange(code, 177, 179) && (TestActionState(18) || TestActionState(19))) a = 1.3f;
    }
  }
  float c = 1.0f;
  const int32_t index = status != nullptr ? status->index : -1;
  // Only indices 0 to 149 have their unit record read for a side. Other actors, and sides other
  // than 0 and 1, keep a factor of 1.
  if (InRange(index, 0, kHighestUnitActor)) {
    const int32_t side = UnitStatusRecordOf(index).side;
    if (side == 0 || side == 1) c = services.sideTimeFactor(side);
  }
  float g = ticks;
  // Either the action flag or the node's own bit keeps the raw ticks, which bypasses both the
  // scale and the side factor.
  if ((actionFlags & kFrameStepFree) == 0 && !motnode::Any(n.nodeFlagsHi, 0x8000000)) g = c * a;
  // Timer 0 stops the step outright, while timer 1 does so only once timer 2 has run out. Timers
  // of 0, 10 and 5 let the step through; 0, 10 and 0 stop it. This comes last so that it also
  // holds nodes using raw ticks.
  if (nodeTimers[0] > 0.0f || (nodeTimers[2] <= 0.0f && nodeTimers[1] > 0.0f)) g = 0.0f;
  // The old step must be saved before it is overwritten, as this is the only place here that keeps
  // it.
  previousStep = frameStep;
  frameStep = g;
}

// Applies to actors that are dead and carry no player bit. Kinds 43 and 44 play their defeat
// effect and go straight on; others that are not hidden must first reach a suitable node. Mounts
// are then queued for deletion and the rest put on the watch list.
void CActModuleActionMotNode::AfterTime() {
  if (status == nullptr) return;
  const uint32_t flags = status->FirstFlags();
  if ((flags & kStatusDead) == 0 || (flags & kStatusPlayerMask) != 0) return;
  const int32_t kind = status->kind;
  if (kind == 43 || kind == 44) {
    HandleObjectDefeat(this);
  } else if ((flags & kStatusHidden) == 0) {
    const MotNodeAttributes& n = AttributesOf(currentNode);
    // A visible actor is handed over only from a node with high bit 0x8 other than 3040. Until
    // then the step returns here each time, asking for a restart to 3040 only for the listed kinds
    // on a node with both other bits.
    if (!motnode::Any(n.nodeFlagsHi, 0x8) || GetNodeId() == 3040) {
      if ((InRange(kind, 0, 42) || InRange(kind, 49, 66)) && (n.nodeFlagsLo & 0x1000) != 0 &&
          (n.nodeFlagsHi & 0x100000) != 0) {
        RequestRestartTo3040(this);
      }
      return;
    }
  }
  if ((status->SecondFlags() & 0x8) != 0) return;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status->owner == nullptr) return;
  if (motnode::IsMountKind(kind)) {
    // The mount's pairs end in the pair step that precedes the deletions,
    // so none of them holds it once its slot is released. Only the request
    // is posted here, into this lane's own list: the group slot is shared by
    // every lane and is cleared when the drain releases the slot.
    AppendPairRemovalRequest(&manager->pairs, status->passLane, static_cast<int16_t>(status->index),
                             kEveryPairKindRemoval);
    QueueActorDeletion(status->owner, manager);
  } else {
    AddActorToWatchList(&manager->watchList, status->owner);
  }
}

void CActModuleActionMotNode::EventThink() {
  // Clears these flags without serving any request. AdvanceMotion also drops the 0x80 and 0x20000
  // pair and high bit 0x200, but under its own conditions.
  actionFlags &= ~(Lo(0x80) | Hi(0x200 | 0x20000 | 0x400000 | 0x1000000 | 0x8000000 | 0x10000000));
}

// ------------------------------------------------------------------- decisions

void CActModuleActionMotNode::Decide(bool eventControl) {
  decisionMark = -1;
  const int32_t index = status != nullptr ? status->index : -1;
  // When the motion ends in action state 20, four buttons are cleared if the current node is the
  // one the weapon leads to, or if state 3 holds. For example, weapon 60 needs node 1542. This
  // precedes the requests, so whatever is served below finds the buttons already cleared.
  if (TestActionState(20) && (actionFlags & kActNodeMotionEnded) != 0 && InRange(index, 0, kHighestUnitActor)) {
    const bool f = TestActionState(3);
    int32_t node = -1;
    const CharacterRecord* record = motnode::CharacterAt(ResolveActorSlotId(index));
    // The selector doubles as the index into the record's words, so only 1 to 3 are accepted.
    if (record != nullptr && InRange(nodeTableSelector, 1, 3)) {
      const int32_t weapon = record->lookWords[nodeTableSelector];
      if (weapon <= kLastWeaponWord) node = WeaponNode(weapon);
    }
    if (((node >= 0 && GetNodeId() == node) || f) && input != nullptr) {
      for (int32_t button : {0, 1, 2, 4}) input->ClearButton(button);
    }
  }
  UpdateHoldGate();
  ApplyInputTurnHold();
  // Returning here leaves the request bits set, so they are still waiting when decisions resume.
  // AdvanceNow is skipped too.
  if ((actionFlags & kActDecisionsSuspended) != 0) return;
  bool served = true;
  // The order is the priority, and at most one branch runs per call. A timed transition, for
  // example, wins over a pending action request.
  if (status != nullptr && (status->SecondFlags() & 0x800000) != 0) Start();
  else if ((actionFlags & kActRequestAutomatic) != 0) TakeAutomaticTransition();
  else if ((actionFlags & kActFireTimedTransition) != 0) FireTimedTransition();
  else if ((actionFlags & kActRequestPending) != 0) ServeActionRequest();
  else if ((actionFlags & kActNodeMotionEnded) != 0) AdvanceAtNodeEnd();
  else if ((actionFlags & kActRequestNode3138) != 0) EnterNode3138();
  else if ((actionFlags & kActRequestRecovery) != 0) EnterMountNode();
  else if ((actionFlags & kActRequestNode3040) != 0) EnterNode3040();
  else served = false;
  // Serving one request clears the whole request mask, so lower-priority ones raised at the same
  // time are dropped, not queued.
  if (served) actionFlags &= ~kActAllRequests;
  AdvanceNow(eventControl);
}

// ---------------------------------------------------------------- the requests

void CActModuleActionMotNode::TakeAutomaticTransition() {
  // During the one-off event motion no automatic transition is looked up. Types 193 and 194 enter
  // node 1124, and every type gets the two status bits.
  if ((actionFlags & kActEventMotionOnce) != 0) {
    if (status != nullptr) {
      const int32_t code = status->GetCharaTypeId();
      if (code == 193 || code == 194) EnterNode(1124);
      status->SetFlags(0x1400, 0);
    }
    return;
  }
  if (const MotNodeTransition* automatic = FindAutomaticTransition()) TakeTransition(automatic, false);
}

void CActModuleActionMotNode::FireTimedTransition() {
  TakeTransition(pendingTransition, false);
  // The reset also discards an action request that was pending in the same frame, since the timed
  // transition was served in its place.
  ResetActionRequest();
}

void CActModuleActionMotNode::ServeActionRequest() {
  facingSource = nullptr;
  bool taken = false;
  // The first transition that fits wins, so table order matters. Only those marked
  // kTransitionNeverPerFrame with window kind 0 are considered. The loop must stop after taking
  // one, because its condition reads currentNode again and the index belongs to the old node's
  // list.
  for (uint32_t i = 0; currentNode != nullptr && i < currentNode->transitionCount; ++i) {
    const MotNodeTransition* candidate = NodeTransitionAt(currentNode, i);
    if (candidate == nullptr || !motnode::Any(candidate->transitionFlags, kTransitionNeverPerFrame)) continue;
    if (candidate->windowKind != 0 || !TestTransitionConditions(candidate)) continue;
    TakeTransition(candidate, true);
    taken = true;
    break;
  }
  ActorManager* manager = GetActorManager();
  const uint32_t requester = static_cast<uint32_t>(actionRequest.requestTarget);
  CActDataBase* self = status != nullptr ? status->owner : nullptr;
  // State 11 is tested after the transition was taken. A requester of -1 or one no longer alive
  // gets no emission.
  if (taken && self != nullptr && TestActionState(11) && actionRequest.requestTarget != -1 &&
      IsActorHandleAlive(requester)) {
    // The low 24 bits of the handle are the actor index: 0x02000005 leads to index 5.
    CActDataBase* target = ActorAtIndex(manager, static_cast<int32_t>(requester & 0xFFFFFFu));
    CActModulePositionBase* active = motnode::FacingModule(this);
    const hxgl::S_VECTOR4 none{0.0f, 0.0f, 0.0f, 0.0f};
    const hxgl::S_VECTOR4* point = active != nullptr ? &active->Position : nullptr;
    RecordPairEvents(self);
    EmitAttackDirected(&none, self, target, 0, CurrentAttributes(), point, 0.0f, -1);
    CActModuleStatusBase* other = target != nullptr ? target->GetStatus() : nullptr;
    const MotNodeAttributes* asked = actionRequest.requestObject;
    const int32_t player = other != nullptr ? other->PlayerSlotFromFlags() : -1;
    if (player >= 0 && asked != nullptr && (asked->nodeFlagsLo & 0x4000) != 0) {
      // A target with added state 47 is treated as having skill level 10, whatever its real level.
      // The second emission goes out only if the resulting bonus is above zero.
      auto* otherAction = dynamic_cast<CActModuleActionMotNode*>(target->GetAction());
      const float v = otherAction != nullptr && HasAddState(otherAction, 47) ? GetSkillBonusAtLevel(10)
                                                                              : GetSkillBonus(player);
      if (v > 0.0f) EmitAttackDirected(&none, self, target, 62, CurrentAttributes(), point, v, -1);
    }
  }
  // Read after the transition loop, so the fall test below looks at the node just entered if one
  // was taken.
  const MotNodeAttributes& n = AttributesOf(currentNode);
  if (actionRequest.requestKind == 15 && motnode::Any(n.nodeFlagsHi, 0x4000) && self != nullptr &&
      GetActorServices().canFall(self)) {
    EnterFallNode();
    status->SetDualWeapon(false);
    heldObject = nullptr;
    const int32_t side = status->PlayerSlotFromFlags();
    if (side >= 0 && !InRange(status->kind, 67, 86)) GetActorServices().postPlayerEvent(side, 4);
  }
  // The request is reset even when no transition fitted, so an unanswered request is not tried
  // again next frame.
  ResetActionRequest();
  ResetPoseLayers(&poseLayers, true, true);
}

void CActModuleActionMotNode::EnterNode3138() { StartAt(3138, false, false); }

void CActModuleActionMotNode::EnterNode3040() { StartAt(3040, false, false); }

void CActModuleActionMotNode::EnterMountNode() {
  ClearNodeTimers();
  const int32_t mountIndex = behavior != nullptr ? behavior->GetMountTarget() : -1;
  CActDataBase* mount = ActorAtIndex(GetActorManager(), mountIndex);
  CActModuleStatusBase* mountStatus = mount != nullptr ? mount->GetStatus() : nullptr;
  // Node 37 is the default, also when no mount is found. A mount of kind 44 gives 3134, and a
  // vehicle whose record has flag 0x40 gives 3062. The vehicle number is range-checked before the
  // record is asked for.
  int32_t node = 37;
  if (mountStatus != nullptr && mountStatus->kind == 44) {
    node = 3134;
  } else if (auto* vehicle = dynamic_cast<CActModuleStatusVehicle*>(mountStatus)) {
    uint8_t flags = 0;
    if (InRange(vehicle->vehicleNumber, 0, 279) && GetActorServices().horseRecordFlags(vehicle->vehicleNumber, &flags) &&
        (flags & 0x40) != 0) {
      node = 3062;
    }
  }
  StartAt(node, false, false);
  SetActorLinkFlag(mountIndex);
}

// ------------------------------------------------------------- the finish step

void CActModuleActionMotNode::AdvanceMotion(CActModuleMotionBase* motion) {
  // These attributes are fetched before AfterUnpark and StepAddedStates run, so the checks below
  // use the node whose clip was advanced here.
  const MotNodeAttributes& n = AttributesOf(currentNode);
  if (motion != nullptr) {
    // With high bit 0x100 set and the step practically zero, the clip is pinned to a frame chosen
    // by character type instead of being stepped, so it cannot report its end. If timer 1 is what
    // holds the step, by the same test as in AdvanceTime, the clip stays where it is.
    if ((actionFlags & Hi(0x100)) != 0 && std::fabs(frameStep) <= kStepNearZero) {
      if (!(nodeTimers[2] <= 0.0f && nodeTimers[1] > 0.0f)) {
        const int32_t code = status != nullptr ? status->GetCharaTypeId() : -1;
        motion->SetFrame(code == 71 ? 18.0f : code == 81 ? 74.0f : 85.0f);
      }
    } else if (motion->Step(frameStep)) {
      // Decide reads this flag to advance at the node's end, unless a request of higher priority
      // comes first.
      actionFlags |= kActNodeMotionEnded;
    }
    actionTime = motion->GetFrame(true);
  }
  const float total = totalTime + frameStep;
  totalTime = total < kTotalTimeCap ? total : kTotalTimeCap;
  if (motion != nullptr && !motion->IsCrossFading() && !motion->IsBlendingIn()) {
    actionFlags &= ~Lo(0x4000 | 0x80000);
  }
  // High bit 0x20000 goes only together with low bit 0x80; on its own it survives this step.
  if ((actionFlags & Lo(0x80)) != 0) actionFlags &= ~(Lo(0x80) | Hi(0x20000));
  actionFlags &= ~(Lo(0x40 | 0x100 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x8000) | Hi(0x4000000));
  // Keeps the upper byte and bits 1 and 2, and drops the other low bits each frame.
  flagWord = static_cast<uint16_t>(flagWord & 0xFF06);
  StepTimers();
  AfterUnpark();
  StepAddedStates(frameStep);
  // A one-shot stop: the flag is cleared at once, and rate controllers 1 and 5 no longer scale the
  // step unless started again.
  if ((actionFlags & Hi(0x8000)) != 0) {
    if (controllers_[1] != nullptr) controllers_[1]->Stop();
    if (controllers_[5] != nullptr) controllers_[5]->Stop();
    actionFlags &= ~Hi(0x8000);
  }
  if (status == nullptr) return;
  const bool guardNode = motnode::Any(n.nodeFlagsHi, 0x4000);
  status->TakeFrameTime(frameStep, n.nodeClass == 3, TestActionState(2), guardNode,
                        motnode::Any(n.nodeFlagsHi, 0x400000) && status->IsAwake());
  if (!TestActionState(10)) status->ClearFlags(0xC0000, 0);

  // The overlay motion of a guarding node.
  const uint32_t a = status->FirstFlags();
  const uint32_t b = status->SecondFlags();
  // The overlay and the guard release below share this one timer, which lives in the action
  // request.
  float& timer = actionRequest.stateTimer;
  auto endOverlay = [&] {
    status->ClearFlags(0, 0x2000000);
    timer = -1.0f;
    if (motion != nullptr) motion->SetSecondMotion(nullptr, 0.0f, 0.0f);
  };
  // With these status bits a running overlay plays out on its own timer. At length 30, timer 29.5
  // and step 1, this frame moves the timer to 30.5 and the next ends the overlay. Otherwise a
  // guarding node turns the overlay on and ties the timer to its own clip time, and leaving such a
  // node ends it at once.
  if ((b & 0x1000000) != 0 || ((a & 0x80000000u) != 0 && (b & 0x1) == 0)) {
    if ((b & 0x2000000) != 0) {
      if (motion != nullptr && motion->GetSecondLength() <= timer) endOverlay();
      else timer += frameStep;
    }
  } else if (guardNode) {
    status->SetFlags(0, 0x2000000);
    timer = actionTime;
  } else if ((b & 0x2000000) != 0) {
    endOverlay();
  }
  if ((actionFlags & kActGuardRelease) != 0) {
    // The release counts scaled time, so a held step delays it. From 0 with a step of 1 it ends on
    // the fourth frame.
    timer += frameStep;
    if (timer >= 4.0f) {
      timer = 0.0f;
      actionFlags &= ~kActGuardRelease;
    }
  }
  // Outside state 20 the pinning bit 0x100 cannot outlast this step.
  if ((actionFlags & Hi(0x80 | 0x100)) != 0 && !TestActionState(20)) actionFlags &= ~Hi(0x80 | 0x100);
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (motnode::Any(n.nodeFlags2Lo, 0x100) && (actionFlags & Hi(0x200)) != 0 && active != nullptr) {
    const float dx = active->Position.x - active->PreviousPosition.x;
    const float dy = active->Position.y - active->PreviousPosition.y;
    const float dz = active->Position.z - active->PreviousPosition.z;
    // The flag stays while the actor covers at least 20 units a frame. A move of 12 and 16 on two
    // axes is exactly 20, so it is kept.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 20.0f) actionFlags &= ~Hi(0x200);
  }
  // Zeroed first, so that no offset from an earlier frame remains when the model is not loaded or
  // drawn. Otherwise it is the height of model node 1 above the motion position.
  heightOffset = 0.0f;
  if (TestActionState(15) && model != nullptr && active != nullptr && model->IsLoaded() && model->IsDrawRequested()) {
    const hxgl::S_MATRIX44* node = model->GetNodeMatrix(1);
    if (node != nullptr) heightOffset = node->m[3][1] - active->GetMotionPosition()->y;
  }
}

void CActModuleActionMotNode::AfterUnpark() {
  // Completes what Unpark began. The park flags go first because RemountOnUnpark refuses an actor
  // still marked hidden. The action is reset only when no remount happens, as a reset would
  // compete with the recovery request.
  if ((actionFlags & kUnparkReload) != 0 && status != nullptr) {
    status->ClearFlags(kParkFlags, 0);
    actionFlags &= ~kUnparkReload;
    if (!RemountOnUnpark()) ResetMotNodeAction(this);
    // When both mode tests pass, an actor that has just been shown is frozen straight away.
    if (TestGameModeFlags(0x800000, 0) && TestGameModeFlags(0x100000, 0)) status->SetFlags(kFreezeFlags, 0);
  }
  if ((actionFlags & kEventHeld) != 0 && status != nullptr && (status->FirstFlags() & kStatusEventControl) == 0) {
    actionFlags &= ~kEventHeld;
  }
}

bool CActModuleActionMotNode::RemountOnUnpark() {
  if (status == nullptr || !InRange(status->index, 0, kHighestUnitActor)) return false;
  const uint32_t flags = status->FirstFlags();
  if ((flags & kStatusOfficer) == 0 || (flags & kStatusHidden) != 0) return false;
  const int32_t mountIndex = GetActorServices().officerMountIndex(status->index);
  // Mounts are accepted only from indices 150 to 299, above the unit range. One that already has a
  // rider is refused, and the caller then does the ordinary reset.
  if (!InRange(mountIndex, 150, 299)) return false;
  CActDataBase* mount = ActorAtIndex(GetActorManager(), mountIndex);
  CActModuleStatusBase* mountStatus = mount != nullptr ? mount->GetStatus() : nullptr;
  if (mountStatus == nullptr || !motnode::IsMountKind(mountStatus->kind) || mountStatus->GetRider() != nullptr) return false;
  // The target is set on the mount's behavior and names the officer, not the other way round.
  CallBehaviorMount(mountIndex, status->index);
  RequestRecovery(this);
  return true;
}

// ---------------------------------------------------------- the free functions

void ClearNodeState(CActModuleActionMotNode* action) {
  // Node lookups need LoadNodeTables after this. The reload command calls it at once, while a
  // parked actor stays without tables until Unpark. Action flags and node timers are not touched.
  if (action == nullptr) return;
  for (const MotNodeTable*& table : action->nodeTables) table = nullptr;
  action->previousNodeTime = -1.0f;
  action->chainCount = 0;
  action->actionTime = 0.0f;
  action->currentNode = nullptr;
  action->previousNode = nullptr;
  action->transition = nullptr;
}

bool IsUnparkTick() {
  if (TestGameModeFlags(0x1000, 0) && TestGameModeFlags(0x60, 0)) return true;
  // The window is as wide as one frame's step, so a counter that skips values still hits it. With
  // a factor of 1 and 2 ticks per frame, remainders 0 and 1 pass, about once every 60 counts. The
  // mode flags above lift this limit.
  const float c = static_cast<float>(GetModeFrameCounter() % 60u);
  return c < GetActorSystemGlobals().stepFactor * static_cast<float>(GetCurrentTicksPerFrame());
}

float GetSkillBonusAtLevel(int32_t level) {
  // The skill value is a percentage per level: level 10 with a value of 5 gives 0.5.
  return static_cast<float>(level) * static_cast<float>(GetWeaponSkillValue(44)) * 0.01f;
}

float GetSkillBonus(int32_t player) {
  // Players other than 0 and 1 get zero, which ServeActionRequest takes as no second emission.
  if (player != 0 && player != 1) return 0.0f;
  return GetSkillBonusAtLevel(GetActorServices().playerWeaponSkillLevel(player, 44));
}

void SetActorLinkFlag(int32_t index) {
  CActDataBase* actor = ActorAtIndex(GetActorManager(), index);
  if (actor != nullptr) actor->GetStatus()->SetFlags(0x20000, 0);
}

void CallBehaviorMount(int32_t index, int32_t officer) {
  CActDataBase* actor = ActorAtIndex(GetActorManager(), index);
  if (actor != nullptr && actor->GetBehavior() != nullptr) actor->GetBehavior()->SetMountTarget(officer);
}

void RecordPairEvents(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr) return;
  const int32_t bucket = actor->GetStatus()->passLane;
  // The pair list ends with a null pointer. Each kind 4 pair that includes the actor adds one
  // entry to the actor's own lane, with the partner's index in the low 16 bits and the event mark
  // added.
  for (CActPairBase* const* pair = manager->pairs.allPairs; *pair != nullptr; ++pair) {
    if ((*pair)->kind != 4 || !(*pair)->IsPartner(actor)) continue;
    const uint32_t partner = static_cast<uint32_t>((*pair)->PartnerIndex()) & 0xFFFFu;
    QueueBucketEntry(&manager->bucketLists.pairEvents, bucket, partner | kBucketEntryPairEvent);
  }
}

void HandleObjectDefeat(CActModuleActionMotNode* action) {
  CActModuleStatusBase* status = action != nullptr ? action->status : nullptr;
  CActModulePositionBase* position = action != nullptr ? action->position : nullptr;
  if (status == nullptr || position == nullptr) return;
  const ActorServices& services = GetActorServices();
  hxgl::S_VECTOR4 point = position->Position;
  // Raises the effect to half the body height, so a height of 180 places it 90 above the position.
  // The sounds below use the unraised position.
  point.y += status->GetBodyHeight() * 0.5f;
  const int32_t handle = services.startObjectDefeatEffect(status->GetCharaId(), &point, status->GetBodyRadius(),
                                                          120.0f / 60.0f);
  ActorManager* manager = GetActorManager();
  // An empty handle means there is no effect to track.
  if (handle != kStageIdEmpty) TrackActorEffect(manager, handle);
  const int32_t subKind = status->GetModelId();
  // The effect above is for every object, but only models 123 to 136 have a sound. Within them 123
  // and 129 play two, and those not listed fall to the default.
  if (!InRange(subKind, 123, 136)) return;
  uint32_t sound = 0;
  switch (subKind) {
    case 123: case 129:
      services.playPositionalSe(611, &position->Position, &sound);
      services.playPositionalSe(617, &position->Position, &sound);
      break;
    case 124: case 125: case 126: case 133: case 134:
      services.playPositionalSe(576, &position->Position, &sound);
      break;
    default:
      services.playPositionalSe(615, &position->Position, &sound);
      break;
  }
}
