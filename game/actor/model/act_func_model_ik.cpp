#include "game/actor/model/act_func_model_ik.h"

#include <cmath>

#include "engine/core/math/bone_transform.h"
#include "engine/core/math/pose.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/actor_services.h"

// Sections: the ground probe, set-up and release, the frame step.

namespace {
// The search starts this far above the foot, so ground a little above an
// animated foot (a step up) is still found.
constexpr float kProbeLift = 100.0f;

constexpr AllocTag kLegIkScratchTag = MakeAllocTag(ALLOC_KIND_IK);

// The solver's weights and distances: the foot follows the ground fully
// while its ankle is within 13 of it and by 0.8 beyond 26; blends and
// smoothing move the whole way each frame; the ground is searched over
// 70 below the probe's start.
constexpr float kLegIkReferenceOffset = 0.0f;
constexpr float kLegIkNearWeight = 1.0f;
constexpr float kLegIkFarWeight = 0.8f;
constexpr float kLegIkNearDistance = 13.0f;
constexpr float kLegIkFarDistance = 26.0f;
constexpr float kLegIkRate = 1.0f;
constexpr float kLegIkRayLength = 70.0f;

// The bytes ImportModelNodes takes for n bones: the transforms and the
// parents, each on a 16-byte boundary of a block that may start anywhere.
uint32_t LegIkScratchBytes(int32_t n) {
  const uint32_t count = static_cast<uint32_t>(n);
  return 16u + count * static_cast<uint32_t>(sizeof(hxgl::S_BONE_TRANSFORM)) + 16u + ((count * 4u + 15u) & ~15u);
}

hxgl::FbIkLimbDesc LegChainDesc(const int32_t (&bones)[4]) {
  hxgl::FbIkLimbDesc desc = {};
  // The foot turns only about the foot bone's Z axis: its X axis is the
  // reference that is swung, within that plane, from the sole's unturned
  // up direction onto the ground normal.
  desc.referenceAxis = {1.0f, 0.0f, 0.0f, 0.0f};
  desc.turnAxis = {0.0f, 0.0f, 1.0f, 0.0f};
  desc.restNormal = {0.0f, 1.0f, 0.0f, 0.0f};
  desc.kneeHingeAxis = {-0.0f, -0.0f, -1.0f, -0.0f};
  desc.kneeLowerLimit = kLegIkKneeLower;
  desc.kneeUpperLimit = kLegIkKneeUpper;
  desc.kneeFlag = 1;
  for (int32_t i = 0; i < 4; ++i) desc.bones[i] = bones[i];
  return desc;
}

}  // namespace

// ------------------------------------------------------------ ground probe

bool CActFuncModelIk::ProbeGround(void*, const hxgl::S_VECTOR4* origin, const hxgl::S_VECTOR4*, float maxDistance,
                                  float* outDistance, hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal) {
  if (origin == nullptr) return false;
  const float x = origin->x;
  const float y = origin->y;
  const float z = origin->z;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::isnan(maxDistance)) return false;
  const hxgl::S_VECTOR4 from{x, y + kProbeLift, z, 1.0f};
  hxgl::S_VECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t kind = -1;
  const float ground = GetActorServices().groundHeightAt(&from, &normal, &kind);
  if (!std::isfinite(ground) || ground - y > maxDistance) return false;
  if (outDistance != nullptr) *outDistance = y - ground;
  if (outPosition != nullptr) *outPosition = hxgl::S_VECTOR4{x, ground, z, 1.0f};
  if (outNormal != nullptr) *outNormal = normal;
  return true;
}

// -------------------------------------------------------- set-up, release

CActFuncModelIk::~CActFuncModelIk() { Release(); }

void CActFuncModelIk::Setup(int32_t, int32_t boneCount, CActModuleModelBase* module) {
  // A model loaded again keeps no pose of the skeleton it had.
  DropPose();
  pose = hxgl::CPose::Create(nullptr, boneCount);
  if (pose != nullptr) {
    scratchBytes = LegIkScratchBytes(boneCount);
    scratch = pose->GetAllocator()->Alloc(scratchBytes, kLegIkScratchTag);
    if (scratch == nullptr) {
      scratchBytes = 0;
      ReleaseAndClear(&pose);
    }
  }
  blend = 1.0f;
  legs.up = {0.0f, 1.0f, 0.0f, 0.0f};
  legs.forward = {0.0f, 0.0f, 1.0f, 0.0f};
  legs.legs[0] = LegChainDesc(kLegIkBones[0]);
  legs.legs[1] = LegChainDesc(kLegIkBones[1]);
  solver = hxgl::FbIkFootPlacementSettings{0,
                                           1,
                                           kLegIkReferenceOffset,
                                           kLegIkNearWeight,
                                           kLegIkFarWeight,
                                           kLegIkNearDistance,
                                           kLegIkFarDistance,
                                           kLegIkRate,
                                           kLegIkRate,
                                           kLegIkRate,
                                           kLegIkRate,
                                           &CActFuncModelIk::ProbeGround,
                                           kLegIkRayLength,
                                           module};
  state = hxgl::FbIkFootPlacementState{};
}

void CActFuncModelIk::DropPose() {
  // The scratch came from the pose's allocator.
  if (scratch != nullptr && pose != nullptr) pose->GetAllocator()->Free(scratch);
  scratch = nullptr;
  scratchBytes = 0;
  ReleaseAndClear(&pose);
}

void CActFuncModelIk::Release() {
  ReleaseAndClear(&resource);
  DropPose();
}

// ---------------------------------------------------------------- step

bool CActFuncModelIk::ApplyLimbIk(const hxgl::S_MATRIX44* placement, const hxgl::S_POSE_BUFFER* skeleton, int32_t mode,
                           bool force) {
  if (pose == nullptr || scratch == nullptr || placement == nullptr) return false;
  hxgl::IkScratchRegion region;
  region.base = static_cast<uint8_t*>(scratch);
  region.capacity = scratchBytes;
  if (!pose->ImportModelNodes(&region, skeleton, nullptr)) return false;
  const uint8_t lastMode = static_cast<uint8_t>(mode);
  const bool changed = force || lastMode != solver.mode || solver.snap != 0;
  solver.mode = lastMode;
  // A restart of any cause takes this frame's ground unsmoothed: the
  // heights smoothed so far belong to the motion before it.
  if (changed) solver.snap = 1;
  if (changed && !hxgl::FbIkFootPlacementInit(&state, pose, &legs)) {
    // The start stays pending: the next frame tries again.
    solver.snap = 1;
    return false;
  }
  hxgl::FbIkFootPlacementUpdate(&state, placement, &solver, pose);
  pose->ExportModelNodes(skeleton);
  solver.snap = 0;
  return true;
}
