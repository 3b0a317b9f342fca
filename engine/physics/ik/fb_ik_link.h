#pragma once
// hxgl::CFbIkLink and hxgl::CFbIkDynamicLink: one chosen bone of a
// full-body IK link tree with the joint that moves it.
//
// Links are constructed in place in the tree's link block, one after
// another at the stride GetSize reports, and destroyed in place; the block
// goes back whole with its chunk. A link's destructor destroys its joint in
// place too (the joint lives in the joint block and is never freed alone).

#include <cstdint>

#include "engine/core/math/bone_transform.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

class CFbIkLinkTree;

class CFbIkLink {
 public:
  CFbIkLink(IMemoryAllocator* allocator, CFbIkLinkTree* tree, CFbIkJoint* joint, int32_t index,
            int32_t parent, int32_t bone)
      : allocator(allocator), tree(tree), joint(joint), index(index), parent(parent), bone(bone) {}
  CFbIkLink(const CFbIkLink&) = delete;
  CFbIkLink& operator=(const CFbIkLink&) = delete;

  virtual ~CFbIkLink();                                                        // 0
  virtual uint32_t GetSize() const { return FbIkRecordSize<CFbIkLink>(); }  // 1

  // The current world transforms of the link's bone and of that bone's
  // pose parent (not the parent link's bone); a bone without a pose parent
  // gives the identity as its parent frame.
  void GetBoneFrames(S_BONE_TRANSFORM* boneFrame, S_BONE_TRANSFORM* parentFrame) const;

  IMemoryAllocator* allocator;
  CFbIkLinkTree* tree;
  CFbIkJoint* joint;    // in the tree's joint block
  int32_t index;
  int32_t parent;       // parent link index, -1 for the root link
  int32_t bone;         // bone index in the tree's pose
  uint8_t strict = 0;   // twist removed in one step, limits not weighed
};

// What the tree's user says about one bone's mass (the table must hold an
// entry for every bone of the tree's bone list; looked up by bone).
struct FbIkDynamicLinkDesc {
  int32_t bone = 0;
  float mass = 0.0f;
  S_VECTOR4 centerOffset = {0, 0, 0, 0};  // centre of mass in the bone's local space
  float inertia[3] = {};                  // principal moments about the centre, bone axes
};

class CFbIkDynamicLink final : public CFbIkLink {
 public:
  CFbIkDynamicLink(IMemoryAllocator* allocator, CFbIkLinkTree* tree, CFbIkJoint* joint,
                   int32_t index, int32_t parent, int32_t bone, const FbIkDynamicLinkDesc& desc);

  uint32_t GetSize() const override { return FbIkRecordSize<CFbIkDynamicLink>(); }
  const char* GetTypeName() const { return "CFbIkDynamicLink"; }

  S_VECTOR4 centerOffset;                    // from the descriptor
  S_VECTOR4 worldCenter = {0, 0, 0, 0};      // c
  S_VECTOR4 subtreeCenter = {0, 0, 0, 0};    // C
  S_VECTOR4 subtreeMoment = {0, 0, 0, 0};    // S = sum of m c over the subtree
  S_VECTOR4 principalMoments;                // x, y, z from the descriptor, w 1
  S_VECTOR4 subtreeInertia[3] = {};          // about C, world axes
  float subtreeMass = 0.0f;                  // M
  float mass;                                // m
};

}  // namespace hxgl
