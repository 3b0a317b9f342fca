// The full-body IK objects' own steps: the mode, the effector records and
// the world overrides. The solve, the hold and the pool hand-over are the
// solver's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "engine/physics/ik/fb_ik_link_tree.h"
#include "engine/physics/ik/fb_ik_step_driver.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/fb_ik_pool.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_horse.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "game/actor/model/act_func_model_fb_ik_player.h"
#include "game/actor/model/fb_ik_dynamic_links.h"

int32_t FbIkModeOfCharacter(int32_t a) { return FbIkBodyClassOf(a); }

// The solves test this before they touch the tree. poseB is not among the conditions:
// AcquireFromPool and the player's Setup raise setUp only once all three poses are held.
bool CActFuncModelFbIkBase::IsFbIkReady() {
  return setUp != 0 && linkTree != nullptr && linkTree->tree != nullptr && linkTree->tree->links != nullptr &&
         poseA != nullptr && poseC != nullptr && mode >= 0 && mode <= 2;
}

namespace {

void StartFade(int32_t* state, float* fadeLeft, float fadeLength) {
  // Only an idle record starts to fade, so setting the same effector again in mid-fade does not
  // put fadeLeft back to the full length.
  if (*state != FB_IK_EFFECTOR_IDLE) return;
  *state = FB_IK_EFFECTOR_FADING_IN;
  *fadeLeft = fadeLength;
}

void FadeOut(int32_t* state) {
  // An idle or finished record has nothing left to fade and stays as it is; otherwise a finished
  // one would start fading out a second time.
  if (*state != FB_IK_EFFECTOR_IDLE && *state != FB_IK_EFFECTOR_FINISHED) *state = FB_IK_EFFECTOR_FADING_OUT;
}

}  // namespace

// One call fills one destination. The reach bit wins over the goal bit when both are set, and a
// mask with neither goes to the main goal pair.
void SetFbIkEffectorRecords(uint32_t partMask, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                            bool storeZw, FbIkEffectorRecord* reach, FbIkGoalRecord* goal,
                            hxgl::S_VECTOR4 mainGoal[2]) {
  // A set without its target vector has nothing to aim at.
  if (target == nullptr) return;
  const hxgl::S_VECTOR4 noExtra{};
  const hxgl::S_VECTOR4& more = extra != nullptr ? *extra : noExtra;
  if ((partMask & kFbIkMaskReach) != 0) {
    reach->valueA = hxgl::SaturateToInt(target->x);
    reach->valueB = hxgl::SaturateToInt(target->y);
    // Without storeZw the record keeps its earlier z and w, and its two cleared words are left
    // alone; x and y are replaced either way.
    if (storeZw) {
      reach->targetZ = target->z;
      reach->targetW = target->w;
      reach->cleared[0] = 0.0f;
      reach->cleared[1] = 0.0f;
    }
    StartFade(&reach->state, &reach->fadeLeft, reach->fadeLength);
  } else if ((partMask & kFbIkMaskGoal) != 0) {
    goal->target[0] = target->x;
    goal->target[1] = target->y;
    goal->target[2] = target->z;
    StartFade(&goal->state, &goal->fadeLeft, goal->fadeLength);
    // Target and extra are renewed on each set, even while a fade is already running; only the
    // fade itself is guarded against a restart.
    goal->extra[0] = more.x;
    goal->extra[1] = more.y;
    goal->cleared[0] = 0.0f;
    goal->cleared[1] = 0.0f;
  } else {
    // The main goal has no fade state here, so its two vectors are simply replaced. A null extra
    // arrives as zeros and overwrites the old second vector.
    mainGoal[0] = *target;
    mainGoal[1] = more;
  }
}

// Kind and mask bit have to agree: kind 8 releases only the reach record and kind 9 only the goal
// record. Other pairs change nothing.
void ReleaseFbIkEffectorRecords(uint32_t partMask, int32_t kind, FbIkEffectorRecord* reach, FbIkGoalRecord* goal) {
  if (kind == 8 && (partMask & kFbIkMaskReach) != 0) FadeOut(&reach->state);
  if (kind == 9 && (partMask & kFbIkMaskGoal) != 0) FadeOut(&goal->state);
}

void CopyFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset, hxgl::S_VECTOR4 out[2]) {
  // A null input leaves its half of `out` as it was, so the caller has to fill `out` beforehand if
  // it reads both halves.
  if (goal != nullptr) out[0] = *goal;
  if (offset != nullptr) out[1] = *offset;
}

// ------------------------------------------------------------------ Common

void CActFuncModelFbIkCommon::FilterPartMask(uint32_t* mask) {
  // Bits are only removed here: an inactive look goal and a finished reach drop out of the mask,
  // while the other bits pass through as they came.
  if ((*mask & kFbIkMaskLook) != 0 && IsGoalInactive()) *mask &= ~kFbIkMaskLook;
  if ((*mask & kFbIkMaskReach) != 0 && reach.state == FB_IK_EFFECTOR_FINISHED) *mask &= ~kFbIkMaskReach;
}

// ------------------------------------------------------------------ Player

void CActFuncModelFbIkPlayer::Release() {
  for (uint8_t& b : block) b = 0;
  // Gives back the references that Setup took with AddRef. Null poses are skipped, so this also
  // serves before the first Setup and after one that failed.
  for (hxgl::CPose** pose : {&poseA, &poseB, &poseC}) {
    if (*pose != nullptr) (*pose)->Release();
    *pose = nullptr;
  }
  // The constraint is cleared only if this object installed it; a constraint another modifier has
  // put into the same record since then must survive.
  if (record != nullptr && record->constraintOwner == this) {
    record->constraint = nullptr;
    record->constraintOwner = nullptr;
  }
  linkTree = nullptr;
  record = nullptr;
  setUp = 0;
  mode = -1;
}

// Without a record the state reads as 0, which is outside 1 to 4 and so turns the world override
// off.
int32_t CActFuncModelFbIkPlayer::SlotState() const { return record != nullptr ? record->mode : 0; }

void CActFuncModelFbIkPlayer::ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) {
  const int32_t state = SlotState();
  if ((partMask & kFbIkMaskPlayerOverride) == 0 || state < 1 || state > 4) return;
  // The incoming translation row has to be saved before the whole matrix is replaced by
  // savedWorld, the one Solve kept.
  keptTranslation = hxgl::S_VECTOR4{world->m[3][0], world->m[3][1], world->m[3][2], world->m[3][3]};
  *world = savedWorld;
}

void CActFuncModelFbIkPlayer::FilterPartMask(uint32_t* mask) {
  if (reach.state == FB_IK_EFFECTOR_FINISHED) *mask &= ~kFbIkMaskReach;
  if (SlotState() == kSlotDone) *mask &= ~kFbIkMaskPlayerOverride;
}

