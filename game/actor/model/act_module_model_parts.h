#pragma once
// CActModuleModelParts: the model module of an actor drawn from 14 part
// model objects (part 0 the body) and an extra model object. Actor kinds
// hold it by value, so its size is part of their pool's block size.
//
// The parts are the base's part slots (the shadow casters read them); the
// extra object is index 14 of the detail limits. What it holds here: the
// detail limit of each object (from the Status module's part ids), the
// drawn bytes of the frame, the per-part cloth warm-up and colour, and what it
// hands the render objects each frame: the per-frame slot values go into
// every existing object, the colour index into one part or all.
//
// The slot setters (138..141) and the draw-state step (145) keep the names
// and arguments of the common module's appended slots.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/model/act_module_model_common.h"

class CActMainModelObject;

inline constexpr int32_t kModelPartCount = 14;
inline constexpr int32_t kModelExtraObject = 14;  // the extra object's index of the limits
// Flag bit 2: a part other than the body is drawn at some detail, so the
// parts are drawn one by one; clear, only the body is drawn.
inline constexpr uint32_t kModelPartsDrawn = 0x4;

class CActModuleModelParts : public CActModuleModelCommon {
 public:
  CActModuleModelParts() = default;
  ~CActModuleModelParts() override;

  // The model selection of a Status with character parts (kinds 0..93
  // and 127..130; category from the body part's id) or object parts
  // (kinds 94..106, category 3): size percent and the part limits as
  // RefreshPartLimits sets them, then PrepareModel (not for a Status with
  // flag 0x10000); detail index, motion tag and far flag start at 0. Other
  // kinds leave the module as it is.
  void Setup() override;                                                          // 1
  // ReleaseModel, every detail limit back to -1, then the base's reset.
  void Shutdown() override;                                                       // 2
  CActModelObjectBase* GetModelObject() override { return partSlots[0]; }         // 39
  CActModelObjectBase* GetDrawModelObject() override { return partSlots[0]; }     // 40
  int32_t GetModelResourceId() override { return partLimits[0]; }                 // 43
  // The head height offset of the body type (BodyTypeHeadHeight).
  float GetHeadHeightOffset() override;                                           // 99
  // The cloth of every part and of the extra object collides with
  // `module`'s draw model object in the group `kind` names
  // (ClothCollisionGroupOfKind, parts rule).
  void AttachTo(CActModuleModelBase* module, int32_t kind) override;              // 100
  // A parts model gives no single object to the shadow and collision
  // queries.
  CActModelObjectBase* GetShadowModelObject(int32_t) override { return nullptr; }  // 114
  CActModelObjectBase* GetCollisionModelObject() override { return nullptr; }      // 115
  // The cloth warm-up of every part (each part's draw commands run with
  // its own), and the module's.
  void SetClothWarmUp(float x) override;                                          // 106
  // Part `row`'s colour index when `row` is 0..13, else every part's.
  void SetModelColourIndex(int32_t index, int32_t row) override;                  // 117
  // RefreshPartLimits.
  void HookBeforeSkeleton() override { RefreshPartLimits(); }                     // 120
  // Each part's draw colour: the part colour of group 0 and the part's
  // number, as the common module's; none without the owner's look. In the
  // edit screens' display a character the loader does not hold yet keeps
  // the colours the parts have.
  void UpdateColours() override;                                                  // 18
  // The parts' and the extra object's rows.
  void ClearBuiltSlots() override;

  // The detail limits from the Status module's part ids: for kinds 0..90,
  // 127..130 and 91..93 a part whose model part id (Status slot 4) is a
  // character row (0..2917) takes that row's detail limit; for the object
  // kinds 94..106 a part whose object part id (Status slot 7) is 0..3599
  // takes 0; every other part -1 (a part the
  // Status no longer names is not drawn on a limit it had). Then the extra
  // object's: 0 for category 0 with a kind of the main kind set, except
  // for the fixed-detail kinds 23, 24, 28, 29, 91..93 and 106; else the
  // body's. Other kinds, or no Status module: nothing changes.
  void RefreshPartLimits();

  // No skeleton work of its own before the hierarchy.
  void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) override {}         // 123

  // Every part object takes the texture list of PartTextureFileId held for
  // the part's number as owner (none for a part without one); then the
  // material value (ModelMaterialValue) of the category and the body's row.
  void InitDrawParameters() override;                                            // 129

  // Every part object and the extra object back to the render-object
  // pool (the body's effects detached first); the model data is dropped
  // and the model is no longer created nor set up for drawing.
  void ReleaseModelObjects() override;                                           // 131 ReleaseModel
  // The frame blocks of parts 1..13 drawn this frame, then the extra
  // object's when it is drawn (no attachment block).
  void AllocateSecondFrameBlocks(FrameArena* arena) override;                    // 133
  // For parts 1..13 drawn this frame: the cloth warm-up becomes the part's,
  // the part's draw commands are built and flushed; then the extra
  // object's when it is drawn.
  void BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 134
  // Every existing part object's and the extra object's value of the frame
  // being built.
  void SetModelStencilTag(int32_t index) override;  // 138
  void SetModelDirtSlot(int32_t index) override;    // 139
  void SetModelRimSlot(int32_t index) override;     // 140
  void SetModelShadeSlot(int32_t index) override;   // 141
  // The drawn bytes from the detail index and the limits, flag bit 2 when
  // any part but the body has a limit 0..2, and the extra object's byte.
  void UpdateSecondModelState() override;           // 145

  // The parts the draw entries take, in drawing order; answers how many.
  // With flag bit 2 clear only the body; else by the order table of the
  // category and kind: objects (category 3) parts 0..5, the kinds of the
  // sub set all 14 in turn, others 2, 5, 0, 4, 3, 1. Only parts with an
  // object and their drawn byte set count. An instanced model uses the
  // object or the body order whatever the kind and flag bit 2, without
  // the drawn bytes.
  int32_t DrawnPartsInOrder(bool instanced, int32_t (&order)[kModelPartCount]) const;
  // The material value step that closes every parts model's draw set-up.
  void FinishDrawParameters();
  // Part `part` (0..13) as a render object; null for none.
  CActMainModelObject* PartObject(int32_t part) const;
  // The cloth collision of AttachTo over the 14 parts, and the extra
  // object's when `extra`.
  void AttachClothOfParts(CActModuleModelBase* module, int32_t kind, bool extra);

  CActMainModelObject* extraObject = nullptr;
  int32_t partLimits[kModelPartCount + 1] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t partDrawn[kModelPartCount] = {};
  float partClothWarmUp[kModelPartCount] = {};
  hxgl::S_VECTOR4 partColour[kModelPartCount] = {
      {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  uint8_t drawExtra = 0;

 private:
  // The setter's value (a slot, 255 for none) into every existing part
  // object and the extra object.
  void SetOnEveryObject(void (CActMainModelObject::*set)(uint8_t), int32_t index);
};
