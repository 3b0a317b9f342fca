// The motion-node action's end step: the attack a hit left pending, then
// the events of the current node. Each event is a row of the node's shot
// table with a frame window in the node's motion; when this frame's node
// time crosses the window, the event spawns its attack objects through
// the actor manager's request list (at the actor, at the holders of its
// marks or at the targets of an area search) and applies its side
// effects.
//
// Sections: helpers, the end step, the spawn, the side effects, the free
// functions.

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/shared_random.h"

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/status/act_module_status_unit_common.h"

using motnode::AttributesOf;
using motnode::FacingModule;
using motnode::Hi;
using motnode::InRange;

// ---------------------------------------------------------------------- helpers

namespace {

// As a start frame it switches the row off; as an end frame it makes the event fire once at its
// start.
constexpr uint16_t kNoFrame = 0xFFFF;
// Matches the cap of ten marks per attacker, so a full set of marks fits.
constexpr int32_t kMarkHolderCapacity = 10;
// Sizes both the target list and the used table in SpawnEventAttacks; the two must stay equal,
// since they serve the same shots.
constexpr int32_t kAreaTargetCapacity = 32;
constexpr float kMarkHolderRange = 100000.0f;
// The attack a hit leaves for the end step to emit (high bit 23), and the
// bits the end step clears every frame.
constexpr uint64_t kPendingAttack = Hi(0x800000);
// Cleared on every step that has a status, before the rider test can leave. The late set below is
// cleared only after that test.
constexpr uint64_t kEndStepCleared = Hi(0x400000 | 0x800000 | 0x1000000 | 0x8000000 | 0x10000000);
constexpr uint64_t kEndStepClearedLate = Hi(0x4 | 0x40);
constexpr int32_t kLastPendingKind = 121;
constexpr int32_t kGuardAttackKind = 13;
// Must differ from -1, which is a real memo meaning that no surface class could be read.
constexpr int32_t kNoSurfaceDrawn = -2;
// The event row's slot group: events of one group take one layer slot.
constexpr int32_t kSlotGroupByte = 107;

// The event list's row at absolute index e; null outside the list's array.
const uint8_t* EventRow(const MotNodeEventList* events, int32_t e) {
  // The negative test has to precede the cast, which would turn a negative index into a large
  // unsigned one.
  if (events == nullptr || events->rows == nullptr || e < 0 || static_cast<uint32_t>(e) >= events->total) {
    return nullptr;
  }
  return events->rows[e];
}

hxgl::S_VECTOR4 FrameCross(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  hxgl::S_VECTOR4 out;
  return *hxgl::Vec3Cross(&out, &a, &b);
}

hxgl::S_VECTOR4 FrameAxis(const hxgl::S_VECTOR4& v) {
  const float length = hxgl::Vec3Length(&v);
  // A vector too short to have a direction comes back unchanged, which avoids dividing by a length
  // near 0.
  if (length <= hxgl::kSmallLength) return v;
  return {v.x / length, v.y / length, v.z / length, 0.0f};
}

hxgl::S_VECTOR4 TurnInFrame(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& axis, float angle) {
  hxgl::S_VECTOR4 out;
  RotateVectorAxisAngle(&out, &v, &axis, angle);
  return out;
}

float HolderDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle between the actor's yaw and the yaw toward the holder, 0..pi.
float FacingAngleTo(CActDataBase* actor, CActDataBase* holder) {
  const hxgl::S_VECTOR4& from = actor->GetPosition()->Position;
  const hxgl::S_VECTOR4& to = holder->GetPosition()->Position;
  const float toward = WrapAngleOnce(std::atan2(to.x - from.x, to.z - from.z));
  // Yaw 3.0 against a bearing of -3.0 differs by 6.0, which folds to about 0.28. One fold is
  // enough only while both angles lie within -pi..pi.
  float d = std::fabs(actor->GetPosition()->Rotation.y - toward);
  if (d > hxgl::kPi) d = hxgl::kTwoPi - d;
  return d;
}

// Aims a shot at a point from its launch: the point's projection onto the
// launch line at three quarters of its distance, spread to the side and
// along the facing by three draws of the shared generator, raised by 100;
// the elevation of a lob to it (apex over the launch by at least 50), or
// 70 degrees up within 500.
void AimShot(const hxgl::S_VECTOR4& target, float yaw, AttackShotPlan* plan) {
  const hxgl::S_VECTOR4& from = plan->point;
  const hxgl::S_VECTOR4 line = InitRotationToward(plan->angles);
  const hxgl::S_VECTOR4 toTarget{target.x - from.x, target.y - from.y, target.z - from.z, 0.0f};
  // Negative when the target lies behind the launch direction; the aim point then falls behind the
  // launch as well.
  const float along = hxgl::Vec3Dot(&toTarget, &line) * 0.75f;
  hxgl::S_VECTOR4 aim{from.x + line.x * along, from.y + line.y * along, from.z + line.z * along, 1.0f};
  // All three numbers are drawn up front, so the shared generator advances by three for each aimed
  // shot, even when the sideways shift below is skipped. Changing the number or order of draws
  // shifts the results of every later user.
  const uint32_t v1 = NextRandom();
  const uint32_t v2 = NextRandom();
  const uint32_t v3 = NextRandom();
  // Gives 15 to 35: a draw of 0 yields 15 and a draw of 100 yields 35. The second draw then picks
  // the side.
  float side = static_cast<float>(v1 % 101u) * 20.0f / 100.0f + 15.0f;
  if (v2 % 101u > 50u) side = -side;
  const float length = std::fabs(along);
  if (length > hxgl::kSmallLength) {
    // Scales the horizontal perpendicular (line.z, -line.x) so that the shift comes to side units
    // for a level line. With along 400 and side 20, k is 0.05 and 400 * 0.05 = 20.
    const float k = side / length;
    aim.x += line.z * along * k;
    aim.z -= line.x * along * k;
  }
  const hxgl::S_VECTOR4 facing = FacingOfYaw(yaw);
  // Runs from 30 ahead at a draw of 0, through 0 at 100, to 30 back at 200.
  const float spread = 30.0f * (1.0f - static_cast<float>(v3 % 201u) / 100.0f);
  aim.x += facing.x * spread;
  aim.z += facing.z * spread;
  aim.y += 100.0f;
  const float dx = aim.x - from.x;
  const float dz = aim.z - from.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  const float dy = aim.y - from.y;
  if (d > 500.0f) {
    // A point far below would put the apex under the launch: it stays 50
    // above it at the least.
    const float apex = std::fmax(std::fmax((d - 500.0f) / 1500.0f * 200.0f + dy * 0.5f, dy + 50.0f), 50.0f);
    // Tangent of the launch elevation for a parabola that peaks apex above the launch and passes
    // through the aim point. The apex is kept at least 50 above dy, so the root stays real. For d
    // 2000 and dy 0 the apex is 200 and the slope 0.4, about 22 degrees. The angle is negated
    // because upward pitch is negative.
    const float slope = 2.0f * apex / d * (1.0f + std::sqrt(1.0f - dy / apex));
    plan->aimAngle = -std::atan(slope);
  } else {
    plan->aimAngle = -1.2217305f;
  }
  // With no horizontal distance there is no bearing to compute, so the yaw already planned stays.
  if (d > hxgl::kSmallLength) plan->angles.y = std::atan2(dx, dz);
}

int32_t EmitterLane(CActDataBase* actor) {
  const int32_t lane = actor->GetStatus()->passLane;
  // A lane outside the pair lanes falls back to 0, so the plan always carries a valid one.
  return InRange(lane, 0, kPairLaneCount - 1) ? lane : 0;
}

}  // namespace

