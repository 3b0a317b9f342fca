// Dynamic links, the synchronous IK worker hand-over and the pose
// transfers of the full-body IK modifiers.

#include "game/actor/model/fb_ik_dynamic_links.h"

#include <cstring>
#include <new>

#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "engine/physics/ik/fb_ik_mutex_record.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/physics/ik/ik_worker.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/fb_ik_pool.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"

namespace {

// A neutral effector: no offset from the link, no extra rotation, weight 1. The kind, goal and
// rate are left for BuildDynamicLinks to set.
hxgl::FbIkEffector PlainLink(int32_t link) {
  hxgl::FbIkEffector effector;
  effector.localPoint = {0.0f, 0.0f, 0.0f, 1.0f};
  effector.localRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  effector.link = link;
  effector.weight = 1.0f;
  effector.selection = hxgl::FbIkAxisSelection{};  // identity frame, mask 7
  return effector;
}

// Null when the tree has no link 0 or no pose, and the pose lookup is passed on unchecked, so
// callers test the result. The tree itself must not be null.
const hxgl::S_BONE_TRANSFORM* RootTransform(hxgl::CFbIkLinkTree* tree) {
  hxgl::CFbIkLink* root = tree->GetLink(0);
  return root != nullptr && tree->pose != nullptr ? tree->pose->GetWorldTransform(root->bone) : nullptr;
}

}  // namespace

