#include "game/actor/model/act_module_model_parts_instance.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelPartsInstance::~CActModuleModelPartsInstance() = default;

void CActModuleModelPartsInstance::Shutdown() {
  CActModuleModelParts::Shutdown();
  for (int32_t& word : instanceWords) word = 0;
  matrixBlock = nullptr;
}
