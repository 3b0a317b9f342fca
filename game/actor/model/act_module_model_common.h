#pragma once
// CActModuleModelCommon: the state every model module shares on top of the
// model role base (the world and root matrices, the bounding box, the
// per-view tints, distances and levels, the scale percents, the detail and
// far choices, the part mask and the flag switches) and the 19 operations
// it appends (slots 129..147), most of them the concrete modules' own (pure
// here). It is never instantiated on its own.
//
// Base slots with their shared behaviour here: 3, 5, 8, 17, 21..24, 26..38,
// 45..52, 61..69, 73, 74, 78..98, 106..109, 114, 115, 121, 125..127;
// appended: 143, 144 (the far flag; the detail index keeps its value, its
// choice needs the model data's detail distances), 146, 147. Slots 13..16,
// 101 and 128 read the status module's character object. 95
// GetHeadPosition and 96 GetHeadAngles give persons the base's neutral
// answers: their head node is a byte of the body-type rows.
// 146 and the copy in 46 are built over the frame's pose-sharing table;
// slot 6 (EnqueueSkeletonOps) asks 146 each frame. A module without a saved pose is never paired with a source that
// has one: that copy needs the engine's BuildLocalPoseFrom. The skeleton
// binding (slot 8) leaves the hierarchy mode, the attachment block and the
// blend palette empty: the engine's model object does not carry them.
//
// Sections: flag bits, the class, the shared small tests.
//
// The two views: everything that depends on the viewer exists twice,
// indexed by the view number 0 or 1.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/skeleton/skeleton_command_queue.h"

struct ActorDrawSet;
struct ActorFixedBox;

// ---------------------------------------------------------------- flag bits

inline constexpr uint32_t kModelFrameBlocksWanted = 0x1;      // RequestFrameBlocks .. AllocateFrameBlocks
inline constexpr uint32_t kModelLoaded = 0x2;
inline constexpr uint32_t kModelDrawReady = 0x8;              // draw parameters initialised
inline constexpr uint32_t kModelSkeletonPending = 0x10;       // reloaded, skeleton not rebuilt
inline constexpr uint32_t kModelFirstLatched = 0x20;
inline constexpr uint32_t kModelVisibilityChanged = 0x40;
inline constexpr uint32_t kModelSecondLatched = 0x80;
inline constexpr uint32_t kModelAttachmentBlock = 0x100;
inline constexpr uint32_t kModelShadePublished = 0x200;
inline constexpr uint32_t kModelFactorA = 0x400;
inline constexpr uint32_t kModelOption11 = 0x800;
inline constexpr uint32_t kModelOption12 = 0x1000;
inline constexpr uint32_t kModelOption13 = 0x2000;
inline constexpr uint32_t kModelSpecialObject = 0x4000;
inline constexpr uint32_t kModelRefreshRequested = 0x20000;
inline constexpr uint32_t kModelHold = 0x40000;
inline constexpr uint32_t kModelJiggleReset = 0x80000;
inline constexpr uint32_t kModelFactorB = 0x100000;

// Status flags the model reads: visible in view 0 and 1, and the
// drawable test's marks.
inline constexpr uint32_t kStatusVisibleInView[2] = {0x20000000, 0x40000000};

// What the scale step of a look-sourced model (categories 0..2) reads of
// its owner and look.
struct ModelScaleInputs {
  int32_t kind = -1;
  bool lookAsksUnitScale = false;  // the look's flag 48 (kinds 57..66 only)
  bool outline = false;            // the event rule, else the look's
  float heightScale = 1.0f;        // the owner's character's
  bool officer = false;            // an officer owner (kinds 82..86 count as none)
  int32_t charaId = -1;
  int32_t sizeClass = -1;          // byte 58 of the character's record
  int32_t classId = -1;            // the owner's body row
  uint16_t lookPercent = 100;      // the body row's look scale percent
};