// ----------------------------------------------------------------- the end step

bool CActModuleActionMotNode::AimedShotTarget(const uint8_t* event, hxgl::S_VECTOR4* out) {
  CActModulePositionBase* active = FacingModule(this);
  if (active == nullptr || status == nullptr) return false;
  // With this bit the target comes from the unit's own target point, and a status of another class
  // or without such a point gives no target. There is no fallback to the row's aim point.
  if (motnode::Any(AttackRowWord2(event), 0x20000000)) {
    auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(status);
    if (unit == nullptr || !unit->HasTargetPoint()) return false;
    *out = *unit->GetTargetPoint();
    return true;
  }
  // The row's own aim point, from the actor's own position (not the
  // position the action faces by).
  return GetRowAimPoint(out, status->owner, event) != nullptr;
}

// Runs in a fixed order: the pending attack, the clearing of flags, the rider test, the events,
// then the added states' effects. The added states' effects run even when the node has no events.
void CActModuleActionMotNode::EndStep() {
  if (status == nullptr) return;
  CActDataBase* actor = status->owner;
  CActModulePositionBase* active = FacingModule(this);
  const uint32_t targetHandle = static_cast<uint32_t>(markB);
  // The whole handle is checked for life, then its low 24 bits serve as the actor index.
  if ((actionFlags & kPendingAttack) != 0 && intakeWord[3] <= kLastPendingKind && active != nullptr &&
      IsActorHandleAlive(targetHandle)) {
    CActDataBase* target = ActorAt(static_cast<int32_t>(targetHandle & 0xFFFFFF));
    const hxgl::S_VECTOR4 facing = InitRotationToward(active->Rotation);
    const hxgl::S_VECTOR4 point = active->Position;
    if (target != nullptr) EmitAttackDirected(&facing, actor, target, intakeWord[3], nullptr, &point, 0.0f, -1);
  }
  // The pending bit is in this mask, so it must be cleared after the test above. A pending attack
  // gets one chance: if its target is gone by now it is dropped, not retried next frame.
  actionFlags &= ~kEndStepCleared;
  const int32_t kind = status->kind;
  // For these three kinds an empty rider seat ends the step here: no events, no slot reset and no
  // added-state effects.
  if ((kind == 46 || kind == 47 || kind == 90) && status->GetRider() == nullptr) return;
  ClearIntakeMasks();
  // -1 marks a free slot for AddLayerSlot, so every step starts with an empty list.
  for (int32_t& id : slotIds) id = -1;
  actionFlags &= ~kEndStepClearedLate;

  const MotNodeEventList* events = currentNode != nullptr ? currentNode->events : nullptr;
  if (events != nullptr && events->rows != nullptr) {
    float t = GetActionTime();
    float dt = frameStep;
    // A node entered late in its transition's window fires the events it
    // passed on the way in.
    if ((actionFlags & kActNodeEntered) != 0 && (actionFlags & motnode::Lo(0x80000)) == 0 && transition != nullptr) {
      // Widens the window back to the transition's start offset without moving its end. With
      // offset 10, t 14 and dt 1 the window becomes [10, 15): dt is 14 - 10 + 1 = 5.
      const float s = static_cast<float>(transition->startOffset);
      if (s < t) {
        dt = t - s + dt;
        t = s;
      }
    }
    const MotNodeAttributes* attributes = currentNode->attributes;
    // Degrees to radians, negated because upward pitch is negative.
    const float lean = AttributesOf(currentNode).framingKind == 6 ? -static_cast<float>(framingWord[1]) * hxgl::kDegToRad
                                                                   : 0.0f;
    // Lives across the whole loop, so several surface-dependent rows share a single surface lookup
    // per step.
    int32_t memo = kNoSurfaceDrawn;
    for (uint32_t i = 0; i < events->count; ++i) {
      const uint8_t* row = NodeEventRowAt(events, i);
      if (row == nullptr) continue;
      // Comes before the start test, so rows that are switched off or do not fire this frame are
      // passed in as well.
      UpdateAttackAttributes(row);
      const uint16_t start = ReadAttackRow<uint16_t>(row, 10);
      if (start == kNoFrame) continue;
      const uint16_t end = ReadAttackRow<uint16_t>(row, 12);
      const float f = static_cast<float>(start);
      // The window includes t and excludes t + dt, so an event on the border of two adjoining
      // frames fires in just one. For start 12, t 11.5 and dt 1 it fires, since 11.5 <= 12 < 12.5.
      const bool fires = end == kNoFrame ? t <= f && f < t + dt
                                         : IsInRepeatWindow(t, dt, f, static_cast<float>(end), row[28]);
      if (!fires) continue;
      const int8_t eventKind = static_cast<int8_t>(row[45]);
      // Event kinds 0 to 42 spawn nothing here, except kind 21 while the action holds a kind-15
      // state. Negative kinds and those above 42 pass.
      if (InRange(eventKind, 0, 42) && (eventKind != 21 || FindAddState(this, 15) == nullptr)) continue;
      int32_t e = static_cast<int32_t>(events->first) + static_cast<int32_t>(i);
      // The timing and the kind filter were tested on the listed row; an alternative replaces only
      // the row that spawns and causes the side effects.
      if (motnode::Any(AttackRowWord2(row), 0x60000)) e = PickAlternativeEvent(events, e, events->first, events->count, &memo);
      const uint8_t* event = EventRow(events, e);
      if (event == nullptr) continue;
      // Uses the real action time, not t, which may have been moved back. In a widened window an
      // event at frame 12 with the action at 14 has age 2, and the launch is sampled that far
      // along. An event still ahead within this step gets 0.
      const float age = std::fmax(0.0f, GetActionTime() - f);
      int32_t slot = -1;
      SpawnEventAttacks(currentNode, e, actor, events, age, attributes, &slot, lean);
      // Called whether or not a shot went out; slot is then -1.
      EventSideEffects(e, event, slot);
    }
  }
  SpawnAddedStateEffects();
  SpareOperationC();
}

