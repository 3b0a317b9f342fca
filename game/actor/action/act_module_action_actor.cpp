#include "game/actor/action/act_module_action_actor.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionActor::~CActModuleActionActor() = default;
