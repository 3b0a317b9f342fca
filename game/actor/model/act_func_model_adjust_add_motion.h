#pragma once
// CActFuncModelAdjustAddMotion: the pose adjuster that holds an additive
// motion object for the adjusters built on it; its own pose steps do
// nothing.

#include <cstdint>

#include "game/actor/model/act_func_model_adjust_base.h"

class CActFuncModelAdjustAddMotion : public CActFuncModelAdjustBase {
 public:
  CActFuncModelAdjustAddMotion() = default;
  ~CActFuncModelAdjustAddMotion() override = default;

  void Setup(CActModuleStatusBase* s, int32_t) override { status = s; }
  void Reset() override {
    option = 0;
    status = nullptr;
  }
  void SetAdjustOption(bool on) override { option = on ? 1 : 0; }
  void* GetAdjustMotionObject() override { return motionObject; }
  // The motion object's pose block, 304 bytes into it.
  void* GetAdjustMotionPose() override {
    return motionObject == nullptr ? nullptr : static_cast<uint8_t*>(motionObject) + kPoseBlockOffset;
  }

  static constexpr uint32_t kPoseBlockOffset = 304;

  CActModuleStatusBase* status = nullptr;
  int32_t word = -1;
  void* motionObject = nullptr;  // the additive motion object; null without one
  uint8_t option = 0;
};
