#include "game/actor/model/act_module_model_parts_copy.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelPartsCopy::~CActModuleModelPartsCopy() = default;