int32_t CActModuleActionMotNode::PickAlternativeEvent(const MotNodeEventList* events, int32_t e, int32_t first,
                                                      int32_t count, int32_t* memo) {
  const uint8_t* row = EventRow(events, e);
  if (row == nullptr) return e;
  const uint32_t word2 = AttackRowWord2(row);
  int32_t wanted = e;
  // A held kind-14 state decides ahead of the surface when the row allows both.
  if (motnode::Any(word2, 0x40000) && FindAddState(this, 14) != nullptr) {
    wanted = GetAddedState14Choice(this);
  } else if (motnode::Any(word2, 0x20000)) {
    if (*memo == kNoSurfaceDrawn) {
      CActModulePositionBase* active = FacingModule(this);
      *memo = active != nullptr ? GetSurfaceClass(active->Position) : -1;
    }
    wanted = *memo;
  }
  // Only 0 to 6 name an alternative, so an unknown surface (-1) keeps the listed row.
  if (!InRange(wanted, 0, 6)) return e;
  // The node's own range only: the row past its last event belongs to
  // another node.
  for (int32_t j = e; j < first + count; ++j) {
    const uint8_t* candidate = EventRow(events, j);
    if (candidate != nullptr && static_cast<int8_t>(candidate[126]) == wanted) return j;
  }
  return e;
}

