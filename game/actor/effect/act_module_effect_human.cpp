#include "game/actor/effect/act_module_effect_human.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHuman::~CActModuleEffectHuman() = default;
