/*
 * Plays two scripted scenes on an actor: one breaks a stage bridge after a wait, the other walks
 * an actor and an optional spawned partner through timed button presses at a stage gimmick.
 * StartActionSequence picks an idle object of the wanted kind, fills it in, calls Start and lists
 * it with the manager. Update then moves a state machine on step by step and returns true at the
 * end, and Reset hands the actor back. Scenes steer by writing a pad record per side, which the
 * actor's input module reads through ScriptedPadSource, so two scenes on one side would share a
 * record.
 */
#include "game/actor/action/act_act_seq.h"

#include <bit>
#include <new>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/spawn_request.h"

namespace {

// The actor is under sequence control while this Status flag is set.
constexpr uint32_t kStatusUnderSequence = 0x1000;
// The stick held towards the gimmick: angle and first axis.
constexpr float kReleaseAngle = 0.9250245f;
constexpr int16_t kReleaseAxis = -127;
constexpr int32_t kPartnerKind = 47;
// Both ends are included, which gives 150 usable indices.
constexpr int32_t kFirstPartnerIndex = 150;
constexpr int32_t kLastPartnerIndex = 299;
constexpr int32_t kBridgeCount = 4;

// Outlives any one scene, so old buttons stay here until TakeControl clears the side's record.
ScriptedPadRecord g_scriptedPads[2];

CActModuleActionMotNode* MotNodeOf(CActDataBase* actor) {
  return actor != nullptr ? dynamic_cast<CActModuleActionMotNode*>(actor->GetAction()) : nullptr;
}

bool TestState(CActDataBase* actor, int32_t code) {
  return actor != nullptr && actor->GetAction() != nullptr && actor->GetAction()->TestActionState(code);
}

// The angle at rest is two pi, so it is written after the rest of the record is reset.
void ClearPad(int32_t side) {
  ScriptedPadRecord* pad = GetScriptedPad(side);
  if (pad == nullptr) return;
  *pad = ScriptedPadRecord{};
  pad->angle = hxgl::kTwoPi;
}

// Moves the stick and leaves the buttons alone: whatever PressPad last wrote stays held.
void ReleasePad(int32_t side) {
  ScriptedPadRecord* pad = GetScriptedPad(side);
  if (pad == nullptr) return;
  pad->angle = kReleaseAngle;
  pad->axis1 = kReleaseAxis;
  pad->axis2 = 0;
}

// Replaces the whole button set and leaves the stick alone, so a press lasts until the next
// PressPad or ClearPad.
void PressPad(int32_t side, uint32_t buttons) {
  ScriptedPadRecord* pad = GetScriptedPad(side);
  if (pad == nullptr) return;
  pad->buttons[0] = buttons;
  pad->buttons[1] = 0;
}

// Flag, pad source, side and a clean pad: what both kinds do on starting.
int32_t TakeControl(CActDataBase* actor) {
  actor->GetStatus()->SetFlags(kStatusUnderSequence, 0);
  actor->GetInput()->inputFilter = &ScriptedPadSource;
  const int32_t side = ActionSequenceSide(actor);
  ClearPad(side);
  return side;
}

// The pad record keeps its last values; with the filter gone the actor no longer reads them.
void GiveControlBack(CActDataBase* actor) {
  actor->GetStatus()->ClearFlags(kStatusUnderSequence, 0);
  actor->GetInput()->inputFilter = nullptr;
}

void SetDirectorPresets(int32_t which, int32_t side) {
  const ActorServices& services = GetActorServices();
  for (int32_t slot = 0; slot < 3; ++slot) services.setDirectorPreset(which, slot, side);
}

// A partner of the spawn kind at the actor's motion origin, facing as the
// actor does; null when no index of the partner range is free or the spawn
// is refused (the index goes back while its slot is still empty).
CActDataBase* SpawnPartner(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  const int32_t index = TakeVehicleActorIndex(-1, 0);
  if (manager == nullptr || index < kFirstPartnerIndex || index > kLastPartnerIndex) return nullptr;
  CActModulePositionBase* position = actor->GetPosition();
  const hxgl::S_VECTOR4* origin = position->GetMotionPosition();
  SpawnRequest request;
  InitActorRequestRecord(&request, kPartnerKind, index);
  request.position[0] = origin->x;
  request.position[1] = origin->y;
  request.position[2] = origin->z;
  request.position[3] = 1.0f;
  // The request carries the angle as raw float bits: 1.0 travels as 0x3F800000, where a plain
  // conversion would store 1.
  request.orientation[1] = std::bit_cast<uint32_t>(position->GetRotation()->y);
  request.parameter[0] = 0;
  if (SpawnActorFromRequest(request, manager) == 0) {
    if (ActorAtIndex(manager, index) == nullptr) ReturnActorIndex(manager, kPartnerKind, index);
    return nullptr;
  }
  return ActorAtIndex(manager, index);
}

// Stops at the first empty entry, so it relies on the list being filled from the front without
// gaps.
bool IsListed(const ActorManager* manager, const CActActSeqBase* sequence) {
  for (int32_t i = 0; i < 2 && manager->actionSequences[i] != nullptr; ++i) {
    if (manager->actionSequences[i] == sequence) return true;
  }
  return false;
}

// Asks the object's type, not its kind field, because that field is written only when a sequence
// is started.
int32_t KindOf(CActActSeqBase* sequence) {
  if (dynamic_cast<CActActSeqPurler*>(sequence) != nullptr) return kActSeqPurler;
  if (dynamic_cast<CActActSeqBreakBridge*>(sequence) != nullptr) return kActSeqBreakBridge;
  return -1;
}

}  // namespace