// The centre is kept as an offset from the root so that BuildDynamicLinks can add it to wherever
// the root is later: centre height 1.0 over a root at 0.9 gives 0.1, and with the root at 0.5 the
// goal is 0.6. Only translations are subtracted; the root's rotation plays no part.
hxgl::S_VECTOR4 FbIkRestCentre(FbIkTreeRecord* record) {
  if (record == nullptr || record->tree == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 centre = record->tree->ComputeWeightedCenter();
  const hxgl::S_BONE_TRANSFORM* root = RootTransform(record->tree);
  if (root == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {centre.x - root->translation.x, centre.y - root->translation.y, centre.z - root->translation.z, 1.0f};
}

// Returns the number of balance targets, 2 or 0. A return of 0 does not mean there is nothing to
// solve, since the links may already be on the record. Arrays from an earlier build must be freed
// first, because their pointers are overwritten here. Both new arrays must go back to the same
// allocator, through RunIkWorker or FreeDynamicLinks.
int32_t BuildDynamicLinks(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record,
                          const FbIkRequestEntry* entries, const hxgl::S_VECTOR4& restCentre, float weight) {
  if (record == nullptr) return 0;
  // Cleared before any early return, so a failed build leaves a record that FreeDynamicLinks can
  // take.
  record->links = nullptr;
  record->linkCount = 0;
  record->extra = nullptr;
  record->result = 0;
  hxgl::CFbIkDynamicLinkTree* tree = record->tree;
  if (allocator == nullptr || tree == nullptr || tree->pose == nullptr || tree->linkCount <= 0) return 0;
  void* memory = allocator->AllocAligned(static_cast<uint32_t>(tree->linkCount * sizeof(hxgl::FbIkEffector)), 16,
                                         kGameWorkTag);
  if (memory == nullptr) return 0;
  auto* links = static_cast<hxgl::FbIkEffector*>(memory);
  // The allocator hands out raw memory, so all slots are constructed, including those beyond the
  // final count.
  for (int32_t i = 0; i < tree->linkCount; ++i) new (&links[i]) hxgl::FbIkEffector(PlainLink(0));
  int32_t made = 0;
  for (int32_t e = 0; entries != nullptr && e < kFbIkRequestsPerSolve; ++e) {
    const FbIkRequestEntry& entry = entries[e];
    // `made` is bounded by the tree's link count, the size of the array; requests beyond it are
    // dropped.
    if (entry.link < 0 || entry.link > kFbIkHighestRequestLink || made >= tree->linkCount) continue;
    hxgl::CFbIkLink* link = tree->GetLink(entry.link);
    if (link == nullptr) continue;
    const hxgl::S_BONE_TRANSFORM* bone = tree->pose->GetWorldTransform(link->bone);
    if (bone == nullptr) continue;
    hxgl::FbIkEffector out = PlainLink(entry.link);
    // Replaces the weight of 1 that PlainLink set.
    out.weight = kFbIkGoalStiffness;
    switch (entry.type) {
      case FB_IK_REQUEST_HOLD_POSITION:
        out.kind = hxgl::FB_IK_EFFECTOR_POSITION;
        out.goal = {bone->translation.x, bone->translation.y, bone->translation.z, 1.0f};
        out.rate = 1.0f;
        break;
      case FB_IK_REQUEST_HOLD_ORIENTATION:
      case FB_IK_REQUEST_ROTATE: {
        // Holding is a rotation by zero angles.
        const hxgl::S_VECTOR4 angles =
            entry.type == FB_IK_REQUEST_ROTATE ? entry.value : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        hxgl::S_VECTOR4 turn;
        hxgl::QuatFromEuler(&turn, &angles);
        hxgl::QuatMul(&out.goal, &bone->rotation, &turn);
        hxgl::Vec4NormalizeInPlace(&out.goal);
        out.kind = hxgl::FB_IK_EFFECTOR_ORIENTATION;
        // The caller's weight reaches only the orientation goals; a held position has a fixed rate
        // of 1.
        out.rate = weight;
        break;
      }
      // Continues the request loop, not just the switch, so the entry takes no slot and the links
      // stay packed from 0.
      default: continue;  // the callers make no other request
    }
    links[made++] = out;
  }
  record->links = links;
  record->linkCount = made;
  // Only a tree of exactly this type gets balance targets. Any other keeps its links and is solved
  // without them, as also happens when the allocation below fails.
  if (std::strcmp(tree->GetTypeName(), "CFbIkDynamicLinkTree") != 0) return 0;
  void* extraMemory = allocator->AllocAligned(2 * sizeof(hxgl::FbIkBalanceTarget), 16, kGameWorkTag);
  if (extraMemory == nullptr) return 0;
  auto* extra = static_cast<hxgl::FbIkBalanceTarget*>(extraMemory);
  new (&extra[0]) hxgl::FbIkBalanceTarget{};
  new (&extra[1]) hxgl::FbIkBalanceTarget{};
  const hxgl::S_BONE_TRANSFORM* root = RootTransform(tree);
  const hxgl::S_VECTOR4 rootAt = root != nullptr ? root->translation : hxgl::S_VECTOR4{0, 0, 0, 0};
  extra[0].kind = hxgl::FB_IK_BALANCE_CENTER_POSITION;
  // The rest offset put back onto the root's present position. Without a root it is measured from
  // the world origin.
  extra[0].point = {rootAt.x + restCentre.x, rootAt.y + restCentre.y, rootAt.z + restCentre.z, 1.0f};
  extra[0].weight = kFbIkCentreStiffness;
  extra[0].gainA = 1.0f;
  extra[1].kind = hxgl::FB_IK_BALANCE_ANGULAR_MOMENTUM;
  extra[1].point = {0.0f, 0.0f, 0.0f, 0.0f};
  extra[1].weight = kFbIkBalanceStiffness;
  extra[1].gainA = 1.0f;
  record->extra = extra;
  // This field doubles as the balance target count that RunIkWorker gives to the tree.
  record->result = 2;
  return 2;
}

// Clearing the pointers makes a repeated call harmless: it finds nothing left to free. The
// elements' destructors are not run.
void FreeDynamicLinks(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record) {
  if (record == nullptr) return;
  if (allocator != nullptr) {
    if (record->links != nullptr) allocator->Free(record->links);
    if (record->extra != nullptr) allocator->Free(record->extra);
  }
  record->links = nullptr;
  record->extra = nullptr;
  record->linkCount = 0;
  record->result = 0;
}

// Lends the record's arrays to the tree for one solve, then takes them back and frees them. The
// record is emptied on both paths, so it must be built again before the next solve; false means
// that there was no tree to solve.
bool RunIkWorker(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record) {
  if (record == nullptr || record->tree == nullptr) {
    FreeDynamicLinks(allocator, record);
    return false;
  }
  hxgl::CFbIkDynamicLinkTree* tree = record->tree;
  // The inputs change under the tree's mutex; the worker's solve takes it
  // for itself, so it is released before the kick.
  hxgl::LockMutexRecord(tree->mutexRecord);
  tree->effectors = record->links;
  tree->effectorCount = record->linkCount;
  tree->balanceTargets = record->extra;
  tree->balanceTargetCount = record->result;
  tree->InvalidateDynamics();
  hxgl::UnlockMutexRecord(tree->mutexRecord);
  if (tree->worker != nullptr) {
    // The arrays are detached and freed right after this, so the solve has to be finished when the
    // call returns.
    hxgl::SolveOnIkWorker(tree);
  } else {
    tree->Solve();
  }
  hxgl::LockMutexRecord(tree->mutexRecord);
  // The tree must let go of the arrays before they are freed below, or it would keep pointers to
  // released memory.
  tree->effectors = nullptr;
  tree->effectorCount = 0;
  tree->balanceTargets = nullptr;
  tree->balanceTargetCount = 0;
  hxgl::UnlockMutexRecord(tree->mutexRecord);
  FreeDynamicLinks(allocator, record);
  return true;
}

namespace {

bool PoseBuffer(const ModelSavedPoseRef* ref, hxgl::S_POSE_BUFFER* out) {
  if (ref == nullptr || ref->object == nullptr || ref->pose == nullptr) return false;
  out->object = ref->object;
  out->records = static_cast<hxgl::S_POSE_RECORD*>(ref->pose);
  return true;
}

}  // namespace

// Sizes `pose` to the saved buffer, then imports it with `bone` put under `parent`.
// `previousParent` is written only on success and may be null. The pose can already have been
// resized when the import fails.
bool FbIkLoadPose(const ModelSavedPoseRef* ref, hxgl::IkScratchRegion* scratch, hxgl::CPose* pose, int32_t bone,
                  int32_t parent, int32_t* previousParent) {
  hxgl::S_POSE_BUFFER buffer{};
  if (pose == nullptr || scratch == nullptr || !PoseBuffer(ref, &buffer)) return false;
  const int32_t bones = static_cast<int32_t>(hxgl::PoseBoneCount(&buffer));
  if (bones <= 0) return false;
  // Bones are allocated only when the count differs, so repeated loads of the same skeleton reuse
  // the pose.
  if (pose->GetBoneCount() != bones && !pose->AllocateBones(bones)) return false;
  const uint32_t used = scratch->used;
  hxgl::S_VECTOR4 out{};
  const int32_t previous = pose->ImportAndReparent(scratch, &buffer, &out, bone, parent);
  // Gives back what the import took from the scratch region. This comes before the result is
  // tested so that a failed import releases it too.
  scratch->used = used;
  if (previous < 0) return false;
  if (previousParent != nullptr) *previousParent = previous;
  return true;
}

bool FbIkStorePose(int32_t bone, hxgl::CPose* pose, int32_t parent, const ModelSavedPoseRef* ref) {
  hxgl::S_POSE_BUFFER buffer{};
  if (pose == nullptr || !PoseBuffer(ref, &buffer)) return false;
  // The saved buffer may hold more bones than the pose but not fewer, since the pose's bones must
  // fit in it.
  if (static_cast<int32_t>(hxgl::PoseBoneCount(&buffer)) < pose->GetBoneCount()) return false;
  return pose->SetParentIfEarlier(bone, parent, &buffer);
}
