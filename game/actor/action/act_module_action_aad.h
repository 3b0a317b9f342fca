#pragma once
// CActModuleActionAAD: the action of the shot and object actors (kinds
// 107-119). A shot is driven by one row of a shot table, bound at the
// spawn; its flight, hits and follow-up shots arrive with the shot action
// work. The fields here are those the object spawn writes. Actor kinds
// hold it by value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

class CActModuleActionAAD : public CActModuleActionBase {
 public:
  CActModuleActionAAD() = default;
  ~CActModuleActionAAD() override;
  // The shot fields to their reset values, then the base's reset.
  void Reset() override;
  // The shot table and the row of it the shot flies by; the row is never
  // copied.
  void BindParamRecord(const void* table, int32_t row) override {  // 25
    shotTable = table;
    rowIndex = row;
  }
  void SetParamA(uint32_t value) override { parameterA = value; }  // 26
  void SetParamB(uint32_t value) override { parameterB = value; }  // 27

  const void* shotTable = nullptr;
  int32_t rowIndex = 0;
  uint32_t parameterA = 0;  // passed on to follow-up shots
  uint32_t parameterB = 0;
  float spawnValue = 0.0f;   // written by the spawner, not read by the shot
  int16_t followUpDepth = 0; // generations of follow-up shots still allowed
  int16_t spawnTag = -1;     // written by the spawner, not read by the shot
};