ScriptedPadRecord* GetScriptedPad(int32_t side) {
  return side == 0 || side == 1 ? &g_scriptedPads[side] : nullptr;
}

void ScriptedPadSource(int32_t side, uint64_t* outButtons, float* outAngle, int16_t* outAxis1, int16_t* outAxis2) {
  const ScriptedPadRecord* pad = GetScriptedPad(side);
  if (pad == nullptr) return;
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Words 0x1000000 and 1 give 0x101000000.
  if (outButtons != nullptr) *outButtons = uint64_t{pad->buttons[1]} << 32 | pad->buttons[0];
  if (outAngle != nullptr) *outAngle = pad->angle;
  if (outAxis1 != nullptr) *outAxis1 = pad->axis1;
  if (outAxis2 != nullptr) *outAxis2 = pad->axis2;
}

// Gives 0 when the lowest flag bit is set and 1 otherwise, so the result is a valid pad index.
int32_t ActionSequenceSide(CActDataBase* actor) {
  return (actor->GetStatus()->FirstFlags() & 0x1) != 0 ? 0 : 1;
}

// ------------------------------------------------------------ break-bridge

void CActActSeqBreakBridge::Start() {
  CActActSeqBase::Start();
  if (actor == nullptr) {
    state = 2;  // nothing to drive: ends on its first step
    return;
  }
  side = TakeControl(actor);
  if (CActModuleActionMotNode* action = MotNodeOf(actor)) RaiseActionRequest10(action);
  state = 0;
}

// State 0 waits for the timer to reach 70, state 1 for the actor's action to report state 5, and
// state 2 returns true one step later. After a reset the state is -1, which returns false.
bool CActActSeqBreakBridge::Update() {
  switch (state) {
    case 0:
      if (timer >= 70.0f) {
        // A gimmick outside 0 to 3 breaks nothing, yet the scene still runs on to its end.
        if (gimmick >= 0 && gimmick < kBridgeCount) GetActorServices().breakStageBridge(gimmick);
        state = 1;
      }
      return false;
    case 1:
      if (TestState(actor, 5)) state = 2;
      return false;
    case 2:
      return true;
    default:
      return false;
  }
}

// The actor is handed back before the base reset, so this does not depend on what that reset
// clears.
void CActActSeqBreakBridge::Reset() {
  state = -1;
  if (actor != nullptr) GiveControlBack(actor);
  CActActSeqBase::Reset();
}

// ------------------------------------------------------------------ purler

