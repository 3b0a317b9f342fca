#include "game/actor/action/act_module_action_tutorial.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionTutorial::~CActModuleActionTutorial() = default;
