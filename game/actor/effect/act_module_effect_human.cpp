#include "game/actor/effect/act_module_effect_human.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"
#include "game/actor/effect/look_at_matrix.h"
#include "game/actor/effect/motion_effect_events.h"
#include "game/actor/effect/motion_trail.h"
#include "game/actor/effect/water_effects.h"
#include "game/actor/effect/weather_effects.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/data/state/item_record.h"
#include "game/data/state/system_option_record.h"

namespace {

// Action states the step reads.
constexpr int32_t kStateAirborne = 3;
constexpr int32_t kStateHoldMarkBlocked = 15;  // mark 45 shows no kind 73
constexpr int32_t kStateAwakeAttack = 20;
constexpr int32_t kStateCharged = 46;

// Entry kinds.
constexpr int32_t kKindSpiritEmpty = 15;
constexpr int32_t kKindState46 = 24;
constexpr int32_t kKindGuardOther = 32;
constexpr int32_t kKindStatusMark = 33;
constexpr int32_t kKindGuardPlayer = 34;
constexpr int32_t kKindHoldTime = 41;
constexpr int32_t kKindFall = 42;
constexpr int32_t kKindNearGimmick = 48;
constexpr int32_t kKindPrompt = 49;
constexpr int32_t kKindPending = 50;
constexpr int32_t kKindAwake = 51;
constexpr int32_t kKindAwakeEnd = 53;
constexpr int32_t kKindNodeA = 16;  // node flag bit 1
constexpr int32_t kKindNodeB = 17;  // node flag bit 2
constexpr int32_t kKindMark7 = 18;
constexpr int32_t kKindMark8 = 19;
constexpr int32_t kKindOneShotNode0 = 20;  // node flag bit 7, at model node 0
constexpr int32_t kKindMark9 = 23;
constexpr int32_t kKindBurstFirst = 35;  // 35..40 run together
constexpr int32_t kKindBurstLast = 40;
constexpr int32_t kKindOneShotNode1 = 43;  // node flag bit 6, at model node 1
constexpr int32_t kKindSideMarkNone = 64;
constexpr int32_t kKindSideMarkCoded = 65;
constexpr int32_t kKindHoldMark = 73;
constexpr int32_t kKindMark42 = 75;

// The running node's flag byte bits and the effect 52 it shows at model
// node 22 on mark 12.
constexpr uint8_t kNodeFlagKindA = 0x2;
constexpr uint8_t kNodeFlagKindB = 0x4;
constexpr uint8_t kNodeFlagOneShotNode1 = 0x40;
constexpr uint8_t kNodeFlagOneShotNode0 = 0x80;
constexpr int32_t kNodeEffect52 = 52;
constexpr int32_t kNodeEffect52Bone = 22;

// Status marks: the guard marks of the first flag word and the one of
// kind 33; the second flag word's reset request.
constexpr uint32_t kStatusGuardMarks = 0x2000000 | 0x4000000;
constexpr uint32_t kStatusKind33Mark = 0x8000000;
constexpr uint32_t kStatusSecondEffectReset = 0x40;
// Flags kept over the reset request.
constexpr uint32_t kHumanKeptOverReset = 0x4 | 0x8 | 0x40000000;

// The fall: speed, frames and height above the ground.
constexpr float kFallSpeed = -32.0f;
constexpr float kFallFrames = 30.0f;
constexpr float kFallHeight = 200.0f;

// Effects the events play for players only, and the motions during which
// a player's kind 41 runs every frame.
constexpr int32_t kPlayerOnlyEffect = 40;
constexpr int32_t kPlayerSlotEffectA = 41;
constexpr int32_t kPlayerSlotEffectB = 42;
constexpr int32_t kChargeMotions[] = {110, 111, 1185};

constexpr int32_t kPlayerCount = 2;

// The player's marker and the tracked-officer pointer.
constexpr int32_t kKindPlayerMarker = 55;
constexpr uint32_t kPlayerMarkerBit = 0x2000;
constexpr int32_t kLargeMarkerMode = 17;
constexpr int32_t kKindPointer = 54;
constexpr int32_t kPointerEffect = 74;
constexpr int32_t kPointerOptionByte = 2;  // of the system options
constexpr float kPointerRange = 10000.0f;
constexpr int32_t kLastUnitActorIndex = 149;
constexpr int32_t kMotionViewHidesPointer = 2;
constexpr int32_t kFirstNoPointerKind = 67;
constexpr int32_t kLastNoPointerKind = 86;

// Hit effects: the entry kinds and the flag bits that choose them.
constexpr int32_t kKindHitPlain = 6;
constexpr int32_t kKindHitGuard = 8;
constexpr int32_t kKindHitSecond = 9;
constexpr int32_t kKindHitC = 10;
constexpr int32_t kKindHitStrong = 11;
constexpr int32_t kKindHitA = 13;
constexpr int32_t kKindHitB = 14;
constexpr uint32_t kHitGuard = 0x8;
constexpr uint32_t kHitSecond = 0x10;
constexpr uint32_t kHitStrong = 0x20;
// The voice that plays at once, and the delay of the others (ticks).
constexpr int32_t kVoiceAtOnce = 7;
constexpr float kVoiceDelay = 5.0f;
// Item pick-up: the entry kind and the sounds.
constexpr int32_t kKindItemTaken = 47;
constexpr int32_t kItemSoundPlayer = 114;
constexpr int32_t kItemSoundOther = 96;
constexpr int32_t kItemSoundGauge = 147;

// The actor placement with rows 0..2 scaled by `scale`.
void ScalePlacement(ActionEffectRequest* request, float x, float y, float z) {
  const float scale[3] = {x, y, z};
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t c = 0; c < 3; ++c) request->placement.m[row][c] *= scale[row];
  }
}

