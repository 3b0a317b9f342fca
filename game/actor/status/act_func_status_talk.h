#pragma once
// CActFuncStatusTalk: a talking unit: state and code 0, no turning range.

#include "game/actor/status/act_func_status_talk_base.h"

class CActFuncStatusTalk : public CActFuncStatusTalkBase {
 public:
  int32_t GetTalkState(int32_t, int32_t) override { return 0; }
  int32_t GetTalkCode(int32_t, int32_t) override { return 0; }
  float GetTalkTurnRange(int32_t, int32_t) override { return 0.0f; }
};
