// The motion-node action's late per-frame operations: stepping and
// expiring the added states, the hold gate and the input turning hold, the
// player sync with its hold timer, recovery skills and game-mode flags,
// the player's mount call and the motion-set swap of a node entry.
//
// Sections: the added states, the hold gate, the player sync, the mount
// and the motion set, the actors in reach.

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

using motnode::AttributesOf;
using motnode::Hi;
using motnode::InRange;

namespace {

constexpr uint64_t kSyncStatesForcedOut = Hi(0x8000);  // the motion set was swapped
constexpr uint64_t kSyncMarkerEnds = Hi(0x40);
constexpr uint16_t kSyncHoldLevelChanged = 0x1;
constexpr int32_t kSyncUnitStateWord = 360;
constexpr int32_t kSyncUnitFlagWord = 362;
constexpr float kSyncNearZero = 1.1920929e-5f;

// Kinds 4..30 but 6..12 and 18..21 belong to the motion set: a swap ends
// them.
bool EndsWithMotionSet(int32_t kind) {
  return InRange(kind, 4, 30) && !InRange(kind, 6, 12) && !InRange(kind, 18, 21);
}

}  // namespace

// ------------------------------------------------------------- the added states

void CActModuleActionMotNode::StepAddedStates(float step) {
  const int32_t nodeId = currentNode != nullptr ? currentNode->nodeId : -1;
  for (CActAddStateBase* state = actionRequest.addedStates; state != nullptr;) {
    CActAddStateBase* next = state->next;
    const int32_t kind = state->kind;
    bool forced = (actionFlags & kSyncStatesForcedOut) != 0 && EndsWithMotionSet(kind);
    if (kind == 27 && InRange(nodeId, 1500, 1709)) forced = true;
    if (kind == 25) forced = forced || TestActionState(20) || TestActionState(15) || (actionFlags & kSyncMarkerEnds) != 0;
    // Every state runs its clock, also the ones ended anyway.
    const bool ranOut = state->Step(step);
    if (ranOut || forced) {
      if (kind == 8) StopFreeze(this);
      if (kind == 30 && status != nullptr) {
        // The player's unit loses the mark its kind-30 state held up.
        const ActorServices& services = GetActorServices();
        for (int32_t slot = 0; slot < 2 && status->index >= 0 && status->index < 150; ++slot) {
          ActorPlayerUnit unit;
          if (!services.playerUnit(slot, &unit) || unit.actor != status->index) continue;
          if (slot >= services.playerCount() || (slot == 1 && TestGameModeFlags(0x800000, 0))) break;
          services.clearPlayerUnitWordBits(slot, kSyncUnitFlagWord, 0x1);
          break;
        }
      }
      UnlinkAddState(this, state);
      ReleaseAddState(state, GetActorManager());
    }
    state = next;
  }
}

// --------------------------------------------------------------- the hold gate

namespace {

constexpr float kHoldGateViewDistance = 2000.0f;
constexpr float kHoldGateSteadyAngle = 0.17453292f;
constexpr uint64_t kHoldGateBlockingHigh = Hi(0x200000) | Hi(0x40000);
constexpr uint64_t kHoldGateBlockingHigh2 = Hi(0x8) | Hi(0x400000);
constexpr uint32_t kTurnHoldKeepsFacing = 0x1000;  // nodeFlags2 low
constexpr uint32_t kTurnHoldClears = 0x800;        // nodeFlags2 low
constexpr uint32_t kTurnHoldHeld = 0x200000;       // nodeFlags high
constexpr uint32_t kTurnRequestTime = 14400;

}  // namespace

