#pragma once
// The full-body IK modifiers' hand-over to the engine solver: the goal
// requests of one solve, their translation into the tree's dynamic links
// (BuildDynamicLinks), the synchronous solve on the tree's IK worker
// (RunIkWorker) and the pose transfers between a model's saved pose and
// an IK pose (FbIkLoadPose, FbIkStorePose).

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CPose;
class IMemoryAllocator;
struct IkScratchRegion;
}  // namespace hxgl

struct FbIkTreeRecord;
struct ModelSavedPoseRef;

enum FB_IK_REQUEST_ID : int32_t {
  FB_IK_REQUEST_ROTATE = 9,
  FB_IK_REQUEST_HOLD_ORIENTATION = 10,
  FB_IK_REQUEST_HOLD_POSITION = 11,
};

// One goal of a solve (three per solve).
struct FbIkRequestEntry {
  hxgl::S_VECTOR4 value = {0, 0, 0, 0};  // rotate: Euler angles x, y, z (radians)
  int32_t type = FB_IK_REQUEST_HOLD_POSITION;
  int32_t parameter = 8;
  int32_t link = 0;  // 0..17
  int32_t spare = -1;
};
inline constexpr int32_t kFbIkRequestsPerSolve = 3;
inline constexpr int32_t kFbIkHighestRequestLink = 17;

// A link's stiffness is the engine's weight of its rows against the other
// links'; the link's own weight is the share of its error one step removes
// (the engine's rate, for the centre link its gain).
inline constexpr float kFbIkGoalStiffness = 2.5f;
inline constexpr float kFbIkCentreStiffness = 2.0f;
inline constexpr float kFbIkBalanceStiffness = 0.25f;

// Fills the record's links for one solve: one per entry whose link the
// tree has (hold position: the bone's position; hold orientation: its
// rotation; rotate: its rotation turned by the entry's Euler angles),
// weight `weight` (the rate) for the orientation goals, and for a
// "CFbIkDynamicLinkTree" the centre and balance links (the centre goal the
// root bone's position plus `restCentre`). Returns the number of extra
// links (2, or 0); the link count is in the record. Nothing is built (0
// links) when the allocator refuses. The blocks go back through
// FreeDynamicLinks.
int32_t BuildDynamicLinks(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record,
                          const FbIkRequestEntry* entries, const hxgl::S_VECTOR4& restCentre, float weight);
void FreeDynamicLinks(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record);
// Hands the record's links to its tree, solves on the tree's IK worker and
// waits, then frees the links. False (nothing solved) without a tree.
bool RunIkWorker(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record);

// The tree's weighted centre less its root bone's position (w 1): what
// BuildDynamicLinks adds back onto the root each solve.
hxgl::S_VECTOR4 FbIkRestCentre(FbIkTreeRecord* record);

// The saved pose of the model into `pose` (resized to the skeleton's bone
// count when it differs), with `bone` placed under `parent` (its world
// transform kept). False without a saved pose, a skeleton, room in the
// scratch or the bone; the pose may then be resized or hold the imported
// nodes already, so a caller solves nothing with it. `previousParent` (may
// be null) receives the bone's parent in the skeleton, which the store
// writes it back under.
bool FbIkLoadPose(const ModelSavedPoseRef* ref, hxgl::IkScratchRegion* scratch, hxgl::CPose* pose, int32_t bone,
                  int32_t parent, int32_t* previousParent = nullptr);
// The pose back into the model's saved pose, `bone` written relative to
// `parent` for the duration. False when the bone counts do not fit.
bool FbIkStorePose(int32_t bone, hxgl::CPose* pose, int32_t parent, const ModelSavedPoseRef* ref);