// Whether one of the players' behaviour names actor `index` as its
// pending actor.
bool PendingActorOfAPlayer(int32_t index) {
  for (int32_t player = 0; player < kPlayerCount; ++player) {
    CActDataBase* actor = PlayerActor(player);
    if (actor == nullptr) continue;
    CActModuleBehaviorBase* behaviour = actor->GetBehavior();
    if (behaviour->HasPendingActor() && behaviour->GetPendingActor() == index) return true;
  }
  return false;
}

// The side mark's kind: 65 when the side record of the actor's unit has a
// side code, else 64. The side record is the battle's for units 0..149
// only: any other actor counts as having no side code.
int32_t SideMarkKind(const CActModuleStatusBase* status) {
  ActorUnitStatusRecord unit;
  const bool coded = status->index >= 0 && status->index <= kLastUnitActorIndex &&
                     GetActorServices().unitStatusRecord(status->index, &unit) && unit.sideCode != 0;
  return coded ? kKindSideMarkCoded : kKindSideMarkNone;
}

// The players' event rules: effect 40 plays only for players, 41 and 42
// take a slot only for them, and 40..42 started in the awakened attack
// take a colour from the action's flag word.
struct HumanEventContext {
  CActModuleEffectHuman* module;
  CActModuleActionBase* action;
  bool player;
};

bool HumanMayPlay(void* context, int32_t id, bool slot) {
  const auto* human = static_cast<const HumanEventContext*>(context);
  if (human->player) return true;
  if (id == kPlayerOnlyEffect) return false;
  return !(slot && (id == kPlayerSlotEffectA || id == kPlayerSlotEffectB));
}

void HumanRecordSignal(void* context, int32_t index) {
  static_cast<HumanEventContext*>(context)->module->RecordSignalEvent(index);
}

void HumanSlotStarted(void* context, ActorEffectSlot* slot, int32_t id) {
  auto* human = static_cast<HumanEventContext*>(context);
  if (id != kPlayerOnlyEffect && id != kPlayerSlotEffectA && id != kPlayerSlotEffectB) return;
  if (!human->action->TestActionState(kStateAwakeAttack)) return;
  const uint32_t flags = static_cast<uint32_t>(human->action->actionFlags);
  hxgl::S_VECTOR4 colour{0.2f, 0.6f, 1.0f, 1.0f};
  if ((flags & 0x100) != 0) {
    colour = hxgl::S_VECTOR4{1.0f, 0.1f, 0.0f, 1.0f};
  } else if ((flags & 0x80) != 0) {
    colour = hxgl::S_VECTOR4{1.0f, 0.6f, 0.1f, 1.0f};
  }
  GetActorServices().setEffectParams(slot->effect, &colour);
}

}  // namespace

CActModuleEffectHuman::CActModuleEffectHuman() { ClearSignalEvents(); }

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHuman::~CActModuleEffectHuman() = default;