void CActModuleActionMotNode::UpdateHoldGate() {
  const int32_t mode = actionRequest.facingMode;
  if (mode != 0) {
    actionRequest.markD = 1;
    if (mode == 1 && model != nullptr) {
      // A close camera of either view lifts the gate.
      const ActorServices& services = GetActorServices();
      if ((services.gameFlagByte(0) != 0 && model->GetViewDistance(0) < kHoldGateViewDistance) ||
          (services.gameFlagByte(1) != 0 && model->GetViewDistance(1) < kHoldGateViewDistance)) {
        actionRequest.markD = 0;
      }
    }
  } else {
    actionRequest.markD = 0;
  }
  actionFlags &= ~kActDecisionsSuspended;
  if (actionRequest.markD == 0 || status == nullptr) return;

  CActModulePositionBase* active = motnode::FacingModule(this);
  const float vertical = active != nullptr ? active->VerticalSpeed : 0.0f;
  if (vertical < 0.0f) return;
  if ((actionFlags & kActLowRequests) != 0 || (actionFlags & kHoldGateBlockingHigh) != 0) return;
  if (input == nullptr || !input->IsInputWordRepeated() || !input->IsDirectionSteady(kHoldGateSteadyAngle)) return;
  if ((actionFlags & kHoldGateBlockingHigh2) != 0) return;
  if ((AttributesOf(currentNode).nodeFlagsLo & 0x1000) != 0 && vertical > 0.0f) return;
  if (IsVehicleKind(status->kind) && TestActionState(5)) {
    CActDataBase* rider = status->GetRider();
    if (rider != nullptr && (rider->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0) return;
  }
  actionFlags |= kActDecisionsSuspended;
}

void CActModuleActionMotNode::ApplyInputTurnHold() {
  if (input == nullptr) return;
  const MotNodeAttributes& a = AttributesOf(currentNode);
  if ((a.nodeFlags2Lo & kTurnHoldKeepsFacing) != 0) {
    CActModulePositionBase* active = motnode::FacingModule(this);
    if (active != nullptr && ((a.nodeFlagsHi & kTurnHoldHeld) != 0 ||
                              std::fabs(hxgl::kTwoPi - input->GetDirection()) <= 0.1f)) {
      input->SetDirection(active->Rotation.y, kTurnRequestTime);
    }
  }
  if ((a.nodeFlags2Lo & kTurnHoldClears) != 0) input->SetDirection(hxgl::kTwoPi, kTurnRequestTime);
}

// ------------------------------------------------------------- the player sync

namespace {

constexpr uint32_t kSyncNodeNoHold = 0x400;         // nodeFlags high
constexpr uint32_t kSyncNodeHoldBlocked = 0x4400;   // nodeFlags high
constexpr uint32_t kSyncNodeAwakeFlags = 0x6000;    // nodeFlags high
constexpr uint32_t kSyncNodeAwakeShown = 0x4000;    // nodeFlags high
constexpr uint32_t kSyncNodeGuard = 0x40000;        // either nodeFlags word
constexpr uint32_t kSyncNodeKeepsAnchor = 0x100;    // nodeFlags2 low
constexpr uint64_t kSyncBusyHigh = Hi(0x80000);
constexpr uint64_t kSyncFrameRequest = 0x40000;     // low: served by the status
constexpr uint64_t kSyncFacesAnchor = Hi(0x200);
constexpr uint64_t kSyncLandedFall = Hi(0x80);
constexpr int32_t kSyncActionTypeCount = 125;
constexpr float kSyncLowLifeGauge = 0.041666f;
constexpr int32_t kSyncAllyBonusKind = 48;
constexpr float kSyncAllyBonusFrames = 120.0f;
constexpr float kSyncAllyRange = 1000.0f;

// The second `second` of every minute of the battle clock falls in this
// frame.
bool IsMinuteMarkNow(float seconds, float stepSeconds, float second) {
  const float t = std::fmod(seconds, 60.0f);
  return t <= second && second < t + stepSeconds;
}

// 1 plus a share for every actor near: a lot for a player's, less for an
// officer's (flag bit 31), a little for anyone else; the hidden ones
// (second word bit 16) count nothing.
float AllyBonus(CActDataBase* actor) {
  // Every actor may be near: too large for a worker's stack.
  thread_local CActDataBase* near[kActorSlotCount];
  const int32_t count = CollectActorsWithin(actor, kSyncAllyRange, near, kActorSlotCount);
  float r = 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const CActModuleStatusBase* other = near[i]->GetStatus();
    if ((other->SecondFlags() & 0x10000) != 0) continue;
    if ((other->SecondFlags() & 0x1) != 0) {
      r += 0.3f;
    } else if (static_cast<int32_t>(other->FirstFlags()) < 0) {
      r += 0.1f;
    } else {
      r += 0.02f;
    }
  }
  return r;
}

}  // namespace

