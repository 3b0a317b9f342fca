#pragma once
// ActorFrameBlock: what the frame phases keep in the actor manager besides
// its lists: the frame index, the drawable list, the model command
// scheduler, the parallel passes' job records, the damage frame records,
// the real-time rig context and the follow-light entries.
//
// Every list here is a fixed, null-terminated array: nothing is allocated
// per frame.

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_scale_cache.h"
#include "game/actor/core/rt_rig_context.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/bone_operation_list.h"

class CActDataBase;
class CActModuleModelBase;
struct ActorMotionData;

inline constexpr int32_t kDrawableLimit = 1350;
inline constexpr int32_t kModelWorkLimit = 1350;
inline constexpr int32_t kFrameWordCount = 20;
inline constexpr int32_t kDamageFrameRecordCount = 24;
inline constexpr int32_t kFollowLightCount = 20;
inline constexpr int32_t kPassLaneCount = 5;

// The pose-sharing table: the modules that computed their own pose in this
// frame's motion pass, with what made the pose (the motion, the model data
// shown at its detail, the motion time). A module about to pose the same
// model data with the same motion at the same time takes the entry's pose
// instead (the model library's NeedsOwnPose); emptied at the start of every
// motion pass.
inline constexpr int32_t kPoseSharingLimit = 150;
struct PoseSharingEntry {
  CActModuleModelBase* model = nullptr;
  const ActorMotionData* motion = nullptr;
  const void* modelIdentity = nullptr;  // the model data's skeleton at the shown detail; null ends the table
  float time = 0.0f;
};
struct PoseSharingTable {
  PoseSharingEntry entries[kPoseSharingLimit];
  int32_t count = 0;
};

// The model command scheduler: the context the model modules fill and the
// model work list (objects that produce commands), walked in list order.
struct ModelCommandScheduler {
  ActorSkeletonContext context;
  // The frame's bone operations, emptied at the start of the model phase.
  ActorBoneOpList boneOps;
  // The hierarchy scale tables, emptied at the start of the hierarchy pass.
  ActorScaleCache scaleCache;
  PoseSharingTable poseSharing;
  CActModuleModelBase* work[kModelWorkLimit + 1] = {};
  // The sorted pass's visiting order and each object's chain length; only
  // meaningful during that pass.
  uint16_t order[kModelWorkLimit] = {};
  uint16_t chainLength[kModelWorkLimit] = {};
};

// One lane's job of a parallel pass.
struct PassJobRecord {
  CActDataBase** bucket = nullptr;  // the lane's bucket, null-terminated
  int32_t lane = 0;
};

// A frame record of the damage resolution, {0, 0, -1} at the start of the
// post-collision phase.
struct DamageFrameRecord {
  int32_t words[3];
};

// A light that follows an actor for a while.
struct FollowLightEntry {
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 offset;
  int32_t lightClass;
  int32_t lightKind;
  int32_t colourSet;
  int32_t lightIndex;  // -1 until registered
  float active;        // processed while above 0
  float timeLeft;      // frames
  uint32_t actor;      // the followed actor's handle
};

struct ActorFrameBlock {
  uint32_t frameIndex = 0;  // advanced modulo 3 by the action phase
  int32_t frameWords[kFrameWordCount] = {};
  CActModuleModelBase* drawables[kDrawableLimit + 1] = {};
  ModelCommandScheduler scheduler;
  PassJobRecord jobs[kPassLaneCount];
  int32_t passRows = 1;  // work-thread rows serving lanes 1-4 (SetActorPassRows)
  DamageFrameRecord damageRecords[kDamageFrameRecordCount] = {};
  RtRigContext rig;  // the real-time rig's worker, jobs and rig data
  FollowLightEntry followLights[kFollowLightCount] = {};
};
