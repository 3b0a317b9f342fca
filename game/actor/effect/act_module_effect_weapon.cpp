#include "game/actor/effect/act_module_effect_weapon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectWeapon::~CActModuleEffectWeapon() = default;