void CActModuleActionMotNode::SyncPlayerStatus() {
  if (status == nullptr) return;
  const ActorServices& services = GetActorServices();
  const MotNodeAttributes& a = AttributesOf(currentNode);
  const int32_t slot = status->PlayerSlotFromFlags();
  CActModulePositionBase* active = motnode::FacingModule(this);

  bool free = false;
  if (slot >= 0 && services.playerControlByte(slot) == 1) {
    free = TestActionState(45) ? !status->IsRushTimerActive() : !IsTargetWithin1000();
  } else {
    free = !(status->IsRushTimerActive() || TestActionState(45));
  }
  status->PruneTargets(TestActionState(5) || (actionFlags & kSyncBusyHigh) != 0, free,
                               (a.nodeFlagsHi & kSyncNodeNoHold) == 0,
                               ((a.nodeFlagsLo | a.nodeFlagsHi) & kSyncNodeGuard) == 0);
  status->RefreshBattleFlags();
  actionFlags &= ~kSyncFrameRequest;

  if (slot >= 0) {
    const bool awake = status->IsAwake();
    const uint32_t t = slot == 0 ? 0x10000000u : 0x20000000u;
    const bool awakeNode = (a.nodeFlagsHi & kSyncNodeAwakeFlags) != 0;
    if (!TestGameModeFlags(t, 0)) {
      if (awakeNode || awake) SetGameFlags(t, 0);
    } else if (!awakeNode && !awake) {
      RequestClearGameModeFlags(t, 0);
    }
    services.setPlayerStateBits(slot == 0 ? 0x400u : 0x800u, awake && (a.nodeFlagsHi & kSyncNodeAwakeShown) != 0);
  }

  // The hold timer counts whole frames while the node and the weapon's
  // action type allow a hold and the button stays down.
  const int32_t type = status->GetWeaponTypeId();
  const bool holdBlocked = (a.nodeFlagsHi & kSyncNodeHoldBlocked) != 0 || input == nullptr ||
                           !input->TestInput(4, 6, 0.0f) || type < 0 || type >= kSyncActionTypeCount ||
                           services.actionTypeHoldAllowed(type) == 0;
  if (slot < 0 || holdBlocked) {
    holdTimer = 0.0f;
  } else {
    const int32_t before = GetHoldLevel();
    holdTimer += static_cast<float>(static_cast<uint32_t>(std::max(frameStep, 0.0f)));
    if (GetHoldLevel() != before) flagWord |= kSyncHoldLevelChanged;
  }

  if (slot >= 0 && IsLifeRatioLow(status) && status->AddRanbuGauge(frameStep * kSyncLowLifeGauge)) {
    PlayGaugeSound(this);
  }
  if (slot >= 0 && status->AddStratagemGauge(frameStep * static_cast<float>(services.gaugeFillRate()) / 1000.0f)) {
    PlayGaugeSound(this);
  }
  if ((a.nodeFlags2Lo & kSyncNodeKeepsAnchor) == 0) actionFlags &= ~kSyncFacesAnchor;
  if (TestActionState(50) && active != nullptr && active->VerticalSpeed < 0.0f &&
      std::fabs(active->Position.y - active->GetGroundHeight()) <= kSyncNearZero) {
    actionFlags |= kSyncLandedFall;
  }
  if (slot < 0) return;

  const float seconds = services.battleSeconds();
  const float stepSeconds = frameStep / 60.0f;
  const float maxLife = status->GetMaxLife();
  if (services.playerWeaponSkillLevel(slot, 48) != 0 && maxLife > 0.0f && status->GetLife() / maxLife > 0.3f &&
      IsMinuteMarkNow(seconds, stepSeconds, static_cast<float>(slot))) {
    status->Damage(std::max(1.0f, maxLife / 1000.0f), true);
  }
  if (services.playerWeaponSkillLevel(slot, 49) != 0 &&
      IsMinuteMarkNow(seconds, stepSeconds, 2.0f * static_cast<float>(slot))) {
    // The bonus runs its 120 frames; a linked one starts again.
    GiveIntervalState(this, kSyncAllyBonusKind, kSyncAllyBonusFrames, AllyBonus(status->owner));
  }
  const uint16_t unitState = services.playerUnitWord(slot, kSyncUnitStateWord);
  if ((unitState & 0x2000) != 0) {
    status->SetFlags(0, 0x400000);
  } else {
    status->ClearFlags(0, 0x400000);
  }
  if ((status->FirstFlags() & kStatusDead) != 0 && (unitState & 0x4000) != 0) {
    // The unit's revival: the actor stands again with a full gauge share.
    status->SetFlags(0, 0x800000);
    status->ClearFlags(kStatusDead, 0);
    status->AddStratagemGauge(200.0f);
    services.clearPlayerUnitWordBits(slot, kSyncUnitStateWord, 0x4000);
  } else {
    status->ClearFlags(0, 0x800000);
  }
}

