#pragma once
// CActModuleStatusArms: built on the status role base with the base's answers; its
// own state and slots arrive with the status modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.
//
// What is here is what the ride pair needs: the arms flag and the operator.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActDataBase;

// Arms flag bit 0: the machine is of kind 44, which takes one operator at a
// time and records it.
inline constexpr int32_t kArmsFlagSingleOperator = 0x1;

class CActModuleStatusArms : public CActModuleStatusBase {
 public:
  CActModuleStatusArms() = default;
  ~CActModuleStatusArms() override;
  // The arms flag by the kind code. The unit set-up, the crew and the body
  // shape wait for the arms status work.
  void Setup() override;
  // The operator forgotten and the arms flag cleared, then the record's reset.
  int32_t Reset() override;
  CActDataBase* GetRider() const override { return operatorLink.Get(); }

  int32_t armsFlags = 0;
  // The operating actor, set and cleared by the ride pair; by handle, so an
  // operator that left play reads as none.
  StatusRememberedActor operatorLink;
};
