#include "game/actor/input/act_module_input.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInput::~CActModuleInput() = default;