// ------------------------------------------------------------------- Inter

void CActFuncModelFbIkInter::SetFbIkControl(float x) {
  // Two tests, not one and its else: a weight that is no number passes
  // neither and changes nothing.
  const float size = std::fabs(x);
  // A near-zero weight rearms the control. For example, 0 sets pendingWord to -1, a following 0.5
  // is taken as blendTarget with blendState 1, and a later 0.7 is ignored until a near-zero weight
  // comes again. Solve uses blendTarget as the turn angle of the step.
  if (size <= hxgl::kSmallLength) {
    pendingWord = -1;
  } else if (size > hxgl::kSmallLength && pendingWord != 0) {
    pendingWord = 0;
    blendTarget = x;
    blendState = 1;
  }
}

// ------------------------------------------------------------------- Horse

void CActFuncModelFbIkHorse::ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) {
  // A call without the override bit leaves `world` alone and stores it turned by half a turn. A
  // later call with the bit reads that copy, so the storing call has to come first.
  if ((partMask & kFbIkMaskHorseOverride) == 0) {
    hxgl::MatrixRotateY(&storedWorld, world, hxgl::kPi);
    return;
  }
  hxgl::S_MATRIX44 turned;
  // The second half turn undoes the one applied when the matrix was stored, since the two together
  // make a full turn.
  hxgl::MatrixRotateY(&turned, &storedWorld, hxgl::kPi);
  hxgl::S_VECTOR4 angles{};
  hxgl::MatrixToEuler(&angles, &turned);
  angles.x = -angles.x;
  angles.z = -angles.z;
  hxgl::S_MATRIX44 rebuilt;
  MakeEulerRotationMatrix(&rebuilt, &angles);
  // Only the rotation comes from the stored matrix; the translation row is taken from the current
  // world, so the horse stays where it is now. Going through angles drops any scale the stored
  // matrix had.
  for (int32_t c = 0; c < 4; ++c) rebuilt.m[3][c] = world->m[3][c];
  *world = rebuilt;
}

// ----------------------------------------------------- pool and pose side

namespace {

// Where a modifier's dynamic links come from: its pool's allocator, else
// the system allocator.
hxgl::IMemoryAllocator* ModifierAllocator(const FbIkPool* pool) {
  return pool != nullptr && pool->allocator != nullptr ? pool->allocator : hxgl::GetSystemAllocator();
}

}  // namespace

// The pool is a member of the actor manager, so the pointer is borrowed. It is null while there is
// no manager, and the acquiring functions test for that.
FbIkPool* ActorFbIkPool() {
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->fbIkPool : nullptr;
}

bool CActFuncModelFbIkBase::LoadPose(const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* /*world*/,
                                     hxgl::IkScratchRegion* scratch, hxgl::CPose* pose, int32_t bone,
                                     int32_t parent) {
  // Only a load into poseA passes loadedParent on; loads into the other poses must not disturb the
  // parent noted for the work pose.
  return FbIkLoadPose(ref, scratch, pose, bone, parent, pose == poseA ? &loadedParent : nullptr);
}

bool CActFuncModelFbIkBase::StorePose(int32_t bone, hxgl::CPose* pose, int32_t parent,
                                      const ModelSavedPoseRef* ref) {
  return FbIkStorePose(bone, pose, parent, ref);
}