void CActActSeqPurler::Start() {
  CActActSeqBase::Start();
  // A manager reset empties the list without resetting the objects: what a
  // scene cut short left here names actors of the battle before.
  partner = nullptr;
  // Holds the timer value at which the current wait began; Update compares the timer with it.
  mark = 0.0f;
  hxgl::S_VECTOR4 at{};
  if (actor == nullptr || !GetActorServices().stageGimmickPosition(gimmick, &at)) {
    // Only the flag is raised here, not the pad source; Reset clears both in either case.
    if (actor != nullptr) actor->GetStatus()->SetFlags(kStatusUnderSequence, 0);
    state = 8;  // no gimmick: the next step ends it
    return;
  }
  side = TakeControl(actor);
  CActModulePositionBase* position = actor->GetPosition();
  // These times are what state 0 of Update waits on: the scene moves on once they have run down to
  // zero.
  position->TurnRequestTime = 20.0f;
  position->TurnRequestAngle = kReleaseAngle;
  position->FacePoint[0] = at.x;
  position->FacePoint[1] = at.y;
  position->FacePoint[2] = at.z;
  position->FacePointTime = 20.0f;
  state = 0;
}

// The button word depends on whether a partner was spawned, as do the short presses of 2 or 4 in
// Update.
void CActActSeqPurler::PressHold() {
  ReleasePad(side);
  PressPad(side, partner != nullptr ? 0x1000000u : 0x2000000u);
}

// The states do not run in numeric order: 0, 1, 2, 4, 5, 3, 6, 7, 8. If state 0 ends at 25, state
// 1 lasts until 55, state 2 until 85 at the earliest, and from there state 4 takes 30 and state 5
// takes 100, ending at 215. Start goes straight to state 8 without an actor, so the earlier cases
// use it unchecked.
bool CActActSeqPurler::Update() {
  const float t = timer;
  CActDataBase* x = Performer();
  switch (state) {
    case 0: {
      CActModulePositionBase* position = actor->GetPosition();
      // Start does not set the face request time, but a request already running must also finish
      // first.
      if (position->TurnRequestTime > 0.0f || position->FaceRequestTime > 0.0f || position->FacePointTime > 0.0f) {
        return false;
      }
      mark = t;
      state = 1;
      // A refused spawn does not end the scene: the actor goes on alone, with mount target -1 and
      // the other button words.
      partner = SpawnPartner(actor);
      if (CActModuleActionMotNode* action = MotNodeOf(actor)) RequestRecovery(action);
      actor->GetBehavior()->SetMountTarget(partner != nullptr ? partner->GetStatus()->index : -1);
      return false;
    }
    case 1:
      if (t >= mark + 30.0f) {
        mark = t;
        state = 2;
        ReleasePad(side);
      }
      return false;
    case 2:
      // Both the action state and the wait are needed; until then the stick is pushed again on
      // each step.
      if (TestState(x, 6) && t >= mark + 30.0f) {
        if (partner != nullptr) partner->GetStatus()->SetFlags(kStatusUnderSequence, 0);
        mark = t;
        state = 4;
        // State 4 opens with PressHold, which replaces this word, so the press is brief.
        PressPad(side, partner != nullptr ? 2u : 4u);
      } else {
        ReleasePad(side);
      }
      return false;
    // Entered from state 5, not from 2: holds on until the action leaves state 2.
    case 3:
      if (TestState(x, 2)) {
        PressHold();
      } else {
        state = 6;
        SetDirectorPresets(1, side);
        if (CActModuleActionMotNode* action = MotNodeOf(x)) GiveKind36(action);
        mark = t;
      }
      return false;
    case 4:
      if (t >= mark + 30.0f) {
        mark = t;
        state = 5;
        GetActorServices().setSideViewRequest(side, 9, 1);
        // Paired with the removal on leaving state 5; the one given on leaving state 3 is removed
        // on leaving state 6. Reset removes it too, for a scene cut short in between.
        if (CActModuleActionMotNode* action = MotNodeOf(x)) GiveKind36(action);
      } else {
        PressHold();
      }
      return false;
    case 5:
      if (t >= mark + 100.0f) {
        state = 3;
        RemoveKind36(MotNodeOf(x));
      } else {
        PressHold();
      }
      return false;
    case 6:
      // Reads the actor's own height, not the performer's; exactly 8850 already counts as reached.
      if (actor->GetPosition()->GetMotionPosition()->y <= 8850.0f) {
        state = 7;
        PressPad(side, partner != nullptr ? 2u : 4u);
        SetDirectorPresets(0, side);
        RemoveKind36(MotNodeOf(x));
        mark = t;
      } else {
        // Only the stick is renewed, so the buttons of the last PressHold stay down through this
        // state.
        ReleasePad(side);
      }
      return false;
    case 7:
      // The wait of 2 keeps the action from being judged on the same step as the press made on
      // entering this state.
      if (t >= mark + 2.0f && !TestState(x, 2)) {
        if (partner != nullptr) {
          if (CActModuleActionMotNode* action = MotNodeOf(actor)) ResetMotNodeAction(action);
        }
        state = 8;
      } else {
        PressHold();
      }
      return false;
    default:
      // A reset sequence, at -1, does not report itself finished.
      return state >= 8;
  }
}

