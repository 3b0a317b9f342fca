#pragma once
// CActModuleInputSync: repeats the input of another actor's input module,
// its master: mounts, siege arms, clones and summoned soldiers follow the
// stick and buttons of the actor that controls them. Without a master it
// keeps its own word (0 after Reset) and its sticks read 0. Actor kinds
// hold it by value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/input/act_module_input.h"

class CActModuleInputSync : public CActModuleInput {
 public:
  CActModuleInputSync() = default;
  ~CActModuleInputSync() override;

  void Reset() override;
  // The master's direction (at full strength) and word, then the plain
  // module's steps.
  void Update() override;
  int32_t GetStickX() override { return master != nullptr ? master->GetStickX() : 0; }
  int32_t GetStickY() override { return master != nullptr ? master->GetStickY() : 0; }
  int32_t GetStick2X() override { return master != nullptr ? master->GetStick2X() : 0; }
  int32_t GetStick2Y() override { return master != nullptr ? master->GetStick2Y() : 0; }
  void SetMasterInput(CActModuleInputBase* module) override { master = module; }
  void ClearMasterInput() override { master = nullptr; }

  CActModuleInputBase* master = nullptr;
};
