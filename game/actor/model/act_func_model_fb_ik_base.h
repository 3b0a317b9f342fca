#pragma once
// CActFuncModelFbIkBase: the full-body IK object of model templates whose
// actors get no full-body IK, and the interface of the four that do
// (Common, Player, Inter, Horse). Its operations answer nothing, 0 or
// false; the pose buffers and the link tree are taken from the actor
// manager's IK pools by the variants' Setup and handed back by Release or
// Finish.
//
// The operations whose names carry FbIk are shared with the model module:
// the modifier template overrides both with one function and passes the
// call on to the IK object wherever the variant serves it (the k...Services
// traits below).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
class CPose;
struct IkScratchRegion;
}  // namespace hxgl

class CActModelObjectBase;
class CActModuleModelBase;
struct ActorSkeletonContext;
struct FbIkPool;
struct FbIkRequestEntry;
struct FbIkTreeRecord;

// What the model module hands to the solve and to the rig request: its
// main model object (null without one) and this frame's saved pose.
struct ModelSavedPoseRef {
  CActModelObjectBase* object = nullptr;
  void* pose = nullptr;  // 48 bytes per bone; null when the frame had no room
};

// The records the action code drives through the effector services. The
// solver moves a record through its fade to active and, after a release,
// to finished.
enum FB_IK_EFFECTOR_STATE : int32_t {
  FB_IK_EFFECTOR_IDLE = 0,
  FB_IK_EFFECTOR_FADING_IN = 1,
  FB_IK_EFFECTOR_ACTIVE = 2,
  FB_IK_EFFECTOR_FADING_OUT = 3,
  FB_IK_EFFECTOR_FINISHED = 4,
};

inline constexpr float kFbIkFadeFrames = 30.0f;

// Effector kind 8 (the reach of part-mask bit 8).
struct FbIkEffectorRecord {
  float targetZ = 0.0f;  // the third and fourth target values (Common)
  float targetW = 0.0f;
  float cleared[2] = {0.0f, 0.0f};  // zeroed by every set (Common)
  hxgl::S_VECTOR4 subGoal[2] = {};  // SetFbIkSubGoal: goal, offset
  float fadeLength = kFbIkFadeFrames;
  float fadeLeft = kFbIkFadeFrames;
  int32_t state = FB_IK_EFFECTOR_IDLE;
  int32_t valueA = -1;  // truncated first and second target values of the last set
  int32_t valueB = -1;
};

// Effector kind 9 (the goal of part-mask bit 9).
struct FbIkGoalRecord {
  float target[3] = {0.0f, 0.0f, 0.0f};
  float extra[2] = {0.0f, 0.0f};
  float cleared[2] = {0.0f, 0.0f};
  float fadeLength = kFbIkFadeFrames;
  float fadeLeft = kFbIkFadeFrames;
  int32_t state = FB_IK_EFFECTOR_IDLE;
};

// The part-mask bits the IK objects read.
inline constexpr uint32_t kFbIkMaskLook = 0x10;
inline constexpr uint32_t kFbIkMaskReach = 0x100;
inline constexpr uint32_t kFbIkMaskGoal = 0x200;
inline constexpr uint32_t kFbIkMaskHorseOverride = 0x400;
inline constexpr uint32_t kFbIkMaskPlayerOverride = 0x800;

// The IK mode of a character id: 0 for 0..99, 2 for 107..122 and
// 215..222, 1 for any other id (the body class of the pool).
int32_t FbIkModeOfCharacter(int32_t characterId);
// The solve's request bits (the model's flags).
inline constexpr uint32_t kFbIkSolveSkip = 0x1;
inline constexpr uint32_t kFbIkSolveSkipCommon = 0x8;
inline constexpr uint32_t kFbIkSolveCountdown = 0x10;
inline constexpr uint32_t kFbIkSolveLookCommon = 0x100;
inline constexpr uint32_t kFbIkSolveLookPlayer = 0x200;
inline constexpr uint32_t kFbIkSolveHorse = 0x400;
inline constexpr uint32_t kFbIkSolveKeepPlayerPose = 0x800;
// The actor manager's pool; null without a manager.
FbIkPool* ActorFbIkPool();

