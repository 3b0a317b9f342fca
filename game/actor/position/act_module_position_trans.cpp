/*
 * Steps a flying object's velocity and rotation. AdvanceTransform builds one facing matrix from
 * Rotation and uses it both for the velocity and as the base of the turn, so the order inside it
 * matters.
 */
#include "game/actor/position/act_module_position_trans.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"

namespace {

constexpr float kTinyDelta = 1.1920929e-5f;

}  // namespace

CActModulePositionTrans::~CActModulePositionTrans() = default;

void CActModulePositionTrans::Reset() {
  Velocity = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  StepRotation = Velocity;
  StepStartPosition = Velocity;
  CActModulePositionBase::Reset();
}

void CActModulePositionTrans::AdvanceTransform(float speed, float d1, float d2, float d3) {
  hxgl::S_MATRIX44 facing;
  MakeEulerRotationMatrix(&facing, &Rotation);
  const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 forward;
  hxgl::Vec4Transform(&forward, &facing, &ahead);
  // The velocity comes from the facing before this call's turn, so the deltas steer the velocity
  // only from the next call on.
  const hxgl::S_VECTOR4 velocity{forward.x * speed, forward.y * speed, forward.z * speed, forward.w * speed};
  SetVelocity(&velocity);

  // With all three deltas tiny, Rotation is left exactly as it is instead of going through a
  // matrix and back to angles.
  if (std::fabs(d1) > kTinyDelta || std::fabs(d2) > kTinyDelta || std::fabs(d3) > kTinyDelta) {
    const hxgl::S_VECTOR4 deltas{WrapAngleOnce(d1), WrapAngleOnce(d2), WrapAngleOnce(d3), 0.0f};
    hxgl::S_VECTOR4 q;
    hxgl::QuatFromEuler(&q, &deltas);
    hxgl::S_MATRIX44 turn;
    hxgl::QuatToMatrix(&turn, &q);
    // The deltas first: the object turns about its own axes.
    hxgl::S_MATRIX44 turned;
    hxgl::MatrixProduct(&turned, &turn, &facing);
    hxgl::MatrixToEuler(&Rotation, &turned);
  }
  // Taken after the turn, so StepRotation already holds the new angles while Velocity still
  // follows the old ones.
  StepRotation = Rotation;
}

void CActModulePositionTrans::ScaleVelocity(float factor) {
  const hxgl::S_VECTOR4 v = *GetVelocity();
  const hxgl::S_VECTOR4 scaled{v.x * factor, v.y * factor, v.z * factor, v.w * factor};
  SetVelocity(&scaled);
}
