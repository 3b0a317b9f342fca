/*
 * Turns the effect events of an actor's current motion node into running effects.
 * PlayMotionEffectEvents finds the event source, builds the frame window, and for each event
 * inside it either fires a one-shot or fills a slot from the caller's table. StepEffectSlots then
 * counts those slots down and releases them when their time, motion or weapon ends. The two share
 * the slot's started mark, so the step should follow the play in the same frame and be given the
 * same table.
 */
#include "game/actor/effect/motion_effect_events.h"

#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/vector4.h"
#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

// Action states the events read: held by another actor; a slot opened
// before is dropped at once.
constexpr int32_t kStateHeld = 31;
constexpr int32_t kStateDropSlots = 33;
// The pair kind of a human holding another (its partner is the held one).
constexpr int32_t kHoldingPairKind = 2;
// Highest actor index accepted for a holder whose events are borrowed.
constexpr int32_t kLastUnitActor = 149;
constexpr int32_t kAirMaterial = 8;

CActModuleActionMotNodeCommon* MotNodeAction(CActDataBase* actor) {
  if (actor == nullptr) return nullptr;
  return dynamic_cast<CActModuleActionMotNodeCommon*>(actor->GetAction());
}

// The node frame: the action time, one behind under the offset bit.
float SourceFrame(const CActModuleActionMotNodeCommon* action) {
  const float frame = action->actionTime;
  return (static_cast<uint32_t>(action->actionFlags) & kEffectWindowFrameOffset) != 0 ? frame - 1.0f : frame;
}

// The actor holding `actor`: the owner of the first holding pair whose
// partner it is; null without one.
CActDataBase* FindHolder(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return nullptr;
  for (int32_t i = 0; i < kPairCapacity; ++i) {
    const CActPairBase* pair = manager->pairs.allPairs[i];
    // The scan ends at the first empty entry, so it relies on the pair list being filled from the
    // front without gaps.
    if (pair == nullptr) break;
    if (pair->kind == kHoldingPairKind && pair->partner == actor) return pair->owner;
  }
  return nullptr;
}

CActModuleActionBase* OwnAction(CActModuleEffectBase* module) {
  CActModuleStatusBase* status = module->status;
  if (status == nullptr || status->owner == nullptr) return nullptr;
  return status->owner->GetAction();
}