// ------------------------------------------------------------ the state step

void CActModuleEffectHuman::UpdateStates() {
  if (status == nullptr || status->owner == nullptr) return;
  ClearSignalEvents();
  if ((status->SecondFlags() & kStatusSecondEffectReset) != 0) {
    ResetRunningEffects();
    status->ClearFlags(0, kStatusSecondEffectReset);
    return;
  }
  CActDataBase* actor = status->owner;
  const bool shown = actor->GetModel()->IsDrawRequested();
  const bool player = EffectPlayerSlot(status) >= 0;
  if (!shown) {
    if ((effectFlags & kHumanHidden) == 0) Hide();
    if (player) UpdateTrackedPointer();
    return;
  }
  effectFlags &= ~kHumanHidden;
  StepContinuousEffects(shown, player);
  StepBodyTrail();

  const WaterStates water = MirrorWaterStates(this, &effectFlags);
  UpdateAttachedEffects(water.mode, water.leftWater);
  StepSplash();
  PlayEvents(player);
  PlayWeatherEffects(status);
}

void CActModuleEffectHuman::StepContinuousEffects(bool shown, bool player) {
  CActDataBase* actor = status->owner;
  CActModuleActionBase* action = actor->GetAction();
  CActModulePositionBase* position = actor->GetPosition();
  CActModuleBehaviorBase* behaviour = actor->GetBehavior();
  const uint32_t first = status->FirstFlags();

  // The fall: a player falling fast for 30 frames high above the ground.
  fallTimer = position->VerticalSpeed <= kFallSpeed ? fallTimer + action->frameStep : 0.0f;
  const bool airborne = action->TestActionState(kStateAirborne);
  if (player && shown && airborne && fallTimer >= kFallFrames &&
      !GetActorServices().isFallEffectExempt(EffectPlayerSlot(status)) &&
      position->Position.y - position->GetGroundHeight() > kFallHeight) {
    StartEffectKind(this, &effectFlags, kHumanFall, kKindFall);
  } else if (!airborne || !player) {
    StopEffectKind(this, &effectFlags, kHumanFall, kKindFall);
  }

  // The players' own kinds stop by their running bits, so an actor that is
  // no longer a player loses what it started as one.
  KeepEffectKind(this, &effectFlags, kHumanHoldTime, kKindHoldTime, player && status->IsHoldTimeAOver());

  // Awakening: kind 51 while awake, kind 53 once when it ends, and kind 51
  // started over when the awakened attack reaches its count.
  if (player) {
    const bool awake = status->IsAwake();
    if (awake) {
      StartEffectKind(this, &effectFlags, kHumanAwake, kKindAwake);
      if ((effectFlags & kHumanAwakeAgain) == 0 && action->TestActionState(kStateAwakeAttack) &&
          status->IsAwakeCountOver()) {
        GetActorServices().stopActionEffectKindOfKey(status->index, kKindAwake, 1);
        PlayKind(this, kKindAwake, ActorEffectRequest(this));
        effectFlags |= kHumanAwakeAgain;
      }
    } else if ((effectFlags & kHumanAwake) != 0) {
      StopEffectKind(this, &effectFlags, kHumanAwake, kKindAwake);
      effectFlags &= ~kHumanAwakeAgain;
      PlayKind(this, kKindAwakeEnd, ActorEffectRequest(this));
    }
  } else {
    StopEffectKind(this, &effectFlags, kHumanAwake, kKindAwake);
    effectFlags &= ~kHumanAwakeAgain;
  }

  // The climb and mount prompt.
  const bool prompt = player && (behaviour->CanStartClimb() || behaviour->IsSpecialMountReady() ||
                                 MountSideReady(behaviour, action));
  KeepEffectKind(this, &effectFlags, kHumanPrompt, kKindPrompt, prompt);

  StepNodeEffectsBeforeGuard(player);

  // The guard stops the kind it started, whatever the actor is by then.
  const bool guard = (first & kStatusGuardMarks) != 0 || action->TestRunningNodeMark(34);
  if (guard && (effectFlags & kHumanGuard) == 0) {
    guardKind = player ? kKindGuardPlayer : kKindGuardOther;
    StartEffectKind(this, &effectFlags, kHumanGuard, guardKind, ActorEffectRequest(this));
  } else if (!guard) {
    StopEffectKind(this, &effectFlags, kHumanGuard, guardKind);
    guardKind = -1;
  }
  KeepEffectKind(this, &effectFlags, kHumanStatusMark, kKindStatusMark, (first & kStatusKind33Mark) != 0);
  const bool burst = (action->TestRunningNodeMark(26) || action->TestRunningNodeMark(52)) &&
                     !action->TestActionState(kStateAwakeAttack);
  if (burst && (effectFlags & kHumanBurst) == 0) {
    const ActionEffectRequest request = ActorEffectRequest(this);
    for (int32_t kind = kKindBurstFirst; kind <= kKindBurstLast; ++kind) PlayKind(this, kind, request);
    effectFlags |= kHumanBurst;
  } else if (!burst) {
    StopBurst(1);
  }
  KeepEffectKind(this, &effectFlags, kHumanState46, kKindState46, action->TestActionState(kStateCharged));
  StepNodeEffectsAfterState46();

  // An officer a player is about to take along: a ring of its body radius.
  const bool pending = (first & kStatusOfficer) != 0 && PendingActorOfAPlayer(status->index);
  if (pending && (effectFlags & kHumanPending) == 0) {
    const float r = status->GetBodyRadius() / 50.0f;
    ActionEffectRequest request = ActorEffectRequest(this);
    ScalePlacement(&request, r, 2.0f * r, r);
    StartEffectKind(this, &effectFlags, kHumanPending, kKindPending, request);
  } else if (!pending) {
    StopEffectKind(this, &effectFlags, kHumanPending, kKindPending);
  }

  // A pointer left from when the actor was a player is released there.
  if (player || extraEffect != nullptr) UpdateTrackedPointer();
  KeepEffectKind(this, &effectFlags, kHumanNearGimmick, kKindNearGimmick, player && behaviour->HasNearGimmick());

  // The player's own marker, larger in the special mode 17.
  ActorBattlePlayerRecord record;
  const bool marked = player && GetActorServices().battlePlayerRecord(EffectPlayerSlot(status), &record) &&
                      (record.markerBits & kPlayerMarkerBit) != 0;
  if (marked && (effectFlags & kHumanPlayerMarker) == 0) {
    ActionEffectRequest request = ActorEffectRequest(this);
    if (record.specialMode == kLargeMarkerMode) ScalePlacement(&request, 2.0f, 0.2f, 2.0f);
    StartEffectKind(this, &effectFlags, kHumanPlayerMarker, kKindPlayerMarker, request);
  } else if (!marked) {
    StopEffectKind(this, &effectFlags, kHumanPlayerMarker, kKindPlayerMarker);
  }

  auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(status);
  const bool spiritEmpty = unit != nullptr && unit->UsesSpirit() && unit->IsSpiritEmpty();
  if (spiritEmpty && (effectFlags & kHumanSpiritEmpty) == 0) {
    ActionEffectRequest request = ActorEffectRequest(this);
    request.placement = *actor->GetModel()->GetNodeMatrix(1);
    StartEffectKind(this, &effectFlags, kHumanSpiritEmpty, kKindSpiritEmpty, request, 1);
  } else if (!spiritEmpty) {
    StopEffectKind(this, &effectFlags, kHumanSpiritEmpty, kKindSpiritEmpty);
  }
}