class CActFuncModelFbIkBase {
 public:
  // Which of the shared services the variant answers: the effector and goal
  // services, the blend control, the player slot services.
  static constexpr bool kEffectorServices = false;
  static constexpr bool kControlServices = false;
  static constexpr bool kPlayerServices = false;
  // The template's post-step around the skeleton load: Hold or Finish by
  // the model's hold flag.
  static constexpr bool kHoldsOrFinishes = false;

  CActFuncModelFbIkBase() = default;
  CActFuncModelFbIkBase(const CActFuncModelFbIkBase&) = delete;
  CActFuncModelFbIkBase& operator=(const CActFuncModelFbIkBase&) = delete;

  // Table order.
  virtual ~CActFuncModelFbIkBase() { setUp = 0; }
  // The base sets only the mode from character id `a` (the body kind).
  virtual void Setup(const ModelSavedPoseRef* /*ref*/, CActModelObjectBase* /*object*/,
                     CActModuleModelBase* /*module*/, int32_t a, int32_t /*direction*/, int32_t /*boneCount*/,
                     int32_t /*linked*/) {
    mode = FbIkModeOfCharacter(a);
  }
  virtual void Release() {}
  virtual void Hold() {}
  virtual void Finish() {}
  // True when a solve ran. `reset` reloads the work pose.
  virtual bool Solve(ActorSkeletonContext* /*context*/, const ModelSavedPoseRef* /*ref*/,
                     const hxgl::S_MATRIX44* /*world*/, const void* /*rootRecord*/, float /*turnLimit*/,
                     float /*frame*/, float /*endFrame*/, uint32_t /*partMask*/, bool /*reset*/) {
    return false;
  }
  virtual void HookOne(int32_t) {}
  virtual void ApplyWorldOverride(uint32_t /*partMask*/, hxgl::S_MATRIX44* /*world*/) {}
  virtual void SetEffector(uint32_t /*partMask*/, int32_t /*a*/, const hxgl::S_VECTOR4* /*target*/,
                           const hxgl::S_VECTOR4* /*extra*/, const hxgl::S_MATRIX44* /*world*/) {}
  virtual void ReleaseEffector(uint32_t /*partMask*/, int32_t /*kind*/) {}
  virtual void SetFbIkGoal(const hxgl::S_VECTOR4* /*goal*/, const hxgl::S_VECTOR4* /*offset*/) {}
  virtual void SetFbIkControl(float) {}
  virtual bool IsGoalInactive() { return false; }
  virtual bool IsFbIkIdle() { return false; }
  virtual bool IsFbIkBlending() { return false; }
  // Set up, with its link tree and the tree's links, pose A and pose C, in
  // mode 0..2.
  virtual bool IsFbIkReady();
  virtual void FilterPartMask(uint32_t* /*mask*/) {}
  virtual void SetFbIkSubGoal(const hxgl::S_VECTOR4* /*goal*/, const hxgl::S_VECTOR4* /*offset*/) {}
  virtual int32_t GetFbIkEffectorValue() { return 0; }
  virtual void SetFbIkParamA(const void*) {}
  virtual void SetFbIkParamB(const void*) {}
  virtual bool IsFbIkPlayerSlotIdle() { return false; }
  // Common, Player, Inter and Horse: fbik::ReparentBone.
  virtual void ReparentBone(hxgl::CPose* /*pose*/, int32_t /*bone*/, int32_t /*parent*/) {}
  // Late acquisition of the pool objects Setup did not get (per frame,
  // through Hold).
  virtual void Acquire() {}
  // The model's saved pose into `pose`, `bone` under `parent`; false when
  // nothing was loaded.
  virtual bool LoadPose(const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world, hxgl::IkScratchRegion* scratch,
                        hxgl::CPose* pose, int32_t bone, int32_t parent);
  // `pose` back into the model's saved pose, `bone` under `parent`.
  virtual bool StorePose(int32_t bone, hxgl::CPose* pose, int32_t parent, const ModelSavedPoseRef* ref);

