#include "game/actor/status/act_module_status_clone_unit.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusCloneUnit::~CActModuleStatusCloneUnit() = default;

int32_t CActModuleStatusCloneUnit::Reset() {
  const int32_t result = CActModuleStatusBase::Reset();
  master.Forget();
  requestWords[0] = 0;
  requestWords[1] = -1;
  return result;
}