namespace fbik {

namespace {

// The bytes a pose load takes from the scratch for n bones: the model
// records, then the import's transforms and parents with their gaps.
uint32_t LoadScratchBytes(int32_t n) {
  const uint32_t bones = static_cast<uint32_t>(n);
  // The parent words are rounded up to 16 bytes. For 10 bones: 480 + 480 + 48 + 48 = 1056 bytes,
  // where the 40 bytes of parents take 48.
  return bones * 48 + bones * 48 + ((bones * 4 + 15) & ~15u) + 48;
}

}  // namespace

// Fills poseA with the skeleton's bind pose, by way of temporary records in the pool's scratch. A
// false result leaves the decision to the caller, which may still be able to use a tree built
// earlier.
bool LoadBindPose(CActFuncModelFbIkBase* ik, CActModelObjectBase* object, int32_t /*boneCount*/) {
  if (ik->poseA == nullptr || object == nullptr) return false;
  // The bind copy holds every bone the skeleton's pose has (what the reset
  // writes and the load reads), not only those the object has matrices for.
  const hxgl::S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  if (skeleton == nullptr) return false;
  const int32_t n = static_cast<int32_t>(std::min(skeleton->activeBoneCount, skeleton->boneCount));
  hxgl::IkScratchRegion scratch;
  // The scratch is asked for last, so each return up to this line leaves nothing to give back;
  // from here on it has to be released.
  if (n <= 0 || !TakeFbIkScratch(ik->pool, LoadScratchBytes(n), &scratch)) return false;
  auto* records = static_cast<hxgl::S_POSE_RECORD*>(scratch.Take(static_cast<uint32_t>(n) * 48));
  bool loaded = false;
  if (records != nullptr) {
    const hxgl::S_POSE_BUFFER bind{object, records};
    hxgl::ResetPoseToBind(&bind);
    const ModelSavedPoseRef ref{object, records};
    loaded = FbIkLoadPose(&ref, &scratch, ik->poseA, ik->workBone, ik->workParent, &ik->loadedParent);
  }
  // Reached whether or not the records could be taken. The records lie in this scratch, so the
  // load into poseA has to be done before it goes back.
  ReleaseFbIkScratch(ik->pool);
  return loaded;
}

// Collects the three poses and a tree for the class in `mode`, and sets setUp only when all are
// there. Parts already held are kept, so the call can be repeated after a partial success.
bool AcquireFromPool(CActFuncModelFbIkBase* ik, CActModelObjectBase* object, int32_t boneCount) {
  if (ik->pool == nullptr) ik->pool = ActorFbIkPool();
  FbIkPool* pool = ik->pool;
  if (pool == nullptr || ik->mode < 0 || ik->mode > 2) return false;
  hxgl::CPose** poses[kFbIkPoseKinds] = {&ik->poseA, &ik->poseB, &ik->poseC};
  for (int32_t kind = 0; kind < kFbIkPoseKinds; ++kind) {
    if (*poses[kind] == nullptr) *poses[kind] = BorrowPose(pool, ik->mode, kind);
  }
  // Poses are held all three or not at all: if one cannot be borrowed, the others go back to the
  // pool at once.
  if (ik->poseA == nullptr || ik->poseB == nullptr || ik->poseC == nullptr) {
    ReturnToPool(ik);
    return false;
  }
  if (ik->linkTree == nullptr) {
    // A pose that could not be loaded still serves a pool already built;
    // an unbuilt pool needs a real skeleton to build over.
    const bool loaded = LoadBindPose(ik, object, boneCount);
    const int32_t which = FbIkPoolIndexOfClass(ik->mode);
    if (loaded || (which >= 0 && pool->pools[which].built != 0)) {
      ik->linkTree = AcquireTree(pool, loaded ? ik->poseA : nullptr, ik->mode);
    }
    // The tree's pose is set to this object's own bind pose, and the rest centre is measured from
    // that. If the bind pose did not load, restCentre keeps its former value.
    if (ik->linkTree != nullptr && loaded && ik->linkTree->tree != nullptr &&
        ik->linkTree->tree->pose->CopyFrom(ik->poseA)) {
      ik->restCentre = FbIkRestCentre(ik->linkTree);
    }
  }
  // With no tree the poses stay borrowed and setUp is not raised. A later call can go on with
  // them, and ReturnToPool gives them back.
  if (ik->linkTree == nullptr) return false;
  ik->setUp = 1;
  return true;
}

// The poses return to the rings chosen by ik->mode, so callers must not change the mode until this
// has run. It copes with an object that holds only some of its parts.
void ReturnToPool(CActFuncModelFbIkBase* ik) {
  FbIkPool* pool = ik->pool;
  if (ik->linkTree != nullptr) ReturnTree(pool, ik->linkTree);
  ik->linkTree = nullptr;
  hxgl::CPose** poses[kFbIkPoseKinds] = {&ik->poseA, &ik->poseB, &ik->poseC};
  for (int32_t kind = 0; kind < kFbIkPoseKinds; ++kind) {
    if (*poses[kind] != nullptr) {
      // A pose with no pool to go to is released directly, so that its reference is not lost when
      // the pointer is cleared.
      if (pool != nullptr) ReturnPose(pool, ik->mode, kind, *poses[kind]);
      else (*poses[kind])->Release();
    }
    *poses[kind] = nullptr;
  }
  ik->setUp = 0;
}

// Runs one solve from poseC to poseA. The animated pose is copied into the tree, links are built
// from the requests, the worker solves on the tree's pose, and the result is copied out. poseC is
// only read, so callers can still fall back on it.
bool SolveRequests(CActFuncModelFbIkBase* ik, const FbIkRequestEntry* entries, float weight) {
  FbIkTreeRecord* record = ik->linkTree;
  if (record == nullptr || record->tree == nullptr || ik->poseC == nullptr || ik->poseA == nullptr) return false;
  hxgl::CFbIkDynamicLinkTree* tree = record->tree;
  // The solve starts from this frame's animated pose.
  if (!tree->pose->CopyFrom(ik->poseC)) return false;
  // The tree's own state has to follow the pose just copied, and its dynamics from the previous
  // solve are invalidated before new links are built on it.
  tree->SyncFromPose(ik->poseC);
  tree->InvalidateDynamics();
  hxgl::IMemoryAllocator* allocator = ModifierAllocator(ik->pool);
  BuildDynamicLinks(allocator, record, entries, ik->restCentre, weight);
  if (record->links == nullptr) return false;
  if (!RunIkWorker(allocator, record)) return false;
  return ik->poseA->CopyFrom(tree->pose);
}

// Moves a bone under another parent. If the pose is the one the tree solves on, the joint limits
// are applied again, because the change bypassed the tree; other poses need no such step.
bool ReparentBone(CActFuncModelFbIkBase* ik, hxgl::CPose* pose, int32_t bone, int32_t parent) {
  if (pose == nullptr || !pose->ReparentUnder(bone, parent)) return false;
  FbIkTreeRecord* record = ik->linkTree;
  if (record != nullptr && record->tree != nullptr && record->tree->pose == pose) record->tree->ApplyJointLimits();
  return true;
}

}  // namespace fbik

// ------------------------------------------------------------ look goal

bool StepFbIkLookBlend(FbIkLookGoal* look, float seconds) {
  // The weight changes by seconds, so blendMax is also the length of the fade-in in seconds. False
  // comes back for one call only, the one that turns FADED_IN into IDLE, and the solves skip the
  // look in that call.
  switch (look->blendState) {
    case FB_IK_LOOK_FADING_OUT:
      look->blendWeight -= seconds;
      if (look->blendWeight <= 0.0f) {
        look->blendWeight = 0.0f;
        look->blendState = FB_IK_LOOK_FADED_OUT;
      }
      return true;
    case FB_IK_LOOK_FADING_IN:
      look->blendWeight += seconds;
      if (look->blendWeight >= look->blendMax) {
        // The weight is clamped to the limit. With blendMax 1.0, weight 0.99 and a step of 1/60,
        // the sum 1.0067 becomes 1.0 and the state FADED_IN.
        look->blendWeight = look->blendMax;
        look->blendState = FB_IK_LOOK_FADED_IN;
      }
      return true;
    case FB_IK_LOOK_FADED_IN:
      look->blendState = FB_IK_LOOK_IDLE;
      return false;
    default:
      return true;
  }
}

// Stores the angles in the goal and tells whether they are worth a solve. The fields are written
// even when the answer is false.
bool AimFbIkLook(FbIkLookGoal* look, float yaw, float pitch, float otherA, float otherB) {
  look->yaw = yaw;
  // Only the limit on the pitch's own side is applied. A pitch that is not a number fails the
  // comparison, and fmax then yields pitchMin.
  look->pitch = pitch >= 0.0f ? std::fmin(pitch, look->pitchMax) : std::fmax(pitch, look->pitchMin);
  look->other[0] = otherA;
  look->other[1] = otherB;
  // Both angles have to be small for the look to be skipped, and the pitch is judged after its
  // clamping.
  if (std::fabs(look->yaw) <= kFbIkLookSmallYaw && std::fabs(look->pitch) < kFbIkLookSmallPitch) return false;
  return look->valid != 0;
}

