#pragma once
// Building joints in place from descriptors: the link tree sizes its joint
// block with FbIkJointStorageSize and constructs each joint in it.

#include <cstdint>

#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

// Bytes a joint of `kind` takes (a multiple of 16); 0 for an unknown kind.
uint32_t FbIkJointStorageSize(int32_t kind);
// DOF of a joint of `kind` (1, 3, 2, 6); 0 for an unknown kind.
int32_t FbIkJointDofCount(int32_t kind);
// Constructs the joint the descriptor's kind names at `memory` (16-byte
// aligned, FbIkJointStorageSize bytes), from the bone's and its parent
// bone's world frames; null for an unknown kind.
CFbIkJoint* ConstructFbIkJoint(void* memory, const FbIkJointDesc* desc,
                               const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent);
// Runs the joint's destructor without freeing its memory.
void DestroyFbIkJoint(CFbIkJoint* joint);

}  // namespace hxgl