void CActModuleEffectHuman::StepNodeEffectsBeforeGuard(bool player) {
  const ActorServices& services = GetActorServices();
  CActModuleActionBase* action = status->owner->GetAction();
  const uint8_t node = action->GetRunningNodeFlagByte();
  const bool holdMark =
      player && (action->TestRunningNodeMark(43) || action->TestRunningNodeMark(44) ||
                 action->TestRunningNodeMark(46) || action->TestRunningNodeMark(47) ||
                 (action->TestRunningNodeMark(45) && status->IsHoldTimeAOver() &&
                  !action->TestActionState(kStateHoldMarkBlocked)));
  KeepEffectKind(this, &effectFlags, kHumanHoldMark, kKindHoldMark, holdMark);
  KeepEffectKind(this, &effectFlags, kHumanNodeKind16, kKindNodeA, (node & kNodeFlagKindA) != 0);
  KeepEffectKind(this, &effectFlags, kHumanNodeKind17, kKindNodeB, (node & kNodeFlagKindB) != 0);

  const bool mark12 = action->TestRunningNodeMark(12);
  if (mark12 && (effectFlags & kHumanNodeEffect52) == 0) {
    const ActionEffectRequest request = ActorEffectRequest(this);
    services.requestActionEffect(&request, kNodeEffect52, request.drawObject != nullptr ? kNodeEffect52Bone : -1);
    effectFlags |= kHumanNodeEffect52;
  } else if (!mark12 && (effectFlags & kHumanNodeEffect52) != 0) {
    services.stopActionEffectOfKey(status->index, kNodeEffect52, 1);
    effectFlags &= ~kHumanNodeEffect52;
  }

  // The side mark, like the guard, stops the kind it started.
  const bool mark39 = action->TestRunningNodeMark(39);
  if (mark39 && (effectFlags & kHumanSideMark) == 0) {
    sideMarkKind = SideMarkKind(status);
    StartEffectKind(this, &effectFlags, kHumanSideMark, sideMarkKind);
  } else if (!mark39) {
    StopEffectKind(this, &effectFlags, kHumanSideMark, sideMarkKind);
    sideMarkKind = -1;
  }
}

