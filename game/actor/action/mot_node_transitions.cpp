// How the motion-node action leaves its node: picking a transition of the
// current node, the deferred (pending) transition that waits for the
// node's end, and everything a taken transition does on top of the node
// entry.
//
// Sections: helpers, selection, the node end and the request, taking a
// transition.

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_act_seq.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/data/state/character_record.h"

using motnode::Any;
using motnode::AttributesOf;
using motnode::CharacterAt;
using motnode::FacingModule;
using motnode::Hi;
using motnode::InRange;
using motnode::IsMountKind;
using motnode::Lo;

// ---------------------------------------------------------------------- helpers

namespace {

// The character type whose entry into a message node puts the actor on
// the watch list instead of restarting it.
constexpr int16_t kWatchedCharacterType = 183;

}  // namespace

// -------------------------------------------------------------------- selection

int32_t CActModuleActionMotNode::PrecheckTransition(const MotNodeTransition* t) {
  // Gives three answers: 1 when no transition is waiting, 0 when t has just replaced the waiting
  // one, and 2 when a transition is waiting and t does not displace it.
  if ((actionFlags & kActTimedTransitionPending) == 0) return 1;
  const int32_t pendingPriority = pendingTransition != nullptr ? pendingTransition->priority : -1;
  // The priority test is strict, so on a tie the earlier choice stays: against a waiting priority
  // of 3, another 3 is refused and a 4 is kept. With the flag up but no pointer the floor is -1,
  // so priority 0 is enough. Input and conditions are tested only once the cheaper checks have
  // passed.
  if (t->windowKind == 2 && t != pendingTransition && t->priority > pendingPriority && TestTransitionInput(t) &&
      TestTransitionConditions(t)) {
    pendingTransition = t;
    return 0;
  }
  return 2;
}

// The pointer and the flag go up together because AdvanceAtNodeEnd takes the waiting transition
// only when both are set, and PrecheckTransition looks at the flag first.
int32_t CActModuleActionMotNode::SetPendingTransition(const MotNodeTransition* t) {
  pendingTransition = t;
  actionFlags |= kActTimedTransitionPending;
  return 0;
}

// ------------------------------------------------------ the node end and the request

void CActModuleActionMotNode::AdvanceAtNodeEnd() {
  // A waiting transition expires with its window. With windowEnd 40 it is taken at time 40.0, but
  // at 40.5 it is passed over and the node's own end transition is looked up instead.
  if (pendingTransition != nullptr && (actionFlags & kActTimedTransitionPending) != 0 &&
      actionTime <= static_cast<float>(pendingTransition->windowEnd)) {
    TakeTransition(pendingTransition, false);
    return;
  }
  if (const MotNodeTransition* end = SelectEndTransition()) {
    TakeTransition(end, false);
    return;
  }
  // With no end transition the action falls back to node 0. This path bypasses TakeTransition,
  // which would drop the waiting transition itself, so the pointer and its flags are cleared here.
  EnterNode(0);
  pendingTransition = nullptr;
  actionFlags &= ~(kActTimedTransitionPending | kActFireTimedTransition);
}

// A restart request is served even when onlyReset is true; that argument only holds back the
// search for a new transition.
void CActModuleActionMotNode::AdvanceNow(bool onlyReset) {
  if ((actionFlags & kActRequestRestart) != 0) {
    // With no transition set, GetRequestDirectionOffset answers 0 and GetNodeStartTime gives the
    // bare base time, so nothing of the last transition leaks into the restarted action.
    transition = nullptr;
    Start();
    actionFlags &= ~(kActLowRequests | kActFireTimedTransition | kActRequestNode3040);
    return;
  }
  if (onlyReset) return;
  if (const MotNodeTransition* next = SelectTransition()) TakeTransition(next, false);
}

// The result is added to the transition's target, so nodes for different directions must have
// consecutive numbers. The flags are tested in order and the first one set decides; with none set
// the target is used as it is.
int32_t CActModuleActionMotNode::GetRequestDirectionOffset() const {
  if (transition == nullptr) return 0;
  const float d = actionRequest.requestDirection;
  const uint32_t flags = transition->transitionFlags;
  if (Any(flags, 0x8000)) return GetDirectionClass(d);
  // Splits front from back at a quarter turn: a direction of -1.0 gives 0, while 2.0 gives 1,
  // which turns target 100 into node 101.
  if (Any(flags, 0x10000)) return (d < 0.0f ? -d : d) < hxgl::kPi * 0.5f ? 0 : 1;
  if (Any(flags, 0x20000)) return d >= 0.0f ? 0 : 1;
  return 0;
}