// Turns the line from source to target into angles. For a target one unit along +x and a facing of
// 0, the yaw is atan2(1, 0), a quarter turn, and the pitch is 0.
void ComputeLookTarget(const FbIkLookPoints& points, FbIkLookAim* aim) {
  constexpr float kHalfTurn = 3.1415927f;
  constexpr float kFullTurn = 6.2831855f;
  hxgl::S_VECTOR4 d{points.target.x - points.source.x, points.target.y - points.source.y,
                    points.target.z - points.source.z, 0.0f};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0f && std::isfinite(length)) {
    d.x /= length;
    d.y /= length;
    d.z /= length;
  } else {
    // Coinciding points, or a length that is not finite, give a zero direction instead of a
    // division that would spread bad numbers into the angles.
    d = {};
  }
  const float yaw = (d.x == 0.0f && d.z == 0.0f) ? 0.0f : std::atan2(d.x, d.z);
  // A target below the source gives a positive pitch: straight down, d.y is -1 and the result is a
  // quarter turn. The clamp keeps rounding beyond 1 from making asin return no number.
  const float pitch = d.y == 0.0f ? 0.0f : std::asin(std::clamp(-d.y, -1.0f, 1.0f));
  const float facing = std::isfinite(points.facing) ? points.facing : 0.0f;

  const hxgl::S_VECTOR4 side{1.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 axis;
  RotateVectorAboutY(&axis, &side, facing);
  hxgl::S_MATRIX44 tilt;
  MatrixRotationAxis(&tilt, &axis, -pitch);
  hxgl::S_MATRIX44 turn;
  hxgl::MatrixRotateY(&turn, &tilt, yaw - facing);
  hxgl::MatrixToEuler(&aim->angles, &turn);
  aim->angles.w = 0.0f;

  // Brings the relative yaw into the half-open range from minus to plus half a turn. Yaw 3.0 with
  // facing -3.0 gives 6.0, which becomes about -0.283. One correction is enough only while the
  // facing itself lies within half a turn of 0.
  float relative = yaw - facing;
  if (relative > kHalfTurn) {
    relative -= kFullTurn;
  } else if (relative <= -kHalfTurn) {
    relative += kFullTurn;
  }
  aim->yaw = relative;
}

// Finds where a look starts and where it aims. NONE means that the source is no look index or the
// camera gave no eye point, and EMPTY that the source actor's place is vacant. `out` may be partly
// written even when the result is not RESOLVED.
FB_IK_LOOK_RESOLVE_ID ResolveFbIkLookPoints(int32_t source, int32_t target, hxgl::CPose* pose, int32_t headBone,
                                            FbIkLookPoints* out) {
  if (!IsFbIkLookIndex(source)) return FBIK_LOOK_NONE;
  const ActorServices& services = GetActorServices();
  const bool sourceIsActor = source <= kFbIkLookLastActor;
  // Checked before the position is read through a pointer below. Indices past the last actor
  // belong to demo actors and go through the services instead.
  if (sourceIsActor && ActorAtIndex(GetActorManager(), source) == nullptr) return FBIK_LOOK_EMPTY;
  const hxgl::S_VECTOR4 from = sourceIsActor ? *GetActorPosition(source) : services.demoActorPosition(source);
  out->facing = sourceIsActor ? GetActorDirection(source) : services.demoActorRotation(source).y;
  out->source = from;
  if (IsFbIkLookIndex(target)) {
    if (target <= kFbIkLookLastActor) {
      out->target = *GetActorPosition(target);
      // An actor's position is raised by an amount derived from the head height, so that the look
      // does not aim at the ground point.
      out->target.y += FbIkLookTargetRaise(services.lookAtHeadHeight());
    } else {
      out->target = services.demoActorPosition(target);
    }
    return FBIK_LOOK_RESOLVED;
  }
  // Looking at the camera: from the head, not the feet.
  if (!services.cameraEye(0, &out->target)) return FBIK_LOOK_NONE;
  // The head's translation is added to the actor's position as an offset. If there is no pose or
  // no such bone, the look starts from the plain position.
  const hxgl::S_BONE_TRANSFORM* head = pose != nullptr ? pose->GetWorldTransform(headBone) : nullptr;
  if (head != nullptr) {
    out->source.x += head->translation.x;
    out->source.y += head->translation.y;
    out->source.z += head->translation.z;
  }
  return FBIK_LOOK_RESOLVED;
}

namespace {

constexpr float kSecondsPerTick = 1.0f / 60.0f;

float FrameSeconds() { return ActorFrameStep() * kSecondsPerTick; }

// A demo event of type 6 runs the IK at half the rate.
float IkTimeStep() { return GetActorServices().demoEventType() == 6 ? 1.0f / 30.0f : 1.0f / 60.0f; }

// The scratch a solve's pose loads ask for, by the work pose's bones.
uint32_t SolveScratchBytes(const hxgl::CPose* pose) { return static_cast<uint32_t>(pose->GetBoneCount()) * 56 + 48; }

// The refill and the first decrement fall in separate calls. With a setting of 3 and a frame step
// of 1 the values run 3, 2, 1, 0 and then 3 again.
void StepCountdown(FbIkLookGoal* look, const FbIkPool* pool) {
  if (look->countdown <= 0.0f) {
    look->countdown = pool != nullptr ? pool->countdownSetting : 0.0f;
  } else {
    look->countdown -= ActorFrameStep();
  }
}

}  // namespace

// ------------------------------------------------------- Common's solve

void CActFuncModelFbIkCommon::Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object,
                                    CActModuleModelBase* /*module*/, int32_t a, int32_t /*direction*/,
                                    int32_t bones, int32_t /*linked*/) {
  // Poses kept without a tree go back too, to the rings of the class they
  // came from, before the class changes.
  fbik::ReturnToPool(this);
  // The new class may be set only after the return above. The reference and bone count are kept so
  // that Acquire can repeat the acquisition after Finish.
  mode = FbIkModeOfCharacter(a);
  savedRef = ref;
  boneCount = bones;
  fbik::AcquireFromPool(this, object, bones);
}

// The parts go back while the mode still names the class they were borrowed from; only then is it
// cleared.
void CActFuncModelFbIkCommon::Release() {
  fbik::ReturnToPool(this);
  mode = -1;
  savedRef = nullptr;
}

// Classes other than 0 give their tree and poses back between uses. Mode and savedRef stay set,
// which is what lets Acquire take parts again; class 0 keeps its own.
void CActFuncModelFbIkCommon::Finish() {
  if (setUp != 0 && mode != 0) fbik::ReturnToPool(this);
}

// Does nothing while set up, so it may be called repeatedly. Class 0 is excluded here just as in
// Finish, and relies on what Setup obtained.
void CActFuncModelFbIkCommon::Acquire() {
  if (setUp != 0 || mode <= 0) return;
  fbik::AcquireFromPool(this, savedRef != nullptr ? savedRef->object : nullptr, boneCount);
}