// -------------------------------------------------------------------- the spawn

void CActModuleActionMotNode::SpawnEventAttacks(const MotNodeRecord* node, int32_t e, CActDataBase* actor,
                                                const MotNodeEventList* events, float age,
                                                const MotNodeAttributes* attributes, int32_t* outSlot, float lean) {
  (void)attributes;  // the request's node-attribute word names no record yet (attack_emission.h)
  *outSlot = -1;
  const uint8_t* row = EventRow(events, e);
  ActorManager* manager = GetActorManager();
  if (row == nullptr || actor == nullptr || manager == nullptr) return;
  const uint32_t word0 = AttackRowWord0(row);
  const uint32_t word1 = AttackRowWord1(row);
  const uint32_t word2 = AttackRowWord2(row);

  CActDataBase* targets[kAreaTargetCapacity] = {};
  int32_t targetCount = 0;
  const bool markMode = motnode::Any(word2, 0x7000000);
  // Mark bits win over area bits: a row with both looks only for mark holders.
  const bool areaMode = !markMode && motnode::Any(word0, 0x60000);
  if (markMode) {
    if (motnode::Any(word2, 0x4000000)) {
      targets[0] = FindNearestMarkHolder(actor);
      targetCount = targets[0] != nullptr ? 1 : 0;
    } else {
      // A holder appears once for every mark it carries, so it can draw several shots.
      targetCount = CollectMarkHolders(actor, targets, kMarkHolderCapacity);
    }
    if (targetCount == 0) {
      // No holder: one shot goes out without a target.
      targets[0] = nullptr;
      targetCount = 1;
    } else if (motnode::Any(word2, 0x2000000)) {
      OrderByFacingAngle(actor, targets, targetCount);
    }
  } else if (areaMode) {
    targetCount = CollectAreaTargets(manager, actor, row, targets, kAreaTargetCapacity);
    // An area search that finds no one fires nothing, unlike mark mode, which still sends one shot
    // without a target.
    if (targetCount == 0) return;
  }

  const int32_t attackClass = GetAttackClass(row);
  const int32_t mode = GetAttackMode(row, attackClass);
  // One shot per recorded partner: the manager keeps no partner records,
  // so there is no one to shoot for.
  if (motnode::Any(word1, 0x1000000)) return;

  AttackShotPlan plan;
  plan.row = row;
  plan.tableWord = GetActorServices().eventTableWord(events->rows);
  plan.table = events->rows;
  plan.kind = e;
  plan.angles = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  plan.point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  plan.attacker = actor;
  plan.mode = mode;
  plan.lane = EmitterLane(actor);
  plan.pairKind = kHitPairAttackerBucket;

  CActModulePositionBase* active = FacingModule(this);
  // Only mode 5 gets a launch point and angles here; in other modes, or without a position module,
  // the plan keeps zero angles and the origin. Targets too are set only for mode 5 further down.
  if (mode == 5 && active != nullptr) {
    hxgl::S_MATRIX44 transform;
    SampleLaunchTrack(e, node, &transform, age, 0);
    const float offset = motnode::Any(word1, 0x1800) && behavior != nullptr ? behavior->GetTurnValue(3) : 0.0f;
    // Every one of these conditions must hold for the launch to drop by 3000. A row that
    // PlaceOnGroundIfNeeded places loses the drop again, as its height is replaced.
    const bool lowered = static_cast<int8_t>(row[8]) < 0 && static_cast<int8_t>(row[47]) < 0 &&
                         AttackRowHitShapeKind(row) != 3 && !motnode::Any(word1, 0x100000) &&
                         !InRange(static_cast<int8_t>(row[126]), 0, 6);
    if (lowered) transform.m[3][1] -= 3000.0f;
    const float yaw = active->Rotation.y + offset;
    // The sampled track is relative to the actor, so it is turned by the yaw first, then the row's
    // offset is added, and the actor's position comes last. Adding the position before the turn
    // would swing the launch around the world origin.
    hxgl::MatrixRotateY(&transform, &transform, yaw);
    OffsetByEventVector(row, &transform, yaw);
    const hxgl::S_VECTOR4 launch{transform.m[3][0] + active->Position.x, transform.m[3][1] + active->Position.y,
                                 transform.m[3][2] + active->Position.z, 1.0f};
    plan.point = PlaceOnGroundIfNeeded(launch, row);
    const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
    hxgl::S_VECTOR4 direction;
    RotateVectorAboutY(&direction, &ahead, yaw);
    plan.angles = TurnLaunchInFrame(direction, transform, row, active->Position);

    if (motnode::Any(word1, 0x2)) {
      hxgl::S_VECTOR4 target;
      if (AimedShotTarget(row, &target)) AimShot(target, active->Rotation.y, &plan);
    }
    if (behavior != nullptr && motnode::Any(word1, 0x800 | 0x1000)) {
      const hxgl::S_VECTOR4 goal = behavior->GetAimTarget();
      const hxgl::S_VECTOR4 toward{goal.x - plan.point.x, goal.y - plan.point.y, goal.z - plan.point.z, 0.0f};
      // Sets all the angles, so it has to run before the arc below, which replaces only the pitch
      // and keeps the yaw.
      if (motnode::Any(word1, 0x800)) plan.angles = DirectionToPitchYaw(toward);
      if (motnode::Any(word1, 0x1000)) {
        const float speed = static_cast<float>(row[89]);
        const float d = std::sqrt(toward.x * toward.x + toward.z * toward.z);
        // No launch speed reaches nothing short of the steepest arc.
        const float ratio = speed > 0.0f ? std::fmin(1.0f, d / (speed * speed)) : 1.0f;
        // The steep solution of the range equation sin(2a) = d / speed^2. Speed 20 and distance
        // 200 give ratio 0.5 and a pitch of 0.262 - 1.571 = -1.309, 75 degrees up. Ratio 1 gives
        // 45 degrees, and distance 0 straight up.
        plan.angles.x = std::asin(ratio) * 0.5f - hxgl::kHalfPi;
      }
    }
  }
  // The lean tilts an aim angle; a shot without one keeps none.
  if (plan.aimAngle != hxgl::kTwoPi) plan.aimAngle += lean;

  const int32_t shotCount = AttackRowShotCount(row);
  // With targets there is one shot for each list entry and the row's own count is ignored;
  // otherwise a count below 2 means a single shot.
  const int32_t shots = markMode || areaMode ? targetCount : (shotCount < 2 ? 1 : shotCount);
  uint8_t used[kAreaTargetCapacity] = {};
  for (int32_t i = 0; i < shots; ++i) {
    // Each shot starts from the planned angles again, so the turn of one shot does not add to the
    // next.
    hxgl::S_VECTOR4 angles = plan.angles;
    plan.target = nullptr;
    if (mode == 5) {
      if (markMode && targets[i] != nullptr) {
        plan.target = targets[i];
        angles = PlaceShotAtTarget(angles, targets[i], plan.point, row, targetCount, used);
      } else if (areaMode) {
        plan.target = targets[i];
        // AimAtPoint answers the angles of its first point less its second:
        // the target comes first for the shot to fly at it.
        if (motnode::Any(word0, 0x40000) && active != nullptr) {
          angles = AimAtPoint(targets[i]->GetPosition()->Position, active->Position);
        }
      } else if (shotCount > 1) {
        // Reached without area targets or a mark holder; the index spreads the row's shots.
        angles = FanShot(angles, row, i, actor);
      }
      angles = FlattenLaunch(row, angles);
    }
    const int32_t id = IssueAttackShot(plan, angles);
    // The first refused shot ends the volley; those already issued stay. Only the first id is
    // handed back to the caller.
    if (id < 0) break;
    if (*outSlot < 0) *outSlot = id;
  }
}

