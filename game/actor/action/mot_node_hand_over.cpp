// The motion-node action's hand-over in the action main step: its own
// state (the timed transition, the node-entry resets of the Input module
// and the late operations), then the current node handed to the Motion
// module (the clip, its blend, the loop, the second and overlay motions
// and the bone corrections of objects and held weapons), to the Model
// module (part flags, full-body IK goals, visibility, adjust motions) and
// to the Collision module (push priority and contact flags).
//
// Sections: helpers, the state, the motion, the model, the collision, the
// free functions.

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/pairs/pair_bone_ops.h"

using motnode::Any;
using motnode::AttributesOf;
using motnode::FacingModule;
using motnode::Hi;
using motnode::InRange;
using motnode::Lo;

// ---------------------------------------------------------------------- helpers

namespace {

constexpr uint32_t kSecondLoops = 0x1000000;    // Status word B bit 24
constexpr uint32_t kSecondOverlay = 0x2000000;  // Status word B bit 25: an overlay plays
constexpr uint32_t kSecondRidden = 0x1;         // Status word B bit 0
constexpr uint32_t kGuardParts = 0x30;          // Status word A: both mark a held-out actor
constexpr uint32_t kLinkKept = 0x20000;         // Status word A: keeps an object's root lock
// Highest registry index GetMotionHandle accepts, inclusive.
constexpr int32_t kLastMotion = 1928;
// Highest valid officer number, inclusive; a record's officer outside 0 to this value counts as
// none.
constexpr int32_t kLastOfficer = 2102;
// Units 0 to 149 get a bit in the manager's frame bits, which takes five 32-bit words.
constexpr int32_t kLastFlaggedUnit = 149;

// Collision flag bits the hand-over owns.
constexpr uint32_t kCollisionGuarding = 1u << 2;
constexpr uint32_t kCollisionFacingLead = 1u << 3;
constexpr uint32_t kCollisionAirborne = 1u << 4;
constexpr uint32_t kCollisionRunning = 1u << 7;
// UpdateCollision only clears this bit and does not set it again.
constexpr uint32_t kCollisionCleared = 1u << 8;

bool BothGuardParts(const CActModuleStatusBase* status) {
  // Compares against the whole mask because one of the two bits alone does not count.
  return (status->FirstFlags() & kGuardParts) == kGuardParts;
}

// An object (kinds 43, 44) in the root-lock mode: its flag byte's bit 0
// with state 2.
bool IsRootLockMode(const CActModuleStatusBase* status) {
  return (status->objectFlags & 0x1) != 0 && status->objectState == 2;
}

// A turn about the first (x) or the second (y) axis.
hxgl::S_MATRIX44 TurnMatrix(float angle, bool firstAxis) {
  // A translation by the origin is the identity, which the rotation is then applied to.
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_MATRIX44 identity;
  hxgl::MatrixTranslation(&identity, &origin);
  hxgl::S_MATRIX44 m;
  if (firstAxis) hxgl::MatrixRotateX(&m, &identity, angle);
  else hxgl::MatrixRotateY(&m, &identity, angle);
  return m;
}

// The weapon of the actor's character record; -1 without one.
int32_t CharacterWeapon(CActModuleStatusBase* status) {
  const CharacterRecord* record = motnode::CharacterAt(status->GetCharaId());
  return record != nullptr ? record->weapon : -1;
}

CActModuleMotionBase* OwnMotionOf(const CActModuleStatusBase* status) {
  return status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
}

float PointDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The bone-operation pairs: the root bone's turn about the vertical and a
// zero shift of it.
struct TurnPairs {
  // Ordered 90, 180, -90 degrees; GetTurnBoneOps indexes this table, so the two must change
  // together.
  ActorBoneOpDescriptor pairs[3][2];
  TurnPairs() {
    const float angles[3] = {hxgl::kHalfPi, hxgl::kPi, -hxgl::kHalfPi};
    for (int32_t i = 0; i < 3; ++i) {
      // A quaternion stores the half angle: for 90 degrees h is 45 degrees, giving (0, 0.7071, 0,
      // 0.7071).
      const float h = angles[i] * 0.5f;
      pairs[i][0] = ActorBoneOpDescriptor{hxgl::S_VECTOR4{0.0f, std::sin(h), 0.0f, std::cos(h)}, 1, kBoneOpRotation};
      pairs[i][1] = ActorBoneOpDescriptor{hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 1, kBoneOpAddVector};
    }
  }
};

// The turn of a node by its low flag word: 180, 90, -90 or 0 degrees.
int32_t NodeTurn(uint32_t lo) {
  // The first set bit wins, so a node with several turn bits counts as 180 before 90 before -90.
  if (Any(lo, 0x800000)) return 180;
  if (Any(lo, 0x1000000)) return 90;
  if (Any(lo, 0x2000000)) return -90;
  return 0;
}

}  // namespace

