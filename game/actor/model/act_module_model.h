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
// The slot setters (138..141) and the draw-state step (145) keep the names
// and arguments of the common module's appended slots.

#include <cstdint>

#include "game/actor/core/act_module_model_base.h"

class CActMainModelObject;

class CActModuleModel : public CActModuleModelBase {
 public:
  CActModuleModel() = default;
  ~CActModuleModel() override;

  // The detail limits back to -1 and the draw bytes to 0, then the base's
  // reset.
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
  CActModelObjectBase* GetOutlineModelObject() override { return GetModelObject(); }  // 116
  // The main object's colour index of the frame being built (`row` is the
  // parts modules' part choice).
  void SetModelColourIndex(int32_t index, int32_t row) override;                  // 117

  // The main object's value of the frame being built; nothing without it.
  void SetModelStencilTag(int32_t index);  // 138
  void SetModelDirtSlot(int32_t index);    // 139
  void SetModelRimSlot(int32_t index);     // 140
  void SetModelShadeSlot(int32_t index);   // 141
  // The two draw bytes of the frame from the detail index and the limits.
  void UpdateSecondModelState();           // 145

  CActMainModelObject* mainObject = nullptr;
  CActMainModelObject* secondObject = nullptr;
  int32_t mainDetailLimit = -1;
  int32_t secondDetailLimit = -1;
  uint8_t drawMain = 0;
  uint8_t drawSecond = 0;

 private:
  // The setter's value (a slot, 255 for none) into the main object.
  void SetOnMainObject(void (CActMainModelObject::*set)(uint8_t), int32_t index);
};

// The blend record's texture index of a mount built from edit data.
inline constexpr int32_t kMountBlendTextureIndex = 3;