void CActModuleEffectHuman::StepNodeEffectsAfterState46() {
  CActModuleActionBase* action = status->owner->GetAction();
  KeepEffectKind(this, &effectFlags, kHumanMark42, kKindMark42, action->TestRunningNodeMark(42));
  KeepEffectKind(this, &effectFlags, kHumanMark7, kKindMark7, action->TestRunningNodeMark(7));
  KeepEffectKind(this, &effectFlags, kHumanMark8, kKindMark8, action->TestRunningNodeMark(8));
  KeepEffectKind(this, &effectFlags, kHumanMark9, kKindMark9, action->TestRunningNodeMark(9));
  // One shot each frame the bits hold, at the model's nodes 1 and 0.
  const uint8_t node = action->GetRunningNodeFlagByte();
  CActModuleModelBase* model = status->owner->GetModel();
  if ((node & kNodeFlagOneShotNode1) != 0) {
    ActionEffectRequest request = ActorEffectRequest(this);
    request.placement = *model->GetNodeMatrix(1);
    PlayKind(this, kKindOneShotNode1, request, 1);
  }
  if ((node & kNodeFlagOneShotNode0) != 0) {
    ActionEffectRequest request = ActorEffectRequest(this);
    request.placement = *model->GetNodeMatrix(0);
    PlayKind(this, kKindOneShotNode0, request, 0);
  }
}

void CActModuleEffectHuman::StopBurst(int32_t fade) {
  if ((effectFlags & kHumanBurst) == 0) return;
  for (int32_t kind = kKindBurstFirst; kind <= kKindBurstLast; ++kind) {
    GetActorServices().stopActionEffectKindOfKey(status->index, kind, fade);
  }
  effectFlags &= ~kHumanBurst;
}

void CActModuleEffectHuman::StepBodyTrail() {
  const ActorServices& services = GetActorServices();
  const MotionTrail trail = GetMotionTrail(status->owner->GetAction());
  // The record's two bytes reach 25,755: a number past the last effect
  // plays nothing, so it neither runs nor is kept.
  const bool wanted = IsBodyTrail(trail) && trail.effect >= 0 && trail.effect <= kLastEffectNumber;
  if ((effectFlags & kHumanBodyTrail) != 0 && (!wanted || trail.effect != trailEffect)) {
    services.stopActionEffectOfKey(status->index, trailEffect, 0);
    trailEffect = -1;
    effectFlags &= ~kHumanBodyTrail;
  }
  if (!wanted || (effectFlags & kHumanBodyTrail) != 0) return;
  ActionEffectRequest request = ActorEffectRequest(this);
  ScalePlacement(&request, trail.scale, trail.scale, trail.scale);
  // The bone byte comes from the motion data: a node the model lacks
  // attaches the trail to no bone.
  const bool knownNode = trail.bone >= 0 && trail.bone < status->owner->GetModel()->GetNodeCount(false);
  const int32_t bone = request.drawObject != nullptr && knownNode ? trail.bone : -1;
  services.requestActionEffect(&request, trail.effect, bone);
  trailEffect = trail.effect;
  effectFlags |= kHumanBodyTrail;
}

