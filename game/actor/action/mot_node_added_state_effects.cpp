/*
 * Turns the added states an actor holds into its four status rates and their per-frame effects on
 * life, gauge and events. ApplyAddedStateEffects drives it: the player marker comes first, then
 * SyncUnitEffectStates brings kinds 49..60 in line with the unit's effect mask, then FoldState
 * walks the state list into a local Rates, which is scaled, capped and written to the status
 * module. The player's skills run last. Bits in the action's actionFlags and flagWord record what
 * has been posted or given, and the sync must stay ahead of the walk so that its changes reach the
 * same frame's rates.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/actor/action/mot_node_shared.h"

// The rates every frame starts from 1.0; the states raise them to their
// largest value (never the product), then the kind-48 boost, the
// difficulty tier and the speed cap apply in that order.

namespace {

constexpr uint32_t kTierExempt = 0x2000000;
constexpr uint32_t kTier1 = 0x4000000;
// Wins over kTier1 when a status carries both bits. It also cuts the freeze's running time to a
// third.
constexpr uint32_t kTier2 = 0x8000000;
constexpr uint32_t kStatusEndsMarks = 0x100;
constexpr uint32_t kStatusBoosted = 0x60000000;
constexpr float kSpeedCap = 1.5f;
constexpr uint64_t kActNodeLock = uint64_t{0x800000} << 32;
constexpr uint32_t kTransitionKeepsLock = 0x2;
constexpr int32_t kFreezeController = 4;
// Index into nodeTimers. StepFreeze fills it with the same duration it gives the controller and
// later takes 0 or less as the end of the freeze.
constexpr int32_t kFreezeTimer = 10;
constexpr float kFreezeGrace = 10.0f;
constexpr int32_t kFreezeBreakCount = 20;

// Columns: the game-mode selector 0..5.
constexpr float kTierAttack[2][6] = {{1.15f, 1.25f, 1.3f, 1.35f, 1.4f, 2.0f}, {3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}};
constexpr float kTierDefence[2][6] = {{2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.4f},
                                      {20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 25.0f}};

struct Rates {
  float attack = 1.0f;
  float defence = 1.0f;
  float speed = 1.0f;
  float fourth = 1.0f;
};

// Mashing frees a frozen actor: every frame with a struggle input raises
// the kind-8 state's counter; at 20 the freeze is broken.
bool IsFreezeBroken(CActModuleActionMotNode* action, CActAddStateBase* freeze) {
  const int32_t counter = freeze->GetValueInt();
  // Tested before this frame's input, so the frame that raises the counter to 20 still answers
  // false and the next call breaks the freeze.
  if (counter >= kFreezeBreakCount) return true;
  CActModuleInputBase* input = action->input;
  if (input == nullptr) return false;
  bool struggled = input->TestInput(23, 4, 0.0f);
  // The loop stops at the first button found, so a frame adds one to the counter however many
  // buttons are pressed in it.
  for (int32_t button = 0; button < 4 && !struggled; ++button) struggled = input->TestInput(button, 1, 0.0f);
  if (struggled) freeze->SetValueInt(counter + 1);
  return false;
}

// The freeze's controller starts once the state is 10 frames old and runs
// for what is left of it (a third for a tier-2 actor); the state ends when
// the controller's timer runs out or the actor breaks free.
void StepFreeze(CActModuleActionMotNode* action, CActAddStateBase* freeze) {
  CFRateController* controller = action->rateControllerList[kFreezeController];
  const float elapsed = freeze->GetElapsed();
  // Catches the step that crosses the 10-frame line, so that the start is not repeated. With a
  // frameStep of 2 it holds at an elapsed time of 8, and at 10 it no longer does.
  if (elapsed < kFreezeGrace && elapsed + action->frameStep >= kFreezeGrace) {
    float d = freeze->GetRemaining();
    // With 90 frames left a tier-2 actor is held for about 30.
    if ((action->status->FirstFlags() & kTier2) != 0) d *= 0.33333334f;
    if (controller != nullptr) controller->Start(d, 0.0f, nullptr);
    action->nodeTimers[kFreezeTimer] = d;
    return;
  }
  // While the controller is idle, struggling is not counted, so presses made during the first 10
  // frames do not shorten the freeze.
  if (controller == nullptr || !controller->IsActive()) return;
  const float timer = action->nodeTimers[kFreezeTimer];
  if (timer <= 0.0f || IsFreezeBroken(action, freeze)) EndAddStateKind(action, 8);
}

// The kind lies in one of the inclusive ranges.
bool KindIn(int32_t kind, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  for (const auto& [first, last] : ranges) {
    if (kind >= first && kind <= last) return true;
  }
  return false;
}

// The event a kind-35 state posts: by the actor's kind, or 69 for an actor
// whose second flag word has bit 0.
int32_t Kind35EventCode(const CActModuleStatusBase* status) {
  const int32_t kind = status->kind;
  // This list is asked before the flag and before the longer list below, which overlaps it. Kind
  // 14 is in both and gets 84 whatever its flags; kind 10 is only in the second and gets 79 with
  // flag bit 0 clear, 69 with it set.
  if (KindIn(kind, {{13, 17}, {34, 35}, {40, 40}, {50, 51}, {58, 59}, {82, 86}, {93, 93}, {127, 127}, {129, 129}})) {
    return 84;
  }
  if ((status->SecondFlags() & 0x1) != 0) return 69;
  if (KindIn(kind, {{9, 17}, {19, 19}, {21, 25}, {35, 35}, {37, 37}, {40, 41}, {50, 51}, {53, 53}, {58, 59},
                    {61, 61}, {77, 89}, {92, 93}, {100, 105}, {127, 127}, {129, 129}})) {
    return 79;
  }
  return 74;
}

// Folds one state into the rates or applies its effect.
void FoldState(CActModuleActionMotNode* action, CActAddStateBase* state, Rates* rates) {
  CActModuleStatusBase* status = action->status;
  switch (state->kind) {
    // Kinds that share a rate compete instead of stacking: values 1.2 and 1.5 give 1.5, not 1.8.
    case 0: case 4: case 49: rates->attack = std::max(rates->attack, state->GetValue()); break;
    case 1: case 5: case 50: rates->defence = std::max(rates->defence, state->GetValue()); break;
    case 2: case 51: rates->speed = std::max(rates->speed, state->GetValue()); break;
    case 52: rates->fourth = std::max(rates->fourth, state->GetValue()); break;
    case 7: {
      const float value = state->GetValue();
      if (value > 0.0f) status->Damage(value, true);
      break;
    }
    case 9: {
      // Unlike kind 7, whose value is dealt as it stands, the amount is worked out from the
      // state's integer value, its age and the frame's step.
      const float value = GetAilment9Tick(state->GetValueInt(), state->GetElapsed(), action->frameStep);
      if (value > 0.0f) status->Damage(value, true);
      break;
    }
    case 8: StepFreeze(action, state); break;
    case 53: {
      const float value = state->GetValue();
      if (value > 0.0f) status->Heal(value);
      break;
    }
    case 54: {
      const float value = state->GetValue();
      if (value > 0.0f) status->AddRanbuGauge(value);
      break;
    }
    case 34: {
      rates->attack = std::max(rates->attack, 2.0f);
      rates->defence = std::max(rates->defence, 2.0f);
      const float h = status->GetMoveSpeed();
      // Without a move speed there is no step to add: the plain rate.
      if (h != 0.0f) rates->speed = std::max(rates->speed, (h + 6.0f) / h);
      break;
    }
    case 35:
      // No flag remembers this post, so it is made again in every frame in which the action states
      // and the state's validity still allow it.
      if (!action->TestActionState(16) && action->TestActionState(6) && state->IsValid()) {
        PostActorEvent(status->owner, Kind35EventCode(status));
      }
      break;
    case 42:
      if ((status->FirstFlags() & kStatusEndsMarks) != 0) {
        // The state leaves the action's list before it is released, so the list never holds a
        // released entry. The walk in ApplyAddedStateEffects has already read its next pointer.
        UnlinkAddState(action, state);
        ReleaseAddState(state, GetActorManager());
        return;
      }
      break;
    default: break;
  }
}

constexpr uint32_t kStatusSyncsEffects = 0x80000000u;
constexpr uint32_t kSecondNoZone = 0x10000;
constexpr uint16_t kZoneMarkGiven = 0x8;
constexpr int32_t kFirstHigh = 49;
constexpr int32_t kHighKinds = 12;  // 49..60

// The 18-second mark of the current 30-second cycle falls in this frame.
bool IsCycleMarkNow(float seconds, float stepSeconds) {
  const float t = std::fmod(seconds, 30.0f);
  // The window includes its start and excludes its end, so a mark falling exactly between two
  // frames counts for the later one. At 1/60 second a step, t = 17.99 reaches 18.007 and hits; the
  // next frame starts past 18 and does not. A step of 0 never hits.
  return t <= 18.0f && 18.0f < t + stepSeconds;
}

// What all active records together ask for, indexed by kind minus 49. A duration of 0 means the
// kind is not granted. The valued flag marks kinds that have received a value, so the first one is
// stored as it is instead of being compared with the initial 0.
struct HighKindGrant {
  float duration[kHighKinds] = {};
  float value[kHighKinds] = {};
  bool valued[kHighKinds] = {};
};

// Duration and value are maximised separately and may come from different records: 600 frames at
// 1.2 and 300 frames at 1.5 give 600 frames at 1.5. The kind must lie in 49..60, as nothing here
// checks the index.
void Grant(HighKindGrant* grant, int32_t kind, float d, float value, bool valued) {
  const int32_t i = kind - kFirstHigh;
  grant->duration[i] = std::max(grant->duration[i], d);
  if (!valued) return;
  grant->value[i] = grant->valued[i] ? std::max(grant->value[i], value) : value;
  grant->valued[i] = true;
}

// Translates one record entry into grants. The first word less 3 selects the case, and the second
// is usually a percentage: code 6 with 20 grants kind 49 at 1.2. Codes outside 3..64, and those in
// between without a case, grant nothing. The duration d is in frames and h is the actor's move
// speed.
void GrantEntry(HighKindGrant* grant, const int16_t entry[4], float d, float h) {
  const int32_t code = entry[0];
  if (code < 3 || code > 64) return;
  const float v = entry[1];
  switch (code - 3) {
    case 0: Grant(grant, 56, d, 0.0f, false); break;
    case 3: case 59: Grant(grant, 49, d, 1.0f + 0.01f * v, true); break;
    case 4: case 60: Grant(grant, 50, d, 1.0f + v / 100.0f, true); break;
    case 5:
      Grant(grant, 49, d, 1.0f + 0.01f * v, true);
      Grant(grant, 50, d, 1.0f + 0.01f * v, true);
      break;
    case 7: case 61:
      // Without a move speed there is no step to scale: the plain rate.
      Grant(grant, 51, d, h != 0.0f ? (h + 0.1f * v) / h : 1.0f, true);
      break;
    case 9: Grant(grant, 52, d, std::trunc(1.0f + 0.01f * (1.0f + v / 100.0f)), true); break;
    case 22: Grant(grant, 60, d, 0.0f, false); break;
    case 38: Grant(grant, 58, d, 0.0f, false); break;
    case 40: Grant(grant, 57, d, 0.0f, false); break;
    case 41: Grant(grant, 55, d, 0.0f, false); break;
    case 44: Grant(grant, 59, d, 0.0f, false); break;
    case 50:
      // This code reads two parameters: the third word is the percentage for kind 50, while the
      // second goes unscaled into kind 53, whose value FoldState heals by. Words 5 and 25 give
      // kind 53 at 5.0 and kind 50 at 1.25.
      Grant(grant, 50, d, 1.0f + 0.01f * static_cast<float>(entry[2]), true);
      Grant(grant, 53, d, v, true);
      break;
    default: break;
  }
}

// The motion event that gave the state names the code in its first
// parameter byte.
constexpr int32_t kEventRecordCodeByte = 6;
// Set from the event's post until the end notice. It is what makes each of the two happen once per
// marker.
constexpr uint64_t kActMarkerPosted = uint64_t{0x100000} << 32;
constexpr int32_t kMarkerKind = 25;

// A player's actor holding a kind-25 state posts its record's event once
// and renews its marker every frame; when the state is gone the end is
// told once.
void StepPlayerMarker(CActModuleActionMotNode* action) {
  CActModuleStatusBase* status = action->status;
  const bool posted = (action->actionFlags & kActMarkerPosted) != 0;
  CActAddStateBase* marker = FindAddState(action, kMarkerKind);
  if (marker == nullptr) {
    if (!posted) return;
    PostActorNotice(status);
    action->actionFlags &= ~kActMarkerPosted;
    return;
  }
  const int32_t player = status->PlayerSlotFromFlags();
  // An actor without a player slot leaves before the flag is set, so it gets no end notice later
  // either.
  if (player < 0) return;
  if (!posted) {
    PostActorEventFromRecord(status->owner, marker->GetRecord());
    // Set whatever the post returned, so a state without a record is not tried again every frame.
    action->actionFlags |= kActMarkerPosted;
  }
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || action->position == nullptr) return;
  PlayerMarkerRecord record;
  const hxgl::S_VECTOR4* at = action->position->GetMotionPosition();
  record.position[0] = at->x;
  record.position[1] = at->y;
  record.position[2] = at->z;
  record.facing = action->position->GetRotation()->y;
  // -1 stands for no current node.
  record.nodeId = action->currentNode != nullptr ? action->currentNode->nodeId : -1;
  record.time = action->actionTime;
  StorePlayerMarker(&manager->events, player, record);
}

constexpr float kRateEpsilon = 1.1920929e-5f;
constexpr uint16_t kRegenGiven = 0x40;
constexpr uint16_t kCycleMarkGiven = 0x10;
constexpr uint32_t kNodeHiSkillRescue = 0x10000000;
constexpr int32_t kGaugeSound = 147;

}  // namespace

void PlayGaugeSound(CActModuleActionMotNode* action) {
  CActModulePositionBase* at = motnode::FacingModule(action);
  const int32_t index = action->status != nullptr ? action->status->index : -1;
  // A missing position or status does not suppress the sound; it is requested with a null place or
  // index -1.
  GetActorServices().playActionSe(kGaugeSound, at != nullptr ? &at->Position : nullptr, index, 1.0f);
}

namespace {

// The player's skills: regeneration, the gauge of kind 31 and the cycle
// mark, the two equipped per-frame skills, and the rescue items of weapon
// skills 24..26 when a node is entered at low life.
void ApplyPlayerSkills(CActModuleActionMotNode* action, int32_t player) {
  CActModuleStatusBase* status = action->status;
  const ActorServices& services = GetActorServices();
  if (action->TestActionState(9)) {
    const float r = GetSkill20Regen(player, action->totalTime, action->frameStep);
    if (std::fabs(r) > kRateEpsilon) {
      // The skill's rate is a fraction of maximum life: 0.001 on a maximum of 1000 heals 1.
      status->Heal(status->GetMaxLife() * r);
      action->flagWord |= kRegenGiven;
    }
  }
  if (action->TestActionState(15) && HasAddState(action, 31)) {
    const float v = GetAddedStateFloat(action, 31);
    // The sound depends on AddRanbuGauge returning true, so a refused addition stays silent.
    if (std::fabs(v) > kRateEpsilon && status->AddRanbuGauge(v)) PlayGaugeSound(action);
    // SyncUnitEffectStates runs earlier in the frame and may give the same kind 40 at the same
    // mark. The HasAddState test keeps this branch from giving it a second time.
    if (IsCycleMarkNow(services.battleSeconds(), action->frameStep / 60.0f) && !HasAddState(action, 40)) {
      action->flagWord |= kCycleMarkGiven;
      GiveTimedState(action, 40, 30.0f);
    }
  }
  const float a = GetSkill27Rate(player);
  if (a > 0.0f) status->Heal(a);
  const float b = GetSkill26Rate(player);
  if (b > 0.0f && status->AddRanbuGauge(b)) PlayGaugeSound(action);

  const MotNodeRecord* node = action->currentNode;
  if (node == nullptr || (motnode::AttributesOf(node).nodeFlagsHi & kNodeHiSkillRescue) == 0) return;
  // Without the node-entered test the items would be applied in every frame spent in the node at
  // low life.
  if ((action->actionFlags & kActNodeEntered) == 0 || !IsLifeRatioLow(status)) return;
  for (int32_t i = 0; i < 3; ++i) {
    // Skills 24, 25 and 26 map to items 7, 8 and 9, and several can apply on the same entry.
    if (services.playerWeaponSkillLevel(player, 24 + i) != 0) ApplyItemEffectState(status->owner, action, 7 + i);
  }
}

}  // namespace

bool PostActorEventFromRecord(CActDataBase* actor, const uint8_t* record) {
  // A null record posts nothing and answers false. Otherwise the record must reach at least to its
  // seventh byte, where the code is read.
  if (record == nullptr) return false;
  return PostActorEvent(actor, record[kEventRecordCodeByte]);
}

// Brings the held states of kinds 49..60 in line with the unit's active effects. It first collects
// the grants of all set mask bits, then compares each kind with the state held, so overlapping
// effects are settled before any state changes. It applies to kinds 0..46 whose first flag word
// has the top bit.
void SyncUnitEffectStates(CActModuleActionMotNode* action) {
  CActModuleStatusBase* status = action->status;
  if (status == nullptr || status->kind < 0 || status->kind > 46) return;
  if ((status->FirstFlags() & kStatusSyncsEffects) == 0) return;
  const ActorServices& services = GetActorServices();
  const float stepSeconds = action->frameStep / 60.0f;
  if ((status->SecondFlags() & kSecondNoZone) == 0 && !HasAddState(action, 40) && action->position != nullptr &&
      services.isInZoneOfType6(action->position->GetMotionPosition()) &&
      IsCycleMarkNow(services.battleSeconds(), stepSeconds)) {
    action->flagWord |= kZoneMarkGiven;
    GiveTimedState(action, 40, 30.0f);
  }

  uint64_t mask = 0;
  // Without a mask the held states are left as they are. An obtained mask of 0 is different: it
  // grants nothing, so the loop at the end removes them.
  if (!services.unitEffectMask(status->index, &mask)) return;
  StratagemEffectTable* table = GetStratagemEffectTable();
  const float h = status->GetMoveSpeed();
  HighKindGrant grant;
  for (int32_t bit = 0; bit < 64; ++bit) {
    if ((mask & (uint64_t{1} << bit)) == 0) continue;
    const StratagemEffectRecord* record =
        table != nullptr ? GetStratagemEffectRecord(table, services.unitEffectRecord(status->index, bit)) : nullptr;
    if (record == nullptr) continue;
    // The record gives seconds and the states run in frames at 60 a second: 20 becomes 1200.
    const float d = static_cast<float>(record->pair[1]) * 60.0f;
    for (const auto& entry : record->groups) GrantEntry(&grant, entry, d, h);
  }

  for (int32_t i = 0; i < kHighKinds; ++i) {
    const int32_t kind = kFirstHigh + i;
    const float d = grant.duration[i];
    const float value = grant.value[i];
    CActAddStateBase* linked = FindAddState(action, kind);
    if (d <= 0.0f) {
      // The search is by kind alone, so a state of this kind is ended here even if something other
      // than the mask gave it.
      if (linked != nullptr) EndAddStateKind(action, kind);
      continue;
    }
    if (linked != nullptr) {
      const float held = linked->GetValue();
      // A stronger speed replaces the state; a weaker value of any other
      // kind replaces it (the lost effect no longer holds it up).
      const bool renew = kind == 51 ? value > held : value < held;
      // An unchanged value also stops here, so a state's time runs on instead of restarting every
      // frame. Once it has run out, the kind is no longer found and is given afresh while the mask
      // bit stays set.
      if (!renew) continue;
      EndAddStateKind(action, kind);
    }
    ApplyAddStateHigh(action, kind, d, value);
  }
}

void CActModuleActionMotNode::ApplyAddedStateEffects() {
  // Vehicles leave before any rate is written, so their rates are not touched here.
  if (status == nullptr || IsVehicleKind(status->kind)) return;
  StepPlayerMarker(this);
  if ((actionFlags & kActNodeLock) != 0) {
    if (!HasAddState(this, 41)) {
      GiveTimedState(this, 41, 360.0f);
    } else if (transition == nullptr || (transition->transitionFlags & kTransitionKeepsLock) == 0) {
      EndAddStateKind(this, 41);
    }
  }

  SyncUnitEffectStates(this);

  Rates rates;
  for (CActAddStateBase* state = actionRequest.addedStates; state != nullptr;) {
    // Read before folding, because FoldState may unlink and release the current state.
    CActAddStateBase* next = state->next;
    FoldState(this, state, &rates);
    state = next;
  }
  // This boost multiplies the finished maximum, so it stacks with it: 1.5 boosted by 1.2 gives
  // 1.8.
  if (HasAddState(this, 48)) rates.attack *= GetAddedStateFloat(this, 48);

  const uint32_t flags = status->FirstFlags();
  const int32_t selector = GetActorServices().gameModeSelector();
  // The selector is used as a column index below, so a value outside 0..5 must skip the tiers.
  if ((flags & kTierExempt) == 0 && selector >= 0 && selector < 6) {
    const int32_t tier = (flags & kTier2) != 0 ? 1 : (flags & kTier1) != 0 ? 0 : -1;
    if (tier >= 0) {
      // Multiplies what the states gave: a tier-1 actor at selector 2 with attack 1.5 and defence
      // 1.0 ends at 1.95 and 2.4.
      rates.attack *= kTierAttack[tier][selector];
      rates.defence *= kTierDefence[tier][selector];
    }
  }

  // The unit's march speed carries over to a computer unit's actor.
  if ((flags & kStatusPlayerMask) == 0 && status->kind >= 0 && status->kind <= 46) {
    const int32_t percent = GetActorServices().unitSpeedPercent(status->index);
    if (percent != 100) rates.speed *= static_cast<float>(percent) * 0.01f;
  }

  // Must follow the march speed: 1.2 at 150 percent would be 1.8 and is held at 1.5. Only the
  // upper end is limited, and the other three rates have no cap here.
  rates.speed = std::min(rates.speed, kSpeedCap);
  status->SetRateA(rates.attack);
  status->SetRateB(rates.defence);
  status->SetRateC(rates.speed);
  status->SetRateD(rates.fourth);

  const int32_t player = status->PlayerSlotFromFlags();
  if (player >= 0) ApplyPlayerSkills(this, player);

  if (HasAddState(this, 23)) status->SetFlags(kStatusBoosted, 0);
}
