#include "game/actor/behaviour/act_module_behavior_npc.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorNpc::~CActModuleBehaviorNpc() = default;