// ------------------------------------------------------------- the layer slots

void CActModuleActionMotNode::AddLayerSlot(int32_t layer) {
  // slotIds is declared with 32-bit entries but used here as twice as many 16-bit ones. The reset
  // to -1 sets all bits, so both halves read as -1, and copying through a local array avoids
  // reading the field through the wrong type.
  constexpr int32_t kLayerSlots = static_cast<int32_t>(sizeof(slotIds) / (sizeof(int16_t)));
  const MotNodeEventList* events = currentNode != nullptr ? currentNode->events : nullptr;
  const uint8_t* row = EventRow(events, layer);
  if (row == nullptr) return;
  int16_t slots[kLayerSlots];
  std::memcpy(slots, slotIds, sizeof slots);
  int32_t n = 0;
  // The list has no gaps, so the first -1 is its end as well as the place for the new entry.
  for (; n < kLayerSlots && slots[n] != -1; ++n) {
    const uint8_t* listed = EventRow(events, slots[n]);
    // The first event of a group keeps the slot; later ones of the same group are ignored.
    if (listed != nullptr && listed[kSlotGroupByte] == row[kSlotGroupByte]) return;
  }
  // A full list drops the new event without any sign to the caller.
  if (n == kLayerSlots) return;
  slots[n] = static_cast<int16_t>(layer);
  std::memcpy(slotIds, slots, sizeof slots);
}

