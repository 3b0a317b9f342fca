#include "game/actor/effect/act_module_effect_actor.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectActor::~CActModuleEffectActor() = default;
