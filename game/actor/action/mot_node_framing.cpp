/*
 * Works out an eye point and a look-at point for an actor from its current motion node, and the
 * partner points that one framing kind mixes in. GetFramingPoints first rejects a hidden actor,
 * then handles node 101 on its own, and otherwise picks a layout by the node's framing kind. Its
 * result is a code that tells the caller which layout was filled in; 0 means neither output was
 * written. The actor and its partners share one point rule, PointOf, which falls back from the
 * model's node to the raised position.
 */
#include "game/actor/action/mot_node_framing.h"

#include <algorithm>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_queries.h"

namespace {

constexpr int32_t kSweepNode = 101;
constexpr float kPointHeight = 80.0f;

// Row 3 of the node matrix holds its translation, so the fallback and the node path both give a
// world point. At position y 10 the fallback gives y 90. Without a position the result is the
// origin with w 1.
hxgl::S_VECTOR4 PointOf(CActModuleModelBase* model, const CActModulePositionBase* position) {
  if (model != nullptr && model->IsLoaded() && model->IsDrawRequested()) {
    if (const hxgl::S_MATRIX44* node = model->GetNodeMatrix(1)) {
      return {node->m[3][0], node->m[3][1], node->m[3][2], node->m[3][3]};
    }
  }
  if (position == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4& p = position->Position;
  return {p.x, p.y + kPointHeight, p.z, p.w};
}

// Angle 0 faces along +z. The result has length 1, so callers can scale it directly by a distance,
// and its w of 0 marks a direction.
hxgl::S_VECTOR4 Forward(float angle) {
  const hxgl::S_VECTOR4 z{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 out{};
  RotateVectorAboutY(&out, &z, angle);
  return out;
}

// Keeps w of `from`, so adding a direction to a point still gives a point.
hxgl::S_VECTOR4 Offset(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& by) {
  return {from.x + by.x, from.y + by.y, from.z + by.z, from.w};
}

// v turned by the facing about the vertical axis, added to the position.
hxgl::S_VECTOR4 AroundFacing(const hxgl::S_VECTOR4& pos, float facing, float x, float y, float z) {
  const hxgl::S_VECTOR4 v{x, y, z, 0.0f};
  hxgl::S_VECTOR4 r{};
  RotateVectorAboutY(&r, &v, facing);
  return Offset(pos, r);
}

// The leaning node's point: `ahead` pitched by `pitch`, moved 50 left and
// 150 up, then turned by `yaw` about the vertical axis.
hxgl::S_VECTOR4 LeanPoint(const hxgl::S_VECTOR4& pos, float ahead, float pitch, float yaw) {
  const hxgl::S_VECTOR4 v{0.0f, 0.0f, ahead, 0.0f};
  hxgl::S_VECTOR4 pitched{};
  hxgl::Vec3RotateX(&pitched, &v, pitch);
  // The shift comes after the pitch and before the yaw, so it does not tilt with the pitch but
  // does follow the turn. With pitch and yaw 0 and `ahead` 300 the result is pos + (-50, 150,
  // 300).
  pitched.x -= 50.0f;
  pitched.y += 150.0f;
  hxgl::S_VECTOR4 turned{};
  RotateVectorAboutY(&turned, &pitched, yaw);
  return Offset(pos, turned);
}

}  // namespace

hxgl::S_VECTOR4 ActorFramingPoint(CActDataBase* actor) {
  if (actor == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  CActModuleActionBase* action = actor->GetAction();
  // The action's facing module is preferred over the actor's own position module; the choice
  // matters only when the model gives no node point.
  const CActModulePositionBase* position = action != nullptr ? motnode::FacingModule(action) : nullptr;
  if (position == nullptr) position = actor->GetPosition();
  return PointOf(actor->GetModel(), position);
}

int32_t SumPartnerPoints(hxgl::S_VECTOR4* sum, ActorPairRegistry* pairs, CActDataBase* actor) {
  if (sum == nullptr || pairs == nullptr || actor == nullptr) return 0;
  // The status category picks the one level list to search; a category outside the levels counts
  // as no partners.
  const int32_t level = actor->GetStatus()->category;
  if (level < 0 || level >= kPairLevelCount) return 0;
  CActPairBase* const* list = pairs->levelLists[level];
  int32_t count = 0;
  // The list is packed: the first null entry ends it, as does reaching the capacity.
  for (int32_t i = 0; i < kPairCapacity && list[i] != nullptr; ++i) {
    CActPairBase* pair = list[i];
    if (pair->partner == nullptr || !pair->IsPartner(actor)) continue;
    if (pair->kind != 8 && pair->kind != 9 && pair->kind != 11) continue;
    const hxgl::S_VECTOR4 p = ActorFramingPoint(pair->partner);
    // Only x, y and z are summed; the caller divides by the returned count to get a mean.
    sum->x += p.x;
    sum->y += p.y;
    sum->z += p.z;
    ++count;
  }
  return count;
}

int32_t CActModuleActionMotNode::GetFramingPoints(hxgl::S_VECTOR4* eye, hxgl::S_VECTOR4* lookAt) {
  if (eye == nullptr || lookAt == nullptr) return 0;
  if (status == nullptr || (status->FirstFlags() & kStatusHidden) != 0) return 0;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) return 0;
  const float facing = active->Rotation.y;
  const hxgl::S_VECTOR4 pos = active->Position;
  // Tested before the attributes and the model, so this node is framed even while the model is not
  // loaded.
  if (GetNodeId() == kSweepNode) {
    // The eye stands in front of the actor; the look-at point swings from
    // 400 to 250 beside it as the node's clip plays.
    const hxgl::S_VECTOR4 q = *active->GetMotionPosition();
    const hxgl::S_VECTOR4 d = Forward(facing);
    *eye = {q.x + 60.0f * d.x, q.y + 60.0f * d.y + 120.0f, q.z + 60.0f * d.z, q.w};
    // A quarter turn off the facing gives the sideways direction the look-at point moves along.
    const hxgl::S_VECTOR4 s = Forward(WrapAngle(facing - hxgl::kPi / 2.0f));
    CActModuleMotionBase* motion = status->owner != nullptr ? status->owner->GetMotion() : nullptr;
    const float length = motion != nullptr ? motion->GetEndFrame() : 0.0f;
    // u runs from 1 at the clip's start to 0 at its end. For a length of 60 at time 15 it is 0.75,
    // so w is 0.25 * 250 + 0.75 * 400 = 362.5. A missing or empty clip gives u 0 and the end
    // distance of 250.
    const float u = length > 0.0f ? std::clamp(1.0f - actionTime / length, 0.0f, 1.0f) : 0.0f;
    const float w = (1.0f - u) * 250.0f + u * 400.0f;
    *lookAt = {eye->x + w * s.x, eye->y + w * s.y, eye->z + w * s.z, eye->w};
    return 6;
  }
  const MotNodeAttributes* attributes = CurrentAttributes();
  // A node without attributes gets -1 and is turned away by the range check below.
  const int32_t kind = attributes != nullptr ? attributes->framingKind : -1;
  if (kind < 0 || kind > 6 || model == nullptr || !model->IsLoaded()) return 0;
  const hxgl::S_VECTOR4 cleared{0.0f, 0.0f, 0.0f, 0.0f};
  switch (kind) {
    case 0:
      *eye = PointOf(model, active);
      *lookAt = cleared;
      return 1;
    case 1:
      *eye = cleared;
      *lookAt = cleared;
      return 5;
    case 2:
      *lookAt = AroundFacing(pos, facing, 0.0f, 0.0f, -150.0f);
      *eye = AroundFacing(pos, facing, 0.0f, 100.0f, 200.0f);
      return 3;
    case 3:
      *lookAt = AroundFacing(pos, facing, 0.0f, 100.0f, -150.0f);
      *eye = AroundFacing(pos, facing, 0.0f, 0.0f, 200.0f);
      return 3;
    case 4: {
      hxgl::S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
      ActorManager* manager = GetActorManager();
      const int32_t n = manager != nullptr ? SumPartnerPoints(&sum, &manager->pairs, status->owner) : 0;
      // Leaves before the division by n below, and before the outputs are touched.
      if (n == 0) return 0;
      const hxgl::S_VECTOR4 p = PointOf(model, active);
      // The eye is 80 percent the actor's own point and 20 percent the partners' mean. With the
      // actor at x 100 and two partners summing to 400, x is 80 + 0.2 * 200 = 120.
      const float k = 1.0f / static_cast<float>(n);
      *eye = {0.8f * p.x + 0.2f * sum.x * k, 0.8f * p.y + 0.2f * sum.y * k, 0.8f * p.z + 0.2f * sum.z * k, 1.0f};
      return 1;
    }
    case 6: {
      const float yaw = static_cast<float>(framingWord[0]) * hxgl::kDegToRad + facing;
      const float pitch = static_cast<float>(framingWord[1]) / 100.0f * hxgl::kDegToRad;
      *lookAt = LeanPoint(pos, -150.0f, pitch, yaw);
      *eye = LeanPoint(pos, 300.0f, pitch, yaw);
      return 7;
    }
    default:
      return 0;  // kind 5 only gives the distance hint
  }
}
