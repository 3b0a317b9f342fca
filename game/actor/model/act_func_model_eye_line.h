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
  void SetEyeLineTarget(int32_t a, int32_t b, int32_t p, int32_t q) override {
    enable = static_cast<uint8_t>(a);
    second = static_cast<uint8_t>(b);
    targets[0] = p;
    targets[1] = q;
  }

  CActModuleStatusBase* status = nullptr;
  uint32_t movement = 0;  // bits 0..3 the directions, 4 and 5 the amplitude
  float timer = 0.0f;
  int32_t targets[2] = {-1, -1};
  uint8_t enable = 0;
  uint8_t second = 0;
};