void CActModuleEffectHuman::UpdateTrackedPointer() {
  if (status->kind >= kFirstNoPointerKind && status->kind <= kLastNoPointerKind) return;
  const ActorServices& services = GetActorServices();
  const int32_t p = EffectPlayerSlot(status);
  ActorBattlePlayerRecord record;
  if (p < 0 || !services.battlePlayerRecord(p, &record)) record = ActorBattlePlayerRecord{};
  ActorManager* manager = GetActorManager();
  const int32_t tracked = record.trackedOfficer;
  CActDataBase* officer = ActorAtIndex(manager, tracked);
  CActDataBase* own = ActorAtIndex(manager, record.actor);

  bool wanted = false;
  const SystemOptionRecord* options = GetSystemOptionRecord();
  if (options != nullptr && options->options[kPointerOptionByte] <= 0 && tracked >= 0 &&
      tracked <= kLastUnitActorIndex && officer != nullptr && own != nullptr) {
    const hxgl::S_VECTOR4& a = officer->GetPosition()->Position;
    const hxgl::S_VECTOR4& b = own->GetPosition()->Position;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float half = officer->GetStatus()->GetBodyHeight() * 0.5f;
    const hxgl::S_VECTOR4 centre{a.x, a.y + half, a.z, 1.0f};
    const bool motionViewHides = services.hasViewModule(p) && services.isMotionView(p) &&
                                 services.motionViewState(p) == kMotionViewHidesPointer;
    wanted = std::sqrt(dx * dx + dy * dy + dz * dz) < kPointerRange && IsActorCulledForView(p, &centre, half) &&
             !motionViewHides;
  }

  if (!wanted) {
    ReleaseEffectHandle(&extraEffect, 0);
    return;
  }
  // From the player towards the officer, level, at the player's half height.
  CActModulePositionBase* position = status->owner->GetPosition();
  const hxgl::S_VECTOR4 from = position->Position;
  const hxgl::S_VECTOR4 to = officer->GetPosition()->Position;
  const hxgl::S_VECTOR4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const hxgl::S_VECTOR4 level{d.x, 0.0f, d.z, 0.0f};
  const hxgl::S_VECTOR4 at{from.x, from.y + status->GetBodyHeight() * 0.5f, from.z, 1.0f};
  ActionEffectRequest request = ActorEffectRequest(this);
  MakeLookAtMatrix(&level, &at, &request.placement);

  if (extraEffect != nullptr && EffectHandleId(extraEffect) > kLastLiveEffectId) extraEffect = nullptr;
  if (extraEffect != nullptr) {
    services.moveActionEffectOfKey(status->index, kPointerEffect, &request.placement);
  } else {
    request.effectId = kPointerEffect;
    extraEffect = services.requestActionEffectKind(kKindPointer, &request, -1);
  }
  if (extraEffect == nullptr) return;
  // The pointer shows how far the officer is: nothing up to 1,000, full
  // from 3,000 on.
  const float s = length < 1000.0f ? 0.0f : std::min((length - 1000.0f) / 2000.0f, 1.0f);
  const hxgl::S_VECTOR4 params{1.0f, s, 0.0f, 0.0f};
  services.setEffectParams(extraEffect, &params);
}

// ------------------------------------------------------------ the water and the events

void CActModuleEffectHuman::UpdateAttachedEffects(int32_t mode, bool leftWater) {
  UpdateWaterEffects(this, &waterHeight, WaterStates{mode, leftWater});
}

void CActModuleEffectHuman::StepSplash() {
  CActModulePositionBase* position = status->owner->GetPosition();
  hxgl::S_VECTOR4 point = position->Position;
  point.y = position->GetGroundHeight() - 10.0f;
  const hxgl::S_VECTOR4 angles = position->Rotation;
  if ((effectFlags2 & kHumanSplashRunning) != 0) {
    if (GetActorServices().hasActionEffectOfKey(status->index, kSplashEffect)) {
      MoveEffect(kSplashEffect, &point, &angles);
    } else {
      effectFlags2 &= ~kHumanSplashRunning;
    }
  }
  if ((effectFlags2 & kHumanSplashRequest) != 0) {
    SpawnEffect(kSplashEffect, &point, &angles, nullptr, -1, 1.0f);
    effectFlags2 = (effectFlags2 & ~kHumanSplashRequest) | kHumanSplashRunning;
  }
}