// -------------------------------------------------------------------- the state

void CActModuleActionMotNode::CheckTimedTransition() {
  if ((actionFlags & kActTimedTransitionPending) == 0 || pendingTransition == nullptr) return;
  // The cast through an unsigned type keeps a window end with its top bit set from reading as
  // negative.
  const float w = static_cast<float>(static_cast<uint16_t>(pendingTransition->windowEnd));
  const float t = GetActionTime();
  // True for the one step whose half-open span from t to t + frameStep holds w. With w 20 and a
  // step of 1, time 19.5 fires and 20.5 does not, so steady playback fires it once. A step of 0
  // does not fire it.
  if (t <= w && w < t + frameStep) actionFlags |= kActFireTimedTransition;
}

void CActModuleActionMotNode::UpdateState(bool) {
  if ((actionFlags & kActDecisionsSuspended) == 0) CheckTimedTransition();
  actionFlags &= ~(kActStartCleared | kActRestartPending);
  // Done only in the step that enters a node, so the mash count starts from zero for the new node.
  if ((actionFlags & kActNodeEntered) != 0 && input != nullptr) {
    input->LatchHeldButtons();
    input->ResetMashCount();
  }
  SyncPlayerStatus();
  CallPlayerMount();
  SwapMotionSetOnEntry();
  WarnBeforeHit();
  RollDamageReactions();
  CheckPlayerTrigger();
  SelectAttackWindow();
  FireMotionEvents();
  ApplyAddedStateEffects();
  ResetSpeedFactors();
  SendButtonFeedback();
  NotifyEffectDirector();
  UpdateDirt();
  CheckLanding();
  UpdateStickOffsets();
}

// ------------------------------------------------------------------- the motion

float CActModuleActionMotNode::BlendStartFrame() const {
  // Without a transition, or with a kind above 3, the clip starts at the action's current time.
  // The kinds 0 to 3 start from the request's base time instead.
  if (transition == nullptr || transition->blendKind > 3) return actionTime;
  float start = actionRequest.nodeBaseTime;
  // With this flag the start also skips the blend's length: base time 10 and 8 blend frames give
  // 18.
  if ((actionFlags & Lo(0x80000)) != 0) start += static_cast<float>(transition->blendFrames);
  return start;
}