  hxgl::S_VECTOR4 restCentre{0.0f, 0.0f, 0.0f, 1.0f};  // tree centre less its root, at set-up
  hxgl::CPose* poseA = nullptr;  // the work pose
  hxgl::CPose* poseB = nullptr;  // the second pose
  hxgl::CPose* poseC = nullptr;  // the source pose
  FbIkTreeRecord* linkTree = nullptr;
  FbIkPool* pool = nullptr;      // where the poses and the tree came from
  const ModelSavedPoseRef* savedRef = nullptr;  // the model's, from Setup
  // The bone the work pose re-parents while it solves, and where.
  int32_t workBone = 9;
  int32_t workParent = 2;
  // The parent a solved bone is written back under: the skeleton's, as the
  // load found it, else `fallback`.
  int32_t StoreParent(int32_t fallback) const { return loadedParent >= 0 ? loadedParent : fallback; }
  // The skeleton parent of the bone the last work-pose load re-parented;
  // the store writes the bone back under it. -1 before a load.
  int32_t loadedParent = -1;
  int32_t mode = -1;      // the body class; -1 while not set up
  uint8_t setUp = 0;      // non-zero while the object holds pool resources
};

// What Common, Player and Inter share: borrowing from and returning to the
// pool, and the look goal's request and solve.
namespace fbik {
// Borrows the missing poses of the object's class (all three; any missing
// gives back what was taken) and, without a tree, a tree built over the
// work pose loaded from the model's bind pose. True when all are held;
// setUp then 1.
bool AcquireFromPool(CActFuncModelFbIkBase* ik, CActModelObjectBase* object, int32_t boneCount);
// Gives the tree and the poses back; the mode stays.
void ReturnToPool(CActFuncModelFbIkBase* ik);
// The work pose's bind-pose load: the model's bind pose copied into the
// pool's scratch, then loaded with bone 9 under bone 2.
bool LoadBindPose(CActFuncModelFbIkBase* ik, CActModelObjectBase* object, int32_t boneCount);
// One solve of three requests with the tree: the source pose becomes the
// tree's, the links are built and solved on the worker, the result goes to
// the work pose. False when nothing was solved.
bool SolveRequests(CActFuncModelFbIkBase* ik, const FbIkRequestEntry* entries, float weight);
// `bone` of `pose` under `parent`, keeping its world transform, unless the
// parent lies below the bone (or after it): the pose's re-parent rule. When
// the object's tree works on that pose, the tree then projects its links
// back into their limits, which also marks its mass data stale. True when
// the bone moved.
bool ReparentBone(CActFuncModelFbIkBase* ik, hxgl::CPose* pose, int32_t bone, int32_t parent);
}  // namespace fbik

// The effector services of Common and Player over their kind-8 and kind-9
// records and the main goal. `storeZw` is Common's: the set keeps the
// target's z and w and clears the two floats after them.
void SetFbIkEffectorRecords(uint32_t partMask, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                            bool storeZw, FbIkEffectorRecord* reach, FbIkGoalRecord* goal,
                            hxgl::S_VECTOR4 mainGoal[2]);
// Kind 8 with bit 8 set or kind 9 with bit 9 set: the record fades out
// unless it is idle or finished.
void ReleaseFbIkEffectorRecords(uint32_t partMask, int32_t kind, FbIkEffectorRecord* reach, FbIkGoalRecord* goal);
// Copies goal and offset (each may be null: that half stays).
void CopyFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset, hxgl::S_VECTOR4 out[2]);