void CActModuleEffectHuman::PlayEvents(bool player) {
  CActModuleActionBase* action = status->owner->GetAction();
  if (player && (static_cast<uint32_t>(action->actionFlags) & kEffectWindowNodeEntered) != 0) {
    const int32_t motion = action->GetNodeId();
    for (const int32_t charge : kChargeMotions) {
      if (motion == charge) PlayKind(this, kKindHoldTime, ActorEffectRequest(this));
    }
  }
  HumanEventContext context{this, action, player};
  MotionEffectEventRules rules;
  rules.context = &context;
  rules.mayPlay = &HumanMayPlay;
  rules.recordSignal = &HumanRecordSignal;
  rules.slotStarted = &HumanSlotStarted;
  PlayMotionEffectEvents(this, slots, rules);
  StepEffectSlots(this, slots);
}

// ------------------------------------------------------------ hits and items

void CActModuleEffectHuman::OnActionEvent(const hxgl::S_MATRIX44* placement, int32_t a, int32_t b, int32_t c,
                                          int32_t voice, uint32_t flags, int32_t e) {
  if (status == nullptr) return;
  const ActorServices& services = GetActorServices();
  if (placement != nullptr) {
    ActionEffectRequest request;
    request.ownerKey = status->index;
    const int32_t slot = EffectPlayerSlot(status);
    request.side = slot >= 0 ? static_cast<uint8_t>(slot) : 255;
    request.placement = *placement;
    auto play = [&](int32_t kind) { services.requestActionEffectKind(kind, &request, -1); };
    if (a != 0) {
      if ((flags & kHitSecond) != 0) play(kKindHitSecond);
      play(kKindHitA);
    } else if (b != 0) {
      if ((flags & kHitGuard) != 0) {
        play(kKindHitGuard);
      } else {
        // Only the place of the hit: the effect keeps its own turn.
        const hxgl::S_VECTOR4 at{placement->m[3][0], placement->m[3][1], placement->m[3][2], 1.0f};
        hxgl::MatrixTranslation(&request.placement, &at);
        play(kKindHitB);
      }
    } else if (c != 0) {
      play((flags & kHitStrong) != 0 ? kKindHitStrong : (flags & kHitSecond) != 0 ? kKindHitSecond : kKindHitC);
    } else if ((flags & kHitStrong) != 0) {
      play(kKindHitStrong);
    } else {
      if ((flags & kHitSecond) != 0) play(kKindHitSecond);
      play(kKindHitPlain);
    }
  }
  if (e != 0 && (status->FirstFlags() & kStatusOfficer) != 0) effectFlags2 |= kHumanSplashRequest;

  auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(status);
  if (unit == nullptr || voice < 0 || voice >= kUnitVoiceCount) return;
  if (voice == kVoiceAtOnce) {
    services.playUnitVoice(voice, status->index, 1);
    unit->voiceDelay = 0.0f;
    unit->voiceRemaining = 0.0f;
    unit->cooldown = 0;
    unit->voiceId = -1;
    unit->voiceParameter = -1;
    return;
  }
  // A voice still waiting plays now; the new one waits its delay.
  if (unit->voiceId >= 0 && unit->voiceId < kUnitVoiceCount) {
    services.playUnitVoice(unit->voiceId, unit->voiceParameter, 1);
  }
  unit->voiceId = voice;
  unit->voiceParameter = status->index;
  unit->voiceDelay = kVoiceDelay;
  unit->voiceRemaining = kVoiceDelay;
}

void CActModuleEffectHuman::OnItemTaken(int32_t item, bool flag) {
  if (status == nullptr || status->owner == nullptr) return;
  PlayKind(this, kKindItemTaken, ActorEffectRequest(this));
  const ItemRecord* record = GetItemRecord(GetItemTable(), item);
  const int32_t category = record != nullptr ? record->effectKind : -1;
  const bool player = EffectPlayerSlot(status) >= 0;
  const ActorServices& services = GetActorServices();
  if (category >= 4 && category <= 6) {
    if (player) {
      services.playScreenSe(kItemSoundPlayer);
    } else {
      services.playActionSe(kItemSoundOther, &status->owner->GetPosition()->Position, status->index, 1.0f);
    }
  } else if (category >= 1 && category <= 3 && player && !flag) {
    services.playBattleSe(kItemSoundGauge);
  }
}

// ------------------------------------------------------------ the hide