// Poses are loaded first, then the look is blended and aimed, and only an accepted look is solved.
// The pose is written back at the very end, so a false return means that this method stored
// nothing to `ref`.
bool CActFuncModelFbIkCommon::Solve(ActorSkeletonContext* /*context*/, const ModelSavedPoseRef* ref,
                                    const hxgl::S_MATRIX44* world, const void* /*rootRecord*/, float /*turnLimit*/,
                                    float /*frame*/, float /*endFrame*/, uint32_t flags, bool reload) {
  if (!IsFbIkReady()) return false;
  if (flags == 0 || (flags & (kFbIkSolveSkip | kFbIkSolveSkipCommon)) != 0) {
    // A countdown of 0 makes the next StepCountdown refill it from the pool's setting instead of
    // going on with an old rest.
    look.countdown = 0.0f;
    return false;
  }
  if ((flags & kFbIkSolveCountdown) != 0) StepCountdown(&look, pool);
  linkTree->tree->effectorTimeStep = IkTimeStep();
  hxgl::IkScratchRegion scratch;
  if (!TakeFbIkScratch(pool, SolveScratchBytes(poseA), &scratch)) return false;
  if (reload) LoadPose(ref, world, &scratch, poseA, 9, 2);
  const bool sourced = LoadPose(ref, world, &scratch, poseC, 9, 2);
  // The scratch serves only the loads and is released before the result is tested, so the early
  // return below does not keep it.
  ReleaseFbIkScratch(pool);
  if (!sourced || (flags & kFbIkSolveLookCommon) == 0) return false;
  ComputeLookTarget(poseC, headBone);
  // The blend is stepped before the aim is tested, so a fade keeps advancing even while the angles
  // are too small to solve.
  if (!StepFbIkLookBlend(&look, FrameSeconds())) return false;
  if (!AimFbIkLook(&look, lookTarget[0], lookTarget[1], lookTarget[2], lookTarget[3])) return false;
  FbIkRequestEntry entries[kFbIkRequestsPerSolve];
  const bool demo = GetActorServices().demoEventType() == 6;
  // Two requests hold and the third turns. In a demo event of type 6 links 1 and 4 hold their
  // orientation, otherwise links 9 and 10 hold their position, while link 11 takes the look
  // angles.
  entries[0].type = entries[1].type = demo ? FB_IK_REQUEST_HOLD_ORIENTATION : FB_IK_REQUEST_HOLD_POSITION;
  entries[0].link = demo ? 1 : 9;
  entries[1].link = demo ? 4 : 10;
  entries[2].type = FB_IK_REQUEST_ROTATE;
  entries[2].link = 11;
  entries[2].value = {look.yaw, look.pitch, look.other[0], look.other[1]};
  goalWeight = look.blendWeight;
  if (!fbik::SolveRequests(this, entries, look.blendWeight)) return false;
  StorePose(9, poseA, StoreParent(1), ref);
  return true;
}

// ------------------------------------------------------- Player's solve

namespace {

// The player's constraint: nothing is constrained beyond the tree's own
// joint limits yet; the record keeps who installed it and its parameters.
void PlayerConstraint(void* /*modifier*/, const float* /*params*/) {}

}  // namespace

void CActFuncModelFbIkPlayer::Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object,
                                    CActModuleModelBase* /*module*/, int32_t a, int32_t direction,
                                    int32_t bones, int32_t /*linked*/) {
  // Comes first because it drops the references and the constraint of an earlier setup, which
  // still depend on the old record.
  Release();
  mode = FbIkModeOfCharacter(a);
  savedRef = ref;
  // The direction argument selects the player's record in the pool; the poses and the tree belong
  // to that record rather than to the rings that AcquireFromPool uses.
  playerSlot = direction;
  if (pool == nullptr) pool = ActorFbIkPool();
  FbIkPlayerRecord* r = GetFbIkPlayerRecord(pool, playerSlot);
  if (r == nullptr || r->work == nullptr || r->source == nullptr || r->second == nullptr) return;
  record = r;
  poseA = r->work;
  poseB = r->second;
  poseC = r->source;
  // The object takes its own references, because Release gives one back for each pose. Without
  // them, the record's poses would lose references they still need.
  for (hxgl::CPose* pose : {poseA, poseB, poseC}) pose->AddRef();
  // record and the poses are already set here, so on failure Release can undo all of it, including
  // the references just taken.
  if (!fbik::LoadBindPose(this, object, bones) || !BuildFbIkPlayerTree(pool, r)) {
    Release();
    return;
  }
  // The tree is part of the record, so linkTree only points into it, and Release clears the
  // pointer without handing anything to the pool.
  linkTree = &r->tree;
  if (linkTree->tree->pose->CopyFrom(poseA)) restCentre = FbIkRestCentre(linkTree);
  r->constraint = PlayerConstraint;
  r->constraintOwner = this;
  r->constraintParams[0] = r->constraintParams[1] = r->constraintParams[2] = 0.0f;
  setUp = 1;
}

bool CActFuncModelFbIkPlayer::Solve(ActorSkeletonContext* /*context*/, const ModelSavedPoseRef* ref,
                                    const hxgl::S_MATRIX44* world, const void* /*rootRecord*/, float /*turnLimit*/,
                                    float /*frame*/, float /*endFrame*/, uint32_t flags, bool reload) {
  if (!IsFbIkReady() || record == nullptr) return false;
  if (flags == 0 || (flags & kFbIkSolveSkip) != 0) {
    // A skipped frame puts the player's record back to state 0, which also switches
    // ApplyWorldOverride off, since that works in states 1 to 4 only.
    record->mode = 0;
    record->counter = 0;
    record->resetByte = 1;
    record->difference = record->values[1] - record->values[0];
    look.countdown = 0.0f;
    return false;
  }
  // While the keep flag is set in states 1 to 4, savedWorld is frozen, so the override goes on
  // giving back the matrix from before the hold.
  const bool keep = (flags & kFbIkSolveKeepPlayerPose) != 0 && record->mode >= 1 && record->mode <= 4;
  if (!keep && world != nullptr) savedWorld = *world;
  if ((flags & kFbIkSolveCountdown) != 0) StepCountdown(&look, pool);
  linkTree->tree->effectorTimeStep = IkTimeStep();
  // With the keep flag neither pose is loaded: poseC stays as last loaded, and the solve and the
  // store below work from that held pose.
  if ((flags & kFbIkSolveKeepPlayerPose) == 0) {
    hxgl::IkScratchRegion scratch;
    if (!TakeFbIkScratch(pool, SolveScratchBytes(poseA), &scratch)) return false;
    if (reload) LoadPose(ref, world, &scratch, poseA, 9, 2);
    LoadPose(ref, world, &scratch, poseC, 9, 2);
    ReleaseFbIkScratch(pool);
  }
  bool ran = false;
  // The tests run left to right, so the blend advances only when the look flag is set, and the aim
  // is updated only when the blend allows it.
  if ((flags & kFbIkSolveLookPlayer) != 0 && StepFbIkLookBlend(&look, FrameSeconds()) &&
      AimFbIkLook(&look, lookTarget[0], lookTarget[1], lookTarget[2], lookTarget[3])) {
    FbIkRequestEntry entries[kFbIkRequestsPerSolve];
    entries[0].link = 9;
    entries[1].link = 10;
    entries[2].type = FB_IK_REQUEST_ROTATE;
    entries[2].link = 4;
    entries[2].value = {look.yaw, look.pitch, look.other[0], look.other[1]};
    ran = fbik::SolveRequests(this, entries, look.blendWeight);
  }
  // The store happens even without a solve and then writes the source pose. The return value tells
  // only whether the IK ran, not whether the store succeeded.
  StorePose(9, ran ? poseA : poseC, StoreParent(1), ref);
  return ran;
}

