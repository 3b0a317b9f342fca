#include "game/actor/model/act_module_model_copy.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelCopy::~CActModuleModelCopy() = default;
