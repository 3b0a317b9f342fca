/*
 * Gives callers one set of calls that works whether or not an actor has a body. Actions do nothing
 * here, and queries give values a caller can carry on with: null for model objects, -1 for ids, 1
 * for scales, identity for node matrices. The module holds plain links to its motion, status,
 * master and next module, which are set from outside and dropped again by Shutdown.
 * ClearBuiltSlots does real work: it reaches the draw object through the virtual getter and the
 * parts through partSlots, so it also serves derived modules that override the getter.
 */
#pragma once
// CActModuleModelBase: the interface of every model module, 129 operations
// that all answer nothing or a neutral value, so actors without a body use
// the base itself. The common module and its variants override them; where
// two names are in use for a slot, the second stands in its comment.
//
// Model objects, skeleton contexts, display lists, frame arenas, scale
// caches and fixed box records belong to the model, skeleton and render
// libraries; the base only passes their pointers on.

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/model_object_release_queue.h"

// Declarations are enough for these types because the base handles them by pointer.
// CActModelObjectBase is not among them: ClearBuiltSlots calls into it from an inline body, so its
// full definition has to come from an include.
class CActModuleStatusBase;
class CActModuleMotionBase;
class CActModulePositionBase;
struct FrameArena;
struct ActorSkeletonContext;
struct ActorBoneOpList;
struct ActorScaleCache;
class CSceneCoordinatorTemplate;
struct ActorFixedBox;