// -------------------------------------------------- Inter's interaction

namespace {

// The step driver's goals as the tree's links: both feet's points and
// rotations, the trunk's and the two further bones' rotations, and the
// centre-of-mass goal as the one balance target.
bool BuildInteractionLinks(hxgl::IMemoryAllocator* allocator, FbIkTreeRecord* record,
                           const FbIkInterParams& params, const hxgl::FbIkStepOutput& out) {
  // Two foot positions, two foot rotations, three trunk rotations and two further ones make nine.
  // The indices passed to `set` fill 0 to 8 without a gap, which they must, as linkCount covers
  // the whole array.
  constexpr int32_t kLinks = 9;
  auto* links = static_cast<hxgl::FbIkEffector*>(
      allocator->AllocAligned(kLinks * sizeof(hxgl::FbIkEffector), 16, kGameWorkTag));
  auto* extra = static_cast<hxgl::FbIkBalanceTarget*>(
      allocator->AllocAligned(sizeof(hxgl::FbIkBalanceTarget), 16, kGameWorkTag));
  // Both blocks are needed, so if one allocation fails the other is freed and the record is left
  // untouched.
  if (links == nullptr || extra == nullptr) {
    if (links != nullptr) allocator->Free(links);
    if (extra != nullptr) allocator->Free(extra);
    return false;
  }
  auto set = [&](int32_t i, int32_t link, int32_t kind, const hxgl::S_VECTOR4& goal, bool onFoot) {
    // The allocator returns raw memory, so each effector is constructed in place before its fields
    // are set.
    hxgl::FbIkEffector* e = new (&links[i]) hxgl::FbIkEffector{};
    e->link = link;
    e->kind = kind;
    e->goal = goal;
    e->weight = kFbIkGoalStiffness;
    // A position goal is meant for the foot's ground point, so that point is given relative to the
    // foot; rotation goals need no such point.
    if (onFoot) e->localPoint = params.footGroundOffset;
  };
  set(0, params.footA, hxgl::FB_IK_EFFECTOR_POSITION, out.footAPosition, true);
  set(1, params.footB, hxgl::FB_IK_EFFECTOR_POSITION, out.footBPosition, true);
  set(2, params.footA, hxgl::FB_IK_EFFECTOR_ORIENTATION, out.footARotation, false);
  set(3, params.footB, hxgl::FB_IK_EFFECTOR_ORIENTATION, out.footBRotation, false);
  for (int32_t k = 0; k < 3; ++k) set(4 + k, params.trunk[k], hxgl::FB_IK_EFFECTOR_ORIENTATION, out.trunkRotations[k], false);
  for (int32_t k = 0; k < 2; ++k) set(7 + k, params.extra[k], hxgl::FB_IK_EFFECTOR_ORIENTATION, out.extraRotations[k], false);
  new (extra) hxgl::FbIkBalanceTarget{};
  extra->kind = hxgl::FB_IK_BALANCE_CENTER_POSITION;
  extra->point = out.comGoal;
  extra->selection.mask = 5;  // x and z: the step moves the centre over the ground
  extra->weight = kFbIkCentreStiffness;
  record->links = links;
  record->linkCount = kLinks;
  record->extra = extra;
  record->result = 1;
  return true;
}

}  // namespace

void CActFuncModelFbIkInter::Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object,
                                   CActModuleModelBase* /*module*/, int32_t a, int32_t /*direction*/,
                                   int32_t bones, int32_t /*linked*/) {
  // An interaction still running has to give its slot back before the state below is reset.
  Release();
  mode = FbIkModeOfCharacter(a);
  savedRef = ref;
  boneCount = bones;
  interactionState = kFbIkInterIdle;
  // Solve starts a step only when this is 0, so -1 keeps it from starting right after Setup.
  interactionPose = -1;
  progress = 0.0f;
  fbik::AcquireFromPool(this, object, bones);
}

void CActFuncModelFbIkInter::Release() {
  // The slot is returned before the tree and poses, since the step in it was started with pointers
  // to both.
  if (slot != nullptr) ReturnInteractionSlot(pool, slot);
  slot = nullptr;
  fbik::ReturnToPool(this);
  mode = -1;
  savedRef = nullptr;
}

void CActFuncModelFbIkInter::Finish() {
  // A running interaction keeps its tree until it ends.
  if (setUp != 0 && mode != 0 && slot == nullptr) fbik::ReturnToPool(this);
}

void CActFuncModelFbIkInter::Acquire() {
  if (setUp != 0 || mode <= 0) return;
  fbik::AcquireFromPool(this, savedRef != nullptr ? savedRef->object : nullptr, boneCount);
}

