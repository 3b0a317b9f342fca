#pragma once
// CActFuncModelEyeLine: the eye-line object of every modifier template:
// small random movements of the two eye nodes while it is enabled.

#include <cstdint>

#include "game/actor/model/act_func_model_adjust_base.h"

class CActFuncModelEyeLine : public CActFuncModelAdjustBase {
 public:
  CActFuncModelEyeLine() = default;
  ~CActFuncModelEyeLine() override = default;

  void Setup(CActModuleStatusBase* s, int32_t) override { status = s; }
  // Timer 0, both bytes 0, target words -1, flags 0, status null.
  void Reset() override {
    timer = 0.0f;
    enable = 0;
    second = 0;
    targets[0] = -1;
    targets[1] = -1;
    movement = 0;
    status = nullptr;
  }
  // While enabled, the two eye nodes turn by the current movement, a new
  // one drawn each time the timer runs out; the skin palette is rebuilt
  // whenever either byte is set.
  void Apply(CActModelObjectBase* object, int32_t detail) override;
  void SetEyeLineTarget(int32_t a, int32_t b, int32_t p, int32_t q) override {
    enable = static_cast<uint8_t>(a);
    second = static_cast<uint8_t>(b);
    targets[0] = p;
    targets[1] = q;
  }

  // Movement bits.
  static constexpr uint32_t kLookRight = 0x1;
  static constexpr uint32_t kLookLeft = 0x2;
  static constexpr uint32_t kLookUp = 0x4;
  static constexpr uint32_t kLookDown = 0x8;
  static constexpr uint32_t kSmallAmplitude = 0x10;  // 1.5 degrees
  static constexpr uint32_t kLargeAmplitude = 0x20;  // 3.0 degrees
  // The node entries of the two eyes.
  static constexpr int32_t kEyeNodes[2] = {62, 71};

  // A new movement from the shared generator; the timer is set to how
  // long it lasts.
  void ChooseMovement();

  CActModuleStatusBase* status = nullptr;
  uint32_t movement = 0;  // bits 0..3 the directions, 4 and 5 the amplitude
  float timer = 0.0f;
  int32_t targets[2] = {-1, -1};
  uint8_t enable = 0;
  uint8_t second = 0;
};
