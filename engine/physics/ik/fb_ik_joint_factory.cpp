// Joint construction by kind.

#include "engine/physics/ik/fb_ik_joint_factory.h"

#include <new>

#include "engine/physics/ik/fb_ik_ball_joint.h"
#include "engine/physics/ik/fb_ik_free_joint.h"
#include "engine/physics/ik/fb_ik_hinge_joint.h"
#include "engine/physics/ik/fb_ik_universal_joint.h"

namespace hxgl {

// Maps a joint kind to its record size, DOF count and concrete class, and builds or destroys the
// joint in memory that the caller owns. The tree's build first adds up sizes and DOF counts,
// allocates one block, then constructs each joint at the next free place in it. The three switches
// must agree on the kinds, or a joint could be built in space that was never counted.
uint32_t FbIkJointStorageSize(int32_t kind) {
  switch (kind) {
    case FB_IK_JOINT_HINGE: return FbIkRecordSize<CFbIkHingeJoint>();
    case FB_IK_JOINT_BALL: return FbIkRecordSize<CFbIkBallJoint>();
    case FB_IK_JOINT_UNIVERSAL: return FbIkRecordSize<CFbIkUniversalJoint>();
    case FB_IK_JOINT_FREE: return FbIkRecordSize<CFbIkFreeJoint>();
    default: return 0;
  }
}

// The tree's build treats a result of 0 as its test for an unknown kind, so a kind with a storage
// size needs a count here too.
int32_t FbIkJointDofCount(int32_t kind) {
  switch (kind) {
    case FB_IK_JOINT_HINGE: return 1;
    case FB_IK_JOINT_BALL: return 3;
    case FB_IK_JOINT_UNIVERSAL: return 2;
    case FB_IK_JOINT_FREE: return 6;
    default: return 0;
  }
}

CFbIkJoint* ConstructFbIkJoint(void* memory, const FbIkJointDesc* desc,
                               const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent) {
  if (memory == nullptr || desc == nullptr || bone == nullptr || parent == nullptr) return nullptr;
  switch (desc->kind) {
    case FB_IK_JOINT_HINGE: return new (memory) CFbIkHingeJoint(desc, bone, parent);
    case FB_IK_JOINT_BALL: return new (memory) CFbIkBallJoint(desc, bone, parent);
    case FB_IK_JOINT_UNIVERSAL: return new (memory) CFbIkUniversalJoint(desc, bone, parent);
    case FB_IK_JOINT_FREE: return new (memory) CFbIkFreeJoint(desc, bone, parent);
    default: return nullptr;
  }
}

void DestroyFbIkJoint(CFbIkJoint* joint) {
  if (joint != nullptr) joint->~CFbIkJoint();
}

}  // namespace hxgl