// Loads the animated poses, starts a step if one is requested, advances it and solves the tree
// towards its goals. Neither the flags nor `reload` has any effect here. Once the interaction is
// finished, calls return at the top.
bool CActFuncModelFbIkInter::Solve(ActorSkeletonContext* /*context*/, const ModelSavedPoseRef* ref,
                                   const hxgl::S_MATRIX44* world, const void* /*rootRecord*/, float /*turnLimit*/,
                                   float /*frame*/, float /*endFrame*/, uint32_t /*flags*/, bool /*reload*/) {
  if (interactionState == kFbIkInterFinished || !IsFbIkReady()) return false;
  hxgl::CFbIkDynamicLinkTree* tree = linkTree->tree;
  const float dt = IkTimeStep();
  tree->effectorTimeStep = dt;
  hxgl::IkScratchRegion scratch;
  if (!TakeFbIkScratch(pool, SolveScratchBytes(poseA), &scratch)) return false;
  const bool sourced = LoadPose(ref, world, &scratch, poseC, 9, 2) && LoadPose(ref, world, &scratch, poseB, 9, 2);
  ReleaseFbIkScratch(pool);
  if (!sourced) return false;
  // A progress other than 0 acts as the start request while the state is idle; it is reset to 0
  // once the step has begun.
  if (interactionState == kFbIkInterIdle && interactionPose == 0 && progress != 0.0f) {
    // A skeleton the tree was not built over cannot start: it takes no slot
    // from the interactions that can.
    if (!tree->pose->CopyFrom(poseB)) return false;
    if (slot == nullptr) slot = TakeInteractionSlot(pool);
    if (slot == nullptr) return false;
    hxgl::FbIkStepRequest request{};
    request.pose = poseB;
    request.mode = hxgl::FB_IK_STEP_TURN_IN_PLACE;
    request.footA = params.footA;
    request.footB = params.footB;
    for (int32_t k = 0; k < 3; ++k) request.trunk[k] = params.trunk[k];
    for (int32_t k = 0; k < 2; ++k) request.extra[k] = params.extra[k];
    request.footGroundOffset = params.footGroundOffset;
    request.leanDistance = params.leanDistance;
    request.arcWeight = params.arcWeight;
    request.stepDuration = params.stepDuration;
    request.firstShare = params.firstShare;
    request.goalGain = params.goalGain;
    request.comGain = params.comGain;
    request.comDamping = params.comDamping;
    request.timeStep = dt;
    request.tree = tree;
    request.turnAngle = blendTarget;
    request.maxFootSpread = params.maxFootSpread;
    request.blendWeight = params.blendWeight;
    // On a failed start the slot goes back and the state stays idle with progress unchanged, so
    // the next call can try again.
    if (!hxgl::FbIkStepStart(&request, slot)) {
      ReturnInteractionSlot(pool, slot);
      slot = nullptr;
      return false;
    }
    progress = 0.0f;
    interactionState = kFbIkInterStepping;
    blendState = 2;
  }
  if (slot == nullptr) return false;
  hxgl::FbIkStepAdvance(slot);
  // Progress is the share of the step done, for example time 0.25 of a duration 0.5 gives 0.5. A
  // duration of 0 counts as complete and avoids the division.
  progress = slot->stepDuration > 0.0f ? slot->time / slot->stepDuration : 1.0f;
  bool ran = false;
  if (interactionPose == 0) {
    // The step's goals are read on the tree's pose, which starts from the
    // animated second pose each frame.
    tree->pose->CopyFrom(poseB);
    tree->SyncFromPose(poseB);
    tree->InvalidateDynamics();
    hxgl::FbIkStepOutput out{};
    hxgl::FbIkStepEvaluate(slot, &out);
    hxgl::IMemoryAllocator* allocator = ModifierAllocator(pool);
    if (BuildInteractionLinks(allocator, linkTree, params, out) && RunIkWorker(allocator, linkTree) &&
        poseA->CopyFrom(tree->pose)) {
      ran = StorePose(9, poseA, StoreParent(1), ref);
    }
  } else {
    StorePose(9, poseC, StoreParent(1), ref);
  }
  // Tested after the solve, so the last frame of the step is still evaluated and stored before its
  // slot is returned.
  if (progress >= 1.0f && interactionState == kFbIkInterStepping) {
    interactionState = kFbIkInterFinished;
    blendState = 0;
    ReturnInteractionSlot(pool, slot);
    slot = nullptr;
  }
  return ran;
}

// ------------------------------------------------------------- Horse

bool FbIkHorseTurn(float target, float yaw, float* turn) {
  // A target of exactly kTwoPi stands for no turn at all; `turn` is then not written, so the
  // caller has to set it. Otherwise the shorter way round is taken: target 3.0 and yaw -3.0 give
  // 6.0, wrapped to about -0.283.
  if (target == hxgl::kTwoPi) return false;
  float d = target - yaw;
  if (d > hxgl::kPi) d -= hxgl::kTwoPi;
  else if (d <= -hxgl::kPi) d += hxgl::kTwoPi;
  *turn = d;
  return true;
}

void StepFbIkSpring(FbIkSpringRecord* spring) {
  const float error = spring->target - spring->current;
  // A spring at rest but off its target starts with a velocity equal to the error. With target 1,
  // current 0, stiffness 0.1, damping 0.5 and step 1, the velocity becomes 1 + 0.1 - 0.5 = 0.6 and
  // current moves to 0.6.
  if (std::fabs(error) > hxgl::kSmallLength && std::fabs(spring->velocity) < hxgl::kSmallLength) {
    spring->velocity = error;
  }
  spring->velocity += spring->stiffness * error - spring->damping * spring->velocity;
  spring->current += spring->velocity * spring->step;
}

// Scales the deviation from 1 by 0.48: a size of 1.5 gives 1.24. A null size counts as 1.
float FbIkHorseSizeFactor(const float* size) { return size != nullptr ? (*size - 1.0f) * 0.48f + 1.0f : 1.0f; }

// The yaw is read from the x and z of the matrix's third row. x = 1 with z = 0 gives a quarter
// turn; a row with neither part has no heading and gives 0.
float FbIkYawOfWorld(const hxgl::S_MATRIX44& world) {
  if (world.m[2][0] == 0.0f && world.m[2][2] == 0.0f) return 0.0f;
  return std::atan2(world.m[2][0], world.m[2][2]);
}

namespace {

constexpr float kHorseBodyStiffness = 0.5f;

// Undoes AcquireHorse, also when it got only part of the way. The kinds 0 and 1 have to match
// those used for borrowing, and the horse uses no poseB.
void ReturnHorse(CActFuncModelFbIkHorse* ik) {
  if (ik->linkTree != nullptr) ReturnHorseTree(ik->pool, ik->linkTree);
  ik->linkTree = nullptr;
  ReturnHorsePose(ik->pool, 0, ik->poseA);
  ReturnHorsePose(ik->pool, 1, ik->poseC);
  ik->poseA = ik->poseC = nullptr;
  ik->setUp = 0;
}

// Takes only the parts not yet held. Unlike AcquireFromPool, it gives the poses back when no tree
// can be had, so after a failure the horse holds nothing.
bool AcquireHorse(CActFuncModelFbIkHorse* ik, CActModelObjectBase* object) {
  if (ik->pool == nullptr) ik->pool = ActorFbIkPool();
  if (ik->pool == nullptr) return false;
  if (ik->poseA == nullptr) ik->poseA = BorrowHorsePose(ik->pool, 0);
  if (ik->poseC == nullptr) ik->poseC = BorrowHorsePose(ik->pool, 1);
  if (ik->poseA == nullptr || ik->poseC == nullptr) {
    ReturnHorse(ik);
    return false;
  }
  if (ik->linkTree == nullptr) {
    const bool loaded = fbik::LoadBindPose(ik, object, 0);
    // A bind pose that did not load is passed as null, leaving it to the pool whether it has a
    // tree to offer.
    ik->linkTree = AcquireHorseTree(ik->pool, loaded ? ik->poseA : nullptr);
  }
  if (ik->linkTree == nullptr) {
    ReturnHorse(ik);
    return false;
  }
  ik->setUp = 1;
  return true;
}

}  // namespace

