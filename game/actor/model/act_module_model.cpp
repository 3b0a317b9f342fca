#include "game/actor/model/act_module_model.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModel::~CActModuleModel() = default;