// ------------------------------------------------------ the mount and the motion set

namespace {

constexpr int32_t kSyncMountSound = 318;
constexpr uint32_t kSwapMotionSet = 0x200;   // transition flags
constexpr uint32_t kSwapDropsHeld = 0x2000;
constexpr uint32_t kSwapPutsAway = 0x4000;
constexpr int32_t kSwapKeepsHeldCondition = 33;

}  // namespace

void CActModuleActionMotNode::CallPlayerMount() {
  if (status == nullptr || input == nullptr || TestActionState(16)) return;
  const int32_t slot = status->PlayerSlotFromFlags();
  if (slot < 0 || !input->TestInput(10, 1, 0.0f)) return;
  const ActorServices& services = GetActorServices();
  if (!services.summonPlayerMount(slot, 0)) return;
  CActModulePositionBase* active = motnode::FacingModule(this);
  services.playActionSe(kSyncMountSound, active != nullptr ? &active->Position : nullptr, status->index, 1.0f);
}

void CActModuleActionMotNode::SwapMotionSetOnEntry() {
  if ((actionFlags & kActNodeEntered) == 0 || transition == nullptr || status == nullptr) return;
  const uint32_t flags = transition->transitionFlags;
  if ((flags & kSwapMotionSet) != 0) {
    if (status->CanSwitchWeapon()) {
      actionFlags |= kSyncStatesForcedOut;
      status->SwitchWeapon();
      status->ApplyWeaponCharaType();
      // The first table is the one the set choice gives; it keeps the
      // tables already set until that choice is made here.
      currentNode = FindNode(-1, nodeTables, transition->target, nullptr);
      for (int32_t i = 0; i < kMotNodeTableCount; ++i) {
        actionRequest.tableMotionPacks[i] = nodeTables[i] != nullptr ? nodeTables[i]->motionPack : nullptr;
      }
      heldObject = nullptr;
    }
    if (status->UsesAffinity()) status->UpdateAffinity(0);
    return;
  }
  if ((flags & kSwapDropsHeld) != 0) {
    if (!TestCondition(kSwapKeepsHeldCondition) || (status->SecondFlags() & 0x1000000) != 0) {
      status->SetDualWeapon(true);
      heldObject = nullptr;
    }
    return;
  }
  if ((flags & kSwapPutsAway) != 0) {
    status->SetDualWeapon(false);
    heldObject = nullptr;
  }
}

// ------------------------------------------------------------ the actors in reach

int32_t CollectActorsWithin(CActDataBase* actor, float radius, CActDataBase** list, int32_t capacity) {
  ActorManager* manager = GetActorManager();
  if (actor == nullptr || list == nullptr || manager == nullptr || actor->GetPosition() == nullptr) return 0;
  const hxgl::S_VECTOR4& from = actor->GetPosition()->Position;
  int32_t count = 0;
  for (int32_t i = 0; i < kActorSlotCount && manager->registered[i] != nullptr && count < capacity; ++i) {
    CActDataBase* other = manager->registered[i];
    if (other == actor || (other->GetStatus()->FirstFlags() & kStatusDead) != 0) continue;
    const CActModulePositionBase* at = other->GetPosition();
    if (at == nullptr) continue;
    const float dx = at->Position.x - from.x;
    const float dy = at->Position.y - from.y;
    const float dz = at->Position.z - from.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= radius) list[count++] = other;
  }
  return count;
}