void CActFuncModelFbIkHorse::Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object,
                                   CActModuleModelBase* /*module*/, int32_t a, int32_t /*direction*/,
                                   int32_t /*bones*/, int32_t /*linked*/) {
  Release();
  mode = FbIkModeOfCharacter(a);
  savedRef = ref;
  sizeFactor = FbIkHorseSizeFactor(size);
  AcquireHorse(this, object);
}

void CActFuncModelFbIkHorse::Release() {
  ReturnHorse(this);
  mode = -1;
  savedRef = nullptr;
}

// Unlike the other modifiers this gives the parts back for class 0 too, and Acquire accepts that
// class in turn.
void CActFuncModelFbIkHorse::Finish() {
  if (setUp != 0) ReturnHorse(this);
}

void CActFuncModelFbIkHorse::Acquire() {
  if (setUp != 0 || mode < 0) return;
  AcquireHorse(this, savedRef != nullptr ? savedRef->object : nullptr);
}

// Replaces the base test because the horse has no poseB and its tree does not depend on the class
// in `mode`.
bool CActFuncModelFbIkHorse::IsFbIkReady() {
  return setUp != 0 && linkTree != nullptr && linkTree->tree != nullptr && poseA != nullptr && poseC != nullptr;
}

bool CActFuncModelFbIkHorse::LoadPose(const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world,
                                      hxgl::IkScratchRegion* scratch, hxgl::CPose* pose, int32_t bone,
                                      int32_t parent) {
  // Each call with a world matrix moves the last one into previousWorld, so a second such call in
  // one frame would make worldChanged compare the frame with itself. The comparison is by bytes,
  // so 0.0 and -0.0 count as a change.
  if (world != nullptr) {
    previousWorld = horseWorld;
    horseWorld = *world;
    worldChanged = std::memcmp(&previousWorld, &horseWorld, sizeof horseWorld) != 0 ? 1 : 0;
  }
  return FbIkLoadPose(ref, scratch, pose, bone, parent, pose == poseA ? &loadedParent : nullptr);
}

bool CActFuncModelFbIkHorse::Solve(ActorSkeletonContext* /*context*/, const ModelSavedPoseRef* ref,
                                   const hxgl::S_MATRIX44* world, const void* /*rootRecord*/, float turnLimit,
                                   float /*frame*/, float /*endFrame*/, uint32_t flags, bool /*reload*/) {
  if ((flags & kFbIkSolveHorse) == 0 || !IsFbIkReady()) return false;
  hxgl::CFbIkDynamicLinkTree* tree = linkTree->tree;
  tree->effectorTimeStep = IkTimeStep();
  // Without a matrix for this frame, the yaw is taken from the last one that LoadPose kept.
  // turnLimit serves as the yaw to turn to.
  const hxgl::S_MATRIX44 frameWorld = world != nullptr ? *world : horseWorld;
  const bool turning = FbIkHorseTurn(turnLimit, FbIkYawOfWorld(frameWorld), &turn);
  if (!turning) turn = 0.0f;
  hxgl::IkScratchRegion scratch;
  if (!TakeFbIkScratch(pool, SolveScratchBytes(poseA), &scratch)) return false;
  // The world matrix is kept once a frame, with the source pose.
  if (!turning) LoadPose(ref, nullptr, &scratch, poseA, workBone, workParent);
  const bool sourced = LoadPose(ref, world, &scratch, poseC, workBone, workParent);
  ReleaseFbIkScratch(pool);
  if (!sourced || !tree->pose->CopyFrom(poseC)) return false;
  tree->SyncFromPose(poseC);
  tree->InvalidateDynamics();

  // The body turns (soft) over the four hooves held where they stand.
  hxgl::IMemoryAllocator* allocator = ModifierAllocator(pool);
  constexpr int32_t kLinks = 1 + kFbIkHorseLegs;
  auto* links = static_cast<hxgl::FbIkEffector*>(
      allocator->AllocAligned(kLinks * sizeof(hxgl::FbIkEffector), 16, kGameWorkTag));
  if (links == nullptr) return false;
  hxgl::CFbIkLink* root = tree->GetLink(0);
  // The body's goal is built on the root's current rotation, so without that frame there is
  // nothing to solve. The links are not yet in the record and have to be freed here.
  const hxgl::S_BONE_TRANSFORM* rootFrame = root != nullptr ? tree->pose->GetWorldTransform(root->bone) : nullptr;
  if (rootFrame == nullptr) {
    allocator->Free(links);
    return false;
  }
  hxgl::FbIkEffector* body = new (&links[0]) hxgl::FbIkEffector{};
  body->link = 0;
  body->kind = hxgl::FB_IK_EFFECTOR_ORIENTATION;
  const hxgl::S_VECTOR4 up = {0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 turnRotation;
  hxgl::QuatFromAxisAngle(&turnRotation, &up, turn);
  // The goal is the root's rotation with the turn about the vertical axis applied on top; a turn
  // of 0 asks the body to keep its present rotation.
  hxgl::QuatMul(&body->goal, &turnRotation, &rootFrame->rotation);
  hxgl::Vec4NormalizeInPlace(&body->goal);
  body->weight = kHorseBodyStiffness;
  // Slot 0 is the body. Hooves that cannot be found are skipped without leaving a hole, so the
  // count may be lower than the five links allocated.
  int32_t count = 1;
  for (const auto& chain : kFbIkHorseLegChains) {
    hxgl::CFbIkLink* hoof = tree->GetLink(chain[2]);
    const hxgl::S_BONE_TRANSFORM* at = hoof != nullptr ? tree->pose->GetWorldTransform(hoof->bone) : nullptr;
    if (at == nullptr) continue;
    hxgl::FbIkEffector* e = new (&links[count++]) hxgl::FbIkEffector{};
    e->link = chain[2];
    e->kind = hxgl::FB_IK_EFFECTOR_POSITION;
    // Read from the tree's pose before the solve, so the goal is where the animation has put the
    // hoof in this frame.
    e->goal = at->translation;
    e->weight = kFbIkGoalStiffness;
  }
  linkTree->links = links;
  linkTree->linkCount = count;
  // The horse has no balance target, and the pointer is cleared so that the worker does not meet
  // one set earlier.
  linkTree->extra = nullptr;
  linkTree->result = 0;
  if (!RunIkWorker(allocator, linkTree) || !poseA->CopyFrom(tree->pose)) return false;
  return StorePose(11, poseA, StoreParent(2), ref);
}
