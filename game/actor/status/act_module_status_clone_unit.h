#pragma once
// CActModuleStatusCloneUnit: built on the status role base with the base's answers; its
// own state and slots arrive with the status modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.
//
// The master is already here: the officer the clone copies, whose action
// the clone's motion reads for the body height of the node it stands in.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActDataBase;

class CActModuleStatusCloneUnit : public CActModuleStatusBase {
 public:
  CActModuleStatusCloneUnit() = default;
  ~CActModuleStatusCloneUnit() override;
  // The base reset, then no master.
  int32_t Reset() override;

  CActDataBase* master = nullptr;  // set by the clone pair
  int32_t masterHandle = -1;
};