void CActModuleEffectHuman::Hide() {
  // Everything the actor keys stops at once, so the running marks, the
  // splash, the slots and the kept handles all go; showing the model again
  // starts what still applies.
  for (ActorEffectSlot& slot : slots) ReleaseEffectSlot(&slot, 0);
  if (status->index >= 0) GetActorServices().stopActionEffectsOfKey(status->index);
  effectFlags = kHumanHidden;
  effectFlags2 = 0;
  trailEffect = -1;
  extraEffect = nullptr;
  guardKind = -1;
  sideMarkKind = -1;
}

void CActModuleEffectHuman::ResetRunningEffects() {
  // The marks the reset clears start their entries again next frame, so
  // the entries they stand for stop first, or each would run twice: the
  // kinds by their bits, the trail by its id, the pointer and the slots by
  // their handles. The awakening and the player's marker keep their bits
  // and so their entries.
  static constexpr struct {
    uint32_t bit;
    int32_t kind;
  } kClearedKinds[] = {
      {kHumanFall, kKindFall},          {kHumanHoldTime, kKindHoldTime},   {kHumanSpiritEmpty, kKindSpiritEmpty},
      {kHumanNearGimmick, kKindNearGimmick}, {kHumanPrompt, kKindPrompt}, {kHumanStatusMark, kKindStatusMark},
      {kHumanState46, kKindState46},    {kHumanPending, kKindPending},     {kHumanHoldMark, kKindHoldMark},
      {kHumanNodeKind16, kKindNodeA},   {kHumanNodeKind17, kKindNodeB},    {kHumanMark42, kKindMark42},
      {kHumanMark7, kKindMark7},        {kHumanMark8, kKindMark8},         {kHumanMark9, kKindMark9},
  };
  for (const auto& cleared : kClearedKinds) StopEffectKind(this, &effectFlags, cleared.bit, cleared.kind, 0);
  StopBurst(0);
  StopEffectKind(this, &effectFlags, kHumanSideMark, sideMarkKind, 0);
  sideMarkKind = -1;
  if ((effectFlags & kHumanNodeEffect52) != 0) GetActorServices().stopActionEffectOfKey(status->index, kNodeEffect52, 0);
  StopEffectKind(this, &effectFlags, kHumanGuard, guardKind, 0);
  guardKind = -1;
  if ((effectFlags & kHumanBodyTrail) != 0) GetActorServices().stopActionEffectOfKey(status->index, trailEffect, 0);
  trailEffect = -1;
  ReleaseEffectHandle(&extraEffect, 0);
  for (ActorEffectSlot& slot : slots) ReleaseEffectSlot(&slot, 0);
  effectFlags &= kHumanKeptOverReset;
  effectFlags2 = 0;
}

// ------------------------------------------------------------ Stop

void CActModuleEffectHuman::Stop() {
  if ((effectFlags & kHumanAwake) != 0 && EffectPlayerSlot(status) >= 0) {
    GetActorServices().stopActionEffectKindOfKey(status->index, kKindAwake, 1);
  }
  trailEffect = -1;
  waterHeight = 0.0f;
  spare = 0;
  // A handle kept past Stop would name a manager entry that may be reused.
  ReleaseEffectHandle(&extraEffect, 0);
  guardKind = -1;
  sideMarkKind = -1;
  for (ActorEffectSlot& slot : slots) ReleaseEffectSlot(&slot, 0);
  ClearSignalEvents();
  effectFlags = 0;
  effectFlags2 = 0;
}

ActorEffectSlot* CActModuleEffectHuman::FindFreeEffectSlot() { return FirstFreeEffectSlot(slots); }

int32_t CActModuleEffectHuman::CountSignalEvents() const {
  int32_t count = 0;
  for (const int32_t value : signalEvents) count += value != -1 ? 1 : 0;
  return count;
}

int32_t CActModuleEffectHuman::GetSignalEvent(int32_t index) const {
  return index >= 0 && index < kHumanSignalEventCount ? signalEvents[index] : -1;
}

void CActModuleEffectHuman::RecordSignalEvent(int32_t eventIndex) {
  for (int32_t& value : signalEvents) {
    if (value == -1) {
      value = eventIndex;
      return;
    }
  }
}

void CActModuleEffectHuman::ClearSignalEvents() {
  for (int32_t& value : signalEvents) value = -1;
}