// The percent of character size class `c`: 60, 70 .. 150 for 0..9; 100
// (no change) for any other class.
int32_t SizeClassPercent(int32_t c);
// Byte 58 of character `charaId`'s record (its size class); -1 without the
// table or the record.
int32_t CharacterSizeClass(int32_t charaId);

// ---------------------------------------------------------------- the class

class CActModuleModelCommon : public CActModuleModelBase {
 public:
  CActModuleModelCommon() = default;
  ~CActModuleModelCommon() override = default;

  // --- base slots with the shared behaviour
  void UpdateWorldMatrices(CActModulePositionBase* position) override;                  // 3 Attach
  // The frame step of the model phase, once per actor: whether the actor
  // is visible this frame (the loader figures by the character loader, the
  // objects 94..106 by their model data; in battle an actor without objects
  // needs the model memory's room, or else the status sub-set, sign-flagged
  // owners and the objects of such a partner without objects go hidden),
  // then release for a modelless owner (flags 0x10000, 0x30 or 0x80;
  // frames since created back to 0), creation for a visible actor without
  // objects, the owner's recreate request (0x20000: recreated when
  // visible, else a contact record and release), registration of a module
  // with objects in the frame's model list (not in event scenes under the
  // game-mode flags 0x60 for actor indices other than 0), and for a
  // visible actor ResolveModelData.
  void Update() override;                                                                // 4
  void AllocateFrameBlocks(FrameArena* arena) override;                                  // 5 PrepareSkeleton
  // The motion work of the frame on the module's command list: the default
  // motion, the motion module's entries, the bone operations added since
  // the last model, the skeleton apply, then the flush. A model posed
  // directly (0x4000), one that may add no skeleton work this frame and
  // one that takes another module's pose (NeedsOwnPose false) append
  // nothing.
  void EnqueueSkeletonOps(ActorSkeletonContext* context, ActorBoneOpList* boneOps) override;  // 6
  void BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 8
  // The tint the status module's character object gives the view; kept
  // without one.
  void FetchViewTint(int32_t view) override;                                             // 13
  // The frame's dirt, rim and shade rows (see the .cpp for who publishes).
  void PublishDirtParams() override;                                                     // 14
  void PublishRimParams() override;                                                      // 15
  void PublishShadeParams() override;                                                    // 16
  void RefreshNodeState() override;                                                      // 17
  // The draw colour of the frame: none without the owner's look (second
  // flag 0x1000000); else the character part colour (white without one) of
  // the owner's group (3 for the object body 3,599, 2 for the mounts of
  // kinds 46..48 and 90, else 1) registered in the frame's colour table.
  void UpdateColours() override;                                                         // 18
  void SetScaleMode(int32_t mode) override { scaleMode = mode; }                         // 21
  void ClearScaleMode() override { scaleMode = -1; }                                     // 22
  void SetScalePercent(float x) override;                                                // 23
  void ResetScalePercent() override { scalePercent = 100; }                              // 24
  bool IsTranslucentInView(int32_t view) override { return ViewTint(view).w < 1.0f; }    // 26
  bool IsCulledInView(int32_t view) override;                                            // 27
  bool IsFixedDetailKind() override;                                                     // 28
  void SetCommandListIndex(int32_t index, bool fromMaster) override;                     // 29
  int32_t GetCommandListIndex() override { return commandListIndex; }                    // 30
  int32_t GetNodeCount(bool second) override;                                            // 31
  const ActorFixedBox* GetModelData() override { return modelData; }                     // 32
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override;                          // 33
  const hxgl::S_MATRIX44* GetRootMatrix() override;                                      // 34
  bool IsDrawRequested() override;                                                       // 35
  // Nothing for a view whose tint alpha is at most 0.01; else PrepareDraw
  // and EmitDraw with the draw class (pass 0, option 1).
  void DrawInView(int32_t view, CSceneCoordinatorTemplate* list) override;               // 37
  // As DrawInView with EmitShadowDraw (pass 1, option 0, class 1 for
  // category 0, else 0). Under game mode flag bit 3 an actor built from
  // edit data with a negative Status flag word casts no shadow until the
  // character loader holds its character.
  void DrawForView(int32_t view, CSceneCoordinatorTemplate* list) override;              // 38 DrawShadowInView
  bool HasNoPoseSource() override { return poseSource == -1; }                           // 36
  // The facial track on the saved pose, then the pose taken from the pose
  // source found in this frame's motion pass.
  void RegisterToScene() override;                                                      // 46
  int32_t GetSpareId() override { return spareId; }                                      // 45 GetDrawClass
  void RequestFrameBlocks() override { flags |= kModelFrameBlocksWanted; }               // 47
  void UpdateViewDistances(CActModulePositionBase* position) override;                   // 48
  void SetViewDistance(int32_t view, float distance) override;                           // 49
  int32_t GetViewLevel(int32_t view) override;                                           // 50
  void CopyViewDistancesTo(CActModuleModelBase* other) override;                         // 51
  float GetViewDistance(int32_t view) override;                                          // 52
  // The actor's overhead gauge into view 0 or 1's list: in event scenes of
  // kinds 7, 8 and 10 only the event actors (49..66) that take part and are
  // shown, else the kinds 0..46; the model must be drawn this frame. The
  // owner's flags 0x10/0x20 (by view), 0x40, 0x20000000/0x40000000 (by
  // view), 0x1/0x2 (by view) and 0x800000, and the sub-set's hiding status
  // state, skip it. Event actors show 0, 1, 1, 0, 0, 1 with the event's
  // marker; others their side, life, maximum life, status values, the
  // view's player's relation and the status flag 0x100000.
  void AddHudEntry(int32_t view) override;                                               // 53
  void SetPartFlag(int32_t n) override;                                                  // 61
  void ClearPartFlag(int32_t n) override;                                                // 62
  void ClearPartFlags() override { partMask &= ~kPartMaskBits; }                         // 63
  bool TestPartFlag(int32_t n) override;                                                 // 64
  void RequestRefresh() override { flags |= kModelRefreshRequested; }                    // 65 RequestRecreate
  bool TakeRefreshRequest() override;                                                    // 66
  void SetHoldFlag(bool on) override { Switch(kModelHold, on); }                         // 67
  bool GetHoldFlag() override { return (flags & kModelHold) != 0; }                      // 68
  void RequestJiggleReset() override { flags |= kModelJiggleReset; }                     // 69
  void SetOption11(bool on) override { Switch(kModelOption11, on); }                     // 73
  bool GetOption11() override { return (flags & kModelOption11) != 0; }                  // 74
  void SetOption12(bool on) override { Switch(kModelOption12, on); }                     // 78
  void SetOption13(bool on) override { Switch(kModelOption13, on); }                     // 79
  bool GetOption12() override { return (flags & kModelOption12) != 0; }                  // 80
  bool GetOption13() override { return (flags & kModelOption13) != 0; }                  // 81
  bool IsLoaded() override { return (flags & kModelLoaded) != 0; }                       // 82 IsModelCreated
  bool IsSkeletonPending() override { return (flags & kModelSkeletonPending) != 0; }     // 83
  bool IsFlag10Set() override { return (flags & kModelFactorA) != 0; }                   // 84
  bool IsFlag20Set() override { return (flags & kModelFactorB) != 0; }                   // 85
  float GetFactorA() override { return factorA; }                                        // 86 GetOverallScale
  float GetFactorB() override { return factorB; }                                        // 87 GetHeightScale
  void LatchVisibility(bool first, bool second) override;                                // 90
  void ClearVisibilityChanged() override { flags &= ~kModelVisibilityChanged; }          // 91
  // The box of the nodes about the root matrix, scaled by 1.75 outside
  // the game modes 0x80000 and 0x100000 (the height twice), for the side
  // and event actors with a skeleton; else (or when no node matrix is
  // answered) the fixed box record's, scaled alike (all 0 without one).
  // The view is not read.
  void UpdateBoundingBox(int32_t view) override;                                         // 88
  const hxgl::S_MATRIX44* GetBoundingBox() override { return &boundingBox; }             // 89
  bool IsSideActor() override;                                                           // 92
  bool IsEventActor() override;                                                          // 93
  bool PassesStatusTest() override;                                                      // 94
  // The head node's translation raised by GetHeadHeightOffset + 30, and
  // its rotation angles. Node 0 (the angles node 12) for categories other
  // than persons; a person's head node comes from its body type's row, so
  // persons keep the base's neutral answers.
  void GetHeadPosition(hxgl::S_VECTOR4* out) override;                                   // 95
  void GetHeadAngles(hxgl::S_VECTOR4* out) override;                                     // 96
  bool HasRimLight() override;                                                           // 97
  float GetCombinedScale() override;                                                     // 98
  // A loaded model is released and its character reloaded at once.
  void ReloadNow() override;                                                             // 101
  void SetClothWarmUp(float x) override { clothWarmUp = x; }                             // 106
  int32_t GetDetailIndex() override { return detailIndex; }                              // 107 GetDetailLevel
  int32_t GetMotionTag() override { return motionTag; }                                  // 108
  int32_t GetFarFlag() override { return farFlag; }                                      // 109
  CActModelObjectBase* GetShadowModelObject(int32_t) override { return GetDrawModelObject(); }  // 114
  CActModelObjectBase* GetCollisionModelObject() override { return GetDrawModelObject(); }      // 115
  void QueueApplySkeleton(ActorSkeletonContext* context) override;                       // 121 EnqueueApplySkeleton
  // The cloth step and the palettes of one model object: a cloth set is
  // stepped (with the draw palette when the object has one), an object
  // without cloth gets its draw palette alone, and a module with a blend
  // attachment its blending palette.
  void EnqueueClothAndPaletteOps(CActModelObjectBase* object, ActorSkeletonContext* context) override;  // 124
  void BeginSkeletonCommands(ActorSkeletonContext* context, int32_t a) override = 0;     // 123
  void AttachModelTo(CActModuleModelBase* module, int32_t node) override;                // 125
  void ReloadModel() override;                                                           // 126 RecreateModelObjects
  const hxgl::S_MATRIX44* GetWorldMatrix() override { return &worldMatrix; }             // 127
  // The character object's limit; a full turn without one.
  float GetTurnLimit() override;                                                         // 128
  // A loaded model gives its objects back (ReleaseModel) ahead of a
  // player's reload; the Setup choice stays for the load that follows.
  bool DropModel() override;

