/*
 * Checks how a physics entity ties its description, collision object, graph node and motion state
 * together. Entities are added to a real scene, changed through their setters, and then read back
 * field by field. A dynamic entity keeps its pose and accumulated forces in a motion state, which
 * a static one lacks, so many tests pair the two kinds. The later tests follow two frames, the
 * body frame at the centre of mass and the reference frame where the collision object sits, and
 * the offsets that link them.
 */
#include "engine/physics/rigid/phys_entity.h"

#include <gtest/gtest.h>

#include "engine/core/math/quaternion.h"
#include "tests/engine/physics/rigid/phys_fixture.h"

namespace {

using hxgl::CPhysEntity;
using hxgl::S_VECTOR4;

class PhysEntityTest : public PhysFixture {
 protected:
  void SetUp() override {
    // The base must run first, since the scene is built over the collision world it creates.
    PhysFixture::SetUp();
    MakeScene();
  }
};

void ExpectVector(const S_VECTOR4& v, float x, float y, float z, float w) {
  // These comparisons allow a few units of rounding and treat -0 as equal to 0, which matters for
  // negated components of a conjugate.
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(PhysEntityTest, GroupMaskMarksPhysicsObjectsAndTheScenesObjectTakesTheEntity) {
  CPhysEntity* dynamicEntity = Add(false);
  CPhysEntity* staticEntity = Add(true, 5.0f);
  ASSERT_NE(dynamicEntity, nullptr);
  ASSERT_NE(staticEntity, nullptr);
  // A new object's mask is bit 0: dynamic objects lose it, static ones keep it.
  EXPECT_EQ(dynamicEntity->collisionObject->GetGroupMask(), 0x2);
  EXPECT_EQ(staticEntity->collisionObject->GetGroupMask(), 0x3);
  // The user pointer leads from a collision object back to its entity.
  EXPECT_EQ(dynamicEntity->collisionObject->GetUserPointer(), dynamicEntity);
  EXPECT_EQ(dynamicEntity->entityId, 0);
  EXPECT_EQ(staticEntity->entityId, 1);
  EXPECT_EQ(dynamicEntity->contactDepth, 0x7fff);
  EXPECT_EQ(dynamicEntity->contactResponse, 1);
  // A unit sphere's bounds are 2 on each side.
  EXPECT_FLOAT_EQ(staticEntity->meanExtent, 2.0f);
  EXPECT_EQ(dynamicEntity->graphNode->entitySize, static_cast<int32_t>(CPhysEntity::AllocationSize(false)));
  EXPECT_EQ(staticEntity->graphNode->dynamic, 0);
}

TEST_F(PhysEntityTest, SleepingChangesTopologyOnlyOnAChange) {
  CPhysEntity* entity = Add(false);
  CPhysEntity* fixed = Add(true);
  entity->linearVelocity = {1.0f, 2.0f, 3.0f, 0.0f};
  // Cleared by hand before the calls below, so that a 1 afterwards can come from nothing but the
  // call under test.
  scene_->topologyChanged = 0;
  entity->SetSleeping(true);
  EXPECT_EQ(entity->sleeping, 1);
  // A sleeping entity's graph node is marked like a static one's, which is why falling asleep
  // counts as a topology change.
  EXPECT_EQ(entity->graphNode->dynamic, 0);
  EXPECT_EQ(scene_->topologyChanged, 1);
  ExpectVector(entity->linearVelocity, 0, 0, 0, 0);

  scene_->topologyChanged = 0;
  entity->SetSleeping(true);
  EXPECT_EQ(scene_->topologyChanged, 0);
  // A static entity ignores the request: neither its sleeping flag nor the scene's topology flag
  // moves.
  fixed->SetSleeping(true);
  EXPECT_EQ(fixed->sleeping, 0);
  EXPECT_EQ(scene_->topologyChanged, 0);

  entity->collisionObject->SetGroupBit(0);  // the game's sleepers' group
  entity->SetSleeping(false);
  EXPECT_EQ(entity->graphNode->dynamic, 1);
  // Waking takes bit 0 away again: 0x3 after the line that set it, 0x2 now.
  EXPECT_EQ(entity->collisionObject->GetGroupMask(), 0x2);
  EXPECT_EQ(scene_->topologyChanged, 1);
}

TEST_F(PhysEntityTest, InverseOrientationIsTheConjugateOfTheLastPose) {
  // Already of unit length (0.36 + 0.64 = 1), so its conjugate is also its inverse.
  const S_VECTOR4 q = {0.0f, 0.6f, 0.0f, 0.8f};
  const S_VECTOR4 p = {1.0f, 2.0f, 3.0f, 1.0f};
  CPhysEntity* fixed = Add(true);
  CPhysEntity* moving = Add(false);
  fixed->SetTransform(&p, &q);
  ExpectVector(fixed->GetInverseOrientation(), 0.0f, -0.6f, 0.0f, 0.8f);
  // With no motion state to hold it, a static entity's position lands in this field, w = 1
  // included.
  ExpectVector(fixed->localPositionOffset, 1.0f, 2.0f, 3.0f, 1.0f);
  S_VECTOR4 centre;
  fixed->collisionObject->GetShapeCenter(&centre);
  EXPECT_FLOAT_EQ(centre.z, 3.0f);

  moving->SetTransform(&p, &q);
  ExpectVector(moving->GetInverseOrientation(), 0.0f, -0.6f, 0.0f, 0.8f);
  ExpectVector(moving->motion->centreOfMass, 1.0f, 2.0f, 3.0f, 1.0f);
  moving->collisionObject->GetShapeCenter(&centre);
  EXPECT_FLOAT_EQ(centre.x, 1.0f);
  // The orientation-only setter keeps the centre of mass.
  const S_VECTOR4 turned = {0.6f, 0.0f, 0.0f, 0.8f};
  moving->SetOrientation(&turned);
  ExpectVector(moving->GetInverseOrientation(), -0.6f, 0.0f, 0.0f, 0.8f);
  ExpectVector(moving->motion->centreOfMass, 1.0f, 2.0f, 3.0f, 1.0f);
}

TEST_F(PhysEntityTest, LocalFrameOffsetsTheReferenceFromTheCentreOfMass) {
  hxgl::S_PHYS_ENTITY_DESC plain = Desc(Sphere(), false, 0.0f, 0.0f, 0.0f);
  plain.orientation = {0.0f, 0.6f, 0.0f, 0.8f};
  plain.centreOfMassOffset = {5.0f, 5.0f, 5.0f, 0.0f};  // not read without the flag
  CPhysEntity* entity = scene_->AddEntity(&plain);
  ASSERT_NE(entity, nullptr);
  // Without the local frame the offsets are the identity, even though the entity itself is turned
  // and a centre of mass offset was given.
  ExpectVector(entity->localPositionOffset, 0, 0, 0, 0);
  ExpectVector(entity->localRotationOffset, 0, 0, 0, 1);
  ExpectVector(entity->motion->centreOfMass, 0, 0, 0, 1);

  hxgl::S_PHYS_ENTITY_DESC local = Desc(Sphere(), false, 10.0f, 0.0f, 0.0f);
  local.centreOfMassOffset = {0.0f, 2.0f, 0.0f, 0.0f};
  local.linearVelocity = {3.0f, 0.0f, 0.0f, 0.0f};
  local.mass = 2.0f;
  local.localFrame = 1;
  CPhysEntity* offset = scene_->AddEntity(&local);
  ASSERT_NE(offset, nullptr);
  ExpectVector(offset->motion->centreOfMass, 10.0f, 2.0f, 0.0f, 1.0f);
  // The reference point seen from the centre of mass: (10, 0, 0) - (10, 2, 0) = (0, -2, 0).
  ExpectVector(offset->localPositionOffset, 0.0f, -2.0f, 0.0f, 0.0f);
  // The collision object stays at the reference point.
  S_VECTOR4 centre;
  offset->collisionObject->GetShapeCenter(&centre);
  EXPECT_FLOAT_EQ(centre.y, 0.0f);
  // m v.v / 2 with m = 2 and |v| = 3.
  EXPECT_FLOAT_EQ(offset->motion->kineticEnergy, 9.0f);
  // A negative maximum is kept as it is; it selects the default spin limit when the body is
  // integrated.
  EXPECT_FLOAT_EQ(offset->motion->maxAngularSpeed, -1.0f);
}

TEST_F(PhysEntityTest, WriteBackPoseIsTheReferenceFrameAndEnergyUsesBodyAxes) {
  const float h = 0.70710678f;
  hxgl::S_PHYS_ENTITY_DESC desc = Desc(Sphere(), false, 10.0f, 0.0f, 0.0f);
  desc.centreOfMassOffset = {0.0f, 2.0f, 0.0f, 0.0f};
  desc.bodyFrame = {0.0f, 0.0f, h, h};  // principal axes a quarter turn about z
  desc.inertia = {1.0f, 2.0f, 3.0f, 0.0f};
  desc.angularVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  desc.localFrame = 1;
  CPhysEntity* entity = scene_->AddEntity(&desc);
  ASSERT_NE(entity, nullptr);
  // World x is body -y: (I o w_b) . w_b / 2 = 2 / 2.
  EXPECT_NEAR(entity->motion->kineticEnergy, 1.0f, 1e-5f);

  hxgl::ComputeWriteBackPose(entity);
  // The pose is left in the motion state's scratch space, position first and orientation second.
  // Integration passes its velocity changes through the same space, so read the pose before
  // anything else writes there.
  const S_VECTOR4* pose = entity->motion->scratch;
  EXPECT_NEAR(pose[0].x, 10.0f, 1e-5f);
  EXPECT_NEAR(pose[0].y, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(pose[0].w, 0.0f);
  // The body frame is a quarter turn about z, but the reference orientation was not turned, so the
  // identity comes back.
  EXPECT_NEAR(pose[1].z, 0.0f, 1e-6f);
  EXPECT_NEAR(pose[1].w, 1.0f, 1e-6f);

  // A new body pose moves the reference point with it.
  const S_VECTOR4 centre = {0.0f, 0.0f, 0.0f, 1.0f};
  const S_VECTOR4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
  // This sets the pose of the centre of mass and principal axes, not of the reference point.
  entity->SetTransform(&centre, &identity);
  S_VECTOR4 placed;
  entity->collisionObject->GetShapeCenter(&placed);
  // The reference point lay 2 along world -y of the centre of mass, which
  // is the turned body's -x; with the body unturned that is world -x.
  EXPECT_NEAR(placed.x, -2.0f, 1e-5f);
  EXPECT_NEAR(placed.y, 0.0f, 1e-5f);
  ExpectVector(entity->GetInverseOrientation(), 0, 0, 0, 1);
  // The getter above answers for the body frame, while this field belongs to the reference frame.
  // That frame is now turned by the inverse of the body frame, (0, 0, -h, h), and its conjugate
  // has z = +h.
  EXPECT_NEAR(entity->inverseOrientation.z, h, 1e-6f);

  CPhysEntity* fixed = Add(true);
  // Passes by returning, as there is no motion state to write to.
  hxgl::ComputeWriteBackPose(fixed);  // nothing for a static entity
}

TEST_F(PhysEntityTest, ForcesAccumulateWithTheirTorqueAboutTheCentreOfMass) {
  CPhysEntity* entity = Add(false, 1.0f, 0.0f, 0.0f);
  const S_VECTOR4 force = {0.0f, 10.0f, 0.0f, 0.0f};
  const S_VECTOR4 atCentre = {1.0f, 0.0f, 0.0f, 1.0f};
  entity->AddForceAtPoint(&force, &atCentre);
  // The force acts through the centre of mass at (1, 0, 0), so the arm is zero and no torque
  // arises.
  ExpectVector(entity->motion->angularMomentum, 0, 0, 0, 0);
  ExpectVector(entity->motion->force, 0, 10, 0, 0);

  const S_VECTOR4 offCentre = {3.0f, 0.0f, 0.0f, 1.0f};
  entity->AddForceAtPoint(&force, &offCentre);  // r = (2, 0, 0): torque (0, 0, 20)
  // The torque goes straight into the angular momentum, with no time step: (2, 0, 0) x (0, 10, 0)
  // = (0, 0, 20).
  ExpectVector(entity->motion->angularMomentum, 0, 0, 20, 0);
  ExpectVector(entity->motion->force, 0, 20, 0, 0);

  entity->SetSleeping(true);
  entity->AddForce(&force);
  // Falling asleep keeps the force gathered so far, but a sleeping entity takes no more.
  ExpectVector(entity->motion->force, 0, 20, 0, 0);
  entity->AddForceAtPoint(&force, &offCentre);  // neither the force nor its torque
  ExpectVector(entity->motion->angularMomentum, 0, 0, 20, 0);
  ExpectVector(entity->motion->force, 0, 20, 0, 0);
  CPhysEntity* fixed = Add(true);
  fixed->AddForce(&force);  // no motion state: nothing to change
  EXPECT_EQ(fixed->motion, nullptr);
}

}  // namespace