ActorEffectSlot* FindSlotOfKeys(std::span<ActorEffectSlot> slots, int16_t keyA, int16_t keyB) {
  // A missing key never matches; otherwise an end event without keys could take over an unrelated
  // slot that has none either.
  if (keyA == kEffectSlotNoKey || keyB == kEffectSlotNoKey) return nullptr;
  for (ActorEffectSlot& slot : slots) {
    if (!slot.IsFree() && slot.pairKeyA == keyA && slot.pairKeyB == keyB) return &slot;
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------ the event record

bool ReadMotionEffectEvent(const MotNodeEventList* events, uint32_t i, MotionEffectEvent* out) {
  const uint8_t* row = NodeEventRowAt(events, i);
  if (row == nullptr) return false;
  // The row is raw motion data, so it is copied out bytewise rather than read through a cast
  // pointer.
  std::memcpy(out, row, sizeof *out);
  return true;
}

// Reduces the event's fade to the 0 or 1 a stop takes: -1 and positive values give 1, while 0 and
// anything below -1 give 0.
uint8_t MotionEffectEventFade(const MotionEffectEvent& event) {
  return (event.fade == -1 || event.fade > 0) ? 1 : 0;
}

// The event stores integers: scale in whole units, the quaternion in ten-thousandths and the
// offset in hundredths. A rotation part of 7071 becomes 0.7071 and an offset of 250 becomes 2.5.
void MotionEffectEventLocalMatrix(const MotionEffectEvent& event, hxgl::S_MATRIX44* out) {
  const hxgl::S_VECTOR4 scale{static_cast<float>(event.scale[0]), static_cast<float>(event.scale[1]),
                              static_cast<float>(event.scale[2]), 1.0f};
  const hxgl::S_VECTOR4 rotation{event.rotation[0] / 10000.0f, event.rotation[1] / 10000.0f,
                                 event.rotation[2] / 10000.0f, event.rotation[3] / 10000.0f};
  const hxgl::S_VECTOR4 offset{event.offset[0] / 100.0f, event.offset[1] / 100.0f, event.offset[2] / 100.0f,
                               1.0f};
  hxgl::MatrixFromScaleQuatTrans(out, &scale, &rotation, &offset);
}

// ------------------------------------------------------------ the frame window

MotionEffectWindow MakeMotionEffectWindow(float frame, float step, uint32_t flags) {
  MotionEffectWindow window{frame, step, false};
  const uint32_t restart = kEffectWindowNodeEntered | kEffectWindowLoopRestart;
  // Both bits must be set; entering a node or looping alone is not a restart. At frame 2 with step
  // 3 the window becomes t = 0 and s = 5.
  if ((flags & restart) == restart) {
    // The motion started over: the frames it ran past the old end count
    // from its start.
    window.s = step + frame;
    window.t = 0.0f;
    // PlayMotionEffectEvents reads this mark to hold back one-shots in the restart frame.
    window.restart = true;
  } else if (window.t > 0.0f && window.t <= 1.0f && window.t <= window.s) {
    // A motion still within its first frame is treated as starting at 0: frame 0.5 with step 1
    // snaps to 0, but with step 0.25 it stays at 0.5.
    window.t = 0.0f;
  }
  return window;
}

// ------------------------------------------------------------ the event source

bool GetMotionEffectEventSource(CActDataBase* actor, MotionEffectEventSource* out) {
  CActModuleActionMotNodeCommon* own = MotNodeAction(actor);
  if (own == nullptr) return false;
  const CActModuleActionMotNodeCommon* source = own;
  // A held actor follows its holder's motion: node, events, frame and flags come from the holder,
  // while the step stays the held actor's own. If no usable holder is found it gets no events at
  // all, not those of its own node.
  if (own->TestActionState(kStateHeld)) {
    CActDataBase* holder = FindHolder(actor);
    if (holder == nullptr) return false;
    const CActModuleStatusBase* holderStatus = holder->GetStatus();
    if (holderStatus == nullptr || holderStatus->index < 0 || holderStatus->index > kLastUnitActor) return false;
    source = MotNodeAction(holder);
    if (source == nullptr) return false;
  }
  if (source->currentNode == nullptr || source->currentNode->effectEvents == nullptr) return false;
  out->events = source->currentNode->effectEvents;
  out->frame = SourceFrame(source);
  out->step = own->frameStep;
  out->flags = static_cast<uint32_t>(source->actionFlags);
  return true;
}

// ------------------------------------------------------------ playing

void PlayMotionEffectEvents(CActModuleEffectBase* module, std::span<ActorEffectSlot> slots,
                            const MotionEffectEventRules& rules) {
  CActModuleStatusBase* status = module->status;
  if (status == nullptr || status->owner == nullptr) return;
  CActDataBase* actor = status->owner;
  MotionEffectEventSource source;
  if (!GetMotionEffectEventSource(actor, &source)) return;
  const MotionEffectWindow window = MakeMotionEffectWindow(source.frame, source.step, source.flags);
  const ActorServices& services = GetActorServices();
  CActModuleActionBase* action = actor->GetAction();
  CActModuleModelBase* model = actor->GetModel();
  CActModulePositionBase* position = actor->GetPosition();

  for (uint32_t i = 0; i < source.events->count; ++i) {
    MotionEffectEvent event;
    if (!ReadMotionEffectEvent(source.events, i, &event)) continue;
    if (!IsInEffectWindow(window, static_cast<float>(event.startFrame))) continue;
    const int32_t id = services.remapEffectId(event.effect);
    // The remapped id is tested, not the one in the event, since the remap may give an id outside
    // the playable range.
    if (id < 0 || id > kLastEffectNumber) continue;

    const bool alwaysSlot = rules.alwaysSlot != nullptr && rules.alwaysSlot(id);
    // The kind of playback is settled here. A one-shot is requested and forgotten; the rest need a
    // slot so that they can be stopped later. The caller's alwaysSlot rule wins over the loaded
    // check.
    const bool oneShot = !alwaysSlot && services.isEffectRootLoaded(id);
    if (oneShot) {
      if (event.type == kEffectEventEnd || window.restart) continue;
    } else {
      // A slot effect whose whole life lies inside this frame is skipped.
      if (IsInEffectWindow(window, static_cast<float>(event.endFrame))) continue;
      // The end frame is exclusive: an event ending at 20 is skipped at frame 20, and at 19.5 it
      // would start with 0.5 left. This keeps remaining above zero for slot effects.
      if (!(source.frame < static_cast<float>(event.endFrame))) continue;
    }

    // Events of another kind play nothing here; the caller is handed the row index and reads the
    // event itself.
    if (event.kind != kEffectEventKind) {
      if (rules.recordSignal != nullptr) rules.recordSignal(rules.context, static_cast<int32_t>(i));
      continue;
    }
    const float remaining = static_cast<float>(event.endFrame) - source.frame;
    // An end event starts no effect. It finds the slot whose pair keys equal its end keys and
    // gives it a new remaining time and fade, so a later motion can take over an effect begun by
    // an earlier one.
    if (!oneShot && event.type == kEffectEventEnd) {
      ActorEffectSlot* slot = FindSlotOfKeys(slots, event.endKeyA, event.endKeyB);
      if (slot != nullptr) {
        slot->remaining = remaining;
        slot->weaponType = status->GetWeaponTypeId();
        slot->motionId = action->GetNodeId();
        slot->fade = MotionEffectEventFade(event);
        // Marks the slot as touched this frame, which lets it past the weapon and motion checks of
        // the next StepEffectSlots.
        slot->started = 1;
      }
      continue;
    }
    // Asked only after end events are dealt with, so a refusal here cannot keep a running slot
    // from being ended.
    if (rules.mayPlay != nullptr && !rules.mayPlay(rules.context, id, !oneShot)) continue;

    hxgl::S_MATRIX44 local;
    MotionEffectEventLocalMatrix(event, &local);
    ActionEffectRequest request;
    hxgl::MatrixProduct(&request.placement, &local, model->GetNodeMatrix(event.node));
    // The owner key lets the entry be stopped together with the actor's others.
    request.ownerKey = status->index;
    request.scale = 1.0f;
    request.attach = 1;

    if (oneShot) {
      // A negative type means an ordinary effect. Otherwise the footstep variant is chosen by the
      // ground material, with 8 used when the actor is off the ground.
      const int32_t footstep = services.footstepTypeOfEffect(id);
      if (footstep < 0) {
        services.requestActionEffect(&request, id, -1);
      } else {
        const int32_t material =
            !position->IsOnGround(false) ? kAirMaterial : services.groundMaterialAt(&position->Position);
        services.requestFootstep(footstep, material, &request);
      }
      continue;
    }

    // The slot comes from the table the caller passed: its end events and
    // its step see only that table.
    ActorEffectSlot* slot = FirstFreeEffectSlot(slots);
    // Tested before the request is made: an effect started without a slot would have nothing to
    // time or stop it.
    if (slot == nullptr) continue;  // a full table drops the effect
    request.drawObject = model->GetDrawModelObject();
    // The node byte comes from the motion data: a node the model lacks
    // attaches the effect to no bone.
    const bool knownNode = event.node >= 0 && event.node < model->GetNodeCount(false);
    const int32_t bone = request.drawObject != nullptr && knownNode ? event.node : -1;
    uint32_t* handle = services.requestActionEffect(&request, id, bone);
    if (handle == nullptr) {
      slot->Clear();
      continue;
    }
    // The slot is filled only once a handle exists, as the handle is what marks it as taken.
    // Weapon type and motion id are kept so that StepEffectSlots can tell when either has changed.
    slot->effect = handle;
    slot->remaining = remaining;
    slot->weaponType = status->GetWeaponTypeId();
    slot->motionId = action->GetNodeId();
    slot->fade = MotionEffectEventFade(event);
    slot->pairKeyA = event.pairKeyA;
    slot->pairKeyB = event.pairKeyB;
    slot->started = 1;
    if (rules.slotStarted != nullptr) rules.slotStarted(rules.context, slot, id);
  }
}

// ------------------------------------------------------------ the slot step

void ReleaseEffectSlot(ActorEffectSlot* slot, int32_t fade, bool always) {
  // A dead handle names no entry: the library's id-indexed look-ups must
  // not see its id.
  if (slot->effect != nullptr && EffectHandleId(slot->effect) <= kLastLiveEffectId) {
    const ActorServices& services = GetActorServices();
    // Unless `always` is set, an effect that is loaded is not stopped here and is only let go by
    // the slot. The slot is emptied in either case.
    if (always || !services.isEffectLoaded(static_cast<int32_t>(EffectHandleId(slot->effect)))) {
      services.stopActionEffectOfHandle(slot->effect, fade);
    }
  }
  slot->Clear();
}

void ReleaseEffectHandle(uint32_t** handle, int32_t fade) {
  if (*handle == nullptr) return;
  // Wraps the bare handle in a temporary slot so that it follows the same release rules, then
  // clears the caller's pointer so it cannot be released twice.
  ActorEffectSlot held;
  held.effect = *handle;
  ReleaseEffectSlot(&held, fade);
  *handle = nullptr;
}

void StepEffectSlots(CActModuleEffectBase* module, std::span<ActorEffectSlot> slots) {
  CActModuleActionBase* action = OwnAction(module);
  if (action == nullptr) return;
  const int32_t weaponType = module->status->GetWeaponTypeId();
  const int32_t motionId = action->GetNodeId();
  const bool dropAll = action->TestActionState(kStateDropSlots);
  for (ActorEffectSlot& slot : slots) {
    if (slot.IsFree()) continue;
    // The entry has already ended, so there is nothing to stop and the slot is simply freed.
    if (EffectHandleId(slot.effect) > kLastLiveEffectId) {
      slot.Clear();
      continue;
    }
    // Slots filled or retimed this frame skip these checks once. Afterwards a changed weapon or
    // state 33 cuts the effect with fade 0, and a changed motion ends it with fade 1.
    if (slot.started == 0) {
      if (slot.weaponType != weaponType || dropAll) {
        ReleaseEffectSlot(&slot, 0);
        continue;
      }
      if (slot.motionId != motionId) {
        ReleaseEffectSlot(&slot, 1);
        continue;
      }
    }
    // The frame that starts a slot is counted too: with 2.0 remaining and a step of 1.0, the first
    // call leaves 1.0 and the second releases the slot with its own fade.
    slot.remaining -= action->frameStep;
    if (slot.remaining <= 0.0f) {
      ReleaseEffectSlot(&slot, slot.fade);
      continue;
    }
    // From the next frame on the slot must match the current weapon and motion, unless an end
    // event marks it again.
    slot.started = 0;
  }
}