// ------------------------------------------------------------- the side effects

void CActModuleActionMotNode::EventSideEffects(int32_t e, const uint8_t* event, int32_t slot) {
  (void)slot;  // the camera's guard element of held objects takes it (waits for the camera views)
  if (event == nullptr || status == nullptr) return;
  // A negative group byte means the event takes no layer slot.
  if (static_cast<int8_t>(event[107]) >= 0) AddLayerSlot(e);
  const uint32_t word1 = AttackRowWord1(event);
  // EndStep clears this bit just before its event loop, so afterwards it tells whether an event of
  // the current frame had the row flag.
  if (motnode::Any(word1, 0x20)) actionFlags |= Hi(0x40);
  const int32_t side = status->PlayerSlotFromFlags();
  CActModulePositionBase* active = FacingModule(this);
  if (side >= 0 && motnode::Any(word1, 0x400000) && active != nullptr) {
    int32_t entries[6] = {};
    bool guardBonus = false;
    if (GetActorServices().sideBonusEntries(side, entries)) {
      // Entry 25 in any of the six places is enough, whatever the level tested below.
      for (int32_t entry : entries) guardBonus = guardBonus || entry == 25;
    }
    if (GetActorServices().sideGuardObjectLevel(side) >= 100 || guardBonus) {
      const hxgl::S_VECTOR4 facing = InitRotationToward(active->Rotation);
      const hxgl::S_VECTOR4 point = active->Position;
      EmitAttackDirected(&facing, status->owner, nullptr, kGuardAttackKind, currentNode->attributes, &point, 0.0f,
                         -1);
    }
  }
}

