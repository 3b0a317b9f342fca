#include "game/actor/action/act_module_action_aad.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionAAD::~CActModuleActionAAD() = default;

void CActModuleActionAAD::Reset() {
  shotTable = nullptr;
  rowIndex = 0;
  parameterA = 0;
  parameterB = 0;
  spawnValue = 0.0f;
  followUpDepth = 0;
  spawnTag = -1;
  CActModuleActionBase::Reset();
}
