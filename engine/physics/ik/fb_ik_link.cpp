// Links of the full-body IK link tree.

#include "engine/physics/ik/fb_ik_link.h"

#include "engine/physics/ik/fb_ik_joint_factory.h"
#include "engine/physics/ik/fb_ik_link_tree.h"

namespace hxgl {

// Ties one bone to the joint that moves it: the link destroys its joint with itself and reads the
// bone's frames through the tree's pose. The joint's memory belongs to the tree's joint block, so
// links must be destroyed while that block is still held.
CFbIkLink::~CFbIkLink() {
  DestroyFbIkJoint(joint);
  joint = nullptr;
}

void CFbIkLink::GetBoneFrames(S_BONE_TRANSFORM* boneFrame, S_BONE_TRANSFORM* parentFrame) const {
  CPose* pose = tree->pose;
  *boneFrame = *pose->GetWorldTransform(bone);
  const int32_t p = pose->ParentOf(bone);
  if (p >= 0) {
    *parentFrame = *pose->GetWorldTransform(p);
  } else {
    *parentFrame = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  }
}

CFbIkDynamicLink::CFbIkDynamicLink(IMemoryAllocator* allocator, CFbIkLinkTree* tree,
                                   CFbIkJoint* joint, int32_t index, int32_t parent, int32_t bone,
                                   const FbIkDynamicLinkDesc& desc)
    : CFbIkLink(allocator, tree, joint, index, parent, bone),
      centerOffset(desc.centerOffset),
      principalMoments{desc.inertia[0], desc.inertia[1], desc.inertia[2], 1.0f},
      mass(desc.mass) {}

// Counts the low three mask bits, one per axis: mask 5 (binary 101) gives 2, and higher bits are
// ignored.
int32_t FbIkSelectedCount(const FbIkAxisSelection& selection) {
  return (selection.mask & 1) + ((selection.mask >> 1) & 1) + ((selection.mask >> 2) & 1);
}

}  // namespace hxgl