// ------------------------------------------------------------ the free functions

bool IsInRepeatWindow(float t, float dt, float start, float end, float interval) {
  // Written as a negated comparison so that an interval of 0 takes the single-shot path and the
  // division below never sees it.
  if (!(interval > 0.0f)) return start < end && t <= start && start < t + dt;
  // The first repeat at or after t; the ones before it lie outside.
  float k = std::ceil((t - start) / interval);
  // Before the start the quotient is negative; the first firing is then the start itself.
  if (k < 0.0f) k = 0.0f;
  float f = start + k * interval;
  // Rounding in the multiplication can leave f just short of t.
  if (f < t) f += interval;
  // With start 10, end 30 and interval 8 the repeats are 10, 18 and 26. At t 17.5 and dt 1, k is 1
  // and 18 fires; at t 26.5 the next would be 34, past the end. One call answers for one repeat at
  // most, even if dt spans several.
  return f < end && f < t + dt;
}

CActDataBase* FindNearestMarkHolder(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (actor == nullptr || manager == nullptr) return nullptr;
  const int32_t index = actor->GetStatus()->index;
  const hxgl::S_VECTOR4& from = actor->GetPosition()->Position;
  CActDataBase* nearest = nullptr;
  // Also the limit of the search: a holder at this distance or beyond is not found. On equal
  // distances the one registered first stays.
  float best = kMarkHolderRange;
  // The holders step in other lanes and edit their lists as they go.
  const LockOrGlobalScope counting(AddedStateLock(manager));
  // The registered actors are packed at the front, so the first null ends the walk.
  for (int32_t i = 0; i < kActorSlotCount && manager->registered[i] != nullptr; ++i) {
    CActDataBase* candidate = manager->registered[i];
    if (candidate == actor || candidate->GetAction()->CountAddedStates(index) <= 0) continue;
    const float d = HolderDistance(from, candidate->GetPosition()->Position);
    if (d < best) {
      best = d;
      nearest = candidate;
    }
  }
  // The marks sit in another actor's list, so their use is requested from the manager instead of
  // being edited here.
  if (nearest != nullptr) RequestMarkConsume(manager, actor, nearest->GetStatus()->index, index);
  return nearest;
}

int32_t CollectMarkHolders(CActDataBase* actor, CActDataBase** list, int32_t capacity) {
  ActorManager* manager = GetActorManager();
  if (actor == nullptr || manager == nullptr || list == nullptr) return 0;
  const int32_t index = actor->GetStatus()->index;
  int32_t count = 0;
  const LockOrGlobalScope counting(AddedStateLock(manager));
  for (int32_t i = 0; i < kActorSlotCount && manager->registered[i] != nullptr && count < capacity; ++i) {
    CActDataBase* candidate = manager->registered[i];
    if (candidate == actor || (candidate->GetStatus()->FirstFlags() & kStatusDead) != 0) continue;
    const int32_t marks = candidate->GetAction()->CountAddedStates(index);
    // Three marks on one holder fill three entries. The capacity test sits in both loops so the
    // list cannot overrun in the middle of a holder.
    for (int32_t k = 0; k < marks && count < capacity; ++k) list[count++] = candidate;
  }
  // The request names the first holder in registration order, as it is made before
  // OrderByFacingAngle can reorder the list.
  if (count > 0) RequestMarkConsume(manager, actor, list[0]->GetStatus()->index, index);
  return count;
}

// A selection sort from the largest angle off the facing to the smallest. Null entries count as -1
// and end up last. Angles are recomputed on every pass, which is acceptable for the ten entries a
// mark list can hold.
void OrderByFacingAngle(CActDataBase* actor, CActDataBase** list, int32_t count) {
  if (actor == nullptr || list == nullptr) return;
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t largest = i;
    float angle = list[i] != nullptr ? FacingAngleTo(actor, list[i]) : -1.0f;
    for (int32_t j = i + 1; j < count; ++j) {
      const float a = list[j] != nullptr ? FacingAngleTo(actor, list[j]) : -1.0f;
      if (a > angle) {
        angle = a;
        largest = j;
      }
    }
    CActDataBase* swapped = list[i];
    list[i] = list[largest];
    list[largest] = swapped;
  }
}