// The clip is chosen only in the step that enters the node, while the loop flag, the in-place flag
// and the four helpers at the end run on each call that passes the null check. Those helpers use
// motion, status and currentNode without testing them again, so they rely on that check.
void CActModuleActionMotNode::UpdateMotion(CActModuleMotionBase* motion, int32_t) {
  if (motion == nullptr || currentNode == nullptr || status == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  if ((actionFlags & kActNodeEntered) != 0) {
    // Cleared first so that a plain cut, which selects no turn below, does not keep the turn of
    // the node before.
    motion->boneOpPair = nullptr;
    // 255 stands for no transition: it lies above the blending kinds, so it leads to the plain
    // play and to no bone turn.
    const int32_t blendKind = transition != nullptr ? transition->blendKind : 255;
    const float blendFrames = transition != nullptr ? static_cast<float>(transition->blendFrames) : 0.0f;
    const ActorMotionData* previousClip = previousNode != nullptr ? previousNode->motion : nullptr;
    if (blendKind <= 2) {
      // The old clip is set to the time it was left at before the cross-fade is started from it;
      // the order of the two calls matters.
      motion->PlayRange(previousClip, previousNodeTime, -1.0f);
      motion->CrossFadeTo(currentNode->motion, blendFrames, frameStep, BlendStartFrame(), -1.0f);
    } else if (blendKind == 3) {
      const float start = BlendStartFrame();
      // The new clip blends in over its own frames: a start of 10 with 8 blend frames gives the
      // span 10 to 18.
      motion->BlendInTo(currentNode->motion, start, start + blendFrames);
      motion->SetRootReferenceFrame(previousNodeTime);
    } else {
      motion->PlayRange(currentNode->motion, GetActionTime(), -1.0f);
    }
    if (blendKind <= 3) {
      const MotNodeAttributes* previous = previousNode != nullptr ? previousNode->attributes : nullptr;
      motion->boneOpPair = SelectTurnBoneOps(currentNode->attributes, previous, status);
    }
  }

  bool loops;
  // Action state 16 overrules everything else. After it the status bit or the kinds 82 to 86 force
  // a loop, and only then do the node id and the character type decide.
  if (TestActionState(16)) {
    loops = false;
  } else if (Any(status->SecondFlags(), kSecondLoops) || InRange(status->kind, 82, 86)) {
    loops = true;
  } else {
    loops = IsLoopingNode(currentNode->nodeId, status->GetCharaTypeId());
  }
  motion->SetModelFlag(loops);
  if (Any(n.nodeFlagsHi, 1u << 27)) motion->flags |= CActModuleMotionBase::kInPlace;
  else motion->flags &= ~CActModuleMotionBase::kInPlace;

  UpdateSecondMotion(motion);
  ApplyWeaponHoldBones(motion);
  UpdateObjectRootLock(motion);
  ApplyObjectBoneTurns(motion);
}

// Fills the second motion slot in two steps: the guard hold sets a base, then an overlay, if its
// status bit is set, may replace it. If the bit is set but neither overlay case matches, the slot
// keeps what it had.
void CActModuleActionMotNode::UpdateSecondMotion(CActModuleMotionBase* motion) {
  const uint32_t wordA = status->FirstFlags();
  const uint32_t wordB = status->SecondFlags();
  if ((actionFlags & kActGuardHold) != 0) {
    const int32_t model = status->GetModelId();
    if (InRange(model, 0, 99)) {
      // Handle 2 serves the three guarding states and 0 the rest. For model 10 that means registry
      // index 32 or 30, see GetMotionHandle.
      const bool guarding = TestActionState(10) || TestActionState(9) || TestActionState(31);
      motion->SetSecondMotion(GetMotionHandle(guarding ? 2 : 0, model), 0.0f, 0.0f);
    } else {
      motion->SetSecondMotion(GetActorServices().defaultMotion(), 0.0f, 0.0f);
    }
  } else if (!Any(wordB, kSecondOverlay)) {
    // Emptied only when no overlay is flagged, so a running overlay is not dropped before the code
    // below decides.
    motion->SetSecondMotion(nullptr, 0.0f, 0.0f);
  }
  if (!Any(wordB, kSecondOverlay)) return;

  const int32_t id = currentNode->nodeId;
  const int32_t character = status->GetCharaId();
  const float at = actionRequest.stateTimer;
  // This case takes the layer 1 set and needs only the band. The case below takes layer 0 and also
  // needs the node's ordinal within the table.
  if (Any(wordB, kSecondLoops) || (Any(wordA, kStatusOfficer) && !Any(wordB, kSecondRidden))) {
    const int32_t set = GetCharacterMotionSet(character, 1);
    motion->SetSecondMotion(GetActorServices().overlayMotion(set, GetNodeBand(id)), 0.0f, at);
  } else if (!InRange(id, 1690, 1699) && InRange(id, 1541, 1709)) {
    const int32_t set = GetCharacterMotionSet(character, 0);
    motion->SetSecondMotion(GetMotionEntry(set, GetNodeBand(id), GetBandOrdinal(this, id)), 0.0f, at);
  }
}

void CActModuleActionMotNode::UpdateObjectRootLock(CActModuleMotionBase* motion) {
  if (!IsArmsKind(status->kind)) return;
  // The current lock is read first so that SetRootLock is called only on a change, not in every
  // step.
  const bool locked = (motion->flags & CActModuleMotionBase::kRootLock) != 0;
  if (IsRootLockMode(status)) {
    if (!locked) motion->SetRootLock(true);
  } else if (!Any(status->FirstFlags(), kLinkKept) && locked) {
    motion->SetRootLock(false);
  }
}

// Turns an object's moving bones by values from the behavior module, scaled by a row of numbers
// for its sub-kind. Objects held out or in the root-lock mode are left alone.
void CActModuleActionMotNode::ApplyObjectBoneTurns(CActModuleMotionBase* motion) {
  if (!IsArmsKind(status->kind) || BothGuardParts(status) || IsRootLockMode(status)) return;
  const int32_t subKind = status->GetModelId();
  if (!InRange(subKind, 123, 136) || subKind == 125 || subKind == 133 || subKind == 134) return;
  // The row is a list of bone and factor pairs; at most six pairs, its first twelve numbers, are
  // read.
  int16_t row[16];
  if (!GetActorServices().objectBoneTurnRow(subKind, row)) return;
  const bool firstAxis = subKind == 131 || subKind == 135;
  // Sub-kinds 123 and 126 turn by the aim (one pair by the yaw; the yaw
  // and the pitch); the others by the wheels.
  int32_t pairs = 6;
  if (subKind == 123) pairs = 1;
  if (subKind == 126) pairs = 2;
  for (int32_t i = 0; i < pairs; ++i) {
    const int16_t bone = row[2 * i];
    // A bone of -1 ends the list early, so a row may hold fewer pairs than the limit.
    if (bone == -1) break;
    int32_t which = i == 0 ? 10 : 11;
    if (subKind == 123 || subKind == 126) which = i == 0 ? 3 : 2;
    // Without a behavior module the value is 0, which still adds a rotation, but one of angle 0.
    const float value = behavior != nullptr ? behavior->GetTurnValue(which) : 0.0f;
    // The factor is stored in hundredths: 150 with a value of 0.5 gives 0.75 radians. The product
    // can exceed a full turn, hence the wrap.
    const float angle = WrapAngle(static_cast<float>(row[2 * i + 1]) * 0.01f * value);
    AddBoneRotation(motion, TurnMatrix(angle, firstAxis), bone);
  }
}

// Adds a small turn to bones 15 and 16 for a few character models. The many early returns leave
// both bones untouched, and the two rotations are added together or not at all.
void CActModuleActionMotNode::ApplyWeaponHoldBones(CActModuleMotionBase* motion) {
  if (!InRange(status->kind, 0, 46) || BothGuardParts(status)) return;
  const uint32_t wordB = status->SecondFlags();
  if (!Any(wordB, 0x1) || Any(wordB, 0x8)) return;
  if (!Any(AttributesOf(currentNode).nodeFlags2Lo, 0x8)) return;
  uint8_t entry[12] = {};
  const bool hasEntry = GetActorServices().weaponHoldEntry(CharacterWeapon(status), entry);
  float first = 0.0f;
  float second = 0.0f;
  switch (status->GetModelId()) {
    case 17:
      if (!hasEntry) return;
      // The entry bytes are unsigned whole degrees, so a byte of 20 becomes about 0.349 radians
      // and a negative turn cannot be stored.
      first = static_cast<float>(entry[8]) * hxgl::kDegToRad;
      second = static_cast<float>(entry[9]) * hxgl::kDegToRad;
      break;
    case 18:
    case 31: {
      if (status->GetWeaponTypeId() != 31) return;
      // 20 degrees for model 18 and 15 for model 31, applied to the two bones in opposite
      // directions.
      const float a = status->GetModelId() == 18 ? 0.34906584f : 0.2617994f;
      first = a;
      second = -a;
      break;
    }
    case 35:
      if (!hasEntry) return;
      first = static_cast<float>(entry[10]) * hxgl::kDegToRad;
      second = static_cast<float>(entry[11]) * hxgl::kDegToRad;
      break;
    default: return;
  }
  AddBoneRotation(motion, TurnMatrix(first, true), 15);
  AddBoneRotation(motion, TurnMatrix(second, true), 16);
}

// -------------------------------------------------------------------- the model

void CActModuleActionMotNode::UpdateModel(CActModuleModelBase* model) {
  if (model == nullptr || currentNode == nullptr || status == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  // Work tied to the start of a node hangs on this flag; the rest of the method is refreshed on
  // each call.
  const bool entered = (actionFlags & kActNodeEntered) != 0;
  const bool player = Any(status->FirstFlags(), kStatusPlayerMask);
  const int32_t id = currentNode->nodeId;
  const int32_t kind = status->kind;
  if (entered) {
    // Flag 7 marks the slope lean. It is dropped at each entry and set again below only if the new
    // node leans too.
    model->ClearPartFlag(7);
    // Flag 11 goes with the two node parameters set for the step from node 0 to node 5; entering
    // any node other than 5 ends it and clears both.
    if (model->TestPartFlag(11) && id != 5) {
      model->ClearPartFlag(11);
      model->SetFbIkParamA(nullptr);
      model->SetFbIkParamB(nullptr);
    }
    // Entering the same node id again neither asks for a refresh nor touches the node parameters.
    if (previousNode != nullptr && previousNode->nodeId != id) {
      if (player && id == 5 && previousNode->nodeId == 0) {
        model->SetPartFlag(11);
        model->SetFbIkParamA(previousNode);
        model->SetFbIkParamB(currentNode);
      } else {
        model->RequestRefresh();
      }
    }
    if (motnode::IsMountKind(kind) && !GetActorServices().isMountPartsFixed(status->owner)) {
      // Both are cleared first, so a mount that stops, or loses its player rider, does not keep
      // them from the node before.
      model->ClearPartFlag(10);
      model->SetHoldFlag(false);
      const bool moving = TestActionState(12) || TestActionState(6) || TestActionState(5);
      if (!TestActionState(3) && !TestActionState(0) && moving && !InRange(id, 1, 4) && id != 364 &&
          IsRiderPlayer(status)) {
        model->SetHoldFlag(true);
        model->SetPartFlag(10);
      }
    }
    // Placed after the flags above so that it clears them too, while the lean and the node's own
    // flag below can still be set.
    if (BothGuardParts(status)) model->ClearPartFlags();
    bool leaned = false;
    if (Any(n.nodeFlagsLo, 0x300) && !TestActionState(3)) {
      CActModulePositionBase* active = FacingModule(this);
      const float s = active != nullptr ? active->GetSlopeAlongFacing() : 0.0f;
      // On nearly level ground no lean is set, and the node's own part flag gets its turn below.
      if (std::fabs(s) > hxgl::kSmallLength) {
        const float length = MotionLength(currentNode->motion);
        const float lead = InRange(id, 464, 494) || InRange(id, 888, 917) ? length / 10.0f : 0.0f;
        const hxgl::S_VECTOR4 goal{s, 0.0f, 0.0f, 0.0f};
        // The times scale with the clip. For a length of 30 they are 0, 20 and 23, and the first
        // becomes 3 for the two id ranges that get a lead.
        const hxgl::S_VECTOR4 timing{lead, 2.0f * length / 3.0f, length / 10.0f + 2.0f * length / 3.0f, 0.0f};
        model->SetFbIkGoal(&goal, &timing);
        model->SetPartFlag(7);
        leaned = true;
      }
    }
    // The node's own flag gives way to a lean and to the flags 4 and 5 when these are already set.
    if (!leaned && !model->TestPartFlag(5) && !model->TestPartFlag(4)) model->SetPartFlag(n.modelParam);
    model->SetOption12(Any(n.nodeFlags2Lo, 0x2));
    model->SetOption13(Any(n.nodeFlags2Lo, 0x4));
  }

  CActModuleMotionBase* motion = OwnMotionOf(status);
  const bool crossFading = motion != nullptr && motion->IsCrossFading();
  // Held off during a cross-fade, so the option comes on only once the fade is over, even though
  // the node asked for it at entry.
  model->SetOption11(!crossFading && Any(n.nodeFlagsHi, 0x40));
  if (model->TestPartFlag(5) && !Any(n.nodeFlagsLo, 0x40000)) model->ClearPartFlag(5);

  if (player) {
    if (status->IsHoldTimeAOver()) model->SetPartFlag(3);
    else if (model->TestPartFlag(3)) model->ClearPartFlag(3);
    if (n.framingKind == 6) {
      const hxgl::S_VECTOR4 lean{-static_cast<float>(framingWord[1]) * hxgl::kDegToRad, 0.0f, 0.0f, 0.0f};
      const hxgl::S_VECTOR4 tilt{0.5235988f, 0.0f, 0.0f, 0.0f};
      model->SetFbIkEffector(9, &lean, &tilt);
      model->SetPartFlag(9);
    } else {
      model->ClearPartFlag(9);
    }
  } else if (!Any(status->SecondFlags(), kSecondRidden) && (InRange(kind, 0, 42) || InRange(kind, 49, 66))) {
    CActDataBase* lead = ActorAt(0);
    CActModulePositionBase* own = FacingModule(this);
    // The distance includes height and the limit of 3000 is inclusive. Without actor 0 or an own
    // position the actor counts as far away.
    const bool near = lead != nullptr && own != nullptr &&
                      PointDistance(lead->GetPosition()->Position, own->Position) <= 3000.0f;
    model->SetHoldFlag(near);
    if (model->TestPartFlag(8) &&
        (TestActionState(11) || TestActionState(9) || TestActionState(10) || TestActionState(31))) {
      model->ClearPartFlag(8);
    }
  }

  if (entered) {
    // Visibility is latched once per node entry; in later steps the branch below clears the
    // changed mark, so it lasts for one step.
    const bool shown = TestActionState(0) || TestActionState(16) || TestActionState(1) || TestActionState(3) ||
                       TestActionState(7) || TestActionState(8) || TestActionState(9);
    model->LatchVisibility(shown, InRange(n.nodeClass, 0, 6));
    model->SetAdjustMotions(currentNode->motion, currentNode->layers);
  } else {
    model->ClearVisibilityChanged();
    // Lets the adjust motions be swapped while the node goes on, without latching the visibility
    // again.
    if ((actionFlags & Lo(0x400000)) != 0) model->ReplaceAdjustMotions(currentNode->motion, currentNode->layers);
  }

  const bool blending = (actionFlags & (Lo(0x4000) | Lo(0x80000))) != 0;
  // The ratio is read only while a blend flag is set; without one, or without a Motion module, the
  // weight is worked out from 0.
  const float ratio = blending && motion != nullptr ? motion->GetBlendRatio() : 0.0f;
  model->SetAdjustWeight(NodeAdjustWeight(currentNode, blending, ratio));
  model->SetAdjustOption((actionFlags & Hi(0x4000000)) != 0);
}

// ---------------------------------------------------------------- the collision

void CActModuleActionMotNode::UpdateCollision(CActModuleCollisionBase* collision) {
  if (collision == nullptr || status == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const uint32_t wordA = status->FirstFlags();
  const int32_t kind = status->kind;
  const bool vehicleGroup = InRange(kind, 45, 48) || kind == 90;
  // The order decides when several tests hold: the two status bits come before the vehicle kinds.
  // The groups 3, 2, 1 and 0 give the masks 8, 4, 2 and 1.
  int32_t group = 0;
  if (Any(wordA, 0x1)) group = 3;
  else if (Any(wordA, 0x2)) group = 2;
  else if (vehicleGroup) group = 1;
  uint32_t m = 1u << group;
  if (TestActionState(29)) {
    // In state 29 the priority is replaced: the group bit stays, unless state 31 also holds, which
    // leaves 0x1000000 alone.
    m = (TestActionState(31) ? 0u : m) | 0x1000000u;
  } else if (IsArmsKind(kind)) {
    // Either test alone picks the higher bit, since the conditional applies to the whole ||
    // expression.
    m |= IsCharacterFlag4(status) || Any(n.nodeFlagsHi, 0x40000000) ? 0x10000000u : 0x8000000u;
  } else if (vehicleGroup) {
    m |= 0x10u;
  } else if (TestActionState(1)) {
    m |= 0x20000000u;
  }
  // A player locked onto a target whose view answers 2 pushes everyone.
  if (Any(wordA, kStatusPlayerMask) && input != nullptr && input->IsViewRelative()) {
    const ActorServices& services = GetActorServices();
    const int32_t view = input->GetViewIndex();
    // The view module is checked before its target is asked for.
    if (services.hasViewModule(view) && services.viewTargetId(view) == 2) m = 0xFFFFFFFFu;
  }
  collision->SetPushPriority(m);

  // Only the bits listed here are rebuilt from the current state; the other bits of the field
  // belong to other code and are kept.
  uint32_t flags = collision->flags & ~(kCollisionGuarding | kCollisionFacingLead | kCollisionAirborne |
                                        kCollisionRunning | kCollisionCleared);
  if (IsGuardingForCollision()) flags |= kCollisionGuarding;
  if (IsFacingLeadForCollision()) flags |= kCollisionFacingLead;
  if (TestActionState(2)) flags |= kCollisionAirborne;
  if (TestActionState(1)) flags |= kCollisionRunning;
  collision->flags = flags;

  const int32_t index = status->index;
  // An officer that HasValidOfficer accepts is left out of the frame bits; other units up to 149
  // are marked.
  if (InRange(index, 0, kLastFlaggedUnit) && !(Any(wordA, kStatusOfficer) && HasValidOfficer(index))) {
    ActorManager* manager = GetActorManager();
    if (manager != nullptr) {
      // Index 70 sets bit 6 of word 2. Many actors share a word, so the bit is added atomically to
      // keep a parallel update from losing another's; the relaxed order promises nothing about
      // other data.
      manager->frameActorBits[index / 32].fetch_or(1u << (index % 32), std::memory_order_relaxed);
    }
  }
}

bool CActModuleActionMotNode::IsGuardingForCollision() {
  const int32_t kind = status->kind;
  // Kind 44 must be tested first because it also lies in the range 0 to 46 below, which judges by
  // node flags instead.
  if (kind == 44) {
    const bool guardMode = (status->objectFlags & 0x1) != 0 && status->objectState == 0;
    return guardMode && GetActorServices().isUnitObjectClear(status->index) && status->GetCostumeId() == 0;
  }
  if (InRange(kind, 0, 46)) {
    const MotNodeAttributes& n = AttributesOf(currentNode);
    // The low word needs both bits together, while the one high bit is enough alone.
    return (n.nodeFlagsLo & (0x40000 | 0x400)) == (0x40000 | 0x400) || Any(n.nodeFlagsHi, 0x2);
  }
  if (kind == 47 || kind == 48 || kind == 90) {
    // These kinds count only while not dead and without a rider.
    return !Any(status->FirstFlags(), kStatusDead) && status->GetRider() == nullptr;
  }
  return false;
}

bool CActModuleActionMotNode::IsFacingLeadForCollision() {
  const int32_t kind = status->kind;
  if (InRange(kind, 32, 38) || !InRange(kind, 0, 46)) return false;
  // The tests run from general to special and the first that holds decides; from the check for
  // type 179 on, a failed condition ends in false.
  if (status->UsesAffinity() && addedStateCount[12] != 0) return true;
  if (Any(status->FirstFlags(), kStatusPlayerMask) && TestActionState(22) && !TestActionState(2)) return true;
  if (status->GetCharaTypeId() != 179 || !Any(status->SecondFlags(), 0x10000) || !TestActionState(4)) return false;
  CActDataBase* lead = ActorAt(0);
  CActModulePositionBase* own = FacingModule(this);
  if (lead == nullptr || own == nullptr || status->owner == nullptr) return false;
  const float toThis = GetActorYawTo(lead, status->owner);
  // The difference is wrapped before its size is taken, so headings of 170 and -170 degrees are 20
  // apart, not 340.
  const float off = std::fabs(WrapAngle(toThis - own->Rotation.y));
  // Less than a quarter turn to either side, and nearer than 1000; both limits are exclusive.
  return off < 1.5707964f && PointDistance(lead->GetPosition()->Position, own->Position) < 1000.0f;
}

// ------------------------------------------------------------ the free functions

const ActorBoneOpDescriptor* GetTurnBoneOps(int32_t degrees) {
  // Built once on the first call and kept for the life of the program, so the returned pointers
  // stay valid and callers must not free them.
  static const TurnPairs kPairs;
  switch (degrees) {
    // Turns a full circle apart share an entry. A sum of 0 or 360 reaches the default and needs no
    // correction.
    case 90: case -270: return kPairs.pairs[0];
    case 180: case -180: return kPairs.pairs[1];
    case 270: case -90: return kPairs.pairs[2];
    default: return nullptr;
  }
}

const ActorBoneOpDescriptor* SelectTurnBoneOps(const MotNodeAttributes* current, const MotNodeAttributes* previous,
                                               const CActModuleStatusBase* status) {
  if (status == nullptr || !(InRange(status->kind, 0, 42) || InRange(status->kind, 49, 66))) return nullptr;
  int32_t a = current != nullptr ? NodeTurn(current->nodeFlagsLo) : 0;
  // The earlier node adds its turn only if it carries the bit 0x4000000 and at least one of the
  // three turn bits, which together make 0x3800000.
  if (previous != nullptr && Any(previous->nodeFlagsLo, 0x4000000) && Any(previous->nodeFlagsLo, 0x3800000)) {
    a += NodeTurn(previous->nodeFlagsLo);
  }
  // Sums may leave the half circle: 180 and 90 give 270, which maps to the -90 pair, while 90 and
  // -90 cancel to none.
  return GetTurnBoneOps(a);
}

// The two id ranges decide before `state` is looked at. For other ids the node loops unless
// `state`, which UpdateMotion fills with the character type id, is 177 to 183 or 205.
bool IsLoopingNode(int32_t id, int32_t state) {
  if (InRange(id, 1500, 1709)) return false;
  if (InRange(id, 3000, 3213)) return true;
  return !(InRange(state, 177, 183) || state == 205);
}

const ActorMotionData* GetMotionHandle(int32_t k, int32_t id) {
  int32_t index;
  if (id <= 82) {
    // Three handles lie in a row for each id: id 10 with k 2 gives 32. A negative id gives a
    // negative index, which the range check below rejects.
    index = k + 3 * id;
  } else if (InRange(id, 1049, 2766) || InRange(id, 2767, 2816) || InRange(id, 2867, 2916)) {
    // The ids in these ranges share the first handles, so only k counts.
    index = k;
  } else {
    return k == 2 ? GetActorServices().defaultMotion() : nullptr;
  }
  if (!InRange(index, 0, kLastMotion)) return nullptr;
  return GetActorServices().registryMotion(index);
}

// Returns -1 for an unknown character, a value GetMotionEntry turns into no motion.
int32_t GetCharacterMotionSet(int32_t character, int32_t layer) {
  const CharacterRecord* record = motnode::CharacterAt(character);
  if (record == nullptr) return -1;
  if ((record->flags & 0x80u) != 0) {
    // An officer number out of range is passed on as -1 instead of being used as an index.
    const int32_t officer = record->officer >= 0 && record->officer <= kLastOfficer ? record->officer : -1;
    return GetActorServices().officerMotionSet(officer, layer);
  }
  return record->model;
}

const ActorMotionData* GetMotionEntry(int32_t set, int32_t band, int32_t ordinal) {
  if (set < 0 || !InRange(band, 0, 8)) return nullptr;
  // Each set takes nine rows, one per band: set 100 with band 4 asks for row 904.
  const int32_t row = GetActorServices().motionSetRow(set * 9 + band);
  if (row < 0) return nullptr;
  // For sets 100 to 107 band 4 uses one fixed entry and ignores the ordinal.
  const int32_t entry = InRange(set, 100, 107) && band == 4 ? row + 1 : row + ordinal;
  // An ordinal of -1, which GetBandOrdinal gives for ids outside its range, can bring row 0 down
  // to -1.
  if (entry < 0) return nullptr;
  return GetActorServices().motionTableEntry(entry);
}

// Bands 1 to 3 span 33 ids each and band 4 spans the last 70. Other ids are band 5 if they belong
// to node table 5, else band 0.
int32_t GetNodeBand(int32_t id) {
  if (InRange(id, 1541, 1573)) return 1;
  if (InRange(id, 1574, 1606)) return 2;
  if (InRange(id, 1607, 1639)) return 3;
  if (InRange(id, 1640, 1709)) return 4;
  if (GetNodeTableIndex(-1, id) == 5) return 5;
  return 0;
}

int32_t GetBandOrdinal(const CActModuleActionMotNodeCommon* action, int32_t id) {
  if (action == nullptr || !InRange(id, 1541, 1709)) return -1;
  const int32_t index = GetNodeTableIndex(action->nodeTableSelector, id);
  const MotNodeTable* table = action->nodeTables[index];
  if (table == nullptr || table->nodes == nullptr) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < table->nodeCount; ++i) {
    const MotNodeRecord* node = table->nodes[i];
    // Counts from 1541 on, not from the start of the id's band, and does not need a sorted table.
    // With nodes 1541, 1545 and 1580 the ordinal of 1580 is 2.
    if (node != nullptr && node->nodeId >= 1541 && node->nodeId < id) ++count;
  }
  return count;
}

bool HasValidOfficer(int32_t index) {
  // The two player indices pass without a look at their record. The sign test keeps a negative
  // index from matching a negative player index.
  if (index >= 0 && (index == GetPlayerActorIndex(0) || index == GetPlayerActorIndex(1))) return true;
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const CharacterRecord* record = motnode::CharacterAt(actor->GetStatus()->GetCharaId());
  return record != nullptr && record->officer >= 0 && record->officer <= kLastOfficer;
}

bool IsCharacterFlag4(CActModuleStatusBase* status) {
  if (status == nullptr) return false;
  const CharacterRecord* record = motnode::CharacterAt(status->GetCharaId());
  return record != nullptr && (record->flags & 0x4u) != 0;
}

// A missing actor gives 0, which looks the same as a real yaw of 0, so callers that care must
// check both actors first, as IsFacingLeadForCollision does.
float GetActorYawTo(CActDataBase* a, CActDataBase* b) {
  if (a == nullptr || b == nullptr) return 0.0f;
  return AngleToPoint(&a->GetPosition()->Position, &b->GetPosition()->Position);
}