  // --- appended slots 129..147
  // 129: the draw set-up, once before the first draw: the concrete
  // modules give their objects their texture lists. 130, 132, 135..137:
  // the loading and the model data choice belong to the resource
  // selection, the material value and the display-list entries to the draw
  // entries; no model module holds work of its own for them, so they
  // answer nothing here.
  virtual void InitDrawParameters() {}                                                   // 129
  virtual void CreateModelObjects() {}                                                   // 130 LoadModel
  virtual void ReleaseModelObjects() = 0;                                                // 131 ReleaseModel
  virtual void ResolveModelData() {}                                                     // 132 PrepareModel
  virtual void AllocateSecondFrameBlocks(FrameArena* arena) = 0;                         // 133
  virtual void BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) = 0;  // 134
  virtual void SetMaterialValue(float) {}                                                // 135
  virtual void EmitDraw(int32_t /*view*/, CSceneCoordinatorTemplate* /*list*/, bool /*translucent*/, int32_t /*a*/,
                        int32_t /*b*/, int32_t /*drawClass*/) {}                         // 136
  virtual void EmitShadowDraw(int32_t /*view*/, CSceneCoordinatorTemplate* /*list*/, bool /*translucent*/,
                              int32_t /*pass*/, int32_t /*option*/, int32_t /*drawClass*/) {}  // 137
  virtual void SetModelStencilTag(int32_t index) = 0;                                    // 138
  virtual void SetModelDirtSlot(int32_t index) = 0;                                      // 139
  virtual void SetModelRimSlot(int32_t index) = 0;                                       // 140
  virtual void SetModelShadeSlot(int32_t index) = 0;                                     // 141
  // The model modules keep no node state of their own.
  virtual void SetNodeStateAll(int32_t /*value*/) {}                                     // 142
  virtual void PrepareDraw(int32_t view);                                                // 143
  // The far flag (1 when the actor is at the far level in both views), the
  // motion tag cleared, then UpdateSecondModelState. The detail index
  // keeps its value: its choice needs the model data's detail distances.
  virtual void UpdateDetailLevel();                                                      // 144 PrepareFrame
  virtual void UpdateSecondModelState() = 0;                                             // 145
  virtual bool NeedsOwnPose();                                                           // 146
  virtual const hxgl::S_VECTOR4* GetHierarchyScale(ActorScaleCache* cache);              // 147

  // Chooses the class word GetSpareId answers (0..3) from the category, the
  // fixed box record and the status kind. `boxSkeletonNodes` is the node
  // count of the skeleton of the model resource the fixed box record comes
  // from (the record itself carries only the box).
  void SelectModelClass(uint32_t boxSkeletonNodes);
  // The overall and height scales (GetFactorA, GetFactorB) with the flags
  // 0x400 (overall scale not 1) and 0x100000 (outline drawn):
  // - kinds 57..66 whose look asks for it: both 1.0, both flags off;
  // - the scaled kinds (0..42, 45, 49..66, 82..86 and the officers): the
  //   outline flag as given, the height scale the character's, times its
  //   size class percent for owners that are no officer (or of kinds
  //   82..86) with a character id 0..2359; other kinds keep theirs;
  // - the overall scale: 1.0 for a look percent of 100, else percent / 100,
  //   times the size class percent for class ids 100..837 and 2053..2102.
  void ApplyScaleStep(const ModelScaleInputs& in);

  static constexpr uint32_t kPartMaskBits = 0xFFF;

  hxgl::S_MATRIX44 worldMatrix = kIdentity;
  hxgl::S_MATRIX44 rootMatrix = kIdentity;
  // Rows 0..2: minimum (w 1), maximum (w 1) and a spare; row 3 unused.
  // The shadow casters read the four rows as one matrix.
  hxgl::S_MATRIX44 boundingBox = {};
  hxgl::S_VECTOR4 viewTint[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  uint8_t reserved[224];  // not read or written here
  int32_t detailIndex = -1;
  int32_t motionTag = -1;
  int32_t farFlag = -1;
  uint32_t partMask = 0;
  float viewDistance[2] = {kFarDistance, kFarDistance};
  const ActorFixedBox* modelData = nullptr;
  uint16_t scalePercent = 100;
  uint16_t sizePercent = 100;
  uint8_t viewLevel[2] = {0, 0};
  uint8_t commandListIndex = 0;
  int32_t scaleMode = -1;
  float factorA = 1.0f;
  float factorB = 1.0f;
  float clothWarmUp = 0.0f;
  int32_t spareId = -1;
  int32_t poseSource = -1;
  // Frames the objects have existed, counted by Update up to 255.
  uint8_t framesSinceCreated = 0;
  // What the skeleton commands read of the draw model object while they
  // are recorded (bound in BuildSkeletonCommands).
  SkeletonModelBinding skeletonBinding;

  static constexpr float kFarDistance = 15000.0f;

 protected:
  void Switch(uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }
  const hxgl::S_VECTOR4& ViewTint(int32_t view) const { return viewTint[view == 1 ? 1 : 0]; }
  // The status kind code; -1 without a status module.
  int32_t Kind() const;
  // The status module of the actor the status module links; null without one.
  const CActModuleStatusBase* LinkedStatus() const;
  // Whether the model may add skeleton work this frame: a loaded model
  // with a draw object and a motion module.
  bool MayEnqueueSkeletonWork();
  // A model posed directly (0x4000): the draw object's local bone
  // matrices from its bind pose, then the current motion sampled into them
  // at the motion's time, on the stepping thread.
  void ApplyMotionDirect();
  // The frame's skeleton commands on the module's command list: the
  // hierarchy pass (`hierarchy`, with BeginSkeletonCommands ahead of it),
  // the draw model object's commands and their flush, then (`second`) the
  // second commands; the context's list is the default again afterwards.
  // Clears the skeleton-pending flag.
  void RecordSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache, bool hierarchy,
                              bool second);

 private:
  // This model's pose from `source`'s: saved pose from saved pose, bone
  // world matrices when neither keeps a saved pose, nothing otherwise.
  void CopyPoseFrom(CActModuleModelBase* source);
  // The scale percent applied to the size percent, in percent.
  uint32_t CombinedScalePercent() const { return static_cast<uint32_t>(scalePercent) * sizePercent / 100u; }
};