class CActModuleModelBase {
 public:
  CActModuleModelBase() = default;
  // A copy would share the motion, status, master and part pointers with its source, while no
  // other module's links would lead to the copy.
  CActModuleModelBase(const CActModuleModelBase&) = delete;
  CActModuleModelBase& operator=(const CActModuleModelBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleModelBase() = default;
  virtual void Setup() {}                                                        // 1 Initialize
  // Drops the links without deleting what they point to, and brings flags back to 0. The hide
  // timer, category and partSlots keep their values, so a derived module that needs them reset
  // does so in its own override. Afterwards status and motion are null, so the module has to be
  // wired again before code that reads through them may run.
  virtual void Shutdown() {                                                      // 2 Reset
    motion = nullptr;
    passLink = nullptr;
    status = nullptr;
    master = nullptr;
    masterNode = -1;
    flags = 0;
  }
  virtual void UpdateWorldMatrices(CActModulePositionBase*) {}                   // 3 Attach
  virtual void Update() {}                                                       // 4 FrameUpdate
  // With this and the following skeleton steps empty, an actor on the base reserves no frame
  // blocks and queues no skeleton work, and the frame pass needs no test for the kind of module it
  // is calling.
  virtual void AllocateFrameBlocks(FrameArena*) {}                          // 5 PrepareSkeleton
  virtual void EnqueueSkeletonOps(ActorSkeletonContext*, ActorBoneOpList*) {}    // 6 BuildMotionCommands
  virtual void ApplyBodyIk(ActorSkeletonContext*) {}                             // 7 PostCollisionUpdate
  virtual void BuildSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) {}  // 8 EnqueueDrawOps
  virtual void ApplyPoseAdjusters() {}                                           // 9
  virtual void CaptureAdjustDelta() {}                                           // 10
  virtual void ApplyAdjustDelta() {}                                             // 11
  virtual void FinishFrame() {}                                                  // 12
  virtual void FetchViewTint(int32_t) {}                                         // 13 FetchColour
  virtual void PublishDirtParams() {}                                            // 14
  virtual void PublishRimParams() {}                                             // 15
  virtual void PublishShadeParams() {}                                           // 16
  virtual void RefreshNodeState() {}                                             // 17
  virtual void UpdateColours() {}                                                // 18 PublishColour
  virtual void ColourHookA() {}                                                  // 19
  virtual void ColourHookB() {}                                                  // 20
  virtual void SetScaleMode(int32_t) {}                                          // 21
  virtual void ClearScaleMode() {}                                               // 22
  virtual void SetScalePercent(float) {}                                         // 23
  virtual void ResetScalePercent() {}                                            // 24
  // 1 is neutral for a factor: a length of 1.8 multiplied by it stays 1.8. The other scale and
  // factor getters of the base answer the same.
  virtual float GetScaleQuery() { return 1.0f; }                                 // 25
  virtual bool IsTranslucentInView(int32_t) { return false; }                    // 26
  // False does not mean that something is visible: the base also answers false to IsDrawRequested,
  // so a caller must not take "not culled" for "drawn".
  virtual bool IsCulledInView(int32_t) { return false; }                         // 27
  virtual bool IsFixedDetailKind() { return false; }                             // 28
  virtual void SetCommandListIndex(int32_t, bool) {}                             // 29 SetSkeletonQueue
  // Stays 0 whatever SetCommandListIndex was given, because the base stores no index.
  virtual int32_t GetCommandListIndex() { return 0; }                            // 30 GetSkeletonQueue
  // Agrees with GetNodeMatrix below: a loop over the nodes of a bodiless actor runs once, for node
  // 0, and gets the identity matrix.
  virtual int32_t GetNodeCount(bool) { return 1; }                               // 31
  virtual const ActorFixedBox* GetModelData() { return nullptr; }                // 32
  // The node number is ignored, so node 0 and node 500 get the same matrix. The pointer leads to
  // the shared static kIdentity, not to storage of this module; it is non-null and stays valid
  // after the module is gone.
  virtual const hxgl::S_MATRIX44* GetNodeMatrix(int32_t) { return &kIdentity; }        // 33
  // Unlike GetNodeMatrix, this answers null rather than identity, so callers must test the pointer
  // before they read the matrix.
  virtual const hxgl::S_MATRIX44* GetRootMatrix() { return nullptr; }                  // 34
  virtual bool IsDrawRequested() { return false; }                               // 35
  virtual bool HasNoPoseSource() { return false; }                               // 36
  virtual void DrawInView(int32_t, CSceneCoordinatorTemplate*) {}                // 37 hand to a display list
  virtual void DrawForView(int32_t, CSceneCoordinatorTemplate*) {}               // 38 DrawShadowInView
  virtual CActModelObjectBase* GetModelObject() { return nullptr; }                 // 39 GetMainModelObject
  // Null has a meaning for callers: CActModuleEffectBase::SpawnEffect then starts a free effect
  // with bone -1, and ClearBuiltSlots skips the object. An override therefore changes what both of
  // them work on.
  virtual CActModelObjectBase* GetDrawModelObject() { return nullptr; }             // 40
  virtual CActModelObjectBase* GetSecondModelObject() { return nullptr; }           // 41
  virtual CActModelObjectBase* GetDrawSecondModelObject() { return nullptr; }       // 42
  virtual int32_t GetModelResourceId() { return -1; }                            // 43
  virtual int32_t GetSecondResourceId() { return -1; }                           // 44
  virtual int32_t GetSpareId() { return -1; }                                    // 45 GetDrawClass
  virtual void RegisterToScene() {}                                              // 46 BindMotion
  virtual void RequestFrameBlocks() {}                                           // 47
  virtual void UpdateViewDistances(CActModulePositionBase*) {}                   // 48
  virtual void SetViewDistance(int32_t, float) {}                                // 49
  virtual int32_t GetViewLevel(int32_t) { return 127; }                          // 50
  virtual void CopyViewDistancesTo(CActModuleModelBase*) {}                      // 51
  // The view number is ignored and SetViewDistance stores nothing here: after setting 200 for view
  // 0 the answer is still 15000. Code that relies on a distance it has set needs a module that
  // overrides both.
  virtual float GetViewDistance(int32_t) { return 15000.0f; }                    // 52
  virtual void AddHudEntry(int32_t) {}                                           // 53 (view)
  // Effector kind (passed on, unused by the IK objects), target, extra.
  virtual void SetFbIkEffector(int32_t, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*) {}  // 54
  virtual void ReleaseFbIkEffector(int32_t) {}                                   // 55
  virtual void SetFbIkGoal(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*) {}                // 56
  virtual void SetFbIkControl(float) {}                                          // 57
  // The three state answers fit together: idle, not blending, not ready. A caller that waits for
  // idle passes at once on the base, while one that waits for IsFbIkReady would not get past it.
  virtual bool IsFbIkIdle() { return true; }                                     // 58
  virtual bool IsFbIkBlending() { return false; }                                // 59
  virtual bool IsFbIkReady() { return false; }                                   // 60
  virtual void SetPartFlag(int32_t) {}                                           // 61
  virtual void ClearPartFlag(int32_t) {}                                         // 62
  virtual void ClearPartFlags() {}                                               // 63
  // The base keeps no part flags, so this is false even directly after SetPartFlag with the same
  // number.
  virtual bool TestPartFlag(int32_t) { return false; }                           // 64
  virtual void RequestRefresh() {}                                               // 65 RequestRecreate
  // A request made through RequestRefresh is not remembered by the base, so there is nothing to
  // take here.
  virtual bool TakeRefreshRequest() { return false; }                            // 66
  virtual void SetHoldFlag(bool) {}                                              // 67
  virtual bool GetHoldFlag() { return false; }                                   // 68
  virtual void RequestJiggleReset() {}                                           // 69
  virtual void SetFbIkSubGoal(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*) {}             // 70
  virtual int32_t GetFbIkEffectorValue() { return 0; }                           // 71
  // Answers false although IsFbIkIdle answers true, so neither answer can stand in for the other.
  virtual bool IsFbIkPlayerSlotIdle() { return false; }                          // 72
  virtual void SetOption11(bool) {}                                              // 73
  virtual bool GetOption11() { return false; }                                   // 74
  virtual void HookTwoArguments(int32_t, int32_t) {}                             // 75
  virtual void SetFbIkParamA(const void*) {}                                     // 76
  virtual void SetFbIkParamB(const void*) {}                                     // 77
  virtual void SetOption12(bool) {}                                              // 78
  virtual void SetOption13(bool) {}                                              // 79
  virtual bool GetOption12() { return false; }                                   // 80
  virtual bool GetOption13() { return false; }                                   // 81
  // The base stays unloaded for good and also reports no pending skeleton. Code that waits for a
  // model must therefore not read "nothing pending" as "loaded", nor wait on this without a way
  // out.
  virtual bool IsLoaded() { return false; }                                      // 82 IsModelCreated
  virtual bool IsSkeletonPending() { return false; }                             // 83
  virtual bool IsFlag10Set() { return false; }                                   // 84
  virtual bool IsFlag20Set() { return false; }                                   // 85
  virtual float GetFactorA() { return 1.0f; }                                    // 86 GetOverallScale
  virtual float GetFactorB() { return 1.0f; }                                    // 87 GetHeightScale
  virtual void UpdateBoundingBox(int32_t) {}                                     // 88 (view)
  // The same shared kIdentity that GetNodeMatrix returns: non-null, but not an empty box, so it
  // cannot serve as a sign that there is no model.
  virtual const hxgl::S_MATRIX44* GetBoundingBox() { return &kIdentity; }               // 89 the shadow matrix
  virtual void LatchVisibility(bool, bool) {}                                    // 90
  virtual void ClearVisibilityChanged() {}                                       // 91
  virtual bool IsSideActor() { return false; }                                   // 92
  virtual bool IsEventActor() { return false; }                                  // 93
  virtual bool PassesStatusTest() { return false; }                              // 94
  // Writes through out without a test, so it must not be null. The result is the origin as a point
  // (w is 1), not the place of the owner; callers that want a usable head point for a bodiless
  // actor have to get it elsewhere.
  virtual void GetHeadPosition(hxgl::S_VECTOR4* out) { *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; }  // 95
  // Angles get w 0 where the position gets w 1. Here too out is written without a test.
  virtual void GetHeadAngles(hxgl::S_VECTOR4* out) { *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}; }    // 96
  virtual bool HasRimLight() { return false; }                                   // 97
  virtual float GetCombinedScale() { return 1.0f; }                              // 98
  // Neutral for adding, as GetCombinedScale is for multiplying: a height of 1.5 stays 1.5 * 1 + 0
  // = 1.5.
  virtual float GetHeadHeightOffset() { return 0.0f; }                           // 99
  virtual void AttachTo(CActModuleModelBase*, int32_t) {}                        // 100
  virtual void ReloadNow() {}                                                    // 101
  virtual void SetAdjustMotions(const void*, const void*) {}                     // 102
  virtual void ReplaceAdjustMotions(const void*, const void*) {}                 // 103
  virtual void SetAdjustWeight(float) {}                                         // 104
  virtual void SetAdjustOption(bool) {}                                          // 105
  virtual void SetClothWarmUp(float) {}                                          // 106
  virtual int32_t GetDetailIndex() { return -1; }                                // 107 GetDetailLevel
  virtual int32_t GetMotionTag() { return -1; }                                  // 108
  virtual int32_t GetFarFlag() { return -1; }                                    // 109
  // This and the next three hand out untyped pointers, null here; the caller has to know the real
  // type and test for null before casting and reading.
  virtual void* GetSavedPoseBuffer() { return nullptr; }                         // 110
  virtual void* GetSavedPoseReference() { return nullptr; }                      // 111
  virtual void* GetAdjustMotionObject() { return nullptr; }                      // 112
  virtual void* GetAdjustMotionPose() { return nullptr; }                        // 113
  virtual CActModelObjectBase* GetShadowModelObject(int32_t) { return nullptr; }    // 114
  virtual CActModelObjectBase* GetCollisionModelObject() { return nullptr; }        // 115
  virtual CActModelObjectBase* GetOutlineModelObject() { return nullptr; }          // 116
  virtual void SetModelColourIndex(int32_t, int32_t) {}                          // 117
  // The eye line's enable byte, second byte and two target words (an actor
  // index and a value; -1 none).
  virtual void SetEyeLineTarget(int32_t, int32_t, int32_t, int32_t) {}          // 118
  virtual void SetReinsEvent(bool, int32_t) {}                                   // 119
  virtual void HookBeforeSkeleton() {}                                           // 120
  virtual void QueueApplySkeleton(ActorSkeletonContext*) {}                      // 121 EnqueueApplySkeleton
  virtual void HookAfterSkeleton() {}                                            // 122
  virtual void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) {}          // 123
  virtual void EnqueueClothAndPaletteOps(CActModelObjectBase*, ActorSkeletonContext*) {}  // 124 BuildDrawCommands
  virtual void AttachModelTo(CActModuleModelBase*, int32_t) {}                   // 125
  virtual void ReloadModel() {}                                                  // 126 RecreateModelObjects
  virtual const hxgl::S_MATRIX44* GetWorldMatrix() { return nullptr; }                 // 127
  // A full circle, which in practice is no limit: a quarter turn of about 1.57 or a half turn of
  // about 3.14 stays below 6.28.
  virtual float GetTurnLimit() { return hxgl::kTwoPi; }                                // 128
  // The model drop before a player's reload: a module with a built model
  // releases its model objects and clears its model flags; true when it
  // dropped one. The base builds none.
  virtual bool DropModel() { return false; }
  // Before the frame's publishing: the row slots of the block being built
  // back to none in every render object the module publishes into, so
  // none keeps a row another actor now fills. The base drops the draw
  // object's and the parts'.
  virtual void ClearBuiltSlots() {
    // The getter is virtual, so a derived module gets its own draw object cleared by this body.
    // Second, shadow, collision and outline objects are not visited; a module that publishes into
    // those overrides this and clears them as well.
    if (CActModelObjectBase* object = GetDrawModelObject()) object->ClearBuiltSlots();
    // The walk covers the whole array and does not stop at the first null, so gaps are allowed:
    // with parts in slots 0 and 5, both are cleared.
    for (CActModelObjectBase* part : partSlots) {
      if (part != nullptr) part->ClearBuiltSlots();
    }
  }

  // A static constexpr member is implicitly inline, so the program has one such object and its
  // address can be handed out by the getters above. It is const because those callers share it; a
  // module with a matrix of its own returns that instead.
  static constexpr hxgl::S_MATRIX44 kIdentity{{{1.0f, 0.0f, 0.0f, 0.0f},
                                         {0.0f, 1.0f, 0.0f, 0.0f},
                                         {0.0f, 0.0f, 1.0f, 0.0f},
                                         {0.0f, 0.0f, 0.0f, 1.0f}}};

  // Null until wired and again after Shutdown, so code that runs outside that span has to test it.
  CActModuleMotionBase* motion = nullptr;   // wired by the spawn
  // Null when no module follows. The link is a plain pointer: a module that is removed while
  // another still links to it leaves that link dangling.
  CActModuleModelBase* passLink = nullptr;  // next module of the hierarchy pass
  CActModuleStatusBase* status = nullptr;   // wired by the spawn
  float hideTimer[2] = {0.0f, 0.0f};        // the hold timer: remaining, start value
  CActModuleModelBase* master = nullptr;    // the module this one follows
  // Belongs with master: Shutdown sets the two back together, so no node number is left behind
  // without a module.
  int32_t masterNode = -1;
  // The base clears these bits but tests none of them; their meaning is set by the derived
  // modules.
  uint32_t flags = 0;
  // Starts at -1, outside the valid range, so it must be checked before it is used as an index.
  // Shutdown does not set it back.
  int32_t category = -1;                    // model category (draw kind) 0..5
  // Entries may be null in any position. The defaulted destructor deletes none of these objects,
  // so their release has to happen elsewhere, and a slot must be set to null when its part goes,
  // or ClearBuiltSlots would call into a dead object.
  CActModelObjectBase* partSlots[14] = {};     // the parts drawn as separate shadow casters
};
