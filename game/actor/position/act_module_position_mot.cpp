/*
 * Moves the motion position by world offsets, by offsets in the model's frame, and around
 * Position, while Position itself stays put.
 */
#include "game/actor/position/act_module_position_mot.h"

#include <cmath>

namespace {

// (x, z) turned about the y axis by a.
void TurnAboutY(float a, float* x, float* z) {
  const float s = std::sin(a);
  const float c = std::cos(a);
  const float nx = *z * s + *x * c;
  const float nz = *z * c - *x * s;
  *x = nx;
  *z = nz;
}

}  // namespace

CActModulePositionMot::~CActModulePositionMot() = default;

void CActModulePositionMot::KeepMotionAboveGround() {
  const float ground = GetGroundHeight();
  if (ground > GetMotionPosition()->y) SetMotionHeight(ground);
}

void CActModulePositionMot::AddMotionOffset(const hxgl::S_VECTOR4* v) {
  MotionPosition.x += v->x;
  MotionPosition.y += v->y;
  MotionPosition.z += v->z;
}

// The height of v is ignored. At yaw 0 a v of (0, 5, 2) moves the motion position by -2 on z; at a
// yaw of 90 degrees the same v moves it by -2 on x.
void CActModulePositionMot::AddLocalMotionOffset(const hxgl::S_VECTOR4* v) {
  hxgl::S_VECTOR4 offset{-v->x, 0.0f, -v->z, 0.0f};
  TurnAboutY(Rotation.y, &offset.x, &offset.z);
  AddMotionOffset(&offset);
}

void CActModulePositionMot::RotateMotionAroundPosition(float angle) {
  const hxgl::S_VECTOR4 motion = *GetMotionPosition();
  float dx = motion.x - Position.x;
  float dz = motion.z - Position.z;
  TurnAboutY(angle, &dx, &dz);
  const hxgl::S_VECTOR4 turned{Position.x + dx, motion.y, Position.z + dz, Position.w};
  SetMotionPosition(&turned);
}