// Reads nodeBaseTime, the current transition and the 0x80000 flag, so TakeTransition must have set
// all three before it calls this.
float CActModuleActionMotNode::GetNodeStartTime() const {
  const float base = actionRequest.nodeBaseTime;
  const int32_t k = transition != nullptr ? transition->blendKind : 255;
  // A missing transition counts as blend kind 255 and leaves here, which keeps the dereference
  // below away from a null pointer.
  if (k > 3) return base;
  if ((actionFlags & Lo(0x80000)) != 0) return base + frameStep;
  // Kinds 0 to 2 start early by the blend length, less one step. With base 0, 8 blend frames and a
  // step of 1 the node starts at -7, so its time reaches 0 as the blend runs out.
  if (k != 3) return base - (static_cast<float>(transition->blendFrames) - frameStep);
  return base;
}

// Only an actor on a player side can pass. Any level of weapon skill 37 is enough, and without it
// low life still counts.
bool CActModuleActionMotNode::HasGuardSkill() const {
  const int32_t slot = GetActorSideFromFlags(status);
  if (slot < 0) return false;
  if (GetActorServices().playerWeaponSkillLevel(slot, 37) != 0) return true;
  return IsStatusLifeLow(status);
}

// A negative link index means no partner, and any side other than 0 or 1 has none.
bool CActModuleActionMotNode::HasPlayerPartnerHandle(int32_t player) const {
  if (player != 0 && player != 1) return false;
  const int32_t first = GetPlayerLinkTargetIndex(0);
  if (player == 0) return first >= 0;
  if (GetPlayerLinkTargetIndex(1) >= 0) return true;
  // Player 1 also counts player 0's handle when it names player 1's unit.
  ActorPlayerUnit unit;
  // If player 1 has no link of its own and player 0's link is 12, player 1 still passes when its
  // own unit is actor 12.
  return first >= 0 && GetActorServices().playerUnit(1, &unit) && unit.actor == first;
}

// ------------------------------------------------------------ taking a transition

