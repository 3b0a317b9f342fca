#pragma once
// CActModuleModel: the model module of an actor drawn from one main model
// object, with an optional second one (an actor's second model). Actor
// kinds hold it by value, so its size is part of their pool's block size.
//
// What it holds here: the two render objects, the detail limit of each
// (the highest detail index, 0..2, at which the object is drawn; any other
// value: never) and the two draw bytes of the frame, and what it hands the
// render objects each frame: the per-frame slot values of the render
// block's tables (stencil tag, dirt, rim and shade rows, colour index) and,
// for a mount built from edit data, its normal-map blend record.
//
// It is the common module with these two objects: the second object's
// frame blocks and skeleton commands follow the main object's.

#include <cstdint>

#include "game/actor/model/act_module_model_common.h"

class CActMainModelObject;

class CActModuleModel : public CActModuleModelCommon {
 public:
  CActModuleModel() = default;
  ~CActModuleModel() override;

  // The model selection from the Status module's ids: category, size
  // percent and the two detail limits, then PrepareModel (not for a Status
  // with flag 0x10000); detail index, motion tag and far flag start at 0.
  // A Status that names no model leaves the module as it is.
  void Setup() override;                                                          // 1
  // ReleaseModel, the detail limits back to -1 and the draw bytes to 0,
  // then the base's reset.
  void Shutdown() override;                                                       // 2
  // PublishBlendRecord: a mount (Status kinds 46..48 and 90) built from
  // edit data (Status second flag 0x1000000) whose main object has a
  // texture list appends {ratio min(v, 4) x 0.25 of its edit horse row's
  // blend byte v, 0, that list, indices 3 and 3} to the blend records of
  // the frame being built; the main object takes the row (none when the
  // table is full).
  void ColourHookA() override;                                                    // 19
  CActModelObjectBase* GetModelObject() override;                                 // 39
  CActModelObjectBase* GetDrawModelObject() override { return GetModelObject(); }  // 40
  // The second object, or the main one without a second.
  CActModelObjectBase* GetSecondModelObject() override;                           // 41
  int32_t GetModelResourceId() override { return mainDetailLimit; }               // 43
  int32_t GetSecondResourceId() override { return secondDetailLimit; }            // 44
  // The head height offset of the body type (BodyTypeHeadHeight).
  float GetHeadHeightOffset() override;                                           // 99
  // The cloth of the main and the second object collides with `module`'s
  // draw model object in the group `kind` names (ClothCollisionGroupOfKind;
  // kind 114 names none for a single model).
  void AttachTo(CActModuleModelBase* module, int32_t kind) override;              // 100
  CActModelObjectBase* GetOutlineModelObject() override { return GetModelObject(); }  // 116
  // The main object's colour index of the frame being built (`row` is the
  // parts modules' part choice).
  void SetModelColourIndex(int32_t index, int32_t row) override;                  // 117

  // The concrete module has no skeleton work of its own before the
  // hierarchy.
  void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) override {}         // 123

  // The main object takes the texture list of ModelTextureFileId (any
  // owner); then the material value (ModelMaterialValue) of the category
  // and body id.
  void InitDrawParameters() override;                                            // 129

  // Nothing for a hidden owner (Status flag 0x10000); else, after
  // ResolveModelData, the main object from the render-object pool (a dirt
  // object for a person of body 0..99 outside the kinds 67..86 and 91..93,
  // not in event scenes; null when the pool is empty) and the model counts
  // as created. The model data and the second object come with the look's
  // resource lookups, which this module does not hold yet.
  void CreateModelObjects() override;                                            // 130 LoadModel
  // The main and the second object back to the render-object pool (the
  // main object's effects detached first); the model data is dropped and
  // the model is no longer created nor set up for drawing.
  void ReleaseModelObjects() override;                                           // 131 ReleaseModel
  // The second object's frame blocks when it is drawn this frame (no
  // attachment block).
  void AllocateSecondFrameBlocks(FrameArena* arena) override;                    // 133
  // The second object's draw commands when it is drawn this frame.
  void BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 134
  // The main object's value of the frame being built; nothing without it.
  void SetModelStencilTag(int32_t index) override;  // 138
  void SetModelDirtSlot(int32_t index) override;    // 139
  void SetModelRimSlot(int32_t index) override;     // 140
  void SetModelShadeSlot(int32_t index) override;   // 141
  // The two draw bytes of the frame from the detail index and the limits.
  void UpdateSecondModelState() override;           // 145

  CActMainModelObject* mainObject = nullptr;
  CActMainModelObject* secondObject = nullptr;
  int32_t mainDetailLimit = -1;
  int32_t secondDetailLimit = -1;
  uint8_t drawMain = 0;
  uint8_t drawSecond = 0;

 private:
  // The dirt rule of the main object (status present).
  bool TakesDirtObject() const;
  // The setter's value (a slot, 255 for none) into the main object.
  void SetOnMainObject(void (CActMainModelObject::*set)(uint8_t), int32_t index);
};

// The blend record's texture index of a mount built from edit data.
inline constexpr int32_t kMountBlendTextureIndex = 3;