void CActActSeqPurler::Reset() {
  if (actor != nullptr) {
    GiveControlBack(actor);
    CActModulePositionBase* position = actor->GetPosition();
    // Copied first, so the setter is not handed a pointer to the very field it is to set.
    const hxgl::S_VECTOR4 here = position->Position;
    position->SetPositionFromVector(&here);
    // Has to come before the partner is deleted below, while the performer can still be looked up.
    RemoveKind36(MotNodeOf(Performer()));
  }
  CActActSeqBase::Reset();
  state = -1;
  if (partner != nullptr) {
    // At once, out of the manager's lists and back to its pool: the
    // partner exists only for this scene.
    DeleteActor(partner, true, false);
    // Keeps a second Reset from deleting the same partner again.
    partner = nullptr;
  }
}

// Without a gimmick position the caller's value is left as it was.
void CActActSeqPurler::OnEnd(hxgl::S_VECTOR4* out) {
  hxgl::S_VECTOR4 at{};
  if (out != nullptr && GetActorServices().stageGimmickPosition(gimmick, &at)) *out = at;
}

// ----------------------------------------------------------------- the set

int32_t ActionSequenceState(CActActSeqBase* sequence) {
  if (auto* purler = dynamic_cast<CActActSeqPurler*>(sequence)) return purler->state;
  if (auto* bridge = dynamic_cast<CActActSeqBreakBridge*>(sequence)) return bridge->state;
  return -1;
}

// Returns null when no object of the kind is idle; nothing is allocated here.
CActActSeqBase* StartActionSequence(ActorManager* manager, int32_t kind, CActDataBase* actor, int32_t gimmick) {
  if (manager == nullptr || actor == nullptr) return nullptr;
  for (CActActSeqBase* sequence : manager->actionSequenceObjects) {
    if (sequence == nullptr || KindOf(sequence) != kind) continue;
    const int32_t state = ActionSequenceState(sequence);
    // A listed sequence is still at work; listing it twice would step it
    // twice a frame.
    if (state == 0 || state == 1 || IsListed(manager, sequence)) continue;
    sequence->actor = actor;
    sequence->kind = kind;
    sequence->gimmick = gimmick;
    // Zero already after a reset; not after a manager reset, which only
    // empties the list.
    sequence->timer = 0.0f;
    // Start reads the actor and gimmick, so the fields above must be filled in first.
    sequence->Start();
    for (int32_t i = 0; i < 2; ++i) {
      if (manager->actionSequences[i] != nullptr) continue;
      manager->actionSequences[i] = sequence;
      break;
    }
    return sequence;
  }
  return nullptr;
}

// The larger of the two sizes, so that one block size can hold either kind.
uint32_t ActionSequenceObjectSize() {
  return sizeof(CActActSeqPurler) > sizeof(CActActSeqBreakBridge) ? uint32_t{sizeof(CActActSeqPurler)}
                                                                   : uint32_t{sizeof(CActActSeqBreakBridge)};
}

// Slots 0 and 1 become purlers and the remaining ones break-bridges. The object is built inside
// the caller's block, which must be large enough and suitably aligned and remains the caller's to
// free.
CActActSeqBase* ConstructActionSequence(int32_t slot, void* block) {
  if (block == nullptr || slot < 0 || slot >= kActSeqCount) return nullptr;
  if (slot < 2) return new (block) CActActSeqPurler();
  return new (block) CActActSeqBreakBridge();
}

// Stops the build if a new member makes either kind outgrow its storage.
static_assert(sizeof(CActActSeqPurler) <= kActSeqStorageBytes);
static_assert(sizeof(CActActSeqBreakBridge) <= kActSeqStorageBytes);
