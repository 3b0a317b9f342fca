// The position module variants: the motion position's local offsets and
// turns, the collision vectors, the transform step of flying objects and
// the ceiling of their covered form.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/position/act_func_position_height.h"
#include "game/actor/position/act_module_position_trans_ceil.h"
#include "tests/support/scoped_services.h"

namespace {

// Compares component by component within 1e-4, because quarter turns built from a float pi leave
// small residues where the exact answer is 0 or a whole number. The checks are EXPECT, so one
// wrong component does not hide the others.
void ExpectVariantVector(const hxgl::S_VECTOR4& v, float x, float y, float z, float w) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
  EXPECT_NEAR(v.w, w, 1e-4f);
}

TEST(PositionVariantTest, MotionPositionOffsetsAndTurnsKeepTheHeight) {
  CActModulePositionMCol position;
  position.Position = hxgl::S_VECTOR4{10.0f, 0.0f, 20.0f, 1.0f};
  hxgl::S_VECTOR4 start{10.0f, 5.0f, 30.0f, 1.0f};
  position.SetMotionPosition(&start);

  // The motion point lies at (0, +10) in x and z from Position. A quarter turn carries +z onto +x,
  // giving (10 + 10, 20), while the point keeps its own height 5 instead of taking Position's 0.
  position.RotateMotionAroundPosition(hxgl::kHalfPi);
  ExpectVariantVector(*position.GetMotionPosition(), 20.0f, 5.0f, 20.0f, 1.0f);
  position.RotateMotionAroundPosition(-hxgl::kHalfPi);
  ExpectVariantVector(*position.GetMotionPosition(), 10.0f, 5.0f, 30.0f, 1.0f);

  // Straight above Position the horizontal offset is zero, so a turn by an arbitrary angle has
  // nothing to move.
  const hxgl::S_VECTOR4 above{10.0f, 80.0f, 20.0f, 1.0f};
  position.SetMotionPosition(&above);
  position.RotateMotionAroundPosition(1.0f);
  ExpectVariantVector(*position.GetMotionPosition(), 10.0f, 80.0f, 20.0f, 1.0f);

  // A local delta is negated and turned by the yaw; its height is dropped.
  position.Rotation.y = hxgl::kHalfPi;
  // With a yaw of a quarter turn, local z 1 becomes -1 and lands on x: 10 - 1 = 9. The 7 in y and
  // the 3 in w must leave no trace in the result.
  const hxgl::S_VECTOR4 local{0.0f, 7.0f, 1.0f, 3.0f};
  position.AddLocalMotionOffset(&local);
  ExpectVariantVector(*position.GetMotionPosition(), 9.0f, 80.0f, 20.0f, 1.0f);
  // Compares addresses, not values: for this class the reference position is the motion position
  // itself.
  EXPECT_EQ(position.GetReferencePosition(), position.GetMotionPosition());

  const hxgl::S_VECTOR4 a{1.0f, 2.0f, 3.0f, 4.0f};
  position.SetCollisionVectorA(&a);
  position.SetPreCollisionPosition(&a);
  ExpectVariantVector(*position.GetCollisionVectorA(), 1.0f, 2.0f, 3.0f, 4.0f);
  ExpectVariantVector(*position.GetPreCollisionPosition(), 1.0f, 2.0f, 3.0f, 4.0f);
  // B was not set, so it still holds its initial point with w 1; writing A must not spill into it.
  ExpectVariantVector(*position.GetCollisionVectorB(), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(PositionVariantTest, TransformStepTurnsAboutTheObjectsOwnAxes) {
  CActModulePositionTrans flying;
  flying.Position = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  flying.BeginStep();
  ExpectVariantVector(*flying.GetReferencePosition(), 1.0f, 2.0f, 3.0f, 1.0f);

  // Tiny deltas keep the rotation but still set the velocity.
  flying.Rotation = hxgl::S_VECTOR4{0.0f, hxgl::kHalfPi, 0.0f, 0.0f};
  flying.AdvanceTransform(2.0f, 1e-5f, -1e-5f, 0.0f);
  ExpectVariantVector(flying.Rotation, 0.0f, hxgl::kHalfPi, 0.0f, 0.0f);
  // The speed of 2 runs along local +z, which the quarter-turn yaw carries onto +x.
  ExpectVariantVector(flying.Velocity, 2.0f, 0.0f, 0.0f, 0.0f);
  ExpectVariantVector(*flying.GetStepRotation(), 0.0f, hxgl::kHalfPi, 0.0f, 0.0f);

  // 3 pi / 2 turns as -pi / 2.
  CActModulePositionTrans wrapped;
  CActModulePositionTrans direct;
  // 1.5 pi - 2 pi = -pi / 2, so both objects must end with the same rotation. The absolute check
  // on the direct one below keeps two equally wrong results from passing.
  wrapped.AdvanceTransform(1.0f, 0.0f, 1.5f * hxgl::kPi, 0.0f);
  direct.AdvanceTransform(1.0f, 0.0f, -hxgl::kHalfPi, 0.0f);
  ExpectVariantVector(wrapped.Rotation, direct.Rotation.x, direct.Rotation.y, direct.Rotation.z, 0.0f);
  EXPECT_NEAR(direct.Rotation.y, -hxgl::kHalfPi, 1e-4f);

  flying.ScaleVelocity(0.0f);
  ExpectVariantVector(flying.Velocity, 0.0f, 0.0f, 0.0f, 0.0f);
  flying.Reset();
  // The expected w is 0 here: a reset leaves a zero vector, not a point with w 1.
  ExpectVariantVector(flying.StepStartPosition, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(PositionVariantTest, CeilingOfTheCoveredFormAndTheHeightInstances) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  // The stub's answer depends on the point it is given, so 50 + 100 = 150 shows that the height
  // was asked for at the passed position and not at the object's own.
  services->topCollisionHeightAt = [](const hxgl::S_VECTOR4* p) { return p->y + 100.0f; };
  CActModulePositionTransCeil covered;
  EXPECT_EQ(covered.GetCeilingHeight(), 0.0f);
  const hxgl::S_VECTOR4 at{0.0f, 50.0f, 0.0f, 1.0f};
  covered.UpdateHeights(&at, &covered.Rotation, 0.0f, 0.0f);
  EXPECT_EQ(covered.GetCeilingHeight(), 150.0f);

  // The collision and transform forms under the height template keep the
  // template's heights and their own vectors.
  CActModulePositionHeightTmpl<CActModulePositionCol> colliding;
  colliding.SetGroundHeight(12.0f);
  EXPECT_EQ(colliding.GetGroundHeight(), 12.0f);
  const hxgl::S_VECTOR4 b{5.0f, 6.0f, 7.0f, 1.0f};
  colliding.SetCollisionVectorB(&b);
  ExpectVariantVector(*colliding.GetCollisionVectorB(), 5.0f, 6.0f, 7.0f, 1.0f);
  CActModulePositionHeightTmpl<CActModulePositionTrans> flying;
  // A nonzero velocity is stored first, so the zeros read back can only come from the reset.
  flying.SetVelocity(&b);
  flying.Reset();
  ExpectVariantVector(*flying.GetVelocity(), 0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