void OffsetByEventVector(const uint8_t* event, hxgl::S_MATRIX44* transform, float yaw) {
  if (event == nullptr || transform == nullptr) return;
  const hxgl::S_VECTOR4 offset = AttackRowOffset(event);
  hxgl::S_VECTOR4 turned;
  // Either the transform's own axes or the bare yaw turns the offset. A normal transform ignores
  // the translation, so the launch position does not leak into the offset, and turned is complete
  // before the matrix is changed.
  if (motnode::Any(AttackRowWord0(event), 0x2000000)) hxgl::Vec3TransformNormal(&turned, transform, &offset);
  else RotateVectorAboutY(&turned, &offset, yaw);
  transform->m[3][0] += turned.x;
  transform->m[3][1] += turned.y;
  transform->m[3][2] += turned.z;
}

hxgl::S_VECTOR4 PlaceOnGroundIfNeeded(const hxgl::S_VECTOR4& p, const uint8_t* event) {
  hxgl::S_VECTOR4 out = p;
  if (event == nullptr || !motnode::Any(AttackRowWord2(event), 0x1)) return out;
  const hxgl::S_VECTOR4 above{p.x, p.y + 100.0f, p.z, 1.0f};
  // The byte is signed: 250 reads as -6 and puts the point 6 below the ground height.
  out.y = GetActorServices().collisionHeightAt(&above) + static_cast<float>(static_cast<int8_t>(event[100]));
  return out;
}

hxgl::S_VECTOR4 TurnLaunchInFrame(const hxgl::S_VECTOR4& d, const hxgl::S_MATRIX44& transform, const uint8_t* event,
                                  const hxgl::S_VECTOR4& p) {
  if (event == nullptr) return DirectionToPitchYaw(d);
  hxgl::S_VECTOR4 side;
  hxgl::S_VECTOR4 up;
  hxgl::S_VECTOR4 forward;
  // Picks the frame in which the row's turns are applied: the sampled transform's axes, the ground
  // under p, or an upright frame around d.
  if (motnode::Any(AttackRowWord0(event), 0x4000000)) {
    side = hxgl::S_VECTOR4{transform.m[0][0], transform.m[0][1], transform.m[0][2], 0.0f};
    up = hxgl::S_VECTOR4{transform.m[1][0], transform.m[1][1], transform.m[1][2], 0.0f};
    forward = hxgl::S_VECTOR4{transform.m[2][0], transform.m[2][1], transform.m[2][2], 0.0f};
  } else if (motnode::Any(AttackRowWord2(event), 0x2)) {
    const hxgl::S_VECTOR4 above{p.x, p.y + 100.0f, p.z, 1.0f};
    int32_t kind = -1;
    GetActorServices().groundHeightAt(&above, &up, &kind);
    up.w = 0.0f;
    // The two cross products lay the direction along the slope: side is square to the ground
    // normal and d, and forward is what remains of d within the ground plane. On flat ground, up
    // (0, 1, 0) and d (0, 0, 1) give side (1, 0, 0) and forward (0, 0, 1), as in the upright
    // frame.
    side = FrameCross(up, d);
    forward = FrameCross(side, up);
    forward.w = 0.0f;
  } else {
    up = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
    side = hxgl::S_VECTOR4{d.z, 0.0f, -d.x, 0.0f};
    forward = d;
  }
  // Yaw goes before pitch, and side turns with it, so the pitch tilts about the side axis of the
  // turned direction. Swapping the two would give another direction whenever both are set.
  const int16_t yawTurn = ReadAttackRow<int16_t>(event, 32);
  if (yawTurn != 0) {
    // The rotation axis is brought to unit length first, since the transform's rows or the cross
    // product may have another length.
    up = FrameAxis(up);
    const float angle = static_cast<float>(yawTurn) * hxgl::kDegToRad;
    forward = TurnInFrame(forward, up, angle);
    side = TurnInFrame(side, up, angle);
  }
  const int16_t pitchTurn = ReadAttackRow<int16_t>(event, 30);
  if (pitchTurn != 0) {
    side = FrameAxis(side);
    forward = TurnInFrame(forward, side, static_cast<float>(pitchTurn) * hxgl::kDegToRad);
  }
  return DirectionToPitchYaw(forward);
}
