#include "game/actor/behaviour/act_module_behavior_pc.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorPc::~CActModuleBehaviorPc() = default;