void CActModuleActionMotNode::TakeTransition(const MotNodeTransition* t, bool keepFlag) {
  if (t == nullptr) return;
  // Has to be stored before the offset is worked out, since GetRequestDirectionOffset reads the
  // flags from this field and not from t.
  transition = t;
  const int32_t offset = (actionFlags & kActRequestPending) != 0 ? GetRequestDirectionOffset() : 0;
  EnterNode(t->target + offset);

  // Read after EnterNode, because everything below compares the node just left (p) with the node
  // just entered (n). Many effects fire only on the edge, when a bit is set in one and not in the
  // other, so moving between two nodes that share the bit does not repeat them.
  const MotNodeAttributes& p = AttributesOf(previousNode);
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const uint32_t flags = t->transitionFlags;
  const int32_t kind = status != nullptr ? status->kind : -1;
  const int32_t slot = GetActorSideFromFlags(status);
  const bool player = slot >= 0;
  const int32_t previousId = previousNode != nullptr ? previousNode->nodeId : -1;
  const int32_t newId = GetNodeId();
  CActModulePositionBase* active = FacingModule(this);
  const ActorServices& services = GetActorServices();

  // The forced flag, the turn latch, chain and the rush timer.
  if (keepFlag) actionFlags |= kActForcedEntry;
  else actionFlags &= ~kActForcedEntry;
  const bool test50 = TestActionState(50);
  // The latch goes up in two cases: the 0x400 bit is lost while action state 50 is off, or the old
  // node had 0x8000 and the new one lacks either the 0x400 bit or state 50.
  if ((Any(p.nodeFlagsLo, 0x400) && !Any(n.nodeFlagsLo, 0x400) && !test50) ||
      (Any(p.nodeFlags2Lo, 0x8000) && (!Any(n.nodeFlagsLo, 0x400) || !test50))) {
    actionFlags |= Lo(0x40);
  }
  if (Any(flags, 0x800)) actionFlags |= Lo(0x200);
  // A transition either raises the chain, leaves it alone or, with neither flag, breaks it back to
  // 0.
  if (Any(flags, kTransitionChains)) IncrementChainCount(this);
  else if (!Any(flags, kTransitionKeepsChain)) chainCount = 0;
  if (Any(flags, 0x80) && status != nullptr) status->StartRushTimer(180.0f);

  // Timed states the transition or the node gives.
  if (!player && Any(n.nodeFlagsHi, 0x20000000)) GiveTimedState(this, 32, 90.0f);
  if (Any(flags, 0x8000000)) {
    // The skill value lengthens timed state 34. With a value of 5, added state 46 gives 1.5 times
    // 420, or 630; a player at skill level 2 without that state gets 1.1 times, or 462. State 46
    // comes first, and then the level is not looked at.
    const float v = static_cast<float>(GetWeaponSkillValue(43));
    float g = 1.0f;
    if (addedStateCount[46] > 0) {
      g = 1.0f + 0.1f * v;
    } else if (player) {
      const int32_t level = services.playerWeaponSkillLevel(slot, 43);
      if (level != 0) g = 1.0f + static_cast<float>(level) * v * 0.01f;
    }
    GiveTimedState(this, 34, 420.0f * g);
    if (active != nullptr && status != nullptr) services.playActionSe(96, &active->Position, status->index, 1.0f);
  }

  // The blend into the new node's clip.
  float f = 0.0f;
  if (t->blendKind <= 3) {
    actionFlags |= Lo(0x4000);
  } else {
    actionFlags &= ~Lo(0x4000 | 0x80000);
  }
  // Only blend kind 1 fills the counters; every other kind writes 0, so no count from an earlier
  // blend carries on.
  const float blend = t->blendKind == 1 ? static_cast<float>(t->blendFrames) : 0.0f;
  blendCounters[0] = blendCounters[1] = blend;
  if (t->blendKind == 2) {
    actionFlags |= Lo(0x80000);
    // Kind 2 carries over how far the old node had run past the window start. Left at 34 with a
    // window start of 30, f is 4, and a start offset of 10 then gives a base time of 14 further
    // down.
    if (t->windowStart > 0) f = previousNodeTime - static_cast<float>(t->windowStart);
  }

  // Entering and leaving a guarding node.
  const bool guardNow = Any(n.nodeFlagsHi, 0x4000);
  const bool mount = IsMountKind(kind);
  // These effects belong to the moment of entry, so passing from one guarding node to another
  // neither uses stock again nor renews the timed states.
  if (guardNow && !Any(p.nodeFlagsHi, 0x4000)) {
    if (HasGuardSkill()) actionFlags |= Hi(0x80);
    if (player && HasPlayerPartnerHandle(slot)) GiveTimedState(this, 37, 105.0f);
    if (!InRange(kind, 87, 90)) GiveTimedState(this, 39, 85.0f);
    if (controllers_[3] != nullptr) controllers_[3]->Stop();
    nodeTimers[9] = 0.0f;
    nodeTimers[3] = 0.0f;
    if (status != nullptr) status->UseRanbuStock();
    if (input != nullptr) input->Vibrate(1);
    if (mount && status != nullptr) status->SetRateC(2.0f);
  } else if (!guardNow && mount && status != nullptr) {
    // Runs on every entry of a mount into a node without the guard bit, not just on leaving guard,
    // so the 2.0 set above cannot outlast the guard.
    status->SetRateC(1.0f);
  }

  // Leaving the held-object band drops the held object.
  if (InRange(previousId, 1500, 1709) && !InRange(newId, 1500, 1709) && !Any(flags, 0x4000) && status != nullptr &&
      status->IsDualWeapon()) {
    // Node 1600 to 1800 drops the object, 1600 to 1650 keeps it, and transition flag 0x4000 lets
    // it be carried out of the band.
    status->SetDualWeapon(false);
    heldObject = nullptr;
  }

  // The motion hand-over of the previous node's clip.
  CActModuleMotionBase* motion = status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
  // Samples the old clip at the time it was left and stores the result in the request. Without a
  // motion module or a previous node nothing is stored, though the callers still raise their
  // flags.
  auto handOver = [&]() {
    if (motion != nullptr && previousNode != nullptr) {
      motion->SampleRootHeight(&actionRequest.savedMotion.frame, previousNode->motion, previousNodeTime);
    }
  };
  const bool firstCase = !Any(p.nodeFlagsLo, 0x800) && Any(n.nodeFlagsLo, 0x400) && n.modelParam != 0 &&
                         (Any(p.nodeFlagsLo, 0x400) || !Any(n.nodeFlagsLo, 0x780000)) && !Any(flags, 0x80000000u);
  const bool ridingCase = kind == 48 && Any(n.nodeFlagsHi, 0x100) && InRange(n.nodeClass, 0, 6) &&
                          !InRange(p.nodeClass, 0, 6);
  // While kActStartCleared is up these two cases do not sample again, so the height they saved
  // first is not overwritten by them.
  if ((firstCase || ridingCase) && (actionFlags & kActStartCleared) == 0) {
    handOver();
    actionFlags |= kActStartCleared;
  }
  // Only gaining the 0x800 bit samples the clip; losing it just raises a flag. When this follows
  // the case above in one transition, it samples the same clip at the same time.
  if (!Any(p.nodeFlagsLo, 0x800) && Any(n.nodeFlagsLo, 0x800)) {
    handOver();
    actionFlags |= Lo(0x400);
  } else if (Any(p.nodeFlagsLo, 0x800) && !Any(n.nodeFlagsLo, 0x800)) {
    actionFlags |= Lo(0x800);
  }

  // Guard marks handed to the Status flags.
  if (TestActionState(10) && status != nullptr) {
    // Has to run before the entry clears further down, which wipe both of these action bits.
    if ((actionFlags & Lo(0x800000)) != 0) status->SetFlags(0x40000, 0);
    if ((actionFlags & Lo(0x1000000)) != 0) status->SetFlags(0x80000, 0);
  }

  // Message nodes: the actor the behaviour names hears of the entry.
  const int32_t messageTarget = behavior != nullptr ? behavior->GetMountTarget() : -1;
  auto postMessage = [&]() {
    CActDataBase* target = ActorAtIndex(GetActorManager(), messageTarget);
    if (target != nullptr && status != nullptr) services.postActorMessage(target, status->owner);
  };
  if (Any(n.nodeFlagsHi, 0x2000) && !Any(p.nodeFlagsHi, 0x2000)) postMessage();
  if (Any(n.nodeFlagsLo, 0x2000) && !Any(p.nodeFlagsLo, 0x2000) && !Any(n.nodeFlags2Lo, 0x800)) {
    const int32_t v = messageTarget;
    const bool messaged = InRange(v, 150, 299) || InRange(v, 555, 576);
    if (messaged) postMessage();
    // Reached when the named index lies outside both message bands. The watched type is flagged
    // and listed, any other actor starts over, and both paths return, so none of the later entry
    // steps run for them here.
    if (!messaged && status != nullptr) {
      const CharacterRecord* record = CharacterAt(ResolveActorSlotId(status->index));
      if (record != nullptr && record->typeCode == kWatchedCharacterType) {
        status->SetFlags(0x1000 | 0x100, 0);
        if (ActorManager* manager = GetActorManager()) AddActorToWatchList(&manager->watchList, status->owner);
        return;
      }
      Start();
      return;
    }
  }

  // Object actors.
  bool positionKept = false;
  if ((kind == 43 || kind == 44) && status != nullptr) {
    // positionKept makes the later ApplyEntryPosition be skipped, so the object stays where it is
    // while entry facing and speed still apply.
    if (Any(flags, 0x80000)) {
      if ((status->objectFlags & 0x1) != 0) status->objectState = 0;
      status->SetFlags(0x20000, 0);
      positionKept = true;
    }
    if (Any(flags, 0x400000)) status->SetFlags(0x1400, 0);
  }

  // Controllers, ailments, flag word and the input modes.
  if (!TestActionState(2) && controllers_[6] != nullptr) controllers_[6]->Stop();
  if (!TestActionState(10)) {
    EndAddStateKind(this, 7);
    EndAddStateKind(this, 11);
  }
  if (InRange(kind, 0, 42) || InRange(kind, 49, 66)) {
    // Node bit 0x20 drives mark 0x2 and bit 0x40 drives mark 0x4. A mark is cleared whenever the
    // new node lacks the bit but set only on the edge, so one cleared during a node does not come
    // back on moving to another node with the same bit.
    for (uint32_t bits : {0x20u, 0x40u}) {
      const uint16_t mark = bits == 0x20u ? 0x2 : 0x4;
      if (!Any(n.nodeFlags2Lo, bits)) flagWord = static_cast<uint16_t>(flagWord & ~mark);
      else if (!Any(p.nodeFlags2Lo, bits)) flagWord = static_cast<uint16_t>(flagWord | mark);
    }
  }
  // Both modes are switched on or off on each entry that gets here, so a node never inherits them
  // from the one before.
  if (input != nullptr) {
    if (Any(n.nodeFlagsHi, 0x20000)) input->EnableRotaryInput();
    else input->DisableRotaryInput();
    if (Any(n.nodeFlags2Lo, 0x10000)) input->EnableFlickInput();
    else input->DisableFlickInput();
    if (Any(n.nodeFlags2Lo, 0x800)) input->SetDirection(hxgl::kTwoPi, 14400);
  }

  // The camera view of the targeted object.
  if (Any(n.nodeFlagsHi, 0x40000) && !Any(p.nodeFlagsHi, 0x40000) && status != nullptr && input != nullptr) {
    CActDataBase* object = status->GetCounterPartner(true);
    if (object != nullptr && input->IsViewRelative()) {
      services.startActorView(object->GetStatus()->index, input->GetViewIndex());
    }
  }

  // A lift node under a held speed state.
  if (((addedStateCount[2] > 0 && player) || addedStateCount[51] > 0) && Any(n.nodeFlagsHi, 0x80000) &&
      !Any(p.nodeFlagsHi, 0x80000) && !Any(n.nodeFlagsLo, 0x100)) {
    // Added state 2 counts for players only, state 51 for any actor.
    GiveTimedIntervalState(this, 35, 25.0f, 8.0f, 0.0f);
  }

  // A player's transition into a scripted scene: the behaviour names the
  // sequence kind and the gimmick.
  if (player && Any(flags, 0x4000000) && behavior != nullptr) {
    StartActionSequence(GetActorManager(), behavior->GetNearGimmickIndex(), status->owner, behavior->GetMountTarget());
  }

  // A held object of a player's gives up the player's object view.
  if (kind == 44 && status != nullptr && Any(n.nodeFlagsLo, 0x20000000) && !Any(p.nodeFlagsLo, 0x20000000)) {
    const int32_t subKind = status->GetModelId();
    CActDataBase* holder = status->GetRider();
    // The view belongs to the side of whoever holds the object, so the side comes from the rider.
    // With no rider it is -1 and no view is ended.
    const int32_t holderSide = holder != nullptr ? GetActorSideFromFlags(holder->GetStatus()) : -1;
    if ((subKind == 123 || subKind == 128) && holderSide >= 0) services.endViewIfType3(holderSide);
  }

  // The entry clears and the node's start time.
  if (!Any(n.nodeFlags2Lo, 0x100)) actionFlags &= ~Hi(0x200);
  if (status != nullptr) status->hitWord = 0;
  // Clears the per-node bits, so anything above that reads them, such as the guard marks, must
  // stay above this line.
  actionFlags &= ~Lo(0x80000000u | 0x40000000 | 0x8000000 | 0x4000000 | 0x1000000 | 0x800000);
  actionFlags &= ~Hi(0x800 | 0x2 | 0x1);
  UpdateChargeLevel();
  // The base time must be written before GetNodeStartTime, which builds on it; f is 0 except for
  // blend kind 2.
  actionRequest.nodeBaseTime = static_cast<float>(t->startOffset) + f;
  actionTime = GetNodeStartTime();
  pendingTransition = nullptr;
  actionFlags &= ~(kActTimedTransitionPending | kActFireTimedTransition);

  // The override position module belongs to the node that set it.
  if ((Any(p.nodeFlagsLo, 0x2000) && !Any(n.nodeFlagsLo, 0x2000)) ||
      (Any(p.nodeFlagsHi, 0x2000) && !Any(n.nodeFlagsHi, 0x2000))) {
    // Losing the 0x2000 bit in either flag word is enough to let the module go.
    facingSource = nullptr;
  }
  if ((actionFlags & Hi(0x400000)) != 0 && Any(flags, 0x40000000)) actionFlags |= Hi(0x800000);

  // Entry facing, speed and place.
  ApplyEntryFacing(position);
  ApplyEntryVelocity(position);
  if (!positionKept) ApplyEntryPosition(position);
  // Cleared first and then worked out afresh from the new node's event rows, so the bit always
  // describes the current node.
  actionFlags &= ~Hi(0x80000);
  if (AnyEventRowHas(currentNode, 0x200)) actionFlags |= Hi(0x80000);

  // Leaving the group.
  if (Any(flags, 0x200)) {
    selector = 255;
    ReleaseFromGroupList(this);
  }

  // Pose layers end with the node that showed them.
  const bool fromLayered = Any(p.nodeFlagsLo, 0x40000);
  // The two conditions exclude each other through fromLayered. In action state 10 the layers of a
  // layered node stay up unless a request is pending.
  const bool a = fromLayered && (!TestActionState(10) || (actionFlags & kActRequestPending) != 0);
  // Entering the same node id again leaves b false, so a node that loops onto itself asks for no
  // reset here.
  const bool b = !fromLayered && previousId != newId;
  ResetPoseLayers(&poseLayers, a, b);

  // A leaning node starts upright.
  if (n.framingKind == 6 && p.framingKind != 6) framingWord[0] = framingWord[1] = 0;
}