// ------------------------------------------------------- shared small tests

// The draw class of `module`'s display-list entries: for category 0 6
// with a rim light, 4 for actor index 1802, 7 with the shade parameters
// published, 8 for a body id 0..99 whose main object takes dirt, 5 when
// far, else 4; for other categories 0 for the special object, 2 with a
// rim light, 3 with the shade parameters published, 1 when far, else 0.
// A module in instanced mode (flag bit 15): 6 for category 0, else 2.
int32_t GetDrawClass(CActModuleModelCommon* module);
// The colour group of an owner's part colour: 3 for the object body 3,599,
// 2 for the mounts (kinds 46..48 and 90), else 1.
int32_t ModelColourGroup(CActModuleStatusBase* status);
// The distance level 0..127 of a view distance.
int32_t ModelDistanceLevel(float distance);
// The draw set whose frame tables the modules' publishing appends to; null
// without an actor manager.
ActorDrawSet* ModelFrameDrawSet();
// Hangs `object` (nothing for null) on `module`'s draw model object at
// `node`, or on no parent when that module has none (or is the object's
// own): explicit parent matrix cleared, cloth re-attached.
void HangModelObject(CActModelObjectBase* object, CActModuleModelBase* module, int32_t node);
// The cloth collision group that another module's Status kind names for
// this module's cloth: kinds 107..113 group 2, 115 group 4, 119 group 5,
// and for the parts models (`parts`) also 114 group 3; -1 (no collision)
// for every other kind, 114 of a single-model module and 116..118 among them.
int32_t ClothCollisionGroupOfKind(int32_t kind, bool parts);
// Every cloth object of `object`'s cloth set collides with `other` in
// `group` (the attachment groups of that kind, `other` their provider).
// Nothing for a null object or other, an object without cloth or a
// negative group; a pair already bound is not bound twice.
void CollideClothWith(CActModelObjectBase* object, CActModelObjectBase* other, int32_t group);
// The head height offset of the body type of `status`'s body id (the body
// table row of GetModelId); 0.0 without a status or a row.
float BodyTypeHeadHeight(CActModuleStatusBase* status);
// Before the main object (or part 0) of a model goes back to the pool: the
// game effects bound to it are detached, except in the gallery's model
// display. Nothing for null.
void DetachModelObjectEffects(CActModelObjectBase* object);
// Fills `binding` from `object` (cleared for null): the item header, the
// parent node matrix and the palette.
void BindSkeletonModel(const CActModelObjectBase* object, SkeletonModelBinding* binding);
