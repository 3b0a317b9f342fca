#include "game/actor/model/act_module_model_instance.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelInstance::~CActModuleModelInstance() = default;

void CActModuleModelInstance::Shutdown() {
  CActModuleModel::Shutdown();
  instanceWord = 0;
  matrixBlock = nullptr;
}
