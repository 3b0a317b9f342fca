#include "game/actor/input/act_module_input_sync.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputSync::~CActModuleInputSync() = default;
